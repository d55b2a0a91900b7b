// The open-file socket's frame: hand-made bytes read to what they say, the header's refusals
// taken before any body, and the writer's frames read back to what was written.
#include "ipc/mainframe_openfileframe.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

using kelm::String;
using mainframe::OpenFileFrameStatus;
using mainframe::OpenFileRequest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins any number of pieces in the order given, so that a frame can be written as id, count, path
// and NUL side by side.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Takes the value apart by shifts, so the result does not depend on the byte order of the machine:
// 1226 is 0x04CA and becomes CA 04 00 00.
Bytes le32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// UTF-16LE units, written out by hand.
Bytes units(std::initializer_list<std::uint16_t> list)
{
    Bytes out;
    for (const std::uint16_t unit : list) {
        // The cast keeps the low eight bits, so 0x00FC gives FC first and the shift below gives
        // the 00 after it.
        out.push_back(static_cast<std::uint8_t>(unit));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return out;
}

// Built from le32 and not from openFileFrameBytes, so the reader is measured against the layout
// itself: 4 bytes of id, 4 bytes of count, then the body. An error shared by the reader and the
// writer would not cancel out here.
Bytes frame(std::uint32_t id, const Bytes& body)
{
    return cat({le32(id), le32(static_cast<std::uint32_t>(body.size())), body});
}

// Turns a status into text, so that a failed comparison prints "Short" against "Dropped" instead
// of two bare values.
const char* statusName(OpenFileFrameStatus status)
{
    // There is no default label, which lets a compiler warn when a new status is added without a
    // name. The "?" below is reached only by a value outside the enum's names.
    switch (status) {
    case OpenFileFrameStatus::Request: return "Request";
    case OpenFileFrameStatus::Dropped: return "Dropped";
    case OpenFileFrameStatus::Short: return "Short";
    case OpenFileFrameStatus::TooLarge: return "TooLarge";
    case OpenFileFrameStatus::OddPath: return "OddPath";
    }
    return "?";
}

TEST(OpenFileFrame, HandMadeFramesReadAsTheySay)
{
    // Nine units, so 18 bytes as they are and 20 with the NUL; the first two rows expect 8 more
    // than that for the header.
    const Bytes path = units({'/', 'h', 0xFC, '/', 'a', '.', 'k', 's', 'm'});   // "/hü/a.ksm"
    // The rows go from whole frames over ignored ids to bytes that are too few or refused. In the
    // surrogate row D83D DE00 stands for 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, one character
    // in the path but two units, 4 bytes, in the body.
    struct Case
    {
        const char* name;
        Bytes bytes;
        OpenFileFrameStatus status;
        std::optional<OpenFileRequest> request;
        // Checked for every row here: 0 for a short or refused frame, and header plus body for a
        // frame that was read or dropped.
        std::size_t consumed;
    } cases[] = {
        {"path with its NUL", frame(1226, cat({path, units({0})})), OpenFileFrameStatus::Request,
         OpenFileRequest{1226, L"/h\u00FC/a.ksm"}, 8 + 20},
        {"path without a NUL", frame(1226, path), OpenFileFrameStatus::Request, OpenFileRequest{1226, L"/h\u00FC/a.ksm"},
         8 + 18},
        {"NUL inside ends the path", frame(1226, units({'a', 'b', 0, 'c', 'd', 0})), OpenFileFrameStatus::Request,
         OpenFileRequest{1226, L"ab"}, 8 + 12},
        {"empty body", frame(1226, {}), OpenFileFrameStatus::Request, OpenFileRequest{1226, L""}, 8},
        {"NUL only", frame(1226, units({0})), OpenFileFrameStatus::Request, OpenFileRequest{1226, L""}, 10},
        {"surrogate pair is one character", frame(1226, units({'/', 0xD83D, 0xDE00, 0})),
         OpenFileFrameStatus::Request, OpenFileRequest{1226, String(L"/") + String(1, wchar_t(0x1F600))}, 8 + 8},
        {"raise without a body", frame(1227, {}), OpenFileFrameStatus::Request, OpenFileRequest{1227, L""}, 8},
        {"raise ignores an odd body", frame(1227, {1, 2, 3}), OpenFileFrameStatus::Request,
         OpenFileRequest{1227, L""}, 11},
        {"bytes after the frame are not its own", cat({frame(1227, {}), frame(1226, path)}),
         OpenFileFrameStatus::Request, OpenFileRequest{1227, L""}, 8},
        {"other id", frame(1225, units({'x', 0})), OpenFileFrameStatus::Dropped, std::nullopt, 12},
        {"id zero", frame(0, {}), OpenFileFrameStatus::Dropped, std::nullopt, 8},
        {"other id may be odd", frame(1228, {7}), OpenFileFrameStatus::Dropped, std::nullopt, 9},
        {"nothing", {}, OpenFileFrameStatus::Short, std::nullopt, 0},
        {"seven header bytes", {0xCA, 0x04, 0, 0, 2, 0, 0}, OpenFileFrameStatus::Short, std::nullopt, 0},
        {"body cut short", cat({le32(1226), le32(4), units({'a'})}), OpenFileFrameStatus::Short, std::nullopt, 0},
        {"header only", cat({le32(1227), le32(1)}), OpenFileFrameStatus::Short, std::nullopt, 0},
        {"cap plus one, header only", cat({le32(1227), le32(65537)}), OpenFileFrameStatus::TooLarge, std::nullopt, 0},
        {"70,000 for a path", cat({le32(1226), le32(70000)}), OpenFileFrameStatus::TooLarge, std::nullopt, 0},
        {"largest count", cat({le32(1225), le32(0xFFFFFFFF)}), OpenFileFrameStatus::TooLarge, std::nullopt, 0},
        {"odd path count, no body yet", cat({le32(1226), le32(3)}), OpenFileFrameStatus::OddPath, std::nullopt, 0},
        {"odd path count with its body", frame(1226, {'a', 0, 'b'}), OpenFileFrameStatus::OddPath, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const mainframe::OpenFileFrame read = mainframe::readOpenFileFrame(c.bytes);
        EXPECT_STREQ(statusName(read.status), statusName(c.status)) << c.name;
        // Whether there is a request is compared on its own, and the fields below only if both
        // sides have one. A mismatch is then reported and the loop goes on, without reading an
        // empty optional.
        EXPECT_EQ(read.request.has_value(), c.request.has_value()) << c.name;
        if (read.request && c.request) {
            EXPECT_EQ(read.request->id, c.request->id) << c.name;
            EXPECT_EQ(read.request->path, c.request->path) << c.name;
        }
        // With two frames back to back this must be 8, the end of the first one, and not the
        // length of all the bytes passed in.
        EXPECT_EQ(read.consumed, c.consumed) << c.name;
    }
}

// Tries the cap from both sides with the longest path that fits and the one a single character
// longer. The NUL counts toward the cap, so the longest path is 32,767 units and not 32,768.
TEST(OpenFileFrame, BodyOfExactlyTheCapIsRead)
{
    // 32,767 units and the NUL: 65,536 bytes.
    const String longest(32767, L'p');
    const mainframe::OpenFileFrame read = mainframe::readOpenFileFrame(mainframe::openFileRequestBytes(longest));
    // Ends the test on any other status, because read.request is dereferenced in the next line.
    ASSERT_EQ(read.status, OpenFileFrameStatus::Request);
    EXPECT_EQ(read.request->path, longest);
    EXPECT_EQ(read.consumed, 8u + 65536u);

    // One unit more is refused from the header, as the socket sees it before the body.
    const Bytes tooLong = mainframe::openFileRequestBytes(String(32768, L'p'));
    // 32,768 units and the NUL are 65,538 bytes. The writer builds such a frame without objecting,
    // so the limit is kept on the reading side.
    EXPECT_EQ(mainframe::readOpenFileFrame(tooLong).status, OpenFileFrameStatus::TooLarge);
    // The same frame cut to its 8 header bytes must get the same answer. Short would make a reader
    // wait for a body that is going to be refused anyway.
    EXPECT_EQ(mainframe::readOpenFileFrame(Bytes(tooLong.begin(), tooLong.begin() + 8)).status,
              OpenFileFrameStatus::TooLarge);
}

// A status of Request from checkOpenFileHeader means only that the header raises no objection.
// That is why id 42 passes with it here, although a whole frame with an unknown id is Dropped by
// readOpenFileFrame.
TEST(OpenFileFrame, HeaderChecksDecideBeforeTheBody)
{
    // The order of the two checks shows at 1226 with 65537: the count is odd and also above the
    // cap, and TooLarge has to win. The rule for odd counts holds for 1226 alone, so 1227 with
    // 65535 passes.
    struct Case
    {
        std::uint32_t id;
        std::uint32_t size;
        OpenFileFrameStatus status;
    } cases[] = {
        {1226, 0, OpenFileFrameStatus::Request},      {1226, 2, OpenFileFrameStatus::Request},
        {1226, 1, OpenFileFrameStatus::OddPath},      {1226, 65535, OpenFileFrameStatus::OddPath},
        {1226, 65536, OpenFileFrameStatus::Request},  {1226, 65537, OpenFileFrameStatus::TooLarge},
        {1226, 65538, OpenFileFrameStatus::TooLarge}, {1227, 65535, OpenFileFrameStatus::Request},
        {1227, 65537, OpenFileFrameStatus::TooLarge}, {42, 1, OpenFileFrameStatus::Request},
    };
    for (const Case& c : cases) {
        // Goes through the header writer and back, so the id and count compared below also prove
        // that the two agree.
        const std::optional<mainframe::OpenFileHeader> header =
            mainframe::readOpenFileHeader(mainframe::openFileHeaderBytes(c.id, c.size));
        // The header is dereferenced three times below, so an empty one must end the test.
        ASSERT_TRUE(header) << c.id << " " << c.size;
        EXPECT_EQ(header->id, c.id);
        EXPECT_EQ(header->size, c.size);
        EXPECT_STREQ(statusName(mainframe::checkOpenFileHeader(*header)), statusName(c.status)) << c.id << " " << c.size;
    }
    // One byte less than a header gives no header at all, not one filled up with zeros.
    EXPECT_FALSE(mainframe::readOpenFileHeader(Bytes(7, 0)));
}

// Fixes the bytes on the wire with literals. A round trip alone could not do that, because a
// writer and a reader that both used the wrong order would still understand each other.
TEST(OpenFileFrame, WriterLaysOutLittleEndianWords)
{
    // All eight bytes differ, so any two of them swapped, or the id and the count exchanged, would
    // be seen.
    EXPECT_EQ(mainframe::openFileHeaderBytes(0x01020304, 0x0A0B0C0D), (Bytes{4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A}));
    // CB 04 is 0x04CB, which is 1227; the count of zero says that no body follows.
    EXPECT_EQ(mainframe::raiseRequestBytes(), (Bytes{0xCB, 0x04, 0, 0, 0, 0, 0, 0}));
    // "C:é" as UTF-16LE with its NUL unit.
    EXPECT_EQ(mainframe::openFileRequestBytes(L"C:\u00E9"),
              (Bytes{0xCA, 0x04, 0, 0, 8, 0, 0, 0, 'C', 0, ':', 0, 0xE9, 0, 0, 0}));
    // The general writer puts the body behind the header unchanged. It adds no NUL and does not
    // mind an odd size: three bytes give a count of 3.
    EXPECT_EQ(mainframe::openFileFrameBytes(9, Bytes{1, 2, 3}), (Bytes{9, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3}));
}

// Whatever path the writer is given must come back from the reader unchanged, whether it is empty,
// has backslashes, or holds characters inside or beyond 16 bits.
TEST(OpenFileFrame, WrittenRequestsReadBack)
{
    const String paths[] = {
        L"",
        L"/home/user/Documents/setups/demo.ksm",
        L"C:\\Setups\\Fahrzeug \u00FC\u00DF.ksm",
        L"/\u65E5\u672C/\u30C6.vqt",
        String(L"/emoji ") + String(1, wchar_t(0x1F697)) + L".ksm",
        L"/with spaces and ; semicolons.ksmp",
    };
    for (const String& path : paths) {
        const Bytes bytes = mainframe::openFileRequestBytes(path);
        const mainframe::OpenFileFrame read = mainframe::readOpenFileFrame(bytes);
        // The path is printed as UTF-8, so a failure names the row without an extra column.
        ASSERT_EQ(read.status, OpenFileFrameStatus::Request) << path.toUtf8();
        // Compares with the named constant, while most other tests spell out 1226; together they
        // tie the name to the number.
        EXPECT_EQ(read.request->id, mainframe::OpenFileRequestId);
        EXPECT_EQ(read.request->path, path) << path.toUtf8();
        // Nothing may be left over, since a stray byte behind the frame would mean that count and
        // body disagree.
        EXPECT_EQ(read.consumed, bytes.size());
    }
    const mainframe::OpenFileFrame raise = mainframe::readOpenFileFrame(mainframe::raiseRequestBytes());
    ASSERT_EQ(raise.status, OpenFileFrameStatus::Request);
    EXPECT_EQ(raise.request->id, mainframe::RaiseRequestId);
}

TEST(OpenFileFrame, NulUnitsSitOnUnitBoundaries)
{
    // A zero byte pair that straddles two units is no NUL unit: U+0100 is "00 01" and U+4100
    // "00 41", so a search byte by byte would cut these paths short.
    struct Case
    {
        // The body as hex digits, two per byte. In the first row 41 00 is 'A' and 00 01 is U+0100,
        // so the zeros at offsets 1 and 2 belong to different units.
        const char* body;
        const wchar_t* path;
    } cases[] = {
        {"41000001", L"A\u0100"},
        {"004100000000", L"\u4100"},
        {"0001000162000000", L"\u0100\u0100b"},
    };
    for (const Case& c : cases) {
        // The id and the count come from the writer, so the rows need to spell out only the body.
        const Bytes bytes = mainframe::openFileFrameBytes(mainframe::OpenFileRequestId, testsupport::fromHex(c.body));
        const mainframe::OpenFileFrame frame = mainframe::readOpenFileFrame(bytes);
        ASSERT_EQ(frame.status, OpenFileFrameStatus::Request) << c.body;
        EXPECT_EQ(frame.request->path, kelm::String(c.path)) << c.body;
    }
}

// The rows state how many body bytes really came, apart from the count that the header claims, so
// that a refusal can be told from a mere lack of bytes.
TEST(OpenFileFrame, RefusalsAndShortReadsOfEveryPrefix)
{
    struct Case
    {
        std::uint32_t id;
        std::uint32_t size;
        std::size_t bodyBytes;   // how many of the body's bytes follow the header
        OpenFileFrameStatus want;
    } cases[] = {
        {1226, 70000, 70000, OpenFileFrameStatus::TooLarge},   // refused even when all of it came
        {1225, 65537, 0, OpenFileFrameStatus::TooLarge},       // the cap holds for every id
        {1225, 8, 7, OpenFileFrameStatus::Short},              // an ignored id is still read in full
    };
    for (const Case& c : cases) {
        Bytes bytes = mainframe::openFileHeaderBytes(c.id, c.size);
        // Grows the 8 header bytes by bodyBytes. The third row ends up with 15 bytes where 8 + 8 =
        // 16 were announced, one too few.
        bytes.resize(bytes.size() + c.bodyBytes, 0x41);
        const mainframe::OpenFileFrame frame = mainframe::readOpenFileFrame(bytes);
        EXPECT_EQ(frame.status, c.want) << c.id << " " << c.size << " " << c.bodyBytes;
        EXPECT_FALSE(frame.request) << c.id << " " << c.size;
        // A caller must not skip ahead on a frame that was not read, so nothing counts as
        // consumed.
        EXPECT_EQ(frame.consumed, 0u) << c.id << " " << c.size;
    }
    // No prefix of a request is a request.
    const Bytes frame = mainframe::openFileRequestBytes(L"/a.ksm");
    // "/a.ksm" and its NUL are 7 units, so the frame has 8 + 14 = 22 bytes and n runs from 0 to
    // 21. The full length is left out because it is a request.
    for (std::size_t n = 0; n < frame.size(); ++n) {
        // A view of the first n bytes, with no copy; the frame outlives it.
        const mainframe::OpenFileFrame part = mainframe::readOpenFileFrame(std::span(frame).first(n));
        EXPECT_EQ(part.status, OpenFileFrameStatus::Short) << n;
        EXPECT_FALSE(part.request) << n;
    }
}

// The rows lie near the limits: an empty path, a NUL in front, a body of exactly 65,536 bytes, and
// counts that are refused with or without a body.
TEST(OpenFileFrame, WhatEachFrameReadsAs)
{
    // Rows with a false count join a bare header to fewer bytes than it announces, because frame()
    // cannot lie about the size.
    struct Case
    {
        const char* name;
        Bytes bytes;
        OpenFileFrameStatus status;
        std::optional<OpenFileRequest> request;
        // Where the path ends does not matter for this: NUL, '/', 'a' reads as an empty path but
        // still takes 8 + 6 = 14 bytes.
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
        {"bytes after the frame belong to none", cat({frame(1227, {}), Bytes{9, 9, 9}}), OpenFileFrameStatus::Request,
         OpenFileRequest{1227, L""}, 8},
        {"seven bytes", Bytes{0xCA, 4, 0, 0, 0, 0, 0}, OpenFileFrameStatus::Short, std::nullopt, 0},
        {"body one byte short", cat({mainframe::openFileHeaderBytes(1226, 4), Bytes{'a', 0, 'b'}}),
         OpenFileFrameStatus::Short, std::nullopt, 0},
        {"count of 70,000", mainframe::openFileHeaderBytes(1226, 70000), OpenFileFrameStatus::TooLarge, std::nullopt, 0},
        {"count one above the cap for raise", mainframe::openFileHeaderBytes(1227, 65537), OpenFileFrameStatus::TooLarge,
         std::nullopt, 0},
        {"count of all ones for another id", mainframe::openFileHeaderBytes(7, 0xFFFFFFFFu),
         OpenFileFrameStatus::TooLarge, std::nullopt, 0},
        {"odd path count", cat({mainframe::openFileHeaderBytes(1226, 5), Bytes{'a', 0, 'b', 0, 'c'}}),
         OpenFileFrameStatus::OddPath, std::nullopt, 0},
        {"odd path count of one, body missing", mainframe::openFileHeaderBytes(1226, 1), OpenFileFrameStatus::OddPath,
         std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const mainframe::OpenFileFrame read = mainframe::readOpenFileFrame(c.bytes);
        EXPECT_EQ(read.status, c.status) << c.name;
        // Whole optionals are compared, so a request where none is expected fails as surely as a
        // wrong path does.
        EXPECT_EQ(read.request, c.request) << c.name;
        // Just these two statuses mean that a frame was taken off the front of the bytes, so only
        // they have a length worth comparing.
        if (c.status == OpenFileFrameStatus::Request || c.status == OpenFileFrameStatus::Dropped) {
            EXPECT_EQ(read.consumed, c.consumed) << c.name;
        }
    }
}

// Readers take a path with or without a NUL, so only a look at the bytes can tell that the writer
// sends exactly one.
TEST(OpenFileFrame, TheWriterOfAPathEndsItWithOneNulUnit)
{
    const Bytes bytes = mainframe::openFileRequestBytes(String(L"/x\u00FC"));
    // Three characters and the NUL make four units of two bytes each, which is the count of 8 in
    // the header.
    const Bytes want = cat({mainframe::openFileHeaderBytes(1226, 8), units({'/', 'x', 0x00FC, 0})});
    EXPECT_EQ(bytes, want);
    EXPECT_EQ(mainframe::raiseRequestBytes(), mainframe::openFileHeaderBytes(1227, 0));
}

// Each body has an even size and is below the cap, so the header checks let all of them through
// and the conversion of the text is what gets tested.
TEST(OpenFileFrame, UnpairedSurrogatesAreReadWithoutAnError)
{
    // A lying sender's UTF-16 need not be well formed; the reader still answers with a request.
    const Bytes bodies[] = {units({0xD800, 'a'}), units({0xDC00}), units({'/', 'a', 0xD83D}),
                            units({0xDE97, 0xD83D, 0})};
    for (const Bytes& body : bodies) {
        // The assignment happens inside EXPECT_NO_THROW, so the variable has to exist before it.
        // If the call threw, the status below would be that of an untouched frame.
        mainframe::OpenFileFrame read;
        EXPECT_NO_THROW(read = mainframe::readOpenFileFrame(frame(1226, body))) << body.size();
        EXPECT_EQ(read.status, OpenFileFrameStatus::Request) << body.size();
    }
}

} // namespace
