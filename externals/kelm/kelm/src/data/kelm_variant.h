// kelm::Variant: the designer's dynamic value. One tagged object holds nothing, a null, a
// boolean, a number of one of six widths, a colour, a text, a picture, a font, an icon, raw
// bytes, a map of named values or a list of values. Item models pass cell data as variants,
// properties convert to and from them and settings store them.
#pragma once

#include "base/kelm_exception.h"
#include "base/kelm_string.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class wxBitmap;
class wxColour;
class wxFont;

namespace kelm {

class Archive;

// The numbers are stored in settings and passed between components: never renumber.
// No operation creates 2, 8, 11 or 12.
enum class VariantKind : std::int32_t
{
    Empty = 0,
    Null = 1,
    Bool = 3,
    Int32 = 4,
    UInt32 = 5,
    Int64 = 6,
    UInt64 = 7,
    Double = 9,
    Float = 10,
    Pointer = 13,
    Colour = 14,
    Pointer15 = 15,
    Pointer16 = 16,
    String = 17,
    Utf8 = 18,
    Bitmap = 19,
    Font = 20,
    Icon = 21,
    Bytes = 22,
    Map = 23,
    Array = 24,
    Hex = 25,
};

class Variant;
using VariantMap = std::map<String, Variant>;
using VariantArray = std::vector<Variant>;
using VariantBytes = std::vector<std::uint8_t>;

// The toolkit's icon (its source and name) as a variant holds it. The toolkit supplies the
// implementation; a variant owns its own copy made by clone().
class VariantIcon
{
public:
    virtual ~VariantIcon() = default;
    virtual std::unique_ptr<VariantIcon> clone() const = 0;

protected:
    VariantIcon() = default;
    VariantIcon(const VariantIcon&) = default;
    VariantIcon& operator=(const VariantIcon&) = default;
};

// An unsigned word that shows itself in hexadecimal ("0x1F").
struct HexWord
{
    std::uint32_t value = 0;
};

// Raised by Variant::compare for kinds that have no order between them.
class ComparisonException : public Exception
{
public:
    ComparisonException();
};

class Variant
{
public:
    Variant() noexcept;
    explicit Variant(std::nullptr_t) noexcept;   // kind Null
    Variant(bool value) noexcept;
    Variant(std::int32_t value) noexcept;
    Variant(std::uint32_t value) noexcept;
    Variant(std::int64_t value) noexcept;
    Variant(std::uint64_t value) noexcept;
    Variant(double value) noexcept;
    Variant(float value) noexcept;
    Variant(const String& text);
    Variant(const wchar_t* text);                // null gives the empty text
    // A narrow literal or an object pointer would otherwise silently become a Bool.
    Variant(const char*) = delete;
    Variant(const void*) = delete;
    explicit Variant(const VariantBytes& bytes);
    explicit Variant(const VariantMap& map);
    explicit Variant(const VariantArray& array);
    explicit Variant(const VariantIcon& icon);
    explicit Variant(const wxBitmap& bitmap);
    explicit Variant(const wxFont& font);
    // The toolkit packs a colour as 0xAABBGGRR; the variant keeps 0xAARRGGBB.
    explicit Variant(const wxColour& colour);
    explicit Variant(HexWord word) noexcept;

    // kind Utf8: narrow text kept as it was given.
    static Variant fromUtf8(std::string utf8);
    // kind Pointer, Pointer15 or Pointer16 (any other kind raises InternalException): the
    // object stays owned elsewhere.
    static Variant fromPointer(void* pointer, VariantKind kind = VariantKind::Pointer);

    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;           // leaves other Empty
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant();

    VariantKind kind() const { return m_kind; }
    bool isNumeric() const;                      // Bool to Float
    bool isFloating() const;                     // Double or Float
    bool isText() const;                         // String or Utf8
    bool isPointer() const;                      // the three pointer kinds

    // Releases what the value owns; the variant is Empty afterwards.
    void clear() noexcept;

    void setBool(bool value);
    void setInt32(std::int32_t value);
    void setUInt32(std::uint32_t value);
    void setInt64(std::int64_t value);
    void setUInt64(std::uint64_t value);
    void setDouble(double value);
    void setColour(const wxColour& colour);
    void setString(const String& text);
    void setMap(const VariantMap& map);
    void setArray(const VariantArray& array);
    void setNull();
    void setEmpty();

    // The container of a Map or Array value, or null for any other kind.
    const VariantMap* asMap() const;
    VariantMap* asMap();
    const VariantArray* asArray() const;
    VariantArray* asArray();

    // Numbers. Kinds without a number give 0 and clear ok; Map and Array give 0 and leave ok
    // alone. Texts are read with base markers; a text that is no number raises
    // BadStringConversion, or clears ok when one is given. A double is truncated toward zero
    // and saturates at the bounds of the width it is converted through; a NaN gives 0.
    std::int32_t toInt32(bool* ok = nullptr) const;
    std::uint32_t toUInt32(bool* ok = nullptr) const;
    std::int64_t toInt64(bool* ok = nullptr) const;
    std::uint64_t toUInt64(bool* ok = nullptr) const;
    double toDouble(bool* ok = nullptr) const;

    // The text form of the kind; Empty, Null, Bitmap, Font, Icon and the failing containers
    // give the empty text with ok false.
    String toString(bool* ok = nullptr) const;
    // Texts are read by StringToBool, which raises without a flag when no form matches.
    bool toBool(bool* ok = nullptr) const;
    // {red, green, blue, alpha}; texts must read "#" and hexadecimal digits (alpha first).
    std::array<std::uint8_t, 4> toRgba() const;
    std::int32_t toHexValue() const;
    // The value's byte form; false, leaving out unchanged, for kinds without one.
    bool toBytes(VariantBytes& out) const;
    VariantBytes toBytes() const;

    void* toPointer() const;                     // null for kinds other than the pointer kinds
    std::unique_ptr<VariantIcon> toIcon() const; // null unless the kind is Icon
    bool toIcon(std::unique_ptr<VariantIcon>& out) const;
    wxFont toFont() const;                       // an invalid font unless the kind is Font
    bool toBitmap(wxBitmap& out) const;

    // -1, 0 or 1; raises ComparisonException for kinds without an order between them.
    int compare(const Variant& other) const;
    bool operator<(const Variant& other) const { return compare(other) < 0; }
    // Never raises.
    bool operator==(const Variant& other) const;

    // The value as its JSON-like text (kelm_varianttext.h) through the archive's String
    // transfer: an element's text, an attribute or the binary string. Writing a value without
    // a text form (pointers, bitmaps, fonts, icons) throws ArchiveException. Reading: an
    // empty text gives Empty; a text that is not one complete value throws ArchiveException
    // and leaves the value as it was. As in every text of this form, 64-bit integers,
    // colours and bytes come back as String values. (With the text form,
    // kelm_varianttext.cpp.)
    void serialize(Archive& archive);

private:
    union Scalar
    {
        bool boolean;
        std::int32_t int32;
        std::uint32_t uint32;
        std::int64_t int64;
        std::uint64_t uint64;
        double real;
        float real32;
        void* pointer;
    };

    using Owned = std::variant<std::monostate, std::unique_ptr<String>, std::unique_ptr<std::string>,
                               std::unique_ptr<wxBitmap>, std::unique_ptr<wxFont>, std::unique_ptr<VariantIcon>,
                               std::unique_ptr<VariantBytes>, std::unique_ptr<VariantMap>,
                               std::unique_ptr<VariantArray>>;

    explicit Variant(VariantKind kind) noexcept;
    Owned copyOwned() const;
    String textValue() const;                    // String and Utf8
    String bytesAsAnsiText() const;              // Bytes up to the first zero byte
    std::uint32_t colourValue() const { return m_scalar.uint32; }

    VariantKind m_kind = VariantKind::Empty;
    Scalar m_scalar{};
    Owned m_owned;
};

// The container orders behind Variant::compare: byte vectors lexicographically by unsigned
// byte; maps over (key, value) pairs in key order, keys as texts; arrays element by element.
// A shorter sequence that is a prefix of the other comes first.
int compareContainers(const VariantBytes& left, const VariantBytes& right);
int compareContainers(const VariantMap& left, const VariantMap& right);
int compareContainers(const VariantArray& left, const VariantArray& right);

// Equality behind Variant::operator==: same size and, in order, equal keys and equal values.
bool equalContainers(const VariantMap& left, const VariantMap& right);
bool equalContainers(const VariantArray& left, const VariantArray& right);

// Shows the kind and text form in test failures.
void PrintTo(const Variant& value, std::ostream* out);

} // namespace kelm
