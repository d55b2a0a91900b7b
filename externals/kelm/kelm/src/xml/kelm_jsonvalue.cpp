/*
 * Holds JSON as a tree of JsonValue nodes, reads it from text and writes it back. parseJson pulls
 * events from a JsonParser and places each value through a stack of open nodes; the two parse
 * methods run it on a temporary, so a reported problem leaves the receiver as it was. The payload
 * variant decides a node's kind, and the typed reads such as asArray throw on another kind instead
 * of converting. Arrays and objects sit behind unique pointers, so copying duplicates them
 * explicitly and moving resets the source to Undefined. jsonText writes compact JSON, toText a
 * plain text.
 */
#include "xml/kelm_jsonvalue.h"

#include "base/kelm_narrowcast.h"
#include "base/kelm_string.h"
#include "xml/kelm_jsonparser.h"
#include "xml/kelm_parserexception.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>
#include <stdexcept>

namespace kelm {

namespace {

using parsers::lang_jsonx::Symbol;

// Doubles whole and below this magnitude are written as integers; above it the integer text
// may no longer read back as the same double.
constexpr double ExactIntegerLimit = 9007199254740992.0;   // 2^53

std::string fixedText(double value, int decimals)
{
    // The largest double has 309 digits before the point.
    char buffer[400];
    // toText asks for 6 decimals at most, so sign, 309 digits, point and decimals need no more
    // than 317 characters.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// The shortest text that reads back as this double. A whole value of 2^53 or more may come out
// as bare digits ("18446744073709552000"), which readers take for an integer of another value
// or one beyond 64 bits; those are written with an exponent instead.
std::string shortestText(double value)
{
    char buffer[64];
    // Without a precision to_chars takes the shorter of the plain and the exponent form: 0.1 stays
    // 0.1, and 1e22 comes out as 1e+22.
    std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    // "inf" and "nan" hold an "n".
    if (written.ec == std::errc() && std::string_view(buffer, written.ptr).find_first_of(".en") == std::string_view::npos)
        written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return written.ec == std::errc() ? std::string(buffer, written.ptr) : std::string();
}

// Infinity counts as whole, so toText asks for no decimals. numberText still hands it to
// shortestText because it is not below the limit. NaN is not whole.
bool isWhole(double value)
{
    return std::isinf(value) || (std::isfinite(value) && value == std::trunc(value));
}

// A signed value for a text starting with "-", else an unsigned one; decimal, or hexadecimal
// after "0x"; every digit up to the first other character, however many there are. Nothing
// when no digit is there or the value does not fit 64 bits.
std::optional<JsonNumber> readInteger(std::string_view text)
{
    // from_chars takes no sign for an unsigned type, so the sign is removed first and applied at
    // the end. That also lets it stand before the base prefix: -0x10 gives -16.
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    int base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // Reached by a text without digits, such as 0x alone, and by a magnitude above
    // 18446744073709551615.
    if (error != std::errc())
        return std::nullopt;
    if (!negative)
        return JsonNumber(magnitude);
    // The negative range goes one further than the positive: -9223372036854775808 has the
    // magnitude 2^63 and fits, while -9223372036854775809 is refused.
    constexpr std::uint64_t limit = std::uint64_t{1} << 63;
    if (magnitude > limit)
        return std::nullopt;
    // The unsigned subtraction wraps: 5 becomes 2^64 - 5, which converts to -5. Negating after a
    // conversion to signed would overflow for 2^63.
    return JsonNumber(static_cast<std::int64_t>(0 - magnitude));
}

// strtod in the classic "C" locale, whatever the process locale is, over the whole text: a
// number written whole ("%.16f" of 1e300) or with a long fraction reads as its value.
std::optional<double> readDouble(std::string_view text)
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // strtod_l needs a zero at the end, which a view does not promise, so the text is copied.
    const std::string digits(text);
    char* end = nullptr;
    const double value = strtod_l(digits.c_str(), &end, classic);
    // Only a text with no number at its start is refused. A value too large for a double is not:
    // 1e999 gives infinity.
    if (end == digits.c_str())
        return std::nullopt;
    return value;
}

std::string failureMessage(const wchar_t* format, std::string_view text)
{
    return String(translate(format).arg(String::fromUtf8(std::string(text)))).toUtf8();
}

// The value a scalar event stands for; false (the value 0) when its number has no reading.
bool setScalar(JsonValue& target, const parsers::JsonParser& parser)
{
    const parsers::JsonParser::JsonToken& token = parser.current();
    const std::string_view text = parser.currentText();
    switch (token.kind) {
    case Symbol::IntegerLiteral:
        if (const auto number = readInteger(text)) {
            target = JsonValue(*number);
            return true;
        }
        // The target still becomes a number, signed or unsigned as the text asked for:
        // 99999999999999999999 does not fit 64 bits and leaves an unsigned 0, while the false
        // result makes parseJson report it.
        target = text.starts_with('-') ? JsonValue(std::int64_t{0}) : JsonValue(std::uint64_t{0});
        return false;
    case Symbol::DoubleLiteral:
        if (const auto number = readDouble(text)) {
            target = JsonValue(*number);
            return true;
        }
        target = JsonValue(0.0);
        return false;
    // A bare word becomes a string too, so abc and "abc" give equal values.
    case Symbol::StringLiteral:
    case Symbol::Identifier:
        target = JsonValue(std::string(text));
        return true;
    case Symbol::True:
    case Symbol::False:
        target = JsonValue(token.kind == Symbol::True);
        return true;
    case Symbol::Null:
        target = JsonValue(JsonValue::Kind::Null);
        return true;
    default:
        throw JsonUnhandledValueType();
    }
}

// Where an opening or a scalar goes: the root at the top level, a new element of an array, or
// the member a key has pushed.
JsonValue& openTarget(std::vector<JsonValue*>& stack, JsonValue& root)
{
    // The stored pointers outlast growing containers because a container gets a new child only
    // while it is on top of the stack, when its earlier children have been popped. Pushing a
    // second child while the first is still on the stack would break this.
    if (stack.empty())
        stack.push_back(&root);
    else if (stack.back()->kind() == JsonValue::Kind::Array)
        stack.push_back(&stack.back()->asArray().emplace_back());
    // With a key's member on top nothing is pushed: the member itself is filled, and a single pop
    // takes it off again.
    return *stack.back();
}

void appendQuoted(std::string_view text, std::string& out)
{
    static constexpr char HexDigits[] = "0123456789abcdef";
    out += '"';
    for (const char ch : text) {
        // As signed values, bytes of 0x80 and up would be negative and pass the test for control
        // characters below. As unsigned ones they are copied unchanged, which keeps UTF-8 text
        // whole.
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                out += "\\u00";
                // The high half of the byte comes first: 0x1B ends in the digits 1 and b, giving
                // 001b after the u.
                out += HexDigits[byte >> 4];
                out += HexDigits[byte & 0x0F];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

std::string numberText(const JsonNumber& number)
{
    switch (number.kind()) {
    case JsonNumber::Signed:
        return std::to_string(number.asSigned());
    case JsonNumber::Unsigned:
        return std::to_string(number.asUnsigned());
    case JsonNumber::Double: {
        const double value = number.asDouble();
        // 3.0 is written as 3 and therefore reads back as an integer. 0.5 and whole values from
        // 2^53 on go to shortestText.
        if (isWhole(value) && std::fabs(value) < ExactIntegerLimit)
            return fixedText(value, 0);
        return shortestText(value);
    }
    default:
        throw JsonUnhandledType();
    }
}

// The serializer behind toJsonText: compact standard JSON.
void appendJson(const JsonValue& value, std::string& out)
{
    switch (value.kind()) {
    case JsonValue::Kind::Null:
        out += "null";
        return;
    case JsonValue::Kind::Boolean:
        out += value.asBool() ? "true" : "false";
        return;
    case JsonValue::Kind::Number:
        out += numberText(value.asNumber());
        return;
    case JsonValue::Kind::String:
        appendQuoted(value.asString(), out);
        return;
    case JsonValue::Kind::Array: {
        out += '[';
        bool first = true;
        for (const JsonValue& element : value.asArray()) {
            if (!first)
                out += ',';
            first = false;
            appendJson(element, out);
        }
        out += ']';
        return;
    }
    case JsonValue::Kind::Object: {
        out += '{';
        bool first = true;
        // Members are written in the order the object holds them; for a parsed text that is the
        // order in which each key first appeared.
        for (const auto& [key, member] : value.asObject().members()) {
            if (!first)
                out += ',';
            first = false;
            appendQuoted(key, out);
            out += ':';
            appendJson(member, out);
        }
        out += '}';
        return;
    }
    // Undefined has no JSON form and ends here, so a member that was added but not given a value
    // makes the whole write throw.
    default:
        throw JsonUnhandledType();
    }
}

} // namespace

// Kind and bits are taken over unchecked. A kind that is none of the three is noticed only later,
// when numberText or jsonNumberToBool throws.
JsonNumber JsonNumber::fromBits(std::int32_t kind, std::uint64_t bits)
{
    JsonNumber number;
    number.m_kind = kind;
    number.m_bits = bits;
    return number;
}

bool jsonNumberToBool(const JsonNumber& number)
{
    switch (number.kind()) {
    case JsonNumber::Double:
        return narrow_cast<bool>(number.asDouble());
    case JsonNumber::Signed:
        return narrow_cast<bool>(number.asSigned());
    case JsonNumber::Unsigned:
        return narrow_cast<bool>(number.asUnsigned());
    default:
        throw std::logic_error("JsonNumber: Unhandled type");
    }
}

// Starts the value with the empty content of its kind, such as false, an empty string or an array
// without elements, so the typed reads work at once.
JsonValue::JsonValue(Kind kind)
{
    switch (kind) {
    case Kind::Undefined: break;
    case Kind::Null: m_payload = NullTag{}; break;
    case Kind::Boolean: m_payload = false; break;
    case Kind::Number: m_payload = JsonNumber(); break;
    case Kind::String: m_payload = std::string(); break;
    case Kind::Array: m_payload = std::make_unique<Array>(); break;
    case Kind::Object: m_payload = std::make_unique<JsonObject>(); break;
    default: throw JsonUnhandledType();
    }
}

JsonValue::JsonValue(bool value) : m_payload(value) {}
JsonValue::JsonValue(std::int64_t value) : m_payload(JsonNumber(value)) {}
JsonValue::JsonValue(std::uint64_t value) : m_payload(JsonNumber(value)) {}
JsonValue::JsonValue(double value) : m_payload(JsonNumber(value)) {}
JsonValue::JsonValue(JsonNumber number) : m_payload(number) {}
// Without this overload a string literal would turn into a bool, because a pointer converts to
// bool ahead of any class type. The pointer must not be null.
JsonValue::JsonValue(const char* text) : m_payload(std::string(text)) {}
JsonValue::JsonValue(std::string text) : m_payload(std::move(text)) {}
JsonValue::JsonValue(const JsonObject& object) : m_payload(std::make_unique<JsonObject>(object)) {}

JsonValue::Payload JsonValue::copyOf(const Payload& payload)
{
    // A unique pointer cannot be copied, so the array or object behind it is copied into a new
    // one. Its elements are values that pass through here in turn, which makes the copy deep.
    return std::visit(
        [](const auto& held) -> Payload {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::unique_ptr<Array>> ||
                          std::is_same_v<Held, std::unique_ptr<JsonObject>>)
                return std::make_unique<typename Held::element_type>(*held);
            else
                return held;
        },
        payload);
}

JsonValue::JsonValue(const JsonValue& other) : m_payload(copyOf(other.m_payload)) {}

JsonValue& JsonValue::operator=(const JsonValue& other)
{
    // The copy is complete before the old payload is dropped, so a value can be assigned a copy of
    // one of its own elements.
    if (this != &other)
        m_payload = copyOf(other.m_payload);
    return *this;
}

// A plain move would leave the source with the kind Array or Object over a null pointer, which
// asArray or asObject would then follow. The exchange makes it Undefined instead.
JsonValue::JsonValue(JsonValue&& other) noexcept
    : m_payload(std::exchange(other.m_payload, UndefinedTag{}))
    , m_line(other.m_line)
{
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept
{
    if (this != &other) {
        m_payload = std::exchange(other.m_payload, UndefinedTag{});
        m_line = other.m_line;
    }
    return *this;
}

JsonValue::~JsonValue() = default;

void JsonValue::clear()
{
    m_payload = UndefinedTag{};
}

std::string& JsonValue::setString()
{
    // emplace destroys what the value held before, whatever its kind, so references into the old
    // content must not be used afterwards.
    return m_payload.emplace<std::string>();
}

JsonValue::Array& JsonValue::setArray()
{
    return *m_payload.emplace<std::unique_ptr<Array>>(std::make_unique<Array>());
}

JsonObject& JsonValue::setObject()
{
    return *m_payload.emplace<std::unique_ptr<JsonObject>>(std::make_unique<JsonObject>());
}

bool JsonValue::asBool() const
{
    if (const bool* value = std::get_if<bool>(&m_payload))
        return *value;
    throw JsonInvalidType();
}

const JsonNumber& JsonValue::asNumber() const
{
    if (const JsonNumber* number = std::get_if<JsonNumber>(&m_payload))
        return *number;
    throw JsonInvalidType();
}

const std::string& JsonValue::asString() const
{
    if (const std::string* text = std::get_if<std::string>(&m_payload))
        return *text;
    throw JsonInvalidType();
}

const JsonValue::Array& JsonValue::asArray() const
{
    if (const auto* array = std::get_if<std::unique_ptr<Array>>(&m_payload))
        return **array;
    throw JsonInvalidType();
}

JsonValue::Array& JsonValue::asArray()
{
    // Casting const away is allowed because this overload is chosen only for a value that is not
    // const; the lookup and its exception stay in one place.
    return const_cast<Array&>(std::as_const(*this).asArray());
}

const JsonObject& JsonValue::asObject() const
{
    if (const auto* object = std::get_if<std::unique_ptr<JsonObject>>(&m_payload))
        return **object;
    throw JsonInvalidType();
}

JsonObject& JsonValue::asObject()
{
    return const_cast<JsonObject&>(std::as_const(*this).asObject());
}

std::string JsonValue::toText() const
{
    switch (kind()) {
    case Kind::Undefined:
        return {};
    case Kind::Null:
        return "null";
    case Kind::Boolean:
        return asBool() ? "true" : "false";
    case Kind::Number: {
        const JsonNumber& number = asNumber();
        if (number.kind() != JsonNumber::Double)
            return numberText(number);
        const double value = number.asDouble();
        // 3.0 gives 3 and 2.5 gives 2.500000. Digits beyond the sixth decimal are lost: 0.0000001
        // gives 0.000000.
        return fixedText(value, isWhole(value) ? 0 : 6);
    }
    case Kind::String:
        return asString();
    case Kind::Array:
        return "array";
    case Kind::Object:
        return "object";
    }
    throw JsonUnhandledType();
}

bool JsonValue::operator==(const JsonValue& other) const
{
    // Once the kinds agree, the typed reads below cannot throw. The line numbers play no part in
    // equality.
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::Undefined:
    case Kind::Null:
        return true;
    case Kind::Boolean:
        return asBool() == other.asBool();
    case Kind::Number:
        return asNumber() == other.asNumber();
    case Kind::String:
        return asString() == other.asString();
    case Kind::Array:
        return asArray() == other.asArray();
    case Kind::Object:
        return asObject() == other.asObject();
    }
    throw JsonUnhandledType();
}

parsers::Token JsonValue::parse(std::string_view text)
{
    parsers::SourceReader reader{parsers::SourceView(text)};
    // Stays Null when the text holds nothing but blanks and comments, which parseJson does not
    // report as a problem.
    JsonValue parsed(Kind::Null);
    parsers::Token problem = parseJson(reader, parsed);
    if (problem.code == parsers::errors::None)
        *this = std::move(parsed);
    return problem;
}

const JsonValue* JsonObject::find(const std::string& key) const
{
    for (const auto& [name, value] : m_members)
        if (name == key)
            return &value;
    return nullptr;
}

JsonValue* JsonObject::find(const std::string& key)
{
    return const_cast<JsonValue*>(std::as_const(*this).find(key));
}

const JsonValue* JsonObject::find(const char* key) const
{
    const std::size_t at = position(key);
    return at == m_members.size() ? nullptr : &m_members[at].second;
}

JsonValue* JsonObject::find(const char* key)
{
    return const_cast<JsonValue*>(std::as_const(*this).find(key));
}

std::size_t JsonObject::position(const char* key) const
{
    // The key must not be null. The view lets the names be compared without building a string for
    // the search.
    const std::string_view wanted(key);
    for (std::size_t i = 0; i < m_members.size(); ++i)
        if (m_members[i].first == wanted)
            return i;
    // The member count stands for an absent key; find turns it into a null pointer.
    return m_members.size();
}

// Looks before it adds, so a key appears once and the first match in find is the only one. A new
// member starts Undefined. Adding may move the other members, so a reference from an earlier call
// should not be kept across this one.
JsonValue& JsonObject::member(std::string_view key)
{
    for (auto& [name, value] : m_members)
        if (name == key)
            return value;
    return m_members.emplace_back(std::string(key), JsonValue()).second;
}

bool JsonObject::operator==(const JsonObject& other) const
{
    // Order counts: {"a":1,"b":2} and {"b":2,"a":1} are not equal.
    return m_members == other.m_members;
}

parsers::Token JsonObject::parse(std::string_view text)
{
    JsonValue parsed;
    parsers::Token problem = parsed.parse(text);
    if (problem.code != parsers::errors::None)
        return problem;
    // An empty text arrives here as Null, so for an object it is a problem although
    // JsonValue::parse accepts it.
    if (parsed.kind() != JsonValue::Kind::Object) {
        problem.code = parsers::errors::RequiredObject;
        problem.message = translate(L"JSON does not specify an object at the document root.").toUtf8();
        return problem;
    }
    // The former members are replaced, not merged with the new ones.
    m_members = std::move(parsed.asObject().m_members);
    return problem;
}

std::string JsonObject::toJsonText() const
{
    return jsonText(JsonValue(*this));
}

std::string jsonText(const JsonValue& value)
{
    std::string out;
    appendJson(value, out);
    return out;
}

parsers::Token parseJson(parsers::SourceReader& reader, JsonValue& root)
{
    parsers::JsonParser parser(reader);
    // Without a reporter the parser would throw at its first problem. Switched off, a problem ends
    // the loop and comes back through lastProblem.
    parser.setThrowOnError(false);
    // The path of open nodes. For {"a":[1]} the brace pushes the root, the key pushes a, the
    // bracket fills a without a push, 1 is pushed and popped, and the closing brackets pop a and
    // then the root.
    std::vector<JsonValue*> stack;
    try {
        // The document is its root value: reading ends when the root is complete, and only
        // blanks and comments may follow it.
        bool rootRead = false;
        while (!rootRead && parser.next()) {
            const parsers::JsonParser::JsonToken& event = parser.current();
            const std::int32_t line = parser.lineOf(event);
            switch (event.kind) {
            case Symbol::BeginObject:
            case Symbol::BeginArray: {
                JsonValue& target = openTarget(stack, root);
                if (event.kind == Symbol::BeginObject)
                    target.setObject();
                else
                    target.setArray();
                target.setLine(line);
                break;
            }
            case Symbol::EndObject:
            case Symbol::EndArray:
                stack.pop_back();
                rootRead = stack.empty();
                break;
            case Symbol::Key: {
                // A repeated key's new value replaces the old one; left in place, an old array
                // would take the new value as its element.
                JsonValue& slot = stack.back()->asObject().member(parser.currentText());
                slot.clear();
                stack.push_back(&slot);
                break;
            }
            default: {
                JsonValue& target = openTarget(stack, root);
                const bool read = setScalar(target, parser);
                target.setLine(line);
                stack.pop_back();
                rootRead = stack.empty();
                // The number is still the current event, so the problem points at it. This has to
                // happen before the next call of parser.next replaces the event.
                if (!read)
                    parser.rejectCurrent(failureMessage(event.kind == Symbol::DoubleLiteral
                                                            ? L"Failed to parse double value %0"
                                                            : L"Failed to parse integer value %0",
                                                        parser.currentText()));
                break;
            }
            }
        }
        // After a problem inside the root that problem is the one to return, so the rest of the
        // text is looked at only when there was none.
        if (parser.ok())
            parser.expectEndOfText();
    } catch (const parsers::EncodingException& e) {
        // A \u escape of a lone surrogate: a problem of the text like any other.
        return parsers::Token{parsers::errors::UnicodeEncoding, parser.charLocation(), e.encodingMessage()};
    }
    // After a problem the root keeps what was read up to that point, so a caller that wants all or
    // nothing should pass a temporary.
    return parser.lastProblem();
}

} // namespace kelm
