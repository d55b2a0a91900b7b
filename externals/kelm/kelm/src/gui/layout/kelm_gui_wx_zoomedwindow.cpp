/*
 * Keeps two views of the content: the requested one, which callers set, and the effective one,
 * which drawing and scrolling use and which fit mode replaces with the fitted view. A change of
 * content size, zoom, mode, window size or scroll position runs through updateZoom, which picks
 * the effective view and resizes the scrollable area, and updateOffsets, which centres the content
 * and records the scroll origin. The offsets are computed from the effective zoom, so the zoom is
 * settled first.
 */
#include "gui/layout/kelm_gui_wx_zoomedwindow.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <utility>

namespace kelm::gui::wx {

namespace {

constexpr int SystemColourBtnFace = 15;
constexpr int SystemColourBtnText = 18;


} // namespace

ZoomedWindow::ZoomedWindow(wxWindow* parent, long style)
    : ScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style | wxHSCROLL | wxVSCROLL, L"panel")
{
    SetScrollRate(1, 1);
    Bind(wxEVT_SIZE, &ZoomedWindow::onSize, this);
    for (const wxEventType type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                                   wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                                   wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(wxEventTypeTag<wxScrollWinEvent>(type), &ZoomedWindow::onScroll, this);
    SetBackgroundColour(systemColour(SystemColourBtnFace));
    SetForegroundColour(systemColour(SystemColourBtnText));
}

ZoomedWindow::~ZoomedWindow()
{
    // A target that outlives this window would otherwise keep sending its size events to a
    // destroyed handler.
    bindTarget(nullptr);
}

void ZoomedWindow::bindTarget(wxWindow* target)
{
    // The weak reference reads null once the old target is destroyed, so Unbind never touches a
    // dead window.
    if (wxWindow* const previous = m_sizeTarget.get())
        previous->Unbind(wxEVT_SIZE, &ZoomedWindow::onTargetSize, this);
    m_sizeTarget = target;
    if (target != nullptr)
        target->Bind(wxEVT_SIZE, &ZoomedWindow::onTargetSize, this);
}

void ZoomedWindow::setTarget(wxWindow* target)
{
    SetTargetWindow(target);
    // This window's own size events already reach onSize.
    bindTarget(target == this ? nullptr : target);
}

wxSize ZoomedWindow::clientArea() const
{
    return GetTargetWindow()->GetClientSize();
}

void ZoomedWindow::setContentSize(const wxSize& size)
{
    m_contentSize = size;
    updateZoom();
    updateVirtualSize();
    updateOffsets();
}

void ZoomedWindow::setZoom(double zoom)
{
    // A fit toggle that follows fitModeChanged must learn that fit mode is off.
    const bool leftFitMode = std::exchange(m_fitMode, false);
    setView(zoom, m_requested.offsetX, m_requested.offsetY);
    updateOffsets();
    if (leftFitMode)
        fitModeChanged.emit();
}

void ZoomedWindow::setFitMode(bool fit)
{
    if (fit == m_fitMode)
        return;
    m_fitMode = fit;
    // Leaving fit mode brings back the requested zoom, which updateOffsets preserved while
    // fitting; the offsets are then centred anew for it.
    updateZoom();
    updateOffsets();
    viewChanged.emit();
    fitModeChanged.emit();
}

void ZoomedWindow::setView(double zoom, double offsetX, double offsetY)
{
    m_requested = {usableZoom(zoom), offsetX, offsetY};
    updateZoom();
    viewChanged.emit();
}

void ZoomedWindow::setViewAt(const wxPoint& point)
{
    setView(m_requested.zoom, point.x, point.y);
}

void ZoomedWindow::updateZoom()
{
    m_effective = m_fitMode ? fitView(clientArea(), m_contentSize) : m_requested;
    updateVirtualSize();
}

void ZoomedWindow::updateVirtualSize()
{
    GetTargetWindow()->SetVirtualSize(zoomedVirtualSize(clientArea(), m_contentSize, m_effective.zoom));
    AdjustScrollbars();
}

void ZoomedWindow::updateOffsets()
{
    const wxSize client = clientArea();
    const double zoom = m_effective.zoom;
    const int offsetX = centringOffset(client.x, m_contentSize.x, zoom);
    const int offsetY = centringOffset(client.y, m_contentSize.y, zoom);
    // The offsets follow the effective zoom, but the requested zoom is passed on, so fitting does
    // not overwrite the chosen one. A content 100 wide at zoom 2 in a client 500 wide gets offset
    // 150.
    setView(m_requested.zoom, offsetX, offsetY);
    m_scrollOrigin = -viewOriginPixels();
}

void ZoomedWindow::onSize(wxSizeEvent& event)
{
    // The bars are placed and counted first, so that the client area below is the final one;
    // the event tables repeat both, which changes nothing.
    ScrolledWindowPanel::onSize(event);
    onScrolledSize(event);
    if (wxWindow* const target = GetTargetWindow(); target != this)
        target->SetSize(GetClientSize());
    updateVirtualSize();
    updateOffsets();
    // updateOffsets emits before it stores the scroll origin; listeners that read the origin get
    // the new one from this emission.
    viewChanged.emit();
}

void ZoomedWindow::onScroll(wxScrollWinEvent& event)
{
    // The view moves first: the scroll origin below is the new one.
    onScrollWin(event);
    updateOffsets();
    viewChanged.emit();
}

void ZoomedWindow::onTargetSize(wxSizeEvent& event)
{
    event.Skip();
    updateZoom();
}

} // namespace kelm::gui::wx
