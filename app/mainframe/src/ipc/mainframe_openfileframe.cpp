/*
 * Encodes and decodes frames in memory, with no socket involved. The header check stands apart, so
 * a reader of a stream can refuse a frame before it fetches the body; readOpenFileFrame applies
 * the same check to a whole buffer. The writers build on openFileHeaderBytes, and shifts fix the
 * byte order of the header fields, so the host's own order does not matter.
 */
#include "ipc/mainframe_openfileframe.h"

#include "base/kelm_codepage.h"

#include <string>

namespace mainframe {

namespace {

std::uint32_t u32At(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // The caller must make sure of four bytes from offset on. CA 04 00 00 reads as 0x04CA, which
    // is 1226.
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8
           | static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

OpenFileFrameStatus checkOpenFileHeader(const OpenFileHeader& header)
{
    // Exactly 65,536 passes, and the limit holds for every id; evenness matters for 1226 alone.
    if (header.size > MaxOpenFileBodySize)
        return OpenFileFrameStatus::TooLarge;
    if (header.id == OpenFileRequestId && header.size % 2 != 0)
        return OpenFileFrameStatus::OddPath;
    return OpenFileFrameStatus::Request;
}

std::optional<OpenFileHeader> readOpenFileHeader(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < OpenFileHeaderSize)
        return std::nullopt;
    return OpenFileHeader{u32At(bytes, 0), u32At(bytes, 4)};
}

OpenFileFrame readOpenFileFrame(std::span<const std::uint8_t> bytes)
{
    const std::optional<OpenFileHeader> header = readOpenFileHeader(bytes);
    // The default frame is Short with nothing consumed, so a caller can try again with more bytes.
    if (!header)
        return {};
    const OpenFileFrameStatus check = checkOpenFileHeader(*header);
    if (check != OpenFileFrameStatus::Request)
        return {check, std::nullopt, 0};
    // The header was read, so bytes holds at least 8 and the subtraction cannot wrap.
    if (bytes.size() - OpenFileHeaderSize < header->size)
        return {};
    const std::span<const std::uint8_t> body = bytes.subspan(OpenFileHeaderSize, header->size);
    const std::size_t consumed = OpenFileHeaderSize + body.size();
    if (header->id == RaiseRequestId)
        return {OpenFileFrameStatus::Request, OpenFileRequest{RaiseRequestId, {}}, consumed};
    if (header->id != OpenFileRequestId)
        return {OpenFileFrameStatus::Dropped, std::nullopt, consumed};
    OpenFileRequest request{OpenFileRequestId, {}};
    kelm::BytesToWide(kelm::CodePage::Utf16LE, request.path, body.data(), body.size());
    return {OpenFileFrameStatus::Request, std::move(request), consumed};
}

std::vector<std::uint8_t> openFileHeaderBytes(std::uint32_t id, std::uint32_t size)
{
    std::vector<std::uint8_t> out;
    out.reserve(OpenFileHeaderSize);
    appendU32(out, id);
    appendU32(out, size);
    return out;
}

std::vector<std::uint8_t> openFileFrameBytes(std::uint32_t id, std::span<const std::uint8_t> body)
{
    std::vector<std::uint8_t> out = openFileHeaderBytes(id, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<std::uint8_t> openFileRequestBytes(const kelm::String& path)
{
    const std::wstring units = path.ToStdWstring();
    const std::string encoded = kelm::wideToCodePage(units.data(), units.size(), kelm::CodePage::Utf16LE);
    std::vector<std::uint8_t> body(encoded.begin(), encoded.end());
    // Two zero bytes make one NUL unit: a path of 5 ASCII characters gives 10 + 2 body bytes, 20
    // with the header.
    body.push_back(0);
    body.push_back(0);
    return openFileFrameBytes(OpenFileRequestId, body);
}

std::vector<std::uint8_t> raiseRequestBytes()
{
    return openFileHeaderBytes(RaiseRequestId, 0);
}

} // namespace mainframe
