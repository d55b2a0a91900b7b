// The identifier tables and the built-in help document held to the designer's rules: the
// counts, the white space six identifiers end in, like names in different groups, look-ups by
// text, a "help.xml" beside the program, broken help texts, and entries given to windows.
#include "helpids_tables.h"

#include "setup_resources.h"

#include "base/kelm_exception.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "xml/kelm_dom.h"
#include "xml/kelm_helpid.h"

#include "testsupport.h"
#include "testsupport_kelm.h"

#include <wx/button.h>
#include <wx/frame.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using app::helpIds;
using kelm::HelpIdData;
using kelm::HelpIdRegistry;
using kelm::String;

namespace {

// One member of the tables: where the list puts it and the handle the tables hold for it.
struct Row
{
    std::string table;   // the enclosing tables' names joined by "/"; empty for the root handle
    std::string member;
    std::string identifier;
    // Points at the entry itself, so tests can tell by address whether two members or a look-up
    // reach the same entry.
    const HelpIdData* handle = nullptr;
};

// The list walked over the tables it builds. Each table block binds "table" to its own record
// through the enclosing one, so every row reads the very member the tables hold.
const std::vector<Row>& tableRows()
{
    // Built on the first call and kept for the rest of the run, so references and iterators taken
    // from the result stay valid across tests.
    static const std::vector<Row> rows = [] {
        std::vector<Row> out;
        std::vector<std::string> path;
        // Reads the path as it stands at the moment of the call: with "vlx" and "myk" open it
        // gives "vlx/myk", and with nothing open it gives the empty text that marks a root handle.
        const auto joined = [&path] {
            std::string text;
            for (const std::string& name : path)
                text += (text.empty() ? "" : "/") + name;
            return text;
        };
        // The macros below look up the name "table", so this root binding must carry exactly that
        // name. Rows outside any block resolve to it, rows inside a block to the block's own
        // binding.
        const app::HelpIdTables& table = helpIds();
// The member name is turned into text, while the identifier is taken as the string the list gives.
// That keeps the two independent, so a later test can hold one against the other.
#define HELPIDS_ID(member, identifier) out.push_back({joined(), #member, identifier, table.member});
// Two scopes are opened because a declaration such as "const auto& table = table.name" would refer
// to itself. The outer scope saves the current record as "enclosing", the inner one then binds
// "table" anew from it. The name is pushed before any row of the block runs, so joined() already
// includes it.
#define HELPIDS_TABLE(name)                                                                                        \
    {                                                                                                              \
        const auto& enclosing = table;                                                                             \
        path.push_back(#name);                                                                                     \
        {                                                                                                          \
            const auto& table = enclosing.name;
// Closes the inner scope, takes the name off the path, then closes the outer scope, after which
// "table" means the enclosing record again. Each opened block needs its matching end: the braces
// would not balance without it, and the path would keep a name too many.
#define HELPIDS_END(name)                                                                                          \
    }                                                                                                              \
    path.pop_back();                                                                                               \
    }
#include "helpids_list.inc"
#undef HELPIDS_ID
#undef HELPIDS_TABLE
#undef HELPIDS_END
        return out;
    }();
    return rows;
}

// Without a slash find() gives npos and substr() returns the whole text, so "gauge" stays "gauge"
// and "gauge/Arc" also becomes "gauge".
std::string topLevelOf(const std::string& table)
{
    return table.substr(0, table.find('/'));
}

// Returns a copy whose length comes from the span, so the bytes need no terminating zero and tests
// may cut the text freely.
std::string builtInDocument()
{
    const std::span<const std::uint8_t> bytes = setup_resources::find("help-default.xml");
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A view, not a copy: the string passed in must outlive the use of the span. Within a single call
// expression, as in loadAsAtStartUp, it does.
std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Start-up's load: the given document, or a "help.xml" written into the program folder in its
// place when one is given.
void loadAsAtStartUp(const std::string& builtIn, HelpIdRegistry& registry, const std::string* helpXml = nullptr)
{
    const testsupport::TempDir programFolder;
    // The file has to be in place before the load below looks into the folder. With a null pointer
    // nothing is written, and the load has the built-in document alone.
    if (helpXml != nullptr)
        testsupport::writeFile(programFolder / "help.xml", *helpXml);
    kelm::loadHelpTexts(bytesOf(builtIn), String(programFolder.path().wstring()), registry);
}

// ---- The tables ----

TEST(HelpIdRulesTables, CountsOfIdentifiersGroupsAndTopLevelTables)
{
    const std::vector<Row>& rows = tableRows();
    // Fatal on purpose, since front() on an empty vector is undefined.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().identifier, "ComApplication");
    EXPECT_EQ(rows.front().handle, helpIds().ComApplication);

    std::size_t rootHandles = 0;
    std::set<std::string> groups;
    std::set<std::string> topLevel;
    std::set<std::string> identifiers;
    std::set<const HelpIdData*> handles;
    for (const Row& row : rows) {
        identifiers.insert(row.identifier);
        handles.insert(row.handle);
        // The root handle has no group. Without the early continue its empty path would be counted
        // as one more group and one more top-level table.
        if (row.table.empty()) {
            ++rootHandles;
            continue;
        }
        groups.insert(row.table);
        topLevel.insert(topLevelOf(row.table));
    }
    EXPECT_EQ(rootHandles, 1u);
    // The 1376 members inside tables and the single root handle are kept apart here, matching
    // rootHandles above.
    EXPECT_EQ(rows.size(), 1376u + 1u);
    // A table enters this set through its own handles, so one that merely encloses others, such as
    // "vlx/myk", is not among the 168.
    EXPECT_EQ(groups.size(), 168u);
    // Here an enclosing table does count, by way of its nested rows: "vlx" has no handle of its
    // own but is the first part of "vlx/myk/CalculateScalarDialog".
    EXPECT_EQ(topLevel.size(), 138u);
    // No identifier is listed twice, and no two members share an entry.
    EXPECT_EQ(identifiers.size(), rows.size());
    EXPECT_EQ(handles.size(), rows.size());
    // Needed beside the size check, because one null handle would pass there as one more distinct
    // value.
    EXPECT_EQ(handles.count(nullptr), 0u);
}

// Every member is its group followed by its name, plus the white space six identifiers keep
// and their member names leave out; its handle is the registry's entry of that text.
TEST(HelpIdRulesTables, EveryMemberIsTheEntryOfItsGroupAndName)
{
    std::vector<std::string> endingInWhiteSpace;
    for (const Row& row : tableRows()) {
        // A root handle has no group, so its name stands alone without a leading slash.
        const std::string named = row.table.empty() ? row.member : row.table + "/" + row.member;
        // Stops the test on a mismatch: the substr() below throws when the identifier is shorter
        // than the expected name, and the rest would mean nothing.
        ASSERT_TRUE(row.identifier.starts_with(named)) << row.identifier;
        // What the identifier has beyond its name: for "LEDRuleDialog/ledMask    " the four
        // spaces, for most members an empty text, which passes the next check as well.
        const std::string rest = row.identifier.substr(named.size());
        EXPECT_EQ(rest.find_first_not_of(" \t"), std::string::npos) << row.identifier;
        if (!rest.empty())
            endingInWhiteSpace.push_back(row.identifier);
        EXPECT_EQ(row.handle->id, row.identifier);
        // Compares addresses, so a look-up that returned an equal copy of the entry would fail.
        EXPECT_EQ(&kelm::helpEntryForId(row.identifier), row.handle) << row.identifier;
    }
    // Given in the order of the list, which the comparison of the two vectors checks along with
    // the texts.
    const std::vector<std::string> expected = {
        "AppMainFrame/main\t",
        "GraphicBitmapPanel/filenameLabel ",
        "GraphicBitmapPanel/resolutionLabel ",
        "GraphicBitmapPanel/sizeLabel ",
        "GraphicBitmapPanel/mergeButton ",
        "LEDRuleDialog/ledMask    ",
    };
    EXPECT_EQ(endingInWhiteSpace, expected);
}

// Groups are met in ASCII order of their texts: the top-level tables in the list's order, a
// table's own handles before its nested tables, nested tables in ASCII order of their names
// ("gauge/bit/" after "gauge/Warning/", "gaugeClass/" after them all), no group split in two.
TEST(HelpIdRulesTables, GroupsFollowOneAnotherInAsciiOrder)
{
    // Starts empty, so the first group is compared with "/" alone, which sorts before any letter.
    std::string previous;
    for (const Row& row : tableRows()) {
        // Rows of the group just seen are skipped. The root handle is skipped without touching
        // "previous".
        if (row.table.empty() || row.table == previous)
            continue;
        // The slash (0x2F) sorts before letters and digits, which puts all of "gauge/..." ahead of
        // "gaugeClass/"; capitals sort before small letters, which puts "Warning" ahead of "bit".
        // Because the order is strict, a group that came back after another one would also fail
        // here.
        EXPECT_LT(previous + "/", row.table + "/") << "after " << previous;
        previous = row.table;
    }
}

TEST(HelpIdRulesTables, TablesHoldTheirOwnHandlesThenTheirNestedTables)
{
    struct Case
    {
        std::string table;
        // Handles directly in the table; those of nested tables are not included, so "vlx" has 0.
        std::size_t ownHandles;
        // Direct children only, in list order: "vlx" names "myk" but not the tables inside "myk".
        std::vector<std::string> nested;
    } cases[] = {
        {"AppMainFrame", 1, {}},
        {"CanReceiveTab", 26, {"addressMask", "messageLayout", "vivurM800"}},
        {"CanReceiveTab/addressMask", 4, {}},
        {"CanReceiveTab/messageLayout", 4, {}},
        {"CanReceiveTab/vivurM800", 6, {}},
        {"CanSignalsModel", 18, {}},
        {"ChannelFilter", 0, {"ParamsForm", "PickerDialog"}},
        {"GraphicBitmapPanel", 19, {}},
        {"LEDRuleDialog", 11, {}},
        {"MYK",
         0,
         {"CanFrameModel", "CanSignalsModel", "ImportDbcDialog", "ImportDbcMessageDialog", "SensorLibraryModel"}},
        {"MYK/CanSignalsModel", 14, {}},
        {"MathEditor", 20, {}},
        {"MathsEditor", 2, {}},
        {"PropertyForm", 1, {}},
        {"actions", 63, {"context"}},
        {"actions/context", 5, {}},
        {"filter", 13, {"FilterType"}},
        {"filter/FilterType", 11, {}},
        {"gauge",
         99,
         {"AnimationGauge", "Arc", "FileExplorerGauge", "Graph", "Limiter", "Menu", "Needle", "Shape", "TextMessage",
          "Warning", "bit"}},
        {"gauge/FileExplorerGauge", 15, {}},
        {"gauge/Needle", 9, {}},
        {"gaugeClass", 27, {}},
        {"myk", 0, {"PropertyForm"}},
        {"myk/PropertyForm", 2, {}},
        {"screen", 15, {}},
        {"vlx", 0, {"FunctionTableModel", "LogMapBuilderOptions", "myk"}},
        {"vlx/myk",
         0,
         {"CalculateScalarDialog", "FunctionTableEditorPanel", "ScalingEditorPageFunction", "ScalingEditorPageLinear",
          "ScalingEditorPageMath", "ScalingEditorPageSensorLibrary", "ScalingEditorPageText", "SensorLibraryPanel"}},
        {"vlx/myk/CalculateScalarDialog", 9, {}},
    };
    for (const Case& c : cases) {
        std::size_t own = 0;
        std::vector<std::string> nested;
        bool nestedSeen = false;
        // With the slash, "gaugeClass" does not pass for a table nested in "gauge".
        const std::string prefix = c.table + "/";
        for (const Row& row : tableRows()) {
            if (row.table == c.table) {
                ++own;
                // Once a nested table has begun, a further handle of the table itself breaks the
                // order.
                EXPECT_FALSE(nestedSeen) << row.identifier << " comes after a nested table";
            } else if (row.table.starts_with(prefix)) {
                nestedSeen = true;
                // Finds the end of the child's name. For "vlx" and the row table
                // "vlx/myk/CalculateScalarDialog" the prefix has 4 characters and the next slash
                // is at 7, so the child is the 3 characters "myk". For a direct child there is no
                // further slash; npos minus the prefix length is still far beyond the text, and
                // substr() stops at its end.
                const std::size_t end = row.table.find('/', prefix.size());
                const std::string child = row.table.substr(prefix.size(), end - prefix.size());
                // Rows of one child follow one another, so comparing with the last name is enough
                // to list it once. A child split in two would be listed twice and fail the
                // comparison below.
                if (nested.empty() || nested.back() != child)
                    nested.push_back(child);
            }
        }
        EXPECT_EQ(own, c.ownHandles) << c.table;
        EXPECT_EQ(nested, c.nested) << c.table;
    }
}

// Pairs members whose names or groups look alike, differing by an outer table, by case or by one
// letter, and checks that both the entries and their texts are distinct.
TEST(HelpIdRulesTables, LikeNamesInDifferentGroupsAreDifferentEntries)
{
    const app::HelpIdTables& ids = helpIds();
    struct Case
    {
        const HelpIdData* one;
        const HelpIdData* other;
        std::string_view oneId;
        std::string_view otherId;
    } cases[] = {
        {ids.CalculateScalarDialog.ok, ids.vlx.myk.CalculateScalarDialog.ok, "CalculateScalarDialog/ok",
         "vlx/myk/CalculateScalarDialog/ok"},
        {ids.FunctionTableModel.Input, ids.vlx.FunctionTableModel.Input, "FunctionTableModel/Input",
         "vlx/FunctionTableModel/Input"},
        {ids.CanSignalsModel.StartBit, ids.MYK.CanSignalsModel.StartBit, "CanSignalsModel/StartBit",
         "MYK/CanSignalsModel/StartBit"},
        {ids.PropertyForm.noPropertiesLabel, ids.myk.PropertyForm.noPropertiesLabel, "PropertyForm/noPropertiesLabel",
         "myk/PropertyForm/noPropertiesLabel"},
        {ids.ScreenEditor.ZoomFit, ids.ZoomControls.ZoomFit, "ScreenEditor/ZoomFit", "ZoomControls/ZoomFit"},
        {ids.gauge.Needle.startAngle, ids.gauge.Arc.startAngle, "gauge/Needle/startAngle", "gauge/Arc/startAngle"},
        {ids.gaugeClass.FileExplorerGauge, ids.gauge.FileExplorerGauge.caption, "gaugeClass/FileExplorerGauge",
         "gauge/FileExplorerGauge/caption"},
        {ids.ChannelEditorPageMath.code, ids.MathsEditor.code, "ChannelEditorPageMath/code", "MathsEditor/code"},
    };
    for (const Case& c : cases) {
        // The addresses are compared first: two members sharing an entry would share its texts,
        // and loading a title for one would change the other.
        EXPECT_NE(c.one, c.other) << c.oneId;
        EXPECT_EQ(c.one->id, c.oneId);
        EXPECT_EQ(c.other->id, c.otherId);
    }

    // "MathEditor/" and "MathsEditor/" are two tables that share no entry.
    std::set<const HelpIdData*> mathEditor;
    std::set<const HelpIdData*> mathsEditor;
    for (const Row& row : tableRows()) {
        if (row.table == "MathEditor")
            mathEditor.insert(row.handle);
        else if (row.table == "MathsEditor")
            mathsEditor.insert(row.handle);
    }
    // The sets hold addresses, so these sizes also show that no two members within a table share
    // an entry.
    EXPECT_EQ(mathEditor.size(), 20u);
    EXPECT_EQ(mathsEditor.size(), 2u);
    for (const HelpIdData* entry : mathsEditor)
        EXPECT_EQ(mathEditor.count(entry), 0u) << entry->id;
    EXPECT_EQ(ids.MathEditor.ok->id, "MathEditor/ok");
}

TEST(HelpIdRulesTables, WhiteSpaceIsPartOfSixIdentifiers)
{
    const app::HelpIdTables& ids = helpIds();
    struct Case
    {
        const HelpIdData* entry;
        std::string_view text;
        // Counted apart from the text, as a second hold on the blanks: 17 characters and a tab
        // give 18 for the first case, 21 characters and four spaces give 25 for the last.
        std::size_t length;
    } cases[] = {
        {ids.AppMainFrame.main, "AppMainFrame/main\t", 18},
        {ids.GraphicBitmapPanel.filenameLabel, "GraphicBitmapPanel/filenameLabel ", 33},
        {ids.GraphicBitmapPanel.resolutionLabel, "GraphicBitmapPanel/resolutionLabel ", 35},
        {ids.GraphicBitmapPanel.sizeLabel, "GraphicBitmapPanel/sizeLabel ", 29},
        {ids.GraphicBitmapPanel.mergeButton, "GraphicBitmapPanel/mergeButton ", 31},
        {ids.LEDRuleDialog.ledMask, "LEDRuleDialog/ledMask    ", 25},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.entry->id, c.text);
        // Still fails if a trailing blank were lost in both the list and the text above, where the
        // comparison of the texts would pass.
        EXPECT_EQ(c.entry->id.size(), c.length) << c.text;
        EXPECT_EQ(&kelm::helpEntryForId(c.text), c.entry) << c.text;
    }
    // Their neighbours without white space stay plain.
    EXPECT_EQ(ids.GraphicBitmapPanel.filename->id, "GraphicBitmapPanel/filename");
    EXPECT_EQ(ids.LEDRuleDialog.ledMaskWarning->id, "LEDRuleDialog/ledMaskWarning");
}

// The cases cover each depth the cases can have, from "ComApplication" with no slash to
// "vlx/myk/ScalingEditorPageMath/mathsEditor" with three, and compare addresses rather than texts.
TEST(HelpIdRulesTables, LookUpsByTextReachTheTablesEntries)
{
    const app::HelpIdTables& ids = helpIds();
    struct Case
    {
        std::string_view text;
        const HelpIdData* entry;
    } cases[] = {
        {"ComApplication", ids.ComApplication},
        {"screen/name", ids.screen.name},
        {"CanPortPanel/baudrateSelector", ids.CanPortPanel.baudrateSelector},
        {"CanReceiveTab/vivurM800/idEdit", ids.CanReceiveTab.vivurM800.idEdit},
        {"ChannelFilter/PickerDialog/cancel", ids.ChannelFilter.PickerDialog.cancel},
        {"MYK/CanFrameModel/Id", ids.MYK.CanFrameModel.Id},
        {"actions/fileSave", ids.actions.fileSave},
        {"actions/context/pasteSensor", ids.actions.context.pasteSensor},
        {"filter/FilterType/Timeout", ids.filter.FilterType.Timeout},
        {"gauge/bit/items", ids.gauge.bit.items},
        {"gaugeClass/Warning", ids.gaugeClass.Warning},
        {"vlx/myk/ScalingEditorPageMath/mathsEditor", ids.vlx.myk.ScalingEditorPageMath.mathsEditor},
        {"vlx/myk/SensorLibraryPanel/nameEdit", ids.vlx.myk.SensorLibraryPanel.nameEdit},
    };
    for (const Case& c : cases)
        EXPECT_EQ(&kelm::helpEntryForId(c.text), c.entry) << c.text;
}

// ---- The built-in help document ----

// The items as the help reader parses them, each id with the number of items carrying it and
// the names of the elements found inside items.
struct DocumentItems
{
    std::map<std::string, int> counts;
    std::set<std::wstring> elementNames;
    // Counts repeated ids too, so it can be larger than the number of keys in "counts".
    std::size_t items = 0;
};

// Parses into a scratch registry, which leaves the shared one untouched. The result holds copies
// of the names and ids, so it does not depend on the parser, which ends with this function.
DocumentItems itemsOf(const std::string& document)
{
    HelpIdRegistry scratch;
    kelm::HelpXmlParser parser(scratch, String::fromUtf8(document));
    parser.parse();
    DocumentItems out;
    // Without the root element the result stays empty, and the caller's counts fail instead of a
    // null pointer being followed.
    const kelm::DomElement* resources = parser.document().findChildElement(L"resources");
    if (resources == nullptr)
        return out;
    for (const auto& node : resources->children()) {
        // Nodes that are not elements, such as the line breaks between items, give null and are
        // passed over.
        const kelm::DomElement* item = node->asElement();
        if (item == nullptr || item->name() != L"item")
            continue;
        ++out.items;
        // A new id starts at zero, so an item given twice shows as 2 and can be told from a
        // missing one.
        ++out.counts[item->attribute(L"id").toUtf8()];
        for (const auto& child : item->children())
            if (const kelm::DomElement* element = child->asElement())
                out.elementNames.insert(element->name().ToStdWstring());
    }
    return out;
}

// Checks both directions, from the tables to the document and back, and then the total. Either
// direction alone would let surplus or missing items through.
TEST(HelpIdRulesDocument, HoldsOneItemForEveryIdentifierAndNoOther)
{
    const DocumentItems document = itemsOf(builtInDocument());
    for (const Row& row : tableRows()) {
        const auto found = document.counts.find(row.identifier);
        // The end iterator is tested first, so "second" is read just for ids that were found; the
        // message does the same and prints 0 otherwise.
        EXPECT_TRUE(found != document.counts.end() && found->second == 1)
            << row.identifier << ": " << (found == document.counts.end() ? 0 : found->second) << " items";
    }
    // Gathered into a set for the reverse direction, where each id of the document is looked up
    // among the listed ones.
    std::set<std::string> listed;
    for (const Row& row : tableRows())
        listed.insert(row.identifier);
    for (const auto& [id, count] : document.counts)
        EXPECT_EQ(listed.count(id), 1u) << "an item of no table: \"" << id << "\"";
    EXPECT_EQ(document.items, 1376u + 1u);

    // Items carry a title, a tip and a status at most: no help text and no context number.
    for (const std::wstring& name : document.elementNames)
        EXPECT_TRUE(name == L"title" || name == L"tip" || name == L"status") << String(name).toUtf8();
    // A registry of its own, because the shared one may already hold entries added by other tests,
    // such as the unknown item of "help.xml" further down, and its size would then not be the
    // document's.
    HelpIdRegistry registry;
    loadAsAtStartUp(builtInDocument(), registry);
    EXPECT_EQ(registry.size(), 1376u + 1u);
    for (const auto& [id, entry] : registry) {
        EXPECT_TRUE(entry.help.empty()) << id;
        // The value expected of an entry whose item gives no context number.
        EXPECT_EQ(entry.context, -1) << id;
    }
}

TEST(HelpIdRulesDocument, TellingRowsCarryTheirTextsIntoTheTablesEntries)
{
    // The handles in the tables point at entries of the shared registry, so the document has to be
    // loaded there for its texts to show through them.
    loadAsAtStartUp(builtInDocument(), HelpIdRegistry::instance());
    const app::HelpIdTables& ids = helpIds();
    struct Case
    {
        const HelpIdData* entry;
        const wchar_t* title;
        const wchar_t* tip;
        const wchar_t* status;
    } cases[] = {
        {ids.screen.name, L"Name", L"The name of the screen.", L""},
        {ids.gauge.Needle.startAngle, L"Start Degrees", L"Start angle of the needle, in degrees.", L""},
        {ids.gauge.Limiter.lightCount, L"Light Count", L"The number of lights to draw.", L""},
        {ids.CanPortPanel.dataBitrateWarning, L"", L"CAN Data Bit Rate must match or exceed the CAN Bit Rate.", L""},
        {ids.MYK.CanFrameModel.Id, L"", L"The message address (Arbitration ID) for the CAN message.", L""},
        {ids.actions.setupCheck, L"Setup Check", L"", L"Display the Setup Check view"},
        {ids.actions.hexCanIDs, L"Hexadecimal CAN IDs", L"", L"Display CAN IDs in hexadecimal format"},
        {ids.alarmTriggerEditor.grid, L"", L"", L""},
    };
    // All three texts are checked in each case, so an empty literal is an expectation too: a title
    // that landed in the tip would fail.
    for (const Case& c : cases) {
        EXPECT_EQ(c.entry->title, c.title) << c.entry->id;
        EXPECT_EQ(c.entry->tip, c.tip) << c.entry->id;
        EXPECT_EQ(c.entry->status, c.status) << c.entry->id;
    }
}

// Texts near a listed identifier that neither the tables nor the built-in document hold: the
// six without (or with other) white space, another case, a member of the like-named group.
TEST(HelpIdRulesDocument, TextsInNeitherTablesNorFileAreNotFound)
{
    // Loaded first, so that a text not found is absent from the document as well and not merely
    // from the tables.
    loadAsAtStartUp(builtInDocument(), HelpIdRegistry::instance());
    // The look-up must match exactly: one space in place of four, a space in place of a tab, or
    // "ID" for "Id" is another text. "MathEditor/code" is a miss although "MathsEditor/code" is
    // listed.
    for (const std::string_view text : {
             "AppMainFrame/main",
             "AppMainFrame/main ",
             "GraphicBitmapPanel/filenameLabel",
             "GraphicBitmapPanel/resolutionLabel",
             "GraphicBitmapPanel/sizeLabel",
             "GraphicBitmapPanel/mergeButton",
             "LEDRuleDialog/ledMask",
             "LEDRuleDialog/ledMask ",
             "LEDRuleDialog/ledMask\t",
             "myk/CanFrameModel/Id",
             "MYK/CanFrameModel/ID",
             "gauge/needle/startAngle",
             "MathEditor/code",
             "MathsEditor/name",
             "vlx/CalculateScalarDialog/ok",
             "comApplication",
         }) {
        // The look-up is made again for the message below, so this also shows that a failed
        // look-up leaves no entry behind; otherwise the second one would succeed.
        EXPECT_THROW(kelm::helpEntryForId(text), kelm::HelpIdNotFoundException) << text;
        EXPECT_EQ(testsupport::thrownMessage([&] { kelm::helpEntryForId(text); }),
                  String(L"Help ID not found: " + String::fromUtf8(text.data(), text.size())))
            << text;
    }
}

// An item of "help.xml" whose identifier no table holds becomes an entry of its own, which a
// look-up by text reaches and no member does.
TEST(HelpIdRulesDocument, AHelpXmlItemOfNoTableIsReachedByTextOnly)
{
    // Entries never go, so a repeated run names another identifier.
    static int runs = 0;
    const std::string unknown = "RulesCheckPanel/onlyInHelpXml" + std::to_string(++runs);
    // Establishes that the entry is not there beforehand, so that finding it later is the work of
    // the load.
    EXPECT_THROW(kelm::helpEntryForId(unknown), kelm::HelpIdNotFoundException);

    const std::string helpXml = "<resources>\n"
                                "  <item id=\"" + unknown + "\"><title>Only Here</title>"
                                "<tip>From the program folder</tip></item>\n"
                                "</resources>\n";
    // The look-up by text takes no registry, so the item has to go into the shared one to be
    // reached.
    loadAsAtStartUp(builtInDocument(), HelpIdRegistry::instance(), &helpXml);

    const HelpIdData& entry = kelm::helpEntryForId(unknown);
    EXPECT_EQ(entry.title, L"Only Here");
    EXPECT_EQ(entry.tip, L"From the program folder");
    // Addresses again: the new entry must not be one that a member already holds.
    for (const Row& row : tableRows())
        ASSERT_NE(row.handle, &entry) << row.identifier;
}

// The document writes the white space of the six identifiers so that the reader keeps it; a
// "help.xml" naming one without its white space names another entry.
TEST(HelpIdRulesDocument, WhiteSpaceOfTheSixSurvivesTheDocument)
{
    HelpIdRegistry registry;
    loadAsAtStartUp(builtInDocument(), registry);
    for (const Row& row : tableRows()) {
        // One past the last character that is not blank. For "AppMainFrame/main\t" that character
        // is at 16, so end is 17 against a size of 18; where the two are equal the identifier has
        // no blanks at its end and is skipped.
        const std::size_t end = row.identifier.find_last_not_of(" \t") + 1;
        if (end == row.identifier.size())
            continue;
        EXPECT_NE(registry.find(row.identifier), nullptr) << row.identifier;
        // An entry under the shortened text would mean that the reader had trimmed the attribute.
        EXPECT_EQ(registry.find(row.identifier.substr(0, end)), nullptr) << row.identifier;
    }

    // The second item writes its four spaces as character references, which the reader must turn
    // back into spaces. Both items differ in nothing else, so their titles show whether they were
    // kept apart.
    const std::string helpXml = "<resources>\n"
                                "<item id=\"LEDRuleDialog/ledMask\"><title>Trimmed</title></item>\n"
                                "<item id=\"LEDRuleDialog/ledMask&#32;&#32;&#32;&#32;\"><title>Spaced</title></item>\n"
                                "</resources>\n";
    HelpIdRegistry merged;
    loadAsAtStartUp(builtInDocument(), merged, &helpXml);
    // find() answers a missing text with null, so both entries are made sure of before their
    // titles are read.
    ASSERT_NE(merged.find("LEDRuleDialog/ledMask"), nullptr);
    ASSERT_NE(merged.find("LEDRuleDialog/ledMask    "), nullptr);
    EXPECT_EQ(merged.find("LEDRuleDialog/ledMask")->title, L"Trimmed");
    EXPECT_EQ(merged.find("LEDRuleDialog/ledMask    ")->title, L"Spaced");
}

using Texts = std::tuple<String, String, String, String, std::int32_t>;

// Copies the texts out, so that the snapshot stays as it was when a later load changes the
// registry, and two snapshots can be compared with ==.
std::map<std::string, Texts> textsOf(const HelpIdRegistry& registry)
{
    std::map<std::string, Texts> out;
    for (const auto& [id, entry] : registry)
        out.emplace(id, Texts(entry.title, entry.tip, entry.status, entry.help, entry.context));
    return out;
}

// Cuts at the first place the marker occurs, keeping "extra" characters of the marker itself:
// "Start Degrees" with 5 ends the text in "Start". A missing marker is reported as a failure, and
// the cut then falls at half the document so that the caller can go on. The check is not a fatal
// one because those need a function returning void.
std::string cutBefore(const std::string& document, std::string_view marker, std::size_t extra = 0)
{
    const std::size_t at = document.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    return document.substr(0, at == std::string::npos ? document.size() / 2 : at + extra);
}

// A broken "help.xml" is refused with the help reader's message and leaves every text the
// registry already holds from the built-in document; the document cut anywhere is broken.
TEST(HelpIdRulesDocument, MalformedOrTruncatedHelpXmlIsRefusedAndLoadedEntriesStay)
{
    const std::string document = builtInDocument();
    // The line number follows this text and depends on the place of the cut, so messages are
    // compared by their beginning.
    const std::wstring ParseError = L"Failed to parse help xml line ";
    struct Case
    {
        const char* what;
        // The cuts end in different states of the reader: after "&#" in a reference, after
        // "gauge/Li" in an attribute, or before the root element, where the complaint is about the
        // missing section and not about the syntax. The hand-written texts that name "screen/name"
        // try to give it the title "Other".
        std::string text;
        std::wstring messageStart;
    } cases[] = {
        {"cut before the end tag", cutBefore(document, "</resources>"), ParseError},
        {"cut inside a character reference", cutBefore(document, "&#9;\"/>", 2), ParseError},
        {"cut inside a title", cutBefore(document, "Start Degrees", 5), ParseError},
        {"cut inside an attribute", cutBefore(document, "gauge/Limiter/lightCount", 8), ParseError},
        {"cut before the root element", cutBefore(document, "<resources>"),
         L"Failed to parse help xml: resources section not found"},
        {"half the document", document.substr(0, document.size() / 2), ParseError},
        {"mismatched end tag", "<resources><item id=\"screen/name\"><title>Other</tip></item></resources>", ParseError},
        {"unquoted attribute", "<resources><item id=screen/name><title>Other</title></item></resources>", ParseError},
        {"no resources element", "<help><item id=\"screen/name\"><title>Other</title></item></help>",
         L"Failed to parse help xml: resources section not found"},
        {"item without id", "<resources><item><title>Other</title></item></resources>",
         L"Help system parse error: <item> is missing id attibute"},
    };
    for (const Case& c : cases) {
        // A new registry for each case, so that one case cannot hide what another left behind.
        HelpIdRegistry registry;
        loadAsAtStartUp(document, registry);
        // Taken between the good load and the broken one; it is what the registry must still equal
        // afterwards.
        const std::map<std::string, Texts> before = textsOf(registry);
        // The built-in document is passed again, as at start-up, this time with the broken file in
        // the program folder.
        const String message = testsupport::thrownMessage([&] { loadAsAtStartUp(document, registry, &c.text); });
        EXPECT_TRUE(message.ToStdWstring().starts_with(c.messageStart)) << c.what << ": " << message.toUtf8();
        // The maps are compared as a whole, so an added or lost entry fails as well as a changed
        // text.
        EXPECT_TRUE(textsOf(registry) == before) << c.what;
        // Shows that the snapshot was of loaded texts: two empty registries would also be equal.
        // It would read "Other" if a refused file had been applied in part.
        EXPECT_EQ(registry.find("screen/name")->title, L"Name") << c.what;
    }
}

// ---- Entries given to windows ----

struct FrameDestroyer
{
    // A top-level window is to be ended with Destroy() rather than delete, since events may still
    // be pending for it; wxWidgets deletes it later, with its children.
    void operator()(wxFrame* frame) const { frame->Destroy(); }
};

// A title replaces a window's label and an empty one leaves it; the tip replaces the tool tip
// either way; the window answers the identifier, its white space included.
TEST(HelpIdRulesWindow, AssignedEntriesTakeLabelsOnlyFromTitles)
{
    // The entries assigned below come from the tables, so their titles and tips have to be loaded
    // into the shared registry first.
    loadAsAtStartUp(builtInDocument(), HelpIdRegistry::instance());
    const app::HelpIdTables& ids = helpIds();
    const std::unique_ptr<wxFrame, FrameDestroyer> frame(new wxFrame(nullptr, wxID_ANY, L"help id rules"));

    struct Case
    {
        const HelpIdData* entry;
        // "Own label" is expected where the entry has no title, the label the button was made
        // with.
        const wchar_t* label;
        const wchar_t* tip;
    } cases[] = {
        {ids.CanPortPanel.dataBitrateWarning, L"Own label",
         L"CAN Data Bit Rate must match or exceed the CAN Bit Rate."},
        {ids.MYK.CanFrameModel.Id, L"Own label", L"The message address (Arbitration ID) for the CAN message."},
        {ids.alarmTriggerEditor.grid, L"Own label", L""},
        {ids.LEDRuleDialog.ledMask, L"Own label", L""},
        {ids.gauge.Needle.startAngle, L"Start Degrees", L"Start angle of the needle, in degrees."},
        {ids.actions.hexCanIDs, L"Hexadecimal CAN IDs", L""},
    };
    for (const Case& c : cases) {
        // Owned by the frame, which deletes its children, so there is no delete here. Each case
        // gets a fresh button and sees nothing of the one before.
        auto* window = new wxButton(frame.get(), wxID_ANY, L"Own label");
        // Set so that an empty tip can be seen to clear it; without a tip of its own the button
        // would answer an empty text either way.
        window->SetToolTip(L"own tip");
        kelm::gui::wx::AssignHelpId(*c.entry, window);
        EXPECT_EQ(window->GetLabel(), c.label) << c.entry->id;
        EXPECT_EQ(window->GetToolTipText(), c.tip) << c.entry->id;
        EXPECT_EQ(kelm::gui::wx::helpIdOf(window), c.entry->id);
    }

    // The configure tab's identifier by text, with its tab; without the tab it is unknown and
    // the window keeps what it had.
    auto* tab = new wxButton(frame.get(), wxID_ANY, L"Configure");
    // By text rather than by entry; the result must be the same as with the table's member, tab
    // included.
    kelm::gui::wx::AssignHelpId("AppMainFrame/main\t", tab);
    EXPECT_EQ(kelm::gui::wx::helpIdOf(tab), ids.AppMainFrame.main->id);
    EXPECT_EQ(kelm::gui::wx::helpIdOf(tab).size(), 18u);
    // The same button is used again, so the two checks that follow show that the failed call
    // changed neither its identifier nor its label.
    EXPECT_THROW(kelm::gui::wx::AssignHelpId("AppMainFrame/main", tab), kelm::HelpIdNotFoundException);
    EXPECT_EQ(kelm::gui::wx::helpIdOf(tab), "AppMainFrame/main\t");
    EXPECT_EQ(tab->GetLabel(), L"Configure");
}

} // namespace
