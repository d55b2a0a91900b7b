/*
 * Renders pages into an off-screen picture and compares exact sets of pixels by colour. The
 * fixture writes colours and gauges to the page's stored items, makes the gauge model, and creates
 * the back end and image on first use, so display settings must be in place before that. A test
 * then sets a dirty rectangle and renders. An empty rectangle stands for the whole picture, and a
 * completed render leaves it empty while a failed one keeps the area for the next try. PaintGauge
 * supplies plain coloured rectangles, call counts and failures on demand.
 */
#include "screens/setup_screenimage.h"

#include "gauges/test_gaugekindsupport.h"

#include "catalogue/setup_displaydefinition.h"
#include "gauges/setup_gaugebar.h"
#include "gauges/setup_gaugeneedle.h"
#include "gauges/setup_gaugeshape.h"
#include "gauges/setup_gaugetext.h"
#include "gauges/setup_gaugevalue.h"
#include "gauges/setup_gaugewarning.h"
#include "fonts/setup_gaugefontvalues.h"
#include "screens/setup_screengraphics.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using gaugetest::GaugeKindFixture;
using gaugetest::KindScope;
using rendertest::Pixels;

// Code 8 while a test runs: fills its rectangle with its VID_BK_RGB colour, counts its overlay
// calls, and throws from draw where the item holds VID_BOOL.
class PaintGauge : public Gauge
{
public:
    static constexpr std::uint16_t Code = 8;

    PaintGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t code) : Gauge(model, item, code)
    {
        setKeepName(true);
    }

    kelm::String classId() const override { return kelm::String(L"gaugeClass/Text"); }
    kelm::String icon(const kelm::String& suffix) const override
    {
        return kelm::String(L"gauge-text") + suffix + kelm::String(L".png");
    }
    kelm::String svgIcon() const override { return kelm::String(L"gauge-text.svg"); }
    void initDefaults(const GaugeRect& /*rectangle*/) override {}
    GaugeSize defaultSize() const override { return {30, 30}; }
    // Counts and paints before it throws, so a failing call still shows in draws and its colour
    // may already be in the picture. The rectangle starts at 0, 0 because a gauge draws in its own
    // coordinates; the renderer's origin puts it in place. The outline takes the fill colour so
    // that edge pixels match as well.
    void draw(GaugeRenderer& renderer) override
    {
        ++draws;
        drewAntiAliased = renderer.antiAlias();
        renderer.setFillColour(colour.value);
        renderer.setLineColour(colour.value, 0.0);
        renderer.drawRectangle(wxRect(0, 0, size().width, size().height));
        if (throws)
            throw std::runtime_error("broken paint");
    }
    // Counted before the throw, so a failed overlay call is included in the total.
    void drawOverlay(GaugeRenderer& /*renderer*/) override
    {
        ++overlays;
        if (overlayThrows)
            throw std::runtime_error("broken overlay");
    }
    void checkSetup(SetupCheckModel& /*checks*/) override {}
    kelm::String description() const override { return {}; }
    void add(const GaugeRect& rectangle) override
    {
        addBase();
        setPosition(rectangle.position);
    }
    // Sets throws from the mere presence of VID_BOOL, whatever its value, so loading again
    // overwrites a flag that a test set by hand. The overlayThrows flag has no stored value and is
    // set on the gauge itself.
    void load() override
    {
        loadBase();
        loadValue(colour);
        throws = item()->hasValue(VID_BOOL);
    }

    // White unless the item stores a colour, and white is none of the test colours below, so a
    // gauge added without one can still be told apart.
    VidProperty<VID_BK_RGB, GaugeColour, std::uint32_t> colour{GaugeColour{0xFF, 0xFF, 0xFF, 0xFF}};
    bool throws = false;
    bool overlayThrows = false;
    int draws = 0;
    int overlays = 0;
    bool drewAntiAliased = false;
};

// Colours as the page stores them: red in the low byte.
std::uint32_t stored(PixelBgr p)
{
    // For example red 0x10, green 0x20 and blue 0x60 give 0x602010.
    return std::uint32_t{p.red} | std::uint32_t{p.green} << 8 | std::uint32_t{p.blue} << 16;
}

// The pixels of a rectangle (x, y, width, height).
Pixels area(int x, int y, int width, int height)
{
    // The box takes its last column and row as inclusive, hence the minus one: area(10, 10, 40,
    // 30) covers x 10 to 49 and y 10 to 39.
    return rendertest::box(x, y, x + width - 1, y + height - 1);
}

constexpr PixelBgr Navy{0x60, 0x10, 0x10};
constexpr PixelBgr Teal{0x80, 0x80, 0x00};
constexpr PixelBgr Plum{0x80, 0x20, 0x80};
constexpr PixelBgr Lime{0x20, 0xE0, 0x40};

// An 800 x 480 display (type 9) whose anti-aliasing capability the test sets before the image
// (and so its renderer) is made; page 3 as the page rendered, page 0 beside it.
class ScreenImageTest : public GaugeKindFixture
{
protected:
    void SetUp() override
    {
        GaugeKindFixture::SetUp();
        definition().supportsAntiAlias = true;
    }
    void TearDown() override
    {
        // Released in reverse order of making: the image was built on the back end, and the back
        // end on the setup that the base fixture looks after.
        m_image.reset();
        m_graphics.reset();
        GaugeKindFixture::TearDown();
    }

    // Makes the back end and the image on the first call and returns the same image afterwards.
    // Tests use m_image directly, and so does where(), only once this has been called.
    ScreenImage& image()
    {
        if (!m_image) {
            m_graphics = std::make_unique<ScreenGraphicsWxGdi>(*m_setup);
            m_image = std::make_unique<ScreenImage>(*m_graphics);
            m_image->resize(m_setup->displayDefinition());
        }
        return *m_image;
    }
    // Stores the colour and has the page read it again. The picture and its dirty rectangle stay
    // as they are, so the new colour shows only where the next render draws.
    void setScreenColour(PixelBgr colour)
    {
        m_pageItem->insertValueT(VID_SCREEN_RGB, stored(colour));
        m_page->loadDefaults();
    }
    // Adds a stored item, not a gauge; the tests call this before makeModel and reach the
    // resulting gauge through paint().
    kelm::RCPtr<SetupItemImpl> addPaint(GaugeRect r, PixelBgr colour, bool throws = false)
    {
        kelm::RCPtr<SetupItemImpl> item = addItem(PaintGauge::Code, "Paint", r);
        item->insertValueT(VID_BK_RGB, stored(colour));
        if (throws)
            item->insertValueT(VID_BOOL, std::uint8_t{1});
        return item;
    }
    // Null if the gauge in that row is of another kind.
    std::shared_ptr<PaintGauge> paint(int row) const { return std::dynamic_pointer_cast<PaintGauge>(top(row)); }
    // Searches the whole picture for exact matches, so a blended pixel would count for no colour.
    Pixels where(PixelBgr colour) const
    {
        return rendertest::pixelsWhere(m_image->bitmap(), [colour](PixelBgr p) { return p == colour; });
    }

    // As a member it is in place before SetUp and before a test makes its model.
    KindScope m_paintKind{PaintGauge::Code, [](GaugeModel* model, const kelm::RCPtr<SetupItem>& item,
                                               std::uint16_t code) -> std::shared_ptr<Gauge> {
                              return std::make_shared<PaintGauge>(model, item, code);
                          }};
    std::unique_ptr<ScreenGraphicsWxGdi> m_graphics;
    std::unique_ptr<ScreenImage> m_image;
};

TEST_F(ScreenImageTest, TakesTheDisplaysSizeAndInvalidatesAllOfIt)
{
    // A zero side gives no picture at all, so 0 x 240 ends as 0 x 0 and not as an empty strip 240
    // high. The width 4000000000 is beyond the int range of wxRect and gives no picture either.
    struct Case
    {
        std::uint32_t width;
        std::uint32_t height;
        wxRect dirty;
    } cases[] = {
        {320, 240, {0, 0, 320, 240}},
        {800, 480, {0, 0, 800, 480}},
        {0, 240, {0, 0, 0, 0}},   // no picture
        {4000000000u, 2, {0, 0, 0, 0}},
    };
    // Built here instead of through image(), which would size the picture before its initial state
    // could be seen.
    m_graphics = std::make_unique<ScreenGraphicsWxGdi>(*m_setup);
    ScreenImage sized(*m_graphics);
    sized.invalidate();
    EXPECT_EQ(sized.dirtyRect(), wxRect(0, 0, 0, 0)) << "before any size";
    EXPECT_TRUE(sized.bitmap().empty());
    for (const Case& c : cases) {
        DisplayDefinition display;
        display.width = c.width;
        display.height = c.height;
        sized.resize(display);
        EXPECT_EQ(sized.dirtyRect(), c.dirty) << c.width << " x " << c.height;
        EXPECT_EQ(sized.bitmap().width(), c.dirty.width) << c.width << " x " << c.height;
        EXPECT_EQ(sized.bitmap().height(), c.dirty.height) << c.width << " x " << c.height;
        // A small rectangle first, so that the check after invalidate cannot pass on what resize
        // left behind.
        sized.setDirtyRect(wxRect(1, 1, 2, 2));
        sized.invalidate();
        EXPECT_EQ(sized.dirtyRect(), c.dirty) << c.width << " x " << c.height;
    }
}

TEST_F(ScreenImageTest, APageWithoutGaugesIsAPlainAreaOfItsScreenColour)
{
    makeModel();
    setScreenColour(Teal);
    image().render(*m_page);
    EXPECT_EQ(where(Teal), area(0, 0, 800, 480));
    EXPECT_EQ(m_image->dirtyRect(), wxRect(0, 0, 0, 0));
    EXPECT_EQ(m_image->renderer().target(), nullptr) << "the picture stays selected";
    // A page without a gauge model yet renders its colour all the same.
    m_page->setGaugeModel(nullptr);
    setScreenColour(Plum);
    // No invalidate is needed: the render before left the rectangle empty, which means all of the
    // picture.
    image().render(*m_page);
    EXPECT_EQ(where(Plum), area(0, 0, 800, 480));
}

// Each row renders over a picture that is all Navy, with the screen colour then Teal.
TEST_F(ScreenImageTest, RedrawsTheDirtyPartOnlyAndAllOfItForAnEmptyOrWholeRectangle)
{
    // The rectangle reaching outside is cut at the edges: 750 + 100 passes 800 and leaves 50
    // columns, 400 + 100 passes 480 and leaves 80 rows. One that misses the picture altogether
    // leaves nothing after the cut and counts as empty, so everything is redrawn.
    struct Case
    {
        const char* what;
        wxRect dirty;
        Pixels teal;
    } cases[] = {
        {"empty", {0, 0, 0, 0}, area(0, 0, 800, 480)},
        {"negative width", {10, 10, -5, 20}, area(0, 0, 800, 480)},
        {"whole", {0, 0, 800, 480}, area(0, 0, 800, 480)},
        {"part", {100, 50, 100, 100}, area(100, 50, 100, 100)},
        {"reaching outside", {750, 400, 100, 100}, area(750, 400, 50, 80)},
        {"all outside", {900, 10, 30, 30}, area(0, 0, 800, 480)},
    };
    makeModel();
    for (const Case& c : cases) {
        setScreenColour(Navy);
        image().invalidate();
        m_image->render(*m_page);
        setScreenColour(Teal);
        m_image->setDirtyRect(c.dirty);
        m_image->render(*m_page);
        EXPECT_EQ(where(Teal), c.teal) << c.what;
        // Together the two colours must fill the picture, so no pixel has a third one. In the
        // "part" case that is 10000 Teal and 374000 Navy.
        EXPECT_EQ(where(Teal).size() + where(Navy).size(), 800u * 480u) << c.what;
        EXPECT_EQ(m_image->dirtyRect(), wxRect(0, 0, 0, 0)) << c.what;
    }
}

TEST_F(ScreenImageTest, DrawsTheGaugesInDepthOrderWithinTheDirtyAreaThenTheirOverlays)
{
    setScreenColour(Navy);
    addPaint({{10, 10}, {40, 30}}, Teal);
    addPaint({{30, 20}, {40, 30}}, Plum);   // later: on top
    makeModel();
    image().render(*m_page);
    Pixels plum = area(30, 20, 40, 30);
    Pixels teal = area(10, 10, 40, 30);
    // The gauges overlap in x 30 to 49 and y 20 to 39. Those 400 pixels belong to the later gauge,
    // which leaves the first 800 of its 1200.
    for (const auto& p : plum)
        teal.erase(p);
    EXPECT_EQ(where(Plum), plum);
    EXPECT_EQ(where(Teal), teal);
    EXPECT_EQ(paint(0)->overlays, 1);
    EXPECT_EQ(paint(1)->overlays, 1);

    // A dirty area over part of the gauges: they draw again, but only inside it.
    m_pageItem->insertValueT(VID_SCREEN_RGB, stored(Lime));
    m_page->loadDefaults();
    // The strip ends at x 19, in the middle of the Teal gauge and left of the Plum one. Its
    // background turns Lime except for the 10 x 30 pixels where the gauge is painted again; from x
    // 20 on the old picture stays.
    m_image->setDirtyRect(wxRect(0, 0, 20, 480));
    m_image->render(*m_page);
    EXPECT_EQ(where(Teal), teal);
    Pixels lime = area(0, 0, 20, 480);
    for (const auto& p : area(10, 10, 10, 30))
        lime.erase(p);
    EXPECT_EQ(where(Lime), lime);

    m_image->renderer().setHideOverlay(true);
    m_image->render(*m_page);
    // Each of the three renders drew the gauge, the last one over the whole picture because its
    // rectangle was empty. The overlay count stops at 2 because overlays were hidden for the
    // third.
    EXPECT_EQ(paint(0)->draws, 3);
    EXPECT_EQ(paint(0)->overlays, 2) << "hidden overlays were drawn";
}

TEST_F(ScreenImageTest, AGaugeThatThrowsLeavesTheDirtyRectangleAndLetsGoOfThePicture)
{
    setScreenColour(Navy);
    addPaint({{10, 10}, {20, 20}}, Teal);
    addPaint({{40, 10}, {20, 20}}, Plum, true);
    addPaint({{70, 10}, {20, 20}}, Lime);
    makeModel();
    // An empty rectangle has become the whole picture by the time the gauge throws, so that is
    // what remains; a real one remains unchanged.
    struct Case
    {
        wxRect dirty;
        wxRect kept;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 800, 480}},
        {{5, 5, 100, 100}, {5, 5, 100, 100}},
    };
    for (const Case& c : cases) {
        image().setDirtyRect(c.dirty);
        EXPECT_THROW(m_image->render(*m_page), std::runtime_error);
        EXPECT_EQ(m_image->renderer().target(), nullptr) << "the picture stays selected";
        EXPECT_EQ(m_image->dirtyRect(), c.kept);
        // In the second case the Lime gauge is still in the picture from the round before. The
        // background fill over x 5 to 104 wipes it before the broken gauge stops the render.
        EXPECT_EQ(where(Lime), Pixels()) << "a gauge after the broken one drew";
        // The next render draws the same area again, and once the gauge mends, completes.
        paint(1)->throws = false;
        // Runs on the rectangle the failed render kept, with none set in between. In the second
        // case that area still contains all three gauges.
        m_image->render(*m_page);
        EXPECT_EQ(m_image->dirtyRect(), wxRect(0, 0, 0, 0));
        EXPECT_EQ(where(Lime), area(70, 10, 20, 20));
        // Breaks the gauge again for the next case; the flag is set on the live gauge because its
        // item is not loaded again.
        paint(1)->throws = true;
        m_image->invalidate();
        setScreenColour(Navy);
    }
}

// Rectangles whose far edge lies beyond what an int holds are cut to the picture all the same.
TEST_F(ScreenImageTest, DirtyRectanglesOfExtremeSizeAreCutToThePicture)
{
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    // Adding position and size as int would overflow in several rows, such as 100 + Max. The row
    // from far up and left ends at Min + 1000 + Max = 999, beyond both 800 and 480, so it covers
    // everything. The column from far up ends at -1000000 + 1000010 = 10 and leaves ten rows. Rows
    // that miss the picture redraw all of it.
    struct Case
    {
        const char* what;
        wxRect dirty;
        Pixels teal;
    } cases[] = {
        {"a strip reaching past the right edge", {100, 50, Max, 10}, area(100, 50, 700, 10)},
        {"a strip reaching past the bottom", {30, 400, 5, Max - 10}, area(30, 400, 5, 80)},
        {"far to the right", {Max - 5, 0, 100, 100}, area(0, 0, 800, 480)},
        {"far up and left", {Min, Min, 100, 100}, area(0, 0, 800, 480)},
        {"from far up and left over all of it", {Min + 1000, Min + 1000, Max, Max}, area(0, 0, 800, 480)},
        {"a column from far up", {10, -1000000, 5, 1000010}, area(10, 0, 5, 10)},
    };
    makeModel();
    for (const Case& c : cases) {
        setScreenColour(Navy);
        image().invalidate();
        m_image->render(*m_page);
        setScreenColour(Teal);
        m_image->setDirtyRect(c.dirty);
        m_image->render(*m_page);
        EXPECT_EQ(where(Teal), c.teal) << c.what;
        EXPECT_EQ(m_image->dirtyRect(), wxRect(0, 0, 0, 0)) << c.what;
    }
}

TEST_F(ScreenImageTest, AnOverlayThatThrowsLeavesTheDirtyRectangleAndLetsGoOfThePicture)
{
    setScreenColour(Navy);
    addPaint({{10, 10}, {20, 20}}, Teal);
    makeModel();
    // Possible only after makeModel, since the gauge does not exist before it.
    paint(0)->overlayThrows = true;
    image().setDirtyRect(wxRect(0, 0, 50, 50));
    EXPECT_THROW(m_image->render(*m_page), std::runtime_error);
    EXPECT_EQ(m_image->renderer().target(), nullptr) << "the picture stays selected";
    EXPECT_EQ(m_image->dirtyRect(), wxRect(0, 0, 50, 50));
    // A failed render is not rolled back: what the gauges painted before the overlay threw stays
    // in the picture.
    EXPECT_EQ(where(Teal), area(10, 10, 20, 20)) << "the gauges were drawn before their overlays";
    // Overlays hidden, the same render completes.
    m_image->renderer().setHideOverlay(true);
    m_image->render(*m_page);
    EXPECT_EQ(m_image->dirtyRect(), wxRect(0, 0, 0, 0));
    // The one call is the one that threw; the render with hidden overlays adds none.
    EXPECT_EQ(paint(0)->overlays, 1);
}

// The picture follows the display between renders, and nothing of an earlier render's clipping
// or size is left in the next one.
TEST_F(ScreenImageTest, ResizedBetweenRendersTheNextRenderFillsAllOfTheNewPicture)
{
    struct Case
    {
        std::uint32_t width;
        std::uint32_t height;
    } cases[] = {{320, 240}, {1024, 600}, {1, 1}, {800, 480}, {0, 0}, {64, 32}};
    addPaint({{10, 10}, {20, 20}}, Lime);
    makeModel();
    // This first call also creates the image, which the loop then uses through m_image.
    image().setDirtyRect(wxRect(200, 100, 30, 30));
    PixelBgr colour = Navy;
    for (const Case& c : cases) {
        setScreenColour(colour);
        // A partial render first: its clipping must not carry over.
        m_image->setDirtyRect(wxRect(2, 2, 3, 3));
        m_image->render(*m_page);
        DisplayDefinition display;
        display.width = c.width;
        display.height = c.height;
        m_image->resize(display);
        // The colour changes with every size, so pixels left from the picture before would be
        // missing from the count below.
        colour = colour == Navy ? Teal : Navy;
        setScreenColour(colour);
        m_image->render(*m_page);
        const int w = static_cast<int>(c.width);
        const int h = static_cast<int>(c.height);
        ASSERT_EQ(m_image->bitmap().width(), w);
        ASSERT_EQ(m_image->bitmap().height(), h);
        // The gauge covers 10 to 29 both ways, so it shows only if both sides exceed 10, and a
        // smaller picture would cut it at its edge. At 320 x 240 this gives 30 - 10 = 20 each way;
        // at 1 x 1 and 0 x 0 there is nothing.
        Pixels lime = w > 10 && h > 10 ? area(10, 10, std::min(w, 30) - 10, std::min(h, 30) - 10) : Pixels();
        EXPECT_EQ(where(Lime), lime) << c.width << " x " << c.height;
        // Both sides are widened before they are multiplied. For 0 x 0 the sum and the product are
        // both zero.
        EXPECT_EQ(where(colour).size() + lime.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
            << c.width << " x " << c.height;
        EXPECT_EQ(m_image->dirtyRect(), wxRect(0, 0, 0, 0)) << c.width << " x " << c.height;
        EXPECT_EQ(m_image->renderer().target(), nullptr) << c.width << " x " << c.height;
    }
    // A picture never sized renders to nothing, harmlessly.
    ScreenImage unsized(*m_graphics);
    // A rectangle that is not empty, to show that a render without a picture still clears it.
    unsized.setDirtyRect(wxRect(5, 5, 10, 10));
    unsized.render(*m_page);
    EXPECT_TRUE(unsized.bitmap().empty());
    EXPECT_EQ(unsized.dirtyRect(), wxRect(0, 0, 0, 0));
}

TEST_F(ScreenImageTest, ARenderShowsTheGaugesThePageHasNow)
{
    setScreenColour(Navy);
    makeModel();
    image().render(*m_page);
    ASSERT_EQ(where(Navy).size(), 800u * 480u);
    // Added through the model while the page is already in use, with no colour stored, so it
    // paints in PaintGauge's default white.
    const std::shared_ptr<Gauge> added = m_gauges->addGauge(PaintGauge::Code, {{50, 60}, {30, 40}});
    ASSERT_NE(added, nullptr);
    m_image->invalidate();
    m_image->render(*m_page);
    const PixelBgr white{0xFF, 0xFF, 0xFF};
    // Read back from the gauge, because PaintGauge::add takes over only the position and leaves
    // the size to the rest of the model.
    const GaugeRect placed = added->rectangle();
    EXPECT_EQ(where(white), area(placed.position.x, placed.position.y, placed.size.width, placed.size.height));
    // Without this, a gauge placed with an empty rectangle could pass by drawing nothing.
    EXPECT_FALSE(where(white).empty());
    m_gauges->deleteGauge(added);
    m_image->invalidate();
    m_image->render(*m_page);
    // The test still holds the gauge through added, so the object outlives its deletion; it must
    // vanish because the page no longer has it, not because it was destroyed.
    EXPECT_EQ(where(white), Pixels()) << "a deleted gauge was drawn";
    EXPECT_EQ(where(Navy).size(), 800u * 480u);
}

TEST_F(ScreenImageTest, GaugesFollowThePagesEffectiveAntiAliasing)
{
    // The page's own shapes setting, page 0's, the display's default; nothing: "default".
    struct Case
    {
        // The first setting present decides, in the order of the fields. In the first row the
        // page's own true wins over two false values; in the third the page has none, so page 0's
        // true wins over the display's false.
        std::optional<bool> own;
        std::optional<bool> allScreens;
        bool displayDefault;
        bool want;
    } cases[] = {
        {true, false, false, true},       {false, true, true, false},        {std::nullopt, true, false, true},
        {std::nullopt, false, true, false}, {std::nullopt, std::nullopt, true, true},
        {std::nullopt, std::nullopt, false, false},
    };
    const kelm::RCPtr<SetupItemImpl> allScreens = m_setup->page(0);
    ASSERT_NE(allScreens, nullptr);
    addPaint({{10, 10}, {20, 20}}, Teal);
    makeModel();
    // Deletes the value for nullopt, so that a setting from an earlier row cannot decide a later
    // one.
    const auto put = [](const kelm::RCPtr<SetupItemImpl>& item, std::optional<bool> on) {
        if (on)
            item->insertValueT(VID_ENABLE_AA_SHAPE, std::uint8_t{*on});
        else
            item->deleteValue(VID_ENABLE_AA_SHAPE);
    };
    int row = 0;
    for (const Case& c : cases) {
        put(m_pageItem, c.own);
        put(allScreens, c.allScreens);
        definition().defaultAntiAlias = c.displayDefault;
        // The image and its renderer are kept from row to row and the page is not reloaded, so
        // each render has to pick up the changed settings by itself.
        image().render(*m_page);
        EXPECT_EQ(m_image->renderer().pageAntiAlias(), c.want) << "case " << row;
        // Checks what the gauge saw while it drew, not just the page setting held by the renderer.
        EXPECT_EQ(paint(0)->drewAntiAliased, c.want) << "case " << row;
        ++row;
    }
}

// The kinds as a page holds them, in their creation defaults and the page's font, rendered the
// way the canvas shows them; the picture goes to the screenshot folder. Every kind leaves ink
// on the screen colour, and nothing lands in the strip below the gauges.
TEST_F(ScreenImageTest, RendersAPageOfRealKinds)
{
    setScreenColour(Navy);
    // The font goes into the page's item, and the page takes it up only with the loadDefaults that
    // follows.
    toItem(kelm::GaugeFont(L"DejaVu Sans", 18), *m_pageItem);
    m_page->loadDefaults();
    // The real caption kind on code 7, in place of the tree fixture's stand-in.
    const KindScope text{TextGauge::TypeCode, [](GaugeModel* model, const kelm::RCPtr<SetupItem>& item,
                                                 std::uint16_t) -> std::shared_ptr<Gauge> {
                             return std::make_shared<TextGauge>(model, item);
                         }};
    makeModel();
    const std::uint16_t codes[] = {HTBarGauge::TypeCode, ValueGauge::TypeCode, TextGauge::TypeCode,
                                   WarningGauge::TypeCode,      NeedleGauge::NeedleCode, ShapeGauge::TypeCode};
    std::vector<GaugeRect> placed;
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        // Three to a row, 260 apart across and 200 down. Index 4 lands at 20 + 260 = 280 and 20 +
        // 200 = 220. The last column ends at 740 and the second row at 380, inside the picture if
        // the kinds keep the size asked for.
        const GaugeRect r{{static_cast<int>(20 + i % 3 * 260), static_cast<int>(20 + i / 3 * 200)}, {200, 160}};
        const std::shared_ptr<Gauge> gauge = m_gauges->addGauge(codes[i], r);
        ASSERT_NE(gauge, nullptr) << codes[i];
        // The rectangle the gauge ended up with, which is the one to search, since a kind may
        // settle on another size than the one requested.
        placed.push_back(gauge->rectangle());
    }
    image().render(*m_page);
    gaugetest::saveForViewing(m_image->bitmap(), "screenimage_kinds");
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const GaugeRect& r = placed[i];
        // One pixel that differs from the screen colour is enough, and both loops stop at it.
        bool inked = false;
        for (int y = r.position.y; y < r.position.y + r.size.height && !inked; ++y) {
            for (int x = r.position.x; x < r.position.x + r.size.width && !inked; ++x)
                inked = !(m_image->bitmap().at(x, y) == Navy);
        }
        EXPECT_TRUE(inked) << "kind " << codes[i] << " drew nothing";
    }
    // Samples the single row y = 470, well below the 380 where the requested rectangles end,
    // across the full width; the first stray pixel ends the test and reports its x.
    for (int x = 0; x < 800; ++x)
        ASSERT_EQ(m_image->bitmap().at(x, 470), Navy) << x;
}

} // namespace
