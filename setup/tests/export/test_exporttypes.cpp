/*
 * Checks that a requirement taken from a firmware gate answers versions as the gate's rules and
 * default say, and that the report levels keep their numbers.
 */
#include "export/setup_exporttypes.h"

#include "catalogue/setup_firmwarefeaturegate.h"

#include "xml/kelm_versionrange.h"

#include <gtest/gtest.h>

namespace {

TEST(FeatureRequirement, CopiesTheGateOfTheDisplayDefinition)
{
    FirmwareFeatureGate gate;
    // The two ranges leave a gap from 01x00 up to 02x00, so 01x50 meets no rule and gets the
    // default.
    gate.setRules({{kelm::VersionRangeExpr("<01x00"), false}, {kelm::VersionRangeExpr(">=02x00"), true}});
    const Display::FeatureRequirement closed = Display::FeatureRequirement::fromGate(kelm::String(L"Gauge \"Speed\""), gate);
    EXPECT_EQ(closed.text, kelm::String(L"Gauge \"Speed\""));
    ASSERT_EQ(closed.rules.size(), 2u);
    EXPECT_FALSE(closed.supportedByDefault);
    struct Case
    {
        const char* version;
        bool supported;
    } cases[] = {
        {"00x50", false},
        {"02x10", true},
        {"01x50", false},  // no rule: the default
    };
    for (const Case& c : cases)
        EXPECT_EQ(closed.supportedBy(c.version), c.supported) << c.version;

    // Changes only the default: 01x50 is now supported, while 00x50 still meets the first rule and
    // stays unsupported.
    gate.setAlways(true);
    const Display::FeatureRequirement open = Display::FeatureRequirement::fromGate(kelm::String(L"x"), gate);
    EXPECT_TRUE(open.supportedByDefault);
    EXPECT_TRUE(open.supportedBy("01x50"));
    EXPECT_FALSE(open.supportedBy("00x50"));
    EXPECT_TRUE(Display::FeatureRequirement::fromGate(kelm::String(L"y"), FirmwareFeatureGate::openAlways()).supportedBy("09x99"));
}

TEST(ExportRecords, ReportLevelsAreTheLogsNumbers)
{
    EXPECT_EQ(static_cast<int>(Display::ReportLevel::Error), 1);
    EXPECT_EQ(static_cast<int>(Display::ReportLevel::Warning), 2);
    EXPECT_EQ(static_cast<int>(Display::ReportLevel::Information), 3);
}

} // namespace
