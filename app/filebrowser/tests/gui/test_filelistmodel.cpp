// The file list's rows over fixture folders: listings by request, sort values through the
// sort proxy, size texts, kept rows when a folder cannot be listed, icons cached by
// extension and renames.
#include "filebrowser_filelistmodel.h"
#include "filebrowser_shellpath.h"

#include "console/shellfixture.h"

#include "model/kelm_modelproxysort.h"
#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelm::gui::wx::FileListModel;
namespace Column = kelm::gui::wx::FileListColumn;

// Listing runs on the model's own worker, so a test can't read rows straight after asking for a
// folder. The fixture collects the ids the worker reports as done, and the helpers compare them
// with the model's current request id before rows are looked at.
class FileListModelTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        model = std::make_unique<FileListModel>(nullptr);
        // The connection belongs to this one model: a test that replaces the model has to connect
        // doneIds again, or waitForListing would never see the new model's ids.
        model->thread().done.connect([this](int id) { doneIds.push_back(id); });
    }

    // The model's worker reads the fixture's machine: it ends before that is put back.
    void TearDown() override
    {
        model.reset();
        ShellFixture::TearDown();
    }

    // Waits for the model's latest request to come back; a change the folder watcher
    // reports meanwhile makes a newer one.
    void waitForListing()
    {
        // The request id is read afresh on each check, so a newer request moves the goal and the
        // wait goes on for that one. Ids are kept after use: when the latest request has already
        // come back, the wait ends at once. A timeout fails the test but returns from this helper
        // alone.
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] {
            return std::find(doneIds.begin(), doneIds.end(), model->requestId()) != doneIds.end();
        }));
    }

    void show(const fs::path& folder)
    {
        model->setFolder(kelm::ShellPath::fromPath(text(folder)));
        waitForListing();
    }

    // Takes the base model type, so the same helper reads the list directly or through the sort
    // proxy, in whichever row order that model presents.
    static std::vector<std::wstring> names(const kelm::Model& m, int column = 0)
    {
        std::vector<std::wstring> out;
        for (int row = 0; row < m.rowCount(); ++row)
            out.emplace_back(m.displayText(m.index(row, column, kelm::ModelIndex::invalid()),
                                           kelm::ValueRole::DisplayText).c_str());
        return out;
    }

    // Looks at the item's stored name, not at a cell text, and so works whatever columns are set.
    // The row holds until the next listing or rename; fetch it again after either.
    int rowNamed(const wchar_t* name) const
    {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->itemAt(row)->name == name)
                return row;
        }
        return -1;
    }

    std::unique_ptr<FileListModel> model;
    // Declared after the model and therefore destroyed before it. The reset in TearDown ends the
    // model while this vector still exists for the slot to write to.
    std::vector<int> doneIds;
};

TEST_F(FileListModelTest, NothingIsListedUntilAskedAndThenTheRoot)
{
    // Gives a model that lists on its own the chance to do so; without this pass a count of zero
    // would prove nothing.
    testsupport::runPendingEvents();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->columnCount(kelm::ModelIndex::invalid()), 1);
    // No folder was set, so this request falls back to the root with its Home and Computer
    // entries.
    model->refresh();
    waitForListing();
    const std::vector<std::wstring> listed = names(*model);
    EXPECT_NE(std::find(listed.begin(), listed.end(), L"Home"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), L"Computer"), listed.end());
}

TEST_F(FileListModelTest, NameSortPutsFoldersFirstIgnoringCase)
{
    // The names are picked so that each rule shows: a folder and a file both start with a capital
    // B, and in plain character order "B.txt" (66) would come before "a.txt" (97).
    const fs::path f = home / "sorting";
    fs::create_directories(f / "B");
    write(f / "a.txt");
    write(f / "B.txt");
    show(f);
    kelm::ModelProxySort proxy;
    proxy.setSourceModel(model.get());
    proxy.setSort(0, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(names(proxy), (std::vector<std::wstring>{L"B", L"a.txt", L"B.txt"}));
    // Descending is the full reverse, folders included: B moves from first to last and does not
    // stay on top.
    proxy.setSort(0, kelm::ModelSortMode::Descending);
    EXPECT_EQ(names(proxy), (std::vector<std::wstring>{L"B.txt", L"a.txt", L"B"}));
}

TEST_F(FileListModelTest, CellTextsByColumn)
{
    const fs::path f = home / "sizes";
    fs::create_directories(f / "folder");
    // 1536 bytes are one and a half KiB and 1023 bytes are one short of a whole one, so the two
    // show rounding down to 1 and 0.
    write(f / "big.bin", std::string(1536, 'x'));
    write(f / "small.bin", std::string(1023, 'x'));
    write(f / "empty.bin", "");
    show(f);
    // The columns change after the listing and no new wait follows: the rows read below are those
    // already there.
    model->setColumns({Column::Name, Column::Size, Column::Type, Column::DateModified, Column::DateCreated});
    EXPECT_EQ(model->columnCount(kelm::ModelIndex::invalid()), 5);
    EXPECT_EQ(model->columnTitle(1, kelm::ModelIndex::invalid()), L"Size");
    EXPECT_EQ(model->columnTitle(3, kelm::ModelIndex::invalid()), L"Date Modified");
    // Five columns are numbered 0 to 4, so 5 is the first index past the end and has an empty
    // title.
    EXPECT_TRUE(model->columnTitle(5, kelm::ModelIndex::invalid()).empty());
    struct Case { const wchar_t* name; const wchar_t* size; } cases[] = {
        {L"big.bin", L"1 KB"}, {L"small.bin", L"0 KB"}, {L"empty.bin", L"0 KB"}, {L"folder", L""},
    };
    for (const Case& c : cases) {
        const int row = rowNamed(c.name);
        // Stops here when the file is missing, since the checks below would otherwise ask for
        // cells of row -1.
        ASSERT_GE(row, 0) << kelm::String(c.name).toUtf8();
        const kelm::ModelIndex size = model->index(row, 1, kelm::ModelIndex::invalid());
        EXPECT_EQ(model->displayText(size, kelm::ValueRole::DisplayText), c.size) << kelm::String(c.name).toUtf8();
        EXPECT_FALSE(model->displayText(model->index(row, 3, kelm::ModelIndex::invalid()),
                                        kelm::ValueRole::DisplayText).empty());
        EXPECT_EQ(model->flags(size), 3);
    }
    const int big = rowNamed(L"big.bin");
    const kelm::ModelIndex name = model->index(big, 0, kelm::ModelIndex::invalid());
    // One cell answers by role: the tooltip holds the full path, while the editor gets the bare
    // name that setData later takes back.
    EXPECT_EQ(model->displayText(name, kelm::gui::wx::FileListText::ToolTip), text(f / "big.bin"));
    EXPECT_EQ(model->displayText(name, kelm::gui::wx::FileListText::Editing), L"big.bin");
    // The sort value keeps the exact byte count. Sorting by the shown text would make 1024 and
    // 2047 bytes equal, as both read "1 KB".
    EXPECT_EQ(model->data(model->index(big, 1, kelm::ModelIndex::invalid()), kelm::ValueRole::SortValue)
                  .toString(), L"1536");
    // Column 7 of five and row 99 of four are answered with an empty text.
    EXPECT_TRUE(model->displayText(model->index(big, 7, kelm::ModelIndex::invalid()),
                                   kelm::ValueRole::DisplayText).empty());
    EXPECT_TRUE(model->displayText(model->index(99, 0, kelm::ModelIndex::invalid()),
                                   kelm::ValueRole::DisplayText).empty());
}

TEST_F(FileListModelTest, SizeTextsAreWholeKibibytes)
{
    // The cases sit on both sides of each step: 1023 / 1024 gives 0, 1024 gives 1, and 2047 still
    // gives 1. The last one is 10,485,760 bytes, or 10240 KB, long enough for a locale to group
    // its digits.
    struct Case { std::uint64_t bytes; std::wstring digits; } cases[] = {
        {0, L"0"}, {1023, L"0"}, {1024, L"1"}, {1536, L"1"}, {2047, L"1"}, {10 * 1024 * 1024, L"10240"},
    };
    for (const Case& c : cases) {
        std::wstring shown(kelm::gui::wx::fileSizeText(c.bytes).c_str());
        // The subtraction below is unsigned: with a text shorter than the three characters of "
        // KB" it would wrap round to a huge position.
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), L" KB");
        shown.resize(shown.size() - 3);
        // Only grouping marks may come between the digits.
        std::erase_if(shown, [](wchar_t ch) { return ch < L'0' || ch > L'9'; });
        EXPECT_EQ(shown, c.digits) << c.bytes;
    }
}

TEST_F(FileListModelTest, OnlyTheLatestFolderShows)
{
    fs::create_directories(home / "first");
    fs::create_directories(home / "second");
    write(home / "first" / "one.txt");
    write(home / "second" / "two.txt");
    model->setFolder(kelm::ShellPath::fromPath(text(home / "first")));
    // Must be taken before show() asks for the second folder, because that request replaces the
    // id. No wait comes between, so the first listing may still be under way.
    const int older = model->requestId();
    show(home / "second");
    EXPECT_EQ(names(*model), (std::vector<std::wstring>{L"two.txt"}));
    // The first listing's end arriving late changes nothing.
    model->thread().done.emit(older);
    EXPECT_EQ(names(*model), (std::vector<std::wstring>{L"two.txt"}));
}

TEST_F(FileListModelTest, AFolderThatCannotBeListedKeepsTheRows)
{
    fs::create_directories(home / "kept");
    fs::create_directories(home / "gone");
    write(home / "kept" / "stays.txt");
    // The path is made while the folder still exists, so that what fails later is the listing and
    // not the making of the path.
    const kelm::ShellPath gone = kelm::ShellPath::fromPath(text(home / "gone"));
    show(home / "kept");
    fs::remove(home / "gone");
    model->setFolder(gone);
    // Waits for an idle worker, not for a request id, and then runs what was posted. If the failed
    // listing emptied the rows, it would have done so before the check.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !model->thread().isBusy(); }));
    testsupport::runPendingEvents();
    EXPECT_EQ(names(*model), (std::vector<std::wstring>{L"stays.txt"}));
}

TEST_F(FileListModelTest, FilesOfOneExtensionShareOneIconLookup)
{
    const fs::path f = home / "icons";
    fs::create_directories(f);
    for (const char* name : {"a.txt", "b.txt", "c.TXT", "d.md", "noext"})
        write(f / name);
    show(f);
    // Taken as a baseline, so that lookups made before this point don't count; the checks compare
    // differences.
    const std::size_t before = model->extensionLookups();
    model->iconAt(rowNamed(L"a.txt"));
    model->iconAt(rowNamed(L"b.txt"));
    EXPECT_EQ(model->extensionLookups(), before + 1);
    model->iconAt(rowNamed(L"d.md"));
    model->iconAt(rowNamed(L"d.md"));
    // Two icons for d.md add a single lookup: ".txt" made it before + 1, ".md" makes it before +
    // 2, and the repeat is answered from the cache.
    EXPECT_EQ(model->extensionLookups(), before + 2);
    EXPECT_TRUE(model->iconAt(-1).isEmpty());
}

TEST_F(FileListModelTest, RenamesStayInTheFolderAndNeverReplace)
{
    const fs::path f = home / "renames";
    fs::create_directories(f);
    write(f / "old.txt", "old");
    write(f / "other.txt", "other");
    show(f);
    const int row = rowNamed(L"old.txt");
    const kelm::ModelIndex name = model->index(row, 0, kelm::ModelIndex::invalid());
    // Each entry is refused for its own reason: no name, the two dot names, a separator inside the
    // name, a way out of the folder, and a name another file holds.
    for (const wchar_t* refused : {L"", L".", L"..", L"a/b", L"../escaped.txt", L"other.txt"}) {
        EXPECT_FALSE(model->setData(name, kelm::gui::wx::FileListText::Editing, kelm::Variant(refused)))
            << kelm::String(refused).toUtf8();
        // Lets any listing that is still open finish before the index is used for the next name.
        waitForListing();
    }
    EXPECT_TRUE(fs::exists(f / "old.txt"));
    std::ifstream other(f / "other.txt");
    // The content is compared because a replaced other.txt would still exist, but would read
    // "old".
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "other");
    // Committing a name goes through the Editing role; the same valid name under the display role
    // is refused, and the file keeps its name for the next step.
    EXPECT_FALSE(model->setData(name, kelm::ValueRole::DisplayText, kelm::Variant(L"new.txt")));

    EXPECT_TRUE(model->setData(name, kelm::gui::wx::FileListText::Editing, kelm::Variant(L"new.txt")));
    waitForListing();
    EXPECT_EQ(names(*model), (std::vector<std::wstring>{L"new.txt", L"other.txt"}));
    // The other way to rename takes a path instead of an index. The row is looked up again because
    // the listing after the first rename may have moved it.
    EXPECT_TRUE(model->renamePath(model->pathAt(rowNamed(L"new.txt")), L"third.txt"));
    waitForListing();
    EXPECT_TRUE(fs::exists(f / "third.txt"));
    EXPECT_GE(model->rowOfPath(model->pathAt(rowNamed(L"third.txt"))).row(), 0);
}

// Which names are one file is the file system's answer. Where it takes the new name for the
// item's own (a case-blind stick; here a second link of the file) the rename goes through, and
// two files whose names differ only in letter case stay two.
TEST_F(FileListModelTest, ARenameOntoANameOfTheSameFileReplacesNothing)
{
    const fs::path f = home / "cases";
    fs::create_directories(f);
    write(f / "car.sms", "car");
    // Needs a case-sensitive file system: on any other, the next write would go into this same
    // file.
    write(f / "CAR2.sms", "other");
    write(f / "car2.sms", "second");
    fs::create_hard_link(f / "car.sms", f / "CAR.sms");
    show(f);
    // CAR.sms already exists, yet the rename is accepted since both names lead to one file and no
    // content can be lost. The next rename differs in case alone too, but its target is a separate
    // file, so it is refused.
    EXPECT_TRUE(model->renamePath(model->pathAt(rowNamed(L"car.sms")), L"CAR.sms"));
    waitForListing();
    EXPECT_FALSE(model->renamePath(model->pathAt(rowNamed(L"car2.sms")), L"CAR2.sms"));
    waitForListing();
    for (const auto& [name, text] : {std::pair{"CAR.sms", "car"}, std::pair{"CAR2.sms", "other"}, std::pair{"car2.sms", "second"}}) {
        std::ifstream in(f / name);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << name;
    }
}

// A name that is not UTF-8 is shown and edited with replacement characters: committing the
// edit unchanged must leave the file's name as it is on disk, while a real change renames.
TEST_F(FileListModelTest, AnUnchangedEditOfAnUndecodableNameRenamesNothing)
{
    const fs::path f = home / "undecodable";
    fs::create_directories(f);
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so each turns into one U+FFFD and the
    // shown name has two of them before ".txt".
    const std::string raw = "\xff\xfe.txt";
    write(f / raw, "kept");
    show(f);
    ASSERT_EQ(model->rowCount(), 1);
    const kelm::ModelIndex name = model->index(0, 0, kelm::ModelIndex::invalid());
    const kelm::String shown = model->displayText(name, kelm::gui::wx::FileListText::Editing);
    EXPECT_EQ(shown, L"\xfffd\xfffd.txt");
    // The result is left unchecked; what counts is the directory afterwards, with the raw name
    // still there and no second entry beside it.
    model->setData(name, kelm::gui::wx::FileListText::Editing, kelm::Variant(shown));
    waitForListing();
    EXPECT_TRUE(fs::exists(f / raw)) << "renamed to its own replacement text";
    EXPECT_EQ(std::distance(fs::directory_iterator(f), fs::directory_iterator()), 1);

    // The path from the row still leads to the file, although its shown name could not be turned
    // back into the bytes on disk.
    EXPECT_TRUE(model->renamePath(model->pathAt(0), L"readable.txt"));
    waitForListing();
    EXPECT_TRUE(fs::exists(f / "readable.txt"));
    EXPECT_FALSE(fs::exists(f / raw));
}

} // namespace

namespace {

TEST_F(FileListModelTest, AChangeOnDiskListsTheFolderAgain)
{
    const fs::path f = home / "watched";
    fs::create_directories(f / "deeper");
    show(f);
    write(f / "late.txt");
    // Nothing asks the model to list between the write and this wait, so the new row can come only
    // from the model noticing the change itself.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return rowNamed(L"late.txt") >= 0; }));
    // Only the folder itself is watched.
    const std::size_t rows = static_cast<std::size_t>(model->rowCount());
    // A listing of the folder takes a new request id, so an unchanged id after the write in the
    // subfolder shows that none was started.
    const int before = model->requestId();
    write(f / "deeper" / "inner.txt");
    testsupport::runPendingEvents();
    EXPECT_EQ(model->requestId(), before);
    EXPECT_EQ(static_cast<std::size_t>(model->rowCount()), rows);
}

// A model closed while its thread lists, with an end possibly posted: nothing reaches the
// gone model and the closing waits for the worker.
TEST_F(FileListModelTest, AModelClosedWhileListingTakesNothingLate)
{
    const fs::path f = home / "many";
    fs::create_directories(f);
    // Many files make the listing long enough that the model is likely to be closed while it is
    // still running.
    for (int i = 0; i < 600; ++i)
        write(f / ("n" + std::to_string(i) + ".txt"));
    for (int round = 0; round < 3; ++round) {
        model->setFolder(kelm::ShellPath::fromPath(text(f)));
        // A second request right behind the first leaves one to be given up and one to be current
        // when the model goes.
        model->refresh();
        model.reset();
        // Runs whatever the closed model's worker had posted, at a time when there is no model
        // left to receive it.
        testsupport::runPendingEvents();
        model = std::make_unique<FileListModel>(nullptr);
        model->thread().done.connect([this](int id) { doneIds.push_back(id); });
    }
    show(f);
    EXPECT_EQ(model->rowCount(), 600);
}

} // namespace
