// Channel records, their units, inputs, sensors and filter chains, and the predefined channels
// an import creates.
#include "xmlsetup/setup_setupxmlarchive.h"

#include "xmlsetup/test_setupxmlfixture.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_colourmap.h"
#include "catalogue/setup_displayleds.h"
#include "data/kelm_archiveexception.h"
#include "model/kelm_setupundoscope.h"
#include "units/kelm_units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Fixture for tests that push channel records through the XML text in one or both directions. Some
// build a setup with the engine's own calls, export it, import the text and compare the two;
// others import a hand-written body and look at the resulting setup and the report entries.
class SetupXmlChannels : public ::testing::Test
{
protected:
    // Throws kelm::Exception for a display type the model can't be built for, so the tests that
    // walk the display type table catch that and move on to the next entry.
    std::shared_ptr<SetupModel> newSetup(std::uint16_t displayType = XmlTestDisplay)
    {
        return newSetupModel(displayType);
    }

    // Flushes the pending node events before returning, so a test can ask the setup for the
    // unified channel of the new item straight away.
    kelm::RCPtr<SetupItem> addChannel(SetupModel& setup, std::uint16_t typeId, const wchar_t* name)
    {
        kelm::RCPtr<SetupItem> item = setup.addChannelWithTID(typeId, name);
        setup.flushNodeEvents();
        return item;
    }

    static SetupXmlImportResult import(const std::string& body, std::uint16_t displayType = XmlTestDisplay)
    {
        return setupxml::importSetupXmlText(xmlFile(body, displayType));
    }

    static std::size_t count(const std::string& text, const std::string& part)
    {
        // The search resumes one character after the last hit, not after its end, so overlapping
        // hits count too: "aa" occurs twice in "aaa".
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    // The record of the channel, from its "<channel" to its "</channel>".
    static std::string recordOf(const std::string& text, const std::string& name)
    {
        // Takes the first element in the text that holds this name. The name must therefore not
        // occur earlier as that of a filter, or the record enclosing the filter would be returned
        // instead.
        const std::size_t at = text.find("<name>" + name + "</name>");
        // An unknown name gives an empty string, in which a search for unwanted text finds nothing
        // either. Tests that check for an absence assert first that the record isn't empty.
        if (at == std::string::npos)
            return {};
        // Searching backwards from the name reaches the record's own opening tag, because the name
        // stands inside it and no other channel opens in between.
        const std::size_t begin = text.rfind("<channel", at);
        const std::size_t end = text.find("</channel>", at);
        // The closing tag itself is not part of the result.
        return text.substr(begin, end - begin);
    }

    // Names come in the order the chain's items() yields them, so comparing two results compares
    // order as well as content. A chain without modifiers gives an empty vector.
    static std::vector<std::string> chainNames(const kelm::RCPtr<SetupItem>& item, std::uint16_t input = 1)
    {
        std::vector<std::string> names;
        for (const kelm::RCPtr<SetupItem>& modifier : InputModifierChain(item, input).items())
            names.push_back(nameOfItem(modifier));
        return names;
    }

    // Reports the channel behind the input as the engine resolves it. With modifiers in the chain
    // this is the channel that feeds them, not the first modifier: a channel reading "Source"
    // through a filter still gives "Source".
    static std::string sourceName(SetupModel& setup, const kelm::RCPtr<SetupItem>& item, std::uint16_t input = 1)
    {
        static_cast<void>(setup);
        const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(item);
        // The two failures have different markers, so a failed comparison shows whether the item
        // had no channel at all or the channel merely had nothing bound to this input.
        if (!channel)
            return "<no channel>";
        const kelm::GuardedPtr<Channel> source = channel->source(input);
        return source ? source->name().toUtf8() : std::string("<none>");
    }

    // Exists from before the test body until after it, as gtest constructs a fresh fixture for
    // each test.
    XmlSetupCompanions m_companions;
};

} // namespace

// One channel per units mode, all with the same input and output units. Mode 1 is the override and
// must carry its units through the file; modes 0 and 2 must leave no trace of theirs.
TEST_F(SetupXmlChannels, UnitsTravelOnlyInTheModesThatOverrideThem)
{
    const std::shared_ptr<SetupModel> setup = newSetup();
    const kelm::units::UnitID input(L"Temperature:degC");
    const kelm::units::UnitID output(L"Temperature:degF");
    const kelm::units::UnitID display(L"Temperature:K");
    for (const int mode : {0, 1, 2}) {
        const std::wstring name = L"U" + std::to_wstring(mode);
        const kelm::RCPtr<SetupItem> item = addChannel(*setup, TID_MATHS, name.c_str());
        const kelm::GuardedPtr<UnifiedChannel> unified = setup->unifiedChannelOfItem(item);
        ASSERT_TRUE(unified);
        unified->setInputUnits(input);
        unified->setUnits(output);
        // Display units are set for the override alone, the one mode here whose record is expected
        // to hold them.
        if (mode == 1)
            unified->setUnitsIfAllowed(display);
        // The mode is set last, so it holds whatever the unit setters before it may have done to
        // it.
        unified->setUnitsMode(mode);
    }
    const std::string text = exported(*setup);
    for (const char* quiet : {"U0", "U2"}) {
        const std::string record = recordOf(text, quiet);
        ASSERT_FALSE(record.empty());
        // This one search covers the input, output and display elements, whose names all end in
        // "_units". It doesn't match "units_mode", which has no underscore before "units" and so
        // needs the search below.
        EXPECT_EQ(record.find("_units"), std::string::npos) << record;
        EXPECT_EQ(record.find("units_mode"), std::string::npos) << record;
    }
    const std::string override = recordOf(text, "U1");
    for (const char* element : {"<input_units>Temperature:degC</input_units>", "<output_units>Temperature:degF</output_units>",
                                "<display_units>Temperature:K</display_units>", "<units_mode>Override</units_mode>"})
        EXPECT_NE(override.find(element), std::string::npos) << element << "\n" << override;

    const SetupXmlImportResult result = setupxml::importSetupXmlText(text);
    ASSERT_TRUE(result.setup);
    EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
    // Both quiet modes come back as 2. The file says nothing of the mode, so a channel exported in
    // mode 0 can't be told from one in mode 2 and takes the value a record without units gets.
    for (const char* quiet : {"U0", "U2"})
        EXPECT_EQ(result.setup->unifiedChannelOfItem(outputItem(*result.setup, quiet))->unitsMode(), 2) << quiet;
    const kelm::GuardedPtr<UnifiedChannel> back = result.setup->unifiedChannelOfItem(outputItem(*result.setup, "U1"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->unitsMode(), 1);
    EXPECT_EQ(back->inputUnits(), input);
    EXPECT_EQ(back->units(), output);
    // Input and output units would survive even if the override were lost; the effective units
    // show that the display units arrived and are in force.
    EXPECT_EQ(back->effectiveUnits(), display);
}

// What a record leaves out because it equals another unit is read back as that unit: a file
// read and written again is the same file, in Override mode with equal units as well.
TEST_F(SetupXmlChannels, RecordsOfEveryUnitsModeReadAndWriteBackTheSame)
{
    const kelm::units::UnitID kph(L"speed:kph");
    const kelm::units::UnitID mph(L"speed:mph");
    const kelm::units::UnitID ms(L"speed:m/s");
    // The expected elements follow two comparisons: the output is left out when it equals the
    // input, and the display when it equals the output. In "DisplayAsInput" the input is kph, the
    // output mph and the display kph, so the display is written although it equals the input.
    const struct
    {
        const char* name;
        int mode;
        kelm::units::UnitID output;
        // Empty where the test sets no display units, as in mode 3; the check of the effective
        // units is then skipped as well.
        std::optional<kelm::units::UnitID> display;
        // The complete list of unit elements, not a selection: the test also counts the tags, so
        // an element missing from this list fails it. The units_mode element isn't listed, as the
        // count doesn't see it.
        std::vector<std::string> written;
    } cases[] = {
        {"AllEqual", 1, kph, kph, {"<input_units>speed:kph</input_units>"}},
        {"DisplayAsOutput", 1, mph, mph,
         {"<input_units>speed:kph</input_units>", "<output_units>speed:mph</output_units>"}},
        {"DisplayAsInput", 1, mph, kph,
         {"<input_units>speed:kph</input_units>", "<output_units>speed:mph</output_units>",
          "<display_units>speed:kph</display_units>"}},
        {"AllDiffer", 1, mph, ms,
         {"<input_units>speed:kph</input_units>", "<output_units>speed:mph</output_units>",
          "<display_units>speed:m/s</display_units>"}},
        {"MatchOutputEqual", 3, kph, std::nullopt, {"<input_units>speed:kph</input_units>"}},
    };
    const std::shared_ptr<SetupModel> setup = newSetup();
    for (const auto& c : cases) {
        const kelm::RCPtr<SetupItem> item = addChannel(*setup, TID_MATHS, kelm::String::fromUtf8(c.name).wc_str());
        const kelm::GuardedPtr<UnifiedChannel> unified = setup->unifiedChannelOfItem(item);
        ASSERT_TRUE(unified) << c.name;
        unified->setInputUnits(kph);
        unified->setUnits(c.output);
        if (c.display)
            unified->setUnitsIfAllowed(*c.display);
        unified->setUnitsMode(c.mode);
    }
    const std::string first = exported(*setup);
    for (const auto& c : cases) {
        // Counting "_units>" finds the opening and the closing tag of an element, so "AllEqual"
        // with one element must give 2 and "AllDiffer" with three must give 6.
        const std::string record = recordOf(first, c.name);
        for (const std::string& element : c.written)
            EXPECT_NE(record.find(element), std::string::npos) << element << "\n" << record;
        // Each element opens and closes: nothing else is written.
        EXPECT_EQ(count(record, "_units>"), 2 * c.written.size()) << record;
    }

    const SetupXmlImportResult again = setupxml::importSetupXmlText(first);
    ASSERT_TRUE(again.setup);
    EXPECT_TRUE(again.report.empty()) << displayTextsOf(again.report).front();
    // An omitted element must be filled in from the right unit. For "DisplayAsOutput" the file has
    // kph and mph, and the effective units must come back as mph, the output, rather than kph.
    for (const auto& c : cases) {
        const kelm::GuardedPtr<UnifiedChannel> back = again.setup->unifiedChannelOfItem(outputItem(*again.setup, c.name));
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(back->unitsMode(), c.mode) << c.name;
        EXPECT_EQ(back->inputUnits(), kph) << c.name;
        EXPECT_EQ(back->units(), c.output) << c.name;
        if (c.display)
            EXPECT_EQ(back->effectiveUnits(), *c.display) << c.name;
    }
    // The second export is compared record by record, so a failure names the units case that
    // changed between the two texts.
    const std::string second = exported(*again.setup);
    for (const auto& c : cases)
        EXPECT_EQ(recordOf(second, c.name), recordOf(first, c.name)) << c.name;
}

// A refers to B before the file has defined B, so binding while A's record is being read would
// fail. The second input names a channel that isn't in the file at all.
TEST_F(SetupXmlChannels, InputsBindByNameOnceEveryChannelIsRead)
{
    const std::string body = "<channels>\n"
                             "<channel type=\"Maths\"><name>A</name>\n<inputs>\n<input id=\"1\">B</input>\n"
                             "<input id=\"2\">Nobody</input>\n</inputs></channel>\n"
                             "<channel type=\"Maths\"><name>B</name></channel>\n"
                             "</channels>";
    const SetupXmlImportResult result = import(body);
    ASSERT_TRUE(result.setup);
    EXPECT_EQ(sourceName(*result.setup, outputItem(*result.setup, "A")), "B");
    EXPECT_EQ(displayTextsOf(result.report),
              (std::vector<std::string>{"line 7: A: Input not found: Nobody", "line 7: A: Input not found: Nobody"}));
}

// The import defers the channel list's links while it writes: the setup it hands back has
// them, as a setup opened from its store would.
TEST_F(SetupXmlChannels, AfterTheImportEveryChannelKnowsTheChannelsItFeeds)
{
    // A reads B and C, and B reads C. Seen from the other end, C must therefore list A and B, B
    // must list A, and A must list nobody.
    const SetupXmlImportResult result = import("<channels>"
                                               "<channel type=\"Maths\"><name>A</name><inputs><input id=\"1\">B</input>"
                                               "<input id=\"2\">C</input></inputs></channel>"
                                               "<channel type=\"Maths\"><name>B</name><inputs><input id=\"1\">C</input>"
                                               "</inputs></channel>"
                                               "<channel type=\"Maths\"><name>C</name></channel>"
                                               "</channels>");
    ASSERT_TRUE(result.setup);
    EXPECT_EQ(result.report.size(), 0u);
    // Turns the link round: for a channel, the sorted names of those that have it as a source. The
    // order of the referrers is not under test, hence the sort.
    const auto feeds = [&result](const char* name) {
        std::vector<std::string> names;
        const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(outputItem(*result.setup, name));
        // A referrer that no longer exists is kept as "(gone)", so a dangling link makes the
        // comparison fail instead of dropping out of the list unseen.
        for (const kelm::GuardedPtr<Channel>& referrer : channel->referrers())
            names.push_back(referrer ? referrer->name().toUtf8() : std::string("(gone)"));
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(feeds("C"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(feeds("B"), std::vector<std::string>{"A"});
    EXPECT_TRUE(feeds("A").empty());
}

TEST_F(SetupXmlChannels, AnInputIdThatNamesNoInputIsAWarningAndBindsNothing)
{
    // Inputs run from 1 to 64. The ids here are the one below the range and the two above it; 65
    // is of special interest because that reference slot holds the channel's sensor.
    for (const int id : {0, 65, 66}) {
        const std::string body = "<channels><channel type=\"Maths\"><name>X</name><inputs><input id=\"" +
                                 std::to_string(id) + "\">Y</input></inputs></channel>"
                                 "<channel type=\"Maths\"><name>Y</name></channel></channels>";
        const SetupXmlImportResult result = import(body);
        ASSERT_TRUE(result.setup) << id;
        // Exactly one entry is expected. The named channel Y exists, so the complaint is about the
        // id and not about a source that wasn't found.
        EXPECT_EQ(textsOf(result.report), std::vector<std::string>{"X: Invalid input id " + std::to_string(id)});
        EXPECT_EQ(result.report.entries().front().level, SetupXmlReport::Warning);
        const kelm::RCPtr<SetupItem> x = outputItem(*result.setup, "X");
        // For id 65 this is the heart of the test: binding the input would have replaced the
        // sensor by channel Y, so the slot must still hold a maths sensor.
        EXPECT_EQ(x->getReference(65)->typeId(), TID_MATHS) << id;
    }
    // Beyond 16 bits the read itself fails and ends the import.
    const SetupXmlImportResult wide =
        import("<channels><channel type=\"Maths\"><name>X</name><inputs><input id=\"70000\">Y</input></inputs></channel></channels>");
    // 70000 is above 65535, the largest value of a 16-bit id. Unlike an id such as 66, which is
    // read and then rejected with a warning, it leaves no setup, just one entry that says why.
    EXPECT_FALSE(wide.setup);
    EXPECT_EQ(wide.report.size(), 1u);
}

// An input may be fed by a channel of the raw list as well as by one the user added. The record
// marks such a source with an attribute, and the import must find the same channel again by name.
TEST_F(SetupXmlChannels, AnInputFedByARawSourceIsMarkedAndBindsToIt)
{
    const std::shared_ptr<SetupModel> setup = newSetup();
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> raw = setup->channelFilterModel(ChannelFilterFlag::Raw);
    ASSERT_TRUE(raw);
    kelm::GuardedPtr<UnifiedChannel> source;
    // Takes the first raw channel that lacks the CanSource flag and stops there. Rows without a
    // channel are passed over.
    for (int row = 0; row < raw->rowCount() && !source; ++row) {
        const kelm::GuardedPtr<UnifiedChannel> candidate = raw->channelAt(row);
        if (candidate && !candidate->kindFlags().has(ChannelFilterFlag::CanSource))
            source = candidate;
    }
    // The default test display must offer such a channel. Without this check the binding below
    // would get a null source and the test would fail further on for a less obvious reason.
    ASSERT_TRUE(source);
    const kelm::RCPtr<SetupItem> item = addChannel(*setup, TID_MATHS, L"Fed");
    channelOfItem(item)->setSource(1, source);
    setup->flushNodeEvents();
    const std::string text = exported(*setup);
    const std::string record = recordOf(text, "Fed");
    // The whole element is compared, so the marker, the id and the name must belong to the same
    // input.
    EXPECT_NE(record.find("<input id=\"1\" source=\"1\">" + source->name().toUtf8() + "</input>"), std::string::npos)
        << record;
    const SetupXmlImportResult result = setupxml::importSetupXmlText(text);
    ASSERT_TRUE(result.setup);
    EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
    EXPECT_EQ(sourceName(*result.setup, outputItem(*result.setup, "Fed")), source->name().toUtf8());
}

// Covers the order of the written inputs and the two ends of a stale reference: it must be missing
// from the text, and after the import the input must be free.
TEST_F(SetupXmlChannels, InputsAreWrittenInIdOrderAndOnlyWhereASourceIs)
{
    const std::shared_ptr<SetupModel> setup = newSetup();
    const kelm::RCPtr<SetupItem> fed = addChannel(*setup, TID_MATHS, L"Fed");
    const kelm::RCPtr<SetupItem> gone = addChannel(*setup, TID_MATHS, L"Gone");
    // Set out of id order; input 5 keeps a reference to a channel removed since.
    for (const std::uint16_t input : {std::uint16_t{64}, std::uint16_t{2}, std::uint16_t{17}}) {
        // Each source is named after the input it feeds, S2 for input 2, so a later mix-up of ids
        // shows in the name.
        const kelm::RCPtr<SetupItem> source =
            addChannel(*setup, TID_MATHS, kelm::String::fromUtf8("S" + std::to_string(input)).wc_str());
        channelOfItem(fed)->setSource(input, channelOfItem(source));
    }
    // Bound while the channel still exists. The removal comes afterwards, so the item keeps a
    // reference that no longer leads anywhere.
    channelOfItem(fed)->setSource(5, channelOfItem(gone));
    {
        // The inner block closes the undo scope before the events are flushed, so the export sees
        // the finished removal.
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"remove"));
        gone->removeFromParent();
    }
    setup->flushNodeEvents();
    const std::string record = recordOf(exported(*setup), "Fed");
    // The expected text runs unbroken from the opening to the closing tag, tabs included. This
    // fixes the order 2, 17, 64 and leaves no room for input 5 or any other.
    EXPECT_NE(record.find("<inputs>\n\t\t\t\t<input id=\"2\">S2</input>\n\t\t\t\t<input id=\"17\">S17</input>\n"
                          "\t\t\t\t<input id=\"64\">S64</input>\n\t\t\t</inputs>"),
              std::string::npos)
        << record;
    const SetupXmlImportResult result = setupxml::importSetupXmlText(exported(*setup));
    ASSERT_TRUE(result.setup);
    for (const std::uint16_t input : {std::uint16_t{2}, std::uint16_t{17}, std::uint16_t{64}})
        EXPECT_EQ(sourceName(*result.setup, outputItem(*result.setup, "Fed"), input), "S" + std::to_string(input));
    // Input 5 had no element in the file, so the imported channel must have nothing bound to it.
    EXPECT_EQ(sourceName(*result.setup, outputItem(*result.setup, "Fed"), 5), "<none>");
}

// The inputs written are those whose reference the engine resolves, whatever else the item's
// reference records hold: an id stored in other than two bytes is no id, and of two records
// of one id the first decides.
TEST_F(SetupXmlChannels, InputsAreWrittenWhereTheItemsReferencesResolve)
{
    // Builds reference records by hand, in forms that setSource doesn't let a test choose, and
    // checks that the export and the engine's own lookup agree on which of them count.
    const std::shared_ptr<SetupModel> setup = newSetup();
    const kelm::RCPtr<SetupItem> fed = addChannel(*setup, TID_MATHS, L"Fed");
    struct Record
    {
        std::uint16_t id;
        std::size_t idBytes;   // as stored
        const char* target;    // null: a channel removed since
    };
    // Of the seven records three survive. Ids 9 and 11 are stored in four bytes and one byte and
    // so are no ids; the first record for 12 points to a removed channel and keeps the second,
    // S12, from being used. That leaves 3, 40 and 64.
    const Record records[] = {{3, 2, "S3"}, {9, 4, "S9"}, {11, 1, "S11"}, {12, 2, nullptr},
                              {12, 2, "S12"}, {40, 2, "S40"}, {64, 2, "S64"}};
    {
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"records"));
        for (const Record& record : records) {
            // Created under a neutral name and renamed at once if the record has a target name.
            // Just the channel meant to disappear keeps the name "Gone".
            kelm::RCPtr<SetupItem> target = addChannel(*setup, TID_MATHS, L"Gone");
            if (record.target)
                target->setString(VID_NAME, kelm::String::fromUtf8(record.target));
            const kelm::RCPtr<SetupItem> stored = fed->insertChild(TID_REFERENCE, -1);
            // Widened to 32 bits so that one, two or four bytes can be stored from the same
            // variable. On a little-endian machine the leading bytes hold the id, so the three
            // forms differ in size and not in value.
            const std::uint32_t id = record.id;
            ASSERT_TRUE(stored->setValue(VID_RID, &id, record.idBytes));
            // The reference stores the target's type and name. The name is copied after the
            // renaming above; copied earlier it would read "Gone" and not resolve to the renamed
            // channel.
            stored->insertValueT(VID_REF, target->typeId());
            stored->setString(VID_NAME, target->getString(VID_NAME));
            // Removed after its type and name have been copied, which leaves a well-formed record
            // whose target is missing.
            if (!record.target)
                target->removeFromParent();
        }
    }
    setup->flushNodeEvents();
    const std::string record = recordOf(exported(*setup), "Fed");
    std::string scanned;
    // Asks the engine input by input and builds the text the export should contain. It starts at 2
    // because no record uses input 1.
    for (std::uint16_t input = 2; input <= 64; ++input)
        if (const kelm::GuardedPtr<Channel> source = fed->getReference(input) ? channelOfItem(fed)->source(input) : nullptr)
            scanned += "<input id=\"" + std::to_string(input) + "\">" + source->name().toUtf8() + "</input>\n\t\t\t\t";
    // Pins the result of the scan to literal text, so the comparison with the export can't succeed
    // merely because both came out empty.
    EXPECT_EQ(scanned, "<input id=\"3\">S3</input>\n\t\t\t\t<input id=\"40\">S40</input>\n\t\t\t\t"
                       "<input id=\"64\">S64</input>\n\t\t\t\t");
    // The scan ends with a line break and four tabs, the indent of a further input. The closing
    // tag stands one level less deep, so dropping the last character leaves its three tabs.
    EXPECT_NE(record.find("<inputs>\n\t\t\t\t" + scanned.substr(0, scanned.size() - 1) + "</inputs>"), std::string::npos)
        << record;
}

// Not every display type has a GPS source, so the test searches the table for the first one that
// does and checks that one.
TEST_F(SetupXmlChannels, AGpsSourceIsNotWrittenAsAnInput)
{
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        std::shared_ptr<SetupModel> setup;
        try {
            // Some entries of the table can't produce a setup and throw; they are no candidates
            // and don't count as failures.
            setup = newSetup(static_cast<std::uint16_t>(entry.id));
        } catch (const kelm::Exception&) {
            continue;
        }
        const kelm::RefCountedGuardedPtr<ChannelFilterModel> raw = setup->channelFilterModel(ChannelFilterFlag::Raw);
        kelm::GuardedPtr<UnifiedChannel> gps;
        for (int row = 0; raw && row < raw->rowCount() && !gps; ++row) {
            const kelm::GuardedPtr<UnifiedChannel> candidate = raw->channelAt(row);
            const kelm::GuardedPtr<SetupChannel> main = candidate ? candidate->mainChannel() : nullptr;
            // The raw channel is recognised by the type of its main member's item, not by its
            // name, which may differ between displays.
            if (main && main->item() && main->item()->typeId() == TID_UBLOX_GPS_SOURCE)
                gps = candidate;
        }
        if (!gps)
            continue;
        const kelm::RCPtr<SetupItem> item = addChannel(*setup, TID_MATHS, L"Fed");
        channelOfItem(item)->setSource(1, gps);
        setup->flushNodeEvents();
        // Confirms that the binding took effect. Otherwise the missing inputs element below could
        // just mean that nothing had been bound.
        ASSERT_EQ(sourceName(*setup, item), gps->name().toUtf8());
        // The GPS channel is the sole source of the record, so leaving it out must also leave out
        // the enclosing element rather than write an empty one.
        EXPECT_EQ(recordOf(exported(*setup), "Fed").find("<inputs>"), std::string::npos);
        return;
    }
    GTEST_SKIP() << "no display type has a GPS source channel";
}

// Reference 65 is the sensor slot. Two channels share a sensor when this slot leads both to the
// same item, which is what the test checks before the export and again after the import.
TEST_F(SetupXmlChannels, ChannelsSharingASensorWriteItOnceAndShareItAgain)
{
    const std::shared_ptr<SetupModel> setup = newSetup();
    const kelm::RCPtr<SetupItem> a = addChannel(*setup, TID_MATHS, L"A");
    const kelm::RCPtr<SetupItem> b = addChannel(*setup, TID_MATHS, L"B");
    // B gives up the sensor it was created with and takes that of A.
    setup->unifiedChannelOfItem(b)->setSharedSensor(setup->unifiedChannelOfItem(a));
    setup->flushNodeEvents();
    ASSERT_EQ(a->getReference(65), b->getReference(65));
    const std::string text = exported(*setup);
    const std::string sensorName = nameOfItem(a->getReference(65));
    const std::string reference = "<sensor shared=\"" + sensorName + "\" type=\"Maths\"";
    EXPECT_NE(recordOf(text, "A").find(reference), std::string::npos) << recordOf(text, "A");
    EXPECT_NE(recordOf(text, "B").find(reference), std::string::npos) << recordOf(text, "B");
    const std::size_t shared = text.find("<shared_sensors>");
    ASSERT_NE(shared, std::string::npos);
    // Counted from the start of the shared list onwards. The definition carries the name in a name
    // attribute while the channels refer to it through a shared attribute, so references don't add
    // to the count.
    EXPECT_EQ(count(text.substr(shared), "name=\"" + sensorName + "\""), 1u);

    const SetupXmlImportResult result = setupxml::importSetupXmlText(text);
    ASSERT_TRUE(result.setup);
    EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
    const kelm::RCPtr<SetupItem> sensorA = outputItem(*result.setup, "A")->getReference(65);
    ASSERT_TRUE(sensorA);
    // Compares the items, not their names: two separate sensors that happen to be called the same
    // would not pass.
    EXPECT_EQ(sensorA, outputItem(*result.setup, "B")->getReference(65));
    EXPECT_EQ(exported(*result.setup), text);
}

// A reference takes the first listed sensor of its type and name, under the name the sensor
// bears when the reference is read: a setup-wide kind listed twice is one item renamed by the
// second entry.
TEST_F(SetupXmlChannels, ASharedReferenceFindsTheFirstListedSensorOfItsTypeAndCurrentName)
{
    // One shared sensor list, one channel that refers into it, and the entry the reference should
    // reach.
    struct Case
    {
        const char* what;
        const char* sensors;
        const char* reference;
        const char* referenceType;
        const char* foundUnits;  // null: not found
    };
    // In the two Freeze cases the second entry renames the single item from F1 to F2 and sets its
    // units to psi. A reference to F2 thus finds psi, and one to F1 finds nothing, although the
    // file lists an F1.
    const Case cases[] = {
        {"same name twice", R"(<sensor type="Maths" name="S" units="bar"/><sensor type="Maths" name="S" units="psi"/>)",
         "S", "Maths", "bar"},
        {"same name, other type first",
         R"(<sensor type="Scalar" name="S" units="bar"/><sensor type="Maths" name="S" units="psi"/>)", "S", "Maths",
         "psi"},
        {"name differs only in case", R"(<sensor type="Maths" name="s" units="bar"/>)", "S", "Maths", nullptr},
        {"setup-wide kind renamed by its second entry",
         R"(<sensor type="Freeze" name="F1" units="bar"/><sensor type="Freeze" name="F2" units="psi"/>)", "F2",
         "Freeze", "psi"},
        {"setup-wide kind under its former name",
         R"(<sensor type="Freeze" name="F1" units="bar"/><sensor type="Freeze" name="F2" units="psi"/>)", "F1",
         "Freeze", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SetupXmlImportResult result = import(std::string("<shared_sensors>") + c.sensors
                                                   + "</shared_sensors><channels><channel type=\"Maths\"><name>C</name>"
                                                   + "<sensor shared=\"" + c.reference + "\" type=\"" + c.referenceType
                                                   + "\"/></channel></channels>");
        ASSERT_TRUE(result.setup);
        const kelm::RCPtr<SetupItem> sensor = outputItem(*result.setup, "C")->getReference(65);
        // A failed lookup gives one entry, with the name as the reference wrote it. What the
        // sensor slot holds in that case is not checked here.
        if (!c.foundUnits) {
            EXPECT_EQ(textsOf(result.report), (std::vector<std::string>{std::string("Shared sensor not found: ") + c.reference}));
            continue;
        }
        EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
        ASSERT_TRUE(sensor);
        EXPECT_EQ(nameOfItem(sensor), c.reference);
        // The units tell the entries apart where type and name are equal: "bar" means the first of
        // the two was taken, "psi" the second.
        EXPECT_EQ(sensor->getString(VID_UNITS).toUtf8(), c.foundUnits);
    }
}

// A channel marked as coming from a library keeps its sensor by uuid instead of by name, though
// the file still names the sensor.
TEST_F(SetupXmlChannels, ALibraryChannelReferencesItsSensorByUuid)
{
    const SetupXmlImportResult result =
        import("<shared_sensors><sensor type=\"Maths\" name=\"S\" units=\"bar\"/></shared_sensors>"
               "<channels><channel type=\"Maths\"><name>L</name><sensor shared=\"S\" type=\"Maths\" library=\"1\"/>"
               "</channel></channels>");
    ASSERT_TRUE(result.setup);
    EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
    const kelm::RCPtr<SetupItem> item = outputItem(*result.setup, "L");
    EXPECT_EQ(storedValue<std::uint8_t>(*item, VID_FROM_LIBRARY, 0), 1);
    EXPECT_EQ(item->getReferenceVid(65), VID_UUID_STR);
    const kelm::RCPtr<SetupItem> sensor = item->getReference(65);
    ASSERT_TRUE(sensor);
    EXPECT_EQ(nameOfItem(sensor), "S");
    // The sensor entry in the file gives no uuid, so the import has to provide one; with a null
    // uuid the reference would have nothing to match.
    EXPECT_FALSE(sensor->getUuid().isNull());
    // The channel's own units must be those of the sensor it refers to, as its record gives none.
    EXPECT_EQ(item->getString(VID_UNITS), L"bar");
}

// Five records with a different error in each. A bad type, a taken name or an unknown predefined
// channel means no new channel, whereas a sensor that isn't found leaves the channel Y in place.
TEST_F(SetupXmlChannels, RecordsThatCannotBeBuiltAreErrorsAndChangeNothingElse)
{
    const SetupXmlImportResult result =
        import("<channels>"
               "<channel type=\" Foo  x\"><name>X</name></channel>"
               "<channel type=\"Maths\"><name>Y</name><sensor shared=\"S\" type=\"Maths\"/></channel>"
               "<channel type=\"Maths\"><name>Z</name><sensor shared=\"S\" type=\"No  pe \"/></channel>"
               "<channel type=\"Scalar\"><name>Y</name></channel>"
               "<channel type=\"Maths\" predefined=\"1\"><name>Nothing Like It</name></channel>"
               "</channels>");
    ASSERT_TRUE(result.setup);
    // The entries come in the order of the records. The wording differs too: the two about sensors
    // don't begin with the name of the channel.
    EXPECT_EQ(textsOf(result.report),
              // An unknown word is named as the file writes it, blanks included.
              (std::vector<std::string>{"X: Unknown channel type:  Foo  x", "Shared sensor not found: S",
                                        "Unrecognised sensor type: No  pe ",
                                        "Y: Another channel of the same name already exists.",
                                        "Nothing Like It: Predefined channel not found."}));
    EXPECT_FALSE(outputItem(*result.setup, "X"));
    // The first Y keeps its own sensor.
    EXPECT_EQ(outputItem(*result.setup, "Y")->getReference(65)->typeId(), TID_MATHS);
}

TEST_F(SetupXmlChannels, PredefinedScalarRecordsCarryNoSensorAndMathsRecordsDo)
{
    // The imported trigger supplies the maths half of the comparison; the scalar half uses
    // whatever predefined scalar channels the display brings along.
    const SetupXmlImportResult result =
        import("<channels><channel type=\"Maths\" predefined=\"1\"><name>Alarm Page Trigger</name>"
               "<sensor type=\"Maths\" name=\"Alarm Page Math\"/></channel></channels>");
    ASSERT_TRUE(result.setup);
    const std::string text = exported(*result.setup);
    const std::string record = recordOf(text, "Alarm Page Trigger");
    ASSERT_FALSE(record.empty());
    EXPECT_NE(record.find("<sensor"), std::string::npos) << record;
    std::size_t scalars = 0;
    // Each hit is cut from the type attribute to the next closing tag. The search for the
    // predefined attribute relies on it standing after the type.
    for (std::size_t at = text.find("type=\"Scalar\""); at != std::string::npos; at = text.find("type=\"Scalar\"", at + 1)) {
        const std::size_t end = text.find("</channel>", at);
        const std::string one = text.substr(at, end - at);
        // Records with filters are passed over, because the cut text would then include the nested
        // filter records as well as the channel's own.
        if (one.find("predefined=\"1\"") != std::string::npos && one.find("<filter") == std::string::npos) {
            ++scalars;
            EXPECT_EQ(one.find("<sensor"), std::string::npos) << one;
        }
    }
    // How many such channels exist depends on the display type. Having none is logged, so that a
    // run which compared nothing can be recognised.
    if (scalars == 0)
        GTEST_LOG_(INFO) << "the display type has no predefined scalar channel";
}

// Three channels cover three aspects: "Three" the order of several filters, while "First" and
// "Second" share one filter, and "First" has a colour map besides.
TEST_F(SetupXmlChannels, FilterChainsComeBackInTheirOrderAndShared)
{
    const std::shared_ptr<SetupModel> setup = newSetup();
    const kelm::RCPtr<SetupItem> source = addChannel(*setup, TID_MATHS, L"Source");
    const kelm::RCPtr<SetupItem> three = addChannel(*setup, TID_MATHS, L"Three");
    const kelm::RCPtr<SetupItem> first = addChannel(*setup, TID_MATHS, L"First");
    const kelm::RCPtr<SetupItem> second = addChannel(*setup, TID_MATHS, L"Second");
    channelOfItem(three)->setSource(1, channelOfItem(source));
    channelOfItem(first)->setSource(1, channelOfItem(source));
    {
        InputModifierChain chain(three, 1);
        for (int i = 0; i < 3; ++i)
            chain.addNewChannel(InputModifierChain::FilterKind, nullptr);
        InputModifierChain shared(first, 1);
        shared.addNewChannel(InputModifierChain::FilterKind, nullptr);
        // "Second" has no source of its own. It gets one by taking in the filter of "First", which
        // is already fed by "Source".
        InputModifierChain(second, 1).insertBefore(shared.firstItem(), nullptr);
        // Added after the filter has been shared. The colour map belongs to the chain of "First"
        // alone, so "Second" still has the filter as its first modifier.
        InputModifierChain(first, 1).writeColourMap(ColourMap());
    }
    setup->flushNodeEvents();
    const std::vector<std::string> order = chainNames(three);
    ASSERT_EQ(order.size(), 3u);
    ASSERT_EQ(chainNames(first).size(), 2u);
    // The shared filter is the last of the two modifiers of "First", which means the colour map
    // was placed ahead of it.
    ASSERT_EQ(InputModifierChain(second, 1).firstItem(), InputModifierChain(first, 1).items().back());

    const std::string text = exported(*setup);
    // The colour map is left out.
    EXPECT_EQ(count(recordOf(text, "First"), "<filter "), 1u) << recordOf(text, "First");
    const SetupXmlImportResult result = setupxml::importSetupXmlText(text);
    ASSERT_TRUE(result.setup);
    EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
    EXPECT_EQ(chainNames(outputItem(*result.setup, "Three")), order);
    const kelm::RCPtr<SetupItem> firstBack = outputItem(*result.setup, "First");
    const kelm::RCPtr<SetupItem> secondBack = outputItem(*result.setup, "Second");
    ASSERT_EQ(chainNames(firstBack).size(), 1u);
    // Both records describe the filter in full, and the import must turn the two descriptions into
    // a single item.
    EXPECT_EQ(InputModifierChain(firstBack, 1).firstItem(), InputModifierChain(secondBack, 1).firstItem());
    // The source must come back through the shared filter, as it did in the original setup.
    EXPECT_EQ(sourceName(*result.setup, secondBack), "Source");
}

// A record's filter lists are its main member's chain, as the export writes them, in every
// units mode: the display units override adds a units member after the main member, which
// takes the channel's name and has a chain of its own.
TEST_F(SetupXmlChannels, FilterChainsComeBackOnTheMainMemberInEveryUnitsMode)
{
    // Disallowed, override, preferences, match the output.
    constexpr int Override = 1;
    // The four modes run as separate setups, so the extra member that the override adds can't
    // affect the other modes.
    for (const int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE("units mode " + std::to_string(mode));
        const std::shared_ptr<SetupModel> setup = newSetup();
        const kelm::RCPtr<SetupItem> source = addChannel(*setup, TID_MATHS, L"Source");
        const kelm::RCPtr<SetupItem> reader = addChannel(*setup, TID_MATHS, L"Reader");
        channelOfItem(reader)->setSource(1, channelOfItem(source));
        {
            InputModifierChain chain(reader, 1);
            chain.addNewChannel(InputModifierChain::FilterKind, nullptr);
            chain.addNewChannel(InputModifierChain::FilterKind, nullptr);
        }
        setup->flushNodeEvents();
        const kelm::GuardedPtr<UnifiedChannel> unified = setup->unifiedChannelOfItem(reader);
        ASSERT_TRUE(unified);
        unified->setInputUnits(kelm::units::UnitID(L"Pressure:kPa"));
        unified->setUnits(kelm::units::UnitID(L"Pressure:psi"));
        if (mode == Override)
            unified->setUnitsIfAllowed(kelm::units::UnitID(L"Pressure:bar"));
        unified->setUnitsMode(mode);
        setup->flushNodeEvents();
        // Read after the mode has been applied and the events flushed, so it is the chain in the
        // state the export will see.
        const std::vector<std::string> chain = chainNames(reader);
        ASSERT_EQ(chain.size(), 2u);

        const std::string text = exported(*setup);
        const SetupXmlImportResult result = setupxml::importSetupXmlText(text);
        ASSERT_TRUE(result.setup);
        EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
        // Looked up as the main member and not by output name: in override mode the units member
        // bears the channel's name and would lead to a different chain.
        const kelm::RCPtr<SetupItem> readerBack = mainItem(*result.setup, "Reader");
        ASSERT_TRUE(readerBack);
        EXPECT_EQ(chainNames(readerBack), chain);
        EXPECT_EQ(sourceName(*result.setup, readerBack), "Source");
        EXPECT_EQ(exported(*result.setup), text);
    }
}

// The filter M appears twice in the file, once as a channel record and once in the chain of Owner.
// The second mention must link the existing item instead of creating another.
TEST_F(SetupXmlChannels, AStandaloneModifierRecordIsLinkedOnceByItsChain)
{
    const SetupXmlImportResult result =
        import("<channels>"
               "<channel type=\"RateFilter\"><name>M</name><modifier_type>1</modifier_type></channel>"
               "<channel type=\"Maths\"><name>Owner</name><filters id=\"1\"><filter type=\"RateFilter\">"
               "<name>M</name><modifier_type>1</modifier_type></filter></filters></channel>"
               "</channels>");
    ASSERT_TRUE(result.setup);
    EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
    EXPECT_EQ(chainNames(outputItem(*result.setup, "Owner")), std::vector<std::string>{"M"});
    // Compared with a fresh setup of the same display type, exactly two outputs are added, M and
    // Owner. A second M would make it three.
    EXPECT_EQ(result.setup->setupItem()->childCount(TID_OUTPUT),
              newSetup()->setupItem()->childCount(TID_OUTPUT) + 2);
}

// One record has to bring several items into being: the trigger channel, its maths sensor, and an
// event and a gauge on the first page. Its input names a channel that comes later in the file.
TEST_F(SetupXmlChannels, AnAlarmPageTriggerRecordCreatesTheTriggerItsMathsAndItsEvent)
{
    const std::shared_ptr<SetupModel> plain = newSetup();
    // The display doesn't have this channel from the start, so finding it after the import proves
    // that the record created it.
    ASSERT_FALSE(outputItem(*plain, "Alarm Page Trigger"));
    const SetupXmlImportResult result =
        import("<channels><channel type=\"Maths\" predefined=\"1\"><name>Alarm Page Trigger</name>"
               "<inputs><input id=\"1\">Logic</input></inputs><sensor type=\"Maths\" name=\"Alarm Page Math\"/>"
               "</channel><channel type=\"Logic\"><name>Logic</name></channel></channels>");
    ASSERT_TRUE(result.setup);
    EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
    const kelm::RCPtr<SetupItem> trigger = outputItem(*result.setup, "Alarm Page Trigger");
    ASSERT_TRUE(trigger);
    EXPECT_EQ(storedValue<std::uint8_t>(*trigger, VID_PREDEFINED, 0), 1);
    const kelm::RCPtr<SetupItem> maths = trigger->getReference(65);
    ASSERT_TRUE(maths);
    EXPECT_EQ(maths->typeId(), TID_MATHS);
    EXPECT_EQ(nameOfItem(maths), "Alarm Page Math");
    EXPECT_EQ(nameOfItem(trigger->getReference(1)), "Logic");
    const kelm::RCPtr<SetupItem> page = result.setup->page(0);
    ASSERT_TRUE(page);
    // The event and the gauge below carry the same key id, 100, and are found by it. Changing that
    // value on one side would separate the pair.
    const kelm::RCPtr<SetupItem> event = page->findLocalUInt8(TID_KEYPAD_EVENT, VID_KEY_ID, 100);
    ASSERT_TRUE(event);
    EXPECT_EQ(storedValue<std::uint8_t>(*event, VID_EVENT_TYPE, 0), 6);
    const kelm::RCPtr<SetupItem> gauge = page->findLocalUInt8(TID_GAUGE, VID_KEY_ID, 100);
    ASSERT_TRUE(gauge);
    // The gauge reads the trigger through its first input, and it must be the very channel that
    // was imported.
    EXPECT_EQ(gauge->getReference(1), trigger);
}

TEST_F(SetupXmlChannels, AnOnChangeTriggerRecordTakesTheSensorOfItsName)
{
    // Without a sensor in the file the record must create one; with a sensor of that name listed,
    // it must use the listed one. The setup ends up with a single on-change sensor either way.
    for (const bool sensorInFile : {false, true}) {
        const std::string shared =
            sensorInFile ? "<shared_sensors><sensor type=\"OnChange\" name=\"On Change Trigger\"/></shared_sensors>" : "";
        const SetupXmlImportResult result =
            import(shared + "<channels><channel type=\"OnChange\" predefined=\"1\"><name>On Change Trigger</name>"
                            "</channel></channels>");
        ASSERT_TRUE(result.setup);
        EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
        const kelm::RCPtr<SetupItem> output = outputItem(*result.setup, "On Change Trigger");
        ASSERT_TRUE(output);
        const kelm::RCPtr<SetupItem> sensor = output->getReference(65);
        ASSERT_TRUE(sensor);
        EXPECT_EQ(sensor->typeId(), TID_ON_CHANGE);
        // A count of 2 in the second round would mean that the channel had made its own sensor
        // next to the listed one.
        EXPECT_EQ(result.setup->setupItem()->childCount(TID_ON_CHANGE), 1) << sensorInFile;
    }
}

// Needs a display type that has alarm LEDs but doesn't come with the channel already, since
// otherwise the import would have nothing to create.
TEST_F(SetupXmlChannels, AnAlarmLedRecordMakesTheAlarmLedChannel)
{
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        std::shared_ptr<SetupModel> setup;
        try {
            setup = newSetup(static_cast<std::uint16_t>(entry.id));
        } catch (const kelm::Exception&) {
            continue;
        }
        // The reference points into the setup's display definition and is used while that setup is
        // still held in this pass of the loop.
        const std::shared_ptr<const DisplayLEDs>& leds = setup->displayDefinition().leds;
        if (!leds || !leds->has_alarm_leds || outputItem(*setup, "Alarm LED Left"))
            continue;
        // The import uses the display type just found; with the default one the alarm LEDs might
        // not exist.
        const SetupXmlImportResult result =
            import("<channels><channel type=\"Scalar\" predefined=\"1\"><name>Alarm LED Left</name></channel></channels>",
                   static_cast<std::uint16_t>(entry.id));
        ASSERT_TRUE(result.setup);
        EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
        EXPECT_TRUE(outputItem(*result.setup, "Alarm LED Left"));
        return;
    }
    GTEST_SKIP() << "no display type with alarm LEDs lacks the channel";
}

// Inputs that make a circle: the channel refuses the second binding, which ends the import
// with the line of the input that closed the circle.
TEST_F(SetupXmlChannels, InputsInACircleEndTheImportWithTheInputsLine)
{
    const SetupXmlImportResult result =
        import("<channels>\n"
               "<channel type=\"Maths\"><name>A</name><inputs><input id=\"1\">B</input></inputs></channel>\n"
               "<channel type=\"Maths\"><name>B</name><inputs>\n<input id=\"1\">A</input></inputs></channel>\n"
               "</channels>");
    EXPECT_FALSE(result.setup);
    ASSERT_EQ(result.report.size(), 1u);
    EXPECT_EQ(result.report.entries()[0].displayText(),
              L"line 6: Can't set a source channel that would cause a circular reference");
}

// Hostile content ends in report entries or in one error, never in a crash or a report
// without bound.
TEST_F(SetupXmlChannels, HostileRecordsEndInReportEntries)
{
    // Far above the limit of 64 filters per list, so that the cut is clearly exercised.
    constexpr int FilterListLength = 1000;
    std::string longList = "<channels><channel type=\"Maths\"><name>Long</name><filters>";
    for (int i = 0; i < FilterListLength; ++i)
        longList += "<filter type=\"RateFilter\"><name>F" + std::to_string(i) + "</name><modifier_type>1</modifier_type></filter>";
    longList += "</filters></channel></channels>";
    // A thousand nested lists, all properly closed: the text is well-formed XML and strains
    // nothing but the depth.
    std::string deep;
    for (int i = 0; i < 1000; ++i)
        deep += "<channels>";
    for (int i = 0; i < 1000; ++i)
        deep += "</channels>";
    // A body and whether a setup is expected from it. The graphic is the single case that expects
    // none; the others lose a record or part of one but still give a setup.
    struct Case
    {
        std::string body;
        bool setup;
    };
    const Case cases[] = {
        {"<channels><channel><name>NoType</name></channel><channel type=\"Maths\"/></channels>", true},
        {"<channels><channel type=\"Maths\"><name>" + std::string(10000, 'n') + "</name></channel></channels>", true},
        {"<channels><channel type=\"Maths\"><name>a&#0;b</name></channel></channels>", true},
        {"<channels><channel type=\"Maths\"><name>N</name><channels><channel type=\"Maths\"><name>Inner</name>"
         "</channel></channels></channel></channels>",
         true},
        {"<channels><channel type=\"Maths\"><name>S</name><sensor type=\"NoSuchSensor\" name=\"x\"/></channel></channels>", true},
        {"<graphics><graphic><filename>G</filename><data>iVBO!!R**w0KGgo=</data></graphic></graphics>", false},
        {longList, true},
        {deep, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 120));
        // Declared outside the try block because the checks after it need the result.
        SetupXmlImportResult result;
        try {
            // A corrupted-archive exception is an accepted outcome too, and there is then no
            // result to check. An exception of a type not derived from it would fail the test.
            result = import(c.body);
        } catch (const kelm::ArchiveCorruptedException&) {
            continue;
        }
        EXPECT_EQ(result.setup != nullptr, c.setup) << (result.report.empty() ? "" : displayTextsOf(result.report).front());
        // The report may hold one entry more than its maximum, but its length must not grow with
        // the number of faults in the input.
        EXPECT_LE(result.report.size(), SetupXmlReport::MaxEntries + 1);
    }
    // The long list brings its first filters, in order, and says the rest were left out.
    const SetupXmlImportResult result = import(longList);
    ASSERT_TRUE(result.setup);
    const std::vector<std::string> chain = chainNames(outputItem(*result.setup, "Long"));
    ASSERT_EQ(chain.size(), static_cast<std::size_t>(SetupXmlArchive::MaxFiltersPerList));
    EXPECT_EQ(chain.front(), "F0");
    // Numbering starts at F0, so with a limit of 64 the last filter kept is F63. Checking both
    // ends shows that the front of the list was kept.
    EXPECT_EQ(chain.back(), "F" + std::to_string(SetupXmlArchive::MaxFiltersPerList - 1));
    EXPECT_EQ(textsOf(result.report), std::vector<std::string>{"Long: only the first 64 filters of input 1 were read"});
}

// A filter list names the input it belongs to as a channel record names its inputs: an id that
// is no input of a record is a warning and links nothing, so a list for id 65 cannot take the
// place of the channel's sensor.
TEST_F(SetupXmlChannels, AFilterListForAnIdThatNamesNoInputIsAWarningAndLinksNothing)
{
    // The same ids as for inputs: one below the range 1 to 64 and two above it.
    for (const int id : {0, 65, 66}) {
        SCOPED_TRACE(id);
        const SetupXmlImportResult result =
            import("<channels><channel type=\"Maths\"><name>X</name><filters id=\"" + std::to_string(id) +
                   "\"><filter type=\"RateFilter\"><name>F</name><modifier_type>1</modifier_type></filter>"
                   "</filters></channel></channels>");
        ASSERT_TRUE(result.setup);
        EXPECT_EQ(textsOf(result.report), std::vector<std::string>{"X: Invalid input id " + std::to_string(id)});
        const kelm::RCPtr<SetupItem> x = outputItem(*result.setup, "X");
        ASSERT_TRUE(x);
        ASSERT_TRUE(x->getReference(65));
        EXPECT_EQ(x->getReference(65)->typeId(), TID_MATHS);
        // The chain is asked for under the rejected id itself, so a filter linked there in spite
        // of the warning would show up.
        EXPECT_TRUE(chainNames(x, static_cast<std::uint16_t>(id)).empty());
    }
}

// Circles through a channel's own input or through a filter of its chain end the import like
// any other circle; none may leave a setup whose chain never ends.
TEST_F(SetupXmlChannels, CirclesThroughItselfOrItsFiltersEndTheImport)
{
    // From a channel that reads itself to circles that arise because filters of the same name are
    // one item. In the fourth case F is fed by B through the chain of A, and B then takes F into
    // its own chain, so B would feed itself.
    const std::string cases[] = {
        "<channels><channel type=\"Maths\"><name>A</name><inputs><input id=\"1\">A</input></inputs></channel></channels>",
        "<channels><channel type=\"Maths\"><name>A</name><filters><filter type=\"RateFilter\"><name>F</name>"
        "<modifier_type>1</modifier_type><inputs><input id=\"1\">A</input></inputs></filter></filters></channel>"
        "</channels>",
        "<channels><channel type=\"Maths\"><name>A</name><inputs><input id=\"1\">B</input></inputs>"
        "<filters><filter type=\"RateFilter\"><name>F</name><modifier_type>1</modifier_type></filter></filters></channel>"
        "<channel type=\"Maths\"><name>B</name><inputs><input id=\"1\">A</input></inputs></channel></channels>",
        // A filter shared with the channel that feeds it: B's chain would lead back to B.
        "<channels><channel type=\"Maths\"><name>A</name><inputs><input id=\"1\">B</input></inputs>"
        "<filters><filter type=\"RateFilter\"><name>F</name><modifier_type>1</modifier_type></filter></filters></channel>"
        "<channel type=\"Maths\"><name>B</name><filters><filter type=\"RateFilter\"><name>F</name>"
        "<modifier_type>1</modifier_type></filter></filters></channel></channels>",
        // Two shared filters in the opposite order in two chains would feed each other.
        "<channels><channel type=\"Maths\"><name>A</name><filters>"
        "<filter type=\"RateFilter\"><name>F1</name><modifier_type>1</modifier_type></filter>"
        "<filter type=\"RateFilter\"><name>F2</name><modifier_type>1</modifier_type></filter></filters></channel>"
        "<channel type=\"Maths\"><name>B</name><filters>"
        "<filter type=\"RateFilter\"><name>F2</name><modifier_type>1</modifier_type></filter>"
        "<filter type=\"RateFilter\"><name>F1</name><modifier_type>1</modifier_type></filter></filters></channel>"
        "</channels>",
    };
    for (const std::string& body : cases) {
        SCOPED_TRACE(body);
        const SetupXmlImportResult result = import(body);
        EXPECT_FALSE(result.setup);
        // A single entry, since the import stops at the first circle instead of collecting further
        // errors after it.
        ASSERT_EQ(result.report.size(), 1u) << (result.report.empty() ? "" : displayTextsOf(result.report).front());
        EXPECT_EQ(result.report.entries()[0].text, L"Can't set a source channel that would cause a circular reference");
        // The circles close at different places, so the test asks just for some line, not a
        // particular one.
        EXPECT_NE(result.report.entries()[0].line, 0);
    }
}

// Compares the written list with an independent walk of the chain, for zero, one and three
// filters, with and without a colour map.
TEST_F(SetupXmlChannels, AnExportedChainWritesEachFilterOfItsWalkInInputOrder)
{
    // The filters a record lists are the chain's modifiers as a walk of it finds them, colour
    // maps left out, each with its stored kind; a chain without filters writes no list.
    struct Case { int filters; bool colourMap; } cases[] = {{0, false}, {0, true}, {1, false}, {1, true}, {3, false}, {3, true}};
    for (const Case& c : cases) {
        const std::shared_ptr<SetupModel> setup = newSetup();
        const kelm::RCPtr<SetupItem> source = addChannel(*setup, TID_MATHS, L"Source");
        const kelm::RCPtr<SetupItem> owner = addChannel(*setup, TID_MATHS, L"Owner");
        channelOfItem(owner)->setSource(1, channelOfItem(source));
        {
            InputModifierChain chain(owner, 1);
            for (int i = 0; i < c.filters; ++i)
                chain.addNewChannel(InputModifierChain::FilterKind, nullptr);
            if (c.colourMap)
                chain.writeColourMap(ColourMap());
        }
        setup->flushNodeEvents();
        // The expected names come from the chain itself. The check of their number below makes
        // sure that leaving out the colour map removed nothing else.
        std::vector<std::string> want;
        for (const kelm::RCPtr<SetupItem>& modifier : InputModifierChain(owner, 1).items())
            if (modifierTypeOfItem(*modifier) != InputModifierChain::ColourMapLevel)
                want.push_back(nameOfItem(modifier));
        ASSERT_EQ(want.size(), static_cast<std::size_t>(c.filters)) << c.filters << " " << c.colourMap;

        // The record's own list: the filters one list deep (each filter's record lists the
        // filters after it again).
        const std::string record = recordOf(exported(*setup), "Owner");
        std::vector<std::string> written;
        std::size_t lists = 0;
        int depth = 0;
        // Steps from tag to tag and keeps count of the open filter lists. With three filters the
        // outer list holds all three at depth 1, while the record of the first lists the other two
        // again at depth 2, and those must not be collected.
        for (std::size_t at = record.find('<'); at != std::string::npos; at = record.find('<', at + 1)) {
            if (record.compare(at, 8, "<filters") == 0) {
                // Counts lists that open at the outermost level, leaving out those nested in a
                // filter's record.
                lists += depth == 0 ? 1 : 0;
                ++depth;
            } else if (record.compare(at, 10, "</filters>") == 0) {
                --depth;
            } else if (record.compare(at, 8, "<filter ") == 0 && depth == 1) {
                // The 6 is the length of the opening name tag, so the position is that of the
                // first character of the name.
                const std::size_t name = record.find("<name>", at) + 6;
                written.push_back(record.substr(name, record.find("</name>", name) - name));
                const std::size_t kind = record.find("<modifier_type>", at);
                // The literal is 32 characters long: 15 for the opening tag, 1 for the digit and
                // 16 for the closing tag. If no such element followed, the position would be out
                // of range and compare would throw, which fails the test as well.
                EXPECT_EQ(record.compare(kind, 32, "<modifier_type>1</modifier_type>"), 0) << record;
            }
        }
        EXPECT_EQ(written, want) << record;
        // A chain that has nothing but a colour map must be written like an empty one, with no
        // list at all.
        EXPECT_EQ(lists, want.empty() ? 0u : 1u) << record;
    }
}
