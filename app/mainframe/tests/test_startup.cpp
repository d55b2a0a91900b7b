// The main frame's start-up: the command-line file, the first run's demo setup, the question
// after an unclean end and the start-up choice, the error report, and what automation skips.
#include "support/mainframe_framefixture.h"
#include "support/mainframe_setupfixture.h"

#include "dialogs/mainframe_newsetupdialog.h"
#include "frame/mainframe_appmainframe.h"
#include "frame/mainframe_framedecisions.h"

#include "filebrowser_browsesetupdialog.h"
#include "schemes/actions_userfile.h"

#include "settings_recentfilelist.h"
#include "settings_usersettings.h"

#include "catalogue/setup_displaytypes.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "data/kelm_variant.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "system/kelm_path.h"

#include "testsupport_eventloop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

using kelm::String;
using mainframe_test::FrameFixture;
using mainframe_test::Presented;
using testing::ElementsAre;
namespace fs = std::filesystem;
namespace msgbox = kelm::gui::wx::msgbox;

namespace {

constexpr const wchar_t* RefusedTxt = L"You can't drop files of type '.txt' onto KELM Screen Mill";
constexpr const char* ChoiceMessage = "Select from the following options";
constexpr const char* UncleanMessage =
    "It looks like KELM Screen Mill did not shut down correctly last time it was used";

fs::path toPath(const String& path)
{
    return fs::path(path.ToStdString(wxConvUTF8));
}

class StartupTest : public FrameFixture
{
protected:
    StartupTest()
    {
        forgetRecentFiles();
    }
    // A first run: no recent files, neither in the list nor in the file start-up reads.
    static void forgetRecentFiles()
    {
        std::error_code ignored;
        fs::remove(toPath(RecentFileList::recentFilesPath()), ignored);
        RecentFileList::instance().load(RecentFileList::recentFilesPath());
    }
    ~StartupTest() override
    {
        UserSettings::instance().remove(OpenLastSetting);
        std::error_code ignored;
        // A test may have taken every permission from the demo file.
        fs::permissions(toPath(demoFile()), fs::perms::owner_all, ignored);
        fs::remove_all(toPath(demoFile()), ignored);
        fs::remove(toPath(actions::userActionsPath()), ignored);
        // A frame that closed wrote its settings and layout for the next run.
        fs::remove(toPath(UserSettings::userSettingsPath()), ignored);
        fs::remove(toPath(kelm::JoinPath(kelm::AppDataFolder(), L"workspace2.xml")), ignored);
        forgetRecentFiles();
    }

    static constexpr const wchar_t* OpenLastSetting = L"open_last_file_at_startup";

    // Without the last setup to open, start-up asks.
    static void askAtStartup() { UserSettings::instance().setValue(OpenLastSetting, kelm::Variant(false)); }

    static String demoFile() { return kelm::JoinPath(kelm::AppDataFolder(), L"demosetup.txt"); }
    static String setupsFolder() { return kelm::DocumentsPath(L"setups", true); }

    // A setup of the first offered type saved at path.
    static void saveSetupAt(const String& path)
    {
        const std::uint16_t type = static_cast<std::uint16_t>(offeredDisplayTypes(false).front());
        ASSERT_TRUE(newSetupModel(type)->saveAs(path)) << path;
    }
    static String setupName(const std::string& stem)
    {
        return String::fromUtf8(stem) + L"." + setupExtension(offeredDisplayTypes(false).front());
    }

    AppMainFrame* startFrame(AppMainFrame::StartOptions options = {})
    {
        auto* const frame = new AppMainFrame;
        m_guarded = frame;
        frame->setStartOptions(std::move(options));
        frame->startup();
        return frame;
    }

    String currentPath() const
    {
        AppMainFrame* const frame = AppMainFrame::instance();
        const auto* const model = frame != nullptr ? dynamic_cast<const SetupModel*>(frame->currentSetup().get()) : nullptr;
        return model != nullptr ? model->filePath() : String();
    }

    bool waitForFrameGone() const
    {
        return testsupport::runEventLoopUntil([this] { return m_guarded.get() == nullptr; });
    }

    kelm::GuardedPtr<AppMainFrame> m_guarded;
};

TEST_F(StartupTest, OfTwoFileArgumentsOnlyTheFirstIsTaken)
{
    startFrame({false, {L"/args/first.txt", L"/args/second.doc"}});
    EXPECT_THAT(warnings(), ElementsAre(String(RefusedTxt).ToStdString()));
}

TEST_F(StartupTest, TheFirstOfTwoSetupArgumentsBecomesCurrent)
{
    const String first = String::fromUtf8((m_dir / "").string()) + setupName("first");
    const String second = String::fromUtf8((m_dir / "").string()) + setupName("second");
    saveSetupAt(first);
    saveSetupAt(second);
    AppMainFrame* const frame = startFrame({false, {first, second}});
    EXPECT_EQ(currentPath(), first);
    EXPECT_TRUE(frame->startupDone());
    EXPECT_TRUE(warnings().empty());
}

TEST_F(StartupTest, AFirstRunOpensTheDemoSetupWithoutTheChoice)
{
    askAtStartup();
    const struct
    {
        std::string line;   // "%s" stands for the setups folder
        std::string setup;
    } cases[] = {
        {"demo-rel.EXT\n", "demo-rel"},
        {"demo-crlf.EXT\r\nsecond line\n", "demo-crlf"},
        {"%s/demo-abs.EXT", "demo-abs"},
    };
    for (const auto& c : cases) {
        const String path = kelm::JoinPath(setupsFolder(), setupName(c.setup));
        saveSetupAt(path);
        std::string line = c.line;
        line.replace(line.find("EXT"), 3, setupExtension(offeredDisplayTypes(false).front()).ToStdString(wxConvUTF8));
        if (const std::size_t at = line.find("%s"); at != std::string::npos)
            line.replace(at, 2, setupsFolder().ToStdString(wxConvUTF8));
        testsupport::writeFile(toPath(demoFile()), line);
        forgetRecentFiles();   // the demo opened in the case before is a recent file now
        m_presented.clear();

        AppMainFrame* const frame = startFrame();
        EXPECT_EQ(currentPath(), path) << c.line;
        EXPECT_EQ(countPresented("task"), 0U) << c.line;
        EXPECT_TRUE(frame->startupDone());
        delete frame;
    }
}

// A demo file that is unreadable, empty or names nothing that exists opens nothing: the
// start-up asks as on any first run.
TEST_F(StartupTest, ADemoFileNamingNothingOpensNothing)
{
    askAtStartup();
    const String missing = setupName("not-there");
    const std::string invalidName = "demo\xff" + std::string(".") +
                                    setupExtension(offeredDisplayTypes(false).front()).ToStdString(wxConvUTF8);
    // A file whose name is those very bytes: the line decodes with U+FFFD, so not this one.
    testsupport::writeFile(toPath(setupsFolder()) / invalidName, "not read");

    const struct
    {
        const char* name;
        std::string bytes;   // empty with folder: the demo file is a folder
        bool folder;
        bool write;
    } cases[] = {
        {"no demo file", "", false, false},
        {"empty", "", false, true},
        {"a folder", "", true, false},
        {"a missing setup", missing.ToStdString(wxConvUTF8) + "\n", false, true},
        {"a blank first line", "\n" + missing.ToStdString(wxConvUTF8), false, true},
        {"invalid UTF-8", invalidName, false, true},
    };
    for (const auto& c : cases) {
        std::error_code ignored;
        fs::remove_all(toPath(demoFile()), ignored);
        if (c.folder)
            fs::create_directories(toPath(demoFile()));
        if (c.write)
            testsupport::writeFile(toPath(demoFile()), c.bytes);
        m_presented.clear();
        bool setupAtQuestion = true;
        answerWith([&setupAtQuestion](wxDialog&, const Presented& presented) {
            if (presented.kind != "task")
                return static_cast<int>(wxID_CANCEL);
            setupAtQuestion = AppMainFrame::instance()->currentSetup() != nullptr;
            return mainframe::ExitChoice;
        });

        startFrame();
        ASSERT_EQ(countPresented("task"), 1U) << c.name;
        EXPECT_EQ(m_presented.front().heading, String::fromUtf8(ChoiceMessage)) << c.name;
        EXPECT_FALSE(setupAtQuestion) << c.name;
        ASSERT_TRUE(waitForFrameGone()) << c.name;
    }
}

TEST_F(StartupTest, AFileThatCannotBeReadOpensNothingAndTheChoiceIsAsked)
{
    askAtStartup();
    const std::string name = setupName("demo-unreadable").ToStdString(wxConvUTF8);
    saveSetupAt(kelm::JoinPath(setupsFolder(), String::fromUtf8(name)));
    testsupport::writeFile(toPath(demoFile()), name + "\n");
    ASSERT_EQ(::chmod(toPath(demoFile()).c_str(), 0), 0);
    const mainframetest::FilePermissionsHonoured honoured;
    if (std::FILE* const probe = std::fopen(toPath(demoFile()).c_str(), "rb")) {
        std::fclose(probe);
        GTEST_SKIP() << "this user reads files whatever their permissions say";
    }

    startFrame();
    EXPECT_EQ(countPresented("task"), 1u) << "the start-up choice, answered with Exit";
    EXPECT_EQ(m_presented.size(), 1u) << "no error box: the file is only not there to read";
    const AppMainFrame* const living = AppMainFrame::instance();
    if (living != nullptr) {
        EXPECT_EQ(living->currentSetup(), nullptr);
    }
}

// A line that goes on after a NUL byte names no file that can exist: the part before it must
// not be opened in its place.
TEST_F(StartupTest, ALineWithANulByteNamesNothing)
{
    askAtStartup();
    const std::string name = setupName("demo-nul").ToStdString(wxConvUTF8);
    saveSetupAt(kelm::JoinPath(setupsFolder(), String::fromUtf8(name)));
    testsupport::writeFile(toPath(demoFile()), name + std::string(1, '\0') + "junk\n");

    startFrame();
    EXPECT_EQ(countPresented("task"), 1u) << "the start-up choice, answered with Exit";
    if (const AppMainFrame* const living = AppMainFrame::instance()) {
        EXPECT_EQ(living->currentSetup(), nullptr);
    }
}

TEST_F(StartupTest, ExitInTheUncleanShutdownQuestionClosesTheFrameAndNothingElseRuns)
{
    markUncleanShutdown();
    answerWith([](wxDialog&, const Presented& presented) {
        return presented.kind == "task" ? mainframe::ExitChoice : static_cast<int>(wxID_CANCEL);
    });
    AppMainFrame* const frame = startFrame();

    ASSERT_EQ(m_presented.size(), 1U);
    const Presented& question = m_presented.front();
    EXPECT_EQ(question.kind, "task");
    EXPECT_EQ(question.title, String(L"Select Display Setup"));
    EXPECT_EQ(question.heading, String::fromUtf8(UncleanMessage));
    EXPECT_THAT(question.choices, ElementsAre(5000, 5002, 5006));

    EXPECT_TRUE(frame->quitting());
    EXPECT_FALSE(frame->startupDone());
    // No new setup after the close let go of everything.
    EXPECT_EQ(frame->currentSetup(), nullptr);
    EXPECT_TRUE(logged("AppMainFrame::onClose"));
    ASSERT_TRUE(waitForFrameGone());
    EXPECT_EQ(AppMainFrame::instance(), nullptr);
}

// The unclean-end question is asked even when the last setup would open by itself.
TEST_F(StartupTest, TheUncleanShutdownQuestionComesBeforeTheLastSetup)
{
    markUncleanShutdown();
    answerWith([](wxDialog&, const Presented& presented) {
        return presented.kind == "task" ? mainframe::ExitChoice : static_cast<int>(wxID_CANCEL);
    });
    startFrame();
    ASSERT_EQ(countPresented("task"), 1U);
    EXPECT_EQ(m_presented.front().heading, String::fromUtf8(UncleanMessage));
    ASSERT_TRUE(waitForFrameGone());
}

TEST_F(StartupTest, WithTheLastSetupToOpenNothingIsAsked)
{
    startFrame();
    EXPECT_EQ(countPresented("task"), 0U);
    EXPECT_TRUE(AppMainFrame::instance()->startupDone());
    EXPECT_FALSE(AppMainFrame::instance()->quitting());
}

// Open cancelled in the setup browser asks again; the close box runs the new-setup dialog,
// whose new setup ends the question.
TEST_F(StartupTest, TheChoiceIsAskedUntilItsActionSucceeds)
{
    askAtStartup();
    int browsers = 0;
    int questions = 0;
    const std::uint16_t type = static_cast<std::uint16_t>(offeredDisplayTypes(false).front());
    answerWith([&questions, &browsers, type](wxDialog& dialog, const Presented& presented) {
        if (presented.kind == "task")
            return ++questions == 1 ? mainframe::OpenSetupChoice : static_cast<int>(wxID_CANCEL);
        if (dynamic_cast<kelm::gui::wx::BrowseSetupDialog*>(&dialog) != nullptr)
            ++browsers;
        if (auto* const newSetup = dynamic_cast<NewSetupDialog*>(&dialog)) {
            newSetup->selectDisplayType(type);
            return static_cast<int>(wxID_OK);
        }
        return static_cast<int>(wxID_CANCEL);
    });

    AppMainFrame* const frame = startFrame();
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(browsers, 1);
    ASSERT_NE(frame->currentSetup(), nullptr);
    EXPECT_EQ(frame->currentDisplayType(), type);
    EXPECT_TRUE(frame->startupDone());
}

// A plain start ends with a new setup of the type for new setups.
TEST_F(StartupTest, APlainStartEndsWithANewSetup)
{
    AppMainFrame* const frame = startFrame();
    ASSERT_NE(frame->currentSetup(), nullptr);
    EXPECT_EQ(frame->currentDisplayType(), offeredDisplayTypes(false).front());
    EXPECT_TRUE(frame->startupDone());
}

// Started as an automation server nothing is asked and no setup is made for a user.
TEST_F(StartupTest, StartedByAutomationAsksNothingAndMakesNoSetup)
{
    markUncleanShutdown();
    askAtStartup();
    AppMainFrame* const frame = startFrame({true, {}});
    EXPECT_TRUE(m_presented.empty());
    EXPECT_EQ(frame->currentSetup(), nullptr);
    EXPECT_TRUE(frame->startupDone());
}

// While an automation call runs the choice shows nothing and falls back to a new setup.
TEST_F(StartupTest, UnderAnAutomationCallTheChoiceShowsNothing)
{
    auto* const frame = new AppMainFrame;
    {
        const msgbox::AutomationScope scope;
        frame->startupChoiceDialog(L"Select Display Setup", L"Select from the following options");
    }
    EXPECT_TRUE(m_presented.empty());
    EXPECT_EQ(frame->currentDisplayType(), offeredDisplayTypes(false).front());
}

// An error while starting is told once; the start goes on to its end.
TEST_F(StartupTest, AStartupErrorIsToldAndTheStartGoesOn)
{
    testsupport::writeFile(toPath(actions::userActionsPath()), "<this is not a shortcut file");
    AppMainFrame* const frame = startFrame();
    const std::vector<std::string> told = warnings();
    ASSERT_EQ(told.size(), 1U);
    EXPECT_THAT(told.front(), testing::StartsWith("An error occured during startup:\n"));
    EXPECT_GT(told.front().size(), std::string("An error occured during startup:\n").size());
    EXPECT_TRUE(frame->startupDone());
}

} // namespace
