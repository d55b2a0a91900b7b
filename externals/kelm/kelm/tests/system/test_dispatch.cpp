#include "system/kelm_dispatch.h"

#include "system/kelm_registry.h"
#include "system/kelm_registrystore.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using kelm::BSTR;
using kelm::DISPID;
using kelm::DispParams;
using kelm::ExcepInfo;
using kelm::HRESULT;
using kelm::IID;
using kelm::MemberKind;
using kelm::ParamDirection;
using kelm::String;
using kelm::TypeParam;
using kelm::VARIANT;

namespace {

const IID ToolId{"0b7d3e52-1f64-4a8c-9d20-5e6f7a8b9c01"};

struct ITool : kelm::IDispatch
{
    static const IID& iid() { return ToolId; }
    virtual HRESULT Add(int a, int b, long* sum) = 0;
    virtual HRESULT get_Label(BSTR* label) = 0;
    virtual HRESULT put_Label(const BSTR& label) = 0;
    virtual HRESULT Fail() = 0;
    virtual HRESULT Upload(const BSTR& file, const VARIANT& options, long* kind) = 0;

protected:
    ~ITool() = default;
};

class Tool : public kelm::ComDispatchObject<ITool>
{
public:
    explicit Tool(bool& destroyed) : m_destroyed(destroyed) {}

    HRESULT QueryInterface(const IID&, void** object) override
    {
        *object = nullptr;
        return kelm::E_NOINTERFACE;
    }
    HRESULT Add(int a, int b, long* sum) override
    {
        *sum = a + b;
        return kelm::S_OK;
    }
    HRESULT get_Label(BSTR* label) override
    {
        *label = m_label;
        return kelm::S_OK;
    }
    HRESULT put_Label(const BSTR& label) override
    {
        m_label = label;
        return kelm::S_OK;
    }
    HRESULT Fail() override { return kelm::E_ACCESSDENIED; }
    HRESULT Upload(const BSTR& file, const VARIANT& options, long* kind) override
    {
        m_file = file;
        *kind = options.vt;
        m_optionsCode = options.vt == kelm::VT_ERROR ? options.scode : kelm::S_OK;
        return kelm::S_OK;
    }
    String errorDescription() const override { return m_description; }

    String m_description;
    BSTR m_label;
    BSTR m_file;
    HRESULT m_optionsCode = kelm::S_OK;

private:
    ~Tool() override { m_destroyed = true; }
    bool& m_destroyed;
};

ITool& tool(kelm::IDispatch& object)
{
    return static_cast<ITool&>(object);
}

TypeParam in(kelm::VARTYPE vt, const char* name, bool optional = false)
{
    return TypeParam{ParamDirection::In, optional, vt, name};
}

TypeParam retval(kelm::VARTYPE vt)
{
    return TypeParam{ParamDirection::OutRetval, false, vt, "retval"};
}

kelm::TypeInfo toolInfo()
{
    kelm::TypeInfo info{ToolId, "ITool", {}};
    info.dual = true;
    info.members.push_back({"Add", 1, MemberKind::Method,
                            {in(kelm::VT_INT, "a"), in(kelm::VT_INT, "b"), retval(kelm::VT_I4)}, "Adds.",
                            [](kelm::IDispatch& o, std::vector<VARIANT>& args, VARIANT* result) {
                                long sum = 0;
                                const HRESULT hr = tool(o).Add(args[0].lVal, args[1].lVal, &sum);
                                *result = VARIANT::fromI4(static_cast<std::int32_t>(sum));
                                return hr;
                            }});
    info.members.push_back({"Label", 2, MemberKind::PropertyGet, {retval(kelm::VT_BSTR)}, "",
                            [](kelm::IDispatch& o, std::vector<VARIANT>&, VARIANT* result) {
                                BSTR label;
                                const HRESULT hr = tool(o).get_Label(&label);
                                result->vt = kelm::VT_BSTR;
                                result->bstrVal = label;
                                return hr;
                            }});
    info.members.push_back({"Label", 2, MemberKind::PropertyPut, {in(kelm::VT_BSTR, "")}, "",
                            [](kelm::IDispatch& o, std::vector<VARIANT>& args, VARIANT*) {
                                return tool(o).put_Label(args[0].bstrVal);
                            }});
    info.members.push_back({"Fail", 3, MemberKind::Method, {}, "",
                            [](kelm::IDispatch& o, std::vector<VARIANT>&, VARIANT*) { return tool(o).Fail(); }});
    info.members.push_back({"Upload", 5, MemberKind::Method,
                            {in(kelm::VT_BSTR, "file"), in(kelm::VT_VARIANT, "options", true), retval(kelm::VT_I4)},
                            "", [](kelm::IDispatch& o, std::vector<VARIANT>& args, VARIANT* result) {
                                long kind = 0;
                                const HRESULT hr = tool(o).Upload(args[0].bstrVal, args[1], &kind);
                                *result = VARIANT::fromI4(static_cast<std::int32_t>(kind));
                                return hr;
                            }});
    return info;
}

class DispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kelm::RegistryStore::reset((m_folder / "registry.db").string());
        kelm::resetTypeLibraryBindings();
        auto library = std::make_shared<kelm::TypeLibrary>();
        library->id = kelm::ApplicationTypeLibraryId;
        library->interfaces.push_back(toolInfo());
        const kelm::ComModule module = kelm::ComModule::file("/opt/sm/ScreenMill");
        ASSERT_TRUE(kelm::bindTypeLibrary(module, library));
        ASSERT_EQ(kelm::ComRegisterServer(module, "Tool test", "Kelm.Tool", "Kelm.Tool.1"), kelm::S_OK);
        m_tool = new Tool(m_destroyed);
    }

    void TearDown() override
    {
        if (!m_destroyed)
            m_tool->Release();
        kelm::RegistryStore::reset();
        kelm::resetTypeLibraryBindings();
    }

    HRESULT invoke(DISPID id, std::uint16_t flags, DispParams params, VARIANT* result = nullptr,
                   ExcepInfo* exception = nullptr, unsigned* argumentError = nullptr)
    {
        return m_tool->Invoke(id, kelm::IID_NULL, 0, flags, &params, result, exception, argumentError);
    }

    testsupport::TempDir m_folder;
    bool m_destroyed = false;
    Tool* m_tool = nullptr;
};

// Arguments in call order; DispParams holds them last first.
DispParams positional(std::vector<VARIANT> args)
{
    DispParams params;
    params.args.assign(args.rbegin(), args.rend());
    return params;
}

} // namespace

TEST_F(DispatchTest, CountsReferencesAndDestroysAtZero)
{
    EXPECT_EQ(m_tool->AddRef(), 2u);
    EXPECT_EQ(m_tool->Release(), 1u);
    EXPECT_FALSE(m_destroyed);
    EXPECT_EQ(m_tool->Release(), 0u);
    EXPECT_TRUE(m_destroyed);
}

TEST_F(DispatchTest, MethodCoercesArgumentsAndReturnsItsValue)
{
    VARIANT result;
    ASSERT_EQ(invoke(1, kelm::DISPATCH_METHOD, positional({VARIANT::fromString("40"), VARIANT::fromR8(2.0)}), &result),
              kelm::S_OK);
    EXPECT_EQ(result.vt, kelm::VT_I4);
    EXPECT_EQ(result.lVal, 42);

    // A caller without a place for the value still gets the call made.
    EXPECT_EQ(invoke(1, kelm::DISPATCH_METHOD, positional({VARIANT::fromI4(1), VARIANT::fromI4(2)})), kelm::S_OK);

    // Named arguments go to their parameter positions, found by name without case.
    const wchar_t* names[] = {L"ADD", L"b", L"A"};
    DISPID ids[3] = {};
    ASSERT_EQ(m_tool->GetIDsOfNames(kelm::IID_NULL, names, 3, 0, ids), kelm::S_OK);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], 0);
    DispParams named;
    named.args = {VARIANT::fromI4(10), VARIANT::fromI4(3)};
    named.namedIds = {1, 0};
    VARIANT difference;
    ASSERT_EQ(invoke(1, kelm::DISPATCH_METHOD, named, &difference), kelm::S_OK);
    EXPECT_EQ(difference.lVal, 13);
}

TEST_F(DispatchTest, DispatcherRefusals)
{
    struct Case
    {
        const char* label;
        DISPID id;
        std::uint16_t flags;
        DispParams params;
        HRESULT result;
        unsigned argumentError;
    };
    DispParams putWithoutName = positional({VARIANT::fromString("x")});
    DispParams badName;
    badName.args = {VARIANT::fromI4(1), VARIANT::fromI4(2)};
    badName.namedIds = {7, 0};
    DispParams twiceNamed;
    twiceNamed.args = {VARIANT::fromI4(1), VARIANT::fromI4(2)};
    twiceNamed.namedIds = {0, 0};
    DispParams namedOnlyFirst;
    namedOnlyFirst.args = {VARIANT::fromI4(1)};
    namedOnlyFirst.namedIds = {0};
    const unsigned untouched = 99;
    const Case cases[] = {
        {"unknown id", 4, kelm::DISPATCH_METHOD, {}, kelm::DISP_E_MEMBERNOTFOUND, untouched},
        {"method called as put", 1, kelm::DISPATCH_PROPERTYPUT, positional({VARIANT::fromI4(1)}),
         kelm::DISP_E_MEMBERNOTFOUND, untouched},
        {"property read as put without value", 2, kelm::DISPATCH_PROPERTYPUT, {}, kelm::DISP_E_PARAMNOTOPTIONAL,
         untouched},
        {"put without its named argument", 2, kelm::DISPATCH_PROPERTYPUT, putWithoutName,
         kelm::DISP_E_PARAMNOTOPTIONAL, untouched},
        {"one too few", 1, kelm::DISPATCH_METHOD, positional({VARIANT::fromI4(1)}), kelm::DISP_E_BADPARAMCOUNT,
         untouched},
        {"one too many", 1, kelm::DISPATCH_METHOD,
         positional({VARIANT::fromI4(1), VARIANT::fromI4(2), VARIANT::fromI4(3)}), kelm::DISP_E_BADPARAMCOUNT,
         untouched},
        // "abc" is the second argument: index 0 in the last-first order.
        {"text for an int", 1, kelm::DISPATCH_METHOD, positional({VARIANT::fromI4(1), VARIANT::fromString("abc")}),
         kelm::DISP_E_TYPEMISMATCH, 0},
        {"object for an int", 1, kelm::DISPATCH_METHOD, positional({VARIANT::fromDispatch(nullptr), VARIANT::fromI4(1)}),
         kelm::DISP_E_TYPEMISMATCH, 1},
        {"too big for an int", 1, kelm::DISPATCH_METHOD, positional({VARIANT::fromR8(1e12), VARIANT::fromI4(1)}),
         kelm::DISP_E_OVERFLOW, 1},
        {"named position out of range", 1, kelm::DISPATCH_METHOD, badName, kelm::DISP_E_PARAMNOTFOUND, 0},
        {"position named twice", 1, kelm::DISPATCH_METHOD, twiceNamed, kelm::DISP_E_PARAMNOTFOUND, 1},
        {"required argument left out by naming", 1, kelm::DISPATCH_METHOD, namedOnlyFirst,
         kelm::DISP_E_BADPARAMCOUNT, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        unsigned argumentError = untouched;
        VARIANT result = VARIANT::fromI4(5);
        EXPECT_EQ(invoke(c.id, c.flags, c.params, &result, nullptr, &argumentError), c.result);
        EXPECT_EQ(argumentError, c.argumentError);
    }
}

TEST_F(DispatchTest, PropertyGetAndPutShareTheirId)
{
    DispParams put = positional({VARIANT::fromString("hello")});
    put.namedIds = {kelm::DISPID_PROPERTYPUT};
    ASSERT_EQ(invoke(2, kelm::DISPATCH_PROPERTYPUT, put), kelm::S_OK);
    for (std::uint16_t flags : {kelm::DISPATCH_PROPERTYGET,
                                static_cast<std::uint16_t>(kelm::DISPATCH_METHOD | kelm::DISPATCH_PROPERTYGET)}) {
        VARIANT result;
        ASSERT_EQ(invoke(2, flags, {}, &result), kelm::S_OK);
        ASSERT_EQ(result.vt, kelm::VT_BSTR);
        EXPECT_EQ(result.bstrVal.units(), u"hello");
    }
}

TEST_F(DispatchTest, OptionalVariantMayBeLeftOut)
{
    VARIANT result;
    ASSERT_EQ(invoke(5, kelm::DISPATCH_METHOD, positional({VARIANT::fromString("a.setup")}), &result), kelm::S_OK);
    EXPECT_EQ(result.lVal, kelm::VT_ERROR);
    EXPECT_EQ(m_tool->m_optionsCode, kelm::DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(m_tool->m_file.units(), u"a.setup");

    // Scripts pass a missing argument the same way.
    ASSERT_EQ(invoke(5, kelm::DISPATCH_METHOD,
                     positional({VARIANT::fromString("b"), VARIANT::fromError(kelm::DISP_E_PARAMNOTFOUND)}), &result),
              kelm::S_OK);
    EXPECT_EQ(result.lVal, kelm::VT_ERROR);

    // A VARIANT argument passed by reference arrives as its value.
    VARIANT inner = VARIANT::fromR8(1.0);
    VARIANT reference;
    reference.vt = kelm::VT_VARIANT | kelm::VT_BYREF;
    reference.byref = &inner;
    ASSERT_EQ(invoke(5, kelm::DISPATCH_METHOD, positional({VARIANT::fromString("c"), reference}), &result), kelm::S_OK);
    EXPECT_EQ(result.lVal, kelm::VT_R8);
}

// Named arguments mixed with positional ones, an optional one named or left out, and an
// object passed to a VARIANT parameter, whose reference the call gives back.
TEST_F(DispatchTest, NamedArgumentsReachTheirParameters)
{
    bool otherDestroyed = false;
    auto* other = new Tool(otherDestroyed);
    struct Case
    {
        const char* label;
        std::vector<VARIANT> args;   // as DispParams holds them: named first
        std::vector<DISPID> named;
        std::u16string file;
        long kind;
    };
    Case cases[] = {
        {"options named, file positional", {VARIANT::fromDispatch(other), VARIANT::fromString("p")}, {1}, u"p",
         kelm::VT_DISPATCH},
        {"both named in reverse order", {VARIANT::fromI4(3), VARIANT::fromString("q")}, {1, 0}, u"q", kelm::VT_I4},
        {"file named, options left out", {VARIANT::fromString("r")}, {0}, u"r", kelm::VT_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DispParams params;
        params.args = c.args;
        params.namedIds = c.named;
        VARIANT result;
        ASSERT_EQ(invoke(5, kelm::DISPATCH_METHOD, params, &result), kelm::S_OK);
        EXPECT_EQ(result.lVal, c.kind);
        EXPECT_EQ(m_tool->m_file.units(), c.file);
    }
    // Only the options named: the required file is missing.
    DispParams onlyOptions;
    onlyOptions.args = {VARIANT::fromI4(1)};
    onlyOptions.namedIds = {1};
    EXPECT_EQ(invoke(5, kelm::DISPATCH_METHOD, onlyOptions), kelm::DISP_E_PARAMNOTOPTIONAL);
    // A name after the member's that is none of its parameters.
    const wchar_t* names[] = {L"Upload", L"FILE", L"colour"};
    DISPID ids[3] = {};
    EXPECT_EQ(m_tool->GetIDsOfNames(kelm::IID_NULL, names, 3, 0, ids), kelm::DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 5);
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(ids[2], kelm::DISPID_UNKNOWN);
    // The table's own copy is the last reference but the creator's.
    for (Case& c : cases)
        c.args.clear();
    EXPECT_EQ(other->Release(), 0u);
    EXPECT_TRUE(otherDestroyed);
}

TEST_F(DispatchTest, FailingMemberBecomesAnException)
{
    struct Case
    {
        const char* label;
        String objectText;
        BSTR given;
        BSTR expected;
    };
    const Case cases[] = {
        {"object's text", "Access went wrong.", BSTR(), BSTR(u"Access went wrong.")},
        {"given text kept", "Access went wrong.", BSTR(u"first"), BSTR(u"first")},
        {"no text stays null", "", BSTR(), BSTR()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_tool->m_description = c.objectText;
        ExcepInfo exception;
        exception.description = c.given;
        ASSERT_EQ(invoke(3, kelm::DISPATCH_METHOD, {}, nullptr, &exception), kelm::DISP_E_EXCEPTION);
        EXPECT_EQ(exception.scode, kelm::E_ACCESSDENIED);
        EXPECT_EQ(exception.description, c.expected);
    }
    // Without a record to fill the code still says what happened.
    EXPECT_EQ(invoke(3, kelm::DISPATCH_METHOD, {}), kelm::DISP_E_EXCEPTION);
    // Called directly, the member answers for itself.
    EXPECT_EQ(m_tool->Fail(), kelm::E_ACCESSDENIED);
}

TEST(DispatchUnbound, WithoutTypeInformationEveryLookupFails)
{
    bool destroyed = false;
    auto* object = new Tool(destroyed);
    const wchar_t* names[] = {L"Add"};
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(kelm::IID_NULL, names, 1, 0, &id), kelm::TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(id, kelm::DISPID_UNKNOWN);
    DispParams none;
    EXPECT_EQ(object->Invoke(1, kelm::IID_NULL, 0, kelm::DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              kelm::TYPE_E_CANTLOADLIBRARY);
    object->Release();
    EXPECT_TRUE(destroyed);
}

TEST(DispatchPropertyTable, IdsFollowCreationAndNamesAreExact)
{
    kelm::DispatchPropertyTable table;
    auto& zeta = table.add(BSTR(u"zeta"), VARIANT::fromI4(1));
    auto& alpha = table.add(BSTR(u"alpha"), VARIANT::fromI4(2));
    auto& upper = table.add(BSTR(u"Alpha"), VARIANT::fromI4(3));
    EXPECT_EQ(zeta.id, static_cast<DISPID>(0x80000000u));
    EXPECT_EQ(alpha.id, static_cast<DISPID>(0x80000001u));
    EXPECT_EQ(upper.id, static_cast<DISPID>(0x80000002u));

    for (const auto* name : {u"zeta", u"alpha", u"Alpha"}) {
        const auto* entry = table.find(BSTR(name));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name.units(), name);
    }
    EXPECT_EQ(table.find(BSTR(u"ALPHA")), nullptr);
    EXPECT_EQ(table.find(BSTR(u"alph")), nullptr);
    EXPECT_EQ(table.at(alpha.id), &alpha);
    EXPECT_EQ(table.at(static_cast<DISPID>(0x80000003u)), nullptr);
    EXPECT_EQ(table.at(0), nullptr);
    EXPECT_EQ(table.at(-1), nullptr);
    // Entries stay in place while the table grows.
    for (int i = 0; i < 1000; ++i)
        table.add(BSTR(u"n" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + std::u16string(i / 26, u'x')),
                  VARIANT());
    EXPECT_EQ(table.find(BSTR(u"alpha")), &alpha);
    EXPECT_EQ(alpha.value.lVal, 2);
}

namespace {

// Answers the names of its table and reads them; "broken" resolves but cannot be read.
class Bag : public kelm::ComObject<kelm::IDispatch>
{
public:
    HRESULT QueryInterface(const IID&, void** object) override
    {
        *object = nullptr;
        return kelm::E_NOINTERFACE;
    }
    HRESULT GetTypeInfoCount(unsigned*) override { return kelm::E_NOTIMPL; }
    HRESULT GetTypeInfo(unsigned, kelm::LCID, std::shared_ptr<const kelm::TypeInfo>*) override
    {
        return kelm::E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const IID&, const wchar_t* const* names, unsigned, kelm::LCID lcid, DISPID* ids) override
    {
        lastLocale = lcid;
        if (String(names[0]) == "broken") {
            ids[0] = 77;
            return kelm::S_OK;
        }
        const auto* entry = table.find(BSTR::fromString(names[0]));
        ids[0] = entry != nullptr ? entry->id : kelm::DISPID_UNKNOWN;
        return entry != nullptr ? kelm::S_OK : kelm::DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, const IID&, kelm::LCID, std::uint16_t flags, DispParams* params, VARIANT* result,
                   ExcepInfo*, unsigned*) override
    {
        const auto* entry = table.at(id);
        if (entry == nullptr || flags != kelm::DISPATCH_PROPERTYGET || !params->args.empty())
            return kelm::DISP_E_MEMBERNOTFOUND;
        *result = entry->value;
        return kelm::S_OK;
    }

    kelm::DispatchPropertyTable table;
    kelm::LCID lastLocale = 0;
};

} // namespace

TEST(OptionReaders, ReadNamedSettingsWithTheirDefaults)
{
    auto* bag = new Bag;
    bag->table.add(BSTR(u"flag"), VARIANT::fromBool(true));
    bag->table.add(BSTR(u"number"), VARIANT::fromI4(0));
    bag->table.add(BSTR(u"word"), VARIANT::fromString("True"));
    bag->table.add(BSTR(u"real"), VARIANT::fromR8(0.5));
    bag->table.add(BSTR(u"object"), VARIANT::fromUnknown(bag));
    bag->table.add(BSTR(u"nothing"), VARIANT());
    VARIANT null;
    null.vt = kelm::VT_NULL;
    bag->table.add(BSTR(u"null"), null);
    VARIANT small;
    small.vt = kelm::VT_UI1;
    small.bVal = 200;
    bag->table.add(BSTR(u"small"), small);
    bag->table.add(BSTR(u"zero text"), VARIANT::fromString("0"));

    struct Case
    {
        const char* name;
        bool boolResult;      // default true
        String stringResult;  // default "dflt"
    };
    const Case cases[] = {
        {"flag", true, "True"},
        {"number", false, "0"},
        {"word", true, "True"},
        {"real", true, "0.5"},
        {"object", true, "dflt"},
        {"nothing", true, "dflt"},
        // Null converts to neither a flag nor a text: the default, not false or "".
        {"null", true, "dflt"},
        {"small", true, "200"},
        {"zero text", false, "0"},
        {"missing", true, "dflt"},
        {"broken", true, "dflt"},
        {"FLAG", true, "dflt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kelm::readBoolOption(c.name, bag, true), c.boolResult);
        EXPECT_EQ(kelm::readStringOption(c.name, bag, "dflt"), c.stringResult);
    }
    EXPECT_FALSE(kelm::readBoolOption("missing", bag, false));
    EXPECT_EQ(bag->lastLocale, kelm::LOCALE_SYSTEM_DEFAULT);
    EXPECT_EQ(kelm::readOption("real", bag).toDouble(), 0.5);
    EXPECT_EQ(kelm::readOption("object", bag).kind(), kelm::VariantKind::Empty);
    EXPECT_EQ(kelm::readOption("flag", nullptr).kind(), kelm::VariantKind::Empty);

    VARIANT direct = VARIANT::fromDispatch(bag);
    EXPECT_EQ(kelm::optionsObject(direct), bag);
    kelm::IDispatch* pointer = bag;
    VARIANT byReference;
    byReference.vt = kelm::VT_DISPATCH | kelm::VT_BYREF;
    byReference.byref = &pointer;
    EXPECT_EQ(kelm::optionsObject(byReference), bag);
    for (const VARIANT& other : {VARIANT(), VARIANT::fromI4(3), VARIANT::fromString("x"),
                                 VARIANT::fromError(kelm::DISP_E_PARAMNOTFOUND), VARIANT::fromUnknown(bag)})
        EXPECT_EQ(kelm::optionsObject(other), nullptr);

    direct.clear();
    // The table holds the bag itself; clearing it breaks the cycle.
    bag->table.find(BSTR(u"object"))->value.clear();
    EXPECT_EQ(bag->Release(), 0u);
}
