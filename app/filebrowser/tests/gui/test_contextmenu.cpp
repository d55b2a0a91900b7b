// The item and folder menus built, recorded through the presenter seam and their commands run
// through the items' handlers; the clipboard is the display's.
#include "filebrowser_contextmenu.h"
#include "filebrowser_shellnode.h"

#include "console/shellfixture.h"

#include "gui/kelm_gui_wx_menu.h"

#include <wx/clipbrd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kelm::gui::wx::MenuItem;
using kelm::gui::wx::MenuPopup;

namespace {

struct Shown
{
    std::vector<std::string> labels;   // "!" marks a greyed item, "New/Folder" a submenu's item
    std::map<std::string, int> ids;
};

void record(wxMenu& menu, const std::string& prefix, Shown& shown, std::map<std::string, MenuItem*>& items)
{
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        const std::string label = prefix + item->GetItemLabelText().utf8_string();
        shown.labels.push_back(item->IsEnabled() ? label : "!" + label);
        shown.ids[label] = item->GetId();
        if (wxMenu* sub = item->GetSubMenu())
            record(*sub, label + "/", shown, items);
        else if (auto* ours = dynamic_cast<MenuItem*>(item))
            items[label] = ours;
    }
}

// Records each menu shown and runs the item labelled choice, as a click would.
class MenuSeam
{
public:
    explicit MenuSeam(std::string choice = {}) : m_choice(std::move(choice))
    {
        m_previous = kelm::setContextMenuPresenter([this](wxWindow*, MenuPopup& menu, const wxPoint&) {
            shown = Shown();
            std::map<std::string, MenuItem*> items;
            record(menu, "", shown, items);
            const auto found = items.find(m_choice);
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
    kelm::ContextMenuPresenter m_previous;
};

void clearClipboard()
{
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
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        clearClipboard();
        ShellFixture::TearDown();
    }

    kelm::IdList child(const std::string& name) const { return kelm::ShellNode(folder, text(name)).getRelativeIdList(); }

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
    bool cut = true;
    EXPECT_EQ(kelm::filesOnClipboard(&cut).size(), 2u);
    EXPECT_FALSE(cut);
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
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(dataHome, nullptr);
    EXPECT_TRUE(fs::exists(fs::path(dataHome) / "Trash" / "files" / "b.txt"));
}

TEST_F(ContextMenuTest, NewFolderTakesTheFirstFreeName)
{
    for (const char* expected : {"New Folder", "New Folder (1)", "New Folder (2)"}) {
        MenuSeam seam("New/Folder");
        EXPECT_TRUE(kelm::showFolderContextMenu(nullptr, folder, wxPoint()));
        EXPECT_TRUE(fs::is_directory(work / expected)) << expected;
    }
}

TEST_F(ContextMenuTest, VerbsAndMenusRefuseWhatTheyCannotDo)
{
    EXPECT_FALSE(kelm::invokeShellVerb(nullptr, folder, "properties", wxPoint()));
    EXPECT_FALSE(kelm::invokeShellVerb(nullptr, folder, nullptr, wxPoint()));
    EXPECT_FALSE(kelm::invokeShellVerb(nullptr, kelm::ShellNode(), "open", wxPoint()));
    // Paste with nothing on the clipboard does nothing.
    EXPECT_FALSE(kelm::invokeShellVerb(nullptr, folder, "paste", wxPoint()));
    MenuSeam seam("Open");
    EXPECT_FALSE(kelm::showItemContextMenu(nullptr, kelm::IdList(), {child("a.txt")}, wxPoint(), {}, 0));
    EXPECT_FALSE(kelm::showItemContextMenu(nullptr, folder.getAbsoluteIdList(), {}, wxPoint(), {}, 0));
    EXPECT_TRUE(seam.shown.labels.empty());
}

} // namespace
