// ChannelEditorPageText: the page of a text channel (TID_BIT_STRING). A grid shows the item
// list in simple form (value and text) or, with "Advanced" set, in advanced form (mask,
// priority and text); both models hold the same sensor item. Clearing "Advanced" on a list
// that simple form cannot show first asks to re-prioritise it.
#pragma once

#include "controls/channeleditors_bitstringmodel.h"
#include "pages/channeleditors_channeleditorpage.h"

#include "xml/kelm_settingsproperty.h"

#include <memory>

namespace kelm::gui::wx {
class CheckBox;
class GenericModelEditor;
class LabelDivider;
class Splitter;
} // namespace kelm::gui::wx

class ChannelEditorPageText : public ChannelEditorPage
{
public:
    static constexpr const wchar_t* SplitterKey = L"ChannelEditorPageText/splitter/main";
    static constexpr const wchar_t* TableKey = L"ChannelEditorPageText/table";
    static constexpr int EditorOptions = 0x1C2F;

    explicit ChannelEditorPageText(wxWindow* parent);
    // Saves the splitter and the table.
    ~ChannelEditorPageText() override;

    void updateControls() override;
    void setChannel(const kelm::GuardedPtr<Channel>& channel) override;

    // The handlers, as the controls run them.
    void onAddClicked();
    void onRemoveClicked();
    void onAdvancedToggled(bool advanced);

    // The model the grid shows.
    BitStringModel& currentModel() const noexcept { return *m_current; }
    BitStringModel& simpleModel() const noexcept { return *m_simple; }
    BitStringModel& advancedModel() const noexcept { return *m_advanced; }
    kelm::gui::wx::GenericModelEditor& editor() const noexcept;
    kelm::gui::wx::CheckBox* advancedBox() const noexcept { return m_advancedBox; }

private:
    class Editor;

    void showModel(BitStringModel& model);
    void syncMode();
    // The "Simplify list?" question; true for "Simplify".
    bool askSimplify();

    // Before the editor, which shows them, and released after it.
    kelm::RCPtr<BitStringModel> m_simple;
    kelm::RCPtr<BitStringModel> m_advanced;
    BitStringModel* m_current = nullptr;
    std::unique_ptr<Editor> m_editor;
    kelm::gui::wx::LabelDivider* m_divider = nullptr;
    kelm::gui::wx::Splitter* m_splitter = nullptr;
    kelm::gui::wx::CheckBox* m_advancedBox = nullptr;
    kelm::SettingsProperties m_settings;
};
