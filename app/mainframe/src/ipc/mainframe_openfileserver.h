// The open-file socket: how a second start of the designer hands the running one a file to
// open, or asks it to come to the front. One Unix-domain stream socket in this user's private
// runtime folder; one worker thread accepts connections one after another and reads one frame
// (mainframe_openfileframe.h) from each.
//
// What reaches the handler: only frames read in full, with id 1226 or 1227, from a peer of
// this user, within the silence limit. Everything else closes the connection, logged; an
// exception from reading or from the handler ends only that connection.
#pragma once

#include "ipc/mainframe_openfileframe.h"

#include "system/kelm_peercredentials.h"

#include "base/kelm_string.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mainframe {

// The folder in the runtime folder (the one the shutdown check's lock files use) and the
// socket file in it.
inline constexpr const wchar_t* OpenFileFolderName = L"KELM-ScreenMill";
inline constexpr const wchar_t* OpenFileSocketName = L"KelmScreenMill-IPCFrame.sock";

// The socket file in PrivateRuntimeFolder(OpenFileFolderName); empty when that folder is
// refused.
kelm::String defaultOpenFileSocketPath();

// Who is at the other end of an accepted socket; by default kelm::peerCredentials.
using OpenFilePeerCheck = std::function<std::optional<kelm::PeerCredentials>(int fd)>;

// What the server may be given in place of its defaults. At namespace level so that the
// frame's header names it without the server's.
struct OpenFileServerSettings
{
    static constexpr std::chrono::milliseconds DefaultSilenceLimit{2000};

    OpenFilePeerCheck peer;
    // The time a connection has from its accept to its whole frame.
    std::chrono::milliseconds silenceLimit = DefaultSilenceLimit;
};

class OpenFileServer
{
public:
    // Called on the worker thread for every request; it must not call stop().
    using Handler = std::function<void(const OpenFileRequest&)>;
    using PeerCheck = OpenFilePeerCheck;
    using Settings = OpenFileServerSettings;

    static constexpr std::chrono::milliseconds DefaultSilenceLimit = Settings::DefaultSilenceLimit;

    explicit OpenFileServer(Handler handler);
    OpenFileServer(Handler handler, Settings settings);
    // stop().
    ~OpenFileServer();
    OpenFileServer(const OpenFileServer&) = delete;
    OpenFileServer& operator=(const OpenFileServer&) = delete;

    // Binds path and starts the worker; false, the reason logged, when the path is empty or too
    // long, when a live server answers there (a socket file nobody answers on is replaced), when
    // something else is there, or when the socket or the thread cannot be made. False too when
    // already serving. start and stop are called on one thread.
    bool start(const kelm::String& path);
    // Wakes the worker wherever it waits, joins it and removes the socket file while it is
    // still the one bound here. Returns at once when not serving.
    void stop();

    bool serving() const noexcept;
    // The socket file while serving, else empty.
    kelm::String socketPath() const;

private:
    class Worker;

    Handler m_handler;
    Settings m_settings;
    std::unique_ptr<Worker> m_worker;
};

} // namespace mainframe
