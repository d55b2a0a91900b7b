/*
 * Lets the user pick channels from a grid fed by a chain of models: the list of the filter model's
 * channels, a sort proxy over it and a hide proxy over that. A grid row means nothing to the list
 * until it is mapped through both proxies; setting the selection and reading it cross that chain
 * in opposite directions. The constructor builds chain and controls, then applies the flags and
 * the stored settings. OK, Cancel and the close box store the settings before the dialog ends,
 * while row activation and a finished add end it directly.
 */
#include "lists/channeleditors_channelselectiondialog.h"

#include "rules/channeleditors_channellistrules.h"
#include "rules/channeleditors_dialogplacement.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_setup.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_settings.h"
#include "gui/grid/kelm_gui_gridinput.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_geometrysetting.h"
#include "gui/header/kelm_gui_wx_headerview.h"
#include "gui/grid/kelm_gui_wx_headerviewgridadapter.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_modelselection.h"
#include "xml/kelm_settingsstore.h"

#include <wx/display.h>
#include <wx/sizer.h>

#include <exception>
#include <utility>

namespace gui = kelm::gui::wx;

namespace {

constexpr const wchar_t* WindowName = L"ChannelSelectionDialog";
// In pixels at 96 DPI.
constexpr int GridMinimumSide = 240;
constexpr int InitialWidth = 300;
constexpr int InitialHeight = 420;

// A function-local static is constructed on the first call, so a hook can be installed even while
// other globals are still being initialized.
ChannelSelectionDialog::AddChannelHook& addChannelHook()
{
    static ChannelSelectionDialog::AddChannelHook hook;
    return hook;
}

// Null when no application object exists; saving and restoring then do nothing.
kelm::ISettings* userSettings()
{
    gui::App* app = gui::App::instance();
    return app != nullptr ? &app->userSettings() : nullptr;
}

} // namespace

ChannelSelectionDialog::AddChannelHook ChannelSelectionDialog::setAddChannelHook(AddChannelHook hook)
{
    return std::exchange(addChannelHook(), std::move(hook));
}

// build comes before everything that uses the grid or the OK button. restoreSettings comes last
// because the stored geometry and sort order must win over the default size, the centring and the
// ascending indicator set earlier.
ChannelSelectionDialog::ChannelSelectionDialog(wxWindow* parent, const kelm::RefCountedGuardedPtr<ChannelFilterModel>& model,
                                               int flags)
    : Dialog(parent, kelm::translate(L"Channel Selection"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, WindowName),
      m_model(model),
      m_flags(flags)
{
    m_list.setNoneRow((flags & NoneRow) != 0);
    m_list.emitReset();
    m_list.setSource(m_model.get());
    build();

    SetSize(gui::dpiScaleSize(this, wxSize(InitialWidth, InitialHeight)));
    m_grid->selectionChanged.connect(this, [this](const kelm::ModelSelection& selection) {
        m_ok->Enable(!selection.isEmpty());
    });
    m_grid->activated.connect(this, &ChannelSelectionDialog::onRowActivated);
    Bind(wxEVT_BUTTON, &ChannelSelectionDialog::onEndButton, this, OkId);
    Bind(wxEVT_BUTTON, &ChannelSelectionDialog::onEndButton, this, CancelId);

    // On the display that shows the main window.
    wxWindow* main = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    // GetTopWindow can return this dialog itself when the application has no other top-level
    // window. That case falls back to display 0, as does a main window on no display.
    int display = main != nullptr && main != this ? wxDisplay::GetFromWindow(main) : wxNOT_FOUND;
    if (display == wxNOT_FOUND)
        display = 0;
    // With no display at all the test is 0 < 0, so no wxDisplay is made for an index that does not
    // exist.
    if (static_cast<unsigned>(display) < wxDisplay::GetCount()) {
        const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
        SetPosition(gui::centreOverPosition(GetSize(), area, area));
    }

    // Replaces the extended mode build gave the grid, so without the flag only one row can be
    // selected.
    setMultipleSelection((flags & MultipleSelection) != 0);
    restoreSettings();
}

ChannelSelectionDialog::~ChannelSelectionDialog()
{
    // The grid is a child window and outlives the models, which are members.
    m_find.attach(nullptr);
    // Taken apart from the view inwards, so that nothing still reads from a proxy whose own source
    // has gone.
    m_grid->setModel(nullptr);
    m_hide.setSourceModel(nullptr);
    m_sort.setSourceModel(nullptr);
}

void ChannelSelectionDialog::build()
{
    m_grid = new gui::ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    m_sort.setSortPolicy(&m_list.sortPolicy());
    m_sort.setSourceModel(&m_list);
    // The filter stays off until setExcludedChannel gets a live channel.
    m_hide.setEnabled(false);
    // True hides the row. The row number is the sort proxy's, so it is mapped to the list first:
    // if sorting puts list row 5 on top, source row 0 is checked against the channel at list row
    // 5.
    m_hide.setFilter([this](kelm::Model* source, int row) {
        const Channel* excluded = m_excluded.get();
        if (excluded == nullptr || !m_model || source == nullptr)
            return false;
        const kelm::ModelIndex inList = source->mapToModel(source->index(row, 0, kelm::ModelIndex::invalid()), &m_list);
        const Channel* shown = m_list.channelAt(inList.row()).get();
        // The list holds unified channels while the excluded one may be only a part of one, so its
        // unified channel is compared too.
        return shown != nullptr && (shown == excluded || shown == excluded->unifiedChannel().get());
    });
    m_hide.setSourceModel(&m_sort);
    m_grid->setModel(&m_hide);
    m_grid->SetMinSize(gui::dpiScaleSize(this, wxSize(GridMinimumSide, GridMinimumSide)));
    m_grid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    m_grid->setSelectionMode(kelm::gui::SelectionMode::Extended);

    // Without an adapter m_header stays null, which is why the code below and restoreSettings test
    // it.
    if (const auto adapter = gui::createGridHeaderPanel(*m_grid))
        m_header = adapter->setSortProxy(m_sort);
    m_find.attach(m_grid);
    if (m_header != nullptr)
        m_header->setSortIndicator(0, kelm::ModelSortMode::Ascending);

    // Decided once: m_add stays null for the dialog's whole life if the filter has no addable type
    // at this point.
    if (canAdd() != 0) {
        m_add = new gui::Button(this, gui::findIcon("plus.png"), kelm::translate(L"&Add..."));
        m_add->clicked.connect(this, [this] {
            // addChannel throws when the setup has gone; caught here, that becomes a message and
            // the dialog stays open.
            try {
                addChannel();
            } catch (const std::exception& error) {
                gui::msgbox::showErrorBox(kelm::String::fromUtf8(error.what()), this);
            }
        });
    }
    m_ok = gui::createOkButton(this);
    m_cancel = gui::createCancelButton(this);
    // Matches the empty selection at the start; the selectionChanged handler takes over from
    // there.
    m_ok->Enable(false);

    const int s = gui::standardPadding();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddSpacer(s);
    if (m_add != nullptr)
        buttons->Add(m_add, 0, wxALIGN_CENTRE_VERTICAL);
    buttons->AddStretchSpacer();
    buttons->AddSpacer(s);
    buttons->Add(m_ok, 0, wxALIGN_CENTRE_VERTICAL);
    buttons->AddSpacer(s);
    buttons->Add(m_cancel, 0, wxALIGN_CENTRE_VERTICAL);
    buttons->AddSpacer(s);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(s);
    sizer->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, s);
    sizer->AddSpacer(s);
    sizer->Add(buttons, 0, wxEXPAND);
    sizer->AddSpacer(s);
    SetSizer(sizer);
}

void ChannelSelectionDialog::setExcludedChannel(const kelm::GuardedPtr<Channel>& channel)
{
    m_excluded = channel;
    m_hide.setEnabled(static_cast<bool>(m_excluded));
}

// The list is searched for the unified channel, so passing one part of a unified channel selects
// the row of the whole.
void ChannelSelectionDialog::selectChannel(const kelm::GuardedPtr<Channel>& channel)
{
    Channel* live = channel.get();
    const std::optional<int> row =
        live != nullptr ? m_list.rowOf(kelm::GuardedPtr<Channel>(live->unifiedChannel())) : std::nullopt;
    // Goes from list row to grid row: if list row 4 is sorted to the second place and nothing
    // above it is hidden, grid row 1 is selected.
    const kelm::ModelIndex shown =
        row ? m_hide.mapFromModel(&m_list, kelm::ModelIndex(*row, 0)) : kelm::ModelIndex::invalid();
    if (shown.isInvalid()) {
        m_grid->clearSelection();
        return;
    }
    const kelm::ModelIndex whole(shown.row(), kelm::ModelIndex::AllColumns);
    m_grid->setSelection(kelm::ModelSelection(whole));
    m_grid->ensureIndexVisible(whole);
}

// Column 0 replaces the index's own column, which may be AllColumns, as selectChannel sets it, and
// so no single cell to map.
kelm::GuardedPtr<UnifiedChannel> ChannelSelectionDialog::channelOfGridIndex(const kelm::ModelIndex& index) const
{
    const kelm::ModelIndex inList = m_hide.mapToModel(kelm::ModelIndex(index.row(), 0), &m_list);
    if (inList.isInvalid() || m_list.isNoneRow(inList))
        return {};
    return m_list.channelAt(inList.row());
}

kelm::GuardedPtr<Channel> ChannelSelectionDialog::selectedChannel() const
{
    const kelm::ModelSelection& selection = m_grid->selection();
    if (selection.isEmpty())
        return {};
    return kelm::GuardedPtr<Channel>(channelOfGridIndex(selection.at(0)));
}

std::vector<kelm::GuardedPtr<Channel>> ChannelSelectionDialog::selectedChannels() const
{
    std::vector<kelm::GuardedPtr<Channel>> channels;
    for (const kelm::ModelIndex& index : m_grid->selection()) {
        // The test drops the none row and also a channel that no longer exists, so the result can
        // be shorter than the selection.
        if (const kelm::GuardedPtr<UnifiedChannel> channel = channelOfGridIndex(index))
            channels.emplace_back(channel);
    }
    return channels;
}

// Keeps m_flags and the grid's mode in step. Turning it off with flags 0x3 leaves 0x1, so the none
// row flag survives.
void ChannelSelectionDialog::setMultipleSelection(bool multiple)
{
    if (multiple)
        m_flags |= MultipleSelection;
    else
        m_flags &= ~MultipleSelection;
    m_grid->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    m_grid->setSelectionMode(multiple ? kelm::gui::SelectionMode::Extended : kelm::gui::SelectionMode::Single);
}

// Uses the current size, so a caller that also resizes the dialog must do that first.
void ChannelSelectionDialog::centreOn(const wxPoint& screenPoint)
{
    std::vector<channeleditors::DisplayArea> displays;
    for (unsigned index = 0; index < wxDisplay::GetCount(); ++index) {
        const wxDisplay display(index);
        displays.push_back({display.GetGeometry(), display.GetClientArea()});
    }
    if (const std::optional<wxPoint> position = channeleditors::positionCentredOn(GetSize(), screenPoint, displays))
        SetPosition(*position);
}

// The result serves both as the yes or no for the button and as the type handed to the hook; an
// expired model gives 0.
int ChannelSelectionDialog::canAdd() const
{
    const ChannelFilterModel* model = m_model.get();
    return model != nullptr ? channeleditors::addableChannelType(model->filter()) : 0;
}

void ChannelSelectionDialog::addChannel()
{
    const ChannelFilterModel* model = m_model.get();
    UnifiedChannelModel* unified = model != nullptr ? model->unifiedModel() : nullptr;
    // The same exception shared_from_this throws for an expired setup, so callers have one case to
    // handle.
    if (unified == nullptr)
        throw std::bad_weak_ptr();
    // Holds the setup while the add-channel dialog runs; an expired one throws.
    const std::shared_ptr<Setup> setup = unified->setupModel().shared_from_this();
    const AddChannelHook& hook = addChannelHook();
    const kelm::GuardedPtr<ChannelSelectionDialog> self(this);
    const kelm::GuardedPtr<Channel> added = hook ? hook(this, setup, canAdd()) : kelm::GuardedPtr<Channel>();
    // The hook can run a dialog of its own, and this one may be destroyed meanwhile. No member may
    // be touched before this check.
    if (!self)
        return;
    // Null stands for a cancelled add and for no installed hook alike.
    if (!added) {
        endDialog(CancelId);
        return;
    }
    // Selected before the dialog ends, because selectedChannel reads the grid and not a stored
    // result.
    selectChannel(added);
    endDialog(OkId);
}

void ChannelSelectionDialog::saveSettings()
{
    kelm::ISettings* settings = userSettings();
    if (settings == nullptr)
        return;
    settings->setValue(GeometryKey, kelm::Variant(gui::geometryText(this)));
    settings->setValue(SortKey, kelm::Variant(channeleditors::sortModeText(m_sort.sortMode())));
    // Only a kelm::Settings store can be saved here; another ISettings just keeps the two values
    // set above.
    if (auto* store = dynamic_cast<kelm::Settings*>(settings)) {
        try {
            store->save();
        } catch (const kelm::Exception&) {
            // Logged where it was raised; the values stay in the store for the next save.
        }
    }
}

void ChannelSelectionDialog::restoreSettings()
{
    kelm::ISettings* settings = userSettings();
    if (settings == nullptr)
        return;
    gui::applyGeometryText(this, settings->value(GeometryKey, kelm::Variant()).toString());
    const kelm::ModelSortMode mode = channeleditors::storedSortMode(settings->value(SortKey, kelm::Variant()).toString());
    // The proxy and the header indicator get the same mode, or the arrow would show an order the
    // rows do not have.
    m_sort.setSort(0, mode);
    if (m_header != nullptr)
        m_header->setSortIndicator(0, mode);
}

// Only saves; Skip passes the event on, so that the handling that ends the dialog still runs.
void ChannelSelectionDialog::onEndButton(wxCommandEvent& event)
{
    saveSettings();
    event.Skip();
}

// Saves first, while the window still has the geometry to be stored.
void ChannelSelectionDialog::onClose(wxCloseEvent& event)
{
    saveSettings();
    Dialog::onClose(event);
}

// Reduces the selection to the activated row before accepting, so that in multiple mode rows
// selected earlier are not returned with it.
void ChannelSelectionDialog::onRowActivated(const kelm::ModelIndex& index)
{
    const kelm::ModelIndex whole(index.row(), kelm::ModelIndex::AllColumns);
    m_grid->setSelection(kelm::ModelSelection(whole));
    accept();
}
