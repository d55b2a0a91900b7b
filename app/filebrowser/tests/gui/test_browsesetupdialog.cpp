// The open-setup dialog and its tool bar over a fixture folder of setups: the accept check
// with its questions, the notes that follow the selection, the filter lists of the modes,
// the settings kept apart for opening and saving, the hand-over to the system's file dialog,
// the favourites and F5; and the two screenshots.
#include "filebrowser_addressbar.h"
#include "filebrowser_browserpanel.h"
#include "filebrowser_browserules.h"
#include "filebrowser_browsesetupdialog.h"
#include "filebrowser_browsertoolbar.h"
#include "filebrowser_filelistgrid.h"
#include "filebrowser_filetreegrid.h"
#include "filebrowser_shellpath.h"

#include "console/shellfixture.h"
#include "gui/browsertestsupport.h"
#include "support/actions_testresources.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"
#include "gui/choosers/kelm_gui_wx_modelcombobox.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_modelselection.h"
#include "system/kelm_path.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"
#include "xml/kelm_settingsproperty.h"
#include "xml/kelm_settingsstore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/frame.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelm::ShellPath;
using kelm::String;
using kelm::gui::wx::BrowseSetupDialog;
using ::testing::HasSubstr;

// Drives a shown BrowseSetupDialog by calling its methods and reading back its fields, return code
// and stored settings. The fixture builds a folder of setups, an empty settings store and a parent
// frame, and open() replaces the current dialog with a new one and waits for its file listing.
// Closing a dialog is what saves its settings, so tests about stored state close and reopen.
// Message boxes and the system's file dialog are answered by scripts, so no test waits for a user.
// Px76 is the display type that brings the px76.ksm extension.
constexpr std::uint16_t Px76 = 1;

// A setup store with one notes item; null notes: none.
void writeSetup(const fs::path& path, const char* notes)
{
    // The session lives for this call and its content reaches the disk through saveToFile. The
    // helper has to return void, because a failing ASSERT leaves by a plain return; it ends the
    // helper, not the calling test.
    Obsidia5::Session store;
    const OB5_Item root = OB5_getRoot(store.handle());
    ASSERT_EQ(OB5_appendItems(root, 23, 1), OB5_OK);
    // Null skips the notes item altogether, so plain.px76.ksm is a valid setup without notes, a
    // different case from broken.ksm, which is no setup at all.
    if (notes != nullptr) {
        ASSERT_EQ(OB5_appendItems(root, TID_NOTES, 1), OB5_OK);
        OB5_setUtf8(OB5_getItem(root, TID_NOTES, 0), VID_LONG_VARSTR, notes);
    }
    ASSERT_EQ(store.saveToFile(path.wstring()), OB5_OK);
}

// Chooses one path in every system file dialog (empty: cancel, "throw": an exception) and
// keeps what each dialog was opened with.
class SystemDialogScript
{
public:
    // Installs a runner for as long as the script lives. The runner holds a raw pointer to the
    // browse dialog, so the script has to go before that dialog is deleted; the tests keep it in a
    // block that closes before the next open().
    SystemDialogScript(String choice, wxWindow* browseDialog) : m_choice(std::move(choice))
    {
        m_previous = kelm::gui::wx::setFileDialogRunner([this, browseDialog](kelm::gui::wx::FileDialog& dialog) {
            // Recorded before the choice is looked at, so a cancelled or throwing dialog still
            // leaves its title, folder, name, wildcard and style to check.
            shown.push_back({String(dialog.GetMessage()), String(dialog.GetDirectory()), String(dialog.GetFilename()),
                             String(dialog.GetWildcard()), dialog.GetWindowStyle()});
            browseDialogShown = browseDialog->IsShown();
            if (m_choice == L"throw")
                throw std::runtime_error("no dialog");
            kelm::gui::wx::FileDialogResult result;
            // The default result, with no path in it, is how the runner reports a cancel.
            if (m_choice.empty())
                return result;
            result.accepted = true;
            result.paths = {m_choice};
            // The folder is derived from the chosen path: for Old/chosen.px76.ksm it is the Old
            // folder, which need not be the one the dialog was opened on.
            result.directory = kelm::ParentFolder(m_choice);
            return result;
        });
    }
    // Puts back the runner that was there before, so a later test does not call into a destroyed
    // script. Copying is deleted because the installed runner captured this object's address.
    ~SystemDialogScript() { kelm::gui::wx::setFileDialogRunner(std::move(m_previous)); }
    SystemDialogScript(const SystemDialogScript&) = delete;
    SystemDialogScript& operator=(const SystemDialogScript&) = delete;

    struct Shown
    {
        String title, directory, fileName, wildcard;
        long style = 0;
    };
    std::vector<Shown> shown;
    // Starts as true so that a runner that was not called cannot pass for a browse dialog that was
    // hidden.
    bool browseDialogShown = true;

private:
    String m_choice;
    kelm::gui::wx::FileDialogRunner m_previous;
};

// Owns one dialog at a time, together with the listing watch bound to its browser. Both exist
// between open() and close(); the helpers that go through dialog or listing dereference them
// unchecked, so they need an open dialog.
class BrowseSetupDialogTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The application data folder and the settings are process-wide, so the earlier values are
        // kept for TearDown. Both are redirected before a dialog exists, since the dialog reads
        // its settings and favourites from them.
        previousAppData = kelm::AppDataFolderOverride();
        kelm::AppDataFolderOverride() = text(root / "appdata");
        previousStore = kelm::applicationSettings();
        kelm::setApplicationSettings(&store);
        setups = home / "Setups";
        fs::create_directories(setups / "Old");
        // One setup with notes, one without and one file that is not a setup: the three outcomes
        // the notes box has to tell apart. The empty folder Old serves as a place to enter.
        writeSetup(setups / "track.px76.ksm", "Race day: soft tyres");
        writeSetup(setups / "plain.px76.ksm", nullptr);
        write(setups / "broken.ksm", "not a setup");
        parent = new wxFrame(nullptr, wxID_ANY, L"Designer", wxPoint(60, 40), wxSize(400, 300));
        parent->Show();
    }

    void TearDown() override
    {
        // The dialog goes first, while its parent and the test's store are still in place, because
        // deleting it writes its settings into that store.
        close();
        // Destroy() only queues a top-level window for deletion, so the pending events have to run
        // before the settings and folders behind it are taken away.
        parent->Destroy();
        testsupport::runPendingEvents();
        kelm::setApplicationSettings(previousStore);
        kelm::AppDataFolderOverride() = previousAppData;
        ShellFixture::TearDown();
    }

    BrowseSetupDialog& open(int mode, const fs::path& initial, std::uint16_t displayType = 0)
    {
        // Closing the previous dialog first saves its settings, so the new one starts from what
        // the last one left. That is also why references taken from an earlier dialog are dead
        // after this call.
        close();
        dialog = new BrowseSetupDialog(parent, L"Choose", mode, text(initial), displayType);
        // The watch is attached before the dialog is shown and its events run, and the wait at the
        // end makes the file list complete by the time a test looks at it.
        listing.emplace(*dialog->browser());
        dialog->Show();
        testsupport::runPendingEvents();
        listing->wait();
        return *dialog;
    }

    // As the caller does after the dialog ended: the settings are saved on the way.
    void close()
    {
        if (dialog == nullptr)
            return;
        // The watch refers to the browser inside the dialog, so it is dropped before the dialog is
        // deleted.
        listing.reset();
        delete dialog;
        dialog = nullptr;
        testsupport::runPendingEvents();
    }

    kelm::gui::wx::FileBrowserPanel& browser() { return *dialog->browser(); }
    kelm::gui::wx::FileBrowserToolBar& toolBar() { return *dialog->toolBar(); }
    String name() { return String(browser().nameField()->GetValue()); }
    // ChangeValue sets the text without sending a text event, so this places a name in the field
    // but does not imitate key strokes.
    void type(const String& typed) { browser().nameField()->ChangeValue(typed.c_str()); }
    String location() { return dialog->currentFolder(); }
    static ShellPath pathOf(const fs::path& p) { return ShellPath::fromPath(text(p)); }

    void go(const fs::path& folder)
    {
        // Navigation fills the list asynchronously; without the wait a test would look at the
        // listing of the folder it just left.
        browser().navigateTo(pathOf(folder));
        listing->wait();
    }

    std::vector<String> filterEntries()
    {
        std::vector<String> entries;
        for (int row = 0; row < toolBar().filterList()->count(); ++row)
            entries.push_back(toolBar().filterList()->itemText(row));
        return entries;
    }

    // Whether the folder tree holds a node for the folder itself (not just an ancestor).
    bool treeShows(const fs::path& folder)
    {
        const ShellPath wanted = pathOf(folder);
        const kelm::FileTreeModel::Node* const node = browser().folderTree()->fileTreeModel().findNode(wanted);
        // findNode may answer with the nearest ancestor it holds, so a non-null node is not
        // enough; the comparison demands the wanted folder itself.
        return node != nullptr && node->value().node.compare(wanted.node()) == 0;
    }

    int currentFavourite()
    {
        const kelm::ModelIndex index = toolBar().favouritesList()->currentIndex();
        // An invalid index becomes -1, which lets the tests compare "none current" like a row
        // number.
        return index.isValid() ? index.row() : -1;
    }

    kelm::Settings store;
    kelm::ISettings* previousStore = nullptr;
    String previousAppData;
    fs::path setups;
    wxFrame* parent = nullptr;
    BrowseSetupDialog* dialog = nullptr;
    // Optional because a watch needs a browser to attach to; it is filled in open() and emptied in
    // close().
    std::optional<browsertest::ListingWatch> listing;
};

// One table row per mode: only the opening mode has a read-only notes box, and the export mode
// alone changes the button to "&Export". The mode number is printed on failure, as the loop hides
// which row was running.
TEST_F(BrowseSetupDialogTest, EachModeShowsItsButtonAndNotesBox)
{
    struct Case
    {
        int mode;
        const wchar_t* button;
        bool editableNotes;
    } const cases[] = {
        {kelm::BrowseMode::OpenSetup, L"&Open", false},
        {kelm::BrowseMode::SaveSetup, L"&Save", true},
        {kelm::BrowseMode::SaveScreenPackage, L"&Export", true},
        {kelm::BrowseMode::SaveLockedSetup, L"&Save", true},
    };
    for (const Case& c : cases) {
        open(c.mode, setups, Px76);
        EXPECT_EQ(String(dialog->acceptButton()->GetLabel()), String(c.button)) << c.mode;
        EXPECT_EQ(dialog->notesBox()->IsEditable(), c.editableNotes) << c.mode;
        EXPECT_EQ(String(dialog->systemDialogButton()->GetLabel()), String(L"OS File Dialog"));
        EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
        EXPECT_EQ(location(), text(setups)) << c.mode;
    }
}

TEST_F(BrowseSetupDialogTest, TheAcceptCheckStaysOpenUntilTheChoiceHolds)
{
    open(kelm::BrowseMode::OpenSetup, setups);
    // One script covers the whole test, so the single message counted after the missing file also
    // proves that the empty name and the folder before it raised no question.
    browsertest::ModalScript script;
    type(L"");
    dialog->acceptChoice();
    EXPECT_FALSE(dialog->hasEnded()) << "an empty name does nothing";

    // A bare name is resolved against the shown folder. Old names a directory there, so accepting
    // navigates into it and leaves the dialog running.
    type(L"Old");
    dialog->acceptChoice();
    listing->wait();
    EXPECT_EQ(location(), text(setups / "Old")) << "a folder is entered";
    EXPECT_FALSE(dialog->hasEnded());

    // The step before moved the dialog into Old, so it has to come back: the names typed next are
    // looked up in the current folder, and track.px76.ksm lies in Setups.
    go(setups);
    type(L"missing.ksm");
    dialog->acceptChoice();
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0], String(L"Selected file does not exist."));
    EXPECT_FALSE(dialog->hasEnded());
    EXPECT_TRUE(script.titles.size() == 1u && !dialog->hasEnded());

    type(L"track.px76.ksm");
    dialog->acceptChoice();
    EXPECT_TRUE(dialog->hasEnded());
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    EXPECT_EQ(dialog->selectedPath(), text(setups / "track.px76.ksm"));
}

TEST_F(BrowseSetupDialogTest, SavingOntoAFileAsksAndNoKeepsTheName)
{
    open(kelm::BrowseMode::SaveSetup, setups, Px76);
    {
        browsertest::ModalScript script({wxID_NO});
        // The typed name has no extension. The check completes it to track.px76.ksm, finds that
        // file and asks, yet after No the field still reads "track" as the user left it.
        type(L"track");
        dialog->acceptChoice();
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0], String(L"\"track.px76.ksm\" already exists.  Overwrite?"));
        EXPECT_FALSE(dialog->hasEnded());
        EXPECT_EQ(name(), String(L"track"));
    }
    {
        browsertest::ModalScript script({wxID_YES});
        // The name is not typed again: the one kept after No is accepted a second time, and Yes
        // ends the dialog with the completed path.
        dialog->acceptChoice();
        EXPECT_TRUE(dialog->hasEnded());
        EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
        EXPECT_EQ(dialog->selectedPath(), text(setups / "track.px76.ksm"));
    }
    // The previous dialog has ended with OK, so the case without a question needs a fresh one.
    // Here "new" becomes new.px76.ksm, which does not exist.
    open(kelm::BrowseMode::SaveSetup, setups, Px76);
    {
        browsertest::ModalScript script;
        type(L"new");
        dialog->acceptChoice();
        EXPECT_TRUE(script.messages.empty()) << "a new file is not asked about";
        EXPECT_TRUE(dialog->hasEnded());
        EXPECT_EQ(dialog->selectedPath(), text(setups / "new.px76.ksm"));
    }
}

TEST_F(BrowseSetupDialogTest, TheFilterListsEndWithAllFilesOnlyWithoutADisplayType)
{
    // Without a display type (0) the list may hold several entries and closes with the one for all
    // files; with Px76 it shrinks to a single entry for that type.
    open(kelm::BrowseMode::OpenSetup, setups);
    ASSERT_FALSE(filterEntries().empty());
    EXPECT_EQ(filterEntries().back(), String(L"All Files (*)"));
    EXPECT_EQ(dialog->filterText(), kelm::browseFilterText(kelm::BrowseMode::OpenSetup, 0));

    open(kelm::BrowseMode::SaveSetup, setups, Px76);
    ASSERT_EQ(filterEntries().size(), 1u);
    EXPECT_THAT(filterEntries().back().toUtf8(), HasSubstr("(*.px76.ksm)"));
    EXPECT_EQ(browser().fileList()->filter(), String(L"*.px76.ksm"));
    // The pattern and the extension differ by the leading "*.": the list filters by *.px76.ksm,
    // while px76.ksm is what gets appended to a typed name.
    EXPECT_EQ(browser().defaultExtension(), String(L"px76.ksm"));
}

TEST_F(BrowseSetupDialogTest, OnePairGivesOneEntryAndChoosingItAgainChangesNothing)
{
    open(kelm::BrowseMode::OpenSetup, setups);
    // The filter text is a label and a pattern joined by "|". The tool bar lists the label and
    // keeps the pattern beside it, and the file list takes over the pattern.
    dialog->setFilterText(L"Text Files (*.txt)|*.txt");
    listing->wait();
    EXPECT_EQ(filterEntries(), std::vector<String>{L"Text Files (*.txt)"});
    EXPECT_EQ(toolBar().filterPatterns(), std::vector<String>{L"*.txt"});
    EXPECT_EQ(browser().fileList()->filter(), String(L"*.txt"));
    // The request number tells whether the file list was asked to load again. Choosing the entry
    // that is already current has to leave it unchanged, so no second listing starts.
    const int request = browser().fileList()->fileListModel().requestId();
    toolBar().filterList()->selectRow(0);
    EXPECT_EQ(browser().fileList()->fileListModel().requestId(), request);
    EXPECT_EQ(toolBar().filterList()->currentRow(), 0);
}

TEST_F(BrowseSetupDialogTest, TheNotesFollowTheSelection)
{
    open(kelm::BrowseMode::OpenSetup, setups);
    struct Case
    {
        fs::path selected;
        const wchar_t* notes;
    } const cases[] = {
        {setups / "track.px76.ksm", L"Race day: soft tyres"},
        {setups / "Old", L""},
        {setups / "track.px76.ksm", L"Race day: soft tyres"},
        {setups / "plain.px76.ksm", L""},
        {setups / "broken.ksm", L""},
    };
    for (const Case& c : cases) {
        dialog->onSelectionChanged(pathOf(c.selected));
        EXPECT_EQ(dialog->notes(), String(c.notes)) << c.selected;
    }

    open(kelm::BrowseMode::SaveSetup, setups, Px76);
    // While saving, the notes belong to the setup about to be written. Selecting track.px76.ksm,
    // which has notes of its own, must not replace what was typed.
    dialog->setNotes(L"Typed for the new setup");
    dialog->onSelectionChanged(pathOf(setups / "track.px76.ksm"));
    EXPECT_EQ(dialog->notes(), String(L"Typed for the new setup")) << "a file leaves what is typed";
    dialog->onSelectionChanged(pathOf(setups / "Old"));
    EXPECT_EQ(dialog->notes(), String()) << "a folder empties the notes while saving too";
}

TEST_F(BrowseSetupDialogTest, AnInitialFileShowsItsFolderAndName)
{
    // next.px76.ksm does not exist; the path is still split into the folder to show and the name
    // to offer, as a save needs it.
    open(kelm::BrowseMode::SaveSetup, setups / "Old" / "next.px76.ksm", Px76);
    EXPECT_EQ(location(), text(setups / "Old"));
    EXPECT_EQ(name(), String(L"next.px76.ksm"));
    // An empty path is no request to move, so the folder stays. A path that is itself a folder is
    // entered as a whole.
    dialog->setInitialPath(L"");
    EXPECT_EQ(location(), text(setups / "Old"));
    dialog->setInitialPath(text(setups));
    listing->wait();
    EXPECT_EQ(location(), text(setups));
}

TEST_F(BrowseSetupDialogTest, OpeningAndSavingKeepTheirOwnSizesAndSplitters)
{
    open(kelm::BrowseMode::OpenSetup, setups);
    // Taken before the resize, as the default that the saving dialog is compared with further
    // down.
    const wxSize standard = dialog->GetSize();
    dialog->SetSize(wxSize(700, 500));
    dialog->notesSplitter()->setSashPositions(-1, 140);
    browser().mainSplitter()->setSashPositions(300, -1);
    close();
    // The keys appear once close() has deleted the dialog. Each carries the prefix of its purpose,
    // OpenSetupDialog or SaveSetupDialog, and that prefix is what keeps the two sets apart.
    EXPECT_TRUE(store.contains(L"OpenSetupDialog/geometry"));
    EXPECT_TRUE(store.contains(L"OpenSetupDialog/splitter/notes"));
    EXPECT_FALSE(store.contains(L"OpenSetupDialog/splitter/preview")) << "no preview yet";
    EXPECT_TRUE(store.value(L"OpenSetupDialog/show_folders", kelm::Variant()).toBool());
    EXPECT_THAT(store.value(L"OpenSetupDialog/browser", kelm::Variant()).toString().toUtf8(),
                HasSubstr("<main_splitter>"));

    open(kelm::BrowseMode::SaveSetup, setups, Px76);
    EXPECT_EQ(dialog->GetSize(), standard) << "saving has a size of its own";
    EXPECT_NE(dialog->notesSplitter()->secondPosition(), 140);
    close();
    EXPECT_TRUE(store.contains(L"SaveSetupDialog/geometry"));

    // Reads back what the first dialog stored, after a saving dialog was opened and closed in
    // between: 700 by 500 and the sashes at 140 and 300 have survived it.
    open(kelm::BrowseMode::OpenSetup, setups);
    EXPECT_EQ(dialog->GetSize(), wxSize(700, 500));
    EXPECT_EQ(dialog->notesSplitter()->secondPosition(), 140);
    EXPECT_EQ(browser().mainSplitter()->firstPosition(), 300);
}

TEST_F(BrowseSetupDialogTest, SettingsThatDoNotParseLeaveTheDefaults)
{
    open(kelm::BrowseMode::OpenSetup, setups);
    const int treeWidth = browser().mainSplitter()->firstPosition();
    const wxSize size = dialog->GetSize();
    // Closed before the bad values are written, because closing saves good ones. The open() below
    // then finds no dialog to close, so nothing overwrites the bad values before they are read.
    close();
    // Each value fails in its own way: XML that is not closed, a word for a geometry, letters for
    // sash positions, a word for a flag. The new dialog has to come up with the tree width and
    // size measured before.
    store.setValue(L"OpenSetupDialog/browser", kelm::Variant(String(L"<v><main_splitter>")));
    store.setValue(L"OpenSetupDialog/geometry", kelm::Variant(String(L"wide")));
    store.setValue(L"OpenSetupDialog/splitter/notes", kelm::Variant(String(L"x,y")));
    store.setValue(L"OpenSetupDialog/show_folders", kelm::Variant(String(L"no")));
    open(kelm::BrowseMode::OpenSetup, setups);
    EXPECT_EQ(browser().mainSplitter()->firstPosition(), treeWidth);
    EXPECT_EQ(dialog->GetSize(), size);
}

TEST_F(BrowseSetupDialogTest, TheSystemDialogsAnswerEndsThisDialog)
{
    open(kelm::BrowseMode::SaveSetup, setups, Px76);
    // The draft name travels along: the system dialog opens in the current folder with "draft"
    // already completed to draft.px76.ksm.
    type(L"draft");
    {
        SystemDialogScript system(text(setups / "Old" / "chosen.px76.ksm"), dialog);
        dialog->handOverToSystemDialog();
        ASSERT_EQ(system.shown.size(), 1u);
        EXPECT_EQ(system.shown[0].title, String(L"Choose"));
        EXPECT_EQ(system.shown[0].directory, text(setups));
        EXPECT_EQ(system.shown[0].fileName, String(L"draft.px76.ksm"));
        EXPECT_EQ(system.shown[0].wildcard, dialog->filterText());
        EXPECT_NE(system.shown[0].style & wxFD_SAVE, 0);
        EXPECT_NE(system.shown[0].style & wxFD_OVERWRITE_PROMPT, 0);
        EXPECT_FALSE(system.browseDialogShown) << "hidden while the system dialog runs";
    }
    EXPECT_TRUE(dialog->hasEnded());
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    // The answer is carried back into the browse dialog, so its folder, its name field and its
    // selected path agree although the file was picked in another folder.
    EXPECT_EQ(location(), text(setups / "Old"));
    EXPECT_EQ(name(), String(L"chosen.px76.ksm"));
    EXPECT_EQ(dialog->selectedPath(), text(setups / "Old" / "chosen.px76.ksm"));

    open(kelm::BrowseMode::OpenSetup, setups);
    {
        SystemDialogScript system(L"", dialog);
        dialog->handOverToSystemDialog();
        // at(0) throws if no system dialog was opened, which fails the test cleanly, where [0] on
        // an empty vector would be undefined.
        EXPECT_NE(system.shown.at(0).style & wxFD_FILE_MUST_EXIST, 0);
    }
    EXPECT_TRUE(dialog->hasEnded());
    EXPECT_EQ(dialog->GetReturnCode(), wxID_CANCEL);

    open(kelm::BrowseMode::OpenSetup, setups);
    {
        SystemDialogScript system(L"throw", dialog);
        // The exception passes through to the caller, but the browse dialog must not be left
        // hidden and running: it ends as cancelled, just as after a cancel in the system dialog.
        EXPECT_THROW(dialog->handOverToSystemDialog(), std::runtime_error);
    }
    EXPECT_TRUE(dialog->hasEnded());
    EXPECT_EQ(dialog->GetReturnCode(), wxID_CANCEL);
}

TEST_F(BrowseSetupDialogTest, TheToolsComeInOrderWithTheirTips)
{
    open(kelm::BrowseMode::OpenSetup, setups);
    std::vector<String> tips;
    for (size_t index = 0; index < toolBar().GetToolCount(); ++index) {
        const wxAuiToolBarItem* const item = toolBar().FindToolByIndex(static_cast<int>(index));
        // Separators and the embedded lists are tool bar items of other kinds, so the filter
        // leaves the plain buttons in their order from left to right.
        if (item->GetKind() == wxITEM_NORMAL)
            tips.push_back(String(item->GetShortHelp()));
    }
    EXPECT_EQ(tips, (std::vector<String>{L"Back", L"Forward", L"Up", L"Refresh", L"New Folder", L"Add Favourite",
                                         L"Remove Favourite"}));
    EXPECT_EQ(toolBar().ownerWindow(), dialog);
    EXPECT_EQ(toolBar().filterList()->GetMinSize().GetWidth(), 220);
    EXPECT_EQ(toolBar().favouritesList()->GetMinSize().GetWidth(), 120);
}

TEST_F(BrowseSetupDialogTest, F5AnywhereInTheDialogRefreshesTheFolders)
{
    open(kelm::BrowseMode::OpenSetup, setups);
    browser().folderTree()->setPath(pathOf(setups), true);
    // The tree loads in the background. Until it is idle, a missing node could mean "not loaded
    // yet" instead of "not there".
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !browser().folderTree()->isPending(); }));
    // The folder's children are known before the new one is made.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return treeShows(setups / "Old"); }));
    fs::create_directories(setups / "Fresh");
    // The new folder is on the disk but not in the tree, which makes its appearance at the end the
    // work of the refresh.
    ASSERT_FALSE(treeShows(setups / "Fresh"));

    kelm::gui::wx::update();
    // The same id ties the three parts together: the tool bar action, the F5 entry in the dialog's
    // accelerators and the menu command sent below.
    const int refresh = toolBar().refreshAction().id;
    bool onF5 = false;
    for (const wxAcceleratorEntry& entry : kelm::gui::wx::ActionHandler::instance().acceleratorList(dialog))
        onF5 = onF5 || (entry.GetKeyCode() == WXK_F5 && entry.GetCommand() == refresh);
    EXPECT_TRUE(onF5) << "the dialog's keys carry F5";

    // The key's command as it starts in the name field, far from the tool bar.
    wxCommandEvent command(wxEVT_MENU, refresh);
    command.SetEventObject(browser().nameField());
    // A command event climbs from the window it is sent to through its parents, so sending it at
    // the name field checks that the refresh is reachable from there without the tool bar having
    // the focus.
    browser().nameField()->ProcessWindowEvent(command);
    testsupport::runPendingEvents();
    EXPECT_TRUE(treeShows(setups / "Fresh"));
}

TEST_F(BrowseSetupDialogTest, BackToAFavouriteFolderMakesTheLaterOfItsFavouritesCurrent)
{
    open(kelm::BrowseMode::OpenSetup, setups);
    kelm::FavouriteLinks& favourites = toolBar().favourites();
    // Rows 0 and 2 point at the same folder. Entering Old has to select row 2, the later one, and
    // Setups selects row 1.
    ASSERT_TRUE(favourites.add(pathOf(setups / "Old"), L"Old one"));
    ASSERT_TRUE(favourites.add(pathOf(setups), L"Setups"));
    ASSERT_TRUE(favourites.add(pathOf(setups / "Old"), L"Old again"));

    go(setups / "Old");
    EXPECT_EQ(currentFavourite(), 2);
    go(home);
    EXPECT_EQ(currentFavourite(), -1);
    go(setups);
    EXPECT_EQ(currentFavourite(), 1);
    // The history is Setups, Old, home, Setups, so one step back leads home and the second to Old.
    // Each step is waited for before the next one begins.
    browser().goBack();
    listing->wait();
    browser().goBack();
    listing->wait();
    EXPECT_EQ(location(), text(setups / "Old"));
    EXPECT_EQ(currentFavourite(), 2);
}

TEST_F(BrowseSetupDialogTest, FavouritesAreAddedWithANameAndRemovedWithTheirFile)
{
    open(kelm::BrowseMode::OpenSetup, setups);
    kelm::FavouriteLinks& favourites = toolBar().favourites();
    {
        // OK with an emptied text, although the box had proposed the folder's name "Setups": the
        // empty name is not replaced by the proposal, and no row is added.
        browsertest::ModalScript script({wxID_OK}, {L""});
        toolBar().addFavourite();
        ASSERT_EQ(script.titles.size(), 1u);
        EXPECT_THAT(script.titles[0].toUtf8(), HasSubstr("- Add Favourite"));
        EXPECT_EQ(script.messages[0], String(L"Please enter a display name for the favourite"));
        EXPECT_EQ(script.defaults[0], String(L"Setups"));
        EXPECT_EQ(favourites.rowCount(kelm::ModelIndex::invalid()), 0) << "an emptied name adds nothing";
    }
    {
        browsertest::ModalScript script({wxID_CANCEL}, {L"Ignored"});
        toolBar().addFavourite();
        EXPECT_EQ(favourites.rowCount(kelm::ModelIndex::invalid()), 0);
    }
    {
        // Both additions are for the same folder. Duplicates are allowed, so two rows result, and
        // the later one becomes current.
        browsertest::ModalScript script({wxID_OK, wxID_OK}, {L"Mine", L"Also mine"});
        toolBar().addFavourite();
        toolBar().addFavourite();
    }
    ASSERT_EQ(favourites.rowCount(kelm::ModelIndex::invalid()), 2);
    EXPECT_EQ(favourites.rowAt(1).description(), String(L"Also mine"));
    EXPECT_EQ(currentFavourite(), 1) << "the new row is selected";
    EXPECT_TRUE(favourites.rowAt(1).target() == pathOf(setups));

    // The link files are noted now, because a removed row can no longer be asked for its file.
    const String first = favourites.rowAt(0).linkFile();
    const String second = favourites.rowAt(1).linkFile();
    // Row 1 is current and its link file is deleted behind the model's back, so the removal finds
    // nothing to delete and the row stays.
    fs::remove(second.toUtf8());
    toolBar().removeFavourite();
    EXPECT_EQ(favourites.rowCount(kelm::ModelIndex::invalid()), 2) << "a link already gone keeps its row";

    // With row 0 the file still exists: both the file and the row go, and afterwards no row is
    // current.
    toolBar().favouritesList()->setCurrentIndex(favourites.index(0, 0, kelm::ModelIndex::invalid()));
    toolBar().removeFavourite();
    EXPECT_EQ(favourites.rowCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_FALSE(fs::exists(first.toUtf8()));
    EXPECT_EQ(currentFavourite(), -1);
    toolBar().removeFavourite();   // none current: nothing
    EXPECT_EQ(favourites.rowCount(kelm::ModelIndex::invalid()), 1);

    // Kept in their folder: the next dialog lists what is left, the row whose file had gone
    // not again.
    open(kelm::BrowseMode::SaveSetup, setups, Px76);
    EXPECT_EQ(toolBar().favourites().rowCount(kelm::ModelIndex::invalid()), 0);
    {
        browsertest::ModalScript script({wxID_OK}, {L"Saved"});
        toolBar().addFavourite();
    }
    // Added in a saving dialog and found again in an opening one: favourites are shared by the
    // modes, unlike sizes and splitters.
    open(kelm::BrowseMode::OpenSetup, setups);
    ASSERT_EQ(toolBar().favourites().rowCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(toolBar().favourites().rowAt(0).description(), String(L"Saved"));
}

TEST_F(BrowseSetupDialogTest, AFavouritesFolderThatCannotBeMadeListsNothing)
{
    // Has to happen before open(), while nothing exists at that path yet; a plain file there keeps
    // the favourites folder from being created.
    write(root / "appdata");   // a file where the folder would go
    open(kelm::BrowseMode::OpenSetup, setups);
    EXPECT_EQ(toolBar().favourites().rowCount(kelm::ModelIndex::invalid()), 0);
    browsertest::ModalScript script({wxID_OK}, {L"Mine"});
    toolBar().addFavourite();
    EXPECT_EQ(toolBar().favourites().rowCount(kelm::ModelIndex::invalid()), 0);
}

TEST_F(BrowseSetupDialogTest, Screenshots)
{
    // The icons are loaded before the dialog is built, so that its tool bar can be drawn with
    // them.
    actions_test::loadShippedIcons();
    open(kelm::BrowseMode::OpenSetup, setups);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !browser().folderTree()->isPending(); }));
    browser().fileList()->selectPath(pathOf(setups / "track.px76.ksm"));
    // Called directly as well, so that the notes of the selected setup are in the picture.
    browser().onFileSelectionChanged(pathOf(setups / "track.px76.ksm"));
    testsupport::runPendingEvents();
    EXPECT_FALSE(testsupport::saveScreenshot(dialog, "browsesetupdialog-open").empty());

    open(kelm::BrowseMode::SaveSetup, setups, Px76);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !browser().folderTree()->isPending(); }));
    type(L"weekend");
    dialog->setNotes(L"Wet set-up: softer springs, more wing.");
    testsupport::runPendingEvents();
    EXPECT_FALSE(testsupport::saveScreenshot(dialog, "browsesetupdialog-save").empty());
}

} // namespace
