#include "screens/setup_screenpreviewmodel.h"

#include "support/test_setupfixture.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_companions.h"
#include "document/setup_node.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugefactory.h"
#include "gauges/setup_gaugemodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "storage_undoproxy.h"

#include "cache/kelm_pngfile.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_modelselection.h"
#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/mstream.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Stored colours: red in the low byte.
std::uint32_t stored(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return std::uint32_t{red} | std::uint32_t{green} << 8 | std::uint32_t{blue} << 16;
}

// The model's announcements, as text: "+first-last" inserted, "-first-last" removed, "cN" a
// change of row N, "r" a reset (the empty selection).
class Announcements : public kelm::GuardedObject
{
public:
    explicit Announcements(ScreenPreviewModel& model)
    {
        model.rowsInserted.connect(this, [this](const kelm::ModelIndex&, int first, int last) {
            log.push_back("+" + std::to_string(first) + "-" + std::to_string(last));
        });
        model.rowsRemoved.connect(this, [this](const kelm::ModelIndex&, int first, int last) {
            log.push_back("-" + std::to_string(first) + "-" + std::to_string(last));
        });
        model.changed.connect(this, [this](const kelm::ModelSelection& selection, const kelm::Model*) {
            log.push_back(selection.isEmpty() ? std::string("r") : "c" + std::to_string(selection.at(0).row()));
        });
    }
    // The announcements since the last call; with rowsOnly, the row changes are left out.
    std::string take(bool rowsOnly = false)
    {
        std::string text;
        for (const std::string& entry : log) {
            if (!rowsOnly || entry[0] != 'c')
                text += (text.empty() ? "" : " ") + entry;
        }
        log.clear();
        return text;
    }

    std::vector<std::string> log;
};

// Code 8 while a test runs: fills its rectangle with its VID_BK_RGB colour; throws from draw
// while broken is set.
class FillGauge : public Gauge
{
public:
    static constexpr std::uint16_t Code = 8;

    FillGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t code) : Gauge(model, item, code)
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
    void draw(GaugeRenderer& renderer) override
    {
        ++draws;
        drewAntiAliased = renderer.antiAlias();
        if (broken)
            throw std::runtime_error("broken fill");
        renderer.setFillColour(colour.value);
        renderer.setLineColour(colour.value, 0.0);
        renderer.drawRectangle(wxRect(0, 0, size().width, size().height));
    }
    void checkSetup(SetupCheckModel& /*checks*/) override {}
    kelm::String description() const override { return {}; }
    void add(const GaugeRect& rectangle) override
    {
        addBase();
        setPosition(rectangle.position);
    }
    void load() override
    {
        loadBase();
        loadValue(colour);
    }

    VidProperty<VID_BK_RGB, GaugeColour, std::uint32_t> colour{GaugeColour{0xFF, 0xFF, 0xFF, 0xFF}};
    static inline bool broken = false;
    static inline int draws = 0;
    static inline bool drewAntiAliased = false;
};

// A new setup of the test display type (800 x 480) with the screens and their graphics
// registered: pages 1, 2 and 253 (and 0) of the default content, the screen count raised to 10
// so that the pages a test adds are ordinary ones.
class ScreenPreviewModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installScreenGraphicsCompanion();
        installScreenCompanion();
        m_previous = setGaugeMaker(FillGauge::Code, [](GaugeModel* model, const kelm::RCPtr<SetupItem>& item,
                                                       std::uint16_t code) -> std::shared_ptr<Gauge> {
            return std::make_shared<FillGauge>(model, item, code);
        });
        FillGauge::broken = false;
        m_setup = newSetupModel(TestDisplayType);
        m_setup->setUndoHandler(&m_history);
        const_cast<DisplayDefinition&>(m_setup->displayDefinition()).nScreens = 10;
    }
    void TearDown() override
    {
        m_model.setSetup(nullptr);
        if (m_setup)
            m_setup->setUndoHandler(nullptr);
        m_setup.reset();
        setGaugeMaker(FillGauge::Code, std::move(m_previous));
        setupCompanionFactories() = m_saved;
    }

    static constexpr std::uint16_t TestDisplayType = 65535;

    Screen& screen() const { return *screenOf(*m_setup); }
    // A page item of that number in screen colour, with one fill gauge at (100, 100) when
    // fill is given; the screen loads its pages again.
    kelm::RCPtr<SetupItemImpl> addPage(std::uint16_t number, const char* name = nullptr,
                                       std::uint32_t screenColour = 0, std::uint32_t fill = 0)
    {
        kelm::RCPtr<SetupItemImpl> item = m_setup->setupItem()->appendChild(TID_SCREEN_PAGES);
        item->insertValueT(VID_IDNUM, number);
        if (name != nullptr)
            item->setString(VID_NAME, kelm::String::fromUtf8(name));
        item->insertValueT(VID_SCREEN_RGB, screenColour);
        if (fill != 0) {
            kelm::RCPtr<SetupItemImpl> gauge = item->appendChild(TID_GAUGE);
            gauge->insertValueT(VID_GAUGE, FillGauge::Code);
            gauge->setString(VID_NAME, kelm::String(L"Fill"));
            gauge->insertValueT(VID_POSX, std::int16_t{100});
            gauge->insertValueT(VID_POSY, std::int16_t{100});
            gauge->insertValueT(VID_SIZEX, std::int16_t{200});
            gauge->insertValueT(VID_SIZEY, std::int16_t{100});
            gauge->insertValueT(VID_BK_RGB, fill);
        }
        return item;
    }
    void bind()
    {
        screen().loadPages();
        m_model.setSetup(m_setup);
    }
    std::vector<int> rowNumbers() const
    {
        std::vector<int> numbers;
        for (const auto& row : m_model.rows())
            numbers.push_back(row->pageNumber);
        return numbers;
    }
    // The colour of the preview's pixel at (x, y) as stored colours are written.
    std::uint32_t previewColour(int row, int x, int y) const
    {
        const wxImage image = m_model.preview(row);
        return stored(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    SetupCompanionFactories m_saved = setupCompanionFactories();
    GaugeMaker m_previous;
    kelm::CommandHistory m_history;
    std::shared_ptr<SetupModel> m_setup;
    ScreenPreviewModel m_model;
};

TEST_F(ScreenPreviewModelTest, RowsAreThePageNumbersInOrderTitledAsThePages)
{
    addPage(252);
    addPage(4, "Main");
    addPage(3);
    Announcements said(m_model);
    bind();
    EXPECT_EQ(rowNumbers(), (std::vector<int>{1, 2, 3, 4, 252, 253}));
    EXPECT_EQ(said.take(), "+0-0 r +1-1 r +2-2 r +3-3 r +4-4 r +5-5 r");

    struct Case
    {
        int page;
        int row;
        const char* title;
    } cases[] = {
        {1, 0, "Screen 1"}, {4, 3, "4: Main"}, {3, 2, "Screen 3"}, {253, 5, "Splash Screen"}, {0, -1, ""}, {5, -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_model.rowOfPage(c.page), c.row) << c.page;
        EXPECT_EQ(m_model.rowTitle(c.row).toUtf8(), c.title) << c.page;
    }
    EXPECT_EQ(m_model.rowTitle(6).toUtf8(), "");
    EXPECT_EQ(m_model.cellText(3, ScreenPreviewModel::TitleColumn).toUtf8(), "4: Main");
    EXPECT_EQ(m_model.cellText(3, ScreenPreviewModel::LabelColumn).toUtf8(), "4: Main");
    EXPECT_EQ(m_model.cellText(3, 0).toUtf8(), "");
    EXPECT_EQ(m_model.findText(L"4: MAIN", ScreenPreviewModel::TitleColumn, false).row(), 3);
    EXPECT_FALSE(m_model.findText(L"4: MAIN", ScreenPreviewModel::TitleColumn, true).isValid());

    // No setup leaves no rows.
    m_model.setSetup(nullptr);
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_EQ(said.take(), "-0-5 r");
}

TEST_F(ScreenPreviewModelTest, APreviewIsThePageScaledToTheHeightAndKeptUntilThePageChanges)
{
    addPage(3, nullptr, stored(0x10, 0x20, 0xC0), stored(0xF0, 0xE0, 0x00));
    bind();
    const int row = m_model.rowOfPage(3);
    m_model.renderPreview(row, 96);
    const wxImage first = m_model.preview(row);
    ASSERT_TRUE(first.IsOk());
    EXPECT_EQ(first.GetWidth(), 160);   // 800 x 480 at 96 rows
    EXPECT_EQ(first.GetHeight(), 96);
    EXPECT_EQ(previewColour(row, 5, 5), stored(0x10, 0x20, 0xC0));
    EXPECT_EQ(previewColour(row, 40, 30), stored(0xF0, 0xE0, 0x00)) << "the gauge is not in the picture";

    m_model.renderPreview(row, 96);
    EXPECT_TRUE(m_model.preview(row).IsSameAs(first)) << "an unchanged page was rendered again";

    struct Case
    {
        int height;
        int width;
    } cases[] = {{48, 80}, {7, 12}, {481, 802}};
    for (const Case& c : cases) {
        m_model.renderPreview(row, c.height);
        EXPECT_EQ(m_model.preview(row).GetHeight(), c.height);
        EXPECT_EQ(m_model.preview(row).GetWidth(), c.width) << c.height;
    }
    // A height that gives no picture keeps the one there is.
    const wxImage kept = m_model.preview(row);
    for (const int height : {0, -3, 1 << 20}) {
        m_model.renderPreview(row, height);
        EXPECT_TRUE(m_model.preview(row).IsSameAs(kept)) << height;
    }

    m_model.renderPreview(row, 96);
    const wxImage before = m_model.preview(row);
    // One step of the setup: the page counts its change when the step closes.
    m_setup->beginUndoMacro(kelm::String(L"Colour"));
    screen().screenPage(3)->setScreenColour({0x00, 0x80, 0x00, 0xFF});
    m_setup->endUndoMacro();
    m_model.renderPreview(row, 96);
    EXPECT_FALSE(m_model.preview(row).IsSameAs(before)) << "a changed page kept its old picture";
    EXPECT_EQ(previewColour(row, 5, 5), stored(0x00, 0x80, 0x00));
    // Rows outside the list and rows whose page went do nothing.
    m_model.renderPreview(m_model.rowCount(), 96);
    m_model.renderPreview(-1, 96);
}

TEST_F(ScreenPreviewModelTest, ANewPageAtTheEndAddsOneRowAndKeepsTheEarlierPictures)
{
    bind();
    ASSERT_EQ(rowNumbers(), (std::vector<int>{1, 2, 253}));
    std::vector<wxImage> before;
    for (int row = 0; row < 3; ++row) {
        m_model.renderPreview(row, 60);
        before.push_back(m_model.preview(row));
    }
    addPage(300);
    Announcements said(m_model);
    screen().loadPages();
    EXPECT_EQ(rowNumbers(), (std::vector<int>{1, 2, 253, 300}));
    // Loading the pages again may report them changed; the rows stay.
    EXPECT_EQ(said.take(true), "+3-3 r");
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(m_model.preview(row).IsSameAs(before[static_cast<std::size_t>(row)])) << row;
    EXPECT_FALSE(m_model.preview(3).IsOk());
}

TEST_F(ScreenPreviewModelTest, APageNewInTheMiddleRebuildsEveryRow)
{
    bind();
    for (int row = 0; row < 3; ++row)
        m_model.renderPreview(row, 60);
    addPage(5);
    Announcements said(m_model);
    screen().loadPages();
    EXPECT_EQ(rowNumbers(), (std::vector<int>{1, 2, 5, 253}));
    EXPECT_EQ(said.take(true), "-0-2 r +0-0 r +1-1 r +2-2 r +3-3 r");
    for (int row = 0; row < 4; ++row)
        EXPECT_FALSE(m_model.preview(row).IsOk()) << row;
}

// Numbers changed in storage reach the rows through the screen's synchronisation: the rows are
// the screen's list after each, whether a number left the middle, the end, or came in new.
TEST_F(ScreenPreviewModelTest, RowsFollowNumbersChangedInStorage)
{
    std::vector<kelm::RCPtr<SetupItemImpl>> items;
    for (const std::uint16_t number : {3, 4, 5, 6})
        items.push_back(addPage(number));
    bind();
    struct Case
    {
        const char* what;
        std::size_t item;   // of pages 3, 4, 5, 6 as first added
        std::uint16_t number;
        std::vector<int> rows;
    } cases[] = {
        {"the last page to a new number after the others", 3, 9, {1, 2, 3, 4, 5, 9, 253}},
        {"a middle page to a free number in the middle", 1, 7, {1, 2, 3, 5, 7, 9, 253}},
        {"the page of the end onto a number in use", 3, 5, {1, 2, 3, 5, 7, 253}},
        {"a page back to a gap", 0, 4, {1, 2, 4, 5, 7, 253}},
    };
    for (const Case& c : cases) {
        items[c.item]->insertValueT(VID_IDNUM, c.number);
        testsupport::runPendingEvents();
        const std::vector<std::uint16_t>& numbers = screen().pageNumbers();
        EXPECT_EQ(rowNumbers(), std::vector<int>(numbers.begin(), numbers.end())) << c.what;
        EXPECT_EQ(rowNumbers(), c.rows) << c.what;
        for (int row = 0; row < m_model.rowCount(); ++row)
            EXPECT_FALSE(m_model.rowTitle(row).empty()) << c.what << ", row " << row;
    }
}

// A move keeps the set of numbers, so the rows stay; the pages that took other numbers are
// newer than their pictures and render again, the others keep theirs.
TEST_F(ScreenPreviewModelTest, MovingAPageRendersTheRenumberedPagesAgain)
{
    for (const std::uint16_t number : {3, 4, 5, 6})
        addPage(number, nullptr, stored(static_cast<std::uint8_t>(number * 40), 0, 0));
    bind();
    ASSERT_EQ(rowNumbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 253}));
    std::vector<wxImage> before;
    for (int row = 0; row < 7; ++row) {
        m_model.renderPreview(row, 60);
        before.push_back(m_model.preview(row));
    }
    screen().movePage(4, 6);
    testsupport::runPendingEvents();
    EXPECT_EQ(rowNumbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 253}));
    for (int row = 0; row < 6; ++row) {
        m_model.renderPreview(row, 60);
        const bool moved = row >= 3;
        EXPECT_EQ(m_model.preview(row).IsSameAs(before[static_cast<std::size_t>(row)]), !moved) << row;
    }
    // Old 5 is now 4, old 6 is 5, old 4 is 6.
    EXPECT_EQ(previewColour(3, 5, 5), stored(200, 0, 0));
    EXPECT_EQ(previewColour(4, 5, 5), stored(240, 0, 0));
    EXPECT_EQ(previewColour(5, 5, 5), stored(160, 0, 0));
}

// Revisions count per page, so a page that takes another's number may carry the revision that
// the other's picture was made at; the picture must follow the page, not the count.
TEST_F(ScreenPreviewModelTest, APictureFollowsThePageThatNowHoldsItsNumber)
{
    addPage(3, nullptr, stored(120, 0, 0));
    addPage(4, nullptr, stored(0, 0, 200));
    bind();
    const int row3 = m_model.rowOfPage(3);
    const int row4 = m_model.rowOfPage(4);
    const auto shown = [this](std::uint16_t number) {
        const auto colour = screen().screenPage(number)->defaults().screen;
        return stored(colour.red, colour.green, colour.blue);
    };
    // Each round the page numbered 4 counts some changes of its own, both pictures are made,
    // and the two pages swap numbers.
    for (const int changes : {0, 1, 2, 3, 4, 5}) {
        for (int i = 0; i < changes; ++i)
            screen().screenPage(4)->load();
        m_model.renderPreview(row3, 30);
        m_model.renderPreview(row4, 30);
        ASSERT_EQ(previewColour(row3, 5, 5), shown(3)) << changes;
        ASSERT_EQ(previewColour(row4, 5, 5), shown(4)) << changes;
        screen().movePage(3, 4);
        testsupport::runPendingEvents();
        m_model.renderPreview(row3, 30);
        m_model.renderPreview(row4, 30);
        EXPECT_EQ(previewColour(row3, 5, 5), shown(3)) << "page 3 shows another page after " << changes;
        EXPECT_EQ(previewColour(row4, 5, 5), shown(4)) << "page 4 shows another page after " << changes;
    }
}

// Pages made again from storage start their counts afresh; a picture of the old page is not
// the new one's even where the counts agree.
TEST_F(ScreenPreviewModelTest, PagesLoadedAgainAreRenderedAgain)
{
    const kelm::RCPtr<SetupItemImpl> item = addPage(3, nullptr, stored(120, 0, 0));
    bind();
    const int row = m_model.rowOfPage(3);
    m_model.renderPreview(row, 30);
    ASSERT_EQ(previewColour(row, 5, 5), stored(120, 0, 0));
    // Storage changed without the page hearing of it (as a file loaded anew).
    item->insertValueT(VID_SCREEN_RGB, stored(0, 150, 0));
    screen().loadPages();
    m_model.renderPreview(row, 30);
    EXPECT_EQ(previewColour(row, 5, 5), stored(0, 150, 0));
}

// Which requests draw the page: the picture is kept per row for one height and one revision.
TEST_F(ScreenPreviewModelTest, APageIsDrawnOnlyForANewHeightOrANewerPage)
{
    addPage(3, nullptr, stored(0x10, 0x10, 0x10), stored(0xF0, 0xE0, 0x00));
    addPage(4, nullptr, stored(0x20, 0x20, 0x20), stored(0x00, 0xE0, 0xF0));
    bind();
    const int row3 = m_model.rowOfPage(3);
    const int row4 = m_model.rowOfPage(4);
    const auto edit = [this](std::uint16_t number) {
        m_setup->beginUndoMacro(kelm::String(L"Colour"));
        screen().screenPage(number)->setScreenColour({0x00, 0x80, static_cast<std::uint8_t>(number), 0xFF});
        m_setup->endUndoMacro();
    };
    struct Step
    {
        const char* what;
        std::function<void()> before;
        int row;
        int height;
        bool draws;
    } steps[] = {
        {"first", nullptr, row3, 60, true},
        {"again", nullptr, row3, 60, false},
        {"other row", nullptr, row4, 60, true},
        {"other height", nullptr, row3, 40, true},
        {"back to the first height", nullptr, row3, 60, true},
        {"the other row kept its own", nullptr, row4, 60, false},
        {"edited", [&] { edit(3); }, row3, 60, true},
        {"edit of another page", [&] { edit(4); }, row3, 60, false},
        {"after its undo", [&] { m_history.undo(); }, row4, 60, true},
        {"moved", [&] { screen().movePage(3, 4); testsupport::runPendingEvents(); }, row3, 60, true},
        {"moved, other row", nullptr, row4, 60, true},
        {"settled", nullptr, row4, 60, false},
    };
    for (const Step& step : steps) {
        if (step.before)
            step.before();
        const int drawn = FillGauge::draws;
        m_model.renderPreview(step.row, step.height);
        EXPECT_EQ(FillGauge::draws != drawn, step.draws) << step.what;
        EXPECT_EQ(m_model.preview(step.row).GetHeight(), step.height) << step.what;
    }
}

// One picture renderer serves every row; each page draws with its own effective anti-aliasing,
// whatever page went before.
TEST_F(ScreenPreviewModelTest, EachPageIsDrawnWithItsOwnAntiAliasing)
{
    auto& display = const_cast<DisplayDefinition&>(m_setup->displayDefinition());
    display.supportsAntiAlias = true;
    display.defaultAntiAlias = false;
    addPage(3, nullptr, 0, stored(0xF0, 0, 0))->insertValueT(VID_ENABLE_AA_SHAPE, std::uint8_t{1});
    addPage(4, nullptr, 0, stored(0xF0, 0, 0))->insertValueT(VID_ENABLE_AA_SHAPE, std::uint8_t{0});
    addPage(5, nullptr, 0, stored(0xF0, 0, 0));   // "default": page 0's, then the display's
    bind();
    struct Case
    {
        int page;
        bool want;
    } cases[] = {{3, true}, {4, false}, {3, true}, {5, false}, {3, true}, {5, false}};
    int height = 20;
    for (const Case& c : cases) {
        FillGauge::drewAntiAliased = !c.want;
        // A new height each time, so that every request draws.
        m_model.renderPreview(m_model.rowOfPage(c.page), ++height);
        EXPECT_EQ(FillGauge::drewAntiAliased, c.want) << "page " << c.page << " at " << height;
    }
    // Page 0 set, the page at "default" follows it.
    m_setup->page(0)->insertValueT(VID_ENABLE_AA_SHAPE, std::uint8_t{1});
    m_model.renderPreview(m_model.rowOfPage(4), ++height);
    m_model.renderPreview(m_model.rowOfPage(5), ++height);
    EXPECT_TRUE(FillGauge::drewAntiAliased) << "page 5 did not follow page 0";
}

// A display without a size (a broken definition) gives pages no picture, and nothing breaks.
TEST_F(ScreenPreviewModelTest, ADisplayOfNoSizeGivesNoPicture)
{
    struct Case
    {
        std::uint32_t width;
        std::uint32_t height;
    } cases[] = {{0, 480}, {800, 0}, {0, 0}};
    for (const Case& c : cases) {
        m_model.setSetup(nullptr);
        auto& display = const_cast<DisplayDefinition&>(m_setup->displayDefinition());
        display.width = c.width;
        display.height = c.height;
        addPage(3, nullptr, stored(0x10, 0x10, 0x10), stored(0xF0, 0xE0, 0x00));
        bind();
        const int row = m_model.rowOfPage(3);
        m_model.renderPreview(row, 60);
        EXPECT_FALSE(m_model.preview(row).IsOk()) << c.width << " x " << c.height;
    }
}

// Notices posted for rows are harmless once the rows went: another setup, none, or fewer rows.
TEST_F(ScreenPreviewModelTest, PostedNoticesForRowsThatWentAnnounceNothing)
{
    addPage(3);
    bind();
    Announcements said(m_model);
    screen().pageChanged.emit(std::uint16_t{253});
    screen().pageChanged.emit(std::uint16_t{3});
    EXPECT_EQ(said.take(), "c3 c2");
    m_model.setSetup(nullptr);
    said.take();
    testsupport::runPendingEvents();
    EXPECT_EQ(said.take(), "") << "rows of an unbound setup were announced";
    EXPECT_TRUE(m_model.pendingRows().empty());

    // A setup gone while its notice waits: the model holds it, so the notice is for its rows.
    {
        const std::shared_ptr<SetupModel> other = newSetupModel(TestDisplayType);
        screenOf(*other)->loadPages();
        m_model.setSetup(other);
        screenOf(*other)->pageChanged.emit(std::uint16_t{253});
    }
    m_model.setSetup(nullptr);
    said.take();
    testsupport::runPendingEvents();
    EXPECT_EQ(said.take(), "");
}

// A locked setup's thumbnails: what decodes is scaled, what does not, or would be too large a
// picture, leaves the row as it was.
TEST_F(ScreenPreviewModelTest, StoredThumbnailsThatGiveNoPictureLeaveTheRowAsItWas)
{
    const testsupport::TempDir folder;
    const std::filesystem::path file = folder / "locked.kwb";
    {
        ObsidiaUndoProxy storage;
        const OB5_Item setup = setuptest::addChild(OB5_getRoot(storage.session().handle()), TID_SETUP);
        const std::uint16_t displayType = 23;
        ASSERT_EQ(OB5_setValue(setup, VID_DISPLAY_TYPE, &displayType, sizeof displayType), OB5_OK);
        const std::uint16_t number = 1;
        const OB5_Item page = setuptest::addChild(setup, TID_SCREEN_PAGES);
        ASSERT_EQ(OB5_setValue(page, VID_IDNUM, &number, sizeof number), OB5_OK);
        const std::wstring path = file.wstring();
        OB5_Location location{};
        location.kind = OB5_LOCATION_FILE;
        location.pointer = const_cast<wchar_t*>(path.c_str());
        ASSERT_EQ(OB5_save(storage.session().handle(), &location, nullptr, 0), OB5_OK);
    }
    const std::shared_ptr<SetupModel> locked = openPreview(kelm::String(file.wstring()));
    ASSERT_EQ(locked->setupKind(), 2);
    const kelm::RCPtr<SetupItemImpl> pageItem = locked->setupItem()->implChildAt(TID_SCREEN_PAGES, 0);
    ASSERT_NE(pageItem, nullptr);
    kelm::EnsurePngHandler();
    const auto png = [](int width, int height) {
        wxImage picture(width, height);
        picture.SetRGB(wxRect(0, 0, width, height), 0x20, 0x90, 0x30);
        wxMemoryOutputStream out;
        EXPECT_TRUE(picture.SaveFile(out, wxBITMAP_TYPE_PNG));
        std::vector<std::uint8_t> bytes(out.GetSize());
        out.CopyTo(bytes.data(), bytes.size());
        return bytes;
    };
    std::vector<std::uint8_t> good = png(40, 20);
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    // A PNG whose header was altered to claim a picture far beyond what images may be.
    std::vector<std::uint8_t> huge = png(2, 2);
    for (const int at : {16, 20}) {
        huge[static_cast<std::size_t>(at)] = 0x00;
        huge[static_cast<std::size_t>(at) + 1] = 0x01;
        huge[static_cast<std::size_t>(at) + 2] = 0x00;
        huge[static_cast<std::size_t>(at) + 3] = 0x00;
    }
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int height;
        bool shows;
    } cases[] = {
        {"a picture", good, 10, true},
        {"half of one", cut, 10, false},
        {"one claiming to be huge", huge, 10, false},
        {"no bytes", {}, 10, false},
        {"a picture at a height too large", good, 1 << 16, false},
        {"a picture at a height of nothing", good, 0, false},
    };
    Screen* screen = screenOf(*locked);
    ASSERT_NE(screen, nullptr);
    for (const Case& c : cases) {
        ASSERT_TRUE(pageItem->setData(static_cast<std::uint32_t>(c.bytes.size()), c.bytes.data())) << c.what;
        screen->loadPages();
        m_model.setSetup(nullptr);
        m_model.setSetup(locked);
        ASSERT_EQ(m_model.rowCount(), 1);
        m_model.renderPreview(0, c.height);
        EXPECT_EQ(m_model.preview(0).IsOk(), c.shows) << c.what;
        if (c.shows) {
            EXPECT_EQ(m_model.preview(0).GetHeight(), c.height) << c.what;
        }
    }
    m_model.setSetup(nullptr);
}

TEST_F(ScreenPreviewModelTest, PageChangesAreAnnouncedAtOnceAndOnceMoreFromAPostedCall)
{
    bind();
    Announcements said(m_model);
    screen().pageChanged.emit(std::uint16_t{2});
    screen().pageChanged.emit(std::uint16_t{2});
    screen().pageChanged.emit(std::uint16_t{253});
    screen().pageChanged.emit(std::uint16_t{9});   // no row
    EXPECT_EQ(said.take(), "c1 c1 c2");
    EXPECT_EQ(m_model.pendingRows(), (std::vector<std::int32_t>{1, 2}));
    testsupport::runPendingEvents();
    EXPECT_EQ(said.take(), "c1 c2");
    EXPECT_TRUE(m_model.pendingRows().empty());
    testsupport::runPendingEvents();
    EXPECT_EQ(said.take(), "") << "one posted call announced twice";

    // A model gone before its posted call runs is not reached; the one bound is, once.
    {
        ScreenPreviewModel gone;
        gone.setSetup(m_setup);
        screen().pageChanged.emit(std::uint16_t{1});
        EXPECT_EQ(gone.pendingRows(), (std::vector<std::int32_t>{0}));
    }
    EXPECT_EQ(said.take(), "c0");
    testsupport::runPendingEvents();
    EXPECT_EQ(said.take(), "c0");
}

TEST_F(ScreenPreviewModelTest, AGaugeThatThrowsLeavesThePreviewAsItWas)
{
    addPage(3, nullptr, stored(0x10, 0x10, 0x10), stored(0xF0, 0xE0, 0x00));
    bind();
    const int row = m_model.rowOfPage(3);
    FillGauge::broken = true;
    EXPECT_THROW(m_model.renderPreview(row, 60), std::runtime_error);
    EXPECT_FALSE(m_model.preview(row).IsOk());
    EXPECT_EQ(m_model.rows()[static_cast<std::size_t>(row)]->stamp, 0);
    // Mended, the same request renders.
    FillGauge::broken = false;
    m_model.renderPreview(row, 60);
    ASSERT_TRUE(m_model.preview(row).IsOk());
    EXPECT_EQ(previewColour(row, 25, 18), stored(0xF0, 0xE0, 0x00));
}

// A locked setup's store (its setup item a TID_SETUP item) shows the pictures stored with its
// pages instead of rendering them.
TEST_F(ScreenPreviewModelTest, ASetupOfKind2ShowsTheStoredThumbnails)
{
    const testsupport::TempDir folder;
    const std::filesystem::path file = folder / "locked.kwb";
    {
        ObsidiaUndoProxy storage;
        const OB5_Item setup = setuptest::addChild(OB5_getRoot(storage.session().handle()), TID_SETUP);
        const std::uint16_t displayType = 23;
        ASSERT_EQ(OB5_setValue(setup, VID_DISPLAY_TYPE, &displayType, sizeof displayType), OB5_OK);
        for (const std::uint16_t number : {1, 2, 3}) {
            const OB5_Item page = setuptest::addChild(setup, TID_SCREEN_PAGES);
            ASSERT_EQ(OB5_setValue(page, VID_IDNUM, &number, sizeof number), OB5_OK);
        }
        const std::wstring path = file.wstring();
        OB5_Location location{};
        location.kind = OB5_LOCATION_FILE;
        location.pointer = const_cast<wchar_t*>(path.c_str());
        ASSERT_EQ(OB5_save(storage.session().handle(), &location, nullptr, 0), OB5_OK);
    }
    const std::shared_ptr<SetupModel> locked = openPreview(kelm::String(file.wstring()));
    ASSERT_EQ(locked->setupKind(), 2);
    // Page 1 holds a 40 x 20 PNG, page 2 bytes that are no picture, page 3 nothing.
    wxImage picture(40, 20);
    picture.SetRGB(wxRect(0, 0, 40, 20), 0x20, 0x90, 0x30);
    kelm::EnsurePngHandler();
    wxMemoryOutputStream png;
    ASSERT_TRUE(picture.SaveFile(png, wxBITMAP_TYPE_PNG));
    std::vector<std::uint8_t> bytes(png.GetSize());
    png.CopyTo(bytes.data(), bytes.size());
    const kelm::RCPtr<SetupItemImpl> setupItem = locked->setupItem();
    ASSERT_TRUE(setupItem->implChildAt(TID_SCREEN_PAGES, 0)->setData(static_cast<std::uint32_t>(bytes.size()), bytes.data()));
    const std::uint8_t garbage[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(setupItem->implChildAt(TID_SCREEN_PAGES, 1)->setData(sizeof garbage, garbage));
    Screen* screen = screenOf(*locked);
    ASSERT_NE(screen, nullptr);
    screen->loadPages();

    m_model.setSetup(locked);
    ASSERT_EQ(m_model.rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        m_model.renderPreview(row, 10);
    const wxImage shown = m_model.preview(0);
    ASSERT_TRUE(shown.IsOk());
    EXPECT_EQ(shown.GetWidth(), 20);
    EXPECT_EQ(shown.GetHeight(), 10);
    EXPECT_TRUE(shown.HasAlpha());
    EXPECT_EQ(stored(shown.GetRed(10, 5), shown.GetGreen(10, 5), shown.GetBlue(10, 5)), stored(0x20, 0x90, 0x30));
    EXPECT_EQ(m_model.rows()[0]->stamp, screen->screenPage(1)->revision());
    EXPECT_FALSE(m_model.preview(1).IsOk()) << "undecodable bytes gave a picture";
    EXPECT_EQ(m_model.rows()[1]->stamp, 0);
    EXPECT_FALSE(m_model.preview(2).IsOk());
    m_model.renderPreview(0, 10);
    EXPECT_TRUE(m_model.preview(0).IsSameAs(shown)) << "an unchanged thumbnail was scaled again";
    m_model.setSetup(nullptr);
}

TEST(ScaledToHeight, KeepsTheProportionsAndRefusesWhatGivesNoPicture)
{
    wxImage image(800, 480);
    struct Case
    {
        int height;
        int width;   // 0: no picture
    } cases[] = {{480, 800}, {96, 160}, {1, 2}, {100, 167}, {0, 0}, {-1, 0}, {1 << 20, 0}};
    for (const Case& c : cases) {
        const wxImage scaled = scaledToHeight(image, c.height);
        EXPECT_EQ(scaled.IsOk() ? scaled.GetWidth() : 0, c.width) << c.height;
        if (scaled.IsOk()) {
            EXPECT_EQ(scaled.GetHeight(), c.height);
        }
    }
    EXPECT_FALSE(scaledToHeight(wxImage(), 50).IsOk());
    // A tall narrow picture scaled down rounds its width to nothing.
    EXPECT_FALSE(scaledToHeight(wxImage(1, 400), 100).IsOk());
}

} // namespace
