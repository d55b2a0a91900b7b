/*
 * Shows and edits the bit rate, data bit rate and termination resistor of one CAN port of a setup.
 * Choosing a port binds its setup item and refreshes the controls from it; user changes go the
 * other way, through handlers that write to the item inside an undo scope. A guard flag keeps a
 * refresh from being taken for user input. Changes reported by the setup only mark the panel
 * stale, and the next update-UI event reads the item again.
 */
#include "ports/can_portpanel.h"

#include "ports/can_portpanelrules.h"

#include "helpids_tables.h"

#include "can/setup_canportsettings.h"
#include "catalogue/setup_displaydefinition.h"
#include "document/setup_node.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/edits/kelm_gui_wx_databoundcombobox.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_setupundoscope.h"

#include <wx/sizer.h>

#include <algorithm>
#include <utility>

namespace gui = kelm::gui::wx;
using kelm::String;

CanPortPanel::CanPortPanel(wxWindow* parent) : Panel(parent, String(L"CanPortPanel"))
{
    // Update-UI events come only to windows that ask for idle processing.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE | wxWS_EX_PROCESS_UI_UPDATES);

    const auto& ids = app::helpIds().CanPortPanel;
    m_divider = new gui::LabelDivider(this, kelm::translate(L"Port"));
    m_portLabel = new gui::Label(this, kelm::translate(L"Show"));
    m_portSelector = new gui::ComboBox(this, wxCB_READONLY);
    m_bitRateLabel = new gui::Label(this, kelm::translate(L"Bit Rate"));
    m_bitRate = new gui::DataBoundComboBox<std::uint32_t>(this);
    for (const CanRateChoice& choice : canBitRateChoices())
        m_bitRate->appendValue(kelm::translate(choice.text), choice.value);
    m_dataBitRateLabel = new gui::Label(this, kelm::translate(L"CAN-FD Data Bit Rate"));
    // Unlike the port selector this box is not read-only, since a data bit rate outside the list
    // can be typed.
    m_dataBitRate = new gui::ComboBox(this);
    for (const CanRateChoice& choice : canDataBitRateChoices())
        m_dataBitRate->appendValue(kelm::translate(choice.text), choice.value);
    // Measured after the items are added, as the width follows from them.
    m_bitRate->fitMinSizeToItems();
    m_dataBitRate->fitMinSizeToItems();
    m_warning = new gui::ImageWidget(this, gui::findIcon("warning.png"));
    m_termination = new gui::CheckBox(this, kelm::translate(L"Termination Resistor"));

    gui::AssignHelpId(*ids.portLabel, m_portLabel);
    gui::AssignHelpId(*ids.portSelector, m_portSelector);
    gui::AssignHelpId(*ids.baudrateLabel, m_bitRateLabel);
    gui::AssignHelpId(*ids.baudrateSelector, m_bitRate);
    gui::AssignHelpId(*ids.dataBitrateLabel, m_dataBitRateLabel);
    gui::AssignHelpId(*ids.dataBitrateSelector, m_dataBitRate);
    gui::AssignHelpId(*ids.dataBitrateWarning, m_warning);
    gui::AssignHelpId(*ids.terminationResistor, m_termination);

    // The CAN FD row stays hidden until a setup whose display has CAN FD is set.
    m_dataBitRateLabel->Hide();
    m_dataBitRate->Hide();
    m_warning->Hide();

    const int padding = gui::standardPadding();
    auto* first = new wxBoxSizer(wxHORIZONTAL);
    first->Add(m_portLabel, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, padding);
    first->Add(m_portSelector, 0, wxEXPAND | wxRIGHT, padding);
    first->Add(m_bitRateLabel, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, padding);
    first->Add(m_bitRate, 0, wxEXPAND | wxRIGHT, padding);
    first->Add(m_termination, 0, wxEXPAND);
    first->AddStretchSpacer();
    auto* second = new wxBoxSizer(wxHORIZONTAL);
    second->Add(m_dataBitRateLabel, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, padding);
    second->Add(m_dataBitRate, 0, wxEXPAND | wxRIGHT, padding);
    second->Add(m_warning, 0, wxEXPAND);
    auto* rows = new wxBoxSizer(wxVERTICAL);
    rows->Add(first, 0, wxEXPAND);
    rows->Add(second, 0, wxEXPAND | wxTOP, padding);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_divider, 0, wxEXPAND);
    sizer->Add(rows, 1, wxEXPAND | wxALL, padding);
    SetSizer(sizer);

    // Connected after the lists are filled, so nothing signalled while filling reaches a handler
    // that expects a setup.
    m_portSelector->currentIndexChanged.connect(this, [this](int row) { onPortSelected(row); });
    m_bitRate->valueChanged.connect(this, [this](std::uint32_t) { onBitRateSelected(); });
    m_dataBitRate->currentIndexChanged.connect(this, [this](int row) { onDataBitRateSelected(row); });
    // A typed rate is taken over on Enter, not with each keystroke.
    m_dataBitRate->enterPressed.connect(this, [this] { onDataBitRateTyped(String(m_dataBitRate->GetValue())); });
    m_termination->toggled.connect(this, [this](bool on) { onTerminationToggled(on); });
    Bind(wxEVT_UPDATE_UI, &CanPortPanel::onUpdateUI, this);
}

// The setup is shared and can outlive the panel, so its root must not keep a pointer to this
// listener.
CanPortPanel::~CanPortPanel()
{
    if (m_setup)
        if (const auto root = m_setup->rootItem())
            root->removeListener(this);
}

void CanPortPanel::setSetup(const std::shared_ptr<Setup>& setup)
{
    // The old root has to be left before m_setup is replaced, because it is reached through it.
    if (m_setup)
        if (const auto root = m_setup->rootItem())
            root->removeListener(this);
    m_portItem = nullptr;
    m_portSelector->clear();
    m_setup = setup;
    if (m_setup) {
        if (const auto root = m_setup->rootItem())
            root->addListener(this);
        const DisplayDefinition& display = m_setup->displayDefinition();
        {
            // The first entry's selection binds the port; the refresh below shows it.
            for (int port = 1; port <= display.nCAN; ++port)
                m_portSelector->appendValue(kelm::translate(L"Port %0").arg(port), port - 1);
            m_portSelector->selectRow(0);
            m_portSelector->fitMinSizeToItems();
        }
        // With a single port there is nothing to choose, so the selector is hidden; its row 0
        // still stays selected and names the port in undo texts.
        const bool several = display.nCAN > 1;
        m_portLabel->Show(several);
        m_portSelector->Show(several);
        m_termination->Show(display.hasCanTerminationResistor);
        m_dataBitRateLabel->Show(display.hasCANFD);
        m_dataBitRate->Show(display.hasCANFD);
        // Hidden here because refresh() leaves the warning alone while the data bit rate box is
        // not shown.
        if (!display.hasCANFD)
            m_warning->Hide();
        layOutUpToTop();
    }
    // Repeated outside the branch so that a null setup also drops the item and refreshes the
    // controls.
    bindPort();
    refresh();
}

// Showing or hiding controls changes the space the panel needs, so each ancestor is laid out
// again, up to and including the top-level window. A dialog's own parent is not touched.
void CanPortPanel::layOutUpToTop()
{
    Layout();
    for (wxWindow* window = GetParent(); window != nullptr; window = window->GetParent()) {
        window->Layout();
        if (window->IsTopLevel())
            break;
    }
}

// Must run after each change of setup or port. The item is null without a setup, which the writing
// handlers check before they store a value.
void CanPortPanel::bindPort()
{
    m_portItem = m_setup ? canPortItem(*m_setup, currentPort()) : nullptr;
}

void CanPortPanel::selectPort(int port)
{
    // Ports count from 0 while their texts count from 1: with two ports, 0 and 1 are accepted and
    // 2 is ignored.
    if (port < 0 || port >= m_portSelector->count())
        return;
    // Choosing the current port again still rebinds, refreshes and emits portChanged, without
    // relying on the selector to signal an unchanged row.
    if (port == m_portSelector->currentRow()) {
        onPortSelected(port);
        return;
    }
    m_portSelector->selectRow(port);
}

int CanPortPanel::currentPort() const
{
    // No selection gives row -1, which becomes port 0; portName() returns an empty text in that
    // case.
    return std::max(0, m_portSelector->currentRow());
}

String CanPortPanel::portName() const
{
    const int row = m_portSelector->currentRow();
    return row >= 0 ? m_portSelector->itemText(row) : String();
}

bool CanPortPanel::displayHasCanFd() const
{
    return m_setup && m_setup->displayDefinition().hasCANFD;
}

std::uint32_t CanPortPanel::dataBitRate() const
{
    // A rate stored in the item is not reported for a display without CAN FD, so portKind() does
    // not call such a port CAN FD.
    if (!displayHasCanFd())
        return 0;
    return CanPortSettings(m_portItem).dataBitRate();
}

std::uint16_t CanPortPanel::portKind() const
{
    // OBDII mode wins over the data bit rate: an OBDII port with a non-zero rate is still
    // ObdiiPort.
    if (CanPortSettings(m_portItem).isObdiiMode() && m_portItem)
        return ObdiiPort;
    return dataBitRate() != 0 ? CanFdPort : ClassicPort;
}

void CanPortPanel::onPortSelected(int /*row*/)
{
    bindPort();
    refresh();
    portChanged.emit(currentPort());
}

void CanPortPanel::refresh()
{
    // The former value is restored at the end instead of false, so a nested refresh does not lift
    // the guard of the outer one.
    const bool wasUpdating = m_updating;
    m_updating = true;
    const CanPortSettings port(m_portItem);
    // The list holds bit rate codes, not rates; onBitRateSelected() writes the chosen code back as
    // a single byte.
    m_bitRate->selectValue(static_cast<std::uint32_t>(port.bitRateCode()));
    m_termination->SetValue(port.terminationResistor());
    const std::uint32_t data = port.dataBitRate();
    // A rate missing from the list is shown as a plain number in the edit field.
    if (!m_dataBitRate->selectValue(data))
        m_dataBitRate->setValueText(String::number(static_cast<unsigned long long>(data)));
    if (m_dataBitRate->IsShown()) {
        const bool warn = isDataBitRateWarning(data, port.bitRateCode());
        // The layout is redone only when the warning appears or disappears, not on each refresh.
        if (warn != m_warning->IsShown()) {
            m_warning->Show(warn);
            Layout();
        }
    }
    m_updating = wasUpdating;
}

void CanPortPanel::onBitRateSelected()
{
    if (m_updating)
        return;
    const int row = m_bitRate->currentRow();
    const String text = row >= 0 ? m_bitRate->itemText(row) : String();
    Setup* const setup = m_setup.get();
    if (setup == nullptr)
        return;
    const kelm::SetupUndoScope scope(*setup, kelm::translate(L"Set baud rate to %0 on %1").arg(text).arg(portName()));
    // Written even when equal, as the user chose it.
    if (m_portItem && row >= 0)
        m_portItem->insertValueT(VID_CONNECTION, static_cast<std::uint8_t>(m_bitRate->currentValue()));
}

void CanPortPanel::onDataBitRateSelected(int row)
{
    if (m_updating || row < 0)
        return;
    writeDataBitRate(gui::valueFromClientData<std::uint32_t>(m_dataBitRate->clientObject(row)));
}

void CanPortPanel::onDataBitRateTyped(const String& text)
{
    if (m_updating)
        return;
    writeDataBitRate(parseDataBitRateText(text));
}

void CanPortPanel::writeDataBitRate(std::uint32_t value)
{
    Setup* const setup = m_setup.get();
    if (setup == nullptr || !m_portItem)
        return;
    CanPortSettings port(m_portItem);
    // Leaving before the scope is opened keeps an unchanged rate from starting an undo step.
    if (port.dataBitRate() == value)
        return;
    const kelm::SetupUndoScope scope(
        *setup, kelm::translate(L"Set data bit rate to %0 on %1").arg(String(m_dataBitRate->GetValue())).arg(portName()));
    port.setDataBitRate(value);
}

void CanPortPanel::onTerminationToggled(bool on)
{
    if (m_updating || !m_portItem || !m_setup)
        return;
    // Only switching on in OBDII mode asks. A refusal clears the box and returns before the undo
    // scope, leaving the item as it was.
    if (on && CanPortSettings(m_portItem).isObdiiMode()) {
        const String question = kelm::translate(
            L"It is not recommended to enable the termination resistor on OBDII connections. Enable anyway?");
        if (gui::msgbox::showWarningBox(question, wxYES_NO, this) != wxID_YES) {
            m_termination->SetValue(false);
            return;
        }
    }
    const kelm::SetupUndoScope scope(
        *m_setup, kelm::translate(L"Set termination resistor = %0 on %1").arg(on).arg(portName()));
    m_portItem->insertValueT(VID_CAN_LOAD_ENABLED, static_cast<std::uint8_t>(on ? 1 : 0));
}

// Several changes before the next update-UI event lead to one refresh, and the controls are not
// touched in the middle of a change to the setup.
void CanPortPanel::onSetupNodeEvent(const SetupNodeEvent& event)
{
    if (event.has(NODE_ITEM | NODE_VALUE_CHANGED))
        m_stale = true;
}

void CanPortPanel::onUpdateUI(wxUpdateUIEvent& event)
{
    // Skipped first, so other handlers still get the event whether or not a refresh follows.
    event.Skip();
    if (!m_stale)
        return;
    // Cleared before refreshing, so a change reported during the refresh marks the panel stale
    // again and is not lost.
    m_stale = false;
    refresh();
}
