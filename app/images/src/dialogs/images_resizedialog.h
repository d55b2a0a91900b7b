// The dialog that fits a picture into a target size with a live preview: auto fit or free
// scales, the offsets, the background colour or transparency. Its callers set the title and
// the target ("Resize to fit screen" from the pickers, "Resize Graphic for Selector" from the
// graphic selector) and read the settings after OK; the dialog writes nothing to the setup.
#pragma once

#include "rules/images_resizestate.h"

#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicresize.h"
#include "graphics/setup_graphicselectormodel.h"

#include "core/kelm_guardedobject.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Setup;

namespace kelm::gui::wx {
class Button;
class CheckBox;
class ColourPicker;
class SpinBoxDouble;
class ZoomControls;
class ZoomedBitmapView;
} // namespace kelm::gui::wx

namespace images {

class GraphicResizeDialog : public kelm::gui::wx::Dialog
{
public:
    // How the preview is made from the settings and the source's picture; tests count the
    // renderings through it. The default is GraphicResizeSettings::render.
    using PreviewRenderer = std::function<wxBitmap(const GraphicResizeSettings& settings, const wxBitmap& source)>;
    // Null puts back the default. Returns the renderer installed before. GUI thread.
    static PreviewRenderer setPreviewRenderer(PreviewRenderer renderer);

    GraphicResizeDialog(wxWindow* parent, const kelm::String& title);
    ~GraphicResizeDialog() override;

    // Keeps them and renders the preview; called before the dialog is shown.
    void setSource(const kelm::GuardedPtr<Graphic>& source, std::shared_ptr<Setup> setup, const wxSize& target);
    // The choices of the controls, the target size as width and height.
    GraphicResizeSettings settings() const;

    kelm::gui::wx::CheckBox* autoFitBox() const { return m_autoFit; }
    kelm::gui::wx::CheckBox* maintainAspectRatioBox() const { return m_maintainAspectRatio; }
    kelm::gui::wx::SpinBoxDouble* scaleXBox() const { return m_scaleX; }
    kelm::gui::wx::SpinBoxDouble* scaleYBox() const { return m_scaleY; }
    kelm::gui::wx::SpinBoxDouble* offsetXBox() const { return m_offsetX; }
    kelm::gui::wx::SpinBoxDouble* offsetYBox() const { return m_offsetY; }
    kelm::gui::wx::ColourPicker* backgroundPicker() const { return m_background; }
    kelm::gui::wx::CheckBox* transparentBox() const { return m_transparent; }
    kelm::gui::wx::ZoomedBitmapView* preview() const { return m_preview; }

private:
    // The state of the controls as they show now.
    ResizeDialogState state() const;
    // Each handler runs only while the dialog is not setting its controls itself.
    void onOptionChanged();
    void onScaleChanged(bool scaleX);
    void updateEnabling();
    void updatePreview();

    kelm::GuardedPtr<Graphic> m_source;
    std::shared_ptr<Setup> m_setup;
    std::int32_t m_targetWidth = 16;
    std::int32_t m_targetHeight = 16;
    bool m_updating = false;

    kelm::gui::wx::CheckBox* m_autoFit = nullptr;
    kelm::gui::wx::CheckBox* m_maintainAspectRatio = nullptr;
    kelm::gui::wx::SpinBoxDouble* m_scaleX = nullptr;
    kelm::gui::wx::SpinBoxDouble* m_scaleY = nullptr;
    kelm::gui::wx::SpinBoxDouble* m_offsetX = nullptr;
    kelm::gui::wx::SpinBoxDouble* m_offsetY = nullptr;
    kelm::gui::wx::ColourPicker* m_background = nullptr;
    kelm::gui::wx::CheckBox* m_transparent = nullptr;
    kelm::gui::wx::ZoomedBitmapView* m_preview = nullptr;
    kelm::gui::wx::ZoomControls* m_zoom = nullptr;
    kelm::SettingsProperties m_settings;
};

// The graphic selector's question answered with this dialog titled "Resize Graphic for
// Selector": the settings after OK, nothing after Cancel.
class ResizeDialogPrompt final : public SelectorResizePrompt
{
public:
    std::optional<GraphicResizeSettings> askResize(wxWindow* parent, const Graphic& graphic, Setup& setup,
                                                   const wxSize& targetSize) override;
};

// Runs the dialog through the modal presenter; the settings after OK.
std::optional<GraphicResizeSettings> runResizeDialog(wxWindow* parent, const kelm::String& title,
                                                     const kelm::GuardedPtr<Graphic>& graphic,
                                                     std::shared_ptr<Setup> setup, const wxSize& target);

} // namespace images
