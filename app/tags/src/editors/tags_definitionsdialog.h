// "Edit Tag Definitions": every defined tag of the setup with an insertion row for new ones;
// tags are added, removed (with a warning when items use them) and chosen for the item whose
// tag picker opened it.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "model/kelm_modeleditorfactory.h"
#include "model/kelm_modelproxybackinserter.h"
#include "model/kelm_modelrenderer.h"
#include "xml/kelm_settingsproperty.h"

#include <any>
#include <optional>
#include <vector>

class Setup;
class TagDefinitionsModel;
class wxKeyEvent;

namespace kelm::gui::wx {
class AbstractModelGrid;
}

namespace tags {

class TagsDefinitionsDialog final : public kelm::gui::wx::Dialog, public kelm::gui::wx::ModelEditorFactory
{
public:
    TagsDefinitionsDialog(wxWindow* parent, Setup& setup);
    ~TagsDefinitionsDialog() override;

    // A text edit that refuses what would make the name invalid.
    wxWindow* createEditor(wxWindow* parent, kelm::Model& model, const kelm::ModelIndex& index,
                           const kelm::gui::wx::ModelEditorStyle& style, kelm::ModelEditorHost* host) override;
    bool editsRootModel() const override { return false; }

    // Delete removes the selection; other keys go on to the grid.
    void onKeyDown(wxKeyEvent& event);
    // A definition row announces its name; the insertion row nothing.
    void onItemActivated(int row);
    // The selected definitions in selection order, the insertion row left out.
    std::vector<kelm::String> selectedTagNames() const;
    // Selects the insertion row and opens its editor.
    void beginNewTag();
    void onEditorCommit(const kelm::String& text, int row);
    void defineNewTag(const kelm::String& name);
    // Asks first when items use the selected tags; then one step "Remove Tags: %0".
    void removeSelected();

    kelm::gui::wx::AbstractModelGrid* grid() const { return m_editor.grid(); }
    kelm::gui::wx::GenericModelEditor& listEditor() { return m_editor; }
    kelm::ModelProxyBackInserter& proxy() { return m_proxy; }

    kelm::Signal<const kelm::String&> tagActivated;

private:
    Setup& m_setup;
    TagDefinitionsModel& m_definitions;
    kelm::ModelProxyBackInserter m_proxy;
    kelm::gui::wx::GenericModelEditor m_editor;
    kelm::ModelCellRendererPtr m_renderer;
    kelm::SettingsProperties m_settings;
};

// The tag pickers' dialog: the definitions dialog of the picker's setup (a weak reference to
// it is the picker's tag set); activating a row ends it with OK. The chosen names, or nothing.
std::optional<std::vector<kelm::String>> runTagsDefinitionsDialog(wxWindow* parent, const std::any& tagSet);

} // namespace tags
