// Help: the start page is taken only from the program folder, and opened by the desktop with
// its path as one argument; without it the user is told "Help file not found." (or the script,
// under automation), and nothing throws.
#include "frame/mainframe_appmainframe.h"
#include "frame/mainframe_commanddecisions.h"

#include "support/mainframe_answeredboxes.h"
#include "support/mainframe_recordingprogram.h"
#include "support/mainframe_testframe.h"

#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "system/kelm_path.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using kelm::String;
namespace fs = std::filesystem;

namespace {

String text(const fs::path& path)
{
    return String::fromUtf8(path.string());
}

// Both look-ups: what lies where in a program folder, and what each finds.
TEST(ProgramFolderLookUps, OnlyARegularFileAtItsOwnPlace)
{
    enum class Make
    {
        Nothing,
        File,
        Folder,
        Link,
    };
    const struct
    {
        const char* what;
        String (*lookUp)(const String&);
        const char* made;
        Make make;
        bool found;
    } cases[] = {
        {"help, nothing there", mainframe::helpFileIn, "help/index.html", Make::Nothing, false},
        {"help, the page", mainframe::helpFileIn, "help/index.html", Make::File, true},
        {"help, a folder of that name", mainframe::helpFileIn, "help/index.html", Make::Folder, false},
        {"help, a link to a page", mainframe::helpFileIn, "help/index.html", Make::Link, true},
        {"help, beside the folder", mainframe::helpFileIn, "index.html", Make::File, false},
        {"editor, the tool", mainframe::tqhToolIn, "KELM/TQH/tqh", Make::File, true},
        {"editor, a folder of that name", mainframe::tqhToolIn, "KELM/TQH/tqh", Make::Folder, false},
        {"editor, the Windows name", mainframe::tqhToolIn, "KELM/TQH/tqh.exe", Make::File, false},
        {"editor, in the program folder itself", mainframe::tqhToolIn, "tqh", Make::File, false},
    };
    for (const auto& c : cases) {
        const testsupport::TempDir dir;
        const fs::path program = dir / "program folder";
        const fs::path made = program / c.made;
        fs::create_directories(made.parent_path());
        switch (c.make) {
        case Make::Nothing:
            break;
        case Make::File:
            testsupport::writeFile(made, "x");
            break;
        case Make::Folder:
            fs::create_directories(made);
            break;
        case Make::Link:
            testsupport::writeFile(dir / "elsewhere.html", "x");
            fs::create_symlink(dir / "elsewhere.html", made);
            break;
        }
        const String found = c.lookUp(text(program));
        if (c.found)
            EXPECT_EQ(found, text(made)) << c.what;
        else
            EXPECT_EQ(found, String()) << c.what;
    }
}

// A folder that cannot be looked into is a missing file, not an exception.
TEST(ProgramFolderLookUps, AFolderThatCannotBeSearchedFindsNothing)
{
    const std::string tooLong = "/" + std::string(300, 'x');
    for (const String& folder : {String(), String::fromUtf8(tooLong), String::fromUtf8(tooLong + "/deeper")}) {
        EXPECT_EQ(mainframe::helpFileIn(folder), String());
        EXPECT_EQ(mainframe::tqhToolIn(folder), String());
    }
}

class HelpTest : public testing::Test
{
protected:
    void makeHelpPage() { testsupport::writeFile(helpPage(), "<html></html>"); }
    fs::path helpPage() const
    {
        fs::create_directories(m_program / "help");
        return m_program / "help" / "index.html";
    }

    testsupport::TempDir m_dir;
    const fs::path m_program = m_dir / "program files";
    mainframe::test::ProgramFolder m_programFolder{m_program};
    std::shared_ptr<testsupport::RecordedLog> m_log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger m_logger{testsupport::recordingLogger(m_log)};
    mainframe::test::TestFrame m_frame;
};

TEST_F(HelpTest, WithoutThePageTheUserIsTold)
{
    const mainframe::test::AnsweredBoxes boxes;
    m_frame->onHelp();
    // Which file, and where it was looked for.
    EXPECT_THAT(boxes.texts,
                testing::ElementsAre("Help file not found.\n\nIt is looked for at:\n" + helpPage().string()));
    EXPECT_THAT(m_log->lines, testing::Contains(testing::HasSubstr("AppMainFrame::onHelp")));
    EXPECT_EQ(m_frame->findHelpFile(), String());
}

TEST_F(HelpTest, UnderAutomationTheScriptIsToldInstead)
{
    const mainframe::test::AnsweredBoxes boxes;
    const kelm::gui::wx::msgbox::AutomationScope automation;
    EXPECT_FALSE(m_frame->showHelp());
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(kelm::gui::wx::msgbox::lastErrorText().toUtf8(),
              "Help file not found.\n\nIt is looked for at:\n" + helpPage().string());
}

TEST_F(HelpTest, ThePageGoesToTheDesktopsOpenerAsOneArgument)
{
    makeHelpPage();
    const mainframe::test::FakeOpener opener;
    const mainframe::test::AnsweredBoxes boxes;
    EXPECT_EQ(m_frame->findHelpFile(), text(helpPage()));
    EXPECT_TRUE(m_frame->showHelp());
    EXPECT_THAT(opener.program().waitForRuns(1), testing::ElementsAre(helpPage().string() + "\n"));
    EXPECT_TRUE(boxes.texts.empty());
}

} // namespace
