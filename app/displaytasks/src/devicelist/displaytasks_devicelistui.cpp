/*
 * Puts the list together from a model-driven grid, an error line, a refresh button and a busy
 * indicator, and keeps them in step with the device model. Searches start from the constructor and
 * the button through the model, and from the animation timer through the discovery service. The
 * model answers with updatingChanged, which leads to onUpdatingChanged and from there to the error
 * line and the selection. Owners listen to selectionChanged and activated, then fetch the display
 * with selectedDevice.
 */
#include "devicelist/displaytasks_devicelistui.h"

#include "devicelist/displaytasks_devicerowpainter.h"

#include "helpids_tables.h"

#include "discovery/display_ethernetdiscoveryservice.h"

#include "core/kelm_guardedobject.h"
#include "gui/app/kelm_gui_wx_animtimer.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/buttons/kelm_gui_wx_throbber.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/grid/kelm_gui_gridgeometry.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/layout/kelm_gui_wx_layout.h"
#include "system/kelm_clock.h"

#include <wx/toplevel.h>

namespace displaytasks {

namespace gui = kelm::gui::wx;

namespace {

// wxVSCROLL | wxHSCROLL | wxBORDER_THEME.
constexpr long ListStyle = static_cast<long>(0xD0000000UL);
constexpr std::uint32_t DiscoveryIntervalMs = 2000;

std::uint32_t nowMs()
{
    return kelm::systemClockSource().timerMilliseconds();
}

} // namespace

DeviceListUI::DeviceListUI(wxWindow* parent, Display::DeviceModel& model)
    : Panel(parent), m_model(&model), m_lastRequestMs(nowMs())
{
    // Comes before the model is asked for its shared renderer and row height below, as both
    // concern rows drawn by this painter.
    installDeviceRowPainter();

    m_errorLine = new gui::IconLabel(this, gui::findIcon("warning.png"), L" ");   // the panel's child
    m_errorLine->Hide();

    m_list = new gui::ModelGridAuto(this, ListStyle);   // the panel's child
    m_list->setSelectionUnit(kelm::gui::SelectionUnit::Rows);
    m_list->setSelectionMode(kelm::gui::SelectionMode::Single);
    m_list->setModel(m_model);
    // One renderer for every list of the model: it draws whole rows through the painter.
    if (const kelm::ModelCellRendererPtr renderer = m_model->sharedRenderer())
        m_list->setCellRenderer(gui::GridCellRendererPtr(&renderer->gridRenderer()));
    m_list->setRowHeight(static_cast<float>(m_model->rowHeightFor(*m_list)));

    m_refresh = new gui::Button(this, gui::findIcon("refresh.png"), kelm::translate(L"Refresh"));   // the panel's child
    m_busy = new gui::Throbber(this);   // the panel's child
    // Nine tenths of the button's height in whole pixels, so a 30-pixel button gets a 27-pixel
    // indicator and the indicator does not stretch the row.
    m_busy->setSquareSize(m_refresh->GetBestSize().GetHeight() * 90 / 100);

    const int padding = gui::standardPadding();
    gui::Layout::setOnWindow(this, 0,
                             gui::LayoutBox(wxVERTICAL, padding)
                                 .addUncentred(m_errorLine, 0, wxEXPAND)
                                 .addUncentred(m_list, 1, wxEXPAND)
                                 .add(gui::LayoutBox(wxHORIZONTAL, padding).add(m_refresh).add(m_busy), 0, 0));

    const auto& ids = app::helpIds().DeviceList;
    gui::AssignHelpId(*ids.error, m_errorLine);
    gui::AssignHelpId(*ids.list, m_list);
    gui::AssignHelpId(*ids.refresh, m_refresh);

    m_refresh->clicked.connect(this, [this] { m_model->requestDeviceListUpdate(); });
    m_model->updatingChanged.connect(this, [this](bool) { onUpdatingChanged(); });
    m_list->rootSelectionChanged.connect(this, [this](const kelm::ModelSelection&) { selectionChanged.emit(); });
    m_list->rootActivated.connect(this, [this](const kelm::ModelIndex&) { activated.emit(); });

    // The model is passed in and may already hold a result or be searching, so its present state
    // is shown once by hand. The signals are connected before the request, so a change it causes
    // is not missed.
    onUpdatingChanged();
    m_model->requestDeviceListUpdate();

    m_timer = gui::AnimTimer::shared();
    m_tickConnection = m_timer->tick.connect(this, &DeviceListUI::onAnimTick);
}

DeviceListUI::~DeviceListUI()
{
    // Ticks stop first, so none can reach the panel while it is being taken down.
    m_tickConnection.disconnect();
    // The list is a child and goes after this body; the model may outlive it.
    m_list->setModel(nullptr);
}

void DeviceListUI::onUpdatingChanged()
{
    // Runs at the start and at the end of a search. The error line is left alone while searching,
    // so the last result stays readable until the new one is there.
    m_busy->setRunning(m_model->isUpdating());
    if (!m_model->isUpdating())
        updateErrorText();
    updateSelection();
}

void DeviceListUI::updateErrorText()
{
    const Display::Error& error = m_model->lastError();
    if (error.code != Display::Error::Succeeded) {
        m_errorLine->label()->SetLabel(error.message.empty() ? Display::Error::standardText(error.code) : error.message);
        m_errorLine->Show();
    } else {
        m_errorLine->label()->SetLabel(L" ");
        m_errorLine->Hide();
    }
    // Showing or hiding the error line changes the space this panel needs, so each parent is laid
    // out too. The walk ends at the top-level window: a dialog's own parent frame is not touched.
    for (wxWindow* window = this; window != nullptr; window = window->GetParent()) {
        window->Layout();
        if (window->IsTopLevel())
            break;
    }
}

void DeviceListUI::updateSelection()
{
    // Rows can vanish or lose their display between searches. With row 3 selected and two rows
    // left, nothing is kept and the first connected display is taken instead; if there is none
    // either, the selection becomes empty.
    kelm::ModelSelection kept;
    for (const kelm::ModelIndex& index : m_list->rootSelection()) {
        if (m_model->isValidRow(index.row()) && m_model->rowAt(index.row())->isConnected())
            kept.select(index);
    }
    if (kept.isEmpty())
        kept = m_model->firstConnectedSelection();
    m_list->setRootSelection(kept);
}

void DeviceListUI::onAnimTick()
{
    if (!IsShownOnScreen())
        return;
    // A hidden panel returns before the time is stored, so after a long time hidden the first tick
    // on screen can refresh at once.
    const std::uint32_t now = nowMs();
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFF00 to
    // 0x00000800 gives 0x900, or 2304 ms, and a refresh. Exactly 2000 ms still waits.
    if (now - m_lastRequestMs <= DiscoveryIntervalMs)
        return;
    m_lastRequestMs = now;
    kelm::EthernetDiscoveryService::instance().refresh();
}

Display::DriverFactoryPtr DeviceListUI::selectedDevice() const
{
    const kelm::ModelSelection& selection = m_list->rootSelection();
    if (selection.isEmpty())
        return nullptr;
    // The row number is checked against the model before use, since the selection may be older
    // than the model's rows.
    const int row = selection.at(0).row();
    return m_model->isValidRow(row) ? m_model->rowAt(row) : nullptr;
}

bool DeviceListUI::hasSelection() const
{
    return selectedDevice() != nullptr;
}

} // namespace displaytasks
