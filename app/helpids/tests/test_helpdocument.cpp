// The built-in help document against the identifier list, the texts the tables' entries get
// from it, and what a broken help file leaves.
#include "helpids_tables.h"

#include "test_helpidlist.h"

#include "setup_resources.h"

#include "base/kelm_exception.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "xml/kelm_dom.h"
#include "xml/kelm_helpid.h"
#include "xml/kelm_xmlcodec.h"

#include "testsupport.h"
#include "testsupport_kelm.h"

#include <wx/button.h>
#include <wx/frame.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

using app::helpIds;
using helpids_test::isListed;
using helpids_test::ListedId;
using helpids_test::listedIds;
using kelm::HelpIdRegistry;
using kelm::String;

namespace {

std::string builtInDocument()
{
    const std::span<const std::uint8_t> bytes = setup_resources::find("help-default.xml");
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void loadInto(HelpIdRegistry& registry, const std::string& text)
{
    registry.loadXml(text.data(), text.data() + text.size());
}

// The built-in document into the process registry, as start-up loads it (no "help.xml").
void loadBuiltInIntoProcess()
{
    const testsupport::TempDir programFolder;
    kelm::loadHelpTexts(bytesOf(builtInDocument()), String(programFolder.path().wstring()));
}

// The "id" of every item, as the XML reader gives it, with the number of items carrying it.
std::map<std::string, int> itemCounts(const std::string& document)
{
    kelm::Dom dom;
    const kelm::DomParseResult parsed =
        kelm::XmlCodec().parseString(dom, String::fromUtf8(document.data(), document.size()));
    EXPECT_TRUE(parsed.ok) << "line " << parsed.line << " col " << parsed.column;
    std::map<std::string, int> counts;
    const kelm::DomElement* resources = dom.document().findChildElement(L"resources");
    if (resources == nullptr)
        return counts;
    for (const auto& node : resources->children())
        if (const kelm::DomElement* item = node->asElement(); item != nullptr && item->name() == L"item")
            ++counts[item->attribute(L"id").toUtf8()];
    return counts;
}

TEST(HelpDocument, HoldsExactlyOneItemForEveryListedIdentifier)
{
    const std::map<std::string, int> counts = itemCounts(builtInDocument());
    for (const ListedId& row : listedIds()) {
        const auto found = counts.find(row.identifier);
        EXPECT_EQ(found == counts.end() ? 0 : found->second, 1) << testing::PrintToString(row.identifier);
    }
    for (const auto& [id, count] : counts)
        EXPECT_TRUE(isListed(id)) << "an item of no table: " << testing::PrintToString(id);
    EXPECT_EQ(counts.size(), 1377u);
}

// The reader turns a tab in an attribute into a blank and collapses runs of blanks, then
// decodes references: only white space written as references reaches the registry as written.
TEST(HelpDocument, WhiteSpaceAtTheEndOfAnIdentifierSurvivesTheLoad)
{
    HelpIdRegistry registry;
    loadInto(registry, builtInDocument());
    EXPECT_EQ(registry.size(), 1377u);
    for (const ListedId& row : listedIds())
        EXPECT_NE(registry.find(row.identifier), nullptr) << testing::PrintToString(row.identifier);
    for (const std::string_view trimmed :
         {"AppMainFrame/main", "AppMainFrame/main ", "LEDRuleDialog/ledMask", "LEDRuleDialog/ledMask "})
        EXPECT_EQ(registry.find(trimmed), nullptr) << testing::PrintToString(trimmed);

    struct Case
    {
        const char* written;
        const char* read;
    } cases[] = {
        {"a/tab&#9;", "a/tab\t"},
        {"a/four&#32;&#32;&#32;&#32;", "a/four    "},
        {"a/rawTab\t", "a/rawTab "},
        {"a/rawFour    ", "a/rawFour "},
    };
    for (const Case& c : cases) {
        HelpIdRegistry small;
        loadInto(small, std::string("<resources><item id=\"") + c.written + "\"/></resources>");
        ASSERT_EQ(small.size(), 1u) << c.written;
        EXPECT_EQ(small.begin()->first, c.read) << c.written;
    }
}

// The texts the tables' entries carry once the built-in document is loaded.
TEST(HelpDocument, TableEntriesCarryTheDocumentsTexts)
{
    loadBuiltInIntoProcess();
    const app::HelpIdTables& ids = helpIds();
    struct Case
    {
        const kelm::HelpIdData* entry;
        const wchar_t* title;
        const wchar_t* tip;
        const wchar_t* status;
    } cases[] = {
        {ids.actions.setupCheck, L"Setup Check", L"", L"Display the Setup Check view"},
        {ids.actions.hexCanIDs, L"Hexadecimal CAN IDs", L"", L"Display CAN IDs in hexadecimal format"},
        {ids.screen.name, L"Name", L"The name of the screen.", L""},
        {ids.gauge.Needle.startAngle, L"Start Degrees", L"Start angle of the needle, in degrees.", L""},
        {ids.gauge.Limiter.lightCount, L"Light Count", L"The number of lights to draw.", L""},
        {ids.CanPortPanel.dataBitrateWarning, L"", L"CAN Data Bit Rate must match or exceed the CAN Bit Rate.", L""},
        {ids.MYK.CanFrameModel.Id, L"", L"The message address (Arbitration ID) for the CAN message.", L""},
        {ids.alarmTriggerEditor.grid, L"", L"", L""},
        {ids.ComApplication, L"", L"", L""},
        {ids.LEDRuleDialog.ledMask, L"", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.entry->title, c.title) << c.entry->id;
        EXPECT_EQ(c.entry->tip, c.tip) << c.entry->id;
        EXPECT_EQ(c.entry->status, c.status) << c.entry->id;
        EXPECT_EQ(c.entry->context, -1) << c.entry->id;
    }
}

TEST(HelpDocument, AnIdentifierOfNoTableIsReachedByTextOnly)
{
    constexpr std::string_view Unknown = "ExtraPanel/extraButton";
    constexpr std::string_view Neither = "ExtraPanel/neverDefined";
    ASSERT_FALSE(isListed(Unknown) || isListed(Neither));
    EXPECT_EQ(testsupport::thrownMessage([&] { kelm::helpEntryForId(Unknown); }),
              L"Help ID not found: ExtraPanel/extraButton");

    const testsupport::TempDir programFolder;
    testsupport::writeFile(programFolder / "help.xml",
                           "<resources><item id=\"ExtraPanel/extraButton\"><title>Extra</title></item></resources>");
    kelm::loadHelpTexts(bytesOf(builtInDocument()), String(programFolder.path().wstring()));

    EXPECT_EQ(kelm::helpEntryForId(Unknown).title, L"Extra");
    EXPECT_THROW(kelm::helpEntryForId(Neither), kelm::HelpIdNotFoundException);
    EXPECT_EQ(testsupport::thrownMessage([&] { kelm::helpEntryForId(Neither); }),
              L"Help ID not found: ExtraPanel/neverDefined");
}

using Texts = std::tuple<String, String, String, String, std::int32_t>;

std::map<std::string, Texts> snapshot(const HelpIdRegistry& registry)
{
    std::map<std::string, Texts> out;
    for (const auto& [id, entry] : registry)
        out.emplace(id, Texts(entry.title, entry.tip, entry.status, entry.help, entry.context));
    return out;
}

// The line and column at the end of a text, where the reader finds a truncated document ends.
std::pair<int, int> endOf(const std::string& text)
{
    const std::size_t lastBreak = text.rfind('\n');
    return {static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1,
            static_cast<int>(lastBreak == std::string::npos ? text.size() : text.size() - lastBreak - 1)};
}

// A broken "help.xml" beside the program is refused with the reader's message, and the texts
// the registry already holds from the built-in document stay as they were.
TEST(HelpDocument, MalformedOrTruncatedHelpXmlIsRefusedAndLoadedEntriesStay)
{
    const std::string document = builtInDocument();
    // Cut inside an item, after the first few hundred, where every element is still open.
    const std::string truncated = document.substr(0, document.find("<item id=\"CanPortPanel/portSelector\"") + 20);
    const auto [truncatedLine, truncatedColumn] = endOf(truncated);

    struct Case
    {
        const char* what;
        std::string text;
        std::wstring message;
    } cases[] = {
        {"truncated", truncated,
         L"Failed to parse help xml line " + std::to_wstring(truncatedLine) + L" col " +
             std::to_wstring(truncatedColumn)},
        {"mismatched end tag", "<resources>\n<item id=\"actions/setupCheck\"><title>Other</tip></item>\n</resources>",
         L"Failed to parse help xml line 2 col 47"},
        {"no resources element", "<help><item id=\"actions/setupCheck\"><title>Other</title></item></help>",
         L"Failed to parse help xml: resources section not found"},
        {"item without id", "<resources><item><title>Other</title></item></resources>",
         L"Help system parse error: <item> is missing id attibute"},
    };
    for (const Case& c : cases) {
        HelpIdRegistry registry;
        loadInto(registry, document);
        const std::map<std::string, Texts> before = snapshot(registry);
        const testsupport::TempDir programFolder;
        testsupport::writeFile(programFolder / "help.xml", c.text);

        EXPECT_EQ(testsupport::thrownMessage([&] {
                      kelm::loadHelpTexts(bytesOf(document), String(programFolder.path().wstring()), registry);
                  }),
                  c.message)
            << c.what;
        EXPECT_TRUE(snapshot(registry) == before) << c.what;
        EXPECT_EQ(registry.find("actions/setupCheck")->title, L"Setup Check") << c.what;
    }
}

// A window given a table's entry: a title replaces its label, an empty one keeps it, and the
// window answers the identifier with its white space.
TEST(HelpDocumentWindow, EntriesGiveWindowsTheirTextsAndIdentifiers)
{
    loadBuiltInIntoProcess();
    const app::HelpIdTables& ids = helpIds();
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, L"help ids");
    auto* own = new wxButton(frame, wxID_ANY, L"Own label");
    own->SetToolTip(L"own tip");
    auto* titled = new wxButton(frame, wxID_ANY, L"Before");
    auto* tab = new wxButton(frame, wxID_ANY, L"Configure");

    kelm::gui::wx::AssignHelpId(*ids.alarmTriggerEditor.grid, own);
    kelm::gui::wx::AssignHelpId(*ids.actions.setupCheck, titled);
    kelm::gui::wx::AssignHelpId("AppMainFrame/main\t", tab);

    EXPECT_EQ(own->GetLabel(), L"Own label");
    EXPECT_EQ(own->GetToolTipText(), L"");
    EXPECT_EQ(kelm::gui::wx::helpIdOf(own), "alarmTriggerEditor/grid");
    EXPECT_EQ(titled->GetLabel(), L"Setup Check");
    EXPECT_EQ(kelm::gui::wx::helpIdOf(tab), ids.AppMainFrame.main->id);
    EXPECT_THROW(kelm::gui::wx::AssignHelpId("AppMainFrame/main", tab), kelm::HelpIdNotFoundException);
    EXPECT_EQ(kelm::gui::wx::helpIdOf(tab), "AppMainFrame/main\t");
    frame->Destroy();
}

} // namespace
