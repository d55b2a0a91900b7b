// LogicEditorPageNotification: the logic editor's page of one notification channel: its
// messages in a grid (input, label, label input, its number format) and the channel's on,
// off and minimum on times. A message is two items, the message under the sensor and its link
// under the channel's own item; each update first puts the links back in step with the
// messages inside one step "Validate warning message setup (name)", and gives the channel its
// own copy of a sensor other channels share. Every edit is one named undo step.
#pragma once

#include "pages/channeleditors_channeleditorpage.h"

#include "channels/setup_setupchannel.h"
#include "logic/setup_notificationmessages.h"

#include "xml/kelm_settingsproperty.h"

#include <memory>

class WarningMsgModelProxy;

namespace kelm::gui::wx {
class DoubleEdit;
class GenericModelEditor;
class Label;
class LabelDivider;
} // namespace kelm::gui::wx

class LogicEditorPageNotification : public LogicEditorPage
{
public:
    static constexpr const wchar_t* ConditionEditorKey = L"LogicEditorPageNotification/conditionEditor";
    static constexpr int EditorOptions = 0x1C23;

    explicit LogicEditorPageNotification(wxWindow* parent);
    // Saves the grid's state, then lets the list model and the messages model go.
    ~LogicEditorPageNotification() override;

    void updateControls() override;
    // The base's handling, then the Remove button follows the grid's selection.
    void onSetupNodeEvent(const SetupNodeEvent& event) override;

    // The controls' reactions, each one step.
    void addMessage();
    void removeMessages();
    void setOnTime(double seconds);
    void setOffTime(double seconds);
    void setMinOnTime(double seconds);

    WarningMsgModelProxy& messagesModel() const noexcept { return *m_messagesModel; }
    const kelm::GuardedPtr<SetupChannel>& resolvedChannel() const noexcept { return m_resolved; }
    kelm::gui::wx::GenericModelEditor& messageEditor() const noexcept;
    kelm::gui::wx::DoubleEdit* onTimeEdit() const noexcept { return m_onTimeEdit; }
    kelm::gui::wx::DoubleEdit* offTimeEdit() const noexcept { return m_offTimeEdit; }
    kelm::gui::wx::DoubleEdit* minOnTimeEdit() const noexcept { return m_minOnTimeEdit; }

private:
    class Editor;

    NotificationMessages messages() const;

    std::unique_ptr<WarningMsgModelProxy> m_messagesModel;
    kelm::GuardedPtr<SetupChannel> m_resolved;
    std::unique_ptr<Editor> m_messageEditor;
    kelm::gui::wx::LabelDivider* m_messagesDivider = nullptr;
    kelm::gui::wx::LabelDivider* m_timeoutsDivider = nullptr;
    kelm::gui::wx::Label* m_onTimeLabel = nullptr;
    kelm::gui::wx::Label* m_offTimeLabel = nullptr;
    kelm::gui::wx::Label* m_minOnTimeLabel = nullptr;
    kelm::gui::wx::DoubleEdit* m_onTimeEdit = nullptr;
    kelm::gui::wx::DoubleEdit* m_offTimeEdit = nullptr;
    kelm::gui::wx::DoubleEdit* m_minOnTimeEdit = nullptr;
    kelm::SettingsProperties m_settings;
};
