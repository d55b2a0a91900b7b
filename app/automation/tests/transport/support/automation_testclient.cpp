/*
 * Drives the automation socket from the script's side with blocking calls, so a test reads as a
 * plain sequence of requests. The operations fill a Request and pass it to roundTrip, which
 * numbers, encodes, frames and sends it, then takes the next frame through readAnswer. Bytes
 * received but not yet used stay in m_pending between calls. An empty optional means that no
 * usable answer came, while an error the server reports arrives as an Answer with its code in hr.
 * Tests that send broken or unanswered frames use sendRaw and readAnswer directly.
 */
#include "transport/support/automation_testclient.h"

#include "system/kelm_comobject.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace automation::testing {

namespace {

// Leaves out untouched when it returns false, so callers set their default first. An unsigned
// value above the signed range turns negative here, and the cast back to std::uint64_t in
// readAnswer restores the same bits.
bool integerOf(const kelm::JsonValue& value, std::int64_t& out)
{
    if (value.kind() != kelm::JsonValue::Kind::Number)
        return false;
    const kelm::JsonNumber& number = value.asNumber();
    if (number.kind() == kelm::JsonNumber::Signed) {
        out = number.asSigned();
        return true;
    }
    if (number.kind() == kelm::JsonNumber::Unsigned) {
        out = static_cast<std::int64_t>(number.asUnsigned());
        return true;
    }
    return false;
}

// An absent field, a non-number and a real 0 all read as 0. Where that difference matters, as for
// argErr and count, readAnswer asks find first.
std::int64_t integerField(const kelm::JsonObject& object, const char* key)
{
    std::int64_t value = 0;
    if (const kelm::JsonValue* field = object.find(key))
        integerOf(*field, value);
    return value;
}

// Stands for a server object on the client's side: only its handle travels.
class HandleReference : public kelm::ComObject<kelm::IDispatch>
{
public:
    explicit HandleReference(std::uint64_t handle) : handle(handle) {}

    kelm::HRESULT QueryInterface(const kelm::IID&, void** object) override
    {
        *object = nullptr;
        return kelm::E_NOINTERFACE;
    }
    kelm::HRESULT GetTypeInfoCount(unsigned*) override { return kelm::E_NOTIMPL; }
    kelm::HRESULT GetTypeInfo(unsigned, kelm::LCID, std::shared_ptr<const kelm::TypeInfo>*) override
    {
        return kelm::E_NOTIMPL;
    }
    kelm::HRESULT GetIDsOfNames(const kelm::IID&, const wchar_t* const*, unsigned, kelm::LCID, kelm::DISPID*) override
    {
        return kelm::E_NOTIMPL;
    }
    kelm::HRESULT Invoke(kelm::DISPID, const kelm::IID&, kelm::LCID, std::uint16_t, kelm::DispParams*, kelm::VARIANT*,
                         kelm::ExcepInfo*, unsigned*) override
    {
        return kelm::E_NOTIMPL;
    }

    const std::uint64_t handle;
};

// Passed to encodeRequest to turn object arguments into handles. A null pointer or an object of
// another class fails the cast and gives 0.
std::uint64_t handleOf(kelm::IDispatch* object)
{
    const auto* const reference = dynamic_cast<const HandleReference*>(object);
    return reference != nullptr ? reference->handle : 0;
}

} // namespace

kelm::VARIANT handleArgument(std::uint64_t handle)
{
    auto* const reference = new HandleReference(handle);
    kelm::VARIANT value = kelm::VARIANT::fromDispatch(reference);
    // Drops the creator's own count once the variant holds the object, so the reference lives as
    // long as the variant.
    reference->Release();
    return value;
}

TestClient::~TestClient() { close(); }

bool TestClient::connect(const std::string& path)
{
    return prepare() && connectPrepared(path);
}

bool TestClient::prepare()
{
    // Closing first lets one client connect repeatedly without leaking a descriptor or reading
    // leftover bytes of the previous connection. The request counter runs on.
    close();
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return m_fd >= 0;
}

bool TestClient::connectPrepared(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // With >= a zero byte is left after the path: where sun_path has 108 bytes, 107 characters
    // still pass and 108 are refused. The zeroed address supplies that terminator.
    if (m_fd < 0 || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// May be called repeatedly: the descriptor goes back to -1, so the destructor after an explicit
// close does nothing more.
void TestClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_pending.clear();
}

bool TestClient::sendRaw(const std::string& bytes)
{
    return sendAll(m_fd, bytes);
}

std::optional<Answer> TestClient::readAnswer()
{
    for (;;) {
        std::string_view frame;
        std::size_t consumed = 0;
        // Buffered bytes are tried before the socket, because one recv can deliver the end of one
        // frame and the start of the next. Reading first could block although an answer is already
        // here.
        const FrameStatus status = splitFrame(m_pending, frame, consumed);
        if (status == FrameStatus::TooLarge)
            return std::nullopt;   // as the server does: such a frame ends the connection
        if (status == FrameStatus::Complete) {
            kelm::JsonValue root;
            root.parse(frame);
            // Erased only after parsing, since frame is a view that does not own its bytes. What
            // follows the frame stays for the next call.
            m_pending.erase(0, consumed);
            if (root.kind() != kelm::JsonValue::Kind::Object)
                return std::nullopt;
            const kelm::JsonObject& object = root.asObject();
            Answer answer;
            answer.id = static_cast<std::uint64_t>(integerField(object, "id"));
            answer.hr = static_cast<kelm::HRESULT>(integerField(object, "hr"));
            answer.handle = static_cast<std::uint64_t>(integerField(object, "handle"));
            if (const kelm::JsonValue* ids = object.find("ids"))
                for (const kelm::JsonValue& id : ids->asArray()) {
                    std::int64_t value = 0;
                    integerOf(id, value);
                    answer.ids.push_back(static_cast<kelm::DISPID>(value));
                }
            if (const kelm::JsonValue* result = object.find("result"))
                answer.result = *result;
            if (const kelm::JsonValue* info = object.find("excepinfo")) {
                answer.scode = static_cast<kelm::HRESULT>(integerField(info->asObject(), "scode"));
                const kelm::JsonValue* text = info->asObject().find("description");
                if (text != nullptr && text->kind() == kelm::JsonValue::Kind::String)
                    answer.description = text->asString();
            }
            // Index 0 is a valid argument position, so presence is tested separately from the
            // value.
            if (object.find("argErr") != nullptr)
                answer.argumentError = static_cast<unsigned>(integerField(object, "argErr"));
            if (object.find("count") != nullptr)
                answer.count = integerField(object, "count");
            return answer;
        }
        char chunk[65536];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        // A signal is no end of the connection, so the read is repeated. End of file and other
        // errors both give no answer, even with half a frame buffered.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        m_pending.append(chunk, static_cast<std::size_t>(n));
    }
}

bool TestClient::closedByServer(std::chrono::milliseconds wait)
{
    pollfd fd{m_fd, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(wait.count())) <= 0)
        return false;
    char byte = 0;
    // Reading 0 bytes means end of file. If data is waiting instead, one byte of it is consumed,
    // so call this only when no answer is still to be read. After a timeout nothing was taken and
    // the client can go on.
    return ::recv(m_fd, &byte, 1, MSG_DONTWAIT) == 0 || (fd.revents & (POLLHUP | POLLERR)) != 0;
}

// Takes the next frame as the answer without comparing ids, so an answer to an earlier sendRaw
// must be read before the next operation.
std::optional<Answer> TestClient::roundTrip(Request request)
{
    request.id = m_nextId++;
    const std::string body = encodeRequest(request, handleOf);
    if (!sendRaw(makeFrame(body)))
        return std::nullopt;
    return readAnswer();
}

std::optional<Answer> TestClient::create(const std::string& classText)
{
    Request request;
    request.operation = Operation::Create;
    request.classText = kelm::String::FromUTF8(classText.data(), classText.size());
    return roundTrip(std::move(request));
}

std::optional<Answer> TestClient::getIDsOfNames(std::uint64_t handle, const std::vector<std::string>& names)
{
    Request request;
    request.operation = Operation::GetIDsOfNames;
    request.handle = handle;
    for (const std::string& name : names)
        request.names.push_back(kelm::String::FromUTF8(name.data(), name.size()));
    return roundTrip(std::move(request));
}

// Arguments go in the order of DispParams, last one first: for f(a, b) pass {b, a}.
std::optional<Answer> TestClient::invoke(std::uint64_t handle, kelm::DISPID dispid, std::uint16_t flags,
                                         const std::vector<kelm::VARIANT>& argsLastFirst)
{
    Request request;
    request.operation = Operation::Invoke;
    request.handle = handle;
    request.dispid = dispid;
    request.flags = flags;
    request.params.args = argsLastFirst;
    return roundTrip(std::move(request));
}

std::optional<Answer> TestClient::invokeByName(std::uint64_t handle, const std::string& name,
                                               const std::vector<kelm::VARIANT>& argsLastFirst)
{
    const std::optional<Answer> ids = getIDsOfNames(handle, {name});
    // A failed lookup is returned as the result, so the caller sees the lookup's hr and no invoke
    // is sent.
    if (!ids || kelm::FAILED(ids->hr) || ids->ids.empty())
        return ids;
    return invoke(handle, ids->ids.front(), kelm::DISPATCH_METHOD, argsLastFirst);
}

std::optional<Answer> TestClient::addRef(std::uint64_t handle)
{
    Request request;
    request.operation = Operation::AddRef;
    request.handle = handle;
    return roundTrip(std::move(request));
}

std::optional<Answer> TestClient::release(std::uint64_t handle)
{
    Request request;
    request.operation = Operation::Release;
    request.handle = handle;
    return roundTrip(std::move(request));
}

} // namespace automation::testing
