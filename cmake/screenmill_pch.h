// Precompiled for every target: the toolkit headers are large and used everywhere.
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
