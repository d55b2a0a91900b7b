// CAN trace text as any file may hold it: every line is a frame or skipped, never an error;
// the reader of a file gives exactly the frames of its lines (lines cut at line feeds, a
// carriage return before one dropped, overlong lines skipped) with their line numbers; and a
// frame read from a line, written back as a frame line, reads as the same time, identifier,
// extended mark and bytes.
#include "fuzz_scratch.h"
#include "fuzz_support.h"

#include "can/display_canascfile.h"

#include "system/kelm_path.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

std::string frameLine(const kelm::CanAscFrame& frame)
{
    char head[64];
    std::snprintf(head, sizeof head, " %llu.%06llu %u %0*X %s ", static_cast<unsigned long long>(frame.time / 1000000),
                  static_cast<unsigned long long>(frame.time % 1000000), frame.channel, frame.extended ? 8 : 3, frame.id,
                  frame.transmitted ? "Tx" : "Rx");
    // The type is any one character but a blank, a NUL among them.
    std::string line = head;
    line += frame.type;
    line += " " + std::to_string(frame.data.size());
    for (const std::uint8_t byte : frame.data) {
        char text[4];
        std::snprintf(text, sizeof text, " %02X", byte);
        line += text;
    }
    return line;
}

bool sameFrame(const kelm::CanAscFrame& a, const kelm::CanAscFrame& b)
{
    return a.time == b.time && a.id == b.id && a.extended == b.extended && a.data == b.data;
}

const std::filesystem::path& traceFile()
{
    static const std::filesystem::path file = fuzz::scratchFolder("fuzz-ascline") / "trace.asc";
    return file;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::bytesOf("date Mon Mar 4 10:00:00 am 2024\r\n// comment\r\n   0.001000 1  1A2 Rx d 3 01 02 03\r\n"),
        fuzz::bytesOf("\t12.5 2 18FF50E5 tx d 2 AA bb\n 3.1234567 1 7FFF RX d 1 ff\n"),
        fuzz::bytesOf(" 1.5 1 100 Rx d 3 01 02\n 7 1 100 Rx d 1 0 Length = 1 BitCount = 64"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The lines as the reader cuts them, and the frames they hold.
    std::vector<std::pair<std::uint64_t, kelm::CanAscFrame>> expected;
    std::uint64_t lineNumber = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (line.size() > kelm::CanAscFile::MaxLineLength)
            continue;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::optional<kelm::CanAscFrame> frame = kelm::CanAscFile::parseLine(line);
        if (!frame)
            continue;
        expected.emplace_back(lineNumber, *frame);

        const std::string written = frameLine(*frame);
        const std::optional<kelm::CanAscFrame> again = kelm::CanAscFile::parseLine(written);
        FUZZ_CHECK(again.has_value(), "a written frame line does not read: " + written);
        FUZZ_CHECK(sameFrame(*frame, *again), "a written frame line reads as another frame: " + written);
        FUZZ_CHECK(frame->extended || frame->id <= 0x7FF, fuzz::hex(line));
    }

    {
        std::ofstream out(traceFile(), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    kelm::CanAscFile file;
    file.open(kelm::pathFromFs(traceFile()));
    kelm::CanAscFrame frame;
    std::size_t count = 0;
    while (file.readFrame(frame)) {
        FUZZ_CHECK(count < expected.size(), "the file gives more frames than its lines: " + fuzz::hex(text));
        FUZZ_CHECK(file.lineNumber() == expected[count].first, "a frame on another line: " + fuzz::hex(text));
        FUZZ_CHECK(sameFrame(frame, expected[count].second), "the file gives another frame: " + fuzz::hex(text));
        ++count;
    }
    FUZZ_CHECK(count == expected.size(), "the file gives fewer frames than its lines: " + fuzz::hex(text));
    FUZZ_CHECK(file.lineNumber() == lineNumber, "the file counts other lines: " + fuzz::hex(text));
    return 0;
}
