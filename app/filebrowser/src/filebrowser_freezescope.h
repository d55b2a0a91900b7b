// Drawing of one window stays frozen for a scope, unless it was frozen already: the browser's
// windows change many children at once when they move to another folder.
#pragma once

#include <wx/window.h>

class FreezeScope
{
public:
    explicit FreezeScope(wxWindow& window) : m_window(window.IsFrozen() ? nullptr : &window)
    {
        if (m_window != nullptr)
            m_window->Freeze();
    }
    ~FreezeScope()
    {
        if (m_window != nullptr)
            m_window->Thaw();
    }
    FreezeScope(const FreezeScope&) = delete;
    FreezeScope& operator=(const FreezeScope&) = delete;

private:
    wxWindow* m_window;
};
