// The mouse and keyboard input a script's Click and Keyboard calls inject, behind one
// replaceable interface: the designer's runs through the toolkit's input simulator (XTest on
// X11), tests put a recorder in its place and so never send real input.
#pragma once

#include "windowcontrol/automationserver_inputrequests.h"

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <memory>
#include <string>

namespace automation {

class InputSimulator
{
public:
    virtual ~InputSimulator() = default;

    // Whether the display server takes injected input at all (Wayland does not).
    virtual bool available() const = 0;
    virtual void moveMouse(const wxPoint& screenPoint) = 0;
    // Buttons are the toolkit's mouse button numbers: 1 left, 2 middle, 3 right.
    virtual void click(int button) = 0;
    virtual void doubleClick(int button) = 0;
    virtual void press(int button) = 0;
    virtual void release(int button) = 0;
    // Without modifier flags: modifiers are keys of their own.
    virtual void keyDown(int keyCode) = 0;
    virtual void keyUp(int keyCode) = 0;
    virtual void typeText(const std::string& utf8) = 0;
    // Selects the entry with that text in the focused control.
    virtual void selectEntry(const wxString& text) = 0;
};

// The simulator the members use; the toolkit's until replaced.
InputSimulator& inputSimulator();
// Puts simulator in place (null: the toolkit's again) and gives back the one it replaces.
std::unique_ptr<InputSimulator> replaceInputSimulator(std::unique_ptr<InputSimulator> simulator);

// The text a call answers with when it needs injected input the display server refuses.
extern const wchar_t* const noInputText;

// Whether running the request needs injected input: a plain click on a toolkit button does
// not, nor a keyboard request with neither keys nor text nor a selection.
bool needsInjectedInput(const ClickRequest& request);
bool needsInjectedInput(const KeyboardRequest& request);

// A request run in a call frame of its own with its file options, the application's pending
// events processed afterwards. A target gone since the request was made gets nothing.
void runClickRequest(const ClickRequest& request, InputSimulator& simulator);
void runKeyboardRequest(const KeyboardRequest& request, InputSimulator& simulator);

} // namespace automation
