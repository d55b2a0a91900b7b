/*
 * Turns automation calls and their values into length-prefixed JSON frames and back. On the
 * receiving side splitFrame cuts one body out of the buffered bytes, and decodeRequest parses it,
 * checks each field and passes call arguments to decodeValue. On the sending side encodeRequest
 * builds the JSON text, makeFrame puts the length in front and sendAll pushes the result through a
 * socket. Objects never cross as pointers: a lookup turns a pointer into a handle number when
 * encoding, and a resolver turns the number back when decoding. No mutable state is shared between
 * calls, so what a handle means depends wholly on the lookup or resolver passed in.
 */
#include "transport/automation_wire.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <utility>

#include <sys/socket.h>

namespace automation {

namespace {

using kelm::JsonNumber;
using kelm::JsonObject;
using kelm::JsonValue;
using kelm::VARIANT;

// Read in both directions: decodeRequest matches the name exactly, case included, and
// encodeRequest matches the operation. A new operation needs a row here as well as its fields in
// both functions; without the row decodeRequest refuses it and encodeRequest writes no "op".
constexpr struct
{
    const char* name;
    Operation operation;
} operations[] = {
    {"create", Operation::Create},         {"queryInterface", Operation::QueryInterface},
    {"getIDsOfNames", Operation::GetIDsOfNames}, {"invoke", Operation::Invoke},
    {"addRef", Operation::AddRef},         {"release", Operation::Release},
};

// An integer of the JSON number when it has one exactly.
bool signedOf(const JsonValue& value, std::int64_t& out)
{
    if (value.kind() != JsonValue::Kind::Number)
        return false;
    const JsonNumber& number = value.asNumber();
    switch (number.kind()) {
    case JsonNumber::Signed: out = number.asSigned(); return true;
    case JsonNumber::Unsigned:
        // Checked before the cast, which would otherwise turn 9223372036854775808 into a negative
        // number.
        if (number.asUnsigned() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return false;
        out = static_cast<std::int64_t>(number.asUnsigned());
        return true;
    // A number held as a double is refused even when it is whole; nothing is rounded into an
    // integer.
    default: return false;
    }
}

// The unsigned counterpart, used for ids, handles and VT_UI8, whose upper half signedOf would
// refuse. On failure out keeps its old value.
bool unsignedOf(const JsonValue& value, std::uint64_t& out)
{
    if (value.kind() != JsonValue::Kind::Number)
        return false;
    const JsonNumber& number = value.asNumber();
    switch (number.kind()) {
    case JsonNumber::Signed:
        // Without this check -1 would wrap to 18446744073709551615 and pass as a valid number.
        if (number.asSigned() < 0)
            return false;
        out = static_cast<std::uint64_t>(number.asSigned());
        return true;
    case JsonNumber::Unsigned: out = number.asUnsigned(); return true;
    default: return false;
    }
}

// Takes integers too, so a client may write 2 for a real. Integers beyond 2^53 can lose their last
// digits: 9007199254740993 becomes 9007199254740992.
bool doubleOf(const JsonValue& value, double& out)
{
    if (value.kind() != JsonValue::Kind::Number)
        return false;
    const JsonNumber& number = value.asNumber();
    switch (number.kind()) {
    case JsonNumber::Double: out = number.asDouble(); return true;
    case JsonNumber::Signed: out = static_cast<double>(number.asSigned()); return true;
    case JsonNumber::Unsigned: out = static_cast<double>(number.asUnsigned()); return true;
    default: return false;
    }
}

// Narrows through a signed 64-bit value, so 65536 is refused for a 16-bit unsigned field instead
// of becoming 0, and -1 is refused for every unsigned one. T must be an integer type std::in_range
// accepts, which leaves out plain char and bool. An unsigned 64-bit T would lose its upper half
// here; such fields go through unsignedOf. out is written only on success.
template <class T>
bool rangedOf(const JsonValue& value, T& out)
{
    std::int64_t wide = 0;
    if (!signedOf(value, wide) || !std::in_range<T>(wide))
        return false;
    out = static_cast<T>(wide);
    return true;
}

kelm::String stringOfUtf8(const std::string& text)
{
    return kelm::String::FromUTF8(text.data(), text.size());
}

// The UTF-8 of a text's units; a surrogate without its partner has no UTF-8 form and is
// written as U+FFFD, so the frame stays UTF-8.
std::string utf8OfUnits(const std::u16string& units)
{
    std::string out;
    out.reserve(units.size());
    // Writes one code point in one to four bytes. The lead byte carries the top bits and each
    // following byte six more: U+20AC gives E2 82 AC.
    const auto put = [&out](std::uint32_t code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | code >> 6));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | code >> 12));
            out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | code >> 18));
            out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    };
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t unit = units[i];
        // The bound on i + 1 comes before the read of the next unit, so a high surrogate at the
        // very end falls through to the replacement branch.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Each half gives ten bits: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The
            // extra ++i then skips the low half, which would otherwise be met alone and written as
            // U+FFFD.
            put(0x10000 + ((unit - 0xD800) << 10) + (static_cast<std::uint32_t>(units[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            put(0xFFFD);
        } else {
            put(unit);
        }
    }
    return out;
}

// Copies with the explicit length, so a zero inside the text is kept, and before the temporary
// buffer goes out of scope.
std::string utf8Of(const kelm::String& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

} // namespace

// Looks for one frame at the start of bytes: four length bytes, lowest first, then the body. frame
// and consumed are set only on Complete. frame points into bytes, so it must be used before the
// caller drops or moves that buffer. A length of zero is complete, with an empty frame and
// consumed 4.
FrameStatus splitFrame(std::string_view bytes, std::string_view& frame, std::size_t& consumed)
{
    if (bytes.size() < 4)
        return FrameStatus::NeedMore;
    // The casts through unsigned char matter where char is signed: a byte of 0xFF would otherwise
    // spread ones over the higher bytes. The bytes 05 01 00 00 give 5 + 256 = 261, so consumed
    // becomes 265.
    const std::uint32_t length = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0])) |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 8 |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2])) << 16 |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[3])) << 24;
    // Tested before asking for more bytes, so an oversized length is refused from its four-byte
    // header and nobody has to buffer the body first.
    if (length > maxFrameBytes)
        return FrameStatus::TooLarge;
    // Subtracting on this side cannot wrap, since at least four bytes are known to be there.
    if (bytes.size() - 4 < length)
        return FrameStatus::NeedMore;
    frame = bytes.substr(4, length);
    consumed = 4 + static_cast<std::size_t>(length);
    return FrameStatus::Complete;
}

// The inverse of splitFrame, with the same low-byte-first length: a body of 261 bytes starts with
// 05 01 00 00. The size is not compared with maxFrameBytes here, so keeping within what splitFrame
// accepts is up to the caller.
std::string makeFrame(std::string_view body)
{
    const auto length = static_cast<std::uint32_t>(body.size());
    std::string frame;
    frame.reserve(4 + body.size());
    for (int shift = 0; shift < 32; shift += 8)
        frame.push_back(static_cast<char>((length >> shift) & 0xFF));
    frame.append(body);
    return frame;
}

// Writes a value as an object with its type number in "vt" and its content in "v". The type number
// is what lets decodeValue tell a 16-bit integer from a 64-bit one, as both are plain JSON
// numbers.
JsonValue encodeValue(const VARIANT& value, const HandleLookup& lookup)
{
    JsonObject object;
    object.member("vt") = JsonValue(static_cast<std::int64_t>(value.vt));
    // Taken after "vt" has been added, and no member is added while the reference is in use, so no
    // insertion can disturb it.
    JsonValue& v = object.member("v");
    switch (value.vt) {
    case kelm::VT_I2: v = JsonValue(static_cast<std::int64_t>(value.iVal)); break;
    case kelm::VT_I4:
    case kelm::VT_INT: v = JsonValue(static_cast<std::int64_t>(value.lVal)); break;
    case kelm::VT_R4: v = JsonValue(static_cast<double>(value.fltVal)); break;
    case kelm::VT_R8: v = JsonValue(value.dblVal); break;
    // Works on the raw units because they may hold unpaired surrogates, which utf8OfUnits
    // replaces.
    case kelm::VT_BSTR: v = JsonValue(utf8OfUnits(value.bstrVal.units())); break;
    case kelm::VT_DISPATCH:
        v = value.pdispVal == nullptr ? JsonValue(JsonValue::Kind::Null)
                                      : JsonValue(static_cast<std::uint64_t>(lookup(value.pdispVal)));
        break;
    case kelm::VT_ERROR: v = JsonValue(static_cast<std::int64_t>(value.scode)); break;
    case kelm::VT_BOOL: v = JsonValue(value.boolVal != 0); break;
    case kelm::VT_I1: v = JsonValue(static_cast<std::int64_t>(value.cVal)); break;
    case kelm::VT_UI1: v = JsonValue(static_cast<std::int64_t>(value.bVal)); break;
    case kelm::VT_UI2: v = JsonValue(static_cast<std::int64_t>(value.uiVal)); break;
    case kelm::VT_UI4:
    case kelm::VT_UINT: v = JsonValue(static_cast<std::int64_t>(value.ulVal)); break;
    case kelm::VT_I8: v = JsonValue(value.llVal); break;
    case kelm::VT_UI8: v = JsonValue(value.ullVal); break;
    // VT_EMPTY and VT_NULL land here and need no content. Any other type without a case also gets
    // null but keeps its number, and decodeValue then refuses it.
    default: v = JsonValue(JsonValue::Kind::Null); break;
    }
    return JsonValue(object);
}

// The value is built in a local and moved to out at the very end, so a refusal leaves out as it
// was.
kelm::HRESULT decodeValue(const JsonValue& json, const HandleResolver& resolve, VARIANT& out)
{
    if (json.kind() != JsonValue::Kind::Object)
        return kelm::E_INVALIDARG;
    const JsonObject& object = json.asObject();
    const JsonValue* vtField = object.find("vt");
    const JsonValue* v = object.find("v");
    std::uint16_t vt = 0;
    if (vtField == nullptr || !rangedOf(*vtField, vt))
        return kelm::E_INVALIDARG;
    // A missing "v" is read as null, which the number, text and boolean types refuse. The object
    // is static because field is a reference and needs something that outlives this statement.
    static const JsonValue none(JsonValue::Kind::Null);
    const JsonValue& field = v != nullptr ? *v : none;
    VARIANT value;
    bool ok = true;
    switch (vt) {
    case kelm::VT_EMPTY:
    case kelm::VT_NULL: break;
    case kelm::VT_I2: ok = rangedOf(field, value.iVal); break;
    case kelm::VT_I4:
    case kelm::VT_INT: ok = rangedOf(field, value.lVal); break;
    case kelm::VT_R4: {
        double real = 0;
        ok = doubleOf(field, real) && std::isfinite(real) && std::fabs(real) <= std::numeric_limits<float>::max();
        value.fltVal = static_cast<float>(real);
        break;
    }
    // A number beyond a double reads as infinite, which no answer could carry back.
    case kelm::VT_R8: ok = doubleOf(field, value.dblVal) && std::isfinite(value.dblVal); break;
    case kelm::VT_BSTR:
        ok = field.kind() == JsonValue::Kind::String;
        if (ok)
            value.bstrVal = kelm::BSTR::fromString(stringOfUtf8(field.asString()));
        break;
    case kelm::VT_DISPATCH: {
        // Only objects this connection holds: a client cannot name another's.
        value.pdispVal = nullptr;
        if (field.kind() == JsonValue::Kind::Null)
            break;
        std::uint64_t handle = 0;
        // A field that is no unsigned integer, an empty resolver and an unknown handle all end as
        // null and get the same refusal.
        kelm::IDispatch* target = unsignedOf(field, handle) && resolve ? resolve(handle) : nullptr;
        if (target == nullptr)
            return kelm::E_INVALIDARG;
        value = VARIANT::fromDispatch(target);
        break;
    }
    case kelm::VT_ERROR: {
        std::int64_t code = 0;
        // Accepts a code in its signed or its unsigned spelling: -2147024809 and 2147942487 have
        // the same 32 bits, 0x80070057, and give the same scode. encodeValue writes the signed
        // one.
        ok = signedOf(field, code) && code >= std::numeric_limits<std::int32_t>::min() &&
             code <= static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max());
        value.scode = static_cast<kelm::HRESULT>(static_cast<std::uint32_t>(code));
        break;
    }
    case kelm::VT_BOOL:
        ok = field.kind() == JsonValue::Kind::Boolean;
        if (ok)
            value.boolVal = field.asBool() ? kelm::VARIANT_TRUE : kelm::VARIANT_FALSE;
        break;
    case kelm::VT_I1: ok = rangedOf(field, value.cVal); break;
    case kelm::VT_UI1: ok = rangedOf(field, value.bVal); break;
    case kelm::VT_UI2: ok = rangedOf(field, value.uiVal); break;
    case kelm::VT_UI4:
    case kelm::VT_UINT: ok = rangedOf(field, value.ulVal); break;
    case kelm::VT_I8: ok = signedOf(field, value.llVal); break;
    case kelm::VT_UI8: ok = unsignedOf(field, value.ullVal); break;
    default: return kelm::E_INVALIDARG;
    }
    if (!ok)
        return kelm::E_INVALIDARG;
    if (vt != kelm::VT_DISPATCH)
        value.vt = vt;
    out = std::move(value);
    return kelm::S_OK;
}

// Returns E_UNEXPECTED when the text is no JSON object and E_INVALIDARG when a field is missing or
// wrong. out is filled as the checks go along, so after a failure it may hold part of a request,
// such as the names before a bad one; apart from the id, use it only on S_OK.
kelm::HRESULT decodeRequest(std::string_view json, const HandleResolver& resolve, Request& out)
{
    out = Request();
    JsonValue root;
    if (root.parse(json).code != kelm::parsers::errors::None || root.kind() != JsonValue::Kind::Object)
        return kelm::E_UNEXPECTED;
    const JsonObject& object = root.asObject();
    // Read before every other field, so that out.id is already set when a later check fails and a
    // refusal can still be matched to its call.
    const JsonValue* id = object.find("id");
    if (id == nullptr || !unsignedOf(*id, out.id))
        return kelm::E_INVALIDARG;
    const JsonValue* op = object.find("op");
    if (op == nullptr || op->kind() != JsonValue::Kind::String)
        return kelm::E_INVALIDARG;
    bool known = false;
    for (const auto& entry : operations) {
        if (op->asString() == entry.name) {
            out.operation = entry.operation;
            known = true;
        }
    }
    if (!known)
        return kelm::E_INVALIDARG;

    // Handled before the handle check, because a creation has no object to name yet.
    if (out.operation == Operation::Create) {
        const JsonValue* cls = object.find("class");
        if (cls == nullptr || cls->kind() != JsonValue::Kind::String || cls->asString().empty())
            return kelm::E_INVALIDARG;
        out.classText = stringOfUtf8(cls->asString());
        return kelm::S_OK;
    }
    // Every remaining operation acts on an object, so the handle must resolve already at this
    // point. Only the number is kept in out, not the pointer.
    const JsonValue* handle = object.find("handle");
    if (handle == nullptr || !unsignedOf(*handle, out.handle) || !resolve || resolve(out.handle) == nullptr)
        return kelm::E_INVALIDARG;

    switch (out.operation) {
    case Operation::QueryInterface: {
        const JsonValue* iid = object.find("iid");
        // The parser reads up to a zero: "<iid>\u0000junk" must not pass for the iid.
        if (iid == nullptr || iid->kind() != JsonValue::Kind::String ||
            iid->asString().find('\0') != std::string::npos)
            return kelm::E_INVALIDARG;
        if (!kelm::Uuid::parse(out.iid, iid->asString().c_str()))
            return kelm::E_INVALIDARG;
        return kelm::S_OK;
    }
    case Operation::GetIDsOfNames: {
        const JsonValue* names = object.find("names");
        if (names == nullptr || names->kind() != JsonValue::Kind::Array || names->asArray().empty())
            return kelm::E_INVALIDARG;
        for (const JsonValue& name : names->asArray()) {
            // Names reach the dispatcher as zero-ended texts: one with a zero inside would
            // answer for its first part.
            if (name.kind() != JsonValue::Kind::String || name.asString().find('\0') != std::string::npos)
                return kelm::E_INVALIDARG;
            out.names.push_back(stringOfUtf8(name.asString()));
        }
        return kelm::S_OK;
    }
    case Operation::Invoke: {
        const JsonValue* dispid = object.find("dispid");
        const JsonValue* flags = object.find("flags");
        if (dispid == nullptr || !rangedOf(*dispid, out.dispid) || flags == nullptr || !rangedOf(*flags, out.flags))
            return kelm::E_INVALIDARG;
        // At least one flag is needed and no unknown bit may be set. Combinations pass, such as a
        // method call that may also be a property read.
        constexpr std::uint16_t known = kelm::DISPATCH_METHOD | kelm::DISPATCH_PROPERTYGET |
                                        kelm::DISPATCH_PROPERTYPUT | kelm::DISPATCH_PROPERTYPUTREF;
        if (out.flags == 0 || (out.flags & ~known) != 0)
            return kelm::E_INVALIDARG;
        // Leaving out "args" means no arguments. They keep the order in which they arrive, and one
        // bad argument refuses the whole call.
        if (const JsonValue* args = object.find("args")) {
            if (args->kind() != JsonValue::Kind::Array)
                return kelm::E_INVALIDARG;
            for (const JsonValue& arg : args->asArray()) {
                VARIANT value;
                const kelm::HRESULT hr = decodeValue(arg, resolve, value);
                if (kelm::FAILED(hr))
                    return hr;
                out.params.args.push_back(std::move(value));
            }
        }
        if (const JsonValue* named = object.find("named")) {
            // Must follow the arguments, whose count is the limit: with two arguments, three named
            // entries are refused, and without "args" only an empty list passes.
            if (named->kind() != JsonValue::Kind::Array || named->asArray().size() > out.params.args.size())
                return kelm::E_INVALIDARG;
            for (const JsonValue& entry : named->asArray()) {
                kelm::DISPID position = 0;
                if (!rangedOf(entry, position))
                    return kelm::E_INVALIDARG;
                out.params.namedIds.push_back(position);
            }
        }
        return kelm::S_OK;
    }
    // AddRef and Release carry nothing beyond the handle checked above.
    default:
        return kelm::S_OK;
    }
}

// Writes the fields decodeRequest reads for the same operation, so the two must change together.
// It does not check the request: an empty class or name list is written as it stands and refused
// on decoding.
std::string encodeRequest(const Request& request, const HandleLookup& lookup)
{
    JsonObject object;
    object.member("id") = JsonValue(request.id);
    for (const auto& entry : operations) {
        if (entry.operation == request.operation)
            object.member("op") = JsonValue(entry.name);
    }
    if (request.operation == Operation::Create) {
        object.member("class") = JsonValue(utf8Of(request.classText));
        return kelm::jsonText(JsonValue(object));
    }
    object.member("handle") = JsonValue(request.handle);
    switch (request.operation) {
    case Operation::QueryInterface: object.member("iid") = JsonValue(request.iid.toNarrowString()); break;
    case Operation::GetIDsOfNames: {
        JsonValue& names = object.member("names");
        JsonValue::Array list;
        for (const kelm::String& name : request.names)
            list.emplace_back(utf8Of(name));
        names.setArray() = std::move(list);
        break;
    }
    case Operation::Invoke: {
        object.member("dispid") = JsonValue(static_cast<std::int64_t>(request.dispid));
        object.member("flags") = JsonValue(static_cast<std::int64_t>(request.flags));
        JsonValue::Array args;
        for (const VARIANT& arg : request.params.args)
            args.push_back(encodeValue(arg, lookup));
        // Written even when empty, as is "named" below; decodeRequest treats an empty list and a
        // missing one alike.
        object.member("args").setArray() = std::move(args);
        JsonValue::Array named;
        for (kelm::DISPID position : request.params.namedIds)
            named.emplace_back(static_cast<std::int64_t>(position));
        object.member("named").setArray() = std::move(named);
        break;
    }
    default: break;
    }
    return kelm::jsonText(JsonValue(object));
}

// Returns true only when every byte has been handed to the socket. After false a part may already
// have gone out, leaving the peer inside a frame, so the connection cannot carry another one. It
// takes no lock: callers that share a descriptor must take turns, or their frames may mix.
bool sendAll(int fd, std::string_view bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take fewer bytes than offered, so each round continues after those already
        // sent. MSG_NOSIGNAL makes a closed peer show up as an error here instead of raising
        // SIGPIPE, which by default ends the process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        // A signal that interrupts the call before any byte was taken is no failure; the same
        // range is offered again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace automation
