// The texts of a signal's multiplexing and the mode names the setup's XML file uses.
#include "can/setup_canmultiplex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Checks the cell text and tooltip built for a mode and value, then the mapping between mode names
// and mode numbers in both directions. Both tests hold one fallback: an unknown mode or name
// counts as mode 0, "Off".
TEST(CanMultiplexTexts, CellTextAndToolTipOfEveryMode)
{
    // Modes 0 and 1 ignore the value, here 7. For mode 2 the hex part is 2, 4 or 8 digits wide:
    // 255 gives 0xFF, 256 gives 0x0100 and 65536 gives 0x00010000.
    const struct
    {
        std::uint8_t mode;
        std::uint32_t value;
        const char* text;
        const char* toolTip;
    } cases[] = {
        {0, 7, "Off", "Not Multiplexed"},
        {1, 7, "Multiplexor", "This signal is the multiplexor for this CAN frame"},
        {2, 0, "m=0", "Multiplex Index: 0 (0x00)"},
        {2, 255, "m=255", "Multiplex Index: 255 (0xFF)"},
        {2, 256, "m=256", "Multiplex Index: 256 (0x0100)"},
        {2, 65535, "m=65535", "Multiplex Index: 65535 (0xFFFF)"},
        {2, 65536, "m=65536", "Multiplex Index: 65536 (0x00010000)"},
        {2, 4294967295u, "m=4294967295", "Multiplex Index: 4294967295 (0xFFFFFFFF)"},
        {9, 1, "Off", "Not Multiplexed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canMultiplexText(c.mode, c.value).toUtf8(), c.text) << int(c.mode) << " " << c.value;
        EXPECT_EQ(canMultiplexToolTip(c.mode, c.value).toUtf8(), c.toolTip) << int(c.mode) << " " << c.value;
    }
}

// A name must match as a whole, but its case is ignored: "index" gives 2, while "Indexed" and the
// digit "2" give 0.
TEST(CanMultiplexTexts, ModeNamesBothWays)
{
    const struct
    {
        const wchar_t* name;
        std::uint8_t mode;
    } cases[] = {{L"Off", 0}, {L"Multiplexor", 1}, {L"Index", 2}, {L"index", 2}, {L"MULTIPLEXOR", 1},
                 {L"Indexed", 0}, {L"", 0}, {L"2", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(canMultiplexModeOf(kelm::String(c.name)), c.mode) << kelm::String(c.name).toUtf8();
    EXPECT_EQ(canMultiplexModeName(0).toUtf8(), "Off");
    EXPECT_EQ(canMultiplexModeName(1).toUtf8(), "Multiplexor");
    EXPECT_EQ(canMultiplexModeName(2).toUtf8(), "Index");
    EXPECT_EQ(canMultiplexModeName(3).toUtf8(), "Off");
    // Stops before 3, which is named "Off" and would come back as 0.
    for (std::uint8_t mode = 0; mode < 3; ++mode)
        EXPECT_EQ(canMultiplexModeOf(canMultiplexModeName(mode)), mode);
}
