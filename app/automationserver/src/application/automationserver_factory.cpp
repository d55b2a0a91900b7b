/*
 * Shares one application object among its clients through a socket server, and ends the program
 * once that service is over. Registering starts the server with the factory as its class object;
 * the factory answers with the live application object, or makes one when there is none. Revoking
 * stops the server, and ending runs the stored hook or else leaves the main loop. One mutex guards
 * the registration record and another the hook; neither is held while the server stops or the hook
 * runs.
 */
#include "application/automationserver_factory.h"

#include "application/automationserver_application.h"

#include "transport/automation_server.h"

#include "base/kelm_logging.h"

#include <wx/app.h>

#include <atomic>
#include <mutex>
#include <new>
#include <utility>

namespace automation {

namespace {

template <typename... Args>
void logLine(kelm::logging::Level level, const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

// The socket server and the record of its registration. Made after the factory, so that it
// is destroyed first: its last revoke still releases the factory it served.
struct Serving
{
    // Function statics are destroyed in the reverse order of their finished construction, and the
    // factory's is finished in this body at the latest, before this object's own.
    Serving() : server(serverSettings(*this)) { ComApplicationFactory::instance(); }
    ~Serving() { revokeClassObject(); }

    static AutomationServer::Settings serverSettings(Serving& state)
    {
        AutomationServer::Settings settings;
        settings.connected = [&state] { ++state.clientConnections; };
        return settings;
    }

    // Declared before server, so it is ready when the server receives the callback that counts
    // into it, and is destroyed after the server.
    std::atomic<std::uint64_t> clientConnections{0};
    std::mutex mutex;
    AutomationServer server;
    ComClassRegistration registration;
    unsigned nextCookie = 1;
    bool revoking = false;
};

Serving& serving()
{
    static Serving state;
    return state;
}

std::mutex& hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

ServerEndHook& storedHook()
{
    static ServerEndHook hook;
    return hook;
}

} // namespace

ComApplicationFactory& ComApplicationFactory::instance()
{
    // Never released to 0, so never deleted by a release.
    static ComApplicationFactory factory;
    return factory;
}

kelm::HRESULT ComApplicationFactory::CreateInstance(kelm::IUnknown* outer, const kelm::IID& riid, void** object)
{
    if (object == nullptr)
        return kelm::E_POINTER;
    *object = nullptr;
    if (outer != nullptr)
        return kelm::CLASS_E_NOAGGREGATION;
    if (ComApplication* const live = m_application.get())
        return live->QueryInterface(riid, object);
    try {
        // Owns itself from here: its one reference is released below.
        auto* const created = new ComApplication;
        m_application = kelm::GuardedPtr<ComApplication>(created);
        const kelm::HRESULT hr = created->QueryInterface(riid, object);
        // After a successful query the caller's reference keeps the object; after a failed one
        // this release drops the last.
        created->Release();
        return hr;
    } catch (const std::bad_alloc&) {
        return kelm::E_OUTOFMEMORY;
    }
}

HeldApplication createOwnApplication()
{
    void* object = nullptr;
    if (kelm::FAILED(ComApplicationFactory::instance().CreateInstance(nullptr, IID_IMillApplication, &object)))
        return HeldApplication();
    return HeldApplication(static_cast<IMillApplication*>(object));
}

ComClassRegistration classRegistration()
{
    Serving& state = serving();
    std::lock_guard lock(state.mutex);
    return state.registration;
}

void registerClassObject()
{
    Serving& state = serving();
    std::lock_guard lock(state.mutex);
    if (state.registration.registered)
        return;
    // A failed listen uses up no cookie and leaves the record unregistered, so a later call can
    // try again.
    if (kelm::FAILED(state.server.listen(&ComApplicationFactory::instance())))
        return;
    state.registration = {state.nextCookie++, true};
}

void revokeClassObject()
{
    Serving& state = serving();
    {
        std::lock_guard lock(state.mutex);
        if (!state.registration.registered || state.revoking)
            return;
        // The record still reads as registered during the stop, so it is this flag that turns away
        // a nested or concurrent revoke.
        state.revoking = true;
    }
    // Not under the lock: stopping releases what clients held, and a last release of the
    // application object comes back here while the stop runs.
    state.server.stopListening();
    std::lock_guard lock(state.mutex);
    state.revoking = false;
    // The record is kept in this case, so that a later revoke tries again.
    if (state.server.listening()) {
        logLine(kelm::logging::Level::Warning, "Failed to revoke COM class object");
        return;
    }
    state.registration = {};
    logLine(kelm::logging::Level::Info, "Revoked COM class object");
}

kelm::String classObjectSocketPath()
{
    return serving().server.socketPath();
}

std::uint64_t clientConnections()
{
    return serving().clientConnections;
}

FirstClientWatch::FirstClientWatch(std::chrono::milliseconds wait)
    : m_wait(wait), m_connectionsBefore(clientConnections()), m_timer(this)
{
    Bind(wxEVT_TIMER, &FirstClientWatch::onTimer, this);
    m_timer.StartOnce(static_cast<int>(wait.count()));
}

FirstClientWatch::~FirstClientWatch()
{
    m_timer.Stop();
}

void FirstClientWatch::onTimer(wxTimerEvent& /*event*/)
{
    // The count only grows, so a client that came and left within the wait also keeps the server:
    // 2 before and 3 now returns here.
    if (clientConnections() != m_connectionsBefore)
        return;
    logLine(kelm::logging::Level::Info, "No automation client connected within ", m_wait.count(), " ms: ending");
    revokeClassObject();
    endServer();
}

// The previous hook goes back to the caller, who can restore it later; an empty hook brings back
// the main loop exit.
ServerEndHook setServerEndHook(ServerEndHook hook)
{
    std::lock_guard lock(hookMutex());
    return std::exchange(storedHook(), std::move(hook));
}

void endServer()
{
    ServerEndHook hook;
    {
        // Copied under the lock and called outside it: a hook that itself calls setServerEndHook
        // would otherwise lock the same mutex twice.
        std::lock_guard lock(hookMutex());
        hook = storedHook();
    }
    if (hook) {
        hook();
        return;
    }
    // The toolkit's form of posting the quit message: the main loop ends at its next pass.
    if (wxTheApp != nullptr)
        wxTheApp->ExitMainLoop();
}

} // namespace automation
