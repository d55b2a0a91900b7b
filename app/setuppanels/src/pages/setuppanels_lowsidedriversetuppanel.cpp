/*
 * Shows one label and picker for each output and carries channels both ways between the pickers
 * and the gauge items. setSetup moves the listener to the new setup's gauge group and then makes
 * the rows; updateControls refills the rows that exist; a pick comes back through
 * onDriverChannelChanged, which writes it under an undo step. A row is known by its index alone,
 * so m_pickers must keep the order of driverList. UpdatingScope marks the page's own filling,
 * which the pick handler ignores.
 */
#include "pages/setuppanels_lowsidedriversetuppanel.h"

#include "pages/setuppanels_lowsidedriverrules.h"

#include "lists/channeleditors_channelpicker.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelfiltermodel.h"
#include "document/setup_node.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "helpids_tables.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"

#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

LowSideDriverSetupPanel::LowSideDriverSetupPanel(wxWindow* parent) : SetupPanel(parent, L"LowSideDriverSetupPanel")
{
    m_heading = new gui::LabelDivider(this, kelm::translate(L"Low Side Driver Setup"));   // the page's children
    m_info = new gui::Label(this, kelm::translate(L"Select channels to control low side driver outputs."));
    gui::AssignHelpId(*app::helpIds().LowSideDriverSetupPanel.labelInfo, m_info);

    const int padding = gui::standardPadding();
    m_rows = new wxFlexGridSizer(2, padding, padding);   // owned by the page's sizer
    auto* const sizer = new wxBoxSizer(wxVERTICAL);      // the page owns its sizer
    sizer->Add(m_heading, 0, wxEXPAND | wxALL, padding);
    sizer->Add(m_info, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, padding);
    sizer->Add(m_rows, 0, wxLEFT | wxRIGHT | wxBOTTOM, padding);
    SetSizer(sizer);
}

LowSideDriverSetupPanel::~LowSideDriverSetupPanel()
{
    // The group is reference counted and can outlive the page, so it must not keep the page as a
    // listener.
    detachSetup();
    m_pickers.clear();
}

void LowSideDriverSetupPanel::detachSetup()
{
    // The group is empty before the first setup and after an earlier detach, so a repeated call
    // does nothing.
    if (m_gauges)
        m_gauges->removeListener(this);
    m_gauges.reset();
}

const std::vector<LowSideDriver>& LowSideDriverSetupPanel::driverList() const
{
    // Static, because the function returns a reference and a local list would be gone by then.
    static const std::vector<LowSideDriver> none;
    return setup() ? setup()->displayDefinition().lowSideDrivers : none;
}

kelm::RCPtr<SetupItem> LowSideDriverSetupPanel::findDriverItem(const LowSideDriver& driver) const
{
    return setuppanels::findDriverItem(setup().get(), driver);
}

void LowSideDriverSetupPanel::showDriverChannel(const LowSideDriver& driver, ChannelPicker& picker)
{
    // Keeps a change signalled while the picker is filled from being written back as a user's
    // pick.
    const UpdatingScope updating(*this);
    if (const kelm::RCPtr<SetupItem> item = findDriverItem(driver))
        picker.setChannelFromItem(item->getReference(ChannelReference));
}

void LowSideDriverSetupPanel::createEditors()
{
    // This destroys the row windows, so the raw pointers in m_pickers are dropped right after it.
    m_rows->Clear(true);
    m_pickers.clear();
    const std::shared_ptr<Setup>& held = setup();
    if (!held)
        return;
    const auto channels = held->channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::NumericOutput));
    const std::vector<LowSideDriver>& drivers = driverList();
    for (std::size_t index = 0; index < drivers.size(); ++index) {
        const LowSideDriver& driver = drivers[index];
        auto* const label = new gui::Label(this, kelm::String::fromUtf8(driver.name));   // the page's children
        auto* const picker = new ChannelPicker(this, 0, wxBORDER_THEME);
        picker->setModel(channels);
        showDriverChannel(driver, *picker);
        // The handler outlives this loop, so it holds the index and looks the driver up again at
        // each pick. It is connected after the first fill.
        picker->channelChanged.connect(this, [this, index](const kelm::GuardedPtr<Channel>&) {
            onDriverChannelChanged(index);
        });
        m_rows->Add(label, 1, wxALIGN_CENTER_VERTICAL);
        m_rows->Add(picker, 1, wxEXPAND);
        m_pickers.push_back(picker);
    }
}

void LowSideDriverSetupPanel::setSetup(std::shared_ptr<Setup> setup)
{
    const UpdatingScope updating(*this);
    // Must come before the base class takes the new setup, while m_gauges is still the old setup's
    // group.
    detachSetup();
    SetupPanel::setSetup(std::move(setup));
    // The parameter hides the accessor and has been moved from, hence the explicit this.
    if (const std::shared_ptr<Setup>& held = this->setup()) {
        if (const kelm::RCPtr<SetupItemImpl> page = held->page(0)) {
            m_gauges = page->childGroup(TID_GAUGE, true);
            if (m_gauges)
                m_gauges->addListener(this);
        }
    }
    createEditors();
    Layout();
}

void LowSideDriverSetupPanel::updateControls()
{
    const std::vector<LowSideDriver>& drivers = driverList();
    // Bounded by both lists: with three pickers and two outputs, only rows 0 and 1 are refilled.
    for (std::size_t index = 0; index < m_pickers.size() && index < drivers.size(); ++index)
        showDriverChannel(drivers[index], *m_pickers[index]);
}

void LowSideDriverSetupPanel::onDriverChannelChanged(std::size_t index)
{
    const std::vector<LowSideDriver>& drivers = driverList();
    if (isUpdating() || index >= drivers.size() || index >= m_pickers.size())
        return;
    const kelm::RCPtr<SetupItem> item = findDriverItem(drivers[index]);
    // The cast gives null for a missing item as well as for one of another type, so both leave
    // before an undo step is opened.
    auto* const driverItem = dynamic_cast<SetupItemImpl*>(item.get());
    if (driverItem == nullptr)
        return;
    const kelm::String driverName = driverItem->getString(VID_NAME);
    if (const kelm::RCPtr<SetupItem> channel = m_pickers[index]->channelItem()) {
        // The step lives to the end of the branch, so the write below falls inside it.
        const kelm::SetupUndoScope step(
            *setup(), setuppanels::setDriverChannelStepName(driverName, channel->getString(VID_NAME)));
        driverItem->setAttributeReference(ChannelReference, channel.get());
    } else {
        const kelm::SetupUndoScope step(*setup(), setuppanels::clearDriverStepName(driverName));
        driverItem->removeReference(ChannelReference);
    }
}
