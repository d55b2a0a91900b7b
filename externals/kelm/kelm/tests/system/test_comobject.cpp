/*
 * Checks the base classes for COM-style objects: reference counting, type information and name
 * lookup for dispatch objects, and the query and lock rules of class factories. Small classes
 * derive from those bases and report their destruction through a reference held by the test. The
 * dispatch tests use a registry store in a temporary folder, and the order matters there: the type
 * library has to be bound and registered before an object is constructed, because the object takes
 * its type information at that moment.
 */
#include "system/kelm_comobject.h"

#include "system/kelm_registry.h"
#include "system/kelm_registrystore.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using kelm::ComModule;
using kelm::HRESULT;
using kelm::IID;
using kelm::String;

namespace {

// A method member by name and dispatch id, the rest left empty.
kelm::TypeMember method(const char* name, kelm::DISPID id)
{
    return {name, id, kelm::MemberKind::Method, {}, {}, {}};
}

const IID JobId{"6a0f1c2e-93b4-4d57-8e21-0c4b7d9a3f10"};
const IID OtherId{"00000000-0000-0000-0000-0000000000aa"};

// The destructor is protected and not virtual, so an object cannot be deleted through an IJob
// pointer; its life ends through Release().
struct IJob : kelm::IDispatch
{
    static const IID& iid() { return JobId; }
    virtual HRESULT Wait() = 0;

protected:
    ~IJob() = default;
};

// Tells through a flag when it is destroyed.
class Job : public kelm::ComDispatchObject<IJob>
{
public:
    // Keeps a reference to the flag, which therefore has to outlive the last Release().
    explicit Job(bool& destroyed) : m_destroyed(destroyed) {}

    HRESULT QueryInterface(const IID& riid, void** object) override
    {
        if (riid == kelm::IID_IUnknown || riid == kelm::IID_IDispatch || riid == JobId) {
            // The pointer handed out carries a reference of its own, which the caller gives back
            // with Release(). On failure no count is taken and the pointer is nulled.
            AddRef();
            *object = static_cast<IJob*>(this);
            return kelm::S_OK;
        }
        *object = nullptr;
        return kelm::E_NOINTERFACE;
    }

    HRESULT Invoke(kelm::DISPID, const IID&, kelm::LCID, std::uint16_t, kelm::DispParams*, kelm::VARIANT*,
                   kelm::ExcepInfo*, unsigned*) override
    {
        return kelm::E_NOTIMPL;
    }

    HRESULT Wait() override { return kelm::S_OK; }

    bool hasTypeInfo() const { return typeInfo() != nullptr; }

protected:
    ~Job() override { m_destroyed = true; }

private:
    bool& m_destroyed;
};

class FailingJob : public Job
{
public:
    using Job::Job;
    String errorDescription() const override { return "Failed to open setup."; }
};

// Counts destructions instead of setting a flag, so that a second one would show as 2.
class Counted : public kelm::ComObject<kelm::IUnknown>
{
public:
    explicit Counted(int& destructions) : m_destructions(destructions) {}

    HRESULT QueryInterface(const IID&, void** object) override
    {
        *object = nullptr;
        return kelm::E_NOINTERFACE;
    }

private:
    ~Counted() override { ++m_destructions; }

    int& m_destructions;
};

// Supplies only CreateInstance(); the query, count and lock behaviour under test comes from the
// base.
class Factory : public kelm::ComClassFactoryBase
{
public:
    HRESULT CreateInstance(kelm::IUnknown*, const IID&, void** object) override
    {
        *object = nullptr;
        return kelm::E_NOTIMPL;
    }
};

// A store in a temporary folder with the job's type library registered for a program.
class ComObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kelm::RegistryStore::reset((m_folder / "registry.db").string());
        kelm::resetTypeLibraryBindings();
    }

    void TearDown() override
    {
        // Runs before m_folder is destroyed, so the store has left the database file by the time
        // the folder goes.
        kelm::RegistryStore::reset();
        kelm::resetTypeLibraryBindings();
    }

    // A failed ASSERT in here returns from this helper only, and the calling test goes on.
    static void registerLibrary()
    {
        auto library = std::make_shared<kelm::TypeLibrary>();
        library->id = kelm::ApplicationTypeLibraryId;
        // Listed first and with a method of the same name, so a lookup that ignored the interface
        // id would answer 99 instead of 7.
        library->interfaces.push_back({OtherId, "IOther", {method("Wait", 99)}});
        library->interfaces.push_back({JobId, "IJob", {method("Wait", 7), method("Result", 3)}});
        const ComModule module = ComModule::file("/opt/sm/ScreenMill");
        ASSERT_TRUE(kelm::bindTypeLibrary(module, library));
        // Binding ties the table to the module, and this call writes the module path under the
        // library's key. An object needs both to find its type information.
        ASSERT_EQ(kelm::ComRegisterServer(module, "Job test", "Kelm.Test", "Kelm.Test.1"), kelm::S_OK);
    }

    testsupport::TempDir m_folder;
    bool m_destroyed = false;
};

} // namespace

TEST(ComObject, CountStartsAtOneAndTheLastReleaseDestroys)
{
    int destructions = 0;
    auto* object = new Counted(destructions);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(destructions, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destructions, 1);
}

TEST(ComObject, CountSurvivesConcurrentCalls)
{
    int destructions = 0;
    auto* object = new Counted(destructions);
    constexpr int Threads = 4;
    constexpr int Rounds = 20000;
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([object] {
            for (int i = 0; i < Rounds; ++i) {
                object->AddRef();
                object->Release();
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // The reference from construction is still held, so the count cannot reach zero however the
    // 80,000 pairs interleave. A lost update would show here or in the final Release().
    EXPECT_EQ(destructions, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destructions, 1);
}

TEST_F(ComObjectTest, TypeInfoCountAndIndex)
{
    registerLibrary();
    auto* job = new Job(m_destroyed);

    EXPECT_EQ(job->GetTypeInfoCount(nullptr), kelm::E_NOTIMPL);
    unsigned count = 0;
    EXPECT_EQ(job->GetTypeInfoCount(&count), kelm::S_OK);
    EXPECT_EQ(count, 1u);

    EXPECT_EQ(job->GetTypeInfo(0, 0, nullptr), kelm::E_INVALIDARG);
    // Starts out non-null, so the check for null proves that a bad index clears it.
    std::shared_ptr<const kelm::TypeInfo> info = std::make_shared<const kelm::TypeInfo>();
    EXPECT_EQ(job->GetTypeInfo(1, 0, &info), kelm::DISP_E_BADINDEX);
    EXPECT_EQ(info, nullptr);

    std::shared_ptr<const kelm::TypeInfo> second;
    ASSERT_EQ(job->GetTypeInfo(0, 0x409, &info), kelm::S_OK);
    ASSERT_EQ(job->GetTypeInfo(0, 0, &second), kelm::S_OK);
    ASSERT_NE(info, nullptr);
    // Both calls give the same shared object, and the differing locales make no difference.
    EXPECT_EQ(info, second);
    EXPECT_EQ(info->iid, JobId);

    job->Release();
    EXPECT_TRUE(m_destroyed);
    // Each handed-out reference keeps the information alive past the object.
    EXPECT_EQ(info->name, String("IJob"));
}

TEST_F(ComObjectTest, NamesGiveTheLibrarysIds)
{
    registerLibrary();
    auto* job = new Job(m_destroyed);
    struct Case { const wchar_t* name; kelm::DISPID id; HRESULT result; } cases[] = {
        {L"Wait", 7, kelm::S_OK},
        {L"WAIT", 7, kelm::S_OK},
        {L"result", 3, kelm::S_OK},
        {L"Cancel", kelm::DISPID_UNKNOWN, kelm::DISP_E_UNKNOWNNAME},
    };
    for (const Case& c : cases) {
        // A value that no case expects, so an id left unwritten is noticed.
        kelm::DISPID id = 1234;
        // Neither the identifier nor the locale is examined.
        EXPECT_EQ(job->GetIDsOfNames(OtherId, &c.name, 1, 0x407, &id), c.result) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }

    // The information stays with the object when the library goes away.
    kelm::resetTypeLibraryBindings();
    // With the binding and the registration both gone, the answer can only come from what the
    // object took at construction.
    kelm::ComUnregisterServer("Kelm.Test", "Kelm.Test.1");
    const wchar_t* name = L"Wait";
    kelm::DISPID id = 0;
    EXPECT_EQ(job->GetIDsOfNames(kelm::IID_IDispatch, &name, 1, 0, &id), kelm::S_OK);
    EXPECT_EQ(id, 7);
    job->Release();
}

TEST_F(ComObjectTest, WithoutTypeInformation)
{
    auto* job = new Job(m_destroyed);
    registerLibrary();   // too late: the information is taken at construction

    unsigned count = 0;
    EXPECT_EQ(job->GetTypeInfoCount(&count), kelm::S_OK);
    // The count is 1 even without type information. Its absence shows only when index 0 is asked
    // for, while index 1 is still reported as a bad index.
    EXPECT_EQ(count, 1u);
    std::shared_ptr<const kelm::TypeInfo> info = std::make_shared<const kelm::TypeInfo>();
    EXPECT_EQ(job->GetTypeInfo(0, 0, &info), kelm::TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(job->GetTypeInfo(1, 0, &info), kelm::DISP_E_BADINDEX);

    const wchar_t* names[] = {L"Wait", L"timeout"};
    // Filled with the right id for Wait, so an entry left untouched would look like a successful
    // lookup. Both entries must become DISPID_UNKNOWN.
    kelm::DISPID ids[] = {7, 7};
    EXPECT_EQ(job->GetIDsOfNames(JobId, names, 2, 0, ids), kelm::TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(ids[0], kelm::DISPID_UNKNOWN);
    EXPECT_EQ(ids[1], kelm::DISPID_UNKNOWN);
    job->Release();

    // The library is registered by now, so the same construction succeeds; only the order differs
    // from the first job.
    auto* late = new Job(m_destroyed);
    EXPECT_TRUE(late->hasTypeInfo());
    late->Release();
}

TEST_F(ComObjectTest, ErrorDescriptionIsVirtual)
{
    bool failingDestroyed = false;
    auto* job = new Job(m_destroyed);
    auto* failing = new FailingJob(failingDestroyed);
    // Called through the base type, so the text arrives only if the call is dispatched virtually.
    const kelm::ComDispatchObject<IJob>* base = failing;
    EXPECT_EQ(job->errorDescription(), String());
    EXPECT_EQ(base->errorDescription(), String("Failed to open setup."));
    job->Release();
    failing->Release();
    EXPECT_TRUE(failingDestroyed);
}

TEST(ComClassFactory, AnswersUnknownAndClassFactoryOnly)
{
    auto* factory = new Factory;
    struct Case { const IID* iid; HRESULT result; } cases[] = {
        {&kelm::IID_IUnknown, kelm::S_OK},
        {&kelm::IID_IClassFactory, kelm::S_OK},
        {&kelm::IID_IDispatch, kelm::E_NOINTERFACE},
        {&JobId, kelm::E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        // Any non-null address will do; it shows that a refused query nulls the pointer.
        void* object = &cases;
        ASSERT_EQ(factory->QueryInterface(*c.iid, &object), c.result);
        if (c.result == kelm::S_OK) {
            EXPECT_EQ(object, static_cast<kelm::IClassFactory*>(factory));
            // The query raised the count to 2. Giving that reference back leaves 1, which keeps
            // the factory alive for the next case.
            EXPECT_EQ(factory->Release(), 1u);
        } else {
            EXPECT_EQ(object, nullptr);
        }
    }
    EXPECT_EQ(factory->QueryInterface(kelm::IID_IUnknown, nullptr), kelm::E_POINTER);
    // A result of 0 also shows that the refused queries, including the one with a null pointer,
    // took no reference.
    EXPECT_EQ(factory->Release(), 0u);
}

TEST(ComClassFactory, LockServerNeverGoesBelowZero)
{
    auto* factory = new Factory;
    EXPECT_EQ(factory->LockServer(false), kelm::E_FAIL);
    EXPECT_EQ(factory->lockCount(), 0);

    // After the refused unlock the next lock gives 1. Had the count slipped to -1, it would give
    // 0.
    struct Step { bool lock; HRESULT result; std::int32_t count; } steps[] = {
        {true, kelm::S_OK, 1}, {true, kelm::S_OK, 2}, {false, kelm::S_OK, 1},
        {false, kelm::S_OK, 0}, {false, kelm::E_FAIL, 0}, {true, kelm::S_OK, 1},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(factory->LockServer(s.lock), s.result);
        EXPECT_EQ(factory->lockCount(), s.count);
    }
    factory->Release();
}

// Unlocks racing at a small count: exactly as many succeed as there were locks.
TEST(ComClassFactory, RacingUnlocksStopAtZero)
{
    auto* factory = new Factory;
    // Four threads make 4,000 attempts on 1,000 locks, so 3,000 must fail. If the test for zero
    // and the decrement were separate steps, two threads could both see 1 and both succeed.
    constexpr int Locks = 1000;
    constexpr int Threads = 4;
    for (int i = 0; i < Locks; ++i)
        factory->LockServer(true);

    std::atomic<int> succeeded{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < Locks; ++i) {
                if (factory->LockServer(false) == kelm::S_OK)
                    ++succeeded;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(succeeded.load(), Locks);
    EXPECT_EQ(factory->lockCount(), 0);
    factory->Release();
}
