/*
 * Tests which firmware features an exported setup needs and when the export warns that the target
 * firmware may lack them. Rules go into a gate through gateOf(), the gates go into the display
 * definition, and exportIt() saves and exports the setup that the test built. The results are then
 * read from two places: the requirement texts in the returned info, and the warning lines left in
 * the sink. The last test skips the pipeline and runs the check for reserved CAN identifiers
 * directly on the store in memory.
 */
#include "export/setup_exportfeatures.h"

#include "export/test_exportfixture.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace exporttest;
using Level = kelm::logging::Level;

namespace {

// Builds a gate from range texts paired with the answer that each range gives. The rules keep the
// order they are passed in, which matters because the warning text prints them in that order. The
// always value is the gate's answer when no rule matches, so by default an unmatched version
// counts as unsupported.
FirmwareFeatureGate gateOf(std::vector<std::pair<const char*, bool>> rules, bool always = false)
{
    FirmwareFeatureGate gate;
    std::vector<FirmwareFeatureRule> parsed;
    for (const auto& [range, result] : rules)
        parsed.push_back({kelm::VersionRangeExpr(range), result});
    gate.setRules(std::move(parsed));
    gate.setAlways(always);
    return gate;
}

class ExportFeatures : public ExportFixture
{
protected:
    // Keeps the order of the export's own list, so a comparison with a vector checks the order of
    // the requirements as well as their texts.
    std::vector<std::string> requirementTexts(const Display::ExportedSetupInfo& info) const
    {
        std::vector<std::string> texts;
        for (const auto& requirement : info.featureRequirements)
            texts.push_back(requirement.text.toUtf8());
        return texts;
    }

    // Picks out the warning lines alone, since the sink also records lines of other levels during
    // an export.
    std::vector<std::string> warnings() const
    {
        std::vector<std::string> texts;
        for (const auto& line : m_sink.lines) {
            if (line.first == Level::Warning)
                texts.push_back(line.second);
        }
        return texts;
    }
};

} // namespace

// The wording depends on the rules. A single supporting rule is quoted bare, as in >=02x00, while
// several rules, or a single refusing one, are listed in brackets with yes or no. In the two-rule
// rows 02x00 is neither at least 03x00 nor below 01x00, so the gate's default alone decides
// between a warning and an empty string.
TEST(ExportVersionCheck, WarningNamesTheVersionsThatWouldDo)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, bool>> rules;
        bool always;
        const char* version;
        const char* want;   // empty: supported
    } cases[] = {
        {"one supported rule, not matched", {{">=02x00", true}}, false, "01x05",
         "Feature: This feature may not be supported on the target device firmware version 01x05. "
         "Supported versions: >=02x00"},
        {"one supported rule, matched", {{">=02x00", true}}, false, "02x01", ""},
        {"two rules, neither matched: the default decides", {{">=03x00", true}, {"<01x00", false}}, false, "02x00",
         "Feature: This feature may not be supported on the target device firmware version 02x00. "
         "Supported versions: [>=03x00: yes, <01x00: no]"},
        {"two rules, neither matched, supported by default", {{">=03x00", true}, {"<01x00", false}}, true, "02x00", ""},
        {"one refusing rule matched", {{"<02x00", false}}, true, "01x00",
         "Feature: This feature may not be supported on the target device firmware version 01x00. "
         "Supported versions: [<02x00: no]"},
    };
    for (const Case& c : cases) {
        const auto requirement = Display::FeatureRequirement::fromGate(kelm::String::fromUtf8("Feature"), gateOf(c.rules, c.always));
        EXPECT_EQ(Display::versionWarning(requirement, c.version).toUtf8(), c.want) << c.name;
    }
}

TEST_F(ExportFeatures, RequirementsOnlyForGatedFeatures)
{
    // Gate 8 answers for the LED gauge, gate 9 for monitoring the used CAN channels and gate 14
    // for anti-aliasing. With target 02x05 the first two ranges, >=02x00, are met and the third,
    // >=03x00, is not.
    m_definition.gate8 = gateOf({{">=02x00", true}});
    m_definition.gate9 = gateOf({{">=02x00", true}});
    m_definition.gate14 = gateOf({{">=03x00", true}});
    const OB5_Item page = addPage(3);
    set<std::uint8_t>(page, VID_ENABLE_AA_FONT, 1);
    addGauge(page, 45, "Led");
    const OB5_Item bar = addGauge(page, 1, "Bar");
    set<std::uint8_t>(bar, VID_INVERT, 1);   // Flip X/Y has no gate: nothing
    set<std::uint8_t>(bar, VID_SMOOTH, 1);   // nor has Smooth Position
    // This connection sets no monitoring value and so needs nothing, but it still takes the first
    // number. That is why the next connection is reported as CAN2.
    add(m_setup, TID_CONNECTION);
    const OB5_Item monitored = add(m_setup, TID_CONNECTION);
    set<std::uint8_t>(monitored, VID_MONITOR_ALL_USED_CAN, 1);
    set<std::uint8_t>(monitored, VID_MONITOR_ANY_CAN, 1);   // gate 10 has no rules here

    m_params.targetFirmwareVersion = "02x05";
    const auto [error, info] = exportIt();
    ASSERT_TRUE(error.succeeded()) << error.text().toUtf8();
    // A requirement is listed whether or not the target version meets it. The gauge's entry comes
    // before that of the page holding it, and the connections follow the pages.
    EXPECT_EQ(requirementTexts(info), (std::vector<std::string>{
                                          "Screen 3, Gauge \"Led\": On-screen LED Gauge",
                                          "Screen 3: Anti-aliasing options",
                                          "CAN2: Monitor Used CAN Channels",
                                      }));
    // Only the anti-aliasing gate refuses 02x05, so one of the three requirements leads to a
    // warning.
    EXPECT_EQ(warnings(), (std::vector<std::string>{
                              "Screen 3: Anti-aliasing options: This feature may not be supported on the target "
                              "device firmware version 02x05. Supported versions: >=03x00",
                          }));
}

// With no target version there is nothing to compare, so even a range as high as >=09x00 gives no
// warning. The requirement itself must still be listed.
TEST_F(ExportFeatures, NoVersionNoWarnings)
{
    m_definition.gate8 = gateOf({{">=09x00", true}});
    addGauge(addPage(1), 45, "Led");
    const auto [error, info] = exportIt();
    ASSERT_TRUE(error.succeeded());
    EXPECT_EQ(info.featureRequirements.size(), 1u);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(ExportFeatures, AnalogueInputCountsOnlyWhenAnEnabledGaugeUsesIt)
{
    m_definition.analogues = {5, 12};
    m_definition.analogueSupport[5] = gateOf({{">=02x00", true}});
    m_definition.analogueSupport[12] = gateOf({{">=02x00", true}});
    // Makes an A/D item with the given input number and a channel that refers to it through input
    // 1. The channel is returned, not the A/D item, so a gauge reaches the analogue input only by
    // following references.
    const auto analogueChannel = [&](std::uint16_t number, const std::string& name) {
        const OB5_Item ad = addNamed(m_setup, TID_A2D, name);
        set<std::uint16_t>(ad, VID_IDNUM, number);
        const OB5_Item raw = addChannel(name + " Raw");
        refer(raw, 1, ad);
        return raw;
    };
    const OB5_Item five = analogueChannel(5, "A05 A/D");
    const OB5_Item twelve = analogueChannel(12, "A12 A/D");
    // A cycle of channel inputs must end the walk.
    const OB5_Item loopA = addChannel("Loop A");
    // Loop A and Loop B feed each other through input 1, and Loop B also takes the A05 channel
    // through input 2. The walk from Loop A must stop on meeting Loop A again, yet still go on to
    // the second input and find A05.
    const OB5_Item loopB = addChannel("Loop B");
    refer(loopA, 1, loopB);
    refer(loopB, 1, loopA);
    refer(loopB, 2, five);

    // Reference 66 ties a gauge to the channel it shows. Neither this page nor this gauge sets
    // VID_ENABLED, and both count as enabled.
    refer(addGauge(addPage(1), 6, "Shown"), 66, loopA);
    const OB5_Item disabledPage = addPage(2);
    // A12 is used twice, once by a gauge on a disabled page and once by a disabled gauge on an
    // enabled page. Either switch must be enough to leave it out.
    set<std::uint8_t>(disabledPage, VID_ENABLED, 0);
    refer(addGauge(disabledPage, 6, "Hidden"), 66, twelve);
    const OB5_Item disabledGauge = addGauge(addPage(3), 6, "Off");
    set<std::uint8_t>(disabledGauge, VID_ENABLED, 0);
    refer(disabledGauge, 66, twelve);

    const auto [error, info] = exportIt();
    ASSERT_TRUE(error.succeeded()) << error.text().toUtf8();
    EXPECT_EQ(requirementTexts(info), std::vector<std::string>{"A2D Channel A05 A/D used"});
}

TEST_F(ExportFeatures, PerformanceHudAndBitmapSelectorRequirements)
{
    m_definition.gate13 = gateOf({{">=02x00", true}});
    const OB5_Item manager = addChannel("EVENT MGR");
    // The requirement arises from reference 108 of the channel named EVENT MGR being filled.
    refer(manager, 108, addChannel("Hud"));
    const OB5_Item selector = addNamed(m_setup, TID_BITMAP_SEL, "Gear");
    refer(selector, 2001, addChannel("Alt"));
    addPage(1);
    const auto [error, info] = exportIt();
    ASSERT_TRUE(error.succeeded()) << error.text().toUtf8();
    // The alternate graphics have no gate yet: an open one adds nothing.
    EXPECT_EQ(requirementTexts(info), std::vector<std::string>{"Performance HUD Input"});
}

// A feature that the definition ties to no gate must get one without rules whose default is yes.
// Such a gate supports each version and adds no requirement.
TEST(DisplayDefinitionFeatures, UnmappedFeaturesAnswerAnOpenGate)
{
    DisplayDefinition definition;
    definition.gate9 = gateOf({{">=02x00", true}});
    EXPECT_EQ(definition.featureGate(FirmwareFeature::MonitorUsedCanChannels).rules().size(), 1u);
    for (const FirmwareFeature feature :
         {FirmwareFeature::MarkerShape, FirmwareFeature::ShapeAngle, FirmwareFeature::MirroredHardwareLeds,
          FirmwareFeature::GaugeVisibilityInput, FirmwareFeature::FlipXY, FirmwareFeature::SmoothPosition,
          FirmwareFeature::BitmapSelectorGraphics}) {
        const FirmwareFeatureGate& gate = definition.featureGate(feature);
        EXPECT_TRUE(gate.rules().empty());
        EXPECT_TRUE(gate.always());
    }
    EXPECT_FALSE(definition.dithersImages);
}

TEST(DisplayDefinitionFeatures, AnalogueInputsAreNamedAsTheirDefaultItems)
{
    DisplayDefinition definition;
    // 0x10C has the low byte 0x0C, which is 12, hence the name A12 A/D. The names follow the order
    // of this list.
    definition.analogues = {3, 0x10C, 27};
    std::vector<std::string> names;
    for (const AnalogueInput& input : definition.analogueInputs()) {
        names.push_back(input.name.toUtf8());
        EXPECT_TRUE(input.enabled);
        EXPECT_TRUE(input.support.always());
    }
    // Items are named after the low byte; below 10 with a leading zero.
    EXPECT_EQ(names, (std::vector<std::string>{"A03 A/D", "A12 A/D", "A27 A/D"}));
}

TEST_F(ExportFeatures, ReservedCanRangesMatchSingleIdentifiersAndBands)
{
    // Bit 29 lies just above the 29 bits of an extended CAN identifier, so it can mark a range as
    // extended without changing the number. Standard 0x450 therefore falls outside the band 0x400
    // to 0x4FF, and extended 0x100 does not match the single standard entry.
    constexpr std::uint32_t Extended = 0x20000000;
    m_definition.reservedCanIdRanges = {
        {0x100, 0x100},                          // one standard identifier
        {0x300, 0x200},                          // first above last: that one identifier only
        {Extended | 0x400, Extended | 0x4FF},    // a band of extended identifiers
    };
    struct Case
    {
        const char* name;
        bool extended;
        std::uint32_t id;
        bool reserved;
    } cases[] = {
        {"single", false, 0x100, true},       {"next to single", false, 0x101, false},
        {"reversed first", false, 0x300, true}, {"inside reversed", false, 0x250, false},
        {"band low end", true, 0x400, true},  {"band high end", true, 0x4FF, true},
        {"above band", true, 0x500, false},   {"standard inside band", false, 0x450, false},
        {"extended single", true, 0x100, false},
    };
    const OB5_Item external = add(m_root, EQUIP_EXTERNAL);
    // Identifiers are stored shifted up with the low bits filled: extended 0x400 becomes 0x2007
    // and standard 0x101 becomes 0x203F. The check must shift them back before it compares.
    for (const Case& c : cases) {
        const OB5_Item source = addNamed(external, TID_SOURCE, c.name);
        // No VID_PREDEFINED: a user's own source.
        if (c.extended)
            set<std::uint32_t>(source, VID_EXT_CAN_OUTPUT, (c.id << 3) | 0x7);   // low register bits are not the id
        else
            set<std::uint16_t>(source, VID_CAN_OUTPUT, static_cast<std::uint16_t>((c.id << 5) | 0x1F));
    }
    Obsidia5::LegacySession session;
    Display::ExportedSetupInfo info;
    // exportIt() sets the sink for the other tests; here the context is built by hand, so the sink
    // must be set before the check runs.
    m_params.progress = &m_sink;
    Display::ExportContext context{session, m_root, m_setup, m_definition, m_params, info};
    // One reserved identifier is enough for false, but the check must go on after the first so
    // that each of them gets its own line.
    EXPECT_FALSE(Display::checkCanIdentifiers(context));
    std::vector<std::string> named;
    for (const auto& line : m_sink.lines) {
        EXPECT_EQ(line.first, Level::Error) << line.second;
        const std::string prefix = "CAN Source '";
        ASSERT_TRUE(line.second.starts_with(prefix)) << line.second;
        // Cuts out the name between the quotes. The search for the closing quote starts after the
        // prefix, whose last character is the opening quote, so no case name may contain an
        // apostrophe.
        named.push_back(line.second.substr(prefix.size(), line.second.find('\'', prefix.size()) - prefix.size()));
    }
    std::vector<std::string> want;
    for (const Case& c : cases) {
        if (c.reserved)
            want.push_back(c.name);
    }
    EXPECT_EQ(named, want);
}
