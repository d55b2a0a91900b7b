#include "data/kelm_canid.h"

#include "text/kelm_texthelpers.h"

#include <gtest/gtest.h>

#include <cstdint>

using kelm::CanId;

TEST(CanIdValue, FormsOfOneWord)
{
    struct Case { std::uint32_t word; bool none, extended, standard; std::uint32_t identifier, standardForm; } cases[] = {
        {0x123, false, false, true, 0x123, 0x123},
        {0x20000123, false, true, false, 0x123, 0x123},
        {0x3FFFFFFF, false, true, false, 0x1FFFFFFF, 0x7FF},
        {0xC0000456, false, false, true, 0x456, 0xC0000456},   // the top flags stay in the standard form
        {0xE0000456, false, true, false, 0x456, 0xC0000456},
        {0xFFFFFFFF, true, false, false, 0x1FFFFFFF, 0},        // none has bit 29 but is not extended
        {0, false, false, true, 0, 0},
        // The edges of the two widths and of the none word.
        {0x7FF, false, false, true, 0x7FF, 0x7FF},
        {0x800, false, false, true, 0x800, 0},                  // a wide word without bit 29 stays standard
        {0x1FFFFFFF, false, false, true, 0x1FFFFFFF, 0x7FF},
        {0x20000000, false, true, false, 0, 0},
        {0xDFFFFFFF, false, false, true, 0x1FFFFFFF, 0xC00007FF},   // all bits but 29: not none
        {0xBFFFFFFF, false, true, false, 0x1FFFFFFF, 0x800007FF},
        {0xFFFFFFFE, false, true, false, 0x1FFFFFFE, 0xC00007FE},
    };
    for (const auto& c : cases) {
        const CanId id(c.word);
        EXPECT_EQ(id.isNone(), c.none) << std::hex << c.word;
        EXPECT_EQ(id.isExtended(), c.extended) << std::hex << c.word;
        EXPECT_EQ(id.isStandard(), c.standard) << std::hex << c.word;
        EXPECT_EQ(id.identifier(), c.identifier) << std::hex << c.word;
        EXPECT_EQ(id.standardForm().value(), c.standardForm) << std::hex << c.word;
        EXPECT_EQ(static_cast<std::uint32_t>(id), c.word);
    }
}

TEST(CanIdValue, MakersMaskTheirForm)
{
    EXPECT_EQ(CanId::standard(0x1234).value(), 0x234u);
    EXPECT_EQ(CanId::extended(0xFFFFFFFF).value(), 0x3FFFFFFFu);
    EXPECT_EQ(CanId::extended(5), CanId(0x20000005));
    EXPECT_NE(CanId::extended(5), CanId(5));
    EXPECT_EQ(CanId(), CanId(0));
}

// The plain word is what the "#..." text form reads and writes.
TEST(CanIdValue, WordRoundTripsThroughItsText)
{
    for (const CanId id : {CanId::standard(0x7FF), CanId::standard(0), CanId::extended(0x1ABCDEF5), CanId::extended(0)}) {
        std::uint32_t back = 0;
        ASSERT_TRUE(kelm::canIdFromText(kelm::canIdToText(id.value()), back)) << std::hex << id.value();
        EXPECT_EQ(CanId(back), id);
    }
}
