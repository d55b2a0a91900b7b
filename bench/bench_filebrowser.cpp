// The file browser's views over a generated folder of 10 000 files and one of 10 000
// subfolders: the worker's listing, the GUI thread's share of a listing (posting, copying the
// results out, one screen of texts, sorting by name) and one tree enumeration. Needs a display
// for the icon theme (the bench target runs on a virtual one).

#include "filebrowser_filelistmodel.h"
#include "filebrowser_filelistthread.h"
#include "filebrowser_filetreemodel.h"
#include "filebrowser_shellnamespace.h"
#include "filebrowser_shellnode.h"

#include "bench_toolkit.h"
#include "model/kelm_modelproxysort.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;
using kelm::String;

// Times listing, sorting and text making against a folder tree generated once and shared through
// folders(). Listings go to a FileListThread, and the benchmarks that need the answer run posted
// work until the done callback has recorded the id of their request. ListedModel goes through that
// wait in its constructor, so its users measure only what follows a finished listing. The tree
// benchmark instead walks down from the desktop node and times just the last level.
constexpr int EntryCount = 10000;
constexpr int ScreenRows = 40;

// The generated folders, made once per run under a temporary home the namespace is told of.
struct Folders
{
    fs::path root, files, folders;

    Folders()
    {
        // mkdtemp writes the chosen name over the X characters in place, so the pattern has to be
        // a writable string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "bench-filebrowser-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        files = root / "files";
        folders = root / "folders";
        fs::create_directories(files);
        fs::create_directories(folders);
        for (int i = 0; i < EntryCount; ++i) {
            // Every third index gets .ksm, which makes 3 334 of the 10 000 files (0, 3, … 9 999).
            // The temporary stream closes at the end of the statement, so no handles pile up over
            // the loop.
            std::ofstream(files / ("file " + std::to_string(i) + (i % 3 == 0 ? ".ksm" : ".txt"))) << i;
            fs::create_directory(folders / ("folder " + std::to_string(i)));
        }
        // The hooks answer with one root mount and with the generated root for every user folder,
        // whatever the machine has. The lambdas hold their own copy of home and so do not depend
        // on this object's lifetime.
        kelm::ShellEnvironment& env = kelm::shellEnvironment();
        env.mountTable = [] { return std::string("/dev/sda1 / ext4 rw 0 0\n"); };
        const String home = String::fromUtf8(root.string());
        env.homeFolder = [home] { return home; };
        env.userFolder = [home](const char*, const wchar_t*) { return home; };
    }
    ~Folders()
    {
        // The error_code overload reports a failed removal instead of throwing; an exception
        // leaving this destructor would end the process.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Folders& folders()
{
    // Built at the first call, which then takes the whole cost of creating 20 000 entries; callers
    // make that first call outside their timed part.
    static Folders instance;
    return instance;
}

using benchsupport::runPostedUntil;

kelm::gui::wx::FileListRequest requestFor(const fs::path& folder)
{
    kelm::gui::wx::FileListRequest request;
    request.folder = kelm::idListForPathBytes(folder.string());
    return request;
}

void BM_FileListWorkerListing(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    // Argument 0 lists the files, 1 the subfolders. Fetching the path here keeps the generation of
    // the folders out of the loop.
    const fs::path folder = state.range(0) == 0 ? folders().files : folders().folders;
    kelm::gui::wx::FileListThread thread;
    int last = -1;
    thread.done.connect([&](int id) { last = id; });
    thread.start();
    for (auto _ : state) {
        const int id = thread.postRequest(requestFor(folder));
        // Waiting for this very id ties each iteration to its own request, not to the completion
        // of an earlier one.
        runPostedUntil([&] { return last == id; });
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_FileListWorkerListing)->Arg(0)->Arg(1)->ArgName("subfolders")->Unit(benchmark::kMillisecond);

void BM_FileListPostRequest(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    kelm::gui::wx::FileListThread thread;   // not started: only the GUI thread's part
    // Built once before the loop, so that the path conversion is not counted as posting.
    const kelm::gui::wx::FileListRequest request = requestFor(folders().files);
    for (auto _ : state)
        benchmark::DoNotOptimize(thread.postRequest(request));
}
BENCHMARK(BM_FileListPostRequest);

// One model listed once; the GUI thread's share measured on it.
class ListedModel
{
public:
    ListedModel() : model(nullptr)
    {
        model.setColumns({0, 1, 2, 3});
        int last = -1;
        // Connected before setFolder starts the listing, so that its completion cannot be missed.
        model.thread().done.connect([&last](int id) { last = id; });
        model.setFolder(kelm::ShellPath::fromPath(String::fromUtf8(folders().files.string())));
        runPostedUntil([&] { return last == model.requestId(); });
        // The callback refers to the local variable last, which ends with this constructor; a
        // later listing would otherwise write through a dangling reference.
        model.thread().done.disconnectAll();
    }
    kelm::gui::wx::FileListModel model;
};

void BM_FileListTakeResults(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    ListedModel listed;
    std::vector<kelm::FileListItem> items;
    for (auto _ : state) {
        listed.model.thread().takeResults(listed.model.requestId(), items);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_FileListTakeResults)->Unit(benchmark::kMillisecond);

void BM_FileListScreenOfTexts(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh listing: the texts of a row are made on first use.
        auto listed = std::make_unique<ListedModel>();
        state.ResumeTiming();
        kelm::gui::wx::FileListModel& model = listed->model;
        for (int row = 0; row < ScreenRows; ++row) {
            for (int column = 0; column < 4; ++column)
                benchmark::DoNotOptimize(
                    model.displayText(model.index(row, column, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText));
            benchmark::DoNotOptimize(model.iconAt(row));
        }
        state.PauseTiming();
        // Destroying a model of 10 000 rows is kept out of the measurement. The timer has to run
        // again before the iteration ends, because the next one begins by pausing it.
        listed.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FileListScreenOfTexts)->Unit(benchmark::kMicrosecond);

void BM_FileListSortByName(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    ListedModel listed;
    kelm::ModelProxySort proxy;
    proxy.setSourceModel(&listed.model);
    bool ascending = true;
    for (auto _ : state) {
        proxy.setSort(0, ascending ? kelm::ModelSortMode::Ascending : kelm::ModelSortMode::Descending);
        // The proxy sorts at the first question after the change: the grid's first row.
        benchmark::DoNotOptimize(proxy.mapToSource(proxy.index(0, 0, kelm::ModelIndex::invalid())));
        // Alternating the direction makes each setSort a real change of order; repeating the same
        // one could leave the proxy with nothing to sort.
        ascending = !ascending;
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_FileListSortByName)->Unit(benchmark::kMillisecond);

void BM_FileTreeEnumerateSubfolders(benchmark::State& state)
{
    if (!benchsupport::toolkitReadyOrSkip(state))
        return;
    using Node = kelm::FileTreeModel::Node;
    for (auto _ : state) {
        state.PauseTiming();
        // A new model per iteration has none of the generated folder's children loaded yet. The
        // walk from the desktop to the home place and on to "folders" runs with the timer paused.
        kelm::FileTreeModel model(nullptr);
        model.loadChildren(*model.desktopNode());
        Node* home = nullptr;
        for (const Node::Ptr& child : model.desktopNode()->children())
            if (child->value().node.getFileSystemPathBytes() == folders().root.string())
                home = child.get();
        if (home == nullptr) {
            state.SkipWithError("no home place");
            return;
        }
        model.loadChildren(*home);
        Node* many = nullptr;
        for (const Node::Ptr& child : home->children())
            if (child->value().name == L"folders")
                many = child.get();
        if (many == nullptr) {
            state.SkipWithError("no generated folder");
            return;
        }
        state.ResumeTiming();
        model.loadChildren(*many);
        benchmark::DoNotOptimize(many->childCount());
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BM_FileTreeEnumerateSubfolders)->Unit(benchmark::kMillisecond);

} // namespace
