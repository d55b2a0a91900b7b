// Precompiled once and reused by every target that uses the toolkit: its headers are large.
#pragma once

#include <wx/wx.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
