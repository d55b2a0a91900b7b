// ChannelFilter::Picker and ChannelFilter::PickerDialog: a filter channel configured in a
// modal "Configure Filter" dialog. The dialog has its own kind list and its own copy of the
// channel's parameters: choosing a kind and editing its parameters there change nothing in the
// setup until OK configures the channel as the chosen kind, in one undo step; Cancel leaves
// it as it was. The picker is a field with "..." that opens the dialog and tells when it
// closed; its owner sets the field's text.
#pragma once

#include "channels/setup_channelfilterkinds.h"

#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/edits/kelm_gui_wx_buttonedit.h"
#include "xml/kelm_settingsproperty.h"

#include <memory>

class SetupItem;

namespace kelm {
class Properties;
}

namespace kelm::gui::wx {
class Button;
class ModelGridAuto;
class PropertyForm;
class Splitter;
} // namespace kelm::gui::wx

namespace ChannelFilter {

class PickerDialog : public kelm::gui::wx::Dialog
{
public:
    static constexpr const wchar_t* GeometryKey = L"ChannelFilter/PickerDialog/geometry";
    static constexpr const wchar_t* SplitterKey = L"ChannelFilter/PickerDialog/splitter";
    // In pixels at 96 DPI.
    static constexpr int Width = 420;
    static constexpr int Height = 320;

    // Built, not shown, for the channel of the record's item: its kind selected, its values
    // in the form.
    PickerDialog(wxWindow* parent, const Params& params);
    ~PickerDialog() override;

    // OK: the chosen kind configures the channel with the dialog's parameters; then the
    // dialog ends with OK.
    void accept() override;

    // The row of the chosen kind; -1 for none.
    int selectedRow() const;
    const Type* selectedType() const;
    // As the user's choice: the kind's parameters shown; nothing is written.
    void selectRow(int row);

    const TypeModel& kinds() const noexcept { return m_kinds; }
    const Params& params() const noexcept { return m_params; }
    kelm::Properties* properties() const noexcept { return m_properties.get(); }
    kelm::gui::wx::ModelGridAuto* grid() const noexcept { return m_grid; }
    kelm::gui::wx::PropertyForm* propertyForm() const noexcept { return m_form; }
    kelm::gui::wx::Splitter* splitter() const noexcept { return m_splitter; }
    kelm::gui::wx::Button* okButton() const noexcept { return m_ok; }
    kelm::gui::wx::Button* cancelButton() const noexcept { return m_cancel; }

private:
    void showKind();

    TypeModel m_kinds;
    // Before the properties, which are bound to it and go first.
    Params m_params;
    std::unique_ptr<kelm::Properties> m_properties;
    kelm::gui::wx::Splitter* m_splitter = nullptr;
    kelm::gui::wx::ModelGridAuto* m_grid = nullptr;
    kelm::gui::wx::PropertyForm* m_form = nullptr;
    kelm::gui::wx::Button* m_ok = nullptr;
    kelm::gui::wx::Button* m_cancel = nullptr;
    kelm::SettingsProperties m_settings;
    bool m_selecting = false;
};

class Picker : public kelm::gui::wx::ButtonEdit
{
public:
    // style goes to the text field.
    explicit Picker(wxWindow* parent, long style = 0);

    // The filter channel's item the dialog configures.
    void setItem(const kelm::RCPtr<SetupItem>& item) { m_item = item; }
    const kelm::RCPtr<SetupItem>& item() const noexcept { return m_item; }

    // After the dialog closed, whichever way, while the picker still exists.
    kelm::Signal<> changed;

    // The "..." button: the dialog over the item, modal. The code it ended with.
    int runDialog();

private:
    kelm::RCPtr<SetupItem> m_item;
};

} // namespace ChannelFilter
