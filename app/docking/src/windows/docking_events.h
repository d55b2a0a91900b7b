// The events through which the docking framework tells application windows about their docked
// window: attached to one, its decorations refreshed, something dropped onto it, and the query
// a drop target could answer. Each has an event type of its own and id 0; clones copy every field.
#pragma once

#include "core/kelm_rcobject.h"
#include "windows/docking_windowinfo.h"

#include <wx/event.h>
#include <wx/gdicmn.h>

namespace docking {

class DockedWindow;
class IDragDockSource;

// Sent to a window each time it is attached to a docked window.
class NotifyDockedWindowEvent : public wxEvent
{
public:
    NotifyDockedWindowEvent(DockedWindow* dockedWindow = nullptr, kelm::RCPtr<DockedWindowInfo> info = {});
    wxEvent* Clone() const override { return new NotifyDockedWindowEvent(*this); }

    DockedWindow* dockedWindow;
    kelm::RCPtr<DockedWindowInfo> info;
};

// Sent to every window of a docked window when its decorations are refreshed.
class DockedWindowFlagsEvent : public wxEvent
{
public:
    explicit DockedWindowFlagsEvent(DockedWindow* dockedWindow = nullptr);
    wxEvent* Clone() const override { return new DockedWindowFlagsEvent(*this); }

    DockedWindow* dockedWindow;
};

// Declared for windows that could judge a drop; the layout never sends it.
class DockQueryEvent : public wxEvent
{
public:
    explicit DockQueryEvent(IDragDockSource* source = nullptr);
    wxEvent* Clone() const override { return new DockQueryEvent(*this); }

    IDragDockSource* source;
    bool accept = false;
    wxRect hint;
};

// Sent to the active window of a docked window when a drag is dropped with DockInsert; a
// window that does not take the drop skips the event.
class DockInsertEvent : public wxEvent
{
public:
    explicit DockInsertEvent(IDragDockSource* source = nullptr);
    wxEvent* Clone() const override { return new DockInsertEvent(*this); }

    IDragDockSource* source;
};

wxDECLARE_EVENT(EVT_NOTIFY_DOCKED_WINDOW, NotifyDockedWindowEvent);
wxDECLARE_EVENT(EVT_DOCKED_WINDOW_FLAGS, DockedWindowFlagsEvent);
wxDECLARE_EVENT(EVT_DOCK_QUERY, DockQueryEvent);
wxDECLARE_EVENT(EVT_DOCK_INSERT, DockInsertEvent);

} // namespace docking
