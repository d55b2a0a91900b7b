// The file list grid over fixture folders: the selection surviving listings, activation by
// key, the in-place rename through the item menu and its end on a sort change, new folders,
// drops, dragging out, the columns and a screenshot.
#include "filebrowser_contextmenu.h"
#include "filebrowser_filelistgrid.h"
#include "filebrowser_shellpath.h"

#include "console/shellfixture.h"
#include "gui/test_recordingdrags.h"

#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "testsupport_eventloop.h"
#include "testsupport_showscreenshot.h"

#include <gtest/gtest.h>

#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/frame.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelm::ModelIndex;
using kelm::ModelSortMode;
using kelm::ShellPath;
using kelm::String;
using kelm::gui::wx::FileListGrid;
namespace Column = kelm::gui::wx::FileListColumn;

// The using declarations make the grid's event handlers public, so tests can hand them events they
// built themselves. The drag test reads drags and dragged from this class.
class RecordingListGrid : public RecordingDrags<FileListGrid>
{
public:
    using RecordingDrags::RecordingDrags;
    using FileListGrid::onContextMenu;
    using FileListGrid::onKeyDown;
    using FileListGrid::onKeyUp;
};

// Runs the item labelled choice of the next menus shown, as a click would.
class MenuChoice
{
public:
    explicit MenuChoice(std::string choice) : m_choice(std::move(choice))
    {
        // The presenter put in place holds this, so the object has to stay where it is, which is
        // why copying is deleted. The presenter it displaces is kept for the destructor.
        m_previous = kelm::setContextMenuPresenter([this](wxWindow*, kelm::gui::wx::MenuPopup& menu, const wxPoint&) {
            // Counted before the search, so a menu without a matching item still shows up in the
            // count.
            ++shown;
            for (wxMenuItem* item : menu.GetMenuItems()) {
                // The cast gives null for an entry that is not one of the program's own items, and
                // such an entry is passed over.
                auto* const ours = dynamic_cast<kelm::gui::wx::MenuItem*>(item);
                // GetItemLabelText drops mnemonics and accelerators, so "Rename" also matches a
                // label written as "&Rename\tF2".
                if (ours != nullptr && item->GetItemLabelText().utf8_string() == m_choice && ours->handler) {
                    ours->handler();
                    // The first match ends the search, so a second item with the same label is not
                    // run as well.
                    return;
                }
            }
        });
    }
    // Puts the earlier presenter back. Nested objects of this kind must therefore end in reverse
    // order, as block scopes make them do.
    ~MenuChoice() { kelm::setContextMenuPresenter(std::move(m_previous)); }
    MenuChoice(const MenuChoice&) = delete;
    MenuChoice& operator=(const MenuChoice&) = delete;

    int shown = 0;

private:
    std::string m_choice;
    kelm::ContextMenuPresenter m_previous;
};

// Answers every prompt with a text (empty: Cancel) after keeping its title.
class PromptAnswer
{
public:
    explicit PromptAnswer(String answer) : m_answer(std::move(answer))
    {
        // The presenter returns the button's id itself and opens no modal loop, so a test using it
        // runs on without a user. As with MenuChoice, the lambda holds this.
        m_previous = kelm::gui::wx::setModalPresenter([this](wxDialog& dialog) {
            // The title is kept before the answer is chosen, so cancelled prompts are counted too.
            titles.push_back(String(dialog.GetTitle()));
            if (m_answer.empty())
                return static_cast<int>(wxID_CANCEL);
            // The edit is looked up by its window name among the dialog's children. A dialog
            // without a TextEdit called "text" is cancelled, not accepted unanswered.
            auto* const edit = dynamic_cast<kelm::gui::wx::TextEdit*>(wxWindow::FindWindowByName("text", &dialog));
            if (edit == nullptr)
                return static_cast<int>(wxID_CANCEL);
            edit->SetValue(m_answer.c_str());
            return static_cast<int>(wxID_OK);
        });
    }
    ~PromptAnswer() { kelm::gui::wx::setModalPresenter(std::move(m_previous)); }
    PromptAnswer(const PromptAnswer&) = delete;
    PromptAnswer& operator=(const PromptAnswer&) = delete;

    std::vector<String> titles;

private:
    String m_answer;
    kelm::gui::wx::ModalPresenter m_previous;
};

// Replaces the whole text as typing over a selection does.
void retype(kelm::gui::wx::TextEdit& edit, const String& typed)
{
    // WriteText replaces the selection, so SelectAll has to come first. Without it the typed text
    // would be added to the old name.
    edit.SelectAll();
    edit.WriteText(typed.c_str());
}

// Each test gets a fresh folder with two subfolders and three files, and a grid in a visible
// frame. Listings come back later through the event loop, so a test that starts one has to call
// waitForListing() before it looks at rows.
class FileListGridTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because home, used on the next line, belongs to it.
        ShellFixture::SetUp();
        folder = home / "Work";
        fs::create_directories(folder / "B");
        fs::create_directories(folder / "gauges");
        write(folder / "a.txt", "alpha");
        // The three files differ in size: 5, 1536 and 1 bytes. The rename test relies on the 5
        // bytes of a.txt to tell that it was not overwritten.
        write(folder / "B.txt", std::string(1536, 'b'));
        write(folder / "c.ksm", "c");
        frame = new wxFrame(nullptr, wxID_ANY, L"Files", wxPoint(200, 160), wxSize(640, 360));
        grid = new RecordingListGrid(frame);
        frame->Show();
        grid->SetSize(frame->GetClientSize());
        // Connected before any test shows a folder, so the ids of the listings that tests ask for
        // are all recorded.
        grid->fileListModel().thread().done.connect([this](int id) { doneIds.push_back(id); });
        testsupport::runPendingEvents();
    }

    void TearDown() override
    {
        grid->Destroy();   // a child goes at once, before the slots' owner
        // A top-level window's Destroy() only schedules its deletion. The pending events run next
        // let it happen before the base fixture is torn down.
        frame->Destroy();
        testsupport::runPendingEvents();
        ShellFixture::TearDown();
    }

    kelm::gui::wx::FileListModel& model() { return grid->fileListModel(); }

    // Waits for the model's latest request to come back and the grid to take it.
    void waitForListing()
    {
        // The request id is read anew on each check, so if another request starts during the wait,
        // that one is waited for. Ids stay in doneIds, so a listing that is already back ends the
        // wait at once. A failed ASSERT here leaves this helper, not the test that called it.
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] {
            return std::find(doneIds.begin(), doneIds.end(), model().requestId()) != doneIds.end();
        }));
        testsupport::runPendingEvents();
    }

    void show(const fs::path& shown)
    {
        grid->setFolder(ShellPath::fromPath(text(shown)));
        waitForListing();
    }

    // The view row showing the entry; -1 when none does.
    int viewRowOf(const fs::path& entry)
    {
        const String wanted = text(entry);
        for (int row = 0; row < grid->rowAxis().count(); ++row) {
            // The loop counts view rows, which follow the sort, while the model knows listing
            // rows. mapToRoot() translates between them, and without it a sorted grid would give
            // the wrong entry.
            if (model().fileSystemPathAt(grid->mapToRoot(grid->indexOf(row, 0)).row()) == wanted)
                return row;
        }
        return -1;
    }

    std::vector<String> viewNames()
    {
        // Reads view column 0, so the names come out in the order shown as long as Name is the
        // first column.
        std::vector<String> names;
        for (int row = 0; row < grid->rowAxis().count(); ++row)
            names.push_back(grid->cellText(row, 0));
        return names;
    }

    std::vector<String> selectedFiles()
    {
        // Asks the grid for its selected paths, where shownSelection() goes by the selected rows.
        // The two can differ while a chosen path has no row. Sorted, so that tests need not depend
        // on the order of selection.
        std::vector<ShellPath> paths;
        grid->selectedPaths(paths);
        std::vector<String> out;
        for (const ShellPath& path : paths)
            out.push_back(path.getFileSystemPath());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::vector<String> shownSelection()
    {
        std::vector<String> out;
        for (const ModelIndex& index : grid->rootSelection())
            out.push_back(model().fileSystemPathAt(index.row()));
        std::sort(out.begin(), out.end());
        // std::unique removes only neighbouring duplicates, so the sort has to come before it. A
        // row that is named by several indexes then counts once.
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    // Selects the entries as a user would: the grid's selection, then its signal.
    void userSelects(const std::vector<fs::path>& entries)
    {
        // All rows are gathered first and set in one call, so the grid goes from the old selection
        // to the new one without steps between. If an entry has no row, the helper returns early
        // and the old selection stays.
        kelm::ModelSelection selection;
        for (const fs::path& entry : entries) {
            const int row = viewRowOf(entry);
            ASSERT_GE(row, 0) << entry;
            selection.select(ModelIndex(row, kelm::ModelIndex::AllColumns));
        }
        grid->setSelection(selection);
    }

    void press(int code, bool release = true)
    {
        // The events go straight to the handlers, so the result does not depend on which window
        // has the focus. Both halves of the key press are sent, so a grid that opened an item on
        // each would be caught opening it twice.
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        grid->onKeyDown(down);
        if (!release)
            return;
        wxKeyEvent up(wxEVT_KEY_UP);
        up.m_keyCode = code;
        grid->onKeyUp(up);
    }

    bool drop(int viewRow, const std::vector<fs::path>& files)
    {
        // The target row is passed through the drop indicator, since OnDropFiles gets the same 0,
        // 0 for every drop. A row of -1 clears the indicator and means empty space, so viewRowOf()
        // finding nothing would also turn into such a drop.
        grid->setDropTargetIndicator(viewRow >= 0 ? grid->indexOf(viewRow, 0) : ModelIndex::invalid());
        wxArrayString names;
        for (const fs::path& file : files)
            names.Add(wxString::FromUTF8(file.string()));
        return grid->dropTarget()->OnDropFiles(0, 0, names);
    }

    fs::path folder;
    wxFrame* frame = nullptr;
    RecordingListGrid* grid = nullptr;
    // Grows through the whole test and is never cleared, so waitForListing() can look for one
    // particular id.
    std::vector<int> doneIds;
};

TEST_F(FileListGridTest, StartsSortedByNameWithFourColumnsSizedFromTheirSamples)
{
    show(folder);
    EXPECT_EQ(model().columns(), (std::vector<int>{Column::Name, Column::Size, Column::Type, Column::DateModified}));
    EXPECT_EQ(grid->sortProxy().sortColumn(), 0);
    EXPECT_EQ(grid->sortProxy().sortMode(), ModelSortMode::Ascending);
    // Folders come before files, and case is ignored within each group: by plain character codes
    // B.txt would stand before a.txt.
    EXPECT_EQ(viewNames(), (std::vector<String>{L"B", L"gauges", L"a.txt", L"B.txt", L"c.ksm"}));
    ASSERT_NE(grid->header(), nullptr);
    // Sizes and dates are first wanted largest and newest first.
    const kelm::gui::wx::KelmWxHeaderSort Asc = kelm::gui::wx::KelmWxHeaderSort::Ascending;
    const kelm::gui::wx::KelmWxHeaderSort Desc = kelm::gui::wx::KelmWxHeaderSort::Descending;
    EXPECT_EQ(grid->header()->columnDefaultSort(0), Asc);
    EXPECT_EQ(grid->header()->columnDefaultSort(1), Desc);
    EXPECT_EQ(grid->header()->columnDefaultSort(2), Asc);
    EXPECT_EQ(grid->header()->columnDefaultSort(3), Desc);
    EXPECT_EQ(grid->columnAlignment(1), 2) << "sizes line up on the right";
    EXPECT_EQ(grid->columnAlignment(0), 0);
    EXPECT_GT(grid->colAxis().size(0), grid->colAxis().size(1)) << "28 letters are wider than 8 digits";

    // Size moves from position 1 to 2 and a date takes its place. The default sort and alignment
    // must follow the kind of column, not its position, so position 1 loses its right alignment
    // and position 2 gains it.
    grid->setColumns({Column::Name, Column::DateCreated, Column::Size});
    EXPECT_EQ(grid->header()->columnDefaultSort(1), Desc) << "Date Created";
    EXPECT_EQ(grid->header()->columnDefaultSort(2), Desc) << "Size";
    EXPECT_EQ(grid->columnAlignment(1), 0);
    EXPECT_EQ(grid->columnAlignment(2), 2);
    EXPECT_EQ(grid->sortProxy().sortMode(), ModelSortMode::Ascending) << "the sort survives new columns";
}

TEST_F(FileListGridTest, TheSelectionOutlivesListingsAndWaitsForItsRow)
{
    show(folder);
    userSelects({folder / "a.txt", folder / "c.ksm"});
    EXPECT_EQ(selectedFiles(), (std::vector<String>{text(folder / "a.txt"), text(folder / "c.ksm")}));

    // A file arriving sorts in before both and moves their rows.
    write(folder / "0.txt");
    // refresh() comes before the wait because the wait looks for the id that is current when it
    // starts. An older id would already be in doneIds.
    grid->refresh();
    waitForListing();
    // With 0.txt listed, a.txt goes from view row 2 to 3 and c.ksm from 4 to 5. A selection kept
    // by row number would now show other files.
    EXPECT_EQ(shownSelection(), (std::vector<String>{text(folder / "a.txt"), text(folder / "c.ksm")}));
    EXPECT_EQ(selectedFiles(), (std::vector<String>{text(folder / "a.txt"), text(folder / "c.ksm")}));

    // One of them goes: the other stays selected, and the path of the gone one is kept.
    fs::remove(folder / "c.ksm");
    grid->refresh();
    waitForListing();
    EXPECT_EQ(shownSelection(), std::vector<String>{text(folder / "a.txt")});

    // A path chosen before its row exists is selected when a listing brings it.
    write(folder / "later.txt");
    grid->selectPath(ShellPath::fromPath(text(folder)).getChild(L"later.txt"));
    // The file is on disk, but the listing shown is older, so there is no row to select yet.
    EXPECT_TRUE(grid->rootSelection().isEmpty());
    grid->refresh();
    waitForListing();
    EXPECT_EQ(shownSelection(), std::vector<String>{text(folder / "later.txt")});
}

TEST_F(FileListGridTest, SelectionSignalsGoToTheFirstThatIsListenedTo)
{
    show(folder);
    std::vector<String> texts;
    grid->selectionTextChanged.connect([&](const String& path) { texts.push_back(path); });
    userSelects({folder / "B.txt"});
    EXPECT_EQ(texts, std::vector<String>{text(folder / "B.txt")});

    std::vector<String> paths;
    grid->selectionChanged.connect([&](const ShellPath& path) { paths.push_back(path.getFileSystemPath()); });
    userSelects({folder / "a.txt"});
    grid->clearSelection();
    // Clearing the selection is signalled too, with a path whose file system path is empty.
    EXPECT_EQ(paths, (std::vector<String>{text(folder / "a.txt"), String()}));
    EXPECT_EQ(texts.size(), 1u) << "the text signal only stands in for the path signal";
}

TEST_F(FileListGridTest, ReturnAndKeypadEnterOpenTheFirstSelectedItemOnce)
{
    show(folder);
    struct Case
    {
        int key;
        fs::path entry;
        // Tells which of the two signals is expected. In the list below, folder still means the
        // fixture's path, not this flag.
        bool folder;
    } cases[] = {
        {WXK_RETURN, folder / "B", true},
        {WXK_NUMPAD_ENTER, folder / "B", true},
        {WXK_RETURN, folder / "B.txt", false},
        {WXK_NUMPAD_ENTER, folder / "a.txt", false},
    };
    std::vector<String> folders;
    std::vector<String> files;
    grid->folderActivated.connect([&](const String& path) { folders.push_back(path); });
    grid->fileActivated.connect([&](const String& path) { files.push_back(path); });
    for (const Case& c : cases) {
        folders.clear();
        files.clear();
        userSelects({c.entry});
        press(c.key);
        const std::vector<String> want{text(c.entry)};
        // Comparing whole lists checks the count as well: an item opened twice would give two
        // entries and fail.
        EXPECT_EQ(c.folder ? folders : files, want) << c.entry << " key " << c.key;
        EXPECT_TRUE((c.folder ? files : folders).empty()) << c.entry;
    }

    // Other keys open nothing; nothing selected opens nothing.
    folders.clear();
    files.clear();
    // The last case left a.txt selected, so it is the key that makes the difference here. Return
    // is then tried with an empty selection.
    press(WXK_SPACE);
    grid->clearSelection();
    press(WXK_RETURN);
    EXPECT_TRUE(folders.empty() && files.empty());

    // Someone listening to the item signal takes every activation instead.
    std::vector<String> items;
    grid->itemActivated.connect([&](const ShellPath& path) { items.push_back(path.getFileSystemPath()); });
    userSelects({folder / "gauges"});
    press(WXK_RETURN);
    grid->activated.emit(grid->indexOf(viewRowOf(folder / "gauges"), 0));   // a double click
    // One entry comes from the key and one from the emitted double click.
    EXPECT_EQ(items, (std::vector<String>{text(folder / "gauges"), text(folder / "gauges")}));
    EXPECT_TRUE(folders.empty() && files.empty());
}

TEST_F(FileListGridTest, TheMenusRenameEditsTheChosenItemOfASortedList)
{
    show(folder);
    // Reversed, the view rows are no longer the listing's rows.
    grid->header()->setSortIndicator(0, ModelSortMode::Descending);
    // Checks that the order really changed. Otherwise view rows and listing rows could still
    // agree, and a mix-up of the two would go unseen.
    ASSERT_EQ(viewNames().front(), String(L"c.ksm"));
    userSelects({folder / "a.txt"});
    {
        // The block ends the menu choice before the editing starts, so later menus go to the
        // earlier presenter again.
        MenuChoice choice("Rename");
        wxContextMenuEvent event(wxEVT_CONTEXT_MENU, grid->GetId(), wxPoint(300, 300));
        grid->onContextMenu(event);
        EXPECT_EQ(choice.shown, 1);
    }
    kelm::gui::wx::TextEdit* const edit = grid->renameEditor();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(String(edit->GetValue()), String(L"a.txt"));
    // The editor has to sit on the view row, while renameTarget() holds the path of the file
    // itself.
    EXPECT_EQ(grid->editRow(), viewRowOf(folder / "a.txt"));
    EXPECT_EQ(grid->renameTarget().getFileSystemPath(), text(folder / "a.txt"));

    retype(*edit, L"alpha.txt");
    edit->onEnter();
    EXPECT_EQ(grid->renameEditor(), nullptr);
    EXPECT_FALSE(grid->renameTarget().isValid());
    EXPECT_TRUE(fs::exists(folder / "alpha.txt"));
    EXPECT_FALSE(fs::exists(folder / "a.txt"));
    waitForListing();
    EXPECT_GE(viewRowOf(folder / "alpha.txt"), 0);
}

TEST_F(FileListGridTest, ASortChangeOrAnotherEditorEndsTheEditWithoutRenaming)
{
    show(folder);
    // rename() is given the listing's row, not the view's. Sorting leaves the listing's rows
    // alone, so the same number still means B.txt after the sort change below.
    const int row = model().rowOfPath(ShellPath::fromPath(text(folder / "B.txt"))).row();
    ASSERT_GE(row, 0);

    grid->rename(row);
    ASSERT_NE(grid->renameEditor(), nullptr);
    retype(*grid->renameEditor(), L"typed.txt");   // typed, not committed
    grid->header()->setSortIndicator(1, ModelSortMode::Descending);
    testsupport::runPendingEvents();
    EXPECT_EQ(grid->renameEditor(), nullptr);
    EXPECT_FALSE(grid->renameTarget().isValid());
    EXPECT_TRUE(fs::exists(folder / "B.txt"));
    EXPECT_FALSE(fs::exists(folder / "typed.txt"));

    // Escape drops it too.
    grid->rename(row);
    ASSERT_NE(grid->renameEditor(), nullptr);
    retype(*grid->renameEditor(), L"escaped.txt");
    grid->renameEditor()->escapePressed.emit();
    EXPECT_EQ(grid->renameEditor(), nullptr);
    EXPECT_FALSE(fs::exists(folder / "escaped.txt"));

    // A refused name leaves the file and lists again.
    grid->rename(row);
    ASSERT_NE(grid->renameEditor(), nullptr);
    retype(*grid->renameEditor(), L"a.txt");   // exists: never replaced
    grid->renameEditor()->onEnter();
    EXPECT_EQ(grid->renameEditor(), nullptr);
    EXPECT_TRUE(fs::exists(folder / "B.txt"));
    // Still the 5 bytes of "alpha". Had B.txt replaced it, the size would be 1536.
    EXPECT_EQ(fs::file_size(folder / "a.txt"), 5u);
    waitForListing();
    EXPECT_GE(viewRowOf(folder / "B.txt"), 0);
}

TEST_F(FileListGridTest, NewFolderCreatesAndSelectsWhatTheListingBrings)
{
    show(folder);
    struct Case
    {
        const wchar_t* answer;
        const char* selected;   // nullptr: nothing changes
    } cases[] = {
        {L"Screens", "Screens"},
        {L"B", "B"},   // exists: nothing new, the existing one is selected
        {L"", nullptr},
        // Not one name: the same rule as a rename, so nothing is made elsewhere.
        {L"../Up", nullptr},
        {L"Deep/Down", nullptr},
        {L"..", nullptr},
    };
    for (const Case& c : cases) {
        // Counted anew for each case, because the folder made by the first case stays for the
        // later ones.
        const auto before = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
        userSelects({folder / "a.txt"});
        PromptAnswer answer(c.answer);
        grid->newFolder();
        // Stops the test if no prompt came, since titles[0] is read next.
        ASSERT_EQ(answer.titles.size(), 1u) << c.answer;
        EXPECT_EQ(answer.titles[0], String(L"New Folder - ") + kelm::gui::wx::msgbox::applicationTitle());
        if (c.selected == nullptr) {
            EXPECT_EQ(selectedFiles(), std::vector<String>{text(folder / "a.txt")}) << c.answer;
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), before) << c.answer;
            // "../Up" would end up beside the list's folder, where the count of entries in the
            // folder cannot notice it.
            EXPECT_FALSE(fs::exists(folder.parent_path() / "Up")) << c.answer;
            continue;
        }
        waitForListing();
        EXPECT_TRUE(fs::is_directory(folder / c.selected)) << c.answer;
        EXPECT_EQ(shownSelection(), std::vector<String>{text(folder / c.selected)}) << c.answer;
        const auto after = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
        // The && binds before the ?:, so one new entry is expected for "Screens" and none for "B",
        // although Screens exists by then. The std::string makes this a comparison of text, not of
        // pointers.
        EXPECT_EQ(after - before, fs::exists(folder / "Screens") && c.selected == std::string("Screens") ? 1 : 0);
    }
}

// Places and Computer hold no folder of their own: a name typed there must not become a folder
// relative to wherever the program was started.
TEST_F(FileListGridTest, NewFolderInAPlaceWithoutAFolderCreatesNothing)
{
    const fs::path started = root / "started";
    fs::create_directories(started);
    const fs::path before = fs::current_path();
    // A bare "Stray" would be created in the current directory. Pointing that at an empty folder
    // of the test's own gives the check below one known place to look.
    fs::current_path(started);
    struct Case
    {
        const char* what;
        ShellPath shown;
    } cases[] = {
        {"Places", ShellPath()},
        {"Computer", ShellPath::fromIdList(kelm::placeIdList("computer"))},
        {"Network", ShellPath::network()},
    };
    for (const Case& c : cases) {
        grid->setFolder(c.shown);
        waitForListing();
        PromptAnswer answer(L"Stray");
        grid->newFolder();
        EXPECT_EQ(answer.titles.size(), 1u) << c.what;
        // Waits for the model's latest request before looking, so a listing started by newFolder()
        // is taken into account.
        waitForListing();
        EXPECT_FALSE(fs::exists(started / "Stray")) << c.what;
        EXPECT_TRUE(grid->rootSelection().isEmpty()) << c.what;
    }
    // The current directory belongs to the whole process, so it is put back for the tests that run
    // after this one.
    fs::current_path(before);
}

TEST_F(FileListGridTest, DropsGoToTheRowsFolderOrTheListsFolder)
{
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    write(outside / "one.txt", "1");
    write(outside / "two.txt", "2");
    show(folder);
    grid->setColumns({Column::Name});

    // Onto a file row: into the folder holding it.
    EXPECT_TRUE(drop(viewRowOf(folder / "a.txt"), {outside / "one.txt"}));
    // The drop copies and leaves the source in place, which the later drops of one.txt and two.txt
    // depend on.
    EXPECT_TRUE(fs::exists(folder / "one.txt"));
    // Onto a folder row: into it.
    EXPECT_TRUE(drop(viewRowOf(folder / "gauges"), {outside / "two.txt"}));
    EXPECT_TRUE(fs::exists(folder / "gauges" / "two.txt"));
    // Onto empty space: into the list's folder.
    waitForListing();
    // two.txt is already in gauges, but the list's own folder has none yet, so its arrival there
    // can only come from this drop.
    EXPECT_TRUE(drop(-1, {outside / "two.txt"}));
    EXPECT_TRUE(fs::exists(folder / "two.txt"));
    EXPECT_FALSE(grid->dropTargetIndex().isValid()) << "the highlight goes with the drop";

    // Refused: files onto their own folder, a folder into itself, nothing at all.
    waitForListing();
    EXPECT_FALSE(drop(viewRowOf(folder / "B.txt"), {folder / "a.txt"}));
    EXPECT_FALSE(drop(viewRowOf(folder / "gauges"), {folder / "gauges"}));
    EXPECT_FALSE(drop(-1, {}));
    // Gone files copy what still exists.
    EXPECT_TRUE(drop(viewRowOf(folder / "B"), {outside / "gone.txt", outside / "one.txt"}));
    EXPECT_TRUE(fs::exists(folder / "B" / "one.txt"));
    // With nothing left to copy the drop is refused, while the one before it succeeded because one
    // of its two files existed.
    EXPECT_FALSE(drop(viewRowOf(folder / "B"), {outside / "gone.txt"}));
}

TEST_F(FileListGridTest, SelectedRowsDragOutAsTheirFiles)
{
    show(folder);
    // A folder and a file together, to show that both kinds are dragged.
    userSelects({folder / "B", folder / "c.ksm"});
    kelm::gui::wx::GridCellEvent event;
    // The event carries no cell, so the files dragged have to come from the selection.
    grid->emitDragStarted(event);
    EXPECT_EQ(grid->drags, 1);
    std::vector<String> dragged = grid->dragged;
    // Sorted because the order of the dragged files is not part of what is checked.
    std::sort(dragged.begin(), dragged.end());
    EXPECT_EQ(dragged, (std::vector<String>{text(folder / "B"), text(folder / "c.ksm")}));

    grid->clearSelection();
    grid->emitDragStarted(event);
    EXPECT_EQ(grid->drags, 1) << "nothing selected drags nothing";
}

TEST_F(FileListGridTest, ScreenshotOfAFolderSortedByName)
{
    // Written before the folder is shown, so the first listing already has them and no refresh is
    // needed.
    write(folder / "Dashboard.ksm", std::string(48000, 'k'));
    write(folder / "notes.md", "# notes");
    write(folder / "logo.png", std::string(3000, 'p'));
    show(folder);
    userSelects({folder / "Dashboard.ksm"});
    testsupport::runPendingEvents();
    // Checks that a screenshot was saved, not what it looks like.
    EXPECT_FALSE(testsupport::showAndSaveScreenshot(frame, "filelistgrid").empty());
}

} // namespace
