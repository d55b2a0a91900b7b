// The port's receive settings on the CAN receive page: each control writes straight into the
// port's item under a named undo scope, and updatePortControls reads them all back.
#include "receive/can_receivetab.h"

#include "ports/can_portpanel.h"
#include "receive/can_receivetabrules.h"

#include "can/setup_canportsettings.h"
#include "can/setup_vivurm800.h"
#include "catalogue/setup_displaydefinition.h"
#include "document/setup_node.h"
#include "document/setup_setup.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_scopedflag.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_canidedit.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <initializer_list>

namespace gui = kelm::gui::wx;
using kelm::String;

namespace {

template <class T>
std::optional<T> storedValue(SetupItem& item, std::uint16_t vid)
{
    return item.storedValueTP<T>(vid);
}

// The typed milliseconds: a text that is no whole decimal number is 0, a larger one the
// largest the stored 32 bits hold.
std::uint32_t timeoutOfText(const String& text)
{
    // Digits are gathered in 64 bits so that a value already held at the cap can still take
    // another digit: 4294967295 * 10 + 9 fits easily. For "5000000000" the tenth digit gives
    // 5000000000, which is cut to 4294967295.
    std::uint64_t value = 0;
    for (const char ch : text.toUtf8()) {
        // A sign, a point or an inner space also ends here, so "-5" and "1.5" both give 0, even
        // when the digits before had reached the cap.
        if (ch < '0' || ch > '9')
            return 0;
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(ch - '0'), 0xFFFFFFFFu);
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

bool CanReceiveTab::isObdiiMode() const
{
    const kelm::RCPtr<SetupItem> item = portItem();
    return item && item->hasValue(VID_OBDII_PID);
}

// Deletes the value that isObdiiMode tests, so the port reads as normal mode from then on. It asks
// nothing, which is left to confirmRemoveObdii, and it does not refresh the controls. False means
// only that there is no port; a port that was not in OBDII mode still gives true.
bool CanReceiveTab::unsetObdiiMode()
{
    const kelm::RCPtr<SetupItem> item = portItem();
    if (!item)
        return false;
    const kelm::SetupUndoScope scope(*m_setup, kelm::translate(L"Unset OBDII mode on %0").arg(portName()));
    item->deleteValue(VID_OBDII_PID);
    // Clearing the received channels needs the SetupModel interface. With another kind of setup
    // the cast gives null and just the mode value goes. It runs inside the same undo scope as the
    // deletion.
    if (auto* const model = dynamic_cast<SetupModel*>(m_setup.get()))
        model->clearCanReceive(currentPort());
    return true;
}

// Only asks and changes nothing. Without a port it answers false and shows no dialog. No is the
// default button, so a hasty Enter keeps the channels.
bool CanReceiveTab::confirmRemoveObdii()
{
    if (!portItem())
        return false;
    return gui::msgbox::AppMessageBox(
               kelm::translate(L"This will remove all OBDII channels from this CAN port.\n\nContinue?"),
               wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) == wxID_YES;
}

// 0 stands both for no data set and for no port or M800 object to ask; loadM800 hides the ID field
// on it.
std::int32_t CanReceiveTab::currentM800Set() const
{
    return m_m800 && portItem() ? m_m800->dataSetType() : 0;
}

// Fills every receive control from the setup. The flag is up for the whole run because setting a
// control can fire its change handler, and the handlers here return while it is set instead of
// writing the loaded value back. The address mask has to be loaded before updateMaskControls,
// which decides from the state of the mask check box.
void CanReceiveTab::updatePortControls()
{
    const kelm::ScopedFlag updating(m_updating);
    const bool obdii = isObdiiMode();
    m_portModeLabel->SetLabel(obdii ? kelm::translate(L"OBDII Mode") : kelm::translate(L"Normal Mode"));
    // OBDII mode greys out both the M800 and the mask controls. In normal mode all are enabled
    // here first, and updateMaskControls at the end then disables the half that does not apply.
    for (wxWindow* const window : std::initializer_list<wxWindow*>{
             m_m800Heading, m_m800Radios[0], m_m800Radios[1], m_m800Radios[2], m_m800IdLabel, m_m800IdEdit,
             m_maskHeading, m_maskEnabled, m_maskLabel, m_maskEdit})
        window->Enable(!obdii);
    // Without a setup these controls keep what they show. With a setup but no port they show no
    // CAN ID, cleared boxes and an empty timeout.
    if (m_setup) {
        const CanPortSettings port(portItem());
        const std::uint32_t status = port.item() ? port.statusTxId() : CanPortSettings::NoCanId;
        m_statusEdit->setCanId(kelm::CanId(status));
        m_monitorAny->SetValue(port.item() && port.monitorAny());
        m_monitorAll->SetValue(port.item() && port.monitorAllUsed());
        // An unset timeout is shown as empty text, so it can be told apart from a stored 0.
        if (port.item() && port.hasNoRxTimeout())
            m_timeoutEdit->setValue(static_cast<std::uint64_t>(port.noRxTimeoutMs()));
        else
            m_timeoutEdit->setValue(String());
    }
    updateColumnsAndPage();
    loadAddressMask();
    loadM800();
    updateMaskControls();
}

// The guard comes before the undo scope, so a change caused by loading, or one without a port,
// opens no scope. The other setting handlers follow the same pattern.
void CanReceiveTab::onStatusTxIdChanged(kelm::CanId identifier)
{
    const kelm::RCPtr<SetupItem> item = portItem();
    if (m_updating || !item)
        return;
    const kelm::SetupUndoScope scope(*m_setup, kelm::translate(L"Change CAN status Tx ID on %1").arg(portName()));
    CanPortSettings(item).setStatusTxId(identifier.value());
}

void CanReceiveTab::onMonitorAnyToggled(bool on)
{
    const kelm::RCPtr<SetupItem> item = portItem();
    if (m_updating || !item)
        return;
    const kelm::SetupUndoScope scope(*m_setup, kelm::translate(L"Change CAN monitor any on %1").arg(portName()));
    CanPortSettings(item).setMonitorAny(on);
}

void CanReceiveTab::onMonitorAllUsedToggled(bool on)
{
    const kelm::RCPtr<SetupItem> item = portItem();
    if (m_updating || !item)
        return;
    const kelm::SetupUndoScope scope(*m_setup,
                                     kelm::translate(L"Change CAN monitor all defined on %1").arg(portName()));
    CanPortSettings(item).setMonitorAllUsed(on);
}

// Empty or blank text removes the stored timeout, whereas "0" and unreadable text such as "abc"
// both store 0.
void CanReceiveTab::onTimeoutEdited(const String& text)
{
    const kelm::RCPtr<SetupItem> item = portItem();
    if (m_updating || !item)
        return;
    const kelm::SetupUndoScope scope(*m_setup, kelm::translate(L"Change CAN no Rx timeout on %1").arg(portName()));
    CanPortSettings port(item);
    String typed(text);
    typed.trimBoth();
    if (typed.empty())
        port.clearNoRxTimeout();
    else
        port.setNoRxTimeoutMs(timeoutOfText(typed));
}

// Leaves the same stored state as emptying the timeout field, but under its own undo text. The
// edit field itself is not touched here.
void CanReceiveTab::onTimeoutReset()
{
    const kelm::RCPtr<SetupItem> item = portItem();
    if (m_updating || !item)
        return;
    const kelm::SetupUndoScope scope(*m_setup, kelm::translate(L"Reset CAN no Rx timeout on %1").arg(portName()));
    CanPortSettings(item).clearNoRxTimeout();
}

// ---- address mask

void CanReceiveTab::loadAddressMask()
{
    const kelm::RCPtr<SetupItem> item = portItem();
    // The stored mask may be in the 32-bit or the 16-bit value, so both are handed over and the
    // rule picks. No port is treated like a port with neither value.
    const CanAddressMask mask =
        item ? canAddressMaskFromStored(storedValue<std::uint32_t>(*item, VID_ADDRESS_MASK_32),
                                        storedValue<std::uint16_t>(*item, VID_ADDRESS_MASK_16))
             : canAddressMaskFromStored(std::nullopt, std::nullopt);
    const kelm::ScopedFlag updating(m_updating);
    m_maskEdit->setCanId(kelm::CanId(mask.canId));
    m_maskEnabled->SetValue(mask.enabled);
}

// Stores the mask shown in the edit, but only while the check box is set. onMaskEnabledToggled
// relies on that: a declined question clears the box, and this then returns without writing.
void CanReceiveTab::writeAddressMask()
{
    const kelm::RCPtr<SetupItem> item = portItem();
    if (m_updating || !item || !m_maskEnabled->GetValue())
        return;
    const CanAddressMaskStored stored = canAddressMaskToStored(m_maskEdit->canId().value());
    const kelm::SetupUndoScope scope(*m_setup, kelm::translate(L"Change CAN Address Mask on %1").arg(portName()));
    // One width is written and the other deleted within the same undo scope, so a port does not
    // keep two masks that could disagree.
    if (stored.mask32) {
        item->insertValueT(VID_ADDRESS_MASK_32, *stored.mask32);
        item->deleteValue(VID_ADDRESS_MASK_16);
    } else {
        item->insertValueT(VID_ADDRESS_MASK_16, stored.mask16.value_or(0));
        item->deleteValue(VID_ADDRESS_MASK_32);
    }
}

void CanReceiveTab::onMaskEnabledToggled(bool on)
{
    const kelm::RCPtr<SetupItem> item = portItem();
    if (m_updating || !item)
        return;
    // The answer of confirmM800Removal is not needed here, since a refusal has already cleared the
    // check box that writeAddressMask tests. On consent the removal and the mask are two undo
    // scopes, one closed before the next opens.
    if (on) {
        confirmM800Removal();
        writeAddressMask();
    } else {
        const kelm::SetupUndoScope scope(*m_setup, kelm::translate(L"Change CAN Address Mask on %1").arg(portName()));
        item->deleteValue(VID_ADDRESS_MASK_16);
        item->deleteValue(VID_ADDRESS_MASK_32);
    }
    updateMaskControls();
}

// Address masking and the M800 data set exclude each other, so one group is enabled exactly when
// the other is not. The early return keeps the disabling that updatePortControls did for OBDII
// mode.
void CanReceiveTab::updateMaskControls()
{
    if (isObdiiMode())
        return;
    const bool masked = m_maskEnabled->GetValue();
    m_maskLabel->Enable(masked);
    m_maskEdit->Enable(masked);
    for (wxWindow* const window : std::initializer_list<wxWindow*>{m_m800Heading, m_m800Radios[0], m_m800Radios[1],
                                                                    m_m800Radios[2], m_m800IdLabel, m_m800IdEdit})
        window->Enable(!masked);
}

// True means the mask may be switched on, either because no data set is chosen or because the user
// agreed to lose it. Whether one is chosen is read from the first radio button, so the radios must
// be up to date.
bool CanReceiveTab::confirmM800Removal()
{
    if (!m_m800 || m_m800Radios[0]->GetValue())
        return true;
    const String question = kelm::translate(L"Enabling address masking will remove Vivur M800 support.\nContinue?");
    // Starting from No means that with message boxes suppressed the data set is kept, and the
    // question is only left as the last error text.
    int answer = wxID_NO;
    if (gui::msgbox::messageBoxSuppression() > 0)
        gui::msgbox::setLastErrorText(question);
    else
        answer = gui::msgbox::AppMessageBox(question, wxYES_NO | wxICON_WARNING, this);
    if (answer != wxID_YES) {
        const kelm::ScopedFlag updating(m_updating);
        m_maskEnabled->SetValue(false);
        return false;
    }
    const kelm::SetupUndoScope scope(*m_setup, kelm::translate(L"Remove M800 Data Set on %1").arg(portName()));
    {
        // Without the flag, selecting the first radio could run onM800RadioChosen and remove the
        // data set a second way under another undo text.
        const kelm::ScopedFlag updating(m_updating);
        m_m800Radios[0]->SetValue(true);
    }
    m_m800->removeDataSet();
    m_m800IdLabel->Hide();
    m_m800IdEdit->Hide();
    return true;
}

// ---- ViVuR M800 data set

void CanReceiveTab::loadM800()
{
    if (!m_m800)
        return;
    const kelm::ScopedFlag updating(m_updating);
    const bool withPort = portItem() != nullptr;
    m_m800IdEdit->setCanId(kelm::CanId(withPort ? m_m800->canId() : VivurM800::NoCanId));
    const std::int32_t set = currentM800Set();
    // Set 1 selects radio 1, set 3 selects radio 2, and other values select radio 0.
    m_m800Radios[set == 1 ? 1 : set == 3 ? 2 : 0]->SetValue(true);
    m_m800IdLabel->Show(set != 0);
    m_m800IdEdit->Show(set != 0);
    Layout();
}

void CanReceiveTab::onM800RadioChosen(int radio)
{
    if (m_updating || !m_m800 || !portItem())
        return;
    // The rule compares the clicked radio with the stored set and supplies the new set, the undo
    // text and a default ID. Choosing what is already stored ends here.
    const CanM800Choice choice = canM800Choice(radio, currentM800Set(), portName());
    if (!choice.changes)
        return;
    {
        const kelm::ScopedFlag updating(m_updating);
        const kelm::SetupUndoScope scope(*m_setup, choice.undoText);
        // The default ID goes into the edit first because apply reads the ID from there. The flag
        // keeps that from being taken as a typed ID by onM800IdChanged. When the set is removed,
        // the edit keeps its ID.
        if (choice.set != 0)
            m_m800IdEdit->setCanId(kelm::CanId(choice.defaultCanId));
        m_m800->apply(choice.set, m_m800IdEdit->canId().identifier());
    }
    // Runs after the block so that the undo scope is closed when the controls are read back from
    // the stored state.
    loadM800();
}

void CanReceiveTab::onM800IdChanged(kelm::CanId identifier)
{
    if (m_updating || !m_m800 || !portItem())
        return;
    // Raised before the field may be corrected, so that writing the clamped ID back does not enter
    // this handler again.
    const kelm::ScopedFlag updating(m_updating);
    // The edit is rewritten only when clamping changed the value, which leaves a valid entry
    // undisturbed. The flag bits are stripped last, so just the identifier is stored.
    const std::uint32_t clamped = clampM800CanId(identifier.value());
    if (clamped != identifier.value())
        m_m800IdEdit->setCanId(kelm::CanId(clamped));
    const kelm::SetupUndoScope scope(*m_setup, kelm::translate(L"Change M800 CAN ID on %1").arg(portName()));
    m_m800->setCanId(clamped & kelm::CanId::IdentifierMask);
}
