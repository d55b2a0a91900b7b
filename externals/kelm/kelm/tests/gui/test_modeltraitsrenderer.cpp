#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"

#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelproxyheader.h"
#include "model/kelm_modelproxyhide.h"
#include "model/kelm_modelproxysort.h"
#include "base/kelm_exception.h"
#include "model/kelm_modelrenderer.h"
#include "model/kelm_standarditemmodel.h"
#include "test_abstractgrid_support.h"
#include "test_gui_buttonsupport.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kelm::gui::wx;
using kelm::ModelIndex;
using kelm::String;
using kelm::Variant;
namespace Role = kelm::ValueRole;

namespace {

const wxColour Marker(255, 0, 255);       // what the canvas holds before a cell is drawn
const wxColour FirstImage(250, 10, 10);   // role 10
const wxColour SecondImage(10, 10, 250);  // role 11

wxBitmap solid(int width, int height, const wxColour& colour)
{
    wxBitmap out(width, height, 24);
    wxMemoryDC dc(out);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    return out;
}

struct Signal
{
    String name;
    bool withSecondImage = true;
    bool drawsItself = false;
    bool drawingThrows = false;
    bool drawsTheDefaultBackground = false;   // its drawing draws the default background itself
};

// Column 0 draws its icon, column 1 has pictures but no icon flag and a custom drawing that
// answers as the row says, column 2 is plain text.
class SignalTraits : public kelm::ModelTraits<Signal>
{
public:
    SignalTraits()
    {
        auto& name = addColumn(L"Name");
        name.icon = true;
        name.displayText = [](const Signal& row) { return row.name; };
        name.values[Role::Image] = [](const Signal&) { return Variant(solid(8, 8, FirstImage)); };
        name.values[Role::SecondImage] = [](const Signal& row) {
            return row.withSecondImage ? Variant(solid(8, 8, SecondImage)) : Variant();
        };

        auto& custom = addColumn(L"Custom");
        custom.displayText = [](const Signal& row) { return row.name; };
        custom.values[Role::Image] = [](const Signal&) { return Variant(solid(8, 8, FirstImage)); };
        custom.draw = [log = drawn](const Signal& row, const kelm::FieldTraitsDrawParams& params) {
            log->push_back(params);
            if (row.drawingThrows)
                throw kelm::Exception(String(L"drawing failed"));
            if (row.drawsTheDefaultBackground) {
                params.renderer->drawParts(*params.info, DrawPart::Padding | DrawPart::Background);
                return true;
            }
            return row.drawsItself;
        };

        auto& text = addColumn(L"Text");
        text.displayText = [](const Signal& row) { return row.name; };
    }

    String getDisplayText(const Signal& row, int /*column*/) const override { return row.name; }

    // What the custom drawing was given, shared by every copy of the traits.
    std::shared_ptr<std::vector<kelm::FieldTraitsDrawParams>> drawn =
        std::make_shared<std::vector<kelm::FieldTraitsDrawParams>>();
};

using SignalModel = kelm::VectorModel<Signal, SignalTraits>;

void fill(SignalModel& model, std::vector<Signal> rows)
{
    model.rows() = std::move(rows);
    model.notifyReset();
}

ModelTraitsRendererPtr traitsRenderer(kelm::ModelRendererSource& model)
{
    const kelm::ModelCellRendererPtr made = model.createRenderer();
    return ModelTraitsRendererPtr(dynamic_cast<ModelTraitsRenderer*>(made.get()));
}

// A shown frame with a model grid of wide columns.
struct ModelGridFrame
{
    ModelGridFrame()
        : frame(new wxFrame(nullptr, wxID_ANY, L"Traits", wxPoint(40, 40), wxSize(520, 240)))
    {
        grid = new ModelGrid(frame.get());
        frame->Show();
        testsupport::runPendingEvents();
    }

    testgui::Owned<wxFrame> frame;
    ModelGrid* grid = nullptr;
};

// The cell (row, column) of grid drawn by renderer into a canvas of the cell's size that held
// the marker colour, clipped to the cell as the grid clips it.
wxImage drawCell(IGridCellRenderer& renderer, AbstractGrid& grid, int row, int column, int state,
                 wxSize size = wxSize(200, 24))
{
    wxBitmap canvas = solid(size.x, size.y, Marker);
    {
        wxMemoryDC dc(canvas);
        dc.SetFont(grid.GetFont());
        const wxRect rect(wxPoint(0, 0), size);
        dc.SetClippingRegion(rect);
        GridCellRenderInfo info(grid, dc, rect, row, column, state);
        renderer.draw(info);
    }
    return canvas.ConvertToImage();
}

wxColour pixel(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// How many pixels of the image have the colour.
int count(const wxImage& image, const wxColour& colour)
{
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (pixel(image, x, y) == colour)
                ++n;
    return n;
}

// The first and last column of the middle row painted in colour, or {-1, -1}.
std::pair<int, int> span(const wxImage& image, const wxColour& colour)
{
    std::pair<int, int> out{-1, -1};
    const int y = image.GetHeight() / 2;
    for (int x = 0; x < image.GetWidth(); ++x)
        if (pixel(image, x, y) == colour) {
            if (out.first < 0)
                out.first = x;
            out.second = x;
        }
    return out;
}

// Pixels that are neither the cell's background nor a picture colour nor the marker: the text.
int textPixels(const wxImage& image, const wxColour& background)
{
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const wxColour c = pixel(image, x, y);
            if (c != background && c != Marker && c != FirstImage && c != SecondImage)
                ++n;
        }
    return n;
}

struct ScopedDpi
{
    explicit ScopedDpi(unsigned dpi) : before(setDpiOverride(dpi)) {}
    ~ScopedDpi() { setDpiOverride(before); }
    unsigned before;
};

// The process without the toolkit's half of the seam, as a program without the application.
struct ScopedNoToolkit
{
    ScopedNoToolkit() : before(kelm::setModelToolkit({})) {}
    ~ScopedNoToolkit() { kelm::setModelToolkit(before); }
    kelm::ModelToolkit before;
};

} // namespace

TEST(ModelTraitsRenderer, ModelsHandOutNewCountedRenderersBoundToThemselves)
{
    SignalModel model;
    const kelm::ModelCellRendererPtr first = model.createRenderer();
    ASSERT_TRUE(first);
    auto* const traits = dynamic_cast<ModelTraitsRenderer*>(&first->gridRenderer());
    ASSERT_NE(traits, nullptr);
    EXPECT_EQ(traits->refCount(), 1);
    EXPECT_EQ(traits->model(), &model);

    // The grid's reference and the model layer's count alike.
    {
        const GridCellRendererPtr asGrid = gridRendererOf(first);
        EXPECT_EQ(asGrid.get(), traits);
        EXPECT_EQ(traits->refCount(), 2);
    }
    EXPECT_EQ(traits->refCount(), 1);
    EXPECT_FALSE(gridRendererOf(nullptr));

    const kelm::ModelCellRendererPtr second = model.createRenderer();
    EXPECT_NE(second.get(), first.get());

    // One renderer per model: the same one while the model lives, a new one for another model
    // or once the first is gone.
    kelm::SharedModelRenderer shared;
    auto other = std::make_unique<SignalModel>();
    const kelm::ModelCellRendererPtr once = shared.get(*other);
    ASSERT_TRUE(once);
    EXPECT_EQ(once->gridRenderer().refCount(), 2);
    const kelm::ModelCellRendererPtr again = shared.get(*other);
    EXPECT_EQ(again.get(), once.get());
    EXPECT_EQ(once->gridRenderer().refCount(), 3);
    EXPECT_NE(shared.get(model).get(), once.get());
    const kelm::ModelCellRendererPtr back = shared.get(*other);
    EXPECT_NE(back.get(), once.get());
    other.reset();
    EXPECT_EQ(dynamic_cast<ModelTraitsRenderer&>(back->gridRenderer()).model(), nullptr);
    SignalModel replacement;
    const kelm::ModelCellRendererPtr fresh = shared.get(replacement);
    EXPECT_NE(fresh.get(), back.get());
    EXPECT_EQ(dynamic_cast<ModelTraitsRenderer&>(fresh->gridRenderer()).model(), &replacement);

    // Without the toolkit a model hands out nothing, and icons have no bitmap.
    const ScopedNoToolkit none;
    EXPECT_FALSE(model.createRenderer());
    kelm::SharedModelRenderer empty;
    EXPECT_FALSE(empty.get(model));
    EXPECT_FALSE(kelm::modelPictureBitmap(iconToVariant(Icon(solid(8, 8, FirstImage))), nullptr).IsOk());
    EXPECT_TRUE(kelm::modelPictureBitmap(Variant(solid(8, 8, FirstImage)), nullptr).IsOk());
}

TEST(ModelTraitsRenderer, IconColumnDrawnSelectedShowsItsSecondImage)
{
    ModelGridFrame shown;
    SignalModel model;
    fill(model, {{L"With", true}, {L"Without", false}});
    shown.grid->setModel(&model);
    const ModelTraitsRendererPtr renderer = traitsRenderer(model);
    ASSERT_TRUE(renderer);

    constexpr int Selected = kelm::gui::CellState::Selected;
    struct Case
    {
        const char* what;
        int row, column, state;
        std::pair<int, int> first, second;
    };
    // Content starts past the padding of 2; the 8-pixel picture spans 2..9.
    const std::vector<Case> cases = {
        {"unselected: role 10", 0, 0, 0, {2, 9}, {-1, -1}},
        {"selected: role 11", 0, 0, Selected, {-1, -1}, {2, 9}},
        {"selected without role 11: role 10", 1, 0, Selected, {2, 9}, {-1, -1}},
        {"no icon flag: no picture", 0, 2, Selected, {-1, -1}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxImage image = drawCell(*renderer, *shown.grid, c.row, c.column, c.state);
        EXPECT_EQ(span(image, FirstImage), c.first);
        EXPECT_EQ(span(image, SecondImage), c.second);
        EXPECT_EQ(count(image, Marker), 0);
        EXPECT_GT(textPixels(image, pixel(image, 150, 12)), 0);
    }
    shown.grid->setModel(nullptr);
}

// Decorations that are no pictures: column 0 answers a text for role 11, column 1 a text for
// role 10, column 2 icons, the empty one for role 11. Every column draws its icon.
class DecorationTraits : public kelm::ModelTraits<Signal>
{
public:
    DecorationTraits()
    {
        auto& textSecond = addColumn(L"Text 11");
        textSecond.icon = true;
        textSecond.values[Role::Image] = [](const Signal&) { return Variant(solid(8, 8, FirstImage)); };
        textSecond.values[Role::SecondImage] = [](const Signal&) { return Variant(String(L"selected")); };

        auto& textFirst = addColumn(L"Text 10");
        textFirst.icon = true;
        textFirst.values[Role::Image] = [](const Signal&) { return Variant(String(L"picture")); };

        auto& icons = addColumn(L"Icons");
        icons.icon = true;
        icons.values[Role::Image] = [](const Signal&) { return iconToVariant(Icon(solid(8, 8, FirstImage))); };
        icons.values[Role::SecondImage] = [](const Signal&) { return iconToVariant(Icon()); };
    }
};

TEST(ModelTraitsRenderer, OnlyIconsAndBitmapsArePicturesAndRole11FallsBackToRole10)
{
    kelm::VectorModel<Signal, DecorationTraits> model;
    model.rows() = {Signal{L"Oil"}};
    model.notifyReset();
    struct Case
    {
        const char* what;
        int column;
        bool selected;
        bool picture;   // FirstImage when set
    };
    const Case cases[] = {
        {"role 11 a text: role 10", 0, true, true},
        {"unselected: role 10", 0, false, true},
        {"role 10 a text: none", 1, false, false},
        {"selected, role 10 a text and no role 11: none", 1, true, false},
        {"role 11 the empty icon: role 10's icon", 2, true, true},
        {"whole row (no column): none", ModelIndex::AllColumns, true, false},
        {"past the columns: none", 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxBitmap picture = model.cellPicture(ModelIndex(0, c.column), c.selected, nullptr, wxDefaultSize);
        ASSERT_EQ(picture.IsOk(), c.picture);
        if (c.picture) {
            EXPECT_EQ(pixel(picture.ConvertToImage(), 4, 4), FirstImage);
        }
    }

    // Drawn selected in a grid, the text of role 11 leaves the role 10 picture in its place.
    ModelGridFrame shown;
    shown.grid->setModel(&model);
    const ModelTraitsRendererPtr renderer = traitsRenderer(model);
    ASSERT_TRUE(renderer);
    const wxImage image = drawCell(*renderer, *shown.grid, 0, 0, kelm::gui::CellState::Selected);
    EXPECT_EQ(span(image, FirstImage), std::make_pair(2, 9));
    shown.grid->setModel(nullptr);
}

TEST(ModelTraitsRenderer, CustomDrawingThatDrewEndsTheCell)
{
    ModelGridFrame shown;
    SignalModel model;
    fill(model, {{L"A", true, false}, {L"B", true, true}, {L"C", true, false}});
    // The grid shows the rows sorted descending: its row 0 is the model's row 2.
    kelm::ModelProxySort sorted;
    sorted.setSortPolicy(&model);
    sorted.setSourceModel(&model);
    sorted.setSort(0, kelm::ModelSortMode::Descending);
    shown.grid->setModel(&sorted);
    const ModelTraitsRendererPtr renderer = traitsRenderer(model);
    ASSERT_TRUE(renderer);
    auto& drawn = *model.traits().drawn;

    struct Case
    {
        int gridRow, modelRow;
        bool drewItself;
    };
    for (const Case& c : {Case{0, 2, false}, Case{1, 1, true}, Case{2, 0, false}}) {
        SCOPED_TRACE(c.gridRow);
        drawn.clear();
        const wxImage image = drawCell(*renderer, *shown.grid, c.gridRow, 1, 0);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].model, &model);
        EXPECT_EQ(drawn[0].index, ModelIndex(c.modelRow, 1));
        EXPECT_EQ(drawn[0].renderer, renderer.get());
        EXPECT_NE(drawn[0].info, nullptr);
        if (c.drewItself) {
            // Nothing else: no background, no text, no picture.
            EXPECT_EQ(count(image, Marker), image.GetWidth() * image.GetHeight());
        } else {
            // The default drawing: background and text, and no picture without the icon flag.
            EXPECT_EQ(count(image, Marker), 0);
            EXPECT_EQ(count(image, FirstImage), 0);
            EXPECT_GT(textPixels(image, pixel(image, 150, 12)), 0);
        }
    }

    // Only columns with a drawing are asked.
    drawn.clear();
    drawCell(*renderer, *shown.grid, 1, 0, 0);
    drawCell(*renderer, *shown.grid, 1, 2, 0);
    EXPECT_TRUE(drawn.empty());
    shown.grid->setModel(nullptr);
}

// A custom drawing that draws the default background itself gets this cell's picture, not the
// one left by the cell drawn before it.
TEST(ModelTraitsRenderer, CustomDrawingOfTheDefaultPartsShowsItsOwnCellsPicture)
{
    ModelGridFrame shown;
    SignalModel model;
    Signal row{L"A", true, false};
    row.drawsTheDefaultBackground = true;
    fill(model, {row});
    shown.grid->setModel(&model);
    const ModelTraitsRendererPtr renderer = traitsRenderer(model);
    ASSERT_TRUE(renderer);
    // The icon column leaves its picture with the renderer; the custom column has none of its own.
    EXPECT_GT(count(drawCell(*renderer, *shown.grid, 0, 0, 0), FirstImage), 0);
    const wxImage custom = drawCell(*renderer, *shown.grid, 0, 1, 0);
    EXPECT_EQ(count(custom, FirstImage), 0);
    shown.grid->setModel(nullptr);
}

TEST(ModelTraitsRenderer, DrawsTheGridsTextOnceTheModelIsGone)
{
    ModelGridFrame shown;
    auto model = std::make_unique<SignalModel>();
    fill(*model, {{L"Alive", true, true}});
    shown.grid->setModel(model.get());
    const ModelTraitsRendererPtr renderer = traitsRenderer(*model);
    ASSERT_TRUE(renderer);
    renderer->setExtraWidth(3);
    // A picture drawn while the model lives must not stay behind.
    EXPECT_NE(span(drawCell(*renderer, *shown.grid, 0, 0, 0), FirstImage).first, -1);
    shown.grid->setModel(nullptr);
    model.reset();
    EXPECT_EQ(renderer->model(), nullptr);

    testgrid::GridFrame plain;
    plain.grid->texts = [](int, int) { return String(L"Gone but shown"); };
    AbstractBitmapGridCellRenderer base;
    for (const int column : {0, 1}) {
        SCOPED_TRACE(column);
        const wxImage gone = drawCell(*renderer, *plain.grid, 0, column, 0);
        const wxImage expected = drawCell(base, *plain.grid, 0, column, 0);
        ASSERT_EQ(gone.GetSize(), expected.GetSize());
        EXPECT_EQ(std::memcmp(gone.GetData(), expected.GetData(), 200 * 24 * 3), 0);
        EXPECT_GT(textPixels(gone, pixel(gone, 190, 12)), 0);
        EXPECT_EQ(count(gone, FirstImage), 0);
    }

    // Measured as the text alone, plus the extra width.
    wxBitmap canvas(10, 10, 24);
    wxMemoryDC dc(canvas);
    dc.SetFont(plain.grid->GetFont());
    GridCellRenderInfo info(*plain.grid, dc, wxRect(0, 0, 200, 24), 0, 0, 0);
    info.text = L"Gone but shown";
    EXPECT_EQ(renderer->preferredWidth(info), gridCellTextWidth(renderer->policy, info) + 2 * 2 + 3);
    EXPECT_EQ(renderer->preferredSize(info), base.preferredSize(info));
}

TEST(ModelTraitsRenderer, PreferredWidthHoldsTheTextAndThePicture)
{
    ModelGridFrame shown;
    SignalModel model;
    fill(model, {{L"Coolant temperature", true}});
    shown.grid->setModel(&model);
    const ModelTraitsRendererPtr renderer = traitsRenderer(model);
    ASSERT_TRUE(renderer);

    wxBitmap canvas(10, 10, 24);
    wxMemoryDC dc(canvas);
    dc.SetFont(shown.grid->GetFont());
    const auto measure = [&](int column, int extra) {
        renderer->setExtraWidth(extra);
        GridCellRenderInfo info(*shown.grid, dc, wxRect(0, 0, 300, 24), 0, column, 0);
        info.text = L"Coolant temperature";
        return renderer->preferredWidth(info);
    };
    const int text = measure(2, 0);
    struct Case
    {
        int column, extra, width;
    };
    // The icon column's picture takes 8 pixels and the padding after it.
    for (const Case& c : {Case{0, 0, text + 10}, Case{0, 6, text + 10}, Case{0, 30, text + 30}, Case{2, 30, text + 30},
                          Case{1, 0, text}}) {
        SCOPED_TRACE(testing::Message() << c.column << " extra " << c.extra);
        EXPECT_EQ(measure(c.column, c.extra), c.width);
    }

    // At its preferred width the icon cell shows all of its text: as much as in a wide cell.
    renderer->setExtraWidth(0);
    const wxSize fitted(measure(0, 0), 24);
    const wxImage tight = drawCell(*renderer, *shown.grid, 0, 0, 0, fitted);
    const wxImage wide = drawCell(*renderer, *shown.grid, 0, 0, 0, wxSize(fitted.x + 80, 24));
    const wxColour background = pixel(wide, wide.GetWidth() - 2, 12);
    EXPECT_EQ(textPixels(tight, background), textPixels(wide, background));
    EXPECT_GT(textPixels(tight, background), 0);
    // The size is the bitmap renderer's with this cell's picture.
    GridCellRenderInfo info(*shown.grid, dc, wxRect(0, 0, 300, 24), 0, 0, 0);
    info.text = L"Coolant temperature";
    AbstractBitmapGridCellRenderer base;
    base.policy.bitmap = solid(8, 8, FirstImage);
    EXPECT_EQ(renderer->preferredSize(info), base.preferredSize(info));
    info.column = 2;
    base.policy.bitmap = wxBitmap();
    EXPECT_EQ(renderer->preferredSize(info), base.preferredSize(info));
    shown.grid->setModel(nullptr);
}

TEST(ModelTraitsRenderer, MapsCellsThroughTheProxiesBetweenGridAndModel)
{
    ModelGridFrame shown;
    SignalModel model;
    fill(model, {{L"A"}, {L"B"}, {L"C"}, {L"D"}});
    // Hidden row 1, the rest sorted descending: the grid shows D, C, A.
    kelm::ModelProxyHide hide;
    hide.setFilter([](kelm::Model*, int row) { return row == 1; });
    hide.setSourceModel(&model);
    hide.refilter();
    kelm::ModelProxySort sorted;
    sorted.setSortPolicy(&model);
    sorted.setSourceModel(&hide);
    sorted.setSort(0, kelm::ModelSortMode::Descending);
    shown.grid->setModel(&sorted);
    const ModelTraitsRendererPtr renderer = traitsRenderer(model);
    ASSERT_TRUE(renderer);
    auto& drawn = *model.traits().drawn;
    for (const auto& [gridRow, modelRow] : {std::pair{0, 3}, std::pair{1, 2}, std::pair{2, 0}}) {
        SCOPED_TRACE(gridRow);
        drawn.clear();
        drawCell(*renderer, *shown.grid, gridRow, 1, 0);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].index, ModelIndex(modelRow, 1));
    }
    // The icon column's picture is the mapped row's: row 0 ("D") has role 11 selected.
    EXPECT_EQ(span(drawCell(*renderer, *shown.grid, 0, 0, kelm::gui::CellState::Selected), SecondImage),
              std::make_pair(2, 9));

    // Header cells and rows the grid has but the model has not: no custom drawing, no picture,
    // the grid's text.
    kelm::ModelProxyHeader header(kelm::ModelProxyHeader::Horizontal);
    header.setSourceModel(&model);
    shown.grid->setModel(&header);
    drawn.clear();
    const wxImage headerCell = drawCell(*renderer, *shown.grid, 0, 0, kelm::gui::CellState::Selected);
    EXPECT_EQ(count(headerCell, FirstImage) + count(headerCell, SecondImage), 0);
    drawCell(*renderer, *shown.grid, 0, 1, 0);
    shown.grid->setModel(&sorted);
    drawCell(*renderer, *shown.grid, 7, 1, 0);
    EXPECT_TRUE(drawn.empty());

    // A grid showing another model entirely: the cells have no counterpart in this one.
    SignalModel other;
    fill(other, {{L"X", true, true}});
    shown.grid->setModel(&other);
    const wxImage foreign = drawCell(*renderer, *shown.grid, 0, 1, 0);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(count(foreign, Marker), 0);
    shown.grid->setModel(nullptr);
}

TEST(ModelTraitsRenderer, GridPaintsWithItWhileAndAfterItsModelLives)
{
    ModelGridFrame shown;
    auto model = std::make_unique<SignalModel>();
    fill(*model, {{L"One", true, false}, {L"Two", false, true}, {L"Three", true, false}});
    const ModelTraitsRendererPtr renderer = traitsRenderer(*model);
    ASSERT_TRUE(renderer);
    shown.grid->setModel(model.get());
    shown.grid->setCellRenderer(gridRendererOf(kelm::ModelCellRendererPtr(renderer.get())));
    EXPECT_EQ(renderer->refCount(), 2);
    const auto render = [&] {
        wxMemoryDC dc;
        shown.grid->prepareBufferDC(dc);
        shown.grid->renderToBuffer(dc);
        dc.SelectObject(wxNullBitmap);
    };
    render();
    EXPECT_FALSE(model->traits().drawn->empty());

    // The grid keeps its rows until it hears of a change; the model goes without a word.
    model.reset();
    EXPECT_EQ(renderer->model(), nullptr);
    shown.grid->invalidate();
    render();
    shown.grid->Refresh();
    shown.grid->Update();
    testsupport::runPendingEvents();

    // Another renderer in its place, or the grid gone: the grid's reference is let go.
    shown.grid->setCellRenderer(GridCellRendererPtr());
    EXPECT_EQ(renderer->refCount(), 1);
    shown.grid->setCellRenderer(gridRendererOf(kelm::ModelCellRendererPtr(renderer.get())));
    EXPECT_EQ(renderer->refCount(), 2);
    shown.frame->Destroy();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !shown.frame; }));
    EXPECT_EQ(renderer->refCount(), 1);
}

TEST(ModelTraitsRenderer, CustomDrawingThatThrowsEndsOnlyThatPaint)
{
    ModelGridFrame shown;
    SignalModel model;
    fill(model, {{L"Fine", true, false}, {L"Throws", true, false, true}});
    shown.grid->setModel(&model);
    const ModelTraitsRendererPtr renderer = traitsRenderer(model);
    ASSERT_TRUE(renderer);
    shown.grid->setCellRenderer(gridRendererOf(kelm::ModelCellRendererPtr(renderer.get())));

    // Out of the renderer as the error it is, for the grid's paint to end that paint.
    EXPECT_THROW(drawCell(*renderer, *shown.grid, 1, 1, 0), kelm::Exception);
    // A real paint of the grid reaches the cell and survives it.
    auto& drawn = *model.traits().drawn;
    drawn.clear();
    shown.grid->invalidate();
    shown.grid->Refresh();
    shown.grid->Update();
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] {
        return std::any_of(drawn.begin(), drawn.end(),
                           [](const kelm::FieldTraitsDrawParams& p) { return p.index.row() == 1; });
    }));

    // Nothing of the failed cell stays behind in the renderer.
    model.rows()[1].drawingThrows = false;
    const wxImage fine = drawCell(*renderer, *shown.grid, 1, 0, 0);
    EXPECT_EQ(span(fine, FirstImage), std::make_pair(2, 9));
    EXPECT_EQ(count(drawCell(*renderer, *shown.grid, 1, 1, 0), Marker), 0);
    EXPECT_EQ(renderer->refCount(), 2);
    shown.grid->setModel(nullptr);
}

TEST(ModelTraitsRenderer, OneRendererPerModelAcrossAModelAtTheSameAddress)
{
    alignas(SignalModel) unsigned char storage[sizeof(SignalModel)];
    auto* const first = new (storage) SignalModel;
    fill(*first, {{L"First", true, true}});
    kelm::SharedModelRenderer shared;
    const kelm::ModelCellRendererPtr old = shared.get(*first);
    ASSERT_TRUE(old);
    EXPECT_EQ(shared.get(*first).get(), old.get());
    first->~SignalModel();

    auto* const second = new (storage) SignalModel;
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    fill(*second, {{L"Second", true, true}});
    const kelm::ModelCellRendererPtr fresh = shared.get(*second);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh.get(), old.get());
    EXPECT_EQ(dynamic_cast<ModelTraitsRenderer&>(old->gridRenderer()).model(), nullptr);
    EXPECT_EQ(dynamic_cast<ModelTraitsRenderer&>(fresh->gridRenderer()).model(), second);
    // The old renderer stays on plain text: it never draws the newcomer's cells.
    {
        ModelGridFrame shown;
        shown.grid->setModel(second);
        second->traits().drawn->clear();
        const wxImage image = drawCell(old->gridRenderer(), *shown.grid, 0, 0, kelm::gui::CellState::Selected);
        EXPECT_EQ(count(image, FirstImage) + count(image, SecondImage), 0);
        drawCell(old->gridRenderer(), *shown.grid, 0, 1, 0);
        EXPECT_TRUE(second->traits().drawn->empty());
        shown.grid->setModel(nullptr);
    }
    // Only the caller's references are left: the accessor's went with the first model.
    EXPECT_EQ(old->gridRenderer().refCount(), 1);
    EXPECT_EQ(fresh->gridRenderer().refCount(), 2);
    shared.reset();
    EXPECT_EQ(fresh->gridRenderer().refCount(), 1);
    second->~SignalModel();
}

TEST(StandardItemModelImage, CellImageRendersTheImageRoleAtTheSize)
{
    using kelm::StandardModelItem;
    kelm::StandardItemModel model;
    model.setColumnTitles({L"One", L"Two"});

    const auto cell = [&](const Variant& image) {
        auto made = kelm::makeRC<StandardModelItem>(0);
        made->setData(Role::Image, image);
        return made;
    };
    const Icon svg = pathIcon("M0 0h16v16H0z", 0, 0, 16, 16, FirstImage);
    const Icon colourized = Icon(solid(8, 8, FirstImage)).colourized(SecondImage);
    struct Case
    {
        const char* what;
        Variant image;
        wxSize size;
        std::optional<wxSize> want;   // none: an invalid bitmap
    };
    const std::vector<Case> cases = {
        {"an icon is drawn to the size", iconToVariant(svg), {24, 24}, wxSize(24, 24)},
        {"a bitmap icon is fitted to it", iconToVariant(Icon(solid(8, 4, FirstImage))), {24, 24}, wxSize(24, 12)},
        {"an icon that draws only at its scales", iconToVariant(colourized), {16, 16}, wxSize(16, 16)},
        {"the empty icon", iconToVariant(Icon()), {24, 24}, std::nullopt},
        {"a bitmap stays as it is", Variant(solid(10, 6, FirstImage)), {24, 24}, wxSize(10, 6)},
        {"a text is no picture", Variant(L"picture.png"), {24, 24}, std::nullopt},
        {"nothing", Variant(), {24, 24}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto row = kelm::makeRC<StandardModelItem>(0);
        row->addCell(cell(c.image));
        const wxBitmap bitmap = model.cellImage(*row, c.size, ModelIndex(0, 0));
        ASSERT_EQ(bitmap.IsOk(), c.want.has_value());
        if (c.want) {
            EXPECT_EQ(bitmap.GetSize(), *c.want);
        }
    }
    // The index's column picks the cell; a column without one has no picture.
    auto row = kelm::makeRC<StandardModelItem>(0);
    row->addCell(cell(Variant(solid(10, 6, FirstImage))));
    row->addCell(cell(Variant(solid(5, 5, FirstImage))));
    EXPECT_EQ(model.cellImage(*row, {24, 24}, ModelIndex(0, 1)).GetSize(), wxSize(5, 5));
    EXPECT_FALSE(model.cellImage(*row, {24, 24}, ModelIndex(0, 2)).IsOk());
}

TEST(StandardItemModelImage, ItsRendererDrawsCellImagesAtSixteenDip)
{
    const ScopedDpi dpi(144);
    ModelGridFrame shown;
    kelm::StandardItemModel model;
    model.setColumnTitles({L"Name", L"Note"});
    auto row = kelm::makeRC<kelm::StandardModelItem>(0);
    auto name = kelm::makeRC<kelm::StandardModelItem>(L"Warning", 0);
    name->setImage(kelm::gui::wx::VariantIconHolder(pathIcon("M0 0h16v16H0z", 0, 0, 16, 16, FirstImage)));
    row->addCell(name);
    row->addCell(kelm::makeRC<kelm::StandardModelItem>(L"no picture", 0));
    model.rows().push_back(row);
    model.notifyReset();
    shown.grid->setModel(&model);
    const ModelTraitsRendererPtr renderer = traitsRenderer(model);
    ASSERT_TRUE(renderer);

    // 16 DIP at 150 % is 24 pixels, past the padding of 2.
    const wxImage image = drawCell(*renderer, *shown.grid, 0, 0, 0, wxSize(200, 30));
    EXPECT_EQ(span(image, FirstImage), std::make_pair(2, 25));
    EXPECT_EQ(span(drawCell(*renderer, *shown.grid, 0, 1, 0, wxSize(200, 30)), FirstImage), std::make_pair(-1, -1));
    shown.grid->setModel(nullptr);
}

// ---- Screenshots for people (nothing compares pixels) ----

namespace {

struct Channel
{
    String name;
    String value;
    int state = 0;   // 0 ok, 1 warning, 2 fault
};

wxColour stateColour(int state)
{
    static const wxColour colours[] = {wxColour(40, 160, 60), wxColour(240, 170, 30), wxColour(220, 50, 50)};
    return colours[state % 3];
}

class ChannelTraits : public kelm::ModelTraits<Channel>
{
public:
    ChannelTraits()
    {
        auto& name = addColumn(L"Channel");
        name.icon = true;
        name.displayText = [](const Channel& row) { return row.name; };
        name.values[Role::Image] = [](const Channel& row) {
            return iconToVariant(pathIcon("M8 1a7 7 0 1 0 0.01 0z", 0, 0, 16, 16, stateColour(row.state)));
        };
        // Selected rows show a square instead of the dot.
        name.values[Role::SecondImage] = [](const Channel& row) {
            return iconToVariant(pathIcon("M2 2h12v12H2z", 0, 0, 16, 16, stateColour(row.state)));
        };

        auto& value = addColumn(L"Value");
        value.displayText = [](const Channel& row) { return row.value; };

        auto& state = addColumn(L"State");
        state.displayText = [](const Channel& row) {
            static const wchar_t* const names[] = {L"ok", L"warning", L"fault"};
            return String(names[row.state % 3]);
        };
        // Faults draw a bar of their own; the others are drawn as text.
        state.draw = [](const Channel& row, const kelm::FieldTraitsDrawParams& params) {
            if (row.state != 2)
                return false;
            GridCellRenderInfo& info = *params.info;
            params.renderer->prepare(info);
            info.dc->SetPen(*wxTRANSPARENT_PEN);
            info.dc->SetBrush(wxBrush(info.backgroundColour));
            info.dc->DrawRectangle(info.cellRect);
            info.dc->SetBrush(wxBrush(stateColour(2)));
            wxRect bar = info.cellRect;
            info.dc->DrawRoundedRectangle(bar.Deflate(4, 4), 4);
            return true;
        };
    }
};

void shootTraitsGrid(bool dark)
{
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme scopedTheme(dark ? 1 : 0);
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Traits renderer", wxPoint(60, 60), wxSize(460, 220)));
    auto* const grid = new ModelGrid(frame.get());
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 8);
    frame->SetSizer(sizer);

    kelm::VectorModel<Channel, ChannelTraits> model;
    model.rows() = {{L"Engine speed", L"3 250 rpm", 0}, {L"Coolant temperature", L"104 °C", 1},
                    {L"Oil pressure", L"0.4 bar", 2},  {L"Battery", L"13.9 V", 0},
                    {L"Fuel level", L"12 %", 1}};
    model.notifyReset();
    grid->setModel(&model);
    grid->setCellRenderer(gridRendererOf(model.createRenderer()));
    grid->setGridLineWidth(1);
    for (int column = 0; column < 3; ++column)
        grid->setColWidth(column, column == 0 ? 180.0F : 110.0F);
    grid->setSelection(kelm::ModelSelection(ModelIndex(1, 0)));
    frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return frame->IsShownOnScreen(); }));
    frame->Layout();
    frame->Refresh();
    testsupport::runPendingEvents();
    EXPECT_FALSE(
        testsupport::saveScreenshot(frame.get(), std::string("modeltraitsrenderer_") + (dark ? "dark" : "light")).empty());
    grid->setModel(nullptr);
}

} // namespace

TEST(ModelTraitsRendererScreenshots, Light)
{
    shootTraitsGrid(false);
}

TEST(ModelTraitsRendererScreenshots, Dark)
{
    shootTraitsGrid(true);
}
