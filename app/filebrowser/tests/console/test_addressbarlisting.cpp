// The address bar's listings over a fixture tree: the drop-down neighbourhood, typed texts,
// crumb menus, cancellation, and folders that vanish.
#include "filebrowser_addressbarthread.h"
#include "filebrowser_shellnode.h"

#include "console/shellfixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelm::gui::wx::AddressTextKind;
using kelm::gui::wx::FileAddressBarItems;
using kelm::gui::wx::FileAddressBarRequest;
using kelm::gui::wx::FileAddressBarThread;

// These tests call the static list() on their own thread, so no worker or event loop takes part
// and each result can be checked as soon as the call returns.
class AddressBarListingTest : public ShellFixture
{
protected:
    // The path must exist when this is called: for a missing one the list is empty, which the last
    // test relies on.
    kelm::IdList listOf(const fs::path& p) const { return kelm::ShellNode(text(p)).getAbsoluteIdList(); }

    static std::vector<std::string> names(FileAddressBarItems& items)
    {
        std::vector<std::string> out;
        for (auto& item : items)
            out.push_back(item->displayName().toUtf8());
        return out;
    }

    // A request with neither flag set asks for a crumb menu. The EXPECT_TRUE reports a cancelled
    // listing but still hands back the names gathered so far.
    std::vector<std::string> listed(const FileAddressBarRequest& r)
    {
        FileAddressBarItems items;
        EXPECT_TRUE(FileAddressBarThread::list(r, items));
        return names(items);
    }

    // An empty optional is allowed here and stands for the root.
    std::vector<std::string> dropList(const kelm::IdList& folder)
    {
        FileAddressBarRequest r;
        r.pidl = folder;
        r.listMode = true;
        return listed(r);
    }

    std::vector<std::string> typed(const kelm::String& t)
    {
        FileAddressBarRequest r;
        r.text = t;
        r.textMode = true;
        return listed(r);
    }
};

using Names = std::vector<std::string>;

TEST_F(AddressBarListingTest, DropListOfAFirstLevelFolderReadsAsATree)
{
    // Made out of order, so that the sorted result Alpha, beta, zeta cannot come from the order of
    // creation.
    for (const char* sub : {"zeta", "Alpha", "beta"})
        fs::create_directories(documents / sub);
    // A plain file, which must not turn up among the folders.
    write(documents / "file.txt");
    FileAddressBarItems items;
    FileAddressBarRequest r;
    r.pidl = kelm::placeIdList("documents");   // the place, a child of the root
    r.listMode = true;
    ASSERT_TRUE(FileAddressBarThread::list(r, items));
    // Three places come first, then the root "Places" with its children. The subfolders of
    // Documents follow it directly, before Home and Music.
    EXPECT_EQ(names(items), (Names{"Computer", "Documents", "Network", "Places", "Computer", "Documents", "Alpha",
                                   "beta", "zeta", "Home", "Music"}));
    // The places in front sit at the left margin; the rest take their real depth.
    std::vector<int> depths;
    for (auto& item : items)
        depths.push_back(item->treeDepth());
    // Depths pair with the names above by position: "Places" is the fourth 0, its children are 1,
    // and Alpha, beta and zeta are 2.
    EXPECT_EQ(depths, (std::vector<int>{0, 0, 0, 0, 1, 1, 2, 2, 2, 1, 1}));
}

TEST_F(AddressBarListingTest, DropListOfADeepFolderHasEachAncestorOnce)
{
    // One folder below c and one beside it, so the list has to show children and siblings as well
    // as ancestors.
    fs::create_directories(documents / "a" / "b" / "c" / "inner");
    fs::create_directories(documents / "a" / "b" / "sibling");
    Names got = dropList(listOf(documents / "a" / "b" / "c"));
    // Places in front, then the root and each ancestor down to the parent exactly once.
    ASSERT_GE(got.size(), 9u);
    EXPECT_EQ(Names(got.begin(), got.begin() + 3), (Names{"Computer", "Documents", "Network"}));
    EXPECT_EQ(got[3], "Places");
    EXPECT_EQ(std::count(got.begin(), got.end(), "a"), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "b"), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "c"), 1);
    // Gives a name's first position; a name that is not found gets got.size(), past every real
    // entry.
    const auto at = [&](const char* n) { return std::find(got.begin(), got.end(), n) - got.begin(); };
    EXPECT_LT(at("a"), at("b"));
    EXPECT_LT(at("b"), at("c"));
    EXPECT_LT(at("c"), at("inner"));
    // The children of c come before its next sibling, as in a tree written out depth first.
    EXPECT_LT(at("inner"), at("sibling"));
}

TEST_F(AddressBarListingTest, DropListOfTheRootIsItsSubfolders)
{
    EXPECT_EQ(dropList(kelm::idListFromRecords({})),
              (Names{"Computer", "Documents", "Network", "Places", "Computer", "Documents", "Home", "Music"}));
    // No folder at all lists the same as the root's empty id list.
    EXPECT_EQ(dropList(std::nullopt), dropList(kelm::idListFromRecords({})));
}

TEST_F(AddressBarListingTest, TypedTexts)
{
    fs::create_directories(root / "a" / "b" / "one");
    fs::create_directories(root / "a" / "b" / "two");
    write(root / "a" / "b" / "file");
    const std::string b = (root / "a" / "b").string();
    // An existing folder lists its own subfolders, while an unfinished last name lists the folder
    // above it. Spaces around the text are dropped and ".." is resolved. A server without a share,
    // a relative path and a missing folder give nothing, yet still count as a completed listing.
    struct Case
    {
        std::string text;
        Names want;
    } cases[] = {
        {b + "/unfinished", {"one", "two"}},
        {b, {"one", "two"}},
        {"  " + b + "/  ", {"one", "two"}},
        {"\\\\server", {}},
        {"//server", {}},
        {"relative/path", {}},
        {b + "/../b/x", {"one", "two"}},
        {std::string("/no/such\x01/folder"), {}},
    };
    for (const Case& c : cases) {
        Names got = typed(kelm::String::fromUtf8(c.text));
        // Only the set of names matters here, so they are sorted to match the sorted expectations.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.want) << c.text;
    }
}

TEST_F(AddressBarListingTest, BlankTextListsRootComputerAndNetwork)
{
    Names blank = typed(L"   ");
    Names want = {"Home", "Documents", "Music", "Computer"};
    FileAddressBarItems computer;
    // What the computer place holds is read here instead of being spelled out, so the expectation
    // follows the machine.
    FileAddressBarThread::listFolder(kelm::placeIdList("computer"), computer, {});
    for (const std::string& n : names(computer))
        want.push_back(n);
    EXPECT_EQ(blank, want);
    EXPECT_EQ(typed(L""), want);
}

TEST_F(AddressBarListingTest, TextKinds)
{
    // Two leading slashes of the same kind mark a network text, which becomes a path once a share
    // follows the server. A mixed pair such as "\/srv" is a plain path.
    struct Case
    {
        const wchar_t* text;
        AddressTextKind kind;
    } cases[] = {
        {L"", AddressTextKind::Blank},          {L"\\\\", AddressTextKind::NetworkPrefix},
        {L"\\\\srv", AddressTextKind::NetworkPrefix}, {L"//srv", AddressTextKind::NetworkPrefix},
        {L"\\\\?\\x", AddressTextKind::NetworkPrefix}, {L"\\\\srv\\share", AddressTextKind::Path},
        {L"//srv/share", AddressTextKind::Path}, {L"/srv", AddressTextKind::Path},
        {L"\\/srv", AddressTextKind::Path},     {L"C:\\x", AddressTextKind::Path},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::gui::wx::classifyAddressText(c.text), c.kind) << kelm::String(c.text).toUtf8();
}

TEST_F(AddressBarListingTest, CrumbMenuOfTheRootBeginsWithDocumentsOnce)
{
    // With no folder and no flags this is the root's crumb menu; the explicit empty id list below
    // must give the same.
    FileAddressBarRequest r;
    Names got = listed(r);
    EXPECT_EQ(got, (Names{"Documents", "Home", "Music", "Computer"}));
    r.pidl = kelm::idListFromRecords({});
    EXPECT_EQ(listed(r), got);
    fs::create_directories(home / "x");
    r.pidl = listOf(home);
    Names homeMenu = listed(r);
    EXPECT_EQ(std::count(homeMenu.begin(), homeMenu.end(), "x"), 1);
    EXPECT_EQ(std::count(homeMenu.begin(), homeMenu.end(), "Documents"), 1);   // the folder, not the place
}

TEST_F(AddressBarListingTest, CancellingStopsAtTheNextChild)
{
    for (int i = 0; i < 5; ++i)
        fs::create_directories(documents / ("d" + std::to_string(i)));
    int asked = 0;
    FileAddressBarItems items;
    FileAddressBarRequest r;
    r.pidl = listOf(documents);
    // The first question is answered 1 > 1, false, and one child is added; the second is answered
    // 2 > 1, true, so the listing ends with one of the five.
    EXPECT_FALSE(FileAddressBarThread::list(r, items, [&asked] { return ++asked > 1; }));
    EXPECT_EQ(items.size(), 1u);
    // Cancelled before anything: the neighbourhood gives up too.
    items.clear();
    r.listMode = true;
    EXPECT_FALSE(FileAddressBarThread::list(r, items, [] { return true; }));
    EXPECT_TRUE(items.empty());
}

TEST_F(AddressBarListingTest, VanishedFoldersContributeNothing)
{
    fs::create_directories(documents / "kept");
    fs::create_directories(documents / "gone");
    FileAddressBarItems items;
    FileAddressBarRequest r;
    r.pidl = listOf(documents);
    bool removed = false;
    // The cancel callback serves as a hook into the running listing: its first call deletes a
    // folder, and returning false lets the listing go on.
    FileAddressBarThread::list(r, items, [&] {
        if (!removed) {
            removed = true;
            fs::remove(documents / "gone");
        }
        return false;
    });
    EXPECT_EQ(names(items), Names{"kept"});
}

TEST_F(AddressBarListingTest, AnItemWhosePathCannotBeRebuiltHasNoTexts)
{
    // Taken before the folder is made, so this list stays empty even though the same path exists a
    // line later.
    const kelm::IdList gone = listOf(documents / "x");
    fs::create_directories(documents / "x");
    // The item gets its id list while the folder exists; after the removal the ids lead nowhere,
    // and its path and both texts must come out empty.
    kelm::gui::wx::FileAddressBarItem item(listOf(documents / "x"));
    fs::remove(documents / "x");
    EXPECT_FALSE(item.pathForThread().isValid());
    EXPECT_TRUE(item.displayName().empty());
    EXPECT_TRUE(item.completionText().empty());
    EXPECT_FALSE(gone.has_value());
}

} // namespace
