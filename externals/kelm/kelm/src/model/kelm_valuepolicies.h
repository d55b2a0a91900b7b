// The value policies of the foundation library: yes/no and check-box booleans, bounded and
// free integers, reals with rounding and decimals, choices, enumerations, text maps, texts and
// colours. Each follows the policy contract of kelm_propertypolicy.h; editors come with the
// editor toolkit.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_colourrgba.h"
#include "data/kelm_enumnametable.h"
#include "data/kelm_variant.h"
#include "model/kelm_propertypolicy.h"
#include "text/kelm_stringconvert.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelm {

namespace policy_detail {

// The value's digits in base: its bit pattern in its own width (bits wide) for 2, 8 and 16,
// "0x" and "0b" forms zero-padded to that width; "???" and the decimal digits for any other
// base.
String integerText(std::int64_t value, int bits, int base);

// The value of text in base: a "0x" (base 16) or "0b" (base 2) prefix, as integerText
// writes it, is skipped. BadStringConversion for text that is no number.
std::int32_t parseSigned(const String& text, int base);
std::uint32_t parseUnsigned(const String& text, int base);
// What StringToBool reads, "1" and "0" (the forms textOf writes) without its stream.
bool parseBool(const String& text);

// Decimal digits, a minus in front where allowed, at most nine of them: what every integer
// reading of the library makes of such a text; none for any other text.
std::optional<std::int32_t> plainDecimal(std::string_view ascii, bool minus);
// The value's decimal digits, a minus in front, as String::number writes them.
std::string_view decimalText(std::int64_t value, PlainText& buffer);
// Whether text is the text of those bytes.
bool isTextOf(const String& text, std::string_view ascii);
// The text's bytes in the buffer when it is ASCII without NUL and fits; none otherwise.
std::optional<std::string_view> plainCopy(const String& text, PlainText& buffer);
// The text of ASCII bytes.
String textOfPlain(std::string_view ascii);

inline bool isTextKind(const Variant& variant)
{
    return variant.kind() == VariantKind::String || variant.kind() == VariantKind::Utf8;
}

} // namespace policy_detail

// "Yes" or "No"; text that is no yes/no word or number reads as false.
struct YesNoPolicy : PropertyPolicy
{
    bool defaultValue = false;
    bool hasDefault = false;

    String textOf(bool value) const;
    std::optional<bool> parseText(const String& text) const;
    Variant variantOf(bool value) const { return Variant(value); }
    std::optional<bool> parseVariant(const Variant& variant) const { return variant.toBool(); }
    bool isDefaultValue(bool value) const { return hasDefault && value == defaultValue; }
};

// "1" or "0"; other text raises BadStringConversion before anything is stored.
struct BoolPropertyPolicy : PropertyPolicy
{
    // A check box looks the same in a grid cell and in a form.
    static constexpr bool HasCellEditor = false;

    String textOf(bool value) const { return String(value ? L"1" : L"0"); }
    std::optional<bool> parseText(const String& text) const { return policy_detail::parseBool(text); }
    std::optional<bool> parsePlain(std::string_view ascii) const
    {
        if (ascii == "1")
            return true;
        if (ascii == "0")
            return false;
        return std::nullopt;
    }
    std::optional<std::string_view> plainTextOf(bool value, PlainText& /*buffer*/) const
    {
        return std::string_view(value ? "1" : "0");
    }
    Variant variantOf(bool value) const { return Variant(value); }
    std::optional<bool> parseVariant(const Variant& variant) const
    {
        if (policy_detail::isTextKind(variant))
            return parseText(variant.toString());
        return variant.toBool();
    }
};

// A small integer between minimum and maximum. Text in any base the text names; a number
// outside T keeps its low bits, then the bounds apply.
template <class T>
struct BoundedIntPolicy : PropertyPolicy
{
    static_assert(std::is_integral_v<T> && sizeof(T) <= 2, "bounded integers are 8 or 16 bits wide");

    std::int32_t minimum = 0;
    std::int32_t maximum = 0;

    String textOf(T value) const { return String::number(static_cast<long long>(value)); }
    std::optional<T> parseText(const String& text) const
    {
        if constexpr (std::is_signed_v<T>)
            return clamped(static_cast<T>(StringToInt32(text)));
        else
            return clamped(static_cast<T>(StringToUInt32(text)));
    }
    // A negative text into an unsigned T is left to the text reading, which wraps it.
    std::optional<T> parsePlain(std::string_view ascii) const
    {
        const std::optional<std::int32_t> number = policy_detail::plainDecimal(ascii, std::is_signed_v<T>);
        if (!number)
            return std::nullopt;
        return clamped(static_cast<T>(*number));
    }
    std::optional<std::string_view> plainTextOf(T value, PlainText& buffer) const
    {
        return policy_detail::decimalText(value, buffer);
    }
    Variant variantOf(T value) const { return Variant(static_cast<std::int32_t>(value)); }
    std::optional<T> parseVariant(const Variant& variant) const
    {
        if constexpr (std::is_signed_v<T>)
            return clamped(static_cast<T>(variant.toInt32()));
        else
            return clamped(static_cast<T>(variant.toUInt32()));
    }

    // Compared in T, as the value is stored.
    T clamped(T value) const
    {
        if (value > static_cast<T>(maximum))
            return static_cast<T>(maximum);
        if (value < static_cast<T>(minimum))
            return static_cast<T>(minimum);
        return value;
    }
};

struct IntPolicyBase : PropertyPolicy
{
    // The number base of the text: 2, 8, 10 or 16.
    std::int32_t base = 10;
    std::int32_t defaultValue = 0;
    bool hasDefault = false;
};

// Integers in the policy's base, written with "0x" or "0b" in bases 16 and 2 so that every
// text written reads back to the same value. No bounds: a number outside T keeps its low bits.
template <class T>
struct SignedIntPolicy : IntPolicyBase
{
    static_assert(std::is_signed_v<T>);

    String textOf(T value) const { return policy_detail::integerText(value, sizeof(T) * 8, base); }
    std::optional<T> parseText(const String& text) const
    {
        return static_cast<T>(policy_detail::parseSigned(text, base));
    }
    // Decimal texts only; the other bases' prefixes are the text reading's business.
    std::optional<T> parsePlain(std::string_view ascii) const
    {
        if (base != 10)
            return std::nullopt;
        const std::optional<std::int32_t> number = policy_detail::plainDecimal(ascii, true);
        if (!number)
            return std::nullopt;
        return static_cast<T>(*number);
    }
    std::optional<std::string_view> plainTextOf(T value, PlainText& buffer) const
    {
        if (base != 10)
            return std::nullopt;
        return policy_detail::decimalText(value, buffer);
    }
    Variant variantOf(T value) const { return Variant(static_cast<std::int32_t>(value)); }
    std::optional<T> parseVariant(const Variant& variant) const
    {
        if (policy_detail::isTextKind(variant))
            return parseText(variant.toString());
        return static_cast<T>(variant.toInt32());
    }
    bool isDefaultValue(T value) const { return hasDefault && value == static_cast<T>(defaultValue); }
};

template <class T>
struct UnsignedIntPolicy : IntPolicyBase
{
    static_assert(std::is_unsigned_v<T>);

    // The editor offers a hexadecimal switch.
    bool hexOption = false;

    String textOf(T value) const { return policy_detail::integerText(value, sizeof(T) * 8, base); }
    std::optional<T> parseText(const String& text) const
    {
        return static_cast<T>(policy_detail::parseUnsigned(text, base));
    }
    std::optional<T> parsePlain(std::string_view ascii) const
    {
        if (base != 10)
            return std::nullopt;
        const std::optional<std::int32_t> number = policy_detail::plainDecimal(ascii, false);
        if (!number)
            return std::nullopt;
        return static_cast<T>(static_cast<std::uint32_t>(*number));
    }
    std::optional<std::string_view> plainTextOf(T value, PlainText& buffer) const
    {
        if (base != 10)
            return std::nullopt;
        return policy_detail::decimalText(static_cast<std::int64_t>(value), buffer);
    }
    // 32-bit values need the unsigned kind; narrower ones fit the signed one.
    Variant variantOf(T value) const
    {
        if constexpr (sizeof(T) >= 4)
            return Variant(static_cast<std::uint32_t>(value));
        else
            return Variant(static_cast<std::int32_t>(value));
    }
    std::optional<T> parseVariant(const Variant& variant) const
    {
        if (policy_detail::isTextKind(variant))
            return parseText(variant.toString());
        return static_cast<T>(variant.toUInt32());
    }
    bool isDefaultValue(T value) const { return hasDefault && value == static_cast<T>(defaultValue); }
};

// Reals rounded to decimals places (negative: kept as they are). The text always uses "." as
// its decimal point, so that a saved text reads back the same under any locale.
struct RealPropertyPolicy : PropertyPolicy
{
    double reserved = 0.0;   // read by no property operation
    double defaultValue = 0.0;
    double knobMinimum = 0.0;
    double knobRange = 0.0;
    std::int32_t decimals = -1;
    // Fewer decimals than this are padded with zeros; negative: no padding.
    std::int32_t minDecimals = -1;
    // The empty text stands for NaN, both ways.
    bool allowEmpty = false;
    // Handed to the decimal editor.
    std::function<String(double)> formatter;

    String textOf(double value) const;
    // What an archive keeps: the shortest text that reads back to the same number, where the
    // display text keeps six significant digits or the decimals; textOf for NaN and infinities.
    String storedTextOf(double value) const;
    // The same for a finite value, as bytes.
    std::optional<std::string_view> plainStoredTextOf(double value, PlainText& buffer) const;
    // Text that is no number is ignored.
    std::optional<double> parseText(const String& text) const;
    // Plain decimal texts, and the empty one where it stands for NaN.
    std::optional<double> parsePlain(std::string_view ascii) const;
    Variant variantOf(double value) const { return Variant(value); }
    std::optional<double> parseVariant(const Variant& variant) const { return rounded(variant.toDouble()); }
    bool isDefaultValue(double value) const { return value == defaultValue; }

    // Halves away from zero at decimals places; NaN stays NaN, and a value too large to scale
    // is kept as it is.
    double rounded(double value) const;
};

// A fixed list of (display text, value). Text is matched exactly; no match gives defaultValue.
template <class T>
struct ChoicePolicy : PropertyPolicy
{
    std::vector<std::pair<String, T>> entries;
    T defaultValue{};

    // The first entry's text; empty when no entry has the value.
    String textOf(const T& value) const
    {
        for (const auto& [text, entryValue] : entries) {
            if (entryValue == value)
                return text;
        }
        return String();
    }
    std::optional<T> parseText(const String& text) const
    {
        for (const auto& [entryText, value] : entries) {
            if (entryText == text)
                return value;
        }
        return defaultValue;
    }
    std::optional<T> parsePlain(std::string_view ascii) const
    {
        for (const auto& [entryText, value] : entries) {
            if (policy_detail::isTextOf(entryText, ascii))
                return value;
        }
        return defaultValue;
    }
    std::optional<std::string_view> plainTextOf(const T& value, PlainText& buffer) const
    {
        for (const auto& [text, entryValue] : entries) {
            if (entryValue == value)
                return policy_detail::plainCopy(text, buffer);
        }
        return std::string_view();
    }
    Variant variantOf(const T& value) const { return Variant(textOf(value)); }
    std::optional<T> parseVariant(const Variant& variant) const { return parseText(variant.toString()); }
    bool isDefaultValue(const T& value) const { return value == defaultValue; }
};

// A ChoicePolicy over an enumeration.
template <class T>
struct EnumChoicePolicy : ChoicePolicy<T>
{
    static_assert(std::is_enum_v<T>);
};

// An enumeration named by its EnumNameTable; names compare without regard to case, unknown
// ones give the table's default. A value without a name shows as the empty text.
template <class E>
struct EnumPolicy : PropertyPolicy
{
    static_assert(std::is_enum_v<E>);

    std::int32_t defaultValue = 0;

    String textOf(E value) const { return EnumNameTable<E>::instance().nameOf(value); }
    std::optional<E> parseText(const String& text) const { return EnumNameTable<E>::instance().valueOf(text); }
    Variant variantOf(E value) const { return Variant(textOf(value)); }
    std::optional<E> parseVariant(const Variant& variant) const
    {
        if (policy_detail::isTextKind(variant))
            return parseText(variant.toString());
        return static_cast<E>(variant.toInt32());
    }
    bool isDefaultValue(E value) const { return static_cast<std::int32_t>(value) == defaultValue; }
};

// Stored keys shown as display texts: (key, display text). Text that matches no display text
// stores the empty key.
template <class T>
struct StringMapPolicy : PropertyPolicy
{
    std::vector<std::pair<T, String>> entries;

    String textOf(const T& value) const
    {
        for (const auto& [key, text] : entries) {
            if (key == value)
                return text;
        }
        return String();
    }
    std::optional<T> parseText(const String& text) const
    {
        for (const auto& [key, entryText] : entries) {
            if (entryText == text)
                return key;
        }
        return T();
    }
    Variant variantOf(const T& value) const { return Variant(textOf(value)); }
    std::optional<T> parseVariant(const Variant& variant) const { return parseText(variant.toString()); }
};

// The text as it is.
struct StringPropertyPolicy : PropertyPolicy
{
    String textOf(const String& value) const { return value; }
    std::optional<String> parseText(const String& text) const { return text; }
    std::optional<String> parsePlain(std::string_view ascii) const { return policy_detail::textOfPlain(ascii); }
    std::optional<std::string_view> plainTextOf(const String& value, PlainText& buffer) const
    {
        return policy_detail::plainCopy(value, buffer);
    }
    Variant variantOf(const String& value) const { return Variant(value); }
    std::optional<String> parseVariant(const Variant& variant) const { return variant.toString(); }
};

// A file name; its editor browses for files.
struct FilenamePolicy : StringPropertyPolicy
{
};

// A text of several lines.
struct LongStringPropertyPolicy : StringPropertyPolicy
{
    bool richText = false;
    bool readOnly = false;
    // Read only by the editor factory.
    bool editorOption = false;
    // The height of the rich-text editor in lines.
    std::int32_t lines = 0;
};

// A text that is shown and never stored; used with display-only properties.
struct ReadOnlyStringPolicy : PropertyPolicy
{
    String textOf(const String& value) const { return value; }
    std::optional<std::string_view> plainTextOf(const String& value, PlainText& buffer) const
    {
        return policy_detail::plainCopy(value, buffer);
    }
    std::optional<String> parseText(const String& /*text*/) const { return std::nullopt; }
    Variant variantOf(const String& value) const { return Variant(value); }
    std::optional<String> parseVariant(const Variant& /*variant*/) const { return std::nullopt; }
};

// "#RRGGBB" when opaque, else "#AARRGGBB"; text that does not parse changes nothing.
struct ColourPropertyPolicy : PropertyPolicy
{
    String textOf(const ColourRgba<unsigned char>& value) const;
    std::optional<ColourRgba<unsigned char>> parseText(const String& text) const;
    std::optional<ColourRgba<unsigned char>> parsePlain(std::string_view ascii) const;
    std::optional<std::string_view> plainTextOf(const ColourRgba<unsigned char>& value, PlainText& buffer) const;
    Variant variantOf(const ColourRgba<unsigned char>& value) const { return Variant(textOf(value)); }
    std::optional<ColourRgba<unsigned char>> parseVariant(const Variant& variant) const
    {
        return parseText(variant.toString());
    }
};

} // namespace kelm
