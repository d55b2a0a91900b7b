// The notes document of STF files: its key tree, values and dates, its XML text, and what an
// open and the notes step of a save do with a stored document.
#include "logfiles/test_stffilefixture.h"

#include "logdata/vlx_labelformat.h"
#include "logfiles/vlx_stfnotes.h"

#include "storage_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using stftest::StfBuilder;
using vlx::NotesDocument;
using vlx::stf::File;

namespace {

// Path, display name and value attribute (or none) of every element in document order.
struct Element
{
    std::wstring path;
    std::wstring name;
    bool hasValue;
};

// Walks depth first and adds a parent before its children, which gives document order. Paths are
// built from element names alone, so siblings of one name share a path.
void collect(const kelm::DomComposite& parent, const std::wstring& prefix, std::vector<Element>& out)
{
    for (const auto& child : parent.children())
    {
        const kelm::DomElement* element = child->asElement();
        if (element == nullptr)
            continue;
        const std::wstring path = prefix.empty() ? element->name().ToStdWstring() : prefix + L"/" + element->name().ToStdWstring();
        bool hasValue = false;
        // The flag tells a missing attribute from one that is there but empty.
        element->attribute(L"value", &hasValue);
        out.push_back({path, element->attribute(L"name").ToStdWstring(), hasValue});
        // Takes one nested call per level, which suits the key tree. The test with 50000 nested
        // elements looks up values by path instead.
        collect(*element, path, out);
    }
}

std::vector<Element> elementsOf(const NotesDocument& notes)
{
    std::vector<Element> out;
    collect(notes.dom().document(), L"", out);
    return out;
}

} // namespace

TEST_F(StfFileTest, NewFileNotesHoldEveryKeyInOrderWithOnlyTheCreatedDate)
{
    File file;
    kelm::String xml;
    file.notesDocumentText(xml);
    EXPECT_TRUE(xml.StartsWith(L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"));

    // The text itself, read back, gives the tree.
    NotesDocument reread;
    ASSERT_TRUE(reread.parse(xml));
    const std::vector<Element> elements = elementsOf(file.notes());
    // The indices below are positions in document order, the root being 0, so a key added in the
    // middle moves the later ones and changes the total. A display name need not match its key:
    // created shows as Downloaded.
    ASSERT_EQ(elements.size(), 45u);
    EXPECT_EQ(elements[0].path, L"notes");
    EXPECT_EQ(elements[1].path, L"notes/main");
    EXPECT_EQ(elements[2].path, L"notes/main/dates");
    EXPECT_EQ(elements[2].name, L"Dates");
    EXPECT_EQ(elements[4].path, L"notes/main/dates/created");
    EXPECT_EQ(elements[4].name, L"Downloaded");
    EXPECT_EQ(elements[22].path, L"notes/main/weather/air_temp");
    EXPECT_EQ(elements[22].name, L"Air Temperature");
    EXPECT_EQ(elements[36].path, L"notes/main/logger/odometer_km");
    EXPECT_EQ(elements[36].name, L"Odometer [km]");
    EXPECT_EQ(elements.back().path, L"notes/main/user");
    for (const Element& element : elements)
        EXPECT_EQ(element.hasValue, element.path == L"notes/main/dates/created") << element.path;
    EXPECT_FALSE(file.notes().createdDate().isEmpty());
    EXPECT_EQ(elementsOf(reread).size(), elements.size());

    // Two spaces a level, no tabs.
    EXPECT_NE(xml.Find(L"\n  <main>"), wxNOT_FOUND);
    EXPECT_EQ(xml.Find(L"\t"), wxNOT_FOUND);
}

TEST(StfNotes, BuildKeepsStoredWeatherAttributesButResetsDisplayNames)
{
    NotesDocument notes;
    // parse() also completes the document with keys the text lacks. Stored attributes win over the
    // defaults, as unit F and the enum show, but the display name is set anew, Luft becoming Air
    // Temperature. The missing baro key gets its default unit.
    ASSERT_TRUE(notes.parse(LR"(<notes><main><weather>)"
                            LR"(<air_temp name="Luft" quantity="temperature" unit="F" value="70"/>)"
                            LR"(<conditions enum="Mine"/></weather></main></notes>)"));
    const kelm::DomElement* air = notes.dom().document().findPath(L"notes/main/weather/air_temp");
    ASSERT_NE(air, nullptr);
    EXPECT_EQ(air->attribute(L"unit"), kelm::String(L"F"));
    EXPECT_EQ(air->attribute(L"name"), kelm::String(L"Air Temperature"));
    EXPECT_EQ(notes.value(L"notes/main/weather/air_temp"), kelm::String(L"70"));
    EXPECT_EQ(notes.dom().document().findPath(L"notes/main/weather/conditions")->attribute(L"enum"),
              kelm::String(L"Mine"));
    EXPECT_EQ(notes.dom().document().findPath(L"notes/main/weather/baro")->attribute(L"unit"), kelm::String(L"kPa"));
}

TEST(StfNotes, ValuesOnlyOnPathsTheDocumentHas)
{
    NotesDocument notes;
    notes.build();
    // A refused setValue() must not leave part of a path behind, so the elements are counted
    // before and after.
    const std::size_t before = elementsOf(notes).size();
    EXPECT_FALSE(notes.setValue(L"notes/main/details/nowhere", L"x"));
    EXPECT_FALSE(notes.setValue(L"other", L"x"));
    EXPECT_EQ(elementsOf(notes).size(), before);
    EXPECT_TRUE(notes.setValue(L"notes/main/details/driver", L"Ann"));
    EXPECT_EQ(notes.value(L"notes/main/details/driver"), kelm::String(L"Ann"));
    EXPECT_EQ(notes.value(L"notes/main/details/nowhere"), kelm::String());

    // This is the largest unsigned 64-bit number, 2^64 - 1; passing through a signed type would
    // turn it into -1.
    notes.setTotalSamples(18446744073709551615ull);
    EXPECT_EQ(notes.value(L"notes/main/log/total_samples"), kelm::String(L"18446744073709551615"));
}

TEST(StfNotes, DatesReadDayFirstMonthFirstOrNumeric)
{
    NotesDocument notes;
    notes.build();
    struct Case
    {
        const wchar_t* text;
        bool readable;
    };
    // The first three texts name the same minute in the three forms that are read. Day and month
    // as numbers between slashes are refused, and so is an empty text.
    const Case cases[] = {
        {L"15 Mar 2024, 9:05", true},
        {L"March 15, 2024 9:05", true},
        {L"2024-03-15 09:05", true},
        {L"15/03/2024 9:05", false},
        {L"", false},
    };
    kelm::DateTime reference;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(kelm::String(c.text).ToStdString());
        // The same key is overwritten each time, so an unreadable text must give an empty date and
        // not the one read before.
        notes.setValue(L"notes/main/dates/logged", c.text);
        const kelm::DateTime date = notes.loggedDate();
        if (!c.readable)
        {
            EXPECT_TRUE(date.isEmpty());
            continue;
        }
        EXPECT_FALSE(date.isEmpty());
        // The first readable date becomes the reference for the later ones, so the test shows that
        // the forms agree with each other, not which moment they give.
        if (reference.isEmpty())
            reference = date;
        EXPECT_EQ(date, reference);
    }
    EXPECT_TRUE(notes.dateValue(L"notes/main/dates/missing").isEmpty());
}

TEST(StfNotes, ParseRefusesTextThatIsNoNotesDocument)
{
    for (const wchar_t* text : {L"", L"<notes>", L"<notes><other/></notes>", L"not xml at all", L"<a></b>"})
    {
        NotesDocument notes;
        // Building first gives the document content to lose: a failed parse() must leave it empty
        // and not built, with no old keys remaining. The third text is well-formed XML and is
        // refused all the same, having no main element under notes.
        notes.build();
        EXPECT_FALSE(notes.parse(text)) << kelm::String(text).ToStdString();
        EXPECT_FALSE(notes.isBuilt());
        EXPECT_TRUE(elementsOf(notes).empty());
    }
}

TEST(StfNotes, EquipmentDisplayNames)
{
    struct Case
    {
        std::uint16_t code;
        const wchar_t* text;
    };
    // Codes without a name give an empty text, and they also occur between named ones: 27 lies
    // between 26 and 33. Two codes may share a name, as 23 and 26 do.
    const Case cases[] = {{0, L""},       {27, L""},        {34, L""},          {23, L"WN95"}, {26, L"WN95"},
                          {1, L"ZQ05 logger"}, {8, L"Benchrecorder"}, {12, L"ZQ11-L7"}, {25, L"ZQ9"},
                          {33, L"FQN logger"}, {65535, L""}};
    for (const Case& c : cases)
        EXPECT_EQ(vlx::equipmentDisplayName(c.code), kelm::String(c.text)) << c.code;
}

TEST_F(StfFileTest, StoredNotesSurviveAnOpenAndTheNotesStepOfASave)
{
    StfBuilder builder;
    builder.setRunTime(2000);
    builder.setNotes("plain text",
                     R"(<?xml version="1.0"?><notes><main><user><lap_count value="12"/></user>)"
                     R"(<details><driver value="Ann"/></details></main></notes>)");
    File& file = openBuilt(builder);
    EXPECT_EQ(file.notesText(), kelm::String(L"plain text"));
    EXPECT_EQ(file.notes().value(L"notes/main/user/lap_count"), kelm::String(L"12"));
    EXPECT_EQ(file.notes().value(L"notes/main/details/driver"), kelm::String(L"Ann"));
    // The stored document has neither the logger type nor the run time; the load adds them beside
    // the stored values it keeps.
    EXPECT_EQ(file.notes().value(L"notes/main/logger/type"), kelm::String(L"ZQ9"));
    EXPECT_FALSE(file.notes().value(L"notes/main/log/run_time").empty());

    // An empty text removes the value instead of storing an empty one, which the null handle below
    // shows.
    file.setNotesText(kelm::String());
    file.writeNotes();
    OB5_Item notes = OB5_getItem(OB5_getRoot(file.sessionHandle()), TID_NOTES, 0);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(OB5_valueHandle(notes, VID_LONG_VARSTR), nullptr);
    // The two kinds of notes are nested: the plain text belongs to the TID_NOTES item under the
    // root, the XML document to a TID_NOTES item within that one.
    OB5_Item document = OB5_getItem(notes, TID_NOTES, 0);
    NotesDocument stored;
    ASSERT_TRUE(stored.parse(Obsidia5::getUtf8String(document, VID_LONG_VARSTR)));
    EXPECT_EQ(stored.value(L"notes/main/user/lap_count"), kelm::String(L"12"));
    EXPECT_FALSE(stored.value(L"notes/main/dates/modified").empty());
}

TEST_F(StfFileTest, UnreadableStoredNotesGiveACompleteDocumentWithTheSummary)
{
    StfBuilder builder;
    builder.setRunTime(2000);
    // The elements are left unclosed, so the text is refused and a complete document takes its
    // place. It has just the three values the load fills in; the created date stays unset, unlike
    // in a new File.
    builder.setNotes("", "<notes><main>");
    File& file = openBuilt(builder);
    const std::vector<Element> elements = elementsOf(file.notes());
    EXPECT_EQ(elements.size(), 45u);
    for (const Element& element : elements)
    {
        const bool summary = element.path == L"notes/main/log/run_time" || element.path == L"notes/main/log/total_samples" ||
                             element.path == L"notes/main/logger/type";
        EXPECT_EQ(element.hasValue, summary) << element.path;
    }
}

TEST_F(StfFileTest, NotesDocumentTextIsReplacedOnlyByANotesDocument)
{
    File file;
    file.notes().setValue(L"notes/main/details/car", L"Blue");
    // NotesDocument::parse() empties its document when it refuses a text, but a File has to keep
    // the old one, so Blue must still be there.
    file.setNotesDocumentText(L"<other/>");
    EXPECT_EQ(file.notes().value(L"notes/main/details/car"), kelm::String(L"Blue"));
    file.setNotesDocumentText(L"<notes><main><details><car value=\"Red\"/></details></main></notes>");
    EXPECT_EQ(file.notes().value(L"notes/main/details/car"), kelm::String(L"Red"));
    EXPECT_EQ(elementsOf(file.notes()).size(), 45u);
}

TEST(StfNotes, XmlTextReadsBackAsWrittenEvenWithTextBetweenElements)
{
    for (const wchar_t* stored : {L"<notes><main><details>g<driver value=\"Ann\"/></details></main></notes>",
                                  L"<notes>\n  <main>  <user> two  words <x a=\"&amp;\"/></user></main></notes>"})
    {
        NotesDocument notes;
        ASSERT_TRUE(notes.parse(stored));
        // The result is not compared with the stored text, whose layout may change. What counts is
        // that the written form is stable: white space must not grow from one save to the next,
        // and the & in the attribute has to be escaped again or the second parse would fail.
        const kelm::String first = notes.toXml();
        NotesDocument again;
        ASSERT_TRUE(again.parse(first));
        EXPECT_EQ(again.toXml(), first) << kelm::String(stored).ToStdString();
    }
}

TEST_F(StfFileTest, SummaryNamesTheLoggerTypeAndCountsTheBoundSamples)
{
    struct Case
    {
        const char* what;
        std::uint16_t kind;
        bool ecuLog;
        bool csvImport;
        const wchar_t* type;
        const wchar_t* name;   // the identity's name when the type takes it
    };
    // The ECU flag is asked before the import flag, and the kind decides when neither is set. The
    // identity item is stored in each case, so the empty names show that an ordinary logger does
    // not take its name or version from it.
    const Case cases[] = {
        {"ECU log", EQUIP_ZQ9, true, false, L"HVT", L"Motor"},
        {"imported data", EQUIP_ZQ7, false, true, L"Imported Data", L"Motor"},
        {"ECU log before import", EQUIP_ZQ7, true, true, L"HVT", L"Motor"},
        {"ordinary logger of kind 25", EQUIP_ZQ9, false, false, L"ZQ9", L""},
        {"ordinary logger", EQUIP_ZQ8, false, false, L"ZQ8", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StfBuilder builder(c.kind);
        builder.setRunTime(1500);
        if (c.ecuLog)
            StfBuilder::set<std::uint8_t>(builder.sessionItem(), VID_IS_ECU_LOG, 1);
        if (c.csvImport)
            StfBuilder::set<std::uint8_t>(builder.sessionItem(), VID_IS_CSV_IMPORT, 1);
        OB5_Item ecu = StfBuilder::append(builder.sessionItem(), TID_ECU_NAME);
        StfBuilder::setText(ecu, VID_LONG_VARSTR, R"({"Name":"Motor","ProjectVersion":"2.4"})");
        // Two-byte samples: 5 and 3 whole ones; a source without data counts none.
        for (const char* name : {"A", "B", "C"})
            builder.addSource(name, 7, -1, TID_SOURCE, nullptr);
        // Ten bytes make 5 samples; seven make 3, and the byte left over does not count. With none
        // for C the total is 8.
        builder.addData("A", std::vector<std::uint8_t>(10, 1));
        builder.addData("B", std::vector<std::uint8_t>(7, 1));
        File& file = openBuilt(builder);
        EXPECT_EQ(file.notes().value(L"notes/main/logger/type"), kelm::String(c.type));
        EXPECT_EQ(file.notes().loggerName(), kelm::String(c.name));
        EXPECT_EQ(file.notes().loggerVersion().empty(), std::wstring(c.name).empty());
        EXPECT_EQ(file.notes().value(L"notes/main/log/total_samples"), kelm::String(L"8"));
        EXPECT_EQ(file.notes().value(L"notes/main/log/run_time"), vlx::timeSpanText(1500000000, -1));
    }
}

TEST_F(StfFileTest, DeepUserElementsNeitherBreakAnOpenNorTheNotesStep)
{
    std::string open;
    std::string close;
    // Reading, writing or freeing this tree with one nested call per level would go 50000 calls
    // deep and could exhaust the stack.
    for (int i = 0; i < 50000; ++i)
    {
        open += "<a>";
        close += "</a>";
    }
    StfBuilder builder;
    builder.setRunTime(1000);
    builder.setNotes("", "<notes><main><details><car value=\"Red\"/></details><user>" + open + close +
                             "</user></main></notes>");
    bool loaded = false;
    File& file = openBuilt(builder, &loaded);
    ASSERT_TRUE(loaded);
    // Kept or dropped as a whole: the document is complete either way and the save's notes
    // text reads back.
    EXPECT_EQ(file.notes().value(L"notes/main/logger/type"), kelm::String(L"ZQ9"));
    file.writeNotes();
    OB5_Item notes = OB5_getItem(OB5_getRoot(file.sessionHandle()), TID_NOTES, 0);
    NotesDocument stored;
    EXPECT_TRUE(stored.parse(Obsidia5::getUtf8String(OB5_getItem(notes, TID_NOTES, 0), VID_LONG_VARSTR)));
}
