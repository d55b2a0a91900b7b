// ChannelFilterListPanel and ChannelFilterListDialog: the filters of one channel input's
// modifier chain as a list with Add, Remove, Up and Down, and the selected filter's parameter
// form below it. The rows come from ChannelFilter::ListModel, which follows the setup by
// itself; each button is one undo step of the model, and the model's refusals are shown to
// the user. A row's in-place editor is a ChannelFilter::Picker over the row's filter. The
// dialog, "Input Filter", is the panel alone in a modeless window.
#pragma once

#include "channels/setup_channelfilterlist.h"
#include "channels/setup_inputmodifierchain.h"

#include "storage_ids.h"

#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "xml/kelm_settingsproperty.h"

#include <cstdint>
#include <memory>

namespace ChannelFilter {
class ParamsForm;
}

namespace kelm::gui::wx {
class AbstractModelGrid;
class GenericModelEditor;
class ModelEditorFactory;
} // namespace kelm::gui::wx

class ChannelFilterListPanel : public kelm::gui::wx::Panel
{
public:
    // Construction options.
    static constexpr int NoHeader = 0x1;       // the grid without its column header
    static constexpr int ComboForm = 0x2;      // the parameter form's kinds in a combo box
    // The list editor's option words with and without the header.
    static constexpr int EditorOptions = 0x702F;
    static constexpr int EditorOptionsNoHeader = 0x700F;
    // In pixels at 96 DPI.
    static constexpr int MinimumColumnWidth = 48;

    ChannelFilterListPanel(wxWindow* parent, int options);
    ~ChannelFilterListPanel() override;

    // Lists the chain's filters; a chain without an item empties the panel. The default kind
    // becomes the setup's default filter type when the setup offers the kind held no more.
    void setChain(const InputModifierChain& chain);

    // What Add creates; TID_AVERAGE at first.
    std::uint16_t defaultFilterKind() const noexcept { return m_defaultKind; }
    void setDefaultFilterKind(std::uint16_t sensorTid) noexcept { m_defaultKind = sensorTid; }

    // Every change of the rows' model.
    kelm::Signal<> changed;

    // The buttons' actions; a refusal of the model is shown, nothing else happens then.
    void addFilter();
    void removeSelected();
    void moveSelected(int delta);

    // The selected row's filter in the form, enabled only for a filter; the form is cleared
    // and disabled for anything but one selected row.
    void selectionStep();

    // Null while no chain was listed.
    ChannelFilter::ListModel* listModel() const noexcept { return m_model.get(); }
    kelm::gui::wx::GenericModelEditor& editor() const;
    kelm::gui::wx::AbstractModelGrid* grid() const;
    ChannelFilter::ParamsForm* form() const noexcept { return m_form; }

private:
    class Editor;
    class RowEditors;

    template <class Action>
    void reporting(Action action);
    // The item of the one selected row; null for any other selection.
    ChannelFilter::Item selectedItem() const;

    std::unique_ptr<ChannelFilter::ListModel> m_model;
    std::unique_ptr<Editor> m_editor;
    std::unique_ptr<RowEditors> m_rowEditors;
    ChannelFilter::ParamsForm* m_form = nullptr;
    std::uint16_t m_defaultKind = TID_AVERAGE;
    bool m_busy = false;
};

class ChannelFilterListDialog : public kelm::gui::wx::Dialog
{
public:
    static constexpr const wchar_t* GeometryKey = L"ChannelFilterListDialog/geometry3";
    // In pixels at 96 DPI.
    static constexpr int Width = 400;
    static constexpr int Height = 300;

    // Built, not shown: the panel (kinds in a combo box) over the chain, placed over the
    // application's top window.
    ChannelFilterListDialog(wxWindow* parent, const InputModifierChain& chain);
    ~ChannelFilterListDialog() override;

    ChannelFilterListPanel* panel() const noexcept { return m_panel; }

private:
    ChannelFilterListPanel* m_panel = nullptr;
    kelm::SettingsProperties m_settings;
};
