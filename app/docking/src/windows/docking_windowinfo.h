// One application window as the docking framework knows it (DockedWindowInfo), and the
// target through which the framework reaches the real window (DockedWindowTarget, with the
// standard DockedWindowTargetWindow over a toolkit window). Descriptors are shared by
// docked windows, tab strips, drags and dock events through an intrusive count.
#pragma once

#include "core/kelm_rcobject.h"
#include "data/kelm_archive.h"
#include "data/kelm_classregistry.h"
#include "data/kelm_enumnametable.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "layout/docking_types.h"
#include "windows/docking_dockbutton.h"

#include <wx/gdicmn.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <cstdint>
#include <vector>

class wxContextMenuEvent;

namespace docking {

// The dock events (windows/docking_events.h).
class DockQueryEvent;
class DockInsertEvent;
class NotifyDockedWindowEvent;
class DockedWindowFlagsEvent;

// Attribute flags of a docked application window.
enum DockedWindowAttributes : std::int32_t
{
    DockedWindowAttributesNone = 0,
    // Closing hides the window instead of removing it.
    DockedWindowNonDestructiveClose = 1,
};
void fillEnumNames(kelm::EnumNameTable<DockedWindowAttributes>& table);

class DockedWindowTarget : public kelm::RCObject
{
public:
    ~DockedWindowTarget() override;

    // Runs before the descriptor lets the target go.
    virtual void beforeDelete() {}
    virtual bool equals(const DockedWindowTarget& other) const = 0;
    virtual void setFocus() = 0;
    virtual wxWindow* window() const = 0;
    // Each hands the event to the window's own handler; true when it was handled. Targets that
    // do not know the dock events mark them skipped and answer false.
    virtual bool processEvent(wxContextMenuEvent& event) = 0;
    virtual bool processEvent(DockQueryEvent& event);
    virtual bool processEvent(DockInsertEvent& event);
    virtual bool processEvent(NotifyDockedWindowEvent& event);
    virtual bool processEvent(DockedWindowFlagsEvent& event);
    virtual bool show(bool on) = 0;
    virtual wxSize minSize() const = 0;
    virtual wxSize maxSize() const = 0;
    virtual wxPoint position() const = 0;
    virtual wxRect rect() const = 0;
    virtual void setRect(const wxRect& rect) = 0;
    virtual void serialize(kelm::Archive& archive) = 0;
};

// A toolkit window, not owned. The window may be destroyed behind the framework's back: the
// target then reads as having no window, and every operation does nothing.
class DockedWindowTargetWindow final : public DockedWindowTarget
{
public:
    explicit DockedWindowTargetWindow(wxWindow* window) : m_window(window) {}

    bool equals(const DockedWindowTarget& other) const override;
    void setFocus() override;
    wxWindow* window() const override { return m_window.get(); }
    bool processEvent(wxContextMenuEvent& event) override;
    // The window's handler gets the dock events with the window as their object; a gone
    // window leaves them skipped.
    bool processEvent(DockQueryEvent& event) override;
    bool processEvent(DockInsertEvent& event) override;
    bool processEvent(NotifyDockedWindowEvent& event) override;
    bool processEvent(DockedWindowFlagsEvent& event) override;
    bool show(bool on) override;
    wxSize minSize() const override;
    wxSize maxSize() const override;
    wxPoint position() const override;
    wxRect rect() const override;
    // A position of -1 keeps the window's; a size of -1 takes its best size.
    void setRect(const wxRect& rect) override;
    // The element "window"; reading makes the window under parent.
    void serialize(kelm::Archive& archive) override;
    void serialize(kelm::Archive& archive, wxWindow* parent);

private:
    bool dispatch(wxEvent& event) const;

    wxWeakRef<wxWindow> m_window;
};

class DockedWindowInfo : public kelm::RCObject
{
public:
    // For reading.
    DockedWindowInfo();
    // window, when given, is wrapped in a DockedWindowTargetWindow.
    DockedWindowInfo(wxWindow* window, const kelm::String& title, const kelm::gui::wx::Icon& icon,
                     std::int32_t attributes, wxSize bestSize);
    ~DockedWindowInfo() override;
    DockedWindowInfo(const DockedWindowInfo&) = delete;
    DockedWindowInfo& operator=(const DockedWindowInfo&) = delete;

    bool isNonDestructiveClose() const noexcept { return (attributes & DockedWindowNonDestructiveClose) != 0; }

    // The "info" form, inside the element the caller opened. Reading makes the window under
    // parent; a window that does not come back leaves the descriptor without target.
    void serialize(kelm::Archive& archive, wxWindow* parent = nullptr);

    // The size record of a docked window made from this window alone.
    DockSizeInfo dragSizeInfo() const;

    // Forwarded to the target: sizes and position are (0, 0), show false and the rest
    // nothing without one.
    void setFocus();
    wxWindow* targetWindow() const;
    bool show(bool on);
    wxSize minSize() const;
    wxSize maxSize() const;
    wxPoint position() const;
    wxRect rect() const;
    // Whether the window's rectangle changed.
    bool setRect(const wxRect& rect);

    // Moves this descriptor to the head of the process-wide most-recently-activated list.
    void markActivated();
    // The head of that list (the latest), or null.
    static DockedWindowInfo* mostRecentlyActivated() noexcept;
    DockedWindowInfo* newerInfo() const noexcept { return newer; }
    DockedWindowInfo* olderInfo() const noexcept { return older; }

    wxWindow* windowPtr = nullptr;
    kelm::RCPtr<DockedWindowTarget> target;
    kelm::String title;
    kelm::gui::wx::Icon icon;
    std::int32_t attributes = DockedWindowAttributesNone;
    bool hidden = false;
    wxSize bestSize{-1, -1};

private:
    void unlink() noexcept;

    DockedWindowInfo* newer = nullptr;
    DockedWindowInfo* older = nullptr;

public:
    // Extra caption buttons while this window is active; filled by the docked window.
    std::vector<kelm::RCPtr<DockButton>> captionButtons;
};

// The registry of dock window targets written as typed objects; no class is registered.
using DockedWindowTargetRegistry = kelm::ClassRegistry<DockedWindowTarget>;

} // namespace docking
