/*
 * Implements a tagged value: a kind, a small scalar for numbers, colours and pointers, and an
 * owned heap object for text, bytes, containers and wx objects. The kind decides which of the two
 * is read and how, so they must change together; the value setters therefore build a fresh value
 * and assign it. The conversions switch on the kind and report success through an optional flag,
 * handing text and bytes to the string parsers. Comparison and equality first treat related kinds
 * as one family, then equal kinds, and fall back on the text forms; comparison throws for pairs
 * without an order, while equality gives a plain yes or no.
 */
#include "data/kelm_variant.h"

#include "base/kelm_narrowcast.h"
#include "text/kelm_numbertext.h"
#include "text/kelm_stringconvert.h"
#include "data/kelm_varianttext.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <type_traits>
#include <utility>

namespace kelm {

namespace {

// Both powers of two are exact as doubles, while the largest 64-bit integers, 2^63 - 1 and 2^64 -
// 1, are not; the range tests therefore use >= or < against these instead of a comparison with the
// integer maximum.
constexpr double TwoTo63 = 9223372036854775808.0;
constexpr double TwoTo64 = 18446744073709551616.0;

// Below 2^63 through the signed width, so -1.0 gives all ones just as a sign-extended
// Int32 -1 does; from 2^63 up as unsigned.
std::uint64_t truncateToUInt64Bits(double value)
{
    // A NaN fails both range tests below, so it is answered here.
    if (std::isnan(value))
        return 0;
    // Casting a double outside the range of the target type is undefined, so values from 2^64 up,
    // infinity included, are pinned first; only then is the direct cast below valid.
    if (value >= TwoTo64)
        return std::numeric_limits<std::uint64_t>::max();
    if (value >= TwoTo63)
        return static_cast<std::uint64_t>(value);
    return static_cast<std::uint64_t>(saturatingCast<std::int64_t>(value));
}

// Keeps the low 32 bits and reads them as two's complement: 0xFFFFFFFF becomes -1 and 0x100000005
// becomes 5.
std::int32_t low32(std::uint64_t bits)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

// 0xAABBGGRR <-> 0xAARRGGBB: the exchange is its own inverse.
std::uint32_t swapRedBlue(std::uint32_t colour)
{
    // Alpha and green stay in place while the lowest byte and the third one change places:
    // 0xFF112233 becomes 0xFF332211.
    return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

// Uses operator< alone and yields 0 when neither side is less.
template <typename T>
int threeWay(const T& left, const T& right)
{
    if (left < right)
        return -1;
    return right < left ? 1 : 0;
}

// The size of the result of wxString::compare carries no meaning, so it is reduced to -1, 0 or 1,
// the values that compare hands out.
int compareTexts(const String& left, const String& right)
{
    const int result = left.wxString::compare(right);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

void setFlag(bool* ok, bool value)
{
    if (ok != nullptr)
        *ok = value;
}

// Whole numbers print like integers, so 3.0 gives "3" and -0.0 gives "0", and a Double has the
// same text as an Int32 of the same value. Fractions, NaN, infinities and whole numbers outside
// the signed 64-bit range go to doubleToString. The range test must stay in front of the cast.
String doubleText(double value)
{
    // Only values that survive the trip through a signed 64-bit integer take its form.
    if (std::isfinite(value) && value >= -TwoTo63 && value < TwoTo63 && value == std::trunc(value))
        return String::number(static_cast<std::int64_t>(value));
    return doubleToString(value);
}

// A new stream takes the global C++ locale, which may group digits or use a decimal comma. The
// classic locale keeps the written bytes independent of the user's settings.
std::ostringstream classicNarrowStream()
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    return stream;
}

// Replaces whatever out held; an empty text becomes the single byte 0.
void appendZeroTerminated(const std::string& text, VariantBytes& out)
{
    out.assign(text.begin(), text.end());
    out.push_back(0);
}

bool isSignedInteger(VariantKind kind)
{
    return kind == VariantKind::Bool || kind == VariantKind::Int32 || kind == VariantKind::Int64;
}

bool isNegativeInteger(const Variant& value)
{
    // The kind is tested first because toInt64 turns a UInt64 from 2^63 up into a negative number:
    // 2^64 - 1 would read as -1.
    return isSignedInteger(value.kind()) && value.toInt64() < 0;
}

// Exact for every mix of widths and signs: a negative value is below every unsigned one.
int compareIntegers(const Variant& left, const Variant& right)
{
    const bool leftNegative = isNegativeInteger(left);
    const bool rightNegative = isNegativeInteger(right);
    if (leftNegative != rightNegative)
        return leftNegative ? -1 : 1;
    // With equal signs one common type holds both sides: negative values come only from signed
    // kinds and fit in 64 signed bits, and the others all fit in 64 unsigned bits. Int32 -1
    // against UInt64 2^64 - 1 has been decided above, where toUInt64 would have made them equal.
    if (leftNegative)
        return threeWay(left.toInt64(), right.toInt64());
    return threeWay(left.toUInt64(), right.toUInt64());
}

// One floating side is enough to take both through double, so a large 64-bit integer may be
// rounded before it is compared.
int compareNumbers(const Variant& left, const Variant& right)
{
    if (!left.isFloating() && !right.isFloating())
        return compareIntegers(left, right);
    const double x = left.toDouble();
    const double y = right.toDouble();
    if (x < y)
        return -1;
    return x == y ? 0 : 1;   // a NaN sorts after everything
}

// Kinds that compare refuses against everything except Empty, which it handles before it asks
// here.
bool hasNoOrder(VariantKind kind)
{
    return kind == VariantKind::Bitmap || kind == VariantKind::Font || kind == VariantKind::Icon;
}

// Red + green * 256 + blue * 65536 of a stored 0xAARRGGBB: alpha does not take part.
std::uint32_t colourOrderKey(std::uint32_t argb)
{
    // 0xFF102030 gives 0x00302010: blue weighs most, then green, then red.
    return swapRedBlue(argb) & 0x00FFFFFFu;
}

std::uintptr_t address(const Variant& value)
{
    // The < operator gives no specified order for unrelated pointers, so the order is taken on
    // their integer form.
    return reinterpret_cast<std::uintptr_t>(value.toPointer());
}

} // namespace

ComparisonException::ComparisonException() : Exception(translate(L"Invalid types for comparison")) {}

Variant::Variant() noexcept = default;

// Sets the kind alone. For a kind that owns an object the payload must follow at once, as in
// fromUtf8: the readers call std::get for the type that belongs to the kind, which throws
// std::bad_variant_access when m_owned holds another alternative.
Variant::Variant(VariantKind kind) noexcept : m_kind(kind) {}

Variant::Variant(std::nullptr_t) noexcept : m_kind(VariantKind::Null) {}

Variant::Variant(bool value) noexcept : m_kind(VariantKind::Bool)
{
    m_scalar.boolean = value;
}

Variant::Variant(std::int32_t value) noexcept : m_kind(VariantKind::Int32)
{
    m_scalar.int32 = value;
}

Variant::Variant(std::uint32_t value) noexcept : m_kind(VariantKind::UInt32)
{
    m_scalar.uint32 = value;
}

Variant::Variant(std::int64_t value) noexcept : m_kind(VariantKind::Int64)
{
    m_scalar.int64 = value;
}

Variant::Variant(std::uint64_t value) noexcept : m_kind(VariantKind::UInt64)
{
    m_scalar.uint64 = value;
}

Variant::Variant(double value) noexcept : m_kind(VariantKind::Double)
{
    m_scalar.real = value;
}

Variant::Variant(float value) noexcept : m_kind(VariantKind::Float)
{
    m_scalar.real32 = value;
}

Variant::Variant(const String& text) : m_kind(VariantKind::String), m_owned(std::make_unique<String>(text)) {}

// Without this overload a wide literal would become a Bool: pointer to bool is a standard
// conversion and wins over the user-defined one to String.
Variant::Variant(const wchar_t* text) : Variant(String(text)) {}

Variant::Variant(const VariantBytes& bytes)
    : m_kind(VariantKind::Bytes), m_owned(std::make_unique<VariantBytes>(bytes))
{
}

Variant::Variant(const VariantMap& map) : m_kind(VariantKind::Map), m_owned(std::make_unique<VariantMap>(map)) {}

Variant::Variant(const VariantArray& array)
    : m_kind(VariantKind::Array), m_owned(std::make_unique<VariantArray>(array))
{
}

// Icons are copied by their own clone(), here as in copyOwned and toIcon; the other owned types
// use their copy constructors.
Variant::Variant(const VariantIcon& icon) : m_kind(VariantKind::Icon), m_owned(icon.clone()) {}

Variant::Variant(const wxBitmap& bitmap)
    : m_kind(VariantKind::Bitmap), m_owned(std::make_unique<wxBitmap>(bitmap))
{
}

Variant::Variant(const wxFont& font) : m_kind(VariantKind::Font), m_owned(std::make_unique<wxFont>(font)) {}

Variant::Variant(const wxColour& colour) : m_kind(VariantKind::Colour)
{
    // GetRGBA packs 0xAABBGGRR, while the scalar holds 0xAARRGGBB, the order that toRgba takes
    // apart. Opaque red arrives as 0xFF0000FF and is stored as 0xFFFF0000.
    m_scalar.uint32 = swapRedBlue(colour.GetRGBA());
}

Variant::Variant(HexWord word) noexcept : m_kind(VariantKind::Hex)
{
    m_scalar.uint32 = word.value;
}

// The bytes are kept undecoded: textValue decodes them at each call, and toBytes writes them out
// without a conversion.
Variant Variant::fromUtf8(std::string utf8)
{
    Variant result(VariantKind::Utf8);
    result.m_owned = std::make_unique<std::string>(std::move(utf8));
    return result;
}

// The address is kept as a plain value: copies share it and nothing here frees it. Other kinds are
// refused because their readers would take the pointer's bits for a number or look for an owned
// object.
Variant Variant::fromPointer(void* pointer, VariantKind kind)
{
    if (kind != VariantKind::Pointer && kind != VariantKind::Pointer15 && kind != VariantKind::Pointer16)
        throw InternalException(L"Variant::fromPointer: not a pointer kind");
    Variant result(kind);
    result.m_scalar.pointer = pointer;
    return result;
}

Variant::Variant(const Variant& other) : m_kind(other.m_kind), m_scalar(other.m_scalar), m_owned(other.copyOwned()) {}

Variant::Variant(Variant&& other) noexcept
    : m_kind(other.m_kind), m_scalar(other.m_scalar), m_owned(std::move(other.m_owned))
{
    // Moving leaves a null unique_ptr behind while the kind still promises an object; clear turns
    // other into a proper Empty value that can be read and assigned again.
    other.clear();
}

// The copy is made before anything is released, so a value may be assigned an element of
// its own map or array.
Variant& Variant::operator=(const Variant& other)
{
    if (this == &other)
        return *this;
    // This is also the only step that can throw, so a failed copy leaves the value unchanged.
    Owned copy = other.copyOwned();
    m_kind = other.m_kind;
    m_scalar = other.m_scalar;
    m_owned = std::move(copy);
    return *this;
}

// other is emptied before the old payload goes, because other may live inside it.
Variant& Variant::operator=(Variant&& other) noexcept
{
    if (this == &other)
        return *this;
    const VariantKind kind = other.m_kind;
    const Scalar scalar = other.m_scalar;
    Owned taken = std::move(other.m_owned);
    other.clear();
    m_kind = kind;
    m_scalar = scalar;
    // The old payload is destroyed here, and other with it when it was an element of that payload;
    // nothing may read other after this line.
    m_owned = std::move(taken);
    return *this;
}

Variant::~Variant() = default;

// Copies the payload whatever its type: std::visit picks the alternative, and the object is copied
// through the unique_ptr's element type. A new payload type with a copy constructor needs no
// change here; one without needs its own branch, as VariantIcon has.
Variant::Owned Variant::copyOwned() const
{
    return std::visit(
        [](const auto& held) -> Owned {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::monostate>) {
                return std::monostate{};
            } else if constexpr (std::is_same_v<Held, std::unique_ptr<VariantIcon>>) {
                return held ? held->clone() : nullptr;
            } else {
                using Object = typename Held::element_type;
                // A null pointer is copied as a null pointer of the same alternative, so the
                // std::get that matches the kind still succeeds on the copy.
                return held ? std::make_unique<Object>(*held) : Held{};
            }
        },
        m_owned);
}

bool Variant::isNumeric() const
{
    // Tests a range of enumerator values, so the order of VariantKind matters: a kind placed
    // between Bool and Float counts as a number and is sent to compareNumbers.
    const auto k = static_cast<std::int32_t>(m_kind);
    return k >= static_cast<std::int32_t>(VariantKind::Bool) && k <= static_cast<std::int32_t>(VariantKind::Float);
}

bool Variant::isFloating() const
{
    return m_kind == VariantKind::Double || m_kind == VariantKind::Float;
}

bool Variant::isText() const
{
    return m_kind == VariantKind::String || m_kind == VariantKind::Utf8;
}

bool Variant::isPointer() const
{
    return m_kind == VariantKind::Pointer || m_kind == VariantKind::Pointer15 || m_kind == VariantKind::Pointer16;
}

void Variant::clear() noexcept
{
    m_owned = std::monostate{};
    m_kind = VariantKind::Empty;
    // Writing the 64-bit member wipes the whole scalar, whichever narrower member was in use
    // before.
    m_scalar.uint64 = 0;
}

void Variant::setBool(bool value)
{
    *this = Variant(value);
}

void Variant::setInt32(std::int32_t value)
{
    *this = Variant(value);
}

void Variant::setUInt32(std::uint32_t value)
{
    *this = Variant(value);
}

void Variant::setInt64(std::int64_t value)
{
    *this = Variant(value);
}

void Variant::setUInt64(std::uint64_t value)
{
    *this = Variant(value);
}

void Variant::setDouble(double value)
{
    *this = Variant(value);
}

void Variant::setColour(const wxColour& colour)
{
    *this = Variant(colour);
}

void Variant::setString(const String& text)
{
    *this = Variant(text);
}

// The temporary takes a full copy before the assignment releases the old payload, so map may be
// one that is nested in this very value. The same holds for setString and setArray.
void Variant::setMap(const VariantMap& map)
{
    *this = Variant(map);
}

void Variant::setArray(const VariantArray& array)
{
    *this = Variant(array);
}

void Variant::setNull()
{
    *this = Variant(nullptr);
}

void Variant::setEmpty()
{
    clear();
}

// Null for every other kind, so the result must be tested. The pointer is borrowed: assigning,
// clearing or destroying this value ends its life.
const VariantMap* Variant::asMap() const
{
    return m_kind == VariantKind::Map ? std::get<std::unique_ptr<VariantMap>>(m_owned).get() : nullptr;
}

// Changes made through this pointer alter the value in place, without a copy.
VariantMap* Variant::asMap()
{
    return m_kind == VariantKind::Map ? std::get<std::unique_ptr<VariantMap>>(m_owned).get() : nullptr;
}

const VariantArray* Variant::asArray() const
{
    return m_kind == VariantKind::Array ? std::get<std::unique_ptr<VariantArray>>(m_owned).get() : nullptr;
}

VariantArray* Variant::asArray()
{
    return m_kind == VariantKind::Array ? std::get<std::unique_ptr<VariantArray>>(m_owned).get() : nullptr;
}

// Other kinds give an empty String and no sign of it, so callers test the kind first.
String Variant::textValue() const
{
    if (m_kind == VariantKind::String)
        return *std::get<std::unique_ptr<String>>(m_owned);
    if (m_kind == VariantKind::Utf8)
        return String::fromUtf8(*std::get<std::unique_ptr<std::string>>(m_owned));
    return String();
}

// Requires kind Bytes; std::get throws for any other. The text ends at the first zero byte, or at
// the end when there is none, so 31 32 00 reads as "12", the form that toBytes writes for numbers.
String Variant::bytesAsAnsiText() const
{
    const VariantBytes& bytes = *std::get<std::unique_ptr<VariantBytes>>(m_owned);
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return String::fromCodePage(CodePage::Ansi, std::string(bytes.begin(), end));
}

// Integers are cut to their low 32 bits with ok still true, so Int64 4294967297 gives 1, while
// floating values go through saturatingCast. For text and bytes the flag is left to the parser.
std::int32_t Variant::toInt32(bool* ok) const
{
    switch (m_kind) {
    case VariantKind::Bool:
        setFlag(ok, true);
        return m_scalar.boolean ? 1 : 0;
    case VariantKind::Int32:
        setFlag(ok, true);
        return m_scalar.int32;
    case VariantKind::UInt32:
    case VariantKind::Colour:
    case VariantKind::Hex:
        setFlag(ok, true);
        return low32(m_scalar.uint32);
    case VariantKind::Int64:
        setFlag(ok, true);
        return low32(static_cast<std::uint64_t>(m_scalar.int64));
    case VariantKind::UInt64:
        setFlag(ok, true);
        return low32(m_scalar.uint64);
    case VariantKind::Double:
        setFlag(ok, true);
        return saturatingCast<std::int32_t>(m_scalar.real);
    case VariantKind::Float:
        setFlag(ok, true);
        return saturatingCast<std::int32_t>(m_scalar.real32);
    case VariantKind::String:
    case VariantKind::Utf8:
        return StringToInt32(textValue(), ok, -1);
    case VariantKind::Bytes:
        return StringToInt32(bytesAsAnsiText(), ok, -1);
    case VariantKind::Map:
    case VariantKind::Array:
        // Leaves ok as it was, so a caller that tests the flag sets it to false beforehand, as
        // toRgba does.
        return 0;
    default:
        setFlag(ok, false);
        return 0;
    }
}

// Handles only the sources for which the signed conversion would differ: text, and floating
// values, which take the 64-bit step and then lose the upper half. That way 4000000000.0 keeps its
// value and -1.0 gives 0xFFFFFFFF.
std::uint32_t Variant::toUInt32(bool* ok) const
{
    switch (m_kind) {
    case VariantKind::String:
    case VariantKind::Utf8:
        return StringToUInt32(textValue(), ok, -1);
    case VariantKind::Bytes:
        return StringToUInt32(bytesAsAnsiText(), ok, -1);
    case VariantKind::Double:
        setFlag(ok, true);
        return static_cast<std::uint32_t>(truncateToUInt64Bits(m_scalar.real));
    case VariantKind::Float:
        setFlag(ok, true);
        return static_cast<std::uint32_t>(truncateToUInt64Bits(m_scalar.real32));
    default:
        // Every other integer source keeps its low 32 bits either way.
        return static_cast<std::uint32_t>(toInt32(ok));
    }
}

std::int64_t Variant::toInt64(bool* ok) const
{
    switch (m_kind) {
    case VariantKind::Bool:
    case VariantKind::Int32:
        return toInt32(ok);
    // Widened as unsigned, which is why these kinds are not passed on to toInt32: Hex 0xFFFFFFFF
    // gives 4294967295 here but -1 there.
    case VariantKind::UInt32:
    case VariantKind::Colour:
    case VariantKind::Hex:
        setFlag(ok, true);
        return m_scalar.uint32;
    case VariantKind::Int64:
        setFlag(ok, true);
        return m_scalar.int64;
    case VariantKind::UInt64:
        setFlag(ok, true);
        return static_cast<std::int64_t>(m_scalar.uint64);
    case VariantKind::Double:
        setFlag(ok, true);
        return saturatingCast<std::int64_t>(m_scalar.real);
    case VariantKind::Float:
        setFlag(ok, true);
        return saturatingCast<std::int64_t>(m_scalar.real32);
    case VariantKind::String:
    case VariantKind::Utf8:
        return StringToInt64(textValue(), ok, -1);
    case VariantKind::Bytes:
        return StringToInt64(bytesAsAnsiText(), ok, -1);
    default:
        return toInt32(ok);   // 0, with the flag as toInt32 leaves it
    }
}

// Integer kinds pass through toInt64 and keep all their bits: Int32 -1 gives 18446744073709551615,
// and a UInt64 comes back unchanged from the round trip. Floating and text sources may hold values
// above 2^63 - 1, which the signed path could not carry, and so have their own cases.
std::uint64_t Variant::toUInt64(bool* ok) const
{
    switch (m_kind) {
    case VariantKind::Double:
        setFlag(ok, true);
        return truncateToUInt64Bits(m_scalar.real);
    case VariantKind::Float:
        setFlag(ok, true);
        return truncateToUInt64Bits(m_scalar.real32);
    case VariantKind::String:
    case VariantKind::Utf8:
        return StringToUInt64(textValue(), ok, -1);
    case VariantKind::Bytes:
        return StringToUInt64(bytesAsAnsiText(), ok, -1);
    default:
        // Signed sources are sign-extended, unsigned ones zero-extended.
        return static_cast<std::uint64_t>(toInt64(ok));
    }
}

double Variant::toDouble(bool* ok) const
{
    switch (m_kind) {
    case VariantKind::Bool:
        setFlag(ok, true);
        return m_scalar.boolean ? 1.0 : 0.0;
    case VariantKind::Int32:
        setFlag(ok, true);
        return m_scalar.int32;
    case VariantKind::UInt32:
    case VariantKind::Colour:
    case VariantKind::Hex:
        setFlag(ok, true);
        return m_scalar.uint32;
    // Integers beyond 2^53 in size are rounded to a neighbouring double with ok still true:
    // 9007199254740993 gives 9007199254740992.
    case VariantKind::Int64:
        setFlag(ok, true);
        return static_cast<double>(m_scalar.int64);
    case VariantKind::UInt64:
        setFlag(ok, true);
        return static_cast<double>(m_scalar.uint64);
    case VariantKind::Double:
        setFlag(ok, true);
        return m_scalar.real;
    case VariantKind::Float:
        setFlag(ok, true);
        return m_scalar.real32;
    case VariantKind::String:
    case VariantKind::Utf8:
        return StringToDouble(textValue(), ok);
    case VariantKind::Bytes:
        return StringToDouble(bytesAsAnsiText(), ok);
    case VariantKind::Map:
    case VariantKind::Array:
        return 0.0;
    default:
        setFlag(ok, false);
        return 0.0;
    }
}

String Variant::toString(bool* ok) const
{
    // The flag starts as true, and only the branches that can fail set it again: containers, by
    // whether their JSON was written, and the kinds without a text form.
    setFlag(ok, true);
    switch (m_kind) {
    case VariantKind::Bool:
        return m_scalar.boolean ? L"1" : L"0";
    case VariantKind::Int32:
        return String::number(m_scalar.int32);
    case VariantKind::UInt32:
        return String::number(m_scalar.uint32);
    case VariantKind::Int64:
        return String::number(m_scalar.int64);
    case VariantKind::UInt64:
        return String::number(m_scalar.uint64);
    case VariantKind::Double:
        return doubleText(m_scalar.real);
    case VariantKind::Float:
        return doubleText(m_scalar.real32);
    case VariantKind::Pointer:
    case VariantKind::Pointer15:
    case VariantKind::Pointer16:
        return String::number(static_cast<unsigned long>(address(*this)), 16);
    case VariantKind::Colour:
        // Padded to eight digits, so that small values keep the fixed width; toRgba accepts this
        // '#' form as text.
        return L"#" + String::number(m_scalar.uint32, 16).padTo(8, L'0');
    case VariantKind::String:
    case VariantKind::Utf8:
        return textValue();
    case VariantKind::Bytes: {
        const VariantBytes& bytes = *std::get<std::unique_ptr<VariantBytes>>(m_owned);
        // Cut at the first zero byte as in bytesAsAnsiText, but decoded as UTF-8; for plain ASCII
        // such as digits the two readings agree.
        const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
        return String::fromUtf8(std::string(bytes.begin(), end));
    }
    case VariantKind::Map:
    case VariantKind::Array: {
        bool written = false;
        String text = VariantToJsonText(*this, &written);
        setFlag(ok, written);
        return text;
    }
    case VariantKind::Hex:
        return L"0x" + String::number(m_scalar.uint32, 16);
    default:
        setFlag(ok, false);
        return String();
    }
}

// Numbers are true unless they are zero, and text is judged by StringToBool. The remaining kinds
// give false with ok false, Colour among them although the integer conversions accept it.
bool Variant::toBool(bool* ok) const
{
    switch (m_kind) {
    case VariantKind::Bool:
        setFlag(ok, true);
        return m_scalar.boolean;
    case VariantKind::Int32:
        setFlag(ok, true);
        return m_scalar.int32 != 0;
    case VariantKind::UInt32:
    case VariantKind::Hex:
        setFlag(ok, true);
        return m_scalar.uint32 != 0;
    case VariantKind::Int64:
        setFlag(ok, true);
        return m_scalar.int64 != 0;
    case VariantKind::UInt64:
        setFlag(ok, true);
        return m_scalar.uint64 != 0;
    case VariantKind::Double:
        setFlag(ok, true);
        return m_scalar.real != 0.0;   // a NaN is true
    case VariantKind::Float:
        setFlag(ok, true);
        return m_scalar.real32 != 0.0f;
    case VariantKind::String:
    case VariantKind::Utf8:
        return StringToBool(textValue(), ok);
    case VariantKind::Bytes:
        return StringToBool(bytesAsAnsiText(), ok);
    default:
        setFlag(ok, false);
        return false;
    }
}

// Returns red, green, blue, alpha. Text must start with '#' and is read in base 16, so "#80FF0000"
// gives {255, 0, 0, 128}; other kinds are read by toUInt32 as 0xAARRGGBB. Whatever cannot be read
// gives four zeros, which is transparent black.
std::array<std::uint8_t, 4> Variant::toRgba() const
{
    std::uint32_t argb = 0;
    bool read = false;
    if (isText()) {
        const String text = textValue();
        if (text.startsWith(L"#"))
            argb = StringToUInt32(text.mid(1), &read, 16);
    } else {
        argb = toUInt32(&read);
    }
    if (!read)
        argb = 0;
    return {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
            static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)};
}

// Hex and UInt32 hand over their bits, so 0xFFFFFFFF gives -1. Kinds without a case of their own,
// Int32 included, go through their text form; no text or an unreadable one gives 0, which the
// caller cannot tell from a real 0.
std::int32_t Variant::toHexValue() const
{
    switch (m_kind) {
    case VariantKind::Hex:
    case VariantKind::UInt32:
        return low32(m_scalar.uint32);
    case VariantKind::Double:
        return saturatingCast<std::int32_t>(m_scalar.real);
    default:
        break;
    }
    bool ok = false;
    const String text = toString(&ok);
    if (!ok)
        return 0;
    bool read = false;
    const std::int32_t value = StringToInt32(text, &read, -1);
    return read ? value : 0;
}

// Writes the value as text with one zero byte after it: Int32 42 becomes the bytes 34 32 00 in
// hexadecimal. Bytes are the exception, copied as they are with nothing added. When the result is
// false, out has not been touched.
bool Variant::toBytes(VariantBytes& out) const
{
    std::ostringstream stream = classicNarrowStream();
    switch (m_kind) {
    case VariantKind::Bool:
        stream << (m_scalar.boolean ? 1 : 0);
        break;
    case VariantKind::Int32:
        stream << m_scalar.int32;
        break;
    case VariantKind::UInt32:
        stream << m_scalar.uint32;
        break;
    case VariantKind::Int64:
        stream << m_scalar.int64;
        break;
    case VariantKind::UInt64:
        stream << m_scalar.uint64;
        break;
    case VariantKind::Double:
        stream << m_scalar.real;
        break;
    case VariantKind::Float:
        stream << m_scalar.real32;
        break;
    case VariantKind::Pointer:
    case VariantKind::Pointer15:
    case VariantKind::Pointer16:
        stream << toString().toAnsi();
        break;
    case VariantKind::String:
        stream << textValue().toUtf8();
        break;
    case VariantKind::Utf8:
        stream << *std::get<std::unique_ptr<std::string>>(m_owned);
        break;
    case VariantKind::Bytes:
        out = *std::get<std::unique_ptr<VariantBytes>>(m_owned);
        return true;
    case VariantKind::Colour:
    case VariantKind::Map:
    case VariantKind::Array:
    case VariantKind::Hex: {
        bool ok = false;
        const String text = toString(&ok);
        if (!ok)
            return false;
        stream << text.toAnsi();
        break;
    }
    default:
        return false;
    }
    appendZeroTerminated(stream.str(), out);
    return true;
}

// A kind that cannot be written gives an empty result, whereas an empty String gives one zero
// byte.
VariantBytes Variant::toBytes() const
{
    VariantBytes bytes;
    toBytes(bytes);
    return bytes;
}

void* Variant::toPointer() const
{
    return isPointer() ? m_scalar.pointer : nullptr;
}

// The caller gets a clone of its own. Null stands both for another kind and for an Icon that holds
// nothing; the overload with a parameter tells the two apart.
std::unique_ptr<VariantIcon> Variant::toIcon() const
{
    if (m_kind != VariantKind::Icon)
        return nullptr;
    const auto& icon = std::get<std::unique_ptr<VariantIcon>>(m_owned);
    return icon ? icon->clone() : nullptr;
}

// True says only that the kind is Icon: out may still be null, and its old content is replaced
// either way.
bool Variant::toIcon(std::unique_ptr<VariantIcon>& out) const
{
    out = toIcon();
    return m_kind == VariantKind::Icon;
}

wxFont Variant::toFont() const
{
    // A default wxFont is not a usable font: its IsOk() is false, which is how a caller notices
    // the wrong kind.
    if (m_kind != VariantKind::Font)
        return wxFont();
    return *std::get<std::unique_ptr<wxFont>>(m_owned);
}

bool Variant::toBitmap(wxBitmap& out) const
{
    // Leaves out unchanged, unlike toIcon above.
    if (m_kind != VariantKind::Bitmap)
        return false;
    out = *std::get<std::unique_ptr<wxBitmap>>(m_owned);
    return true;
}

// The order of the tests matters: families that mix kinds come first, then Empty, then the pairs
// that throw, then equal kinds, and last the text forms. Int32 5 against String "10" gets to the
// end and gives 1, because '5' sorts after '1'; two Int32 values are compared as numbers.
int Variant::compare(const Variant& other) const
{
    if (isNumeric() && other.isNumeric())
        return compareNumbers(*this, other);
    if (isText() && other.isText())
        return compareTexts(textValue(), other.textValue());
    if (m_kind == VariantKind::Colour && other.m_kind == VariantKind::Colour)
        return threeWay(colourOrderKey(colourValue()), colourOrderKey(other.colourValue()));
    if (isPointer() && other.isPointer())
        return threeWay(address(*this), address(other));
    // Empty equals only Empty and sorts before every other kind. This is decided ahead of the
    // tests that throw, so even a Bitmap can be compared with it.
    if (m_kind == VariantKind::Empty)
        return other.m_kind == VariantKind::Empty ? 0 : -1;
    if (other.m_kind == VariantKind::Empty)
        return 1;
    if (hasNoOrder(m_kind) || hasNoOrder(other.m_kind))
        throw ComparisonException();
    // Bytes are ordered only among themselves; a mixed pair throws although toString could turn
    // the bytes into text.
    if (m_kind == VariantKind::Bytes || other.m_kind == VariantKind::Bytes) {
        if (m_kind != other.m_kind)
            throw ComparisonException();
        return compareContainers(*std::get<std::unique_ptr<VariantBytes>>(m_owned),
                                 *std::get<std::unique_ptr<VariantBytes>>(other.m_owned));
    }
    if (m_kind == VariantKind::Map && other.m_kind == VariantKind::Map)
        return compareContainers(*asMap(), *other.asMap());
    if (m_kind == VariantKind::Array && other.m_kind == VariantKind::Array)
        return compareContainers(*asArray(), *other.asArray());
    // Compared as numbers, since the text forms would put 0x10 before 0x9.
    if (m_kind == VariantKind::Hex && other.m_kind == VariantKind::Hex)
        return threeWay(m_scalar.uint32, other.m_scalar.uint32);

    // What is left is ordered by text, and both sides must have one: a failed conversion returns
    // some String too, so the flags have to be tested before the texts are compared.
    bool leftOk = false;
    bool rightOk = false;
    const String left = toString(&leftOk);
    const String right = other.toString(&rightOk);
    if (!leftOk || !rightOk)
        throw ComparisonException();
    return compareTexts(left, right);
}

// Takes the cases in much the same order as compare but answers false where no comparison is
// possible. It also accepts pairs that compare refuses: two fonts can be equal, and Bytes 61 00
// equal the String "a" through their text forms.
bool Variant::operator==(const Variant& other) const
{
    if (isNumeric() && other.isNumeric()) {
        // Compared directly as doubles, so a NaN equals nothing, itself included.
        if (isFloating() || other.isFloating())
            return toDouble() == other.toDouble();
        return compareIntegers(*this, other) == 0;
    }
    if (isText() && other.isText())
        return textValue() == other.textValue();
    if (m_kind == VariantKind::Colour && other.m_kind == VariantKind::Colour)
        return colourValue() == other.colourValue();
    if (isPointer() && other.isPointer())
        return toPointer() == other.toPointer();
    if (m_kind == VariantKind::Empty || other.m_kind == VariantKind::Empty)
        return m_kind == other.m_kind;
    // Bitmaps and icons are not looked into: they never compare equal, not even to a copy of the
    // same value.
    if (m_kind == VariantKind::Bitmap || other.m_kind == VariantKind::Bitmap || m_kind == VariantKind::Icon
        || other.m_kind == VariantKind::Icon)
        return false;
    if (m_kind == other.m_kind) {
        switch (m_kind) {
        case VariantKind::Font:
            return *std::get<std::unique_ptr<wxFont>>(m_owned) == *std::get<std::unique_ptr<wxFont>>(other.m_owned);
        case VariantKind::Bytes:
            return *std::get<std::unique_ptr<VariantBytes>>(m_owned)
                == *std::get<std::unique_ptr<VariantBytes>>(other.m_owned);
        case VariantKind::Array:
            return equalContainers(*asArray(), *other.asArray());
        case VariantKind::Map:
            return equalContainers(*asMap(), *other.asMap());
        case VariantKind::Hex:
            return toHexValue() == other.toHexValue();
        default:
            break;
        }
    }
    bool leftOk = false;
    bool rightOk = false;
    const String left = toString(&leftOk);
    const String right = other.toString(&rightOk);
    return leftOk && rightOk && left == right;
}

// The elements are unsigned and a run that is a prefix of another comes first: 01, then 01 00,
// then 02, then FF.
int compareContainers(const VariantBytes& left, const VariantBytes& right)
{
    const auto result = std::lexicographical_compare_three_way(left.begin(), left.end(), right.begin(), right.end());
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// Walks both maps in step, and the first difference decides, key before value: {a: 2} comes before
// {b: 1}. Comparing two values may throw ComparisonException, which passes through to the caller.
int compareContainers(const VariantMap& left, const VariantMap& right)
{
    auto l = left.begin();
    auto r = right.begin();
    for (; l != left.end() && r != right.end(); ++l, ++r) {
        if (const int keys = compareTexts(l->first, r->first); keys != 0)
            return keys;
        if (const int values = l->second.compare(r->second); values != 0)
            return values;
    }
    // The loop ended because at least one side ran out, and the map that ends first is the
    // smaller. If left still has entries, right must be at its end.
    if (l == left.end())
        return r == right.end() ? 0 : -1;
    return 1;
}

// Elements count before length: [2] is greater than [1, 5, 9], and the sizes decide only when the
// common part is equal. Nothing after the first difference is compared, so a pair without an order
// there does not throw.
int compareContainers(const VariantArray& left, const VariantArray& right)
{
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const int result = left[i].compare(right[i]); result != 0)
            return result;
    }
    return threeWay(left.size(), right.size());
}

bool equalContainers(const VariantMap& left, const VariantMap& right)
{
    // std::equal below gets no end for the right side and reads left.size() entries from it, so
    // unequal sizes must be turned away first. Pairing by position relies on both maps iterating
    // in the same key order.
    if (left.size() != right.size())
        return false;
    return std::equal(left.begin(), left.end(), right.begin(),
                      [](const auto& l, const auto& r) { return l.first == r.first && l.second == r.second; });
}

bool equalContainers(const VariantArray& left, const VariantArray& right)
{
    // The size test has to stay on the left of &&, because it keeps std::equal from reading past
    // the end of right.
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin());
}

// The name and signature are those GoogleTest finds through the argument's namespace when it
// prints a value in a failure message. The kind appears as its number, and the text follows only
// when toString reports success.
void PrintTo(const Variant& value, std::ostream* out)
{
    bool ok = false;
    const String text = value.toString(&ok);
    *out << "Variant(kind " << static_cast<int>(value.kind());
    if (ok)
        *out << ", \"" << text.toUtf8() << '"';
    *out << ')';
}

} // namespace kelm
