// The item and folder menus built, recorded through the presenter seam and their commands run
// through the items' handlers; the clipboard is the display's.
#include "filebrowser_contextmenu.h"
#include "filebrowser_shellnode.h"

#include "console/shellfixture.h"

#include "gui/messages/kelm_gui_wx_customdialog.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "system/kelm_winapiexception.h"

#include <wx/clipbrd.h>
#include <wx/dialog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kelm::gui::wx::MenuItem;
using kelm::gui::wx::MenuPopup;

namespace {

// Builds the item and folder menus over a small work folder and runs their commands without a
// visible menu. MenuSeam takes the place of the menu presenter: it lets record() flatten the menu
// into a Shown and then calls the handler of one chosen label. BoxRecorder does the same for
// dialogs, answering OK and keeping their text. Both restore the earlier presenter when they go.
// The commands themselves are real, so the tests check the disk, the trash and the clipboard,
// which is cleared around each test because it outlives them.
struct Shown
{
    std::vector<std::string> labels;   // "!" marks a greyed item, "New/Folder" a submenu's item
    // Keyed by the label without the "!" mark, so the id of a greyed item is found under its plain
    // name, such as "Paste".
    std::map<std::string, int> ids;
};

// Walks the menu depth first and extends the prefix for a submenu, so New is listed itself and
// then its entry as New/Folder. items receives entries that are MenuItems and open no submenu, as
// those are the ones with a handler to run.
void record(wxMenu& menu, const std::string& prefix, Shown& shown, std::map<std::string, MenuItem*>& items)
{
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        // GetItemLabelText drops the mnemonic marks and the shortcut, which keeps the expected
        // labels plain text.
        const std::string label = prefix + item->GetItemLabelText().utf8_string();
        shown.labels.push_back(item->IsEnabled() ? label : "!" + label);
        shown.ids[label] = item->GetId();
        if (wxMenu* sub = item->GetSubMenu())
            record(*sub, label + "/", shown, items);
        else if (auto* ours = dynamic_cast<MenuItem*>(item))
            items[label] = ours;
    }
}

// Records each menu shown and runs the item labelled choice, as a click would; before runs
// while the menu is open, as the user takes time to choose.
class MenuSeam
{
public:
    // The default choice is empty and matches no label, so the menu is recorded and nothing is
    // run. The presenter captures this object, which is why copying is deleted.
    explicit MenuSeam(std::string choice = {}, std::function<void()> before = {})
        : m_choice(std::move(choice)), m_before(std::move(before))
    {
        m_previous = kelm::setContextMenuPresenter([this](wxWindow*, MenuPopup& menu, const wxPoint&) {
            // Starts afresh for each menu, so shown describes the last one. The item pointers stay
            // local because they belong to the menu and die with it.
            shown = Shown();
            std::map<std::string, MenuItem*> items;
            record(menu, "", shown, items);
            // Runs after the recording and before the command: the labels show the state in which
            // the menu opened, the command meets the state that before has left.
            if (m_before)
                m_before();
            const auto found = items.find(m_choice);
            // A greyed item or one without a handler is left alone, as a click on it would do
            // nothing either. A test that sees its command take effect has therefore also seen the
            // item enabled.
            if (found != items.end() && found->second->IsEnabled() && found->second->handler)
                found->second->handler();
        });
    }
    ~MenuSeam() { kelm::setContextMenuPresenter(std::move(m_previous)); }
    MenuSeam(const MenuSeam&) = delete;
    MenuSeam& operator=(const MenuSeam&) = delete;

    Shown shown;

private:
    std::string m_choice;
    std::function<void()> m_before;
    kelm::ContextMenuPresenter m_previous;
};

// Answers every box with OK after keeping its title and text.
class BoxRecorder
{
public:
    struct Box
    {
        std::string title;
        std::string text;
    };

    BoxRecorder()
        : m_previous(kelm::gui::wx::setModalPresenter([this](wxDialog& dialog) {
              Box box{dialog.GetTitle().utf8_string(), {}};
              // The text is taken from a CustomDialog with a body label; other dialogs are kept
              // with an empty text. Mnemonic marks are removed so that the text can be compared
              // with the plain system error.
              if (auto* custom = dynamic_cast<kelm::gui::wx::CustomDialog*>(&dialog); custom && custom->bodyLabel())
                  box.text = wxControl::RemoveMnemonics(custom->bodyLabel()->fullText()).utf8_string();
              boxes.push_back(box);
              return wxID_OK;
          }))
    {
    }
    ~BoxRecorder() { kelm::gui::wx::setModalPresenter(std::move(m_previous)); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    // Declared before m_previous and so constructed first: the presenter that appends to it is
    // installed while m_previous is being initialised.
    std::vector<Box> boxes;

private:
    kelm::gui::wx::ModalPresenter m_previous;
};

// Reads the file as it is, line breaks included. A file that cannot be opened gives an empty
// string, which differs from the non-empty contents the tests expect.
std::string contents(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path trashFiles()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Without XDG_DATA_HOME the result is an empty path instead of a guess at the user's own
    // trash; a test can assert on that before it looks inside.
    return dataHome != nullptr ? fs::path(dataHome) / "Trash" / "files" : fs::path();
}

void clearClipboard()
{
    // The clipboard belongs to the display and may be held by another program; if it does not
    // open, it is left as it is.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
}

class ContextMenuTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        clearClipboard();
        work = documents / "work";
        fs::create_directories(work);
        write(work / "a.txt", "alpha");
        write(work / "b.txt", "beta");
        folder = kelm::ShellNode(text(work));
        // A fatal failure in SetUp skips the test body, so no test runs its commands on an invalid
        // folder.
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        clearClipboard();
        ShellFixture::TearDown();
    }

    // Names the file relative to the folder, the form in which the item menu expects its entries
    // next to the folder's absolute list.
    kelm::IdList child(const std::string& name) const { return kelm::ShellNode(folder, text(name)).getRelativeIdList(); }

    // The index is passed through for the rename hook. The default hook is empty, which stands for
    // a caller that offers no renaming.
    bool itemMenu(const std::vector<std::string>& names, const kelm::RenameHook& hook = {}, int index = 0)
    {
        std::vector<kelm::IdList> items;
        for (const std::string& name : names)
            items.push_back(child(name));
        return kelm::showItemContextMenu(nullptr, folder.getAbsoluteIdList(), items, wxPoint(10, 10), hook, index);
    }

    fs::path work;
    kelm::ShellNode folder;
};

TEST_F(ContextMenuTest, RenameCallsTheHookWithTheIndexOnlyForOneItem)
{
    std::vector<int> calls;
    const kelm::RenameHook hook = [&calls](int index) { calls.push_back(index); };
    {
        MenuSeam seam("Rename");
        // Rename returns false, unlike Copy or Move to Trash: the command itself changes nothing
        // and leaves the renaming to the hook, which gets the 7 unchanged. The file and the count
        // of two entries confirm it.
        EXPECT_FALSE(itemMenu({"a.txt"}, hook, 7));
        EXPECT_EQ(seam.shown.labels, (std::vector<std::string>{"Open", "Cut", "Copy", "Rename", "Move to Trash"}));
    }
    EXPECT_EQ(calls, std::vector<int>{7});
    EXPECT_TRUE(fs::exists(work / "a.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 2);

    // Two items, or no hook: no rename entry at all.
    for (const bool twoItems : {true, false}) {
        MenuSeam seam("Rename");
        EXPECT_FALSE(twoItems ? itemMenu({"a.txt", "b.txt"}, hook, 3) : itemMenu({"a.txt"}));
        EXPECT_EQ(std::count(seam.shown.labels.begin(), seam.shown.labels.end(), "Rename"), 0);
    }
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ContextMenuTest, PasteIsGreyedUntilFilesAreCopiedThenCopiesThem)
{
    const kelm::ShellNode target(text(documents));
    {
        MenuSeam seam;
        // Returns true although the seam chooses nothing, so the result does not tell whether a
        // command was run.
        EXPECT_TRUE(kelm::showFolderContextMenu(nullptr, target, wxPoint()));
        EXPECT_EQ(seam.shown.labels, (std::vector<std::string>{"!Paste", "!Paste Shortcut", "New", "New/Folder"}));
        EXPECT_EQ(seam.shown.ids["Paste"], kelm::FolderMenuCommand::Paste);
        EXPECT_EQ(seam.shown.ids["Paste Shortcut"], kelm::FolderMenuCommand::PasteShortcut);
    }
    EXPECT_EQ(kelm::getPasteEffects(target), 0u);

    {
        MenuSeam seam("Copy");
        EXPECT_TRUE(itemMenu({"a.txt", "b.txt"}));
    }
    // Preset to the opposite of the expected answer, so the check fails if the call leaves the
    // flag untouched.
    bool cut = true;
    EXPECT_EQ(kelm::filesOnClipboard(&cut).size(), 2u);
    EXPECT_FALSE(cut);
    // Copied files may be copied or linked, but not moved; a move is offered after a cut.
    EXPECT_EQ(kelm::getPasteEffects(target), kelm::PasteEffect::Copy | kelm::PasteEffect::Link);
    // Not a folder, or no file-system path: nothing can be pasted there.
    EXPECT_EQ(kelm::getPasteEffects(kelm::ShellNode(text(work / "a.txt"))), 0u);
    EXPECT_EQ(kelm::getPasteEffects(kelm::ShellNode()), 0u);

    {
        MenuSeam seam("Paste");
        EXPECT_TRUE(kelm::showFolderContextMenu(nullptr, target, wxPoint()));
        EXPECT_EQ(seam.shown.labels.at(0), "Paste");
    }
    EXPECT_TRUE(fs::exists(documents / "a.txt"));
    EXPECT_TRUE(fs::exists(documents / "b.txt"));
    EXPECT_TRUE(fs::exists(work / "a.txt"));
}

TEST_F(ContextMenuTest, CutFilesOfferMoveAndPasteMovesThem)
{
    const kelm::ShellNode target(text(documents));
    {
        MenuSeam seam("Cut");
        EXPECT_TRUE(itemMenu({"a.txt"}));
    }
    // The cut adds Move to the two effects that copied files have. The paste then takes the move,
    // so the file is in the target and gone from its source.
    EXPECT_EQ(kelm::getPasteEffects(target),
              kelm::PasteEffect::Copy | kelm::PasteEffect::Move | kelm::PasteEffect::Link);
    EXPECT_TRUE(kelm::invokeShellVerb(nullptr, target, "paste", wxPoint()));
    EXPECT_TRUE(fs::exists(documents / "a.txt"));
    EXPECT_FALSE(fs::exists(work / "a.txt"));
}

TEST_F(ContextMenuTest, PasteIntoTheSameFolderKeepsBothCopies)
{
    ASSERT_TRUE(kelm::putFilesOnClipboard({text(work / "a.txt")}, false));
    EXPECT_TRUE(kelm::invokeShellVerb(nullptr, folder, "paste", wxPoint()));
    // a.txt is taken by the source itself, so the copy becomes "a (1).txt". The link that follows
    // finds both names in use and takes "a (2).txt"; it points at the original, not at the copy.
    EXPECT_TRUE(fs::exists(work / "a (1).txt"));
    ASSERT_TRUE(kelm::invokeShellVerb(nullptr, folder, "pastelink", wxPoint()));
    const fs::path link = work / "a (2).txt";
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), work / "a.txt");
}

TEST_F(ContextMenuTest, MoveToTrashPutsTheFileInTheTrash)
{
    {
        MenuSeam seam("Move to Trash");
        EXPECT_TRUE(itemMenu({"b.txt"}));
    }
    EXPECT_FALSE(fs::exists(work / "b.txt"));
    // Checked first because an empty path joined with b.txt would be a relative path, looked up in
    // the working directory.
    ASSERT_FALSE(trashFiles().empty());
    EXPECT_TRUE(fs::exists(trashFiles() / "b.txt"));
}

TEST_F(ContextMenuTest, NewFolderTakesTheFirstFreeName)
{
    // Each round leaves its folder behind, so the next one has to move on: the plain name, then
    // (1), then (2).
    for (const char* expected : {"New Folder", "New Folder (1)", "New Folder (2)"}) {
        MenuSeam seam("New/Folder");
        EXPECT_TRUE(kelm::showFolderContextMenu(nullptr, folder, wxPoint()));
        EXPECT_TRUE(fs::is_directory(work / expected)) << expected;
    }
}

TEST_F(ContextMenuTest, VerbsAndMenusRefuseWhatTheyCannotDo)
{
    // An unknown verb, a null verb and an invalid node are refused with false, and none of them
    // throws.
    EXPECT_FALSE(kelm::invokeShellVerb(nullptr, folder, "properties", wxPoint()));
    EXPECT_FALSE(kelm::invokeShellVerb(nullptr, folder, nullptr, wxPoint()));
    EXPECT_FALSE(kelm::invokeShellVerb(nullptr, kelm::ShellNode(), "open", wxPoint()));
    // Paste with nothing on the clipboard does nothing.
    EXPECT_FALSE(kelm::invokeShellVerb(nullptr, folder, "paste", wxPoint()));
    MenuSeam seam("Open");
    EXPECT_FALSE(kelm::showItemContextMenu(nullptr, kelm::IdList(), {child("a.txt")}, wxPoint(), {}, 0));
    EXPECT_FALSE(kelm::showItemContextMenu(nullptr, folder.getAbsoluteIdList(), {}, wxPoint(), {}, 0));
    // Without a parent folder or without items the menu is not even presented: the seam would have
    // recorded its labels.
    EXPECT_TRUE(seam.shown.labels.empty());
}

TEST_F(ContextMenuTest, OddNamesReachTheirCommandsExactly)
{
    // Names the desktop's file managers allow: each is copied, pasted and trashed as itself.
    const fs::path target = documents / "target";
    fs::create_directory(target);
    const kelm::ShellNode into(text(target));
    // The literal is split before "e.txt" because a hex escape takes in as many hex digits as
    // follow, and the e would become part of \x9f.
    for (const std::string name : {"with space.txt", "new\nline.txt", "-dash.txt", "gr\xc3\xbc\xc3\x9f" "e.txt",
                                   "tab\tand %41.txt", "'quote\" $x.txt"}) {
        // The content is the name itself, so reading a copy shows both that it arrived and that it
        // came from the right file.
        write(work / name, name);
        {
            MenuSeam seam("Copy");
            ASSERT_TRUE(itemMenu({name})) << name;
        }
        const std::vector<kelm::String> files = kelm::filesOnClipboard();
        // One entry for one file: a name with a line break in it must not be split into two. The
        // %41 in another name has to come back as typed, not decoded into a letter.
        ASSERT_EQ(files.size(), 1u) << name;
        EXPECT_EQ(files[0], text(work / name)) << name;
        ASSERT_TRUE(kelm::invokeShellVerb(nullptr, into, "paste", wxPoint())) << name;
        EXPECT_EQ(contents(target / name), name);
        {
            MenuSeam seam("Move to Trash");
            ASSERT_TRUE(itemMenu({name})) << name;
        }
        EXPECT_FALSE(fs::exists(work / name)) << name;
        EXPECT_EQ(contents(trashFiles() / name), name);
    }
}

TEST_F(ContextMenuTest, NamesWithoutAnExactTextAreRefused)
{
    // The toolkit's path layer reads "\\" as a separator, and a name that is not UTF-8 is
    // shown with U+FFFD: a command on such a name must not reach the file its text names.
    struct Case
    {
        std::string name;
        std::string decoy;   // where the text would lead
    };
    // Makes the first decoy possible: with "\\" read as a separator, back\\slash.txt leads to
    // slash.txt inside this folder.
    fs::create_directory(work / "back");
    const std::vector<Case> cases = {
        {"back\\slash.txt", "back/slash.txt"},
        {"caf\xe9.txt", "caf\xef\xbf\xbd.txt"},
    };
    BoxRecorder boxes;
    for (const Case& c : cases) {
        write(work / c.name, "named");
        write(work / c.decoy, "decoy");
        // Built from the raw bytes of the path, since going through text would already have turned
        // the name into that of the decoy.
        const kelm::IdList item = kelm::idListLast(kelm::idListForPathBytes((work / c.name).string()));
        ASSERT_TRUE(item) << c.name;
        for (const char* command : {"Move to Trash", "Cut", "Copy"}) {
            clearClipboard();
            boxes.boxes.clear();
            MenuSeam seam(command);
            // True says that the menu was shown; the refusal itself appears as one box with the
            // text for EINVAL and as a clipboard left empty.
            EXPECT_TRUE(kelm::showItemContextMenu(nullptr, folder.getAbsoluteIdList(), {item}, wxPoint(), {}, 0))
                << c.name << " " << command;
            EXPECT_TRUE(kelm::filesOnClipboard().empty()) << c.name << " " << command;
            ASSERT_EQ(boxes.boxes.size(), 1u) << c.name << " " << command;
            EXPECT_EQ(kelm::String::fromUtf8(boxes.boxes[0].text), kelm::SystemErrorText(EINVAL));
        }
        // The two contents differ, so a command that had reached the wrong file, or either of
        // them, would show here.
        EXPECT_EQ(contents(work / c.decoy), "decoy") << c.name;
        EXPECT_EQ(contents(work / c.name), "named") << c.name;
    }
    // Nor do the clipboard and paste take such a text.
    EXPECT_FALSE(kelm::putFilesOnClipboard({text(work / "back\\slash.txt")}, false));
    EXPECT_TRUE(kelm::filesOnClipboard().empty());
}

TEST_F(ContextMenuTest, CommandsOnVanishedFilesShowTheSystemError)
{
    // The file goes while the menu is open: each command fails with the system's text in a
    // box captioned "Message", and starts nothing.
    BoxRecorder boxes;
    for (const char* command : {"Open", "Cut", "Copy", "Move to Trash"}) {
        // Written again in each round, because the round before removed it while its menu was
        // open.
        write(work / "gone.txt");
        clearClipboard();
        MenuSeam seam(command, [this] { fs::remove(work / "gone.txt"); });
        EXPECT_TRUE(itemMenu({"gone.txt"})) << command;
        ASSERT_EQ(boxes.boxes.size(), 1u) << command;
        EXPECT_EQ(boxes.boxes[0].title, "Message") << command;
        EXPECT_EQ(kelm::String::fromUtf8(boxes.boxes[0].text), kelm::SystemErrorText(ENOENT)) << command;
        EXPECT_TRUE(kelm::filesOnClipboard().empty()) << command;
        // Emptied so that the next round, and the paste after the loop, can again expect exactly
        // one box.
        boxes.boxes.clear();
    }
    // A paste whose source went meanwhile fails the same way.
    write(work / "soon.txt");
    ASSERT_TRUE(kelm::putFilesOnClipboard({text(work / "soon.txt")}, false));
    fs::remove(work / "soon.txt");
    MenuSeam seam("Paste");
    EXPECT_TRUE(kelm::showFolderContextMenu(nullptr, kelm::ShellNode(text(documents)), wxPoint()));
    // The seam runs enabled items only, so this box also shows that Paste was offered although the
    // source had gone; the failure comes when the command is run.
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_FALSE(fs::exists(documents / "soon.txt"));
}

TEST_F(ContextMenuTest, PlacesAndMountsAreNeitherTrashedNorCut)
{
    const kelm::IdList root = kelm::IdListBytes{0, 0};
    const kelm::IdList place = kelm::placeIdList("documents");
    ASSERT_TRUE(place);
    {
        MenuSeam seam("Move to Trash");
        kelm::showItemContextMenu(nullptr, root, {place}, wxPoint(), {}, 0);
        // The entries are left out, not greyed: a greyed one would be recorded with a "!" and not
        // match, so the check on Copy shows that a menu was built at all.
        EXPECT_EQ(std::count(seam.shown.labels.begin(), seam.shown.labels.end(), "Move to Trash"), 0);
        EXPECT_EQ(std::count(seam.shown.labels.begin(), seam.shown.labels.end(), "Cut"), 0);
        EXPECT_EQ(std::count(seam.shown.labels.begin(), seam.shown.labels.end(), "Copy"), 1);
    }
    const kelm::ShellNode documentsPlace(kelm::ShellNode::DesktopRelative{}, place);
    const kelm::ShellNode usbMount(text(usb));
    // The verbs are tried directly too, since they can be called without the menu that leaves
    // those entries out. A place and a mount both refuse, and their folders are still there
    // afterwards.
    for (const kelm::ShellNode* node : {&documentsPlace, &usbMount}) {
        EXPECT_FALSE(kelm::invokeShellVerb(nullptr, *node, "delete", wxPoint()));
        EXPECT_FALSE(kelm::invokeShellVerb(nullptr, *node, "cut", wxPoint()));
    }
    EXPECT_TRUE(fs::is_directory(documents));
    EXPECT_TRUE(fs::is_directory(usb));
    // A folder of the file system is an ordinary item.
    EXPECT_TRUE(kelm::invokeShellVerb(nullptr, folder, "delete", wxPoint()));
    EXPECT_FALSE(fs::exists(work));
}

} // namespace
