// Shared paths over a fixture tree: construction, the Documents mapping, walks and rebasing.
#include "filebrowser_shellpath.h"

#include "console/shellfixture.h"

#include "system/kelm_wildcardlist.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using kelm::ShellPath;

namespace {

// The helpers give paths with a short, known way to the root. The tests set them against paths
// parsed from text, which reach the same folders through Computer and a mount.
class ShellPathTest : public ShellFixture
{
protected:
    static ShellPath rootPath()
    {
        kelm::ShellNode node;
        node.setDesktop();
        return ShellPath::fromNode(node);
    }
    static ShellPath place(const char* key) { return ShellPath::fromIdList(kelm::placeIdList(key)); }
};

TEST_F(ShellPathTest, EmptyPathsFromEmptyTextAndFailedLookUps)
{
    // These are the ways to end up with an empty path: no argument, empty text, relative text, a
    // missing file and a list without a value. None of them throws, and the results answer alike.
    for (const ShellPath& p : std::vector<ShellPath>{ShellPath(), ShellPath::fromPath(L""), ShellPath::fromParsingName(L""),
                               ShellPath::fromParsingName(L"relative/dir"),
                               ShellPath::fromParsingName(text(root / "missing")),
                               ShellPath::fromIdList(std::nullopt), ShellPath::fromDesktopIdList(std::nullopt)}) {
        EXPECT_FALSE(p.isValid());
        EXPECT_FALSE(p.isRoot());
        EXPECT_TRUE(p.getDisplayName().empty());
        EXPECT_TRUE(p.getInFolderName().empty());
        EXPECT_TRUE(p.getFileSystemPath().empty());
        // Being empty is not being the root, although neither has a file-system path.
        EXPECT_FALSE(p == rootPath());
    }
}

TEST_F(ShellPathTest, DepthOfRootMountAndEmpty)
{
    // Depth counts the steps up to the root, so the root has 0 and a place directly under it has
    // 1.
    EXPECT_EQ(kelm::getDepth(rootPath()), 0);
    const ShellPath stick = ShellPath::fromParsingName(text(usb));
    ASSERT_TRUE(stick.isValid());
    EXPECT_EQ(kelm::getDepth(stick), 2) << "root, Computer, the mount";
    EXPECT_EQ(stick.getDisplayName(), L"usb");
    EXPECT_EQ(kelm::getDepth(place("documents")), 1);
    try {
        // Going up from an empty path never arrives at the root, so the walk has to end in an
        // exception. Its message names the walk that gave up.
        kelm::getDepth(ShellPath());
        FAIL() << "an empty path never reaches the root";
    } catch (const kelm::ShellException& e) {
        EXPECT_EQ(e.message(), L"ShellPath::getDepth");
    }
}

TEST_F(ShellPathTest, CrumbsOfRootEmptyAndAMountedFile)
{
    std::vector<ShellPath> crumbs;
    kelm::getBreadCrumbsReversed(rootPath(), crumbs);
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_TRUE(crumbs[0].isRoot());
    // Unlike getDepth, this walk accepts an empty path and appends that path itself as the single
    // crumb.
    kelm::getBreadCrumbsReversed(ShellPath(), crumbs);
    ASSERT_EQ(crumbs.size(), 2u) << "appended, not cleared";
    EXPECT_FALSE(crumbs[1].isValid());

    fs::create_directory(usb / "d");
    write(usb / "d" / "f.txt");
    const ShellPath file = ShellPath::fromParsingName(text(usb / "d" / "f.txt"));
    std::vector<ShellPath> outer;
    // These crumbs run from the outermost inwards and leave out the root, so a file at depth 4
    // gives four of them.
    file.getBreadCrumbs(outer);
    ASSERT_EQ(outer.size(), 4u) << "Computer, the mount, d, the file";
    EXPECT_EQ(outer[0].getDisplayName(), L"Computer");
    EXPECT_EQ(outer[1].getFileSystemPath(), text(usb));
    EXPECT_EQ(outer[3], file);
    // The address text joins the crumbs' display names with "/", so it starts with "Computer" and
    // is not the file-system path. The root has no such crumbs and shows its own name.
    EXPECT_EQ(kelm::getDisplayPathAddressBar(file), L"Computer/usb/d/f.txt");
    EXPECT_EQ(kelm::getDisplayPathAddressBar(rootPath()), L"Places");
}

TEST_F(ShellPathTest, DocumentsFolderAndWhatOnlyLooksLikeIt)
{
    fs::create_directories(documents / "sub");
    write(documents / "sub" / "a.ksm");
    // "Documents2" begins with the same characters as the real folder, and "documents" matches it
    // if case is ignored. A mapping by plain text prefix or without case would take one of them
    // for the place.
    fs::create_directory(home / "Documents2");
    fs::create_directory(home / "documents");   // differs only in case

    const ShellPath own = ShellPath::fromPath(text(documents));
    EXPECT_EQ(kelm::getDepth(own), 1) << "the Documents place itself";
    EXPECT_EQ(own.getDisplayName(), L"Documents");
    EXPECT_EQ(own, place("documents"));

    const ShellPath below = ShellPath::fromPath(L"  file://" + text(documents / "sub" / "a.ksm") + L" ");
    ASSERT_TRUE(below.isValid());
    std::vector<ShellPath> crumbs;
    below.getBreadCrumbs(crumbs);
    ASSERT_EQ(crumbs.size(), 3u);
    EXPECT_EQ(crumbs[0], place("documents"));
    EXPECT_EQ(kelm::getDepth(crumbs[0]), 1);
    EXPECT_EQ(below.getFileSystemPath(), text(documents / "sub" / "a.ksm"));

    for (const fs::path& other : {home / "Documents2", home / "documents"}) {
        ShellPath mapped;
        // When the mapping refuses a folder, fromPath falls back to parsing it, and the folder is
        // reached the long way through Computer and the root mount.
        EXPECT_FALSE(ShellPath::fromDocumentsPath(text(other), mapped)) << other;
        const ShellPath plain = ShellPath::fromPath(text(other));
        ASSERT_TRUE(plain.isValid()) << other;
        EXPECT_GT(kelm::getDepth(plain), 2) << "below the root file system's mount";
        EXPECT_FALSE(plain == own);
    }
}

TEST_F(ShellPathTest, APlaceEqualsTheParsedPathOfItsFolder)
{
    // The parsed path and the place lead to the folder by different routes but count as equal.
    // Code that needs to know which route a path took must look at its depth or crumbs instead.
    const ShellPath parsed = ShellPath::fromParsingName(text(home / "Music"));
    EXPECT_EQ(parsed, place("music"));
    EXPECT_EQ(ShellPath::fromParsingName(text(home) + L"/./Music/"), parsed);
    EXPECT_EQ(ShellPath::fromDesktopIdList(parsed.getIdList()), ShellPath::fromIdList(parsed.getIdList()));
    EXPECT_FALSE(parsed == place("documents"));
    // Mid(1) cuts off the leading "/" and a single backslash takes its place, so the text is
    // absolute only if that backslash counts as a separator.
    EXPECT_EQ(ShellPath::fromParsingName(L"\\" + text(home / "Music").Mid(1)), parsed) << "\\ taken as /";
}

TEST_F(ShellPathTest, ChildParentRefreshAndRebase)
{
    fs::create_directories(documents / "a" / "b");
    const ShellPath docs = place("documents");
    const ShellPath b = docs.getChild(L"a").getChild(L"b");
    ASSERT_TRUE(b.isValid());
    EXPECT_EQ(b.getParent().getParent(), docs);
    EXPECT_FALSE(docs.getChild(L"missing").isValid());
    // ".." exists in every directory, yet it is no child: accepting it would let getChild lead
    // upwards out of the folder.
    EXPECT_FALSE(docs.getChild(L"..").isValid());
    // refresh changes the path in place, so it runs on a copy and b remains for the comparison.
    ShellPath refreshed = b;
    refreshed.refresh();
    EXPECT_EQ(refreshed, b);
    EXPECT_TRUE(rootPath().getParent().isRoot()) << "the root's parent is the root";

    // The same folder reached below the root file system is re-created under the place.
    const ShellPath plain = ShellPath::fromParsingName(text(documents / "a" / "b"));
    // Rebasing keeps the part below the new base: Documents is at depth 1, and "a" and "b" make 3.
    // A base that does not contain the folder, or an empty one, gives an empty path.
    const ShellPath rebased = plain.rebase(docs);
    ASSERT_TRUE(rebased.isValid());
    EXPECT_EQ(kelm::getDepth(rebased), 3);
    EXPECT_EQ(plain.rebase(ShellPath::fromParsingName(text(usb))).isValid(), false) << "unrelated";
    EXPECT_FALSE(plain.rebase(ShellPath()).isValid());
}

// Names that are not UTF-8 (a Latin-1 "café") show as U+FFFD, so their text cannot lead
// back to the file: the raw path and rebasing must go by the bytes the lists keep.
TEST_F(ShellPathTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    // In UTF-8, 0xe9 and 0xe8 each open a sequence of three bytes. Here the name ends after the
    // first, so both decode to "caf" and U+FFFD.
    const std::string latin = "caf\xe9";    // two names that decode to the same text
    const std::string other = "caf\xe8";
    // Both folders get a "sub", so rebasing onto the wrong sibling cannot fail merely because the
    // subfolder is missing there.
    fs::create_directories(documents / latin / "sub");
    fs::create_directories(documents / other / "sub");
    const ShellPath docs = place("documents");

    std::vector<ShellPath> entries;
    for (const kelm::IdList& list : kelm::listShellFolder(docs.getIdList()))
        entries.push_back(ShellPath::fromIdList(list));
    ASSERT_EQ(entries.size(), 2u);
    // The two entries show the same name, so their order is left open and the raw paths are
    // collected in a set.
    std::set<std::string> paths;
    for (const ShellPath& e : entries) {
        ASSERT_TRUE(e.isValid());
        EXPECT_EQ(e.getInFolderName(), kelm::String(L"caf\uFFFD"));
        const std::string bytes = e.getFileSystemPathBytes();
        EXPECT_TRUE(fs::is_directory(bytes)) << "the raw path opens the folder";
        paths.insert(bytes);
    }
    EXPECT_EQ(paths, (std::set<std::string>{(documents / latin).string(), (documents / other).string()}));

    // The same folder below the root file system, rebased onto the place's entry.
    const ShellPath latinEntry = ShellPath::fromIdList(kelm::idListFromRecords(
        {{kelm::IdKind::Place, "documents"}, {kelm::IdKind::Component, latin}}));
    const ShellPath otherEntry = ShellPath::fromIdList(kelm::idListFromRecords(
        {{kelm::IdKind::Place, "documents"}, {kelm::IdKind::Component, other}}));
    ASSERT_TRUE(latinEntry.isValid());
    ASSERT_TRUE(otherEntry.isValid());
    // Text with U+FFFD in it would not find the folder, so the list is put together from records
    // that carry the original bytes.
    kelm::IdList plainList = kelm::idListCombine(
        ShellPath::fromParsingName(text(documents)).getIdList(),
        kelm::idListFromRecords({{kelm::IdKind::Component, latin}, {kelm::IdKind::Component, "sub"}}));
    const ShellPath plain = ShellPath::fromIdList(plainList);
    ASSERT_TRUE(plain.isValid());
    EXPECT_EQ(plain.getFileSystemPathBytes(), (documents / latin / "sub").string());

    const ShellPath rebased = plain.rebase(latinEntry);
    ASSERT_TRUE(rebased.isValid());
    EXPECT_EQ(kelm::getDepth(rebased), 3);
    EXPECT_EQ(rebased.getFileSystemPathBytes(), (documents / latin / "sub").string());
    EXPECT_FALSE(plain.rebase(otherEntry).isValid()) << "a sibling whose name shows the same is unrelated";
}

// Paths cross to the browser's worker threads and are read there while the GUI thread reads
// the same ones; a query that filled in state lazily would race (a thread checker sees it).
TEST_F(ShellPathTest, OnePathReadOnSeveralThreadsAtOnce)
{
    fs::create_directories(documents / "a" / "b");
    // getChild takes several levels in one text. The list built next from separate records checks
    // that "a/b" became two components.
    const ShellPath shared = place("documents").getChild(L"a/b");
    ASSERT_TRUE(shared.isValid());
    const kelm::IdList want = kelm::idListCombine(place("documents").getIdList(),
        kelm::idListFromRecords({{kelm::IdKind::Component, "a"}, {kelm::IdKind::Component, "b"}}));
    // Each thread captures its own copy of the path but shares the list and the counter by
    // reference, so all must be joined before those go out of scope. A thread counts only if all
    // its reads were right, hence the 4.
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([shared, &want, &good] {
            const ShellPath copy = shared;
            if (copy.getIdList() == want && copy.getInFolderName() == L"b" && kelm::getDepth(copy) == 3
                && copy.getParent().getInFolderName() == L"a")
                ++good;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(good.load(), 4);
}

TEST_F(ShellPathTest, WalksGiveUpAtTheTwoHundredFiftySixthStep)
{
    // Depth = 2 (Computer, "/") + the components below "/".
    fs::path deep = root;
    // Iterating over an absolute path yields "/" first, which is not counted. "/tmp/x" has three
    // elements and thus 2 components; the loop then adds 251 to reach 253, and with Computer and
    // "/" the depth is 255.
    const int components = static_cast<int>(std::distance(root.begin(), root.end())) - 1;
    for (int i = components; i < 253; ++i)
        deep /= "c";
    fs::create_directories(deep);
    const ShellPath at255 = ShellPath::fromParsingName(text(deep));
    ASSERT_TRUE(at255.isValid());
    EXPECT_EQ(kelm::getDepth(at255), 255);
    std::vector<ShellPath> crumbs;
    kelm::getBreadCrumbsReversed(at255, crumbs);
    EXPECT_EQ(crumbs.size(), 255u);

    // One level more makes 256. The path still parses and is valid, because the limit belongs to
    // the walks up to the root and not to the path.
    fs::create_directory(deep / "c");
    const ShellPath at256 = ShellPath::fromParsingName(text(deep / "c"));
    ASSERT_TRUE(at256.isValid());
    const struct {
        const wchar_t* operation;
        std::function<void()> walk;
    } walks[] = {
        {L"ShellPath::getDepth", [&] { kelm::getDepth(at256); }},
        {L"ShellPath::getBreadCrumbsReversed", [&] { kelm::getBreadCrumbsReversed(at256, crumbs); }},
        {L"ShellPath::getDisplayPathAddressBar", [&] { kelm::getDisplayPathAddressBar(at256); }},
    };
    // ADD_FAILURE does not leave the test, so a walk that fails to throw does not keep the others
    // from being tried.
    for (const auto& w : walks) {
        try {
            w.walk();
            ADD_FAILURE() << kelm::String(w.operation).toUtf8();
        } catch (const kelm::ShellException& e) {
            EXPECT_EQ(e.message(), w.operation);
        }
    }
}

TEST(WildcardListMatching, PatternsOfTheFileLists)
{
    // Case is ignored, "?" takes exactly one character, and empty patterns are dropped, so ";;;"
    // does not even match an empty name. A leading blank belongs to its pattern. In "a*b*c"
    // against "aXbYbc" the stars can take "X" and "Yb".
    const struct {
        const wchar_t* patterns;
        const wchar_t* name;
        bool want;
    } cases[] = {
        {L"*.ksm;*.lnk", L"A.KSM", true},    {L"*.ksm;*.lnk", L"a.ksm.bak", false},
        {L"*.ksm;*.lnk", L"x.lnk", true},    {L";;;", L"", false},
        {L";;;", L"a", false},               {L"a?b", L"ab", false},
        {L"a?b", L"axb", true},              {L"*", L"", true},
        {L" *.ksm", L"a.ksm", false},        {L"a*b*c", L"aXbYbc", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::WildcardList(c.patterns).matchesAny(c.name), c.want)
            << kelm::String(c.patterns).toUtf8() << " / " << kelm::String(c.name).toUtf8();
    EXPECT_TRUE(kelm::WildcardList(L";;;").empty());
    EXPECT_FALSE(kelm::WildcardMatch(L"a?b", L"ab"));
}

} // namespace
