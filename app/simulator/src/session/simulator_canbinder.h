// Binding the running session's simulated CAN buses to real adapters, for the simulator tab's
// menu ("Bind CAN1", "Bind CAN2") and for automation (by the adapter's identifier). The binder
// also owns each bus's inbox, into which a CAN trace played on its own thread writes
// (SimCanPortProxy): the tab's current session holds them open.
//
// GUI thread only, but for the inboxes.
#pragma once

#include "can/simulator_canbus.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>

class Simulator;
class wxWindow;

class SimCanBinder
{
public:
    // The choice of an adapter from the menu; the modal "Select CAN Port" unless replaced.
    using PortChooser = std::function<kelm::RefCountedGuardedPtr<kelm::CanPort>(wxWindow* parent)>;

    SimCanBinder();

    // The tab's session (null: none); a session is handed the inboxes.
    void setSession(Simulator* session);
    Simulator* session() const { return m_session.get(); }

    // The menu: an adapter chosen and bound with both directions on. Failures are shown.
    void bindCanBusFromMenu(std::size_t bus, wxWindow* parent);
    // Opens the port at the bus's bit rate and binds it. kelm::Exception "Simulator is not
    // running - start it first" without a session, "Failed to open port" when the adapter
    // refuses.
    void bindCanPort(std::size_t bus, kelm::RefCountedGuardedPtr<kelm::CanPort> port, SimCanBindOptions options);
    // Automation: the adapter whose memento, else whose name, the identifier is; an empty
    // identifier unbinds the bus of the session (nothing without one). kelm::Exception "Port
    // not found", "Failed to create port", and those of bindCanPort.
    void bindCanPortByIdentifier(std::size_t bus, const kelm::String& identifier, SimCanBindOptions options);

    const std::shared_ptr<SimCanInbox>& inbox(std::size_t bus) const { return m_inboxes.at(bus); }
    void setPortChooser(PortChooser chooser) { m_chooser = std::move(chooser); }

private:
    kelm::GuardedPtr<Simulator> m_session;
    std::array<std::shared_ptr<SimCanInbox>, SimCanBusCount> m_inboxes;
    PortChooser m_chooser;
};
