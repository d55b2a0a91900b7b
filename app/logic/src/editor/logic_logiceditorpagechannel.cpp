#include "editor/logic_logiceditorpagechannel.h"

#include "editor/logic_editorrules.h"
#include "editor/logic_pagegrid.h"

#include "helpids_tables.h"
#include "settings_usersettings.h"
#include "lists/channeleditors_channelpicker.h"

#include "channels/setup_channelfiltermodel.h"
#include "document/setup_setup.h"
#include "leds/setup_ledsetup.h"
#include "logic/setup_alarmconditionlist.h"
#include "logic/setup_logicconditionmodel.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_scopedflag.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/messages/kelm_gui_wx_propertyexceptionreport.h"
#include "model/kelm_setupundoscope.h"

#include <wx/sizer.h>

#include <limits>

namespace gui = kelm::gui::wx;

// The condition grid's editor, whose Add and Remove are the page's.
class LogicEditorPageChannel::Editor : public gui::GenericModelEditor
{
public:
    explicit Editor(LogicEditorPageChannel& page) : m_page(page) {}
    void onAdd() override
    {
        closeEditor(kelm::CloseEditorAction::Commit);
        m_page.addCondition();
    }
    void onRemove() override
    {
        closeEditor(kelm::CloseEditorAction::Commit);
        m_page.removeConditions();
    }

private:
    LogicEditorPageChannel& m_page;
};

namespace {

// The widths the times are stored in, in milliseconds: the pre-delay 16 bits, the retrigger
// time 32 bits. The edits hold typed values to them.
constexpr double MaxPreDelaySeconds = std::numeric_limits<std::uint16_t>::max() / 1000.0;
constexpr double MaxRetriggerSeconds = std::numeric_limits<std::uint32_t>::max() / 1000.0;

gui::DoubleEdit* makeTimeEdit(wxWindow* parent, double maximum)
{
    auto* edit = new gui::DoubleEdit(parent, 0.0);
    edit->setDecimals(3);
    edit->setMinimum(0.0);
    edit->setMaximum(maximum);
    return edit;
}

} // namespace

LogicEditorPageChannel::LogicEditorPageChannel(wxWindow* parent)
    : LogicEditorPage(parent), m_conditionModel(std::make_unique<LogicConditionModel>()),
      m_conditionEditor(std::make_unique<Editor>(*this))
{
    m_conditionsDivider = new gui::LabelDivider(this, kelm::translate(L"Conditions"));
    wxBoxSizer* editorSizer = m_conditionEditor->createGrid(this, EditorOptions);
    m_conditionEditor->setModel(m_conditionModel.get());
    m_conditionEditor->setEditorFactory(m_conditionModel.get());
    m_conditionEditor->setCellRenderer(gui::gridRendererOf(m_conditionModel->createRenderer()));
    gui::AbstractGrid* grid = m_conditionEditor->grid();
    grid->setGridLineWidth(1);
    grid->setMinColWidth(static_cast<float>(gui::dpiScale(this, 48)));
    std::vector<int> minimums;
    for (int column = 0; column < LogicConditionTraits::ColumnCount; ++column) {
        const kelm::String& sample = m_conditionModel->traits().columnInfo(column).sample;
        const int width = sample.empty() ? 0 : GetTextExtent(sample).GetWidth() + gui::dpiScale(this, 12);
        minimums.push_back(width);
        if (width > 0)
            grid->setColWidth(column, static_cast<float>(width));
    }
    const bool restored = !UserSettings::instance().value(ConditionEditorKey, kelm::Variant(kelm::String())).toString().empty();
    logic::applyColumnFractionsWhenSized(*grid, {0.4F, 0.2F, 0.2F, 0.2F}, std::move(minimums), restored);
    grid->SetMinSize(wxSize(-1, gui::dpiScale(this, 200)));

    m_timeoutsDivider = new gui::LabelDivider(this, kelm::translate(L"Timeouts"));
    m_preDelayLabel = new gui::Label(this, kelm::translate(L"Delay Before Trigger [s]"));
    m_preDelayEdit = makeTimeEdit(this, MaxPreDelaySeconds);
    m_retriggerLabel = new gui::Label(this, kelm::translate(L"Retrigger After [s]"));
    m_retriggerEdit = makeTimeEdit(this, MaxRetriggerSeconds);
    m_latchingDivider = new gui::LabelDivider(this, kelm::translate(L"Latching"));
    m_latchBox = new gui::CheckBox(this, kelm::translate(L"Latch"));
    m_latchResetLabel = new gui::Label(this, kelm::translate(L"Reset Latch"));
    m_latchResetPicker = new ChannelPicker(this);
    m_ledDivider = new gui::LabelDivider(this, kelm::translate(L"LED Notification"));
    m_leftLedBox = new gui::CheckBox(this, kelm::translate(L"Left - Yellow LED"));
    m_rightLedBox = new gui::CheckBox(this, kelm::translate(L"Right - Red LED"));

    const int padding = gui::standardPadding();
    auto* times = new wxBoxSizer(wxHORIZONTAL);
    times->Add(m_preDelayLabel, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, padding);
    times->Add(m_preDelayEdit, 1, wxALIGN_CENTRE_VERTICAL | wxRIGHT, padding);
    times->Add(m_retriggerLabel, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, padding);
    times->Add(m_retriggerEdit, 1, wxALIGN_CENTRE_VERTICAL);
    auto* latching = new wxBoxSizer(wxHORIZONTAL);
    latching->Add(m_latchBox, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, padding);
    latching->Add(m_latchResetLabel, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, padding);
    latching->Add(m_latchResetPicker, 1, wxALIGN_CENTRE_VERTICAL);
    latching->AddStretchSpacer();
    auto* leds = new wxBoxSizer(wxHORIZONTAL);
    leds->Add(m_leftLedBox, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, padding);
    leds->Add(m_rightLedBox, 0, wxALIGN_CENTRE_VERTICAL);
    leds->AddStretchSpacer();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const int around = wxLEFT | wxRIGHT | wxTOP;
    sizer->Add(m_conditionsDivider, 0, wxEXPAND | around, padding);
    sizer->Add(editorSizer, 1, wxEXPAND | around, padding);
    sizer->Add(m_timeoutsDivider, 0, wxEXPAND | around, padding);
    sizer->Add(times, 0, wxEXPAND | around, padding);
    sizer->Add(m_latchingDivider, 0, wxEXPAND | around, padding);
    sizer->Add(latching, 0, wxEXPAND | around, padding);
    sizer->Add(m_ledDivider, 0, wxEXPAND | around, padding);
    sizer->Add(leds, 0, wxEXPAND | wxALL, padding);
    SetSizer(sizer);

    const auto& ids = app::helpIds().LogicEditorPageChannel;
    gui::AssignHelpId(*ids.conditionBox, m_conditionsDivider);
    gui::AssignHelpId(*ids.conditionGrid, grid);
    gui::AssignHelpId(*ids.timeoutsBox, m_timeoutsDivider);
    gui::AssignHelpId(*ids.labelPreDelay, m_preDelayLabel);
    gui::AssignHelpId(*ids.editPreDelay, m_preDelayEdit);
    gui::AssignHelpId(*ids.labelRetriggerTime, m_retriggerLabel);
    gui::AssignHelpId(*ids.editRetriggerTime, m_retriggerEdit);
    gui::AssignHelpId(*ids.latchingDivider, m_latchingDivider);
    gui::AssignHelpId(*ids.latchLabel, m_latchBox);
    gui::AssignHelpId(*ids.latchResetLabel, m_latchResetLabel);
    gui::AssignHelpId(*ids.latchResetChannel, m_latchResetPicker);
    gui::AssignHelpId(*ids.ledNotificationBox, m_ledDivider);
    gui::AssignHelpId(*ids.triggerLeftLed, m_leftLedBox);
    gui::AssignHelpId(*ids.triggerRightLed, m_rightLedBox);

    m_settings.add(m_conditionEditor->stateSetting(ConditionEditorKey));
    m_settings.loadFromApp();

    // The grid's own delete command removes the selection as Remove does.
    m_conditionModel->traits().removeRowsHandler = [this](const kelm::ModelSelection&) { removeConditions(); };
    m_preDelayEdit->valueChanged.connect(this, [this](double seconds) { setPreDelay(seconds); });
    m_retriggerEdit->valueChanged.connect(this, [this](double seconds) { setRetriggerTime(seconds); });
    m_latchBox->toggled.connect(this, [this](bool latch) { setLatch(latch); });
    m_latchResetPicker->channelChanged.connect(this, [this](const kelm::GuardedPtr<Channel>&) {
        setLatchReset(m_latchResetPicker->channel());
    });
    m_leftLedBox->toggled.connect(this, [this](bool on) { setAlarmLed(LEDSetup::AlarmLedLeft, on); });
    m_rightLedBox->toggled.connect(this, [this](bool on) { setAlarmLed(LEDSetup::AlarmLedRight, on); });

    m_conditionEditor->grid()->selectionChanged.connect(
        this, [this](const kelm::ModelSelection&) { logic::updateRemoveButton(*m_conditionEditor); });
    logic::updateRemoveButton(*m_conditionEditor);

    m_ledDivider->Hide();
    m_leftLedBox->Hide();
    m_rightLedBox->Hide();
}

LogicEditorPageChannel::~LogicEditorPageChannel()
{
    m_settings.saveToApp();
    m_conditionEditor->grid()->selectionChanged.disconnectReceiver(this);
    m_conditionModel->traits().removeRowsHandler = nullptr;
    m_conditionEditor->setEditorFactory(nullptr);
    m_conditionEditor->setModel(nullptr);
}

gui::GenericModelEditor& LogicEditorPageChannel::conditionEditor() const noexcept
{
    return *m_conditionEditor;
}

void LogicEditorPageChannel::setLedSetup(LEDSetup* ledSetup)
{
    m_ledSetup = ledSetup;
    const kelm::ScopedFlag updating(m_updating);
    showLedState();
}

void LogicEditorPageChannel::updateControls()
{
    const kelm::ScopedFlag updating(m_updating);
    m_conditionModel->setChannelInfo(LogicChannelInfo());

    m_logicChannel = kelm::GuardedPtr<SetupChannel>();
    if (Channel* bound = m_channel.get())
        m_logicChannel = bound->primaryChannel();
    SetupChannel* logic = m_logicChannel.get();
    const std::optional<ChannelFilterFlags> logicKind =
        logic != nullptr ? std::optional<ChannelFilterFlags>(logic->kindFlags()) : std::nullopt;
    const bool locked = logicKind && logic::isLockedKind(*logicKind);

    // While an undo or redo runs no step can be recorded: the unsharing waits for the next
    // update.
    if (logic != nullptr && !locked && logic->item() && !logic->item()->setup()->isUndoExecuting()) {
        SetupItem& outputItem = *logic->item();
        const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*outputItem.setup(), [this] {
            return kelm::String(kelm::translate(L"Validate alarm setup (%0)").arg(channelName()));
        });
        if (unshareSensor(outputItem)) {
            // Bound again to the channel's own copy; that update does the rest.
            ChannelEditorPage::setChannel(m_channel);
            return;
        }
    }
    Enable(!locked);

    const Setup* setup = m_channel ? m_channel->setup() : nullptr;
    const logic::ChannelPageView view =
        logic::channelPageView(setup != nullptr ? &setup->displayDefinition() : nullptr, logicKind);
    m_latchResetPicker->setModel(setup != nullptr ? setup->channelFilterModel(ChannelFilterFlag::NumericOutput)
                                                  : kelm::RefCountedGuardedPtr<ChannelFilterModel>());

    m_conditionModel->traits().channel = m_channel;
    m_conditionModel->traits().logicChannel = kelm::GuardedPtr<Channel>(logic);
    fillControls();

    m_latchingDivider->Show(view.latchable);
    m_latchBox->Show(view.latchable);
    m_latchResetLabel->Show(view.latchable);
    m_latchResetPicker->Show(view.latchable);
    m_ledDivider->Show(view.alarmLeds);
    m_leftLedBox->Show(view.alarmLeds);
    m_rightLedBox->Show(view.alarmLeds);
    showLedState();
    Layout();
}

void LogicEditorPageChannel::fillControls()
{
    // A value stored with another width than its own makes the read throw: it is reported
    // once and the page shows what it could read, so the event loop goes on.
    try {
        m_channelInfo.setChannel(m_channel);
        m_conditionModel->setChannelInfo(m_channelInfo);
    } catch (const std::exception& error) {
        gui::reportPropertyExceptionToUser(error);
    }
    m_preDelayEdit->setValue(m_channelInfo.preDelayTime());
    m_retriggerEdit->setValue(m_channelInfo.retriggerTime());
    m_latchBox->SetValue(m_channelInfo.latch());
    m_latchResetPicker->setChannel(m_channelInfo.latchResetChannel());
}

void LogicEditorPageChannel::onSetupNodeEvent(const SetupNodeEvent& event)
{
    LogicEditorPage::onSetupNodeEvent(event);
    logic::updateRemoveButton(*m_conditionEditor);
}

bool LogicEditorPageChannel::ledState(int led) const
{
    return m_ledSetup != nullptr && m_channel && m_ledSetup->isAlarmLedInput(led, m_channel);
}

void LogicEditorPageChannel::showLedState()
{
    m_leftLedBox->SetValue(ledState(LEDSetup::AlarmLedLeft));
    m_rightLedBox->SetValue(ledState(LEDSetup::AlarmLedRight));
}

void LogicEditorPageChannel::setAlarmLed(int led, bool on)
{
    if (m_updating)
        return;
    if (m_ledSetup != nullptr && m_channel) {
        try {
            m_ledSetup->setAlarmLedInput(led, m_channel, on);
        } catch (const NoFreeAlarmSlotsException& error) {
            gui::msgbox::showErrorBox(error.message(), this);
        }
    }
    const kelm::ScopedFlag updating(m_updating);
    showLedState();
}

void LogicEditorPageChannel::makeLastRowCurrent()
{
    logic::makeLastRowCurrent(*m_conditionEditor->grid());
}

void LogicEditorPageChannel::addCondition()
{
    if (!m_sensorItem || !m_logicChannel || !m_logicChannel->item())
        return;
    AlarmConditionList(m_logicChannel->item(), m_sensorItem, channelName()).add();
    makeLastRowCurrent();
}

void LogicEditorPageChannel::removeConditions()
{
    const std::vector<int> rows = m_conditionEditor->rootSelection().rows();
    if (rows.empty() || !m_sensorItem || !m_logicChannel || !m_logicChannel->item())
        return;
    AlarmConditionList(m_logicChannel->item(), m_sensorItem, channelName()).removeRows(rows);
    makeLastRowCurrent();
}

void LogicEditorPageChannel::setPreDelay(double seconds)
{
    if (!m_updating)
        m_channelInfo.setPreDelayTime(seconds);
}

void LogicEditorPageChannel::setRetriggerTime(double seconds)
{
    if (!m_updating)
        m_channelInfo.setRetriggerTime(seconds);
}

void LogicEditorPageChannel::setLatch(bool latch)
{
    if (!m_updating)
        m_channelInfo.setLatch(latch);
}

void LogicEditorPageChannel::setLatchReset(const kelm::GuardedPtr<Channel>& channel)
{
    if (!m_updating)
        m_channelInfo.setLatchResetChannel(channel);
}
