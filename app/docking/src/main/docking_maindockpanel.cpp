#include "main/docking_maindockpanel.h"

#include "docked/docking_dockedwindow.h"
#include "drag/docking_dragframe.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "layout/docking_autohidelayout.h"
#include "main/docking_autohidepanel.h"
#include "main/docking_autohidestrip.h"
#include "main/docking_droptracker.h"
#include "tree/docking_document.h"
#include "tree/docking_splitter.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <stdexcept>
#include <utility>

namespace docking {

namespace {

constexpr long ContentPanelStyle = wxTAB_TRAVERSAL | wxNO_BORDER;
constexpr const wchar_t* ContentPanelName = L"panel";

// The strips are kept in the order left, top, right, bottom.
constexpr std::array<int, 4> StripEdges = {DockLeft, DockTop, DockRight, DockBottom};

std::size_t stripIndex(int edge)
{
    for (std::size_t i = 0; i < StripEdges.size(); ++i)
        if (StripEdges[i] == edge)
            return i;
    throw std::out_of_range("no auto-hide strip for that edge");
}

bool isEdge(int edge)
{
    return edge >= DockTop && edge <= DockBottom;
}

// The pointer position the previous idle pass saw; one for the process, as there is one pointer.
wxPoint& lastIdlePointer()
{
    static wxPoint pointer(wxDefaultCoord, wxDefaultCoord);
    return pointer;
}

} // namespace

MainDockPanelDocking::MainDockPanelDocking(wxWindow* parent)
    : MainDockPanel(parent),
      m_outerPanel(new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, ContentPanelStyle, ContentPanelName)),
      m_innerPanel(
          new wxPanel(m_outerPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, ContentPanelStyle, ContentPanelName)),
      m_closeTimer(this)
{
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    for (std::size_t i = 0; i < StripEdges.size(); ++i) {
        m_strips[i] = new DockAutoHideStrip(this, StripEdges[i]);   // a child: the window destroys it
        m_strips[i]->Hide();
    }

    // Owned by the window from SetSizer on; the dock panel's own sizer moves inside them.
    auto* across = new wxBoxSizer(wxHORIZONTAL);
    auto* down = new wxBoxSizer(wxVERTICAL);
    down->Add(&strip(DockTop), 0, wxEXPAND);
    down->Add(dockSizer(), 1, wxEXPAND);
    down->Add(&strip(DockBottom), 0, wxEXPAND);
    across->Add(&strip(DockLeft), 0, wxEXPAND);
    across->Add(down, 1, wxEXPAND);
    across->Add(&strip(DockRight), 0, wxEXPAND);
    SetSizer(across, false);

    Bind(wxEVT_TIMER, &MainDockPanelDocking::onCloseTimer, this, m_closeTimer.GetId());
    Bind(wxEVT_IDLE, &MainDockPanelDocking::onIdle, this);
    if (kelm::gui::wx::App* app = kelm::gui::wx::App::instance()) {
        app->addEventHook(this, &MainDockPanelDocking::eventHook);
        m_hookRegistered = true;
    }
}

MainDockPanelDocking::~MainDockPanelDocking()
{
    if (m_hookRegistered) {
        if (kelm::gui::wx::App* app = kelm::gui::wx::App::instance())
            app->removeEventHook(this, &MainDockPanelDocking::eventHook);
    }
    destroyAutoHidePanel();
    m_closeTimer.Stop();
    // Its sites float over the inner panel, which would destroy them too.
    m_tracker.reset();
}

DockAutoHideStrip& MainDockPanelDocking::strip(int edge) const
{
    return *m_strips[stripIndex(edge)];
}

wxWindow* MainDockPanelDocking::clientWindow()
{
    return m_innerPanel;
}

// --- Docking ---

bool MainDockPanelDocking::insert(IDragDockSource* source, DockComponent* target, DockPosition position)
{
    FreezeScope frozen(this);
    if (source != nullptr && target != nullptr && isEdge(position))
        return insertBeside(source, target, position);
    if (source != nullptr && position == DockInside && (target == nullptr || target == this))
        return insertInside(source);
    prune();
    return false;
}

bool MainDockPanelDocking::insertBeside(IDragDockSource* source, DockComponent* target, DockPosition position)
{
    DockPanel* panel = target->dockPanel();
    const bool onPanelEdge = target == panel;
    const DockComponentPtr base = onPanelEdge ? DockComponentPtr(panel->root()) : DockComponentPtr(target);
    DockComponent* holder = onPanelEdge ? panel : target->parent();
    const bool keepState = !onPanelEdge && dynamic_cast<DockDocument*>(target) == nullptr;

    std::vector<DockComponentPtr> carried;
    source->createComponents(false, carried);
    if (carried.empty())
        return false;
    const DockComponentPtr node = carried.front();

    bool docked = false;
    if (node != base && (base || onPanelEdge) && (!base || holder != nullptr)) {
        if (DockComponent* former = node->parent())
            former->replaceChild(node, {});
        auto splitter = makeDockNode<DockSplitter>();
        if (base) {
            splitter->setChild(base);
            holder->replaceChild(base, splitter);
            splitter->insert(node, position);
            node->setState(keepState ? base->state() : Docked);
            node->setFocus();
            if (DockPanel* basePanel = base->dockPanel())
                basePanel->layout();
        } else {
            setChild(splitter);
            splitter->setChild(node);
            node->setState(Docked);
            node->setFocus();
            layout();
        }
        docked = true;
    }
    prune();
    return docked;
}

bool MainDockPanelDocking::insertInside(IDragDockSource* source)
{
    std::vector<DockComponentPtr> carried;
    source->createComponents(false, carried);
    if (carried.empty())
        return false;
    const DockComponentPtr node = carried.front();
    if (DockComponent* former = node->parent())
        former->replaceChild(node, {});
    auto splitter = makeDockNode<DockSplitter>();
    setChild(splitter);
    splitter->setChild(node);
    node->setState(Docked);
    node->setFocus();
    layout();
    prune();
    return true;
}

// --- The dock drag ---

void MainDockPanelDocking::beginDrag(const kelm::gui::wx::DragInfo& info)
{
    auto* source = dynamic_cast<IDragDockSource*>(info.source);
    DragFrame* frame = source != nullptr ? source->createDragFrame() : nullptr;
    setCurrentDragFrame(frame);
    if (frame == nullptr)
        return;
    frame->Move(info.point - wxPoint(1, 1));
    frame->Show();
    m_tracker.reset();
    m_tracker = std::make_unique<DockDropTracker>(*this);
    m_tracker->update(info);
}

void MainDockPanelDocking::dragMoved(const kelm::gui::wx::DragInfo& info)
{
    DragFrame* frame = currentDragFrame();
    if (frame == nullptr)
        return;
    frame->Move(info.point - wxPoint(1, 1));
    frame->Show();
    if (m_tracker)
        m_tracker->update(info);
}

bool MainDockPanelDocking::dropAt(bool cancelled, const kelm::gui::wx::DragInfo& info)
{
    if (DragFrame* frame = currentDragFrame()) {
        frame->Destroy();
        setCurrentDragFrame(nullptr);
    }
    bool accepted = false;
    auto* source = dynamic_cast<IDragDockSource*>(info.source);
    if (!cancelled && m_tracker) {
        // Counted for the drop: docking may take the target out of the tree on the way.
        const DockComponentPtr target(m_tracker->hintTarget());
        const DockPosition position = m_tracker->hintPosition();
        m_tracker.reset();
        if (target && source != nullptr) {
            FreezeScope frozen(this);
            accepted = target->dock(source, position);
        }
    }
    m_tracker.reset();
    return accepted;
}

void MainDockPanelDocking::dragEnded(bool /*failed*/, const kelm::gui::wx::DragInfo& /*info*/)
{
    prune();
    layout();
}

// --- The tree ---

void MainDockPanelDocking::clear()
{
    // The open panel holds the frame panel of a node that is about to go.
    closeAutoHidePanel(false);
    MainDockPanel::clear();
    for (DockAutoHideStrip* each : m_strips)
        each->clear();
}

void MainDockPanelDocking::serialize(kelm::Archive& archive)
{
    if (archive.isLoading()) {
        closeAutoHidePanel(false);
        for (DockAutoHideStrip* each : m_strips)
            each->clear();
    }
    MainDockPanel::serialize(archive);
    restoreAutoHide(archive);
}

void MainDockPanelDocking::layout()
{
    updateStrips();
    MainDockPanel::layout();
    layoutAutoHide();
}

void MainDockPanelDocking::onSize(wxSizeEvent& event)
{
    MainDockPanel::onSize(event);
    layoutAutoHide();
}

// --- Auto-hide ---

bool MainDockPanelDocking::setAutoHide(DockComponent* node, bool on, bool redock)
{
    FreezeScope frozen(this);
    if (node == nullptr)
        return true;
    if (on) {
        const int edge = node->dockEdge();
        node->rememberAutoHideExtents();
        DockedWindow* docked = node->asDockedWindow();
        // Only docked windows have tabs to show on a strip.
        if (!isEdge(edge) || docked == nullptr)
            return true;
        moveToStrip(*docked, strip(edge));
        openAutoHidePanel(docked, edge, false);
        return true;
    }
    closeAutoHidePanel(false);
    removeFromStrips(node);
    if (redock)
        node->setState(Docked);
    layout();
    return true;
}

void MainDockPanelDocking::moveToStrip(DockedWindow& node, DockAutoHideStrip& target)
{
    if (!target.IsShown())
        target.Show();
    target.add(&node);
    node.setState(AutoHide);
    layout();
    Layout();
    Refresh();
    Update();
}

void MainDockPanelDocking::removeFromStrips(DockComponent* node)
{
    closeAutoHidePanel(false);
    for (DockAutoHideStrip* each : m_strips)
        each->remove(node);
    layout();
}

bool MainDockPanelDocking::stripsHold(DockComponent* node)
{
    for (const DockAutoHideStrip* each : m_strips)
        if (each->contains(node))
            return true;
    return false;
}

void MainDockPanelDocking::restoreToStrip(kelm::Archive& archive, DockComponent* node)
{
    if (node == nullptr || node->state() != AutoHide || !archive.isLoading())
        return;
    const int edge = node->dockEdge();
    if (DockedWindow* docked = node->asDockedWindow(); docked != nullptr && isEdge(edge))
        strip(edge).add(docked);
}

bool MainDockPanelDocking::isAutoHideOpenFor(DockComponent* node)
{
    return m_autoHidePanel != nullptr && node != nullptr && m_autoHidePanel->component() == node;
}

void MainDockPanelDocking::startAutoHideCloseTimer(int ms)
{
    m_closeTimer.StartOnce(ms);
}

void MainDockPanelDocking::openAutoHidePanel(DockedWindow* node, int edge, bool animated)
{
    if (m_autoHidePanel != nullptr) {
        if (m_autoHidePanel->component() == node) {
            m_closeTimer.Stop();
            armCloseTimer(true);
            return;
        }
        destroyAutoHidePanel();
    }
    if (node == nullptr || !isEdge(edge))
        return;
    const wxWeakRef<wxWindow> focused(wxWindow::FindFocus());
    FreezeScope frozen(this);
    m_autoHidePanel = new DockAutoHidePanel(this, this, node, edge);   // a child: destroyed by us or the window
    m_autoHidePanel->Raise();
    m_closeTimer.Stop();
    if (animated)
        m_autoHidePanel->startOpening();
    else
        m_autoHidePanel->Show();
    layoutAutoHide();
    if (focused)
        focused->SetFocus();
}

void MainDockPanelDocking::closeAutoHidePanel(bool animated)
{
    if (m_autoHidePanel == nullptr)
        return;
    if (animated) {
        m_autoHidePanel->startClosing();
        return;
    }
    destroyAutoHidePanel();
    layoutAutoHide();
}

void MainDockPanelDocking::destroyAutoHidePanel()
{
    if (DockAutoHidePanel* panel = std::exchange(m_autoHidePanel, nullptr))
        panel->Destroy();
}

void MainDockPanelDocking::armCloseTimer(bool start)
{
    if (!start) {
        m_closeTimer.Stop();
        return;
    }
    if (m_closeTimer.IsRunning())
        return;
    m_closeTimer.Stop();
    m_closeTimer.StartOnce(CloseDelayMs);
}

void MainDockPanelDocking::onCloseTimer(wxTimerEvent& /*event*/)
{
    m_closeTimer.Stop();
    closeAutoHidePanel(true);
}

void MainDockPanelDocking::onIdle(wxIdleEvent& event)
{
    event.Skip();
    idlePass(wxGetMousePosition(), wxWindow::FindFocus());
}

void MainDockPanelDocking::idlePass(const wxPoint& pointer, wxWindow* focused)
{
    // A docked window destroyed while on a strip leaves neither its tab nor its panel behind.
    bool dropped = false;
    for (DockAutoHideStrip* each : m_strips)
        dropped = each->dropExpiredGroups() || dropped;
    if (m_autoHidePanel != nullptr && m_autoHidePanel->component() == nullptr)
        closeAutoHidePanel(false);
    if (dropped)
        layout();

    DockAutoHidePanel* panel = m_autoHidePanel;
    if (panel == nullptr)
        return;
    AutoHideIdleState state;
    state.focusInPanel = focused != nullptr && (focused == panel || panel->IsDescendant(focused));
    if (!state.focusInPanel) {
        wxPoint& last = lastIdlePointer();
        state.pointerMoved = pointer != last;
        last = pointer;
        if (state.pointerMoved) {
            DockedWindow* shown = panel->component();
            DockedWindow* underButton = nullptr;
            for (DockAutoHideStrip* each : m_strips) {
                if (!each->IsShown())
                    continue;
                underButton = each->componentAtScreenPoint(pointer);
                if (underButton != nullptr)
                    break;
            }
            state.nodeActive = shown != nullptr && shown->isActive();
            state.ownButtonUnderPointer = underButton != nullptr && underButton == shown;
            state.pointerInPanel = panel->GetScreenRect().Contains(pointer);
        }
    }
    switch (autoHideIdleDecision(state)) {
    case AutoHideIdle::Nothing:
        break;
    case AutoHideIdle::StopTimer:
        m_closeTimer.Stop();
        break;
    case AutoHideIdle::ArmTimer:
        armCloseTimer(true);
        break;
    }
}

int MainDockPanelDocking::eventHook(void* context, wxEvent& event)
{
    static_cast<MainDockPanelDocking*>(context)->onEventHook(event);
    return -1;
}

void MainDockPanelDocking::onEventHook(wxEvent& event)
{
    DockAutoHidePanel* panel = m_autoHidePanel;
    if (panel == nullptr || !panel->IsShownOnScreen())
        return;
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_LEFT_DOWN && type != wxEVT_RIGHT_DOWN && type != wxEVT_MIDDLE_DOWN)
        return;
    auto* source = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (source == nullptr || source == panel || panel->IsDescendant(source))
        return;
    closeAutoHidePanel(true);
}

void MainDockPanelDocking::updateStrips()
{
    for (DockAutoHideStrip* each : m_strips) {
        each->Show(each->shownWindowCount() > 0);
        each->Refresh();
    }
}

void MainDockPanelDocking::layoutAutoHide()
{
    if (m_inLayoutAutoHide)
        return;
    m_inLayoutAutoHide = true;
    FreezeScope frozen(this);
    const wxRect available = availableRect();
    int edge = 0;
    wxSize covered;
    if (m_autoHidePanel != nullptr) {
        Layout();
        m_autoHidePanel->place();
        edge = m_autoHidePanel->edge();
        covered = m_autoHidePanel->GetSize();
    }
    const DockedAreaRects rects = dockedAreaRects(available, edge, covered);
    m_outerPanel->SetSize(rects.outer, wxSIZE_AUTO);
    m_innerPanel->SetSize(rects.inner, wxSIZE_AUTO);
    m_inLayoutAutoHide = false;
}

} // namespace docking
