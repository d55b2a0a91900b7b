#include "transport/automation_server.h"

#include "transport/automation_wire.h"

#include "base/kelm_logging.h"
#include "core/kelm_messagedelegateserver.h"
#include "system/kelm_fileidentity.h"
#include "system/kelm_path.h"
#include "system/kelm_uniquefd.h"
#include "system/kelm_unixsocket.h"
#include "system/kelm_winapiexception.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace automation {

namespace {

using kelm::HRESULT;
using kelm::IDispatch;
using kelm::JsonObject;
using kelm::JsonValue;

void logLine(kelm::logging::Level level, const std::string& text)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, text);
}

void warn(const std::string& text) { logLine(kelm::logging::Level::Warning, text); }

std::string errorText(int code) { return kelm::SystemErrorText(code).toUtf8(); }


// An answer that carries nothing but the request's id and a failure.
std::string failureAnswer(std::uint64_t id, kelm::HRESULT hr)
{
    kelm::JsonObject answer;
    answer.member("id") = kelm::JsonValue(id);
    answer.member("hr") = kelm::JsonValue(static_cast<std::int64_t>(hr));
    return kelm::jsonText(kelm::JsonValue(answer));
}

// One call handed to the GUI thread. Cancelled before it starts, it never runs.
struct PendingCall
{
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool done = false;
    bool cancelled = false;
    std::thread::id runner;
    std::function<std::string()> work;
    std::string reply;   // what the work answered; read once done

    void run()
    {
        std::function<std::string()> job;
        {
            std::lock_guard lock(mutex);
            if (cancelled)
                return;
            started = true;
            runner = std::this_thread::get_id();
            job = std::move(work);
        }
        std::string answered;
        try {
            answered = job();
        } catch (const std::exception& e) {
            warn(std::string("Automation call failed: ") + e.what());
        } catch (...) {
            warn("Automation call failed");
        }
        job = nullptr;   // what the call captured goes on the thread that ran it
        {
            std::lock_guard lock(mutex);
            reply = std::move(answered);
            done = true;
        }
        changed.notify_all();
    }

    // True with the reply when the call ran to its end, false when it was cancelled.
    bool wait(std::string& out)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return done || cancelled; });
        if (done)
            out = std::move(reply);
        return done;
    }

    // Keeps the call from starting.
    void cancel()
    {
        std::lock_guard lock(mutex);
        cancelled = true;
        changed.notify_all();
    }

    // Waits for a call that started before it was cancelled, unless it is the caller's.
    void awaitEnd()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !started || done || runner == std::this_thread::get_id(); });
    }
};

// What one client holds: the references behind its handles.
struct HandleTable
{
    struct Entry
    {
        IDispatch* object = nullptr;
        std::uint64_t references = 0;   // how many this connection holds
    };

    std::mutex mutex;
    std::map<std::uint64_t, Entry> entries;
    std::uint64_t nextHandle = 1;
    bool closed = false;   // released for good: nobody is left to release what comes later

    // Takes over one reference; on a closed table it goes at once and the handle is 0.
    std::uint64_t adopt(IDispatch* object)
    {
        {
            std::lock_guard lock(mutex);
            if (!closed) {
                const std::uint64_t handle = nextHandle++;
                entries[handle] = Entry{object, 1};
                return handle;
            }
        }
        object->Release();
        return 0;
    }

    IDispatch* find(std::uint64_t handle)
    {
        std::lock_guard lock(mutex);
        const auto it = entries.find(handle);
        return it == entries.end() ? nullptr : it->second.object;
    }

    // The references leave the table before any Release runs: a destructor may call back.
    // The connection is over then, also for a call still running in it.
    void releaseAll()
    {
        std::map<std::uint64_t, Entry> gone;
        {
            std::lock_guard lock(mutex);
            gone.swap(entries);
            closed = true;
        }
        for (auto& [handle, entry] : gone) {
            for (std::uint64_t i = 0; i < entry.references; ++i)
                entry.object->Release();
        }
    }
};

struct Connection
{
    kelm::UniqueFd socket;
    HandleTable handles;
    std::thread reader;
    std::atomic<bool> finished{false};

    std::mutex callMutex;
    std::shared_ptr<PendingCall> current;   // the call handed over and not yet answered
};

} // namespace

struct AutomationServer::State : std::enable_shared_from_this<AutomationServer::State>
{
    Settings settings;

    mutable std::mutex mutex;   // guards everything below but the threads' own work
    std::string path;
    // The socket file bound at path: only it is removed at the stop, not one a later start put there.
    kelm::FileIdentity bound;
    kelm::UniqueFd listener;
    kelm::UniqueFd wakeRead;
    kelm::UniqueFd wakeWrite;
    std::thread acceptor;
    bool stopping = false;
    kelm::IClassFactory* factory = nullptr;
    std::vector<std::shared_ptr<Connection>> connections;

    // Runs the work on the GUI thread and waits for it; false when the server stopped first.
    bool onGuiThread(Connection& connection, std::function<std::string()> work, std::string& reply)
    {
        auto call = std::make_shared<PendingCall>();
        call->work = std::move(work);
        {
            std::lock_guard lock(mutex);
            if (stopping)
                return false;
            std::lock_guard callLock(connection.callMutex);
            connection.current = call;
        }
        settings.post(kelm::makeMessageDelegate([call] { call->run(); }));
        const bool ran = call->wait(reply);
        std::lock_guard callLock(connection.callMutex);
        connection.current.reset();
        return ran;
    }

    // The client's references go as if it had released them; when the server stops first,
    // stopListening releases them (false then).
    bool releaseOnGuiThread(Connection& connection)
    {
        std::string unused;
        return onGuiThread(
            connection,
            [&connection] {
                connection.handles.releaseAll();
                return std::string();
            },
            unused);
    }

    std::string answer(const Request& request, Connection& connection);
    bool readRequests(const std::shared_ptr<Connection>& connection);
    void serve(const std::shared_ptr<Connection>& connection);
    void acceptLoop();
    void reapFinished();
};

namespace {

bool isApplicationClass(const kelm::String& text)
{
    static const char* const names[] = {"KelmScreenMill.Application", "KelmScreenMill.Application.1"};
    for (const char* name : names) {
        if (text.IsSameAs(name, false))
            return true;
    }
    return text.IsSameAs(kelm::ApplicationClassId.toBracedString(), false);
}

std::string utf8Of(const kelm::String& text) { return text.toUtf8(); }

// A reference for the length of a call: a member may stop the server, which releases what
// the connection holds, while it runs.
struct Held
{
    IDispatch* object;
    explicit Held(IDispatch* held) : object(held) { object->AddRef(); }
    ~Held() { object->Release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
};

} // namespace

// Runs on the GUI thread.
std::string AutomationServer::State::answer(const Request& request, Connection& connection)
{
    JsonObject out;
    out.member("id") = JsonValue(request.id);
    HRESULT hr = kelm::S_OK;
    IDispatch* object = request.operation == Operation::Create ? nullptr : connection.handles.find(request.handle);
    const HandleLookup lookup = [&](IDispatch* returned) -> std::uint64_t {
        returned->AddRef();
        return connection.handles.adopt(returned);
    };

    // The reader checked the handle; it is looked at again here, where it is used.
    if (request.operation != Operation::Create && object == nullptr) {
        out.member("hr") = JsonValue(static_cast<std::int64_t>(kelm::E_INVALIDARG));
        return kelm::jsonText(JsonValue(out));
    }

    switch (request.operation) {
    case Operation::Create: {
        kelm::IClassFactory* classFactory = nullptr;
        {
            std::lock_guard lock(mutex);
            classFactory = factory;
        }
        if (classFactory == nullptr || !isApplicationClass(request.classText)) {
            hr = kelm::E_INVALIDARG;
            break;
        }
        void* created = nullptr;
        hr = classFactory->CreateInstance(nullptr, kelm::IID_IDispatch, &created);
        if (kelm::SUCCEEDED(hr) && created != nullptr)
            out.member("handle") = JsonValue(connection.handles.adopt(static_cast<IDispatch*>(created)));
        else if (kelm::SUCCEEDED(hr))
            hr = kelm::E_UNEXPECTED;
        break;
    }
    case Operation::QueryInterface: {
        // Every interface of the contract is dual: the new handle is the object's IDispatch,
        // held only when the object answers the interface asked for.
        void* asked = nullptr;
        hr = object->QueryInterface(request.iid, &asked);
        if (kelm::FAILED(hr))
            break;
        static_cast<kelm::IUnknown*>(asked)->Release();
        void* dispatch = nullptr;
        hr = object->QueryInterface(kelm::IID_IDispatch, &dispatch);
        if (kelm::SUCCEEDED(hr))
            out.member("handle") = JsonValue(connection.handles.adopt(static_cast<IDispatch*>(dispatch)));
        break;
    }
    case Operation::GetIDsOfNames: {
        std::vector<std::wstring> names;
        for (const kelm::String& name : request.names)
            names.push_back(name.ToStdWstring());
        std::vector<const wchar_t*> pointers;
        for (const std::wstring& name : names)
            pointers.push_back(name.c_str());
        std::vector<kelm::DISPID> ids(names.size(), kelm::DISPID_UNKNOWN);
        hr = object->GetIDsOfNames(kelm::IID_NULL, pointers.data(), static_cast<unsigned>(pointers.size()), 0,
                                   ids.data());
        JsonValue::Array list;
        for (kelm::DISPID id : ids)
            list.emplace_back(static_cast<std::int64_t>(id));
        out.member("ids").setArray() = std::move(list);
        break;
    }
    case Operation::Invoke: {
        const Held held(object);
        kelm::DispParams params = request.params;
        kelm::VARIANT result;
        kelm::ExcepInfo exception;
        unsigned argumentError = 0;
        hr = object->Invoke(request.dispid, kelm::IID_NULL, 0, request.flags, &params, &result, &exception,
                            &argumentError);
        out.member("result") = encodeValue(result, lookup);
        if (hr == kelm::DISP_E_EXCEPTION) {
            JsonObject info;
            info.member("scode") = JsonValue(static_cast<std::int64_t>(exception.scode));
            info.member("description") = exception.description.isNull()
                                             ? JsonValue(JsonValue::Kind::Null)
                                             : JsonValue(utf8Of(kelm::stringFromBSTR(exception.description)));
            out.member("excepinfo") = JsonValue(info);
        }
        if (hr == kelm::DISP_E_TYPEMISMATCH || hr == kelm::DISP_E_PARAMNOTFOUND)
            out.member("argErr") = JsonValue(static_cast<std::int64_t>(argumentError));
        break;
    }
    case Operation::AddRef: {
        std::lock_guard lock(connection.handles.mutex);
        auto& entry = connection.handles.entries.at(request.handle);
        ++entry.references;
        out.member("count") = JsonValue(static_cast<std::int64_t>(entry.object->AddRef()));
        break;
    }
    case Operation::Release: {
        HandleTable::Entry entry;
        {
            std::lock_guard lock(connection.handles.mutex);
            const auto it = connection.handles.entries.find(request.handle);
            if (it == connection.handles.entries.end()) {
                hr = kelm::E_INVALIDARG;
                break;
            }
            entry = it->second;
            if (--it->second.references == 0)
                connection.handles.entries.erase(it);
        }
        out.member("count") = JsonValue(static_cast<std::int64_t>(entry.object->Release()));
        break;
    }
    }
    out.member("hr") = JsonValue(static_cast<std::int64_t>(hr));
    return kelm::jsonText(JsonValue(out));
}

// Reads and answers the connection's requests until it ends; false when the server stops
// first.
bool AutomationServer::State::readRequests(const std::shared_ptr<Connection>& connection)
{
    const int fd = connection->socket.get();
    const HandleResolver resolve = [&](std::uint64_t handle) { return connection->handles.find(handle); };
    std::string buffer;
    std::vector<char> chunk(64 * 1024);
    bool open = true;
    while (open) {
        // Part of a frame is here and the rest must follow: a peer silent for the limit is
        // dropped, as a reader waiting for ever would hold the connection's objects for ever.
        if (!buffer.empty()) {
            pollfd ready{fd, POLLIN, 0};
            const int waited = ::poll(&ready, 1, static_cast<int>(settings.silenceLimit.count()));
            if (waited < 0 && errno == EINTR)
                continue;
            if (waited == 0) {
                warn("Automation connection closed: a frame cut off, then nothing for " +
                     std::to_string(settings.silenceLimit.count()) + " ms");
                break;
            }
        }
        const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        buffer.append(chunk.data(), static_cast<std::size_t>(n));
        std::size_t start = 0;
        while (open) {
            std::string_view frame;
            std::size_t consumed = 0;
            const FrameStatus status = splitFrame(std::string_view(buffer).substr(start), frame, consumed);
            if (status == FrameStatus::NeedMore)
                break;
            if (status == FrameStatus::TooLarge) {
                warn("Automation connection closed: a frame above 16 MiB");
                open = false;
                break;
            }
            Request request;
            const HRESULT decoded = decodeRequest(frame, resolve, request);
            start += consumed;
            if (decoded == kelm::E_UNEXPECTED) {
                warn("Automation connection closed: a frame that is not JSON");
                open = false;
                break;
            }
            const std::uint64_t id = request.id;
            std::string reply;
            if (kelm::FAILED(decoded)) {
                reply = failureAnswer(id, decoded);
            } else {
                auto shared = std::make_shared<Request>(std::move(request));
                const bool ran = onGuiThread(
                    *connection,
                    [self = shared_from_this(), shared, connection] { return self->answer(*shared, *connection); },
                    reply);
                if (!ran)
                    return false;
                // The call threw (logged on the GUI thread): the client still hears.
                if (reply.empty())
                    reply = failureAnswer(id, kelm::E_UNEXPECTED);
            }
            // The client would close the connection on a frame above the cap, and lose every
            // object it holds: it hears that the answer did not fit instead. What the call
            // returned stays held until the connection ends.
            if (reply.size() > maxFrameBytes) {
                warn("Automation answer not sent: above 16 MiB");
                reply = failureAnswer(id, kelm::E_OUTOFMEMORY);
            }
            if (!sendAll(fd, makeFrame(reply)))
                open = false;
        }
        buffer.erase(0, start);
    }
    return true;
}

// The reader thread of one connection. Nothing may leave it: an error ends this connection
// only.
void AutomationServer::State::serve(const std::shared_ptr<Connection>& connection)
{
    bool stopped = false;
    try {
        stopped = !readRequests(connection);
    } catch (const std::exception& e) {
        warn(std::string("Automation connection ended by an error: ") + e.what());
    } catch (...) {
        warn("Automation connection ended by an error");
    }
    if (stopped)
        return;   // stopListening releases what is left
    // The client's references go as if it had released them, on the GUI thread. When that
    // cannot be handed over either, the connection stays listed and stopping releases them.
    bool released = false;
    try {
        released = releaseOnGuiThread(*connection);
    } catch (const std::exception& e) {
        warn(std::string("Automation connection's objects kept until the server stops: ") + e.what());
    } catch (...) {
        warn("Automation connection's objects kept until the server stops");
    }
    ::shutdown(connection->socket.get(), SHUT_RDWR);
    if (released)
        connection->finished = true;
}

void AutomationServer::State::reapFinished()
{
    std::vector<std::shared_ptr<Connection>> done;
    {
        std::lock_guard lock(mutex);
        for (auto it = connections.begin(); it != connections.end();) {
            if ((*it)->finished) {
                done.push_back(*it);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& connection : done)
        connection->reader.join();
}

void AutomationServer::State::acceptLoop()
{
    constexpr int acceptRetryMilliseconds = 100;
    const uid_t ours = ::geteuid();
    bool acceptFailing = false;
    for (;;) {
        pollfd fds[2] = {{listener.get(), POLLIN, 0}, {wakeRead.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            warn(std::string("Automation socket stopped accepting: ") + errorText(errno));
            return;
        }
        if (fds[1].revents != 0)
            return;
        kelm::UniqueFd accepted(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (accepted.get() < 0) {
            const int error = errno;
            if (error == EINTR || error == EAGAIN || error == ECONNABORTED || error == EPROTO)
                continue;
            // Out of descriptors or memory: the connection stays queued, and polling again at
            // once would only spin. Try again a little later, or end when stopped meanwhile.
            if (!acceptFailing)
                warn("Automation socket cannot accept a connection now: " + errorText(error));
            acceptFailing = true;
            pollfd wake{wakeRead.get(), POLLIN, 0};
            if (::poll(&wake, 1, acceptRetryMilliseconds) > 0)
                return;
            continue;
        }
        acceptFailing = false;
        reapFinished();
        const std::optional<kelm::PeerCredentials> peer = settings.peer(accepted.get());
        if (!peer || peer->uid != ours) {
            warn(peer ? "Automation connection refused: the peer is user " + std::to_string(peer->uid) +
                            ", not this user"
                      : std::string("Automation connection refused: the peer is unknown"));
            continue;   // closed before a byte is read
        }
        auto connection = std::make_shared<Connection>();
        connection->socket = std::move(accepted);
        {
            std::lock_guard lock(mutex);
            if (stopping)
                return;
            try {
                connection->reader = std::thread([self = shared_from_this(), connection] { self->serve(connection); });
            } catch (const std::system_error& e) {
                warn(std::string("Automation connection dropped: no thread for it: ") + e.what());
                continue;
            }
            connections.push_back(std::move(connection));
        }
        // Outside the lock: the listener may ask the server anything.
        if (settings.connected)
            settings.connected();
    }
}

AutomationServer::AutomationServer() : AutomationServer(Settings{}) {}

AutomationServer::AutomationServer(Settings settings) : m_state(std::make_shared<State>())
{
    if (!settings.post)
        settings.post = [](std::unique_ptr<kelm::MessageDelegate> call) {
            kelm::MessageDelegateServer::instance().post(std::move(call));
        };
    if (!settings.peer)
        settings.peer = [](int fd) { return kelm::peerCredentials(fd); };
    m_state->settings = std::move(settings);
}

AutomationServer::~AutomationServer() { stopListening(); }

HRESULT AutomationServer::listen(kelm::IClassFactory* factory)
{
    State& state = *m_state;
    std::lock_guard lock(state.mutex);
    if (state.listener.get() >= 0)
        return kelm::E_UNEXPECTED;
    const kelm::String folder = state.settings.folder.empty() ? kelm::PrivateRuntimeFolder(automationFolderName)
                                                              : state.settings.folder;
    if (folder.empty()) {
        warn("Automation socket not opened: the runtime folder was refused");
        return kelm::E_FAIL;
    }
    std::string path = folder.toUtf8();
    if (path.back() != '/')
        path += '/';
    path += automationSocketName;
    kelm::SocketClaim claim = kelm::claimListeningSocket(path);
    if (!claim.socket) {
        warn("Automation socket not opened: " + claim.failure);
        return kelm::E_FAIL;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        warn("Automation socket not opened at " + path + ": " + errorText(errno));
        kelm::removeIfSameFile(path, claim.socket->identity);
        return kelm::E_FAIL;
    }
    state.bound = claim.socket->identity;
    state.wakeRead.reset(pipeFds[0]);
    state.wakeWrite.reset(pipeFds[1]);
    state.listener = std::move(claim.socket->fd);
    state.path = path;
    state.stopping = false;
    if (factory != nullptr)
        factory->AddRef();
    state.factory = factory;
    state.acceptor = std::thread([self = m_state] { self->acceptLoop(); });
    return kelm::S_OK;
}

void AutomationServer::stopListening()
{
    State& state = *m_state;
    std::vector<std::shared_ptr<Connection>> connections;
    std::thread acceptor;
    kelm::IClassFactory* factory = nullptr;
    {
        std::lock_guard lock(state.mutex);
        // A stop under way (a destructor it ran may stop again, or another thread) finishes
        // the work on its own.
        if (state.listener.get() < 0 || state.stopping)
            return;
        state.stopping = true;
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = ::write(state.wakeWrite.get(), &wake, 1);
        acceptor = std::move(state.acceptor);
        factory = std::exchange(state.factory, nullptr);
    }
    acceptor.join();
    {
        std::lock_guard lock(state.mutex);
        connections.swap(state.connections);
    }
    // No call handed over starts any more (after stopping was set no reader hands over
    // another), and only then does every client hear the end, also while a call runs on the
    // GUI thread: a client told of the end must not see its queued call run afterwards.
    std::vector<std::shared_ptr<PendingCall>> calls;
    for (const auto& connection : connections) {
        std::lock_guard lock(connection->callMutex);
        if (connection->current) {
            connection->current->cancel();
            calls.push_back(connection->current);
        }
    }
    for (const auto& connection : connections)
        ::shutdown(connection->socket.get(), SHUT_RDWR);
    for (const auto& call : calls)
        call->awaitEnd();
    for (const auto& connection : connections) {
        connection->reader.join();
        connection->handles.releaseAll();
    }
    if (factory != nullptr)
        factory->Release();
    std::lock_guard lock(state.mutex);
    kelm::removeIfSameFile(state.path, state.bound);
    state.path.clear();
    state.listener.reset();
    state.wakeRead.reset();
    state.wakeWrite.reset();
}

bool AutomationServer::listening() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->listener.get() >= 0;
}

kelm::String AutomationServer::socketPath() const
{
    std::lock_guard lock(m_state->mutex);
    return kelm::String::FromUTF8(m_state->path.data(), m_state->path.size());
}

} // namespace automation
