#include "windows/docking_events.h"

namespace docking {

// One translation unit draws the four types, in this order.
wxDEFINE_EVENT(EVT_NOTIFY_DOCKED_WINDOW, NotifyDockedWindowEvent);
wxDEFINE_EVENT(EVT_DOCKED_WINDOW_FLAGS, DockedWindowFlagsEvent);
wxDEFINE_EVENT(EVT_DOCK_QUERY, DockQueryEvent);
wxDEFINE_EVENT(EVT_DOCK_INSERT, DockInsertEvent);

NotifyDockedWindowEvent::NotifyDockedWindowEvent(DockedWindow* dockedWindow, kelm::RCPtr<DockedWindowInfo> info)
    : wxEvent(0, EVT_NOTIFY_DOCKED_WINDOW), dockedWindow(dockedWindow), info(std::move(info))
{
}

DockedWindowFlagsEvent::DockedWindowFlagsEvent(DockedWindow* dockedWindow)
    : wxEvent(0, EVT_DOCKED_WINDOW_FLAGS), dockedWindow(dockedWindow)
{
}

DockQueryEvent::DockQueryEvent(IDragDockSource* source) : wxEvent(0, EVT_DOCK_QUERY), source(source)
{
}

DockInsertEvent::DockInsertEvent(IDragDockSource* source) : wxEvent(0, EVT_DOCK_INSERT), source(source)
{
}

} // namespace docking
