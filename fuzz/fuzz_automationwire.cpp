// The bytes a script's connection sends to the automation server: frames are split by their
// length prefix (never allocating for a length above the cap) and each frame's JSON decoded
// into a checked request; a request that decodes is written again and reads back as the same
// text, so the client's writer and the server's reader agree.
#include "fuzz_support.h"

#include "transport/automation_wire.h"

#include "system/kelm_comobject.h"

#include <string>

namespace {

// The one object the fuzzed connection holds, under handle 5.
struct Held : kelm::ComObject<kelm::IDispatch>
{
    // Each method of this object answers with a failure code and leaves its out parameters
    // untouched. The harness needs only the object's address, to map it to a handle and back.
    kelm::HRESULT QueryInterface(const kelm::IID&, void**) override { return kelm::E_NOINTERFACE; }
    kelm::HRESULT GetTypeInfoCount(unsigned*) override { return kelm::E_NOTIMPL; }
    kelm::HRESULT GetTypeInfo(unsigned, kelm::LCID, std::shared_ptr<const kelm::TypeInfo>*) override
    {
        return kelm::E_NOTIMPL;
    }
    kelm::HRESULT GetIDsOfNames(const kelm::IID&, const wchar_t* const*, unsigned, kelm::LCID,
                                kelm::DISPID*) override
    {
        return kelm::E_NOTIMPL;
    }
    kelm::HRESULT Invoke(kelm::DISPID, const kelm::IID&, kelm::LCID, std::uint16_t, kelm::DispParams*,
                         kelm::VARIANT*, kelm::ExcepInfo*, unsigned*) override
    {
        return kelm::E_NOTIMPL;
    }
};

Held* held()
{
    // Made on the first call and kept until the process ends, so the address that resolve hands
    // out is the one lookup compares with on every later input.
    static Held* object = new Held;
    return object;
}

kelm::IDispatch* resolve(std::uint64_t handle)
{
    // Any handle but 5, zero included, resolves to null.
    return handle == 5 ? held() : nullptr;
}

std::uint64_t lookup(kelm::IDispatch* object)
{
    // The inverse of resolve: handle 5 becomes the object and then 5 again, so a rewritten request
    // names the same handle. Null gives 0.
    return object == held() ? 5 : 0;
}

std::string frameOf(std::string_view body)
{
    return automation::makeFrame(body);
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // Holds integers at the edges: 9007199254740993 is 2^53 + 1, which a double cannot represent,
    // and 18446744073709551615 is the largest unsigned 64-bit value.
    const std::string everyType =
        R"({"id":2,"op":"invoke","handle":5,"dispid":7,"flags":1,"named":[],"args":[)"
        R"({"vt":0},{"vt":1},{"vt":3,"v":-5},{"vt":22,"v":7},{"vt":23,"v":4294967295},{"vt":5,"v":0.25},)"
        R"({"vt":11,"v":true},{"vt":8,"v":"caf\u00e9"},{"vt":9,"v":5},{"vt":10,"v":2147614724},)"
        R"({"vt":20,"v":9007199254740993},{"vt":21,"v":18446744073709551615}]})";
    const std::string create = R"({"id":1,"op":"create","class":"KelmScreenMill.Application"})";
    std::string truncated = frameOf(create);
    // The length prefix still counts the whole body, so five promised bytes are absent.
    truncated.resize(truncated.size() - 5);
    // The last seed passes its length of 4 explicitly, because a plain literal would end at the
    // first NUL. Its prefix is 16777217 in either byte order, with two bytes following.
    return {
        bytesOf(frameOf(create)),
        bytesOf(frameOf(everyType)),
        bytesOf(frameOf(R"({"id":3,"op":"getIDsOfNames","handle":5,"names":["OpenSetup","path"]})") +
                frameOf(R"({"id":4,"op":"queryInterface","handle":5,"iid":"00020400-0000-0000-c000-000000000046"})") +
                frameOf(R"({"id":5,"op":"release","handle":5})")),
        bytesOf(frameOf(R"({"id":6,"op":"invoke","handle":5,"dispid":3,"flags":4,"named":[-3],"args":[{"vt":3,"v":1}]})")),
        bytesOf(truncated),
        bytesOf(std::string("\x01\x00\x00\x01", 4) + "{}"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (;;) {
        std::string_view frame;
        std::size_t consumed = 0;
        const automation::FrameStatus status = automation::splitFrame(bytes, frame, consumed);
        if (status != automation::FrameStatus::Complete) {
            if (status == automation::FrameStatus::TooLarge)
                FUZZ_CHECK(bytes.size() >= 4, fuzz::hex(bytes));
            break;
        }
        // A two-byte body consumes 6 bytes and an empty one 4, so each complete frame shortens the
        // input and the loop ends.
        FUZZ_CHECK(consumed == frame.size() + 4 && frame.size() <= automation::maxFrameBytes, fuzz::hex(frame));
        // Done before decoding, so that a frame whose request is refused is still passed over.
        bytes.remove_prefix(consumed);

        automation::Request request;
        if (kelm::FAILED(automation::decodeRequest(frame, resolve, request)))
            continue;
        // The first writing is the reference, not the input, whose JSON may differ in spacing or
        // key order.
        const std::string written = automation::encodeRequest(request, lookup);
        automation::Request again;
        FUZZ_CHECK(kelm::SUCCEEDED(automation::decodeRequest(written, resolve, again)), written);
        FUZZ_CHECK(automation::encodeRequest(again, lookup) == written, written);
        // Equal texts alone would miss an argument that the writer drops both times.
        FUZZ_CHECK(again.params.args.size() == request.params.args.size(), written);
    }
    return 0;
}
