// ConfigureTab: the main window's central tab, where a setup is edited. The page sidebar at
// its left lists fourteen pages; the rest is a page container showing one of them. Pages are
// built on first use (Screens and Logger with the tab), offered or hidden by the open setup's
// kind and display definition, and reached by id, name, window or the setup item they show.
// One tab exists per process, named by instance() while it lives.
#pragma once

#include "panel/mainframe_apppanel.h"
#include "tab/mainframe_configureitem.h"
#include "tab/mainframe_configurepages.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ConfigPageSidebar;
class FileInfoTab;
class Setup;
class SetupItem;

namespace docking {
class MainDockPanel;
}
namespace kelm::gui::wx {
class PageContainer;
}

namespace configure {

// The Logger page's side of the tab's logging flag: the page that implements it shows or hides
// its warning when the flag changes. The page's library is above this one.
class LoggingSupport
{
public:
    virtual ~LoggingSupport() = default;
    virtual void setLoggingSupported(bool supported) = 0;
};

} // namespace configure

class ConfigureTab : public AppPanel
{
public:
    // Builds a page with the tab as parent.
    using PageFactory = std::function<wxWindow*(ConfigureTab& tab)>;

    // Docked as the dock panel's document when one is given.
    ConfigureTab(wxWindow* parent, docking::MainDockPanel* dockPanel);
    ~ConfigureTab() override;

    static ConfigureTab* instance() noexcept;

    // The library of a page installs it by name; until then the page is an empty AppPanel
    // named after it. Takes effect for pages not yet built. An empty factory puts the
    // placeholder back.
    static void registerPage(const kelm::String& name, PageFactory factory);

    // AppPanel hooks
    // Null ends at the store: the offered pages and the shown page stay.
    void setSetup(std::shared_ptr<Setup> setup) override;
    bool showSetupItem(const kelm::RCPtr<SetupItem>& item) override;
    // The Channels page, built if needed, shows the item: false without the page or when the
    // page refuses the item (then nothing is selected); true at once for a null or detached
    // item. A shown item's page is selected and focused.
    bool showChannelItem(const kelm::RCPtr<SetupItem>& item);
    kelm::String currentPageName() override;
    bool selectPage(const kelm::String& name) override;

    // The entry, its page built first; null for an unknown id.
    ConfigureItem* ensurePage(std::int32_t id);
    bool isPageEnabled(std::int32_t id) const;
    void showPage(std::int32_t id);
    bool showPageOf(wxWindow* window);
    // The first entry whose built page is the window or one of its ancestors.
    ConfigureItem* itemForWindow(wxWindow* window);
    void showScreensPage();
    void showEventsPage();
    // The Logger row carries a warning mark while logging is off, and the Logger page, once it
    // is more than its place, shows its warning.
    void setLoggerEnabled(bool enabled);
    bool loggerEnabled() const noexcept { return m_loggerEnabled; }

    void onItemSelected(ConfigureItem* item);

    // The sidebar's flags, for the main window's glue.
    void setSidebarLocked(bool locked);
    void setSidebarExpanded(bool expanded);
    bool isSidebarLocked() const;
    bool isSidebarExpanded() const;
    // Passed to the current page when it is an AppPanel.
    void selectSubPage(const kelm::String& name);
    // The current page's own page name, or empty.
    kelm::String currentSubPageName();

    // The container's current page as an AppPanel; null for the blank page or none.
    AppPanel* currentPagePanel() const;
    const configure::PageOffering& offering() const noexcept { return m_offering; }
    ConfigurePageList& pageList() noexcept { return *m_pageList; }
    ConfigPageSidebar* sidebar() const noexcept { return m_sidebar; }
    kelm::gui::wx::PageContainer* pageContainer() const noexcept { return m_container; }
    wxWindow* blankPage() const noexcept { return m_blankPage; }
    const std::vector<AppPanel*>& builtPanels() const noexcept { return m_builtPanels; }
    FileInfoTab* fileInfoTab() const noexcept { return m_fileInfo.page; }

private:
    ConfigureItem* itemForId(std::int32_t id);
    // The page factory of the name: the registered one, else the placeholder.
    wxWindow* buildPage(const configure::PageEntry& entry);
    void registerItem(const configure::PageEntry& entry);
    void adoptPage(ConfigureItem& item, wxWindow* window);
    // Selects the built page in the sidebar and focuses it.
    void selectAndFocus(ConfigureItem& item);
    bool isLockedSetup() const;

    std::unique_ptr<ConfigurePageList> m_pageList;
    ConfigPageSidebar* m_sidebar = nullptr;
    kelm::gui::wx::PageContainer* m_container = nullptr;
    wxWindow* m_blankPage = nullptr;
    std::array<ConfigurePageRef<wxWindow>, configure::PageCount> m_pages{};
    ConfigurePageRef<FileInfoTab> m_fileInfo;
    std::vector<AppPanel*> m_builtPanels;
    configure::PageOffering m_offering;
    bool m_loggerEnabled = true;
    std::int32_t m_nextId = 1;
};
