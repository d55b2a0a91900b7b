// "Select Graphic": the graphics of a source model as a grid of named thumbnails, optionally
// only those of one size ("Show <w>x<h> only"). OK or activating a thumbnail chooses the first
// selected one.
#pragma once

#include "graphics/setup_graphicmodels.h"

#include "core/kelm_guardedobject.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/gdicmn.h>

#include <memory>

namespace kelm::gui::wx {
class Button;
class CheckBox;
class ReflowGrid;
} // namespace kelm::gui::wx

namespace images {

class GraphicPickerDialog : public kelm::gui::wx::Dialog
{
public:
    // sizeFilter 0 x 0 shows every source of the model.
    GraphicPickerDialog(wxWindow* parent, GraphicSourceModel& model, const kelm::String& title, const wxSize& sizeFilter);
    ~GraphicPickerDialog() override;

    // Selects the source's row of the shown model, when it has one.
    void selectSource(const GraphicSource* source);
    // The source taken when the dialog ended with OK; null until then or without a selection.
    const kelm::GuardedPtr<GraphicSource>& chosenSource() const { return m_chosen; }

    // Takes the first selected row's source, then ends with OK.
    void accept() override;

    GraphicSourceModel* shownModel() const { return m_shown.get(); }
    kelm::gui::wx::CheckBox* filterBox() const { return m_filterBox; }
    kelm::gui::wx::ReflowGrid* grid() const { return m_grid; }
    kelm::gui::wx::Button* okButton() const { return m_ok; }

private:
    // Chooses the shown model by the check box, fills the filtered list the first time it is
    // needed, and binds the grid to the shown model with a new renderer.
    void applyFilter();
    void updateOk();

    kelm::GuardedPtr<GraphicSourceModel> m_model;
    std::unique_ptr<GraphicListModel> m_filtered;
    bool m_filled = false;
    kelm::GuardedPtr<GraphicSourceModel> m_shown;
    wxSize m_filter;
    kelm::GuardedPtr<GraphicSource> m_chosen;
    kelm::gui::wx::CheckBox* m_filterBox = nullptr;
    kelm::gui::wx::ReflowGrid* m_grid = nullptr;
    kelm::gui::wx::Button* m_ok = nullptr;
    kelm::gui::wx::Button* m_cancel = nullptr;
    kelm::SettingsProperties m_settings;
};

} // namespace images
