// The folder tree grid over a fixture machine: reaching a path as folders load, the path
// signals, drops that must be refused, dragging out and the width of its column.
#include "filebrowser_filetreegrid.h"
#include "filebrowser_shellpath.h"

#include "console/shellfixture.h"
#include "gui/test_recordingdrags.h"

#include "testsupport_eventloop.h"
#include "testsupport_showscreenshot.h"

#include <gtest/gtest.h>

#include <wx/dataobj.h>
#include <wx/frame.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelm::ModelIndex;
using kelm::ShellPath;
using kelm::String;
using kelm::gui::wx::FileTreeGrid;
using Node = kelm::FileTreeModel::Node;

using RecordingTreeGrid = RecordingDrags<FileTreeGrid>;

// Hosts the grid in a real, shown frame, because row visibility, column width and the screenshot
// depend on actual window sizes. The grid type records drags instead of starting them, and two
// slots log each path signal so that tests can compare what was announced with what was selected.
class FileTreeGridTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, L"Folders", wxPoint(160, 120), wxSize(320, 420));
        grid = new RecordingTreeGrid(frame);
        frame->Show();
        grid->SetSize(frame->GetClientSize());
        // Stored as a file-system path, which lets this log be compared directly with the one of
        // the text signal below.
        grid->pathChanged.connect([this](const ShellPath& path) { paths.push_back(path.getFileSystemPath()); });
        grid->fileSystemPathChanged.connect([this](const String& path) { fileSystemPaths.push_back(path); });
        testsupport::runPendingEvents();
    }

    void TearDown() override
    {
        grid->Destroy();   // a child goes at once, before the slots' owner
        frame->Destroy();
        // A frame's Destroy only queues its deletion; this pass lets it happen before the base
        // fixture takes its machine down.
        testsupport::runPendingEvents();
        ShellFixture::TearDown();
    }

    kelm::FileTreeModel& model() { return grid->fileTreeModel(); }

    // The grid's view row showing the folder; -1 when the tree does not show it.
    int rowOf(const fs::path& folder)
    {
        const String wanted = text(folder);
        for (int row = 0; row < grid->rowAxis().count(); ++row) {
            // Rows are counted in the grid's view, while pathOf understands indexes of the tree
            // model, hence the mapping in between. Folders below a collapsed parent have no view
            // row and give -1.
            if (model().pathOf(grid->mapToRoot(grid->indexOf(row, 0))).getFileSystemPath() == wanted)
                return row;
        }
        return -1;
    }

    String selectedPath()
    {
        // This selection is already in the tree model's own indexes and needs no mapping, unlike
        // the view rows in rowOf.
        const kelm::ModelSelection& chosen = grid->rootSelection();
        return chosen.isEmpty() ? String() : model().pathOf(chosen.at(0)).getFileSystemPath();
    }

    bool expanded(const fs::path& folder)
    {
        // For a folder not loaded yet, findNode answers with the deepest loaded folder above it.
        // The result therefore speaks for the folder itself only once the tree has reached it.
        const Node* node = model().findNode(ShellPath::fromPath(text(folder)));
        return node != nullptr && grid->isRootExpanded(model().indexOf(const_cast<Node*>(node)));
    }

    // Reaches the folder as a caller would and waits until the grid stops walking.
    void reach(const fs::path& folder, bool expand)
    {
        grid->setPath(ShellPath::fromPath(text(folder)), expand);
        ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return !grid->isPending(); }));
        testsupport::runPendingEvents();
    }

    // Plays a file drop without a mouse. The target comes from the indicator set beforehand, and
    // the coordinates passed are just 0, 0. An empty path stands for the space below the last row
    // and leaves the indicator invalid. Returns whether the grid took the drop.
    bool drop(const fs::path& onto, const std::vector<fs::path>& files)
    {
        const int row = onto.empty() ? -1 : rowOf(onto);
        if (!onto.empty()) {
            EXPECT_GE(row, 0) << onto;
        }
        grid->setDropTargetIndicator(row >= 0 ? grid->indexOf(row, 0) : ModelIndex::invalid());
        wxArrayString names;
        for (const fs::path& file : files)
            names.Add(wxString::FromUTF8(file.string()));
        return grid->dropTarget()->OnDropFiles(0, 0, names);
    }

    wxFrame* frame = nullptr;
    RecordingTreeGrid* grid = nullptr;
    std::vector<String> paths;
    std::vector<String> fileSystemPaths;
    std::vector<String> steps;   // outlives the grid's last signals
};

TEST_F(FileTreeGridTest, ADeepPathIsReachedOneLevelPerLoadWithoutInput)
{
    fs::create_directories(home / "a" / "b" / "c" / "d");
    // Connected before setPath so that the log holds each selection on the way down, not just the
    // final one.
    grid->rootSelectionChanged.connect([&](const kelm::ModelSelection&) { steps.push_back(selectedPath()); });

    grid->setPath(ShellPath::fromPath(text(home / "a" / "b" / "c")), false);
    // setPath returns with the walk still ahead, but both path signals have already fired once
    // with the final target.
    EXPECT_TRUE(grid->isPending());
    EXPECT_EQ(paths, std::vector<String>{text(home / "a" / "b" / "c")});
    EXPECT_EQ(fileSystemPaths, paths);
    ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return !grid->isPending(); }));

    EXPECT_EQ(selectedPath(), text(home / "a" / "b" / "c"));
    // Every folder on the way was selected once, each one level below the one before.
    const std::vector<String> fromHome(std::find(steps.begin(), steps.end(), text(home)), steps.end());
    EXPECT_EQ(fromHome, (std::vector<String>{text(home), text(home / "a"), text(home / "a" / "b"),
                                              text(home / "a" / "b" / "c")}));
    // Each parent had to be opened for its child to get a row; the target has no child to show and
    // stays closed.
    for (const fs::path& folder : {home, home / "a", home / "a" / "b"})
        EXPECT_TRUE(expanded(folder)) << folder;
    EXPECT_FALSE(expanded(home / "a" / "b" / "c")) << "the target itself is expanded only when asked";
    EXPECT_EQ(paths.size(), 1u) << "the grid's own selections are no user choice";

    // Asking again for the folder already selected, now with expanding, must still open it.
    reach(home / "a" / "b" / "c", true);
    EXPECT_TRUE(expanded(home / "a" / "b" / "c"));
}

// A folder reached below many others is scrolled into a tree too short to show them all.
TEST_F(FileTreeGridTest, AReachedFolderIsScrolledIntoView)
{
    fs::path deep = home;
    for (const char* level : {"a", "b", "c", "d", "e", "f"}) {
        for (int sibling = 0; sibling < 8; ++sibling)
            fs::create_directories(deep / (std::string(level) + std::to_string(sibling)));
        // Goes on into the last of the eight siblings, so the seven others lie above it on each
        // level. The path ends at a7/b7/c7/d7/e7/f7, with 48 created folders in the opened tree.
        deep /= std::string(level) + "7";
    }
    // Shrunk before the walk, so that bringing the row into view is the walk's own work and not a
    // result of resizing.
    grid->SetSize(wxSize(300, 120));
    reach(deep, false);
    const int row = rowOf(deep);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(grid->isCellVisible(row, 0)) << "row " << row << " of " << grid->rowAxis().count();
}

TEST_F(FileTreeGridTest, OnlyAUserChoiceOfAnotherFolderEmits)
{
    fs::create_directories(home / "a");
    fs::create_directories(home / "b");
    reach(home / "a", false);
    // Reaching the folder announced it too; the logs start empty for the choices below.
    paths.clear();
    fileSystemPaths.clear();

    grid->onSelectionChanged();   // the current folder chosen again
    EXPECT_TRUE(paths.empty());

    const int row = rowOf(home / "b");
    ASSERT_GE(row, 0);
    // A selection set from outside the walk counts as a choice by the user and is announced,
    // unlike those the grid makes while walking.
    grid->setSelection(kelm::ModelSelection(grid->indexOf(row, 0)));
    EXPECT_EQ(paths, std::vector<String>{text(home / "b")});
    EXPECT_EQ(fileSystemPaths, std::vector<String>{text(home / "b")});
    EXPECT_EQ(grid->currentPath().getFileSystemPath(), text(home / "b"));

    paths.clear();
    grid->goUp();
    EXPECT_EQ(grid->currentPath().getFileSystemPath(), text(home));
    EXPECT_FALSE(paths.empty());
    // Going up may announce the parent more than once, so the test asks for at least one signal
    // and checks that each names the parent.
    for (const String& path : paths)
        EXPECT_EQ(path, text(home));
}

TEST_F(FileTreeGridTest, DropsKeepFoldersOutOfThemselves)
{
    fs::create_directories(home / "src" / "sub");
    fs::create_directories(home / "dst");
    write(home / "src" / "f.txt", "data");
    // Both walks are needed for rowOf to find the targets: reaching sub opens src, and reaching
    // dst makes sure its row is there.
    reach(home / "src" / "sub", false);
    reach(home / "dst", false);

    struct Case
    {
        const char* what;
        fs::path onto;
        std::vector<fs::path> files;
        bool accepted;
    } cases[] = {
        {"a folder onto itself", home / "src", {home / "src"}, false},
        {"a folder onto its subfolder", home / "src" / "sub", {home / "src"}, false},
        {"a file onto its own folder", home / "src", {home / "src" / "f.txt"}, false},
        {"below the last row", fs::path(), {home / "src" / "f.txt"}, false},
        {"a file onto another folder", home / "dst", {home / "src" / "f.txt"}, true},
    };
    // The cases share one tree and one disk. The accepted drop stands last because it is the one
    // that changes the folders.
    for (const Case& c : cases) {
        EXPECT_EQ(drop(c.onto, c.files), c.accepted) << c.what;
        EXPECT_FALSE(grid->dropTargetIndex().isValid()) << c.what << ": the highlight goes with the drop";
    }
    EXPECT_TRUE(fs::exists(home / "dst" / "f.txt"));
    EXPECT_FALSE(fs::exists(home / "src" / "sub" / "src"));
    // The two entries are sub and f.txt: the accepted drop copied the file to dst and left the
    // original in place.
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "src"), fs::directory_iterator()), 2) << "nothing copied into src";
}

TEST_F(FileTreeGridTest, OnlyFoldersWithAFileSystemPathDragOut)
{
    fs::create_directories(home / "a");
    reach(home / "a", false);
    kelm::gui::wx::GridCellEvent event;

    // The top row stands for a place without a file-system path, so there is nothing to hand to
    // another program and no drag begins.
    grid->setSelection(kelm::ModelSelection(grid->indexOf(0, 0)));   // "Places"
    grid->emitDragStarted(event);
    EXPECT_EQ(grid->drags, 0);

    grid->setSelection(kelm::ModelSelection(grid->indexOf(rowOf(home / "a"), 0)));
    grid->emitDragStarted(event);
    EXPECT_EQ(grid->drags, 1);
    EXPECT_EQ(grid->dragged, std::vector<String>{text(home / "a")});
}

TEST_F(FileTreeGridTest, TheColumnFillsTheViewAndGrowsForDeepRows)
{
    fs::create_directories(home / "a");
    reach(home / "a", false);
    const int client = grid->GetClientSize().GetWidth();
    EXPECT_GE(grid->colAxis().size(0), client);

    // Sixty wide letters, indented below several levels, need more room than the 320 pixel frame
    // has.
    const std::string longName(60, 'w');
    fs::create_directories(home / "a" / longName);
    // The folder was made after its parent had been read, so the tree must look at the disk again
    // before the walk can find it.
    grid->refresh();
    reach(home / "a" / longName, false);
    EXPECT_GT(grid->colAxis().size(0), client);

    // Now the view is wider than the longest row needs, so the view's width and not the text has
    // to set the column's.
    grid->SetSize(wxSize(2000, grid->GetSize().GetHeight()));
    testsupport::runPendingEvents();
    EXPECT_GE(grid->colAxis().size(0), grid->GetClientSize().GetWidth()) << "never narrower than the view";
}

TEST_F(FileTreeGridTest, ScreenshotOfThreeLevelsOpen)
{
    for (const char* name : {"Projects/Dashboard/Gauges", "Projects/Dashboard/Screens", "Projects/Archive", "Notes"})
        fs::create_directories(home / name);
    reach(home / "Projects" / "Dashboard", true);
    // The fixture lies deep below the root: show its rows, from the left edge.
    grid->ensureSelectionVisible(grid->selection());
    int x = 0;
    int y = 0;
    // Read after the selection was made visible, as that call moves the offset. The view then goes
    // down by four times the height of row 0, and x is set to 0: at y = 300 with rows of 20 pixels
    // it would end at 380.
    grid->scrollOffset(&x, &y);
    grid->scrollToPoint(wxPoint(0, y + 4 * grid->rowAxis().size(0)));
    EXPECT_FALSE(testsupport::showAndSaveScreenshot(frame, "filetreegrid").empty());
}

} // namespace
