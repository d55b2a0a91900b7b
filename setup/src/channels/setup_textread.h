// Text values read into a kelm::String in one copy. ValueInterface::getString reads into a
// std::wstring of its own first and then copies it: for the many short texts an open reads
// (every channel's name, every units text) a buffer on the stack does instead.
#pragma once

#include "storage_valueinterface.h"

#include "base/kelm_string.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Room for the texts read without a copy; longer ones take the ordinary read.
using ShortTextBuffer = std::array<wchar_t, 128>;

// The value's text as getString gives it: up to its first NUL, empty when absent or empty.
kelm::String readText(ValueInterface& values, std::uint16_t vid);
// The same text as a view into the buffer, when it fits there; nullopt when it is longer.
std::optional<std::wstring_view> readShortText(ValueInterface& values, std::uint16_t vid, ShortTextBuffer& buffer);
