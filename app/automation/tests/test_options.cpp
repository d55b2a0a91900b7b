#include "frame/automation_callframe.h"
#include "options/automation_fileoptions.h"
#include "options/automation_optionsmap.h"

#include "system/kelm_registry.h"
#include "system/kelm_registrystore.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using automation::ComOptionsMap;
using automation::currentFileOptions;
using kelm::BSTR;
using kelm::DISPID;
using kelm::HRESULT;
using kelm::VARIANT;

namespace {

// The contract's library registered for a program in a private registry store.
class AutomationOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kelm::RegistryStore::reset((m_folder / "registry.db").string());
        kelm::resetTypeLibraryBindings();
        const kelm::ComModule module = kelm::ComModule::file("/opt/sm/ScreenMill");
        ASSERT_TRUE(automation::bindContract(module));
        ASSERT_EQ(kelm::ComRegisterServer(module, "Options test", "Kelm.Options", "Kelm.Options.1"), kelm::S_OK);
    }

    void TearDown() override
    {
        kelm::RegistryStore::reset();
        kelm::resetTypeLibraryBindings();
    }

    // A new map with the settings, held by the VARIANT a script would pass.
    static VARIANT optionsWith(std::initializer_list<std::pair<const char16_t*, VARIANT>> settings)
    {
        auto* map = new ComOptionsMap;
        for (const auto& [name, value] : settings)
            EXPECT_EQ(map->SetProperty(BSTR(name), value), kelm::S_OK);
        VARIANT options = VARIANT::fromDispatch(map);
        map->Release();
        return options;
    }

    static DISPID idOf(ComOptionsMap& map, const wchar_t* name, HRESULT expected = kelm::S_OK)
    {
        const wchar_t* names[] = {name};
        DISPID id = 0;
        EXPECT_EQ(map.GetIDsOfNames(kelm::IID_NULL, names, 1, 0, &id), expected);
        return id;
    }

    testsupport::TempDir m_folder;
};

} // namespace

TEST_F(AutomationOptionsTest, MapNamesAndIds)
{
    auto* map = new ComOptionsMap;
    ASSERT_EQ(map->SetProperty(BSTR(u"deferred"), VARIANT::fromBool(true)), kelm::S_OK);
    EXPECT_EQ(idOf(*map, L"deferred"), static_cast<DISPID>(0x80000000u));
    EXPECT_EQ(idOf(*map, L"DEFERRED", kelm::DISP_E_UNKNOWNNAME), kelm::DISPID_UNKNOWN);
    EXPECT_EQ(idOf(*map, L"getproperty"), 1);
    EXPECT_EQ(idOf(*map, L"SETPROPERTY"), 2);
    ASSERT_EQ(map->SetProperty(BSTR(u"Deferred"), VARIANT::fromI4(3)), kelm::S_OK);
    EXPECT_EQ(idOf(*map, L"Deferred"), static_cast<DISPID>(0x80000001u));
    // Setting a known name again keeps its id.
    ASSERT_EQ(map->SetProperty(BSTR(u"deferred"), VARIANT::fromBool(false)), kelm::S_OK);
    EXPECT_EQ(idOf(*map, L"deferred"), static_cast<DISPID>(0x80000000u));

    // The first miss stops the call; later names are left alone.
    const wchar_t* names[] = {L"deferred", L"missing", L"Deferred"};
    DISPID ids[3] = {5, 5, 5};
    EXPECT_EQ(map->GetIDsOfNames(kelm::IID_NULL, names, 3, 0, ids), kelm::DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], static_cast<DISPID>(0x80000000u));
    EXPECT_EQ(ids[1], kelm::DISPID_UNKNOWN);
    EXPECT_EQ(ids[2], 5);
    EXPECT_EQ(map->GetIDsOfNames(automation::IID_IMillOptionsMap, names, 1, 0, ids), kelm::DISP_E_UNKNOWNINTERFACE);

    VARIANT value;
    EXPECT_EQ(map->GetProperty(BSTR(u"missing"), &value), kelm::DISP_E_MEMBERNOTFOUND);
    ASSERT_EQ(map->GetProperty(BSTR(u"Deferred"), &value), kelm::S_OK);
    EXPECT_EQ(value.lVal, 3);

    void* object = nullptr;
    EXPECT_EQ(map->QueryInterface(automation::IID_IMillJob, &object), kelm::E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(map->QueryInterface(kelm::IID_IDispatch, &object), kelm::S_OK);
    EXPECT_EQ(object, static_cast<automation::IMillOptionsMap*>(map));
    EXPECT_EQ(map->Release(), 1u);
    EXPECT_EQ(map->Release(), 0u);
}

TEST_F(AutomationOptionsTest, MapInvoke)
{
    auto* map = new ComOptionsMap;
    ASSERT_EQ(map->SetProperty(BSTR(u"count"), VARIANT::fromI4(1)), kelm::S_OK);
    const DISPID count = static_cast<DISPID>(0x80000000u);
    struct Case
    {
        const char* label;
        DISPID id;
        std::uint16_t flags;
        std::vector<VARIANT> args;
        std::vector<DISPID> named;
        HRESULT result;
    };
    const Case cases[] = {
        {"put without the named id", count, kelm::DISPATCH_PROPERTYPUT, {VARIANT::fromI4(2)}, {},
         kelm::DISP_E_PARAMNOTOPTIONAL},
        {"put with two values", count, kelm::DISPATCH_PROPERTYPUT, {VARIANT::fromI4(2), VARIANT::fromI4(3)},
         {kelm::DISPID_PROPERTYPUT}, kelm::DISP_E_PARAMNOTOPTIONAL},
        {"get with an argument", count, kelm::DISPATCH_PROPERTYGET, {VARIANT::fromI4(2)}, {}, kelm::E_INVALIDARG},
        {"no such entry", static_cast<DISPID>(0x80000001u), kelm::DISPATCH_PROPERTYGET, {}, {},
         kelm::DISP_E_MEMBERNOTFOUND},
        {"called as a method", count, kelm::DISPATCH_METHOD, {}, {}, kelm::DISP_E_MEMBERNOTFOUND},
        {"put", count, kelm::DISPATCH_PROPERTYPUT, {VARIANT::fromString("seven")}, {kelm::DISPID_PROPERTYPUT},
         kelm::S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        kelm::DispParams params{c.args, c.named};
        VARIANT result;
        EXPECT_EQ(map->Invoke(c.id, kelm::IID_NULL, 0, c.flags, &params, &result, nullptr, nullptr), c.result);
    }
    VARIANT value;
    kelm::DispParams none;
    ASSERT_EQ(map->Invoke(count, kelm::IID_NULL, 0, kelm::DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr),
              kelm::S_OK);
    EXPECT_EQ(value.bstrVal.units(), u"seven");

    // The interface's own members answer through the type library.
    kelm::DispParams get;
    get.args = {VARIANT::fromString("count")};
    ASSERT_EQ(map->Invoke(1, kelm::IID_NULL, 0, kelm::DISPATCH_METHOD, &get, &value, nullptr, nullptr), kelm::S_OK);
    EXPECT_EQ(value.bstrVal.units(), u"seven");
    kelm::DispParams getMissing;
    getMissing.args = {VARIANT::fromString("other")};
    kelm::ExcepInfo exception;
    EXPECT_EQ(map->Invoke(1, kelm::IID_NULL, 0, kelm::DISPATCH_METHOD, &getMissing, &value, &exception, nullptr),
              kelm::DISP_E_EXCEPTION);
    EXPECT_EQ(exception.scode, kelm::DISP_E_MEMBERNOTFOUND);
    EXPECT_TRUE(exception.description.isNull());
    map->Release();
}

TEST_F(AutomationOptionsTest, ReadFileOptionsTable)
{
    auto* holder = new ComOptionsMap;
    const VARIANT unknownValue = VARIANT::fromUnknown(holder);
    struct Case
    {
        const char* label;
        VARIANT options;
        automation::FileOptions expected;
    };
    const Case cases[] = {
        {"missing argument", VARIANT::fromError(kelm::DISP_E_PARAMNOTFOUND), 6},
        {"empty", VARIANT(), 6},
        {"number", VARIANT::fromI4(7), 6},
        {"text", VARIANT::fromString("allowFileOverwrite"), 6},
        {"empty map", optionsWith({}), 6},
        {"allow", optionsWith({{u"allowFileOverwrite", VARIANT::fromBool(true)}}), 7},
        {"keep modified", optionsWith({{u"discardModifiedFiles", VARIANT::fromBool(false)}}), 2},
        {"recent, not silent",
         optionsWith({{u"updateRecentFiles", VARIANT::fromBool(true)}, {u"silentFileOverwrite", VARIANT::fromBool(false)}}),
         20},
        {"every bit", optionsWith({{u"allowFileOverwrite", VARIANT::fromI4(1)}, {u"promptSaveModified", VARIANT::fromString("True")},
                                   {u"updateRecentFiles", VARIANT::fromR8(2.0)}}),
         31},
        {"an object value is no setting", optionsWith({{u"allowFileOverwrite", unknownValue}}), 6},
        {"a text that is no truth value", optionsWith({{u"silentFileOverwrite", VARIANT::fromString("maybe")}}), 6},
        {"key case matters", optionsWith({{u"AllowFileOverwrite", VARIANT::fromBool(true)}}), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(automation::readFileOptions(c.options), c.expected);
    }
    EXPECT_EQ(automation::allowFileOverwrite, 1u);
    EXPECT_EQ(automation::silentFileOverwrite, 2u);
    holder->Release();
}

namespace {

// A member that runs in a frame with its options and calls a nested member without any.
automation::FileOptions outerSeen = 0;
automation::FileOptions innerSeen = 0;

void innerMember()
{
    automation::AutomationFileCallScope frame{VARIANT()};
    innerSeen = currentFileOptions();
    kelm::gui::wx::msgbox::setLastErrorText("inner failure");
}

void outerMember(const VARIANT& options, bool fail)
{
    automation::AutomationFileCallScope frame(options);
    outerSeen = currentFileOptions();
    EXPECT_EQ(kelm::gui::wx::msgbox::messageBoxSuppression(), 1);
    innerMember();
    EXPECT_EQ(currentFileOptions(), outerSeen);
    EXPECT_EQ(kelm::gui::wx::msgbox::messageBoxSuppression(), 1);
    if (fail)
        throw std::runtime_error("member failed");
}

} // namespace

TEST_F(AutomationOptionsTest, FrameSetsAndRestoresFileOptions)
{
    ASSERT_EQ(currentFileOptions(), automation::interactiveFileOptions);
    const VARIANT options = optionsWith({{u"allowFileOverwrite", VARIANT::fromBool(true)}});
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "throws" : "returns");
        kelm::gui::wx::msgbox::setLastErrorText("from before");
        outerSeen = innerSeen = 0;
        if (fail)
            EXPECT_THROW(outerMember(options, true), std::runtime_error);
        else
            outerMember(options, false);
        EXPECT_EQ(outerSeen, 7u);
        EXPECT_EQ(innerSeen, 6u);
        EXPECT_EQ(currentFileOptions(), 25u);
        EXPECT_EQ(kelm::gui::wx::msgbox::messageBoxSuppression(), 0);
        // The outer frame emptied the old text; the nested one kept what was written inside.
        EXPECT_EQ(automation::automationErrorText(), kelm::String("inner failure"));
    }
}

namespace {

// A device whose uploads record what they were given and hand out no job.
class StubDevice : public kelm::ComDispatchObject<automation::IMillDevice>
{
public:
    HRESULT QueryInterface(const kelm::IID&, void** object) override
    {
        *object = nullptr;
        return kelm::E_NOINTERFACE;
    }
    HRESULT get_name(BSTR* value) override
    {
        *value = BSTR(u"stub");
        return kelm::S_OK;
    }
    HRESULT get_SerialNumber(BSTR*) override { return kelm::E_NOTIMPL; }
    HRESULT get_Description(BSTR*) override { return kelm::E_NOTIMPL; }
    HRESULT get_UsbVid(int* value) override
    {
        *value = 0x1234;
        return kelm::S_OK;
    }
    HRESULT get_UsbPid(int*) override { return kelm::E_NOTIMPL; }
    HRESULT DownloadSetup(const BSTR&, const VARIANT&, automation::IMillJob**) override { return kelm::E_NOTIMPL; }
    HRESULT UploadSetup(const BSTR& filename, const VARIANT& options, automation::IMillJob** job) override
    {
        file = filename;
        optionsType = options.vt;
        *job = nullptr;
        return kelm::S_OK;
    }
    HRESULT UploadFirmware(const BSTR&, const VARIANT&, automation::IMillJob**) override { return kelm::E_FAIL; }
    HRESULT EraseLog(const VARIANT&, automation::IMillJob**) override { return kelm::E_NOTIMPL; }

    BSTR file;
    kelm::VARTYPE optionsType = 0;
};

} // namespace

TEST_F(AutomationOptionsTest, ContractCallsReachTheOperations)
{
    auto* device = new StubDevice;
    const wchar_t* names[] = {L"uploadsetup"};
    DISPID id = 0;
    ASSERT_EQ(device->GetIDsOfNames(kelm::IID_NULL, names, 1, 0x409, &id), kelm::S_OK);
    EXPECT_EQ(id, 7);

    kelm::DispParams params;
    params.args = {VARIANT::fromString("a.setup")};
    VARIANT result = VARIANT::fromI4(1);
    ASSERT_EQ(device->Invoke(id, kelm::IID_NULL, 0, kelm::DISPATCH_METHOD, &params, &result, nullptr, nullptr),
              kelm::S_OK);
    EXPECT_EQ(device->file.units(), u"a.setup");
    EXPECT_EQ(device->optionsType, kelm::VT_ERROR);
    EXPECT_EQ(result.vt, kelm::VT_DISPATCH);
    EXPECT_EQ(result.pdispVal, nullptr);

    VARIANT vid;
    kelm::DispParams none;
    ASSERT_EQ(device->Invoke(4, kelm::IID_NULL, 0, kelm::DISPATCH_PROPERTYGET, &none, &vid, nullptr, nullptr),
              kelm::S_OK);
    EXPECT_EQ(vid.vt, kelm::VT_INT);
    EXPECT_EQ(vid.lVal, 0x1234);
    VARIANT name;
    ASSERT_EQ(device->Invoke(1, kelm::IID_NULL, 0, kelm::DISPATCH_METHOD | kelm::DISPATCH_PROPERTYGET, &none, &name,
                             nullptr, nullptr),
              kelm::S_OK);
    EXPECT_EQ(name.bstrVal.units(), u"stub");

    kelm::ExcepInfo exception;
    ASSERT_EQ(device->Invoke(8, kelm::IID_NULL, 0, kelm::DISPATCH_METHOD, &params, &result, &exception, nullptr),
              kelm::DISP_E_EXCEPTION);
    EXPECT_EQ(exception.scode, kelm::E_FAIL);
    EXPECT_TRUE(exception.description.isNull());
    // EraseLog takes only its optional options.
    EXPECT_EQ(device->Invoke(9, kelm::IID_NULL, 0, kelm::DISPATCH_METHOD, &params, &result, nullptr, nullptr),
              kelm::DISP_E_EXCEPTION);
    device->Release();
}
