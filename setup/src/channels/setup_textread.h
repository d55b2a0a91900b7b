// Text values read into a kelm::String in one copy. ValueInterface::getString reads into a
// std::wstring of its own first and then copies it: for the many short texts an open reads
// (every channel's name, every units text) a buffer on the stack does instead.
#pragma once

#include "storage_valueinterface.h"

#include "base/kelm_string.h"

#include <cstdint>

// The value's text as getString gives it: up to its first NUL, empty when absent or empty.
kelm::String readText(ValueInterface& values, std::uint16_t vid);
