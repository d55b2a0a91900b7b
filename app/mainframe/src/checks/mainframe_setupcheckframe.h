// SetupCheckFrame: the dockable "Setup Check" panel of the main window, holding the setup
// check view of the current setup's messages. One panel per process, reached through
// instance; the window registry makes it under "SetupCheckFrame" when a saved layout names it.
// The view's sort and column widths are kept in the user settings between runs.
#pragma once

#include "panel/mainframe_apppanel.h"

#include "xml/kelm_settingsproperty.h"

#include <memory>

class Setup;
class SetupCheckView;

class SetupCheckFrame : public AppPanel
{
public:
    static constexpr const wchar_t* ClassName = L"SetupCheckFrame";
    // The view's help id, and the settings key of its grid state with "/grid".
    static constexpr const wchar_t* ViewKey = L"SetupCheckFrame/view";
    static constexpr int DefaultWidth = 480;    // before DPI scaling
    static constexpr int DefaultHeight = 480;

    // The one panel: made with parent on the first call; later calls with another parent move
    // it there (out of the sizer that held it first). Never null.
    static SetupCheckFrame* instance(wxWindow* parent);
    // The panel when one exists, else null.
    static SetupCheckFrame* existing() noexcept;

    // Restores the view's grid state from the user settings.
    explicit SetupCheckFrame(wxWindow* parent);
    // Saves the view's grid state; forgets the process-wide reference when it names this panel.
    ~SetupCheckFrame() override;

    // The view shows the setup's check model; none without a setup.
    void setSetup(std::shared_ptr<Setup> setup) override;

    SetupCheckView* view() const noexcept { return m_view; }

private:
    SetupCheckView* m_view;   // child window
    kelm::SettingsProperties m_settings;
};
