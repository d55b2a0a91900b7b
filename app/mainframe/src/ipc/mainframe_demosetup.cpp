/*
 * Cuts the first line out of raw bytes before decoding; without a line feed, npos makes substr
 * keep everything.
 */
#include "ipc/mainframe_demosetup.h"

namespace mainframe {

kelm::String demoSetupLine(std::string_view bytes)
{
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return kelm::String::fromUtf8(line.data(), line.size());
}

} // namespace mainframe
