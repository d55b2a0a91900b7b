// A task dialog made of the toolkit's own widgets so that it follows the dark theme: a
// content area with an icon, a heading, a text and a column of command links, then a
// one-pixel separator and a footer with an optional check box and a row of push buttons.
// The caller fills a Config, creates the dialog, runs it (presentModal) and destroys it; the
// result is the id of the button that ended it, or 5101 for Escape and the close box.
#pragma once

#include "base/kelm_string.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/icons/kelm_gui_wx_icon.h"

#include <vector>

class wxWindow;

namespace kelm::gui::wx {

class Button;
class CheckBox;
class Label;
class Panel;
class TaskButton;

class TaskDialog : public Dialog
{
public:
    // wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER.
    static constexpr long Style = 0x20001840;

    // A push button or command link; the custom message dialog takes the same records.
    struct Button
    {
        int id = wxID_ANY;
        String label;    // empty: the stock label of a stock id, else "_"
        int flags = 0;   // exactly DefaultFlag: the default button; bit NoEndFlag: a click does not end
        int alignment = 0;
        Icon icon;
        String note;     // the second, smaller line of a command link

        static constexpr int DefaultFlag = 1;
        static constexpr int NoEndFlag = 2;
    };
    using Buttons = std::vector<Button>;

    struct Config
    {
        String title;
        Icon icon;
        String mainInstruction;
        String content;
        int contentWrapWidth = -1;   // pixels; -1: no wrapping
        bool contentAutoWrap = false;
        Buttons commandLinks;
        Buttons buttons;             // in the footer
        String checkBoxText;         // empty: no check box
        bool checkBoxChecked = false;
        String checkBoxToolTip;
        bool separator = true;
        bool footer = true;          // without it no push buttons and no check box
        bool layoutNow = true;       // lay out, fit and centre at construction
    };

    TaskDialog(wxWindow* parent, const Config& config);

    // False without a check box.
    bool checkBoxValue() const;

    Label* headingLabel() const noexcept { return m_heading; }
    Label* contentLabel() const noexcept { return m_content; }
    CheckBox* checkBox() const noexcept { return m_checkBox; }
    Panel* contentPanel() const noexcept { return m_contentPanel; }
    Panel* separatorPanel() const noexcept { return m_separator; }
    Panel* footerPanel() const noexcept { return m_footer; }

    // The footer push button and the command link of a record, on parent.
    wx::Button* createTaskButton(wxWindow* parent, const Button& record);
    TaskButton* createCommandLink(wxWindow* parent, const Button& record);

private:
    void buildTaskDialog(const Config& config);
    // Ends the dialog with the record's id unless it says not to; makes the default button.
    void wireButton(wx::Button* button, const Button& record);

    Label* m_heading = nullptr;
    Label* m_content = nullptr;
    CheckBox* m_checkBox = nullptr;
    Panel* m_contentPanel = nullptr;
    Panel* m_separator = nullptr;
    Panel* m_footer = nullptr;
};

// The label a record shows: its own, else the stock label of a stock id (with its mnemonic
// when asked), else "_".
String taskButtonLabel(const TaskDialog::Button& record, bool withMnemonic);

void addTaskButton(TaskDialog::Buttons& list, int id, const String& label, int flags = 0, int alignment = 0,
                   const Icon& icon = {}, const String& note = {});
// One record: OK (5100), centred (0x900), no note.
TaskDialog::Buttons makeOkButtonList(const String& label = {}, int flags = 0, const Icon& icon = {});

// The footer colour at 80 % of its value: the separator line.
wxColour separatorColour(const wxColour& footer);

} // namespace kelm::gui::wx
