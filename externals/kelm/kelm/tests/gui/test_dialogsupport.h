// Helpers of the dialog tests: a presenter that answers every modal dialog for a scope
// (after looking at it, or keeping what a look saw), the application title for a scope, and
// a search of a dialog's window tree for the windows of one type.
#pragma once

#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <wx/dialog.h>
#include <wx/window.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testgui {

class ScopedPresenter
{
public:
    explicit ScopedPresenter(kelm::gui::wx::ModalPresenter presenter)
        : m_previous(kelm::gui::wx::setModalPresenter(std::move(presenter)))
    {
    }
    ~ScopedPresenter() { kelm::gui::wx::setModalPresenter(std::move(m_previous)); }
    ScopedPresenter(const ScopedPresenter&) = delete;
    ScopedPresenter& operator=(const ScopedPresenter&) = delete;

private:
    kelm::gui::wx::ModalPresenter m_previous;
};

class ScopedApplicationTitle
{
public:
    explicit ScopedApplicationTitle(const kelm::String& title)
        : m_previous(kelm::gui::wx::msgbox::applicationTitle())
    {
        kelm::gui::wx::msgbox::setApplicationTitle(title);
    }
    ~ScopedApplicationTitle() { kelm::gui::wx::msgbox::setApplicationTitle(m_previous); }
    ScopedApplicationTitle(const ScopedApplicationTitle&) = delete;
    ScopedApplicationTitle& operator=(const ScopedApplicationTitle&) = delete;

private:
    kelm::String m_previous;
};

// Answers every dialog of the scope with answer, after keeping what look saw of it in seen.
template <class Seen, class Look>
ScopedPresenter answerAfterLooking(Seen& seen, Look look, int answer)
{
    return ScopedPresenter([&seen, look, answer](wxDialog& dialog) {
        seen = look(dialog);
        return answer;
    });
}

// Every window of type T below root, depth first in child order.
template <class T>
std::vector<T*> windowsOf(wxWindow* root)
{
    std::vector<T*> found;
    std::function<void(wxWindow*)> visit = [&](wxWindow* window) {
        for (wxWindow* child : window->GetChildren()) {
            if (T* const typed = dynamic_cast<T*>(child))
                found.push_back(typed);
            visit(child);
        }
    };
    visit(root);
    return found;
}

// The window of type T with id below root, or null.
template <class T>
T* windowWithId(wxWindow* root, int id)
{
    for (T* window : windowsOf<T>(root))
        if (window->GetId() == id)
            return window;
    return nullptr;
}

// Clicks button as the user does: a wxEVT_BUTTON from the button, processed by it.
inline void click(wxWindow* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// Shows each dialog, saves its screenshot under name once it is painted, then answers.
class ScreenshotPresenter
{
public:
    ScreenshotPresenter(const std::string& name, int answer)
        : m_scope([this, name, answer](wxDialog& dialog) {
              dialog.Show();
              testsupport::runPendingEvents();
              saved = !testsupport::saveScreenshot(&dialog, name).empty();
              dialog.Hide();
              return answer;
          })
    {
    }

    bool saved = false;

private:
    ScopedPresenter m_scope;
};

} // namespace testgui
