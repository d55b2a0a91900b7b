// Locks a top window against redrawing while many controls change at once, so the screen does
// not flicker. Locks nest process-wide: only the outermost one freezes its window and only the
// end of the last one thaws it.
#pragma once

class wxWindow;

namespace kelm::gui::wx {

class WindowUpdateLock
{
public:
    // A null window locks nothing. A lock counts only when it took effect: an outermost lock
    // on a window already being destroyed freezes nothing, holds null and leaves the count as
    // it was. An inner lock holds its window but freezes nothing more.
    explicit WindowUpdateLock(wxWindow* window);
    ~WindowUpdateLock();
    WindowUpdateLock(const WindowUpdateLock&) = delete;
    WindowUpdateLock& operator=(const WindowUpdateLock&) = delete;

    // The window this lock holds, or null.
    wxWindow* window() const noexcept { return m_window; }

    // The number of locks in effect. GUI thread only; not locked.
    static int nestingCount() noexcept;

private:
    wxWindow* m_window = nullptr;
};

} // namespace kelm::gui::wx
