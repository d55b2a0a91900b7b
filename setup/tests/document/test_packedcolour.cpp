/*
 * Checks that red takes the lowest byte, so 0x12, 0x34, 0x56 pack to 0x563412, and that unpacking
 * yields alpha 0xFF.
 */
#include "document/setup_packedcolour.h"

#include <gtest/gtest.h>

namespace {

TEST(PackedColour, StoresRedGreenBlueLowToHighAndReadsBackOpaque)
{
    using C = kelm::ColourRgba<std::uint8_t>;
    EXPECT_EQ(packColour(C{0x12, 0x34, 0x56, 0x00}), 0x563412U);
    EXPECT_EQ(packColour(C{0x12, 0x34, 0x56, 0x80}), 0x563412U) << "alpha is not stored";
    EXPECT_EQ(unpackColour(0x563412U), (C{0x12, 0x34, 0x56, 0xFF}));
    EXPECT_EQ(unpackColour(0xAB563412U), (C{0x12, 0x34, 0x56, 0xFF})) << "the top byte is ignored";
}

} // namespace
