#include "contract/automation_contract.h"

#include <gtest/gtest.h>

#include <set>

using automation::typeLibrary;
using kelm::DISPID;
using kelm::HRESULT;
using kelm::MemberKind;

namespace {

const kelm::TypeInfo& interfaceNamed(const char* name)
{
    for (const kelm::TypeInfo& info : typeLibrary()->interfaces) {
        if (info.name == name)
            return info;
    }
    throw std::runtime_error(name);
}

DISPID idOf(const char* interfaceName, const wchar_t* name)
{
    const wchar_t* names[] = {name};
    DISPID id = 0;
    const HRESULT hr = interfaceNamed(interfaceName).idsOfNames(names, 1, &id);
    return kelm::SUCCEEDED(hr) ? id : kelm::DISPID_UNKNOWN;
}

} // namespace

TEST(AutomationContract, LibraryAndInterfaces)
{
    const auto library = typeLibrary();
    EXPECT_EQ(library->name, kelm::String("KelmScreenMill"));
    EXPECT_EQ(library->id, kelm::ApplicationTypeLibraryId);
    EXPECT_EQ(library->majorVersion, 1);
    EXPECT_EQ(library->minorVersion, 0);
    EXPECT_EQ(library->lcid, 0u);

    struct Row
    {
        const char* name;
        const kelm::IID* iid;
        std::size_t members;
    };
    const Row rows[] = {
        {"IMillJob", &automation::IID_IMillJob, 7},
        {"IMillOptionsMap", &automation::IID_IMillOptionsMap, 2},
        {"IMillDeviceList", &automation::IID_IMillDeviceList, 8},
        {"IMillDevice", &automation::IID_IMillDevice, 9},
        {"IMillCANPorts", &automation::IID_IMillCANPorts, 8},
        {"IMillApplication", &automation::IID_IMillApplication, 39},
    };
    ASSERT_EQ(library->interfaces.size(), std::size(rows));
    std::set<kelm::Uuid> identifiers{kelm::ApplicationTypeLibraryId, kelm::ApplicationClassId};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const kelm::TypeInfo& info = library->interfaces[i];
        EXPECT_EQ(info.name, kelm::String(rows[i].name));
        EXPECT_EQ(info.iid, *rows[i].iid);
        EXPECT_EQ(info.members.size(), rows[i].members);
        EXPECT_TRUE(info.dual);
        EXPECT_TRUE(info.oleAutomation);
        identifiers.insert(info.iid);
        for (const kelm::TypeMember& member : info.members) {
            SCOPED_TRACE(member.name.ToStdString());
            EXPECT_TRUE(member.call) << "no call";
            // A setter takes one unnamed value and returns nothing.
            if (member.kind == MemberKind::PropertyPut) {
                ASSERT_EQ(member.params.size(), 1u);
                EXPECT_TRUE(member.params[0].name.empty());
                EXPECT_EQ(member.params[0].direction, kelm::ParamDirection::In);
            }
            if (member.kind == MemberKind::PropertyGet) {
                ASSERT_EQ(member.params.size(), 1u);
                EXPECT_EQ(member.params[0].direction, kelm::ParamDirection::OutRetval);
            }
        }
    }
    // Eight different fixed identifiers: the library, the class and the six interfaces.
    EXPECT_EQ(identifiers.size(), 8u);

    ASSERT_EQ(library->coclasses.size(), 1u);
    const kelm::CoClassInfo& application = library->coclasses[0];
    EXPECT_EQ(application.name, kelm::String("Application"));
    EXPECT_EQ(application.clsid, kelm::ApplicationClassId);
    EXPECT_EQ(application.defaultInterface, automation::IID_IMillApplication);
    EXPECT_TRUE(application.appObject && application.creatable && application.predeclared);
}

TEST(AutomationContract, NamesAndIds)
{
    struct Case
    {
        const char* interfaceName;
        const wchar_t* name;
        DISPID id;
    };
    const Case cases[] = {
        {"IMillJob", L"Wait", 7},
        {"IMillJob", L"cancel", 1},
        {"IMillApplication", L"Click", 42},
        {"IMillApplication", L"BindSimuatorCANPort", 32},
        {"IMillApplication", L"BindSimulatorCANPort", kelm::DISPID_UNKNOWN},
        {"IMillApplication", L"SimulatorRunning", 33},
        {"IMillApplication", L"Keyboard", 30},
        {"IMillDevice", L"NAME", 1},
        {"IMillDevice", L"EraseLog", 9},
        {"IMillCANPorts", L"IncludePCAN_ISA", 5},
        {"IMillCANPorts", L"IncludeKvaserVirtual", 6},
        {"IMillOptionsMap", L"getproperty", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interfaceName);
        EXPECT_EQ(idOf(c.interfaceName, c.name), c.id);
    }

    const kelm::TypeInfo& application = interfaceNamed("IMillApplication");
    EXPECT_FALSE(application.hasId(25));
    EXPECT_EQ(application.findMember(25, kelm::DISPATCH_METHOD), nullptr);
    const kelm::TypeInfo& ports = interfaceNamed("IMillCANPorts");
    const auto* get = ports.findMember(5, kelm::DISPATCH_PROPERTYGET);
    const auto* put = ports.findMember(5, kelm::DISPATCH_PROPERTYPUT);
    ASSERT_NE(get, nullptr);
    ASSERT_NE(put, nullptr);
    EXPECT_EQ(get->kind, MemberKind::PropertyGet);
    EXPECT_EQ(put->kind, MemberKind::PropertyPut);
    EXPECT_EQ(put->params[0].vt, kelm::VT_I4);

    // Parameter names resolve to their positions; a required options argument stays required.
    const wchar_t* names[] = {L"BindSimuatorCANPort", L"OPTIONS", L"index"};
    DISPID ids[3] = {};
    ASSERT_EQ(application.idsOfNames(names, 3, ids), kelm::S_OK);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 0);
    const auto* bind = application.findMember(32, kelm::DISPATCH_METHOD);
    ASSERT_NE(bind, nullptr);
    EXPECT_EQ(bind->requiredCount(), 3u);
    const auto* upload = interfaceNamed("IMillDevice").findMember(7, kelm::DISPATCH_METHOD);
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->requiredCount(), 1u);
    EXPECT_EQ(upload->inCount(), 2u);
    EXPECT_EQ(upload->help, kelm::String("Uploads a new setup to the device."));
}
