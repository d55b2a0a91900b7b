// The zoom strip of zoomable views: a fit toggle, the zoom percentage as text, zoom out, a
// logarithmic slider over 10 % … 1000 % and zoom in, driving any ZoomControlsTarget. The step,
// limit and slider rules are those of kelm_gui_viewtransform.h, shared with the screen editor.
// Also the dressing of two-state icon toggles with the theme's hover and pressed backgrounds.
#pragma once

#include "base/kelm_string.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/layout/kelm_gui_viewtransform.h"

#include <optional>
#include <string>

namespace kelm::gui::wx {

class BitmapButton;
class BitmapToggleButton;
class Slider;
class TextEdit;

// Two items on toggle, neither with a text: value 0 the icon of that name, value 1 the icon on
// the "Preferences/TogglePressed" background; both hover on "Preferences/ToggleHover". The two
// colours take the toolkit's own light and dark values until the theme registers its own.
void setToggleIcons(BitmapToggleButton& toggle, const std::string& iconName);

// The percentage a typed zoom text stands for: the whole text one finite decimal number, white
// space and one "%" after it allowed ("150", "150%", "12.5 %"); none for anything else.
std::optional<double> zoomTextPercent(const String& text);

class ZoomControls : public Panel
{
public:
    explicit ZoomControls(wxWindow* parent);
    ~ZoomControls() override;
    ZoomControls(const ZoomControls&) = delete;
    ZoomControls& operator=(const ZoomControls&) = delete;

    // Not owned: it must outlive the controls or be replaced first. Null: the controls do
    // nothing and show 100 %.
    void setTarget(ZoomControlsTarget* target);
    ZoomControlsTarget* target() const noexcept { return m_target; }

    // The target's scale as a whole percentage; 100 without a target.
    int zoomPercent() const;
    // Within 10 … 1600 %, given to the target, then the controls follow. Nothing without one.
    void setZoomPercent(double percent);
    // The fit toggle, the slider and the text brought in line with the target; the slider's
    // own signal is ignored meanwhile.
    void updateControls();
    bool updating() const noexcept { return m_updating; }

    BitmapToggleButton& fitToggle() const noexcept { return *m_fitToggle; }
    TextEdit& zoomText() const noexcept { return *m_zoomText; }
    BitmapButton& zoomOutButton() const noexcept { return *m_zoomOut; }
    Slider& slider() const noexcept { return *m_slider; }
    BitmapButton& zoomInButton() const noexcept { return *m_zoomIn; }

    // --- What the controls do; tests call them directly.
    void zoomIn();
    void zoomOut();
    void onSliderMoved(double fraction);
    // A number (a trailing "%" allowed) zooms to it; anything else shows the zoom again.
    void onTextEntered(const String& text);
    void onFitToggled(int value);

private:
    BitmapToggleButton* m_fitToggle = nullptr;
    TextEdit* m_zoomText = nullptr;
    BitmapButton* m_zoomOut = nullptr;
    Slider* m_slider = nullptr;
    BitmapButton* m_zoomIn = nullptr;
    bool m_updating = false;
    ZoomControlsTarget* m_target = nullptr;
};

} // namespace kelm::gui::wx
