// ChannelEditorPageCase: the page of a case channel (TID_CASE): a list of conditions, each a
// channel and the constant the channel outputs while that condition is the first non-zero
// one. Add takes several channels from the "Channel Selection" dialog in one step; Remove, Up
// and Down act on the selected rows, each one step. The conditions are edited in place with
// a channel picker, the values with a number edit.
#pragma once

#include "pages/channeleditors_channeleditorpage.h"

#include "channels/setup_casechannelmodel.h"

#include "core/kelm_rcobject.h"
#include "xml/kelm_settingsproperty.h"

#include <memory>

class ChannelFilterModel;
class ChannelSelectionDialog;

namespace kelm::gui::wx {
class GenericModelEditor;
class LabelDivider;
class SplitterLayout;
} // namespace kelm::gui::wx

class ChannelEditorPageCase : public ChannelEditorPage
{
public:
    static constexpr const wchar_t* MainSplitterKey = L"ChannelEditorPageCase/splitter/main";
    static constexpr const wchar_t* InputsSplitterKey = L"ChannelEditorPageCase/splitter/inputs";
    static constexpr int EditorOptions = 0x502F;

    explicit ChannelEditorPageCase(wxWindow* parent);
    // Saves the sash states.
    ~ChannelEditorPageCase() override;

    void updateControls() override;
    void setChannel(const kelm::GuardedPtr<Channel>& channel) override;

    // The buttons, each one step named with the channel.
    void addInputs();
    void removeInputs();
    void moveInputs(int direction);

    CaseChannelModel& model() const noexcept { return *m_model; }
    kelm::gui::wx::GenericModelEditor& editor() const noexcept;
    ChannelFilterModel* pickerModel() const noexcept { return m_pickerModel.get(); }

private:
    class Editor;
    class CellEditors;

    kelm::RCPtr<CaseChannelModel> m_model;
    std::unique_ptr<CellEditors> m_cellEditors;
    std::unique_ptr<Editor> m_editor;
    kelm::RefCountedGuardedPtr<ChannelFilterModel> m_pickerModel;
    kelm::gui::wx::SplitterLayout* m_mainLayout = nullptr;
    kelm::gui::wx::SplitterLayout* m_inputsLayout = nullptr;
    kelm::SettingsProperties m_settings;
};
