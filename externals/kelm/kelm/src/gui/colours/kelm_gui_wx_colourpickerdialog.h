// The modal dialog in which the user chooses a colour: one tab per colour group (recent,
// system, named, preferences, custom groups), a grid of swatches of the named colours, and
// buttons for the system's colour dialog, for the colour's default and for no colour. The
// dialog never changes the caller's colour: the caller reads colour() after OK.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/colours/kelm_gui_colourmodels.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "model/kelm_modelindex.h"
#include "model/kelm_modelselection.h"

#include <memory>
#include <optional>
#include <vector>

class wxKeyEvent;

namespace kelm {
class ModelProxySort;
}

namespace kelm::gui::wx {

class Button;
class GridKbdFindController;
class ModelGridAuto;
class TabControl;

// The system's colour dialog (GTK's chooser) with current preset, alpha included; the chosen
// four bytes, or nothing when it was cancelled.
std::optional<Rgba> chooseSystemColour(wxWindow* parent, const Rgba& current, bool centreOnParent);

class ColourPickerDialog : public Dialog
{
public:
    static constexpr int SwatchRowHeight = 14;
    static constexpr int SwatchGridMinHeight = 130;
    static constexpr int TabsMinWidth = 300;
    static constexpr int TabsMinHeight = 350;

    ColourPickerDialog(wxWindow* parent, const String& title);
    ~ColourPickerDialog() override;

    // Takes colour's source and value and its default pair (so "Reset to &Default" goes back
    // to the caller's default), then brings forward the first tab other than Recent that lists
    // it, with its row current and its grid focused.
    void setColour(const SmartColour& colour);
    SmartColour colour() const { return m_colour; }

    // Handlers, public so that tests can drive them.
    void onSwatchClicked(const ModelIndex& cell);
    void onSwatchDoubleClicked(const ModelIndex& cell);
    void onTabSelectionChanged(int tab);
    void onTabGridKey(int tab, wxKeyEvent& event);
    void onPageChanged();
    void onCustom();
    void onResetToDefault();
    void onUnset();
    // The deferred half of a page change: the current tab's grid takes the focus.
    void focusCurrentGrid();

    TabControl* tabs() const noexcept { return m_tabs; }
    int tabCount() const noexcept { return static_cast<int>(m_grids.size()); }
    ModelGridAuto* tabGrid(int tab) const;
    ColourModelGroupModel* tabModel(int tab) const;
    ModelGridAuto* swatchGrid() const noexcept { return m_swatchGrid; }
    ColourSwatchModel* swatchModel() const noexcept { return m_swatchModel.get(); }
    Button* customButton() const noexcept { return m_customButton; }
    Button* resetButton() const noexcept { return m_resetButton; }
    Button* unsetButton() const noexcept { return m_unsetButton; }

private:
    void onCurrentPage(wxWindow* page);
    // Source and value only, then the tab that lists it comes forward.
    void takeColour(const SmartColour& colour);
    void bringForward(const SmartColour& colour);
    // The colour of the selected row of a tab's grid; nothing without one, or for no colour.
    std::optional<SmartColour> selectedColour(int tab) const;
    bool validTab(int tab) const { return tab >= 0 && tab < tabCount(); }

    TabControl* m_tabs = nullptr;
    Button* m_customButton = nullptr;
    Button* m_resetButton = nullptr;
    Button* m_unsetButton = nullptr;
    Button* m_okButton = nullptr;
    Button* m_cancelButton = nullptr;
    std::vector<ColourModelGroupModelPtr> m_groupModels;
    std::vector<std::unique_ptr<ModelProxySort>> m_proxies;
    std::vector<ModelGridAuto*> m_grids;
    std::vector<std::unique_ptr<GridKbdFindController>> m_finders;
    ModelGridAuto* m_swatchGrid = nullptr;
    RefCountedGuardedPtr<ColourSwatchModel> m_swatchModel;
    SmartColour m_colour;
    Signal<> m_focusLater;
};

} // namespace kelm::gui::wx
