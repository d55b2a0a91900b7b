// CAN traces in the ASC text format, read line by line (a trace of any size is never held
// whole; a line longer than MaxLineLength counts as a line and is skipped). A line that
// begins with "//" is a comment; a line that begins with a space or a tab is a frame when it
// reads completely:
//
//   <seconds>[.<fraction>] <channel> <identifier> Rx|Tx <type> <length> <byte> ...
//
// seconds in decimal (up to six fraction digits are kept, more are cut, fewer are scaled:
// microseconds), the channel in decimal, the identifier in hexadecimal (a token of five
// characters or more is an extended identifier, a shorter one is masked to 11 bits), the
// direction in either case, a one-character frame type, the length in decimal and that many
// data bytes in hexadecimal; whatever follows is not read. Every other line is skipped.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

struct CanAscFrame
{
    std::uint64_t time = 0;   // microseconds
    std::uint32_t channel = 0;
    std::uint32_t id = 0;
    bool extended = false;
    bool transmitted = false;  // "Tx"
    char type = 'd';
    std::vector<std::uint8_t> data;   // the length the line gives
};

class CanAscFile
{
public:
    static constexpr std::size_t MaxLineLength = 4096;

    CanAscFile() = default;
    CanAscFile(const CanAscFile&) = delete;
    CanAscFile& operator=(const CanAscFile&) = delete;

    // Throws kelm::Exception "Failed to open file: " followed by the path.
    void open(const String& path);
    bool isOpen() const { return m_stream.is_open(); }
    // Back to the first line; the line number starts again from 0.
    void rewind();
    // Reads lines up to the next frame line; false at the end of the file.
    bool readFrame(CanAscFrame& frame);
    // The number of the last line read, counted from 1; 0 before the first.
    std::uint64_t lineNumber() const noexcept { return m_lineNumber; }

    // The frame a line holds; none for a comment or any line that is not a frame.
    static std::optional<CanAscFrame> parseLine(std::string_view line);

private:
    // One line without its ending; false at the end of the file.
    bool readLine(std::string& line);

    std::ifstream m_stream;
    std::uint64_t m_lineNumber = 0;
};

} // namespace kelm
