// The export writes a CAN signal's filter chain twice: at the end of its value channel's record
// and again as the signal's own list. The import reads both; a modifier met twice is one
// channel, a list equal to the one just read changes nothing, a list that differs is read as
// written, and each list reports on its own lines.
#include "xmlsetup/test_setupxmlimportend.h"

#include "can/setup_cansetupsignal.h"
#include "channels/setup_inputmodifierchain.h"
#include "units/kelm_units.h"

#include "storage_items.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace importend;

// The written file read again writes itself again, and reports nothing.
void expectRoundTrip(const std::string& text)
{
    const SetupXmlImportResult again = setupxml::importSetupXmlText(text);
    ASSERT_TRUE(again.setup);
    EXPECT_TRUE(again.report.empty()) << (again.report.empty() ? "" : displayTextsOf(again.report).front());
    EXPECT_EQ(exported(*again.setup), text);
}

// How many channel items of the setup bear the name.
int countNamed(SetupModel& setup, const std::string& name)
{
    int count = 0;
    const kelm::RCPtr<SetupItem> top = setup.setupItem();
    for (std::int32_t i = 0; i < top->childCount(TID_OUTPUT); ++i)
        if (nameOfItem(top->childAt(TID_OUTPUT, i)) == name)
            ++count;
    return count;
}

std::string chainOf(const Names& names)
{
    std::string list;
    for (const std::string& name : names)
        list += filter(name);
    return list;
}

class SetupXmlCanChainTwice : public ::testing::Test
{
protected:
    XmlSetupCompanions m_companions;
};

} // namespace

// Every signal's own list repeats its record's: the import ends as it does without the own
// lists, and a modifier met twice is one channel, once in the chain, with nothing reported.
TEST_F(SetupXmlCanChainTwice, AnOwnListEqualToTheRecordsChangesNothing)
{
    struct Signal
    {
        std::string name;
        std::string list; // the filters of input 1, in the record and again after it
        std::string form = "";
        std::string record = ""; // more of the record, before its sensor
        bool sensor = true;      // whether the record holds its sensor
    };
    struct Case
    {
        const char* what;
        std::vector<Signal> signals;
        std::string before = "";
        std::string after = "";
        // The chain of the first signal's value channel, when the case has one to name.
        std::optional<Names> chain = std::nullopt;
        // A filter of the list draws a warning, which each list then reports: the file is on
        // one line, so each entry comes twice.
        bool warnsTwice = false;
    };
    const std::string units = "<input_units>Pressure:kPa</input_units><units_mode>Override</units_mode>"
                              "<display_units>Pressure:bar</display_units>";
    const std::string unitsAsWritten = "<input_units>Pressure:kPa</input_units><output_units>Pressure:psi</output_units>"
                                       "<display_units>Pressure:bar</display_units><units_mode>Override</units_mode>";
    const std::string sensor = "<sensor type=\"RateFilter\" name=\"One:M sensor\"/>";
    const Case cases[] = {
        {"one filter", {{"One", chainOf({"One:M"})}}, "", "", Names{"One:M"}},
        {"three filters", {{"One", chainOf({"One:A", "One:B", "One:C"})}}, "", "", Names{"One:A", "One:B", "One:C"}},
        {"two signals with chains",
         {{"One", chainOf({"One:A", "One:B"})}, {"Two", chainOf({"Two:A"})}}, "", "", Names{"One:A", "One:B"}},
        {"a signal without a chain between two with chains",
         {{"One", chainOf({"One:M"})}, {"Plain", ""}, {"Two", chainOf({"Two:M"})}}, "", "", Names{"One:M"}},
        {"a filter with a sensor of its own name", {{"One", filter("One:M", sensor)}}, "", "", Names{"One:M"}},
        {"a filter with inputs",
         {{"Two", ""}, {"One", filter("One:M", "<inputs><input id=\"2\">Two</input></inputs>")}}},
        {"units on the record and the signal", {{"One", chainOf({"One:M"}), "<units>Pressure:kPa</units>", units}},
         "", "", Names{"One:M"}},
        {"display units overridden, no sensor record",
         {{"One", chainOf({"One:M"}), "", "<display_units>Pressure:bar</display_units><units_mode>Override</units_mode>",
           false}},
         "", "", Names{"One:M"}},
        {"units overridden, as the export writes them", {{"One", chainOf({"One:M"}), "", unitsAsWritten}}, "", "",
         Names{"One:M"}},
        {"units matching the output", {{"One", chainOf({"One:M"}), "", "<input_units>Pressure:kPa</input_units>"
                                       "<output_units>Pressure:psi</output_units><units_mode>MatchOutput</units_mode>"}},
         "", "", Names{"One:M"}},
        {"multiplexed signals",
         {{"Mux", chainOf({"Mux:M"}), "<multiplex_mode>Multiplexor</multiplex_mode>"},
          {"Two", chainOf({"Two:M"}), "<multiplex_mode>Index</multiplex_mode><multiplex_index>2</multiplex_index>"}},
         "", "", Names{"Mux:M"}},
        {"a filter named as a signal read later", {{"One", chainOf({"Two"})}, {"Two", ""}}},
        {"a filter named as a signal read before", {{"Two", ""}, {"One", chainOf({"Two"})}}, "", "", std::nullopt, true},
        {"a filter named as its own signal", {{"One", chainOf({"One"})}}, "", "", std::nullopt, true},
        {"a filter named as its own signal's source", {{"One", chainOf({"One:Source"})}}},
        {"a filter named as a filter of another signal", {{"One", chainOf({"M"})}, {"Two", chainOf({"M"})}}},
        {"two signals sharing one of their filters",
         {{"One", chainOf({"One:A", "M"})}, {"Two", chainOf({"M", "Two:A"})}}},
        {"a channel list with the same filter records after the ports", {{"One", chainOf({"One:M"})}}, "",
         "<channels><channel type=\"RateFilter\"><name>One:M</name><modifier_type>1</modifier_type></channel>"
         "</channels>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string twice;
        std::string once;
        for (const Signal& s : c.signals) {
            const std::string record = s.list.empty() ? "" : filters(s.list);
            twice += signal(s.name, record, record, s.form, s.record, s.sensor);
            once += signal(s.name, record, "", s.form, s.record, s.sensor);
        }
        const std::string twiceFile = xmlFile(c.before + port(twice) + c.after);
        const std::string onceFile = xmlFile(c.before + port(once) + c.after);
        const ImportEnd twiceEnd = importEnd(twiceFile);
        const ImportEnd onceEnd = importEnd(onceFile);
        std::vector<std::string> doubled;
        for (const std::string& entry : onceEnd.report)
            doubled.insert(doubled.end(), 2, entry);
        expectSameEnds(twiceEnd, onceEnd, c.warnsTwice ? &doubled : nullptr);
        for (const ImportEnd* end : {&twiceEnd, &onceEnd})
            if (end->made)
                expectRoundTrip(end->text);

        if (!c.chain)
            continue;
        const SetupXmlImportResult result = setupxml::importSetupXmlText(twiceFile);
        EXPECT_TRUE(result.setup) << ::testing::PrintToString(entriesOf(result.report));
        if (!result.setup)
            continue;
        EXPECT_TRUE(result.report.empty()) << (result.report.empty() ? "" : displayTextsOf(result.report).front());
        EXPECT_EQ(chainNames(mainItem(*result.setup, c.signals.front().name)), *c.chain);
        for (const std::string& name : *c.chain)
            EXPECT_EQ(countNamed(*result.setup, name), 1) << name;
    }
}

// The own list differs from the record's: each list read links the modifiers it names that
// the input does not hold yet, after those it holds, so the chain is what the two lists read
// in order leave, as the same two lists leave a channel of the channel list. Each modifier
// named is one channel, and nothing is reported.
TEST_F(SetupXmlCanChainTwice, AnOwnListThatDiffersIsReadAsWritten)
{
    struct Case
    {
        const char* what;
        std::string record; // the record's list
        std::string own;    // the signal's own lists
        Names chain;
        Names second = {};
        // A part the written file must hold, without its layout.
        std::string written = "";
        // More of the record, before its sensor.
        std::string units = "";
    };
    const std::string overridden = "<display_units>Pressure:bar</display_units><units_mode>Override</units_mode>";
    const std::string three = filters(chainOf({"A", "B", "C"}));
    const std::string one = filters(chainOf({"A"}));
    const std::string empty = "<filters id=\"1\"/>";
    const Case cases[] = {
        {"another order", three, filters(chainOf({"C", "A", "B"})), {"A", "B", "C"}},
        {"a filter fewer", three, filters(chainOf({"A", "C"})), {"A", "B", "C"}},
        {"a filter more", one, filters(chainOf({"A", "B"})), {"A", "B"}},
        {"a filter more, first", one, filters(chainOf({"B", "A"})), {"A", "B"}},
        {"another filter", one, filters(chainOf({"B"})), {"A", "B"}},
        {"the record's filters around a new one", filters(chainOf({"A", "B"})), filters(chainOf({"B", "N", "A"})),
         {"A", "B", "N"}},
        {"another modifier type", filters(filter("M")), filters(filter("M", "", "2")), {"M"}, {},
         "<name>M</name><modifier_type>2</modifier_type>"},
        {"the chain only in the own list", "", filters(chainOf({"A", "B"})), {"A", "B"}},
        {"a list for input 2", one, one + filters(filter("N"), 2), {"A"}, {"N"}},
        {"an empty list", one, empty, {"A"}},
        {"the list again and then an empty list", one, one + empty, {"A"}},
        {"an empty record list and then a list", empty, one, {"A"}},
        {"units overridden: the chain only in the own list", "", filters(chainOf({"A", "B"})), {"A", "B"}, {}, "",
         overridden},
        {"units overridden: another filter", one, filters(chainOf({"B"})), {"A", "B"}, {}, "", overridden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = xmlFile(port(signal("One", c.record, c.own, "", c.units) + signal("Two", "")));
        const SetupXmlImportResult result = setupxml::importSetupXmlText(file);
        EXPECT_TRUE(result.setup) << ::testing::PrintToString(entriesOf(result.report));
        if (!result.setup)
            continue;
        EXPECT_TRUE(result.report.empty()) << (result.report.empty() ? "" : displayTextsOf(result.report).front());
        const kelm::RCPtr<SetupItem> value = mainItem(*result.setup, "One");
        EXPECT_EQ(chainNames(value), c.chain);
        EXPECT_EQ(chainNames(value, 2), c.second);
        for (const char* name : {"A", "B", "C", "M", "N"})
            EXPECT_LE(countNamed(*result.setup, name), 1) << name;
        for (const std::string& name : c.chain)
            EXPECT_EQ(countNamed(*result.setup, name), 1) << name;

        // The same lists, one after the other, in a channel of the channel list.
        const SetupXmlImportResult listed = setupxml::importSetupXmlText(
            xmlFile("<channels><channel type=\"Scalar\"><name>One</name>" + c.units + c.record + c.own + "</channel></channels>"));
        EXPECT_TRUE(listed.setup);
        if (listed.setup) {
            EXPECT_EQ(chainNames(value), chainNames(mainItem(*listed.setup, "One")));
            EXPECT_EQ(chainNames(value, 2), chainNames(mainItem(*listed.setup, "One"), 2));
        }

        const std::string text = exported(*result.setup);
        if (!c.written.empty()) {
            std::string flat = text;
            std::erase_if(flat, [](char ch) { return ch == '\n' || ch == '\t'; });
            EXPECT_NE(flat.find(c.written), std::string::npos) << text;
        }
        expectRoundTrip(text);
    }
}

// A filter that draws a warning draws it in each list it stands in, on that list's line; the
// rest of the import is as with the record's list alone.
TEST_F(SetupXmlCanChainTwice, EachListReportsOnItsOwnLines)
{
    struct Case
    {
        const char* what;
        std::string bad; // a filter record that draws a warning
    };
    const Case cases[] = {
        {"an unknown filter type", "<filter type=\"Nope\"><name>G</name></filter>"},
        {"an unknown sensor type in a filter", "<filter type=\"RateFilter\" output_type=\"1\"><name>One:G</name>"
                                               "<modifier_type>1</modifier_type><sensor type=\"Nope\" name=\"X\"/>"
                                               "</filter>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bad record on a line of its own in each list: lines 5 and 9 of the file.
        const std::string list = "<filters id=\"1\">\n" + c.bad + "\n" + filter("One:M") + "</filters>";
        const std::string head = "<can_ports><can_port><index>0</index><bitrate>500k</bitrate><can_channels>\n"
                                 "<can_channel><name>One:Source</name><id>#100</id><bit>0</bit><length>16</length>"
                                 "<output type=\"Scalar\" output_type=\"1\"><name>One</name>";
        const std::string tail = "\n</can_channel>\n</can_channels></can_port></can_ports>";
        const std::string twice = xmlFile(head + list + "\n</output>\n" + list + tail);
        const std::string once = xmlFile(head + list + "\n</output>\n\n\n\n" + tail);
        const SetupXmlImportResult onceResult = setupxml::importSetupXmlText(once);
        const SetupXmlImportResult twiceResult = setupxml::importSetupXmlText(twice);
        EXPECT_TRUE(onceResult.setup && twiceResult.setup);
        EXPECT_EQ(onceResult.report.size(), 1u) << ::testing::PrintToString(entriesOf(onceResult.report));
        if (!onceResult.setup || !twiceResult.setup || onceResult.report.size() != 1)
            continue;
        const SetupXmlReportEntry& first = onceResult.report.entries().front();
        EXPECT_EQ(first.line, 5);
        std::vector<std::string> want = entriesOf(onceResult.report);
        want.push_back(std::to_string(first.level) + " 9 " + first.text.toUtf8());
        EXPECT_EQ(entriesOf(twiceResult.report), want);
        EXPECT_EQ(chainNames(mainItem(*twiceResult.setup, "One")), chainNames(mainItem(*onceResult.setup, "One")));
        EXPECT_EQ(countNamed(*twiceResult.setup, "One:M"), 1);
        EXPECT_EQ(exported(*twiceResult.setup), exported(*onceResult.setup));
    }
}
// Signals made in the designer, with chains of one and two filters on their value channels
// in each units mode, are written with their chains twice and read back as they were.
TEST_F(SetupXmlCanChainTwice, WrittenSignalsReadBackWithTheirChains)
{
    for (const int mode : {0, 1, 2, 3}) {
        for (const int filterCount : {1, 2}) {
            SCOPED_TRACE("units mode " + std::to_string(mode) + ", filters " + std::to_string(filterCount));
            const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
            CanSetupSignal signal = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
            signal.setName(L"One");
            setup->flushNodeEvents();
            for (int i = 0; i < filterCount; ++i)
                InputModifierChain(signal.channelItem(), 1).addNewChannel(InputModifierChain::FilterKind, nullptr);
            setup->flushNodeEvents();
            const kelm::GuardedPtr<UnifiedChannel> unified = setup->unifiedChannelOfItem(signal.channelItem());
            EXPECT_TRUE(unified);
            if (!unified)
                continue;
            unified->setInputUnits(kelm::units::UnitID(L"Pressure:kPa"));
            unified->setUnits(kelm::units::UnitID(L"Pressure:psi"));
            if (mode == 1)
                unified->setUnitsIfAllowed(kelm::units::UnitID(L"Pressure:bar"));
            unified->setUnitsMode(mode);
            setup->flushNodeEvents();
            const Names chain = chainNames(signal.channelItem());
            EXPECT_EQ(chain.size(), static_cast<std::size_t>(filterCount));

            const std::string text = exported(*setup);
            const SetupXmlImportResult back = setupxml::importSetupXmlText(text);
            EXPECT_TRUE(back.setup) << ::testing::PrintToString(entriesOf(back.report));
            if (!back.setup)
                continue;
            EXPECT_TRUE(back.report.empty()) << ::testing::PrintToString(entriesOf(back.report));
            EXPECT_EQ(chainNames(mainItem(*back.setup, "One")), chain);
            EXPECT_EQ(exported(*back.setup), text);
        }
    }
}
