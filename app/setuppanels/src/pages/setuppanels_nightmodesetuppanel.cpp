/*
 * Builds the night mode page and keeps its channel picker in step with one reference on the
 * setup's event manager item. setSetup swaps the picker's model and refills it through
 * updateControls; a pick travels back through onTriggerChanged as one edit step. Both directions
 * get the item from eventManagerItem, which also moves the listener registration, so
 * m_eventManager doubles as the record of where this page is registered.
 */
#include "pages/setuppanels_nightmodesetuppanel.h"

#include "lists/channeleditors_channelpicker.h"

#include "channels/setup_channelfiltermodel.h"
#include "document/setup_itemreferences.h"
#include "document/setup_node.h"
#include "model/setup_setupmodel.h"

#include "helpids_tables.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"

#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

NightModeSetupPanel::NightModeSetupPanel(wxWindow* parent) : SetupPanel(parent, L"NightModeSetupPanel")
{
    m_heading = new gui::LabelDivider(this, kelm::translate(L"Night Mode Control"));   // the page's children
    m_info = new gui::Label(this, kelm::translate(L"Night mode trigger channel:\n0 => day mode brightness.\n"
                                                  L"1 => night mode brightness.\nIf set, overrides the Night Mode pin."));
    m_picker = new ChannelPicker(this, 0, wxBORDER_THEME);
    const auto& ids = app::helpIds().NightModeSetupPanel;
    gui::AssignHelpId(*ids.box, m_heading);
    gui::AssignHelpId(*ids.labelInfo, m_info);
    gui::AssignHelpId(*ids.channelNightMode, m_picker);

    const int padding = gui::standardPadding();
    auto* const sizer = new wxBoxSizer(wxVERTICAL);   // the page owns its sizer
    sizer->Add(m_heading, 0, wxEXPAND | wxALL, padding);
    sizer->Add(m_info, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, padding);
    sizer->Add(m_picker, 0, wxLEFT | wxRIGHT | wxBOTTOM, padding);
    SetSizer(sizer);

    m_picker->channelChanged.connect(this, [this](const kelm::GuardedPtr<Channel>&) { onTriggerChanged(); });
}

NightModeSetupPanel::~NightModeSetupPanel()
{
    // Unregisters while this object is still whole, so an item that outlives the page keeps no
    // pointer to a destroyed listener.
    detachSetup();
}

void NightModeSetupPanel::detachSetup()
{
    if (m_eventManager)
        m_eventManager->removeListener(this);
    m_eventManager.reset();
}

kelm::RCPtr<SetupItem> NightModeSetupPanel::eventManagerItem()
{
    // A null setup and one that is no SetupModel both end in the empty result, because
    // dynamic_cast of a null pointer gives null.
    const auto* const model = dynamic_cast<const SetupModel*>(setup().get());
    if (model == nullptr)
        return {};
    if (m_eventManager && m_eventManager->isAttached())
        return m_eventManager;
    // Reached with no cached item or with one that has left the setup. The old registration goes
    // first, since the assignment below overwrites the only pointer to the item that holds it.
    detachSetup();
    m_eventManager = model->eventManagerChannel();
    if (m_eventManager)
        m_eventManager->addListener(this);
    return m_eventManager;
}

void NightModeSetupPanel::setSetup(std::shared_ptr<Setup> setup)
{
    const UpdatingScope updating(*this);
    // Detaching comes before the base takes the new setup, so no listener stays behind on an item
    // of the old one.
    detachSetup();
    SetupPanel::setSetup(std::move(setup));
    const std::shared_ptr<Setup>& held = this->setup();
    m_picker->setModel(held ? held->channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::NumericOutput))
                            : kelm::RefCountedGuardedPtr<ChannelFilterModel>());
    // The listener registers through the look-up updateControls makes.
    updateControls();
}

void NightModeSetupPanel::updateControls()
{
    if (!setup())
        return;
    const FreezeScope frozen(*this);
    const UpdatingScope updating(*this);
    // Without an event manager item the picker is left as it is.
    if (const kelm::RCPtr<SetupItem> item = eventManagerItem())
        m_picker->setChannelFromItem(item->getReference(TriggerReference));
}

void NightModeSetupPanel::onTriggerChanged()
{
    // The step stays in this local until the function ends, so the binding below falls inside it;
    // without a step nothing is written.
    const auto step = beginEdit(kelm::translate(L"Change night mode control setup"));
    if (!step)
        return;
    if (const kelm::RCPtr<SetupItem> item = eventManagerItem())
        SetupItemReferenceBinder(item).bindReference(TriggerReference, m_picker->channelItem().get());
}
