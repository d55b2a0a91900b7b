/*
 * Tests AutomationServer end to end over real Unix sockets: creation, calls, reference counts, bad
 * input, and starting and stopping under contention. Requests from a TestClient reach the server's
 * own threads, which post calls to a GuiThread, where Served objects run and note what they saw in
 * a shared Record. The tests then compare the answers with that Record, above all its count of
 * living objects. Effects the server produces on its own threads are awaited with eventually,
 * while a gate in Record holds a call open where a test needs a fixed order. The fixture gives
 * each test a fresh folder, Record, GUI thread and factory.
 */
#include "transport/automation_server.h"

#include "transport/support/automation_testclient.h"

#include "system/kelm_comobject.h"
#include "system/kelm_path.h"

#include "testsupport_eventloop.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using automation::AutomationServer;
using automation::testing::Answer;
using automation::testing::TestClient;
using kelm::HRESULT;
using kelm::VARIANT;

namespace {

using namespace std::chrono_literals;

// Waits, bounded, for something the server does on its own threads.
bool eventually(const std::function<bool()>& condition)
{
    // The 20 seconds only bound a failing run; a condition that already holds returns at once.
    // Conditions run on the test's thread while others write, so they read atomics or locked
    // state.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Stands for the GUI thread: runs posted calls one at a time, in order.
class GuiThread
{
public:
    GuiThread() : m_thread([this] { loop(); }) {}
    // Calls still queued are run before the join returns, because loop leaves only on an empty
    // queue. What those calls use must therefore outlive this object.
    ~GuiThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void post(std::unique_ptr<kelm::MessageDelegate> call)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(call));
        }
        m_changed.notify_all();
    }

    // Counts calls not yet started. A running call has already left the queue, so 0 does not mean
    // that the last one has finished.
    std::size_t waiting() const
    {
        std::lock_guard lock(m_mutex);
        return m_queue.size();
    }

    std::thread::id id() const { return m_thread.get_id(); }

private:
    void loop()
    {
        for (;;) {
            std::unique_ptr<kelm::MessageDelegate> call;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_quit || !m_queue.empty(); });
                // Woken by quitting with calls left, the loop carries on and runs them; only
                // quitting with nothing queued gets here with an empty queue.
                if (m_queue.empty())
                    return;
                call = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // Runs without the mutex, so other threads can post and read waiting() while a call
            // blocks. The call object is also destroyed on this thread, before the next one is
            // taken.
            call->invoke();
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<kelm::MessageDelegate>> m_queue;
    bool m_quit = false;
    // Declared last because the thread starts during construction and uses the mutex, condition
    // and queue at once; members are initialised in declaration order.
    std::thread m_thread;
};

// Some tests write these numbers as digits into raw JSON frames, for example "dispid":3 for
// BlockId, so renumbering an entry means changing those frames too.
enum : kelm::DISPID
{
    AddId = 1,
    FailId = 2,
    BlockId = 3,
    ChildId = 4,
    QuitId = 5,
    ThrowId = 6,
    QuitWithChildId = 7,
    BlockThenChildId = 8,
    TextId = 9,
};

// What the served objects saw.
struct Record
{
    // Atomic because objects may be created and destroyed on different threads while the test
    // polls. Tests take alive == 0 as proof that no reference was kept.
    std::atomic<int> alive{0};
    std::atomic<int> adds{0};
    std::atomic<bool> offGuiThread{false};
    // A plain value, so it has to be set before the first call can be posted: SetUp does it, or
    // the test before it starts its client.
    std::thread::id gui;
    // Block holds the GUI thread until opened.
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    // Both flags are guarded by gateMutex and never go back to false, so the gate serves for one
    // blocking sequence per test.
    bool entered = false;
    bool open = false;
    // What Quit does, on the GUI thread.
    std::function<void()> quit;
    std::atomic<bool> quitReturned{false};
    // Runs in every served object's destructor, wherever that runs.
    std::function<void()> destroyed;
};

// A served object: Add(a, b), Fail(), Block(), Child() returning a new object.
class Served : public kelm::ComObject<kelm::IDispatch>
{
public:
    explicit Served(Record& record) : m_record(record) { ++m_record.alive; }
    ~Served() override
    {
        // Counted down before the hook runs, so code in destroyed that looks at alive no longer
        // sees this object.
        --m_record.alive;
        if (m_record.destroyed)
            m_record.destroyed();
    }

    HRESULT QueryInterface(const kelm::IID& riid, void** object) override
    {
        if (riid != kelm::IID_IUnknown && riid != kelm::IID_IDispatch) {
            *object = nullptr;
            return kelm::E_NOINTERFACE;
        }
        // The caller receives a reference of its own, which CreateInstance relies on when it gives
        // up the creator's count.
        AddRef();
        *object = static_cast<kelm::IDispatch*>(this);
        return kelm::S_OK;
    }
    HRESULT GetTypeInfoCount(unsigned*) override { return kelm::E_NOTIMPL; }
    HRESULT GetTypeInfo(unsigned, kelm::LCID, std::shared_ptr<const kelm::TypeInfo>*) override
    {
        return kelm::E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const kelm::IID&, const wchar_t* const* names, unsigned count, kelm::LCID,
                          kelm::DISPID* ids) override
    {
        // Only these six members can be found by name, with exact case. The others are reached by
        // number alone, through invoke or a raw frame.
        static const std::pair<const wchar_t*, kelm::DISPID> table[] = {
            {L"Add", AddId}, {L"Fail", FailId}, {L"Block", BlockId}, {L"Child", ChildId}, {L"Quit", QuitId},
            {L"Throw", ThrowId}};
        HRESULT hr = kelm::S_OK;
        for (unsigned i = 0; i < count; ++i) {
            // Each name is resolved on its own: one unknown name makes the whole result
            // DISP_E_UNKNOWNNAME, yet the known ones still get their ids.
            ids[i] = kelm::DISPID_UNKNOWN;
            for (const auto& [name, id] : table)
                if (std::wstring_view(names[i]) == name)
                    ids[i] = id;
            if (ids[i] == kelm::DISPID_UNKNOWN)
                hr = kelm::DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    HRESULT Invoke(kelm::DISPID member, const kelm::IID&, kelm::LCID, std::uint16_t, kelm::DispParams* params,
                   VARIANT* result, kelm::ExcepInfo* exception, unsigned* argumentError) override
    {
        // The flag is only ever set, so one check at the end of a test covers all its calls.
        if (std::this_thread::get_id() != m_record.gui)
            m_record.offGuiThread = true;
        switch (member) {
        case AddId: {
            if (params->args.size() != 2)
                return kelm::DISP_E_BADPARAMCOUNT;
            for (unsigned i = 0; i < 2; ++i) {
                // Reports the index within args, which holds the last argument first. For {1,
                // "abc"} index 0 passes and index 1 fails, so argumentError becomes 1.
                if (params->args[i].vt != kelm::VT_I4) {
                    *argumentError = i;
                    return kelm::DISP_E_TYPEMISMATCH;
                }
            }
            ++m_record.adds;
            *result = VARIANT::fromI4(params->args[0].lVal + params->args[1].lVal);
            return kelm::S_OK;
        }
        case FailId:
            exception->scode = kelm::E_ACCESSDENIED;
            exception->description = kelm::BSTR::fromString("the device is busy");
            return kelm::DISP_E_EXCEPTION;
        case BlockId: block(); return kelm::S_OK;
        case ChildId: returnChild(*result); return kelm::S_OK;
        case QuitId:
            // The hook typically stops the server from inside this very call, so this object must
            // survive until Invoke returns.
            m_record.quit();
            // Still alive here although stopping released the client's reference.
            m_record.quitReturned = m_record.alive == 1;
            return kelm::S_OK;
        case QuitWithChildId:
            // Unlike Quit, this one creates an object after the stop, when the client's connection
            // is already closed.
            m_record.quit();
            returnChild(*result);
            return kelm::S_OK;
        case TextId:   // a text of as many units as asked for, six bytes each in JSON ("\u0001")
            *result = VARIANT::fromString(kelm::String(static_cast<std::size_t>(params->args.at(0).lVal), L'\x01'));
            return kelm::S_OK;
        case BlockThenChildId:
            block();
            returnChild(*result);
            return kelm::S_OK;
        case ThrowId: throw std::runtime_error("a member that throws");
        default: return kelm::DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // Announces itself before waiting, so a test can be sure that the GUI thread is occupied. The
    // wait gives up the mutex, which lets openGate take it.
    void block()
    {
        std::unique_lock lock(m_record.gateMutex);
        m_record.entered = true;
        m_record.gateChanged.notify_all();
        m_record.gateChanged.wait(lock, [&] { return m_record.open; });
    }

    void returnChild(VARIANT& result)
    {
        auto* child = new Served(m_record);   // owns itself from its count of 1
        result = VARIANT::fromDispatch(child);
        // Leaves the variant as the child's only holder; whether the child lives on depends on
        // what the server does with the result.
        child->Release();
    }

    Record& m_record;
};

class Factory : public kelm::ComClassFactoryBase
{
public:
    explicit Factory(Record& record) : m_record(record) {}

    HRESULT CreateInstance(kelm::IUnknown* outer, const kelm::IID& riid, void** object) override
    {
        // Aggregation is refused, since Served has no support for an outer object.
        if (outer != nullptr)
            return kelm::CLASS_E_NOAGGREGATION;
        auto* created = new Served(m_record);
        const HRESULT hr = created->QueryInterface(riid, object);
        // Gives up the count from construction. After a successful query the caller's reference
        // keeps the object alive; after a failed one this call destroys it.
        created->Release();
        return hr;
    }

private:
    Record& m_record;
};

std::string makeFolder()
{
    // mkdtemp writes the chosen name into this array, so it cannot be a string constant. The short
    // name leaves room: with "/automation.sock" the path has 29 characters, well within sun_path.
    char pattern[] = "/tmp/amXXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made == nullptr ? std::string() : std::string(made);
}

class AutomationServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = makeFolder();
        ASSERT_FALSE(m_folder.empty());
        // Must come before any server starts, since served objects compare their thread with this
        // id without a lock.
        m_record.gui = m_gui.id();
        m_factory = new Factory(m_record);
    }

    void TearDown() override
    {
        // The server goes first, as it may still use the factory and its socket file. GoogleTest
        // runs TearDown even after a failed SetUp, hence the null check on the factory.
        m_server.reset();
        if (m_factory != nullptr)
            m_factory->Release();
        std::filesystem::remove_all(m_folder);
    }

    AutomationServer::Settings settings(AutomationServer::PeerCheck peer = {})
    {
        AutomationServer::Settings result;
        result.folder = kelm::String::FromUTF8(m_folder.data(), m_folder.size());
        // Replaces the default hand-over, so calls run on m_gui without a toolkit loop. The lambda
        // holds this fixture, so the server must not outlive it.
        result.post = [this](std::unique_ptr<kelm::MessageDelegate> call) { m_gui.post(std::move(call)); };
        result.peer = std::move(peer);
        return result;
    }

    void start(AutomationServer::PeerCheck peer = {})
    {
        m_server = std::make_unique<AutomationServer>(settings(std::move(peer)));
        // A failing ASSERT returns from this helper only; the test itself goes on after start().
        ASSERT_EQ(m_server->listen(m_factory), kelm::S_OK);
    }

    std::string path() const { return m_folder + "/automation.sock"; }

    // A connected client with a created object.
    std::uint64_t connectAndCreate(TestClient& client)
    {
        // EXPECT instead of ASSERT, because ASSERT needs a function returning void. Failure shows
        // up as handle 0, which callers can check.
        EXPECT_TRUE(client.connect(path()));
        const std::optional<Answer> created = client.create("KelmScreenMill.Application");
        EXPECT_TRUE(created && created->hr == kelm::S_OK && created->handle != 0);
        return created ? created->handle : 0;
    }

    void openGate()
    {
        {
            std::lock_guard lock(m_record.gateMutex);
            // Set under the mutex, so a waiter cannot check the old value and then miss the
            // notification.
            m_record.open = true;
        }
        m_record.gateChanged.notify_all();
    }

    std::string m_folder;
    // Declared before m_gui and so destroyed after it: calls the GUI thread drains at its end can
    // still write here.
    Record m_record;
    GuiThread m_gui;   // outlives the server: its calls run until the server stops
    Factory* m_factory = nullptr;
    std::unique_ptr<AutomationServer> m_server;
};

TEST_F(AutomationServerTest, CreatesInvokesByNameAndReportsFailures)
{
    start();
    TestClient client;
    const std::uint64_t handle = connectAndCreate(client);

    // The addition passes through lookup, GUI thread and encoding: 40 + 2 comes back as 42 with
    // type 3, which is VT_I4.
    const std::optional<Answer> sum = client.invokeByName(handle, "Add", {VARIANT::fromI4(40), VARIANT::fromI4(2)});
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->hr, kelm::S_OK);
    EXPECT_EQ(kelm::jsonText(sum->result), R"({"vt":3,"v":42})");

    const std::optional<Answer> failed = client.invokeByName(handle, "Fail", {});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->hr, kelm::DISP_E_EXCEPTION);
    // scode and description are optionals, so a missing one fails these comparisons too.
    EXPECT_EQ(failed->scode, kelm::E_ACCESSDENIED);
    EXPECT_EQ(failed->description, "the device is busy");

    // The string sits at index 1 of a list given last first, making it the first argument of Add;
    // the answer must name that index unchanged.
    const std::optional<Answer> mismatch =
        client.invoke(handle, AddId, kelm::DISPATCH_METHOD, {VARIANT::fromI4(1), VARIANT::fromString("abc")});
    ASSERT_TRUE(mismatch);
    EXPECT_EQ(mismatch->hr, kelm::DISP_E_TYPEMISMATCH);
    EXPECT_EQ(mismatch->argumentError, 1u);

    // An exception out of a member is answered, and the connection goes on.
    const std::optional<Answer> thrown = client.invokeByName(handle, "Throw", {});
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->hr, kelm::E_UNEXPECTED);

    const std::optional<Answer> unknown = client.getIDsOfNames(handle, {"Nothing"});
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->hr, kelm::DISP_E_UNKNOWNNAME);

    EXPECT_FALSE(m_record.offGuiThread) << "a member ran outside the GUI thread";
}

TEST_F(AutomationServerTest, CreatesOnlyTheApplicationClass)
{
    start();
    // The accepted spellings are the program id, the same in lower case with a version, and the
    // class id in braces and upper case. The rest must be refused without a handle.
    const struct
    {
        std::string classText;
        HRESULT expected;
    } cases[] = {
        {"KelmScreenMill.Application", kelm::S_OK},
        {"kelmscreenmill.application.1", kelm::S_OK},
        {kelm::String(kelm::ApplicationClassId.toBracedString().Upper()).toUtf8(), kelm::S_OK},
        {"Other.Application", kelm::E_INVALIDARG},
        {"/bin/sh", kelm::E_INVALIDARG},
    };
    TestClient client;
    ASSERT_TRUE(client.connect(path()));
    // All cases share one connection, so refusing "Other.Application" must leave it open for the
    // case after it.
    for (const auto& c : cases) {
        const std::optional<Answer> answer = client.create(c.classText);
        ASSERT_TRUE(answer) << c.classText;
        EXPECT_EQ(answer->hr, c.expected) << c.classText;
        EXPECT_EQ(answer->handle != 0, c.expected == kelm::S_OK) << c.classText;
    }
}

TEST_F(AutomationServerTest, ReleaseAndDisconnectGiveBackEveryReference)
{
    start();
    {
        TestClient client;
        const std::uint64_t handle = connectAndCreate(client);
        // Creation gave the handle a count of 1. addRef makes it 2, and two releases lead through
        // 1 to 0, where the object has to be gone.
        const std::optional<Answer> more = client.addRef(handle);
        ASSERT_TRUE(more && more->count);
        EXPECT_EQ(*more->count, 2);
        const std::optional<Answer> less = client.release(handle);
        ASSERT_TRUE(less && less->count);
        EXPECT_EQ(*less->count, 1);
        const std::optional<Answer> gone = client.release(handle);
        ASSERT_TRUE(gone && gone->count);
        EXPECT_EQ(*gone->count, 0);
        // Checked without waiting: the release must have destroyed the object before its answer
        // was sent.
        EXPECT_EQ(m_record.alive, 0);
        // The handle is no longer this connection's.
        const std::optional<Answer> after = client.invoke(handle, AddId, kelm::DISPATCH_METHOD, {});
        ASSERT_TRUE(after);
        EXPECT_EQ(after->hr, kelm::E_INVALIDARG);
    }
    {
        // A client that leaves without releasing: its object and the object a call returned.
        TestClient client;
        const std::uint64_t handle = connectAndCreate(client);
        const std::optional<Answer> child = client.invokeByName(handle, "Child", {});
        ASSERT_TRUE(child && child->hr == kelm::S_OK);
        // Two objects, the created one and the child, whose handle the client never gives back
        // itself.
        EXPECT_EQ(m_record.alive, 2);
        client.close();
        // Needs waiting, because the server notices the closed socket on its own threads and the
        // release is done later.
        EXPECT_TRUE(eventually([&] { return m_record.alive == 0; }));
    }
    {
        // One that dies in the middle of a frame.
        TestClient client;
        const std::uint64_t handle = connectAndCreate(client);
        ASSERT_NE(handle, 0u);
        const std::string frame = automation::makeFrame(R"({"id":9,"op":"release","handle":1})");
        // Sends 19 of 38 bytes: the four of the length and 15 of the text. The server knows that
        // more is due when the connection ends.
        ASSERT_TRUE(client.sendRaw(frame.substr(0, frame.size() / 2)));
        client.close();
        EXPECT_TRUE(eventually([&] { return m_record.alive == 0; }));
    }
}

TEST_F(AutomationServerTest, BadFramesCloseOnlyTheirConnection)
{
    start();
    // The length prefix is little-endian, so the first case announces 0x01100000 bytes, which is
    // 17 MiB. The explicit count 4 keeps the zero bytes that would otherwise end the literal.
    // Cases that close ignore the answered column.
    const struct
    {
        const char* name;
        std::string bytes;
        bool closes;
        HRESULT answered;   // when it stays open
    } cases[] = {
        {"17 MiB announced", std::string("\x00\x00\x10\x01", 4) + std::string(1024, 'x'), true, 0},
        {"not JSON", automation::makeFrame("{oops"), true, 0},
        {"a handle this connection does not hold", automation::makeFrame(R"({"id":3,"op":"invoke","handle":77,"dispid":1,"flags":1})"),
         false, kelm::E_INVALIDARG},
        {"an unknown operation", automation::makeFrame(R"({"id":4,"op":"spawn","handle":1})"), false,
         kelm::E_INVALIDARG},
        {"an unknown type code", automation::makeFrame(R"({"id":5,"op":"invoke","handle":1,"dispid":1,"flags":1,"args":[{"vt":64,"v":0}]})"),
         false, kelm::E_INVALIDARG},
    };
    // Connected throughout the loop, to show after each case that another client's connection and
    // handle still work.
    TestClient bystander;
    const std::uint64_t kept = connectAndCreate(bystander);
    for (const auto& c : cases) {
        TestClient client;
        connectAndCreate(client);
        ASSERT_TRUE(client.sendRaw(c.bytes)) << c.name;
        if (c.closes) {
            EXPECT_FALSE(client.readAnswer()) << c.name;
        } else {
            const std::optional<Answer> answer = client.readAnswer();
            ASSERT_TRUE(answer) << c.name;
            EXPECT_EQ(answer->hr, c.answered) << c.name;
            // Also shows that the rejected frame was consumed completely; leftover bytes would be
            // read as the next length.
            const std::optional<Answer> next = client.create("KelmScreenMill.Application");
            EXPECT_TRUE(next && next->hr == kelm::S_OK) << c.name << ": the connection stays usable";
        }
        const std::optional<Answer> other = bystander.invoke(kept, AddId, kelm::DISPATCH_METHOD,
                                                             {VARIANT::fromI4(1), VARIANT::fromI4(1)});
        EXPECT_TRUE(other && other->hr == kelm::S_OK) << c.name << ": another connection is not touched";
    }
}

// A frame cut off midway (a script stopped in a debugger, a peer that hung) closes its
// connection once the peer has been silent for the limit, and gives back what it held; a
// client quiet between frames stays connected.
TEST_F(AutomationServerTest, AFrameCutOffClosesItsConnectionAfterTheSilenceLimit)
{
    AutomationServer::Settings quick = settings();
    // Shortened so that the test takes moments; the waits below are chosen relative to these 200
    // ms.
    quick.silenceLimit = std::chrono::milliseconds(200);
    m_server = std::make_unique<AutomationServer>(quick);
    ASSERT_EQ(m_server->listen(m_factory), kelm::S_OK);

    TestClient idle;
    const std::uint64_t kept = connectAndCreate(idle);
    // Stops at two different places: inside the length prefix after two bytes, and after 12 bytes,
    // where the prefix is complete but only eight bytes of the text have come.
    for (const std::string& part : {std::string("\x10\x00", 2), automation::makeFrame(R"({"id":9,"op":"release","handle":1})").substr(0, 12)}) {
        TestClient client;
        connectAndCreate(client);
        ASSERT_TRUE(client.sendRaw(part));
        // The 30 seconds are an upper bound, as the wait ends when the server closes.
        EXPECT_TRUE(client.closedByServer(std::chrono::seconds(30))) << part.size() << " bytes";
    }
    // Waits three times the limit. Nothing is pending on this socket, so the check times out
    // without taking a byte and the invoke below can still use the connection.
    EXPECT_FALSE(idle.closedByServer(std::chrono::milliseconds(600))) << "no frame begun: no limit";
    const std::optional<Answer> still = idle.invoke(kept, AddId, kelm::DISPATCH_METHOD, {VARIANT::fromI4(2), VARIANT::fromI4(3)});
    EXPECT_TRUE(still && still->hr == kelm::S_OK);
}

TEST_F(AutomationServerTest, ServesOnlyPeersOfThisUser)
{
    const uid_t ours = ::geteuid();
    // The effective user id decides. Root is expected to be served only where the tests run as
    // root themselves, and missing credentials count as a refusal.
    const struct
    {
        const char* name;
        std::optional<kelm::PeerCredentials> peer;
        bool served;
    } cases[] = {
        {"this user", kelm::PeerCredentials{1, ours, 0}, true},
        {"another user", kelm::PeerCredentials{1, ours + 1, 0}, false},
        {"root when we are not", kelm::PeerCredentials{1, 0, 0}, ours == 0},
        {"no credentials", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto log = std::make_shared<testsupport::RecordedLog>();
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
        std::atomic<int> checked{0};
        // The check captures locals of this round by reference, so the server has to be gone
        // before the round ends.
        start([&](int fd) {
            ++checked;
            EXPECT_GE(fd, 0);
            return c.peer;
        });
        TestClient client;
        // Succeeds for refused peers as well, because the kernel completes the connection before
        // the server accepts it. The refusal shows only in the missing answer to create.
        ASSERT_TRUE(client.connect(path())) << c.name;
        const std::optional<Answer> created = client.create("KelmScreenMill.Application");
        EXPECT_EQ(created.has_value(), c.served) << c.name;
        EXPECT_EQ(checked, 1) << c.name;
        client.close();
        // Destroys the server before the log lines are read, so none of its threads is still
        // writing them.
        m_server.reset();
        EXPECT_EQ(m_record.alive, 0) << c.name;
        bool warned = false;
        for (const std::string& line : log->lines)
            warned = warned || (line.find("<Warning>") != std::string::npos &&
                                line.find("Automation connection refused") != std::string::npos);
        // Checks both directions: a refused peer must leave a warning, and a served one must not.
        EXPECT_EQ(warned, !c.served) << c.name;
    }
}

TEST_F(AutomationServerTest, TheRealPeerCheckServesThisUser)
{
    start();   // kelm::peerCredentials
    TestClient client;
    EXPECT_NE(connectAndCreate(client), 0u);
}

TEST_F(AutomationServerTest, ListeningReplacesAStaleSocketButNotALiveServer)
{
    // A socket file a dead server left: nobody answers on it.
    {
        // Closing a bound socket does not remove its file. What remains is a path on which
        // connecting fails, as after a crash.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path().c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        ASSERT_TRUE(std::filesystem::exists(path()));
    }
    start();
    EXPECT_EQ(m_server->socketPath().toUtf8(), path());
    TestClient client;
    EXPECT_NE(connectAndCreate(client), 0u);

    AutomationServer second(settings());
    // The two failures differ: E_FAIL when another server holds the path, E_UNEXPECTED when the
    // same object already listens.
    EXPECT_EQ(second.listen(m_factory), kelm::E_FAIL) << "another designer serves already";
    EXPECT_FALSE(second.listening());
    EXPECT_EQ(m_server->listen(m_factory), kelm::E_UNEXPECTED);
    const std::optional<Answer> still = client.create("KelmScreenMill.Application");
    EXPECT_TRUE(still && still->hr == kelm::S_OK) << "the first server still serves";

    m_server->stopListening();
    EXPECT_FALSE(std::filesystem::exists(path()));
    EXPECT_FALSE(m_server->listening());
    // The client is still connected here, so it is the stop that gave back its objects, before
    // returning.
    EXPECT_EQ(m_record.alive, 0);

    // Something that is no socket is not ours to remove.
    { std::FILE* file = std::fopen(path().c_str(), "w"); ASSERT_NE(file, nullptr); std::fclose(file); }
    // Uses the server that failed earlier; now a regular file blocks the path, and it has to
    // survive the attempt.
    EXPECT_EQ(second.listen(m_factory), kelm::E_FAIL);
    EXPECT_TRUE(std::filesystem::exists(path()));
}

// A server whose socket file was taken over (removed, and bound again by a later start) leaves
// the newcomer's file at its stop: only the file it bound is its own to remove.
TEST_F(AutomationServerTest, AStopLeavesTheSocketOfALaterServer)
{
    start();
    // Removing the file does not end the first server: it keeps listening on a socket that can no
    // longer be reached by path, which frees the name for the later one.
    ASSERT_TRUE(std::filesystem::remove(path()));
    AutomationServer later(settings());
    ASSERT_EQ(later.listen(m_factory), kelm::S_OK);

    // The path now names the later server's file, so removing by name alone would cut that server
    // off.
    m_server->stopListening();
    EXPECT_TRUE(std::filesystem::exists(path()));
    TestClient client;
    EXPECT_NE(connectAndCreate(client), 0u) << "the later server still serves";
    client.close();

    later.stopListening();
    EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST_F(AutomationServerTest, RefusesAFolderItCannotUse)
{
    AutomationServer::Settings tooLong = settings();
    // The folder alone comes to 134 characters, 13 + 1 + 120, before the socket name is added.
    // That is more than the 108 bytes of sun_path on Linux.
    tooLong.folder = kelm::String::FromUTF8(m_folder.data(), m_folder.size()) + "/" + kelm::String(120, L'd');
    AutomationServer server(tooLong);
    EXPECT_EQ(server.listen(m_factory), kelm::E_FAIL);
    EXPECT_FALSE(server.listening());
}

TEST_F(AutomationServerTest, ServesManyClientsAtOnce)
{
    start();
    constexpr int clients = 8;
    constexpr int calls = 25;
    // The threads only count right answers, so a client that fails early shows up as a total below
    // 8 * 25 = 200.
    std::atomic<int> right{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        // t is copied because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            TestClient client;
            if (!client.connect(path()))
                return;
            const std::optional<Answer> created = client.create("KelmScreenMill.Application");
            if (!created || created->hr != kelm::S_OK)
                return;
            for (int i = 0; i < calls; ++i) {
                // Sums depend on the thread and the round, for example 7 + 24 = 31, so an answer
                // delivered to the wrong client would generally be noticed.
                const std::optional<Answer> sum = client.invoke(created->handle, AddId, kelm::DISPATCH_METHOD,
                                                                {VARIANT::fromI4(t), VARIANT::fromI4(i)});
                if (sum && sum->hr == kelm::S_OK &&
                    kelm::jsonText(sum->result) == R"({"vt":3,"v":)" + std::to_string(t + i) + "}")
                    ++right;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(right, clients * calls);
    EXPECT_TRUE(eventually([&] { return m_record.alive == 0; }));
    EXPECT_FALSE(m_record.offGuiThread);
}

TEST_F(AutomationServerTest, StopWaitsForTheRunningCallAndDropsTheQueuedOnes)
{
    start();
    TestClient blocker;
    TestClient queued;
    const std::uint64_t blocking = connectAndCreate(blocker);
    const std::uint64_t waiting = connectAndCreate(queued);
    // Sent raw, since invoke would wait for an answer that cannot come while the gate is shut.
    ASSERT_TRUE(blocker.sendRaw(automation::makeFrame(
        R"({"id":50,"op":"invoke","handle":)" + std::to_string(blocking) + R"(,"dispid":3,"flags":1})")));
    {
        std::unique_lock lock(m_record.gateMutex);
        // Only once Block has been entered is the GUI thread surely occupied, so the next call
        // must stay in the queue.
        ASSERT_TRUE(m_record.gateChanged.wait_for(lock, 20s, [&] { return m_record.entered; }));
    }
    ASSERT_TRUE(queued.sendRaw(automation::makeFrame(R"({"id":51,"op":"invoke","handle":)" +
                                                     std::to_string(waiting) +
                                                     R"(,"dispid":1,"flags":1,"args":[{"vt":3,"v":1},{"vt":3,"v":2}]})")));
    // The blocked call has already left the queue, so the 1 counted here is the Add.
    ASSERT_TRUE(eventually([&] { return m_gui.waiting() == 1; }));

    std::atomic<bool> stopped{false};
    // Needs a thread of its own: stopListening returns only after the gate opens, and this thread
    // is the one to open it.
    std::thread stopper([&] {
        m_server->stopListening();
        stopped = true;
    });
    // The connections close at once; stopping itself waits for the call on the GUI thread.
    EXPECT_FALSE(queued.readAnswer());
    // The gate is still shut, so the stop cannot have finished, although the other client's
    // connection has already ended.
    EXPECT_FALSE(stopped);
    openGate();
    stopper.join();
    EXPECT_FALSE(m_server->listening());
    EXPECT_EQ(m_record.alive, 0);
    // The queued call finds the server stopped and never runs.
    EXPECT_TRUE(eventually([&] { return m_gui.waiting() == 0; }));
    // Shows that dropping a call means more than losing its answer: Add itself was not executed.
    EXPECT_EQ(m_record.adds, 0);
}

TEST_F(AutomationServerTest, AMemberMayStopTheServerItRunsIn)
{
    start();
    // Runs on the GUI thread inside Invoke, the one place where waiting for the running call would
    // wait for itself.
    m_record.quit = [this] { m_server->stopListening(); };
    TestClient client;
    const std::uint64_t handle = connectAndCreate(client);
    ASSERT_TRUE(client.getIDsOfNames(handle, {"Quit"}));
    // dispid 5 is QuitId. The raw frame separates sending from the missing answer checked next.
    ASSERT_TRUE(client.sendRaw(automation::makeFrame(R"({"id":7,"op":"invoke","handle":)" + std::to_string(handle) +
                                                     R"(,"dispid":5,"flags":1})")));
    // Stopping from the GUI thread's own call neither waits for that call nor answers it.
    EXPECT_FALSE(client.readAnswer());
    ASSERT_TRUE(eventually([&] { return !m_server->listening(); }));
    // Waited for before quitReturned is read: the object lives until its Invoke has returned, so
    // at 0 the flag has been written.
    EXPECT_TRUE(eventually([&] { return m_record.alive == 0; }));
    EXPECT_TRUE(m_record.quitReturned);
}

TEST_F(AutomationServerTest, CallsReachTheToolkitLoopThroughThePostedCalls)
{
    // The default hand-over: the process's delegate server, run by the toolkit's loop here.
    AutomationServer::Settings real;
    real.folder = kelm::String::FromUTF8(m_folder.data(), m_folder.size());
    AutomationServer server(real);
    ASSERT_EQ(server.listen(m_factory), kelm::S_OK);
    // Members are to run on the test's own thread here, in place of m_gui. The id is set before
    // the client thread starts, so no call can see the old one.
    m_record.gui = std::this_thread::get_id();

    std::atomic<bool> done{false};
    std::optional<Answer> sum;
    // The client blocks for its answers, so it cannot share the thread whose loop has to produce
    // them.
    std::thread script([&] {
        TestClient client;
        if (client.connect(path())) {
            if (const std::optional<Answer> created = client.create("KelmScreenMill.Application"))
                sum = client.invokeByName(created->handle, "Add", {VARIANT::fromI4(2), VARIANT::fromI4(3)});
        }
        // Set even when connecting or creating fails, so the loop below ends and the missing sum
        // reports the failure.
        done = true;
    });
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return done.load(); }));
    // sum is no atomic; it may be read only after the join.
    script.join();
    ASSERT_TRUE(sum);
    EXPECT_EQ(kelm::jsonText(sum->result), R"({"vt":3,"v":5})");
    EXPECT_FALSE(m_record.offGuiThread);
    // The client left: its object goes once the loop runs the release.
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return m_record.alive == 0; }));
    server.stopListening();
}

// The server's end comes from the last release of an object (its destructor revokes the
// class object), so a stop may begin while another one is releasing, on any thread.
TEST_F(AutomationServerTest, StopsNestedInOrBesideAnotherStopAreHarmless)
{
    {
        SCOPED_TRACE("an object released by stopping stops the server again");
        start();
        TestClient client;
        connectAndCreate(client);
        std::atomic<int> nested{0};
        // The created object is destroyed by the outer stop, so the inner stop begins before the
        // outer one has finished.
        m_record.destroyed = [&] {
            ++nested;
            m_server->stopListening();
        };
        m_server->stopListening();
        // The hook refers to locals of this scope and would otherwise run for the objects of the
        // next ones.
        m_record.destroyed = nullptr;
        // Exactly one object existed, so more than one run would mean a second destruction.
        EXPECT_EQ(nested, 1);
        EXPECT_EQ(m_record.alive, 0);
        EXPECT_FALSE(m_server->listening());
        EXPECT_FALSE(std::filesystem::exists(path()));
    }
    {
        SCOPED_TRACE("the client's last release ends the server on the GUI thread");
        start();
        TestClient client;
        const std::uint64_t handle = connectAndCreate(client);
        std::atomic<bool> stoppedInside{false};
        m_record.destroyed = [&] {
            m_server->stopListening();
            stoppedInside = !m_server->listening();
        };
        // The last reference goes in this release, so the object's destructor stops the server
        // from inside a posted call. It is sent raw because the connection may end before an
        // answer.
        ASSERT_TRUE(client.sendRaw(automation::makeFrame(R"({"id":8,"op":"release","handle":)" +
                                                         std::to_string(handle) + "}")));
        EXPECT_TRUE(eventually([&] { return stoppedInside.load(); }));
        // The queue is awaited before the hook is cleared, so that no release is left waiting to
        // start.
        EXPECT_TRUE(eventually([&] { return m_gui.waiting() == 0; }));
        m_record.destroyed = nullptr;
        EXPECT_EQ(m_record.alive, 0);
        EXPECT_FALSE(std::filesystem::exists(path()));
        // Listening again works after a stop from inside a call.
        ASSERT_EQ(m_server->listen(m_factory), kelm::S_OK);
        TestClient again;
        EXPECT_NE(connectAndCreate(again), 0u);
        m_server->stopListening();
        EXPECT_EQ(m_record.alive, 0);
    }
    {
        SCOPED_TRACE("two threads stop at once while a call runs");
        start();
        TestClient blocker;
        const std::uint64_t handle = connectAndCreate(blocker);
        ASSERT_TRUE(blocker.sendRaw(automation::makeFrame(R"({"id":9,"op":"invoke","handle":)" +
                                                          std::to_string(handle) + R"(,"dispid":3,"flags":1})")));
        {
            // The scopes above do not use the gate, so entered is still false and this really
            // waits for Block.
            std::unique_lock lock(m_record.gateMutex);
            ASSERT_TRUE(m_record.gateChanged.wait_for(lock, 20s, [&] { return m_record.entered; }));
        }
        std::thread first([&] { m_server->stopListening(); });
        std::thread second([&] { m_server->stopListening(); });
        // Comes before the gate opens: connections have to end while the call is still running and
        // both stops are pending.
        EXPECT_TRUE(blocker.closedByServer(20s));
        openGate();
        first.join();
        second.join();
        EXPECT_FALSE(m_server->listening());
        EXPECT_TRUE(eventually([&] { return m_record.alive == 0; }));
    }
}

// A member that stops the server may still hand back an object: nobody can release it
// through the closed connection, so the server must not keep it.
TEST_F(AutomationServerTest, AMemberThatStopsTheServerKeepsNothingItReturns)
{
    start();
    m_record.quit = [this] { m_server->stopListening(); };
    TestClient client;
    const std::uint64_t handle = connectAndCreate(client);
    // dispid 7 is QuitWithChildId: the child is created only after stopListening has returned
    // inside the member.
    ASSERT_TRUE(client.sendRaw(automation::makeFrame(R"({"id":7,"op":"invoke","handle":)" + std::to_string(handle) +
                                                     R"(,"dispid":7,"flags":1})")));
    EXPECT_FALSE(client.readAnswer());
    ASSERT_TRUE(eventually([&] { return !m_server->listening(); }));
    // Both the called object and its child must go; an empty queue alone would not show that.
    EXPECT_TRUE(eventually([&] { return m_gui.waiting() == 0 && m_record.alive == 0; }))
        << m_record.alive << " object(s) kept";
}

TEST_F(AutomationServerTest, AClientThatVanishesMidCallReleasesWhatTheCallReturned)
{
    start();
    TestClient client;
    const std::uint64_t handle = connectAndCreate(client);
    // dispid 8 is BlockThenChildId, which makes its child only after the gate opens, so after the
    // client has gone.
    ASSERT_TRUE(client.sendRaw(automation::makeFrame(R"({"id":3,"op":"invoke","handle":)" + std::to_string(handle) +
                                                     R"(,"dispid":8,"flags":1})")));
    {
        std::unique_lock lock(m_record.gateMutex);
        ASSERT_TRUE(m_record.gateChanged.wait_for(lock, 20s, [&] { return m_record.entered; }));
    }
    // The order matters: the call is running, the client leaves, and only then does the member
    // return an object that has no connection to belong to.
    client.close();
    openGate();
    EXPECT_TRUE(eventually([&] { return m_record.alive == 0; })) << m_record.alive << " object(s) kept";
    // A vanished client ends its connection, not the server.
    EXPECT_TRUE(m_server->listening());
}

// A live designer too busy to accept (its queue of connections full) still serves: telling
// it from a dead one must not wait for it.
TEST_F(AutomationServerTest, ListeningGivesWayToABusyServerWithoutWaitingForIt)
{
    const int busy = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path().c_str());
    ASSERT_EQ(::bind(busy, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // A backlog of 0 makes the queue fill after very few connections, and nothing here accepts
    // them.
    ASSERT_EQ(::listen(busy, 0), 0);
    std::vector<int> queued;
    for (;;) {
        // Non-blocking, so a full queue makes connect fail and ends the loop; a blocking socket
        // would hang here. The successful ones stay open to keep the queue full.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            break;
        }
        queued.push_back(fd);
    }
    ASSERT_FALSE(queued.empty());

    AutomationServer server(settings());
    std::atomic<bool> done{false};
    // Starts as success, so the check for E_FAIL below can only pass if listen really returned it.
    HRESULT hr = kelm::S_OK;
    // listen runs apart from the test, so a start that hangs is reported after the bounded wait
    // instead of hanging the test.
    std::thread starter([&] {
        hr = server.listen(m_factory);
        done = true;
    });
    const bool answered = eventually([&] { return done.load(); });
    ::close(busy);   // frees a starter stuck in connect
    starter.join();
    for (int fd : queued)
        ::close(fd);
    EXPECT_TRUE(answered) << "listening waited for the busy server";
    EXPECT_EQ(hr, kelm::E_FAIL);
    EXPECT_TRUE(std::filesystem::exists(path())) << "the live server's socket was removed";
}

// Two designers starting at once: one serves, the other is told so; neither removes the
// socket of the other.
TEST_F(AutomationServerTest, OfTwoServersStartingAtOnceExactlyOneListens)
{
    // Even rounds start from a stale file and odd ones from an empty path, so the race covers both
    // replacing and creating. Repetition gives the threads a chance to meet in different orders.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        if (round % 2 == 0) {
            // A dead server's socket file to start from.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path().c_str());
            ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        }
        AutomationServer first(settings());
        AutomationServer second(settings());
        std::atomic<int> ready{0};
        HRESULT results[2] = {kelm::S_OK, kelm::S_OK};
        const auto race = [&](AutomationServer& server, HRESULT& result) {
            ++ready;
            // Both threads spin until the other has arrived, which brings the two listen calls as
            // close together as possible.
            while (ready < 2) {
            }
            result = server.listen(m_factory);
        };
        std::thread a(race, std::ref(first), std::ref(results[0]));
        std::thread b(race, std::ref(second), std::ref(results[1]));
        a.join();
        b.join();
        // Two successes would mean that one server took the other's path, and none that both gave
        // way.
        ASSERT_EQ(int(results[0] == kelm::S_OK) + int(results[1] == kelm::S_OK), 1);
        TestClient client;
        // Connects by path, so it also fails if the losing server removed the winner's file.
        EXPECT_NE(connectAndCreate(client), 0u) << "the one that listens is reachable";
        client.close();
        // Both are stopped without asking which one won. The winner has to remove its file, or the
        // bind of a later round would fail.
        first.stopListening();
        second.stopListening();
        EXPECT_TRUE(eventually([&] { return m_record.alive == 0; }));
    }
}

// Out of descriptors, the server cannot take a waiting connection: it says so and takes it
// once descriptors are free again.
TEST_F(AutomationServerTest, AcceptingSurvivesRunningOutOfDescriptors)
{
    // Watched while the server's threads write: a flag, not the lines.
    struct Watch : kelm::logging::LoggerPolicy
    {
        // Shared with the test, so the flag remains valid whichever of logger and test ends first.
        std::shared_ptr<std::atomic<bool>> seen;
        explicit Watch(std::shared_ptr<std::atomic<bool>> flag) : seen(std::move(flag)) {}
        void write(const std::string& line) override
        {
            if (line.find("<Warning>") != std::string::npos && line.find("accept") != std::string::npos)
                *seen = true;
        }
        void flush() override {}
    };
    const auto acceptWarned = std::make_shared<std::atomic<bool>>(false);
    const testsupport::ScopedLogger logger(
        std::make_unique<kelm::logging::Logger>(std::make_unique<Watch>(acceptWarned), 0, 1));
    start();
    TestClient client;
    // The client's descriptor is taken now, since none can be opened once the limit is lowered.
    ASSERT_TRUE(client.prepare());

    // One line first: the logger's first line reads the time zone, and the sanitizers'
    // checks of it are remembered; both would need a descriptor later.
    kelm::logging::Logger::instance()->log(kelm::logging::Level::Warning, "before the limit");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    bool warned = false;
    {
        // Restores the limit when the scope is left, also through a failing ASSERT, so later tests
        // do not inherit it.
        struct Restore
        {
            rlimit limit;
            ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
        } restore{saved};
        // No free descriptor below the limit: the next accept fails with EMFILE. The client
        // connects only then, and waits in the queue until the server accepts.
        const int lowestFree = ::dup(0);
        ASSERT_GE(lowestFree, 0);
        ::close(lowestFree);
        rlimit low = saved;
        // Descriptors must be below the limit. If 12 is the lowest free one, a limit of 12 allows
        // 0 to 11, which are all in use, while those already open keep working.
        low.rlim_cur = static_cast<rlim_t>(lowestFree);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        // Succeeds although the server cannot accept, because the kernel queues the connection.
        ASSERT_TRUE(client.connectPrepared(path()));
        warned = eventually([&] { return acceptWarned->load(); });
    }
    EXPECT_TRUE(warned) << "the failed accept went unreported";
    // The limit is back to its old value, and this is still the connection that waited in the
    // queue, so an answer proves that it was taken late and not lost.
    const std::optional<Answer> created = client.create("KelmScreenMill.Application");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->hr, kelm::S_OK);
}

// A hand-over to the GUI thread that throws ends only its own connection; what that
// connection held is released when it can be, at the latest when the server stops.
TEST_F(AutomationServerTest, AHandOverThatThrowsEndsOnlyItsConnection)
{
    for (const bool againOnRelease : {false, true}) {
        SCOPED_TRACE(againOnRelease ? "the release throws as well" : "only the call throws");
        std::atomic<int> throwing{0};   // how many hand-overs still throw
        AutomationServer::Settings withThrows = settings();
        // Throws before the call reaches m_gui, so the call is destroyed without having run. The
        // budget is a count, which lets later hand-overs succeed again.
        withThrows.post = [this, &throwing](std::unique_ptr<kelm::MessageDelegate> call) {
            if (throwing > 0) {
                --throwing;
                throw std::runtime_error("no room for the call");
            }
            m_gui.post(std::move(call));
        };
        m_server = std::make_unique<AutomationServer>(withThrows);
        ASSERT_EQ(m_server->listen(m_factory), kelm::S_OK);
        TestClient bystander;
        const std::uint64_t kept = connectAndCreate(bystander);
        TestClient client;
        const std::uint64_t handle = connectAndCreate(client);
        ASSERT_EQ(m_record.alive, 2);
        // One throw hits the Add only. With two, the hand-over of the following release fails as
        // well.
        throwing = againOnRelease ? 2 : 1;
        EXPECT_FALSE(client.invoke(handle, AddId, kelm::DISPATCH_METHOD, {VARIANT::fromI4(1), VARIANT::fromI4(1)}));
        // Both throws must be used up before the bystander calls, or its hand-over could be the
        // one that fails.
        ASSERT_TRUE(eventually([&] { return throwing == 0; }));
        const std::optional<Answer> other =
            bystander.invoke(kept, AddId, kelm::DISPATCH_METHOD, {VARIANT::fromI4(1), VARIANT::fromI4(1)});
        EXPECT_TRUE(other && other->hr == kelm::S_OK) << "another connection is not touched";
        // With only the call failing, the client's object goes soon and the bystander's remains.
        // If the release failed too, the object may stay until the stop below.
        if (!againOnRelease) {
            EXPECT_TRUE(eventually([&] { return m_record.alive == 1; }));
        }
        m_server->stopListening();
        EXPECT_EQ(m_record.alive, 0);
    }
}

// The socket is reachable by this user alone, in the private runtime folder.
TEST_F(AutomationServerTest, TheSocketSitsInThePrivateRuntimeFolder)
{
    AutomationServer::Settings inRuntime = settings();
    // An empty folder setting makes the server choose the runtime folder itself, so this test does
    // not use m_folder for its socket at first.
    inRuntime.folder.clear();
    {
        AutomationServer server(inRuntime);
        ASSERT_EQ(server.listen(m_factory), kelm::S_OK);
        const std::string folder = kelm::PrivateRuntimeFolder(automation::automationFolderName).toUtf8();
        ASSERT_FALSE(folder.empty());
        const std::filesystem::path socketFile = server.socketPath().toUtf8();
        EXPECT_EQ(socketFile.filename(), automation::automationSocketName);
        EXPECT_TRUE(std::filesystem::equivalent(socketFile.parent_path(), folder));
        struct stat info{};
        // lstat does not follow links, so the modes are those of the entries themselves. The mask
        // 07777 includes the set-id and sticky bits, which must be clear too.
        ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        ASSERT_EQ(::lstat(socketFile.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        TestClient client;
        ASSERT_TRUE(client.connect(socketFile));
        EXPECT_TRUE(client.create("KelmScreenMill.Application"));
    }
    EXPECT_EQ(m_record.alive, 0);
    {
        // A folder of that name that is a link elsewhere is refused, and nothing listens.
        const std::filesystem::path folder =
            std::filesystem::path(kelm::RuntimeFolder().toUtf8()) / automation::automationFolderName;
        std::filesystem::remove_all(folder);
        // The link leads to the test's own folder, so path() shows whether a socket was created
        // through it.
        std::filesystem::create_directory_symlink(m_folder, folder);
        const auto log = std::make_shared<testsupport::RecordedLog>();
        const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
        AutomationServer server(inRuntime);
        EXPECT_EQ(server.listen(m_factory), kelm::E_FAIL);
        EXPECT_FALSE(server.listening());
        EXPECT_FALSE(std::filesystem::exists(path()));
        // Removes the link and not the folder it points to; left in place, it would make later
        // starts in the runtime folder fail.
        std::filesystem::remove(folder);
        EXPECT_FALSE(log->lines.empty());
    }
}

TEST_F(AutomationServerTest, AnAnswerAboveTheFrameCapIsRefusedAndTheConnectionGoesOn)
{
    start();
    TestClient client;
    const std::uint64_t handle = connectAndCreate(client);
    // A control character takes six bytes in JSON, so 3 * 1024 * 1024 units become 18 MiB, while
    // 1000 units need about 6000 bytes.
    const struct
    {
        const char* name;
        std::int32_t units;
        HRESULT expected;
    } cases[] = {
        {"18 MiB of text", 3 * 1024 * 1024, kelm::E_OUTOFMEMORY},
        {"a little text", 1000, kelm::S_OK},
    };
    // Both cases use the same connection and object, the large one first, so the small text also
    // shows that no part of the refused answer was sent.
    for (const auto& c : cases) {
        const std::optional<Answer> text = client.invoke(handle, TextId, kelm::DISPATCH_METHOD, {VARIANT::fromI4(c.units)});
        ASSERT_TRUE(text) << c.name << ": the connection was closed";
        EXPECT_EQ(text->hr, c.expected) << c.name;
        if (c.expected == kelm::S_OK) {
            // Compares the whole text, so each escaped unit must come back as the single byte it
            // stands for.
            EXPECT_EQ(text->result.asObject().find("v")->asString(), std::string(static_cast<std::size_t>(c.units), '\x01'))
                << c.name;
        }
    }
}

} // namespace
