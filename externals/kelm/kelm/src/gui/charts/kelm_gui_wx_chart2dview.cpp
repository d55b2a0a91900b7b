/*
 * Connects a chart to its window: the canvas calls back for its bitmap, which the renderer targets
 * while the chart lays itself out and paints. Mouse motion takes a separate path, from the pointer
 * position through the plot rectangle and the front layer to the main window's status bar.
 */
#include "gui/charts/kelm_gui_wx_chart2dview.h"

#include "base/kelm_stringarg.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/statusbr.h>

namespace kelm::gui::wx {

void setMainStatusText(const String& text)
{
    // The cast gives null both when there is no top window and when it is not a wxFrame, so one
    // test covers both.
    auto* const frame = wxTheApp ? dynamic_cast<wxFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    if (!frame || !frame->GetStatusBar())
        return;
    frame->GetStatusBar()->SetStatusText(text, 0);
    frame->GetStatusBar()->Refresh();
}

Chart2DView::Chart2DView(wxWindow* parent) : Panel(parent), m_renderer(std::make_unique<ChartRendererGC>())
{
    m_canvas.attach(
        this, [this](wxBitmap& bitmap, const wxSize& size) { paintChart(bitmap, size); }, CanvasDraw());
    Bind(wxEVT_MOTION, &Chart2DView::onMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &Chart2DView::onLeave, this);
}

Chart2DView::~Chart2DView() = default;

void Chart2DView::paintChart(wxBitmap& bitmap, const wxSize& size)
{
    // A paint must never throw into the toolkit's event loop; the picture stays as it was.
    try {
        // Layout needs the renderer begun on the bitmap; end() stands after the try block so the
        // bitmap is released even when layout or painting throws.
        m_renderer->begin(bitmap);
        m_chart.layout(wxRect(0, 0, size.GetWidth(), size.GetHeight()), *m_renderer);
        m_chart.paint(*m_renderer);
    } catch (const std::exception&) {
    }
    m_renderer->end();
}

void Chart2DView::refreshColours()
{
    m_chart.palette()[Chart2D::Background] = GetBackgroundColour();
    m_chart.palette()[Chart2D::Text] = GetForegroundColour();
    m_chart.markDirty();
    m_canvas.invalidateAll();
}

String Chart2DView::cursorText(const wxPoint& point) const
{
    const wxRect area = m_chart.plotRect().Inflate(1, 1);
    if (area.width <= 0 || !area.Contains(point) || m_chart.layers().empty())
        return String();
    const auto* const line = dynamic_cast<const ChartLayer2DLine*>(m_chart.layers().front().get());
    if (!line)
        return String();
    // Only the pointer's x is used; the line layer supplies both values shown.
    const auto [x, y] = line->cursorValues(m_chart, point.x);
    return translate(L"X = %0, Y = %1").arg(x, 'g', -1).arg(y).toString();
}

void Chart2DView::onMotion(wxMouseEvent& event)
{
    setMainStatusText(cursorText(event.GetPosition()));
    event.Skip();
}

void Chart2DView::onLeave(wxMouseEvent& event)
{
    setMainStatusText(String());
    event.Skip();
}

} // namespace kelm::gui::wx
