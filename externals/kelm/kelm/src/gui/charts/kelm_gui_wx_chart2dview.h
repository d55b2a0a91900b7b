// The window that shows one chart: painted through a canvas's base layer, with the values under
// the mouse in the main window's status bar.
#pragma once

#include "gui/paint/kelm_gui_wx_canvas.h"
#include "gui/charts/kelm_gui_wx_chart2d.h"
#include "gui/charts/kelm_gui_wx_chartrenderer.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <memory>

namespace kelm::gui::wx {

// The main window's status text: field 0 of the top window's status bar, when it is a frame
// with one; nothing otherwise.
void setMainStatusText(const String& text);

class Chart2DView : public Panel
{
public:
    explicit Chart2DView(wxWindow* parent);
    ~Chart2DView() override;

    Chart2D& chart() noexcept { return m_chart; }
    const Chart2D& chart() const noexcept { return m_chart; }
    Canvas& canvas() noexcept { return m_canvas; }

    // Palette 0 from the window's background, 2 from its foreground; the chart is laid out
    // again and repainted.
    void refreshColours();

    // The status text for the mouse at point: empty outside the plot or without a layer.
    String cursorText(const wxPoint& point) const;

private:
    void paintChart(wxBitmap& bitmap, const wxSize& size);
    void onMotion(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);

    Canvas m_canvas;
    Chart2D m_chart;
    std::unique_ptr<ChartRendererGC> m_renderer;
};

} // namespace kelm::gui::wx
