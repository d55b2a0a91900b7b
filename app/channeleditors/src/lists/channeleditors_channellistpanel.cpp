/*
 * Shows a setup's channels in a grid that can be searched, sorted and edited. Rows pass from the
 * filter model through an optional extra proxy, then m_hide, which drops rows the search does not
 * match, then m_sort, which feeds the grid. Grid rows and filter-model rows therefore differ, and
 * selections are translated between them: selectionInFilterModel one way, selectFilterRows the
 * other. setSetup and the predefined box both lead to rebuild, which swaps the filter model and
 * restores the selection by channel. Without a setup nothing can be added or removed.
 */
#include "lists/channeleditors_channellistpanel.h"

#include "rules/channeleditors_channellistrules.h"
#include "rules/channeleditors_searchpatterns.h"

#include "helpids_tables.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_setup.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_postsignal.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/header/kelm_gui_wx_headerview.h"
#include "gui/grid/kelm_gui_wx_headerviewgridadapter.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/layout/kelm_gui_wx_layout.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_modelproxy.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/sizer.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace gui = kelm::gui::wx;

namespace {

constexpr int WindowColour = 5;
constexpr int WindowTextColour = 8;
// The grid's narrowest column, in pixels at 96 DPI.
constexpr int MinimumColumnWidth = 48;

ChannelListPanel::ShowInCanTab& showInCanTabHook()
{
    static ChannelListPanel::ShowInCanTab hook;
    return hook;
}

ChannelListPanel::MenuPresenter& menuPresenter()
{
    static ChannelListPanel::MenuPresenter presenter;
    return presenter;
}

// Stands for a whole row, in keeping with the grid's selection unit. Mapping between models uses
// column 0 instead, and the result is brought back to this form.
kelm::ModelIndex rowIndex(int row)
{
    return kelm::ModelIndex(row, kelm::ModelIndex::AllColumns);
}

} // namespace

ChannelListPanel::ShowInCanTab ChannelListPanel::setShowInCanTabHook(ShowInCanTab hook)
{
    return std::exchange(showInCanTabHook(), std::move(hook));
}

ChannelListPanel::MenuPresenter ChannelListPanel::setMenuPresenter(MenuPresenter presenter)
{
    return std::exchange(menuPresenter(), std::move(presenter));
}

ChannelListPanel::ChannelListPanel(wxWindow* parent, ChannelFilterFlags filter)
    : Panel(parent), m_filter(channeleditors::listFilter(filter))
{
    build();
}

ChannelListPanel::~ChannelListPanel()
{
    // Nothing is announced while the panel goes: the grid lets its selection go below.
    selectionChanged.disconnectAll();
    filterModelChanged.disconnectAll();
    // The grid's own signals are cut before its model is taken away, since that can change the
    // selection and would call handlers of a panel being destroyed.
    m_grid->selectionChanged.disconnectReceiver(this);
    m_grid->rootSelectionChanged.disconnectReceiver(this);
    m_sort.changed.disconnectReceiver(this);
    // The grid is a child window and outlives the proxies, which are members.
    m_find.attach(nullptr);
    m_grid->setModel(nullptr);
    m_sort.setSourceModel(nullptr);
    m_hide.setSourceModel(nullptr);
}

void ChannelListPanel::build()
{
    m_hide.setEnabled(false);
    // Answers true for a row to hide. The row number is one of m_hide's direct source, which may
    // be the extra proxy, so it is mapped to the filter model before the channel is looked up.
    // With patterns set, a name that matches none of them is hidden. A row that does not map
    // becomes -1 and yields no channel.
    m_hide.setFilter([this](kelm::Model* source, int row) {
        if (m_patterns.empty() || source == nullptr || m_filterModel == nullptr)
            return false;
        const kelm::ModelIndex inModel =
            source->mapToModel(source->index(row, 0, kelm::ModelIndex::invalid()), m_filterModel);
        const kelm::GuardedPtr<Channel> channel = channelOfRow(inModel.isValid() ? inModel.row() : -1);
        // A row whose channel has gone stays shown.
        return channel && !channeleditors::matchesAnyPattern(channel->name(), m_patterns);
    });

    m_searchIcon = new gui::ImageWidget(this, gui::findIcon("search.png"));
    m_search = new gui::TextEdit(this, kelm::String());
    m_clear = new gui::Button(this, gui::findIcon("close.png"), kelm::String());

    m_grid = new gui::ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    m_grid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    m_grid->setSelectionMode(kelm::gui::SelectionMode::Extended);
    m_sort.setSourceModel(&m_hide);
    m_grid->setModel(&m_sort);
    m_grid->setMinColWidth(static_cast<float>(gui::dpiScale(this, MinimumColumnWidth)));

    m_bottom = new gui::Panel(this);
    m_showPredefined = new gui::CheckBox(m_bottom, kelm::translate(L"Show Predefined"));
    m_add = new gui::Button(m_bottom, gui::findIcon("plus.png"), kelm::String());
    m_remove = new gui::Button(m_bottom, gui::findIcon("delete.png"), kelm::String());

    m_empty = new gui::IconLabel(m_grid, gui::findIcon("info.png"), kelm::translate(L"No Channels"));
    m_empty->SetBackgroundColour(gui::systemColour(WindowColour));
    m_empty->SetForegroundColour(gui::systemColour(WindowTextColour));
    // Centred in the grid: the grid lays its own parts out, so the label follows its size.
    m_grid->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        placeEmptyLabel();
        // Passes the event on; without this it would not reach the grid's own size handling.
        event.Skip();
    });

    const int s = gui::standardPadding();
    gui::Layout::setOnWindow(m_bottom, gui::LayoutBox(wxHORIZONTAL, 0)
                                           .addUncentred(m_showPredefined, 1, wxEXPAND | wxALL, s)
                                           .addUncentred(m_add, 0, wxEXPAND)
                                           .addUncentred(m_remove, 0, wxEXPAND));
    gui::Layout::setOnWindow(this, s,
                             gui::LayoutBox(wxVERTICAL, s)
                                 .add(gui::LayoutBox(wxHORIZONTAL, s)
                                          .add(m_searchIcon, 0, wxALIGN_CENTRE_VERTICAL)
                                          .add(m_search, 1, wxALIGN_CENTRE_VERTICAL)
                                          .add(m_clear, 0, wxALIGN_CENTRE_VERTICAL),
                                      0, wxEXPAND)
                                 .addUncentred(m_grid, 1, wxEXPAND)
                                 .addUncentred(m_bottom, 0, wxEXPAND));

    if (const auto adapter = gui::createGridHeaderPanel(*m_grid))
        m_header = adapter->setSortProxy(m_sort);
    if (m_header != nullptr)
        m_header->setSortIndicator(0, kelm::ModelSortMode::Ascending);
    m_find.attach(m_grid);

    const auto& ids = app::helpIds().ChannelList;
    gui::AssignHelpId(*ids.searchIcon, m_searchIcon);
    gui::AssignHelpId(*ids.search, m_search);
    gui::AssignHelpId(*ids.clearSearch, m_clear);
    gui::AssignHelpId(*ids.grid, m_grid);
    gui::AssignHelpId(*ids.showPredefined, m_showPredefined);
    gui::AssignHelpId(*ids.addButton, m_add);
    gui::AssignHelpId(*ids.removeButton, m_remove);
    if (m_header != nullptr)
        gui::AssignHelpId(*ids.gridHeader, m_header);

    m_showPredefined->toggled.connect(this, [this](bool) { rebuild(); });
    m_add->clicked.connect(this, [this] { guarded([this] { addChannel(); }); });
    m_remove->clicked.connect(this, [this] { guarded([this] { removeChannels(); }); });
    updateControls();
    m_deferredRefresh.connect(this, [this] { m_grid->ensureSelectionVisible(m_grid->selection()); });
    m_grid->selectionChanged.connect(this, &ChannelListPanel::onSelectionChanged);
    // A change that names no indexes is handled like a new selection, since the selected grid rows
    // may now stand for other rows of the filter model.
    m_sort.changed.connect(this, [this](const kelm::ModelSelection& changed, const kelm::Model*) {
        if (changed.isEmpty())
            onSelectionChanged(m_grid->selection());
    });
    m_grid->rootSelectionChanged.connect(this, [this](const kelm::ModelSelection&) { updateControls(); });
    m_grid->contextMenuRequested.connect(this, &ChannelListPanel::onGridContextMenu);
    m_search->textChanged.connect(this, [this](const kelm::String& text) { setSearchText(text); });
    m_clear->clicked.connect(this, [this] { clearSearch(); });
    // After an edit or a sort has settled, the first selected row is brought into view.
    m_grid->editorClosing.connect(this, [this](wxWindow*, kelm::CloseEditorAction, bool&, bool&) {
        kelm::postSignal(m_deferredRefresh);
    });
    if (m_header != nullptr)
        m_header->sortModeChanged.connect(this, [this](int, kelm::ModelSortMode) { kelm::postSignal(m_deferredRefresh); });
}

void ChannelListPanel::setSetup(std::shared_ptr<Setup> setup)
{
    m_setup = std::move(setup);
    // The setup's display decides which kind the Add button makes, overwriting an earlier value;
    // with a null setup the last kind stays.
    if (m_setup)
        newChannelKind = static_cast<int>(m_setup->displayDefinition().newChannelCategory);
    rebuild();
}

// Used for a new setup and for the predefined box alike. The selection is remembered as channels,
// not rows, because the same channel can sit at row 5 of one filter model and row 2 of the next;
// channels the new model does not list drop out.
void ChannelListPanel::rebuild()
{
    std::vector<kelm::GuardedPtr<Channel>> remembered;
    if (m_setup) {
        if (m_filterModel != nullptr)
            remembered = selectedChannels();
        const ChannelFilterFlags filter = channeleditors::effectiveListFilter(m_filter, m_showPredefined->GetValue());
        m_filterModel = m_setup->channelFilterModel(filter).get();
        // With an extra proxy in place m_hide already reads from it, so only the proxy's source is
        // exchanged.
        if (m_extraProxy != nullptr)
            m_extraProxy->setSourceModel(m_filterModel);
        else
            m_hide.setSourceModel(m_filterModel);
        m_grid->setEditorFactory(m_cellEditorProvider != nullptr ? m_cellEditorProvider
                                 : m_filterModel != nullptr     ? m_filterModel->editorFactory()
                                                                : nullptr);
        if (m_cellRenderer)
            m_grid->setCellRenderer(m_cellRenderer);
    } else {
        m_grid->setEditorFactory(nullptr);
        m_filterModel = nullptr;
        // If m_hide reads from the extra proxy, that link is kept and only the proxy is emptied,
        // so the next setup finds the chain whole.
        if (m_extraProxy == nullptr || m_hide.sourceModel(kelm::ModelIndex::invalid()) != m_extraProxy)
            m_hide.setSourceModel(nullptr);
        if (m_extraProxy != nullptr)
            m_extraProxy->setSourceModel(nullptr);
    }
    refilter();
    // A listener may destroy the panel; the guarded pointer then turns null and no member is
    // touched again.
    const kelm::GuardedPtr<Panel> self(this);
    filterModelChanged.emit(kelm::RefCountedGuardedPtr<ChannelFilterModel>(m_filterModel));
    if (!self)
        return;
    if (m_filterModel != nullptr) {
        kelm::ModelSelection rows;
        for (const kelm::GuardedPtr<Channel>& channel : remembered) {
            const kelm::ModelIndex found = m_filterModel->indexOf(channel);
            if (found.isValid())
                rows.add(rowIndex(found.row()));
        }
        selectFilterRows(rows);
    }
    updateControls();
}

void ChannelListPanel::refilter()
{
    m_hide.setEnabled(!m_patterns.empty());
}

void ChannelListPanel::setSearchText(const kelm::String& text)
{
    m_patterns = channeleditors::searchPatterns(text);
    refilter();
}

void ChannelListPanel::clearSearch()
{
    m_search->setValue(kelm::String());
    m_patterns.clear();
    refilter();
}

void ChannelListPanel::updateControls()
{
    const bool hasModel = m_filterModel != nullptr;
    m_add->Enable(hasModel);
    m_remove->Enable(hasModel && !m_grid->selection().isEmpty());
    // The label follows the list's channels, not what the search leaves visible.
    const bool empty = !hasModel || m_filterModel->rowCount() == 0;
    if (m_empty->IsShown() != empty) {
        m_empty->Show(empty);
        placeEmptyLabel();
    }
}

// The label is sized to its content first, then centred: a 120 by 20 label in a 400 by 300 grid
// goes to (140, 140). When it is larger than the grid the offset would be negative, and max pins
// it to the left or top edge.
void ChannelListPanel::placeEmptyLabel()
{
    m_empty->SetSize(m_empty->GetBestSize());
    m_empty->Layout();
    const wxSize area = m_grid->GetClientSize();
    const wxSize size = m_empty->GetSize();
    m_empty->Move(std::max(0, (area.x - size.x) / 2), std::max(0, (area.y - size.y) / 2));
}

void ChannelListPanel::setEmptyText(const kelm::String& text)
{
    m_empty->label()->SetLabel(text);
    m_empty->Layout();
    placeEmptyLabel();
}

// The grid's argument is ignored because it counts rows after searching and sorting; listeners get
// filter-model rows. Emitting comes last, so no member is used after the listeners have run.
void ChannelListPanel::onSelectionChanged(const kelm::ModelSelection& /*selection*/)
{
    updateControls();
    const kelm::ModelSelection rows = selectionInFilterModel();
    selectionChanged.emit(rows);
}

// Each selected grid row goes back through m_sort and the proxies under it: if the first grid row
// shows row 7 of the filter model, 0 becomes 7. A row with no counterpart there is left out, so
// the result can be smaller than the grid's selection.
kelm::ModelSelection ChannelListPanel::selectionInFilterModel() const
{
    kelm::ModelSelection rows;
    if (m_filterModel == nullptr)
        return rows;
    for (const kelm::ModelIndex& index : m_grid->selection()) {
        const kelm::ModelIndex inModel = m_sort.mapToModel(kelm::ModelIndex(index.row(), 0), m_filterModel);
        if (inModel.isValid())
            rows.add(rowIndex(inModel.row()));
    }
    return rows;
}

// The reverse way. A row the search hides has no place in the grid and is dropped; when none
// remain, or no model is set, the grid's selection is still replaced, by an empty one. Otherwise
// the first entry is scrolled into view.
void ChannelListPanel::selectFilterRows(const kelm::ModelSelection& rows)
{
    kelm::ModelSelection shown;
    if (m_filterModel != nullptr) {
        for (const kelm::ModelIndex& index : rows) {
            const kelm::ModelIndex inGrid = m_sort.mapFromModel(m_filterModel, kelm::ModelIndex(index.row(), 0));
            if (inGrid.isValid())
                shown.add(rowIndex(inGrid.row()));
        }
    }
    m_grid->setSelection(shown);
    if (!shown.isEmpty())
        m_grid->ensureIndexVisible(shown.at(0));
}

// Expects a row of the filter model, not of the grid. A negative row or a missing model gives an
// empty pointer; only the lower bound is tested here.
kelm::GuardedPtr<Channel> ChannelListPanel::channelOfRow(int row) const
{
    if (m_filterModel == nullptr || row < 0)
        return {};
    return kelm::GuardedPtr<Channel>(m_filterModel->channelAt(row));
}

// True means the filter model lists the item's channel. While a search hides that row the answer
// is the same, though nothing ends up selected.
bool ChannelListPanel::showSetupItem(const kelm::RCPtr<SetupItem>& item)
{
    if (m_filterModel == nullptr)
        return false;
    const kelm::GuardedPtr<UnifiedChannel> channel = m_filterModel->unifiedChannelOfItem(item);
    const kelm::ModelIndex found = channel ? m_filterModel->indexOf(kelm::GuardedPtr<Channel>(channel))
                                           : kelm::ModelIndex::invalid();
    if (found.isInvalid())
        return false;
    selectFilterRows(kelm::ModelSelection(rowIndex(found.row())));
    return true;
}

kelm::GuardedPtr<Channel> ChannelListPanel::currentChannel() const
{
    const kelm::ModelSelection rows = selectionInFilterModel();
    return rows.size() == 1 ? channelOfRow(rows.at(0).row()) : kelm::GuardedPtr<Channel>();
}

std::vector<kelm::GuardedPtr<Channel>> ChannelListPanel::selectedChannels() const
{
    std::vector<kelm::GuardedPtr<Channel>> channels;
    for (const kelm::ModelIndex& index : selectionInFilterModel()) {
        if (kelm::GuardedPtr<Channel> channel = channelOfRow(index.row()))
            channels.push_back(std::move(channel));
    }
    return channels;
}

void ChannelListPanel::selectChannels(const std::vector<kelm::GuardedPtr<Channel>>& channels)
{
    if (m_filterModel == nullptr)
        return;
    kelm::ModelSelection rows;
    for (const kelm::GuardedPtr<Channel>& channel : channels) {
        const kelm::ModelIndex found = m_filterModel->indexOf(channel);
        if (found.isValid())
            rows.add(rowIndex(found.row()));
    }
    selectFilterRows(rows);
}

void ChannelListPanel::setExtraProxy(kelm::ModelProxy* proxy)
{
    if (proxy != nullptr) {
        m_extraProxy = proxy;
        // The proxy gets its source before m_hide switches to it, so its rows are there at once.
        // Without a filter model it waits for rebuild to supply one.
        if (m_filterModel != nullptr)
            proxy->setSourceModel(m_filterModel);
        m_hide.setSourceModel(proxy);
        return;
    }
    if (m_extraProxy != nullptr && m_hide.sourceModel(kelm::ModelIndex::invalid()) == m_extraProxy)
        m_hide.setSourceModel(m_filterModel);
    m_extraProxy = nullptr;
}

// Takes effect at the next rebuild with a setup, which hands it to the grid, so it belongs before
// setSetup. Null brings back the filter model's factory.
void ChannelListPanel::setCellEditorProvider(gui::ModelEditorFactory* provider)
{
    m_cellEditorProvider = provider;
}

// Also applied by rebuild. A null renderer is not passed on, so the grid then keeps the one it
// has.
void ChannelListPanel::setCellRenderer(const gui::GridCellRendererPtr& renderer)
{
    m_cellRenderer = renderer;
}

void ChannelListPanel::setColumnWidths(const std::vector<float>& widths)
{
    setColumnWidths(widths.data(), widths.size());
}

void ChannelListPanel::setColumnWidths(const float* widths, std::size_t count)
{
    m_grid->setRelativeColWidths(widths, count);
}

// Only the box disappears: its value still counts in rebuild. The bottom row is laid out anew to
// close the gap.
void ChannelListPanel::hidePredefinedToggle()
{
    m_showPredefined->Hide();
    m_bottom->Layout();
}

// Shows a failed edit's message instead of letting the exception escape into the toolkit's event
// handling. Whatever the edit did before throwing stays done.
void ChannelListPanel::guarded(const std::function<void()>& edit)
{
    try {
        edit();
    } catch (const kelm::Exception& error) {
        gui::msgbox::showErrorBox(error.message(), this);
    } catch (const std::exception& error) {
        gui::msgbox::showErrorBox(kelm::String::fromUtf8(error.what()), this);
    }
}

void ChannelListPanel::addChannel()
{
    if (m_filterModel == nullptr)
        return;
    const kelm::ModelIndex added = m_filterModel->addChannelIndex(newChannelKind);
    // A channel the filter does not admit is made but not listed: nothing is selected then.
    selectFilterRows(added.isValid() ? kelm::ModelSelection(rowIndex(added.row())) : kelm::ModelSelection());
}

void ChannelListPanel::removeChannels()
{
    if (m_filterModel == nullptr)
        return;
    const kelm::ModelSelection& selection = m_grid->selection();
    // The topmost selected grid row is noted before anything is removed, as the selection may not
    // survive; with rows 4, 2 and 3 selected that is 2.
    std::optional<int> noted;
    if (!selection.isEmpty()) {
        const std::vector<int> rows = selection.sortedRows();
        noted = rows.front();
    }
    // Translated now, because removal shifts the rows the mapping refers to.
    const kelm::ModelSelection rows = selectionInFilterModel();
    // An open cell editor is cancelled first: its row may be about to vanish, and its pending text
    // is not wanted.
    m_grid->closeEditor(kelm::CloseEditorAction::Cancel);
    m_filterModel->removeRows(rows);
    const int count = m_filterModel->rowCount();
    if (count == 0) {
        m_grid->clearSelection();
        return;
    }
    const std::optional<int> next = channeleditors::rowAfterRemoval(noted, count);
    m_grid->setSelection(next ? kelm::ModelSelection(rowIndex(*next)) : kelm::ModelSelection());
}

// Each name ends in a line feed, the last one too. When the clipboard cannot be opened, its
// content stays as it was. After SetData the clipboard owns the data object, hence no delete here.
void ChannelListPanel::copyNames()
{
    kelm::String text;
    for (const kelm::ModelIndex& index : selectionInFilterModel()) {
        if (const kelm::GuardedPtr<Channel> channel = channelOfRow(index.row()))
            text += channel->name() + L"\n";
    }
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    }
}

std::unique_ptr<gui::MenuPopup> ChannelListPanel::makeContextMenu(const kelm::ModelIndex& row)
{
    auto menu = std::make_unique<gui::MenuPopup>();
    // The entry keeps a guarded pointer, since the menu is handed to the caller and could outlive
    // the panel.
    const kelm::GuardedPtr<ChannelListPanel> self(this);
    menu->append(kelm::translate(L"Copy Names"), [self] {
        if (ChannelListPanel* panel = self.get())
            panel->copyNames();
    });
    const kelm::GuardedPtr<Channel> channel = channelOfRow(row.isValid() ? row.row() : -1);
    if (channel && channel->kindFlags().has(ChannelFilterFlag::CanSource)) {
        // A CAN source without a main part has no item to show.
        const kelm::GuardedPtr<SetupChannel> main = channel->mainChannel();
        const kelm::RCPtr<SetupItem> item = main ? main->item() : kelm::RCPtr<SetupItem>();
        menu->appendSeparator();
        // The hook is looked up on the click, not when the menu is built; without a hook or an
        // item the entry does nothing. The item is captured by its counted pointer, so it lasts as
        // long as the entry.
        menu->append(kelm::translate(L"Show in CAN tab"), [item] {
            if (item && showInCanTabHook())
                showInCanTabHook()(item);
        });
    }
    return menu;
}

// The menu lives only until this method returns, so a presenter must not keep it. PopupMenu fits
// that, as it returns after the menu has closed.
void ChannelListPanel::onGridContextMenu(const kelm::ModelIndex& row)
{
    const std::unique_ptr<gui::MenuPopup> menu = makeContextMenu(row);
    if (const MenuPresenter& presenter = menuPresenter())
        presenter(*this, *menu);
    else
        PopupMenu(menu.get());
}
