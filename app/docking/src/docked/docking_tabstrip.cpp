/*
 * Measures and paints the row of tabs for a window list, and lets a press on a tab tear its window
 * off as a drag. Painting stores the tab rectangles by list index, and the mouse handler looks up
 * presses in them, so a click is matched against what was last drawn. During a drag one shared
 * descriptor marks the torn-off entry: making the drag frame sets it, measuring leaves its tab
 * out, building the dock component wraps it, and finishing the drag clears it. The strip refers to
 * its owner and list without owning them, so both are dropped through the detach call.
 */
#include "docked/docking_tabstrip.h"

#include "docked/docking_dockedwindow.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "layout/docking_tablayout.h"
#include "tree/docking_mainpanel.h"
#include "windows/docking_windowlist.h"

#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <limits>
#include <utility>

namespace docking {

namespace {

using kelm::gui::wx::SmartColour;

wxColour colourOf(const SmartColour& colour)
{
    return kelm::gui::wx::rgbaToColour(colour.colour());
}

// The largest index can't match an entry, so comparing it with a loop index marks no tab as
// active.
constexpr std::size_t NoActiveTab = std::numeric_limits<std::size_t>::max();

// What the tab layout needs of each list entry, the icon bitmaps at the strip's scale and the
// active entry's index (NoActiveTab for none).
struct MeasuredTabs
{
    std::vector<TabEntry> entries;
    std::vector<wxBitmap> bitmaps;
    std::size_t active = NoActiveTab;
};

// Gives each list entry one slot in both vectors, even when it has no tab, so that index i means
// the same window here, in the tab rectangles and in the list. Skipping hidden entries instead
// would make a click pick the wrong window.
MeasuredTabs measureTabs(const wxWindow& strip, const DockedWindowList* list, const DockedWindowInfo* dragged)
{
    MeasuredTabs measured;
    if (list == nullptr)
        return measured;
    const auto& windows = list->windows();
    measured.entries.reserve(windows.size());
    measured.bitmaps.resize(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const DockedWindowInfo& info = *windows[i];
        if (windows[i] == list->active())
            measured.active = i;
        TabEntry entry;
        // The dragged entry is still in the list while the drag runs; leaving out its tab here is
        // what makes it vanish from the strip.
        entry.hasTab = !info.hidden && &info != dragged;
        if (entry.hasTab) {
            entry.textWidth = strip.GetTextExtent(info.title).x;
            wxBitmap bitmap = info.icon.bitmapForWindow(&strip);
            if (bitmap.IsOk()) {
                entry.iconWidth = bitmap.GetWidth();
                measured.bitmaps[i] = std::move(bitmap);
            }
        }
        measured.entries.push_back(entry);
    }
    return measured;
}

} // namespace

// The initialisers are matched to fields by position and share one type, so swapping two still
// compiles and only shows as wrong colours.
const DockTabColours& DockTabColours::instance()
{
    // Built on first use so that the system colour table and the named palette exist by then.
    static const DockTabColours colours{
        SmartColour(wxSYS_COLOUR_BTNFACE),
        SmartColour(wxSYS_COLOUR_BTNSHADOW),
        SmartColour(kelm::String(L"Named/LightGray")),
        SmartColour(kelm::String(L"Named/White")),
        SmartColour(wxSYS_COLOUR_WINDOW),
        SmartColour(kelm::String(L"Named/White")),
        SmartColour(kelm::gui::wx::Rgba{255, 200, 60, 255}),
        SmartColour(kelm::gui::wx::Rgba{230, 139, 44, 255}),
        SmartColour(wxSYS_COLOUR_BTNTEXT),
        SmartColour(wxSYS_COLOUR_BTNTEXT),
    };
    return colours;
}

DockTabStrip::DockTabStrip(wxWindow* parent, DockedWindowList* list, DockedWindow* owner)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, L"panel"), m_owner(owner), m_list(list)
{
    // Required by the auto-buffered paint DC used in onPaint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(-1, ExtraHeight + kelm::gui::wx::gridHeaderHeight(this)));
    Bind(wxEVT_SIZE, &DockTabStrip::onSize, this);
    Bind(wxEVT_ERASE_BACKGROUND, &DockTabStrip::onEraseBackground, this);
    Bind(wxEVT_PAINT, &DockTabStrip::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &DockTabStrip::onLeftDown, this);
    if (m_list != nullptr)
        m_list->activeChanged.connect(this, &DockTabStrip::onActiveChanged);
}

DockTabStrip::~DockTabStrip()
{
    disconnectList();
}

// Does nothing once detachOwner has cleared the list, so the destructor can call it again.
void DockTabStrip::disconnectList()
{
    if (m_list != nullptr)
        m_list->activeChanged.disconnectReceiver(this);
}

void DockTabStrip::startDrag(int button, const wxPoint& screenPoint)
{
    MainDockPanel* const main = m_owner != nullptr ? m_owner->mainDockPanel() : nullptr;
    if (main == nullptr)
        return;
    kelm::gui::wx::beginDragDrop(main, button, screenPoint, this);
}

// The marker is cleared before the list changes, so a repaint from here on counts the tab again.
// The local reference keeps the descriptor alive through the removal. A refused drag makes the
// window active again, undoing the switch made in createDragFrame.
void DockTabStrip::dragFinished(bool notAccepted)
{
    const kelm::RCPtr<DockedWindowInfo> info = std::exchange(m_dragged, {});
    Refresh();
    if (!info || m_list == nullptr)
        return;
    if (notAccepted)
        m_list->activate(info);
    else
        m_list->remove(info);   // it lives in the docked window the drag made
}

void DockTabStrip::createComponents(bool refused, std::vector<DockComponentPtr>& out)
{
    if (refused || !m_dragged)
        return;
    out.push_back(makeDockNode<DockedWindow>(m_dragged));
}

// Takes the active window as the dragged one and activates the first other entry: with A, B, C and
// B active, A takes over. A lone window stays active because the loop finds no other.
DragFrame* DockTabStrip::createDragFrame()
{
    if (m_list == nullptr)
        return nullptr;
    m_dragged = m_list->active();
    if (!m_dragged)
        return nullptr;
    for (const auto& info : m_list->windows()) {
        if (info != m_dragged) {
            m_list->setActive(info);
            break;
        }
    }
    // The torn-off tab disappears before the drag frame shows.
    Refresh();
    // Paints at once instead of waiting for the event loop.
    Update();
    MainDockPanel* const main = m_owner != nullptr ? m_owner->mainDockPanel() : nullptr;
    return main != nullptr ? main->makeCaptionDragFrame(m_dragged->title, m_dragged->icon) : nullptr;
}

DockSizeInfo DockTabStrip::dragSizeInfo()
{
    return m_dragged ? m_dragged->dragSizeInfo() : DockSizeInfo{};
}

// Unlike dragFinished, leaves the list alone: the window is neither activated nor removed.
void DockTabStrip::endTabDrag()
{
    m_dragged.reset();
    Refresh();
}

// The signal must be disconnected while the list pointer is still set; otherwise disconnectList
// would skip it and the list would keep calling this strip.
void DockTabStrip::detachOwner()
{
    m_dragged.reset();
    disconnectList();
    m_owner = nullptr;
    m_list = nullptr;
}

// Computes from the current size and list, and leaves the rectangles used for clicks untouched.
std::vector<wxRect> DockTabStrip::layoutTabs() const
{
    const MeasuredTabs measured = measureTabs(*this, m_list, m_dragged.get());
    return docking::tabRects(wxRect(wxPoint(0, 0), GetClientSize()), measured.entries, measured.active);
}

void DockTabStrip::draw(wxDC& dc)
{
    const DockTabColours& colours = DockTabColours::instance();
    dc.SetBackground(wxBrush(colourOf(colours.background)));
    dc.Clear();
    // Cleared before the early return, so an emptied strip has no old rectangles left to click.
    m_tabRects.clear();
    if (m_list == nullptr || m_list->empty())
        return;

    const wxSize client = GetClientSize();
    const int ox = 0;
    const int oy = 0;
    const int cw = client.x;
    const int ch = client.y;

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colourOf(colours.topLine)));
    dc.DrawRectangle(0, 0, cw + 1, 2);
    const wxPen outlinePen(colourOf(colours.outline));
    dc.SetPen(outlinePen);
    dc.DrawLine(0, 2, ox + cw, 2);

    const int bandTop = oy + TabTextBandTop;
    const int bandHeight = tabTextBandHeight(ch);
    // Tab widths were measured in the window's font, so the text must be drawn in the same one.
    dc.SetFont(GetFont());

    const MeasuredTabs measured = measureTabs(*this, m_list, m_dragged.get());
    const std::size_t active = measured.active;
    m_tabRects = docking::tabRects(wxRect(ox, oy, cw, ch), measured.entries, active);

    const auto& windows = m_list->windows();
    for (std::size_t i = 0; i < m_tabRects.size(); ++i) {
        const wxRect& t = m_tabRects[i];
        if (!measured.entries[i].hasTab)
            continue;
        const bool isActive = i == active;
        // Leaves the left, right and bottom pixels to the outline. A tab at (10, 3) sized 80 by 20
        // gives an inside at (11, 3) sized 78 by 19; the active line fills rows 20 and 21, and the
        // outline's bottom is row 22.
        const wxRect inner(t.x + 1, t.y, t.width - 2, t.height - 1);
        // A tab cut to a column or two has no inside to fill.
        if (inner.width > 0 && inner.height > 0) {
            if (isActive) {
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(wxBrush(colourOf(colours.active)));
                dc.DrawRectangle(inner);
                dc.SetBrush(wxBrush(colourOf(colours.activeLine1)));
                dc.DrawRectangle(inner.x, inner.y + inner.height - 2, inner.width, 2);
            } else {
                dc.GradientFillLinear(inner, colourOf(colours.inactive1), colourOf(colours.inactive2), wxSOUTH);
            }
        }

        // Bevelled lower corners.
        const wxPoint outline[6] = {
            {t.x, t.y},
            {t.x + t.width - 1, t.y},
            {t.x + t.width - 1, t.y + t.height - 3},
            {t.x + t.width - 3, t.y + t.height - 1},
            {t.x + 2, t.y + t.height - 1},
            {t.x, t.y + t.height - 3},
        };
        dc.SetPen(outlinePen);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawPolygon(6, outline);
        if (isActive) {
            dc.SetPen(wxPen(colourOf(colours.activeLine2)));
            // Starts at the third outline point, so only the bottom edge and its two bevels are
            // redrawn, not the sides or top.
            dc.DrawLines(4, outline + 2);
        }

        // The title follows the icon: a 16-pixel icon puts it at t.x + 23, no icon at t.x + 3.
        int x = t.x + 3;
        const wxBitmap& bitmap = measured.bitmaps[i];
        if (bitmap.IsOk()) {
            dc.DrawBitmap(bitmap, x, bandTop + (bandHeight - bitmap.GetHeight()) / 2, true);
            x += bitmap.GetWidth() + 4;
        }
        const wxString& title = windows[i]->title;
        if (!title.empty()) {
            const int textHeight = dc.GetTextExtent(title).y;
            dc.SetTextForeground(colourOf(isActive ? colours.text : colours.textInactive));
            dc.DrawText(title, x, bandTop + (bandHeight - textHeight) / 2);
        }
    }
}

void DockTabStrip::onPaint(wxPaintEvent& /*event*/)
{
    wxAutoBufferedPaintDC dc(this);
    draw(dc);
}

void DockTabStrip::onLeftDown(wxMouseEvent& event)
{
    if (m_list == nullptr)
        return;
    const wxPoint point = event.GetPosition();
    const auto& windows = m_list->windows();
    // The rectangles are the last paint's; the list may have shrunk since.
    for (std::size_t i = 0; i < m_tabRects.size() && i < windows.size(); ++i) {
        if (!m_tabRects[i].Contains(point))
            continue;
        // Holds its own reference, as activating or dragging may change the list. Activation comes
        // before the drag because createDragFrame tears off whichever window is active.
        const kelm::RCPtr<DockedWindowInfo> info = windows[i];
        if (info != m_list->active())
            m_list->activate(info);
        startDrag(event.GetButton(), ClientToScreen(point));
        Refresh();
        return;
    }
}

void DockTabStrip::onSize(wxSizeEvent& event)
{
    Refresh();
    event.Skip();
}

void DockTabStrip::onEraseBackground(wxEraseEvent& /*event*/)
{
    // The paint covers every pixel.
}

// The arguments aren't needed, since draw asks the list for its active entry.
void DockTabStrip::onActiveChanged(DockedWindowInfo* /*previous*/, DockedWindowInfo* /*current*/)
{
    Refresh();
}

} // namespace docking
