/*
 * Builds one page for each table row that has a registered factory, then ties a filtered list to a
 * page container. Rows live in m_items and reach the list through m_proxy, whose filter asks
 * isRowHidden about the held setup; selecting a row leads through showSelectedPage to the
 * container. Row numbers here are those of m_items, hidden rows included, and the same number
 * indexes m_pages. The setup is held weakly, so the tab does not keep it alive, and m_setup has to
 * be current before the rows are filtered again.
 */
#include "tab/setuppanels_setuptab.h"

#include "base/setuppanels_setuppanel.h"

#include "document/setup_setup.h"

#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "model/kelm_modelselection.h"
#include "base/kelm_stringarg.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include <map>

using kelm::String;
namespace gui = kelm::gui::wx;

namespace {

constexpr long ListStyle = wxBORDER_NONE;   // 0x200000
constexpr const wchar_t* ListWidthSample = L"AAAAAAAAAAAAAAAAAAAAAA";

// A function-local static is built on first use, so a library may register a page during its own
// static initialisation, whatever order the libraries start in.
std::map<String, SetupTab::PageFactory>& factories()
{
    static std::map<String, SetupTab::PageFactory> registered;
    return registered;
}

} // namespace

SetupTabItemTraits::SetupTabItemTraits()
{
    auto& title = addColumn(String());
    title.displayText = [](const SetupTabItem& row) { return row.title; };
    title.values[IconRole] = [](const SetupTabItem& row) { return gui::iconToVariant(row.icon); };
}

String SetupTabItemTraits::getDisplayText(const SetupTabItem& row, int /*column*/) const
{
    return row.title;
}

// Registering a key again replaces its factory, and removing a key that was never registered does
// nothing.
void SetupTab::registerPage(const String& key, PageFactory factory)
{
    if (factory)
        factories()[key] = std::move(factory);
    else
        factories().erase(key);
}

SetupTab::SetupTab(wxWindow* parent) : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                gui::Panel::DefaultStyle, L"SetupTab")
{
    m_list = new gui::ModelGridAuto(this, ListStyle);   // the tab's children
    m_container = new gui::PageContainer(this);
    // Walking the table, not the registry, gives the list the table's order; the map would give
    // the keys' sort order.
    for (const setuppanels::SetupPageRow& row : setuppanels::setupPageRows()) {
        const auto found = factories().find(row.key);
        if (found != factories().end())
            addPage(row, found->second);
    }

    // No setup is held yet, so the filter hides every row until setSetup supplies one.
    m_proxy.setFilter([this](kelm::Model* /*source*/, int row) { return isRowHidden(row); });
    m_proxy.setSourceModel(&m_items);
    m_proxy.setEnabled(true);
    m_list->centreVertically();   // titles beside their icons, which sit in the row's middle
    m_list->setCellRenderer(gui::GridCellRendererPtr(new SetupTabItemRenderer));
    // The selection names rows of the item model, so a row keeps it while others hide.
    m_list->setKeepSelectionBySource(true);
    m_list->setModel(&m_proxy);
    m_list->applyRendererRowHeight();
    fitListWidth();

    const int padding = gui::standardPadding();
    auto* const sizer = new wxBoxSizer(wxHORIZONTAL);   // the tab owns its sizer
    sizer->Add(m_list, 0, wxEXPAND | wxALL, padding);
    sizer->Add(m_container, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, padding);
    SetSizer(sizer);

    m_list->rootSelectionChanged.connect(this, [this](const kelm::ModelSelection&) { showSelectedPage(); });
    // Row 0 counts in the item model, so this works although the filter still hides the row; with
    // no pages made, selectRow returns without doing anything.
    selectRow(0);
}

SetupTab::~SetupTab()
{
    // The list is a child window, destroyed by the base class after the members are gone. Letting
    // go of the model here keeps it from reaching m_proxy once that has been destroyed.
    if (m_list != nullptr)
        m_list->setModel(nullptr);
}

void SetupTab::addPage(const setuppanels::SetupPageRow& row, const PageFactory& factory)
{
    // The factory may decline by returning null, and the key then gets no row.
    wxWindow* const page = factory(m_container);
    if (page == nullptr)
        return;
    // All three containers grow together, which keeps one index valid for each of them. Adding to
    // just one would make selectPanel and isRowHidden pair a page with the wrong row.
    m_pages.push_back(page);
    m_items.rows().push_back(SetupTabItem{page, gui::findIcon(row.icon), kelm::translate(row.title), row.key});
    m_container->addPage(page);
}

void SetupTab::setSetup(std::shared_ptr<Setup> setup)
{
    // Stored before the reset below, because the filter reads the display definition through
    // m_setup.
    m_setup = setup;
    // Each SetupPanel gets the setup, hidden or not, null included; a page of another window class
    // is skipped.
    for (wxWindow* const page : m_pages) {
        if (auto* const panel = dynamic_cast<SetupPanel*>(page))
            panel->setSetup(setup);
    }
    // The rows themselves are unchanged; the reset makes the proxy run its filter again for the
    // new display.
    m_items.emitReset();
    // A null setup leaves the shown page in place, though its row is now hidden. A container with
    // no current page counts as not applicable, so the first page that applies is chosen.
    if (setup && !pageApplies(setup, m_container->currentPage()))
        selectFirstApplicablePage(setup);
}

// Null when no page is shown or the shown one is no SetupPanel; the edit commands below depend on
// this one test.
SetupPanel* SetupTab::shownSetupPanel() const
{
    return dynamic_cast<SetupPanel*>(m_container->currentPage());
}

void SetupTab::selectAll()
{
    if (SetupPanel* const page = shownSetupPanel())
        page->selectAll();
}

void SetupTab::selectNone()
{
    if (SetupPanel* const page = shownSetupPanel())
        page->selectNone();
}

void SetupTab::cut()
{
    if (SetupPanel* const page = shownSetupPanel())
        page->cut();
}

void SetupTab::copy()
{
    if (SetupPanel* const page = shownSetupPanel())
        page->copy();
}

void SetupTab::paste()
{
    if (SetupPanel* const page = shownSetupPanel())
        page->paste();
}

bool SetupTab::deleteSelection()
{
    SetupPanel* const page = shownSetupPanel();
    return page != nullptr && page->deleteSelection();
}

bool SetupTab::canCut()
{
    SetupPanel* const page = shownSetupPanel();
    return page != nullptr && page->canCut();
}

bool SetupTab::canCopy()
{
    SetupPanel* const page = shownSetupPanel();
    return page != nullptr && page->canCopy();
}

bool SetupTab::canPaste()
{
    SetupPanel* const page = shownSetupPanel();
    return page != nullptr && page->canPaste();
}

bool SetupTab::canDelete()
{
    SetupPanel* const page = shownSetupPanel();
    return page != nullptr && page->canDelete();
}

bool SetupTab::canSelectAll()
{
    SetupPanel* const page = shownSetupPanel();
    return page != nullptr && page->canSelectAll();
}

bool SetupTab::canSelectNone()
{
    SetupPanel* const page = shownSetupPanel();
    return page != nullptr && page->canSelectNone();
}

bool SetupTab::showSetupItem(const kelm::RCPtr<SetupItem>& item)
{
    for (wxWindow* const page : m_pages) {
        auto* const panel = dynamic_cast<SetupPanel*>(page);
        // The pages are asked in turn and the search stops at the first that accepts, so later
        // pages are not disturbed.
        if (panel != nullptr && panel->showSetupItem(item)) {
            selectPanel(panel);
            return true;
        }
    }
    return false;
}

String SetupTab::currentPageName()
{
    // The selection already holds item-model rows, so no mapping through the proxy is needed: with
    // every page made, "page_select" is row 4 even while "leds" above it is hidden.
    const kelm::ModelIndex first = m_list->rootSelection().at(0);
    const int row = first.row();
    if (!first.isValid() || row < 0 || static_cast<std::size_t>(row) >= m_items.rows().size())
        return String();
    return m_items.rowAt(row).key;
}

bool SetupTab::selectPage(const String& key)
{
    // Keys come from the rows that were made, not from the table, so the chosen row fits m_items.
    // If just "setup_name" and "general" have pages, "general" is row 1 here, not 10.
    std::vector<String> keys;
    keys.reserve(m_items.rows().size());
    for (const SetupTabItem& item : m_items.rows())
        keys.push_back(item.key);
    const setuppanels::PageChoice choice = setuppanels::choosePage(heldDefinition(), keys, key);
    // A known page that does not apply arrives as row -1 with a true answer: the selection stays,
    // yet the caller is told the key exists.
    if (choice.row >= 0)
        selectRow(choice.row);
    return choice.answer;
}

const DisplayDefinition* SetupTab::heldDefinition() const
{
    // The share taken here ends on return, so callers use the pointer at once and do not store it.
    const std::shared_ptr<Setup> setup = m_setup.lock();
    return setup ? &setup->displayDefinition() : nullptr;
}

bool SetupTab::pageApplies(const std::shared_ptr<Setup>& setup, const wxWindow* page) const
{
    if (!setup || page == nullptr)
        return false;
    for (const SetupTabItem& item : m_items.rows()) {
        if (item.page == page)
            return setuppanels::pageApplies(setup->displayDefinition(), item.key);
    }
    // A page without a row has no key to test, so it is not forced away.
    return true;
}

bool SetupTab::isRowHidden(int row) const
{
    // Both sizes are checked because addPage extends the item rows before the container; a row
    // lacking either side yields a null key and is hidden.
    const bool hasPage = row >= 0 && row < m_container->pageCount() && static_cast<std::size_t>(row) < m_items.rows().size();
    const String* const key = hasPage ? &m_items.rowAt(row).key : nullptr;
    return setuppanels::isRowHidden(heldDefinition(), key);
}

void SetupTab::showSelectedPage()
{
    const kelm::ModelIndex first = m_list->rootSelection().at(0);
    const int row = first.row();
    if (!first.isValid() || row < 0 || static_cast<std::size_t>(row) >= m_items.rows().size())
        return;
    m_container->setCurrentPage(m_items.rowAt(row).page);
}

void SetupTab::selectPanel(const wxWindow* page)
{
    for (std::size_t row = 0; row < m_pages.size(); ++row) {
        if (m_pages[row] == page) {
            selectRow(static_cast<int>(row));
            return;
        }
    }
}

void SetupTab::selectFirstApplicablePage(const std::shared_ptr<Setup>& setup)
{
    // When no page applies, the loop ends without a selection and the shown page stays.
    for (int index = 0; index < m_container->pageCount(); ++index) {
        wxWindow* const candidate = m_container->page(index);
        if (pageApplies(setup, candidate)) {
            selectPanel(candidate);
            return;
        }
    }
}

void SetupTab::fitListWidth()
{
    // Measures a fixed sample in the tab's own font, so the width does not depend on which titles
    // are visible.
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    m_list->SetMinSize(wxSize(dc.GetTextExtent(ListWidthSample).x, -1));
}

wxWindow* SetupTab::page(const String& key) const
{
    const int row = rowOfKey(key);
    return row < 0 ? nullptr : m_items.rowAt(row).page;
}

wxWindow* SetupTab::shownPage() const
{
    return m_container->currentPage();
}

int SetupTab::rowOfKey(const String& key) const
{
    for (std::size_t row = 0; row < m_items.rows().size(); ++row) {
        if (m_items.rows()[row].key == key)
            return static_cast<int>(row);
    }
    return -1;
}

void SetupTab::selectRow(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_items.rows().size())
        return;
    // Sets the list's selection first, since showSelectedPage reads it back; the explicit call
    // brings up the page without relying on the selection signal.
    m_list->setRootSelection(kelm::ModelSelection(m_items.index(row, 0, kelm::ModelIndex::invalid())));
    showSelectedPage();
}
