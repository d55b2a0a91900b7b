/*
 * Ties a tree of dock nodes to a wx window: the sizer asks the root node for its minimum and hands
 * it the window's area, while the panel passes lookups, pruning, saving and showing down to that
 * same root. Panel and sizer each hold a reference to the root, so setRoot changes both together.
 * Layout changes and permission checks travel the other way, to the outer panel. Live panels are
 * kept in one shared list, so that a window can be traced to its node across panels.
 */
#include "tree/docking_panel.h"

#include "tree/docking_mainpanel.h"
#include "windows/docking_windowlist.h"

#include <algorithm>

namespace docking {

namespace {

std::vector<DockPanel*>& livePanels()
{
    static std::vector<DockPanel*> panels;
    return panels;
}

} // namespace

// When the window is frozen already, m_window stays null and the destructor does nothing, so in
// nested scopes the outermost one does the thawing.
FreezeScope::FreezeScope(wxWindow* window) : m_window(window != nullptr && !window->IsFrozen() ? window : nullptr)
{
    if (m_window != nullptr)
        m_window->Freeze();
}

FreezeScope::~FreezeScope()
{
    if (m_window != nullptr)
        m_window->Thaw();
}

void DockWxSizerAdapter::setComponent(DockComponentPtr component)
{
    Clear(false);
    m_component = std::move(component);
}

wxSize DockWxSizerAdapter::CalcMin()
{
    wxSize smallest(0, 0);
    if (DockComponent* node = m_component.get()) {
        // The minimum is derived from the children, so it is brought up to date before it is read.
        node->updateSizeHints();
        smallest = wxSize(node->sizeInfo.horz.min, node->sizeInfo.vert.min);
    }
    SetMinSize(smallest);
    return smallest;
}

void DockWxSizerAdapter::RecalcSizes()
{
    if (DockComponent* node = m_component.get()) {
        const wxSize size = GetSize();
        // The tree's coordinates start at (0, 0) of the panel, whatever position the sizer was
        // given.
        node->setRect(0, 0, size.x, size.y, 0);
        node->layout();
    }
}

void DockWxSizerAdapter::RepositionChildren(const wxSize& /*minSize*/)
{
    RecalcSizes();
}

DockPanel::DockPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, L"DockPanel")
{
    // The panel's own count: guarded references to it as a node never delete the window.
    addRef();
    setDockPanel(this);
    m_sizer = new DockWxSizerAdapter;   // owned by the window from SetSizer on
    SetSizer(m_sizer);
    Bind(wxEVT_SIZE, &DockPanel::onSize, this);
    livePanels().push_back(this);
}

DockPanel::~DockPanel()
{
    // The panel leaves the list first, so findDockComponent cannot reach it while its tree is
    // being released.
    std::erase(livePanels(), this);
    // The sizer outlives this body, as the window base deletes it later. Its reference is dropped
    // here so that it does not keep the tree alive past the reset below.
    if (m_sizer != nullptr)
        m_sizer->setComponent({});
    m_root.reset();
}

const std::vector<DockPanel*>& DockPanel::panels()
{
    return livePanels();
}

DockComponent* DockPanel::findDockComponent(wxWindow* window)
{
    for (DockPanel* panel : livePanels())
        if (DockComponent* found = panel->componentOfWindow(window))
            return found;
    return nullptr;
}

bool DockPanel::allowsDrag() const
{
    // An outermost panel is its own outer panel; without the test against this the call would
    // recurse without end. The three permissions below follow the same pattern.
    if (m_outer != nullptr && m_outer != this && !m_outer->allowsDrag())
        return false;
    return m_allowDrag;
}

bool DockPanel::allowsResize() const
{
    if (m_outer != nullptr && m_outer != this && !m_outer->allowsResize())
        return false;
    return m_allowResize;
}

bool DockPanel::allowsClose() const
{
    if (m_outer != nullptr && m_outer != this && !m_outer->allowsClose())
        return false;
    return m_allowClose;
}

bool DockPanel::allowsAutoHide() const
{
    if (m_outer != nullptr && m_outer != this && !m_outer->allowsAutoHide())
        return false;
    return m_allowAutoHide;
}

void DockPanel::setRoot(DockComponentPtr component)
{
    // The sizer gets its copy before the pointer is moved into m_root. A null component empties
    // both, and the panel is still laid out and the change reported.
    m_sizer->setComponent(component);
    m_root = std::move(component);
    if (DockComponent* node = m_root.get()) {
        node->setDockPanel(this);
        node->setParent(this);
        node->refreshDecorations();
    }
    layout();
    layoutChanged();
}

void DockPanel::clear()
{
    {
        // The list lives just for this block, so the windows taken out are let go before the root
        // is dropped.
        DockedWindowList released;
        takeWindows(released);
    }
    setChild({});
    layout();
}

wxRect DockPanel::clientToScreen(const wxRect& rect) const
{
    return {ClientToScreen(rect.GetPosition()), rect.GetSize()};
}

void DockPanel::layoutChanged()
{
    // Passes the signal outwards panel by panel, and stops at one that has no outer panel or is
    // its own.
    if (m_outer != nullptr && m_outer != this)
        m_outer->layoutChanged();
}

void DockPanel::collectChildren(std::vector<DockComponent*>& out)
{
    out.clear();
    if (m_root)
        out.push_back(m_root.get());
}

void DockPanel::serialize(kelm::Archive& archive)
{
    serializeBase(archive);
    // Starts as the current root, which is what gets written when saving. When loading, setChild
    // installs the result with its parent and panel set.
    DockComponentPtr read = m_root;
    serializeChild(archive, read, this, this);
    if (archive.isLoading())
        setChild(read);
}

void DockPanel::restoreAutoHide(kelm::Archive& archive)
{
    if (m_root)
        m_root->restoreAutoHide(archive);
}

void DockPanel::copyRootSizeInfo()
{
    if (m_root)
        sizeInfo = m_root->sizeInfo;
}

void DockPanel::layout()
{
    if (!m_layoutEnabled || m_sizer == nullptr) {
        // The request is just remembered: setLayoutEnabled(true) does not run it, so whoever
        // enables layout again must check layoutPending and call layout.
        m_layoutPending = true;
        return;
    }
    const wxSize smallest = m_sizer->CalcMin();
    const wxSize own = GetMinSize();
    if (own.x < smallest.x || own.y < smallest.y)
        SetMinSize(smallest);
    Layout();
    // Copied after Layout, so the panel's own record shows the sizes the root has just been given.
    copyRootSizeInfo();
    m_layoutPending = false;
    Refresh(true);
}

void DockPanel::onSize(wxSizeEvent& event)
{
    if (GetAutoLayout())
        Layout();
    event.Skip();
    copyRootSizeInfo();
}

void DockPanel::refreshDecorations()
{
    if (m_root)
        m_root->refreshDecorations();
}

bool DockPanel::canDock(DockPosition position, const kelm::gui::wx::DragInfo& /*drag*/, wxRect* /*hint*/)
{
    return position == DockInside;
}

bool DockPanel::dock(IDragDockSource* source, DockPosition position)
{
    MainDockPanel* main = mainDockPanel();
    return main != nullptr && main->insert(source, this, position);
}

void DockPanel::prune()
{
    if (m_root)
        m_root->prune();
}

void DockPanel::takeWindows(DockedWindowList& list)
{
    if (m_root)
        m_root->takeWindows(list);
}

DockComponent* DockPanel::componentAt(int x, int y, DockComponent* exclude)
{
    // Excluding the root excludes its whole tree, since nothing below it is searched.
    if (!m_root || m_root.get() == exclude)
        return nullptr;
    return m_root->componentAt(x, y, exclude);
}

void DockPanel::doShow(bool on)
{
    Show(on);
    if (m_root)
        m_root->show(on);
}

DockComponent* DockPanel::componentOfWindowInfo(kelm::RCPtr<DockedWindowInfo> info)
{
    return m_root ? m_root->componentOfWindowInfo(std::move(info)) : nullptr;
}

DockComponent* DockPanel::componentOfWindow(wxWindow* window)
{
    return m_root ? m_root->componentOfWindow(window) : nullptr;
}

DockComponent* DockPanel::componentOfTarget(DockedWindowTarget* target)
{
    return m_root ? m_root->componentOfTarget(target) : nullptr;
}

} // namespace docking
