// The popup in which the user sets the tag filter: "Enabled", "All Tags" (three states) beside
// the All/Any strip, and the list of choices with their check marks and counts. It edits the
// selector's model directly.
#pragma once

#include "screens/setup_tagfilter.h"

#include "core/kelm_guardedobject.h"
#include "gui/app/kelm_gui_wx_transientwindow.h"
#include "gui/buttons/kelm_gui_wx_itemselectorstrip.h"
#include "model/kelm_modelrenderer.h"

#include <wx/checkbox.h>

namespace kelm::gui::wx {
class CheckBox;
class ModelGridAuto;
}

namespace tags {

class TagsFilterSelector;

class TagsFilterPopup final : public kelm::gui::wx::TransientWindow
{
public:
    using ModeStrip = kelm::gui::wx::EnumToggleButtonStrip<TagFilterMode>;

    explicit TagsFilterPopup(TagsFilterSelector* selector);
    ~TagsFilterPopup() override;

    // Shows the model and follows its changes; the previous model is let go.
    void setModel(TagFilterModel* model);
    // "All Tags" from the model's check state: mixed, all or none.
    void updateAllTagsCheck();

    kelm::gui::wx::CheckBox* enabledBox() const { return m_enabled; }
    kelm::gui::wx::CheckBox* allTagsBox() const { return m_allTags; }
    ModeStrip* modeStrip() const { return m_mode; }
    kelm::gui::wx::ModelGridAuto* grid() const { return m_grid; }

private:
    kelm::GuardedPtr<TagFilterModel> m_model;
    kelm::ModelCellRendererPtr m_renderer;
    kelm::gui::wx::CheckBox* m_enabled = nullptr;
    kelm::gui::wx::CheckBox* m_allTags = nullptr;
    ModeStrip* m_mode = nullptr;
    kelm::gui::wx::ModelGridAuto* m_grid = nullptr;
    // What "All Tags" showed before the user's click changed it.
    wxCheckBoxState m_allTagsShown = wxCHK_CHECKED;
};

} // namespace tags
