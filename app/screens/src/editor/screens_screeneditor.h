// ScreenEditor: the panel the user works in on a page. It holds the canvas in a scroll view,
// centres the page there while the zoomed page is smaller than the view (and scrolls once it
// is larger), and puts a strip below it: the paging group (previous, the page button with the
// page's title, next) and the snap and zoom group (snap toggle, grid size, fit toggle, zoom
// text, zoom out, a logarithmic slider, zoom in). Control and the wheel over the page zoom
// about the pointer. Snap, grid, fit mode and the zoom of each display resolution are kept as
// user settings between runs.
//
// The editor keeps the snap switch and grid itself and hands them to each page the canvas
// shows: a page's own selection starts with the defaults, and the setting is the user's, not
// the page's.
#pragma once

#include "screens/setup_screenpreviewmodel.h"

#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "xml/kelm_settingsproperty.h"

#include <cstdint>
#include <memory>

class Gauge;
class ScreenPanel;
class Setup;
class wxMouseEvent;
class wxScrollWinEvent;
class wxSizeEvent;

namespace kelm {
class CacheContext;
}
namespace kelm::gui::wx {
class BitmapButton;
class BitmapToggleButton;
class Button;
class ComboBoxNative;
class ScrolledWindow;
class Slider;
class TextEdit;
} // namespace kelm::gui::wx

class ScreenEditor : public kelm::gui::wx::Panel
{
public:
    static constexpr int PixelsPerUnit = 16;

    // cacheContext (not owned, may be null) goes to the canvas.
    explicit ScreenEditor(wxWindow* parent, kelm::CacheContext* cacheContext = nullptr);
    ~ScreenEditor() override;
    ScreenEditor(const ScreenEditor&) = delete;
    ScreenEditor& operator=(const ScreenEditor&) = delete;

    // The page shown changed, with its number.
    kelm::Signal<std::uint16_t> pageChosen;
    // The page button was clicked: the screens tab offers the screen list.
    kelm::Signal<> selectScreenRequested;

    // Saves the settings of the resolution shown until now, binds the setup (null: none) to the
    // canvas and the page list, shows 100 %, then loads the settings of the new resolution.
    void setSetup(std::shared_ptr<Setup> setup);
    // Within 10 … 1600 %; fit mode ends.
    void setZoom(double percent);
    void setSnapEnabled(bool on);
    // 0 is taken as 5.
    void setSnapSize(std::uint32_t size);
    void setFitMode(bool on);
    // Shows the page delta rows away in the page list; nothing beyond its ends.
    void stepPage(int delta);
    // The canvas adopts its page's current number; when that changed it, the page button and
    // pageChosen follow. Always true.
    bool syncPageNumber();
    std::shared_ptr<Gauge> addGaugeNearSelection(std::uint16_t kind);

    bool snapEnabled() const noexcept { return m_snapEnabled; }
    std::uint32_t snapSize() const noexcept { return m_snapSize; }
    // The settings of the resolution shown now, built anew on each call.
    kelm::SettingsProperties settings();
    void loadSettings();
    void saveSettings();

    // The fit toggle, slider, zoom text and snap controls brought in line with the canvas.
    void updateZoomControls();
    void updateSnapControls();
    // The zoomed page becomes the scroll view's virtual size; centred and repainted.
    void relayout();
    // The offsets that centre a page smaller than the view, and the scroll origin.
    void centrePage();

    ScreenPanel& canvas() const noexcept { return *m_canvas; }
    kelm::gui::wx::ScrolledWindow& scrollView() const noexcept { return *m_scrollView; }
    kelm::gui::wx::BitmapButton& prevButton() const noexcept { return *m_prevButton; }
    kelm::gui::wx::Button& pageButton() const noexcept { return *m_pageButton; }
    kelm::gui::wx::BitmapButton& nextButton() const noexcept { return *m_nextButton; }
    kelm::gui::wx::BitmapToggleButton& snapToggle() const noexcept { return *m_snapToggle; }
    kelm::gui::wx::ComboBoxNative& snapSizeBox() const noexcept { return *m_snapSizeBox; }
    kelm::gui::wx::BitmapToggleButton& fitToggle() const noexcept { return *m_fitToggle; }
    kelm::gui::wx::TextEdit& zoomText() const noexcept { return *m_zoomText; }
    kelm::gui::wx::BitmapButton& zoomOutButton() const noexcept { return *m_zoomOutButton; }
    kelm::gui::wx::Slider& zoomSlider() const noexcept { return *m_zoomSlider; }
    kelm::gui::wx::BitmapButton& zoomInButton() const noexcept { return *m_zoomInButton; }
    ScreenPreviewModel& previewModel() noexcept { return *m_previewModel; }
    // The canvas's zoom as a whole percentage.
    int zoomPercent() const;

    // ---- reactions; tests call them directly ----
    void zoomIn();
    void zoomOut();
    void onSliderMoved(double fraction);
    void onZoomTextEntered(const kelm::String& text);
    void onSnapToggled(int value);
    void onSnapSizeText(const kelm::String& text);
    void onFitToggled(int value);
    // Control and the wheel zoom about the pointer; without control the view scrolls.
    void onScrollViewWheel(wxMouseEvent& event);
    void onScrollViewScroll(wxScrollWinEvent& event);
    void onScrollViewSize(wxSizeEvent& event);
    void onPageButtonWheel(wxMouseEvent& event);
    void onCanvasPageChanged(std::uint16_t number);
    void onCanvasFitModeChanged();

private:
    void createControls(kelm::CacheContext* cacheContext);
    void layOut();
    void connectSignals();
    void assignHelpIds();
    void updatePageButton(std::uint16_t number);

    // Declared in the order the editor's state is described.
    kelm::gui::wx::ScrolledWindow* m_scrollView = nullptr;
    ScreenPanel* m_canvas = nullptr;
    // The strip below the view that holds the controls.
    kelm::gui::wx::Panel* m_toolbar = nullptr;
    kelm::gui::wx::BitmapButton* m_prevButton = nullptr;
    kelm::gui::wx::Button* m_pageButton = nullptr;
    kelm::gui::wx::BitmapButton* m_nextButton = nullptr;
    kelm::gui::wx::BitmapToggleButton* m_snapToggle = nullptr;
    kelm::gui::wx::ComboBoxNative* m_snapSizeBox = nullptr;
    kelm::gui::wx::BitmapToggleButton* m_fitToggle = nullptr;
    kelm::gui::wx::TextEdit* m_zoomText = nullptr;
    kelm::gui::wx::BitmapButton* m_zoomOutButton = nullptr;
    kelm::gui::wx::Slider* m_zoomSlider = nullptr;
    kelm::gui::wx::BitmapButton* m_zoomInButton = nullptr;
    bool m_updatingControls = false;
    std::unique_ptr<ScreenPreviewModel> m_previewModel;
    // What each page the canvas shows is given.
    bool m_snapEnabled = true;
    std::uint32_t m_snapSize = 5;
};
