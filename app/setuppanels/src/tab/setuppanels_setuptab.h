// SetupTab: the configure tab's "Setup" page. A list of the setup-wide configuration pages the
// open setup's display offers, beside a page container showing the page of the selected row.
// The tab edits nothing itself: it hands the setup to its pages, keeps list and shown page in
// step, and forwards the main window's edit commands to the shown page. Pages come by key from
// the libraries that build them, registered before the tab is made; a key nobody registered
// has no row.
#pragma once

#include "tab/setuppanels_setuptabrules.h"

#include "panel/mainframe_apppanel.h"
#include "tab/mainframe_configpagesidebar.h"

#include "base/kelm_string.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelproxyhide.h"

#include <functional>
#include <memory>
#include <vector>

class DisplayDefinition;
class SetupPanel;

namespace kelm::gui::wx {
class ModelGridAuto;
class PageContainer;
} // namespace kelm::gui::wx

struct SetupTabItem
{
    // The page container's child.
    wxWindow* page = nullptr;
    kelm::gui::wx::Icon icon;
    kelm::String title;
    kelm::String key;
};

class SetupTabItemTraits : public kelm::ModelTraits<SetupTabItem>
{
public:
    // The role the configure sidebar's renderer draws its icon from.
    static constexpr int IconRole = ConfigureItemTraits::IconRole;

    SetupTabItemTraits();

    kelm::String getDisplayText(const SetupTabItem& row, int column) const override;
};

using SetupTabItemModel = kelm::VectorModel<SetupTabItem, SetupTabItemTraits>;

// The configure sidebar's drawing: rows twice the height of "Tp", the icon centred in a
// row-high square at the left, the title beside it.
class SetupTabItemRenderer : public ConfigureItemRenderer
{
};

class SetupTab : public AppPanel
{
public:
    // Builds a page with the page container as parent.
    using PageFactory = std::function<wxWindow*(wxWindow* parent)>;

    // Takes effect for tabs made afterwards; an empty factory takes the key's row away.
    static void registerPage(const kelm::String& key, PageFactory factory);

    explicit SetupTab(wxWindow* parent);
    ~SetupTab() override;

    // Every page gets the setup; the rows are filtered again, and a shown page the new setup
    // does not offer gives way to the first one it does.
    void setSetup(std::shared_ptr<Setup> setup) override;
    // Forwarded to the shown page when it is a SetupPanel; else nothing, and false.
    void selectAll() override;
    void selectNone() override;
    void cut() override;
    void copy() override;
    void paste() override;
    bool deleteSelection() override;
    bool canCut() override;
    bool canCopy() override;
    bool canPaste() override;
    bool canDelete() override;
    bool canSelectAll() override;
    bool canSelectNone() override;
    // The pages in creation order; the first that shows the item is selected.
    bool showSetupItem(const kelm::RCPtr<SetupItem>& item) override;
    // The selected row's key; empty without one.
    kelm::String currentPageName() override;
    // False without a setup or for an unknown key; a known key's row is selected only when
    // its page applies.
    bool selectPage(const kelm::String& key) override;

    // The display definition of the held setup; null without one (or once it is gone).
    const DisplayDefinition* heldDefinition() const;
    bool pageApplies(const std::shared_ptr<Setup>& setup, const wxWindow* page) const;
    bool isRowHidden(int row) const;
    void showSelectedPage();
    void selectPanel(const wxWindow* page);
    void selectFirstApplicablePage(const std::shared_ptr<Setup>& setup);
    void fitListWidth();

    // The page of the key; null without its row.
    wxWindow* page(const kelm::String& key) const;
    wxWindow* shownPage() const;
    const std::vector<wxWindow*>& pages() const noexcept { return m_pages; }
    SetupTabItemModel& items() noexcept { return m_items; }
    kelm::ModelProxyHide& proxy() noexcept { return m_proxy; }
    kelm::gui::wx::ModelGridAuto* list() const noexcept { return m_list; }
    kelm::gui::wx::PageContainer* container() const noexcept { return m_container; }

private:
    void addPage(const setuppanels::SetupPageRow& row, const PageFactory& factory);
    void selectRow(int row);
    // The row of the key; -1 without one.
    int rowOfKey(const kelm::String& key) const;
    SetupPanel* shownSetupPanel() const;

    std::weak_ptr<Setup> m_setup;
    SetupTabItemModel m_items;
    kelm::ModelProxyHide m_proxy;
    kelm::gui::wx::ModelGridAuto* m_list = nullptr;
    kelm::gui::wx::PageContainer* m_container = nullptr;
    std::vector<wxWindow*> m_pages;
};
