// The JSON document: a tree of plain values read from text with the relaxed parser, each
// remembering the line it was read from, and written back as compact standard JSON.
#pragma once

#include "data/kelm_jsonexception.h"
#include "xml/kelm_parserdiagnostics.h"
#include "xml/kelm_parsersource.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kelm {

// The number of a JsonValue: a kind and eight bytes of value. Two numbers are equal when kind
// and bytes are, so 0.0 and -0.0 differ.
class JsonNumber
{
public:
    enum Kind : std::int32_t
    {
        Double = 0,
        Signed = 1,
        Unsigned = 2,
    };

    JsonNumber() = default;
    explicit JsonNumber(double value) : m_kind(Double), m_bits(std::bit_cast<std::uint64_t>(value)) {}
    explicit JsonNumber(std::int64_t value) : m_kind(Signed), m_bits(static_cast<std::uint64_t>(value)) {}
    explicit JsonNumber(std::uint64_t value) : m_kind(Unsigned), m_bits(value) {}
    // Any kind with its raw bytes, a kind the document does not know included.
    static JsonNumber fromBits(std::int32_t kind, std::uint64_t bits);

    std::int32_t kind() const noexcept { return m_kind; }
    std::uint64_t bits() const noexcept { return m_bits; }
    double asDouble() const noexcept { return std::bit_cast<double>(m_bits); }
    std::int64_t asSigned() const noexcept { return static_cast<std::int64_t>(m_bits); }
    std::uint64_t asUnsigned() const noexcept { return m_bits; }

    bool operator==(const JsonNumber&) const = default;

private:
    std::int32_t m_kind = Double;
    std::uint64_t m_bits = 0;
};

// A number as a boolean: only exactly 0 and 1 convert (kelm::narrow_cast); any other value
// raises narrow_cast_error, a kind other than the three std::logic_error "JsonNumber:
// Unhandled type".
bool jsonNumberToBool(const JsonNumber& number);

class JsonObject;

class JsonValue
{
public:
    enum class Kind : std::int32_t
    {
        Undefined = 0,
        Null = 1,
        Boolean = 2,
        Number = 3,
        String = 4,
        Array = 5,
        Object = 6,
    };
    using Array = std::vector<JsonValue>;

    // Undefined: no value.
    JsonValue() = default;
    // The empty value of the kind (false, the double 0, "", [] or {}); a kind outside the
    // table raises JsonUnhandledType.
    explicit JsonValue(Kind kind);
    JsonValue(bool value);
    JsonValue(std::int64_t value);
    JsonValue(std::uint64_t value);
    JsonValue(double value);
    JsonValue(JsonNumber number);
    JsonValue(const char* text);
    JsonValue(std::string text);
    JsonValue(const JsonObject& object);

    // Copies copy the whole tree and have line 0; copy assignment keeps the target's line.
    JsonValue(const JsonValue& other);
    JsonValue& operator=(const JsonValue& other);
    // Moves take the payload and the line over and leave the source undefined.
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    Kind kind() const noexcept { return static_cast<Kind>(m_payload.index()); }
    bool isUndefined() const noexcept { return kind() == Kind::Undefined; }
    // 1-based line of the value's token in the text it was read from; 0 when made in code.
    std::int32_t line() const noexcept { return m_line; }
    void setLine(std::int32_t line) noexcept { m_line = line; }

    // Undefined again.
    void clear();
    // Replace the value by an empty one of the kind, for filling.
    std::string& setString();
    Array& setArray();
    JsonObject& setObject();

    // The payload of the kind; another kind raises JsonInvalidType.
    bool asBool() const;
    const JsonNumber& asNumber() const;
    const std::string& asString() const;
    const Array& asArray() const;
    Array& asArray();
    const JsonObject& asObject() const;
    JsonObject& asObject();

    // A short text: "" undefined, "null", "true"/"false", integers in decimal, a double with
    // "%.f" when whole, else "%f"; a string itself; "array"; "object".
    std::string toText() const;

    // Kinds must match: numbers by kind and bytes, containers element by element (members in
    // order). Undefined equals undefined.
    bool operator==(const JsonValue& other) const;

    // Reads the text into a new value (starting as null) that replaces this one when the text
    // had no problem; otherwise this one is unchanged. The parser's last problem (code 0
    // without one) is returned; nothing is thrown for problems of the text.
    parsers::Token parse(std::string_view text);

private:
    struct UndefinedTag
    {
        bool operator==(const UndefinedTag&) const = default;
    };
    struct NullTag
    {
        bool operator==(const NullTag&) const = default;
    };
    using Payload = std::variant<UndefinedTag, NullTag, bool, JsonNumber, std::string, std::unique_ptr<Array>,
                                 std::unique_ptr<JsonObject>>;

    static Payload copyOf(const Payload& payload);

    Payload m_payload;
    std::int32_t m_line = 0;
};

// The members of an object in the order read or inserted; keys are UTF-8.
class JsonObject
{
public:
    using Member = std::pair<std::string, JsonValue>;
    using Members = std::vector<Member>;

    // The first member of exactly that key (same bytes), or null.
    const JsonValue* find(const std::string& key) const;
    JsonValue* find(const std::string& key);
    const JsonValue* find(const char* key) const;
    JsonValue* find(const char* key);
    // The position of that member in members(), or its size when there is none.
    std::size_t position(const char* key) const;

    // The member of that key, appended undefined when there is none.
    JsonValue& member(std::string_view key);

    const Members& members() const noexcept { return m_members; }
    Members& members() noexcept { return m_members; }
    std::size_t size() const noexcept { return m_members.size(); }
    bool empty() const noexcept { return m_members.empty(); }

    // Same count and, position by position, same keys and equal values.
    bool operator==(const JsonObject& other) const;

    // As JsonValue::parse; when the root is no object, code 3010 "JSON does not specify an
    // object at the document root." and this object is unchanged.
    parsers::Token parse(std::string_view text);

    // Compact standard JSON: no blanks, strings with \b \t \n \f \r \" \\ and \u00hh for other
    // controls and 0x7F. Whole doubles below 2^53 are written "%.f" ("3"); every other double in
    // the shortest text that reads back exactly ("0.1", "1e+300").
    std::string toJsonText() const;

private:
    Members m_members;
};

// Reads a document from the reader into root with the relaxed parser (no reporter, nothing
// thrown for problems of the text); returns the parser's last problem. Containers nest at most
// parsers JsonParser::MaxDepth deep. Integers that do not fit 64 bits and numbers without
// digits are problems ("Failed to parse integer value %0", "Failed to parse double value %0"),
// a string escape with no UTF-8 form one of code 1002.
parsers::Token parseJson(parsers::SourceReader& reader, JsonValue& root);

// The compact standard JSON text of a value; undefined (also inside) raises
// JsonUnhandledType.
std::string jsonText(const JsonValue& value);

} // namespace kelm
