// The frame's docked layout in "workspace2.xml": reading and writing it, what a file without
// a layout, a damaged file and unknown windows give, and the reset with its question.
#include "support/mainframe_answeredboxes.h"
#include "support/mainframe_framefixture.h"
#include "support/mainframe_workspacepanel.h"
#include "support/mainframe_workspacetexts.h"

#include "frame/mainframe_appmainframe.h"
#include "history/mainframe_undohistorypanel.h"
#include "tab/mainframe_configuretab.h"
#include "workspace/mainframe_framesettings.h"
#include "workspace/mainframe_windowarchive.h"

#include "docked/docking_dockedwindow.h"
#include "docked/docking_dockedwindowpanel.h"
#include "main/docking_maindockpanel.h"
#include "tree/docking_componentfactory.h"
#include "tree/docking_document.h"
#include "tree/docking_mainpanel.h"
#include "tree/docking_splitter.h"

#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "system/kelm_fileinfo.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using kelm::String;
using mainframe_test::FrameFixture;
using mainframe_test::WorkspaceTestPanel;
using testing::ElementsAre;
using testing::HasSubstr;
namespace fs = std::filesystem;
namespace msgbox = kelm::gui::wx::msgbox;

namespace {

// Asks the program for its own workspace path, so the tests touch the very file that the frame
// loads and saves.
fs::path workspaceFile()
{
    return fs::path(mainframe::workspaceFilePath().ToStdString(wxConvUTF8));
}

// Binary mode keeps line ends as written, so two saves can be compared byte for byte. A file that
// is missing gives an empty string, which then fails the caller's text check instead of throwing.
std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The windows the layout tree shows, in tree order: a document's window, a docked window's
// tabs.
void collectWindows(docking::DockComponent* node, std::vector<wxWindow*>& out)
{
    // Ends the recursion, and lets a dock panel without a root give an empty list.
    if (node == nullptr)
        return;
    // Documents and docked windows without a window add nothing, so the list never holds a null
    // pointer.
    if (auto* const document = dynamic_cast<docking::DockDocument*>(node); document && document->documentWindow())
        out.push_back(document->documentWindow());
    if (docking::DockedWindow* const docked = node->asDockedWindow())
        for (const auto& info : docked->windowList().windows())
            if (info->targetWindow() != nullptr)
                out.push_back(info->targetWindow());
    // Children are visited for each kind of node, after the node's own windows. That fixes the
    // order which exact list comparisons depend on.
    std::vector<docking::DockComponent*> children;
    node->collectChildren(children);
    for (docking::DockComponent* child : children)
        collectWindows(child, out);
}

// The tree as class names with the splitters' directions, for "the same place".
std::string shapeOf(docking::DockComponent* node)
{
    // A null node still leaves a mark, so an empty tree differs from any named one.
    if (node == nullptr)
        return "-";
    // A splitter with direction 1 over nodes of classes A and B reads as its class name, then "1(A
    // B )", with a space after each child. Sizes and captions are not part of the text, so equal
    // shapes mean equal structure only.
    std::string shape = docking::DockComponentFactory::instance().className(*node).ToStdString(wxConvUTF8);
    if (auto* const splitter = dynamic_cast<docking::DockSplitter*>(node))
        shape += std::to_string(splitter->splitDirection());
    std::vector<docking::DockComponent*> children;
    node->collectChildren(children);
    if (!children.empty()) {
        shape += "(";
        for (docking::DockComponent* child : children)
            shape += shapeOf(child) + " ";
        shape += ")";
    }
    return shape;
}

class WorkspaceTest : public FrameFixture
{
protected:
    WorkspaceTest()
    {
        // Reading a layout makes a window from the class name in the file, so the test panel has
        // to be registered before a frame loads one.
        WorkspaceTestPanel::registerClass();
        removeWorkspaceFile();
    }
    ~WorkspaceTest() override { removeWorkspaceFile(); }

    static void removeWorkspaceFile()
    {
        // The error code overload keeps a failed removal from throwing, which matters because the
        // destructor calls this too.
        std::error_code ignored;
        fs::remove(workspaceFile(), ignored);
    }

    static void writeWorkspace(const std::string& text) { testsupport::writeFile(workspaceFile(), text); }

    static std::vector<wxWindow*> shownWindows(AppMainFrame& frame)
    {
        std::vector<wxWindow*> windows;
        collectWindows(frame.dockPanel()->root(), windows);
        return windows;
    }

    // Only the configure tab, as the document at the root's right.
    static void expectConfigureTabAlone(AppMainFrame& frame, const char* what)
    {
        // The match is exact: a left-over panel, a missing tab or a tab listed twice all fail it.
        EXPECT_THAT(shownWindows(frame), ElementsAre(static_cast<wxWindow*>(frame.configureTab()))) << what;
    }

    // A test panel docked at the left of the configure tab under its caption.
    static WorkspaceTestPanel* dockTestPanel(AppMainFrame& frame, const wchar_t* caption)
    {
        auto* const panel = new WorkspaceTestPanel(frame.dockPanel()->clientWindow());   // docked below
        auto node = docking::makeDockNode<docking::DockedWindow>(panel, String(caption), kelm::gui::wx::Icon(), 0);
        docking::SimpleDragSource source(node.get());
        // EXPECT rather than ASSERT, because a fatal assertion can only return from a void
        // function and this one returns the panel.
        EXPECT_TRUE(frame.dockPanel()->dock(&source, docking::DockLeft));
        return panel;
    }

    static WorkspaceTestPanel* shownTestPanel(AppMainFrame& frame)
    {
        // The cast passes over the configure tab. With several test panels the first in tree order
        // wins, and null means that none is in the layout, even if a window still exists
        // elsewhere.
        for (wxWindow* window : shownWindows(frame))
            if (auto* const panel = dynamic_cast<WorkspaceTestPanel*>(window))
                return panel;
        return nullptr;
    }
};

} // namespace

TEST_F(WorkspaceTest, AFileWithoutAWorkspaceLayoutLeavesTheConfigureTabAlone)
{
    auto* const frame = new AppMainFrame;
    // The three texts are a foreign root element, the right root with some other child, and the
    // right root with nothing in it.
    for (const char* text : {"<other><layout/></other>", "<workspace><other/></workspace>", "<workspace/>"}) {
        // Each round starts with an extra panel docked. Without it the configure tab would be
        // alone already, and the check after loading would prove nothing.
        dockTestPanel(*frame, L"Extra");
        ASSERT_EQ(shownWindows(*frame).size(), 2U);
        writeWorkspace(text);
        // Cleared so that the reset logged by an earlier round cannot satisfy this one.
        m_log->lines.clear();
        frame->loadWorkspace();
        expectConfigureTabAlone(*frame, text);
        EXPECT_TRUE(logged("AppMainFrame::doResetWorkspace")) << text;
        EXPECT_TRUE(m_presented.empty()) << "not an error: " << text;
    }
}

TEST_F(WorkspaceTest, ADockedPanelComesBackAtItsPlaceWithItsTitle)
{
    // Both are kept outside the block because the first frame is gone by the time the second is
    // compared with them.
    std::string saved;
    std::string shape;
    {
        auto* const frame = new AppMainFrame;
        WorkspaceTestPanel* const panel = dockTestPanel(*frame, L"Caption");
        // The title differs from the caption given at docking, so finding "History" in the file
        // shows that the panel's own title was written.
        panel->setTitle(L"History");
        shape = shapeOf(frame->dockPanel()->root());
        frame->saveWorkspace();
        saved = fileText(workspaceFile());
        EXPECT_THAT(saved, HasSubstr("class=\"WorkspaceTestPanel\""));
        EXPECT_THAT(saved, HasSubstr("<title value=\"History\"/>"));
        EXPECT_TRUE(mainframe::serializedWindowStack().empty());
        delete frame;
    }

    auto* const frame = new AppMainFrame;
    frame->loadWorkspace();
    WorkspaceTestPanel* const panel = shownTestPanel(*frame);
    // Fatal, since the lines below use the pointer; the saved text is printed to show what the
    // load was given.
    ASSERT_NE(panel, nullptr) << saved;
    EXPECT_EQ(panel->title(), L"History");
    EXPECT_EQ(shapeOf(frame->dockPanel()->root()), shape);
    EXPECT_EQ(shownWindows(*frame).size(), 2U);
    // Made under the docked window's frame panel, which holds it.
    EXPECT_EQ(panel->GetParent(), WorkspaceTestPanel::madeUnder());
    ASSERT_NE(frame->dockPanel()->findDockComponent(panel), nullptr);
    EXPECT_EQ(static_cast<wxWindow*>(frame->dockPanel()->findDockComponent(panel)->asDockedWindow()->framePanel()),
              panel->GetParent());
    EXPECT_TRUE(mainframe::serializedWindowStack().empty());

    // Written again, the layout is the one read.
    frame->saveWorkspace();
    // Byte equality also catches values that change a little on each round trip, which the shape
    // and title checks would miss.
    EXPECT_EQ(fileText(workspaceFile()), saved);
}

// The undo history docked by its command comes back at the next start, shown and docked in the
// new frame, as every panel the file names does (or its absence is logged).
TEST_F(WorkspaceTest, TheDockedUndoHistoryComesBackAtTheNextStart)
{
    std::string saved;
    {
        auto* const frame = new AppMainFrame;
        wxTheApp->SetTopWindow(frame);
        frame->onUndoHistory();
        ASSERT_NE(UndoHistoryPanel::existing(), nullptr);
        frame->saveWorkspace();
        saved = fileText(workspaceFile());
        EXPECT_THAT(saved, HasSubstr("class=\"UndoHistoryPanel\""));
        delete frame;
        wxTheApp->SetTopWindow(nullptr);
    }
    // Has to be null here, or the lookup after loading could find the first frame's panel instead
    // of a newly made one.
    ASSERT_EQ(UndoHistoryPanel::existing(), nullptr) << "destroyed with its frame";

    auto* const frame = new AppMainFrame;
    wxTheApp->SetTopWindow(frame);
    frame->loadWorkspace();
    UndoHistoryPanel* const history = UndoHistoryPanel::existing();
    ASSERT_NE(history, nullptr) << saved;
    const std::vector<wxWindow*> shown = shownWindows(*frame);
    EXPECT_NE(std::find(shown.begin(), shown.end(), history), shown.end()) << saved;
    // IsShownOnScreen is false while any parent is hidden, so visibility is asked for only when
    // the frame itself is shown.
    EXPECT_TRUE(history->IsShownOnScreen() || !frame->IsShown());
    EXPECT_NE(frame->dockPanel()->findDockComponent(history), nullptr);
    // "left out" is the wording of the warning for an unknown window class, so its absence shows
    // that the class name was recognised.
    EXPECT_FALSE(logged("left out")) << saved;
    delete frame;
    wxTheApp->SetTopWindow(nullptr);
}

TEST_F(WorkspaceTest, ATitlePropertyInTheFileOutranksTheCaption)
{
    writeWorkspace(mainframe_test::dockedPanelWorkspace("WorkspaceTestPanel", "History"));
    auto* const frame = new AppMainFrame;
    frame->loadWorkspace();
    WorkspaceTestPanel* const panel = shownTestPanel(*frame);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->title(), L"History");
    EXPECT_EQ(frame->dockPanel()->findDockComponent(frame->configureTab()) != nullptr, true);
}

TEST_F(WorkspaceTest, ADamagedFileIsReportedAndGivesTheDefaultLayout)
{
    const String message = L"Could not load the workspace layout.\r\nSetting to default.";
    auto* const frame = new AppMainFrame;
    // One text breaks off inside a tag, the other starts with bytes that are not XML at all.
    for (const char* text : {"<workspace><layout><component", "\xff\xfe not xml at all"}) {
        dockTestPanel(*frame, L"Extra");
        writeWorkspace(text);
        m_log->lines.clear();
        frame->loadWorkspace();
        EXPECT_TRUE(logged("AppDetailedMessageBox: Could not load the workspace layout.")) << text;
        expectConfigureTabAlone(*frame, text);
    }

    // Under automation the message is the script's error text, the reason below it.
    dockTestPanel(*frame, L"Extra");
    {
        // The file is still the last damaged one from the loop, so this load fails again, now with
        // the message kept as error text.
        const msgbox::AutomationScope automation;
        frame->loadWorkspace();
        // Only the start is compared, because the reason after the line break depends on what the
        // reader reported.
        EXPECT_TRUE(msgbox::lastErrorText().StartsWith(message + L"\n")) << msgbox::lastErrorText();
    }
    expectConfigureTabAlone(*frame, "automation");
}

TEST_F(WorkspaceTest, UnknownWindowsAndBrokenNodesAreLoggedAndTheRestLoads)
{
    const struct
    {
        const char* what;
        const char* warning;
    } cases[] = {
        {"an unknown window class", "AppMainFrame::onArchiveWarning: Unknown window class 'NoSuchPanel' left out"},
        {"a node that fails to read", "AppMainFrame::onArchiveWarning: Failed to read component"},
    };
    auto* const frame = new AppMainFrame;
    for (const auto& c : cases) {
        // The case name is also the key into the shared samples and must match exactly. With no
        // match nothing is written, and the load would see whatever file the round before left.
        for (const mainframe_test::WorkspaceText& sample : mainframe_test::workspaceTexts())
            if (std::string(sample.what) == c.what)
                writeWorkspace(sample.text);
        m_log->lines.clear();
        frame->loadWorkspace();
        EXPECT_TRUE(logged(c.warning)) << c.what;
        // Separates this from a damaged file: a part that cannot be read costs a log line, not a
        // message box.
        EXPECT_FALSE(logged("AppDetailedMessageBox")) << c.what;
        expectConfigureTabAlone(*frame, c.what);
    }
}

TEST_F(WorkspaceTest, ResetAsksAndOnlyYesLeavesTheConfigureTabAlone)
{
    auto* const frame = new AppMainFrame;
    dockTestPanel(*frame, L"Extra");
    // Remembered before either reset, to tell the same node from a new one made for the same tab.
    docking::DockComponent* const tabNode = frame->dockPanel()->findDockComponent(frame->configureTab());
    const std::string before = shapeOf(frame->dockPanel()->root());
    {
        const mainframe::test::AnsweredBoxes boxes(wxID_NO);
        frame->resetWorkspace();
        EXPECT_THAT(boxes.texts, ElementsAre("Are you sure you wish to reset the workspace?"));
        EXPECT_EQ(shapeOf(frame->dockPanel()->root()), before);
    }
    {
        const mainframe::test::AnsweredBoxes boxes(wxID_YES);
        frame->resetWorkspace();
        EXPECT_EQ(boxes.texts.size(), 1U);
        expectConfigureTabAlone(*frame, "yes");
    }
    // The tab's own node survives the reset and docks again at the root.
    EXPECT_EQ(frame->dockPanel()->findDockComponent(frame->configureTab()), tabNode);
    EXPECT_EQ(tabNode->dockPanel(), frame->dockPanel());

    // Under automation nothing is asked and nothing changes; the question is the error text.
    dockTestPanel(*frame, L"Extra");
    const msgbox::AutomationScope automation;
    frame->resetWorkspace();
    EXPECT_EQ(msgbox::lastErrorText(), String(L"Are you sure you wish to reset the workspace?"));
    // The tab and the panel docked again after the "yes" reset make two.
    EXPECT_EQ(shownWindows(*frame).size(), 2U);
}

TEST_F(WorkspaceTest, TheFrameReadsTheWorkspaceAtStartUpAndWritesItAtClose)
{
    writeWorkspace(mainframe_test::dockedPanelWorkspace("WorkspaceTestPanel", "History"));
    auto* const frame = new AppMainFrame;
    // Turns null when the frame is destroyed, which gives the wait below something to test without
    // touching a dead pointer.
    const kelm::GuardedPtr<AppMainFrame> guarded(frame);
    frame->setStartOptions({true, {}, false});   // started by automation: no start-up question
    frame->startup();
    ASSERT_NE(shownTestPanel(*frame), nullptr);
    shownTestPanel(*frame)->setTitle(L"Renamed");

    // The file read at start-up is removed, so the text found at the end can only come from the
    // close.
    removeWorkspaceFile();
    frame->Close(true);
    // wxWidgets destroys a closed top-level window later, from the event loop, so the loop has to
    // run before the frame is gone.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&guarded] { return guarded.get() == nullptr; }));
    EXPECT_THAT(fileText(workspaceFile()), HasSubstr("<title value=\"Renamed\"/>"));
}
