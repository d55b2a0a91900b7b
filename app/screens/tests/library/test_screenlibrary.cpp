// The setup side of the screen library without a window: the sources over a setup (which
// pages, in which rows, the row-0 variants), the items' records and thumbnails, the
// thumbnail height rule, the library model's batching, and the tile layout arithmetic.
#include "library/test_libraryfixture.h"

#include "library/screens_screenlibraryitem.h"
#include "library/screens_screenlibrarymodel.h"
#include "library/screens_screenlibraryrenderer.h"
#include "library/screens_screenlibrarysource.h"

#include "screens/setup_tagfilter.h"

#include "base/kelm_exception.h"
#include "cache/kelm_pngfile.h"
#include "storage_undoproxy.h"
#include "support/test_setupfixture.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The page numbers in row order. Each row below itemCount() must have an item, since the result of
// getItem is used without a check.
std::vector<int> numbersOf(const ScreenLibrarySource& source)
{
    std::vector<int> numbers;
    for (int row = 0; row < source.itemCount(); ++row)
        numbers.push_back(source.getItem(row)->screenNumber());
    return numbers;
}

// What a model announced, in order: "r" a reset, a number a changed row.
struct Announced
{
    // The connected handler keeps a pointer to this object, so it has to stay in place for as long
    // as the model may announce something.
    explicit Announced(kelm::Model& model)
    {
        model.changed.connect([this](const kelm::ModelSelection& selection, const kelm::Model*) {
            // A reset arrives as an empty selection, so it has to be told apart before the loop,
            // which would otherwise record nothing for it.
            if (selection.isEmpty()) {
                said += "r ";
                return;
            }
            for (const kelm::ModelIndex& index : selection)
                said += std::to_string(index.row()) + " ";
        });
    }
    // Hands over the record and empties it, so each check sees only what was announced since the
    // previous one.
    std::string take() { return std::exchange(said, std::string()); }
    std::string said;
};

} // namespace

using ScreenLibrarySourceTest = LibraryFixture;

TEST_F(ScreenLibrarySourceTest, SetupSourcesListThePagesButZeroAndTheRowZeroVariantsPutAllScreensFirst)
{
    addPage(1);
    addPage(3);
    const auto plain = std::make_shared<ScreenLibrarySourceSetup>(&cache(), setup());
    const auto events = std::make_shared<ScreenLibrarySourceEventsTab>(&cache(), setup());
    const auto grid = std::make_shared<ScreensListGridLibrarySource>(&cache(), setup());

    EXPECT_EQ(numbersOf(*plain), (std::vector<int>{1, 3}));
    // Both sources are used through ScreensListGridLibrarySource, so one set of checks holds for
    // either: row 0 is the "All Screens" item and the pages follow in number order from row 1.
    for (const ScreensListGridLibrarySource* source : {static_cast<ScreensListGridLibrarySource*>(events.get()), grid.get()}) {
        EXPECT_EQ(numbersOf(*source), (std::vector<int>{0, 1, 3}));
        EXPECT_EQ(source->getItem(0)->screenName().toUtf8(), "All Screens");
        EXPECT_EQ(source->rowFromPageId(3), 2);
        EXPECT_EQ(source->rowFromPageId(0), 0);
        // A page that does not exist gives -1, since 0 is a valid row here.
        EXPECT_EQ(source->rowFromPageId(2), -1);
        EXPECT_EQ(source->pageIdFromRow(0), 0);
        EXPECT_EQ(source->pageIdFromRow(2), 3);
        // A row past the end gives 0, the same answer as for the "All Screens" row. A caller
        // cannot tell the two apart by this number alone; getItem can, as it gives null past the
        // end.
        EXPECT_EQ(source->pageIdFromRow(3), 0);
        EXPECT_FALSE(source->getItem(3));
        EXPECT_EQ(source->indexOf(source->getItem(2).get()), 2);
        EXPECT_EQ(source->indexOf(source->allScreens().get()), 0);
        // An item of another source is not held here.
        EXPECT_EQ(source->indexOf(plain->getItem(0).get()), -1);
    }
    // Without the extra row the pages move up by one: page 3 is in row 1 instead of 2, and page 0
    // is not found at all.
    EXPECT_EQ(plain->rowFromPageId(3), 1);
    EXPECT_EQ(plain->rowFromPageId(0), -1);
    EXPECT_EQ(plain->indexOf(events->allScreens().get()), -1);

    const auto selection = std::make_shared<ScreenLibrarySourceSetupSelection>(&cache(), setup());
    addPage(5);
    // The numbers are given out of order and come back sorted. Number 0 stands for the "All
    // Screens" item rather than for a page, as the cast below shows.
    selection->setSelection({5, 0, 4});
    EXPECT_EQ(numbersOf(*selection), (std::vector<int>{0, 5})) << "page 4 does not exist";
    EXPECT_NE(dynamic_cast<ScreenLibraryItemAllScreens*>(selection->getItem(0).get()), nullptr);
    // Its load changes nothing: the selection alone decides.
    selection->load();
    EXPECT_EQ(selection->itemCount(), 2);
}

TEST_F(ScreenLibrarySourceTest, AnEventsSourceOverNoScreensStillHoldsAllScreens)
{
    const auto events = std::make_shared<ScreenLibrarySourceEventsTab>(&cache(), setup());
    EXPECT_EQ(events->itemCount(), 1);
    ASSERT_TRUE(events->getItem(0));
    EXPECT_EQ(events->getItem(0)->screenNumber(), 0);
    // A source may be made without a setup. It still has its one row, and with no page 0 to look
    // at, that row reports no events.
    const auto empty = std::make_shared<ScreenLibrarySourceEventsTab>(&cache(), nullptr);
    EXPECT_EQ(numbersOf(*empty), (std::vector<int>{0}));
    EXPECT_FALSE(empty->getItem(0)->info().hasEvents);

    ScreenLibrarySourceNull null;
    EXPECT_EQ(null.itemCount(), 0);
    EXPECT_FALSE(null.getItem(0));
    // The null source answers every lookup: no row is -1 and no page is 0, so its callers need no
    // case of their own for it.
    EXPECT_EQ(null.rowFromPageId(0), -1);
    EXPECT_EQ(null.pageIdFromRow(0), 0);
}

TEST_F(ScreenLibrarySourceTest, ReloadKeepsTheItemsOfPagesStillThereAndDropsTheRemovedOnes)
{
    addPage(1);
    addPage(2);
    addPage(3);
    const auto source = std::make_shared<ScreenLibrarySourceSetup>(&cache(), setup());
    const std::shared_ptr<ScreenLibraryItem> kept = source->getItem(0);
    // This pointer keeps the item alive after the source has dropped it, as a view still holding
    // it would.
    const std::shared_ptr<ScreenLibraryItem> going = source->getItem(1);
    int lists = 0;
    source->itemsChanged.connect([&] { ++lists; });

    // The source follows the screen by itself: the removal is one new list.
    removePage(2);
    // removePage flushes the node events and runs the pending ones before it returns, so this
    // count already includes anything that was posted.
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(numbersOf(*source), (std::vector<int>{1, 3}));
    EXPECT_EQ(source->getItem(0), kept) << "a page still listed keeps its item";
    // The held item of the removed page answers without its page.
    wxBitmap picture;
    EXPECT_FALSE(going->getThumbnail(picture, wxSize(100, 60)));
    EXPECT_FALSE(going->isDefaultPage());
}

TEST_F(ScreenLibrarySourceTest, ARecordIsReadFromThePage)
{
    // The page is loaded before these values are set. The source is made only afterwards, so the
    // record it reads holds them all.
    const kelm::RCPtr<SetupItemImpl> item = addPage(2, "Speed");
    item->setString(VID_NAME, kelm::String(L"Race"));
    item->setString(VID_TAGS, kelm::String(L"wet;night"));
    item->setString(VID_COMMENT, kelm::String(L"for the rain"));
    item->insertValueT(VID_FAVOURITE, std::uint8_t{1});
    item->insertValueT(VID_ENABLED, std::uint8_t{0});
    item->appendChild(TID_KEYPAD_EVENT);
    // A page whose only gauge is a text with its own number and a dot counts as a default page;
    // page 2 with "Speed" does not.
    addPage(4, "4.");
    const auto source = std::make_shared<ScreenLibrarySourceSetup>(&cache(), setup());

    const ScreenInfo& race = source->getItem(0)->info();
    EXPECT_EQ(race.page, 2);
    EXPECT_EQ(race.tags.toUtf8(), "wet;night");
    EXPECT_EQ(race.comment.toUtf8(), "for the rain");
    EXPECT_TRUE(race.favourite);
    EXPECT_FALSE(race.enabled);
    EXPECT_TRUE(race.used);
    EXPECT_FALSE(race.isDefault);
    EXPECT_TRUE(race.hasEvents);
    EXPECT_TRUE(race.imageHash.empty());
    // Only searched for, not compared: the record's name may hold more than the stored page name.
    EXPECT_NE(race.name.toUtf8().find("Race"), std::string::npos) << race.name.toUtf8();
    const std::string tip = source->getItem(0)->toolTip().toUtf8();
    // The first line of the tip is left out of the comparison. If the tip had no line break, find
    // would give npos and substr would throw, which fails the test too.
    EXPECT_EQ(tip.substr(tip.find('\n')), "\nTags: wet, night\nfor the rain");

    const ScreenInfo& plain = source->getItem(1)->info();
    EXPECT_TRUE(plain.isDefault);
    EXPECT_TRUE(plain.enabled);
    EXPECT_FALSE(plain.favourite);
    EXPECT_FALSE(plain.hasEvents);
    const std::string plainTip = source->getItem(1)->toolTip().toUtf8();
    // A page without tags says "none" in their place, and its empty comment leaves an empty last
    // line.
    EXPECT_EQ(plainTip.substr(plainTip.find('\n')), "\nnone\n");

    const auto events = std::make_shared<ScreenLibrarySourceEventsTab>(&cache(), setup());
    // The "All Screens" item has no page content to give, so assigning it to a page is refused
    // with an exception.
    EXPECT_THROW(events->getItem(0)->assignTo(*screen().screenPage(4)), kelm::Exception);
}

TEST_F(ScreenLibrarySourceTest, TagsAndFavouriteMarksOfThePagesAreCounted)
{
    const auto tagged = [this](std::uint16_t number, const wchar_t* tags, bool favourite) {
        // Added without a load, so that the five pages are taken in by the single loadPages after
        // them.
        const kelm::RCPtr<SetupItemImpl> item = addPage(number, nullptr, false);
        item->setString(VID_TAGS, kelm::String(tags));
        if (favourite)
            item->insertValueT(VID_FAVOURITE, std::uint8_t{1});
    };
    // Pages 3 and 5 are the untagged ones, as a lone separator holds no name. Pages 2 and 4 are
    // the favourites, Race is on 1 and 4, Night on 4 and Wet on 1.
    tagged(1, L"Race;;Wet", false);
    tagged(2, L"", true);
    tagged(3, L"", false);
    tagged(4, L"Race;Night", true);
    tagged(5, L";", false);
    screen().loadPages();
    struct Counts
    {
        int untagged;
        int favourites;
        std::vector<std::pair<std::string, int>> tags;
        // Compares the tag list in row order as well, so the expected counts also fix the
        // alphabetical order of the tags.
        bool operator==(const Counts&) const = default;
    };
    const auto countsOf = [](const TagFilterModel& model) {
        Counts counts{model.untaggedItem()->count, model.favouritesItem()->count, {}};
        // The tags start at row 2; the untagged and favourites items are read by their own
        // accessors above.
        for (int row = 2; row < model.rowCount(); ++row)
            counts.tags.emplace_back(model.rowAt(row)->name.toUtf8(), model.rowAt(row)->count);
        return counts;
    };
    // A favourite counts as such and never as untagged; empty names between separators count
    // for nothing.
    const Counts pages{2, 2, {{"Night", 1}, {"Race", 2}, {"Wet", 1}}};

    const auto plain = std::make_shared<ScreenLibrarySourceSetup>(&cache(), setup());
    const auto events = std::make_shared<ScreenLibrarySourceEventsTab>(&cache(), setup());
    for (const ScreenLibrarySource* source : {static_cast<const ScreenLibrarySource*>(plain.get()),
                                              static_cast<const ScreenLibrarySource*>(events.get())}) {
        // The row count names the source in a failure message: 5 for the plain one, 6 for the one
        // with the extra row.
        SCOPED_TRACE(source->itemCount());
        TagFilterModel counts;
        source->collectTags(counts);
        // The "All Screens" row of the events source is no screen: not counted as untagged.
        EXPECT_EQ(countsOf(counts), pages);
    }

    // The counts are added to, never reset; a chosen set counts only its pages, its "All
    // Screens" item neither.
    const auto selection = std::make_shared<ScreenLibrarySourceSetupSelection>(&cache(), setup());
    // Page 4 is a favourite tagged Race and Night. Counted on top of the whole setup it raises
    // favourites from 2 to 3, Night from 1 to 2 and Race from 2 to 3.
    selection->setSelection({0, 4});
    TagFilterModel counts;
    plain->collectTags(counts);
    selection->collectTags(counts);
    EXPECT_EQ(countsOf(counts), (Counts{2, 3, {{"Night", 2}, {"Race", 3}, {"Wet", 1}}}));

    // An edited and a removed page count as they are now.
    {
        kelm::SetupUndoScope scope(model(), kelm::String(L"tags"));
        model().page(1)->setString(VID_TAGS, kelm::String(L"Dry"));
    }
    removePage(4);
    TagFilterModel after;
    plain->collectTags(after);
    // Page 1 now has Dry alone, and page 4 took its favourite mark, Race and Night with it. Pages
    // 3 and 5 are still untagged and page 2 is the favourite left.
    EXPECT_EQ(countsOf(after), (Counts{2, 1, {{"Dry", 1}}}));

    TagFilterModel none;
    ScreenLibrarySourceNull().collectTags(none);
    EXPECT_EQ(countsOf(none), (Counts{0, 0, {}}));
}

TEST_F(ScreenLibrarySourceTest, AnUnnamedPageOfAOneScreenSetupTakesTheFileName)
{
    addPage(1);
    // The name is cut at the first dot and not at the extension: "Dash.main.kwb" gives "Dash".
    model().setFilePath(kelm::String(L"/tmp/setups/Dash.main.kwb"));
    const auto source = std::make_shared<ScreenLibrarySourceSetup>(&cache(), setup());
    EXPECT_TRUE(source->isSingleScreen());
    EXPECT_EQ(source->getItem(0)->screenName().toUtf8(), "Dash");
    addPage(2);
    EXPECT_FALSE(source->isSingleScreen());
    // isSingleScreen follows the added page at once, while the name is checked only after a reload
    // has read the records again.
    source->reload();
    EXPECT_NE(source->getItem(0)->screenName().toUtf8(), "Dash");
}

TEST(ThumbnailHeight, FollowsTheRequestWithinTheScreen)
{
    // The picture must fit both sides: a width of 200 on 800 x 480 allows 200 * 480 / 800 = 120,
    // so a requested height of 200 gives 120 and one of 100 stays 100. A side of -1 sets no limit,
    // a 0 on either side asks for the screen's full height, and the result does not exceed that
    // height.
    const struct Case
    {
        wxSize requested;
        wxSize screen;
        int height;
    } cases[] = {
        {{200, 200}, {800, 480}, 120}, {{200, 100}, {800, 480}, 100}, {{200, 0}, {800, 480}, 480},
        {{0, 90}, {800, 480}, 480},    {{-1, 90}, {800, 480}, 90},    {{2000, 2000}, {800, 480}, 480},
        {{-1, 120}, {640, 480}, 120},  {{200, -1}, {640, 480}, 150},  {{0, 0}, {640, 480}, 480},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thumbnailHeight(c.requested, c.screen), c.height)
            << c.requested.x << " x " << c.requested.y << " on " << c.screen.x << " x " << c.screen.y;
}

TEST_F(ScreenLibrarySourceTest, AnEditedPageMissesTheCacheAndNamesItsRow)
{
    addPage(1, "Speed");
    addPage(2, "RPM");
    // This source has the "All Screens" item in row 0, so page 2 is in row 2, the row the change
    // further down has to name.
    const auto source = std::make_shared<ScreensListGridLibrarySource>(&cache(), setup());
    auto* const item = dynamic_cast<ScreenLibraryItemSetup*>(source->getItem(2).get());
    ASSERT_NE(item, nullptr);
    std::vector<int> rows;
    source->itemChanged.connect([&](int row) { rows.push_back(row); });

    wxBitmap first;
    ASSERT_TRUE(item->getThumbnail(first, wxSize(200, 100)));
    EXPECT_EQ(first.GetHeight(), 100);
    // The width follows from the height: 100 * 800 / 480 = 166.67, rounded to 167.
    EXPECT_EQ(first.GetWidth(), 167);
    const std::string key = item->thumbnailKey(100);
    // Searching backwards from position 0 can match only at the start, so this tests that the key
    // begins with the item's prefix.
    EXPECT_EQ(key.rfind(item->keyPrefix(), 0), 0u);
    EXPECT_TRUE(cache().cachedBitmap(key).IsOk());
    // The cache answers the next request: a marker stored under the key comes back.
    wxImage marker(10, 6);
    marker.SetRGB(wxRect(0, 0, 10, 6), 1, 2, 3);
    cache().cacheBitmap(key, wxBitmap(marker));
    wxBitmap again;
    ASSERT_TRUE(item->getThumbnail(again, wxSize(200, 100)));
    EXPECT_EQ(again.GetWidth(), 10);

    setText(2, "RPM x1000");
    testsupport::runPendingEvents();
    EXPECT_EQ(rows, (std::vector<int>{2}));
    // The key depends on the page's content. An edit leads to a new key, so the marker under the
    // old one is simply not asked for any more and need not be removed.
    EXPECT_NE(item->thumbnailKey(100), key);
    wxBitmap fresh;
    ASSERT_TRUE(item->getThumbnail(fresh, wxSize(200, 100)));
    EXPECT_EQ(fresh.GetWidth(), 167) << "the edited page was served from the stale entry";
    // The native size is the display's.
    wxBitmap native;
    // A request of 0 x 0 means the full height of 480, and so the display's whole 800 x 480.
    ASSERT_TRUE(item->getThumbnail(native, wxSize(0, 0)));
    EXPECT_EQ(native.GetSize(), wxSize(800, 480));
}

TEST_F(ScreenLibrarySourceTest, AllScreensKeepsOnePictureAndTakesItsEventsFromPageZero)
{
    ScreenLibraryItemAllScreens item(setup());
    EXPECT_EQ(item.screenNumber(), 0);
    EXPECT_TRUE(item.isSpecialScreen());
    EXPECT_TRUE(item.info().enabled);
    EXPECT_TRUE(item.info().used);
    EXPECT_FALSE(item.info().hasEvents);
    wxBitmap a;
    wxBitmap b;
    EXPECT_TRUE(item.getThumbnail(a, wxSize(60, 40)));
    EXPECT_TRUE(item.getThumbnail(b, wxSize(60, 40)));
    // IsSameAs compares the shared bitmap data, not the pixels, so a second drawing that looked
    // the same would fail here.
    EXPECT_TRUE(a.IsSameAs(b)) << "drawn again for the same size";
    EXPECT_TRUE(item.getThumbnail(b, wxSize(80, 40)));
    // The picture takes both requested sides as they are. A page's thumbnail would keep the
    // display's 5 : 3 and be 67 pixels wide at this height.
    EXPECT_EQ(b.GetSize(), wxSize(80, 40));

    // Page 0 is the one page the fixture leaves in the setup. Its new event is looked for after
    // refresh() has read the record again.
    setup()->page(0)->appendChild(TID_KEYPAD_EVENT);
    item.refresh();
    EXPECT_TRUE(item.info().hasEvents);
}

TEST(AllScreensThumbnail, AGroundWithTheMarkInTheCentredSquare)
{
    const wxImage image = allScreensThumbnail(wxSize(96, 48)).ConvertToImage();
    ASSERT_EQ(image.GetSize(), wxSize(96, 48));
    const auto rgb = [&](int x, int y) {
        // Colours are compared as text, so that a failure prints all three channels at once.
        return std::to_string(image.GetRed(x, y)) + "," + std::to_string(image.GetGreen(x, y)) + "," +
               std::to_string(image.GetBlue(x, y));
    };
    EXPECT_EQ(rgb(2, 2), "34,34,34");
    EXPECT_EQ(rgb(93, 45), "34,34,34");
    // The mark's centre, and nothing of it left of the square.
    EXPECT_EQ(rgb(48, 20), "51,51,51");
    // In a 96 x 48 picture the centred square is 48 wide and covers columns 24 to 71. Column 23 is
    // the last one left of it and must be ground over the whole height.
    for (int y = 0; y < 48; ++y)
        ASSERT_EQ(rgb(23, y), "34,34,34") << y;
    // A size with an empty side gives an invalid bitmap, so a caller has to check IsOk before
    // using it.
    EXPECT_FALSE(allScreensThumbnail(wxSize(0, 10)).IsOk());
}

// A locked setup's pages show their stored pictures; bytes that are no picture give none and
// store nothing.
TEST_F(ScreenLibrarySourceTest, ALockedSetupShowsStoredPicturesAndNothingForBadBytes)
{
    const testsupport::TempDir folder;
    const std::filesystem::path file = folder.path() / "locked.kwb";
    {
        // The storage session ends with this block, so the file has been written and let go of
        // before the preview opens it.
        ObsidiaUndoProxy storage;
        const OB5_Item setupItem = setuptest::addChild(OB5_getRoot(storage.session().handle()), TID_SETUP);
        const std::uint16_t displayType = 23;
        ASSERT_EQ(OB5_setValue(setupItem, VID_DISPLAY_TYPE, &displayType, sizeof displayType), OB5_OK);
        for (const std::uint16_t number : {1, 2}) {
            const OB5_Item page = setuptest::addChild(setupItem, TID_SCREEN_PAGES);
            ASSERT_EQ(OB5_setValue(page, VID_IDNUM, &number, sizeof number), OB5_OK);
        }
        // The location only points at these characters, so the string has to live until the save
        // has returned.
        const std::wstring path = file.wstring();
        OB5_Location location{};
        location.kind = OB5_LOCATION_FILE;
        location.pointer = const_cast<wchar_t*>(path.c_str());
        ASSERT_EQ(OB5_save(storage.session().handle(), &location, nullptr, 0), OB5_OK);
    }
    const std::shared_ptr<SetupModel> locked = openPreview(kelm::String(file.wstring()));
    ASSERT_EQ(locked->setupKind(), 2);
    // Twice as wide as high, unlike the 5 : 3 test display. At height 10 the thumbnail is 20 wide,
    // which shows that the stored picture keeps its own proportions.
    wxImage picture(40, 20);
    picture.SetRGB(wxRect(0, 0, 40, 20), 0x20, 0x90, 0x30);
    // wxImage can write a PNG only once a handler for the format is registered; without it
    // SaveFile fails.
    kelm::EnsurePngHandler();
    wxMemoryOutputStream png;
    ASSERT_TRUE(picture.SaveFile(png, wxBITMAP_TYPE_PNG));
    std::vector<std::uint8_t> bytes(png.GetSize());
    png.CopyTo(bytes.data(), bytes.size());
    const kelm::RCPtr<SetupItemImpl> setupItem = locked->setupItem();
    ASSERT_TRUE(setupItem->implChildAt(TID_SCREEN_PAGES, 0)->setData(static_cast<std::uint32_t>(bytes.size()), bytes.data()));
    // It starts with the letters of a PNG header but holds no image, so looking at the first bytes
    // is not enough: the picture has to fail when it is decoded.
    const std::uint8_t garbage[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(setupItem->implChildAt(TID_SCREEN_PAGES, 1)->setData(sizeof garbage, garbage));
    // The pictures were written straight into the items, so the pages are loaded again before a
    // source reads them.
    screenOf(*locked)->loadPages();

    const auto source = std::make_shared<ScreenLibrarySourceSetup>(&cache(), locked);
    ASSERT_EQ(source->itemCount(), 2);
    wxBitmap shown;
    ASSERT_TRUE(source->getItem(0)->getThumbnail(shown, wxSize(-1, 10)));
    EXPECT_EQ(shown.GetSize(), wxSize(20, 10));
    auto* const bad = dynamic_cast<ScreenLibraryItemSetup*>(source->getItem(1).get());
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->getThumbnail(shown, wxSize(-1, 10)));
    // A failed picture leaves no entry under its key, so a later request cannot be answered from
    // the cache with a bad one.
    EXPECT_FALSE(cache().cachedBitmap(bad->thumbnailKey(10)).IsOk());
}

using ScreenLibraryModelTest = LibraryFixture;

TEST_F(ScreenLibraryModelTest, RowsAreTheSourcesItemsReadOnly)
{
    addPage(1, "1.");
    addPage(2);
    ScreenLibraryModel model(std::make_shared<ScreensListGridLibrarySource>(&cache(), setup()));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(model.columnTitle(0, kelm::ModelIndex::invalid()).toUtf8(), "Screen");
    const kelm::ModelIndex first = model.index(0, 0, kelm::ModelIndex::invalid());
    EXPECT_EQ(model.displayText(first, kelm::ValueRole::DisplayText).toUtf8(), "All Screens");
    EXPECT_EQ(model.displayText(first, kelm::ValueRole::EditText).toUtf8(), "All Screens");
    EXPECT_TRUE(model.displayText(first, kelm::ValueRole::Value).empty());
    // The model refuses an edit even though it offers a text for the edit role.
    EXPECT_FALSE(model.setData(first, kelm::ValueRole::DisplayText, kelm::Variant(kelm::String(L"x"))));
    EXPECT_TRUE(model.screenInfo(1).isDefault);
    EXPECT_EQ(model.screenInfo(7).page, 0) << "an invalid row has the empty record";
    EXPECT_FALSE(model.itemAt(3));
    wxBitmap picture;
    // A row outside the list gives false instead of reaching for an item.
    EXPECT_FALSE(model.thumbnail(-1, picture, wxSize(50, 30)));
    EXPECT_TRUE(model.thumbnail(0, picture, wxSize(50, 30)));

    model.setSource(nullptr);
    EXPECT_EQ(model.rowCount(), 0) << "no source binds the empty one";
    // Setting null leaves a source object in place, so source() can be used without a null check.
    ASSERT_TRUE(model.source());
}

TEST_F(ScreenLibraryModelTest, ChangesDuringADeliveryAreAnnouncedOnceEachAfterIt)
{
    addPage(1);
    addPage(2);
    addPage(3);
    const auto source = std::make_shared<ScreenLibrarySourceSetup>(&cache(), setup());
    ScreenLibraryModel model(source);
    Announced said(model);

    source->itemChanged.emit(1);
    EXPECT_EQ(said.take(), "1 ");
    model.beginDelivery();
    // Row 2 changes twice and the rows come out of order. The pending list holds each once and
    // sorted, and endDelivery announces them in that order.
    for (const int row : {2, 0, 2, 1})
        source->itemChanged.emit(row);
    EXPECT_EQ(said.take(), "");
    EXPECT_EQ(model.pendingRows(), (std::vector<int>{0, 1, 2}));
    model.endDelivery();
    EXPECT_EQ(said.take(), "0 1 2 ");
    EXPECT_TRUE(model.pendingRows().empty());

    // A new list during a delivery replaces the row announcements with one reset.
    model.beginDelivery();
    // This row change is swallowed by the reset, after which the rows are read anew anyway, and
    // the two list changes count as one.
    source->itemChanged.emit(0);
    source->itemsChanged.emit();
    source->itemsChanged.emit();
    model.endDelivery();
    EXPECT_EQ(said.take(), "r ");
    // Outside a delivery the reset is announced at once again, so the earlier delivery left
    // nothing switched on.
    source->itemsChanged.emit();
    EXPECT_EQ(said.take(), "r ");
}

TEST(TileLayout, ACellLowerThan50PixelsIsCompactForGood)
{
    const TileLayout::Scale identity = [](int value) { return value; };
    // The text height of each line in pixels, with the heading's 14 and the file line's 12 first.
    // The expected rectangles below follow from them.
    const std::array<int, TileLayout::LineCount> heights{14, 12, 11, 11, 11};
    TileLayout layout;
    layout.layout(wxRect(0, 0, 300, 40), identity, heights);
    EXPECT_TRUE(layout.isCompact());
    EXPECT_FALSE(layout.showFileLines());
    EXPECT_EQ(layout.tile(), wxRect(2, 2, 296, 36));
    // A margin of 2 and a padding of 2 leave 40 - 8 = 32 pixels of inner height, and 32 * 5 / 3 =
    // 53 of width. The frame adds the padding back on each side: 57 x 36.
    EXPECT_EQ(layout.thumbnail(), wxRect(4, 4, 53, 32)) << "5 : 3 of the inner height";
    EXPECT_EQ(layout.frame(), wxRect(2, 2, 57, 36));
    EXPECT_EQ(layout.textArea(), wxRect(68, 4, 225, 32));
    // A compact tile centres its heading in the text area: (32 - 14) / 2 = 9 below the top at 4
    // gives 13.
    EXPECT_EQ(layout.line(TileLayout::Heading), wxRect(68, 13, 225, 14));
    EXPECT_TRUE(layout.line(TileLayout::Tags).IsEmpty());

    // Doubled pixels: the short cell is still short in device-independent pixels.
    TileLayout scaled;
    // 80 pixels at a scale of 2 are 40 unscaled ones, below the limit of 50. The margin is scaled
    // as well, from 2 to 4.
    scaled.layout(wxRect(0, 0, 600, 80), [](int value) { return value * 2; }, heights);
    EXPECT_TRUE(scaled.isCompact());
    EXPECT_EQ(scaled.tile(), wxRect(4, 4, 592, 72));

    TileLayout full;
    full.layout(wxRect(0, 0, 400, 160), identity, heights);
    EXPECT_FALSE(full.isCompact());
    EXPECT_EQ(full.tile(), wxRect(10, 10, 380, 140));
    // Margin and padding are 10 each in a full tile: 160 - 40 = 120 of inner height, and 120 * 5 /
    // 3 = 200 of width.
    EXPECT_EQ(full.thumbnail(), wxRect(20, 20, 200, 120));
    EXPECT_EQ(full.frame(), wxRect(10, 10, 220, 140));
    EXPECT_EQ(full.textArea(), wxRect(239, 20, 130, 120));
    EXPECT_EQ(full.line(TileLayout::Heading), wxRect(239, 20, 130, 14));
    // Each line starts 5 pixels below the end of the one before: 20 + 14 + 5 = 39, then 39 + 12 +
    // 5 = 56 and 56 + 11 + 5 = 72.
    EXPECT_EQ(full.line(TileLayout::File), wxRect(239, 39, 130, 12));
    EXPECT_EQ(full.line(TileLayout::Date), wxRect(239, 56, 130, 11));
    EXPECT_EQ(full.line(TileLayout::Tags), wxRect(239, 72, 130, 11));
    // The same object is laid out low and then tall again. The compact state is kept between
    // calls, so a full tile needs a layout object that has not yet seen a short cell.
    full.layout(wxRect(0, 0, 400, 40), identity, heights);
    full.layout(wxRect(0, 0, 400, 160), identity, heights);
    EXPECT_TRUE(full.isCompact()) << "a tall cell after a short one stays compact";
}
