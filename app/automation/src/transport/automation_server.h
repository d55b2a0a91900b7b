// The designer's end of the local automation socket: one listening Unix-domain socket in
// this user's private runtime folder, a reader thread per connection that hands every call
// to the GUI thread and waits for its answer, and a handle table per connection whose
// references are released when the connection ends, however it ends.
#pragma once

#include "system/kelm_comobject.h"
#include "system/kelm_peercredentials.h"

#include "core/kelm_messagedelegate.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace automation {

// The folder in the runtime folder and the socket file in it.
inline constexpr const char* automationFolderName = "kelm-automation";
inline constexpr const char* automationSocketName = "automation.sock";

class AutomationServer
{
public:
    // Hands a call to the GUI thread; by default the process's MessageDelegateServer.
    using Poster = std::function<void(std::unique_ptr<kelm::MessageDelegate>)>;
    // Who is at the other end of an accepted socket; by default kelm::peerCredentials.
    using PeerCheck = std::function<std::optional<kelm::PeerCredentials>(int fd)>;

    // A client that stops in the middle of a frame is dropped after this long without a byte,
    // as the open-file socket drops a silent peer; between frames a client may wait for ever.
    static constexpr std::chrono::milliseconds DefaultSilenceLimit{2000};

    struct Settings
    {
        kelm::String folder;   // empty: PrivateRuntimeFolder(automationFolderName)
        Poster post;
        PeerCheck peer;
        std::chrono::milliseconds silenceLimit = DefaultSilenceLimit;
        // Told on the accepting thread of every connection served (not of one refused).
        std::function<void()> connected;
    };

    AutomationServer();
    explicit AutomationServer(Settings settings);
    // Stops listening.
    ~AutomationServer();
    AutomationServer(const AutomationServer&) = delete;
    AutomationServer& operator=(const AutomationServer&) = delete;

    // Starts serving creations through the factory (which it holds a reference to). E_FAIL,
    // with a logged reason, when the folder is refused, the socket cannot be made or a live
    // server answers on it already (a socket file nobody answers on is replaced);
    // E_UNEXPECTED when listening already.
    kelm::HRESULT listen(kelm::IClassFactory* factory);
    // Closes every connection, cancels the calls not yet started, waits for a started one
    // (unless it is the caller), joins every thread and releases every object clients held.
    // No call runs after it returns. Removing the socket file ends it. Called while a stop
    // is under way (from a destructor that stop runs, or from another thread) it returns at
    // once and leaves the work to that stop.
    void stopListening();

    bool listening() const;
    // The socket file while listening, else empty.
    kelm::String socketPath() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace automation
