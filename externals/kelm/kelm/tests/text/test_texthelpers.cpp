#include "core/kelm_blockarena.h"
#include "base/kelm_bytebuffer.h"
#include "core/kelm_criticalsection.h"
#include "text/kelm_numbertext.h"
#include "base/kelm_string.h"
#include "text/kelm_texthelpers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using kelm::CharRange;
using kelm::String;

namespace {

std::string text(CharRange range)
{
    return range.begin == nullptr ? std::string() : std::string(range.begin, range.end);
}

} // namespace

TEST(CharRange, TrimUsesTheFixedBlanksAndStopsAtZero)
{
    struct Case
    {
        std::string input;
        std::string want;
    } cases[] = {
        {" \t\n\v\f\rab c\r\n ", "ab c"},
        {"", ""},
        {"   ", ""},
        {std::string("ab \0cd", 6), "ab"},
        {"\xA0x\xA0", "\xA0x\xA0"},   // a no-break space is no blank in any locale
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(kelm::trim(CharRange(c.input))), c.want) << c.input;
    EXPECT_TRUE(kelm::trim(CharRange()).empty());
}

TEST(CharRange, PeekGivesZeroWhenEmpty)
{
    const std::string abc = "abc";
    EXPECT_EQ(kelm::peek(CharRange(abc)), 'a');
    EXPECT_EQ(kelm::peek(CharRange()), '\0');
}

TEST(CharRange, ParseUnsigned)
{
    struct Case
    {
        std::string input;
        int base;
        std::uint64_t want;
        bool read;
    } cases[] = {
        {"0x1F", 0, 0x1F, true},
        {"0X1F", 0, 0, true},   // only a lower-case prefix chooses 16
        {"1F", 0, 1, true},
        {"1F", 16, 0x1F, true},
        {"42abc", 10, 42, true},
        {"", 10, 0, false},
        {"xyz", 16, 0, false},
        {std::string(63, '0') + "7", 10, 0, true},   // the 64th character is never seen
    };
    for (const Case& c : cases) {
        bool read = !c.read;
        EXPECT_EQ(kelm::parseUnsigned(CharRange(c.input), c.base, &read), c.want) << c.input;
        EXPECT_EQ(read, c.read) << c.input;
    }
    EXPECT_EQ(kelm::parseUnsigned(CharRange(std::string("12")), 10), 12u);
}

TEST(CanId, FromText)
{
    struct Case
    {
        const wchar_t* input;
        std::optional<std::uint32_t> want;
    } cases[] = {
        {L" #7FF ", 0x7FFu},
        {L"#7FF", 0x7FFu},
        {L"#FFF", 0x7FFu},   // a standard identifier keeps 11 bits
        {L"#0000007F", 0x2000007Fu},
        {L"#1FFFFFFFF", 0x3FFFFFFFu},
        {L"#18DAF110", 0x38DAF110u},
        {L"7FF", std::nullopt},
        {L"#", std::nullopt},
        {L"# ", std::nullopt},
        {L"#xyz", std::nullopt},
        {L"", std::nullopt},
    };
    for (const Case& c : cases) {
        std::uint32_t id = 0xDEADBEEF;
        EXPECT_EQ(kelm::canIdFromText(String(c.input), id), c.want.has_value()) << String(c.input).toUtf8();
        EXPECT_EQ(id, c.want.value_or(0xDEADBEEF)) << String(c.input).toUtf8();
    }
}

TEST(CanId, ToTextRoundTrips)
{
    struct Case
    {
        std::uint32_t id;
        const wchar_t* want;
    } cases[] = {
        {0x7F, L"#07F"},
        {0x7FF, L"#7FF"},
        {0, L"#000"},
        {0x2000007F, L"#0000007F"},
        {0x38DAF110, L"#18DAF110"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kelm::canIdToText(c.id), c.want);
        std::uint32_t back = 0;
        ASSERT_TRUE(kelm::canIdFromText(kelm::canIdToText(c.id), back));
        EXPECT_EQ(back, c.id);
    }
}

TEST(TextHelpers, SplitString)
{
    using Parts = std::vector<String>;
    struct Case
    {
        const wchar_t* input;
        bool keepEmpty;
        Parts want;
    } cases[] = {
        {L"a,,b,", true, {L"a", L"", L"b", L""}},
        {L"a,,b,", false, {L"a", L"b"}},
        {L",a", true, {L"", L"a"}},
    };
    for (const Case& c : cases) {
        const std::vector<String> parts = kelm::splitString(c.input, L',', c.keepEmpty);
        EXPECT_EQ(parts, c.want) << String(c.input).toUtf8() << " keep " << c.keepEmpty;
    }
}

TEST(TextHelpers, CaseCopiesChangeOnlyAsciiLetters)
{
    EXPECT_EQ(kelm::toLowerCopy("AbC-\xC4z"), "abc-\xC4z");
    EXPECT_EQ(kelm::toUpperCopy(L"abc-äz"), L"ABC-äZ");
}

TEST(NumberText, StreamDefaults)
{
    EXPECT_EQ(kelm::uintToString(4294967295u), L"4294967295");
    EXPECT_EQ(kelm::doubleToString(1234567.0), L"1.23457e+06");
    EXPECT_EQ(kelm::doubleToString(0.5), L"0.5");
}

TEST(NumberText, FormatNumberTo)
{
    struct Case
    {
        double value;
        char format;
        int precision;
        const wchar_t* want;
    } cases[] = {
        {1.5, 'f', -1, L"1.5"},
        {2.0, 'f', -1, L"2"},
        {1234.56, 'E', 3, L"1.235E+03"},
        {1234.56, 'e', 3, L"1.235e+03"},
        {-0.25, 'f', -1, L"-0.25"},
        {1.0 / 3.0, 'f', -1, L"0.3333333333"},
        {2.0, 'f', 2, L"2.00"},   // a precision given keeps its zeros
        {0.000012345, 'G', 3, L"1.23E-05"},
        {100.0, 'g', -1, L"100"},
    };
    for (const Case& c : cases) {
        String out = L"old";
        kelm::formatNumberTo(c.value, c.format, c.precision, out);
        EXPECT_EQ(out, c.want) << c.value << ' ' << c.format << ' ' << c.precision;
    }
}

TEST(NumberText, PrecisionIsCappedAt128)
{
    String capped;
    String huge;
    kelm::formatNumberTo(0.1, 'f', 128, capped);
    kelm::formatNumberTo(0.1, 'f', 500, huge);
    EXPECT_EQ(huge, capped);
    EXPECT_EQ(capped.length(), 130u);
}

TEST(NumberText, RoundHalfAwayFromZero)
{
    struct Case
    {
        double value;
        double want;
    } cases[] = {
        {2.5, 3.0},   {-2.5, -3.0}, {0.4, 0.0},  {-1.6, -2.0},
        {0.49999999999999994, 0.0},                // floor(x + 0.5) would give 1
        {4503599627370497.0, 4503599627370497.0},  // odd integer above 2^52 stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::roundHalfAwayFromZero(c.value), c.want) << c.value;
    EXPECT_FALSE(std::signbit(kelm::roundHalfAwayFromZero(-0.3)));
    EXPECT_FALSE(std::signbit(kelm::roundHalfAwayFromZero(-0.0)));
}

TEST(TextHelpers, ArgHexWithFieldWidth)
{
    struct Case
    {
        std::uint32_t value;
        int width;
        const wchar_t* want;
    } cases[] = {
        {0x1F, 4, L"Error 001F"},
        {0, 2, L"Error 00"},
        {0xABC, 0, L"Error ABC"},
        {0x80004005u, 8, L"Error 80004005"},
        {0x12345, 2, L"Error 12345"},   // a longer value is never cut
        {0x1F, -4, L"Error 1F00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(String(L"%1 %2").arg(L"Error").argHex(c.value, c.width)), c.want) << c.value;
}

TEST(ByteBufferResize, GrowsWithoutCopyingAndShrinksInPlace)
{
    kelm::ByteBuffer buffer;
    buffer.resize(8);
    EXPECT_EQ(buffer.size, 8u);
    EXPECT_EQ(buffer.capacity, 8u);
    ASSERT_NE(buffer.data, nullptr);
    std::memset(buffer.data.get(), 'x', 8);

    const char* before = buffer.data.get();
    buffer.resize(3);
    EXPECT_EQ(buffer.size, 3u);
    EXPECT_EQ(buffer.capacity, 8u);
    EXPECT_EQ(buffer.data.get(), before);

    buffer.resize(32);
    EXPECT_EQ(buffer.size, 32u);
    EXPECT_EQ(buffer.capacity, 32u);
    std::memset(buffer.data.get(), 'y', 32);   // the whole new block is usable

    buffer.reserve(64);
    EXPECT_EQ(buffer.size, 32u);
    EXPECT_EQ(buffer.data[31], 'y');
}

TEST(BlockArena, AlignsAndAddsBlocksWhenFull)
{
    kelm::BlockArena arena(64, 1);
    EXPECT_EQ(arena.allocate(0, 8), nullptr);
    EXPECT_EQ(arena.blockCount(), 0u);

    std::vector<std::byte*> pieces;
    for (std::size_t alignment : {1u, 8u, 16u, 64u, 0u, 3u}) {
        auto* piece = static_cast<std::byte*>(arena.allocate(24, alignment));
        ASSERT_NE(piece, nullptr);
        if (alignment > 1) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % alignment, 0u) << alignment;
        }
        std::memset(piece, static_cast<int>(pieces.size()), 24);
        pieces.push_back(piece);
    }
    // Each piece keeps its bytes: no two overlap.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        for (std::size_t b = 0; b < 24; ++b)
            EXPECT_EQ(static_cast<std::size_t>(pieces[i][b]), i);
    }
    EXPECT_GT(arena.blockCount(), 1u);

    // A request larger than the minimum gets a block of its own size.
    auto* big = static_cast<std::byte*>(arena.allocate(1000, 1));
    ASSERT_NE(big, nullptr);
    std::memset(big, 0xAB, 1000);
}

TEST(CriticalSection, RecursiveWithOwnerAndDepth)
{
    kelm::CriticalSection section;
    EXPECT_FALSE(section.isHeldByCurrentThread());
    {
        std::lock_guard outer(section);
        std::lock_guard inner(section);
        EXPECT_EQ(section.depth(), 2u);
        EXPECT_TRUE(section.isHeldByCurrentThread());
    }
    EXPECT_EQ(section.depth(), 0u);
    EXPECT_FALSE(section.isHeldByCurrentThread());
}
