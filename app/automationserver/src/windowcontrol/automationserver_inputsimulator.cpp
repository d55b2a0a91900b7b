/*
 * Turns a script's click and keyboard requests into an ordered series of simulator calls. One
 * simulator serves the whole process, owned by a static pointer that is filled on first use and
 * can be swapped. The run functions take their simulator as a parameter rather than reaching for
 * that shared one, and the needsInjectedInput overloads tell beforehand, from the request alone,
 * whether a run would send input. A run checks that its target still exists, opens the call frame
 * and the file options, sends the input, and yields to the application while both scopes are still
 * open.
 */
#include "windowcontrol/automationserver_inputsimulator.h"

#include "windowcontrol/automationserver_displayserver.h"

#include "frame/automation_callframe.h"
#include "options/automation_fileoptions.h"

#include <wx/app.h>
#include <wx/textentry.h>
#include <wx/uiaction.h>
#include <wx/window.h>

namespace automation {

namespace {

// The input methods forward without asking available() first; whoever sends input has to ask
// before.
class ToolkitInputSimulator : public InputSimulator
{
public:
    bool available() const override { return displayServerIsX11(); }
    void moveMouse(const wxPoint& screenPoint) override { m_simulator.MouseMove(screenPoint); }
    void click(int button) override { m_simulator.MouseClick(button); }
    void doubleClick(int button) override { m_simulator.MouseDblClick(button); }
    void press(int button) override { m_simulator.MouseDown(button); }
    void release(int button) override { m_simulator.MouseUp(button); }
    void keyDown(int keyCode) override { m_simulator.KeyDown(keyCode, wxMOD_NONE); }
    void keyUp(int keyCode) override { m_simulator.KeyUp(keyCode, wxMOD_NONE); }
    void typeText(const std::string& utf8) override { m_simulator.Text(utf8.c_str()); }
    void selectEntry(const wxString& text) override { m_simulator.Select(text); }

private:
    wxUIActionSimulator m_simulator;
};

std::unique_ptr<InputSimulator>& installed()
{
    // Built on the first call, so it does not depend on the order in which other files' statics
    // are initialised.
    static std::unique_ptr<InputSimulator> simulator;
    return simulator;
}

bool given(const kelm::Variant& value)
{
    // A value of false is still given: press = false leads to a release, not to a click.
    return value.kind() != kelm::VariantKind::Empty;
}

} // namespace

const wchar_t* const noInputText =
    L"This display server takes no simulated mouse or keyboard input from programs (Wayland); "
    L"only a plain click on one of the designer's buttons works here.";

InputSimulator& inputSimulator()
{
    std::unique_ptr<InputSimulator>& simulator = installed();
    // Also true after replaceInputSimulator put null in place, which is how the toolkit's
    // simulator comes back.
    if (!simulator)
        simulator = std::make_unique<ToolkitInputSimulator>();
    return *simulator;
}

std::unique_ptr<InputSimulator> replaceInputSimulator(std::unique_ptr<InputSimulator> simulator)
{
    // The old simulator is moved out first because the assignment below would otherwise destroy
    // it. The result is null when none had been created yet.
    std::unique_ptr<InputSimulator> previous = std::move(installed());
    installed() = std::move(simulator);
    return previous;
}

bool needsInjectedInput(const ClickRequest& request)
{
    return !clicksButtonDirectly(request);
}

bool needsInjectedInput(const KeyboardRequest& request)
{
    return !keyList(request).empty() || given(request.text) || given(request.select);
}

void runClickRequest(const ClickRequest& request, InputSimulator& simulator)
{
    if (request.target.get() == nullptr)
        return;
    const AutomationCallScope frame;
    const FileOptionsScope files(request.fileOptions);
    // The same test decides needsInjectedInput, so a request reported as needing no injection does
    // not reach the simulator here.
    if (clicksButtonDirectly(request)) {
        runButtonCommand(*request.target);
    } else {
        // The button calls carry no position and act where the pointer is, so the move has to come
        // first.
        simulator.moveMouse(clickScreenPoint(request));
        if (!request.moveOnly) {
            // A double click wins over press. A drag takes three requests: press = true, a
            // moveOnly one, then press = false.
            if (request.doubleClick)
                simulator.doubleClick(request.button);
            else if (!given(request.press))
                simulator.click(request.button);
            else if (request.press.toBool())
                simulator.press(request.button);
            else
                simulator.release(request.button);
        }
    }
    // With true, a call made while the application is already yielding returns quietly instead of
    // raising an assertion.
    wxTheApp->Yield(true);
}

void runKeyboardRequest(const KeyboardRequest& request, InputSimulator& simulator)
{
    wxWindow* const target = request.target.get();
    if (target == nullptr)
        return;
    const AutomationCallScope frame;
    const FileOptionsScope files(request.fileOptions);
    // Keystrokes go to the focused window, so the focus is set before the first key.
    target->SetFocusFromKbd();
    // Typing then replaces what the control held, as after tabbing into it.
    if (auto* const entry = dynamic_cast<wxTextEntry*>(target))
        entry->SelectAll();
    // Keys go before text and text before the selection when a request holds more than one of
    // them.
    for (const KeyStep& step : keySteps(request)) {
        if (step.down)
            simulator.keyDown(step.keyCode);
        else
            simulator.keyUp(step.keyCode);
    }
    if (given(request.text))
        simulator.typeText(kelm::String(request.text.toString()).toUtf8());
    if (given(request.select))
        simulator.selectEntry(request.select.toString());
    wxTheApp->Yield(true);
}

} // namespace automation
