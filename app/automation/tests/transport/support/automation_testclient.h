// A script's side of the automation socket, as the transport tests drive it: connect,
// create, look names up, invoke with values, release, and raw bytes for the bad cases.
#pragma once

#include "transport/automation_wire.h"

#include "xml/kelm_jsonvalue.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace automation::testing {

// One answer frame, read back.
struct Answer
{
    std::uint64_t id = 0;
    kelm::HRESULT hr = kelm::S_OK;
    std::uint64_t handle = 0;              // create, queryInterface
    std::vector<kelm::DISPID> ids;         // getIDsOfNames
    kelm::JsonValue result;                // invoke: {"vt", "v"} as sent
    std::optional<kelm::HRESULT> scode;    // invoke: the ExcepInfo when there is one
    std::optional<std::string> description;
    std::optional<unsigned> argumentError;
    std::optional<std::int64_t> count;     // addRef, release
};

// An argument naming an object the server handed to this connection, by its handle: the
// value a script passes when it gives a member an object it got earlier.
kelm::VARIANT handleArgument(std::uint64_t handle);

class TestClient
{
public:
    TestClient() = default;
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool connect(const std::string& path);
    // The socket alone, so a later connect needs no new descriptor.
    bool prepare();
    // Connects the prepared socket.
    bool connectPrepared(const std::string& path);
    void close();

    // Each sends one request and waits for its answer; none when the server closed.
    std::optional<Answer> create(const std::string& classText);
    std::optional<Answer> getIDsOfNames(std::uint64_t handle, const std::vector<std::string>& names);
    std::optional<Answer> invoke(std::uint64_t handle, kelm::DISPID dispid, std::uint16_t flags,
                                 const std::vector<kelm::VARIANT>& argsLastFirst);
    // Looks the name up first, then invokes it as a method.
    std::optional<Answer> invokeByName(std::uint64_t handle, const std::string& name,
                                       const std::vector<kelm::VARIANT>& argsLastFirst);
    std::optional<Answer> addRef(std::uint64_t handle);
    std::optional<Answer> release(std::uint64_t handle);

    bool sendRaw(const std::string& bytes);
    std::optional<Answer> readAnswer();
    // True once the server closed its end (read gives end of file), within the wait.
    bool closedByServer(std::chrono::milliseconds wait);

private:
    std::optional<Answer> roundTrip(Request request);

    int m_fd = -1;
    std::uint64_t m_nextId = 1;
    std::string m_pending;
};

} // namespace automation::testing
