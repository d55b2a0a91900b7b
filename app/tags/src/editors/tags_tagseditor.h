// The editor of one item's tags: a tag picker that completes from the setup's defined tags and
// adds the tag typed with Enter (asking to define a new one first), and below it one tag button
// per tag, wrapped over as many lines as needed. It follows the item: undo and other editors'
// changes show at the next update-UI event.
#pragma once

#include "document/setup_nodeevent.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <memory>
#include <vector>

class SetupItem;
class TagDefinitionsModel;
class TagsModel;
class wxUpdateUIEvent;

namespace kelm::gui::wx {
class TagPicker;
}

namespace tags {

class TagButton;
class WrapSizerWorkaround;

class TagsEditor final : public kelm::gui::wx::Panel, public SetupNodeListener
{
public:
    TagsEditor(wxWindow* parent, kelm::RCPtr<SetupItem> item);
    ~TagsEditor() override;

    // A value change of the item marks the buttons for the next update-UI event.
    void onSetupNodeEvent(const SetupNodeEvent& event) override;
    void onUpdateUI(wxUpdateUIEvent& event);
    // Renames the buttons by position, makes or destroys only the difference at the end.
    void updateButtons();
    // The text confirmed in the picker or chosen from its list.
    void onTagEntered(const kelm::String& text);
    void onTagsPicked(const std::vector<kelm::String>& names);
    void onTagButtonClose(TagButton* button);
    // Whether the name is defined, after asking to define it when it is not.
    bool ensureDefined(const kelm::String& name);

    kelm::gui::wx::TagPicker* picker() const { return m_picker; }
    const std::vector<TagButton*>& buttons() const { return m_buttons; }
    bool isDirty() const { return m_dirty; }
    TagsModel& tagsModel() { return *m_tags; }

private:
    void clearPickerText();

    kelm::RCPtr<SetupItem> m_item;
    TagDefinitionsModel& m_definitions;
    std::unique_ptr<TagsModel> m_tags;
    bool m_dirty = false;
    kelm::gui::wx::TagPicker* m_picker = nullptr;
    std::vector<TagButton*> m_buttons;
    WrapSizerWorkaround* m_wrap = nullptr;
};

// Shows an error in a box with an OK button, or makes it the last error text while boxes are
// suppressed on this thread.
void showTagError(const kelm::String& message, wxWindow* parent);

} // namespace tags
