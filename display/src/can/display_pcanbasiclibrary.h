// PEAK's PCAN-Basic library for Linux ("libpcanbasic.so"), bound at run time with its
// functions found by name. The library is optional: without it the PEAK channels are reached
// through the kernel's SocketCAN drivers instead.
#pragma once

#include "can/display_pcanbasicapi.h"

#include "base/kelm_string.h"
#include "system/kelm_dllhandler.h"

#include <memory>

namespace kelm {

// The loaded library with its functions; it stays loaded while anything holds it.
class PcanBasicLibrary
{
public:
    PcanBasicFunctions functions;

private:
    friend std::shared_ptr<const PcanBasicLibrary> loadPcanBasicLibrary();
    DllHandler m_library;
};

// The library's file name on the system.
inline constexpr char PcanBasicFileName[] = "libpcanbasic.so";

// The library, loaded on first use and kept; null when it cannot be loaded or lacks one of
// the functions (tried again on the next call). Any thread.
std::shared_ptr<const PcanBasicLibrary> loadPcanBasicLibrary();

// Tests load a library of their own from a full path; an empty path restores the system's,
// found by its file name. A library loaded before stays with those that hold it.
void setPcanBasicLibraryPath(const String& path);

} // namespace kelm
