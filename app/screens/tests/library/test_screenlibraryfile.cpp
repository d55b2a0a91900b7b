/*
 * Drives the library's file and folder sources with real setup files in a temporary folder and the
 * fixture's cache. Loading runs in the background, so a test connects to the signals, calls load,
 * and pumps results with deliverUntil until the expected state appears; settle then drains what is
 * still under way. The tests of the description document and the cache keys need no source at all.
 * One folder test hands in finished results itself, which makes row numbers and signal counts
 * exact.
 */
#include "library/test_libraryfixture.h"

#include "library/screens_screenlibrarycache.h"
#include "library/screens_screenlibrarydir.h"
#include "library/screens_screenlibraryfile.h"

#include "catalogue/setup_displaytypes.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_undoproxy.h"
#include "storage_valueinterface.h"

#include "base/kelm_exception.h"
#include "cache/kelm_pngfile.h"
#include "system/kelm_fileinfo.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Both the type stored by the two savers and the result of fileExtension come from this value, so
// a file's name and content agree.
constexpr std::uint16_t FileDisplayType = 7;

kelm::String text(const fs::path& path)
{
    return kelm::String(path.wstring());
}

std::string fileExtension()
{
    return setupExtension(FileDisplayType).toUtf8();
}

// A setup file of the display type whose pages are the numbers given, each holding the text
// gauge of a new page; named pages take the name.
void saveSetup(const fs::path& path, const std::vector<std::uint16_t>& numbers, const std::vector<std::string>& names = {})
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(FileDisplayType);
    {
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"Fixture"));
        const kelm::RCPtr<SetupItemImpl> content = setup->setupItem();
        // Counting down keeps the indices still to be visited valid: with pages at 0, 1 and 2,
        // removing 1 moves the last one to 1, where an upward loop would skip it. A page numbered
        // 0 stays in the setup.
        for (std::int32_t i = content->childCount(TID_SCREEN_PAGES) - 1; i >= 0; --i) {
            const kelm::RCPtr<SetupItem> page = content->childAt(TID_SCREEN_PAGES, i);
            if (setuptest::number16(*page, VID_IDNUM) != 0)
                page->removeFromParent();
        }
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const kelm::RCPtr<SetupItemImpl> page = content->appendChild(TID_SCREEN_PAGES);
            page->insertValueT(VID_IDNUM, numbers[i]);
            const kelm::RCPtr<SetupItemImpl> gauge = page->appendChild(TID_GAUGE);
            gauge->insertValueT(VID_GAUGE, std::uint16_t{7});
            // The text carries the page number, so page 3 gets "3.". A test can then tell from the
            // gauge alone which page was copied.
            gauge->setUtf8(VID_VARSTR, (std::to_string(numbers[i]) + ".").c_str());
            if (i < names.size() && !names[i].empty())
                page->setUtf8(VID_NAME, names[i].c_str());
        }
    }
    // The undo scope has ended with the block above, before the save. A failed ASSERT leaves only
    // this helper; the calling test carries on.
    ASSERT_TRUE(setup->saveAs(text(path)));
}

// Uses EXPECT because ASSERT can only be used in functions returning void. The PNG handler has to
// be registered before SaveFile, which otherwise has nothing to encode with.
std::vector<std::uint8_t> pngBytes(int width, int height)
{
    wxImage picture(width, height);
    picture.SetRGB(wxRect(0, 0, width, height), 0x20, 0x90, 0x30);
    kelm::EnsurePngHandler();
    wxMemoryOutputStream png;
    EXPECT_TRUE(picture.SaveFile(png, wxBITMAP_TYPE_PNG));
    std::vector<std::uint8_t> bytes(png.GetSize());
    png.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A locked setup: pages 1 (with a stored picture) and 2 (without).
void saveLockedSetup(const fs::path& path)
{
    // Builds the file item by item in storage instead of through SetupModel. The storage object
    // must outlive the item handles taken from its session.
    ObsidiaUndoProxy storage;
    const OB5_Item setupItem = setuptest::addChild(OB5_getRoot(storage.session().handle()), TID_SETUP);
    ASSERT_EQ(OB5_setValue(setupItem, VID_DISPLAY_TYPE, &FileDisplayType, sizeof FileDisplayType), OB5_OK);
    for (const std::uint16_t number : {1, 2}) {
        const OB5_Item page = setuptest::addChild(setupItem, TID_SCREEN_PAGES);
        ASSERT_EQ(OB5_setValue(page, VID_IDNUM, &number, sizeof number), OB5_OK);
        // Only page 1 gets a picture, which gives the reader one page to keep and one to leave
        // out.
        if (number == 1) {
            const std::vector<std::uint8_t> png = pngBytes(40, 24);
            ASSERT_TRUE(StorageItemValues(page).setData(static_cast<std::uint32_t>(png.size()), png.data()));
        }
    }
    ASSERT_EQ(storage.session().saveToFile(path.wstring()), OB5_OK);
}

class ScreenLibraryFileTest : public LibraryFixture
{
protected:
    // Hands the services' results over until the condition holds or five seconds passed.
    bool deliverUntil(const std::function<bool()>& condition)
    {
        // The steady clock keeps the limit at five seconds even if the system time is changed
        // meanwhile.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            tick();
            // The loop itself runs a while: the folder watcher reads through it.
            testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(5));
            if (condition())
                return true;
        }
        return condition();
    }
    // Every job of both services and every posted call done.
    void settle()
    {
        // The result is ignored: a cache that stays busy doesn't fail here but in the checks that
        // follow.
        deliverUntil([this] { return !cache().isBusy(); });
        // An idle cache doesn't mean that every posted call has run, and such a call may start
        // more work. Five short rounds give those chains time to finish.
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            tick();
            testsupport::runPendingEvents();
        }
    }

    struct Watched
    {
        std::shared_ptr<ScreenLibrarySourceFile> source;
        std::vector<int> counts;   // the item count at each itemsChanged
    };
    Watched loaded(const fs::path& path)
    {
        Watched watched{std::make_shared<ScreenLibrarySourceFile>(&cache(), text(path)), {}};
        watched.source->itemsChanged.connect([&watched] { watched.counts.push_back(watched.source->itemCount()); });
        watched.source->load();
        return watched;
    }

    // Each test has its own fixture object and so its own folder. As a member of the derived class
    // it is destroyed before the base fixture's members, so work on these files should be settled
    // by then.
    testsupport::TempDir m_files;
};

// The recorded counts tell a cache miss from a hit. A miss signals twice, first with 0 items and
// then with the real number; a hit signals once with the full list.
TEST_F(ScreenLibraryFileTest, AFileIsDescribedOnceAndReadFromTheCacheAfterwards)
{
    // The second dot matters: the page name expected below is "track", so the name ends at the
    // first dot, not just before the extension.
    const fs::path path = m_files / ("track.day." + fileExtension());
    saveSetup(path, {1});

    // First view: nothing at once, then the description made in the background.
    auto first = std::make_shared<ScreenLibrarySourceFile>(&cache(), text(path));
    std::vector<int> counts;
    first->itemsChanged.connect([&] { counts.push_back(first->itemCount()); });
    first->load();
    ASSERT_TRUE(deliverUntil([&] { return counts.size() >= 2; }));
    EXPECT_EQ(counts, (std::vector<int>{0, 1}));
    const ScreenInfo& info = first->getItem(0)->info();
    EXPECT_EQ(info.name.toUtf8(), "track") << "a one-screen file's unnamed page shows under the file's name";
    EXPECT_TRUE(info.isDefault);
    EXPECT_TRUE(isCacheObjectId(info.imageHash));
    EXPECT_EQ(first->screenSize(), wxSize(static_cast<int>(first->cacheData()->screenWidth), first->cacheData()->screenHeight));
    // The cache holds two steps: a key made from the path leads to an object id, and that id leads
    // to the stored description. The content key must lead to the same id.
    const std::string byPath = cache().getValue(pathCacheKey(text(path)));
    EXPECT_TRUE(isCacheObjectId(byPath));
    EXPECT_EQ(cache().getValue(contentCacheKey(text(path))), byPath);
    const std::shared_ptr<ScreenLibraryCacheData> stored = readCacheDataFile(cache().lookupPath(byPath));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, *first->cacheData());

    // Second view of the unchanged file: at once from the path entry, and the check is silent.
    settle();
    auto second = std::make_shared<ScreenLibrarySourceFile>(&cache(), text(path));
    std::vector<int> secondCounts;
    second->itemsChanged.connect([&] { secondCounts.push_back(second->itemCount()); });
    second->load();
    ASSERT_TRUE(deliverUntil([&] { return !secondCounts.empty(); }));
    // Without this wait a late second signal from the background check would go unnoticed, and the
    // test would pass although the list had been sent twice.
    settle();
    EXPECT_EQ(secondCounts, (std::vector<int>{1}));

    // Saved with other content: refused by its time, described anew.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    saveSetup(path, {1, 2});
    auto third = std::make_shared<ScreenLibrarySourceFile>(&cache(), text(path));
    std::vector<int> thirdCounts;
    third->itemsChanged.connect([&] { thirdCounts.push_back(third->itemCount()); });
    third->load();
    ASSERT_TRUE(deliverUntil([&] { return thirdCounts.size() >= 2; }));
    EXPECT_EQ(thirdCounts, (std::vector<int>{0, 2}));
    // The path is unchanged, so its key is too; only the object id behind it is new.
    EXPECT_NE(cache().getValue(pathCacheKey(text(path))), byPath);

    // A copy at a new path is described again and found under both keys.
    settle();
    const fs::path copy = m_files / ("copy." + fileExtension());
    // Equal bytes give equal content keys, yet the load still starts at 0 items: a known content
    // doesn't spare a new path its own description. Afterwards the shared content key leads to the
    // copy's entry.
    fs::copy_file(path, copy);
    auto copied = std::make_shared<ScreenLibrarySourceFile>(&cache(), text(copy));
    std::vector<int> copiedCounts;
    copied->itemsChanged.connect([&] { copiedCounts.push_back(copied->itemCount()); });
    copied->load();
    ASSERT_TRUE(deliverUntil([&] { return copiedCounts.size() >= 2; }));
    EXPECT_EQ(copiedCounts, (std::vector<int>{0, 2}));
    const std::string copyEntry = cache().getValue(pathCacheKey(text(copy)));
    EXPECT_TRUE(isCacheObjectId(copyEntry));
    EXPECT_EQ(cache().getValue(contentCacheKey(text(copy))), copyEntry);
    settle();
}

TEST_F(ScreenLibraryFileTest, ALostThumbnailRebuildsTheDescriptionOnce)
{
    const fs::path path = m_files / ("pages." + fileExtension());
    saveSetup(path, {1, 2}, {"One", "Two"});
    auto source = std::make_shared<ScreenLibrarySourceFile>(&cache(), text(path));
    int lists = 0;
    std::vector<int> changedRows;
    source->itemsChanged.connect([&] { ++lists; });
    // The rows are recorded apart from the list signals, because a loaded picture changes one item
    // while a rebuild announces the whole list.
    source->itemChanged.connect([&](int row) { changedRows.push_back(row); });
    source->load();
    ASSERT_TRUE(deliverUntil([&] { return source->itemCount() == 2; }));
    settle();

    // Asked once: queued; the loaded picture is announced with the item's row.
    const std::shared_ptr<ScreenLibraryItem> item = source->getItem(1);
    wxBitmap shown;
    // A width of -1 leaves only the height fixed. The first request returns false and starts the
    // loading; the same request succeeds once the row has been announced.
    EXPECT_FALSE(item->getThumbnail(shown, wxSize(-1, 60)));
    ASSERT_TRUE(deliverUntil([&] { return !changedRows.empty(); }));
    EXPECT_EQ(changedRows, (std::vector<int>{1}));
    ASSERT_TRUE(item->getThumbnail(shown, wxSize(-1, 60)));
    EXPECT_EQ(shown.GetHeight(), 60);

    // The picture's object removed from the cache folder: rebuilt, same ids, asked again.
    const std::string id = item->info().imageHash;
    // Deletes the file directly, without telling the cache, so the loss only comes to light when
    // the picture is next asked for.
    ASSERT_TRUE(fs::remove(fs::path(cache().lookupPath(id).toUtf8())));
    const int listsBefore = lists;
    changedRows.clear();
    // Asks for height 50 because the picture at 60 is already loaded and could be answered without
    // touching the missing file.
    EXPECT_FALSE(item->getThumbnail(shown, wxSize(-1, 50)));
    ASSERT_TRUE(deliverUntil([&] { return lists > listsBefore; }));
    EXPECT_EQ(changedRows.size(), 1u) << "the views were told to ask again";
    ASSERT_EQ(source->itemCount(), 2);
    EXPECT_EQ(source->getItem(1)->info().imageHash, id) << "the same picture is stored under the same id";
    // The condition does the asking itself: an early call queues the picture and a later one finds
    // it. It fetches the item from the source each time, since the list was announced anew after
    // the rebuild.
    ASSERT_TRUE(deliverUntil([&] {
        wxBitmap again;
        return source->getItem(1)->getThumbnail(again, wxSize(-1, 50));
    }));
    settle();
}

TEST_F(ScreenLibraryFileTest, ThumbnailsThatNeverLoadRebuildOnlyOnce)
{
    const fs::path path = m_files / ("one." + fileExtension());
    saveSetup(path, {1, 2});
    auto source = std::make_shared<ScreenLibrarySourceFile>(&cache(), text(path));
    int lists = 0;
    source->itemsChanged.connect([&] { ++lists; });
    source->load();
    ASSERT_TRUE(deliverUntil([&] { return source->itemCount() == 2; }));
    settle();
    const std::string id = source->getItem(0)->info().imageHash;
    // Reports the loss by hand while the picture's file is still there. True means that a rebuild
    // was started for this id; the id is then remembered, so a picture that can't be loaded
    // doesn't cause one rebuild after another.
    EXPECT_TRUE(source->thumbnailMissing(id));
    EXPECT_FALSE(source->thumbnailMissing(id)) << "a second failure of the same id leaves the tile blank";
    EXPECT_TRUE(source->isThumbnailLost(id));
    wxBitmap shown;
    // A lost id gives no picture at any size, though this height was never requested before.
    EXPECT_FALSE(source->getItem(0)->getThumbnail(shown, wxSize(-1, 40)));
    settle();
}

TEST_F(ScreenLibraryFileTest, ALockedSetupDescribesOnlyPagesWithAPicture)
{
    const fs::path path = m_files / ("locked.ksmp");
    saveLockedSetup(path);
    auto source = std::make_shared<ScreenLibrarySourceFile>(&cache(), text(path));
    std::vector<int> counts;
    source->itemsChanged.connect([&] { counts.push_back(source->itemCount()); });
    source->load();
    ASSERT_TRUE(deliverUntil([&] { return counts.size() >= 2; }));
    // Two pages were saved, so a single item with number 1 means that page 2 was dropped for
    // having no picture.
    ASSERT_EQ(source->itemCount(), 1);
    EXPECT_EQ(source->getItem(0)->screenNumber(), 1);
    settle();
}

TEST_F(ScreenLibraryFileTest, AFileThatIsNoSetupGivesNoItemsAndNoCacheEntry)
{
    const fs::path path = m_files / ("broken." + fileExtension());
    std::ofstream(path) << "not a setup";
    auto source = std::make_shared<ScreenLibrarySourceFile>(&cache(), text(path));
    std::vector<int> counts;
    source->itemsChanged.connect([&] { counts.push_back(source->itemCount()); });
    source->load();
    ASSERT_TRUE(deliverUntil([&] { return !counts.empty(); }));
    // Waits for late signals before counting. A file that can't be read gives one empty list and
    // not the 0-then-items pair of a normal first view.
    settle();
    EXPECT_EQ(counts, (std::vector<int>{0}));
    EXPECT_TRUE(cache().getValue(pathCacheKey(text(path))).empty());
    EXPECT_TRUE(cache().getValue(contentCacheKey(text(path))).empty());
}

TEST_F(ScreenLibraryFileTest, AFileItemAssignsThroughTheOpenedFile)
{
    const fs::path path = m_files / ("library." + fileExtension());
    // Page numbers and rows differ here: row 1 holds page 3. The "3." found on page 5 afterwards
    // shows that the item is traced back to its page by number, not by row.
    saveSetup(path, {1, 3}, {"Fuel", "Laps"});
    auto source = std::make_shared<ScreenLibrarySourceFile>(&cache(), text(path));
    source->load();
    ASSERT_TRUE(deliverUntil([&] { return source->itemCount() == 2; }));
    settle();
    addPage(5, "5.");
    // Taken after addPage, so that the one extra row can only come from the assignment.
    const std::size_t rows = setuptest::historyRows(m_history).size();
    source->getItem(1)->assignTo(*screen().screenPage(5));
    EXPECT_EQ(model().page(5)->getString(VID_NAME).toUtf8(), "Laps");
    EXPECT_EQ(model().page(5)->childAt(TID_GAUGE, 0)->getString(VID_VARSTR).toUtf8(), "3.");
    const std::vector<std::string> after = setuptest::historyRows(m_history);
    ASSERT_EQ(after.size(), rows + 1);
    EXPECT_EQ(after.back(), "Assign page from library");
}

// ---- the description's document form

TEST(ScreenLibraryCacheData, ADescriptionReadsBackAsWritten)
{
    ScreenLibraryCacheData data;
    data.path = kelm::String(L"/setups/a b.ksm");
    // Too large for a double to hold exactly, so a reader that went through floating point would
    // return a different number.
    data.modified = 133497123456789012ULL;
    data.hash = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    data.notes = kelm::String(L"two\nlines");
    data.screenWidth = 800;
    data.screenHeight = 480;
    ScreenInfo page;
    page.page = 3;
    page.imageHash = "0123456789abcdef0123456789abcdef01234567";
    page.name = kelm::String(L"Three");
    page.tags = kelm::String(L"a;b");
    page.enabled = true;
    data.pages = {page, page};
    data.pages[1].page = 4;
    // A page without a picture is valid: an empty id has to survive reading, although
    // isCacheObjectId refuses an empty string.
    data.pages[1].imageHash.clear();
    const std::shared_ptr<ScreenLibraryCacheData> read = readCacheDataText(writeCacheDataText(data));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, data);
    // The page count is written as a length attribute, "2" here, and left out altogether when
    // there are no pages.
    EXPECT_NE(writeCacheDataText(data).toUtf8().find("length=\"2\""), std::string::npos);
    ScreenLibraryCacheData empty = data;
    empty.pages.clear();
    EXPECT_EQ(writeCacheDataText(empty).toUtf8().find("length="), std::string::npos)
        << "no length on an empty list";
}

TEST(ScreenLibraryCacheData, DocumentsThatCannotBeUsedCountAsMissing)
{
    // Each text fails for the reason named beside it, and that reason is printed if the text is
    // accepted. The id cases have a usable screen size, so nothing but the id can make them fail.
    // An id leads to a file in the cache folder, which is why one of 39 digits is refused as well.
    const struct
    {
        const char* what;
        const wchar_t* text;
    } cases[] = {
        {"not XML", L"<MillSetupCacheData"},
        {"another root", L"<Other><screen_size width=\"1\" height=\"1\"/></Other>"},
        {"zero width", L"<MillSetupCacheData><screen_size width=\"0\" height=\"480\"/></MillSetupCacheData>"},
        {"no screen size", L"<MillSetupCacheData path=\"p\"/>"},
        {"a picture id that leaves the cache folder",
         L"<MillSetupCacheData><screen_size width=\"8\" height=\"4\"/><pages><item page=\"1\" "
         L"image_hash=\"../../../../etc/passwd\"/></pages></MillSetupCacheData>"},
        {"a picture id one digit short",
         L"<MillSetupCacheData><screen_size width=\"8\" height=\"4\"/><pages><item page=\"1\" "
         L"image_hash=\"0123456789abcdef0123456789abcdef0123456\"/></pages></MillSetupCacheData>"},
    };
    for (const auto& entry : cases)
        EXPECT_FALSE(readCacheDataText(kelm::String(entry.text))) << entry.what;
    // Writing keeps the rule that reading enforces: a default description has no usable screen
    // size and is refused with an exception, where the reader returns null.
    try {
        ScreenLibraryCacheData zero;
        writeCacheDataText(zero);
        FAIL() << "a description without size written";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message().toUtf8(), "Invalid screen_size in cache file");
    }
}

TEST(ScreenLibraryCacheData, KeysAreTheSha1OfThePathAndOfTheContent)
{
    // This is the well-known SHA-1 of the three bytes "abc". Getting it for a path shows that the
    // text is hashed in a one-byte form, not as wide characters; the same digest below comes from
    // file content.
    EXPECT_EQ(pathCacheKey(kelm::String(L"abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    const testsupport::TempDir folder;
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the key is computed.
    std::ofstream(folder / "f") << "abc";
    EXPECT_EQ(contentCacheKey(text(folder / "f")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Upper case digits count too. The second id has the right length but ends in "g", which is no
    // hex digit.
    EXPECT_TRUE(isCacheObjectId("A9993E364706816ABA3E25717850C26C9CD0D89D"));
    EXPECT_FALSE(isCacheObjectId("a9993e364706816aba3e25717850c26c9cd0d89g"));
    EXPECT_FALSE(isCacheObjectId(""));
}

// ---- the folder source

std::shared_ptr<ScreenLibrarySourceFile> describedSource(kelm::CacheContext& cache, const char* path, int items)
{
    // No file exists at this path. Setting the data directly gives the source its items at once,
    // numbered from page 1, with no load and no waiting.
    auto source = std::make_shared<ScreenLibrarySourceFile>(&cache, kelm::String::fromUtf8(path));
    auto data = std::make_shared<ScreenLibraryCacheData>();
    data->screenWidth = 800;
    data->screenHeight = 480;
    for (int i = 0; i < items; ++i) {
        ScreenInfo info;
        info.page = static_cast<std::uint16_t>(i + 1);
        data->pages.push_back(info);
    }
    source->setCacheData(data);
    return source;
}

// Stands in for the result of checking one file. The path is taken from the source, since the
// folder later matches its entries against listed paths.
ScreenLibrarySourceDir::SourcePlaceholder placeholderOf(const std::shared_ptr<ScreenLibrarySourceFile>& source)
{
    ScreenLibrarySourceDir::SourcePlaceholder placeholder;
    placeholder.path = source->path();
    placeholder.source = source;
    placeholder.modified = 1;
    return placeholder;
}

TEST_F(ScreenLibraryFileTest, AFolderListsScreenPackagesFirstThenByPathWithoutCase)
{
    // The content is no setup, so files are chosen by extension without being opened; "notes.txt"
    // is left out.
    for (const char* name : {"b.ksm", "A.ksmp", "z.ksmscreen", "notes.txt"})
        std::ofstream(m_files / name) << "x";
    fs::create_directory(m_files / "sub");
    std::ofstream(m_files / "sub" / "c.ksm") << "x";
    const std::atomic<bool> going(true);
    const auto names = [](const std::vector<kelm::String>& paths) {
        std::vector<std::string> out;
        for (const kelm::String& path : paths)
            out.push_back(fs::path(path.toUtf8()).filename().string());
        return out;
    };
    const auto flat = ScreenLibrarySourceDir::listFiles(text(m_files.path()), false, going);
    ASSERT_TRUE(flat);
    EXPECT_EQ(names(*flat), (std::vector<std::string>{"z.ksmscreen", "A.ksmp", "b.ksm"}));
    // With subfolders included, "c.ksm" comes last because "sub" is part of the compared path,
    // while the screen package stays in front of everything.
    const auto deep = ScreenLibrarySourceDir::listFiles(text(m_files.path()), true, going);
    ASSERT_TRUE(deep);
    EXPECT_EQ(names(*deep), (std::vector<std::string>{"z.ksmscreen", "A.ksmp", "b.ksm", "c.ksm"}));
    // The flag is a request to keep going, so false abandons the listing and gives no result at
    // all. A folder that doesn't exist gives an empty list instead, and a caller can tell the two
    // apart.
    const std::atomic<bool> stopped(false);
    EXPECT_FALSE(ScreenLibrarySourceDir::listFiles(text(m_files.path()), true, stopped));
    const auto missing = ScreenLibrarySourceDir::listFiles(text(m_files / "gone"), true, going);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->empty());
}

TEST_F(ScreenLibraryFileTest, AFolderShowsItsFilesItemsAsOneList)
{
    // This folder is never loaded: the test hands in listings and file results itself, so each
    // signal count below is exact.
    const auto folder = std::make_shared<ScreenLibrarySourceDir>(&cache(), text(m_files.path()), false);
    const auto first = describedSource(cache(), "/f/a", 5);
    const auto second = describedSource(cache(), "/f/b", 4);
    int lists = 0;
    std::vector<int> rows;
    folder->itemsChanged.connect([&] { ++lists; });
    folder->itemChanged.connect([&](int row) { rows.push_back(row); });
    folder->onFileLoaded(placeholderOf(first));
    folder->onFileLoaded(placeholderOf(second));
    EXPECT_EQ(lists, 2);
    // Rows run through the files in order: the 5 items of the first take rows 0 to 4, the 4 of the
    // second rows 5 to 8. Rows outside that range give a null item.
    ASSERT_EQ(folder->itemCount(), 9);
    EXPECT_EQ(folder->getItem(4), first->getItem(4));
    EXPECT_EQ(folder->getItem(5), second->getItem(0));
    EXPECT_EQ(folder->getItem(8), second->getItem(3));
    EXPECT_FALSE(folder->getItem(9));
    EXPECT_FALSE(folder->getItem(-1));
    // Item 2 of the second file lies behind the first file's 5 items, so its row is 5 + 2 = 7.
    EXPECT_EQ(folder->indexOf(second->getItem(2).get()), 7);
    EXPECT_EQ(folder->indexOf(nullptr), -1);
    // Both files have a page 1, so a page number can't name a single row of a folder, and the
    // conversion throws in either direction.
    EXPECT_THROW(folder->rowFromPageId(1), kelm::InternalException);
    EXPECT_THROW(folder->pageIdFromRow(1), kelm::InternalException);

    // A file reports its own row and the folder adds the items in front of it: 3 becomes 5 + 3 =
    // 8, while a row of the first file stays 2.
    second->itemChanged.emit(3);
    first->itemChanged.emit(2);
    EXPECT_EQ(rows, (std::vector<int>{8, 2}));

    // A file source that gains items: the folder recounts.
    second->setCacheData(describedSource(cache(), "/f/b", 6)->cacheData());
    EXPECT_EQ(folder->itemCount(), 11);
    EXPECT_EQ(lists, 3);

    // A listing without the first file drops it; a failed check drops the second.
    folder->onFileListLoaded(std::vector<kelm::String>{kelm::String(L"/f/b")});
    EXPECT_EQ(folder->itemCount(), 6);
    // A failed result carries no source, only the path by which the folder finds the entry to
    // remove.
    ScreenLibrarySourceDir::SourcePlaceholder failed;
    failed.path = kelm::String(L"/f/b");
    failed.failed = true;
    folder->onFileLoaded(failed);
    EXPECT_EQ(folder->itemCount(), 0);
    EXPECT_TRUE(folder->entries().empty());
    settle();
}

TEST_F(ScreenLibraryFileTest, AFolderMakesNewFileSourcesOnlyForChangedFilesOrAClearedCache)
{
    saveSetup(m_files / ("b." + fileExtension()), {1});
    saveLockedSetup(m_files / "A.ksmp");
    fs::create_directory(m_files / "sub");
    const auto folder = std::make_shared<ScreenLibrarySourceDir>(&cache(), text(m_files.path()), false);
    folder->load();
    // One item comes from each file: the only page of "b" and the pictured page of the locked
    // setup.
    ASSERT_TRUE(deliverUntil([&] { return folder->itemCount() == 2; }));
    settle();
    ASSERT_EQ(folder->entries().size(), 2u);
    EXPECT_EQ(fs::path(folder->entries()[0].path.toUtf8()).filename(), "A.ksmp");
    // Kept as plain addresses for comparison only; they neither keep a source alive nor are used
    // to reach one.
    const std::vector<const void*> sources = {folder->entries()[0].source.get(), folder->entries()[1].source.get()};

    // Touching a file in a subfolder lists again through the watcher, but nothing changed.
    int lists = 0;
    // Connected after the first load has settled, so a signal here can only come from the new
    // listing. It is sent even when no entry changed; the equal addresses below show that the
    // sources were kept.
    folder->itemsChanged.connect([&] { ++lists; });
    std::ofstream(m_files / "sub" / "touched.txt") << "x";
    ASSERT_TRUE(deliverUntil([&] { return lists > 0; }));
    settle();
    ASSERT_EQ(folder->entries().size(), 2u);
    EXPECT_EQ(folder->entries()[0].source.get(), sources[0]);
    EXPECT_EQ(folder->entries()[1].source.get(), sources[1]);

    // A cleared cache: every file gets a new source.
    const std::uint32_t generation = cache().generation();
    cache().clear();
    EXPECT_NE(cache().generation(), generation);
    folder->load();
    // Waits for the new addresses first, because an item count of 2 would also fit the old
    // sources. The new ones get their items later, hence the second wait.
    ASSERT_TRUE(deliverUntil([&] {
        return folder->entries().size() == 2 && folder->entries()[0].source.get() != sources[0] &&
               folder->entries()[1].source.get() != sources[1];
    }));
    ASSERT_TRUE(deliverUntil([&] { return folder->itemCount() == 2; }));

    // A deleted file drops out at the next listing.
    fs::remove(m_files / "A.ksmp");
    // Nothing calls load here: the watcher has to notice the deletion and start the listing. The
    // one item left is the page of "b".
    ASSERT_TRUE(deliverUntil([&] { return folder->entries().size() == 1; }));
    EXPECT_EQ(folder->itemCount(), 1);
    settle();
}

} // namespace
