// LogicEditorPageChannel: the logic editor's page of one logic channel. Its conditions are
// edited in a grid (input, comparison, limit, tolerance, operator to the next row), beside
// the channel-wide delay before trigger and retrigger time, the latch with its reset channel,
// and whether the channel lights the display's two alarm LEDs. Every edit goes straight into
// the setup as one named undo step. Before it shows a channel whose sensor other channels
// share, it gives the channel its own copy inside one step "Validate alarm setup (name)".
#pragma once

#include "pages/channeleditors_channeleditorpage.h"

#include "channels/setup_setupchannel.h"
#include "logic/setup_logicchannelinfo.h"

#include "xml/kelm_settingsproperty.h"

#include <memory>

class ChannelPicker;
class LEDSetup;
class LogicConditionModel;

namespace kelm::gui::wx {
class CheckBox;
class DoubleEdit;
class GenericModelEditor;
class Label;
class LabelDivider;
} // namespace kelm::gui::wx

class LogicEditorPageChannel : public LogicEditorPage
{
public:
    static constexpr const wchar_t* ConditionEditorKey = L"LogicEditorPageChannel/conditionEditor";
    static constexpr int EditorOptions = 0x1C23;

    explicit LogicEditorPageChannel(wxWindow* parent);
    // Saves the grid's state.
    ~LogicEditorPageChannel() override;

    void updateControls() override;
    // The base's handling, then the Remove button follows the grid's selection.
    void onSetupNodeEvent(const SetupNodeEvent& event) override;

    // Not owned; the host gives none before the setup goes. Null: the LED boxes show
    // unchecked and change nothing.
    void setLedSetup(LEDSetup* ledSetup);
    LEDSetup* ledSetup() const noexcept { return m_ledSetup; }

    // The controls' reactions, each one step.
    void addCondition();
    void removeConditions();
    void setPreDelay(double seconds);
    void setRetriggerTime(double seconds);
    void setLatch(bool latch);
    void setLatchReset(const kelm::GuardedPtr<Channel>& channel);
    // led 0 the left (yellow) LED, 1 the right (red) one.
    void setAlarmLed(int led, bool on);

    LogicConditionModel& conditionModel() const noexcept { return *m_conditionModel; }
    const LogicChannelInfo& channelInfo() const noexcept { return m_channelInfo; }
    const kelm::GuardedPtr<SetupChannel>& logicChannel() const noexcept { return m_logicChannel; }
    kelm::gui::wx::GenericModelEditor& conditionEditor() const noexcept;
    kelm::gui::wx::DoubleEdit* preDelayEdit() const noexcept { return m_preDelayEdit; }
    kelm::gui::wx::DoubleEdit* retriggerEdit() const noexcept { return m_retriggerEdit; }
    kelm::gui::wx::LabelDivider* latchingDivider() const noexcept { return m_latchingDivider; }
    kelm::gui::wx::CheckBox* latchBox() const noexcept { return m_latchBox; }
    kelm::gui::wx::Label* latchResetLabel() const noexcept { return m_latchResetLabel; }
    ChannelPicker* latchResetPicker() const noexcept { return m_latchResetPicker; }
    kelm::gui::wx::LabelDivider* ledDivider() const noexcept { return m_ledDivider; }
    kelm::gui::wx::CheckBox* leftLedBox() const noexcept { return m_leftLedBox; }
    kelm::gui::wx::CheckBox* rightLedBox() const noexcept { return m_rightLedBox; }

private:
    class Editor;

    void showLedState();
    bool ledState(int led) const;
    void makeLastRowCurrent();
    void fillControls();

    std::unique_ptr<LogicConditionModel> m_conditionModel;
    kelm::GuardedPtr<SetupChannel> m_logicChannel;
    LogicChannelInfo m_channelInfo;
    std::unique_ptr<Editor> m_conditionEditor;
    kelm::gui::wx::LabelDivider* m_conditionsDivider = nullptr;
    kelm::gui::wx::LabelDivider* m_timeoutsDivider = nullptr;
    kelm::gui::wx::Label* m_preDelayLabel = nullptr;
    kelm::gui::wx::DoubleEdit* m_preDelayEdit = nullptr;
    kelm::gui::wx::Label* m_retriggerLabel = nullptr;
    kelm::gui::wx::DoubleEdit* m_retriggerEdit = nullptr;
    kelm::gui::wx::LabelDivider* m_latchingDivider = nullptr;
    kelm::gui::wx::CheckBox* m_latchBox = nullptr;
    kelm::gui::wx::Label* m_latchResetLabel = nullptr;
    ChannelPicker* m_latchResetPicker = nullptr;
    kelm::gui::wx::LabelDivider* m_ledDivider = nullptr;
    kelm::gui::wx::CheckBox* m_leftLedBox = nullptr;
    kelm::gui::wx::CheckBox* m_rightLedBox = nullptr;
    LEDSetup* m_ledSetup = nullptr;
    kelm::SettingsProperties m_settings;
};
