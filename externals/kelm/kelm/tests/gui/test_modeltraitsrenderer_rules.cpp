// The icon look-up of the traits renderer: the second image only for selected cells whose
// column gives one, else the first; the decoration of a cell found only for a real column
// (the "no column" bit, the two top bits, columns past the last); and only icons and bitmaps
// as pictures, whatever else a decoration answers.

#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"

#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

using kelm::ModelIndex;
using kelm::String;
using kelm::Variant;
using namespace kelm::gui::wx;
namespace Role = kelm::ValueRole;
namespace CellState = kelm::gui::CellState;

namespace {

// Pictures told apart by their widths.
constexpr int FirstWidth = 6;
constexpr int SecondWidth = 11;

wxBitmap picture(int width)
{
    return wxBitmap(width, 5, 24);
}

struct Entry
{
    Variant first;    // role 10 of column 2
    Variant second;   // role 11 of column 2
};

// Column 0 has both images, column 1 only the first, column 2 whatever the row holds.
class EntryTraits : public kelm::ModelTraits<Entry>
{
public:
    EntryTraits()
    {
        auto& both = addColumn(L"Both");
        both.icon = true;
        both.values[Role::Image] = [](const Entry&) { return Variant(picture(FirstWidth)); };
        both.values[Role::SecondImage] = [](const Entry&) { return Variant(picture(SecondWidth)); };

        auto& firstOnly = addColumn(L"First only");
        firstOnly.icon = true;
        firstOnly.values[Role::Image] = [](const Entry&) { return Variant(picture(FirstWidth)); };

        auto& asRowSays = addColumn(L"As the row says");
        asRowSays.icon = true;
        asRowSays.values[Role::Image] = [](const Entry& row) { return row.first; };
        asRowSays.values[Role::SecondImage] = [](const Entry& row) { return row.second; };
    }
};

using EntryModel = kelm::VectorModel<Entry, EntryTraits>;

class TraitsRendererRules : public testing::Test
{
protected:
    TraitsRendererRules() : m_frame(new wxFrame(nullptr, wxID_ANY, L"traits", wxPoint(40, 40), wxSize(480, 200)))
    {
        m_grid = new ModelGrid(m_frame.get());
        m_frame->Show();
        testsupport::runPendingEvents();
    }
    ~TraitsRendererRules() override { m_grid->setModel(nullptr); }

    void fill(std::vector<Entry> rows)
    {
        m_model.rows() = std::move(rows);
        m_model.notifyReset();
        m_grid->setModel(&m_model);
        testsupport::runPendingEvents();
    }

    // The width of the picture the traits renderer gives the cell drawn in state; 0 for none.
    int pictureWidth(int row, int column, int state)
    {
        const kelm::ModelCellRendererPtr made = m_model.createRenderer();
        auto* const renderer = dynamic_cast<ModelTraitsRenderer*>(made.get());
        if (renderer == nullptr) {
            ADD_FAILURE() << "no traits renderer";
            return -1;
        }
        wxBitmap canvas(200, 24, 24);
        wxMemoryDC dc(canvas);
        const GridCellRenderInfo info(*m_grid, dc, wxRect(0, 0, 200, 24), row, column, state);
        const wxBitmap bitmap = renderer->cellPicture(info);
        return bitmap.IsOk() ? bitmap.GetWidth() : 0;
    }

    // The same question put to the model for an index of its own.
    int sourcePictureWidth(const ModelIndex& index, bool selected)
    {
        const wxBitmap bitmap = m_model.cellPicture(index, selected, m_grid, wxSize(16, 16));
        return bitmap.IsOk() ? bitmap.GetWidth() : 0;
    }

    testgui::Owned<wxFrame> m_frame;
    ModelGrid* m_grid = nullptr;
    EntryModel m_model;
};

} // namespace

TEST_F(TraitsRendererRules, SecondImageOnlyForSelectedCellsOfColumnsThatGiveOne)
{
    fill({Entry{Variant(picture(FirstWidth)), Variant(L"a text, no picture")}});
    constexpr int Selected = CellState::Selected;
    struct Case
    {
        int column;
        int state;
        int want;
    } cases[] = {
        {0, Selected, SecondWidth},
        {0, Selected | CellState::Current | CellState::Hovered, SecondWidth},
        {0, 0, FirstWidth},
        {0, CellState::Current | CellState::Hovered | CellState::Checked, FirstWidth},
        {1, Selected, FirstWidth},   // no second image in the column at all
        {1, 0, FirstWidth},
        {2, Selected, FirstWidth},   // a second "image" that is a text is none
        {2, 0, FirstWidth},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureWidth(0, c.column, c.state), c.want) << "column " << c.column << " state " << c.state;
}

TEST_F(TraitsRendererRules, OnlyIconsAndBitmapsArePictures)
{
    const Icon icon = testgui::solidIcon(wxColour(0, 0, 200), 9);
    struct Case
    {
        const char* what;
        Variant first;
        bool picture;
    } cases[] = {
        {"icon", iconToVariant(icon), true},
        {"bitmap", Variant(picture(FirstWidth)), true},
        {"text", Variant(L"folder.png"), false},
        {"number", Variant(std::int32_t(10)), false},
        {"colour", Variant(wxColour(0, 0, 200)), false},
        {"empty icon", iconToVariant(Icon()), false},
        {"invalid bitmap", Variant(wxBitmap()), false},
        {"nothing", Variant(), false},
    };
    std::vector<Entry> rows;
    for (const Case& c : cases)
        rows.push_back(Entry{c.first, Variant()});
    fill(std::move(rows));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const int row = static_cast<int>(i);
        EXPECT_EQ(pictureWidth(row, 2, 0) > 0, cases[i].picture) << cases[i].what;
        // A selected cell without a second image shows the same.
        EXPECT_EQ(pictureWidth(row, 2, CellState::Selected) > 0, cases[i].picture) << cases[i].what;
    }
    EXPECT_EQ(pictureWidth(0, 2, 0), icon.pixelSize(m_grid).x);
}

TEST_F(TraitsRendererRules, DecorationsOnlyOfRealColumns)
{
    fill({Entry{Variant(picture(FirstWidth)), Variant(picture(SecondWidth))}});
    constexpr std::uint32_t NoColumn = 0x40000000;
    constexpr std::uint32_t TopBit = 0x80000000;
    struct Case
    {
        std::uint32_t column;
        bool selected;
        int want;
    } cases[] = {
        {0, true, SecondWidth},
        {2, false, FirstWidth},
        {NoColumn, true, 0},
        {NoColumn | 2, false, 0},
        {TopBit | 2, true, SecondWidth},   // the top bit is no part of the column number
        {TopBit | 1, false, FirstWidth},
        {TopBit | NoColumn | 2, false, 0},
        {3, false, 0},                     // past the last column
        {TopBit | 3, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sourcePictureWidth(ModelIndex(0, static_cast<int>(c.column)), c.selected), c.want)
            << std::hex << "column 0x" << c.column;
}
