// Tests of refused permissions under root. Permission bits do not stop root, and CI runs the
// tests as root, so such a test would check nothing there. It starts instead with
//
//     if (testsupport::rerunUnprivileged())
//         return;
//
// Tests of a peer of another user serve a socket as that user (ForeignSocketServer).
//
// Only the standard library, POSIX and GoogleTest: the storage engine's tests use it too.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace testsupport {

// Run as root, runs the current test once more in a new process of this test program under
// an unprivileged user ("nobody"), whose temporary folder is one it owns, and returns true:
// the rest of the test belongs to that run. Its failures, with its whole output, fail the
// current test, and so does a run that could not start, drop root's rights or find the
// test. Run as any other user it returns false and the test goes on in this process.
bool rerunUnprivileged();

// A stream socket that another user serves, for tests of a client's check of its server
// under root: a child process with the unprivileged user's ids listens on it and counts the
// bytes each connection brings before it closes. Root only (canServeAsAnotherUser).
class ForeignSocketServer
{
public:
    // Whether this process may serve as another user: it runs as root.
    static bool canServeAsAnotherUser();

    // The socket listens once the constructor has returned. Throws std::system_error when
    // the folder, the child or its socket cannot be made.
    ForeignSocketServer();
    // Ends the child and removes its folder.
    ~ForeignSocketServer();
    ForeignSocketServer(const ForeignSocketServer&) = delete;
    ForeignSocketServer& operator=(const ForeignSocketServer&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    uid_t uid() const { return m_uid; }

    // The byte count of the next connection that ended, in the order they ended; none when
    // none ended within the wait.
    std::optional<std::uint64_t> nextConnection(std::chrono::milliseconds wait);

private:
    struct Place;

    std::unique_ptr<Place> m_place;
    std::filesystem::path m_path;
    uid_t m_uid = 0;
    pid_t m_child = -1;
    int m_reports = -1;
};

} // namespace testsupport
