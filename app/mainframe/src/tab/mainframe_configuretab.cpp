#include "tab/mainframe_configuretab.h"

#include "tab/mainframe_configpagesidebar.h"
#include "tab/mainframe_fileinfotab.h"

#include "main/docking_maindockpanel.h"
#include "tree/docking_document.h"
#include "tree/docking_mainpanel.h"

#include "document/setup_node.h"
#include "document/setup_setup.h"
#include "document/setup_windowregistry.h"

#include "base/kelm_stringarg.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "gui/app/kelm_gui_wx_windowupdatelock.h"

#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <map>

using kelm::String;

namespace {

constexpr int ButtonFaceColour = wxSYS_COLOUR_BTNFACE;   // 15
constexpr const wchar_t* TabName = L"Main";
constexpr const wchar_t* ClassName = L"ConfigureTab";

ConfigureTab* g_instance = nullptr;

std::map<String, ConfigureTab::PageFactory>& pageFactories()
{
    static std::map<String, ConfigureTab::PageFactory> factories;
    return factories;
}

// A saved layout that names the tab finds the one the main window built.
wxWindow* existingTab(std::uint32_t /*argument*/)
{
    return ConfigureTab::instance();
}

const bool g_registered = [] {
    windowRegistry<wxWindow, wxWindow*>().add<ConfigureTab>(ClassName, &existingTab);
    return true;
}();

wxWindow* topWindowOf(wxWindow* window)
{
    return wxGetTopLevelParent(window);
}

std::size_t slotOf(std::int32_t id)
{
    return static_cast<std::size_t>(id - 1);
}

} // namespace

ConfigureTab::ConfigureTab(wxWindow* parent, docking::MainDockPanel* dockPanel)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kelm::gui::wx::Panel::DefaultStyle, TabName)
{
    (void)g_registered;
    SetBackgroundColour(kelm::gui::wx::systemColour(ButtonFaceColour));
    m_pageList = std::make_unique<ConfigurePageList>();
    g_instance = this;

    // GTK stacks overlapping children in creation order; the sidebar raises its flyout over
    // the container instead of clipping siblings.
    m_container = new kelm::gui::wx::PageContainer(this);   // the tab's child
    m_blankPage = new kelm::gui::wx::Panel(m_container);
    m_container->addPage(m_blankPage);

    for (const configure::PageEntry& entry : configure::pageTable())
        registerItem(entry);

    m_sidebar = new ConfigPageSidebar(this, *m_pageList);   // the tab's child
    auto* const sizer = new wxBoxSizer(wxHORIZONTAL);       // the tab owns its sizer
    sizer->Add(m_sidebar, 0, wxEXPAND);
    sizer->Add(m_container, 1, wxEXPAND);
    SetSizer(sizer);

    m_sidebar->itemSelected.connect(this, &ConfigureTab::onItemSelected);

    if (dockPanel != nullptr) {
        const auto document = docking::makeDockNode<docking::DockDocument>(this);
        docking::SimpleDragSource source(document.get());
        dockPanel->dock(&source, docking::DockRight);
    }
}

ConfigureTab::~ConfigureTab()
{
    if (g_instance == this)
        g_instance = nullptr;
    if (m_sidebar != nullptr)
        m_sidebar->itemSelected.disconnectAll();
}

ConfigureTab* ConfigureTab::instance() noexcept
{
    return g_instance;
}

void ConfigureTab::registerPage(const String& name, PageFactory factory)
{
    if (factory)
        pageFactories()[name] = std::move(factory);
    else
        pageFactories().erase(name);
}

void ConfigureTab::registerItem(const configure::PageEntry& entry)
{
    ConfigureItem item;
    item.title = kelm::translate(entry.title);
    item.icon = kelm::gui::wx::findIcon(entry.icon);
    item.name = entry.name;
    item.id = m_nextId++;
    m_pages[slotOf(item.id)].id = item.id;
    if (entry.builtWithTab) {
        m_pageList->rows().push_back(std::move(item));
        ConfigureItem& stored = m_pageList->rows().back();
        adoptPage(stored, buildPage(entry));
        return;
    }
    item.creator = [this, &entry] { return buildPage(entry); };
    m_pageList->rows().push_back(std::move(item));
}

wxWindow* ConfigureTab::buildPage(const configure::PageEntry& entry)
{
    const auto found = pageFactories().find(entry.name);
    if (found != pageFactories().end())
        return found->second(*this);
    if (entry.id == configure::FileInfoPage) {
        auto* const page = new FileInfoTab(this);
        m_fileInfo.page = page;
        m_fileInfo.id = entry.id;
        return page;
    }
    return new AppPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, kelm::gui::wx::Panel::DefaultStyle,
                        entry.name);
}

void ConfigureTab::adoptPage(ConfigureItem& item, wxWindow* window)
{
    item.window = window;
    m_pages[slotOf(item.id)].page = window;
    if (window == nullptr)
        return;
    m_container->addPage(window);
    item.panel = dynamic_cast<AppPanel*>(window);
    if (item.panel != nullptr)
        m_builtPanels.push_back(item.panel);
}

ConfigureItem* ConfigureTab::itemForId(std::int32_t id)
{
    for (ConfigureItem& item : m_pageList->rows()) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

ConfigureItem* ConfigureTab::ensurePage(std::int32_t id)
{
    ConfigureItem* const item = itemForId(id);
    if (item == nullptr || item->window != nullptr || !item->creator)
        return item;
    const wxBusyCursor busy;
    const kelm::gui::wx::WindowUpdateLock frozen(topWindowOf(this));
    adoptPage(*item, item->creator());
    if (item->panel != nullptr)
        item->panel->setSetup(setup());
    return item;
}

bool ConfigureTab::isLockedSetup() const
{
    return setup() && setup()->setupKind() == 2;
}

bool ConfigureTab::isPageEnabled(std::int32_t id) const
{
    return configure::isPageOffered(id, m_offering, isLockedSetup());
}

void ConfigureTab::selectAndFocus(ConfigureItem& item)
{
    if (item.window == nullptr)
        return;
    m_sidebar->selectWindow(item.window);
    // The row may have been selected already, without a page shown for it.
    if (m_container->currentPage() != item.window)
        onItemSelected(&item);
    item.window->SetFocus();
}

void ConfigureTab::showPage(std::int32_t id)
{
    if (ConfigureItem* const item = ensurePage(id))
        selectAndFocus(*item);
}

bool ConfigureTab::showPageOf(wxWindow* window)
{
    ConfigureItem* const item = itemForWindow(window);
    if (item == nullptr || item->window == nullptr)
        return false;
    if (m_container->currentPage() != item->window)
        selectAndFocus(*item);
    return true;
}

ConfigureItem* ConfigureTab::itemForWindow(wxWindow* window)
{
    if (window == nullptr)
        return nullptr;
    for (ConfigureItem& item : m_pageList->rows()) {
        if (item.window == nullptr)
            continue;
        for (wxWindow* ancestor = window; ancestor != nullptr; ancestor = ancestor->GetParent()) {
            if (ancestor == item.window)
                return &item;
        }
    }
    return nullptr;
}

void ConfigureTab::showScreensPage()
{
    showPage(configure::ScreensPage);
}

void ConfigureTab::showEventsPage()
{
    if (isPageEnabled(configure::EventsPage))
        showPage(configure::EventsPage);
}

void ConfigureTab::setLoggerEnabled(bool enabled)
{
    m_loggerEnabled = enabled;
    if (ConfigureItem* const logger = itemForId(configure::LoggerPage)) {
        logger->warning = !enabled;
        ensurePage(configure::LoggerPage);
        if (auto* const page = dynamic_cast<configure::LoggingSupport*>(logger->window))
            page->setLoggingSupported(enabled);
    }
    m_pageList->emitReset();
}

void ConfigureTab::setSetup(std::shared_ptr<Setup> setup)
{
    AppPanel::setSetup(setup);
    if (!setup)
        return;
    m_offering = configure::pageOfferingFor(setup->displayDefinition());
    m_pageList->emitReset();
    wxWindow* const current = m_container->currentPage();
    for (const ConfigureItem& item : m_pageList->rows()) {
        if (current != nullptr && item.window == current && isPageEnabled(item.id))
            return;
    }
    showScreensPage();
}

bool ConfigureTab::showSetupItem(const kelm::RCPtr<SetupItem>& item)
{
    const wxBusyCursor busy;
    const kelm::gui::wx::WindowUpdateLock frozen(topWindowOf(this));
    if (item && configure::showsOnDesignPageFirst(item->typeId())) {
        ConfigureItem* const design = ensurePage(configure::DesignPage);
        if (design != nullptr && design->panel != nullptr && design->panel->showSetupItem(item)) {
            selectAndFocus(*design);
            return true;
        }
    }
    for (std::size_t row = 0; row < m_pageList->rows().size(); ++row) {
        ConfigureItem* const entry = ensurePage(m_pageList->rows()[row].id);
        if (entry != nullptr && entry->panel != nullptr && entry->panel->showSetupItem(item)) {
            selectAndFocus(*entry);
            return true;
        }
    }
    return false;
}

bool ConfigureTab::showChannelItem(const kelm::RCPtr<SetupItem>& item)
{
    ConfigureItem* const channels = ensurePage(configure::ChannelsPage);
    if (channels == nullptr || channels->panel == nullptr)
        return false;
    if (!item || !item->isAttached())
        return true;
    if (!channels->panel->showSetupItem(item))
        return false;
    selectAndFocus(*channels);
    return true;
}

String ConfigureTab::currentPageName()
{
    const ConfigureItem* const item = m_sidebar != nullptr ? m_sidebar->currentItem() : nullptr;
    return item != nullptr ? item->name : String();
}

bool ConfigureTab::selectPage(const String& name)
{
    for (std::size_t row = 0; row < m_pageList->rows().size(); ++row) {
        const ConfigureItem& candidate = m_pageList->rows()[row];
        if (candidate.name != name || !isPageEnabled(candidate.id))
            continue;
        ConfigureItem* const item = ensurePage(candidate.id);
        if (item != nullptr && item->window != nullptr) {
            selectAndFocus(*item);
            return true;
        }
    }
    return false;
}

void ConfigureTab::onItemSelected(ConfigureItem* item)
{
    if (item == nullptr)
        return;
    const kelm::gui::wx::WindowUpdateLock frozen(topWindowOf(this));
    if (item->window == nullptr)
        ensurePage(item->id);
    if (item->window == nullptr)
        return;
    m_container->setCurrentPage(item->window);
    m_container->Layout();
}

void ConfigureTab::setSidebarLocked(bool locked)
{
    m_sidebar->setLocked(locked);
}

void ConfigureTab::setSidebarExpanded(bool expanded)
{
    m_sidebar->setExpanded(expanded);
}

bool ConfigureTab::isSidebarLocked() const
{
    return m_sidebar->isLocked();
}

bool ConfigureTab::isSidebarExpanded() const
{
    return m_sidebar->isExpanded();
}

AppPanel* ConfigureTab::currentPagePanel() const
{
    wxWindow* const current = m_container != nullptr ? m_container->currentPage() : nullptr;
    if (current == nullptr)
        return nullptr;
    for (const ConfigureItem& item : m_pageList->rows()) {
        if (item.window == current)
            return item.panel;
    }
    return nullptr;
}

void ConfigureTab::selectSubPage(const String& name)
{
    if (AppPanel* const page = currentPagePanel())
        page->selectPage(name);
}

String ConfigureTab::currentSubPageName()
{
    AppPanel* const page = currentPagePanel();
    return page != nullptr ? page->currentPageName() : String();
}
