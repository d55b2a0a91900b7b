// The pages of the XML setup file: which pages are written and read, their keypad events and
// events, and their gauge trees.
#include "xmlsetup/test_setupxmlpagesfixture.h"

#include "gauges/setup_gaugefactory.h"
#include "xmlsetup/setup_setupxmlarchive.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Returns the text from the page's opening tag up to its closing tag, or an empty string if the
// file has no such page. The closing quote belongs to the search text, so that page 1 does not
// match page 10.
std::string pageSection(const std::string& file, std::uint16_t number)
{
    const std::size_t begin = file.find("<page id=\"" + std::to_string(number) + "\"");
    if (begin == std::string::npos)
        return {};
    const std::size_t end = file.find("</page>", begin);
    return file.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Steps on by the length of the word, so matches do not overlap and the word must not be empty.
std::size_t occurrences(const std::string& text, const std::string& word)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

// Per event gauge of the page: "name|key|rate|source".
std::vector<std::string> eventsOf(SetupItem& page)
{
    std::vector<std::string> events;
    for (std::int32_t i = 0; i < page.childCount(TID_GAUGE); ++i) {
        SetupItem& item = *page.childAt(TID_GAUGE, i);
        if (storedValue<std::uint16_t>(item, VID_GAUGE, 0) != 16)
            continue;
        events.push_back(item.getString(VID_NAME).toUtf8() + "|" +
                         std::to_string(storedValue<std::uint8_t>(item, VID_KEY_ID, 0)) + "|" +
                         std::to_string(storedValue<std::uint8_t>(item, VID_REL_RATE, 0)) + "|" +
                         nameOfItem(item.getReference(1)));
    }
    return events;
}

// Per keypad event of the page: "key event-type key-type priority screen output".
std::vector<std::string> keypadEventsOf(SetupItem& page)
{
    std::vector<std::string> events;
    for (std::int32_t i = 0; i < page.childCount(TID_KEYPAD_EVENT); ++i) {
        SetupItem& item = *page.childAt(TID_KEYPAD_EVENT, i);
        events.push_back(std::to_string(storedValue<std::uint8_t>(item, VID_KEY_ID, 0)) + " " +
                         std::to_string(storedValue<std::uint8_t>(item, VID_EVENT_TYPE, 0)) + " " +
                         std::to_string(storedValue<std::uint16_t>(item, VID_IDNUM, 0)) + " " +
                         std::to_string(storedValue<std::uint16_t>(item, VID_PRIORITY, 0)) + " " +
                         std::to_string(storedValue<std::uint16_t>(item, VID_COUNT, 0)) + " " +
                         nameOfItem(item.getReference(66)));
    }
    return events;
}

// Put in front of the pages so that the outputs and sources named there have channels to bind to.
const std::string TwoChannels = "<channels><channel type=\"Maths\"><name>Out</name></channel>"
                                "<channel type=\"Maths\"><name>Src</name></channel></channels>";

} // namespace

TEST(GaugeKindWords, TheTypeWordsAreExactlyTheFileTable)
{
    const std::map<std::uint16_t, std::string> words = {
        {1, "VT_BAR"},    {2, "HT_BAR"},       {3, "VS_BAR"},    {4, "HS_BAR"},        {5, "BAR_TACHO"},
        {6, "VALUE"},     {7, "TEXT"},         {8, "LIMITER"},   {9, "BITMAP"},        {10, "HIDDEN"},
        {11, "ROUND_TACHO"}, {12, "WARNING"},  {13, "TEXT_INPUT"}, {14, "SHAPE"},      {15, "XHAIR"},
        {20, "TEXT_HISTORY"}, {23, "GRAPH"},   {25, "TXT_MSG"},  {28, "RTACHO_BMP"},   {31, "MENU"},
        {34, "CAMERA"},   {35, "GIF"},         {38, "GROUP"},    {39, "BIT"},          {40, "FILE_EXPLORER"},
        {42, "ARC"},      {45, "ONSCREEN_LED"},
    };
    // A code entered twice would silently drop out of the map, so the count guards the table
    // itself.
    ASSERT_EQ(words.size(), 27U);
    // The counter is wider than the code: a 16-bit one would wrap from 65535 to 0 and the loop
    // would not end.
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
        const auto word = words.find(static_cast<std::uint16_t>(code));
        // A code without an entry must give an empty word, so a type added to the factory's words
        // fails here until the table has it too.
        const std::string expected = word == words.end() ? std::string() : word->second;
        ASSERT_EQ(gaugeTypeCodeName(static_cast<std::uint16_t>(code)), expected) << "code " << code;
    }
    EXPECT_STREQ(gaugeTypeCodeName(16), "");
    // The import compares whole words, ignoring ASCII case.
    EXPECT_EQ(gaugeTypeFromName("round_tacho"), 11);
    EXPECT_EQ(gaugeTypeFromName("Group"), 38);
    // 0 is the answer for no match and is no code of the table. A shortened word and a lengthened
    // one both have to miss, which rules out a comparison by prefix.
    EXPECT_EQ(gaugeTypeFromName("GROU"), 0);
    EXPECT_EQ(gaugeTypeFromName("GROUPS"), 0);
    EXPECT_EQ(gaugeTypeFromName(""), 0);
}

TEST_F(SetupXmlPagesTest, APageWithoutKeypadEventsHasNoKeypadElementAndEmptyEvents)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
    const std::shared_ptr<ScreenPage> page = pageOf(*setup, 1);
    ASSERT_TRUE(page);
    {
        kelm::SetupUndoScope scope(*setup, kelm::String(L"clear"));
        // Both kinds of events are removed first, since a new setup may bring its own and the test
        // needs a page with none.
        page->pageItem()->clearChildGroup(TID_KEYPAD_EVENT);
        // The group may be missing, as it is not to be created here; the loop then starts at -1
        // and does nothing.
        const kelm::RCPtr<SetupGroup> gauges = page->pageItem()->childGroup(TID_GAUGE, false);
        // Runs backwards because removeAt() moves the later items down; going forwards would skip
        // the item behind a removed one.
        for (std::int32_t i = gauges ? gauges->size() - 1 : -1; i >= 0; --i)
            if (storedValue<std::uint16_t>(*gauges->itemAt(i), VID_GAUGE, 0) == 16)
                gauges->removeAt(i);
    }
    const std::string file = exported(*setup);
    const std::string section = pageSection(file, 1);
    ASSERT_FALSE(section.empty()) << file;
    // The search text also matches "keypad_events", so neither the list nor an entry may appear.
    EXPECT_EQ(section.find("keypad_event"), std::string::npos) << section;
    // Unlike the keypad list, the events element is written even when it is empty: one opening
    // tag, no entry.
    EXPECT_EQ(occurrences(section, "<events"), 1U) << section;
    EXPECT_EQ(section.find("<event>"), std::string::npos) << section;
    // Page 0 comes first and only once.
    EXPECT_LT(file.find("<page id=\"0\""), file.find("<page id=\"1\""));
    // Together with the order check above this also proves that page 0 is there at all.
    EXPECT_EQ(occurrences(file, "<page id=\"0\""), 1U);
}

TEST_F(SetupXmlPagesTest, PagesAndGaugesTheImportCannotTakeAreReported)
{
    // One text for the pages element, the exact messages expected in their order, and the gauge
    // words that page 1 gains.
    struct Case
    {
        const char* pages;
        std::vector<std::string> report;
        // Gauges the file adds to page 1.
        std::string added;
    };
    const std::vector<Case> cases = {
        // A page of a number the display lacks is passed over, whatever it holds.
        {"<page id=\"9999\"><gauges><gauge type=\"FOO\"/></gauges><bogus/></page>", {}, ""},
        {"<page><gauges><gauge type=\"VALUE\"/></gauges></page>", {"Invalid page ID"}, ""},
        // 65535 is a number like any other: this display has no such page.
        {"<page id=\"65535\"><gauges><gauge type=\"FOO\"/></gauges></page>", {}, ""},
        {"<page id=\"1\"><gauges><gauge type=\"FOO\"/><gauge type=\"value\"/></gauges></page>",
         {"Gauge type not handled: FOO"}, "VALUE"},
        // An unknown word is named as the file writes it, blanks included.
        {"<page id=\"1\"><gauges><gauge type=\" F  OO\"/></gauges></page>", {"Gauge type not handled:  F  OO"}, ""},
        {"<page id=\"1\"><gauges><gauge/><gauge type=\"\"/><gauge type=\"Shape\"/></gauges></page>",
         {"Gauge type not handled: ", "Gauge type not handled: "}, "SHAPE"},
        // Event gauges have no type word and so are not made as gauges.
        {"<page id=\"1\"><gauges><gauge type=\"16\"/></gauges></page>", {"Gauge type not handled: 16"}, ""},
        {"<page id=\"1\"><extra/><gauges><item/></gauges><events><evt/></events></page>",
         {"Unknown element \"extra\" in \"page\"", "Unknown element \"evt\" in \"events\"",
          "Unknown element \"item\" in \"gauges\""},
         ""},
        {"<page id=\"1\"><gauges><gauge type=\"GROUP\"><extra/><gauges><gauge type=\"TEXT\"/></gauges></gauge>"
         "</gauges></page>",
         {"Unknown element \"extra\" in \"gauge\""}, "GROUP(TEXT)"},
    };
    // The same import without pages gives the baseline: page 1 may have gauges of its own, and a
    // file's gauges are added behind them rather than replacing them.
    const SetupXmlImportResult plain = import(pagesOf(""));
    ASSERT_TRUE(plain.setup);
    const std::string before = treeOf(*plain.setup, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        const SetupXmlImportResult result = import(pagesOf(c.pages));
        ASSERT_TRUE(result.setup) << displayTextsOf(result.report).front();
        // The comparison includes the order. In the case with unknown elements, "evt" is reported
        // before "item" although the gauges stand first in the file, which shows that a page's
        // events are read before its gauges.
        EXPECT_EQ(textsOf(result.report), c.report);
        // The separating blank is added only when the page had gauges before. A trailing "VALUE"
        // on an empty page must give "VALUE", not " VALUE".
        std::string expected = before;
        if (!c.added.empty())
            expected += (expected.empty() ? "" : " ") + c.added;
        EXPECT_EQ(treeOf(*result.setup, 1), expected);
    }
}

TEST_F(SetupXmlPagesTest, APageNumberThatIsNoNumberEndsTheImportAtItsLine)
{
    const SetupXmlImportResult result = import(pagesOf("\n<page id=\"abc\"/>"));
    // A page without an id costs a message, but an id that cannot be read as a number gives up the
    // whole setup.
    EXPECT_FALSE(result.setup);
    ASSERT_EQ(result.report.size(), 1U);
    EXPECT_EQ(result.report.entries().front().level, SetupXmlReport::Error);
    EXPECT_EQ(result.report.entries().front().line, 4);
}

TEST_F(SetupXmlPagesTest, GroupsNestedThreeDeepComeBackWithTheirWholeTree)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
    GaugeModel& gauges = gaugesOf(*setup, 1);
    {
        kelm::SetupUndoScope scope(*setup, kelm::String(L"build"));
        // Removes the gauges a new page may bring, so that the tree below can be written out in
        // full.
        gauges.clear();
        const GaugeRect at{{4, 6}, {40, 30}};
        // Without a group as last argument the gauge goes to the page's root; with one it becomes
        // a member of that group.
        const std::shared_ptr<Gauge> outer = gauges.addGauge(GaugeGroup::TypeCode, at);
        ASSERT_TRUE(outer && outer->asGroup());
        gauges.addGauge(6, at, *outer->asGroup());
        const std::shared_ptr<Gauge> middle = gauges.addGauge(GaugeGroup::TypeCode, at, *outer->asGroup());
        ASSERT_TRUE(middle && middle->asGroup());
        const std::shared_ptr<Gauge> inner = gauges.addGauge(GaugeGroup::TypeCode, at, *middle->asGroup());
        ASSERT_TRUE(inner && inner->asGroup());
        gauges.addGauge(7, at, *inner->asGroup());
        gauges.addGauge(14, at, *inner->asGroup());
        // Added to the middle group after the innermost one has been filled, so it must follow
        // that group in the tree and not end up inside it.
        gauges.addGauge(1, at, *middle->asGroup());
        gauges.addGauge(2, GaugeRect{{50, 60}, {20, 10}});
    }
    // Codes 6, 7, 14, 1 and 2 read as VALUE, TEXT, SHAPE, VT_BAR and HT_BAR. Brackets hold the
    // members of a group, so the string fixes both nesting and order.
    const std::string tree = "GROUP(VALUE GROUP(GROUP(TEXT SHAPE) VT_BAR)) HT_BAR";
    ASSERT_EQ(treeOf(*setup, 1), tree);
    // Taken from the model rather than from the rectangle passed in, so the later comparison is
    // against what was really stored. The last child of the root is the HT_BAR, which has a
    // rectangle different from the others.
    const GaugeRect placed = gauges.root().children().back()->rectangle();

    const std::string first = exported(*setup);
    const SetupXmlImportResult result = setupxml::importSetupXmlText(first);
    ASSERT_TRUE(result.setup);
    EXPECT_EQ(textsOf(result.report), std::vector<std::string>{});
    EXPECT_EQ(treeOf(*result.setup, 1), tree);
    EXPECT_EQ(exported(*result.setup), first);
    // Every gauge keeps its place, members moving with their groups.
    const std::shared_ptr<Gauge> last = gaugesOf(*result.setup, 1).root().children().back();
    EXPECT_EQ(last->rectangle(), placed);
}

TEST_F(SetupXmlPagesTest, GroupsDeeperThanTheLimitAreLeftOutOnce)
{
    // Wrapped from the inside out: 40 groups around one text gauge, 8 levels more than the import
    // takes.
    std::string nested = "<gauge type=\"TEXT\"/>";
    for (int level = 0; level < 40; ++level)
        nested = "<gauge type=\"GROUP\"><gauges>" + nested + "</gauges></gauge>";
    const SetupXmlImportResult result = import(pagesOf("<page id=\"1\"><gauges>" + nested + nested + "</gauges></page>"));
    ASSERT_TRUE(result.setup);
    // The nested tree is in the file twice, yet the message comes once for the whole import.
    EXPECT_EQ(textsOf(result.report), std::vector<std::string>{"Gauge groups nested deeper than 32 levels were not imported"});
    // The last child of the root is the second of the two trees, so the limit is shown to count
    // anew for each tree and not across the page.
    const GaugeGroup* group = gaugesOf(*result.setup, 1).root().children().back()->asGroup();
    int depth = 1;
    // Follows the first member of each group as long as it is a group. The outermost counts as 1,
    // so the walk ends at depth 32.
    while (group && !group->children().empty() && group->children().front()->asGroup()) {
        group = group->children().front()->asGroup();
        ++depth;
    }
    EXPECT_EQ(depth, SetupXmlArchive::MaxGaugeDepth);
    // The group at the limit is itself kept, but without members: levels 33 to 40 and the text
    // inside them are gone.
    EXPECT_TRUE(group->children().empty());
}

TEST_F(SetupXmlPagesTest, KeypadEventsReplaceThePagesAndBindTheirOutputs)
{
    const std::string pages =
        "<page id=\"0\"><keypad_events>"
        "<keypad_event><key_id>3</key_id><event_type>6</event_type><key_type>2</key_type><priority>7</priority>"
        "<screen>4</screen><output>Out</output></keypad_event>"
        "<keypad_event><key_id>9</key_id><output>Nope</output></keypad_event>"
        "</keypad_events></page>";
    // The channels come first in the body and the pages after them; the output "Out" is found by
    // its name, "Nope" is not.
    const SetupXmlImportResult result = import(TwoChannels + pagesOf(pages));
    ASSERT_TRUE(result.setup);
    EXPECT_EQ(textsOf(result.report), std::vector<std::string>{"Page 0: Keypad event output not found: Nope"});
    // An unknown output does not drop the event: the second entry stays with key 9 and no
    // reference. The list is compared as a whole, so any keypad event the page had before must be
    // gone.
    EXPECT_EQ(keypadEventsOf(*result.setup->page(0)), (std::vector<std::string>{"3 6 2 7 4 Out", "9 0 0 0 0 <none>"}));

    // Without "keypad_events" a page keeps its own.
    const SetupXmlImportResult plain = import(pagesOf("<page id=\"0\"/>"));
    // A file without pages shows what the setup starts with, which is what a page without the
    // element has to keep.
    const SetupXmlImportResult fresh = import("");
    ASSERT_TRUE(plain.setup && fresh.setup);
    EXPECT_EQ(keypadEventsOf(*plain.setup->page(0)), keypadEventsOf(*fresh.setup->page(0)));
    // An empty one clears them.
    const SetupXmlImportResult cleared = import(pagesOf("<page id=\"0\"><keypad_events/></page>"));
    ASSERT_TRUE(cleared.setup);
    EXPECT_EQ(cleared.setup->page(0)->childCount(TID_KEYPAD_EVENT), 0);

    const std::string again = exported(*result.setup);
    EXPECT_NE(again.find("<output>Out</output>"), std::string::npos);
    const SetupXmlImportResult second = setupxml::importSetupXmlText(again);
    ASSERT_TRUE(second.setup);
    // The unbound output is not complained about a second time, so the export does not carry the
    // name "Nope" on.
    EXPECT_TRUE(second.report.empty()) << displayTextsOf(second.report).front();
    EXPECT_EQ(keypadEventsOf(*second.setup->page(0)), keypadEventsOf(*result.setup->page(0)));
}

TEST_F(SetupXmlPagesTest, EventsAreReadOnceWithTheirSourcesAndNeverAsGauges)
{
    // The second entry has the name and key of the first and is dropped, its source "Out" with it.
    // The third has the same name but key 41 and counts as an event of its own; the fourth shows
    // the values of an entry with nothing but a name.
    const std::string pages = "<page id=\"1\"><events>"
                              "<event><name>E</name><rate>3</rate><key_id>40</key_id><source>Src</source></event>"
                              "<event><name>E</name><key_id>40</key_id><source>Out</source></event>"
                              "<event><name>E</name><key_id>41</key_id><source>Nope</source></event>"
                              "<event><name>F</name></event>"
                              "</events></page>";
    const SetupXmlImportResult result = import(TwoChannels + pagesOf(pages));
    ASSERT_TRUE(result.setup);
    EXPECT_EQ(textsOf(result.report), std::vector<std::string>{"E: Event source not found: Nope"});
    SetupItem& page = *result.setup->page(1);
    const std::vector<std::string> events = eventsOf(page);
    const std::vector<std::string> added = {"E|40|3|Src", "E|41|0|<none>", "F|0|0|<none>"};
    // Guards the iterator arithmetic below. The page may have events of its own, which come before
    // the three added ones.
    ASSERT_GE(events.size(), added.size());
    EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()), added);

    const std::string file = exported(*result.setup);
    const std::string section = pageSection(file, 1);
    EXPECT_EQ(occurrences(section, "<event>"), events.size());
    // The gauges element holds the page's gauges and no event.
    EXPECT_EQ(occurrences(section, "<gauge "), occurrences(section, "<gauge type="));
    // The search starts at the gauges element, so the events written before it are not seen; a
    // name found behind it would mean an event had been written as a gauge as well.
    EXPECT_EQ(section.find("<name>E</name>", section.find("<gauges")), std::string::npos);

    // The same file again doubles nothing.
    const SetupXmlImportResult second = setupxml::importSetupXmlText(file);
    ASSERT_TRUE(second.setup);
    EXPECT_TRUE(second.report.empty()) << displayTextsOf(second.report).front();
    // The imported file holds the same events the new setup may already have, so this is the proof
    // that they are matched and not added again.
    EXPECT_EQ(eventsOf(*second.setup->page(1)), events);
    EXPECT_EQ(exported(*second.setup), file);
}

// ---- pages from outside ----

TEST_F(SetupXmlPagesTest, PageIdsThatAreNoSixteenBitNumberEndTheImportAtTheirLine)
{
    // Covers the ways a lenient reader would accept an id: 65536 cut to 16 bits is 0, 4294967297
    // cut to 32 bits is 1, and "1x" and "1.5" both begin with a valid 1.
    for (const char* id : {"abc", "", "-1", "65536", "1x", "4294967297", "0x10", "1.5"}) {
        SCOPED_TRACE(std::string("id \"") + id + "\"");
        const SetupXmlImportResult result =
            import(pagesOf("<page id=\"1\"/>\n<page id=\"" + std::string(id) + "\"><keypad_events/></page>"));
        // The valid page 1 in front does not save the import: one bad id leaves no setup at all.
        EXPECT_FALSE(result.setup);
        ASSERT_EQ(result.report.size(), 1U);
        EXPECT_EQ(result.report.entries().front().level, SetupXmlReport::Error);
        EXPECT_EQ(result.report.entries().front().line, 4);
    }
}

TEST_F(SetupXmlPagesTest, EverySixteenBitPageNumberReachesOnlyItsOwnPage)
{
    // Each page of the file carries its number in its one keypad event; a number that lost
    // its upper bits would land on a page the display has.
    std::string pages;
    // Again a 32-bit counter, so that the loop can pass 65535 and end.
    for (std::uint32_t number = 0; number <= 0xFFFF; ++number)
        pages += "<page id=\"" + std::to_string(number) + "\"><keypad_events><keypad_event><key_type>" +
                 std::to_string(number) + "</key_type></keypad_event></keypad_events></page>";
    const SetupXmlImportResult result = import(pagesOf(pages));
    ASSERT_TRUE(result.setup);
    EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
    Screen* const screen = screenOf(*result.setup);
    ASSERT_TRUE(screen);
    std::vector<std::uint16_t> numbers = screen->pageNumbers();
    // Page 0 is added by hand to the screen's own numbers, so that it is checked like the others.
    numbers.push_back(0);
    for (const std::uint16_t number : numbers) {
        SCOPED_TRACE("page " + std::to_string(number));
        SetupItem& page = *pageOf(*result.setup, number)->pageItem();
        ASSERT_EQ(page.childCount(TID_KEYPAD_EVENT), 1);
        // The keypad events of a page replace the earlier ones, so a wrong hit shows in the value
        // and not in the count: were 257 cut to 8 bits, it would land on page 1 and leave 257
        // where 1 is expected.
        EXPECT_EQ(storedValue<std::uint16_t>(*page.childAt(TID_KEYPAD_EVENT, 0), VID_IDNUM, 0), number);
    }
}

TEST_F(SetupXmlPagesTest, TenThousandKeypadEventsAndEventsComeBackInOrder)
{
    std::string keypad;
    std::string events;
    // The key ids wrap at 256 to stay within a byte, so the running number is also put into the
    // priority and the event's name, which makes a lost or moved entry visible.
    for (int i = 0; i < 10000; ++i) {
        keypad += "<keypad_event><key_id>" + std::to_string(i % 256) + "</key_id><priority>" + std::to_string(i) +
                  "</priority><output>Nothing" + std::to_string(i % 3) + "</output></keypad_event>";
        events += "<event><name>E" + std::to_string(i) + "</name><key_id>" + std::to_string(i % 256) +
                  "</key_id><source>Gone</source></event>";
    }
    const SetupXmlImportResult result = import(
        pagesOf("<page id=\"1\"><keypad_events>" + keypad + "</keypad_events><events>" + events + "</events></page>"));
    ASSERT_TRUE(result.setup);
    // Every reference to nothing is named (the report keeps the first ten thousand), none is bound.
    EXPECT_EQ(textsOf(result.report).front(), "Page 1: Keypad event output not found: Nothing0");
    // 10000 keypad outputs and 10000 event sources are missing, 20000 messages in all. The report
    // keeps the first ten thousand and sums up the rest in one closing entry.
    EXPECT_EQ(textsOf(result.report).back(), "10000 further messages were left out");
    SetupItem& page = *result.setup->page(1);
    const std::vector<std::string> keypadEvents = keypadEventsOf(page);
    ASSERT_EQ(keypadEvents.size(), 10000U);
    for (int i : {0, 1, 255, 256, 9999})
        EXPECT_EQ(keypadEvents[static_cast<std::size_t>(i)],
                  std::to_string(i % 256) + " 0 0 " + std::to_string(i) + " 0 <none>");
    const std::vector<std::string> all = eventsOf(page);
    ASSERT_GE(all.size(), 10000U);
    // Counted from the end, because events the page had before stand in front of the imported
    // ones.
    EXPECT_EQ(all[all.size() - 10000], "E0|0|0|<none>");
    // 9999 modulo 256 is 15, hence the key of the last event.
    EXPECT_EQ(all.back(), "E9999|15|0|<none>");

    const std::string file = exported(*result.setup);
    const SetupXmlImportResult second = setupxml::importSetupXmlText(file);
    ASSERT_TRUE(second.setup);
    // References that were never bound are not written, so the second import has nothing to report
    // although the first one reported twenty thousand.
    EXPECT_TRUE(second.report.empty()) << displayTextsOf(second.report).front();
    EXPECT_EQ(keypadEventsOf(*second.setup->page(1)), keypadEvents);
    EXPECT_EQ(eventsOf(*second.setup->page(1)), all);
}

TEST_F(SetupXmlPagesTest, GroupTreesAThousandLevelsDeepMeetALimitNotTheEndOfTheStack)
{
    // Each level adds two elements, a gauge and its gauges list, so the depth of the markup grows
    // twice as fast as that of the groups.
    const auto nestedGroups = [](int levels) {
        std::string nested = "<gauge type=\"VALUE\"/>";
        for (int level = 0; level < levels; ++level)
            nested = "<gauge type=\"GROUP\"><gauges>" + nested + "</gauges></gauge>";
        return pagesOf("<page id=\"1\"><gauges>" + nested + "</gauges></page>");
    };
    // As deep as the markup reader goes, the groups are passed over beyond the limit.
    const SetupXmlImportResult result = import(nestedGroups(500));
    ASSERT_TRUE(result.setup);
    EXPECT_EQ(textsOf(result.report), std::vector<std::string>{"Gauge groups nested deeper than 32 levels were not imported"});
    // A thousand levels are two thousand elements: the reader's own depth guard ends the import.
    EXPECT_THROW(import(nestedGroups(1000)), kelm::Exception);

    // A setup whose tree is deeper than the file takes (built here, not read) is written
    // whole, without running out of stack.
    const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
    GaugeModel& gauges = gaugesOf(*setup, 1);
    {
        kelm::SetupUndoScope scope(*setup, kelm::String(L"build"));
        gauges.clear();
        const GaugeRect at{{4, 6}, {40, 30}};
        std::shared_ptr<Gauge> group = gauges.addGauge(GaugeGroup::TypeCode, at);
        // Starts at 1 since the outermost group exists already; 999 more make the thousand counted
        // below. The loop stops if a group cannot be added, which the assertion after it then
        // reports.
        for (int level = 1; level < 1000 && group; ++level)
            group = gauges.addGauge(GaugeGroup::TypeCode, at, *group->asGroup());
        ASSERT_TRUE(group);
        gauges.addGauge(6, at, *group->asGroup());
    }
    const std::string file = exported(*setup);
    std::size_t groups = 0;
    for (std::size_t at = file.find("type=\"GROUP\""); at != std::string::npos; at = file.find("type=\"GROUP\"", at + 1))
        ++groups;
    // The export has no depth limit of its own: every group is in the text, not just the 32 the
    // import would take.
    EXPECT_EQ(groups, 1000U);
    // A file written from such a setup cannot be read back, as its elements nest deeper than the
    // markup reader allows.
    EXPECT_THROW(setupxml::importSetupXmlText(file), kelm::Exception);
}

TEST_F(SetupXmlPagesTest, AHundredThousandUnknownPropertiesAreEachNamedOnce)
{
    std::string properties;
    // Seven names repeat over the whole list, so the count below also shows that messages of the
    // same text are not merged.
    for (int i = 0; i < 100000; ++i)
        properties += "<p" + std::to_string(i % 7) + " value=\"1\"/>";
    const SetupXmlImportResult result = import(pagesOf("<page id=\"1\"><properties>" + properties +
                                                       "</properties><gauges><gauge type=\"VALUE\"><properties>" +
                                                       properties + "</properties></gauge></gauges></page>"));
    ASSERT_TRUE(result.setup);
    const std::vector<std::string> texts = textsOf(result.report);
    // Ten thousand messages and the closing line. The list is used for the page and again for its
    // gauge, which makes 200000 unknown elements, 190000 of them left out.
    ASSERT_EQ(texts.size(), 10001U);
    EXPECT_EQ(texts.front(), "Unknown element \"p0\" in \"properties\"");
    EXPECT_EQ(texts[6], "Unknown element \"p6\" in \"properties\"");
    EXPECT_EQ(texts.back(), "190000 further messages were left out");
}

TEST_F(SetupXmlPagesTest, PropertyValuesOfTheWrongTypeAreErrorsOfTheirOwnAndEveryGaugeComesOver)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
    GaugeModel& gauges = gaugesOf(*setup, 1);
    {
        kelm::SetupUndoScope scope(*setup, kelm::String(L"build"));
        gauges.clear();
        for (const std::uint16_t code : setup->displayDefinition().supportedGaugeTypeSet)
            if (*gaugeTypeCodeName(code) != '\0')
                gauges.addGauge(code, GaugeRect{{2, 2}, {30, 20}});
    }
    const std::string tree = treeOf(*setup, 1);
    ASSERT_FALSE(tree.empty());
    // Every value of page 1 becomes a text no number, colour or choice reads.
    std::string file = exported(*setup);
    const std::size_t begin = file.find("<page id=\"1\"");
    const std::size_t end = file.find("</page>", begin);
    ASSERT_NE(end, std::string::npos);
    // Works on a copy of the page's text, so begin and end still fit the untouched file when the
    // copy is put back.
    std::string page = file.substr(begin, end - begin);
    std::size_t values = 0;
    for (std::size_t at = page.find("value=\""); at != std::string::npos; at = page.find("value=\"", at + 1)) {
        const std::size_t close = page.find('"', at + 7);
        // 7 is the length of the search text up to and including the opening quote. With
        // value="12" the two characters between the quotes are replaced and both quotes stay, so
        // the markup remains well formed.
        page.replace(at + 7, close - at - 7, "#?");
        ++values;
    }
    // Without this check the test would pass on a page where no value had been changed.
    ASSERT_GT(values, 0U);
    file.replace(begin, end - begin, page);

    const SetupXmlImportResult result = setupxml::importSetupXmlText(file);
    ASSERT_TRUE(result.setup);
    EXPECT_FALSE(result.report.empty());
    for (const SetupXmlReportEntry& entry : result.report.entries()) {
        EXPECT_EQ(entry.level, SetupXmlReport::Error);
        // rfind() from position 0 is a test for the beginning of the text. No other kind of
        // message may appear, so a broken value must not lead to complaints about the gauge or the
        // page.
        EXPECT_EQ(entry.text.toUtf8().rfind("Error serializing property '", 0), 0U) << entry.text.toUtf8();
        EXPECT_GT(entry.line, 0);
    }
    // A value that cannot be read costs that property alone: the gauges are still made, in the
    // same order.
    EXPECT_EQ(treeOf(*result.setup, 1), tree);
}
