/*
 * Divides a window between two panes with a draggable sash. SplitModel holds the arithmetic: it
 * turns stored positions into pane sizes and drag positions back into stored ones. During a drag
 * SplitterSash emits sashMoving, Splitter lets the model limit the position and store it, and the
 * sash shifts a hint window to the result. On release the splitter runs relayout, which places
 * sash and panes and emits sashPositionsChanged if the stored positions differ from those last
 * reported. Nothing is placed before the first size event.
 */
#include "gui/layout/kelm_gui_wx_splitter.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"
#include "data/kelm_archive.h"
#include "data/kelm_variant.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/sizer.h>

#include <algorithm>
#include <vector>

namespace kelm::gui::wx {

// ---- SplitModel

void SplitModel::setExtent(int extent, int sashWidth) noexcept
{
    // At least 2, so that paneSizes never divides by zero, however small the window is.
    available = std::max(2, extent - sashWidth);
}

// A negative position means that side is not fixed. With 400 available, a first position of 100
// alone gives 100 and 300, and a second position of 100 alone gives 300 and 100. Both fixed act as
// a proportion: 200 and 600 also give 100 and 300, so both panes grow and shrink together. Neither
// fixed splits evenly.
std::pair<int, int> SplitModel::paneSizes(int ownMin1, int ownMin2) const noexcept
{
    double ratio = 0.5;
    if (firstPosition >= 0)
    {
        const double whole = secondPosition >= 0 ? double(firstPosition) + double(secondPosition) : double(available);
        // Both fixed at 0 give no proportion: split evenly.
        ratio = whole > 0 ? firstPosition / whole : 0.5;
    }
    else if (secondPosition >= 0)
        ratio = 1.0 - secondPosition / double(available);
    // A fixed side larger than the available extent would give a ratio outside 0 to 1.
    ratio = std::clamp(ratio, 0.0, 1.0);
    int size1 = int(ratio * available);
    // The second pane takes what truncation leaves, so the two sizes add up to the available
    // extent before the minima apply.
    int size2 = available - size1;
    applyMinimumPaneSizes(size1, size2, ownMin1, ownMin2);
    return {size1, size2};
}

// The larger of the common minimum and the pane's own counts for each side. With 400 available and
// minima of 50 and 100, a first size of 380 becomes 300 and the second 100.
void SplitModel::applyMinimumPaneSizes(int& size1, int& size2, int ownMin1, int ownMin2) const noexcept
{
    const int min1 = std::max(minimumPaneSize, ownMin1);
    const int min2 = std::max(minimumPaneSize, ownMin2);
    // Without room for both minima each pane gets its minimum and the sum may pass the available
    // extent. The early return also keeps std::clamp below from getting a lower bound above its
    // upper one, which is undefined.
    if (available - min2 - min1 <= 0)
    {
        size1 = min1;
        size2 = min2;
        return;
    }
    size1 = std::clamp(size1, min1, available - min2);
    size2 = available - size1;
}

// Stores a dragged position without changing which kind of split it is. With 400 available and a
// position of 150, a split with only the second side fixed stores 250 there and leaves the first
// unset. The limited position is returned for the sash to show.
int SplitModel::sashMoving(int position, int ownMin1, int ownMin2) noexcept
{
    position = std::clamp(position, 0, available);
    int other = available - position;
    applyMinimumPaneSizes(position, other, ownMin1, ownMin2);
    // Too small for both minima the position passes the extent; the remainder stays 0 so
    // that a fixed side stays fixed.
    const int remainder = std::max(0, available - position);
    if (firstPosition < 0)
    {
        if (secondPosition >= 0)
            secondPosition = remainder;
        else
        {
            // Neither side was fixed, so the even split becomes a proportional one: both positions
            // are stored.
            firstPosition = position;
            secondPosition = remainder;
        }
    }
    else
    {
        firstPosition = position;
        if (secondPosition >= 0)
            secondPosition = remainder;
    }
    return position;
}

String SplitModel::stateText() const
{
    return String(L"%0,%1").arg(firstPosition).arg(secondPosition);
}

// A missing or unreadable part counts as -1, not fixed: "x,80" fixes only the second side at 80.
// If both parts come out as -1 the model stays as it was and the result is false.
bool SplitModel::applyStateText(const String& text)
{
    if (text.empty())
        return false;
    const std::vector<String> parts = splitString(text, L',', true);
    auto part = [&](std::size_t i) {
        if (i >= parts.size())
            return -1;
        bool ok = false;
        const std::int32_t value = StringToInt32(parts[i], &ok, 10);
        return ok ? int(value) : -1;
    };
    const int first = part(0);
    const int second = part(1);
    if (first == -1 && second == -1)
        return false;
    firstPosition = first;
    secondPosition = second;
    return true;
}

// Answers true once per change, because the positions are remembered as reported. Callers must
// then emit the signal, or the change goes unannounced.
bool SplitModel::takePositionsChange() noexcept
{
    if (firstPosition == m_emittedFirst && secondPosition == m_emittedSecond)
        return false;
    m_emittedFirst = firstPosition;
    m_emittedSecond = secondPosition;
    return true;
}

// ---- SplitterHint

SplitterHint::SplitterHint(SplitterSash* sash, const wxRect& rect)
    : wxFrame(sash, wxID_ANY, wxEmptyString, rect.GetPosition(), rect.GetSize(),
              wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT, L"SplitterHint")
{
    SetBackgroundColour(*wxBLACK);
    // Without a compositor the hint stays an opaque black bar.
    if (CanSetTransparent())
        SetTransparent(127);
}

// ---- SplitterSash

SplitterSash::SplitterSash(wxWindow* parent) : Panel(parent, L"kelmpanel", wxBORDER_NONE)
{
    Bind(wxEVT_LEFT_DOWN, &SplitterSash::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &SplitterSash::onLeftUp, this);
    Bind(wxEVT_MOTION, &SplitterSash::onMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &SplitterSash::onCaptureLost, this);
}

SplitterSash::~SplitterSash()
{
    // The toolkit requires a window to give up the mouse capture before it is destroyed.
    if (HasCapture())
        ReleaseMouse();
    destroyHint();
}

// Nonzero means panes side by side with a sash that moves horizontally, 0 means panes one above
// the other. The -1 leaves the sash's length unconstrained.
void SplitterSash::setOrientation(int orientation)
{
    m_orientation = orientation;
    const int padding = standardPadding();
    if (orientation != 0)
    {
        SetCursor(wxCursor(wxCURSOR_SIZEWE));
        SetMinSize(wxSize(padding, -1));
    }
    else
    {
        SetCursor(wxCursor(wxCURSOR_SIZENS));
        SetMinSize(wxSize(-1, padding));
    }
}

// Points are in screen coordinates. The start is the position the last layout or drag left in
// m_current.
void SplitterSash::pressAt(const wxPoint& screen)
{
    if (m_dragging)
        return;
    m_dragging = true;
    m_pressed = screen;
    m_start = m_current;
    updateHint();
}

// The new position is the start plus the pointer's travel since the press. Pressed at x 500 with a
// start of 200, a pointer at 530 asks for 230; if a slot lowers that to 220, the hint is shifted
// by 20.
void SplitterSash::moveTo(const wxPoint& screen)
{
    if (!m_dragging)
        return;
    const int delta = m_orientation != 0 ? screen.x - m_pressed.x : screen.y - m_pressed.y;
    m_current = std::max(0, m_start + delta);
    // The copied pointer keeps the signal alive while it emits, even if a slot destroys the sash
    // that owns it; the guarded pointer then tells whether members may still be touched.
    const std::shared_ptr<Signal<int&>> moving = sashMoving;
    const GuardedPtr<GuardedObject> self(this);
    int position = m_current;
    moving->emit(position);
    if (self.get() == nullptr)
        return;   // a slot destroyed us
    m_current = position;
    updateHint();
}

void SplitterSash::release()
{
    if (!m_dragging)
        return;
    // Cleared first, so that a second call for the same drag does nothing.
    m_dragging = false;
    destroyHint();
    sashReleased.emit();
}

void SplitterSash::onLeftDown(wxMouseEvent& event)
{
    if (HasCapture())
        return;
    CaptureMouse();
    pressAt(ClientToScreen(event.GetPosition()));
}

void SplitterSash::onLeftUp(wxMouseEvent& event)
{
    if (!HasCapture())
        return;
    ReleaseMouse();
    (void)event;
    release();
}

void SplitterSash::onMotion(wxMouseEvent& event)
{
    if (HasCapture())
        moveTo(ClientToScreen(event.GetPosition()));
}

// The capture is already gone here, so there is no ReleaseMouse. The drag ends as on a button
// release and keeps the last position.
void SplitterSash::onCaptureLost(wxMouseCaptureLostEvent&)
{
    release();
}

void SplitterSash::updateHint()
{
    // Offset from the sash itself, not from the pointer, so that the hint covers the sash
    // wherever on it the drag began.
    wxRect rect(GetScreenPosition(), GetSize());
    if (m_orientation != 0)
        rect.x += m_current - m_start;
    else
        rect.y += m_current - m_start;
    // One hint window serves the whole drag: the first call creates it, later ones only move it.
    if (!m_hint)
    {
        m_hint = new SplitterHint(this, rect);   // a top-level window: the toolkit owns it
        m_hint->Show();
        return;
    }
    m_hint->SetSize(rect);
}

// Clearing the pointer makes the next drag create a new hint.
void SplitterSash::destroyHint()
{
    if (m_hint)
        m_hint->Destroy();
    m_hint = nullptr;
}

// ---- Splitter

Splitter::Splitter(wxWindow* parent) : Panel(parent, L"kelmpanel", wxTAB_TRAVERSAL), m_sashWidth(standardPadding())
{
    Bind(wxEVT_SIZE, &Splitter::onSize, this);
    m_sash = new SplitterSash(this);   // a child window: destroyed with the splitter
    m_sash->sashMoving->connect(this, &Splitter::onSashMoving);
    // The drag itself moves only the hint; this connection gives the panes their new sizes when it
    // ends.
    m_sash->sashReleased.connect(this, &Splitter::relayout);
    m_sash->Hide();
    // Through the source interface: a SmartColour argument would pick the copy constructor,
    // which takes today's colour instead of following ours.
    IColourSource& ourBackground = const_cast<SmartColour&>(background());
    m_sash->setBackgroundColour(SmartColour(ourBackground));
}

Splitter::~Splitter()
{
    // The sash follows our background colour, which goes before the children do.
    delete m_sash;
    m_sash = nullptr;
}

// The part of a size that the sash divides: the width for panes side by side, else the height.
int Splitter::extentAlong(const wxSize& size) const noexcept
{
    return m_orientation != 0 ? size.x : size.y;
}

// Either pane may be null; the sash shows only when both are given, and a single pane fills the
// splitter.
void Splitter::split(wxWindow* first, wxWindow* second, int orientation)
{
    m_first = first;
    m_second = second;
    m_orientation = orientation;
    for (wxWindow* pane : {first, second})
    {
        if (pane == nullptr)
            continue;
        if (pane->GetParent() != this)
        {
            // Reparent does not take a window out of its sizer, so the old sizer would go on
            // placing the pane.
            if (wxSizer* sizer = pane->GetContainingSizer())
                sizer->Detach(pane);
        }
        pane->Reparent(this);
    }
    m_sash->setOrientation(orientation);
    m_sash->Show(first != nullptr && second != nullptr);
    updateMinSize();
    relayout();
}

void Splitter::setSashPositions(int first, int second)
{
    m_model.firstPosition = first;
    m_model.secondPosition = second;
    updateMinSize();
    relayout();
}

void Splitter::setMinimumPaneSize(int size)
{
    m_model.minimumPaneSize = size;
    updateMinSize();
    relayout();
}

void Splitter::applyStateText(const String& text)
{
    if (!m_model.applyStateText(text))
        return;
    updateMinSize();
    relayout();
}

std::shared_ptr<SettingsProperty> Splitter::stateSetting(const String& key)
{
    // The property may outlive the splitter. With the weak reference it then reads as an empty
    // string and ignores writes.
    wxWeakRef<Splitter> self(this);
    return std::make_shared<SettingsPropertyLambda>(
        key, [self]() { return self ? Variant(self->stateText()) : Variant(String()); },
        [self](const Variant& value) {
            if (self)
                self->applyStateText(value.toString());
        });
}

void Splitter::serialize(Archive& archive)
{
    String text;
    if (archive.isLoading())
    {
        archive.read(text);
        applyStateText(text);
    }
    else
    {
        text = stateText();
        archive.write(text);
    }
}

void Splitter::updateMinSize()
{
    wxWindow* first = m_first.get();
    wxWindow* second = m_second.get();
    if (first != nullptr && second != nullptr)
    {
        const wxSize a = first->GetMinSize();
        const wxSize b = second->GetMinSize();
        // An unset minimum is -1 and counts as 0: with a sash of 6 and minima of 100 and -1 the
        // result is 106, not 105.
        const int along = m_sashWidth + std::max(0, extentAlong(a)) + std::max(0, extentAlong(b));
        const int across = m_orientation != 0 ? std::max(a.y, b.y) : std::max(a.x, b.x);
        SetMinSize(m_orientation != 0 ? wxSize(along, across) : wxSize(across, along));
    }
    else if (first != nullptr || second != nullptr)
        SetMinSize((first != nullptr ? first : second)->GetMinSize());
}

wxSize Splitter::DoGetBestSize() const
{
    wxWindow* first = m_first.get();
    wxWindow* second = m_second.get();
    const wxSize b1 = first != nullptr ? first->GetBestSize() : wxSize(0, 0);
    const wxSize b2 = second != nullptr ? second->GetBestSize() : wxSize(0, 0);
    int along = std::max(extentAlong(b1), extentAlong(b2));
    if (first != nullptr && second != nullptr)
        along = m_sashWidth + extentAlong(b1) + extentAlong(b2);
    int across = m_orientation != 0 ? std::max(b1.y, b2.y) : std::max(b1.x, b2.x);
    across = std::max(across, m_model.minimumPaneSize);
    along = std::max(along, 0);
    wxSize best = m_orientation != 0 ? wxSize(along, across) : wxSize(across, along);
    best.IncTo(GetMinSize());
    return best;
}

bool Splitter::Layout()
{
    updateMinSize();
    relayout();
    return Panel::Layout();
}

void Splitter::relayout()
{
    // Until the first size event has arrived there is no real client size to divide.
    if (!m_sized)
        return;
    {
        // Freezes only if nobody else has, and the matching Thaw comes before the signal, so slots
        // do not run under this freeze.
        const bool freeze = !IsFrozen();
        if (freeze)
            Freeze();
        const wxSize client = GetClientSize();
        wxWindow* first = m_first.get();
        wxWindow* second = m_second.get();
        if (first != nullptr && second != nullptr)
        {
            m_model.setExtent(extentAlong(client), m_sashWidth);
            const auto [size1, size2] =
                m_model.paneSizes(extentAlong(first->GetMinSize()), extentAlong(second->GetMinSize()));
            // The sash learns the size actually used, limits included, so the next drag starts
            // from where it stands.
            m_sash->setCurrentPosition(size1);
            if (m_orientation != 0)
            {
                m_sash->SetSize(size1, 0, m_sashWidth, client.y);
                m_firstRect = wxRect(0, 0, size1, client.y);
                m_secondRect = wxRect(size1 + m_sashWidth, 0, size2, client.y);
            }
            else
            {
                m_sash->SetSize(0, size1, client.x, m_sashWidth);
                m_firstRect = wxRect(0, 0, client.x, size1);
                m_secondRect = wxRect(0, size1 + m_sashWidth, client.x, size2);
            }
            first->SetSize(m_firstRect);
            second->SetSize(m_secondRect);
        }
        else if (m_sash->IsShown())
            m_sash->Hide();   // a pane destroyed while held leaves nothing to divide
        if ((first == nullptr) != (second == nullptr))
        {
            wxWindow* only = first != nullptr ? first : second;
            (first != nullptr ? m_firstRect : m_secondRect) = wxRect(wxPoint(0, 0), client);
            only->SetSize(wxRect(wxPoint(0, 0), client));
        }
        if (freeze)
            Thaw();
    }
    if (m_model.takePositionsChange())
        sashPositionsChanged.emit();
}

// The reference carries the limited position back to the sash's moveTo, which places the hint by
// it.
void Splitter::onSashMoving(int& position)
{
    wxWindow* first = m_first.get();
    wxWindow* second = m_second.get();
    const int min1 = first != nullptr ? extentAlong(first->GetMinSize()) : 0;
    const int min2 = second != nullptr ? extentAlong(second->GetMinSize()) : 0;
    position = m_model.sashMoving(position, min1, min2);
}

void Splitter::onSize(wxSizeEvent& event)
{
    // Skipped so that other handlers of the size event still run.
    event.Skip();
    m_sized = true;
    relayout();
    // The posted call may run after the splitter is gone, hence the weak reference.
    wxWeakRef<Splitter> self(this);
    MessageDelegateServer::instance().post(makeMessageDelegate([self]() {
        if (self)
            self->sendPaneRectangles();
    }));
}

// Sends each pane a size event with the rectangle from the last relayout. Several posted calls for
// one client size send only once, and the size is remembered before sending, so a nested call at
// the same size returns at once.
void Splitter::sendPaneRectangles()
{
    const wxSize client = GetClientSize();
    if (client == m_lastClientSize)
        return;
    m_lastClientSize = client;
    auto send = [this](wxWindow* pane, const wxRect& rect) {
        if (pane == nullptr)
            return;
        wxSizeEvent event(rect, pane->GetId());
        event.SetEventObject(this);
        pane->GetEventHandler()->ProcessEvent(event);
    };
    send(m_first.get(), m_firstRect);
    send(m_second.get(), m_secondRect);
}

} // namespace kelm::gui::wx
