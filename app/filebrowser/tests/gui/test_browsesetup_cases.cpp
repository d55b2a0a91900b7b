// The setup browser as a user meets it: the panel's moves, history and name field, the tool
// bar's filters, favourites and keys, and the open-setup dialog's checks, notes, settings and
// hand-over to the system dialog, over a small fixture tree. Questions are answered through
// the modal presenter and the system dialog through its runner; nothing here reads pixels.
#include "filebrowser_browserpanel.h"
#include "filebrowser_browserules.h"
#include "filebrowser_browsesetupdialog.h"
#include "filebrowser_browsertoolbar.h"
#include "filebrowser_filelistgrid.h"
#include "filebrowser_filetreegrid.h"
#include "filebrowser_filetreemodel.h"

#include "browsertestsupport.h"
#include "console/shellfixture.h"

#include "catalogue/setup_displaytypes.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"
#include "gui/choosers/kelm_gui_wx_modelcombobox.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelm::ShellPath;
using kelm::String;
using kelm::gui::wx::BrowseSetupDialog;
using kelm::gui::wx::FileBrowserPanel;

String str(const fs::path& p)
{
    return String::fromUtf8(p.string());
}

std::uint16_t firstOfferedType()
{
    return static_cast<std::uint16_t>(offeredDisplayTypes(false).front());
}

// The open-setup dialog's keys, cleared before and after each test so that no test sees
// another's sizes.
void clearDialogSettings()
{
    kelm::Settings& settings = testsupport::testApp().settings();
    for (const wchar_t* prefix : {L"OpenSetupDialog/", L"SaveSetupDialog/"})
        for (const wchar_t* key : {L"show_folders", L"geometry", L"splitter/notes", L"splitter/preview", L"browser"})
            settings.remove(String(prefix) + key);
}

// Destroys a top-level window and waits until it is gone, so that nothing of it (its file
// list's listings, its settings) outlives the test that made it.
void destroyNow(wxWindow* window)
{
    window->Destroy();
    testsupport::runEventLoopUntil([window] { return wxTopLevelWindows.Find(window) == nullptr; });
    testsupport::runPendingEvents();
}

String storedText(const String& key)
{
    return testsupport::testApp().settings().value(key, kelm::Variant()).toString();
}

// Runs `inside` while the dialog is shown modally and ends the showing with its result (or
// Cancel when it did not end); every other modal dialog is answered with the queued ids,
// then No, and kept.
class UserAtDialog
{
public:
    explicit UserAtDialog(std::vector<int> answers = {}) : m_answers(answers.begin(), answers.end())
    {
        m_previous = kelm::gui::wx::setModalPresenter([this](wxDialog& dialog) {
            if (auto* const browse = dynamic_cast<BrowseSetupDialog*>(&dialog)) {
                if (inside)
                    inside(*browse);
                return browse->hasEnded() ? browse->GetReturnCode() : static_cast<int>(wxID_CANCEL);
            }
            if (auto* const box = dynamic_cast<wxMessageDialog*>(&dialog))
                messages.push_back(String(box->GetMessage()));
            else
                messages.push_back(String(dialog.GetTitle()));
            const int answer = m_answers.empty() ? wxID_NO : m_answers.front();
            if (!m_answers.empty())
                m_answers.pop_front();
            return answer;
        });
    }
    ~UserAtDialog() { kelm::gui::wx::setModalPresenter(std::move(m_previous)); }
    UserAtDialog(const UserAtDialog&) = delete;
    UserAtDialog& operator=(const UserAtDialog&) = delete;

    std::function<void(BrowseSetupDialog&)> inside;
    std::vector<String> messages;

private:
    std::deque<int> m_answers;
    kelm::gui::wx::ModalPresenter m_previous;
};

// The dialog, destroyed (and its settings saved) when the holder goes.
class DialogHolder
{
public:
    DialogHolder(int mode, const String& initialPath, std::uint16_t displayType)
        : dialog(new BrowseSetupDialog(nullptr, L"Browse", mode, initialPath, displayType))
    {
    }
    ~DialogHolder() { close(); }
    DialogHolder(const DialogHolder&) = delete;
    DialogHolder& operator=(const DialogHolder&) = delete;

    void close()
    {
        if (dialog == nullptr)
            return;
        destroyNow(dialog);
        dialog = nullptr;
    }

    BrowseSetupDialog* operator->() const { return dialog; }
    BrowseSetupDialog* dialog;
};

class BrowseSetupCases : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        clearDialogSettings();
        setups = documents / "Setups";
        fs::create_directories(setups / "sub");
        fs::create_directories(setups / "other");
        for (const char* name : {"a.px76.ksm", "b.px76.ksm", "c.px76.ksm"})
            write(setups / name);
    }

    void TearDown() override
    {
        if (frame != nullptr)
            destroyNow(frame);
        clearDialogSettings();
        ShellFixture::TearDown();
    }

    // A bare panel in a frame, for the panel's own rules.
    FileBrowserPanel& makePanel()
    {
        frame = new wxFrame(nullptr, wxID_ANY, L"Browser", wxPoint(60, 60), wxSize(900, 600));
        panel = new FileBrowserPanel(frame);
        auto* const sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        panel->locationChanged.connect([this](const ShellPath& p) { reported.push_back(p.getFileSystemPath()); });
        panel->accepted.connect([this] { ++acceptedCount; });
        listing.emplace(*panel);
        return *panel;
    }

    void go(const fs::path& p)
    {
        panel->navigateTo(ShellPath::fromPath(str(p)));
        testsupport::runPendingEvents();
    }

    std::vector<String> historyTexts() const
    {
        std::vector<String> out;
        for (const ShellPath& p : panel->history().entries())
            out.push_back(p.getFileSystemPath());
        return out;
    }

    String nameText() const { return String(panel->nameField()->GetValue()); }

    // Selects the listed rows whose names are given, in one selection.
    void selectNames(const std::vector<std::string>& names)
    {
        kelm::gui::wx::FileListGrid& list = *panel->fileList();
        kelm::Model& model = *list.model();
        kelm::ModelSelection selection;
        for (int row = 0; row < model.rowCount(kelm::ModelIndex::invalid()); ++row) {
            const kelm::ModelIndex index = model.index(row, 0, kelm::ModelIndex::invalid());
            const String name = model.displayText(index, kelm::ValueRole::DisplayText);
            for (const std::string& wanted : names)
                if (name == String::fromUtf8(wanted.c_str()))
                    selection.select(index);
        }
        list.setSelection(selection);
        testsupport::runPendingEvents();
    }

    fs::path setups;
    // Outlives the frame: the list may still report a listing while the frame goes.
    std::optional<browsertest::ListingWatch> listing;
    wxFrame* frame = nullptr;
    FileBrowserPanel* panel = nullptr;
    std::vector<String> reported;
    int acceptedCount = 0;
};

// ---- The panel

TEST_F(BrowseSetupCases, HistoryGoesBackAndForwardAndANewMoveDropsTheForwardEntry)
{
    makePanel();
    go(setups);
    go(setups / "sub");
    EXPECT_EQ(historyTexts(), (std::vector<String>{str(setups), str(setups / "sub")}));

    panel->goBack();
    testsupport::runPendingEvents();
    EXPECT_EQ(panel->location().getFileSystemPath(), str(setups));
    EXPECT_TRUE(panel->history().canGoForward());
    panel->goForward();
    testsupport::runPendingEvents();
    EXPECT_EQ(panel->location().getFileSystemPath(), str(setups / "sub"));
    EXPECT_EQ(panel->history().entries().size(), 2u) << "stepping records nothing new";

    panel->goBack();
    go(setups / "other");
    EXPECT_EQ(historyTexts(), (std::vector<String>{str(setups), str(setups / "other")}));
    EXPECT_FALSE(panel->history().canGoForward());

    // The folder shown already: no entry and no report.
    const std::size_t reports = reported.size();
    go(setups / "other");
    EXPECT_EQ(historyTexts().size(), 2u);
    EXPECT_EQ(reported.size(), reports);
}

TEST_F(BrowseSetupCases, AFileShowsItsFolderAndFillsTheName)
{
    makePanel();
    go(setups / "sub");
    reported.clear();
    go(setups / "b.px76.ksm");
    EXPECT_EQ(panel->location().getFileSystemPath(), str(setups));
    EXPECT_EQ(nameText(), String(L"b.px76.ksm"));
    EXPECT_EQ(historyTexts(), (std::vector<String>{str(setups / "sub"), str(setups)}));
    EXPECT_EQ(reported, (std::vector<String>{str(setups)}));

    // A file of the folder shown: the name changes, the location does not move.
    reported.clear();
    go(setups / "c.px76.ksm");
    EXPECT_EQ(nameText(), String(L"c.px76.ksm"));
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(historyTexts().size(), 2u);
}

TEST_F(BrowseSetupCases, WildcardNamesMoveAndFilterAndEmptyTheField)
{
    makePanel();
    go(setups);
    listing->wait();
    struct Case
    {
        String typed;
        fs::path location;
        String filter;
    };
    const Case cases[] = {
        {L"*.ksm", setups, L"*.ksm"},
        {str(setups / "sub") + L"/*.px76.ksm", setups / "sub", L"*.px76.ksm"},
        {L"?", setups / "sub", L"?"},
        // A relative folder part is taken under the folder shown.
        {L"../other/*.px76.ksm", setups / "other", L"*.px76.ksm"},
        {str(setups) + L"/*", setups, L"*"},
        {L"sub/*.ksm", setups / "sub", L"*.ksm"},
        // A folder part that does not exist leaves the folder shown and still filters.
        {str(setups / "missing") + L"/*.ksm", setups / "sub", L"*.ksm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        panel->nameField()->SetValue(c.typed);
        panel->onNameEntered();
        testsupport::runPendingEvents();
        EXPECT_EQ(panel->location().getFileSystemPath(), str(c.location));
        EXPECT_EQ(panel->fileList()->filter(), c.filter);
        EXPECT_EQ(nameText(), String());
    }
    EXPECT_EQ(acceptedCount, 0) << "a wildcard is never a choice";

    panel->nameField()->SetValue(L"track");
    panel->onNameEntered();
    EXPECT_EQ(acceptedCount, 1);
    EXPECT_EQ(nameText(), String(L"track"));
}

TEST_F(BrowseSetupCases, SelectedFilesFillTheNameAndFoldersLeaveIt)
{
    makePanel();
    go(setups);
    listing->wait();

    selectNames({"a.px76.ksm", "b.px76.ksm", "c.px76.ksm"});
    EXPECT_EQ(nameText(), String(L"\"a.px76.ksm\" \"b.px76.ksm\" \"c.px76.ksm\""));

    selectNames({"b.px76.ksm"});
    EXPECT_EQ(nameText(), String(L"b.px76.ksm"));

    selectNames({"sub"});
    EXPECT_EQ(nameText(), String(L"b.px76.ksm")) << "a folder alone leaves the field";

    // Folders among several are skipped; the files left are still quoted.
    selectNames({"sub", "a.px76.ksm", "other"});
    EXPECT_EQ(nameText(), String(L"\"a.px76.ksm\""));
    selectNames({"sub", "a.px76.ksm", "c.px76.ksm"});
    EXPECT_EQ(nameText(), String(L"\"a.px76.ksm\" \"c.px76.ksm\""));
    selectNames({"sub", "other"});
    EXPECT_EQ(nameText(), String(L"\"a.px76.ksm\" \"c.px76.ksm\""));
}

TEST_F(BrowseSetupCases, TypedNamesGiveAPathUnderWhatWasTyped)
{
    makePanel();
    go(setups);
    listing->wait();
    const String here = str(setups);
    const String longName(300, L'q');
    struct Case
    {
        String typed;
        String expected;
    };
    const Case cases[] = {
        {L"track", here + L"/track.px76.ksm"},
        {L"track.PX76.KSM", here + L"/track.PX76.KSM"},
        {L"track.px76", here + L"/track.px76.ksm"},
        {L"sub/track", here + L"/sub/track.px76.ksm"},
        {L"a.px76.ksm", here + L"/a.px76.ksm"},
        {L"sub", here + L"/sub"},
        {L"..", here + L"/.."},
        {str(setups / "other") + L"/x", str(setups / "other") + L"/x.px76.ksm"},
        {longName, here + L"/" + longName + L".px76.ksm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        panel->nameField()->SetValue(c.typed);
        EXPECT_EQ(panel->selectedPath(L".px76.ksm"), c.expected);
    }
}

TEST_F(BrowseSetupCases, AMissingFolderIsOfferedAndANoWalksUpToOneThatExists)
{
    makePanel();
    go(setups / "sub");
    const fs::path deep = setups / "one" / "two" / "three";
    {
        browsertest::ModalScript user({wxID_NO});
        panel->goToFolderText(str(deep), false);
        testsupport::runPendingEvents();
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0], String(L"The folder \"") + str(deep) + L"\" does not exist.  Create it?");
    }
    EXPECT_EQ(panel->location().getFileSystemPath(), str(setups));
    EXPECT_FALSE(fs::exists(setups / "one"));

    {
        browsertest::ModalScript user({wxID_YES});
        panel->goToFolderText(str(deep), false);
        testsupport::runPendingEvents();
        EXPECT_EQ(user.messages.size(), 1u);
    }
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_EQ(panel->location().getFileSystemPath(), str(deep));

    // Neither the folder shown nor a text without a root asks anything or moves.
    for (const String& text : {str(deep), String(L"relative/missing"), String(L"..")}) {
        SCOPED_TRACE(text);
        browsertest::ModalScript user({wxID_YES});
        panel->goToFolderText(text, false);
        testsupport::runPendingEvents();
        EXPECT_TRUE(user.messages.empty());
        EXPECT_EQ(panel->location().getFileSystemPath(), str(deep));
    }
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));
}

TEST_F(BrowseSetupCases, AFolderThatCannotBeMadeIsReported)
{
    makePanel();
    go(setups);
    // Below a plain file no folder can be made, whoever runs the test.
    const fs::path wanted = setups / "a.px76.ksm" / "new" / "deeper";
    browsertest::ModalScript user({wxID_YES, wxID_OK});
    panel->goToFolderText(str(wanted), false);
    testsupport::runPendingEvents();
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages[1], String(L"Failed to create \"") + str(wanted) + L"\".");
    EXPECT_EQ(panel->location().getFileSystemPath(), str(setups));
}

// ---- The tool bar

TEST_F(BrowseSetupCases, FiltersListTheirEntriesAndApplyTheChosenOne)
{
    DialogHolder dialog(kelm::BrowseMode::OpenSetup, str(setups), 0);
    kelm::gui::wx::FileBrowserToolBar& bar = *dialog->toolBar();
    bar.setFilters(L"Only (*.a)|*.a");
    EXPECT_EQ(bar.filterList()->count(), 1);
    EXPECT_EQ(bar.filterList()->currentRow(), 0);
    EXPECT_EQ(dialog->browser()->fileList()->filter(), String(L"*.a"));
    bar.filterList()->selectRow(0);
    EXPECT_EQ(bar.filterList()->count(), 1);
    EXPECT_EQ(dialog->browser()->fileList()->filter(), String(L"*.a"));

    dialog->setFilterText(L"First|*.x|Second|*.y;*.z");
    EXPECT_EQ(dialog->filterText(), String(L"First|*.x|Second|*.y;*.z"));
    ASSERT_EQ(bar.filterList()->count(), 2);
    EXPECT_EQ(bar.filterList()->itemText(1), String(L"Second"));
    EXPECT_EQ(dialog->browser()->fileList()->filter(), String(L"*.x"));
    bar.filterList()->selectRow(1);
    testsupport::runPendingEvents();
    EXPECT_EQ(dialog->browser()->fileList()->filter(), String(L"*.y;*.z"));
}

TEST_F(BrowseSetupCases, TheCurrentFavouriteFollowsTheLocation)
{
    DialogHolder dialog(kelm::BrowseMode::OpenSetup, str(setups), 0);
    kelm::gui::wx::FileBrowserToolBar& bar = *dialog->toolBar();
    FileBrowserPanel& browser = *dialog->browser();
    bar.setFavouritesFolder(str(root / "favourites"));
    const auto rows = [&bar] { return bar.favourites().rowCount(kelm::ModelIndex::invalid()); };
    const auto currentRow = [&bar] {
        const kelm::ModelIndex index = bar.favouritesList()->currentIndex();
        return index.isValid() ? index.row() : -1;
    };
    const auto goTo = [&browser](const fs::path& p) {
        browser.navigateTo(ShellPath::fromPath(str(p)));
        testsupport::runPendingEvents();
    };
    const auto add = [&bar](const String& name) {
        browsertest::ModalScript user({wxID_OK}, {name});
        bar.addFavourite();
        testsupport::runPendingEvents();
        return user.defaults.empty() ? String() : user.defaults.front();
    };

    goTo(setups);
    EXPECT_EQ(add(L"first"), String(L"Setups")) << "the folder's name is offered";
    goTo(setups / "sub");
    add(L"sub");
    goTo(setups);
    add(L"second");
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(currentRow(), 2) << "the new row is selected";

    goTo(setups / "sub");
    EXPECT_EQ(currentRow(), 1);
    browser.goBack();
    testsupport::runPendingEvents();
    EXPECT_EQ(browser.location().getFileSystemPath(), str(setups));
    EXPECT_EQ(currentRow(), 2) << "of two favourites of one folder, the later";
    goTo(setups / "other");
    EXPECT_EQ(currentRow(), -1);

    // An emptied name adds nothing, and asks with the favourite's texts.
    {
        browsertest::ModalScript user({wxID_OK}, {String()});
        bar.addFavourite();
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0], String(L"Please enter a display name for the favourite"));
        EXPECT_TRUE(user.titles[0].EndsWith(L" - Add Favourite")) << user.titles[0];
    }
    EXPECT_EQ(rows(), 3);
}

TEST_F(BrowseSetupCases, RemovingAFavouriteDeletesItsFileAndAGoneFileKeepsTheRow)
{
    DialogHolder dialog(kelm::BrowseMode::OpenSetup, str(setups), 0);
    kelm::gui::wx::FileBrowserToolBar& bar = *dialog->toolBar();
    const fs::path folder = root / "favourites";
    bar.setFavouritesFolder(str(folder));
    ASSERT_TRUE(bar.favourites().add(ShellPath::fromPath(str(setups)), L"setups"));
    ASSERT_TRUE(bar.favourites().add(ShellPath::fromPath(str(setups / "sub")), L"sub"));
    const auto rows = [&bar] { return bar.favourites().rowCount(kelm::ModelIndex::invalid()); };
    const auto linkOf = [&bar](int row) { return fs::path(bar.favourites().rowAt(row).linkFile().toUtf8()); };

    const fs::path gone = linkOf(0);
    fs::remove(gone);
    bar.favouritesList()->setCurrentIndex(bar.favourites().index(0, 0, kelm::ModelIndex::invalid()));
    {
        browsertest::ModalScript user;
        bar.removeFavourite();
        EXPECT_TRUE(user.messages.empty()) << "removing asks nothing";
    }
    EXPECT_EQ(rows(), 2) << "a link file already gone keeps its row";

    const fs::path kept = linkOf(1);
    ASSERT_TRUE(fs::exists(kept));
    bar.favouritesList()->setCurrentIndex(bar.favourites().index(1, 0, kelm::ModelIndex::invalid()));
    bar.removeFavourite();
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_FALSE(bar.favouritesList()->currentIndex().isValid());
}

TEST_F(BrowseSetupCases, AFavouritesFolderThatCannotBeMadeListsNothing)
{
    DialogHolder dialog(kelm::BrowseMode::OpenSetup, str(setups), 0);
    kelm::gui::wx::FileBrowserToolBar& bar = *dialog->toolBar();
    write(root / "plainfile");
    bar.setFavouritesFolder(str(root / "plainfile" / "favourites"));
    EXPECT_EQ(bar.favourites().rowCount(kelm::ModelIndex::invalid()), 0);
    browsertest::ModalScript user({wxID_OK}, {L"name"});
    bar.addFavourite();
    EXPECT_EQ(bar.favourites().rowCount(kelm::ModelIndex::invalid()), 0);
}

TEST_F(BrowseSetupCases, F5AnywhereInTheDialogRefreshesTheFolderTree)
{
    DialogHolder dialog(kelm::BrowseMode::OpenSetup, str(setups), 0);
    dialog->Show();
    testsupport::runPendingEvents();
    kelm::gui::wx::ActionHandler& handler = kelm::gui::wx::ActionHandler::instance();
    handler.update();
    const int id = dialog->toolBar()->refreshAction().id;
    EXPECT_EQ(dialog->toolBar()->ownerWindow(), dialog.dialog);
    bool bound = false;
    for (const wxAcceleratorEntry& entry : handler.acceleratorList(dialog.dialog))
        bound = bound || (entry.GetKeyCode() == WXK_F5 && entry.GetFlags() == wxACCEL_NORMAL && entry.GetCommand() == id);
    EXPECT_TRUE(bound) << "F5 is in the dialog's own accelerators";

    // The key's command reaches the action from the notes box, far from the tool bar: a
    // folder gone from the disk leaves the tree only when it reads its folders again.
    kelm::FileTreeModel& tree = dialog->browser()->folderTree()->fileTreeModel();
    const fs::path gone = setups / "other";
    ASSERT_NE(tree.findNode(ShellPath::fromPath(str(gone))), nullptr);
    fs::remove(gone);
    testsupport::runPendingEvents();
    ASSERT_NE(tree.findNode(ShellPath::fromPath(str(setups / "sub"))), nullptr);
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(dialog->notesBox());
    dialog->notesBox()->GetEventHandler()->ProcessEvent(command);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] {
        return tree.findNode(ShellPath::fromPath(str(setups / "sub"))) != nullptr &&
               tree.findNode(ShellPath::fromPath(str(gone))) == nullptr;
    }));
    dialog->Hide();
}

// ---- The dialog

TEST_F(BrowseSetupCases, OpeningAcceptsOnlyAnExistingFileAndEntersFolders)
{
    DialogHolder dialog(kelm::BrowseMode::OpenSetup, str(setups) + L"/", 0);
    UserAtDialog user;
    std::vector<bool> endedAfter;
    user.inside = [&](BrowseSetupDialog& d) {
        FileBrowserPanel& browser = *d.browser();
        browser.nameField()->SetValue(String());
        d.acceptChoice();
        endedAfter.push_back(d.hasEnded());

        browser.nameField()->SetValue(L"sub");
        d.acceptChoice();
        testsupport::runPendingEvents();
        endedAfter.push_back(d.hasEnded());
        EXPECT_EQ(d.currentFolder(), str(setups / "sub"));

        // ".." moves to the folder above, never nowhere.
        browser.nameField()->SetValue(L"..");
        d.acceptChoice();
        testsupport::runPendingEvents();
        endedAfter.push_back(d.hasEnded());
        EXPECT_EQ(d.currentFolder(), str(setups));
        EXPECT_EQ(String(browser.nameField()->GetValue()), String());

        browser.nameField()->SetValue(L"missing.px76.ksm");
        d.acceptChoice();
        endedAfter.push_back(d.hasEnded());
        EXPECT_EQ(String(browser.nameField()->GetValue()), String(L"missing.px76.ksm"));

        browser.nameField()->SetValue(str(setups / "a.px76.ksm"));
        d.acceptChoice();
    };
    EXPECT_EQ(kelm::gui::wx::presentModal(*dialog.dialog), wxID_OK);
    EXPECT_EQ(endedAfter, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(user.messages, (std::vector<String>{L"Selected file does not exist."}));
    EXPECT_EQ(dialog->selectedPath(), str(setups / "a.px76.ksm"));
}

TEST_F(BrowseSetupCases, SavingAsksBeforeOverwritingAndAddsTheExtension)
{
    const std::uint16_t type = firstOfferedType();
    const String extension = setupExtension(type);
    const fs::path existing = setups / ("kept." + extension.toUtf8());
    write(existing);
    {
        DialogHolder dialog(kelm::BrowseMode::SaveSetup, str(existing), type);
        UserAtDialog user({wxID_NO, wxID_YES});
        int refused = 0;
        user.inside = [&](BrowseSetupDialog& d) {
            EXPECT_EQ(String(d.browser()->nameField()->GetValue()), str(existing.filename()));
            d.acceptChoice();
            if (!d.hasEnded() && String(d.browser()->nameField()->GetValue()) == str(existing.filename()))
                ++refused;
            d.acceptChoice();
        };
        EXPECT_EQ(kelm::gui::wx::presentModal(*dialog.dialog), wxID_OK);
        EXPECT_EQ(refused, 1) << "No keeps the dialog and the name";
        const String question = String(L"\"") + str(existing.filename()) + L"\" already exists.  Overwrite?";
        EXPECT_EQ(user.messages, (std::vector<String>{question, question}));
        EXPECT_EQ(dialog->selectedPath(), str(existing));
    }
    {
        DialogHolder dialog(kelm::BrowseMode::SaveSetup, str(setups) + L"/", type);
        UserAtDialog user;
        user.inside = [&](BrowseSetupDialog& d) {
            d.browser()->nameField()->SetValue(L"other");
            d.acceptChoice();
            EXPECT_FALSE(d.hasEnded()) << "an existing folder is entered";
            EXPECT_EQ(d.currentFolder(), str(setups / "other"));
            d.browser()->nameField()->SetValue(L"track");
            d.acceptChoice();
        };
        EXPECT_EQ(kelm::gui::wx::presentModal(*dialog.dialog), wxID_OK);
        EXPECT_TRUE(user.messages.empty());
        EXPECT_EQ(dialog->selectedPath(), str(setups / "other") + L"/track." + extension);
    }
}

TEST_F(BrowseSetupCases, AWildcardOnTheAcceptButtonFiltersAndChoosesNothing)
{
    for (const int mode : {kelm::BrowseMode::OpenSetup, kelm::BrowseMode::SaveSetup}) {
        for (const wchar_t* typed : {L"*", L"*.ksm", L"sub/track?.px76.ksm"}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ": " << typed);
            DialogHolder dialog(mode, str(setups) + L"/", firstOfferedType());
            UserAtDialog user;
            user.inside = [&](BrowseSetupDialog& d) {
                d.browser()->nameField()->SetValue(typed);
                d.acceptChoice();
                testsupport::runPendingEvents();
            };
            EXPECT_EQ(kelm::gui::wx::presentModal(*dialog.dialog), wxID_CANCEL);
            EXPECT_FALSE(dialog->hasEnded());
            EXPECT_TRUE(user.messages.empty());
            EXPECT_EQ(String(dialog->browser()->nameField()->GetValue()), String());
            EXPECT_EQ(dialog->browser()->fileList()->filter(), String(typed).AfterLast(L'/'));
            // A folder part is taken under the folder shown.
            const bool inSub = String(typed).StartsWith(L"sub/");
            EXPECT_EQ(dialog->currentFolder(), str(inSub ? setups / "sub" : setups));
        }
    }
}

TEST_F(BrowseSetupCases, TheFilterListEndsWithAllFilesOnlyWithoutADisplayType)
{
    const auto lastEntry = [](DialogHolder& dialog) {
        const kelm::gui::wx::ComboBox& list = *dialog->toolBar()->filterList();
        return list.count() == 0 ? String() : list.itemText(list.count() - 1);
    };
    DialogHolder open(kelm::BrowseMode::OpenSetup, str(setups), 0);
    EXPECT_EQ(lastEntry(open), String(L"All Files (*)"));
    EXPECT_TRUE(open->filterText().EndsWith(L"|All Files (*)|*")) << open->filterText();
    DialogHolder save(kelm::BrowseMode::SaveSetup, str(setups), firstOfferedType());
    EXPECT_FALSE(lastEntry(save).StartsWith(L"All Files")) << lastEntry(save);
    EXPECT_EQ(save->toolBar()->filterList()->count(), 1);
}

TEST_F(BrowseSetupCases, NotesFollowTheSelectionWhileOpeningAndFoldersEmptyThem)
{
    const std::uint16_t type = firstOfferedType();
    const fs::path withNotes = setups / ("noted." + setupExtension(type).toUtf8());
    {
        auto model = newSetupModel(type);
        model->setNotes(L"Lap times on page 2");
        ASSERT_TRUE(model->saveAs(str(withNotes)));
    }
    {
        DialogHolder open(kelm::BrowseMode::OpenSetup, str(setups), 0);
        open->onSelectionChanged(ShellPath::fromPath(str(withNotes)));
        EXPECT_EQ(open->notes(), String(L"Lap times on page 2"));
        open->onSelectionChanged(ShellPath::fromPath(str(setups / "a.px76.ksm")));
        EXPECT_EQ(open->notes(), String()) << "a file that is no setup has no notes";
        open->onSelectionChanged(ShellPath::fromPath(str(withNotes)));
        open->onSelectionChanged(ShellPath::fromPath(str(setups / "sub")));
        EXPECT_EQ(open->notes(), String());
    }
    {
        DialogHolder save(kelm::BrowseMode::SaveSetup, str(setups), type);
        save->setNotes(L"typed here");
        save->onSelectionChanged(ShellPath::fromPath(str(withNotes)));
        EXPECT_EQ(save->notes(), String(L"typed here")) << "saving keeps the notes typed";
        save->onSelectionChanged(ShellPath::fromPath(str(setups / "sub")));
        EXPECT_EQ(save->notes(), String());
    }
}

TEST_F(BrowseSetupCases, OpenAndSaveRememberTheirOwnSizes)
{
    {
        DialogHolder open(kelm::BrowseMode::OpenSetup, str(setups), 0);
        open->SetSize(wxSize(910, 710));
    }
    EXPECT_FALSE(storedText(L"OpenSetupDialog/geometry").empty());
    EXPECT_TRUE(storedText(L"SaveSetupDialog/geometry").empty()) << "opening writes no save settings";
    EXPECT_TRUE(testsupport::testApp().settings().value(L"OpenSetupDialog/show_folders", kelm::Variant(false)).toBool());
    const String browser = storedText(L"OpenSetupDialog/browser");
    EXPECT_TRUE(browser.Contains(L"main_splitter") && browser.Contains(L"left_splitter")) << browser;
    {
        DialogHolder save(kelm::BrowseMode::SaveScreenPackage, str(setups), 0);
        save->SetSize(wxSize(720, 530));
    }
    DialogHolder open(kelm::BrowseMode::OpenSetup, str(setups), 0);
    DialogHolder save(kelm::BrowseMode::SaveSetup, str(setups), firstOfferedType());
    EXPECT_EQ(open->GetSize(), wxSize(910, 710));
    EXPECT_EQ(save->GetSize(), wxSize(720, 530)) << "every saving mode shares the save settings";
}

TEST_F(BrowseSetupCases, SettingsThatDoNotParseLeaveTheDefaults)
{
    const wxSize plain = [this] {
        DialogHolder dialog(kelm::BrowseMode::OpenSetup, str(setups), 0);
        return dialog->GetSize();
    }();
    clearDialogSettings();
    kelm::Settings& settings = testsupport::testApp().settings();
    for (const wchar_t* key : {L"geometry", L"splitter/notes", L"splitter/preview", L"browser", L"show_folders"})
        settings.setValue(String(L"OpenSetupDialog/") + key, kelm::Variant(String(L"<v><main_splitter>;;not")));
    DialogHolder dialog(kelm::BrowseMode::OpenSetup, str(setups), 0);
    EXPECT_EQ(dialog->GetSize(), plain);
    EXPECT_EQ(dialog->currentFolder(), str(setups));
}

TEST_F(BrowseSetupCases, TheSystemDialogsAnswerEndsThisDialog)
{
    struct Case
    {
        bool accepted;
        bool throws;
        int result;
    };
    const Case cases[] = {{true, false, wxID_OK}, {false, false, wxID_CANCEL}, {false, true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "accepted " << c.accepted << ", throws " << c.throws);
        DialogHolder dialog(kelm::BrowseMode::SaveSetup, str(setups / "a.px76.ksm"), firstOfferedType());
        std::vector<String> wildcards;
        bool shownWhileRunning = true;
        auto previous = kelm::gui::wx::setFileDialogRunner([&](kelm::gui::wx::FileDialog& system) {
            wildcards.push_back(String(system.GetWildcard()));
            shownWhileRunning = dialog->IsShown();
            if (c.throws)
                throw std::runtime_error("no portal");
            kelm::gui::wx::FileDialogResult result;
            result.accepted = c.accepted;
            if (c.accepted) {
                result.paths = {str(setups / "sub" / "picked.px76.ksm")};
                result.directory = str(setups / "sub");
            }
            return result;
        });
        UserAtDialog user;
        bool thrown = false;
        user.inside = [&](BrowseSetupDialog& d) {
            try {
                d.handOverToSystemDialog();
            } catch (const std::runtime_error&) {
                thrown = true;
            }
        };
        const int shown = kelm::gui::wx::presentModal(*dialog.dialog);
        kelm::gui::wx::setFileDialogRunner(std::move(previous));
        EXPECT_TRUE(dialog->hasEnded());
        EXPECT_EQ(thrown, c.throws);
        EXPECT_FALSE(shownWhileRunning);
        EXPECT_EQ(wildcards, (std::vector<String>{dialog->filterText()}));
        if (c.result >= 0) {
            EXPECT_EQ(shown, c.result);
        }
        if (c.accepted) {
            EXPECT_EQ(dialog->currentFolder(), str(setups / "sub"));
            EXPECT_EQ(String(dialog->browser()->nameField()->GetValue()), String(L"picked.px76.ksm"));
        } else {
            EXPECT_EQ(dialog->currentFolder(), str(setups)) << "what it had is kept";
        }
    }
}

} // namespace
