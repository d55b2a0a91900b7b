// LoggerTab: the configure tab's Logger page. A grid of the setup's loggable channels with
// their log rates (set for several rows at once from the rate menu), the on/off or start and
// stop trigger channels, log always and loop logging, log setup files that carry rates between
// setups, and the run-time line of the logger memory at these rates. Each change is one named
// undo step; setup events are gathered and carried out when the page goes idle.
#pragma once

#include "logger/setuppanels_loggercolumns.h"
#include "logger/setuppanels_loggerrules.h"

#include "panel/mainframe_apppanel.h"
#include "tab/mainframe_configuretab.h"

#include "document/setup_nodeevent.h"
#include "logging/setup_loggersetup.h"

#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <functional>
#include <memory>

class ChannelPicker;
class wxIdleEvent;
class wxKeyEvent;

namespace kelm::gui::wx {
class CheckBox;
class IconLabel;
class Label;
class MenuPopup;
class Splitter;
} // namespace kelm::gui::wx

class LoggerTab : public AppPanel, public SetupNodeListener, public configure::LoggingSupport
{
public:
    static constexpr const wchar_t* SplitterKey = L"LoggerTab/splitter/main";
    static constexpr const wchar_t* ChannelsKey = L"LoggerTab/channels";
    static constexpr const wchar_t* FileFilter = L"Log Setups (*.milllogsetup)|*.milllogsetup";

    // Shows a menu at a point of the window and returns once it is dismissed. The default pops
    // it up; tests put in one that looks at the menu or picks an entry.
    using MenuPresenter = std::function<void(wxWindow& window, kelm::gui::wx::MenuPopup& menu, const wxPoint& at)>;
    // An empty one puts back the default. Returns the presenter installed before.
    static MenuPresenter setMenuPresenter(MenuPresenter presenter);

    explicit LoggerTab(wxWindow* parent);
    ~LoggerTab() override;

    void setSetup(std::shared_ptr<Setup> setup) override;
    void setLoggingSupported(bool supported) override;
    bool loggingSupported() const noexcept { return m_loggingSupported; }

    void rebuildRows();
    void refresh();
    // The estimate of the setup's data rate in bytes per second; 0 without a setup.
    std::int64_t dataRate();
    void updateRunTime();

    // Pops up the rate menu at the point of the grid's cell area.
    void showRateMenu(const wxPoint& at);
    // A click on a rate cell posts the menu below it.
    void onItemClicked(const kelm::ModelIndex& index);
    // The rate menu's entry: the code on every selected row, in one step.
    void setSelectedRates(LogRate code);

    void setLogAlways(bool on);
    void setLoopLogging(bool on);
    void setTrigger(std::uint16_t referenceId, const kelm::RCPtr<SetupItem>& item);
    void clearRates();
    void saveLogSetup();
    void loadLogSetup();
    void mergeLogSetup();
    // The checks of a log setup file; throws kelm::Exception "File does not contain a logger
    // setup." otherwise.
    static void checkLogSetupFile(OB5_Item root);
    bool anyRowLogged() const;

    void onSetupNodeEvent(const SetupNodeEvent& event) override;
    void onIdle(wxIdleEvent& event);
    // The idle pass's work, also for tests.
    void processPending();

    // The model's rows of the selected grid rows.
    std::vector<int> selectedRows() const;

    LoggerChannelModel& rows() noexcept { return m_rows; }
    LoggerSetup& loggerSetup() noexcept { return m_logger; }
    kelm::gui::wx::GenericModelEditor& editor() noexcept { return m_editor; }
    kelm::gui::wx::AbstractModelGrid* grid() const { return m_editor.grid(); }
    ChannelPicker* singleTrigger() const noexcept { return m_single; }
    ChannelPicker* startTrigger() const noexcept { return m_start; }
    ChannelPicker* stopTrigger() const noexcept { return m_stop; }
    kelm::gui::wx::CheckBox* logAlwaysBox() const noexcept { return m_logAlways; }
    kelm::gui::wx::CheckBox* loopLoggingBox() const noexcept { return m_loopLogging; }
    kelm::gui::wx::Label* runTimeLabel() const noexcept { return m_runTime; }
    kelm::gui::wx::IconLabel* warning() const noexcept { return m_warning; }
    kelm::gui::wx::Splitter* splitter() const noexcept { return m_splitter; }
    const setuppanels::LoggerIdleState& idleState() const noexcept { return m_idle; }
    // Rebuilds so far, for tests of what events cause.
    int rebuildCount() const noexcept { return m_rebuilds; }
    int refreshCount() const noexcept { return m_refreshes; }

private:
    void build();
    wxWindow* buildChannelPanel(wxWindow* parent);
    void sizeColumns();
    void onGridKeyDown(wxKeyEvent& event);
    void onGridKeyUp(wxKeyEvent& event);
    // Load and Merge: the file chosen, checked, then applied in the named step.
    void applyLogSetupFile(const kelm::String& title, const kelm::String& undoText, bool clearFirst);
    // Runs a file command, reporting its exception in an error box.
    void reportingErrors(const std::function<void()>& command);
    bool chooseFile(kelm::String& path, const kelm::String& title, const kelm::String& wildcard, long style);
    bool ignoringControls() const { return m_updating || !m_setup; }

    std::shared_ptr<Setup> m_setup;
    LoggerSetup m_logger;
    LoggerChannelModel m_rows;
    kelm::gui::wx::GenericModelEditor m_editor;
    ChannelPicker* m_single = nullptr;
    ChannelPicker* m_start = nullptr;
    ChannelPicker* m_stop = nullptr;
    kelm::gui::wx::CheckBox* m_logAlways = nullptr;
    kelm::gui::wx::CheckBox* m_loopLogging = nullptr;
    kelm::gui::wx::Label* m_runTime = nullptr;
    kelm::gui::wx::IconLabel* m_warning = nullptr;
    bool m_loggingSupported = true;
    bool m_updating = false;
    bool m_estimating = false;
    setuppanels::LoggerIdleState m_idle;

    kelm::gui::wx::Splitter* m_splitter = nullptr;
    kelm::SettingsProperties m_settings;
    kelm::RCPtr<SetupItem> m_listened;
    bool m_enterPressed = false;
    int m_rebuilds = 0;
    int m_refreshes = 0;
};
