#include "transport/automation_wire.h"

#include "system/kelm_comobject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using automation::decodeRequest;
using automation::FrameStatus;
using automation::Operation;
using automation::Request;
using kelm::HRESULT;
using kelm::VARIANT;

namespace {

// Stands for a server object held by the connection under handle 5.
struct Held : kelm::ComObject<kelm::IDispatch>
{
    HRESULT QueryInterface(const kelm::IID&, void**) override { return kelm::E_NOINTERFACE; }
    HRESULT GetTypeInfoCount(unsigned*) override { return kelm::E_NOTIMPL; }
    HRESULT GetTypeInfo(unsigned, kelm::LCID, std::shared_ptr<const kelm::TypeInfo>*) override
    {
        return kelm::E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const kelm::IID&, const wchar_t* const*, unsigned, kelm::LCID, kelm::DISPID*) override
    {
        return kelm::E_NOTIMPL;
    }
    HRESULT Invoke(kelm::DISPID, const kelm::IID&, kelm::LCID, std::uint16_t, kelm::DispParams*, VARIANT*,
                   kelm::ExcepInfo*, unsigned*) override
    {
        return kelm::E_NOTIMPL;
    }
};

std::string lengthPrefix(std::uint32_t length)
{
    std::string prefix;
    for (int shift = 0; shift < 32; shift += 8)
        prefix.push_back(static_cast<char>((length >> shift) & 0xFF));
    return prefix;
}

} // namespace

TEST(AutomationWire, FrameSplitting)
{
    std::string_view frame;
    std::size_t consumed = 0;
    struct Case
    {
        const char* label;
        std::string bytes;
        FrameStatus status;
        std::string body;
    };
    const Case cases[] = {
        {"nothing", "", FrameStatus::NeedMore, ""},
        {"half a length", std::string("\x02\x00", 2), FrameStatus::NeedMore, ""},
        {"length beyond the bytes", lengthPrefix(10) + "{}", FrameStatus::NeedMore, ""},
        {"empty body", lengthPrefix(0) + "rest", FrameStatus::Complete, ""},
        {"whole frame and more", lengthPrefix(2) + "{}" + lengthPrefix(1), FrameStatus::Complete, "{}"},
        {"the cap itself", lengthPrefix(16u * 1024 * 1024), FrameStatus::NeedMore, ""},
        {"above the cap", lengthPrefix(16u * 1024 * 1024 + 1), FrameStatus::TooLarge, ""},
        {"largest length", lengthPrefix(0xFFFFFFFFu), FrameStatus::TooLarge, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(automation::splitFrame(c.bytes, frame, consumed), c.status);
        if (c.status == FrameStatus::Complete) {
            EXPECT_EQ(frame, c.body);
            EXPECT_EQ(consumed, 4 + c.body.size());
        }
    }
    const std::string made = automation::makeFrame("{\"id\":1}");
    ASSERT_EQ(automation::splitFrame(made, frame, consumed), FrameStatus::Complete);
    EXPECT_EQ(frame, "{\"id\":1}");
}

TEST(AutomationWire, RequestDecoding)
{
    auto* held = new Held;
    const automation::HandleResolver resolve = [held](std::uint64_t handle) -> kelm::IDispatch* {
        return handle == 5 ? held : nullptr;
    };
    struct Case
    {
        const char* label;
        std::string json;
        HRESULT result;
    };
    const Case cases[] = {
        {"create", R"({"id":1,"op":"create","class":"KelmScreenMill.Application"})", kelm::S_OK},
        {"invoke", R"({"id":2,"op":"invoke","handle":5,"dispid":8,"flags":1,"args":[{"vt":8,"v":"a"}]})", kelm::S_OK},
        {"not JSON", R"({"id":1,"op":)", kelm::E_UNEXPECTED},
        {"no object", R"([1,2])", kelm::E_UNEXPECTED},
        {"unknown operation", R"({"id":1,"op":"shell"})", kelm::E_INVALIDARG},
        {"handle of another connection", R"({"id":1,"op":"invoke","handle":6,"dispid":1,"flags":1})",
         kelm::E_INVALIDARG},
        {"handle as text", R"({"id":1,"op":"release","handle":"5"})", kelm::E_INVALIDARG},
        {"object argument of another connection",
         R"({"id":1,"op":"invoke","handle":5,"dispid":1,"flags":1,"args":[{"vt":9,"v":7}]})", kelm::E_INVALIDARG},
        {"type code the contract does not use",
         R"({"id":1,"op":"invoke","handle":5,"dispid":1,"flags":1,"args":[{"vt":13,"v":5}]})", kelm::E_INVALIDARG},
        {"by-reference type",
         R"({"id":1,"op":"invoke","handle":5,"dispid":1,"flags":1,"args":[{"vt":16387,"v":5}]})", kelm::E_INVALIDARG},
        {"int out of range",
         R"({"id":1,"op":"invoke","handle":5,"dispid":1,"flags":1,"args":[{"vt":3,"v":2147483648}]})",
         kelm::E_INVALIDARG},
        {"text as number", R"({"id":1,"op":"invoke","handle":5,"dispid":1,"flags":1,"args":[{"vt":3,"v":"1"}]})",
         kelm::E_INVALIDARG},
        {"unknown flags", R"({"id":1,"op":"invoke","handle":5,"dispid":1,"flags":16})", kelm::E_INVALIDARG},
        {"more named than arguments", R"({"id":1,"op":"invoke","handle":5,"dispid":1,"flags":4,"named":[-3]})",
         kelm::E_INVALIDARG},
        {"bad interface id", R"({"id":1,"op":"queryInterface","handle":5,"iid":"nope"})", kelm::E_INVALIDARG},
        {"names not texts", R"({"id":1,"op":"getIDsOfNames","handle":5,"names":[1]})", kelm::E_INVALIDARG},
        {"negative id", R"({"id":-1,"op":"addRef","handle":5})", kelm::E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Request request;
        EXPECT_EQ(decodeRequest(c.json, resolve, request), c.result);
    }

    Request exact;
    ASSERT_EQ(decodeRequest(R"({"id":3,"op":"invoke","handle":5,"dispid":-3,"flags":4,"named":[-3],)"
                            R"("args":[{"vt":20,"v":9007199254740993}]})",
                            resolve, exact),
              kelm::S_OK);
    ASSERT_EQ(exact.params.args.size(), 1u);
    EXPECT_EQ(exact.params.args[0].vt, kelm::VT_I8);
    EXPECT_EQ(exact.params.args[0].llVal, 9007199254740993);
    EXPECT_EQ(exact.params.namedIds, std::vector<kelm::DISPID>{kelm::DISPID_PROPERTYPUT});
    held->Release();
}

TEST(AutomationWire, RequestsReadBackAsWritten)
{
    auto* held = new Held;
    const automation::HandleResolver resolve = [held](std::uint64_t handle) -> kelm::IDispatch* {
        return handle == 5 ? held : nullptr;
    };
    const automation::HandleLookup lookup = [held](kelm::IDispatch* object) -> std::uint64_t {
        return object == held ? 5 : 0;
    };
    Request request;
    request.id = 77;
    request.operation = Operation::Invoke;
    request.handle = 5;
    request.dispid = 42;
    request.flags = kelm::DISPATCH_METHOD;
    VARIANT i8;
    i8.vt = kelm::VT_I8;
    i8.llVal = std::int64_t{1} << 40;
    VARIANT ui4;
    ui4.vt = kelm::VT_UI4;
    ui4.ulVal = 0xFFFFFFFF;
    request.params.args = {VARIANT::fromR8(0.1), i8, ui4, VARIANT::fromBool(true), VARIANT::fromString("t\u00e9xt"),
                           VARIANT::fromDispatch(held), VARIANT::fromError(kelm::DISP_E_PARAMNOTFOUND), VARIANT()};
    request.params.namedIds = {1};

    Request read;
    ASSERT_EQ(decodeRequest(automation::encodeRequest(request, lookup), resolve, read), kelm::S_OK);
    EXPECT_EQ(read.id, 77u);
    EXPECT_EQ(read.dispid, 42);
    ASSERT_EQ(read.params.args.size(), request.params.args.size());
    for (std::size_t i = 0; i < read.params.args.size(); ++i) {
        SCOPED_TRACE(i);
        const VARIANT& a = request.params.args[i];
        const VARIANT& b = read.params.args[i];
        EXPECT_EQ(a.vt, b.vt);
        if (a.vt == kelm::VT_R8)
            EXPECT_EQ(a.dblVal, b.dblVal);
        else if (a.vt == kelm::VT_BOOL)
            EXPECT_EQ(a.boolVal, b.boolVal);
        else if (a.vt == kelm::VT_BSTR)
            EXPECT_EQ(a.bstrVal, b.bstrVal);
        else if (a.vt == kelm::VT_DISPATCH)
            EXPECT_EQ(a.pdispVal, b.pdispVal);
        else
            EXPECT_EQ(a.llVal, b.llVal);
    }
    EXPECT_EQ(read.params.namedIds, request.params.namedIds);
    read = Request();
    request = Request();
    EXPECT_EQ(held->Release(), 0u);
}

// What a hostile client might send: nothing of it may crash or slip through half-checked.
TEST(AutomationWire, HostileRequestsAreRefused)
{
    auto* held = new Held;
    const automation::HandleResolver resolve = [held](std::uint64_t handle) -> kelm::IDispatch* {
        return handle == 5 ? held : nullptr;
    };
    const std::string invoke = R"({"id":1,"op":"invoke","handle":5,"dispid":1,"flags":1,"args":[)";
    struct Case
    {
        const char* label;
        std::string json;
        HRESULT result;
    };
    const Case cases[] = {
        {"double beyond range", invoke + R"({"vt":5,"v":1e400}]})", kelm::E_INVALIDARG},
        {"float beyond range", invoke + R"({"vt":4,"v":1e39}]})", kelm::E_INVALIDARG},
        // The JSON reader refuses integers beyond 64 bits: the frame is malformed.
        {"uint64 beyond range", invoke + R"({"vt":21,"v":18446744073709551616}]})", kelm::E_UNEXPECTED},
        {"int64 below range", invoke + R"({"vt":20,"v":-9223372036854775809}]})", kelm::E_UNEXPECTED},
        {"int64 into uint64", invoke + R"({"vt":21,"v":-1}]})", kelm::E_INVALIDARG},
        {"uint64 into int64", invoke + R"({"vt":20,"v":9223372036854775808}]})", kelm::E_INVALIDARG},
        {"fraction for an integer", invoke + R"({"vt":3,"v":1.5}]})", kelm::E_INVALIDARG},
        {"type code beyond 16 bits", invoke + R"({"vt":65539,"v":1}]})", kelm::E_INVALIDARG},
        {"value without its type", invoke + R"({"v":1}]})", kelm::E_INVALIDARG},
        {"argument not an object", invoke + R"(3]})", kelm::E_INVALIDARG},
        {"dispid beyond 32 bits", R"({"id":1,"op":"invoke","handle":5,"dispid":4294967296,"flags":1})",
         kelm::E_INVALIDARG},
        {"interface id with a zero and more",
         R"({"id":1,"op":"queryInterface","handle":5,"iid":"00020400-0000-0000-c000-000000000046\u0000x"})",
         kelm::E_INVALIDARG},
        {"name with a zero inside", R"({"id":1,"op":"getIDsOfNames","handle":5,"names":["Wait\u0000x"]})",
         kelm::E_INVALIDARG},
        {"interface id", R"({"id":1,"op":"queryInterface","handle":5,"iid":"00020400-0000-0000-c000-000000000046"})",
         kelm::S_OK},
        {"nested 10000 deep", invoke + R"({"vt":12,"v":)" + std::string(10000, '[') + std::string(10000, ']') + "}]}",
         kelm::E_UNEXPECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Request request;
        EXPECT_EQ(decodeRequest(c.json, resolve, request), c.result);
    }

    // Bytes that are not UTF-8 read as U+FFFD: a text never arrives cut short or empty.
    struct Text
    {
        const char* label;
        std::string bytes;
        std::u16string units;
    };
    const Text texts[] = {
        {"stray bytes", "a\xff\xfe", u"a\uFFFD\uFFFD"},
        {"cut-short lead", "\xc3", u"\uFFFD"},
        {"encoded surrogate", "\xed\xa0\x80z", u"\uFFFD\uFFFD\uFFFDz"},
        {"valid", "h\xc3\xa9", u"h\u00e9"},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.label);
        Request request;
        ASSERT_EQ(decodeRequest(invoke + R"({"vt":8,"v":")" + t.bytes + "\"}]}", resolve, request), kelm::S_OK);
        ASSERT_EQ(request.params.args.size(), 1u);
        EXPECT_EQ(request.params.args[0].bstrVal.units().find(u'\uFFFD') != std::u16string::npos,
                  t.units.find(u'\uFFFD') != std::u16string::npos);
        EXPECT_FALSE(request.params.args[0].bstrVal.units().empty());
        if (t.units.find(u'\uFFFD') == std::u16string::npos) {
            EXPECT_EQ(request.params.args[0].bstrVal.units(), t.units);
        }
    }
    held->Release();
}


// Texts travel as JSON strings: a lone surrogate cannot, and becomes U+FFFD without taking
// the rest of the text with it; embedded zeros and texts beyond the basic plane travel whole.
TEST(AutomationWire, TextsTravelWhole)
{
    struct Case
    {
        const char* label;
        std::u16string sent;
        std::u16string received;
    };
    const Case cases[] = {
        {"lone high surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b", u"a\uFFFDb"},
        {"lone low surrogate at the end", std::u16string(u"ab") + char16_t(0xDC00), u"ab\uFFFD"},
        {"pair", u"x\U0001F600y", u"x\U0001F600y"},
        {"embedded zero", std::u16string(u"a\0b", 3), std::u16string(u"a\0b", 3)},
        {"empty", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        VARIANT value;
        value.vt = kelm::VT_BSTR;
        value.bstrVal = kelm::BSTR(c.sent);
        // Through the text of a frame, as a peer reads it.
        kelm::JsonValue json;
        ASSERT_EQ(json.parse(kelm::jsonText(automation::encodeValue(value, {}))).code,
                  kelm::parsers::errors::None);
        VARIANT read;
        ASSERT_EQ(automation::decodeValue(json, {}, read), kelm::S_OK);
        ASSERT_EQ(read.vt, kelm::VT_BSTR);
        EXPECT_EQ(read.bstrVal.units(), c.received);
    }
}
