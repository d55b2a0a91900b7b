// The result of a display command and of a setup export: a code and the text the user reads.
// Kept below every folder that runs export steps, so the font steps answer with it too.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>

namespace Display {

struct Error
{
    enum Code : std::int32_t
    {
        Succeeded = 0,
        Aborted = 1,
        Failed = 2,
        DeviceReadError = 3,
        DeviceWriteError = 4,
        FileReadError = 5,
        FileWriteError = 6,
        DriverNotOpen = 7,
        NoData = 8,
        NotSupported = 9,
    };

    std::int32_t code = Succeeded;
    // Empty: the code's standard text is shown.
    kelm::String message;

    bool succeeded() const { return code == Succeeded; }
    bool operator==(const Error&) const = default;
    // The message, or the code's standard text when there is none.
    kelm::String text() const;

    // "Unknown error" for a code outside the list.
    static kelm::String standardText(std::int32_t code);
};

} // namespace Display
