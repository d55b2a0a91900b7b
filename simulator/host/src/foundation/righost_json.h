// The host program's JSON document: the StartupInfo it sends, the layout texts and the
// plug-in's extras it reads. Numbers are always doubles, members keep their order and may
// repeat a key, texts are the bytes as received. Reading runs over the foundation's byte
// scanner (relaxed JSON: bare keys, comments, hexadecimal integers, 64 levels), writing over
// its forward-only writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace righost::json {

class JsonValue;
struct JsonMember;

using JsonArray = std::vector<JsonValue>;

// Where JsonObject::parse stopped: line and column count from 0, carriage returns take no
// column.
struct ParseOutcome
{
    std::int32_t failed = 0;
    std::int32_t line = 0;
    std::int32_t column = 0;
};

// An object's members in order; a key may occur more than once.
class JsonObject
{
public:
    using iterator = std::vector<JsonMember>::iterator;
    using const_iterator = std::vector<JsonMember>::const_iterator;

    JsonObject();
    JsonObject(const JsonObject& other);
    JsonObject(JsonObject&& other) noexcept;
    JsonObject& operator=(const JsonObject& other);
    JsonObject& operator=(JsonObject&& other) noexcept;
    ~JsonObject();

    // Parses a text whose root is an object and, only on success, replaces the members by its
    // members. False for a syntax error (never thrown) and for a well-formed text whose root
    // is no object (failed 0 then).
    bool parse(std::string_view text, ParseOutcome* outcome = nullptr);

    // The first member with exactly these key bytes, or end().
    iterator find(std::string_view key);
    const_iterator find(std::string_view key) const;
    // The value of the first member with the key; appends (key, null) when there is none.
    JsonValue& operator[](std::string_view key);

    // Appends a member even when the key is present.
    JsonValue& append(std::string key, JsonValue value);

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;
    std::size_t size() const;
    bool empty() const;
    void clear();

    friend bool operator==(const JsonObject& left, const JsonObject& right);

private:
    std::vector<JsonMember> m_members;
};

class JsonValue
{
public:
    enum Kind : std::int32_t
    {
        None = 0,
        Null = 1,
        Boolean = 2,
        Number = 3,
        String = 4,
        Array = 5,
        Object = 6,
    };

    JsonValue() = default;   // kind 0
    // Kinds 0 and 1 hold nothing; 2 is false, 3 zero, 4 to 6 empty. Any other kind throws
    // kelm::JsonUnhandledType.
    explicit JsonValue(std::int32_t kind);
    explicit JsonValue(bool value);
    explicit JsonValue(double value);
    explicit JsonValue(std::string text);
    explicit JsonValue(const char* text);
    explicit JsonValue(JsonArray elements);
    explicit JsonValue(JsonObject members);

    JsonValue(const JsonValue& other) = default;
    JsonValue(JsonValue&& other) noexcept;
    // Clears the target first.
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    // Frees the payload; kind 0.
    void clear();

    std::int32_t kind() const { return m_kind; }

    // The payload of a boolean, number or string; another kind throws kelm::JsonInvalidType.
    bool asBool() const;
    double asNumber() const;
    const std::string& asString() const;
    // The members of an object, the elements of an array; another kind throws
    // kelm::JsonInvalidType.
    JsonObject& asObject();
    const JsonObject& asObject() const;
    JsonArray& asArray();
    const JsonArray& asArray() const;

    // The value's own text: "" for kind 0, "null", "true"/"false", a number as "%.f" when it
    // is integral and "%f" otherwise (800, -2, 0.500000), a string's bytes without quotes,
    // "array", "object".
    std::string toText() const;

    friend bool operator==(const JsonValue& left, const JsonValue& right);

private:
    using Payload = std::variant<std::monostate, bool, double, std::string, JsonArray, JsonObject>;

    std::int32_t m_kind = None;
    Payload m_payload;
};

struct JsonMember
{
    std::string key;
    JsonValue value;

    friend bool operator==(const JsonMember& left, const JsonMember& right) = default;
};

// The text of a number as JsonValue::toText writes it, sized to the number (1e300 included).
std::string numberText(double value);

// Compact JSON of a value or an object: texts escaped, numbers in their toText form. A number
// that is no finite value has no JSON form and is written null. Kind 0 anywhere throws
// kelm::JsonUnhandledType.
std::string toJsonText(const JsonValue& value);
std::string toJsonText(const JsonObject& object);

} // namespace righost::json
