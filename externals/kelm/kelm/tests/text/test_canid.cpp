#include "text/kelm_texthelpers.h"
#include "base/kelm_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

using kelm::String;

TEST(CanId, FromText)
{
    struct Case
    {
        const wchar_t* input;
        std::optional<std::uint32_t> want;
    } cases[] = {
        {L" #7FF ", 0x7FFu},
        {L"\t#7F\r\n", 0x7Fu},
        {L"#7FF", 0x7FFu},
        {L"#7ff", 0x7FFu},
        {L"#0", 0u},
        {L"#0000007F", 0x2000007Fu},
        {L"#0000", 0x20000000u},   // four digits make an extended identifier, whatever the value
        {L"#00000000007F", 0x2000007Fu},
        {L"#1FFFFFFF", 0x3FFFFFFFu},
        {L"#18DAF110", 0x38DAF110u},
        {L"#18daf110", 0x38DAF110u},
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

// Only "#" and hex digits: junk that strtoull would skip, stop at or mask gives no other
// identifier, and a value too wide for its kind (by the number of digits) fails.
TEST(CanId, FromTextRefusesAnythingElse)
{
    const wchar_t* const texts[] = {
        L"#7FFG", L"#7FZ", L"#7F 1", L"#0x7F", L"#-1", L"#+7F", L"# 7F",
        L"#1fffffffff",
        L"#1FFFFFFFF",   // 33 bits
        L"#20000000",    // 30 bits
        L"#FFF",         // 12 bits in a standard identifier
        L"#800",
        L"##7F", L"#7F#", L"#7F.", L"#7F\u00E9", L"#\uFF17F", L"#7\u0661",
        L"7FF", L"#", L"# ", L"#xyz", L"",
    };
    for (const wchar_t* const text : texts) {
        std::uint32_t id = 0xDEADBEEF;
        EXPECT_FALSE(kelm::canIdFromText(String(text), id)) << String(text).toUtf8();
        EXPECT_EQ(id, 0xDEADBEEFu) << String(text).toUtf8();
    }
}
