#include "gauges/setup_gaugekinds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

struct KindCase
{
    std::uint16_t code;
    std::string codeName;
    std::string helpId;
    std::string iconBase;
    std::string iconName;
};

class GaugeKindsTable : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(GaugeKindsTable, ReadsEveryColumnOfTheCode)
{
    const KindCase& c = GetParam();
    EXPECT_EQ(gaugeTypeCodeName(c.code), c.codeName);
    EXPECT_EQ(gaugeClassHelpId(c.code), c.helpId);
    EXPECT_EQ(gaugeIconBaseName(c.code), c.iconBase);
    EXPECT_EQ(gaugeTypeIconName(c.code), c.iconName);
}

// The two icon columns part ways for the bars, text, limiter, cross-hair, text message and the
// on-screen LED; unlisted codes answer the unknown kind with empty names.
INSTANTIATE_TEST_SUITE_P(
    Codes, GaugeKindsTable,
    ::testing::Values(
        KindCase{1, "VT_BAR", "gaugeClass/VTBar", "gauge-bar-vt", "gauge-bar"},
        KindCase{5, "BAR_TACHO", "gaugeClass/BarTacho", "gauge-bar-tacho", "gauge-tacho"},
        KindCase{7, "TEXT", "gaugeClass/Text", "gauge-text", "gauge-label"},
        KindCase{8, "LIMITER", "gaugeClass/Limiter", "gauge-limiter", "gauge-limit"},
        KindCase{9, "BITMAP", "gaugeClass/Image", "gauge-image", "gauge-image"},
        KindCase{10, "HIDDEN", "", "", "gauge-hidden"},
        KindCase{13, "TEXT_INPUT", "gaugeClass/ValueText", "gauge-text-input", "gauge-text-input"},
        KindCase{14, "SHAPE", "gaugeClass/Shape", "gauge-shape", "gauge-shape"},
        KindCase{15, "XHAIR", "gaugeClass/CrossHair", "gauge-cross-hair", "gauge-xhair"},
        KindCase{16, "", "", "", ""},
        KindCase{17, "", "gaugeClass/Unknown", "gauge-unknown", ""},
        KindCase{19, "", "gaugeClass/Unknown", "gauge-unknown", ""},
        KindCase{25, "TXT_MSG", "gaugeClass/TextMessage", "gauge-text-msg", "gauge-text-message"},
        KindCase{28, "RTACHO_BMP", "gaugeClass/Needle", "gauge-needle", "gauge-needle"},
        KindCase{34, "CAMERA", "gaugeClass/Camera", "gauge-camera", "gauge-camera"},
        KindCase{35, "GIF", "gaugeClass/Animation", "gauge-animation", "gauge-animation"},
        KindCase{39, "BIT", "gaugeClass/Bit", "gauge-bit", "gauge-bit"},
        KindCase{40, "FILE_EXPLORER", "gaugeClass/FileExplorerGauge", "gauge-file-explorer",
                 "gauge-file-explorer"},
        KindCase{42, "ARC", "gaugeClass/Arc", "gauge-arc", "gauge-arc"},
        KindCase{45, "ONSCREEN_LED", "gaugeClass/OnScreenLED", "gauge-onscreen-led", "gauge-limit"},
        KindCase{46, "", "gaugeClass/Unknown", "gauge-unknown", ""},
        KindCase{99, "", "gaugeClass/Unknown", "gauge-unknown", ""},
        KindCase{0, "", "gaugeClass/Unknown", "gauge-unknown", ""},
        KindCase{0xFFFF, "", "gaugeClass/Unknown", "gauge-unknown", ""}));

TEST(GaugeKinds, TheCodesWithoutAnObjectAreTheHiddenCodeAndSixteen)
{
    std::set<std::uint16_t> without;
    for (const GaugeKindEntry& kind : gaugeKinds()) {
        if (!kind.makesGauge)
            without.insert(kind.code);
    }
    EXPECT_EQ(without, (std::set<std::uint16_t>{10, 16}));
    EXPECT_TRUE(gaugeTypeMakesGauge(99)) << "an unknown code is an unknown gauge";
    EXPECT_TRUE(gaugeTypeMakesGauge(28));
}

TEST(GaugeKinds, EveryNamedCodeHasOneEntryAndTheUnknownEntryKeepsItsCode)
{
    std::set<std::string> names;
    for (const GaugeKindEntry& kind : gaugeKinds()) {
        EXPECT_EQ(gaugeKind(kind.code).codeName, kind.codeName);
        if (*kind.codeName != '\0') {
            EXPECT_TRUE(names.insert(kind.codeName).second) << kind.codeName;
        }
    }
    EXPECT_EQ(names.size(), 27U);
    EXPECT_EQ(gaugeKind(77).code, 77);
}

} // namespace
