#include "session/simulator_canbinder.h"

#include "can/simulator_canportselection.h"
#include "session/simulator_simulator.h"

#include "canports/automation_canportid.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include <exception>

namespace {

const wchar_t* const NotRunningText = L"Simulator is not running - start it first";

} // namespace

SimCanBinder::SimCanBinder() : m_chooser(selectCanPort)
{
    for (std::shared_ptr<SimCanInbox>& inbox : m_inboxes)
        inbox = std::make_shared<SimCanInbox>();
}

void SimCanBinder::setSession(Simulator* session)
{
    m_session = kelm::GuardedPtr<Simulator>(session);
    if (session)
        session->peripherals().can().attachInboxes(m_inboxes);
}

void SimCanBinder::bindCanBusFromMenu(std::size_t bus, wxWindow* parent)
{
    namespace msgbox = kelm::gui::wx::msgbox;
    if (!m_session) {
        msgbox::showErrorBox(kelm::translate(NotRunningText));
        return;
    }
    try {
        kelm::RefCountedGuardedPtr<kelm::CanPort> port = m_chooser ? m_chooser(parent) : nullptr;
        if (!port.alive())
            return;
        bindCanPort(bus, std::move(port), SimCanBindOptions{true, true});
    } catch (const kelm::Exception& e) {
        msgbox::showErrorBox(e.message(), parent);
    } catch (const std::exception& e) {
        msgbox::showErrorBox(kelm::String::fromUtf8(e.what()), parent);
    } catch (...) {
        msgbox::showErrorBox(kelm::translate(L"Unspecified Exception"), parent);
    }
}

void SimCanBinder::bindCanPort(std::size_t bus, kelm::RefCountedGuardedPtr<kelm::CanPort> port, SimCanBindOptions options)
{
    Simulator* const session = m_session.get();
    if (!session || !session->setup())
        throw kelm::Exception(kelm::translate(NotRunningText));
    if (!port.alive() || port->open(canBusTiming(*session->setup(), bus)) != kelm::PcanStatus::Ok)
        throw kelm::Exception(kelm::translate(L"Failed to open port"));
    session->peripherals().can().bind(bus, std::move(port), options);
}

void SimCanBinder::bindCanPortByIdentifier(std::size_t bus, const kelm::String& identifier, SimCanBindOptions options)
{
    if (identifier.empty()) {
        if (Simulator* const session = m_session.get())
            session->peripherals().can().bind(bus, nullptr, options);
        return;
    }
    kelm::CanPortIDModel adapters;
    adapters.refresh({});
    kelm::CanPortID record = adapters.findByText(identifier.toUtf8());
    if (!record.valid()) {
        for (const kelm::CanPortID& row : adapters.rows()) {
            if (row.name == identifier) {
                record = row;
                break;
            }
        }
    }
    if (!record.valid())
        throw kelm::Exception(kelm::translate(L"Port not found"));
    kelm::RefCountedGuardedPtr<kelm::CanPort> port = record.createPort();
    if (!port)
        throw kelm::Exception(kelm::translate(L"Failed to create port"));
    bindCanPort(bus, std::move(port), options);
}
