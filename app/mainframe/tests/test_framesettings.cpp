// The frame's remembered settings: the rules over a settings store, the frame reading them at
// construction and writing them at close, the two options of the menus, and the last setup.
#include "support/mainframe_framefixture.h"

#include "frame/mainframe_appmainframe.h"
#include "frame/mainframe_framedecisions.h"
#include "workspace/mainframe_framesettings.h"

#include "settings_recentfilelist.h"
#include "settings_usersettings.h"

#include "catalogue/setup_displaytypes.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "data/kelm_settings.h"
#include "data/kelm_variant.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/display.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using kelm::String;
using kelm::Variant;
using mainframe_test::FrameFixture;
using mainframe_test::Presented;
using testing::Contains;
using testing::Not;
namespace fs = std::filesystem;

namespace {

// A store that counts its writes.
class CountingSettings : public kelm::ISettings
{
public:
    // Every call counts, even one that stores the value already held, so a test can tell a skipped
    // write from a write that changes nothing.
    bool setValue(const String& key, const Variant& value) override
    {
        ++writes;
        values[key] = value;
        return true;
    }
    // Hands back the fallback for an absent key without storing it, so a read changes neither the
    // map nor the count.
    Variant value(const String& key, const Variant& defaultValue) override
    {
        const auto found = values.find(key);
        return found == values.end() ? defaultValue : found->second;
    }
    void remove(const String& key) override { values.erase(key); }

    std::map<String, Variant> values;
    int writes = 0;
};

fs::path toPath(const String& path)
{
    return fs::path(path.ToStdString(wxConvUTF8));
}

// The flags are a bit set, so the one bit is masked out; comparing the whole value would fail as
// soon as another flag is set too.
bool checked(const kelm::gui::wx::Action& action)
{
    return (action.flags & kelm::gui::wx::Action::Checked) != 0;
}

} // namespace

// The expected settings are listed as geometry, open-last option, beta option. With nothing stored
// that is an empty text, true and false; the last case shows that the texts "false" and "true" are
// read as booleans.
TEST(FrameSettingsRules, StoredValuesAndTheirDefaults)
{
    const struct
    {
        const char* what;
        std::vector<std::pair<const wchar_t*, Variant>> stored;
        mainframe::FrameSettings expected;
    } cases[] = {
        {"an empty store", {}, {String(), true, false}},
        {"every key", {{L"geometry/main", Variant(String(L"1,2,3"))}, {L"open_last_file_at_startup", Variant(false)},
                       {L"update_use_beta_channel", Variant(true)}},
         {String(L"1,2,3"), false, true}},
        {"options as texts", {{L"open_last_file_at_startup", Variant(String(L"false"))},
                              {L"update_use_beta_channel", Variant(String(L"true"))}},
         {String(), false, true}},
    };
    for (const auto& c : cases) {
        CountingSettings store;
        // Filled through the map and not through setValue, so the write count is still 0 when the
        // reading starts and the check on it below covers the reading alone.
        for (const auto& [key, value] : c.stored)
            store.values[key] = value;
        const mainframe::FrameSettings read = mainframe::readFrameSettings(store);
        EXPECT_EQ(read.geometry, c.expected.geometry) << c.what;
        EXPECT_EQ(read.openLastSetupAtStartup, c.expected.openLastSetupAtStartup) << c.what;
        EXPECT_EQ(read.useBetaChannel, c.expected.useBetaChannel) << c.what;
        EXPECT_EQ(store.writes, 0) << "reading writes nothing: " << c.what;
    }
}

// The wanted choice is compared with what the store yields, where an absent key counts as off. So
// "absent, off" gives false and 0 writes, while "on, off" gives true, 1 write and a stored false.
TEST(FrameSettingsRules, TheBetaChoiceIsWrittenOnlyWhenItChanges)
{
    const struct
    {
        const char* what;
        const Variant* stored;   // null: absent
        bool toggled;
        bool written;
    } cases[] = {
        {"absent, off", nullptr, false, false},
        {"absent, on", nullptr, true, true},
        {"on, on", new Variant(true), true, false},
        {"on, off", new Variant(true), false, true},
    };
    for (const auto& c : cases) {
        CountingSettings store;
        if (c.stored != nullptr)
            store.values[mainframe::BetaChannelKey] = *c.stored;
        EXPECT_EQ(mainframe::storeBetaChannel(store, c.toggled), c.written) << c.what;
        EXPECT_EQ(store.writes, c.written ? 1 : 0) << c.what;
        // The fallback of false is what lets "absent, off" pass: nothing was written, yet the
        // store still reads as the toggled value.
        EXPECT_EQ(store.value(mainframe::BetaChannelKey, Variant(false)).toBool(), c.toggled) << c.what;
        // The table's variants belong to this loop and are released after their last use; for the
        // absent cases the pointer is null and delete does nothing.
        delete c.stored;
    }
}

TEST(FrameSettingsRules, TheLastSetupIsOfferedOnlyWhileItsFileExists)
{
    const auto exists = [](const String& path) { return path == L"/setups/here.ksm"; };
    EXPECT_EQ(mainframe::lastSetupPathOf(L"/setups/here.ksm", exists), L"/setups/here.ksm");
    EXPECT_EQ(mainframe::lastSetupPathOf(L"/setups/gone.ksm", exists), String());
    // The predicate accepts any path here, so the empty result comes from the rule for an empty
    // path and not from a failed file check.
    EXPECT_EQ(mainframe::lastSetupPathOf(String(), [](const String&) { return true; }), String());
    EXPECT_TRUE(mainframe::workspaceFilePath().EndsWith(L"/workspace2.xml"));
}

namespace {

// The user settings and the recent files are process-wide objects backed by files, so what one
// test stores would reach the next. The state is therefore cleared both before and after each
// test.
class FrameSettingsTest : public FrameFixture
{
protected:
    FrameSettingsTest() { forget(); }
    ~FrameSettingsTest() override { forget(); }

    // Clears the values held in memory as well as the files behind them, since either alone could
    // bring a setting back. A test that stores under a further key has to add that key to the list
    // here.
    static void forget()
    {
        UserSettings& settings = UserSettings::instance();
        for (const wchar_t* key : {mainframe::FrameGeometryKey, mainframe::DisplayIndexKey, mainframe::OpenLastSetupKey,
                                   mainframe::BetaChannelKey})
            settings.remove(key);
        // The overloads taking an error code do not throw on a file system error, which matters
        // because this also runs from the destructor, where an escaping exception would end the
        // process.
        std::error_code ignored;
        fs::remove(toPath(UserSettings::userSettingsPath()), ignored);
        fs::remove(toPath(RecentFileList::recentFilesPath()), ignored);
        // Loaded only after the file is removed; the other way round, the entries of an earlier
        // test would be read in again.
        RecentFileList::instance().load(RecentFileList::recentFilesPath());
    }

    // Saves a real setup file in the test's directory and returns its path. The first offered
    // display type supplies both the model and the extension, so the two match; the list of
    // offered types must not be empty.
    String savedSetup(const std::string& stem) const
    {
        const int type = offeredDisplayTypes(false).front();
        const String path = String::fromUtf8((m_dir / stem).string()) + L"." + setupExtension(type);
        EXPECT_TRUE(newSetupModel(static_cast<std::uint16_t>(type))->saveAs(path));
        return path;
    }

    // Gives an empty text when there is no frame or when its current setup is not a SetupModel, so
    // a comparison with a real path fails instead of dereferencing null.
    static String currentPath()
    {
        AppMainFrame* const frame = AppMainFrame::instance();
        const auto* const model =
            frame != nullptr ? dynamic_cast<const SetupModel*>(frame->currentSetup().get()) : nullptr;
        return model != nullptr ? model->filePath() : String();
    }
};

} // namespace

TEST_F(FrameSettingsTest, AnEmptyStoreGivesNoGeometryAndTheOptionDefaults)
{
    auto* const frame = new AppMainFrame;
    EXPECT_TRUE(logged("AppMainFrame::AppMainFrame():loadSettings"));
    EXPECT_TRUE(checked(frame->actions().openLastSetupAtStartup));
    EXPECT_FALSE(checked(frame->actions().updateUseBetaChannel));
    // The expectation is computed from the client area of the display in use, so the test does not
    // depend on the screen size of the machine.
    EXPECT_EQ(frame->GetRect(), mainframe::initialPlacement(wxDisplay().GetClientArea()));
    EXPECT_FALSE(UserSettings::instance().contains(mainframe::FrameGeometryKey));

    // Toggled to the stored value, the beta option writes nothing.
    frame->onBetaChannelToggled(false);
    // Asks for the key itself, because reading the value with a fallback of false could not tell
    // an absent key from a stored false.
    EXPECT_FALSE(UserSettings::instance().contains(mainframe::BetaChannelKey));
    frame->onBetaChannelToggled(true);
    EXPECT_TRUE(UserSettings::instance().value(mainframe::BetaChannelKey, Variant(false)).toBool());
    frame->onOpenLastToggled(false);
    // The fallback is the opposite of the expected value, here and in the beta check above, so a
    // missing key fails the test.
    EXPECT_FALSE(UserSettings::instance().value(mainframe::OpenLastSetupKey, Variant(true)).toBool());
}

TEST_F(FrameSettingsTest, TheOptionsAndThePlacementComeBackInTheNextRun)
{
    // The default placement is either at least 1024 wide or the whole client area, so on an
    // ordinary display it cannot give this rectangle by chance.
    const wxRect placed(120, 90, 900, 640);
    {
        auto* const frame = new AppMainFrame;
        frame->SetSize(placed);
        frame->onOpenLastToggled(false);
        frame->onBetaChannelToggled(true);
        frame->saveSettings();
        EXPECT_TRUE(logged("AppMainFrame::saveSettings"));
        // The display index is 0 or more, or -1 for a window on no display, so the fallback of -2
        // matches neither and a key that was not stored is noticed.
        EXPECT_EQ(UserSettings::instance().value(mainframe::DisplayIndexKey, Variant(-2)).toInt32(),
                  wxDisplay::GetFromWindow(frame));
        EXPECT_TRUE(fs::exists(toPath(UserSettings::userSettingsPath())));
        delete frame;
    }
    // The next run reads the file, not what this process holds.
    for (const wchar_t* key : {mainframe::FrameGeometryKey, mainframe::OpenLastSetupKey, mainframe::BetaChannelKey})
        UserSettings::instance().remove(key);
    // The values removed above can now come only from the settings file, which is read while the
    // frame is constructed.
    auto* const frame = new AppMainFrame;
    EXPECT_EQ(frame->GetRect(), placed);
    EXPECT_FALSE(checked(frame->actions().openLastSetupAtStartup));
    EXPECT_TRUE(checked(frame->actions().updateUseBetaChannel));
}

TEST_F(FrameSettingsTest, BadSettingsLeaveTheDefaults)
{
    // A geometry text that does not parse leaves the frame where it was placed.
    UserSettings::instance().setValue(mainframe::FrameGeometryKey, Variant(String(L"not a geometry")));
    {
        auto* const frame = new AppMainFrame;
        EXPECT_EQ(frame->GetRect(), mainframe::initialPlacement(wxDisplay().GetClientArea()));
        EXPECT_FALSE(logged("AppDetailedMessageBox"));
        delete frame;
    }
    // Drops the unusable geometry text, so that the second half tests the unreadable file alone.
    forget();

    // A settings file that cannot be read is reported; the frame is built with the defaults.
    testsupport::writeFile(toPath(UserSettings::userSettingsPath()), "<user_settings><kvp>");
    auto* const frame = new AppMainFrame;
    EXPECT_TRUE(logged("AppDetailedMessageBox: Could not load settings file."));
    // Stops the test if nothing was presented, since front() on an empty list is undefined.
    ASSERT_EQ(m_presented.size(), 1U);
    EXPECT_NE(m_presented.front().kind, "task");
    EXPECT_TRUE(checked(frame->actions().openLastSetupAtStartup));
    EXPECT_FALSE(checked(frame->actions().updateUseBetaChannel));
    EXPECT_EQ(AppMainFrame::instance(), frame);
}

TEST_F(FrameSettingsTest, ALastSetupWhoseFileIsGoneIsNeitherOfferedNorOpened)
{
    const String path = savedSetup("last");
    RecentFileList::instance().add(path);
    auto* const frame = new AppMainFrame;
    // Load Last Setup while offered, else Exit.
    answerWith([](wxDialog&, const Presented& presented) {
        const bool offered = std::find(presented.choices.begin(), presented.choices.end(),
                                       mainframe::LoadLastSetupChoice) != presented.choices.end();
        return offered ? mainframe::LoadLastSetupChoice : mainframe::ExitChoice;
    });

    frame->startupChoiceDialog(L"Select Display Setup", L"Select from the following options");
    ASSERT_EQ(m_presented.size(), 1U);
    EXPECT_THAT(m_presented.back().choices, Contains(mainframe::LoadLastSetupChoice));
    EXPECT_EQ(currentPath(), path) << "the button opens it";

    ASSERT_TRUE(fs::remove(toPath(path)));
    // Forgets the first dialog, so the checks below see only what is presented after the file is
    // gone.
    m_presented.clear();
    EXPECT_FALSE(frame->openLastSetup());
    EXPECT_TRUE(m_presented.empty()) << "silently";
    EXPECT_TRUE(warnings().empty());

    // Without the file the load button is missing, so the answering function set above falls
    // through to Exit.
    frame->startupChoiceDialog(L"Select Display Setup", L"Select from the following options");
    ASSERT_EQ(countPresented("task"), 1U);
    EXPECT_THAT(m_presented.front().choices, Not(Contains(mainframe::LoadLastSetupChoice)));
    EXPECT_THAT(m_presented.front().choices, Contains(mainframe::ExitChoice));
}

TEST_F(FrameSettingsTest, StartUpOpensTheLastSetupWithoutTheChoiceWhenAsked)
{
    const String path = savedSetup("last");
    const String other = savedSetup("other");
    RecentFileList::instance().add(other);
    // Added second, so this path is the most recent one; the order of the two calls decides which
    // setup start-up opens.
    RecentFileList::instance().add(path);
    UserSettings::instance().setValue(mainframe::OpenLastSetupKey, Variant(true));

    auto* const frame = new AppMainFrame;
    frame->startup();
    // The choice dialog is presented as a "task", so a count of zero means that start-up went
    // straight to the setup.
    EXPECT_EQ(countPresented("task"), 0U);
    EXPECT_EQ(currentPath(), path);
    EXPECT_EQ(RecentFileList::instance().lastFile(), path);
    EXPECT_EQ(RecentFileList::instance().entry(0), path);
    EXPECT_TRUE(logged("AppMainFrame::openLastSetup"));
}
