// A CAN receive signal's full form as the XML setup file's import reads it: every child the
// form knows, in any order the file gives them, comes back as the same signal; a record that
// lacks some of them keeps their defaults; a record's bad values are reported in the order the
// form reads them, wherever the file puts them.
#include "xmlsetup/test_setupxmlfixture.h"

#include "can/setup_cansetupsignal.h"
#include "channels/setup_unifiedchannelmodel.h"

#include "units/kelm_units.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using ::testing::IsEmpty;

// One child of a signal's record: its element name and its text.
using Child = std::pair<std::string, std::string>;

// Every child of the form, with values other than the defaults, in the order the export
// writes them.
const std::vector<Child>& everyChild()
{
    static const std::vector<Child> children = {
        {"id", "#1A5"},
        {"can_fd", "1"},
        {"bit", "300"},
        {"length", "24"},
        {"dbc_type", "signed"},
        {"endian", "lsb_first"},
        {"signed", "1"},
        {"factor", "0.25"},
        {"offset", "-40.0"},
        {"reciprocal", "1"},
        {"units", "Temperature:degC"},
        {"comment", "Oil temperature"},
        {"canmask", "7"},
        {"bytemask", "65280"},
        {"comcodex", "305419896"},
        {"initial_value", "12.5"},
        {"multiplex_mode", "Index"},
        {"multiplex_index", "3"},
    };
    return children;
}

// What a test reads back of one signal.
struct SignalValues
{
    std::uint32_t canId = 0;
    bool canFd = false;
    std::uint16_t startBit = 0;
    std::uint16_t bitLength = 0;
    std::uint8_t dataType = 0;
    bool bigEndian = false;
    bool signedScaling = false;
    double multiplier = 0.0;
    double offset = 0.0;
    bool reciprocal = false;
    std::string units;
    std::string comment;
    std::optional<double> initialValue;
    CanMultiplexor multiplexor;
    std::optional<std::uint8_t> canMask;
    std::optional<std::uint32_t> byteMask;
    std::optional<std::uint32_t> comCode;
    std::string sourceName;

    bool operator==(const SignalValues&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SignalValues& v)
{
    return out << "id " << v.canId << " fd " << v.canFd << " bit " << v.startBit << " length " << v.bitLength
               << " type " << int(v.dataType) << " big " << v.bigEndian << " signed " << v.signedScaling << " x "
               << v.multiplier << " + " << v.offset << " reciprocal " << v.reciprocal << " units '" << v.units
               << "' comment '" << v.comment << "' initial " << v.initialValue.value_or(-1) << " multiplex "
               << int(v.multiplexor.mode) << "/" << v.multiplexor.value << " canmask "
               << int(v.canMask.value_or(0)) << " bytemask " << v.byteMask.value_or(0) << " comcodex "
               << v.comCode.value_or(0) << " source '" << v.sourceName << "'";
}

SignalValues valuesOf(const CanSetupSignal& signal)
{
    SignalValues v;
    v.canId = signal.canId();
    v.canFd = signal.isCanFd();
    v.startBit = signal.startBit();
    v.bitLength = signal.bitLength();
    v.dataType = signal.dataType();
    v.bigEndian = signal.isBigEndian();
    v.signedScaling = signal.signedScaling();
    v.multiplier = signal.multiplier();
    v.offset = signal.offset();
    v.reciprocal = signal.reciprocalScaling();
    v.units = signal.units().toString().toUtf8();
    v.comment = signal.comment().toUtf8();
    v.initialValue = signal.initialValue();
    v.multiplexor = signal.multiplexor();
    if (const kelm::RCPtr<SetupItem>& source = signal.sourceItem()) {
        v.canMask = source->storedValueTP<std::uint8_t>(VID_CANMASK);
        v.byteMask = source->storedValueTP<std::uint32_t>(VID_BYTE_MASK);
        v.comCode = source->storedValueTP<std::uint32_t>(VID_COMCODE_EX);
        v.sourceName = source->getString(VID_NAME).toUtf8();
    }
    return v;
}

std::string recordOf(const std::string& name, const std::vector<Child>& children)
{
    std::string record = "<can_channel><name>" + name + "</name>";
    for (const auto& [element, text] : children)
        record += "<" + element + ">" + text + "</" + element + ">";
    return record + "</can_channel>";
}

std::string fileOf(const std::vector<std::string>& records)
{
    std::string channels;
    for (const std::string& record : records)
        channels += record;
    return xmlFile("<can_ports><can_port><index>0</index><bitrate>500k</bitrate><can_channels>" + channels +
                   "</can_channels></can_port></can_ports>");
}

class CanSignalFormImport : public ::testing::Test
{
protected:
    static CanSetupSignal signalNamed(SetupModel& setup, const std::string& name)
    {
        return CanSetupSignal(setup.findChannel(kelm::String::fromUtf8(name), ChannelFilterFlags()));
    }

    // The values of the one signal a file of this record makes; no report entry.
    static SignalValues importedValues(const std::vector<Child>& children)
    {
        const SetupXmlImportResult result = setupxml::importSetupXmlText(fileOf({recordOf("S", children)}));
        EXPECT_TRUE(result.setup);
        if (!result.setup)
            return {};
        EXPECT_THAT(textsOf(result.report), IsEmpty());
        return valuesOf(signalNamed(*result.setup, "S"));
    }

    XmlSetupCompanions m_companions;
};

} // namespace

TEST_F(CanSignalFormImport, EveryChildIsReadWhateverItsPlaceInTheRecord)
{
    const SignalValues want = importedValues(everyChild());
    // The values the record gives, beside the CAN FD layout the form keeps in 16 bits.
    EXPECT_EQ(want.canId, 0x1A5u);
    EXPECT_TRUE(want.canFd);
    EXPECT_EQ(want.startBit, 300);
    EXPECT_EQ(want.bitLength, 24);
    EXPECT_EQ(want.dataType, 0);
    EXPECT_FALSE(want.bigEndian);
    EXPECT_TRUE(want.signedScaling);
    EXPECT_EQ(want.multiplier, 0.25);
    EXPECT_EQ(want.offset, -40.0);
    EXPECT_TRUE(want.reciprocal);
    EXPECT_EQ(want.units, "Temperature:degC");
    EXPECT_EQ(want.comment, "Oil temperature");
    EXPECT_EQ(want.initialValue, 12.5);
    EXPECT_EQ(want.multiplexor, (CanMultiplexor{2, 3}));
    EXPECT_EQ(want.canMask, std::uint8_t{7});
    EXPECT_EQ(want.byteMask, 65280u);
    EXPECT_EQ(want.comCode, 305419896u);

    std::vector<Child> reversed = everyChild();
    std::reverse(reversed.begin(), reversed.end());
    // Each child moved to the front in turn: the one moved is read before the children the
    // form reads first.
    std::vector<std::vector<Child>> orders = {reversed};
    for (std::size_t moved = 1; moved < everyChild().size(); ++moved) {
        std::vector<Child> order = everyChild();
        std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(moved),
                    order.begin() + static_cast<std::ptrdiff_t>(moved) + 1);
        orders.push_back(order);
    }
    // Another child of the record between each two of the form's.
    std::vector<Child> interleaved;
    for (const Child& child : everyChild()) {
        interleaved.push_back({"protected", "0"});
        interleaved.push_back(child);
    }
    orders.push_back(interleaved);
    for (const std::vector<Child>& order : orders) {
        std::string names;
        for (const Child& child : order)
            names += child.first + " ";
        EXPECT_EQ(importedValues(order), want) << names;
    }
}

TEST_F(CanSignalFormImport, AChildTheRecordLacksKeepsItsDefaultAndTheFirstOfARepeatedChildCounts)
{
    const SignalValues defaults = importedValues({{"id", "#1A5"}});
    EXPECT_EQ(defaults.startBit, 0);
    EXPECT_EQ(defaults.multiplier, 1.0);
    EXPECT_EQ(defaults.multiplexor, CanMultiplexor{});
    EXPECT_FALSE(defaults.canMask);

    // Each child alone beside the identifier (a multiplex index with the mode that keeps it)
    // changes the signal, and a second child of its name changes nothing more.
    for (const Child& child : everyChild()) {
        if (child.first == "id")
            continue;
        std::vector<Child> record = {{"id", "#1A5"}};
        if (child.first == "multiplex_index")
            record.push_back({"multiplex_mode", "Index"});
        record.push_back(child);
        const SignalValues alone = importedValues(record);
        record.push_back({child.first, "0"});
        EXPECT_EQ(importedValues(record), alone) << child.first;
        EXPECT_NE(alone, defaults) << child.first;
    }
    // Names that differ from a form's child only in a letter or in their length: reported as
    // unknown, read as nothing.
    const SetupXmlImportResult result = setupxml::importSetupXmlText(fileOf({recordOf(
        "S", {{"id", "#1A5"}, {"bits", "9"}, {"bi", "9"}, {"lengtH", "9"}, {"comments", "x"}, {"canmasks", "9"},
              {"multiplex_indey", "9"}})}));
    ASSERT_TRUE(result.setup);
    EXPECT_EQ(result.report.entries().size(), 6u);
    EXPECT_EQ(valuesOf(signalNamed(*result.setup, "S")), defaults);
}

TEST_F(CanSignalFormImport, SeveralSignalsOfOnePortEachKeepTheirOwnValues)
{
    // Records of differing children one after the other: what one record holds says nothing of
    // the next.
    const std::vector<std::vector<Child>> records = {
        everyChild(),
        {{"id", "#101"}},
        {{"id", "#102"}, {"comment", "Second"}, {"canmask", "3"}},
        {{"comcodex", "9"}, {"id", "#103"}},
    };
    std::vector<std::string> texts;
    for (std::size_t n = 0; n < records.size(); ++n)
        texts.push_back(recordOf("S" + std::to_string(n), records[n]));
    const SetupXmlImportResult together = setupxml::importSetupXmlText(fileOf(texts));
    ASSERT_TRUE(together.setup);
    EXPECT_THAT(textsOf(together.report), IsEmpty());
    for (std::size_t n = 0; n < records.size(); ++n) {
        const SetupXmlImportResult alone = setupxml::importSetupXmlText(fileOf({texts[n]}));
        ASSERT_TRUE(alone.setup);
        const std::string name = "S" + std::to_string(n);
        EXPECT_EQ(valuesOf(signalNamed(*together.setup, name)), valuesOf(signalNamed(*alone.setup, name))) << name;
    }
}

TEST_F(CanSignalFormImport, BadValuesAreReportedInTheOrderTheFormReadsThemWhereverTheFileHasThem)
{
    // (a bad child the form reads first, a bad child it reads later)
    const std::vector<std::pair<Child, Child>> cases = {
        {{"can_fd", "maybe"}, {"bit", "x"}},
        {{"bit", "x"}, {"factor", "y"}},
        {{"length", "-"}, {"canmask", "256"}},
        {{"signed", "perhaps"}, {"reciprocal", "perhaps"}},
        {{"initial_value", "z"}, {"multiplex_index", "4294967296"}},
        {{"multiplex_index", "4294967296"}, {"comcodex", "q"}},
    };
    for (const auto& [first, later] : cases) {
        const SetupXmlImportResult alone =
            setupxml::importSetupXmlText(fileOf({recordOf("S", {{"id", "#100"}, first})}));
        ASSERT_FALSE(alone.report.empty()) << first.first;
        const SetupXmlImportResult inOrder =
            setupxml::importSetupXmlText(fileOf({recordOf("S", {{"id", "#100"}, first, later})}));
        const SetupXmlImportResult reversed =
            setupxml::importSetupXmlText(fileOf({recordOf("S", {later, {"id", "#100"}, first})}));
        const std::vector<std::string> entries = displayTextsOf(inOrder.report);
        ASSERT_FALSE(entries.empty()) << first.first;
        EXPECT_EQ(entries.front(), displayTextsOf(alone.report).front()) << first.first << " " << later.first;
        EXPECT_EQ(displayTextsOf(reversed.report), entries) << first.first << " " << later.first;
        EXPECT_EQ(static_cast<bool>(reversed.setup), static_cast<bool>(inOrder.setup)) << first.first;
        if (inOrder.setup && reversed.setup) {
            EXPECT_EQ(valuesOf(signalNamed(*reversed.setup, "S")), valuesOf(signalNamed(*inOrder.setup, "S")))
                << first.first;
        }
    }
}
