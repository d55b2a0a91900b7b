// The settings services the main window calls, over the process-wide store and recent-files
// list in the test's sandbox: load and save round trip, failures reaching the caller in the
// order the files are handled, recent entries by index, the remembered folders through a save
// and a load, and the theme choice.
#include "settings_appservices.h"

#include "settings_recentfilelist.h"
#include "settings_usersettings.h"

#include "base/kelm_exception.h"
#include "data/kelm_variant.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "system/kelm_path.h"
#include "xml/kelm_settingsstore.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"
#include "testsupport_kelm.h"
#include "testsupport_logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using kelm::String;
using kelm::Variant;

namespace fs = std::filesystem;

namespace {

// Calls the settings services and checks their effect on two process-wide objects, the user store
// and the recent-files list, and on the files in the settings folder. These objects outlive a
// test, so the fixture's destructor removes the keys, deletes the files, empties the list and puts
// the theme back. Failures are provoked with broken texts or with a folder standing where a file
// belongs, and the tests then check that the other file was still handled. A recording logger is
// in place during each test, to catch errors that are logged and not thrown.
fs::path settingsFolder()
{
    return kelm::AppDataFolder().toUtf8();
}

fs::path settingsFile()
{
    return settingsFolder() / "user_settings.xml";
}

// Adding an entry already writes this file, so tests that look at what a save writes remove it
// first.
fs::path recentFilesFile()
{
    return settingsFolder() / "recent_files.xml";
}

// Takes the path's narrow string as UTF-8, the counterpart of building a path from toUtf8(). This
// relies on narrow paths being UTF-8 on the platform.
String str(const fs::path& path)
{
    return String::fromUtf8(path.string());
}

std::vector<String> listed()
{
    return RecentFileList::instance().files();
}

class AppServicesTest : public testing::Test
{
protected:
    AppServicesTest() : m_logger(testsupport::recordingLogger(m_log))
    {
        // The store's creation sets the theme of the run's application object.
        UserSettings::instance();
    }
    ~AppServicesTest() override
    {
        UserSettings& store = UserSettings::instance();
        // The store is shared by the tests, so a key that a new test sets must be added here or
        // later tests will see it.
        for (const wchar_t* key : {L"services/kept", L"services/other", L"folders/last_setup", L"folders/dbc", L"folders/export"})
            store.remove(key);
        std::error_code ignored;
        // Tests may leave a folder at one of these paths, hence remove_all(). The error code keeps
        // a failed removal from throwing out of the destructor.
        for (const fs::path& file : {settingsFile(), recentFilesFile(), settingsFolder() / "theme.xml"})
            fs::remove_all(file, ignored);
        // Must follow the removal: loading the missing file empties the list, while loading before
        // it would bring the entries back.
        RecentFileList::instance().load(str(recentFilesFile()));
        testsupport::testApp().setTheme(m_theme);
        for (int i = 0; i < kelm::gui::wx::SystemColourCount; ++i)
            kelm::gui::wx::setSystemColourOverride(i, kelm::gui::wx::Rgba{0, 0, 0, 0});
    }

    // Lines of other levels are left out, so a warning does not fail a test that expects no
    // errors.
    std::vector<std::string> errorLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_log->lines) {
            if (line.find("<Error>") != std::string::npos)
                lines.push_back(line);
        }
        return lines;
    }

    // Member initialisers run before the constructor body, so this is the theme from before that
    // body can create the store, and the one to put back.
    int m_theme = testsupport::testApp().theme();
    // Declared ahead of m_logger, which is built from it.
    std::shared_ptr<testsupport::RecordedLog> m_log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger m_logger;
    testsupport::TempDir m_dir;
};

TEST_F(AppServicesTest, WhatIsSavedIsLoadedBack)
{
    UserSettings& store = UserSettings::instance();
    store.setValue(L"services/kept", Variant(42));
    RecentFileList::instance().add(L"/setups/b.ksm");
    RecentFileList::instance().add(L"/setups/a.ksm");
    // The list wrote itself when it changed; the save writes it again.
    fs::remove(recentFilesFile());

    saveUserSettings();
    ASSERT_TRUE(fs::exists(settingsFile()));
    ASSERT_TRUE(fs::exists(recentFilesFile()));
    EXPECT_FALSE(store.isModified());

    // What the files hold comes back: a missing key from the settings file, the list from its own.
    store.remove(L"services/kept");
    RecentFileList::instance().load(str(m_dir / "none.xml"));
    // Stops the test if the list still has entries, since the comparison below would then prove
    // nothing about the file.
    ASSERT_TRUE(listed().empty());
    loadUserSettings();
    EXPECT_EQ(store.value(L"services/kept", Variant(0)).toInt32(), 42);
    // The newest entry comes first: b.ksm was added before a.ksm, so the list reads a, b and the
    // last file is a.
    EXPECT_EQ(listed(), (std::vector<String>{L"/setups/a.ksm", L"/setups/b.ksm"}));
    EXPECT_EQ(RecentFileList::instance().lastFile(), L"/setups/a.ksm");
    EXPECT_TRUE(errorLines().empty());
}

TEST_F(AppServicesTest, WithoutFilesLoadingGivesAnEmptyListAndNoError)
{
    // Starts from a list with an entry, so that the empty result is the work of the load.
    RecentFileList::instance().add(L"/setups/a.ksm");
    fs::remove(recentFilesFile());
    EXPECT_NO_THROW(loadUserSettings());
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(errorLines().empty());
}

TEST_F(AppServicesTest, ABrokenFileReachesTheCallerAfterTheOtherFileIsRead)
{
    struct Case
    {
        const char* name;
        const char* recent;
        const char* settings;
        // These two flags say which half must have been read although loadUserSettings() throws.
        // In the last case both files are broken and neither is.
        bool settingRead;
        bool listRead;
    };
    const char* const goodSettings = "<user_settings><kvp><![CDATA[{\"services/other\":7}]]></kvp></user_settings>";
    const char* const goodRecent = "<recent_files last_file=\"/r.ksm\"><files><item>/r.ksm</item></files></recent_files>";
    const Case cases[] = {
        // A broken list must not leave the settings unread: the next save would overwrite them.
        {"broken recent files", "<recent_files><files>", goodSettings, true, false},
        {"a length that is no number", "<recent_files><files length=\"x\"/></recent_files>", goodSettings, true, false},
        {"broken settings", goodRecent, "<user_settings><kvp>", false, true},
        {"not xml at all", "not xml", "not xml", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both objects are cleared for each case. Otherwise services/other, read in the first
        // case, would still be there in "broken settings", where it must be absent.
        UserSettings::instance().remove(L"services/other");
        RecentFileList::instance().load(str(m_dir / "none.xml"));
        testsupport::writeFile(recentFilesFile(), c.recent);
        testsupport::writeFile(settingsFile(), c.settings);

        EXPECT_THROW(loadUserSettings(), kelm::Exception);
        EXPECT_EQ(UserSettings::instance().contains(L"services/other"), c.settingRead);
        EXPECT_EQ(listed().size(), c.listRead ? 1u : 0u);
    }
}

TEST_F(AppServicesTest, ASaveThatFailsReachesTheCallerAfterTheOtherFileIsWritten)
{
    RecentFileList::instance().add(L"/setups/a.ksm");
    fs::remove(recentFilesFile());
    // Folders where the files should be: neither can be replaced.
    fs::create_directories(recentFilesFile());
    UserSettings::instance().setValue(L"services/kept", Variant(1));
    EXPECT_THROW(saveUserSettings(), kelm::Exception);
    EXPECT_TRUE(fs::is_regular_file(settingsFile())) << "the settings are written without the list";
    // The failure of the list does not keep the store marked as modified, because its own file was
    // written.
    EXPECT_FALSE(UserSettings::instance().isModified());

    // The roles are now swapped, with the list's path free and a folder at the settings path. The
    // store was just found unmodified, so the save has to try its file even when nothing has
    // changed.
    fs::remove_all(recentFilesFile());
    fs::remove(settingsFile());
    fs::create_directories(settingsFile());
    EXPECT_THROW(saveUserSettings(), kelm::Exception);
    EXPECT_TRUE(fs::is_regular_file(recentFilesFile()));
}

TEST_F(AppServicesTest, ARecentFileByIndexIsEmptyOutsideTheList)
{
    // Added in reverse, so that /a.ksm, the newest, has index 0.
    for (const wchar_t* path : {L"/c.ksm", L"/b.ksm", L"/a.ksm"})
        RecentFileList::instance().add(path);
    // Index 3 is the first past the three entries, and 9 and 10 lie on either side of the list's
    // limit of ten. Negative indexes must give an empty text and not wrap round to large ones.
    const std::pair<int, const wchar_t*> cases[] = {
        {0, L"/a.ksm"}, {1, L"/b.ksm"}, {2, L"/c.ksm"}, {3, L""}, {9, L""}, {10, L""}, {-1, L""}, {-100, L""},
    };
    for (const auto& [index, expected] : cases)
        EXPECT_EQ(recentFile(index), String(expected)) << index;
}

TEST_F(AppServicesTest, TheLastSetupFolderIsTheStoredOneWhileItExists)
{
    const fs::path documents = kelm::DocumentsFolder(false).toUtf8();
    // The blank inside the name must survive, as only blanks round the text are trimmed.
    const fs::path chosen = m_dir / "chosen setups";
    fs::create_directories(chosen);
    struct Case
    {
        const char* name;
        String stored;
        fs::path expected;
    };
    const Case cases[] = {
        {"an existing folder", str(chosen), chosen},
        {"spaces round it are trimmed", String(L"  ") + str(chosen) + String(L"\t "), chosen},
        {"a folder gone since", str(m_dir / "gone"), documents / "Setups"},
        {"a file is no folder", str(m_dir / "file.ksm"), documents / "Setups"},
        {"nothing stored", String(), documents / "Setups"},
    };
    // The file has to exist, or its case would only repeat "a folder gone since".
    testsupport::writeFile(m_dir / "file.ksm", "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the default folder each time, so that finding it below shows this call made it.
        // The removal is real, so the documents folder must be the sandbox's.
        fs::remove_all(documents / "Setups");
        setLastSetupFolder(c.stored);
        // The text is stored just as given, outer blanks included; the trimming happens when
        // lastSetupFolder() reads it.
        EXPECT_EQ(UserSettings::instance().value(L"folders/last_setup", Variant()).toString(), c.stored);
        EXPECT_EQ(fs::path(lastSetupFolder().toUtf8()), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected)) << "the default folder is made";
    }
}

TEST_F(AppServicesTest, RememberedFoldersGoThroughASaveAndALoad)
{
    const fs::path dbc = m_dir / "dbc files";
    const fs::path setups = m_dir / "setups";
    fs::create_directories(dbc);
    fs::create_directories(setups);
    {
        // The writing store is gone before the reading one is made, so the folders can only come
        // back through the file.
        UserSettings store;
        store.setLastFolder(L"dbc", str(dbc));
        store.setLastFolder(L"last_setup", str(setups));
        store.save();
    }
    UserSettings fresh;
    fresh.load();
    EXPECT_EQ(fs::path(fresh.getLastFolder(L"dbc").toUtf8()), dbc);
    EXPECT_EQ(fs::path(fresh.getLastFolder(L"last_setup").toUtf8()), setups);
    EXPECT_EQ(fresh.value(L"folders/dbc", Variant()).toString(), str(dbc));
    // Through the base's interface, which throws for stores without one.
    kelm::Settings& base = fresh;
    EXPECT_EQ(fs::path(base.getLastFolder(L"dbc").toUtf8()), dbc);
    // A name without a folder of its own falls back to the documents sub-folder of that name.
    const fs::path fallback = fs::path(kelm::DocumentsFolder(false).toUtf8()) / "xml";
    EXPECT_EQ(fs::path(fresh.getLastFolder(L"xml").toUtf8()), fallback);
    EXPECT_TRUE(fs::is_directory(fallback));
    kelm::Settings plain;
    EXPECT_THROW(plain.getLastFolder(L"dbc"), kelm::Exception);
}

TEST_F(AppServicesTest, TheThemeChoiceIsWrittenAtOnceAndReadAtTheNextStart)
{
    for (const bool dark : {false, true, false}) {
        // No save follows: the file is read back directly, which shows that the choice is written
        // by this call.
        setDarkTheme(dark);
        EXPECT_EQ(darkThemeSetting(), dark);
        kelm::Settings theme(str(settingsFolder() / "theme.xml"));
        EXPECT_EQ(theme.values().size(), 1u);
        // The default is the opposite of the expected value, so a missing key fails the check and
        // does not pass by chance.
        EXPECT_EQ(theme.value(L"theme/dark", Variant(!dark)).toBool(), dark);
    }
    fs::remove(settingsFolder() / "theme.xml");
    fs::create_directories(settingsFolder() / "theme.xml");
    // Unlike saveUserSettings(), a theme file that cannot be written is logged and does not throw.
    EXPECT_NO_THROW(setDarkTheme(false));
    EXPECT_THAT(errorLines(), testing::Contains(testing::HasSubstr("setDarkTheme")));
}

TEST_F(AppServicesTest, AHandWrittenFolderIsTrimmedOfEveryBlankAndThePlainStoreSaysItKeepsNone)
{
    const String fallback = kelm::DocumentsPath(L"Setups", false);
    const std::string folder = m_dir.path().string();
    for (const std::string& stored : {"\n" + folder + "\r\n", "\t " + folder, std::string(" \t\n")}) {
        UserSettings::instance().setValue(L"folders/last_setup", Variant(String::fromUtf8(stored)));
        // The slash tells the cases apart: the first two texts contain the folder's path, while
        // the third is only blanks, trims to nothing and gives the default folder.
        EXPECT_EQ(lastSetupFolder(), stored.find('/') == std::string::npos ? fallback : str(m_dir.path())) << stored;
    }

    // The base store's texts, word for word, and the user store untouched by them.
    kelm::Settings plain;
    EXPECT_EQ(testsupport::thrownMessage([&plain] { plain.getLastFolder(L"last_setup"); }),
              String(L"Settings::getLastFolder not implemented"));
    EXPECT_EQ(testsupport::thrownMessage([&plain] { plain.setLastFolder(L"last_setup", L"/tmp"); }),
              String(L"Settings::setLastFolder not implemented"));
    setLastSetupFolder(str(m_dir.path()));
    EXPECT_EQ(UserSettings::instance().getLastFolder(L"last_setup"), str(m_dir.path()));
}

TEST_F(AppServicesTest, TheThemeChoiceIsWrittenOverABrokenFileAndLeavesTheUserStoreAlone)
{
    // The text breaks off inside the value, so the JSON and the XML round it are both incomplete,
    // and setDarkTheme() cannot build on what is there.
    testsupport::writeFile((settingsFolder() / "theme.xml"), "<settings><kvp><![CDATA[{\"theme/dark\":tr");
    UserSettings& store = UserSettings::instance();
    testsupport::runPendingEvents();   // the earlier tests' flush
    // The store must start unmodified, or the check at the end could not tell whether the theme
    // calls changed it.
    ASSERT_FALSE(store.isModified());

    setDarkTheme(false);
    EXPECT_FALSE(darkThemeSetting());
    // A failed read could also give false, so the file's text is checked as well as the getter.
    EXPECT_NE(testsupport::readFile((settingsFolder() / "theme.xml")).find("\"theme/dark\":false"), std::string::npos)
        << testsupport::readFile((settingsFolder() / "theme.xml"));
    setDarkTheme(true);
    EXPECT_TRUE(darkThemeSetting());
    setDarkTheme(true);   // the value it has: written all the same, no harm
    EXPECT_TRUE(darkThemeSetting());

    // The theme store was a store of its own: a flush it may have queued finds it gone, and
    // the user settings got no change from it.
    testsupport::runPendingEvents();
    EXPECT_FALSE(store.isModified());
    EXPECT_FALSE(store.contains(L"theme/dark"));
}

} // namespace
