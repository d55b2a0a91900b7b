// The documents the help generator reads: the help dump of a small menu bar, a help registry
// of its own and hand-made display definitions; the window dump of a small window tree; both
// to a text and to a file; and the two members over a served main frame.
#include "support_options.h"
#include "support_serveddesigner.h"

#include "helpdump/automationserver_helpdump.h"

#include "application/automationserver_application.h"
#include "application/automationserver_factory.h"
#include "options/automation_fileoptions.h"
#include "options/automation_optionsmap.h"

#include "frame/mainframe_appmainframe.h"

#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_displaytypes.h"
#include "catalogue/setup_driverinfo.h"
#include "sensors/setup_channelkinds.h"

#include "base/kelm_exception.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "xml/kelm_helpid.h"
#include "xml/kelm_jsonvalue.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using automationserver_test::ServedDesigner;
using kelm::JsonObject;
using kelm::JsonValue;
using kelm::VARIANT;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

JsonValue parsed(const std::string& text)
{
    JsonValue value;
    const auto problem = value.parse(text);
    EXPECT_TRUE(problem.code == decltype(problem.code){}) << problem.message << "\n" << text;
    return value;
}

// The keys of an object in document order, a key written twice included.
std::vector<std::string> keysOf(const JsonValue& object)
{
    std::vector<std::string> keys;
    for (const auto& member : object.asObject().members())
        keys.push_back(member.first);
    return keys;
}

const JsonValue& at(const JsonValue& object, const char* key)
{
    const JsonValue* const value = object.asObject().find(key);
    if (value == nullptr)
        throw std::runtime_error(std::string("no key ") + key);
    return *value;
}

std::string textAt(const JsonValue& object, const char* key)
{
    return at(object, key).asString();
}

std::int64_t numberAt(const JsonValue& object, const char* key)
{
    return at(object, key).asNumber().asSigned();
}

// A small menu bar with every kind of item, as the main window builds its own.
class MenuBarDump : public testing::Test
{
protected:
    MenuBarDump()
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Help dump cases");   // destroyed below
        auto* const bar = new kelm::gui::wx::MenuBar;                     // owned by the frame
        auto* const file = new kelm::gui::wx::MenuPopup;                  // owned by the bar
        m_save = file->append(wxID_SAVE, L"&Save Setup\tCtrl-S", L"Saves the setup.", [] {});
        m_save->setActionId("actions/fileSave");
        file->appendSeparator();
        kelm::gui::wx::MenuItem* exportItem = nullptr;
        kelm::gui::wx::MenuPopup* const exportMenu = file->appendSubMenu(L"E&xport", kelm::gui::wx::Icon(), &exportItem);
        exportMenu->append(L"Export &Raw", [] {});
        m_recent = file->appendSubMenu(L"Recent Files", kelm::gui::wx::Icon());
        m_recent->append(L"/tmp/one.ksm", [] {});
        bar->Append(file, "&File");
        auto* const view = new wxMenu;   // owned by the bar
        view->AppendCheckItem(7001, "&Grid", "Shows the grid.");
        view->AppendRadioItem(7002, "Small");
        bar->Append(view, "&View");
        m_frame->SetMenuBar(bar);
        m_bar = bar;
    }
    ~MenuBarDump() override { m_frame->Destroy(); }

    JsonValue menus() const
    {
        automation::HelpDumpSources sources;
        sources.menuBar = m_bar;
        sources.withoutItems = automation::recentFilesMenuOf(m_bar);
        sources.registry = &m_registry;
        return parsed(automation::helpDumpText(sources));
    }

    wxFrame* m_frame = nullptr;
    wxMenuBar* m_bar = nullptr;
    kelm::gui::wx::MenuItem* m_save = nullptr;
    kelm::gui::wx::MenuPopup* m_recent = nullptr;
    kelm::HelpIdRegistry m_registry;
};

TEST_F(MenuBarDump, EveryKindOfItemCarriesItsKeys)
{
    const JsonValue document = menus();
    EXPECT_THAT(keysOf(document), ElementsAre("menu", "helpIds", "displays"));
    const JsonValue::Array& bar = at(document, "menu").asArray();
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_THAT(keysOf(bar[0]), ElementsAre("label", "labelText", "items"));
    EXPECT_EQ(textAt(bar[0], "label"), "&File");
    EXPECT_EQ(textAt(bar[0], "labelText"), "File");

    const JsonValue::Array& file = at(bar[0], "items").asArray();
    ASSERT_EQ(file.size(), 4u);
    const JsonValue& save = file[0];
    EXPECT_THAT(keysOf(save), ElementsAre("kind", "label", "labelText", "help", "id", "helpId"));
    EXPECT_EQ(textAt(save, "kind"), "normal");
    EXPECT_THAT(textAt(save, "label"), testing::StartsWith("&Save Setup\t"));
    EXPECT_THAT(textAt(save, "label"), testing::AllOf(HasSubstr("Ctrl"), testing::EndsWith("S")));
    EXPECT_EQ(textAt(save, "labelText"), "Save Setup");
    EXPECT_EQ(textAt(save, "help"), "Saves the setup.");
    EXPECT_EQ(numberAt(save, "id"), wxID_SAVE);
    EXPECT_EQ(textAt(save, "helpId"), "actions/fileSave");

    EXPECT_THAT(keysOf(file[1]), ElementsAre("kind"));
    EXPECT_EQ(textAt(file[1], "kind"), "separator");

    const JsonValue& exportMenu = file[2];
    EXPECT_EQ(textAt(exportMenu, "kind"), "menu");
    EXPECT_EQ(textAt(exportMenu, "labelText"), "Export");
    const JsonValue::Array& exported = at(exportMenu, "items").asArray();
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(textAt(exported[0], "labelText"), "Export Raw");

    // The recent files change with use, so the help has nothing to say about its items.
    const JsonValue& recent = file[3];
    EXPECT_EQ(textAt(recent, "kind"), "menu");
    EXPECT_EQ(textAt(recent, "labelText"), "Recent Files");
    EXPECT_EQ(recent.asObject().find("items"), nullptr);
    EXPECT_EQ(recent.asObject().find("helpId"), nullptr);

    const JsonValue::Array& view = at(bar[1], "items").asArray();
    ASSERT_EQ(view.size(), 2u);
    EXPECT_EQ(textAt(view[0], "kind"), "check");
    EXPECT_EQ(numberAt(view[0], "id"), 7001);
    // A toolkit-less item has no help id to give.
    EXPECT_THAT(keysOf(view[0]), ElementsAre("kind", "label", "labelText", "help", "id"));
    EXPECT_EQ(textAt(view[1], "kind"), "radio");
    EXPECT_THAT(keysOf(view[1]), ElementsAre("kind", "label", "labelText", "id"));
}

TEST_F(MenuBarDump, ARecentFilesMenuIsFoundByItsLabelOnly)
{
    EXPECT_EQ(automation::recentFilesMenuOf(m_bar), m_recent);
    EXPECT_EQ(automation::recentFilesMenuOf(nullptr), nullptr);
    wxMenuBar empty;
    EXPECT_EQ(automation::recentFilesMenuOf(&empty), nullptr);
}

TEST(HelpDump, WithoutMenusOrRegistryTheArraysAreEmpty)
{
    const JsonValue document = parsed(automation::helpDumpText({}));
    EXPECT_THAT(keysOf(document), ElementsAre("menu", "helpIds", "displays"));
    for (const char* key : {"menu", "helpIds", "displays"})
        EXPECT_TRUE(at(document, key).asArray().empty()) << key;
}

TEST(HelpDump, HelpEntriesInIdentifierOrderWithOnlyTheirTexts)
{
    kelm::HelpIdRegistry registry;
    kelm::HelpIdData titled;
    titled.title = L"Only a title";
    registry.add("zeta/titled", titled);
    kelm::HelpIdData full;
    full.title = L"Save";
    full.tip = L"Save the setup";
    full.status = L"Saves the setup to its file";
    full.help = L"Saves <b>now</b>";
    registry.add("actions/fileSave", full);
    automation::HelpDumpSources sources;
    sources.registry = &registry;
    const JsonValue document = parsed(automation::helpDumpText(sources));
    const JsonValue::Array& entries = at(document, "helpIds").asArray();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_THAT(keysOf(entries[0]), ElementsAre("id", "title", "tip", "status", "help"));
    EXPECT_EQ(textAt(entries[0], "id"), "actions/fileSave");
    EXPECT_EQ(textAt(entries[0], "help"), "Saves <b>now</b>");
    EXPECT_THAT(keysOf(entries[1]), ElementsAre("id", "title"));
    EXPECT_EQ(textAt(entries[1], "title"), "Only a title");
}

std::string displayText(const DisplayDefinition& display)
{
    std::string text;
    kelm::JsonWriter<std::string> writer(text, 4);
    writer.beginArray();
    automation::writeDisplay(writer, display);
    writer.endArray();
    return text;
}

JsonValue displayObject(const DisplayDefinition& display)
{
    return parsed(displayText(display)).asArray().at(0);
}

const std::vector<std::string>& flagKeys()
{
    static const std::vector<std::string> keys = {
        "hasLogging", "hasNoCANScreen", "hasBrightnessInput", "hasLapTime", "hasCoDriver", "hasEthernetStatusFlag",
        "hasEthernet", "hasTextMessage", "hasPageSelectA2D", "hasPageSelectLegacyCAN", "hasButtonSourceCAN",
        "hasUbloxGPS", "may_support_vector_fonts", "hasNightMode", "hasOdometer", "hasConfigurableEvents",
        "hasGifSupport", "hasGifRepeatCount", "hasFileExplorerGauge", "requiresBackgroundColour",
        "hasDirectColourDriveOnTextGauges", "hasObdiiMode", "hasVivurCAN", "hasCANAddressMask", "hasUsbState",
        "hasSDCardState", "hasAudioControl", "hasExportRawSetup", "usesLegacySimulatorButtonMessages",
        "hasCanTerminationResistor", "hasCanRequest", "hasLatchableAlarms", "hasCANFD",
        "hasRestrictSetupToSerialNumber", "hasEditableScreenSelector"};
    return keys;
}

// The keys of a display object as the document reader sees them: it keeps one member per
// key, at the place of its first appearance, so the second "name" shows only for a display
// whose first one was left out.
std::vector<std::string> displayKeys(bool named, bool described, bool withLeds)
{
    std::vector<std::string> keys;
    if (named)
        keys.push_back("name");
    keys.push_back("type");
    if (described)
        keys.push_back("shortDescription");
    for (const char* key : {"width", "height", "nSpeeds", "nCAN", "nScreens"})
        keys.push_back(key);
    keys.insert(keys.end(), flagKeys().begin(), flagKeys().end());
    keys.push_back("rawSetupTypeIndex");
    if (!named)
        keys.push_back("name");
    for (const char* key : {"setupNameLength", "variableLEDBrightnessRID", "thermocoupleAnalogue", "batteryAnalogue",
                            "internalTempAnalogue", "hasPerScreenTimerTriggers", "analogues", "scaledAnalogues",
                            "supportedGaugeTypes", "supportedSensorTypes", "supportedChannelTypes"})
        keys.push_back(key);
    if (withLeds)
        keys.push_back("leds");
    keys.push_back("lowSideDrivers");
    keys.push_back("buttons");
    return keys;
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(DisplayDump, KeysInOrderAndTheNameWrittenAgainAfterTheRawSetupIndex)
{
    struct Case
    {
        const char* what;
        std::string name;
        const wchar_t* description;
        bool withLeds;
        std::size_t names;
    } cases[] = {
        {"named, described, with LEDs", "ALPHA", L"A display with LEDs", true, 2},
        {"unnamed, without LEDs", "", L"", false, 1},
    };
    for (const Case& c : cases) {
        DisplayDefinition display;
        display.displayTypeId = 3;
        display.name = c.name;
        display.shortDescription = c.description;
        display.rawSetupTypeIndex = 5;
        if (c.withLeds)
            display.leds = std::make_shared<DisplayLEDs>();
        const std::string text = displayText(display);
        const JsonValue document = parsed(text);
        const JsonValue& object = document.asArray().at(0);
        EXPECT_THAT(keysOf(object),
                    ElementsAreArray(displayKeys(!c.name.empty(), !std::wstring(c.description).empty(), c.withLeds)))
            << c.what;
        EXPECT_EQ(textAt(object, "name"), c.name) << c.what;
        // The name right after "rawSetupTypeIndex", written even when empty; a named display
        // carries it twice. No nested object of these displays has a name of its own.
        EXPECT_EQ(occurrences(text, "\"name\": "), c.names) << c.what;
        EXPECT_THAT(text, testing::ContainsRegex("\"rawSetupTypeIndex\": 5,\\s*\"name\": \"" + c.name +
                                                 "\",\\s*\"setupNameLength\""))
            << c.what;
    }
}

TEST(DisplayDump, PerScreenTimerTriggersFollowTheTypeAlone)
{
    struct Case
    {
        std::uint16_t type;
        bool definitionFlag;
        bool expected;
    } cases[] = {{8, true, false}, {8, false, false}, {7, false, true}, {9, true, true}, {0, false, true}};
    for (const Case& c : cases) {
        DisplayDefinition display;
        display.displayTypeId = c.type;
        display.hasPerScreenTimerTriggers = c.definitionFlag;
        EXPECT_EQ(at(displayObject(display), "hasPerScreenTimerTriggers").asBool(), c.expected) << "type " << c.type;
    }
}

TEST(DisplayDump, FlagsNumbersAndScaledAnalogues)
{
    DisplayDefinition display;
    display.displayTypeId = 4;
    display.hasLogging = true;
    display.hasEditableScreenSelector = false;
    display.width = 800;
    display.height = 480;
    display.nCAN = 2;
    display.thermocoupleAnalogue = -1;
    display.analogues = {1, 2, 9};
    ScaledAnalogue plain;
    plain.analogue_channel = 3;
    plain.name = "Fuel";
    ScaledAnalogue table;
    table.analogue_channel = 4;
    table.units = "voltage:V";
    table.scale.m = 0.5;
    table.scale.c = -2.25;
    table.function_raws = {0.0, 1023.0};
    table.function_reals = {0.0, 5.0};
    display.scaledAnalogues = {plain, table};
    const std::string text = displayText(display);
    const JsonValue object = parsed(text).asArray().at(0);

    EXPECT_TRUE(at(object, "hasLogging").asBool());
    EXPECT_FALSE(at(object, "hasEditableScreenSelector").asBool());
    EXPECT_EQ(numberAt(object, "width"), 800);
    EXPECT_EQ(numberAt(object, "nCAN"), 2);
    EXPECT_EQ(numberAt(object, "thermocoupleAnalogue"), -1);
    std::vector<std::int64_t> analogues;
    for (const JsonValue& number : at(object, "analogues").asArray())
        analogues.push_back(number.asNumber().asSigned());
    EXPECT_THAT(analogues, ElementsAre(1, 2, 9));

    const JsonValue::Array& scaled = at(object, "scaledAnalogues").asArray();
    ASSERT_EQ(scaled.size(), 2u);
    EXPECT_THAT(keysOf(scaled[0]), ElementsAre("name", "analogue_channel", "scale", "function_raws", "function_reals"));
    EXPECT_THAT(keysOf(scaled[1]), ElementsAre("units", "analogue_channel", "scale", "function_raws", "function_reals"));
    EXPECT_THAT(keysOf(at(scaled[0], "scale")), ElementsAre("m", "c"));
    // Gain 1 and offset 0 are reals, written with their decimal.
    EXPECT_THAT(text, HasSubstr("\"m\": 1.0,"));
    EXPECT_THAT(text, HasSubstr("\"c\": 0.0"));
    EXPECT_THAT(text, HasSubstr("\"m\": 0.5,"));
    EXPECT_THAT(text, HasSubstr("\"c\": -2.25"));
    EXPECT_EQ(at(scaled[1], "function_raws").asArray().at(1).asNumber().asDouble(), 1023.0);
    EXPECT_EQ(at(scaled[1], "function_reals").asArray().at(1).asNumber().asDouble(), 5.0);
}

TEST(DisplayDump, SensorTypesAscendingAndChannelTypesOnlyWithAChannelKind)
{
    // Some sensor types of each sort: the dump must not depend on which ones the test picks.
    std::vector<std::uint16_t> withKind;
    std::vector<std::uint16_t> withoutKind;
    for (std::uint16_t type = 1; type < 400 && (withKind.size() < 3 || withoutKind.empty()); ++type)
        (sensorTypeKind(type) != 0 ? withKind : withoutKind).push_back(type);
    ASSERT_GE(withKind.size(), 3u);
    ASSERT_FALSE(withoutKind.empty());

    DisplayDefinition display;
    display.supportedTypeIds = {withKind[2], withoutKind[0], withKind[0], withKind[1]};
    const JsonValue object = displayObject(display);
    std::vector<std::int64_t> sensors;
    for (const JsonValue& sensor : at(object, "supportedSensorTypes").asArray())
        sensors.push_back(numberAt(sensor, "id"));
    std::vector<std::int64_t> ascending(display.supportedTypeIds.begin(), display.supportedTypeIds.end());
    EXPECT_EQ(sensors, ascending);

    std::vector<std::int64_t> channels;
    for (const JsonValue& channel : at(object, "supportedChannelTypes").asArray()) {
        channels.push_back(numberAt(channel, "id"));
        const kelm::String name = channelKindDisplayName(sensorTypeKind(static_cast<std::uint32_t>(channels.back())));
        if (!name.empty())
            EXPECT_EQ(textAt(channel, "name"), name.toUtf8());
    }
    EXPECT_THAT(channels, ElementsAre(withKind[0], withKind[1], withKind[2]));
}

TEST(DisplayDump, EveryOfferedTypeAndAnUnknownOneAreWritten)
{
    automation::HelpDumpSources sources;
    sources.displayTypes = offeredDisplayTypesIn(displayTypeTable(), true);
    ASSERT_FALSE(sources.displayTypes.empty());
    // A type the catalogue does not know still gets an object, of a default definition.
    sources.displayTypes.push_back(9999);
    const JsonValue document = parsed(automation::helpDumpText(sources));
    const JsonValue::Array& displays = at(document, "displays").asArray();
    ASSERT_EQ(displays.size(), sources.displayTypes.size());
    for (std::size_t i = 0; i < displays.size(); ++i) {
        EXPECT_EQ(numberAt(displays[i], "type"), sources.displayTypes[i]);
        EXPECT_EQ(at(displays[i], "hasPerScreenTimerTriggers").asBool(), sources.displayTypes[i] != 8);
        DisplayDefinition expected;
        expected.setDisplayType(static_cast<std::uint16_t>(sources.displayTypes[i]));
        EXPECT_EQ(displays[i].asObject().find("leds") != nullptr, expected.leds != nullptr)
            << "type " << sources.displayTypes[i];
    }
}

// A main window of its own with two children, one of them with a help entry.
class WindowDump : public testing::Test
{
protected:
    WindowDump()
    {
        m_frame = new wxFrame(nullptr, 24611, "Window dump cases", wxPoint(40, 50), wxSize(400, 300));   // destroyed below
        m_frame->SetName("windowDumpFrame");
    }
    ~WindowDump() override { m_frame->Destroy(); }

    JsonValue dumped() { return parsed(automation::windowDumpText(*m_frame)); }

    wxFrame* m_frame = nullptr;
};

TEST_F(WindowDump, AWindowWithoutChildrenHasNoWindowsKey)
{
    const JsonValue document = dumped();
    EXPECT_THAT(keysOf(document), ElementsAre("windows"));
    const JsonValue::Array& windows = at(document, "windows").asArray();
    ASSERT_EQ(windows.size(), 1u);
    const JsonValue& main = windows[0];
    EXPECT_THAT(keysOf(main), ElementsAre("id", "label", "name", "type", "rect", "screen", "client"));
    EXPECT_EQ(numberAt(main, "id"), 24611);
    EXPECT_EQ(textAt(main, "label"), "Window dump cases");
    EXPECT_EQ(textAt(main, "name"), "windowDumpFrame");
    EXPECT_THAT(textAt(main, "type"), HasSubstr("wxFrame"));
    for (const char* key : {"rect", "screen", "client"})
        EXPECT_THAT(keysOf(at(main, key)), ElementsAre("x", "y", "w", "h")) << key;
    EXPECT_EQ(numberAt(at(main, "rect"), "w"), m_frame->GetSize().x);
    EXPECT_EQ(numberAt(at(main, "client"), "h"), m_frame->GetClientSize().y);
}

TEST_F(WindowDump, ChildrenInOrderWithTheirTextsTypesAndHelpIds)
{
    auto* const panel = new wxPanel(m_frame, 24612, wxPoint(0, 0), wxSize(300, 200));   // owned by the frame
    auto* const button = new wxButton(panel, 24613, "Go", wxPoint(5, 6), wxSize(70, 30));
    button->SetName("goButton");
    kelm::HelpIdData entry;
    entry.id = "dumpCases/go";
    entry.title = L"Go on";
    entry.tip = L"Goes on to the next step";
    kelm::gui::wx::AssignHelpId(entry, button);
    auto* const second = new wxButton(panel, 24614, "Second");
    second->SetName("secondButton");

    const JsonValue document = dumped();
    const JsonValue& main = at(document, "windows").asArray().at(0);
    const JsonValue::Array& children = at(main, "windows").asArray();
    ASSERT_EQ(children.size(), 1u);
    const JsonValue& panelObject = children[0];
    EXPECT_EQ(numberAt(panelObject, "id"), 24612);
    // A panel has no label, so no "label" key.
    EXPECT_EQ(panelObject.asObject().find("label"), nullptr);
    EXPECT_THAT(textAt(panelObject, "type"), HasSubstr("wxPanel"));

    const JsonValue::Array& buttons = at(panelObject, "windows").asArray();
    ASSERT_EQ(buttons.size(), 2u);
    const JsonValue& go = buttons[0];
    EXPECT_THAT(keysOf(go), ElementsAre("id", "label", "name", "tip", "type", "helpId", "rect", "screen", "client"));
    EXPECT_EQ(textAt(go, "label"), "Go on");
    EXPECT_EQ(textAt(go, "name"), "goButton");
    EXPECT_EQ(textAt(go, "tip"), "Goes on to the next step");
    EXPECT_THAT(textAt(go, "type"), HasSubstr("wxButton"));
    EXPECT_EQ(textAt(go, "helpId"), "dumpCases/go");
    const JsonValue& rect = at(go, "rect");
    EXPECT_EQ(numberAt(rect, "x"), 5);
    EXPECT_EQ(numberAt(rect, "y"), 6);
    EXPECT_EQ(numberAt(rect, "w"), 70);
    EXPECT_EQ(numberAt(rect, "h"), 30);
    EXPECT_EQ(numberAt(at(go, "screen"), "w"), 70);
    EXPECT_EQ(numberAt(at(go, "screen"), "x"), button->GetScreenPosition().x);
    EXPECT_EQ(go.asObject().find("windows"), nullptr);
    EXPECT_EQ(numberAt(buttons[1], "id"), 24614);
    EXPECT_EQ(buttons[1].asObject().find("helpId"), nullptr);
    EXPECT_EQ(buttons[1].asObject().find("tip"), nullptr);
}

TEST_F(WindowDump, TheFileHoldsTheTextAndReplacesWhatWasThere)
{
    new wxButton(m_frame, wxID_ANY, "Child");   // owned by the frame
    testsupport::TempDir dir;
    const fs::path windowsFile = dir / "windows.json";
    testsupport::writeFile(windowsFile, std::string(100000, 'x'));
    automation::writeWindowDumpFile(kelm::String(windowsFile.wstring()), *m_frame);
    EXPECT_EQ(testsupport::readFile(windowsFile), automation::windowDumpText(*m_frame));

    kelm::HelpIdRegistry registry;
    kelm::HelpIdData entry;
    entry.title = L"Grüße";
    registry.add("cases/umlaut", entry);
    automation::HelpDumpSources sources;
    sources.registry = &registry;
    sources.displayTypes = {3};
    const fs::path helpFile = dir / "help.json";
    automation::writeHelpDumpFile(kelm::String(helpFile.wstring()), sources);
    const std::string text = automation::helpDumpText(sources);
    EXPECT_EQ(testsupport::readFile(helpFile), text);
    EXPECT_THAT(text, HasSubstr("Grüße"));
}

TEST_F(WindowDump, AFileThatCannotBeCreatedRaisesBeforeAnythingIsWritten)
{
    testsupport::TempDir dir;
    const fs::path missing = dir / "no such folder" / "windows.json";
    try {
        automation::writeWindowDumpFile(kelm::String(missing.wstring()), *m_frame);
        ADD_FAILURE() << "no failure";
    } catch (const kelm::Exception& failure) {
        EXPECT_THAT(failure.message().toUtf8(), HasSubstr("Failed to open file '" + missing.string() + "'"));
    }
    EXPECT_FALSE(fs::exists(missing));
}

// The two members over the served main frame, called as a script's server calls them.
class DumpMembers : public ServedDesigner
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_script.createApplication(), 0u);
        m_app = automation::ComApplicationFactory::instance().application();
        ASSERT_NE(m_app, nullptr);
    }

    static VARIANT options(std::initializer_list<std::pair<const wchar_t*, VARIANT>> settings)
    {
        return automationserver_test::scriptOptions(settings);
    }
    static VARIANT outputFile(const fs::path& path) { return options({{L"outputFile", VARIANT::fromString(kelm::String(path.wstring()))}}); }

    using Member = kelm::HRESULT (automation::ComApplication::*)(const VARIANT&, kelm::BSTR*);
    static constexpr std::pair<const char*, Member> members[] = {
        {"GenerateHelpInfo", &automation::ComApplication::GenerateHelpInfo},
        {"EnumerateWindows", &automation::ComApplication::EnumerateWindows},
    };

    automation::ComApplication* m_app = nullptr;
};

TEST_F(DumpMembers, TheFileHoldsWhatTheStringResultCarries)
{
    for (const auto& [name, member] : members) {
        kelm::BSTR text;
        ASSERT_EQ((m_app->*member)(VARIANT(), &text), kelm::S_OK) << name;
        ASSERT_FALSE(text.isNull()) << name;
        const fs::path file = m_dir.path() / (std::string(name) + ".json");
        kelm::BSTR untouched;
        EXPECT_EQ((m_app->*member)(outputFile(file), &untouched), kelm::S_OK) << name;
        EXPECT_TRUE(untouched.isNull()) << name;
        EXPECT_EQ(testsupport::readFile(file), kelm::stringFromBSTR(text).toUtf8()) << name;
        // A file needs no result pointer.
        EXPECT_EQ((m_app->*member)(outputFile(m_dir.path() / "again.json"), nullptr), kelm::S_OK) << name;
        // Neither a file nor a result: nothing to give the document to.
        EXPECT_EQ((m_app->*member)(VARIANT(), nullptr), kelm::E_INVALIDARG) << name;
        EXPECT_EQ((m_app->*member)(options({{L"outputFile", VARIANT::fromString(L"")}}), nullptr), kelm::E_INVALIDARG)
            << name;
    }
}

TEST_F(DumpMembers, AnUnwritableFileIsUnexpectedWithItsTextAndTheFrameRestored)
{
    for (const auto& [name, member] : members) {
        kelm::gui::wx::msgbox::setLastErrorText(kelm::String());
        const automation::FileOptions before = automation::currentFileOptions();
        const int suppressionBefore = kelm::gui::wx::msgbox::messageBoxSuppression();
        const fs::path missing = m_dir.path() / "missing folder" / "dump.json";
        kelm::BSTR text;
        EXPECT_EQ((m_app->*member)(outputFile(missing), &text), kelm::E_UNEXPECTED) << name;
        EXPECT_TRUE(text.isNull()) << name;
        EXPECT_THAT(kelm::gui::wx::msgbox::lastErrorText().toUtf8(),
                    HasSubstr("Failed to open file '" + missing.string() + "'"))
            << name;
        EXPECT_EQ(automation::currentFileOptions(), before) << name;
        EXPECT_EQ(kelm::gui::wx::msgbox::messageBoxSuppression(), suppressionBefore) << name;
        EXPECT_FALSE(fs::exists(missing)) << name;
    }
}

TEST_F(DumpMembers, WithoutAMainWindowBothAnswerEPointer)
{
    delete m_frame;
    m_frame = nullptr;
    ASSERT_EQ(AppMainFrame::instance(), nullptr);
    for (const auto& [name, member] : members) {
        kelm::BSTR text;
        EXPECT_EQ((m_app->*member)(VARIANT(), &text), kelm::E_POINTER) << name;
        EXPECT_TRUE(text.isNull()) << name;
    }
}

TEST_F(DumpMembers, TheHelpDumpOfTheMainWindow)
{
    const automation::testing::Answer answer = m_script.call(m_script.createApplication(), "GenerateHelpInfo", {VARIANT()});
    ASSERT_EQ(answer.hr, kelm::S_OK);
    const JsonValue document = parsed(automationserver_test::Script::text(answer));
    EXPECT_THAT(keysOf(document), ElementsAre("menu", "helpIds", "displays"));

    // The main window's own "Recent Files" is written without its items.
    int recentItems = 0;
    for (const JsonValue& menu : at(document, "menu").asArray()) {
        for (const JsonValue& item : at(menu, "items").asArray()) {
            const JsonValue* const label = item.asObject().find("labelText");
            if (label != nullptr && label->asString() == "Recent Files") {
                ++recentItems;
                EXPECT_EQ(textAt(item, "kind"), "menu");
                EXPECT_EQ(item.asObject().find("items"), nullptr);
            }
        }
    }
    EXPECT_EQ(recentItems, 1);

    const std::vector<int>& offered = offeredDisplayTypes(true);
    const JsonValue::Array& displays = at(document, "displays").asArray();
    ASSERT_EQ(displays.size(), offered.size());
    for (std::size_t i = 0; i < offered.size(); ++i)
        EXPECT_EQ(numberAt(displays[i], "type"), offered[i]);
    EXPECT_EQ(at(document, "helpIds").asArray().size(), kelm::HelpIdRegistry::instance().size());
}

TEST_F(DumpMembers, TheWindowDumpStartsAtTheMainWindow)
{
    kelm::BSTR text;
    ASSERT_EQ(m_app->EnumerateWindows(VARIANT(), &text), kelm::S_OK);
    const JsonValue document = parsed(kelm::stringFromBSTR(text).toUtf8());
    const JsonValue::Array& windows = at(document, "windows").asArray();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(numberAt(windows[0], "id"), m_frame->GetId());
    EXPECT_THAT(textAt(windows[0], "type"), HasSubstr("AppMainFrame"));
    EXPECT_EQ(at(windows[0], "windows").asArray().size(), m_frame->GetChildren().size());
}

TEST_F(DumpMembers, TheHelpGenerationDisplayModel)
{
    constexpr std::uint32_t helpModel = 31u * 65536u + 7006u;
    ASSERT_FALSE(m_frame->currentSetup());
    const Display::DriverInfoPtr without = automation::helpGenerationDisplayInfo();
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->usbId(), helpModel);
    EXPECT_EQ(automation::helpGenerationDisplayInfoFor(std::nullopt), without);

    ASSERT_EQ(m_app->NewSetup(options({{L"discardModifiedFiles", VARIANT::fromBool(true)}})), kelm::S_OK);
    ASSERT_TRUE(m_frame->currentSetup());
    const Display::DriverInfoPtr with = automation::helpGenerationDisplayInfo();
    ASSERT_NE(with, nullptr);
    EXPECT_EQ(with->displayTypeId(), m_frame->currentDisplayType());

    // A display type no model of the catalogue has.
    std::uint16_t lacking = 0xFFFF;
    for (const Display::DriverInfoPtr& model : Display::DriverInfo::registry())
        ASSERT_NE(model->displayTypeId(), lacking);
    EXPECT_EQ(automation::helpGenerationDisplayInfoFor(lacking), nullptr);
}

} // namespace
