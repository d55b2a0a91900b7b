// The bytes a connection to the open-file socket sends, and the "demosetup.txt" an installer
// leaves. The first byte chooses the route, the rest is the input.
// - Even: one frame. Its status agrees with the header (the 65,536-byte cap and odd path
//   counts refused from the header alone, however little of the body is there); a frame read
//   in full is what the writer makes of its id and body; a path written again reads back as
//   the same path, in the same bytes the frame carried up to its first NUL unit.
// - Odd: the demo file's bytes. The line holds no line feed and reads back as itself once
//   written as UTF-8.
#include "fuzz_support.h"

#include "ipc/mainframe_demosetup.h"
#include "ipc/mainframe_openfileframe.h"

#include "base/kelm_string.h"

#include <algorithm>
#include <string>

namespace {

using mainframe::OpenFileFrameStatus;

fuzz::Bytes withSelector(std::uint8_t selector, const fuzz::Bytes& bytes)
{
    fuzz::Bytes out{selector};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// The body's bytes up to its first NUL unit.
std::span<const std::uint8_t> pathBytes(std::span<const std::uint8_t> body)
{
    for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
        if (body[i] == 0 && body[i + 1] == 0)
            return body.first(i);
    }
    return body;
}

void frameRoute(std::span<const std::uint8_t> bytes)
{
    const mainframe::OpenFileFrame frame = mainframe::readOpenFileFrame(bytes);
    const std::optional<mainframe::OpenFileHeader> header = mainframe::readOpenFileHeader(bytes);
    if (!header) {
        FUZZ_CHECK(frame.status == OpenFileFrameStatus::Short && bytes.size() < mainframe::OpenFileHeaderSize,
                   "no header but not short: " + fuzz::hex(bytes));
        return;
    }
    const bool capped = header->size > mainframe::MaxOpenFileBodySize;
    const bool odd = header->id == mainframe::OpenFileRequestId && header->size % 2 != 0;
    const std::size_t available = bytes.size() - mainframe::OpenFileHeaderSize;
    switch (frame.status) {
    case OpenFileFrameStatus::TooLarge:
        FUZZ_CHECK(capped, "refused as too large: " + fuzz::hex(bytes));
        break;
    case OpenFileFrameStatus::OddPath:
        FUZZ_CHECK(!capped && odd, "refused as odd: " + fuzz::hex(bytes));
        break;
    case OpenFileFrameStatus::Short:
        FUZZ_CHECK(!capped && !odd && available < header->size, "short with its body there: " + fuzz::hex(bytes));
        break;
    case OpenFileFrameStatus::Request:
    case OpenFileFrameStatus::Dropped:
        FUZZ_CHECK(!capped && !odd && available >= header->size, "read past the refusals: " + fuzz::hex(bytes));
        break;
    }
    if (frame.status != OpenFileFrameStatus::Request && frame.status != OpenFileFrameStatus::Dropped) {
        FUZZ_CHECK(!frame.request && frame.consumed == 0, "a refusal with a request: " + fuzz::hex(bytes));
        return;
    }

    FUZZ_CHECK(frame.consumed == mainframe::OpenFileHeaderSize + header->size, "consumed: " + fuzz::hex(bytes));
    const std::span<const std::uint8_t> body = bytes.subspan(mainframe::OpenFileHeaderSize, header->size);
    const fuzz::Bytes written = mainframe::openFileFrameBytes(header->id, body);
    FUZZ_CHECK(std::equal(written.begin(), written.end(), bytes.begin(), bytes.begin() + frame.consumed),
               "the writer makes other bytes of the frame: " + fuzz::hex(bytes));

    const bool acted = header->id == mainframe::OpenFileRequestId || header->id == mainframe::RaiseRequestId;
    FUZZ_CHECK(acted == (frame.status == OpenFileFrameStatus::Request) && acted == frame.request.has_value(),
               "request status against id: " + fuzz::hex(bytes));
    if (!frame.request)
        return;
    FUZZ_CHECK(frame.request->id == header->id, "request id: " + fuzz::hex(bytes));
    if (header->id == mainframe::RaiseRequestId) {
        FUZZ_CHECK(frame.request->path.empty(), "raise with a path: " + fuzz::hex(bytes));
        const mainframe::OpenFileFrame again = mainframe::readOpenFileFrame(mainframe::raiseRequestBytes());
        FUZZ_CHECK(again.request && again.request->id == mainframe::RaiseRequestId, "raise does not read back");
        return;
    }

    const kelm::String& path = frame.request->path;
    FUZZ_CHECK(path.find(wxUniChar(0)) == kelm::String::npos, "a NUL in the path: " + fuzz::hex(bytes));
    const fuzz::Bytes request = mainframe::openFileRequestBytes(path);
    FUZZ_CHECK(request.size() >= mainframe::OpenFileHeaderSize + 2, "request bytes");
    const std::span<const std::uint8_t> encoded =
        std::span(request).subspan(mainframe::OpenFileHeaderSize, request.size() - mainframe::OpenFileHeaderSize - 2);
    const std::span<const std::uint8_t> carried = pathBytes(body);
    FUZZ_CHECK(std::equal(encoded.begin(), encoded.end(), carried.begin(), carried.end()),
               "the path writes other units than it came in: " + fuzz::hex(bytes));
    const mainframe::OpenFileFrame again = mainframe::readOpenFileFrame(request);
    if (request.size() - mainframe::OpenFileHeaderSize > mainframe::MaxOpenFileBodySize) {
        // Only a path without its NUL in a full body: the writer's NUL makes it too large.
        FUZZ_CHECK(again.status == OpenFileFrameStatus::TooLarge, "capped path: " + fuzz::hex(bytes));
        return;
    }
    FUZZ_CHECK(again.status == OpenFileFrameStatus::Request && again.request->path == path,
               "the path does not read back: " + fuzz::hex(bytes));
}

void demoRoute(std::span<const std::uint8_t> bytes)
{
    const std::string text = fuzz::Input::asText(bytes);
    const kelm::String line = mainframe::demoSetupLine(text);
    FUZZ_CHECK(line.find(L'\n') == kelm::String::npos, "a line feed in the line: " + fuzz::hex(bytes));
    const std::string encoded = line.toUtf8();
    FUZZ_CHECK(mainframe::demoSetupLine(encoded) == line, "the line does not read back: " + fuzz::hex(bytes));
    // Bytes after the first line feed never matter.
    const std::size_t end = text.find('\n');
    if (end != std::string::npos)
        FUZZ_CHECK(mainframe::demoSetupLine(text.substr(0, end + 1) + "tail") == line,
                   "the rest changed the line: " + fuzz::hex(bytes));
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    fuzz::Bytes truncated = mainframe::openFileRequestBytes(L"/home/u/Documents/setups/demo.ksm");
    truncated.resize(truncated.size() - 7);
    return {
        withSelector(0, mainframe::openFileRequestBytes(L"/home/u/Documents/setups/Fahrzeug \u00FC.ksm")),
        withSelector(0, mainframe::raiseRequestBytes()),
        withSelector(0, truncated),
        withSelector(0, mainframe::openFileHeaderBytes(mainframe::OpenFileRequestId, 70000)),
        withSelector(2, mainframe::openFileFrameBytes(1225, fuzz::bytesOf("ab"))),
        fuzz::selectedSeed(1, "setups/demo.ksm\r\nsecond line\n"),
        fuzz::selectedSeed(3, "/opt/kelm/Demo \xC3\xBC\xFF.ksm"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const bool demo = (input.byte() & 1) != 0;
    const std::span<const std::uint8_t> rest = input.rest();
    if (demo)
        demoRoute(rest);
    else
        frameRoute(rest);
    return 0;
}
