// The user's tracks with a check mark each: the checked ones are programmed into a display's
// track database, or a display's database is read back and merged into the list. Each of the
// two operations runs in a task dialog of its own; at most one is open at a time.
#pragma once

#include "dialog/displaytasks_displaytaskdialog.h"
#include "tracks/displaytasks_tracklibrary.h"

#include "controller/display_drivercontroller.h"

#include "core/kelm_guardedobject.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "model/kelm_modelproxysort.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace kelm::gui::wx {
class Button;
class CheckBox;
class ModelGridAuto;
}

namespace displaytasks {

class TrackDbDialog : public kelm::gui::wx::Dialog
{
public:
    static constexpr int Width = 480;
    static constexpr int Height = 640;
    static constexpr int RowHeight = 64;
    static constexpr int YesId = 5103;
    static constexpr int IgnoreId = 5117;
    // Conflicting names listed before "...".
    static constexpr std::size_t ConflictNamesShown = 9;

    // factory makes the library shown (whose loading starts here) and each empty library a
    // display's tracks are read into.
    TrackDbDialog(wxWindow* parent, Display::DriverController& controller, TrackLibraryFactory factory);
    ~TrackDbDialog() override;

    // The two prompts of programming, for the caption and what they list.
    static kelm::gui::wx::TaskDialog::Config clearPromptConfig(const kelm::String& caption);
    static kelm::gui::wx::TaskDialog::Config conflictPromptConfig(const kelm::String& caption,
                                                                  const std::vector<kelm::String>& names);

    void explore();
    void openFile();
    void programDisplay();
    void readDisplay();
    void onCheckAll(bool checked);
    void updateCheckAll();
    void onReadFinished();

    const TrackLibraryPtr& library() const noexcept { return m_model; }
    const TrackLibraryPtr& readLibrary() const noexcept { return m_readModel; }
    kelm::gui::wx::ModelGridAuto* grid() const noexcept { return m_grid; }
    kelm::gui::wx::CheckBox* checkAll() const noexcept { return m_checkAll; }
    kelm::gui::wx::Button* openFileButton() const noexcept { return m_openFileButton; }
    kelm::gui::wx::Button* programButton() const noexcept { return m_programButton; }
    kelm::gui::wx::Button* readButton() const noexcept { return m_readButton; }
    kelm::gui::wx::Button* exploreButton() const noexcept { return m_exploreButton; }
    // The library's row of the grid's current row; -1 without one.
    int currentLibraryRow() const;
    // The open task dialog; null when none is.
    DisplayTaskDialog* taskDialog() const;

private:
    // True when a task dialog is open: it is raised and the user told.
    bool refuseSecondTask();
    void openTaskDialog(TaskFactory factory);

    Display::DriverController& m_controller;
    TrackLibraryFactory m_factory;
    TrackLibraryPtr m_model;
    kelm::ModelProxySort m_sortedModel;
    kelm::gui::wx::ModelGridAuto* m_grid = nullptr;
    kelm::gui::wx::CheckBox* m_checkAll = nullptr;
    kelm::gui::wx::Button* m_openFileButton = nullptr;
    kelm::gui::wx::Button* m_programButton = nullptr;
    kelm::gui::wx::Button* m_readButton = nullptr;
    kelm::gui::wx::Button* m_exploreButton = nullptr;
    kelm::GuardedPtr<kelm::gui::wx::Dialog> m_taskDialog;
    TrackLibraryPtr m_readModel;
    kelm::SignalConnection m_changedConnection;
    kelm::SignalConnection m_readConnection;
};

} // namespace displaytasks
