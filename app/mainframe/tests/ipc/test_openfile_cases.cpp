// A second look at the open-file socket from its outside: frames as a second start or a stray
// program might write them, and peers the server must
// keep away from the handler while it goes on serving everyone else.
#include "ipc/mainframe_openfileframe.h"
#include "ipc/mainframe_openfileserver.h"

#include "support/mainframe_lockedlog.h"
#include "support/mainframe_openfileclient.h"
#include "support/mainframe_requestrecorder.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

using kelm::String;
using mainframe::OpenFileFrameStatus;
using mainframe::OpenFileRequest;
using mainframe::OpenFileServer;
using mainframe::test::OpenFileClient;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The first argument is taken by value and grown in place, so a caller's own vector stays as it
// was and a temporary is moved in without a copy of its bytes.
Bytes join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// UTF-16LE units as bytes.
Bytes units(std::initializer_list<std::uint16_t> list)
{
    Bytes out;
    for (const std::uint16_t unit : list) {
        // The low byte goes first: 0xD83D becomes 3D D8, and 'a' becomes 61 00.
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return out;
}

// The count in the header is the real size of body here. A frame whose count does not match its
// body is put together from openFileHeaderBytes and join instead.
Bytes frame(std::uint32_t id, const Bytes& body)
{
    return mainframe::openFileFrameBytes(id, body);
}

TEST(OpenFileFrameCases, WhatEachFrameReadsAs)
{
    // One row is a run of bytes and what the reader must make of it. The ids in play are 1226,
    // which carries a path, 1227, which carries none, and others, which are dropped.
    struct Case
    {
        const char* name;
        Bytes bytes;
        OpenFileFrameStatus status;
        // Set for the status Request only; a dropped, short or refused frame has to give no
        // request at all.
        std::optional<OpenFileRequest> request;
        // The 8 header bytes plus the whole body, even where the path ends early: '/', 'a', NUL,
        // 'b', NUL is five units, so 8 + 10 = 18 although the path is just "/a".
        std::size_t consumed;
    } cases[] = {
        {"path without a NUL unit is the whole body", frame(1226, units({'/', 'a'})), OpenFileFrameStatus::Request,
         OpenFileRequest{1226, L"/a"}, 12},
        {"path ends at the first NUL unit", frame(1226, units({'/', 'a', 0, 'b', 0})), OpenFileFrameStatus::Request,
         OpenFileRequest{1226, L"/a"}, 18},
        {"a NUL first is an empty path", frame(1226, units({0, '/', 'a'})), OpenFileFrameStatus::Request,
         OpenFileRequest{1226, L""}, 14},
        {"an empty body is an empty path", frame(1226, {}), OpenFileFrameStatus::Request, OpenFileRequest{1226, L""},
         8},
        // A NUL byte is not a NUL unit: U+0100 has a zero low byte.
        {"a zero byte inside a unit is no end", frame(1226, units({0x0100, 'x'})), OpenFileFrameStatus::Request,
         OpenFileRequest{1226, String(L"\u0100x")}, 12},
        {"a surrogate pair is one character", frame(1226, units({'/', 0xD83D, 0xDE97})), OpenFileFrameStatus::Request,
         OpenFileRequest{1226, String(L"/\U0001F697")}, 14},
        {"raise with an odd body", frame(1227, Bytes{'a', 'b', 'c'}), OpenFileFrameStatus::Request,
         OpenFileRequest{1227, L""}, 11},
        {"raise with a body of the cap", frame(1227, Bytes(65536, 'z')), OpenFileFrameStatus::Request,
         OpenFileRequest{1227, L""}, 8 + 65536},
        {"another id with an odd body", frame(1228, Bytes{1, 2, 3}), OpenFileFrameStatus::Dropped, std::nullopt, 11},
        {"id 0", frame(0, {}), OpenFileFrameStatus::Dropped, std::nullopt, 8},
        {"bytes after the frame belong to none", join(frame(1227, {}), Bytes{9, 9, 9}), OpenFileFrameStatus::Request,
         OpenFileRequest{1227, L""}, 8},
        {"seven bytes", Bytes{0xCA, 4, 0, 0, 0, 0, 0}, OpenFileFrameStatus::Short, std::nullopt, 0},
        {"body one byte short", join(mainframe::openFileHeaderBytes(1226, 4), Bytes{'a', 0, 'b'}),
         OpenFileFrameStatus::Short, std::nullopt, 0},
        {"count of 70,000", mainframe::openFileHeaderBytes(1226, 70000), OpenFileFrameStatus::TooLarge, std::nullopt, 0},
        {"count one above the cap for raise", mainframe::openFileHeaderBytes(1227, 65537), OpenFileFrameStatus::TooLarge,
         std::nullopt, 0},
        {"count of all ones for another id", mainframe::openFileHeaderBytes(7, 0xFFFFFFFFu),
         OpenFileFrameStatus::TooLarge, std::nullopt, 0},
        {"odd path count", join(mainframe::openFileHeaderBytes(1226, 5), Bytes{'a', 0, 'b', 0, 'c'}),
         OpenFileFrameStatus::OddPath, std::nullopt, 0},
        {"odd path count of one, body missing", mainframe::openFileHeaderBytes(1226, 1), OpenFileFrameStatus::OddPath,
         std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const mainframe::OpenFileFrame read = mainframe::readOpenFileFrame(c.bytes);
        EXPECT_EQ(read.status, c.status) << c.name;
        // Compares the optionals as a whole, so an empty one equals only another empty one and a
        // request must match in id and path.
        EXPECT_EQ(read.request, c.request) << c.name;
        // For the other statuses the 0 in the table is just a filler that this loop does not
        // compare.
        if (c.status == OpenFileFrameStatus::Request || c.status == OpenFileFrameStatus::Dropped)
            EXPECT_EQ(read.consumed, c.consumed) << c.name;
    }
}

// The frame is compared byte for byte instead of being read back, since the reader accepts a path
// without a NUL too and would not notice a missing one.
TEST(OpenFileFrameCases, TheWriterOfAPathEndsItWithOneNulUnit)
{
    const Bytes bytes = mainframe::openFileRequestBytes(String(L"/x\u00FC"));
    // '/', 'x', U+00FC and the NUL are four units, hence the count of 8. The NUL unit is part of
    // the count.
    const Bytes want = join(mainframe::openFileHeaderBytes(1226, 8), units({'/', 'x', 0x00FC, 0}));
    EXPECT_EQ(bytes, want);
    EXPECT_EQ(mainframe::raiseRequestBytes(), mainframe::openFileHeaderBytes(1227, 0));
}

// The bodies cover a high half followed by a letter, a low half alone, a high half at the very
// end, and a pair in the wrong order. What characters they turn into is left open; only the status
// is fixed.
TEST(OpenFileFrameCases, UnpairedSurrogatesAreReadWithoutAnError)
{
    // A lying sender's UTF-16 need not be well formed; the reader still answers with a request.
    const Bytes bodies[] = {units({0xD800, 'a'}), units({0xDC00}), units({'/', 'a', 0xD83D}),
                            units({0xDE97, 0xD83D, 0})};
    for (const Bytes& body : bodies) {
        // Declared outside the macro so that the status can still be looked at after the call.
        mainframe::OpenFileFrame read;
        EXPECT_NO_THROW(read = mainframe::readOpenFileFrame(frame(1226, body))) << body.size();
        EXPECT_EQ(read.status, OpenFileFrameStatus::Request) << body.size();
    }
}

// The order of the members matters: m_logger is built from m_log.logger(), so m_log must be
// declared first, and it is destroyed after m_logger. A server made in a test body is gone before
// any of them, and so before the recorder its handler reports to.
class OpenFilePeerCases : public testing::Test
{
protected:
    OpenFilePeerCases() : m_logger(m_log.logger()) {}

    OpenFileServer::Handler recorder() { return m_recorder.handler(); }
    std::vector<OpenFileRequest> requests() const { return m_recorder.requests(); }
    // Replaces the lookup of the peer's credentials, so that a test can pretend to be another user
    // without being one. A nullptr leaves settings.peer empty.
    static mainframe::OpenFileServerSettings withPeer(OpenFileServer::PeerCheck peer)
    {
        mainframe::OpenFileServerSettings settings;
        settings.peer = std::move(peer);
        settings.silenceLimit = std::chrono::hours(1);   // never the reason a connection closes here
        return settings;
    }
    String socketPath() const { return String((m_dir / "peers.sock").wstring()); }

    testsupport::TempDir m_dir;
    mainframe::test::LockedLog m_log;
    testsupport::ScopedLogger m_logger;
    mainframe::test::RequestRecorder m_recorder;
};

// Each row changes one or two of process, user and group against the test's own, and only the user
// may change the outcome.
TEST_F(OpenFilePeerCases, OnlyTheUserDecidesNotTheProcessOrGroup)
{
    struct Case
    {
        const char* name;
        kelm::PeerCredentials peer;
        // The row for root depends on who runs the test: user 0 is a stranger to an ordinary user
        // but the same user when the tests run as root.
        bool served;
    } cases[] = {
        {"this user, another process and group", {1, ::geteuid(), ::getegid() + 1}, true},
        {"root is another user", {1, 0, 0}, ::geteuid() == 0},
        {"another user of this group", {::getpid(), ::geteuid() + 1, ::getegid()}, false},
    };
    for (const Case& c : cases) {
        // The recorder is shared by all rows, so without this the request served in the first row
        // would be counted again in the later ones.
        m_recorder.clear();
        // The credentials are captured by copy and handed out for whatever descriptor the check is
        // called with.
        OpenFileServer server(recorder(), withPeer([peer = c.peer](int) { return std::optional(peer); }));
        ASSERT_TRUE(server.start(socketPath())) << c.name;
        // This has to succeed for a refused peer too, so it does not tell whether the request was
        // served. That shows only in the recorder.
        ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), mainframe::openFileRequestBytes(L"/a.ksm")))
            << c.name;
        EXPECT_EQ(requests().size(), c.served ? 1u : 0u) << c.name;
    }
}

TEST_F(OpenFilePeerCases, APeerCheckThatThrowsDropsOnlyThatConnection)
{
    // Declared before the server, whose peer check holds a reference to it, so that it outlives
    // the server.
    int calls = 0;
    OpenFileServer server(recorder(), withPeer([&calls](int) -> std::optional<kelm::PeerCredentials> {
                              // The first connection meets the exception. From the second on the
                              // check returns the test's own credentials, which must be accepted
                              // by the same server.
                              if (++calls == 1)
                                  throw std::runtime_error("credentials unreadable");
                              return kelm::PeerCredentials{::getpid(), ::geteuid(), ::getegid()};
                          }));
    ASSERT_TRUE(server.start(socketPath()));
    ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), mainframe::openFileRequestBytes(L"/first.ksm")));
    // Can be checked right away, because exchange has seen the first connection through by now.
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(m_log.warned("credentials unreadable"));

    ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), mainframe::openFileRequestBytes(L"/second.ksm")));
    EXPECT_EQ(requests(), (std::vector<OpenFileRequest>{{1226, L"/second.ksm"}}));
    EXPECT_TRUE(server.serving());
}

// All of the garbage goes to one server, one connection after the other, so a worker that hung or
// ended on any of it would fail the next exchange.
TEST_F(OpenFilePeerCases, GarbageAndPeersThatLeaveEarlyNeverReachTheHandler)
{
    OpenFileServer server(recorder(), withPeer(nullptr));
    ASSERT_TRUE(server.start(socketPath()));
    // The rows fail at different points: before or inside the header, inside the body, at the size
    // check, or at the id. 0x80000000 is an even count, so it is its size above 65536 that refuses
    // it, not the rule for odd paths.
    const Bytes garbage[] = {
        {},                                                    // connects and leaves
        {0xFF},                                                // one byte
        Bytes(7, 0xAB),                                        // most of a header
        join(mainframe::openFileHeaderBytes(1226, 65536), Bytes(100, 'a')),   // a body cut short
        join(mainframe::openFileHeaderBytes(1226, 0x80000000u), Bytes(16, 0)),
        frame(4711, Bytes(64, 'q')),                           // an id nobody acts on
    };
    for (const Bytes& bytes : garbage)
        ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), bytes)) << bytes.size();
    // One look after the whole list is enough, since a request from any row would still be in the
    // recorder.
    EXPECT_TRUE(requests().empty());

    // A proper request afterwards shows that the empty recorder above was not due to a server that
    // had stopped listening.
    ASSERT_TRUE(OpenFileClient::exchange(server.socketPath(), mainframe::openFileRequestBytes(L"/after.ksm")));
    EXPECT_EQ(requests(), (std::vector<OpenFileRequest>{{1226, L"/after.ksm"}}));
}

} // namespace
