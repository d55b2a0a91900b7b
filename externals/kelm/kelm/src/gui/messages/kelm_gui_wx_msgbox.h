// Every message of the program to the user goes through these functions: they log, follow
// the theme (the dark theme gets the toolkit's own box, the light one the native box) and,
// while a script drives the program through automation, never block it with a box but
// leave the text for the script as the last error.
//
// Calling convention for every call site that shows a box: test messageBoxSuppression()
// first and, when it is above 0, setLastErrorText(message) instead of showing anything.
#pragma once

#include "base/kelm_logging.h"
#include "base/kelm_string.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"

#include <wx/defs.h>

#include <string>
#include <vector>

class wxWindow;

namespace kelm::gui::wx::msgbox {

// The title of every box: a process-wide text, empty until start-up sets it. Any thread.
String applicationTitle();
void setApplicationTitle(const String& title);

// The calling thread's suppression counter: above 0, no box may be shown on this thread.
int& messageBoxSuppression();

// The text of the last suppressed box, which the automation layer hands to the script. It
// is written on the thread that serves the automation call and read on another, so it
// lives behind a lock.
String lastErrorText();
void setLastErrorText(const String& text);

// Held by every automation entry point for its duration: clears the last error when the
// thread's counter is 0 (a nested call keeps the outer call's text), raises the counter,
// and lowers it on every way out, exceptions included.
class AutomationScope
{
public:
    AutomationScope();
    ~AutomationScope();
    AutomationScope(const AutomationScope&) = delete;
    AutomationScope& operator=(const AutomationScope&) = delete;
};

// ---- Rules of the boxes, without windows

// One row of the standard button table, in the order in which the themed box shows them.
struct StandardButton
{
    long flag;         // wxYES, wxOK, ...
    int id;            // its stock id
    long defaultBit;   // the flag that makes it the default button; 0: never
    // The label where the toolkit has no stock label for the id (More, Setup, Reset).
    const wchar_t* name;
};
const std::vector<StandardButton>& standardButtons();
// The records of the buttons that flags select: stock label with mnemonic (else the
// table's translated name), flags 1 for the default button, alignment wxALIGN_RIGHT.
TaskDialog::Buttons buttonsForFlags(long flags);

// The image name of the icon that flags select ("info.48x48.png", ...); empty for
// wxICON_NONE.
std::string iconNameForFlags(long flags);
// That image through findIcon; the empty icon for wxICON_NONE.
Icon iconForFlags(long flags);

struct LogLine
{
    logging::Level level;
    String text;
};
// "AppMessageBox: Error: " / "Warning: " / "Message: " + message, by the icon flag.
LogLine messageBoxLogLine(const String& message, long flags);

// The application title for an empty caption; the caption when it already holds the
// application title; else caption + " - " + the application title.
String customBoxTitle(const String& caption);
// The same without the containment test: prompts always add the application title.
String promptTitle(const String& caption);

// ---- The boxes. GUI thread; none of them tests the counter itself.

// The buttons and icon of flags; the id of the chosen button. Flags the native box refuses
// (Yes without No, OK with Yes and No) get the themed box in the light theme too.
int AppMessageBox(const String& message, long flags, wxWindow* parent = nullptr);
// The message with icon and the described buttons, in task style; the id that ended it.
int AppCustomMessageBox(const String& message, const Icon& icon, const TaskDialog::Buttons& buttons,
                        wxWindow* parent, const String& caption);
// The message above read-only details, 540 × 320 scaled, over the application's top window.
int AppDetailedMessageBox(const String& message, const String& details, const Icon& icon,
                          const TaskDialog::Buttons& buttons);
// AppDetailedMessageBox with the error art icon.
int showDetailedMessage(const String& message, const String& details, const TaskDialog::Buttons& buttons);

// Suppressed: the message becomes the last error and the answer is Cancel.
inline int showErrorBox(const String& message, wxWindow* parent = nullptr)
{
    if (messageBoxSuppression() > 0) {
        setLastErrorText(message);
        return wxID_CANCEL;
    }
    return AppMessageBox(message, wxOK | wxICON_ERROR, parent);
}

inline int showWarningBox(const String& message, long flags = wxOK, wxWindow* parent = nullptr)
{
    if (messageBoxSuppression() > 0) {
        setLastErrorText(message);
        return wxID_CANCEL;
    }
    return AppMessageBox(message, flags | wxICON_WARNING, parent);
}

// ---- Prompts for one line of text

// The text after OK or Enter; the empty text after Cancel, Escape or the close box, and
// also after OK on an empty edit: callers cannot tell those apart.
String AppGetTextFromUser(const wxString& message, const wxString& defaultValue, const Icon& icon,
                          wxWindow* parent, const String& caption);
// The same for a masked password with a "Show" check box that unmasks it.
String AppGetPasswordFromUser(wxWindow* parent, const String& message, const Icon& icon, const String& caption);
// AppGetTextFromUser with no default, the question art icon and no caption.
String askText(const wxString& message, wxWindow* parent = nullptr);

} // namespace kelm::gui::wx::msgbox
