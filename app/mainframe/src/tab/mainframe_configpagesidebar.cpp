#include "tab/mainframe_configpagesidebar.h"

#include "tab/mainframe_configuretab.h"

#include "services/mainframe_themecolours.h"
#include "services/mainframe_windowhelp.h"

#include "settings_usersettings.h"

#include "gui/app/kelm_gui_wx_animtimer.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/buttons/kelm_gui_wx_bitmapbutton.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/app/kelm_gui_wx_windowupdatelock.h"
#include "model/kelm_modelselection.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

using kelm::String;
namespace gui = kelm::gui::wx;

namespace {

constexpr int WindowColour = wxSYS_COLOUR_WINDOW;        // 5
constexpr int ButtonShadowColour = wxSYS_COLOUR_BTNSHADOW;   // 16
constexpr int BoldWeight = 700;
constexpr const char* LockHelpId = "ConfigPageSidebar/lock";
constexpr const char* ExpandHelpId = "ConfigPageSidebar/expand";

bool storedFlag(const wchar_t* key)
{
    return UserSettings::instance().value(key, kelm::Variant(false)).toBool();
}

void storeFlag(const wchar_t* key, bool value)
{
    UserSettings::instance().setValue(key, kelm::Variant(value));
}

} // namespace

// ---- Renderer

ConfigureItemRenderer::ConfigureItemRenderer() : m_overlay(gui::findIcon("warning-overlay.png")) {}

void ConfigureItemRenderer::draw(gui::GridCellRenderInfo& info)
{
    prepare(info);
    kelm::Model* const model = info.grid->model();
    const kelm::ModelIndex index = info.grid->indexOf(info.row, info.column);
    gui::Icon icon;
    bool warning = false;
    if (model != nullptr) {
        icon = gui::iconFromVariant(model->data(index, ConfigureItemTraits::IconRole));
        warning = model->data(index, ConfigureItemTraits::WarningRole).toBool();
    }
    const wxRect cell = info.cellRect;
    const int square = cell.height;
    info.contentRect.x += square;
    info.contentRect.width -= square;
    drawParts(info, kelm::gui::wx::DrawPart::Padding | kelm::gui::wx::DrawPart::Background);

    wxWindow* const window = info.grid->viewport();
    const wxBitmap bitmap = icon.isEmpty() ? wxBitmap() : icon.bitmapForWindow(window);
    if (bitmap.IsOk()) {
        const wxSize size = bitmap.GetLogicalSize();
        const wxPoint at(cell.x + (square - size.x) / 2, cell.y + (square - size.y) / 2);
        info.dc->DrawBitmap(bitmap, at, true);
        if (warning && !m_overlay.isEmpty())
            info.dc->DrawBitmap(m_overlay.bitmapForWindow(window), at, true);
    }
    drawParts(info, kelm::gui::wx::DrawPart::Text);
}

int ConfigureItemRenderer::preferredHeight(wxWindow* window)
{
    wxClientDC dc(window);
    dc.SetFont(window->GetFont());
    return dc.GetTextExtent(L"Tp").y * 2;
}

// ---- Sidebar

ConfigPageSidebar::ConfigPageSidebar(ConfigureTab* tab, ConfigurePageList& pages)
    : Panel(tab), m_tab(tab), m_pages(pages), m_flyoutState(storedFlag(ExpandedKey), storedFlag(LockedKey))
{
    m_proxy.setFilter([this](kelm::Model* /*source*/, int row) {
        // A row outside the list is not hidden.
        if (row < 0 || static_cast<std::size_t>(row) >= m_pages.rows().size())
            return false;
        return !m_tab->isPageEnabled(m_pages.rowAt(row).id);
    });
    m_proxy.setSourceModel(&m_pages);
    m_proxy.setEnabled(true);

    // GTK stacks overlapping siblings in creation order: raising the flyout is how it comes
    // over the page container.
    auto* const flyout = new gui::Panel(tab);   // the tab's child
    flyout->SetBackgroundColour(gui::systemColour(WindowColour));
    m_flyout = flyout;

    m_list = new gui::ModelGridAuto(flyout, wxBORDER_NONE);   // the flyout's child
    m_list->hideScrollBars();
    m_list->centreVertically();   // titles beside their icons, which sit in the row's middle
    m_list->setBackgroundColour(mainframe::preferenceColour(L"MainTabBackground"));
    wxFont bold = m_list->GetFont();
    bold.SetNumericWeight(BoldWeight);
    m_list->SetFont(bold);
    m_list->setCellRenderer(gui::GridCellRendererPtr(new ConfigureItemRenderer));
    // The selection names rows of the page list: when the proxy hides or shows rows, the
    // chosen page stays chosen instead of its row number passing to the next page.
    m_list->setKeepSelectionBySource(true);
    m_list->setModel(&m_proxy);
    m_list->applyRendererRowHeight();
    if (!m_pages.rows().empty())
        m_list->setRootSelection(kelm::ModelSelection(m_pages.index(0, 0, kelm::ModelIndex::invalid())));

    // The two buttons sit below the list, in the list's own background: over its cells they
    // covered the lowest pages' icons once the window was too low for every page.
    m_expandButton = new gui::BitmapButton(flyout, gui::findIcon("expand-right.png"));   // the flyout's child
    m_lockButton = new gui::BitmapButton(flyout, gui::findIcon("lock.png"));              // the flyout's child
    const wxColour listBackground = m_list->backgroundColour();
    for (gui::BitmapButton* const button : {m_expandButton, m_lockButton}) {
        button->SetWindowStyleFlag(button->GetWindowStyleFlag() | wxBORDER_NONE);
        button->SetBackgroundColour(listBackground);
    }

    auto* const sizer = new wxBoxSizer(wxVERTICAL);   // the flyout owns its sizer
    sizer->Add(m_list, 1, wxEXPAND);
    sizer->Add(m_expandButton, 0);
    sizer->Add(m_lockButton, 0);
    flyout->SetSizer(sizer);

    m_lockButton->clicked.connect(this, [this] { setLocked(!isLocked()); });
    m_expandButton->clicked.connect(this, [this] { setExpanded(!isExpanded()); });
    m_list->rootSelectionChanged.connect(this, [this](const kelm::ModelSelection&) { onSelectionChanged(); });
    m_list->viewport()->Bind(wxEVT_MOTION, &ConfigPageSidebar::onMouseMotion, this);
    m_expandButton->Bind(wxEVT_MOTION, &ConfigPageSidebar::onMouseMotion, this);
    m_lockButton->Bind(wxEVT_MOTION, &ConfigPageSidebar::onMouseMotion, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        layoutPanel();
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        event.Skip();
        layoutPanel();
    });

    updateLayout();
    mainframe::assignHelpIfKnown(LockHelpId, m_lockButton, L"Lock (Prevents Flyout)");
    mainframe::assignHelpIfKnown(ExpandHelpId, m_expandButton, L"Expand / Contract Sidebar");
}

ConfigPageSidebar::~ConfigPageSidebar()
{
    removeHook();
    stopAnimation();
    itemSelected.disconnectAll();
    if (m_list != nullptr)
        m_list->setModel(nullptr);
}

int ConfigPageSidebar::rowHeight()
{
    return static_cast<int>(m_list->rowAxis().size(0));
}

int ConfigPageSidebar::expandedWidth()
{
    wxClientDC dc(m_list);
    dc.SetFont(m_list->GetFont());
    std::vector<int> widths;
    widths.reserve(m_pages.rows().size());
    for (const ConfigureItem& item : m_pages.rows())
        widths.push_back(dc.GetTextExtent(item.title).x);
    return configure::sidebarExpandedWidth(widths, rowHeight());
}

void ConfigPageSidebar::updateLayout()
{
    const bool expanded = isExpanded();
    m_list->setToolTipsEnabled(!expanded);
    if (expanded)
        m_list->viewport()->SetToolTip(String());
    const int width = (expanded ? expandedWidth() : rowHeight()) + 1;
    SetMinSize(wxSize(width, -1));
    SetMaxSize(wxSize(width, -1));
    updateButtons();
    layoutPanel();
}

void ConfigPageSidebar::updateButtons()
{
    const int side = rowHeight();
    m_expandButton->icon = gui::findIcon(isExpanded() ? "collapse-left.png" : "expand-right.png");
    m_expandButton->updateBitmaps();
    m_lockButton->SetBackgroundColour(isLocked() ? gui::systemColour(ButtonShadowColour) : m_list->backgroundColour());
    for (gui::BitmapButton* const button : {m_expandButton, m_lockButton}) {
        button->SetMinSize(wxSize(side, side));
        button->SetMaxSize(wxSize(side, side));
        button->Refresh();
    }
}

void ConfigPageSidebar::layoutPanel()
{
    const wxRect own = GetRect();
    const int width = isPoppedOut() ? m_flyout->GetSize().x : own.width;
    m_flyout->SetSize(own.x, own.y, width, own.height);
    m_flyout->Layout();
}

void ConfigPageSidebar::relayoutParents()
{
    const gui::WindowUpdateLock frozen(wxGetTopLevelParent(this));
    Layout();
    for (wxWindow* parent = GetParent(); parent != nullptr; parent = parent->GetParent()) {
        parent->Layout();
        if (parent->IsTopLevel())
            break;
    }
}

void ConfigPageSidebar::setExpanded(bool expanded)
{
    m_flyoutState.setExpanded(expanded);
    storeFlag(ExpandedKey, expanded);
    if (expanded)
        collapse();
    updateLayout();
    relayoutParents();
}

void ConfigPageSidebar::setLocked(bool locked)
{
    m_flyoutState.setLocked(locked);
    storeFlag(LockedKey, locked);
    if (locked)
        collapse();
    updateLayout();
    relayoutParents();
}

wxPoint ConfigPageSidebar::mousePosition() const
{
    return m_mousePosition ? m_mousePosition() : wxGetMousePosition();
}

bool ConfigPageSidebar::mouseOverSidebarOrFlyout() const
{
    const wxPoint mouse = mousePosition();
    return m_flyout->GetScreenRect().Contains(mouse) || GetScreenRect().Contains(mouse);
}

void ConfigPageSidebar::onMouseMotion(wxMouseEvent& event)
{
    event.Skip();
    const wxRect own = GetRect();
    if (!m_flyoutState.hover(own.width + 1, expandedWidth() + 1))
        return;
    m_startRect = wxRect(own.x, own.y, own.width + 1, own.height);
    m_endRect = wxRect(own.x, own.y, expandedWidth() + 1, own.height);
    startAnimation();
}

void ConfigPageSidebar::startAnimation()
{
    m_animationStart = m_clock ? m_clock() : std::chrono::steady_clock::now();
    if (!m_timer)
        m_timer = gui::AnimTimer::shared();
    m_tickConnection = m_timer->tick.connect(this, &ConfigPageSidebar::onAnimationTick);
}

void ConfigPageSidebar::stopAnimation()
{
    m_tickConnection.disconnect();
}

void ConfigPageSidebar::onAnimationTick()
{
    const auto now = m_clock ? m_clock() : std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_animationStart);
    onAnimationStep(configure::SidebarFlyout::progressAt(elapsed));
}

void ConfigPageSidebar::onAnimationStep(double progress)
{
    const configure::SidebarFlyout::Step step = m_flyoutState.step(progress, mouseOverSidebarOrFlyout());
    if (step.kind == configure::SidebarFlyout::Step::Collapse) {
        collapse();
        return;
    }
    if (step.kind == configure::SidebarFlyout::Step::Place) {
        m_flyout->SetSize(m_startRect.x, m_startRect.y, step.width, m_startRect.height);
        m_flyout->Layout();
        popOut();
    }
    if (!m_flyoutState.isAnimating())
        stopAnimation();
}

int ConfigPageSidebar::eventHook(void* context, wxEvent& event)
{
    static_cast<ConfigPageSidebar*>(context)->filterEvent(event);
    return -1;
}

void ConfigPageSidebar::popOut()
{
    m_flyout->Raise();
    if (m_hookInstalled)
        return;
    if (gui::App* const app = gui::App::instance()) {
        app->addEventHook(this, &ConfigPageSidebar::eventHook);
        m_hookInstalled = true;
    }
}

void ConfigPageSidebar::removeHook()
{
    if (!m_hookInstalled)
        return;
    if (gui::App* const app = gui::App::instance())
        app->removeEventHook(this, &ConfigPageSidebar::eventHook);
    m_hookInstalled = false;
}

void ConfigPageSidebar::collapse()
{
    m_flyoutState.collapse();
    stopAnimation();
    removeHook();
    layoutPanel();
}

void ConfigPageSidebar::filterEvent(wxEvent& event)
{
    m_flyout->Raise();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_RIGHT_DOWN) {
        auto* const window = dynamic_cast<wxWindow*>(event.GetEventObject());
        auto* const mouse = dynamic_cast<wxMouseEvent*>(&event);
        if (window != nullptr && mouse != nullptr) {
            bool onSidebar = false;
            for (wxWindow* ancestor = window; ancestor != nullptr && !onSidebar; ancestor = ancestor->GetParent())
                onSidebar = ancestor == this;
            if (!onSidebar && !m_flyout->GetScreenRect().Contains(window->ClientToScreen(mouse->GetPosition()))) {
                collapse();
                return;
            }
        }
    } else if (type == wxEVT_ACTIVATE_APP) {
        auto* const activate = dynamic_cast<wxActivateEvent*>(&event);
        if (activate != nullptr && !activate->GetActive()) {
            collapse();
            return;
        }
    }
    const wxPoint mouse = mousePosition();
    if (mouse == m_lastMouse)
        return;
    m_lastMouse = mouse;
    if (!m_flyout->GetScreenRect().Contains(mouse))
        collapse();
}

void ConfigPageSidebar::onSelectionChanged()
{
    const kelm::ModelIndex first = m_list->rootSelection().at(0);
    const int row = first.row();
    if (!first.isValid() || row < 0 || static_cast<std::size_t>(row) >= m_pages.rows().size())
        return;
    itemSelected.emit(&m_pages.rowAt(row));
    m_flyout->Raise();
    if (!GetScreenRect().Contains(mousePosition()))
        collapse();
}

int ConfigPageSidebar::rowOfWindow(wxWindow* window) const
{
    if (window == nullptr)
        return -1;
    for (std::size_t row = 0; row < m_pages.rows().size(); ++row) {
        if (m_pages.rows()[row].window == window)
            return static_cast<int>(row);
    }
    return -1;
}

void ConfigPageSidebar::selectWindow(wxWindow* window)
{
    const int row = rowOfWindow(window);
    if (row < 0)
        return;
    m_list->setRootSelection(kelm::ModelSelection(m_pages.index(row, 0, kelm::ModelIndex::invalid())));
}

ConfigureItem* ConfigPageSidebar::currentItem()
{
    const kelm::ModelIndex first = m_list->rootSelection().at(0);
    const int row = first.row();
    if (!first.isValid() || row < 0 || static_cast<std::size_t>(row) >= m_pages.rows().size())
        return nullptr;
    return &m_pages.rowAt(row);
}

ConfigureItem* ConfigPageSidebar::itemForWindow(wxWindow* window)
{
    const int row = rowOfWindow(window);
    return row < 0 ? nullptr : &m_pages.rowAt(row);
}

ConfigureItem* ConfigPageSidebar::itemForId(std::int32_t id)
{
    for (ConfigureItem& item : m_pages.rows()) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}
