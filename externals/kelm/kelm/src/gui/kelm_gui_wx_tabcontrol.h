// Switching between pages: the page container shows one of its child windows at a time,
// each sized to the whole client area.
#pragma once

#include "gui/kelm_gui_wx_panel.h"

#include <wx/gdicmn.h>

#include <cstddef>
#include <vector>

class wxSizeEvent;
class wxWindowDestroyEvent;

namespace kelm::gui::wx {

class PageContainer : public Panel
{
public:
    static constexpr int ResizeOnSize = wxSIZE_AUTO;
    static constexpr int ResizeForced = wxSIZE_AUTO | wxSIZE_FORCE | wxSIZE_FORCE_EVENT;

    explicit PageContainer(wxWindow* parent);
    ~PageContainer() override;

    // The first page becomes current; later ones wait hidden. A window held by another
    // sizer leaves that sizer first.
    void addPage(wxWindow* window);
    // Null shows no page; a window that is no page of this container changes nothing.
    void setCurrentPage(wxWindow* window);
    // -1 (any negative) shows no page; an index past the end changes nothing.
    void setCurrentPageIndex(int index);
    wxWindow* page(int index) const;
    int indexOf(const wxWindow* window) const;
    wxWindow* currentPage() const noexcept { return m_current; }
    int pageCount() const noexcept { return static_cast<int>(m_pages.size()); }

    void resizePage(wxWindow* window, int flags);

protected:
    wxSize DoGetBestSize() const override;

private:
    void onSize(wxSizeEvent& event);
    void onPageDestroy(wxWindowDestroyEvent& event);
    void resizeShownPages(int flags);
    void resizeWorkaround();

    std::vector<wxWindow*> m_pages;
    wxWindow* m_current = nullptr;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    bool m_sized = false;
};

} // namespace kelm::gui::wx
