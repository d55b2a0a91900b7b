// The class factory's one application object shared by every client, the class object's
// registration, and the end of the server at the application object's last release.
#include "support_serveddesigner.h"

#include "application/automationserver_application.h"
#include "application/automationserver_factory.h"

#include "contract/automation_contract.h"

#include <gtest/gtest.h>

#include <string>

using automation::ComApplicationFactory;
using automationserver_test::Script;
using automationserver_test::ServedDesigner;

namespace {

using ClassObject = ServedDesigner;

TEST_F(ClassObject, TwoClientsShareTheOneApplicationObject)
{
    Script second;
    ASSERT_TRUE(second.connect(automation::classObjectSocketPath().toUtf8()));
    const std::uint64_t first = m_script.createApplication();
    ASSERT_NE(first, 0u);
    automation::ComApplication* const made = ComApplicationFactory::instance().application();
    ASSERT_NE(made, nullptr);
    const std::uint64_t other = second.createApplication();
    ASSERT_NE(other, 0u);
    EXPECT_EQ(ComApplicationFactory::instance().application(), made);
    // Each client's release counts down the same object: the first leaves the second's.
    const automation::testing::Answer released = m_script.release(first);
    EXPECT_EQ(released.hr, kelm::S_OK);
    EXPECT_EQ(released.count.value_or(-1), 1);
    EXPECT_EQ(m_server.ends, 0);
    EXPECT_EQ(Script::text(second.get(other, "Version")), "KELM Screen Mill 2.4.2.522");
    second.close();
}

TEST_F(ClassObject, TheLastReleaseEndsTheServerUnlessTheDesignerHoldsItsOwn)
{
    // Started by a user: the designer holds one object of its own.
    void* own = nullptr;
    ASSERT_EQ(ComApplicationFactory::instance().CreateInstance(nullptr, automation::IID_IMillApplication, &own),
              kelm::S_OK);
    const std::uint64_t client = m_script.createApplication();
    ASSERT_NE(client, 0u);
    EXPECT_EQ(m_script.release(client).count.value_or(-1), 1);
    EXPECT_EQ(m_server.ends, 0);
    EXPECT_TRUE(automation::classRegistration().registered);

    // Started by automation: the client's release is the last.
    static_cast<automation::IMillApplication*>(own)->Release();
    EXPECT_EQ(m_server.ends, 1);
    EXPECT_EQ(ComApplicationFactory::instance().application(), nullptr);
    EXPECT_FALSE(automation::classRegistration().registered);
    EXPECT_TRUE(logged("Quitting application"));
    EXPECT_TRUE(logged("Revoked COM class object"));
}

TEST_F(ClassObject, AClientsLastReleaseEndsTheServer)
{
    const std::uint64_t client = m_script.createApplication();
    ASSERT_NE(client, 0u);
    // The server stops while it answers: the script may see its connection end instead.
    m_script.release(client);
    EXPECT_EQ(m_server.ends, 1);
    EXPECT_EQ(ComApplicationFactory::instance().application(), nullptr);
    EXPECT_FALSE(automation::classRegistration().registered);
    EXPECT_EQ(automation::classObjectSocketPath(), kelm::String());
    // Revoking again does nothing.
    automation::revokeClassObject();
    EXPECT_EQ(m_server.ends, 1);
}

TEST_F(ClassObject, ARequestForAnInterfaceTheObjectLacksEndsTheServer)
{
    ComApplicationFactory& factory = ComApplicationFactory::instance();
    ASSERT_EQ(factory.application(), nullptr);
    void* object = &object;
    EXPECT_EQ(factory.CreateInstance(nullptr, automation::IID_IMillCANPorts, &object), kelm::E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory.application(), nullptr);
    EXPECT_EQ(m_server.ends, 1);
    EXPECT_FALSE(automation::classRegistration().registered);
}

TEST_F(ClassObject, ASecondRegistrationFailsWhileAnotherServerAnswers)
{
    // The running registration serves the socket: registering again changes nothing.
    const automation::ComClassRegistration before = automation::classRegistration();
    automation::registerClassObject();
    EXPECT_EQ(automation::classRegistration().cookie, before.cookie);
    EXPECT_TRUE(automation::classRegistration().registered);
}

// A designer started for a script waits for its first client: none within the wait ends it
// as a last release does; one that came (the fixture's script) keeps it.
TEST_F(ClassObject, ADesignerThatNoClientReachesEndsAfterTheWait)
{
    {
        const automation::FirstClientWatch watch(std::chrono::milliseconds(50));
        Script late;
        ASSERT_TRUE(late.connect(automation::classObjectSocketPath().toUtf8()));
        testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(300));
        late.close();
    }
    EXPECT_EQ(m_server.ends, 0);
    EXPECT_TRUE(automation::classRegistration().registered);

    const automation::FirstClientWatch watch(std::chrono::milliseconds(50));
    EXPECT_TRUE(testsupport::runEventLoopUntil([this] { return m_server.ends > 0; }));
    EXPECT_EQ(m_server.ends, 1);
    EXPECT_FALSE(automation::classRegistration().registered);
    EXPECT_TRUE(logged("No automation client connected within 50 ms: ending"));
}

TEST(ApplicationFactory, AggregationLockingAndInterfaces)
{
    ComApplicationFactory fresh;
    EXPECT_EQ(fresh.LockServer(false), kelm::E_FAIL);
    EXPECT_EQ(fresh.LockServer(true), kelm::S_OK);
    EXPECT_EQ(fresh.LockServer(false), kelm::S_OK);
    EXPECT_EQ(fresh.LockServer(false), kelm::E_FAIL);
    EXPECT_EQ(fresh.lockCount(), 0);

    void* object = &object;
    EXPECT_EQ(fresh.CreateInstance(reinterpret_cast<kelm::IUnknown*>(&fresh), kelm::IID_IDispatch, &object),
              kelm::CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(fresh.application(), nullptr);

    for (const kelm::IID& iid : {kelm::IID_IUnknown, kelm::IID_IClassFactory}) {
        void* factory = nullptr;
        EXPECT_EQ(fresh.QueryInterface(iid, &factory), kelm::S_OK);
        EXPECT_EQ(factory, static_cast<kelm::IClassFactory*>(&fresh));
        fresh.Release();
    }
    void* none = &none;
    EXPECT_EQ(fresh.QueryInterface(kelm::IID_IDispatch, &none), kelm::E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

} // namespace
