// The drag tracker held for one window test: it runs on the test's own clock, and whatever a
// test that failed half-way left (a drag, the mouse capture) is gone before the next test.
#pragma once

#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "test_fakeclock.h"

#include <wx/window.h>

namespace testgui {

class ScopedDragTracker
{
public:
    explicit ScopedDragTracker(std::uint32_t start) : clock(start)
    {
        m_previous = kelm::gui::wx::DragEventHandler::instance().setClockSource(&clock);
    }
    ~ScopedDragTracker()
    {
        try {
            if (kelm::gui::wx::DragEventHandler::instance().handler() != nullptr)
                kelm::gui::wx::endDragDrop(true);
        } catch (...) {
        }
        if (wxWindow* const capture = wxWindow::GetCapture())
            capture->ReleaseMouse();
        kelm::gui::wx::DragEventHandler::instance().setClockSource(m_previous);
    }
    ScopedDragTracker(const ScopedDragTracker&) = delete;
    ScopedDragTracker& operator=(const ScopedDragTracker&) = delete;

    FakeClock clock;

private:
    kelm::ClockSource* m_previous = nullptr;
};

} // namespace testgui
