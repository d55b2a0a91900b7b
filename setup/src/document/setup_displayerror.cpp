#include "document/setup_displayerror.h"

namespace Display {

kelm::String Error::text() const
{
    return message.isEmpty() ? standardText(code) : message;
}

kelm::String Error::standardText(std::int32_t code)
{
    switch (code) {
    case Succeeded: return kelm::translate(L"Succeeded");
    case Aborted: return kelm::translate(L"Aborted");
    case Failed: return kelm::translate(L"Failed");
    case DeviceReadError: return kelm::translate(L"Error reading from device");
    case DeviceWriteError: return kelm::translate(L"Error writing to device");
    case FileReadError: return kelm::translate(L"Error reading from file");
    case FileWriteError: return kelm::translate(L"Error writing to file");
    case DriverNotOpen: return kelm::translate(L"Driver is not open");
    case NoData: return kelm::translate(L"No data to download");
    case NotSupported: return kelm::translate(L"Not supported");
    default: return kelm::translate(L"Unknown error");
    }
}

} // namespace Display
