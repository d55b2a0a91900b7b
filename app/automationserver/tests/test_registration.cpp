// The registry entries of the "regserver" and "unregister" switches in a private registry
// store, with their progress lines, and the texts of the codes they report.
#include "registration/automationserver_registration.h"

#include "support_registrytree.h"

#include "contract/automation_contract.h"

#include "system/kelm_comregistration.h"
#include "system/kelm_registry.h"
#include "system/kelm_registrystore.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using automation::registerComServer;
using automation::unregisterComServer;
using automationserver_test::classesTree;
using testing::Contains;
using testing::IsEmpty;

namespace {

// The identifiers are written out here instead of being taken from the contract, so a contract
// that changes either one makes the key comparisons below fail.
const std::string Clsid = "{4cf7ee02-7183-4df2-b0d9-751aee62fc25}";
const std::string Libid = "{e86ab722-6c65-4174-82c9-9d1c462ccba1}";
const std::string Description = "KELM Screen Mill Application object";
// This path goes into the module and is expected back unchanged as the value of both LocalServer32
// and win32.
const std::string ProgramPath = "/opt/kelm/bin/ScreenMill";

class RegistrationTest : public testing::Test
{
protected:
    // The store moves to its own database file before anything is bound or registered, and
    // bindings left by an earlier test are dropped before the contract is bound to m_module. The
    // check is an EXPECT because a fatal ASSERT returns, which a constructor does not allow.
    RegistrationTest()
    {
        kelm::RegistryStore::reset((m_dir.path() / "registry.db").string());
        kelm::resetTypeLibraryBindings();
        EXPECT_TRUE(automation::bindContract(m_module));
    }
    // This body runs while m_dir still exists, so the store lets go of registry.db before the
    // directory object is destroyed.
    ~RegistrationTest() override
    {
        kelm::RegistryStore::reset();
        kelm::resetTypeLibraryBindings();
    }

    struct Run
    {
        kelm::HRESULT hr;
        std::string out;
        std::string err;
    };

    // Each call gets fresh streams, so the text of a second run never contains that of the first.
    Run registerServer()
    {
        std::ostringstream out, err;
        const kelm::HRESULT hr = registerComServer(out, err, m_module);
        return {hr, out.str(), err.str()};
    }
    Run unregisterServer()
    {
        std::ostringstream out, err;
        const kelm::HRESULT hr = unregisterComServer(out, err, m_module);
        return {hr, out.str(), err.str()};
    }

    testsupport::TempDir m_dir;
    // Binding, registering and unregistering must all use this one module.
    const kelm::ComModule m_module = kelm::ComModule::file(kelm::String::fromUtf8(ProgramPath));
};

TEST_F(RegistrationTest, UnregisteringWhatWasNeverRegisteredFailsAtTheTypeLibrary)
{
    // With an empty store the server step still reports success, since missing keys are no error
    // to it. The code returned is that of the type library step, and its message goes to the error
    // stream.
    const Run run = unregisterServer();
    EXPECT_EQ(run.hr, kelm::TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(run.out, "Unregistering COM server...\nComUnregisterServer succeeded\n");
    EXPECT_EQ(run.err, "ComUnRegisterTypeLib failed!\n");
    EXPECT_THAT(classesTree(), IsEmpty());
}

TEST_F(RegistrationTest, RegisteringWritesTheServerKeysAndTheTypeLibrary)
{
    const Run run = registerServer();
    EXPECT_EQ(run.hr, kelm::S_OK);
    // The removal of an earlier registration runs first and is reported as well.
    EXPECT_EQ(run.out, "Unregistering COM server...\nComUnregisterServer succeeded\nRegistering COM server...\n"
                       "ComRegisterServer succeeded\nComRegisterTypeLib succeeded\n");
    // The error line comes from the removal that runs first. Its failure does not reach the
    // result, which is S_OK above.
    EXPECT_EQ(run.err, "ComUnRegisterTypeLib failed!\n");

    const std::vector<std::string> tree = classesTree();
    // Each line is a key path, " = " and the key's default value, so a key with an empty value
    // ends in the blank after the sign. Contains lets further keys exist without failing the test.
    for (const std::string& line : std::vector<std::string>{
             "CLSID\\" + Clsid + " = " + Description,
             "CLSID\\" + Clsid + "\\LocalServer32 = " + ProgramPath,
             "CLSID\\" + Clsid + "\\ProgID = KelmScreenMill.Application.1",
             "CLSID\\" + Clsid + "\\VersionIndependentProgID = KelmScreenMill.Application",
             "CLSID\\" + Clsid + "\\TypeLib = " + Libid,
             "KelmScreenMill.Application = " + Description,
             "KelmScreenMill.Application\\CLSID = " + Clsid,
             "KelmScreenMill.Application\\CurVer = KelmScreenMill.Application.1",
             "KelmScreenMill.Application.1 = " + Description,
             "KelmScreenMill.Application.1\\CLSID = " + Clsid,
             "TypeLib\\" + Libid + " = ",
             "TypeLib\\" + Libid + "\\1.0 = " + Description,
             "TypeLib\\" + Libid + "\\1.0\\0 = ",
             "TypeLib\\" + Libid + "\\1.0\\0\\win32 = " + ProgramPath,
         })
        EXPECT_THAT(tree, Contains(line));
    // A program is a local server, never one loaded into its client.
    for (const std::string& line : tree)
        EXPECT_EQ(line.find("InProcServer32"), std::string::npos) << line;
}

TEST_F(RegistrationTest, RegisteringTwiceLeavesTheSameKeysAndUnregisteringRemovesThem)
{
    ASSERT_EQ(registerServer().hr, kelm::S_OK);
    const std::vector<std::string> first = classesTree();
    // The second run finds a complete registration, removes it and writes it again. Comparing
    // whole trees catches a key that is left over as well as one that is lost.
    const Run again = registerServer();
    EXPECT_EQ(again.hr, kelm::S_OK);
    EXPECT_EQ(classesTree(), first);

    // The server's keys take the library's with them, so the library's own removal finds
    // nothing left and reports it: an unregistration never succeeds as a whole.
    const Run removed = unregisterServer();
    EXPECT_EQ(removed.hr, kelm::TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(removed.out, "Unregistering COM server...\nComUnregisterServer succeeded\n");
    EXPECT_EQ(removed.err, "ComUnRegisterTypeLib failed!\n");
    // The shared parents stay, empty.
    EXPECT_THAT(classesTree(), testing::ElementsAre("CLSID = (none)", "TypeLib = (none)"));
}

TEST_F(RegistrationTest, AStoreThatRefusesWritesFailsWithTheAccessDeniedText)
{
    ASSERT_EQ(registerServer().hr, kelm::S_OK);
    unregisterServer();
    // The same file is opened again, now with the flag that makes the store refuse writes. The
    // flag comes last because the registration and removal above have to write.
    kelm::RegistryStore::reset((m_dir.path() / "registry.db").string(), true);
    const Run run = registerServer();
    EXPECT_EQ(run.hr, kelm::E_ACCESSDENIED);
    // Only the end is compared, because the removal that runs first may put its own line before
    // it. The system text follows the exclamation mark without a blank.
    EXPECT_THAT(run.err, testing::EndsWith("ComRegisterServer failed!Access is denied.\n"));
    EXPECT_EQ(run.out.find("ComRegisterServer succeeded"), std::string::npos);
}

TEST(HresultText, KnownCodesTheirTextsTheRestTheGenericForms)
{
    // The number of an IDispatch error is the code less 0x80040200: 0x80040201 gives 1 and
    // 0x8004FFFF gives 65535 - 512 = 65023. The base itself would be number 0 and takes the
    // generic form, as does 0x80050000 just past the range. The generic form prints hex digits
    // without padding, hence 0x1.
    struct Case
    {
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {0x80070005u, "Access is denied."},
        {0x8002801Du, "Library not registered."},
        {0x80040201u, "IDispatch error #1"},
        {0x8004FFFFu, "IDispatch error #65023"},
        {0x80040200u, "Unknown error 0x80040200"},
        {0x80050000u, "Unknown error 0x80050000"},
        {0x00000001u, "Unknown error 0x1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(automation::hresultText(kelm::hresult(c.code)), c.text) << std::hex << c.code;
}

} // namespace
