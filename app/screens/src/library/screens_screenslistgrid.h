// The compact list of a setup's screens that dialogs embed to pick screens: "All Screens" at
// the top, then every page, each row a small framed thumbnail with its title; pages that hold
// only their default number text are hidden unless "Show Unused Screens" is ticked.
#pragma once

#include "library/screens_screenlibrarymodel.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "model/kelm_modelproxyhide.h"

#include <cstdint>
#include <memory>
#include <vector>

class Setup;
class wxSizer;
class wxWindow;

namespace kelm::gui::wx {
class CheckBox;
class ModelGridAuto;
}

// The hide rule of the list: row 0 ("All Screens") never, a default page always, a row
// without item never.
bool screensListHidesRow(const ScreenLibraryModel* model, int row);

class ScreensListGridUI : public kelm::GuardedObject
{
public:
    // The rows' height in device-independent pixels.
    static constexpr int RowHeight = 40;

    ScreensListGridUI() = default;
    ScreensListGridUI(const ScreensListGridUI&) = delete;
    ScreensListGridUI& operator=(const ScreensListGridUI&) = delete;
    // The proxy lets go of the model before the model goes.
    virtual ~ScreensListGridUI();

    // Makes the grid and the check box as children of parent, once: a second call throws
    // std::logic_error "ScreensListGridUI::create already called". The sizer holds both.
    wxSizer* create(wxWindow* parent);
    // A new list over the setup (none: empty), "All Screens" selected.
    void setSetup(const std::shared_ptr<Setup>& setup);
    // The screen numbers of the selected rows in selection order; 0 for "All Screens".
    std::vector<std::uint16_t> selectedScreens() const;

    kelm::gui::wx::ModelGridAuto* grid() const { return m_grid; }
    kelm::gui::wx::CheckBox* showUnused() const { return m_showUnused; }
    ScreenLibraryModel* model() const { return m_model.get(); }
    kelm::ModelProxyHide& proxy() { return m_proxy; }

    // The hiding follows the check box; the proxy filters again and the grid resets.
    void onShowUnusedToggled();

    kelm::Signal<> selectionChanged;

private:
    kelm::gui::wx::ModelGridAuto* m_grid = nullptr;
    kelm::gui::wx::CheckBox* m_showUnused = nullptr;
    std::unique_ptr<ScreenLibraryModel> m_model;
    kelm::ModelProxyHide m_proxy;
};
