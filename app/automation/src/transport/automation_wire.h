// What travels between a script and the designer over the local socket: frames of a 32-bit
// little-endian length and that many bytes of UTF-8 JSON, each one request or one answer.
// Everything a client sends is checked here before the server acts on it.
#pragma once

#include "system/kelm_automationvalue.h"

#include "xml/kelm_jsonvalue.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace automation {

// A frame above this closes the connection before anything is allocated for it.
inline constexpr std::size_t maxFrameBytes = 16u * 1024 * 1024;

enum class FrameStatus
{
    NeedMore,   // the length or the body is not all there yet
    Complete,   // frame and consumed are set
    TooLarge,   // the announced length is above maxFrameBytes
};

// The first frame of the bytes: its body in frame, the bytes it took in consumed.
FrameStatus splitFrame(std::string_view bytes, std::string_view& frame, std::size_t& consumed);
// The frame of a body (its length prefix and the body).
std::string makeFrame(std::string_view body);

// Writes every byte to a connected socket, through interruptions and partial writes, without
// SIGPIPE; false once the peer is gone.
bool sendAll(int fd, std::string_view bytes);

enum class Operation
{
    Create,
    QueryInterface,
    GetIDsOfNames,
    Invoke,
    AddRef,
    Release,
};

// One decoded request. Object handles are those of the connection that sent it.
struct Request
{
    std::uint64_t id = 0;
    Operation operation = Operation::Create;
    std::uint64_t handle = 0;         // every operation but create
    kelm::String classText;           // create: a CLSID in braces or a ProgID
    kelm::IID iid;                    // queryInterface
    std::vector<kelm::String> names;  // getIDsOfNames
    kelm::DISPID dispid = 0;          // invoke
    std::uint16_t flags = 0;          // invoke
    kelm::DispParams params;          // invoke: arguments last first, as DispParams holds them
};

// The object of a handle of this connection, or null when the connection holds none.
using HandleResolver = std::function<kelm::IDispatch*(std::uint64_t handle)>;

// Decodes one frame's JSON. Malformed JSON gives E_UNEXPECTED (the caller closes the
// connection); a field of the wrong type or range, an unknown operation, a handle the
// connection does not hold or a type code the contract does not use gives E_INVALIDARG with
// the request id set when it could be read.
kelm::HRESULT decodeRequest(std::string_view json, const HandleResolver& resolve, Request& out);

// The request as a client writes it; objects among the arguments by the handles the lookup
// gives (used by clients and for checking that decoding reads back what was written).
using HandleLookup = std::function<std::uint64_t(kelm::IDispatch* object)>;
std::string encodeRequest(const Request& request, const HandleLookup& lookup);

// A value as it travels: {"vt": code, "v": value}; objects by handle, 64-bit integers exact.
kelm::JsonValue encodeValue(const kelm::VARIANT& value, const HandleLookup& lookup);
kelm::HRESULT decodeValue(const kelm::JsonValue& json, const HandleResolver& resolve, kelm::VARIANT& out);

} // namespace automation
