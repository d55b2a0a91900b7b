// The one pattern of every dialog that runs an operation on a display: an options page on
// which the user picks the display (and the operation's own options), a start button, a
// cancel button, and the progress page that follows the task to its result. Once started a
// dialog never goes back to its options: the start button stays disabled for its life.
#pragma once

#include "controller/display_drivercontroller.h"
#include "tasks/display_task.h"

#include "base/kelm_string.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"

#include <functional>
#include <memory>
#include <string>

class wxCloseEvent;

namespace kelm::gui::wx {
class Button;
class LabelDivider;
class PageContainer;
}

namespace displaytasks {

class DeviceListUI;
class TaskProgressPage;

using TaskFactory = std::function<std::shared_ptr<Display::Task>()>;

// The display selection above a member's own options; makes the task.
class DisplayTaskOptionsPage : public kelm::gui::wx::Panel
{
public:
    // factory may be empty: no task is made then.
    DisplayTaskOptionsPage(wxWindow* parent, Display::DriverController& controller, TaskFactory factory);
    ~DisplayTaskOptionsPage() override;

    // The selected display becomes the controller's current one, then the factory's task;
    // empty without a selection, a factory or a task. Members check their options first.
    virtual std::shared_ptr<Display::Task> createTask();
    bool hasSelection() const;

    DeviceListUI* deviceList() const noexcept { return m_deviceList; }
    kelm::gui::wx::LabelDivider* heading() const noexcept { return m_heading; }
    Display::DriverController& controller() const noexcept { return *m_controller; }

protected:
    // Members add their own options here, between the list and the closing divider.
    wxSizer* optionsSizer() const noexcept { return m_optionsSizer; }

private:
    Display::DriverController* m_controller;
    kelm::gui::wx::LabelDivider* m_heading = nullptr;
    DeviceListUI* m_deviceList = nullptr;
    TaskFactory m_factory;
    kelm::gui::wx::LabelDivider* m_closing = nullptr;
    wxSizer* m_optionsSizer = nullptr;
};

// What a member of the family names its own.
struct DisplayTaskDialogTexts
{
    kelm::String windowName;
    std::string startIcon = "go.png";
    kelm::String startLabel = L"Start";
    const char* startHelpId = "DisplayTaskDialog/start";
    const char* cancelHelpId = "DisplayTaskDialog/cancel";
    const char* closeOkHelpId = "DisplayTaskDialog/closeOk";
    const char* closeErrorHelpId = "DisplayTaskDialog/closeError";
    // Null: the heading has none.
    const char* displayBoxHelpId = "DisplayTaskOptions/displayBox";
    kelm::String geometryKey = L"DisplayTaskDialog/geometry";
    kelm::String abortHeading = L"Abort Task?";
    kelm::String abortText = L"Task is currently in progress.\r\nClosing the upload window will abort it.";
    kelm::String abortLabel = L"Abort Task";
    kelm::String abortNote = L"The operation will be terminated.";
};

class DisplayTaskDialog : public kelm::gui::wx::Dialog
{
public:
    static constexpr int Width = 380;
    static constexpr int Height = 320;
    static constexpr int AbortId = 5115;   // wxID_ABORT

    DisplayTaskDialog(wxWindow* parent, const kelm::String& title, Display::DriverController& controller,
                      TaskFactory factory);
    ~DisplayTaskDialog() override;

    // The prompt a close request shows while a task runs.
    static kelm::gui::wx::TaskDialog::Config abortPromptConfig(const kelm::String& caption,
                                                               const DisplayTaskDialogTexts& texts);

    void updateStartButton();
    void onStart();
    void onCancel();
    void onTaskFinished();

    kelm::gui::wx::PageContainer* pages() const noexcept { return m_pages; }
    DisplayTaskOptionsPage* optionsPage() const noexcept { return m_optionsPage; }
    TaskProgressPage* progressPage() const noexcept { return m_progressPage; }
    kelm::gui::wx::Button* startButton() const noexcept { return m_startButton; }
    kelm::gui::wx::Button* cancelButton() const noexcept { return m_cancelButton; }
    const std::shared_ptr<Display::Task>& task() const noexcept { return m_task; }
    const DisplayTaskDialogTexts& texts() const noexcept { return m_texts; }

protected:
    // For the members: their texts and options page. makePage is called once, during the
    // construction, with the page container as parent.
    using PageMaker = std::function<DisplayTaskOptionsPage*(wxWindow* parent)>;
    DisplayTaskDialog(wxWindow* parent, const kelm::String& title, DisplayTaskDialogTexts texts,
                      const PageMaker& makePage);

    void onClose(wxCloseEvent& event) override;
    // Escape asks as the close box does: it must not hide a running task.
    bool onEscape() override;
    // The end of the task, with its final state, after the task was let go. Members that do
    // more on a success override it; showResult is the family's own ending.
    virtual void taskEnded(int state);
    void showResult(bool succeeded);

private:
    DisplayTaskDialogTexts m_texts;
    kelm::gui::wx::PageContainer* m_pages = nullptr;
    DisplayTaskOptionsPage* m_optionsPage = nullptr;
    TaskProgressPage* m_progressPage = nullptr;
    kelm::gui::wx::Button* m_startButton = nullptr;
    kelm::gui::wx::Button* m_cancelButton = nullptr;
    std::shared_ptr<Display::Task> m_task;
    kelm::SignalConnection m_finishedConnection;
};

} // namespace displaytasks
