// The folder tree over a fixture machine: lazy loading one folder per event-loop pass, the
// walk that drops useless expanders, refresh and finding paths.
#include "filebrowser_filetreemodel.h"
#include "filebrowser_shellpath.h"

#include "console/shellfixture.h"

#include "system/kelm_clock.h"
#include "system/kelm_mounttable.h"

#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelm::FileTreeModel;
using Node = FileTreeModel::Node;

// Children load from posted events, so a test asks, runs the event loop and then looks. The
// helpers wrap that: load() for one folder, homeNode() for the way to the home folder, and
// finishWalk() for the background walk that removes expanders from folders without subfolders.
class FileTreeModelTest : public ShellFixture
{
protected:
    kelm::ModelIndex indexOf(Node* node) const { return model->indexOf(node); }

    // The child whose folder is the path; null when the tree does not hold it.
    Node* childAt(Node* parent, const fs::path& path) const
    {
        // Searches direct children only, and those only once loaded; a folder on disk whose parent
        // is unread gives null.
        for (const Node::Ptr& child : parent->children()) {
            if (child->value().node.getFileSystemPath() == text(path))
                return child.get();
        }
        return nullptr;
    }

    // Finds entries by shown name, which also serves those a test has no path for, such as
    // Computer.
    Node* childNamed(Node* parent, const wchar_t* name) const
    {
        for (const Node::Ptr& child : parent->children()) {
            if (child->value().name == name)
                return child.get();
        }
        return nullptr;
    }

    // Asks for the node's children and lets the posted load run.
    void load(Node* node)
    {
        // The count itself is not wanted: asking an unread folder for its rows is what posts the
        // load. The wait then ends when the node says its children are known.
        model->rowCount(indexOf(node));
        ASSERT_TRUE(testsupport::runEventLoopUntil([node] { return node->value().childrenKnown; }));
    }

    Node* homeNode()
    {
        // Home is a child of the top node, so that one has to be loaded first. A missing home is
        // reported but null is still returned.
        load(model->desktopNode());
        Node* found = childAt(model->desktopNode(), home);
        EXPECT_NE(found, nullptr);
        return found;
    }

    void finishWalk()
    {
        // Checks of hasChildren need this wait, since the walk takes expanders away in slices
        // between other events.
        ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return !model->walkRunning(); }));
    }

    // Made together with the fixture object, before SetUp has run. The folders are read later,
    // when a test asks for rows and lets events run.
    std::unique_ptr<FileTreeModel> model = std::make_unique<FileTreeModel>(nullptr);
};

TEST_F(FileTreeModelTest, TheRootArrivesAfterOneEventLoopPass)
{
    EXPECT_EQ(model->rowCount(kelm::ModelIndex::invalid()), 1);
    const kelm::ModelIndex top = model->index(0, 0, kelm::ModelIndex::invalid());
    EXPECT_EQ(model->nodeOf(top), model->desktopNode());
    EXPECT_EQ(model->displayText(top, kelm::ValueRole::DisplayText), L"Places");
    // An unread folder claims to have children, which gives it an expander, while its row count is
    // still 0. That count also posts the load which the next event pass carries out.
    EXPECT_TRUE(model->hasChildren(top));
    EXPECT_EQ(model->rowCount(top), 0);
    testsupport::runPendingEvents();
    EXPECT_GT(model->rowCount(top), 0);
    EXPECT_NE(childAt(model->desktopNode(), home), nullptr);
    EXPECT_NE(childNamed(model->desktopNode(), L"Computer"), nullptr);
}

TEST_F(FileTreeModelTest, FoldersAskedForQuicklyLoadTheLastFirst)
{
    for (const char* name : {"x", "y", "z"})
        fs::create_directories(home / name / "inner");
    write(home / "file.txt");
    Node* h = homeNode();
    load(h);
    // Files never become rows.
    EXPECT_EQ(childNamed(h, L"file.txt"), nullptr);
    std::vector<std::wstring> loaded;
    // Connected after home was loaded, so the log holds just the three folders asked for below.
    model->rowsInserted.connect([&](const kelm::ModelIndex& parent, int, int) {
        if (const Node* node = model->nodeOf(parent))
            loaded.push_back(std::wstring(node->value().name.c_str()));
    });
    // Three requests go in before any event runs: each answers 0 and they wait together. The one
    // asked for last is served first, as the folder opened last is the one being looked at.
    for (const wchar_t* name : {L"x", L"y", L"z"})
        EXPECT_EQ(model->rowCount(indexOf(childNamed(h, name))), 0);
    testsupport::runPendingEvents();
    EXPECT_EQ(loaded, (std::vector<std::wstring>{L"z", L"y", L"x"}));
}

TEST_F(FileTreeModelTest, TheWalkDropsExpandersOnlyOnFixedDisks)
{
    fs::create_directories(home / "filesonly");
    write(home / "filesonly" / "a.txt");
    fs::create_directories(home / "withfolder" / "sub");
    fs::create_directories(usb / "filesonly");
    write(usb / "filesonly" / "b.txt");
    // Makes one device removable and leaves the rest fixed. The folders under usb are the ones
    // expected to keep their expanders.
    kelm::shellEnvironment().isRemovable = [](const std::string& device) { return device == "/dev/sdb1"; };

    Node* h = homeNode();
    load(h);
    Node* computer = childNamed(model->desktopNode(), L"Computer");
    ASSERT_NE(computer, nullptr);
    load(computer);
    Node* stick = childAt(computer, usb);
    ASSERT_NE(stick, nullptr);
    // The stick's folders become nodes here, before the walk is waited for, so that it has the
    // chance to pass over them.
    load(stick);
    finishWalk();

    Node* fixedFiles = childNamed(h, L"filesonly");
    Node* removableFiles = childNamed(stick, L"filesonly");
    ASSERT_NE(fixedFiles, nullptr);
    ASSERT_NE(removableFiles, nullptr);
    // The folder holds a.txt, but files give no rows in this tree, so its expander would open
    // nothing. Its twin on the stick has the same content and keeps the expander.
    EXPECT_FALSE(model->hasChildren(indexOf(fixedFiles)));
    EXPECT_TRUE(model->hasChildren(indexOf(childNamed(h, L"withfolder"))));
    EXPECT_TRUE(model->hasChildren(indexOf(removableFiles)));
    // Still unread: the walk never opened it.
    EXPECT_FALSE(removableFiles->value().childrenKnown);
}

TEST_F(FileTreeModelTest, RefreshRemovesAppendsAndKeepsLoadedChildren)
{
    fs::create_directories(home / "a");
    fs::create_directories(home / "gone");
    fs::create_directories(home / "keep" / "inner");
    Node* h = homeNode();
    load(h);
    Node* keep = childNamed(h, L"keep");
    ASSERT_NE(keep, nullptr);
    load(keep);
    ASSERT_EQ(keep->childCount(), 1);
    // Kept as a pointer to show later that refresh left this very node in place and did not build
    // an equal one.
    Node* inner = keep->child(0);

    fs::remove(home / "gone");
    fs::create_directories(home / "b");   // sorts before keep, still appended
    int removed = 0;
    model->rowsRemoved.connect([&](const kelm::ModelIndex&, int, int) { ++removed; });
    // No event pass follows: the removed and added rows must be in the tree when refresh returns.
    model->refresh();

    std::vector<std::wstring> names;
    for (const Node::Ptr& child : h->children())
        names.push_back(std::wstring(child->value().name.c_str()));
    // The fixture's user folders come in the namespace's order; the new one comes last.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"Documents", L"keep", L"Music", L"b"}));
    // One signal for "gone" alone; a refresh that emptied and refilled the folder would report
    // more rows removed.
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(childNamed(h, L"keep"), keep);
    ASSERT_EQ(keep->childCount(), 1);
    EXPECT_EQ(keep->child(0), inner);
}

TEST_F(FileTreeModelTest, FindNodeStopsAtTheDeepestLoadedFolder)
{
    fs::create_directories(home / "a" / "b" / "c");
    const kelm::ShellPath homePath = kelm::ShellPath::fromPath(text(home));
    // With nothing loaded, the top node is the deepest one known on the way to home.
    EXPECT_EQ(model->findNode(homePath), model->desktopNode());   // nothing loaded yet
    Node* h = homeNode();
    // The path is put together from the home node and the text, so it reaches c although a and b
    // are not in the tree yet. Each load below then moves the answer one level further: home, a,
    // b.
    const kelm::ShellPath deep = kelm::ShellPath::fromNode(h->value().node).getChild(L"a/b/c");
    ASSERT_TRUE(deep.isValid());
    EXPECT_EQ(model->findNode(deep), h);
    load(h);
    Node* a = childNamed(h, L"a");
    EXPECT_EQ(model->findNode(deep), a);
    load(a);
    EXPECT_EQ(model->findNode(deep), childNamed(a, L"b"));
    EXPECT_EQ(model->findNode(kelm::ShellPath::fromNode(h->value().node)), h);
    // The top node's own path gives null, as does an invalid one, although the top node is the
    // answer for paths below it. Callers must expect null.
    EXPECT_EQ(model->findNode(kelm::ShellPath::fromNode(model->desktopNode()->value().node)), nullptr);
    EXPECT_EQ(model->findNode(kelm::ShellPath()), nullptr);
}

// A model closed with its load, reset and walk still posted leaves nothing to run.
TEST_F(FileTreeModelTest, AClosedModelLeavesNothingPosted)
{
    fs::create_directories(home / "x" / "inner");
    model = std::make_unique<FileTreeModel>(nullptr);
    const kelm::ModelIndex top = model->index(0, 0, kelm::ModelIndex::invalid());
    model->rowCount(top);
    testsupport::runPendingEvents();
    // Posts a load for home, and the refresh adds its own work; the model then goes before any of
    // it has run.
    model->rowCount(indexOf(childAt(model->desktopNode(), home)));
    model->refresh();
    model.reset();
    testsupport::runPendingEvents();
    model = std::make_unique<FileTreeModel>(nullptr);
    // A new model has to load normally after the events of the closed one have been run.
    load(model->desktopNode());
    EXPECT_NE(childAt(model->desktopNode(), home), nullptr);
}

TEST_F(FileTreeModelTest, VanishedAndLoopingFoldersAreAbsorbed)
{
    fs::create_directories(home / "vanishing" / "sub");
    // The link leads to itself and can't be resolved to a folder, so it gets no row.
    fs::create_directory_symlink(home / "loop", home / "loop");   // a link to itself
    // Points back to home, so its subfolders go round without end. The test passes finishWalk only
    // if the walk still comes to an end.
    fs::create_directory_symlink(home, home / "up");             // a cycle through a real folder
    Node* h = homeNode();
    load(h);
    EXPECT_EQ(childNamed(h, L"loop"), nullptr);
    Node* vanishing = childNamed(h, L"vanishing");
    ASSERT_NE(vanishing, nullptr);
    fs::remove_all(home / "vanishing");
    // Called directly, so the load meets the deleted folder at once. A failed read leaves the
    // folder unread with its expander, which allows a later attempt, and the walk must not take
    // that as proof of an empty folder.
    model->loadChildren(*vanishing);
    EXPECT_FALSE(vanishing->value().childrenKnown);
    EXPECT_TRUE(model->hasChildren(indexOf(vanishing)));
    finishWalk();
    EXPECT_TRUE(model->hasChildren(indexOf(vanishing)));
}

} // namespace

// A steady clock that only moves when told; every reset of a clock over it is counted, which
// marks where one slice of the walk starts.
class SteppedClock : public kelm::ClockSource
{
public:
    // Derived from the same microseconds as the counter, so both readings agree: 2,100 µs reads as
    // 2 ms.
    std::uint32_t timerMilliseconds() override { return static_cast<std::uint32_t>(micros / 1000); }
    std::uint64_t counter() override { return micros; }
    // One million counts a second makes one count a microsecond, so micros serves as the counter
    // unchanged.
    std::int64_t counterFrequency() override { return 1'000'000; }
    std::uint32_t localTimeOfDayMilliseconds() override
    {
        // Counted here because resetting a clock reads the time of day. The returned time doesn't
        // matter to the test.
        ++resets;
        return 0;
    }

    std::uint64_t micros = 0;
    int resets = 0;
};

TEST_F(FileTreeModelTest, TheWalkStopsEachSliceAtItsNodeOrTimeLimit)
{
    // Folders that keep their expander: the walk asks about each of them on every pass.
    for (int i = 0; i < 100; ++i)
        fs::create_directories(home / ("f" + std::to_string(100 + i)) / "sub");
    struct Case
    {
        std::uint64_t microsPerNode;
        std::size_t perSlice;   // what a slice wholly inside the folders holds
    } cases[] = {
        {0, FileTreeModel::WalkSliceNodes},
        {300, 7},     // 7 × 300 µs is the first reading past 2,000 µs
        {2000, 2},    // exactly 2,000 µs is not past the limit
        {5000, 1},
    };
    for (const Case& c : cases) {
        SteppedClock clock;
        model = std::make_unique<FileTreeModel>(nullptr, clock);
        std::vector<int> sliceOfQuery;
        bool recording = false;
        // Stands in for the drive check the walk makes for each folder. It notes the slice the
        // question falls in and then moves the clock on, as if the folder had taken that long. At
        // 300 µs the clock reads 1,800 after six folders, which is within the limit, and 2,100
        // after the seventh.
        model->setDriveTypeQuery([&](const kelm::String&) {
            if (recording) {
                sliceOfQuery.push_back(clock.resets);
                clock.micros += c.microsPerNode;
            }
            return kelm::DriveType::Fixed;
        });
        // The first walk runs unrecorded, as loads are mixed into it. The refresh below starts a
        // second one over folders that are all known.
        load(homeNode());
        finishWalk();

        recording = true;
        model->refresh();
        finishWalk();
        recording = false;

        std::map<int, std::size_t> perSlice;
        for (const int slice : sliceOfQuery)
            ++perSlice[slice];
        // The first and last slice may be partly filled, so at least three are needed for one to
        // lie wholly inside the folders.
        ASSERT_GE(perSlice.size(), 3u) << c.microsPerNode;
        std::size_t full = 0;
        for (const auto& [slice, count] : perSlice) {
            EXPECT_LE(count, c.perSlice) << c.microsPerNode << " us, slice " << slice;
            // Counts the slices that used their whole allowance. In the 7 case, 100 questions
            // starting on a fresh slice would fill 14 and leave one of 2, and 14 + 2 is enough for
            // 15 slices.
            full += count == c.perSlice ? 1 : 0;
        }
        // All but the slices at the ends of the folders are full.
        EXPECT_GE(full + 2, perSlice.size()) << c.microsPerNode;
        EXPECT_GE(sliceOfQuery.size(), 100u) << "every folder was asked about";
    }
}
