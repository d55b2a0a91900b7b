// The one frame a connection to the open-file socket carries, read and written here only.
//
//   offset  size  field
//   0       4     id, u32 little-endian
//   4       4     n, the byte count of the body, u32 little-endian
//   8       n     body
//
// Id 1226 asks to open a file: its body is the path as UTF-16LE, up to its first NUL unit (the
// whole body when it holds none), so n must be even. Id 1227 asks the frame to come to the
// front; its body means nothing. Every other id is read in full and dropped. A body above
// 65,536 bytes is refused from the header alone, before anything is allocated for it.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mainframe {

inline constexpr std::uint32_t OpenFileRequestId = 1226;
inline constexpr std::uint32_t RaiseRequestId = 1227;
inline constexpr std::size_t OpenFileHeaderSize = 8;
inline constexpr std::uint32_t MaxOpenFileBodySize = 65536;

// A frame read in full with an id the frame acts on: 1226 with its path, or 1227.
struct OpenFileRequest
{
    std::uint32_t id = 0;
    kelm::String path;

    bool operator==(const OpenFileRequest&) const = default;
};

struct OpenFileHeader
{
    std::uint32_t id = 0;
    std::uint32_t size = 0;
};

enum class OpenFileFrameStatus
{
    Request,    // a request follows
    Dropped,    // read in full, an id nobody acts on
    Short,      // the bytes end inside the header or the body
    TooLarge,   // the header claims more than MaxOpenFileBodySize
    OddPath,    // a 1226 body of an odd byte count
};

// What a header says before its body is read: Request for every header whose body may be read
// (whatever its id), else the refusal.
OpenFileFrameStatus checkOpenFileHeader(const OpenFileHeader& header);
// The header at the start of bytes; none when fewer than OpenFileHeaderSize bytes are given.
std::optional<OpenFileHeader> readOpenFileHeader(std::span<const std::uint8_t> bytes);

struct OpenFileFrame
{
    OpenFileFrameStatus status = OpenFileFrameStatus::Short;
    std::optional<OpenFileRequest> request;   // with Request only
    // Header and body, once read in full; bytes after them belong to no frame.
    std::size_t consumed = 0;
};

// The frame at the start of bytes. Refusals that the header tells come first: a capped or odd
// header is refused however few of its body's bytes are there.
OpenFileFrame readOpenFileFrame(std::span<const std::uint8_t> bytes);

// The frame of any id and body, as sent; the writer of the tests' client.
std::vector<std::uint8_t> openFileFrameBytes(std::uint32_t id, std::span<const std::uint8_t> body);
// A header alone, with any count: what a lying or truncated sender starts with.
std::vector<std::uint8_t> openFileHeaderBytes(std::uint32_t id, std::uint32_t size);
// 1226 with the path as UTF-16LE and a terminating NUL unit, as a second start sends it.
std::vector<std::uint8_t> openFileRequestBytes(const kelm::String& path);
// 1227 with an empty body.
std::vector<std::uint8_t> raiseRequestBytes();

} // namespace mainframe
