// CanMessageView: the bit layout of one CAN message, a row per data byte and a column per bit,
// with every signal drawn over the bits it occupies: where its least and most significant bits
// are, the bytes beyond the data length shaded, the selected signal on top and outlined. It
// zooms and scrolls vertically, names a signal in its tool tip and tells which one was clicked.
//
// A database message is only referenced: its owner keeps it alive while it is shown and clears
// or replaces it first.
#pragma once

#include "layout/can_messagelayout.h"
#include "layout/can_messageviewsignal.h"

#include "can/setup_cansetupsignal.h"

#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/paint/kelm_gui_wx_canvas.h"

#include <wx/colour.h>

#include <cstdint>
#include <vector>

class wxMouseEvent;
class wxSizeEvent;

namespace sdb::dbc {
class Message;
class Signal;
} // namespace sdb::dbc

namespace kelm::gui::wx {
class ZoomScrollBar2;
}

// The colours of one paint.
struct CanMessageViewColours
{
    wxColour background;
    wxColour text;
    wxColour gridLines;
    wxColour beyondLength;
    wxColour selectedNameReference;
    wxColour highlight;
    bool dark = false;

    // From the system colours and the theme.
    static CanMessageViewColours current();
};

// Signal i's colour: entry i mod 25 of the palette, alpha 127 (95 in the dark theme).
wxColour canSignalPaletteColour(int index, bool dark);

class CanMessageView : public kelm::gui::wx::Panel
{
public:
    // The zoom scroll bar's units when nothing was laid out yet.
    static constexpr int InitialTotal = 256;

    explicit CanMessageView(wxWindow* parent);
    ~CanMessageView() override;

    // Shows the receive signals (no database message): CAN FD when the first one is.
    void setSignals(const std::vector<CanSetupSignal>& signals);
    // Shows the database message's signals, or nothing for null.
    void setMessage(const sdb::dbc::Message* message);
    void setSelectedSignal(const CanSetupSignal& signal);
    void setSelectedSignal(const sdb::dbc::Signal* signal);
    // No message, no list, no selection, classic CAN.
    void clear();

    // A left press over a bit cell holding a signal: its index in the message's list.
    kelm::Signal<int> signalClicked;

    bool isCanFd() const noexcept { return m_canFd; }
    // 64 or 8 for a list, the message's DLC (at most the rows) for a database message, 0 for none.
    int dataLength() const noexcept;
    bool hasContent() const noexcept { return m_message != nullptr || !m_signals.empty(); }
    const std::vector<CanMessageViewSignal>& viewSignals() const noexcept { return m_signals; }
    // -1 for none.
    int selectedIndex() const noexcept;
    int hoverIndex() const noexcept { return m_hover; }
    const CanMessageLayout& layout() const noexcept { return m_layout; }
    kelm::gui::wx::ZoomScrollBar2* zoomBar() const noexcept { return m_zoomBar; }
    kelm::gui::wx::Canvas& canvas() noexcept { return m_canvas; }
    bool relayoutPending() const noexcept { return m_relayoutPending; }

    // Draws the view into bitmap (which may be larger than size): what the canvas shows.
    void draw(wxBitmap& bitmap, const wxSize& size);
    // The grid geometry, the rows and the zoom limits again; repaints.
    void relayout();

    // Event handlers; tests call them directly.
    void onLeftDown(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onMouseWheel(wxMouseEvent& event);
    void onSize(wxSizeEvent& event);
    void onZoomChanged(std::int64_t start, std::int64_t length, std::int64_t total);

private:
    void repaint();
    void placeZoomBar();
    int scrollBarWidth() const;

    kelm::gui::wx::Canvas m_canvas;
    kelm::gui::wx::ZoomScrollBar2* m_zoomBar = nullptr;
    CanMessageLayout m_layout;
    const sdb::dbc::Message* m_message = nullptr;
    std::vector<CanMessageViewSignal> m_signals;
    CanMessageViewSignal m_selected;
    int m_hover = -1;
    bool m_canFd = false;
    bool m_relayoutPending = false;
    bool m_laidOut = false;
};
