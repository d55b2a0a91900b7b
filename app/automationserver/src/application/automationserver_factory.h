// The class object that hands out the one application object, its registration on the
// automation socket while the designer runs, and what ends the server.
#pragma once

#include "system/kelm_comobject.h"

#include "core/kelm_guardedobject.h"

#include "contract/automation_contract.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace automation {

class ComApplication;

// One object for the whole process, never deleted: its count starts at 1 and nobody
// releases that reference.
class ComApplicationFactory : public kelm::ComClassFactoryBase
{
public:
    static ComApplicationFactory& instance();

    // An outer object: CLASS_E_NOAGGREGATION. A live application object answers the request;
    // else a new one is made and asked, and released once: a failed request destroys it,
    // which ends the server as a last release does.
    kelm::HRESULT CreateInstance(kelm::IUnknown* outer, const kelm::IID& riid, void** object) override;

    // The live application object, or null.
    ComApplication* application() const { return m_application.get(); }

    ComApplicationFactory() = default;
    ~ComApplicationFactory() override = default;

private:
    kelm::GuardedPtr<ComApplication> m_application;
};

// A reference held by its owner, released when it goes.
struct ComRelease
{
    void operator()(kelm::IUnknown* object) const { object->Release(); }
};
using HeldApplication = std::unique_ptr<IMillApplication, ComRelease>;

// The application object as the designer holds it when a user started it; empty when it
// cannot be made.
HeldApplication createOwnApplication();

// Whether the class object is served on the socket.
struct ComClassRegistration
{
    unsigned cookie = 0;
    bool registered = false;
};
ComClassRegistration classRegistration();

// Serves the factory on the automation socket. A failure (another designer of this user
// serves already, the folder is refused) leaves it unregistered: the designer runs on
// without serving.
void registerClassObject();
// When registered: stops serving and removes the socket. Later calls do nothing.
void revokeClassObject();
// The socket file while registered, else empty.
kelm::String classObjectSocketPath();

// How many clients have connected to the class object since the process started.
std::uint64_t clientConnections();

// A designer started for a script ("-automated") that no client reaches within this long ends
// as a last release ends it: nobody is coming to use it.
inline constexpr std::chrono::milliseconds AutomatedClientWait{60'000};

// From its making, waits for the first client: when none has connected within wait, logs it,
// revokes the class object and ends the server. Going first cancels the wait. GUI thread.
class FirstClientWatch : public wxEvtHandler
{
public:
    explicit FirstClientWatch(std::chrono::milliseconds wait);
    ~FirstClientWatch() override;
    FirstClientWatch(const FirstClientWatch&) = delete;
    FirstClientWatch& operator=(const FirstClientWatch&) = delete;

private:
    void onTimer(wxTimerEvent& event);

    std::chrono::milliseconds m_wait;
    std::uint64_t m_connectionsBefore;
    wxTimer m_timer;
};

// What the last release of the application object does after revoking: asks the GUI event
// loop to end, which runs the application's exit sequence. Tests replace it; an empty
// function puts the default back. Returns the one replaced.
using ServerEndHook = std::function<void()>;
ServerEndHook setServerEndHook(ServerEndHook hook);
void endServer();

} // namespace automation
