// The complete file of every display type: a generated setup with every section filled comes
// back whole, and the order of the root's sections does not matter to the import.
#include "xmlsetup/setup_setupxmlfile.h"

#include "xmlsetup/test_setupxmlfixture.h"
#include "xmlsetup/test_setupxmlwholesetup.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "model/setup_setupfactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Nothing of the file is lost in the split: head, the children in order and tail, joined again,
// give the same text character for character. reversedSections relies on this when it puts the
// file back together.
struct RootElements
{
    std::string head;
    std::vector<std::string> children;
    std::string tail;
};

// The root's child elements as the export writes them (no comments, no "<" in texts), each
// with the white space before it.
RootElements splitRoot(const std::string& file)
{
    RootElements parts;
    const std::size_t root = file.find("<display_setup");
    // The body starts after the first ">" that follows the root's name, so the root's attributes
    // stay in head. Here and in the loop below, a tag is taken to end at its first ">", which
    // holds only while no attribute value contains one.
    const std::size_t bodyBegin = file.find('>', root) + 1;
    const std::size_t bodyEnd = file.rfind("</display_setup>");
    parts.head = file.substr(0, bodyBegin);
    parts.tail = file.substr(bodyEnd);
    std::size_t from = bodyBegin;
    // Counts the elements open below the root. A self-closing tag leaves it as it is:
    // "<a><b/></a>" goes 1, 1, 0 and gives one child, while a "<b/>" directly under the root stays
    // at 0 and is a child by itself.
    int depth = 0;
    for (std::size_t at = file.find('<', bodyBegin); at != std::string::npos && at < bodyEnd; at = file.find('<', at + 1)) {
        const std::size_t close = file.find('>', at);
        if (file[at + 1] == '/')
            --depth;
        else if (file[close - 1] != '/')
            ++depth;
        if (depth == 0) {
            parts.children.push_back(file.substr(from, close + 1 - from));
            from = close + 1;
        }
    }
    // The white space after the last child belongs to no element, so it goes in front of the
    // closing tag.
    parts.tail = file.substr(from, bodyEnd - from) + parts.tail;
    return parts;
}

// Compares the whole tag name, so a longer name that merely starts with the wanted one does not
// match. The element may begin with white space: in a line break, two spaces and "<channels>",
// open is 3 and end is 12, which leaves the 8 characters of the name.
bool isNamed(const std::string& element, const std::string& name)
{
    const std::size_t open = element.find('<');
    const std::size_t end = element.find_first_of(" />", open + 1);
    return element.compare(open + 1, end - open - 1, name) == 0;
}

// The root's sections last to first; the two "channels" lists keep their own order, since the
// second of that name is the logger's.
std::string reversedSections(const std::string& file)
{
    RootElements parts = splitRoot(file);
    std::vector<std::string> channelLists;
    // The lists have to be collected before the reversal, while they are still in file order.
    // Sections a, channels 1, b, channels 2 turn into channels 2, b, channels 1, a; refilling the
    // two places in turn then gives channels 1, b, channels 2, a.
    for (const std::string& child : parts.children)
        if (isNamed(child, "channels"))
            channelLists.push_back(child);
    std::reverse(parts.children.begin(), parts.children.end());
    std::size_t next = 0;
    for (std::string& child : parts.children)
        if (isNamed(child, "channels"))
            child = channelLists[next++];
    std::string text = parts.head;
    for (const std::string& child : parts.children)
        text += child;
    return text + parts.tail;
}

// Keeps file order and repeated names, so two sorted results are equal only if no section was
// dropped or doubled.
std::vector<std::string> rootNames(const std::string& file)
{
    std::vector<std::string> names;
    for (const std::string& child : splitRoot(file).children) {
        const std::size_t open = child.find('<');
        names.push_back(child.substr(open + 1, child.find_first_of(" />", open + 1) - open - 1));
    }
    return names;
}

// What the channel lists show, per filter and row: name, source, primary item and units mode.
std::vector<std::string> channelViewsOf(SetupModel& setup)
{
    std::vector<std::string> lines;
    const ChannelFilterFlag filters[] = {ChannelFilterFlag::Output,        ChannelFilterFlag::Raw,
                                         ChannelFilterFlag::NumericOutput, ChannelFilterFlag::TextOutput,
                                         ChannelFilterFlag::Filter,        ChannelFilterFlag::Alarm,
                                         ChannelFilterFlag::Predefined,    ChannelFilterFlag::General};
    for (const ChannelFilterFlag filter : filters) {
        const kelm::RefCountedGuardedPtr<ChannelFilterModel> view = setup.channelFilterModel(ChannelFilterFlags(filter));
        // A filter without a view adds no lines; the check sits in the loop condition so that
        // rowCount is not reached through a null pointer.
        for (int row = 0; view && row < view->rowCount(); ++row) {
            const kelm::GuardedPtr<UnifiedChannel> channel = view->channelAt(row);
            if (!channel) {
                // An empty row gets a line of its own instead of being skipped, so it still counts
                // when two lists are compared.
                lines.push_back(std::to_string(static_cast<unsigned>(filter)) + " empty row");
                continue;
            }
            const kelm::GuardedPtr<SetupChannel> primary = channel->primaryChannel();
            // A channel without a primary channel and a primary channel without an item both end
            // as "-" in the line.
            const kelm::RCPtr<SetupItem> item = primary ? primary->item() : kelm::RCPtr<SetupItem>();
            lines.push_back(std::to_string(static_cast<unsigned>(filter)) + " " + channel->name().toUtf8() +
                            " <- " + channel->sourceName().toUtf8() + " item " +
                            (item ? item->getString(VID_NAME).toUtf8() : std::string("-")) + " mode " +
                            std::to_string(channel->unitsMode()));
        }
    }
    return lines;
}

class SetupXmlWholeFile : public ::testing::Test
{
protected:
    SetupXmlWholeFile()
    {
        // Members are initialised before this body runs, so m_savedCompanions already holds the
        // factories as they were before the two installs. Copying them after the installs would
        // make the destructor put back the wrong ones.
        installScreenGraphicsCompanion();
        installScreenCompanion();
    }
    ~SetupXmlWholeFile() override { setupCompanionFactories() = m_savedCompanions; }

    // Every display type that makes a setup, with the generated content.
    struct Generated
    {
        std::uint16_t type;
        std::shared_ptr<SetupModel> setup;
        // The gauge type codes that addWholeFileContent returned for this setup; the first test
        // looks for a gauge line for each of them.
        std::vector<std::uint16_t> kinds;
    };
    static std::vector<Generated> generatedSetups()
    {
        std::vector<Generated> setups;
        for (const DisplayTypeEntry& entry : displayTypeTable()) {
            std::shared_ptr<SetupModel> setup;
            try {
                setup = newSetupModel(static_cast<std::uint16_t>(entry.id));
            } catch (const kelm::Exception&) {
                // A display type whose model cannot be made is left out of the list. Only
                // kelm::Exception is taken as that sign; any other exception reaches the test.
                continue;
            }
            std::vector<std::uint16_t> kinds = wholesetup::addWholeFileContent(*setup);
            setups.push_back({static_cast<std::uint16_t>(entry.id), std::move(setup), std::move(kinds)});
        }
        return setups;
    }

    SetupCompanionFactories m_savedCompanions = setupCompanionFactories();
    XmlSetupCompanions m_companions;
};

} // namespace

TEST_F(SetupXmlWholeFile, AGeneratedSetupOfEveryDisplayTypeComesBackWhole)
{
    const auto setups = generatedSetups();
    // Since types can be skipped, this keeps the test from passing on a loop that hardly runs.
    ASSERT_GT(setups.size(), 3u);
    bool sawLeds = false;
    bool sawRules = false;
    bool sawLogging = false;
    for (const auto& [type, setup, kinds] : setups) {
        const std::string label = modelNameOf(type);
        SCOPED_TRACE(label);
        // Taken before the export, so that a change the export made to the source setup could not
        // slip into the expected lines.
        const std::vector<std::string> before = wholesetup::wholeSetupOf(*setup);
        // The content is there to be carried: a gauge of every kind the page could take, each
        // still of its kind, the nested groups, both kinds of events.
        EXPECT_GE(kinds.size(), 5u);
        for (const std::uint16_t code : kinds)
            EXPECT_NE(std::find_if(before.begin(), before.end(),
                                       [&](const std::string& line) {
                                           return line.ends_with(std::string("gauge ") + gaugeTypeCodeName(code));
                                       }),
                          before.end())
                    << gaugeTypeCodeName(code);
        // The leading spaces carry the nesting depth, so a gauge in a shallower group does not
        // satisfy this.
        EXPECT_NE(std::find_if(before.begin(), before.end(),
                               [](const std::string& line) { return line.starts_with("              gauge "); }),
                  before.end())
            << "a gauge three groups deep";
        EXPECT_NE(std::find_if(before.begin(), before.end(),
                               [](const std::string& line) { return line.ends_with("Whole Out") && line.find("keypad") != std::string::npos; }),
                  before.end());
        EXPECT_NE(std::find_if(before.begin(), before.end(),
                               [](const std::string& line) { return line.starts_with("  event ") && line.ends_with(" key 19 Whole Source"); }),
                  before.end());

        const std::string first = exported(*setup);
        const DisplayDefinition& definition = setup->displayDefinition();
        // The three flags gather over all types, as no single type has to offer LEDs, LED rules
        // and logging together. The check after the loop then proves that each feature was met at
        // least once.
        sawLeds = sawLeds || (definition.leds && !definition.leds->items.empty());
        sawRules = sawRules || (definition.leds && definition.leds->supports_led_rules);
        sawLogging = sawLogging || definition.hasLogging;
        if (definition.hasLogging) {
            EXPECT_NE(first.find("<start_trigger>Whole Start</start_trigger>"), std::string::npos);
        }

        const SetupXmlImportResult result = setupxml::importSetupXmlText(first);
        // Has to be an ASSERT, because the lines below dereference the setup.
        ASSERT_TRUE(result.setup);
        // The streamed text is evaluated only when the expectation fails, so front() is not called
        // for an empty report.
        EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
        const std::string second = exported(*result.setup);
        // Comparing inside EXPECT_TRUE keeps a failure down to the first difference instead of
        // printing two complete files.
        EXPECT_TRUE(second == first) << "the second export differs, " << wholesetup::firstDifference(second, first);
        // Equal texts are not enough: something the export leaves out both times would not show
        // there, but it does in the lines read from the models.
        wholesetup::expectSameLines(wholesetup::wholeSetupOf(*result.setup), before, label);
    }
    EXPECT_TRUE(sawLeds && sawRules && sawLogging);
}

TEST_F(SetupXmlWholeFile, SectionsInReverseOrderImportTheSameSetup)
{
    for (const auto& [type, setup, kinds] : generatedSetups()) {
        const std::string label = modelNameOf(type);
        SCOPED_TRACE(label);
        const std::string first = exported(*setup);
        const std::string reversed = reversedSections(first);
        std::vector<std::string> names = rootNames(first);
        ASSERT_GT(names.size(), 3u);
        std::vector<std::string> reversedNames = rootNames(reversed);
        // Guards the helper itself: if the reversal changed nothing, the import below would prove
        // nothing about order. The sorted comparison then makes sure that only the order changed.
        ASSERT_NE(reversedNames, names);
        std::sort(names.begin(), names.end());
        std::sort(reversedNames.begin(), reversedNames.end());
        ASSERT_EQ(reversedNames, names);

        const SetupXmlImportResult result = setupxml::importSetupXmlText(reversed);
        ASSERT_TRUE(result.setup);
        EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
        wholesetup::expectSameLines(wholesetup::wholeSetupOf(*result.setup), wholesetup::wholeSetupOf(*setup), label);
        const std::string again = exported(*result.setup);
        // Compared with the first export, not with the reversed text, because the order of
        // sections read must not carry over into the one written.
        EXPECT_TRUE(again == first) << "the export of the reversed file differs, " << wholesetup::firstDifference(again, first);
    }
}

TEST_F(SetupXmlWholeFile, TheChannelListsAfterTheImportEqualThoseOfACopyBuiltAfresh)
{
    for (const auto& [type, setup, kinds] : generatedSetups()) {
        const std::string label = modelNameOf(type);
        SCOPED_TRACE(label);
        const SetupXmlImportResult result = setupxml::importSetupXmlText(exported(*setup));
        ASSERT_TRUE(result.setup);
        const std::vector<std::string> imported = channelViewsOf(*result.setup);
        // The copy reads the same store into channel models of its own, with no import's
        // order of events behind them.
        const std::shared_ptr<SetupModel> copy = newClone(*result.setup);
        ASSERT_TRUE(copy);
        // Two empty lists would also be equal, so a minimum number of rows is required before the
        // comparison counts.
        EXPECT_GT(imported.size(), 20u);
        wholesetup::expectSameLines(imported, channelViewsOf(*copy), label);
    }
}
