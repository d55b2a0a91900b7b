// The controls that choose the graphic of a gauge property or of a selector entry. The base
// holds what every picker shares: the setup, the chosen source (the null source when nothing
// is chosen), the Reload, Open and Clear buttons, the choice dialog and loading a new image
// file into the setup. GraphicPicker is the one-line form of the property form,
// GraphicPickerLarge shows a preview of the chosen graphic beside its buttons.
#pragma once

#include "document/setup_nodeevent.h"
#include "graphics/setup_graphicmodels.h"
#include "graphics/setup_graphicsource.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <wx/gdicmn.h>

#include <functional>
#include <memory>

class Setup;
class wxDC;

namespace kelm::gui::wx {
class Button;
class ButtonEdit;
} // namespace kelm::gui::wx

namespace images {

class GraphicPickerBase : public kelm::gui::wx::Panel, public SetupNodeListener
{
public:
    explicit GraphicPickerBase(wxWindow* parent);
    ~GraphicPickerBase() override;

    // The user changed the choice (never emitted when code sets it).
    kelm::Signal<kelm::GuardedPtr<GraphicSource>> changed;

    // ---- virtual operations, in slot order
    // Forgets the model and the source, keeps the setup; with a setup the choice dialog lists
    // model, or the setup's graphic model when model is null.
    virtual void setSetup(std::shared_ptr<Setup> setup, GraphicSourceModel* model);
    // Without changed; null is the null source. The picker follows the source's item.
    virtual void setSource(const kelm::GuardedPtr<GraphicSource>& source);
    // The edited objects have different graphics.
    virtual void showMultipleValues();
    virtual void openFile();
    virtual void reloadGraphic();
    // Emits changed only when something was chosen.
    virtual void clearSource();
    virtual void chooseFromDialog();
    // The buttons are enabled exactly while a source model is set.
    virtual void updateButtons();

    void setSourceAndNotify(const kelm::GuardedPtr<GraphicSource>& source);
    // The model's row named by the graphic's stored file name; nothing without a model, the
    // null source without a graphic or a matching row. Never emits changed.
    void setGraphic(const kelm::GuardedPtr<Graphic>& graphic);
    // Brings an image file into the setup and chooses it: a graphic stored under that very
    // name is taken as it is; a picture larger than the display's screen is offered as a
    // rescaled copy ("Resize to fit screen"); otherwise the file is added as it is ("Add
    // Graphic"). Every failure is shown in an error box over the picker (the last error while
    // boxes are suppressed) and leaves the choice as it was.
    void loadFile(const kelm::String& path);

    // The size the choice dialog filters by; 0 x 0 filters nothing.
    void setSizeFilter(const wxSize& size) { m_sizeFilter = size; }
    const wxSize& sizeFilter() const { return m_sizeFilter; }

    const kelm::GuardedPtr<GraphicSource>& source() const { return m_source; }
    // graphicAt(0) of the current source; null for the null source.
    kelm::GuardedPtr<Graphic> currentGraphic() const;
    const std::shared_ptr<Setup>& setup() const { return m_setup; }
    GraphicSourceModel* sourceModel() const { return m_model.get(); }
    kelm::gui::wx::Button* reloadButton() const { return m_reload; }
    kelm::gui::wx::Button* openButton() const { return m_open; }
    kelm::gui::wx::Button* clearButton() const { return m_clear; }

    // ---- SetupNodeListener: the shown name and preview follow renames and reloads
    void onSetupNodeEvent(const SetupNodeEvent& event) override;

protected:
    // Runs the action; whatever it throws is shown over the picker.
    void guarded(const std::function<void()>& action);

private:
    void listenTo(kelm::RCPtr<SetupItem> item);

    std::shared_ptr<Setup> m_setup;
    kelm::GuardedPtr<GraphicSource> m_source;
    kelm::RCPtr<SetupItem> m_listened;
    kelm::gui::wx::Button* m_reload = nullptr;
    kelm::gui::wx::Button* m_open = nullptr;
    kelm::gui::wx::Button* m_clear = nullptr;
    kelm::GuardedPtr<GraphicSourceModel> m_model;
    wxSize m_sizeFilter{0, 0};
};

// The read-only name with "..." that opens the choice dialog, then Reload, Open and Clear.
class GraphicPicker : public GraphicPickerBase
{
public:
    // style goes to the text field.
    explicit GraphicPicker(wxWindow* parent, long style = 0);

    void setSource(const kelm::GuardedPtr<GraphicSource>& source) override;
    void showMultipleValues() override;
    void updateButtons() override;

    kelm::gui::wx::ButtonEdit* edit() const { return m_edit; }
    // The text the field shows.
    kelm::String text() const;

private:
    kelm::gui::wx::ButtonEdit* m_edit = nullptr;
};

// A preview of the chosen graphic beside a column of "Select Graphic", Reload, Open and
// Clear; double-clicking the preview opens the choice dialog.
class GraphicPickerLarge : public GraphicPickerBase
{
public:
    explicit GraphicPickerLarge(wxWindow* parent);

    void setSource(const kelm::GuardedPtr<GraphicSource>& source) override;
    void showMultipleValues() override;
    void updateButtons() override;

    // The preview window's rectangle in the picker's own coordinates.
    wxRect previewRectangle() const;
    // The picker's client area in the parent's background colour, then the preview
    // rectangle filled with the preview's background colour, without outline.
    void paintBackground(wxDC& dc);

    kelm::gui::wx::Panel* previewPanel() const { return m_preview; }
    kelm::gui::wx::Button* selectButton() const { return m_select; }

private:
    kelm::gui::wx::Panel* m_preview = nullptr;
    kelm::gui::wx::Button* m_select = nullptr;
};

} // namespace images
