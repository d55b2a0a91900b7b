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
