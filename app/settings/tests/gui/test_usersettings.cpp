// The user settings store beside the run's application object, over files of the test's
// sandbox: defaults without files, a value read back by a fresh store, the file's layout, the
// theme file and the application's theme, and the temporary folder.
#include "settings_usersettings.h"

#include "document/setup_tempfolder.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "system/kelm_path.h"
#include "xml/kelm_settingsstore.h"

#include "testsupport.h"
#include "testsupport_gui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/app.h>

#include <filesystem>
#include <memory>

using kelm::String;
using kelm::Variant;
using testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

// The folder where the store looks for user_settings.xml and theme.xml when no path is given;
// tests write and read the files there directly.
fs::path settingsFolder()
{
    return kelm::AppDataFolder().toUtf8();
}

// An application object of the test's own, with the theme file's choice.
class ThemeApp : public kelm::gui::wx::App
{
public:
    // Settings held by the object itself, so nothing the test's application stores reaches the
    // run's settings.
    kelm::ISettings& userSettings() override { return m_settings; }
    String tempFileName(const String& stem) override { return stem; }

private:
    kelm::Settings m_settings;
};

// A ThemeApp for a scope, the run's application object staying the toolkit's.
class ScopedThemeApp
{
public:
    // Constructing a wxWidgets application makes it the toolkit's current instance, so the run's
    // object is noted first and put back straight after.
    ScopedThemeApp()
    {
        wxAppConsole* const run = wxAppConsole::GetInstance();
        m_app = std::make_unique<ThemeApp>();
        wxAppConsole::SetInstance(run);
    }
    ~ScopedThemeApp()
    {
        // The toolkit's application destructor clears the instance pointer even when it names
        // another object, so the same save and restore is needed around the reset.
        wxAppConsole* const run = wxAppConsole::GetInstance();
        m_app.reset();
        wxAppConsole::SetInstance(run);
    }
    ScopedThemeApp(const ScopedThemeApp&) = delete;
    ScopedThemeApp& operator=(const ScopedThemeApp&) = delete;

    ThemeApp* operator->() const { return m_app.get(); }

private:
    std::unique_ptr<ThemeApp> m_app;
};

// Stores are made inside the tests, so m_theme is read before any of them can change the theme.
// Tests on the default files work in the shared settings folder, the others in m_dir.
class UserSettingsTest : public testing::Test
{
protected:
    // Each store made here sets the theme of the run's application object: put back after.
    ~UserSettingsTest() override
    {
        testsupport::testApp().setTheme(m_theme);
        for (int i = 0; i < kelm::gui::wx::SystemColourCount; ++i)
            kelm::gui::wx::setSystemColourOverride(i, kelm::gui::wx::Rgba{0, 0, 0, 0});
        // The overload with an error code does not throw, which matters in a destructor; a file
        // that was never written is no error either.
        std::error_code ignored;
        fs::remove(settingsFolder() / "user_settings.xml", ignored);
        // A theme file left behind would decide the theme of every store made by later tests.
        fs::remove(settingsFolder() / "theme.xml", ignored);
    }

    testsupport::TempDir m_dir;
    int m_theme = testsupport::testApp().theme();
};

TEST_F(UserSettingsTest, WithoutFilesEveryCallerGetsItsDefault)
{
    UserSettings store;
    // A missing file is the normal first start, not a failure, unlike the damaged file further
    // down.
    EXPECT_NO_THROW(store.load());
    EXPECT_EQ(store.value(L"updates/enabled", Variant(true)).toBool(), true);
    EXPECT_EQ(store.value(L"display_index", Variant(3)).toInt32(), 3);
    // Asking with a default does not store that default: after the two reads above the store is
    // still empty.
    EXPECT_TRUE(store.values().empty());
    // With no theme file the dark theme is the default.
    EXPECT_TRUE(darkThemeSetting());
    EXPECT_EQ(UserSettings::userSettingsPath().toUtf8(), (settingsFolder() / "user_settings.xml").string());
}

TEST_F(UserSettingsTest, ASavedValueReadsBackInAFreshStore)
{
    {
        // The scope ends this store before the next one is made, so the values can travel only
        // through the file.
        UserSettings store;
        store.setValue(L"open_last_file_at_startup", Variant(true));
        store.setValue(L"display_index", Variant(2));
        store.save();
        // Saving lowers the flag that the two setValue calls raised.
        EXPECT_FALSE(store.isModified());
    }
    const std::string text = testsupport::readFile(settingsFolder() / "user_settings.xml");
    EXPECT_THAT(text, HasSubstr("<user_settings>"));
    EXPECT_THAT(text, HasSubstr("<kvp>"));

    UserSettings fresh;
    fresh.load();
    // The defaults passed here, 0 and false, differ from the saved 2 and true, so a lost value
    // cannot pass as a default.
    EXPECT_EQ(fresh.value(L"display_index", Variant(0)).toInt32(), 2);
    EXPECT_TRUE(fresh.value(L"open_last_file_at_startup", Variant(false)).toBool());
    EXPECT_FALSE(fresh.isModified());
    // Loading keeps the store on its own file.
    EXPECT_TRUE(fresh.filePath().empty());
}

TEST_F(UserSettingsTest, UnknownElementsAreSkippedAndOtherRootsReadNothing)
{
    const fs::path file = m_dir / "settings.xml";
    // The pairs are a JSON object inside the kvp element's CDATA. An unknown element stands on
    // each side of it, so skipping must work both before and after the pairs.
    testsupport::writeFile(file, "<user_settings><general><tooltips><tooltip_show>1</tooltip_show></tooltips>"
                                 "</general><kvp><![CDATA[{\"a\":5}]]></kvp><later/></user_settings>");
    UserSettings store;
    store.load(String::fromUtf8(file.string()));
    EXPECT_EQ(store.value(L"a", Variant(0)).toInt32(), 5);

    // The same kind of content under another root element: the pairs are ignored, and the load
    // does not throw.
    testsupport::writeFile(file, "<settings><kvp><![CDATA[{\"b\":1}]]></kvp></settings>");
    UserSettings other;
    other.load(String::fromUtf8(file.string()));
    EXPECT_FALSE(other.contains(L"b"));
}

// The XML is well formed in each case and only the text inside kvp is bad. That costs the pairs
// but raises no error, whereas broken XML makes load throw.
TEST_F(UserSettingsTest, AKvpTextThatIsNoObjectYieldsNoPairs)
{
    const fs::path file = m_dir / "settings.xml";
    // An array, a cut-off object, plain words, nothing, a JSON null and a JSON string: none of
    // them is an object with keys.
    for (const char* kvp : {"[1,2]", "{\"a\":", "not json at all", "", "null", "\"text\""}) {
        testsupport::writeFile(file, std::string("<user_settings><kvp><![CDATA[") + kvp + "]]></kvp></user_settings>");
        UserSettings store;
        EXPECT_NO_THROW(store.load(String::fromUtf8(file.string()))) << kvp;
        EXPECT_TRUE(store.values().empty()) << kvp;
        EXPECT_FALSE(store.isModified()) << kvp;
    }
}

TEST_F(UserSettingsTest, ReadingKeepsTheValuesAlreadyThere)
{
    const fs::path file = m_dir / "settings.xml";
    testsupport::writeFile(file, "<user_settings><kvp><![CDATA[{\"a\":2,\"b\":3}]]></kvp></user_settings>");
    UserSettings store;
    // Set before the load, so it wins: a stays 1 although the file says 2, while b, which the
    // store lacks, comes in as 3.
    store.setValue(L"a", Variant(1));
    store.load(String::fromUtf8(file.string()));
    EXPECT_EQ(store.value(L"a", Variant(0)).toInt32(), 1);
    EXPECT_EQ(store.value(L"b", Variant(0)).toInt32(), 3);
    // Loading leaves the store unmodified even though its value for a differs from the file's.
    EXPECT_FALSE(store.isModified());
}

TEST_F(UserSettingsTest, ACorruptFileThrowsAndKeepsTheValues)
{
    const fs::path file = m_dir / "settings.xml";
    // Neither element is closed, so the document cannot be parsed.
    testsupport::writeFile(file, "<user_settings><kvp>");
    UserSettings store;
    store.setValue(L"kept", Variant(1));
    EXPECT_THROW(store.load(String::fromUtf8(file.string())), std::exception);
    // The failed load must leave earlier values in place, as the caller goes on with this store.
    EXPECT_EQ(store.value(L"kept", Variant(0)).toInt32(), 1);
}

// A file that could not be read is moved aside by the first save over it, never written over;
// a later save, or a save to another file, moves nothing.
TEST_F(UserSettingsTest, TheFirstSaveOverAnUnreadFileKeepsItAside)
{
    const fs::path file = m_dir / "settings.xml";
    // The damaged file keeps its folder and its name, with the suffix added at the end.
    const fs::path kept = m_dir / (std::string("settings.xml") + UnreadFile::DamagedSuffix);
    const fs::path other = m_dir / "other.xml";
    testsupport::writeFile(file, "<user_settings><kvp>");
    UserSettings store;
    // The failed load is what makes the store remember this path as unread; the saves below depend
    // on it.
    EXPECT_THROW(store.load(String::fromUtf8(file.string())), std::exception);

    store.setValue(L"display_index", Variant(1));
    // Saving elsewhere neither moves the damaged file nor forgets it: the next save to the
    // original path still sets it aside.
    store.save(String::fromUtf8(other.string()));
    EXPECT_FALSE(fs::exists(kept));
    store.save(String::fromUtf8(file.string()));
    EXPECT_EQ(testsupport::readFile(kept), "<user_settings><kvp>");
    // Shows that the save also wrote a readable file under the original name, not just moved the
    // old one.
    UserSettings fresh;
    fresh.load(String::fromUtf8(file.string()));
    EXPECT_EQ(fresh.value(L"display_index", Variant(0)).toInt32(), 1);

    store.setValue(L"display_index", Variant(2));
    store.save(String::fromUtf8(file.string()));
    // A second move would have replaced the kept text with the file that holds display_index 1.
    EXPECT_EQ(testsupport::readFile(kept), "<user_settings><kvp>");
}

TEST_F(UserSettingsTest, TheThemeFileChoosesLight)
{
    {
        // Written through a plain settings object, then read by darkThemeSetting from the file in
        // the same folder.
        kelm::Settings theme(String::fromUtf8((settingsFolder() / "theme.xml").string()));
        theme.setValue(L"theme/dark", Variant(false));
        theme.save();
    }
    EXPECT_FALSE(darkThemeSetting());
}

TEST_F(UserSettingsTest, TheTemporaryFolderIsTheSetupLibrarysHolder)
{
    // The setting outlives the store, so its value is noted here and put back at the end.
    const String before = configuredTempBaseFolderSetting();
    UserSettings store;
    store.setTempFolder(L"/base/elsewhere");
    EXPECT_EQ(configuredTempBaseFolderSetting(), L"/base/elsewhere");
    EXPECT_EQ(store.tempFolder(), L"/base/elsewhere");
    // Changed behind the store's back: tempFolder must return the new path, so the store may not
    // keep a copy.
    setConfiguredTempBaseFolderSetting(L"/base/third");
    EXPECT_EQ(store.tempFolder(), L"/base/third");
    setConfiguredTempBaseFolderSetting(before);
}

TEST_F(UserSettingsTest, CreationSetsTheApplicationsThemeAndTheDarkSystemColours)
{
    struct Case
    {
        bool dark;
        // The application's theme number: 1 for dark, 0 for light.
        int theme;
    } cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases) {
        {
            // The file has to be complete before the store below is made, because the constructor
            // chooses the theme from it.
            kelm::Settings theme(String::fromUtf8((settingsFolder() / "theme.xml").string()));
            theme.setValue(L"theme/dark", Variant(c.dark));
            theme.save();
        }
        // Must exist before the store, which sets the theme while it is constructed. The toolkit's
        // instance is still the run's object, so the store has to find this one through kelm.
        const ScopedThemeApp app;
        const UserSettings store;
        EXPECT_EQ(app->theme(), c.theme);
        const kelm::gui::wx::Rgba buttonFace = kelm::gui::wx::systemColourSource(15)->overrideColour();
        if (c.dark) {
            EXPECT_EQ(buttonFace, (kelm::gui::wx::Rgba{0x2D, 0x2D, 0x30, 255}));
            EXPECT_EQ(kelm::gui::wx::systemColourSource(8)->overrideColour(), (kelm::gui::wx::Rgba{0xF1, 0xF1, 0xF1, 255}));
            EXPECT_EQ(kelm::gui::wx::systemColourSource(12)->overrideColour(), (kelm::gui::wx::Rgba{0x1E, 0x1E, 0x1E, 255}));
        } else {
            EXPECT_EQ(buttonFace.alpha, 0) << "no override in the light theme";
        }
        // Clears the dark round's colours, so that the light round starts without overrides.
        for (int i = 0; i < kelm::gui::wx::SystemColourCount; ++i)
            kelm::gui::wx::setSystemColourOverride(i, kelm::gui::wx::Rgba{0, 0, 0, 0});
    }
}

} // namespace
