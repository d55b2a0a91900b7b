/*
 * Gives the logger grid its two columns and paints the small marker that hints at the rate menu.
 * The constructor adds the columns in index order, and the functions stored in them read a
 * LoggerChannel when the grid asks for text, icon, sort key or painting. Painting a rate cell runs
 * through drawRateMarker, which leaves the decision to drawsRateMarker and the place to
 * rateMarkerPosition, so both rules work on plain numbers without a window.
 */
#include "logger/setuppanels_loggercolumns.h"

#include "helpids_tables.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_modelselection.h"

#include <cstdint>
#include <iterator>

namespace gui = kelm::gui::wx;
using kelm::String;

namespace {

constexpr const wchar_t* WidthSamples[] = {L"Longish Channel Name", L"9999 Seconds"};
// The marker is drawn only on selected cells, whose background is the selection's highlight
// (system colour 13): in that colour it would not show, so it takes the highlighted text's.
constexpr int MarkerColour = 14;
constexpr const char* MarkerPath = "m 4,6 4,4 4,-4 z";
constexpr int MarkerGap = 2;

// True means the cell is completely painted here, with or without the marker; false means nothing
// has been painted yet. Every early return after drawDefault is therefore true.
bool drawRateMarker(const gui::Icon& marker, const kelm::FieldTraitsDrawParams& params)
{
    if (params.info == nullptr || params.renderer == nullptr)
        return false;
    gui::GridCellRenderInfo& info = *params.info;
    if ((info.state & kelm::gui::CellState::Selected) == 0)
        return false;
    // The normal content goes first, so that the marker lies on top of it.
    params.renderer->drawDefault(info);
    gui::AbstractGrid* const grid = info.grid;
    // The cell is known to be selected by now, so the number of selected rows decides: with three
    // rows selected none of them gets a marker.
    if (grid == nullptr || !drawsRateMarker(info.state, grid->selection().sortedRows().size()))
        return true;
    const wxBitmap bitmap = marker.bitmapForWindow(grid);
    if (!bitmap.IsOk())
        return true;
    const wxPoint at = rateMarkerPosition(info.cellRect, bitmap.GetSize(), gui::dpiScale(grid, MarkerGap));
    info.dc->DrawBitmap(bitmap, at, true);
    return true;
}

} // namespace

// The row icon is set before the body runs, because columnName copies it. The two calls keep the
// order of ChannelColumn 0 and RateColumn 1, by which getDisplayText and widthSample tell the
// columns apart.
LoggerChannelModelTraits::LoggerChannelModelTraits() : m_rowIcon(gui::findIcon("log-channel.png"))
{
    columnName();
    columnRate();
}

void LoggerChannelModelTraits::columnName()
{
    Column& column = addColumn(kelm::translate(L"Channel"));
    column.headerEditText = app::helpIds().LoggerChannelModel.Channel->tip;
    column.attribute = ChannelColumn;
    column.displayText = [](const LoggerChannel& row) { return row.name(); };
    column.icon = true;
    // The function holds its own copy of the icon instead of this, so it does not depend on the
    // address of the traits object.
    const gui::Icon icon = m_rowIcon;
    column.values[kelm::ValueRole::Image] = [icon](const LoggerChannel&) { return gui::iconToVariant(icon); };
}

void LoggerChannelModelTraits::columnRate()
{
    Column& column = addColumn(kelm::translate(L"Log Rate"));
    column.headerEditText = app::helpIds().LoggerChannelModel.Rate->tip;
    column.attribute = RateColumn;
    column.displayText = [](const LoggerChannel& row) { return logRateText(row.rate()); };
    // Sorting uses the numeric rate code, since as text 10 would come before 9. NotLogged is 255,
    // the highest value of the one-byte code, and sorts after the others.
    column.values[kelm::ValueRole::SortValue] = [](const LoggerChannel& row) {
        return kelm::Variant(static_cast<std::int32_t>(row.rate()));
    };
    m_rateMarker = gui::findIconSized(MarkerPath, *wxBLACK).colourized(gui::systemColour(MarkerColour));
    const gui::Icon marker = m_rateMarker;
    column.draw = [marker](const LoggerChannel&, const kelm::FieldTraitsDrawParams& params) {
        return drawRateMarker(marker, params);
    };
}

String LoggerChannelModelTraits::getDisplayText(const LoggerChannel& row, int column) const
{
    return column == RateColumn ? logRateText(row.rate()) : row.name();
}

String LoggerChannelModelTraits::widthSample(int column)
{
    // There are two samples, so column 2 and any negative column give an empty string instead of
    // reading outside the array.
    if (column < 0 || column >= static_cast<int>(std::size(WidthSamples)))
        return String();
    return WidthSamples[column];
}

int LoggerChannelModelTraits::defaultWidth(int /*column*/)
{
    return -1;
}

bool drawsRateMarker(int state, std::size_t selectedRows)
{
    return (state & kelm::gui::CellState::Selected) != 0 && selectedRows == 1;
}

// The subtraction of 1 starts from the cell's last pixel column. A cell at left 100 and top 50, 80
// wide and 24 high, with a 16 by 16 marker and gap 2, gives x = 100 - 1 + 80 - 16 - 2 = 161 and y
// = 50 + 4 = 54. A marker taller than the cell starts above the cell's top.
wxPoint rateMarkerPosition(const wxRect& cell, const wxSize& marker, int gap)
{
    return wxPoint(cell.GetLeft() - 1 + cell.GetWidth() - marker.GetWidth() - gap,
                   cell.GetTop() + (cell.GetHeight() - marker.GetHeight()) / 2);
}
