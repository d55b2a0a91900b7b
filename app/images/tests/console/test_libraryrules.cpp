// The Images page's window-free rules: how the records of selected graphics merge (in both row
// orders), which buttons a selection opens, where a graphic is used over a setup with
// referrers on pages 3 and 1 and in channels, and the names exported graphics are written as.
#include "rules/images_libraryrules.h"

#include "support/test_setupchannelfixture.h"

#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicmodels.h"
#include "screens/setup_screen.h"

#include "storage_ids.h"

#include "base/kelm_string.h"
#include "system/kelm_path.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <memory>
#include <string>
#include <vector>

using namespace images;

namespace {

GraphicInfoRecord record(const wchar_t* file, const wchar_t* resolution, const wchar_t* size,
                         const wchar_t* whereUsed, int dither)
{
    return {file, resolution, size, whereUsed, dither};
}

GraphicInfoRecord merged(const std::vector<GraphicInfoRecord>& graphics)
{
    GraphicInfoRecord into;
    for (const GraphicInfoRecord& graphic : graphics)
        mergeGraphicInfo(into, graphic);
    finishGraphicInfo(into);
    return into;
}

} // namespace

TEST(GraphicInfoMerge, EqualFieldsShowOnceAndDifferentOnesShowMultiple)
{
    const GraphicInfoRecord logo = record(L"logo.png", L"32 x 32", L"1.00 KiB", L"Pit", DitherOn);
    const GraphicInfoRecord badge = record(L"badge.png", L"32 x 32", L"2.00 KiB", L"Race", DitherOff);
    const GraphicInfoRecord unused = record(L"spare.png", L"10 x 5", L"1.00 KiB", L"", DitherOn);
    struct Case
    {
        const char* what;
        std::vector<GraphicInfoRecord> rows;
        GraphicInfoRecord want;
    } cases[] = {
        {"nothing selected", {}, record(L"", L"", L"", L"[unused]", DitherOn)},
        {"one", {logo}, logo},
        {"one unused", {unused}, record(L"spare.png", L"10 x 5", L"1.00 KiB", L"[unused]", DitherOn)},
        {"same resolution once, dither differs",
         {logo, badge},
         record(L"{Multiple}", L"32 x 32", L"{Multiple}", L"{Multiple}", DitherMixed)},
        {"dithered ones stay dithered", {logo, unused}, record(L"{Multiple}", L"{Multiple}", L"1.00 KiB", L"{Multiple}", DitherOn)},
        // An empty text takes the next graphic's: the unused one first shows the used one's.
        {"unused then used", {unused, logo}, record(L"{Multiple}", L"{Multiple}", L"1.00 KiB", L"Pit", DitherOn)},
        {"three, the third like the first", {logo, badge, logo}, record(L"{Multiple}", L"32 x 32", L"{Multiple}", L"{Multiple}", DitherMixed)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(merged(c.rows), c.want) << c.what;
}

TEST(GraphicInfoMerge, DitherIsTakenWhileTheFileNameIsEmpty)
{
    // A graphic without a path leaves the file name empty, so the next one's dither is taken
    // rather than compared.
    const GraphicInfoRecord nameless = record(L"", L"4 x 4", L"", L"", DitherOff);
    const GraphicInfoRecord named = record(L"a.png", L"4 x 4", L"", L"", DitherOn);
    EXPECT_EQ(merged({nameless, named}).dither, DitherOn);
    EXPECT_EQ(merged({named, nameless}).dither, DitherMixed);
}

TEST(BitmapPanelButtons, FollowTheSelectionAndTheRowCount)
{
    struct Case
    {
        int selected;
        int rows;
        BitmapPanelButtons want;   // delete, replace, merge, import, export, delete unused
    } cases[] = {
        {0, 0, {false, false, false, true, false, false}},
        {0, 3, {false, false, false, true, false, true}},
        {1, 3, {true, true, false, true, true, true}},
        {2, 3, {true, false, true, true, true, true}},
        {3, 3, {true, false, true, true, true, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitmapPanelButtons(c.selected, c.rows), c.want) << c.selected << " of " << c.rows;
}

TEST(ExportTargetName, TheLastComponentNeverLeavesTheFolder)
{
    struct Case
    {
        const wchar_t* stored;
        const wchar_t* want;
    } cases[] = {
        {L"/srv/graphics/logo.png", L"logo.png"},
        {L"C:\\Graphics\\logo.png", L"logo.png"},
        {L"logo.png", L"logo.png"},
        {L"..\\..\\evil.png", L"evil.png"},
        {L"../../evil.png", L"evil.png"},
        {L"mixed/..\\x\\name", L"name"},
        {L"..", L"image"},
        {L".", L"image"},
        {L"", L"image"},
        {L"/srv/graphics/", L"image"},
        {L"folder\\..", L"image"},
        {L"...", L"..."},   // three dots name a file, not a folder above
        {L"C:evil.png", L"evil.png"},   // a drive-relative name would replace the folder
        {L"C:D:evil.png", L"evil.png"},   // and so would the one left behind a first drive
        {L"..\\d:", L"image"},
        {L"d:..", L"image"},
        {L"logo:1.png", L"logo:1.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportTargetName(c.stored), kelm::String(c.want)) << c.stored;
}

TEST(ExportTargetName, PngIsAddedOnlyWithoutAnExtension)
{
    EXPECT_EQ(withImageExtension(L"/out/logo"), kelm::String(L"/out/logo.png"));
    EXPECT_EQ(withImageExtension(L"/out/logo.bmp"), kelm::String(L"/out/logo.bmp"));
    EXPECT_EQ(withImageExtension(L"/out/image"), kelm::String(L"/out/image.png"));
}

namespace {

// A setup with screens and graphics: pages come from the screens model, gauges on them and
// channels refer to graphics as the designer's gauges and selectors do.
class WhereUsedTest : public SetupChannelTest
{
protected:
    static constexpr std::uint16_t GraphicReference = 69;
    static constexpr std::uint16_t SecondReference = 70;

    WhereUsedTest() : m_saved(setupCompanionFactories())
    {
        wxInitAllImageHandlers();
        installGraphicModelCompanions();
        installScreenCompanion();
        useSetup(newSetupModel(DisplayType));
    }
    ~WhereUsedTest() override
    {
        m_graphics.clear();
        setupCompanionFactories() = m_saved;
    }

    Graphic& graphic(const char* name)
    {
        wxImage image(8, 8);
        m_graphics.push_back(edit([&] { return Graphic::newFromBitmap(model(), kelm::String::fromUtf8(name), wxBitmap(image)); }));
        return *m_graphics.back();
    }

    kelm::RCPtr<SetupItem> page(int number, const wchar_t* name)
    {
        Screen* const screen = screenOf(model());
        EXPECT_NE(screen, nullptr);
        return edit([&] {
            kelm::RCPtr<SetupItem> item(screen->page(static_cast<std::uint16_t>(number)).get());
            if (!item)
                item = kelm::RCPtr<SetupItem>(screen->createPage(model(), number).get());
            item->setString(VID_NAME, name);
            return item;
        });
    }

    void showOn(const kelm::RCPtr<SetupItem>& holder, Graphic& shown, std::uint16_t reference = GraphicReference)
    {
        edit([&] {
            kelm::RCPtr<SetupItem> gauge = holder->typeId() == TID_OUTPUT ? holder : holder->insertChild(TID_GAUGE, -1);
            ASSERT_TRUE(gauge->setReference(reference, VID_FILE_NAME, *shown.item()));
        });
    }

    SetupCompanionFactories m_saved;
    std::vector<std::unique_ptr<Graphic>> m_graphics;
};

} // namespace

TEST_F(WhereUsedTest, PagesByNumberThenTheNamesSortedEachOnce)
{
    Graphic& logo = graphic("logo.png");
    const kelm::RCPtr<SetupItem> pit = page(3, L"Pit");
    const kelm::RCPtr<SetupItem> race = page(1, L"Race");
    const kelm::RCPtr<SetupItem> rpm = output("RPM");
    const kelm::RCPtr<SetupItem> gear = output("Gear");
    showOn(pit, logo);
    showOn(rpm, logo);
    showOn(race, logo);
    showOn(pit, logo);                     // a second gauge on page 3
    showOn(rpm, logo, SecondReference);    // and the channel twice
    showOn(gear, logo);
    // The setup page, number 0, is no screen the user looks at.
    const kelm::RCPtr<SetupItem> setupPage(screenOf(model())->page(0).get());
    ASSERT_TRUE(setupPage);
    showOn(setupPage, logo);
    // The page names are the screens model's: number and name.
    EXPECT_EQ(whereUsedText(logo), kelm::String(L"1: Race,3: Pit,Gear,RPM"));
}

TEST_F(WhereUsedTest, ANameWithACommaIsQuotedAndAnUnusedGraphicHasNoText)
{
    Graphic& logo = graphic("logo.png");
    Graphic& spare = graphic("spare.png");
    showOn(page(2, L"Main, left"), logo);
    showOn(output("Say \"hi\""), logo);
    EXPECT_EQ(whereUsedText(logo), kelm::String(L"\"2: Main, left\",\"Say \"\"hi\"\"\""));
    EXPECT_EQ(whereUsedText(spare), kelm::String());

    GraphicInfoRecord info = graphicInfoOf(spare);
    EXPECT_EQ(info.fileName, kelm::String(L"spare.png")) << "no file there: the name alone";
    EXPECT_EQ(info.resolution, kelm::String(L"8 x 8"));
    EXPECT_EQ(info.dither, DitherOn);
    finishGraphicInfo(info);
    EXPECT_EQ(info.whereUsed, kelm::String(L"[unused]"));
}

TEST_F(WhereUsedTest, AGraphicWithoutAnItemIsUsedNowhere)
{
    wxImage image(2, 2);
    const std::unique_ptr<Graphic> temporary = Graphic::temporaryFromBitmap(L"loose.png", wxBitmap(image));
    EXPECT_EQ(whereUsedText(*temporary), kelm::String());
}
