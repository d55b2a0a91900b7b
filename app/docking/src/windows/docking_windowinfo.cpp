#include "windows/docking_windowinfo.h"

#include "data/kelm_archiveconvert.h"
#include "data/kelm_storedrange.h"
#include "windows/docking_events.h"
#include "windows/docking_windowarchive.h"

#include <wx/event.h>
#include <wx/window.h>

namespace docking {

void fillEnumNames(kelm::EnumNameTable<DockedWindowAttributes>& table)
{
    table.setDefaultValue(DockedWindowAttributesNone);
    table.add(DockedWindowAttributesNone, L"DockedWindowAttributesNone");
    table.add(DockedWindowNonDestructiveClose, L"DockedWindowNonDestructiveClose");
}

DockedWindowTarget::~DockedWindowTarget() = default;

bool DockedWindowTarget::processEvent(DockQueryEvent& event)
{
    event.Skip();
    return false;
}

bool DockedWindowTarget::processEvent(DockInsertEvent& event)
{
    event.Skip();
    return false;
}

bool DockedWindowTarget::processEvent(NotifyDockedWindowEvent& event)
{
    event.Skip();
    return false;
}

bool DockedWindowTarget::processEvent(DockedWindowFlagsEvent& event)
{
    event.Skip();
    return false;
}

bool DockedWindowTargetWindow::equals(const DockedWindowTarget& other) const
{
    const auto* same = dynamic_cast<const DockedWindowTargetWindow*>(&other);
    return same != nullptr && same->m_window.get() == m_window.get();
}

void DockedWindowTargetWindow::setFocus()
{
    if (m_window != nullptr)
        m_window->SetFocus();
}

bool DockedWindowTargetWindow::processEvent(wxContextMenuEvent& event)
{
    return m_window != nullptr && m_window->GetEventHandler()->ProcessEvent(event);
}

bool DockedWindowTargetWindow::dispatch(wxEvent& event) const
{
    wxWindow* window = m_window.get();
    if (window == nullptr) {
        event.Skip();
        return false;
    }
    event.SetEventObject(window);
    return window->GetEventHandler()->ProcessEvent(event);
}

bool DockedWindowTargetWindow::processEvent(DockQueryEvent& event)
{
    return dispatch(event);
}

bool DockedWindowTargetWindow::processEvent(DockInsertEvent& event)
{
    return dispatch(event);
}

bool DockedWindowTargetWindow::processEvent(NotifyDockedWindowEvent& event)
{
    return dispatch(event);
}

bool DockedWindowTargetWindow::processEvent(DockedWindowFlagsEvent& event)
{
    return dispatch(event);
}

bool DockedWindowTargetWindow::show(bool on)
{
    return m_window != nullptr && m_window->Show(on);
}

wxSize DockedWindowTargetWindow::minSize() const
{
    return m_window != nullptr ? m_window->GetMinSize() : wxSize(0, 0);
}

wxSize DockedWindowTargetWindow::maxSize() const
{
    return m_window != nullptr ? m_window->GetMaxSize() : wxSize(0, 0);
}

wxPoint DockedWindowTargetWindow::position() const
{
    return m_window != nullptr ? m_window->GetPosition() : wxPoint(0, 0);
}

wxRect DockedWindowTargetWindow::rect() const
{
    return m_window != nullptr ? m_window->GetRect() : wxRect();
}

void DockedWindowTargetWindow::setRect(const wxRect& rect)
{
    if (m_window == nullptr)
        return;
    const wxPoint now = m_window->GetPosition();
    const wxSize best = m_window->GetBestSize();
    m_window->SetSize(rect.x == -1 ? now.x : rect.x, rect.y == -1 ? now.y : rect.y,
                      rect.width == -1 ? best.x : rect.width, rect.height == -1 ? best.y : rect.height,
                      wxSIZE_ALLOW_MINUS_ONE);
}

void DockedWindowTargetWindow::serialize(kelm::Archive& archive)
{
    serialize(archive, nullptr);
}

void DockedWindowTargetWindow::serialize(kelm::Archive& archive, wxWindow* parent)
{
    wxWindow* window = m_window.get();
    serializeWindowElement(archive, window, parent);
    m_window = window;
}

namespace {

DockedWindowInfo*& latestActivated()
{
    static DockedWindowInfo* latest = nullptr;
    return latest;
}

} // namespace

DockedWindowInfo::DockedWindowInfo() = default;

DockedWindowInfo::DockedWindowInfo(wxWindow* window, const kelm::String& title, const kelm::gui::wx::Icon& icon,
                                   std::int32_t attributes, wxSize bestSize)
    : windowPtr(window), title(title), icon(icon), attributes(attributes), bestSize(bestSize)
{
    if (window != nullptr)
        target = kelm::makeRC<DockedWindowTargetWindow>(window);
}

DockedWindowInfo::~DockedWindowInfo()
{
    unlink();
    if (target)
        target->beforeDelete();
}

void DockedWindowInfo::unlink() noexcept
{
    DockedWindowInfo*& latest = latestActivated();
    if (latest == this)
        latest = older;
    if (newer != nullptr)
        newer->older = older;
    if (older != nullptr)
        older->newer = newer;
    newer = older = nullptr;
}

void DockedWindowInfo::markActivated()
{
    DockedWindowInfo*& latest = latestActivated();
    if (latest == this)
        return;
    unlink();
    older = latest;
    if (latest != nullptr)
        latest->newer = this;
    latest = this;
}

DockedWindowInfo* DockedWindowInfo::mostRecentlyActivated() noexcept
{
    return latestActivated();
}

void DockedWindowInfo::serialize(kelm::Archive& archive, wxWindow* parent)
{
    archive.serializeAttribute(L"title", title);
    {
        kelm::ArchiveAttributeScope scope(archive);
        auto flags = static_cast<DockedWindowAttributes>(attributes);
        if (archive.beginAttribute(L"attributes")) {
            kelm::serializeFlagsByName(archive, flags);
            attributes = flags;
        }
    }
    archive.serializeAttribute(L"hidden", hidden);

    if (archive.isLoading()) {
        target.reset();
        if (archive.hasElement(L"window")) {
            wxWindow* window = nullptr;
            serializeWindowElement(archive, window, parent);
            windowPtr = window;
            if (window != nullptr)
                target = kelm::makeRC<DockedWindowTargetWindow>(window);
        } else if (archive.hasElement(L"target")) {
            kelm::ArchiveElementScope scope(archive, true);
            archive.beginElement(L"target");
            kelm::serializeRegisteredObject(archive, target, DockedWindowTargetRegistry::instance());
        }
    } else if (target && target->window() != nullptr) {
        wxWindow* window = target->window();
        serializeWindowElement(archive, window, parent);
    } else if (target && dynamic_cast<const DockedWindowTargetWindow*>(target.get()) == nullptr) {
        // Typed targets only: a window's target whose window was destroyed has nothing left
        // to write, and reading drops the descriptor that comes back without a target.
        kelm::ArchiveElementScope scope(archive, true);
        archive.beginElement(L"target");
        kelm::serializeRegisteredObject(archive, target, DockedWindowTargetRegistry::instance());
    }

    {
        kelm::ArchiveElementScope scope(archive, true);
        if (archive.beginElement(L"icon") || !archive.isLoading())
            icon.serialize(archive);
    }
    kelm::ArchiveElementScope scope(archive, true);
    if (archive.beginElement(L"best_size") || !archive.isLoading()) {
        constexpr int extent = kelm::stored::MaxExtent;
        kelm::stored::serializeAttributeInRange(archive, L"width", bestSize.x, -extent, extent);
        kelm::stored::serializeAttributeInRange(archive, L"height", bestSize.y, -extent, extent);
    }
}

DockSizeInfo DockedWindowInfo::dragSizeInfo() const
{
    // The window's minimum size is not taken as the record's maximum: that would cap a window
    // torn off on its own at its smallest size.
    DockSizeInfo info;
    info.horz.best = bestSize.x;
    info.vert.best = bestSize.y;
    if (bestSize.x > -1)
        info.horz.size = info.horz.autohide = bestSize.x;
    if (bestSize.y > -1)
        info.vert.size = info.vert.autohide = bestSize.y;
    const wxSize smallest = minSize();
    if (smallest.x > 0)
        info.horz.min = smallest.x;
    if (smallest.y > 0)
        info.vert.min = smallest.y;
    return info;
}

void DockedWindowInfo::setFocus()
{
    if (target)
        target->setFocus();
}

wxWindow* DockedWindowInfo::targetWindow() const
{
    return target ? target->window() : nullptr;
}

bool DockedWindowInfo::show(bool on)
{
    return target && target->show(on);
}

wxSize DockedWindowInfo::minSize() const
{
    return target ? target->minSize() : wxSize(0, 0);
}

wxSize DockedWindowInfo::maxSize() const
{
    return target ? target->maxSize() : wxSize(0, 0);
}

wxPoint DockedWindowInfo::position() const
{
    return target ? target->position() : wxPoint(0, 0);
}

wxRect DockedWindowInfo::rect() const
{
    return target ? target->rect() : wxRect();
}

bool DockedWindowInfo::setRect(const wxRect& rect)
{
    if (!target)
        return false;
    const wxRect before = target->rect();
    target->setRect(rect);
    return target->rect() != before;
}

} // namespace docking
