/*
 * Holds the windows that share one dock node and shows the active one inside a frame panel,
 * between a caption and a tab strip. Windows come in through adding, loading or a drop; each is
 * moved under the frame panel and its target is told which node it belongs to. The window list is
 * the shared state: when its active window changes, a signal makes the node swap the content, the
 * caption text and the focus. The frame panel must exist before the decorations, and the
 * decorations before that signal is connected. Closing, pinning and dragging are passed on to the
 * dock panels, which may drop the node from the tree, so those paths hold a counted reference to
 * it.
 */
#include "docked/docking_dockedwindow.h"

#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"
#include "docked/docking_caption.h"
#include "docked/docking_dockedwindowpanel.h"
#include "docked/docking_tabstrip.h"
#include "layout/docking_themecolours.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "tree/docking_mainpanel.h"
#include "tree/docking_panel.h"
#include "windows/docking_events.h"

#include <wx/sizer.h>

#include <algorithm>

namespace docking {

namespace {

// The smallest extent a docked window reports when its windows name none.
constexpr int SmallestExtent = 16;
// Without a frame panel the node still counts the frame's pixel on each side.
constexpr int FrameAllowance = 2;
// How long an auto-hidden node stays open after the focus left it.
constexpr int AutoHideCloseDelayMs = 100;

// The frame colours every docked window shares.
struct FrameColours
{
    // frameColour picks between this and the next one by whether the focus is inside the frame
    // panel.
    kelm::gui::wx::SmartColour borderInactive;
    kelm::gui::wx::SmartColour border;
    kelm::gui::wx::SmartColour mdiBorderOuter;
    kelm::gui::wx::SmartColour mdiBorderInner;
    kelm::gui::wx::SmartColour mdiBackground;
};

FrameColours& frameColours()
{
    // The theme groups are made first so that they outlive the colours following their sources.
    [[maybe_unused]] static const bool groupsMade = (makeThemeGroups(), true);
    static FrameColours colours;
    return colours;
}

// Runs for every new frame panel and again with every build of the decorations, on the same shared
// colours, so repeated binding has to stay harmless.
void bindFrameColours()
{
    FrameColours& colours = frameColours();
    followThemeColour(colours.borderInactive, L"Preferences/FrameBorderInactive");
    followThemeColour(colours.border, L"Preferences/FrameBorder");
    followThemeColour(colours.mdiBorderOuter, L"Preferences/FrameMdiBorderOuter");
    followThemeColour(colours.mdiBorderInner, L"Preferences/FrameMdiBorderInner");
    followThemeColour(colours.mdiBackground, L"Preferences/FrameMdiBackground");
}

// Takes window out of the sizer that lays it out and puts it under parent, unless it is there.
void moveUnder(wxWindow* window, wxWindow* parent)
{
    if (window == nullptr || parent == nullptr || window->GetParent() == parent)
        return;
    // The detach has to come before the reparent: a sizer left with an item for a window of
    // another parent would go on placing it.
    if (wxSizer* holder = window->GetContainingSizer())
        holder->Detach(window);
    window->Reparent(parent);
}

// The extent with the allowance added, unless it is unset.
int plus(int extent, int allowance)
{
    // An unset extent is negative and must stay so: with an allowance of 2, 100 becomes 102 but -1
    // stays -1 rather than turning into a real extent of 1.
    return extent >= 0 ? extent + allowance : extent;
}

} // namespace

// The other constructors delegate here, so the focus is followed before a window is added. Without
// an application object the connection stays empty and the node never learns of focus changes by
// itself.
DockedWindow::DockedWindow()
{
    if (kelm::gui::wx::App* app = kelm::gui::wx::App::instance())
        m_focusConnection = app->focusChanged.connect(this, &DockedWindow::onFocusChanged);
}

DockedWindow::DockedWindow(InfoPtr info) : DockedWindow()
{
    addWindow(std::move(info));
}

DockedWindow::DockedWindow(wxWindow* window, const kelm::String& title, const kelm::gui::wx::Icon& icon,
                           int attributes)
    : DockedWindow()
{
    // Without a window the size is (-1, -1), the unset size, as there is nothing to ask for a best
    // size.
    addWindow(InfoPtr(new DockedWindowInfo(window, title, icon, attributes,
                                           window != nullptr ? window->GetBestSize() : wxSize(-1, -1))));
}

DockedWindow::~DockedWindow()
{
    // The connections go first, so that focus moves and list changes caused by the teardown below
    // no longer call into a node that is half gone.
    m_focusConnection.disconnect();
    m_activeConnection.disconnect();
    destroyFramePanel();
    m_windows.clear();
    m_caption.reset();
}

// Only drops the pointers and destroys nothing, so it serves both a panel this node is about to
// destroy and one that is already going away. The tab strip is detached first because it was given
// this node as its owner.
void DockedWindow::forgetFramePanel() noexcept
{
    m_panel = nullptr;
    if (m_tabStrip != nullptr)
        m_tabStrip->detachOwner();
    m_tabStrip = nullptr;
    m_outerSizer = nullptr;
    m_contentSizer = nullptr;
}

void DockedWindow::destroyFramePanel()
{
    // The members are cleared before Destroy, so code that runs during the destruction finds a
    // node without a frame. The local copy is what remains to destroy.
    DockedWindowPanel* panel = m_panel;
    forgetFramePanel();
    if (panel != nullptr) {
        panel->clearOwner();
        panel->Destroy();
    }
}

// Does nothing when a frame exists or no parent is known, so callers may ask again. A node that
// got no frame for want of a parent gets one on a later call.
void DockedWindow::createFramePanel(wxWindow* parent)
{
    if (m_panel != nullptr || parent == nullptr)
        return;
    bindFrameColours();
    m_panel = new DockedWindowPanel(parent, this);   // owned by parent, destroyed by this node
    m_panel->setBackground(frameColours().mdiBackground);
}

void DockedWindow::adoptWindow(const InfoPtr& info)
{
    wxWindow* window = info ? info->targetWindow() : nullptr;
    if (window == nullptr || m_panel == nullptr)
        return;
    moveUnder(window, m_panel);
    // Only the active window may be visible in the frame. During a drop the windows are adopted
    // while they are not yet in this node's list, so all of them are hidden here and the
    // activation that follows shows one.
    if (info != m_windows.active())
        window->Hide();
}

void DockedWindow::notifyAttached(const InfoPtr& info)
{
    if (!info || !info->target)
        return;
    NotifyDockedWindowEvent event(this, info);
    info->target->processEvent(event);
}

void DockedWindow::attachWindow(const InfoPtr& info)
{
    adoptWindow(info);
    notifyAttached(info);
}

// The first window finds no frame: it goes into the list, then the frame panel is made, then the
// decorations around it. Later windows go straight under the existing frame. An entry without a
// window only joins the list and the size hints, and a null entry is ignored.
void DockedWindow::addWindow(InfoPtr info)
{
    if (!info)
        return;
    wxWindow* window = info->targetWindow();
    // Into the frame panel before the list announces it: the activation swaps it in.
    const bool framed = window != nullptr && m_panel != nullptr;
    if (framed)
        moveUnder(window, m_panel);
    m_windows.add(info);
    updateSizeHints();
    if (window == nullptr)
        return;
    if (m_panel == nullptr) {
        DockPanel* panel = dockPanel();
        // A node that is not in a dock panel yet puts its frame where the window already lives;
        // onPanelChanged moves the frame once the node joins a panel.
        createFramePanel(panel != nullptr ? panel->hostWindow() : window->GetParent());
        adoptWindow(info);
    }
    // buildDecorations ends by notifying the active window itself, so the direct notice is needed
    // only when the decorations already stand.
    if (m_caption)
        notifyAttached(info);
    else
        buildDecorations();
}

void DockedWindow::removeDecorations()
{
    if (m_tabStrip != nullptr) {
        m_tabStrip->detachOwner();
        m_tabStrip->Destroy();
        m_tabStrip = nullptr;
    }
    if (DockCaption* caption = m_caption.get())
        caption->Destroy();
    m_caption.reset();
    m_closeButton.reset();
    m_pinButton.reset();
    if (m_panel != nullptr) {
        // The panel's content sizer is nested in the sizer that SetSizer deletes on the next line,
        // so the panel has to let go of it first or it would keep a dangling pointer.
        m_panel->setContentSizer(nullptr);
        m_panel->SetSizer(nullptr);   // the windows stay; the sizers go
    }
    m_outerSizer = nullptr;
    m_contentSizer = nullptr;
}

// Starts from nothing each time: old decorations are removed and new ones made around the active
// window. Without a frame panel or an active entry with a window it leaves everything as it is.
void DockedWindow::buildDecorations()
{
    const InfoPtr active = m_windows.active();
    wxWindow* content = active ? active->targetWindow() : nullptr;
    if (m_panel == nullptr || content == nullptr)
        return;
    FreezeScope frozen(m_panel);
    removeDecorations();
    if (content->GetParent() != m_panel)
        adoptWindow(active);

    auto* caption = new DockCaption(m_panel, active->title, this);   // a child of the frame panel
    m_caption = caption;
    m_closeButton = caption->addButton(kelm::gui::wx::findIcon("dock_close.png"), [this] { closeActiveWindow(); },
                                       L"Close");
    m_pinButton = caption->addToggleButton(kelm::gui::wx::findIcon("dock_pinned.png"),
                                           kelm::gui::wx::findIcon("dock_autohide.png"),
                                           [this](bool pressed) { onPinToggled(pressed); }, L"Pin / Auto Hide");
    caption->setWindowButtons(active->captionButtons);

    m_tabStrip = new DockTabStrip(m_panel, &m_windows, this);   // a child of the frame panel
    updateTabStripVisibility();
    updateButtons();

    // The nesting is outer, inner, content. The content sizer holds the caption at index 0 and the
    // active window at index 1, an order placeContent relies on. The one-pixel border around it
    // leaves room for the frame, and the tab strip sits below, outside that border.
    m_contentSizer = new wxBoxSizer(wxVERTICAL);
    m_contentSizer->Add(caption, 0, wxEXPAND);
    m_contentSizer->Add(content, 1, wxEXPAND | wxTOP, 0);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(m_contentSizer, 1, wxEXPAND | wxALL, 1);
    inner->Add(m_tabStrip, 0, wxEXPAND);
    m_outerSizer = new wxBoxSizer(wxVERTICAL);
    m_outerSizer->Add(inner, 1, wxEXPAND, 0);
    content->Show();
    m_panel->SetSizer(m_outerSizer);
    m_panel->setContentSizer(inner);

    // The caption is hidden in the sizer, not left out, so setShowTitleBar can bring it back
    // without a rebuild.
    if (!m_titleBarShown)
        m_contentSizer->Show(caption, false);
    if (!m_borderShown)
        m_panel->setBorderShown(false);
    m_panel->refreshBackground();

    // The decorations can be built more than once, but the handler is connected once; a second
    // connection would run every swap twice. Connecting after the sizers are set also means the
    // handler finds a content sizer.
    if (!m_activeConnected) {
        m_activeConnection = m_windows.activeChanged.connect(this, &DockedWindow::onActiveChanged);
        m_activeConnected = true;
    }
    bindFrameColours();
    notifyAttached(active);
}

DockCaption* DockedWindow::caption() const
{
    return m_caption.get();
}

wxColour DockedWindow::frameColour() const
{
    const FrameColours& colours = frameColours();
    return kelm::gui::wx::rgbaToColour(m_active ? colours.border.value() : colours.borderInactive.value());
}

// Pressed asks for auto-hide and released for leaving it, which matches updateButtons, where the
// pin is toggled just while the state is AutoHide.
void DockedWindow::onPinToggled(bool pressed)
{
    DockPanel* panel = dockPanel();
    MainDockPanel* main = mainDockPanel();
    if (panel == nullptr || main == nullptr || !panel->allowsAutoHide())
        return;
    // Holds the node: leaving or joining the strips may drop the tree's count.
    const DockComponentPtr keep(this);
    main->setAutoHide(this, pressed, true);
    main->closeAutoHidePanel(true);
}

void DockedWindow::updateButtons()
{
    const DockPanel* panel = dockPanel();
    // The buttons have no disabled look: a button that cannot act is left out of the row.
    if (m_pinButton) {
        m_pinButton->setVisible(panel != nullptr && panel->allowsAutoHide());
        // The toggle follows the node's state and not the last click, so changes made elsewhere,
        // such as by loading, show correctly.
        m_pinButton->setToggled(state() == AutoHide);
    }
    if (m_closeButton)
        m_closeButton->setVisible(panel != nullptr && panel->allowsClose());
    // The caption keeps its own row of visible buttons, so it must rebuild that row after the
    // visibility changes above.
    if (DockCaption* caption = m_caption.get())
        caption->updateButtons();
}

void DockedWindow::updateTabStripVisibility()
{
    if (m_tabStrip == nullptr)
        return;
    // One shown window needs no tabs, so the strip appears from the second on. An auto-hidden node
    // has no strip, however many windows it holds.
    m_tabStrip->Show(state() != AutoHide && m_windows.shownCount() > 1);
    if (m_panel != nullptr)
        m_panel->Layout();
}

// Puts current into the slot below the caption. If it is already there nothing happens; otherwise
// it takes over previous's sizer item, or, when previous is not in the sizers, whatever item is at
// index 1 is dropped and current inserted there.
void DockedWindow::placeContent(wxWindow* current, wxWindow* previous)
{
    if (m_contentSizer == nullptr || current == nullptr)
        return;
    if (current->GetContainingSizer() == m_contentSizer)
        return;
    if (wxSizer* holder = current->GetContainingSizer())
        holder->Detach(current);
    // The recursive flag is needed because the windows sit in the nested content sizer, not
    // directly in the outer one. Replace returns false when it does not find previous.
    if (previous != nullptr && m_outerSizer->Replace(previous, current, true))
        return;
    // The previous window is gone (or was never placed): whatever sits below the caption
    // makes room.
    if (m_contentSizer->GetItemCount() > 1) {
        wxSizerItem* below = m_contentSizer->GetItem(static_cast<size_t>(1));
        if (wxWindow* stale = below->GetWindow())
            stale->Hide();
        // Removing by index deletes the sizer item but not the window, which is why the window was
        // hidden first; it would otherwise stay visible at its old place.
        m_contentSizer->Remove(1);
    }
    m_contentSizer->Insert(1, current, 1, wxEXPAND | wxTOP, 0);
}

// Runs on the list's signal. No current window hides the node; otherwise the new window is shown
// and placed before the old one is hidden, then the caption, focus, tab strip and layouts follow.
// A null previous with decorations standing is handled too: placeContent then fills the slot by
// index.
void DockedWindow::onActiveChanged(DockedWindowInfo* previous, DockedWindowInfo* current)
{
    // The list's first window arrives before the decorations exist; they take it then.
    if (previous == nullptr && m_contentSizer == nullptr)
        return;
    if (current == nullptr) {
        // The list no longer names the window that was shown; it goes out of sight with
        // the node.
        if (wxWindow* shown = previous != nullptr ? previous->targetWindow() : nullptr)
            shown->Hide();
        doShow(false);
        return;
    }
    // Showing and focusing run foreign handlers that may change the list, so the entry is held
    // until this method is done with it.
    const InfoPtr keep(current);
    wxWindow* currentWindow = current->targetWindow();
    wxWindow* previousWindow = previous != nullptr ? previous->targetWindow() : nullptr;
    FreezeScope frozen(m_panel);
    current->show(true);
    placeContent(currentWindow, previousWindow);
    if (previousWindow != nullptr && previousWindow != currentWindow)
        previousWindow->Hide();
    if (DockCaption* caption = m_caption.get()) {
        if (caption->title() != current->title)
            caption->setTitle(current->title);
        caption->Refresh();
        caption->setWindowButtons(current->captionButtons);
    }
    if (state() != AutoHide)
        current->setFocus();
    updateTabStripVisibility();
    if (DockPanel* panel = dockPanel())
        panel->layout();
    if (m_panel != nullptr)
        m_panel->Layout();
    notifyLayoutChanged();
}

void DockedWindow::onFocusChanged(wxWindow* /*lost*/, wxWindow* gained)
{
    // A null gained window, as when no window of the program has the focus, counts as outside.
    // IsDescendant stops at top-level windows, so a dialog opened from a docked window is outside
    // as well.
    const bool inside = m_panel != nullptr && gained != nullptr && (gained == m_panel || m_panel->IsDescendant(gained));
    if (inside != m_active) {
        m_active = inside;
        if (m_panel != nullptr)
            m_panel->Refresh();
        if (!inside) {
            if (MainDockPanel* main = mainDockPanel(); main != nullptr && main->isAutoHideOpenFor(this))
                main->startAutoHideCloseTimer(AutoHideCloseDelayMs);
        }
    }
    // Done on every focus change that ends inside, not just on entering, so moving between
    // children also marks the active window. Here m_active equals inside, which implies a frame
    // panel, so no null check is needed.
    if (m_active) {
        m_panel->Raise();
        if (const InfoPtr& active = m_windows.active())
            active->markActivated();
    }
}

// Attributes, then the common part, then the windows: saving and loading share this order. Loading
// goes on to rebuild what is not stored, namely the frame, the decorations and the size hints.
void DockedWindow::serialize(kelm::Archive& archive)
{
    archive.serializeAttribute(L"show_title_bar", m_titleBarShown);
    archive.serializeAttribute(L"show_border", m_borderShown);
    serializeBase(archive);
    if (!archive.isLoading()) {
        m_windows.serialize(archive, m_panel);
        return;
    }

    // The frame comes before the windows are loaded because the list is handed it as their parent.
    if (m_panel == nullptr) {
        DockPanel* panel = dockPanel();
        createFramePanel(panel != nullptr ? panel->hostWindow() : nullptr);
    }
    m_windows.serialize(archive, m_panel);
    for (const InfoPtr& info : m_windows.windows())
        attachWindow(info);
    setShowTitleBar(m_titleBarShown);
    setShowBorder(m_borderShown);
    updateSizeHints();
    if (!m_windows.empty())
        buildDecorations();
    updateButtons();
    // The common form hid a hidden node before its frame panel and windows existed.
    if (state() == Hidden)
        doShow(false);

    // A stored size below the minimum is raised, each axis by itself. If the windows name no
    // minimum, the framed minimum is 16, so a stored 10 by 200 becomes 16 by 200.
    DockAxisInfo& horz = sizeInfo.horz;
    DockAxisInfo& vert = sizeInfo.vert;
    const bool narrow = horz.min >= 0 && horz.size < horz.min;
    const bool low = vert.min >= 0 && vert.size < vert.min;
    if (narrow || low)
        setRect(horz.position, vert.position, narrow ? horz.min : horz.size, low ? vert.min : vert.size, 0);
}

void DockedWindow::restoreAutoHide(kelm::Archive& archive)
{
    if (MainDockPanel* main = mainDockPanel())
        main->restoreToStrip(archive, this);
}

void DockedWindow::updateSizeHints()
{
    DockSizeInfo hints;
    m_windows.sizeHints(hints);
    if (hints.horz.min <= 0)
        hints.horz.min = SmallestExtent;
    if (hints.vert.min <= 0)
        hints.vert.min = SmallestExtent;

    const int allowance = m_panel != nullptr ? 0 : FrameAllowance;
    const DockCaption* caption = m_caption.get();
    const int captionHeight = caption != nullptr && m_titleBarShown ? std::max(caption->GetMinSize().y, 0) : 0;
    sizeInfo.horz.min = plus(hints.horz.min, allowance);
    sizeInfo.horz.max = plus(hints.horz.max, allowance);
    sizeInfo.horz.best = plus(hints.horz.best, allowance);
    // Only the height pays for the caption. With a frame, a caption 20 high and a window minimum
    // of 50 the result is 70; without frame and caption it is 50 + 2 = 52. A hidden title bar adds
    // nothing.
    sizeInfo.vert.min = plus(hints.vert.min, allowance + captionHeight);
    sizeInfo.vert.max = plus(hints.vert.max, allowance + captionHeight);
    sizeInfo.vert.best = plus(hints.vert.best, allowance + captionHeight);
}

void DockedWindow::layout()
{
    updateTabStripVisibility();
    // An auto-hidden node has no place in the tree's layout, so it uses its own auto-hide extents
    // from the origin instead of its rect.
    wxRect area = state() == AutoHide ? wxRect(0, 0, sizeInfo.horz.autohide, sizeInfo.vert.autohide) : rect();
    if (const DockPanel* panel = dockPanel())
        area = panel->layoutToClient(area);
    if (m_panel != nullptr) {
        const wxRect before = m_panel->GetRect();
        m_panel->SetSize(area, wxSIZE_AUTO);
        const wxRect now = m_panel->GetRect();
        // Only a new size changes what is inside the frame. A plain move skips the inner layout
        // and repaint but still announces the change below.
        if (now.GetSize() != before.GetSize()) {
            m_panel->Layout();
            m_panel->Refresh();
            m_panel->Update();
        }
        if (now != before)
            notifyLayoutChanged();
        return;
    }
    if (const InfoPtr& active = m_windows.active(); active && active->setRect(area))
        notifyLayoutChanged();
}

void DockedWindow::onPanelChanged(DockPanel* /*before*/, DockPanel* now)
{
    if (now != nullptr && m_panel != nullptr) {
        // Only a new panel moves the frame; when the node leaves without one, the frame stays
        // under its old host. The buttons are then updated because the new panel decides whether
        // closing and auto-hide are allowed.
        moveUnder(m_panel, now->hostWindow());
        updateButtons();
    }
    if (m_panel != nullptr)
        m_panel->refreshBackground();
}

void DockedWindow::refreshDecorations()
{
    updateButtons();
    // Clicks are matched against the stored button rects, so these are laid out now instead of
    // waiting for the next paint.
    if (DockCaption* caption = m_caption.get())
        caption->layoutButtons();
    // A copy: a window's answer may change the list.
    const std::vector<InfoPtr> windows = m_windows.windows();
    for (const InfoPtr& info : windows) {
        if (!info->target)
            continue;
        DockedWindowFlagsEvent event(this);
        info->target->processEvent(event);
    }
}

bool DockedWindow::canDock(DockPosition position, const kelm::gui::wx::DragInfo& /*drag*/, wxRect* /*hint*/)
{
    return m_panel != nullptr && position != DockInsert;
}

// DockInside merges the carried nodes' windows into this one as further tabs, DockInsert lets the
// active window's target decide, and the other positions are left to the main dock panel, which
// inserts the source beside this node.
bool DockedWindow::dock(IDragDockSource* source, DockPosition position)
{
    if (source == nullptr)
        return false;
    if (position == DockInside) {
        std::vector<DockComponentPtr> carried;
        source->createComponents(false, carried);
        const DockComponentPtr keep(this);
        FreezeScope frozen(m_panel);
        InfoPtr carriedActive;
        for (const DockComponentPtr& node : carried) {
            DockedWindow* other = node ? node->asDockedWindow() : nullptr;
            if (other == nullptr || other == this)
                continue;
            other->setFocus();
            if (DockTabStrip* strip = other->tabStrip())
                strip->endTabDrag();
            if (other->activeWindowInfo())
                carriedActive = other->activeWindowInfo();
            // The windows pass through a temporary list so that they are under this node's frame
            // before m_windows announces them; the activation handler expects to find them there.
            DockedWindowList taken;
            other->takeWindows(taken);
            for (const InfoPtr& info : taken.windows())
                attachWindow(info);
            taken.moveAllTo(m_windows);
        }
        updateSizeHints();
        updateTabStripVisibility();
        layout();
        if (DockPanel* panel = dockPanel())
            panel->layout();
        // Comes after the layout so the dropped window is shown in its final place. When several
        // nodes are carried, the last one that had an active window decides which is shown.
        if (carriedActive)
            m_windows.activate(carriedActive);
        return true;
    }
    if (position == DockInsert) {
        const InfoPtr active = m_windows.active();
        if (!active || !active->target)
            return false;
        DockInsertEvent event(source);
        // The skip flag carries the answer: it starts cleared, and a handler that calls Skip
        // refuses the drop.
        event.Skip(false);
        active->target->processEvent(event);
        return !event.GetSkipped();
    }
    MainDockPanel* main = mainDockPanel();
    return main != nullptr && main->insert(source, this, position);
}

void DockedWindow::onStateChanged(DockState now, DockState before)
{
    if (m_pinButton)
        m_pinButton->setToggled(now == AutoHide);
    if (DockPanel* panel = dockPanel(); panel != nullptr && m_panel != nullptr)
        moveUnder(m_panel, panel->hostWindow());
    if (now != Hidden && now != AutoHide)
        show(true);
    updateTabStripVisibility();
    // The strips are told only when the node enters or leaves AutoHide. Going from Dragging to
    // Hidden, for instance, does not concern them.
    if ((now == AutoHide) != (before == AutoHide)) {
        if (MainDockPanel* main = mainDockPanel())
            main->setAutoHide(this, now == AutoHide, false);
    }
    if (now != before)
        notifyLayoutChanged();
}

void DockedWindow::closeWindow(InfoPtr info)
{
    DockPanel* panel = dockPanel();
    if (panel == nullptr || !panel->allowsClose())
        return;
    // The node may lose its last counted reference on the way.
    const DockComponentPtr keep(this);
    // A null or unknown entry closes nothing, but the rest still runs, so a node that is already
    // empty is taken out of the tree.
    if (info && m_windows.contains(info)) {
        // A non-destructive close keeps the entry in the list, so the list is not empty afterwards
        // and the node stays in the tree, hidden if no other window is shown.
        if (info->isNonDestructiveClose())
            m_windows.hide(info);
        else
            m_windows.remove(info);
    }
    MainDockPanel* main = mainDockPanel();
    if (m_windows.empty()) {
        if (main != nullptr)
            main->removeFromStrips(this);
        if (DockComponent* holder = parent())
            holder->replaceChild(keep, {});
        // Released after the current event: a caption button's click may still be running
        // inside this node's windows.
        kelm::MessageDelegateServer::instance().post(kelm::makeMessageDelegate([keep] {}));
    } else {
        if (m_windows.noneShown())
            hide();
        if (main != nullptr)
            main->closeAutoHidePanel(false);
        panel->layout();
    }
    if (info)
        notifyLayoutChanged();
}

void DockedWindow::closeActiveWindow()
{
    closeWindow(m_windows.active());
}

void DockedWindow::closeWindowOf(wxWindow* panel)
{
    if (panel == nullptr)
        return;
    for (const InfoPtr& info : m_windows.windows()) {
        const wxWindow* window = info->targetWindow();
        if (window != nullptr && (window == panel || window->IsDescendant(panel))) {
            // Must return at once: closing may change the list this loop walks, which would leave
            // its iterator invalid.
            closeWindow(info);
            return;
        }
    }
}

void DockedWindow::prune()
{
    if (!m_windows.empty())
        return;
    const DockComponentPtr keep(this);
    destroyFramePanel();
    if (DockComponent* holder = parent())
        holder->replaceChild(keep, {});
}

void DockedWindow::takeWindows(DockedWindowList& list)
{
    if (const InfoPtr& active = m_windows.active()) {
        // Only the active window sits in a sizer; the others are just hidden children of the
        // frame. Without the detach this node's sizer would keep laying out a window that now
        // belongs to another list.
        if (wxWindow* window = active->targetWindow(); window != nullptr && m_outerSizer != nullptr)
            m_outerSizer->Detach(window);   // searches the nested sizers
    }
    m_windows.moveAllTo(list);
}

kelm::String DockedWindow::title() const
{
    const InfoPtr& active = m_windows.active();
    return active ? active->title : kelm::String();
}

kelm::gui::wx::Icon DockedWindow::icon() const
{
    const InfoPtr& active = m_windows.active();
    return active ? active->icon : kelm::gui::wx::Icon();
}

// Inactive windows are left alone and stay hidden, so showing the node never reveals two contents
// at once.
void DockedWindow::doShow(bool on)
{
    if (const InfoPtr& active = m_windows.active(); active && active->target)
        active->show(on);
    if (m_panel != nullptr)
        m_panel->Show(on);
}

void DockedWindow::setFocus()
{
    if (const InfoPtr& active = m_windows.active())
        active->setFocus();
}

bool DockedWindow::activateWindow(wxWindow* window)
{
    if (window == nullptr || !m_windows.activateWindow(window))
        return false;
    if (state() != AutoHide)
        show(true);
    return true;
}

bool DockedWindow::activateWindowInfo(InfoPtr info)
{
    if (!m_windows.activate(info))
        return false;
    if (state() != AutoHide)
        show(true);
    return true;
}

void DockedWindow::setWindowTitle(InfoPtr info, const kelm::String& title)
{
    if (!info || info->title == title)
        return;
    info->title = title;
    if (info == m_windows.active()) {
        if (DockCaption* caption = m_caption.get()) {
            caption->setTitle(title);
            caption->Refresh();
        }
    }
    if (m_tabStrip != nullptr)
        m_tabStrip->Refresh();
    notifyLayoutChanged();
}

DockedWindow::InfoPtr DockedWindow::findWindowInfo(wxWindow* window)
{
    // Needed because an entry may have no window: a null argument would match the first such
    // entry.
    if (window == nullptr)
        return {};
    for (const InfoPtr& info : m_windows.windows())
        if (info->targetWindow() == window)
            return info;
    return {};
}

DockComponent* DockedWindow::componentOfWindowInfo(InfoPtr info)
{
    return m_windows.contains(info) ? this : nullptr;
}

DockComponent* DockedWindow::componentOfWindow(wxWindow* window)
{
    return findWindowInfo(window) ? this : nullptr;
}

DockComponent* DockedWindow::componentOfTarget(DockedWindowTarget* target)
{
    if (target == nullptr)
        return nullptr;
    for (const InfoPtr& info : m_windows.windows())
        if (info->target.get() == target)
            return this;
    return nullptr;
}

void DockedWindow::setShowTitleBar(bool on)
{
    // Stored before the early return, so a choice made while there is no caption is applied when
    // buildDecorations runs.
    m_titleBarShown = on;
    DockCaption* caption = m_caption.get();
    if (caption == nullptr || m_contentSizer == nullptr)
        return;
    m_contentSizer->Show(caption, on);
    if (m_panel != nullptr)
        m_panel->Layout();
}

void DockedWindow::setShowBorder(bool on)
{
    m_borderShown = on;
    if (m_panel != nullptr)
        m_panel->setBorderShown(on);
}

void DockedWindow::raise()
{
    if (m_panel != nullptr)
        m_panel->Raise();
}

wxWindow* DockedWindow::window() const
{
    return m_panel;
}

DockedWindow::InfoPtr DockedWindow::findWindowInfoByTitle(const kelm::String& title)
{
    for (const InfoPtr& info : m_windows.windows())
        if (info->title == title)
            return info;
    return {};
}

void DockedWindow::dragFinished(bool notAccepted)
{
    if (notAccepted) {
        // A refused drag is undone only while the node is still Dragging; if the state has changed
        // since, that newer state stands.
        if (state() != Dragging)
            return;
        setState(lastState());
        if (DockPanel* panel = dockPanel())
            panel->layout();
        return;
    }
    if (MainDockPanel* main = mainDockPanel())
        main->removeFromStrips(this);
    if (m_pinButton)
        m_pinButton->setToggled(false);
    // Undoes the hiding done in createDragFrame, now that the node has its new place.
    if (m_panel != nullptr)
        m_panel->Show();
}

void DockedWindow::createComponents(bool /*refused*/, std::vector<DockComponentPtr>& out)
{
    out.emplace_back(this);
}

DragFrame* DockedWindow::createDragFrame()
{
    if (MainDockPanel* main = mainDockPanel())
        main->closeAutoHidePanel(false);
    setState(Dragging);
    // The hiding has to follow setState, because onStateChanged shows the node for every state
    // except Hidden and AutoHide, Dragging included.
    if (m_panel != nullptr)
        m_panel->Hide();
    DockPanel* panel = dockPanel();
    if (panel == nullptr)
        return nullptr;
    panel->layout();
    // The main dock panel runs the drag and destroys the frame when it ends: the frame is
    // its own, whichever panel holds the node, as a torn-off tab's is.
    MainDockPanel* main = mainDockPanel();
    return main != nullptr ? main->makeCaptionDragFrame(title(), icon()) : nullptr;
}

DockSizeInfo DockedWindow::dragSizeInfo()
{
    return sizeInfo;
}

void DockedWindow::startDrag(int button, const wxPoint& screenPoint)
{
    const DockPanel* panel = dockPanel();
    MainDockPanel* main = mainDockPanel();
    if (panel == nullptr || main == nullptr || !panel->allowsDrag())
        return;
    kelm::gui::wx::beginDragDrop(main, button, screenPoint, static_cast<IDragDockSource*>(this));
}

// The panel is going away on its own, for instance with its parent, so the pointers are dropped
// without a second Destroy.
void DockedWindow::onFramePanelDestroyed() noexcept
{
    forgetFramePanel();
}

} // namespace docking
