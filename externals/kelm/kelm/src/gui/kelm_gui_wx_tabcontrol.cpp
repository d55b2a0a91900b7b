/*
 * Holds a list of child windows and shows one of them at a time, stretched over the client area.
 * Adding, switching and destroying pages keep m_current either null or pointing into m_pages.
 * Sizing happens twice: at once on a size event, and again from the event loop when the final
 * client size is known. A hidden page is not resized along the way, so switching to it sizes it
 * then.
 */
#include "gui/kelm_gui_wx_tabcontrol.h"

#include <wx/sizer.h>
#include <wx/weakref.h>

#include <algorithm>

namespace kelm::gui::wx {

namespace {
constexpr int EmptyBestSize = 16;
}

PageContainer::PageContainer(wxWindow* parent) : Panel(parent, 0)
{
    Bind(wxEVT_SIZE, &PageContainer::onSize, this);
}

PageContainer::~PageContainer()
{
    // The pages, children of this window, are destroyed after these members are gone.
    for (wxWindow* page : m_pages)
        page->Unbind(wxEVT_DESTROY, &PageContainer::onPageDestroy, this);
}

void PageContainer::onPageDestroy(wxWindowDestroyEvent& event)
{
    event.Skip();
    auto* const window = dynamic_cast<wxWindow*>(event.GetEventObject());
    // Destroy events travel up from child windows, so one from a control inside a page arrives
    // here as well and has to be ignored.
    if (window == nullptr || indexOf(window) < 0)
        return;
    window->Unbind(wxEVT_DESTROY, &PageContainer::onPageDestroy, this);
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), window), m_pages.end());
    if (m_current == window)
        m_current = nullptr;
}

void PageContainer::addPage(wxWindow* window)
{
    if (window == nullptr)
        return;
    if (window->GetParent() != this) {
        // A sizer that still held the window would go on placing it as part of its old layout.
        if (wxSizer* holder = window->GetContainingSizer())
            holder->Detach(window);
        window->Reparent(this);
    }
    m_pages.push_back(window);
    // A page destroyed by its owner is forgotten, never shown or sized again.
    window->Bind(wxEVT_DESTROY, &PageContainer::onPageDestroy, this);
    // Also true after setCurrentPage(nullptr) or the destruction of the current page, so a page
    // added then is shown at once.
    if (m_current == nullptr) {
        m_current = window;
        window->Show();
        // Before the first size event the client size means little; onSize sizes the page later.
        if (m_sized)
            resizePage(window, ResizeForced & ~wxSIZE_FORCE_EVENT);
    } else {
        window->Hide();
    }
    // The toolkit caches the best size, and the new page may raise the maximum.
    InvalidateBestSize();
}

void PageContainer::setCurrentPage(wxWindow* window)
{
    if (window == m_current)
        return;
    if (window == nullptr) {
        // m_current is not null here, as two nulls were already taken by the first test.
        m_current->Hide();
        m_current = nullptr;
        return;
    }
    if (indexOf(window) < 0)
        return;
    if (m_current != nullptr)
        m_current->Hide();
    m_current = window;
    m_current->Show();
    resizePage(m_current, ResizeForced);
}

void PageContainer::setCurrentPageIndex(int index)
{
    if (index < 0) {
        setCurrentPage(nullptr);
        return;
    }
    if (index >= pageCount())
        return;
    setCurrentPage(m_pages[static_cast<std::size_t>(index)]);
}

wxWindow* PageContainer::page(int index) const
{
    return index >= 0 && index < pageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

int PageContainer::indexOf(const wxWindow* window) const
{
    const auto found = std::find(m_pages.begin(), m_pages.end(), window);
    return found == m_pages.end() ? -1 : static_cast<int>(found - m_pages.begin());
}

void PageContainer::resizePage(wxWindow* window, int flags)
{
    const wxSize client = GetClientSize();
    // The force-event flag is masked out because the event is sent by hand below; the page would
    // otherwise get it twice.
    window->SetSize(0, 0, client.x, client.y, flags & ~wxSIZE_FORCE_EVENT);
    if ((flags & wxSIZE_FORCE_EVENT) == 0)
        return;
    // Some pages lay out only on a size event, which an unchanged size does not send.
    wxSizeEvent event(client, window->GetId());
    event.SetEventObject(this);
    window->GetEventHandler()->ProcessEvent(event);
    window->Layout();
}

// Takes the largest width and height over all pages, hidden ones included, so switching pages does
// not change the wanted size. Pages of 200x50 and 100x80 give 200x80.
wxSize PageContainer::DoGetBestSize() const
{
    if (m_pages.empty())
        return wxSize(EmptyBestSize, EmptyBestSize);
    wxSize best(0, 0);
    for (const wxWindow* page : m_pages) {
        const wxSize size = page->GetBestSize();
        best.x = std::max(best.x, size.x);
        best.y = std::max(best.y, size.y);
    }
    return best;
}

void PageContainer::resizeShownPages(int flags)
{
    for (wxWindow* page : m_pages)
        if (page->IsShown())
            resizePage(page, flags);
}

void PageContainer::onSize(wxSizeEvent& event)
{
    event.Skip();
    m_sized = true;
    resizeShownPages(ResizeOnSize);
    resizeWorkaround();
}

void PageContainer::resizeWorkaround()
{
    // The final client size is known only after the toolkit has settled the layout.
    const wxWeakRef<PageContainer> self(this);
    CallAfter([self] {
        if (!self)
            return;
        const wxSize client = self->GetClientSize();
        // Several size events in a row queue several calls; those that find the size already
        // handled do nothing.
        if (client.x == self->m_lastWidth && client.y == self->m_lastHeight)
            return;
        self->m_lastWidth = client.x;
        self->m_lastHeight = client.y;
        self->resizeShownPages(ResizeForced);
    });
}

} // namespace kelm::gui::wx
