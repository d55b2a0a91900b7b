// The rubber band a host window sweeps over its client area with the mouse: the host starts
// its own drag and passes the drag's beginDrag, dragMoved, dropAt and dragEnded on to the
// band, in that order. While the pointer moves, a translucent frame shows the band between
// the press point and the pointer, cut to the host; the selection itself is the host's.
#pragma once

#include "core/kelm_signal.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"

#include <wx/frame.h>
#include <wx/weakref.h>

#include <memory>

class wxPaintEvent;

namespace docking {

// The visible band: a shaped frame over the host whose shape is the band, filled with the
// highlight colour and outlined in black.
class RubberHintFrame : public wxFrame
{
public:
    // At parent's screen position, 0 × 0, hidden.
    explicit RubberHintFrame(wxWindow* parent);

    // band in the frame's client coordinates: the frame shows that rectangle only, painted now.
    void setBand(const wxRect& band);
    const wxRect& band() const noexcept { return m_band; }

private:
    void onPaint(wxPaintEvent& event);

    wxRect m_band;
};

class RubberBandSelect : public kelm::gui::wx::IDragHandler
{
public:
    RubberBandSelect();
    // Destroys the hint frame when one is left.
    ~RubberBandSelect() override;
    RubberBandSelect(const RubberBandSelect&) = delete;
    RubberBandSelect& operator=(const RubberBandSelect&) = delete;

    // The window whose client area is swept; without one the band does nothing. Not owned:
    // a host destroyed meanwhile counts as none.
    void setHost(wxWindow* host) { m_host = host; }
    wxWindow* host() const { return m_host.get(); }
    // The frame of the running band, null outside one. The band owns it; it also goes with
    // the host, which is its parent.
    RubberHintFrame* hint() const { return m_hint.get(); }

    // IDragHandler, as the host passes them on.
    void beginDrag(const kelm::gui::wx::DragInfo& info) override;
    void dragMoved(const kelm::gui::wx::DragInfo& info) override;
    // With a band running: finished and true, cancelled or not; otherwise false.
    bool dropAt(bool cancelled, const kelm::gui::wx::DragInfo& info) override;
    void dragEnded(bool failed, const kelm::gui::wx::DragInfo& info) override;

    // Every pointer move: the band in the host's client coordinates.
    const std::shared_ptr<kelm::Signal<wxRect>> rectChanged = std::make_shared<kelm::Signal<wxRect>>();
    // A drag of the band ended with a drop.
    kelm::Signal<> finished;

private:
    void destroyHint();

    wxWeakRef<wxWindow> m_host;
    wxWeakRef<RubberHintFrame> m_hint;
};

} // namespace docking
