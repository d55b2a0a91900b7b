// The file browser panel over a fixture tree: the history of its moves, the name field's
// rules (wildcards, several files, folders), the chosen path's extension, the folder
// question with its answers, and the splitters' saved state.
#include "filebrowser_addressbar.h"
#include "filebrowser_browserpanel.h"
#include "filebrowser_filelistgrid.h"
#include "filebrowser_filetreegrid.h"
#include "filebrowser_shellpath.h"

#include "console/shellfixture.h"
#include "gui/browsertestsupport.h"

#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_modelselection.h"
#include "system/kelm_path.h"
#include "testsupport_eventloop.h"
#include "xml/kelm_archivexml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/frame.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelm::ShellPath;
using kelm::String;
using kelm::gui::wx::FileBrowserPanel;
using ::testing::ElementsAre;

// Each test starts with its own folder tree under home and a live panel inside a shown frame. The
// tests act on the panel through go(), type() and userSelects() or by calling its handlers
// directly, then read back the location, name field, history and list. Listings finish later than
// the call that starts them, so checks on the list's content come after listing->wait().
class FileBrowserPanelTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the tree below is built under home.
        ShellFixture::SetUp();
        work = home / "Work";
        fs::create_directories(work / "a" / "b");
        fs::create_directories(work / "other");
        // Three names share an extension and one does not, so a *.ksm filter has something to
        // drop. notes.txt also serves as a file standing where a folder is wanted.
        for (const char* name : {"one.ksm", "two.ksm", "three.ksm", "notes.txt"})
            write(work / name);
        write(work / "a" / "b" / "deep.ksm");
        frame = new wxFrame(nullptr, wxID_ANY, L"Browser", wxPoint(120, 100), wxSize(900, 560));
        panel = new FileBrowserPanel(frame);
        // The watch takes the panel by reference, so it can only be built once the panel exists;
        // hence the optional. go() dereferences it and must not be called earlier.
        listing.emplace(*panel);
        // Connected before any test moves the panel, so the very first go() of a test is already
        // in reported.
        panel->locationChanged.connect([this](const ShellPath& path) { reported.push_back(path.getFileSystemPath()); });
        frame->Show();
        panel->SetSize(frame->GetClientSize());
        testsupport::runPendingEvents();
    }

    void TearDown() override
    {
        panel->Destroy();
        frame->Destroy();
        // Destroying a top-level window only queues its deletion, so the event loop gets a turn
        // here before the base fixture takes its own things down.
        testsupport::runPendingEvents();
        listing.reset();
        ShellFixture::TearDown();
    }

    static ShellPath pathOf(const fs::path& p) { return ShellPath::fromPath(text(p)); }

    // Accepts a folder or a file, and returns after the wait so that the caller can read the list
    // at once.
    void go(const fs::path& p)
    {
        panel->navigateTo(pathOf(p));
        listing->wait();
    }

    std::vector<String> historyPaths() const
    {
        std::vector<String> out;
        for (const ShellPath& path : panel->history().entries())
            out.push_back(path.getFileSystemPath());
        return out;
    }

    String location() const { return panel->location().getFileSystemPath(); }
    String name() const { return String(panel->nameField()->GetValue()); }
    // ChangeValue sends no text event, unlike SetValue. The panel therefore learns of the new text
    // only when a test calls onNameEntered() or selectedPath().
    void type(const String& typed) { panel->nameField()->ChangeValue(typed.c_str()); }

    // Selects the entries in the file list as a user would.
    void userSelects(const std::vector<fs::path>& entries)
    {
        // The whole selection is built first and set in one call, so it replaces the earlier one
        // instead of adding to it. A path without a row fails the ASSERT, which leaves this helper
        // but not the calling test.
        kelm::gui::wx::FileListGrid& list = *panel->fileList();
        kelm::ModelSelection selection;
        for (const fs::path& entry : entries) {
            const kelm::ModelIndex row = list.fileListModel().rowOfPath(pathOf(entry));
            ASSERT_TRUE(row.isValid()) << entry;
            // rowOfPath() answers in the model's rows while the selection wants the list's own, so
            // the row goes through mapFromRoot() first.
            selection.select(kelm::ModelIndex(list.mapFromRoot(row).row(), kelm::ModelIndex::AllColumns));
        }
        list.setSelection(selection);
    }

    // Reads the model's top-level rows and sorts the names, so that expectations do not depend on
    // the order in which the list shows them.
    std::vector<String> listedNames()
    {
        std::vector<String> names;
        kelm::gui::wx::FileListModel& model = panel->fileList()->fileListModel();
        for (int row = 0; row < model.rowCount(kelm::ModelIndex::invalid()); ++row)
            names.push_back(kelm::FileNameOf(model.fileSystemPathAt(row)));
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path work;
    wxFrame* frame = nullptr;
    FileBrowserPanel* panel = nullptr;
    std::optional<browsertest::ListingWatch> listing;
    // One entry per locationChanged signal, in the order sent; going back counts as a move too.
    std::vector<String> reported;
};

// With the history at work, a, going back stands on work again with a still ahead. Moving to other
// from there cuts a off and leaves work, other.
TEST_F(FileBrowserPanelTest, BackReturnsAndANewMoveDropsTheForwardEntry)
{
    go(work);
    go(work / "a");
    panel->goBack();
    listing->wait();
    EXPECT_EQ(location(), text(work));
    EXPECT_EQ(panel->fileList()->folder().getFileSystemPath(), text(work));
    EXPECT_EQ(panel->folderTree()->currentPath().getFileSystemPath(), text(work));
    EXPECT_EQ(panel->addressBar()->path().getFileSystemPath(), text(work));
    EXPECT_TRUE(panel->history().canGoForward());

    go(work / "other");
    EXPECT_THAT(historyPaths(), ElementsAre(text(work), text(work / "other")));
    EXPECT_FALSE(panel->history().canGoForward());
    panel->goForward();   // nothing ahead: stays
    EXPECT_EQ(location(), text(work / "other"));
    // Four entries for three go() calls and one goBack(); the goForward() with nothing ahead
    // reports nothing.
    EXPECT_THAT(reported, ElementsAre(text(work), text(work / "a"), text(work), text(work / "other")));
}

TEST_F(FileBrowserPanelTest, TheCurrentFolderAgainAddsNothingAndIsNotReported)
{
    go(work);
    const std::vector<String> before = reported;
    go(work);
    EXPECT_EQ(reported, before);
    EXPECT_THAT(historyPaths(), ElementsAre(text(work)));
}

TEST_F(FileBrowserPanelTest, AFileSelectsItsFolderAndFillsTheNameField)
{
    go(work / "a" / "b" / "deep.ksm");
    EXPECT_EQ(location(), text(work / "a" / "b"));
    EXPECT_EQ(name(), String(L"deep.ksm"));
    // The history keeps the folder, not the file that was asked for.
    EXPECT_THAT(historyPaths(), ElementsAre(text(work / "a" / "b")));
    EXPECT_THAT(reported, ElementsAre(text(work / "a" / "b")));
}

TEST_F(FileBrowserPanelTest, TheTreesChoiceMovesTheListAndIsRecorded)
{
    go(work);
    // Calls the handler directly in place of a click in the tree; the result must match an
    // ordinary move, history entry included.
    panel->onLocationChanged(pathOf(work / "other"));
    listing->wait();
    EXPECT_EQ(panel->fileList()->folder().getFileSystemPath(), text(work / "other"));
    EXPECT_THAT(historyPaths(), ElementsAre(text(work), text(work / "other")));
}

TEST_F(FileBrowserPanelTest, AWildcardNameFiltersTheListAndEmptiesTheField)
{
    go(work);
    type(L"*.ksm");
    int accepted = 0;
    panel->accepted.connect([&accepted] { ++accepted; });
    panel->onNameEntered();
    listing->wait();
    EXPECT_EQ(panel->fileList()->filter(), String(L"*.ksm"));
    EXPECT_EQ(name(), String());
    EXPECT_EQ(location(), text(work));
    // The filter applies to files only: a and other stay listed, and notes.txt is the one entry
    // dropped.
    EXPECT_THAT(listedNames(), ElementsAre(String(L"a"), String(L"one.ksm"), String(L"other"), String(L"three.ksm"),
                                           String(L"two.ksm")));

    // A path ending in a wildcard is split: the part before the last slash becomes the location,
    // the rest the filter.
    type(text(work / "a" / "b") + L"/*.ksm");
    panel->onNameEntered();
    listing->wait();
    EXPECT_EQ(location(), text(work / "a" / "b"));
    EXPECT_EQ(panel->fileList()->filter(), String(L"*.ksm"));
    EXPECT_EQ(name(), String());

    // No such file exists in this folder, yet the name is accepted. The count reaching exactly 1
    // also shows that neither wildcard entry before it was accepted.
    type(L"plain.ksm");
    panel->onNameEntered();
    EXPECT_EQ(accepted, 1) << "only a name without wildcards is accepted";
}

TEST_F(FileBrowserPanelTest, SelectedFilesFillTheNameFieldAndFoldersLeaveIt)
{
    go(work);
    std::vector<String> selections;
    panel->selectionChanged.connect([&selections](const ShellPath& path) { selections.push_back(path.getFileSystemPath()); });

    // Several files are written in quotes with one blank between them, so three names give two
    // blanks. Their order is left open.
    userSelects({work / "one.ksm", work / "two.ksm", work / "three.ksm"});
    const String three = name();
    for (const wchar_t* file : {L"\"one.ksm\"", L"\"two.ksm\"", L"\"three.ksm\""})
        EXPECT_NE(three.find(file), String::npos) << three.toUtf8();
    EXPECT_EQ(std::count(three.begin(), three.end(), L' '), 2) << three.toUtf8();

    // Only one file remains once the folder is skipped, but it keeps its quotes because two
    // entries were selected. A single selected file, as further down, is written without them.
    userSelects({work / "one.ksm", work / "a"});
    EXPECT_EQ(name(), String(L"\"one.ksm\"")) << "folders are skipped";

    userSelects({work / "a"});
    EXPECT_EQ(name(), String(L"\"one.ksm\"")) << "a folder alone leaves the field";

    userSelects({work / "two.ksm"});
    EXPECT_EQ(name(), String(L"two.ksm"));
    EXPECT_FALSE(selections.empty());
    EXPECT_EQ(selections.back(), text(work / "two.ksm"));
}

TEST_F(FileBrowserPanelTest, ActivatingAFolderOpensItAndAFileAcceptsIt)
{
    go(work);
    int accepted = 0;
    panel->accepted.connect([&accepted] { ++accepted; });
    panel->onItemActivated(pathOf(work / "a"));
    listing->wait();
    EXPECT_EQ(location(), text(work / "a"));
    EXPECT_EQ(accepted, 0);
    // The file lies two levels deeper than the current folder, so accepting it also moves the
    // panel to the file's own folder.
    panel->onItemActivated(pathOf(work / "a" / "b" / "deep.ksm"));
    EXPECT_EQ(location(), text(work / "a" / "b"));
    EXPECT_EQ(name(), String(L"deep.ksm"));
    EXPECT_EQ(accepted, 1);
}

// The extension is compared as a whole and without regard to case: track becomes track.px76.ksm,
// while track.PX76.KSM keeps its spelling. one.ksm does not end in .px76.ksm and is left alone
// only because the file exists.
TEST_F(FileBrowserPanelTest, TheChosenPathGetsTheExtensionUnlessItHasIt)
{
    go(work);
    struct Case
    {
        const wchar_t* typed;
        fs::path result;
    } const cases[] = {
        {L"track", work / "track.px76.ksm"},
        {L"track.PX76.KSM", work / "track.PX76.KSM"},
        {L"one.ksm", work / "one.ksm"},   // exists: taken as it is
        {L"a", work / "a"},               // a folder
    };
    for (const Case& c : cases) {
        type(c.typed);
        EXPECT_EQ(panel->selectedPath(L".px76.ksm"), text(c.result)) << String(c.typed).toUtf8();
    }
    type(text(usb / "elsewhere"));
    EXPECT_EQ(panel->selectedPath(L".ksm"), text(usb / "elsewhere.ksm")) << "an absolute name stays where it points";

    userSelects({work / "two.ksm"});
    EXPECT_EQ(panel->selectedPath(L".px76.ksm"), text(work / "two.ksm")) << "the selected row itself";
}

TEST_F(FileBrowserPanelTest, AMissingFolderIsOfferedAndNoWalksUpToOneThatExists)
{
    go(work);
    // Only a exists; x, y and z are all missing. Answering No therefore climbs from z past y and x
    // and stops at a.
    const fs::path missing = work / "a" / "x" / "y" / "z";
    {
        // The script answers the message boxes in the order given and records their texts. Each
        // one has its own block, so its count covers just the calls made there.
        browsertest::ModalScript script({wxID_NO});
        panel->goToFolderText(text(missing), false);
        listing->wait();
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0], L"The folder \"" + text(missing) + L"\" does not exist.  Create it?");
    }
    EXPECT_EQ(location(), text(work / "a"));
    EXPECT_FALSE(fs::exists(work / "a" / "x"));

    {
        // One Yes is enough for all three missing levels, and the panel then enters the deepest.
        browsertest::ModalScript script({wxID_YES});
        panel->goToFolderText(text(missing), false);
        listing->wait();
        EXPECT_EQ(script.messages.size(), 1u);
    }
    EXPECT_TRUE(fs::is_directory(missing));
    EXPECT_EQ(location(), text(missing));
}

TEST_F(FileBrowserPanelTest, FolderTextsThatCannotBeReachedChangeNothing)
{
    go(work);
    // notes.txt is a file, so no folder can be made beneath it. The Yes leads to a second box
    // reporting the failure, which the scripted OK closes.
    const fs::path underAFile = work / "notes.txt" / "sub";
    {
        browsertest::ModalScript script({wxID_YES, wxID_OK});
        panel->goToFolderText(text(underAFile), false);
        ASSERT_EQ(script.messages.size(), 2u);
        EXPECT_EQ(script.messages[1], L"Failed to create \"" + text(underAFile) + L"\".");
    }
    {
        // No answers are scripted: a relative text and the current location must both pass without
        // a question.
        browsertest::ModalScript script;
        panel->goToFolderText(L"relative/folder", false);
        panel->goToFolderText(text(work), false);   // the location itself
        EXPECT_TRUE(script.messages.empty());
    }
    {
        // Nobody to answer: the folder is not made, and the failure stays the last error.
        const kelm::gui::wx::msgbox::AutomationScope automation;
        browsertest::ModalScript script;
        panel->goToFolderText(text(work / "auto" / "new"), false);
        listing->wait();
        EXPECT_TRUE(script.messages.empty());
        EXPECT_FALSE(fs::exists(work / "auto"));
    }
    EXPECT_EQ(location(), text(work));
    // A single entry shows that none of the attempts above was recorded as a move.
    EXPECT_THAT(historyPaths(), ElementsAre(text(work)));
}

TEST_F(FileBrowserPanelTest, OddTypedNamesStayWithinWhatWasTyped)
{
    go(work);
    type(L"..");
    // The typed text is joined to the location as it stands, so the dots remain in the result and
    // are not resolved to the parent.
    EXPECT_EQ(panel->selectedPath(L".ksm"), text(work) + L"/..") << "a folder that exists gets no extension";

    type(L"*");
    panel->onNameEntered();
    listing->wait();
    EXPECT_EQ(location(), text(work));
    EXPECT_EQ(panel->fileList()->filter(), String(L"*"));
    EXPECT_EQ(name(), String());

    // 300 characters is beyond the 255 that common file systems allow for one name, so this folder
    // can neither exist nor be created.
    const String longName(300, L'n');
    type(longName + L"/*.ksm");
    panel->onNameEntered();
    listing->wait();
    EXPECT_EQ(location(), text(work)) << "a folder that cannot exist is not entered";
    // The two halves are handled separately: the folder is refused, but the wildcard still
    // replaces the earlier * as the filter.
    EXPECT_EQ(panel->fileList()->filter(), String(L"*.ksm"));

    type(longName);
    // selectedPath() only composes the text; a name too long for the disk is not rejected here.
    EXPECT_EQ(panel->selectedPath(L".ksm"), text(work) + L"/" + longName + L".ksm");

    const String tooLong = text(work) + L"/" + longName;
    {
        // No walks up from the impossible name to its parent, which is the current location, so
        // the panel stays put.
        browsertest::ModalScript script({wxID_NO});
        panel->goToFolderText(tooLong, false);
        EXPECT_EQ(script.messages.size(), 1u);
    }
    EXPECT_EQ(location(), text(work));
    {
        browsertest::ModalScript script({wxID_YES, wxID_OK});
        panel->goToFolderText(tooLong, false);
        ASSERT_EQ(script.messages.size(), 2u);
        EXPECT_EQ(script.messages[1], L"Failed to create \"" + tooLong + L"\".");
    }
    EXPECT_EQ(location(), text(work));
}

TEST_F(FileBrowserPanelTest, SplitterStatesTravelAsOneXmlDocument)
{
    panel->mainSplitter()->setSashPositions(310, -1);
    kelm::ArchiveXml saved(kelm::Archive::Save);
    // The same serialize() call saves or loads, depending on the mode the archive was made with.
    panel->serialize(saved);
    String xml;
    saved.toString(xml, false);
    EXPECT_NE(xml.find(L"<v>"), String::npos) << xml.toUtf8();
    EXPECT_NE(xml.find(L"<main_splitter>"), String::npos) << xml.toUtf8();
    EXPECT_NE(xml.find(L"<left_splitter>"), String::npos) << xml.toUtf8();

    // Moves the sash away from the saved 310, so that finding 310 at the end can only come from
    // the loaded document.
    panel->mainSplitter()->setSashPositions(150, -1);
    kelm::ArchiveXml loaded(kelm::Archive::Load);
    loaded.parse(xml);
    panel->serialize(loaded);
    EXPECT_EQ(panel->mainSplitter()->firstPosition(), 310);
}

} // namespace
