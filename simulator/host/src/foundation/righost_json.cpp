#include "foundation/righost_json.h"

#include "data/kelm_jsonexception.h"
#include "data/kelm_jsonscanner.h"
#include "xml/kelm_jsonwriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace righost::json {

// ---------------------------------------------------------------------------------------
// JsonObject

JsonObject::JsonObject() = default;
JsonObject::JsonObject(const JsonObject& other) = default;
JsonObject::JsonObject(JsonObject&& other) noexcept = default;
JsonObject& JsonObject::operator=(const JsonObject& other) = default;
JsonObject& JsonObject::operator=(JsonObject&& other) noexcept = default;
JsonObject::~JsonObject() = default;

JsonObject::iterator JsonObject::find(std::string_view key)
{
    for (auto it = m_members.begin(); it != m_members.end(); ++it)
        if (it->key == key)
            return it;
    return m_members.end();
}

JsonObject::const_iterator JsonObject::find(std::string_view key) const
{
    for (auto it = m_members.begin(); it != m_members.end(); ++it)
        if (it->key == key)
            return it;
    return m_members.end();
}

JsonValue& JsonObject::operator[](std::string_view key)
{
    const auto it = find(key);
    if (it != m_members.end())
        return it->value;
    return append(std::string(key), JsonValue(JsonValue::Null));
}

JsonValue& JsonObject::append(std::string key, JsonValue value)
{
    m_members.push_back(JsonMember{std::move(key), std::move(value)});
    return m_members.back().value;
}

JsonObject::iterator JsonObject::begin() { return m_members.begin(); }
JsonObject::iterator JsonObject::end() { return m_members.end(); }
JsonObject::const_iterator JsonObject::begin() const { return m_members.begin(); }
JsonObject::const_iterator JsonObject::end() const { return m_members.end(); }
std::size_t JsonObject::size() const { return m_members.size(); }
bool JsonObject::empty() const { return m_members.empty(); }
void JsonObject::clear() { m_members.clear(); }

bool operator==(const JsonObject& left, const JsonObject& right)
{
    return left.m_members == right.m_members;
}

// ---------------------------------------------------------------------------------------
// JsonValue

JsonValue::JsonValue(std::int32_t kind) : m_kind(kind)
{
    switch (kind) {
    case None:
    case Null: break;
    case Boolean: m_payload = false; break;
    case Number: m_payload = 0.0; break;
    case String: m_payload = std::string(); break;
    case Array: m_payload = JsonArray(); break;
    case Object: m_payload = JsonObject(); break;
    default: throw kelm::JsonUnhandledType();
    }
}

JsonValue::JsonValue(bool value) : m_kind(Boolean), m_payload(value) {}
JsonValue::JsonValue(double value) : m_kind(Number), m_payload(value) {}
JsonValue::JsonValue(std::string text) : m_kind(String), m_payload(std::move(text)) {}
JsonValue::JsonValue(const char* text) : JsonValue(std::string(text ? text : "")) {}
JsonValue::JsonValue(JsonArray elements) : m_kind(Array), m_payload(std::move(elements)) {}
JsonValue::JsonValue(JsonObject members) : m_kind(Object), m_payload(std::move(members)) {}

JsonValue::JsonValue(JsonValue&& other) noexcept
    : m_kind(std::exchange(other.m_kind, None)), m_payload(std::exchange(other.m_payload, std::monostate()))
{
}

JsonValue& JsonValue::operator=(const JsonValue& other)
{
    if (this == &other)
        return *this;
    // Built first, so a failing copy leaves the target as it was.
    JsonValue copy(other);
    clear();
    *this = std::move(copy);
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept
{
    if (this == &other)
        return *this;
    // The source may be a part of this value's payload: take it out before replacing.
    Payload payload = std::exchange(other.m_payload, std::monostate());
    m_kind = std::exchange(other.m_kind, None);
    m_payload = std::move(payload);
    return *this;
}

JsonValue::~JsonValue() = default;

void JsonValue::clear()
{
    m_payload = std::monostate();
    m_kind = None;
}

bool JsonValue::asBool() const
{
    if (m_kind != Boolean)
        throw kelm::JsonInvalidType();
    return std::get<bool>(m_payload);
}

double JsonValue::asNumber() const
{
    if (m_kind != Number)
        throw kelm::JsonInvalidType();
    return std::get<double>(m_payload);
}

const std::string& JsonValue::asString() const
{
    if (m_kind != String)
        throw kelm::JsonInvalidType();
    return std::get<std::string>(m_payload);
}

JsonObject& JsonValue::asObject()
{
    if (m_kind != Object)
        throw kelm::JsonInvalidType();
    return std::get<JsonObject>(m_payload);
}

const JsonObject& JsonValue::asObject() const
{
    if (m_kind != Object)
        throw kelm::JsonInvalidType();
    return std::get<JsonObject>(m_payload);
}

JsonArray& JsonValue::asArray()
{
    if (m_kind != Array)
        throw kelm::JsonInvalidType();
    return std::get<JsonArray>(m_payload);
}

const JsonArray& JsonValue::asArray() const
{
    if (m_kind != Array)
        throw kelm::JsonInvalidType();
    return std::get<JsonArray>(m_payload);
}

std::string JsonValue::toText() const
{
    switch (m_kind) {
    case None: return {};
    case Null: return "null";
    case Boolean: return std::get<bool>(m_payload) ? "true" : "false";
    case Number: return numberText(std::get<double>(m_payload));
    case String: return std::get<std::string>(m_payload);
    case Array: return "array";
    case Object: return "object";
    }
    throw kelm::JsonUnhandledType();
}

bool operator==(const JsonValue& left, const JsonValue& right)
{
    return left.m_kind == right.m_kind && left.m_payload == right.m_payload;
}

std::string numberText(double value)
{
    double whole = 0.0;
    const char* format = std::modf(value, &whole) == 0.0 ? "%.f" : "%f";
    // Sized by a first call: "%f" of 1e300 has 301 digits before the point.
    const int length = std::snprintf(nullptr, 0, format, value);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, value);
    return text;
}

// ---------------------------------------------------------------------------------------
// Reading

namespace {

// Builds the tree from the scanner's events on a stack of the values being filled. The
// pointers stay valid: only the top value's container grows, and the elements a push hands
// out belong to that container's last slot, which the next growth of an outer container
// cannot reach while it is on the stack.
class JsonDomBuilder
{
public:
    explicit JsonDomBuilder(JsonValue& root) { m_stack.push_back(&root); }

    // A second root after the first one has ended.
    bool failed() const { return m_failed; }

    void onEvent(kelm::JsonScanEvent event, const kelm::JsonScanner& scanner)
    {
        if (m_stack.empty()) {
            m_failed = true;
            return;
        }
        switch (event) {
        case kelm::JsonScanEvent::ObjectBegin:
        case kelm::JsonScanEvent::ArrayBegin:
            pushElementInArray();
            *m_stack.back() = JsonValue(event == kelm::JsonScanEvent::ArrayBegin ? JsonValue::Array
                                                                                 : JsonValue::Object);
            break;
        case kelm::JsonScanEvent::Key: {
            JsonValue& member = m_stack.back()->asObject().append(std::string(scanner.text()),
                                                                  JsonValue(JsonValue::Null));
            m_stack.push_back(&member);
            break;
        }
        case kelm::JsonScanEvent::Scalar:
            pushElementInArray();
            *m_stack.back() = scalar(scanner);
            m_stack.pop_back();
            break;
        case kelm::JsonScanEvent::ObjectEnd:
        case kelm::JsonScanEvent::ArrayEnd:
            m_stack.pop_back();
            break;
        }
    }

private:
    void pushElementInArray()
    {
        JsonValue& top = *m_stack.back();
        if (top.kind() != JsonValue::Array)
            return;
        top.asArray().emplace_back(JsonValue::Null);
        m_stack.push_back(&top.asArray().back());
    }

    static JsonValue scalar(const kelm::JsonScanner& scanner)
    {
        switch (scanner.valueKind()) {
        case kelm::JsonValueKind::String: return JsonValue(std::string(scanner.text()));
        case kelm::JsonValueKind::Number: {
            // strtod reads the hexadecimal integers the scanner admits as well; the program
            // never changes the C locale, so the point is always ".".
            const std::string digits(scanner.text());
            return JsonValue(std::strtod(digits.c_str(), nullptr));
        }
        case kelm::JsonValueKind::True: return JsonValue(true);
        case kelm::JsonValueKind::False: return JsonValue(false);
        case kelm::JsonValueKind::Null: return JsonValue(JsonValue::Null);
        case kelm::JsonValueKind::None: break;
        }
        throw kelm::JsonUnhandledValueType();
    }

    std::vector<JsonValue*> m_stack;
    bool m_failed = false;
};

} // namespace

bool JsonObject::parse(std::string_view text, ParseOutcome* outcome)
{
    JsonValue root(JsonValue::Null);
    JsonDomBuilder builder(root);
    const kelm::JsonScanner* scannerSeen = nullptr;
    kelm::JsonScanner scanner([&builder, &scannerSeen](kelm::JsonScanEvent event) {
        builder.onEvent(event, *scannerSeen);
    });
    scannerSeen = &scanner;

    ParseOutcome result;
    bool stopped = false;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        // The builder's refusal shows at the byte after the one that raised it.
        if (builder.failed() || scanner.step(byte) != kelm::JsonScanner::StepOk) {
            stopped = true;
            break;
        }
        if (byte == '\n') {
            ++result.line;
            result.column = 0;
        } else if (byte != '\r') {
            ++result.column;
        }
    }
    const bool endFailed = scanner.step(0) != kelm::JsonScanner::StepOk;
    result.failed = (stopped || endFailed || builder.failed() || scanner.depth() != 0) ? 1 : 0;
    if (outcome)
        *outcome = result;
    if (result.failed != 0 || root.kind() != JsonValue::Object)
        return false;
    m_members = std::move(root.asObject().m_members);
    return true;
}

// ---------------------------------------------------------------------------------------
// Writing

namespace {

void writeValue(kelm::JsonWriterBase& writer, const JsonValue& value);

void writeMembers(kelm::JsonWriterBase& writer, const JsonObject& object)
{
    writer.beginObject();
    // A container opened straight after its key stays on the key's line.
    for (const JsonMember& member : object) {
        writer.putKey(member.key);
        writeValue(writer, member.value);
    }
    writer.endObject();
}

void writeValue(kelm::JsonWriterBase& writer, const JsonValue& value)
{
    switch (value.kind()) {
    // The writer places a literal given as text like a number.
    case JsonValue::Null: writer.putNumberText("null"); return;
    case JsonValue::Boolean: writer.putBool(value.asBool()); return;
    case JsonValue::Number: {
        const double number = value.asNumber();
        writer.putNumberText(std::isfinite(number) ? value.toText() : std::string("null"));
        return;
    }
    case JsonValue::String: writer.putString(value.asString()); return;
    case JsonValue::Array:
        writer.beginArray();
        for (const JsonValue& element : value.asArray())
            writeValue(writer, element);
        writer.endArray();
        return;
    case JsonValue::Object: writeMembers(writer, value.asObject()); return;
    default: throw kelm::JsonUnhandledType();
    }
}

} // namespace

std::string toJsonText(const JsonValue& value)
{
    std::string text;
    kelm::JsonWriter<std::string> writer(text, 0);
    writeValue(writer, value);
    return text;
}

std::string toJsonText(const JsonObject& object)
{
    std::string text;
    kelm::JsonWriter<std::string> writer(text, 0);
    writeMembers(writer, object);
    return text;
}

} // namespace righost::json
