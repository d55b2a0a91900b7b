/*
 * Adds a special type choice above the channel grid and keeps exactly one of the two sides chosen.
 * Each handler, whether for a radio button, the list or the grid, goes through choose(), which
 * sets both radio buttons and then has updateOk() judge the side now chosen. Once the dialog
 * closes, ask isSpecialTypeChosen() first: specialType() reports the list's entry even while the
 * channel side is chosen.
 */
#include "transmit/can_addtransmitsignaldialog.h"

#include "transmit/can_transmitmodels.h"

#include "can/setup_cantransmit.h"

#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/edits/kelm_gui_wx_databoundcombobox.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"

#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

AddCanTransmitSignalDialog::AddCanTransmitSignalDialog(wxWindow* parent,
                                                       const kelm::RefCountedGuardedPtr<ChannelFilterModel>& model)
    : ChannelSelectionDialog(parent, model, 0)
{
    // The first radio button of a group starts it; the two are kept exclusive by hand as well.
    m_specialRadio = new gui::RadioButton(this, kelm::translate(L"Special Type"), wxRB_GROUP);
    m_specialList = new gui::DataBoundComboBox<std::uint16_t>(this);
    for (const std::uint16_t code : canTransmitSpecialTypes())
        m_specialList->appendValue(canTransmitDataTypeName(code), code);
    m_channelRadio = new gui::RadioButton(this, kelm::translate(L"Channel"));
    // Starts on the channel side, so the first updateOk() below looks at the grid.
    m_channelRadio->SetValue(true);
    m_specialRadio->SetValue(false);

    const int s = gui::standardPadding();
    auto* special = new wxBoxSizer(wxHORIZONTAL);
    special->Add(m_specialRadio, 0, wxALIGN_CENTRE_VERTICAL);
    special->AddSpacer(s);
    special->Add(m_specialList, 1, wxALIGN_CENTRE_VERTICAL);
    wxSizer* const sizer = GetSizer();
    // Below the base's top gap, before its grid.
    sizer->Insert(1, special, 0, wxEXPAND | wxLEFT | wxRIGHT, s);
    // Each index counts the items inserted just before it, so these three calls must keep their
    // order: special row at 1, gap at 2, channel button at 3.
    sizer->Insert(2, 0, s);
    sizer->Insert(3, m_channelRadio, 0, wxLEFT | wxRIGHT | wxBOTTOM, s);
    Layout();

    m_specialList->valueChanged.connect(this, [this](std::uint16_t code) { onSpecialTypeSelected(code); });
    m_specialRadio->clicked.connect(this, [this] { onSpecialRadio(); });
    m_channelRadio->clicked.connect(this, [this] { onChannelRadio(); });
    // After the base's own handler, whose OK rule this one refines.
    grid()->selectionChanged.connect(this, [this](const kelm::ModelSelection&) { onGridSelectionChanged(); });
    updateOk();
}

AddCanTransmitSignalDialog::~AddCanTransmitSignalDialog()
{
    // The grid belongs to the base and outlives this part of the object, so a late selection
    // change must no longer reach the handler.
    grid()->selectionChanged.disconnectReceiver(this);
}

bool AddCanTransmitSignalDialog::isSpecialTypeChosen() const
{
    return m_specialRadio->GetValue();
}

std::uint16_t AddCanTransmitSignalDialog::specialType() const
{
    // 0 cannot be mistaken for an entry, because the special type table holds no code 0.
    return m_specialList->currentRow() >= 0 ? m_specialList->currentValue() : 0;
}

void AddCanTransmitSignalDialog::onSpecialTypeSelected(std::uint16_t /*code*/)
{
    choose(true);
}

void AddCanTransmitSignalDialog::onSpecialRadio()
{
    choose(true);
}

void AddCanTransmitSignalDialog::onChannelRadio()
{
    choose(false);
}

void AddCanTransmitSignalDialog::onGridSelectionChanged()
{
    choose(false);
}

void AddCanTransmitSignalDialog::choose(bool special)
{
    // Picking from the list or the grid comes here too, so the radio buttons follow the user's
    // last action.
    m_specialRadio->SetValue(special);
    m_channelRadio->SetValue(!special);
    updateOk();
}

void AddCanTransmitSignalDialog::updateOk()
{
    const bool ready = isSpecialTypeChosen() ? m_specialList->currentRow() >= 0 : !grid()->selection().isEmpty();
    okButton()->Enable(ready);
}
