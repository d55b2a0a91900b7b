// The Image Selectors page of the configure tab: the setup's graphic selectors in a searchable
// list with Add and Remove, beside the editor of the selected one.
#pragma once

#include "panel/mainframe_apppanel.h"

#include "core/kelm_rcobject.h"
#include "xml/kelm_settingsproperty.h"

#include <memory>

class ChannelListPanel;

namespace kelm::gui::wx {
class Panel;
class Splitter;
} // namespace kelm::gui::wx

namespace images {

class GraphicSelectorEditor;

class GraphicSelectorPanel : public AppPanel
{
public:
    static constexpr const wchar_t* MainSplitterSetting = L"GraphicSelectorPanel/splitter/main";
    static constexpr const wchar_t* EditorSplitterSetting = L"GraphicSelectorPanel/splitter/editor";

    explicit GraphicSelectorPanel(wxWindow* parent);
    // Saves both splitter states while the panel is still whole.
    ~GraphicSelectorPanel() override;

    void setSetup(std::shared_ptr<Setup> setup) override;
    // Whether the list selected the channel of the item.
    bool showSetupItem(const kelm::RCPtr<SetupItem>& item) override;
    // The list's selection: several channels show "{Multiple}", else the one selected or none.
    void onSelectionChanged();

    ChannelListPanel* list() const { return m_list; }
    GraphicSelectorEditor* editor() const { return m_editor; }
    kelm::gui::wx::Splitter* mainSplitter() const { return m_mainSplitter; }
    kelm::gui::wx::Splitter* editorSplitter() const { return m_editorSplitter; }

private:
    kelm::gui::wx::Splitter* m_mainSplitter = nullptr;
    kelm::gui::wx::Splitter* m_editorSplitter = nullptr;
    ChannelListPanel* m_list = nullptr;
    GraphicSelectorEditor* m_editor = nullptr;
    kelm::gui::wx::Panel* m_empty = nullptr;
    kelm::SettingsProperties m_settings;
};

} // namespace images
