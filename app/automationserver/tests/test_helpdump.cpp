// The help generator's documents: the menu, display and window objects as the writers give
// them, the display model of help-generation mode, and the two members that hand the
// documents to a script as text or as a file.
#include "support_serveddesigner.h"

#include "helpdump/automationserver_helpdump.h"

#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_displaytypes.h"
#include "catalogue/setup_driverinfo.h"
#include "document/setup_setup.h"

#include "gui/commands/kelm_gui_wx_menu.h"
#include "xml/kelm_jsonwriter.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include <filesystem>
#include <memory>
#include <string>

using automationserver_test::Script;
using automationserver_test::ServedDesigner;
using kelm::VARIANT;
using testing::HasSubstr;
using testing::Not;

namespace {

namespace fs = std::filesystem;

// Written on one line, so that an object's keys and their order read as one text.
template <class Fill>
std::string compact(Fill fill)
{
    std::string text;
    kelm::JsonWriter<std::string> writer(text, 0);
    writer.beginObject();
    fill(writer);
    writer.endObject();
    // Without indentation the writer still puts a blank after each key's colon.
    for (std::size_t at = text.find("\": "); at != std::string::npos; at = text.find("\": ", at + 1))
        text.erase(at + 2, 1);
    return text;
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(HelpDumpMenu, ItemsCarryTheirKindTextsIdsAndHelpIdsAndTheRecentFilesKeepsNoItems)
{
    auto bar = std::make_unique<wxMenuBar>();
    auto* const file = new wxMenu;   // owned by the bar
    auto* const save = new kelm::gui::wx::MenuItem(file, 4711, L"&Save Setup\tCtrl-S", L"Saves the setup");
    save->setActionId("actions/fileSave");
    file->Append(save);
    file->AppendSeparator();
    auto* const more = new wxMenu;
    more->AppendCheckItem(4712, "&Grid");
    file->AppendSubMenu(more, "&More");
    auto* const recent = new wxMenu;
    recent->Append(4713, "/tmp/one.ksm");
    file->AppendSubMenu(recent, "Recent Files");
    bar->Append(file, "&File");

    ASSERT_EQ(automation::recentFilesMenuOf(bar.get()), recent);
    const std::string text = compact([&](kelm::JsonWriterBase& writer) {
        automation::writeMenuBar(writer, bar.get(), automation::recentFilesMenuOf(bar.get()));
    });
    // The label keeps its mnemonic and its accelerator, the tab escaped.
    const std::string saveObject = "{\"kind\":\"normal\",\"label\":\"&Save Setup\\tCtrl-S"
                                   "\",\"labelText\":\"Save Setup\",\"help\":\"Saves the setup\",\"id\":4711,"
                                   "\"helpId\":\"actions/fileSave\"}";
    EXPECT_EQ(text, "{\"menu\":[{\"label\":\"&File\",\"labelText\":\"File\",\"items\":[" + saveObject +
                        ",{\"kind\":\"separator\"}"
                        ",{\"kind\":\"menu\",\"label\":\"&More\",\"labelText\":\"More\",\"id\":" +
                        std::to_string(file->GetMenuItems()[2]->GetId()) +
                        ",\"items\":[{\"kind\":\"check\",\"label\":\"&Grid\",\"labelText\":\"Grid\",\"id\":4712}]}"
                        ",{\"kind\":\"menu\",\"label\":\"Recent Files\",\"labelText\":\"Recent Files\",\"id\":" +
                        std::to_string(file->GetMenuItems()[3]->GetId()) + "}]}]}");

    // Without a bar the array is empty.
    EXPECT_EQ(compact([](kelm::JsonWriterBase& writer) { automation::writeMenuBar(writer, nullptr, nullptr); }),
              "{\"menu\":[]}");
}

std::string displayText(const DisplayDefinition& display)
{
    return compact([&](kelm::JsonWriterBase& writer) {
        writer.beginArray("displays");
        automation::writeDisplay(writer, display);
        writer.endArray();
    });
}

TEST(HelpDumpDisplays, EveryOfferedTypeHasItsTimerFlagNameKeysAndLedsAsItsDefinitionSays)
{
    for (const int type : offeredDisplayTypes(true)) {
        DisplayDefinition display;
        display.setDisplayType(static_cast<std::uint16_t>(type));
        const std::string text = displayText(display);
        EXPECT_THAT(text, HasSubstr(type == 8 ? "\"hasPerScreenTimerTriggers\":false" : "\"hasPerScreenTimerTriggers\":true"))
            << type;
        EXPECT_EQ(occurrences(text, "\"name\":\"" + display.name + "\",\"setupNameLength\""), 1u) << type;
        EXPECT_EQ(text.find("\"leds\":") != std::string::npos, display.leds != nullptr) << type;
        EXPECT_THAT(text, HasSubstr("\"type\":" + std::to_string(type) + ",")) << type;
    }
}

TEST(HelpDumpDisplays, OnlyTypeEightHasNoPerScreenTimerTriggers)
{
    // Type 8 is not among the offered types, so its answer is checked on its own.
    const std::pair<int, bool> cases[] = {{8, false}, {3, true}, {4, true}, {9, true}, {28, true}};
    for (const auto& [type, triggers] : cases) {
        DisplayDefinition display;
        display.setDisplayType(static_cast<std::uint16_t>(type));
        EXPECT_THAT(displayText(display), HasSubstr(std::string("\"hasPerScreenTimerTriggers\":") + (triggers ? "true" : "false")))
            << type;
    }
}

TEST(HelpDumpDisplays, TheSecondNameIsWrittenEvenWhenEmptyAndAPlainScaleKeepsItsDecimals)
{
    DisplayDefinition named;
    named.name = "PX76";
    DisplayDefinition unnamed;
    unnamed.name.clear();
    ScaledAnalogue analogue;
    analogue.analogue_channel = 3;
    analogue.function_raws = {0.0, 1.5};
    unnamed.scaledAnalogues.push_back(analogue);

    const std::string namedText = displayText(named);
    EXPECT_THAT(namedText, testing::StartsWith("{\"displays\":[{\"name\":\"PX76\",\"type\":0,"));
    EXPECT_EQ(occurrences(namedText, "\"name\":\"PX76\""), 2u);

    const std::string unnamedText = displayText(unnamed);
    EXPECT_THAT(unnamedText, testing::StartsWith("{\"displays\":[{\"type\":0,"));
    EXPECT_EQ(occurrences(unnamedText, "\"name\":"), 1u);
    EXPECT_THAT(unnamedText, HasSubstr("\"rawSetupTypeIndex\":0,\"name\":\"\",\"setupNameLength\""));
    EXPECT_THAT(unnamedText, HasSubstr("{\"analogue_channel\":3,\"scale\":{\"m\":1.0,\"c\":0.0},"
                                       "\"function_raws\":[0.0,1.5],\"function_reals\":[]}"));
    EXPECT_THAT(unnamedText, Not(HasSubstr("\"leds\"")));
    EXPECT_THAT(unnamedText, HasSubstr("\"lowSideDrivers\":[],\"buttons\":[]}"));
}

TEST(HelpDumpWindows, AWindowWithoutChildrenHasNoWindowsKeyAndChildrenFollowInOrder)
{
    wxFrame* const frame = new wxFrame(nullptr, 321, "Main");   // destroyed below
    frame->SetName("mainWindow");
    const std::string alone = compact([&](kelm::JsonWriterBase& writer) {
        writer.beginArray("windows");
        automation::writeWindow(writer, *frame);
        writer.endArray();
    });
    EXPECT_EQ(occurrences(alone, "\"windows\""), 1u);
    EXPECT_THAT(alone, testing::StartsWith("{\"windows\":[{\"id\":321,\"label\":\"Main\",\"name\":\"mainWindow\",\"type\":\"wxFrame\","
                                           "\"rect\":{"));
    EXPECT_THAT(alone, HasSubstr("\"screen\":{"));
    EXPECT_THAT(alone, HasSubstr("\"client\":{"));

    new wxPanel(frame, 5, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "first");
    new wxPanel(frame, 6, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "second");
    const std::string document = automation::windowDumpText(*frame);
    EXPECT_EQ(occurrences(document, "\"windows\""), 2u);
    EXPECT_LT(document.find("\"name\": \"first\""), document.find("\"name\": \"second\""));
    EXPECT_THAT(document, HasSubstr("\"type\": \"wxPanel\""));
    EXPECT_THAT(document, testing::StartsWith("{\n    \"windows\": [\n        {\n            \"id\": 321,"));
    frame->Destroy();
    testsupport::runPendingEvents();
}

TEST(HelpGenerationDisplayInfo, WithoutASetupTheModelOfTheFakeDisplayWithOneItsTypesModel)
{
    const Display::DriverInfoPtr fake = automation::helpGenerationDisplayInfoFor(std::nullopt);
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->usbId(), 31u * 65536u + 7006u);

    const Display::DriverInfoPtr typed = automation::helpGenerationDisplayInfoFor(fake->displayTypeId());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->displayTypeId(), fake->displayTypeId());
    EXPECT_EQ(typed, Display::DriverInfo::findByDisplayType(fake->displayTypeId()));

    EXPECT_EQ(automation::helpGenerationDisplayInfoFor(std::uint16_t{0x7FFF}), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The members as a script calls them.

class HelpDumpMembers : public ServedDesigner
{
protected:
    void SetUp() override
    {
        m_app = m_script.createApplication();
        ASSERT_NE(m_app, 0u);
    }

    VARIANT outputFile(const fs::path& path)
    {
        return automation::testing::handleArgument(
            m_script.options(m_app, {{"outputFile", VARIANT::fromString(kelm::String(path.wstring()))}}));
    }

    std::uint64_t m_app = 0;
};

TEST_F(HelpDumpMembers, TheFileHoldsTheTextTheStringResultCarries)
{
    for (const char* member : {"GenerateHelpInfo", "EnumerateWindows"}) {
        const automation::testing::Answer text = m_script.call(m_app, member, {VARIANT()});
        ASSERT_EQ(text.hr, kelm::S_OK) << member;
        const std::string document = Script::text(text);
        ASSERT_THAT(document, testing::StartsWith("{\n    ")) << member;

        const fs::path target = m_dir.path() / (std::string(member) + ".json");
        testsupport::writeFile(target, "old text that is longer than nothing");
        const automation::testing::Answer file = m_script.call(m_app, member, {outputFile(target)});
        EXPECT_EQ(file.hr, kelm::S_OK) << member;
        EXPECT_EQ(Script::text(file), "") << member;
        EXPECT_EQ(testsupport::readFile(target), document) << member;
    }
}

TEST_F(HelpDumpMembers, TheHelpDumpDescribesTheMainWindowsMenusAndEveryOfferedDisplay)
{
    const std::string document = Script::text(m_script.call(m_app, "GenerateHelpInfo", {VARIANT()}));
    EXPECT_THAT(document, HasSubstr("\"menu\": ["));
    EXPECT_THAT(document, HasSubstr("\"helpIds\": ["));
    EXPECT_EQ(occurrences(document, "\"hasPerScreenTimerTriggers\""), offeredDisplayTypes(true).size());
    // The recent files change with use: their item comes without "items".
    const std::size_t recent = document.find("\"labelText\": \"Recent Files\"");
    ASSERT_NE(recent, std::string::npos);
    const std::size_t end = document.find('}', recent);
    EXPECT_EQ(document.substr(recent, end - recent).find("\"items\""), std::string::npos);
    const std::string windows = Script::text(m_script.call(m_app, "EnumerateWindows", {VARIANT()}));
    EXPECT_THAT(windows, HasSubstr("\"type\": \"AppMainFrame\""));
}

TEST_F(HelpDumpMembers, NeitherAFileNorAResultIsRefusedAndNoMainWindowIsEPointer)
{
    automation::ComApplicationFactory factory;
    void* object = nullptr;
    ASSERT_EQ(factory.CreateInstance(nullptr, automation::IID_IMillApplication, &object), kelm::S_OK);
    auto* const application = static_cast<automation::IMillApplication*>(object);
    EXPECT_EQ(application->GenerateHelpInfo(VARIANT(), nullptr), kelm::E_INVALIDARG);
    EXPECT_EQ(application->EnumerateWindows(VARIANT(), nullptr), kelm::E_INVALIDARG);

    delete AppMainFrame::instance();
    testsupport::runPendingEvents();
    kelm::BSTR text;
    EXPECT_EQ(application->GenerateHelpInfo(VARIANT(), &text), kelm::E_POINTER);
    EXPECT_EQ(application->EnumerateWindows(VARIANT(), &text), kelm::E_POINTER);
    application->Release();
}

TEST_F(HelpDumpMembers, TheFakeDisplayFollowsTheMainFramesOpenSetup)
{
    ASSERT_FALSE(m_frame->currentSetup());
    EXPECT_EQ(automation::helpGenerationDisplayInfo(), automation::helpGenerationDisplayInfoFor(std::nullopt));

    ASSERT_EQ(m_script.call(m_app, "NewSetup", {VARIANT()}).hr, kelm::S_OK);
    ASSERT_TRUE(m_frame->currentSetup());
    const std::uint16_t type = m_frame->currentSetup()->displayDefinition().displayTypeId;
    const Display::DriverInfoPtr model = automation::helpGenerationDisplayInfo();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->displayTypeId(), type);
}

TEST_F(HelpDumpMembers, AFileInAMissingFolderIsAnUnexpectedFailureWithTheFilesText)
{
    const fs::path target = m_dir.path() / "missing" / "help.json";
    for (const char* member : {"GenerateHelpInfo", "EnumerateWindows"}) {
        const automation::testing::Answer answer = m_script.call(m_app, member, {outputFile(target)});
        EXPECT_EQ(Script::code(answer), kelm::E_UNEXPECTED) << member;
        EXPECT_THAT(Script::text(m_script.get(m_app, "LastErrorString")), HasSubstr("Failed to open file")) << member;
        EXPECT_FALSE(fs::exists(target)) << member;
    }
}

} // namespace
