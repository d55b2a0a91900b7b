// Variant behaviours hunted from the outside: every kind through copies, assignment and the
// setters; the numeric order against exact arithmetic; conversions at the edges of each width;
// and the JSON-like text with its escapes, positions, nesting limit and long inputs.

#include "data/kelm_variant.h"
#include "test_variant_support.h"
#include "data/kelm_varianttext.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using kelm::HexWord;
using kelm::ParseVariantText;
using kelm::String;
using kelm::Variant;
using kelm::VariantArray;
using kelm::VariantBytes;
using kelm::VariantKind;
using kelm::VariantMap;
using kelm::VariantToJsonText;

using varianttest::bytes;
using varianttest::colour;
using varianttest::hex;

namespace {

constexpr std::int32_t I32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t I32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::uint32_t U32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t I64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t I64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t U64Max = std::numeric_limits<std::uint64_t>::max();
// One past I64Max, with the same 64 bits as I64Min. The tables therefore expect it wherever I64Min
// is read as unsigned, and expect I64Min wherever this value is read as signed.
constexpr std::uint64_t TwoTo63 = std::uint64_t{1} << 63;

// An icon with a heap-allocated payload, so a copy that shared it would show up. clone() copies
// through the derived type, which carries the name along, and observe() casts back to this class
// to read it.
class NamedIcon : public kelm::VariantIcon
{
public:
    explicit NamedIcon(std::string name) : name(std::move(name)) {}
    std::unique_ptr<kelm::VariantIcon> clone() const override { return std::make_unique<NamedIcon>(*this); }
    std::string name;
};

// Builds a pointer variant from a plain number, so the expected text is known in advance:
// 0xDEADBEEF must print as DEADBEEF. The number need not be the address of an object, so use it
// only for text and conversion checks.
Variant pointer(std::uintptr_t address, VariantKind kind = VariantKind::Pointer)
{
    return Variant::fromPointer(reinterpret_cast<void*>(address), kind);
}

// Goes through the gtest printer so that failure messages show the value the same way gtest itself
// would, then wraps the UTF-8 result in a String.
String describe(const Variant& value)
{
    return String::fromUtf8(::testing::PrintToString(value));
}

// Builds the string from iterators rather than from a char pointer, so zeros inside the bytes and
// the closing zero are kept and take part in comparisons.
std::string bytesOf(const Variant& value)
{
    const VariantBytes out = value.toBytes();
    return std::string(out.begin(), out.end());
}

// One value of every kind, each holding something its copy must own separately.
struct KindSample
{
    const char* name;
    // A factory rather than a stored value. Each call constructs anew, so a test can destroy or
    // overwrite one instance and still compare against another that was made independently.
    std::function<Variant()> make;
    bool equalsItsCopy;   // Null has no text, a bitmap and an icon are never equal
};

// The table is built once, on first use, but values are made only when a test calls make(). The
// tests loop over it in pairs, so one new row adds a case against every existing kind. The flag in
// the row must say whether operator== holds between the value and its copy.
const std::vector<KindSample>& everyKind()
{
    static const std::vector<KindSample> samples = {
        {"Empty", [] { return Variant(); }, true},
        {"Null", [] { return Variant(nullptr); }, false},
        {"Bool", [] { return Variant(true); }, true},
        {"Int32", [] { return Variant(I32Min); }, true},
        {"UInt32", [] { return Variant(U32Max); }, true},
        {"Int64", [] { return Variant(I64Min); }, true},
        {"UInt64", [] { return Variant(U64Max); }, true},
        {"Double", [] { return Variant(-2.5); }, true},
        {"Float", [] { return Variant(0.25f); }, true},
        {"Pointer", [] { return pointer(0x1000); }, true},
        {"Colour", [] { return colour(0x0A0B0C0D); }, true},
        {"Pointer15", [] { return pointer(0x2000, VariantKind::Pointer15); }, true},
        {"Pointer16", [] { return pointer(0x3000, VariantKind::Pointer16); }, true},
        {"String", [] { return Variant(String(L"long enough to live on the heap \u00E9\U0001F600")); }, true},
        {"Utf8", [] { return Variant::fromUtf8("narrow text long enough for the heap \xC3\xA9"); }, true},
        {"Bitmap", [] { return Variant(wxBitmap()); }, false},
        // One toolkit font shared by every sample: fonts with separate data are compared
        // through the screen, which these tests do not have.
        {"Font", [] {
             static const wxFont font(wxFontInfo(11).Family(wxFONTFAMILY_SWISS));
             return Variant(font);
         }, true},
        {"Icon", [] { return Variant(NamedIcon("a rather long icon name kept on the heap")); }, false},
        {"Bytes", [] { return bytes(std::string_view("bytes\0with a zero inside them", 29)); }, true},
        {"Map",
         [] {
             return Variant(VariantMap{{L"list", Variant(VariantArray{1, Variant(L"deep text in a list")})},
                                       {L"map", Variant(VariantMap{{L"k", bytes("b")}})}});
         },
         true},
        {"Array",
         [] {
             return Variant(VariantArray{Variant(VariantMap{{L"a", Variant(L"text in a map in a list")}}),
                                         Variant(VariantArray{Variant(L"nested")})});
         },
         true},
        {"Hex", [] { return hex(0xDEADBEEF); }, true},
    };
    return samples;
}

// What can be observed of a value without comparing it: kind, text, bytes and toolkit payloads.
struct Observed
{
    VariantKind kind;
    bool textOk;
    String text;
    std::string byteForm;
    // Zero stands for a value that yields no usable font.
    int fontPoints;
    std::string iconName;

    // Compares member by member, so a field added here takes part in every lifetime check without
    // further edits, provided observe() fills it.
    bool operator==(const Observed&) const = default;
};

// Reads the value only through its conversions and never through operator==. That lets Null,
// bitmap and icon samples be checked after a copy even though they do not equal their own copies.
// The text is filled in a second step because toString writes its success flag into the same
// object.
Observed observe(const Variant& value)
{
    Observed seen{value.kind(), false, {}, bytesOf(value), value.toFont().IsOk() ? value.toFont().GetPointSize() : 0, {}};
    seen.text = value.toString(&seen.textOk);
    // A cast to a reference throws std::bad_cast when the icon is of another type, so a sample
    // that holds an icon has to hold a NamedIcon. Without an icon the name stays empty.
    if (const auto icon = value.toIcon())
        seen.iconName = dynamic_cast<const NamedIcon&>(*icon).name;
    return seen;
}

// gtest finds this function by argument-dependent lookup and uses it for both sides of a failed
// EXPECT_EQ. Bytes, font size and icon name are not printed, so two sides that look alike in a
// message may differ in one of those.
void PrintTo(const Observed& seen, std::ostream* out)
{
    *out << "kind " << static_cast<int>(seen.kind) << " text \"" << seen.text.toUtf8() << "\" ok " << seen.textOk;
}

// Runs the scanner directly, because ParseVariantText reports only success while the returned
// status also carries line, column and whether the value was complete. The scanner gets a pair of
// raw pointers, the second one past the end, so the wide string must stay alive for the whole
// call.
kelm::VariantScanStatus scan(const String& text, Variant& target)
{
    const std::wstring units = text.ToStdWstring();
    return kelm::runVariantJsonScan(units.data(), units.data() + units.size(), target);
}

// A count of zero or less gives an empty string.
std::wstring repeat(std::wstring_view piece, int count)
{
    std::wstring out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lifetime

// A copy that shares the original's heap object reads freed memory once the original is gone;
// the sanitizer build turns that into a failure here.
TEST(VariantReviewLifetime, EveryKindOutlivesItsOriginal)
{
    for (const KindSample& sample : everyKind()) {
        // Held by pointer so that it can be destroyed before the checks, while the copies live on.
        auto original = std::make_unique<Variant>(sample.make());
        const Observed before = observe(*original);

        const Variant constructed(*original);
        // Starts out as a map so that the assignment has a heap payload of another kind to
        // release, a path that construction does not take.
        Variant assigned(VariantMap{{L"old", Variant(L"payload to release")}});
        assigned = *original;
        // The move starts from a second copy. The original is then released at a moment of the
        // test's choosing and not emptied by the move.
        Variant movedFrom(*original);
        const Variant moved(std::move(movedFrom));
        original.reset();

        EXPECT_EQ(observe(constructed), before) << sample.name;
        EXPECT_EQ(observe(assigned), before) << sample.name;
        EXPECT_EQ(observe(moved), before) << sample.name;
        // Reading a moved-from variant is deliberate: the move must leave it Empty, not merely in
        // some valid state.
        EXPECT_EQ(movedFrom.kind(), VariantKind::Empty) << sample.name;
        EXPECT_EQ(constructed == assigned, sample.equalsItsCopy) << sample.name;
        // A freshly made value shares no history with the copy, so this equality can come only
        // from the contents. For Null, bitmap and icon the expected answer is false in both
        // checks.
        EXPECT_EQ(sample.make() == constructed, sample.equalsItsCopy) << sample.name;
    }
}

// Changing a copy's containers leaves the original's alone, however deep the change.
TEST(VariantReviewLifetime, ContainerCopiesAreIndependent)
{
    // Map, list, map, list: four levels, so that the cases below can each change a different
    // depth. A copy that duplicated only the outer levels would pass the first case and fail the
    // deeper ones.
    const Variant original(VariantMap{
        {L"a", Variant(VariantArray{Variant(VariantMap{{L"b", Variant(VariantArray{1, 2})}})})},
    });
    // The text is a snapshot taken before any change, and it covers all levels at once.
    const String before = original.toString();
    const struct Case { const char* name; std::function<void(Variant&)> change; } cases[] = {
        {"replace the top entry", [](Variant& v) { v.asMap()->at(L"a").setNull(); }},
        {"add a top entry", [](Variant& v) { (*v.asMap())[L"z"] = Variant(1); }},
        {"grow the list", [](Variant& v) { v.asMap()->at(L"a").asArray()->push_back(Variant(L"x")); }},
        {"change the inner map",
         [](Variant& v) { (*v.asMap()->at(L"a").asArray())[0].asMap()->at(L"b").setString(L"s"); }},
        {"change the deepest list",
         [](Variant& v) { (*(*v.asMap()->at(L"a").asArray())[0].asMap()->at(L"b").asArray())[1].setInt32(9); }},
        {"clear the whole copy", [](Variant& v) { v.clear(); }},
    };
    for (const auto& c : cases) {
        Variant copy = original;
        c.change(copy);
        // Shows that the change really reached the copy. Without it, a change that did nothing
        // would let the check on the original pass.
        EXPECT_NE(copy.toString(), before) << c.name;
        EXPECT_EQ(original.toString(), before) << c.name;
    }
}

// Assigning any kind over any other releases the old payload and takes the new one whole.
TEST(VariantReviewLifetime, AssignEveryKindOverEveryKind)
{
    for (const KindSample& from : everyKind()) {
        // The expectation comes from an instance of its own, so neither the target nor the source
        // of an assignment can influence it. The inner loop also pairs each kind with itself,
        // where old and new payload have the same type.
        const Observed want = observe(from.make());
        for (const KindSample& to : everyKind()) {
            Variant copied = to.make();
            copied = from.make();
            EXPECT_EQ(observe(copied), want) << from.name << " over " << to.name << " by copy";

            Variant moved = to.make();
            Variant source = from.make();
            moved = std::move(source);
            EXPECT_EQ(observe(moved), want) << from.name << " over " << to.name << " by move";
        }
    }
}

// Each setter gives the same value whatever the variant held before.
TEST(VariantReviewLifetime, SettersFromEveryKind)
{
    wxColour red;
    // The packed form is 0xAABBGGRR: red FF sits in the lowest byte and alpha 80 in the highest.
    // The colour row below expects the same packed number.
    red.SetRGBA(0x800000FF);
    // Each row pairs a setter with a value constructed directly. The two routes must give the same
    // observation, whichever of the sample kinds the variant held first.
    const struct Setter { const char* name; std::function<void(Variant&)> set; Variant want; } setters[] = {
        {"setBool", [](Variant& v) { v.setBool(false); }, Variant(false)},
        {"setInt32", [](Variant& v) { v.setInt32(I32Min); }, Variant(I32Min)},
        {"setUInt32", [](Variant& v) { v.setUInt32(U32Max); }, Variant(U32Max)},
        {"setInt64", [](Variant& v) { v.setInt64(I64Min); }, Variant(I64Min)},
        {"setUInt64", [](Variant& v) { v.setUInt64(U64Max); }, Variant(U64Max)},
        {"setDouble", [](Variant& v) { v.setDouble(-0.5); }, Variant(-0.5)},
        {"setColour", [&red](Variant& v) { v.setColour(red); }, colour(0x800000FF)},
        {"setString", [](Variant& v) { v.setString(L"new"); }, Variant(L"new")},
        {"setMap", [](Variant& v) { v.setMap(VariantMap{{L"k", Variant(L"v")}}); },
         Variant(VariantMap{{L"k", Variant(L"v")}})},
        {"setArray", [](Variant& v) { v.setArray(VariantArray{Variant(L"e")}); }, Variant(VariantArray{Variant(L"e")})},
        {"setNull", [](Variant& v) { v.setNull(); }, Variant(nullptr)},
        {"setEmpty", [](Variant& v) { v.setEmpty(); }, Variant()},
    };
    for (const Setter& setter : setters) {
        const Observed want = observe(setter.want);
        for (const KindSample& start : everyKind()) {
            Variant value = start.make();
            setter.set(value);
            EXPECT_EQ(observe(value), want) << setter.name << " on " << start.name;
            // The container accessors must give a pointer for the matching kind and null for all
            // others. After setInt32 on a former map, for instance, asMap() has to be null and not
            // lead to the old map.
            EXPECT_EQ(value.asMap() != nullptr, want.kind == VariantKind::Map) << setter.name << " on " << start.name;
            EXPECT_EQ(value.asArray() != nullptr, want.kind == VariantKind::Array) << setter.name << " on "
                                                                                   << start.name;
        }
    }
}

// A setter handed a part of the value it replaces must copy it before releasing the value.
TEST(VariantReviewLifetime, SettersTakingPartsOfTheValueItself)
{
    // Builds a new value for each case, since the setter under test destroys the structure it
    // reads from. The cases using begin() rely on the long key coming first; it sorts before \"m\"
    // because k comes before m.
    const auto start = [] {
        return Variant(VariantMap{{L"key of the map itself", Variant(VariantArray{Variant(L"element"), 2})},
                                  {L"m", Variant(VariantMap{{L"inner", Variant(L"x")}})}});
    };
    // The first argument is a reference to a key stored in the map, the others to containers
    // stored below it. All of them die with the old payload, so a setter that released first would
    // read freed memory. The expected texts hold only the part that was taken.
    const struct Case { const char* name; std::function<void(Variant&)> set; const wchar_t* want; } cases[] = {
        {"own key", [](Variant& v) { v.setString(v.asMap()->begin()->first); }, L"key of the map itself"},
        {"own list", [](Variant& v) { v.setArray(*v.asMap()->begin()->second.asArray()); }, L"[\"element\",2]"},
        {"own inner map", [](Variant& v) { v.setMap(*v.asMap()->at(L"m").asMap()); }, L"{\"inner\":\"x\"}"},
    };
    for (const auto& c : cases) {
        Variant value = start();
        c.set(value);
        EXPECT_EQ(value.toString(), String(c.want)) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Order and equality

// Every pair of numeric kinds against exact arithmetic. The values are chosen so that the
// conversion to double the floating comparisons go through is exact, or far from any other
// sample, so exact order and the documented order agree.
TEST(VariantReviewCompare, EveryNumericPairFollowsExactOrder)
{
    // The exact value is kept as long double, which needs at least 64 bits of precision here. With
    // fewer, 9223372036854775807 and 9223372036854775808 would round to the same number and the
    // expected order of I64Max and 2^63 would come out as equal.
    struct Sample { Variant value; long double exact; };
    // Take care when adding floating samples. I64Max converted to double becomes 2^63, so a double
    // sample of 2^63 would compare equal to it although the exact values differ by one. The
    // nearest large doubles here are 1e18 and 1e19, too far away for rounding to change the order.
    const Sample samples[] = {
        {Variant(false), 0}, {Variant(true), 1},
        {Variant(I32Min), -2147483648.0L}, {Variant(std::int32_t{-1}), -1}, {Variant(std::int32_t{0}), 0},
        {Variant(std::int32_t{1}), 1}, {Variant(I32Max), 2147483647.0L},
        {Variant(std::uint32_t{0}), 0}, {Variant(std::uint32_t{1}), 1}, {Variant(std::uint32_t{2147483647}), 2147483647.0L},
        {Variant(std::uint32_t{2147483648u}), 2147483648.0L}, {Variant(U32Max), 4294967295.0L},
        {Variant(I64Min), -9223372036854775808.0L}, {Variant(std::int64_t{-2147483649}), -2147483649.0L},
        {Variant(std::int64_t{-1}), -1}, {Variant(std::int64_t{0}), 0}, {Variant(std::int64_t{4294967296}), 4294967296.0L},
        {Variant(I64Max), 9223372036854775807.0L},
        {Variant(std::uint64_t{0}), 0}, {Variant(std::uint64_t{1}), 1}, {Variant(std::uint64_t{4294967295u}), 4294967295.0L},
        {Variant(std::uint64_t{I64Max}), 9223372036854775807.0L}, {Variant(TwoTo63), 9223372036854775808.0L},
        {Variant(U64Max), 18446744073709551615.0L},
        {Variant(-9223372036854775808.0), -9223372036854775808.0L}, {Variant(-2147483648.0), -2147483648.0L},
        {Variant(-1.5), -1.5L}, {Variant(-1.0), -1}, {Variant(-0.0), 0}, {Variant(0.5), 0.5L}, {Variant(1.0), 1},
        {Variant(2147483647.0), 2147483647.0L}, {Variant(4294967296.0), 4294967296.0L},
        {Variant(1e18), 1e18L}, {Variant(1e19), 1e19L},
        {Variant(-2147483648.0f), -2147483648.0L}, {Variant(-1.0f), -1}, {Variant(-0.5f), -0.5L},
        {Variant(0.0f), 0}, {Variant(1.0f), 1}, {Variant(1.5f), 1.5L}, {Variant(2147483648.0f), 2147483648.0L},
        {Variant(1099511627776.0f), 1099511627776.0L},
    };
    std::set<std::pair<VariantKind, VariantKind>> kindPairs;
    for (const Sample& a : samples) {
        for (const Sample& b : samples) {
            // Gives -1, 0 or 1 as compare() must. Negative zero has the exact value 0, so it is
            // expected to equal every other zero, false included.
            const int want = a.exact < b.exact ? -1 : (b.exact < a.exact ? 1 : 0);
            EXPECT_EQ(a.value.compare(b.value), want) << describe(a.value) << " against " << describe(b.value);
            EXPECT_EQ(a.value == b.value, want == 0) << describe(a.value) << " against " << describe(b.value);
            EXPECT_EQ(a.value < b.value, want < 0) << describe(a.value) << " against " << describe(b.value);
            kindPairs.emplace(a.value.kind(), b.value.kind());
        }
    }
    // Seven kinds: Bool, Int32, UInt32, Int64, UInt64, Double and Float. The count makes sure each
    // sample's constructor picked the intended kind; if an Int64 literal became an Int32, say,
    // pairs would vanish while all the order checks still passed.
    EXPECT_EQ(kindPairs.size(), 7u * 7u);
}

// Over one value of every kind: equality never raises and is symmetric; compare raises only
// ComparisonException, does so in both directions, and otherwise flips with its operands.
TEST(VariantReviewCompare, EveryKindPairIsSymmetric)
{
    for (const KindSample& a : everyKind()) {
        for (const KindSample& b : everyKind()) {
            const Variant left = a.make();
            const Variant right = b.make();
            // Both flags start equal, so an exception from one comparison is reported by
            // EXPECT_NO_THROW, and the symmetry check then works on defined values.
            bool leftEqual = false;
            bool rightEqual = false;
            EXPECT_NO_THROW(leftEqual = left == right) << a.name << " == " << b.name;
            EXPECT_NO_THROW(rightEqual = right == left) << b.name << " == " << a.name;
            EXPECT_EQ(leftEqual, rightEqual) << a.name << " == " << b.name;

            // Turns the one permitted exception into a result, so that both directions can be
            // compared as data. An exception of any other type leaves the lambda and fails the
            // test.
            const auto order = [](const Variant& x, const Variant& y) -> std::pair<bool, int> {
                try {
                    return {true, x.compare(y)};
                } catch (const kelm::ComparisonException&) {
                    return {false, 0};
                }
            };
            const auto forward = order(left, right);
            const auto backward = order(right, left);
            EXPECT_EQ(forward.first, backward.first) << a.name << " against " << b.name;
            if (forward.first && backward.first) {
                // Equal operands give 0, which is its own negation; otherwise 1 one way demands -1
                // the other way. Checked only when both directions produced an order.
                EXPECT_EQ(forward.second, -backward.second) << a.name << " against " << b.name;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Conversions

// The integer kinds at the ends of their ranges, by the conversion table: 32-bit targets keep
// the low half, 64-bit targets sign- or zero-extend.
TEST(VariantReviewConvert, IntegerKindsAtTheirEdges)
{
    // Traced for three rows: I32Min sign-extends to 0xFFFFFFFF80000000 as unsigned 64-bit, whereas
    // U32Max zero-extends to 4294967295. Of -4294967296 the low half is all zeros, so both 32-bit
    // results are 0. I64Max as double rounds up to 2^63.
    const struct Case {
        Variant value;
        std::int32_t i32;
        std::uint32_t u32;
        std::int64_t i64;
        std::uint64_t u64;
        double real;
        // Unlike toInt32, too wide a value is not cut to its low half: I64Max gives -1 there and 0
        // here. A colour gives 0 as well, although its 32-bit value is not zero.
        std::int32_t hexValue;   // from the text unless UInt32 or Hex; a text beyond 32 bits gives 0
    } cases[] = {
        {Variant(I32Min), I32Min, 0x80000000u, -2147483648, 0xFFFFFFFF80000000u, -2147483648.0, I32Min},
        {Variant(I32Max), I32Max, 0x7FFFFFFFu, 2147483647, 2147483647u, 2147483647.0, I32Max},
        {Variant(U32Max), -1, U32Max, 4294967295, 4294967295u, 4294967295.0, -1},
        {Variant(I64Min), 0, 0, I64Min, TwoTo63, -9223372036854775808.0, 0},
        {Variant(I64Max), -1, U32Max, I64Max, 0x7FFFFFFFFFFFFFFFu, 9223372036854775808.0, 0},
        {Variant(std::int64_t{-4294967296}), 0, 0, -4294967296, 0xFFFFFFFF00000000u, -4294967296.0, 0},
        {Variant(U64Max), -1, U32Max, -1, U64Max, 18446744073709551616.0, 0},
        {Variant(TwoTo63), 0, 0, I64Min, TwoTo63, 9223372036854775808.0, 0},
        {Variant(false), 0, 0, 0, 0, 0.0, 0},
        {hex(U32Max), -1, U32Max, 4294967295, 4294967295u, 4294967295.0, -1},
        {colour(0x80FFFFFF), static_cast<std::int32_t>(0x80FFFFFFu), 0x80FFFFFFu, 0x80FFFFFF, 0x80FFFFFFu, 2164260863.0, 0},
    };
    for (const auto& c : cases) {
        const String name = describe(c.value);
        // Starts false so that the conversion has to report success itself. Success is expected
        // even for rows whose high half is dropped.
        bool ok = false;
        EXPECT_EQ(c.value.toInt32(&ok), c.i32) << name;
        EXPECT_TRUE(ok) << name;
        EXPECT_EQ(c.value.toUInt32(), c.u32) << name;
        EXPECT_EQ(c.value.toInt64(), c.i64) << name;
        EXPECT_EQ(c.value.toUInt64(), c.u64) << name;
        EXPECT_EQ(c.value.toDouble(), c.real) << name;
        EXPECT_EQ(c.value.toHexValue(), c.hexValue) << name;
    }
}

// Floats and the double edges not covered elsewhere: saturation, denormals, negative zero, and
// the six-digit text form.
TEST(VariantReviewConvert, FloatingValuesAtTheEdges)
{
    // Fractions are dropped towards zero, so 0.99999994 gives 0 and -1.5 gives -1. toInt32
    // saturates: 2147483648 becomes I32Max. toUInt32 instead matches the low half of the 64-bit
    // result: -1.5 gives U32Max, -2147483904 gives 0x7FFFFF00, and 2^63 gives 0 because its low
    // half is empty.
    const struct Case {
        Variant value;
        std::int32_t i32;
        std::uint32_t u32;
        std::int64_t i64;
        std::uint64_t u64;
        // In these rows, whole numbers within the signed 64-bit range are written with all their
        // digits and the others with six. So -2^63 appears in full while +2^63, one beyond the
        // range, becomes 9.22337e+18. Rounding can carry into an exponent: 999999.5 turns into
        // 1e+06.
        const wchar_t* text;
        // Tests the value itself, not its integer form: 1e-45 is true although every integer
        // conversion of it gives 0.
        bool truth;
        int line;
    } cases[] = {
        {Variant(FLT_MAX), I32Max, U32Max, I64Max, U64Max, L"3.40282e+38", true, __LINE__},
        {Variant(-FLT_MAX), I32Min, 0, I64Min, TwoTo63, L"-3.40282e+38", true, __LINE__},
        {Variant(1e-45f), 0, 0, 0, 0, L"1.4013e-45", true, __LINE__},           // a denormal is not zero
        {Variant(-0.0f), 0, 0, 0, 0, L"0", false, __LINE__},
        {Variant(0.99999994f), 0, 0, 0, 0, L"1", true, __LINE__},                // six digits round up
        {Variant(-1.5f), -1, U32Max, -1, U64Max, L"-1.5", true, __LINE__},
        {Variant(2147483648.0f), I32Max, 0x80000000u, 2147483648, 2147483648u, L"2147483648", true, __LINE__},
        {Variant(-2147483904.0f), I32Min, 0x7FFFFF00u, -2147483904, 0xFFFFFFFF7FFFFF00u, L"-2147483904", true,
         __LINE__},
        {Variant(9223372036854775808.0f), I32Max, 0, I64Max, TwoTo63, L"9.22337e+18", true, __LINE__},
        {Variant(18446744073709551616.0f), I32Max, U32Max, I64Max, U64Max, L"1.84467e+19", true, __LINE__},
        {Variant(5e-324), 0, 0, 0, 0, L"4.94066e-324", true, __LINE__},
        {Variant(-5e-324), 0, 0, 0, 0, L"-4.94066e-324", true, __LINE__},
        {Variant(DBL_MAX), I32Max, U32Max, I64Max, U64Max, L"1.79769e+308", true, __LINE__},
        {Variant(-9223372036854775808.0), I32Min, 0, I64Min, TwoTo63, L"-9223372036854775808", true, __LINE__},
        {Variant(9223372036854774784.0), I32Max, 0xFFFFFC00u, 9223372036854774784, 9223372036854774784u,
         L"9223372036854774784", true, __LINE__},                               // the largest double below 2^63
        {Variant(123456.7), 123456, 123456, 123456, 123456, L"123457", true, __LINE__},
        {Variant(999999.5), 999999, 999999, 999999, 999999, L"1e+06", true, __LINE__},
        {Variant(-1e20), I32Min, 0, I64Min, TwoTo63, L"-1e+20", true, __LINE__},
        {Variant(std::numeric_limits<double>::infinity()), I32Max, U32Max, I64Max, U64Max, L"inf", true, __LINE__},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.toInt32(), c.i32) << "line " << c.line;
        EXPECT_EQ(c.value.toUInt32(), c.u32) << "line " << c.line;
        EXPECT_EQ(c.value.toInt64(), c.i64) << "line " << c.line;
        EXPECT_EQ(c.value.toUInt64(), c.u64) << "line " << c.line;
        EXPECT_EQ(c.value.toString(), String(c.text)) << "line " << c.line;
        EXPECT_EQ(c.value.toBool(), c.truth) << "line " << c.line;
    }
    // The sign bit is inspected directly because -0.0 == 0.0 holds and the text form of the float
    // is plain 0, so neither would show a lost sign.
    EXPECT_TRUE(std::signbit(Variant(-0.0).toDouble()));
    EXPECT_TRUE(std::signbit(Variant(-0.0f).toDouble()));
    // Widening a float must be exact. A detour through the six-digit text 1.4013e-45 would give a
    // different double.
    EXPECT_EQ(Variant(1e-45f).toDouble(), static_cast<double>(1e-45f));
}

TEST(VariantReviewText, TextFormEdges)
{
    // Colour text puts alpha first, then red, green and blue: the packed 0x0A0B0C0D has red 0D in
    // its lowest byte and so reads #0A0D0C0B. Bytes end at their first zero when read as text,
    // while String and Utf8 values keep characters after a zero. Those inputs are therefore built
    // with explicit lengths. Inside containers, Empty and Null both write null, and 64-bit
    // integers, colours and bytes are quoted.
    const struct Case { Variant value; String want; int line; } cases[] = {
        {colour(0x0A0B0C0D), L"#0A0D0C0B", __LINE__},                    // alpha below 0x10 keeps its zero
        {colour(0x00FF0000), L"#000000FF", __LINE__},                    // blue alone
        {hex(U32Max), L"0xFFFFFFFF", __LINE__},
        {Variant(I32Min), L"-2147483648", __LINE__},
        {Variant(std::uint32_t{0}), L"0", __LINE__},
        {pointer(0), L"0", __LINE__},
        {Variant(static_cast<const wchar_t*>(nullptr)), L"", __LINE__},
        {pointer(0xDEADBEEF, VariantKind::Pointer15), L"DEADBEEF", __LINE__},
        {bytes(""), L"", __LINE__},
        {bytes(std::string_view("\0abc", 4)), L"", __LINE__},
        {Variant::fromUtf8(""), L"", __LINE__},
        {Variant::fromUtf8(std::string("a\0b", 3)), String(L"a\0b", 3), __LINE__},
        {Variant(String(L"a\0b", 3)), String(L"a\0b", 3), __LINE__},
        {Variant(VariantMap{{L"", Variant()}, {L"n", Variant(nullptr)}, {L"x", Variant(VariantArray{})}}),
         L"{\"\":null,\"n\":null,\"x\":[]}", __LINE__},
        {Variant(VariantArray{Variant(I64Min), colour(0xFF0000FF), hex(0), bytes("b"), Variant(0.5f)}),
         L"[\"-9223372036854775808\",\"#FFFF0000\",0x0,\"b\",0.5]", __LINE__},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(c.value.toString(&ok), c.want) << "line " << c.line;
        EXPECT_TRUE(ok) << "line " << c.line;
    }
}

TEST(VariantReviewConvert, ToBytesEdges)
{
    // All kinds here except Bytes give their UTF-8 text plus one closing zero, which the expected
    // lengths include: -2147483648 has 11 characters, hence 12. The lengths must be spelled out,
    // since a string built from the literal alone would stop at its first zero.
    const struct Case { Variant value; std::string want; int line; } cases[] = {
        {Variant(I64Min), std::string("-9223372036854775808\0", 21), __LINE__},
        {Variant(I32Min), std::string("-2147483648\0", 12), __LINE__},
        {Variant(false), std::string("0\0", 2), __LINE__},
        {Variant(1e-45f), std::string("1.4013e-45\0", 11), __LINE__},
        {Variant(1e20), std::string("1e+20\0", 6), __LINE__},
        {Variant(std::numeric_limits<double>::quiet_NaN()), std::string("nan\0", 4), __LINE__},
        {bytes(""), std::string(), __LINE__},                                     // no zero added
        {Variant::fromUtf8(""), std::string("\0", 1), __LINE__},
        {Variant(String(L"a\0\u00E9", 3)), std::string("a\0\xC3\xA9\0", 5), __LINE__},
        {colour(0x0A0B0C0D), std::string("#0A0D0C0B\0", 10), __LINE__},
        {hex(U32Max), std::string("0xFFFFFFFF\0", 11), __LINE__},
        {Variant(VariantArray{Variant(L"\u00E9\U0001F600")}), std::string("[\"\\u00E9\\uD83D\\uDE00\"]\0", 23),
         __LINE__},
        {pointer(0xAB, VariantKind::Pointer16), std::string("AB\0", 3), __LINE__},
    };
    for (const auto& c : cases) {
        // Starts with a stray byte, so the conversion must replace the content and not append to
        // it. The empty Bytes row needs this most, as its result has to be empty.
        VariantBytes out{7};
        EXPECT_TRUE(c.value.toBytes(out)) << "line " << c.line;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.want) << "line " << c.line;
    }
}

TEST(VariantReviewConvert, ToRgbaEdges)
{
    using Rgba = std::array<std::uint8_t, 4>;
    // The result is ordered red, green, blue, alpha, but texts and numbers are read as 0xAARRGGBB.
    // So 4294901760, which is 0xFFFF0000, means opaque red and gives FF 00 00 FF, and true counts
    // as the number 1, which is blue 1 with alpha 0. Pointers, maps and Null give four zeros, even
    // a pointer whose bits are all ones.
    const struct Case { Variant value; Rgba want; int line; } cases[] = {
        {colour(0x0A0B0C0D), {0x0D, 0x0C, 0x0B, 0x0A}, __LINE__},
        {Variant(L"#ff0000ff"), {0x00, 0x00, 0xFF, 0xFF}, __LINE__},            // lower-case digits
        {Variant::fromUtf8("#1FFFFFFFF"), {0, 0, 0, 0}, __LINE__},               // beyond 32 bits
        {Variant(L"#0"), {0, 0, 0, 0}, __LINE__},
        {Variant(4294901760.0), {0xFF, 0x00, 0x00, 0xFF}, __LINE__},
        {Variant(std::int64_t{-1}), {0xFF, 0xFF, 0xFF, 0xFF}, __LINE__},
        {Variant(true), {0, 0, 1, 0}, __LINE__},
        {Variant(VariantMap{{L"a", 1}}), {0, 0, 0, 0}, __LINE__},
        {Variant(nullptr), {0, 0, 0, 0}, __LINE__},
        {pointer(0xFFFFFFFF), {0, 0, 0, 0}, __LINE__},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.toRgba(), c.want) << "line " << c.line;
}

TEST(VariantReviewConvert, ToHexValueEdges)
{
    // Texts may carry a hex mark as 0x, $ or a trailing h: $10 is 16 and 1Fh is 31. Out of range,
    // the outcome depends on the kind: the text 2147483648 gives 0, the double -2147483649
    // saturates to I32Min, and the UInt32 0xFFFFFFFE keeps its bits and becomes -2.
    const struct Case { Variant value; std::int32_t want; int line; } cases[] = {
        {hex(0x7FFFFFFF), I32Max, __LINE__},
        {hex(0), 0, __LINE__},
        {Variant(L"0x7FFFFFFF"), I32Max, __LINE__},
        {Variant::fromUtf8("$10"), 16, __LINE__},
        {bytes("1Fh"), 31, __LINE__},
        {Variant(L"-2147483648"), I32Min, __LINE__},
        {Variant(L"2147483648"), 0, __LINE__},                                   // does not fit
        {Variant(std::int64_t{-5}), -5, __LINE__},
        {Variant(-2147483649.0), I32Min, __LINE__},
        {Variant(std::uint32_t{0xFFFFFFFEu}), -2, __LINE__},
        {Variant(VariantArray{}), 0, __LINE__},
        {Variant(wxBitmap()), 0, __LINE__},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.toHexValue(), c.want) << "line " << c.line;
}

// ---------------------------------------------------------------------------------------------
// JSON-like text: escapes

TEST(VariantReviewJson, EscapesOfSingleCharacters)
{
    // Characters above U+FFFF become two escapes. For U+1F600, subtracting 0x10000 leaves 0xF600;
    // its upper ten bits 0x3D give D83D and its lower ten bits 0x200 give DE00. DEL (0x7F) is the
    // highest character written as it stands. The hex digits are upper case.
    const struct Case { String text; const wchar_t* want; } cases[] = {
        {L"\b", L"\\u0008"},                 // no short forms beyond \t \n \r
        {L"\f", L"\\u000C"},
        {L"\x1B", L"\\u001B"},
        {L" ", L" "},
        {L"\x7F", L"\x7F"},
        {L"\x9F", L"\\u009F"},
        {L"\u00FF", L"\\u00FF"},
        {L"\uFFFF", L"\\uFFFF"},
        {L"\uFFFE", L"\\uFFFE"},
        {L"\U00010000", L"\\uD800\\uDC00"},
        {L"\U0001F600", L"\\uD83D\\uDE00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::toHexText(c.text), String(c.want)) << c.text.toUtf8();
}

// Every character there is, in values and in keys: the text written holds only printable
// ASCII and reads back to the same characters.
TEST(VariantReviewJson, EveryCharacterRoundTrips)
{
    std::wstring all;
    for (std::uint32_t code = 0; code <= 0x10FFFF; ++code) {
        // Surrogate codes are halves of a pair and not characters; on their own they could not
        // round-trip, as the reader turns a lone half into U+FFFD. The cast below keeps codes
        // above 0xFFFF only where wchar_t has 32 bits.
        if (code < 0xD800 || code > 0xDFFF)
            all += static_cast<wchar_t>(code);
    }
    const String text(all);
    // The first 0x3000 characters lie below the surrogate gap, so position equals code here. They
    // include zero, the control characters, the quote and the backslash.
    const String key(all.substr(0, 0x3000));
    bool ok = false;
    const String json = VariantToJsonText(Variant(VariantMap{{key, Variant(VariantArray{Variant(text)})}}), &ok);
    ASSERT_TRUE(ok);
    // Asserts rather than expects, so a wrong character stops the test at once and does not print
    // a failure for each of more than a million. The upper bound admits 127, which toHexText
    // leaves unescaped.
    for (const wchar_t ch : json.ToStdWstring())
        ASSERT_TRUE(ch >= 32 && ch <= 127) << "character " << static_cast<std::uint32_t>(ch) << " written raw";

    const Variant back = ParseVariantText(json, &ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(back.asMap(), nullptr);
    ASSERT_EQ(back.asMap()->size(), 1u);
    EXPECT_EQ(back.asMap()->begin()->first, key);
    const Variant& element = back.asMap()->begin()->second.asArray()->at(0);
    EXPECT_EQ(element.kind(), VariantKind::String);
    // The length is compared before the content: a text cut short, for example at the zero it
    // starts with, is then reported by two numbers.
    EXPECT_EQ(element.toString().length(), text.length());
    EXPECT_EQ(element.toString(), text);
}

// Surrogate escapes in any order: a pair joins, anything alone becomes U+FFFD and the
// character after it survives.
TEST(VariantReviewJson, SurrogateEscapesInTheInput)
{
    const struct Case { const wchar_t* text; String want; } cases[] = {
        {L"\"\\uD800\\uDC00\"", L"\U00010000"},
        {L"\"\\uDBFF\\uDFFF\"", L"\U0010FFFF"},
        {L"\"\\ud83d\\uDE00\"", L"\U0001F600"},                      // digits of either case
        {L"\"\\uD800\\uD800\\uDC00\"", L"\uFFFD\U00010000"},         // the first high has no partner
        {L"\"\\uD800\\u0041\"", L"\uFFFDA"},
        {L"\"\\uD800A\"", L"\uFFFDA"},
        {L"\"\\uD800\\n\"", L"\uFFFD\n"},
        {L"\"\\uD800\\\"\"", L"\uFFFD\""},
        {L"\"\\uDC00\\uD800\"", L"\uFFFD\uFFFD"},                    // wrong order: two lone halves
        {L"\"a\\uDFFF\"", L"a\uFFFD"},
        {L"\"\\uFFFF\\u0000\"", String(L"\uFFFF\0", 2)},
        {L"\"\\b\\f\\/\"", L"\b\f/"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const Variant value = ParseVariantText(c.text, &ok);
        EXPECT_TRUE(ok) << String(c.text).toUtf8();
        EXPECT_EQ(value.toString(), c.want) << String(c.text).toUtf8();

        // The same escapes in a key.
        const String asKey = String(L"{") + c.text + L":1}";
        const VariantMap map = kelm::parseVariantMap(asKey, &ok);
        EXPECT_TRUE(ok) << asKey.toUtf8();
        // Must stop here on failure, because the next line dereferences begin().
        ASSERT_EQ(map.size(), 1u) << asKey.toUtf8();
        EXPECT_EQ(map.begin()->first, c.want) << asKey.toUtf8();
    }
}

// ---------------------------------------------------------------------------------------------
// JSON-like text: writing and reading structures

// Non-finite values go out quoted so the reader takes them; they must come back as the same
// non-finite number. The NaN that arithmetic produces on this processor has its sign bit set.
TEST(VariantReviewJson, NonFiniteValuesReadBackAsNumbers)
{
    // volatile makes the division happen at run time; a compiler folding it could choose a NaN
    // with another sign.
    volatile double zero = 0.0;
    const double computedNaN = zero / zero;
    const double inf = std::numeric_limits<double>::infinity();
    const struct Case { const char* name; Variant value; } cases[] = {
        {"quiet NaN", Variant(std::numeric_limits<double>::quiet_NaN())},
        {"NaN from 0/0", Variant(computedNaN)},
        {"NaN from 0/0 as float", Variant(static_cast<float>(computedNaN))},
        {"-NaN", Variant(-std::numeric_limits<double>::quiet_NaN())},
        {"inf", Variant(inf)},
        {"-inf", Variant(-inf)},
        {"-inf as float", Variant(-std::numeric_limits<float>::infinity())},
    };
    for (const auto& c : cases) {
        bool ok = false;
        // The value is written as a list element because quoting is a matter of the JSON form.
        const String json = VariantToJsonText(Variant(VariantArray{c.value}), &ok);
        ASSERT_TRUE(ok) << c.name;
        const Variant back = ParseVariantText(json, &ok);
        ASSERT_TRUE(ok) << c.name << " " << json.toUtf8();
        bool read = false;
        const double number = back.asArray()->at(0).toDouble(&read);
        EXPECT_TRUE(read) << c.name << " written as " << json.toUtf8();
        const double original = c.value.toDouble();
        // NaN is unequal to itself, so it needs a test of its own; its sign is not compared. For
        // infinities the equality below does check the sign.
        if (std::isnan(original)) {
            EXPECT_TRUE(std::isnan(number)) << c.name << " written as " << json.toUtf8();
        } else {
            EXPECT_EQ(number, original) << c.name << " written as " << json.toUtf8();
        }
    }
}

// A repeated key replaces the earlier value, whatever that value was.
TEST(VariantReviewJson, RepeatedKeyReplacesAnyEarlierValue)
{
    // The rows go from scalar to scalar, between maps and lists in both directions, and from
    // container to scalar. Nothing of the earlier container may remain: {\"x\":1} followed by
    // {\"y\":2} keeps only y. A bare 2 in the input is written back in quotes while -1 stays bare,
    // so the expected texts differ from the input there. Keys may also come without quotes.
    const struct Case { const wchar_t* text; const wchar_t* want; } cases[] = {
        {L"{\"a\":1,\"a\":true}", L"{\"a\":true}"},
        {L"{\"a\":{\"x\":1},\"a\":{\"y\":2}}", L"{\"a\":{\"y\":\"2\"}}"},
        {L"{\"a\":{\"x\":1},\"a\":[2]}", L"{\"a\":[\"2\"]}"},
        {L"{\"a\":[1],\"a\":true}", L"{\"a\":true}"},
        {L"{\"a\":[1],\"a\":[2]}", L"{\"a\":[\"2\"]}"},
        {L"{\"a\":[1],\"a\":{\"y\":2}}", L"{\"a\":{\"y\":\"2\"}}"},
        {L"{a:[], b:0, a:null}", L"{\"a\":null,\"b\":\"0\"}"},
        {L"[{\"k\":[[1]],\"k\":-1}]", L"[{\"k\":-1}]"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const Variant value = ParseVariantText(c.text, &ok);
        EXPECT_TRUE(ok) << String(c.text).toUtf8();
        EXPECT_EQ(value.toString(), String(c.want)) << String(c.text).toUtf8();
    }
}

namespace {

// Blanks and comments between the tokens of a compact text; texts in quotes stay as they are.
std::wstring withBlanksAndComments(const std::wstring& compact, const std::function<int(int)>& pick)
{
    static const wchar_t* const fillers[] = {
        L" ", L"\t", L"\r\n", L"\n", L"/* c */", L"/**/", L"/***/", L"/*/ * */", L"// line\n", L"//\r",
    };
    // About one gap in three receives a filler. pick(n) must return 0 to n - 1, since its result
    // is used as an index.
    const auto filler = [&] { return pick(3) == 0 ? std::wstring(fillers[pick(static_cast<int>(std::size(fillers)))]) : std::wstring(); };
    std::wstring out;
    bool quoted = false;
    bool escaped = false;
    for (std::size_t i = 0; i < compact.size(); ++i) {
        const wchar_t ch = compact[i];
        // A zero marks the end of the text. It is not found in the separator view below, so
        // nothing is added there and the closing filler is left to the return statement.
        const wchar_t next = i + 1 < compact.size() ? compact[i + 1] : L'\0';
        out += ch;
        if (quoted) {
            // Still inside the text unless this is a quote that is not escaped. The next line
            // clears the flag after an escaped character, so in a text ending with two backslashes
            // the second one is consumed by the first and the quote after it does close.
            quoted = escaped || ch != L'"';
            escaped = !escaped && ch == L'\\';
            // Past a closing quote, a filler may go in only before a separator or a closing
            // bracket.
            if (quoted || std::wstring_view(L",]}:").find(next) == std::wstring_view::npos)
                continue;
            out += filler();
            continue;
        }
        if (ch == L'"') {
            quoted = true;
            continue;
        }
        // Gaps are opened after an opening bracket or separator and before a closing bracket or
        // separator, never between two characters of a number or a word. Splitting true would
        // change the text's meaning. The input must be compact for this to hold.
        if (std::wstring_view(L"{[,:").find(ch) != std::wstring_view::npos
            || (next != L'\0' && std::wstring_view(L",]}:").find(next) != std::wstring_view::npos))
            out += filler();
    }
    return filler() + out + filler();
}

} // namespace

// The target is replaced by the text's value, whatever it held before.
TEST(VariantReviewJson, ScanReplacesWhatTheTargetHeld)
{
    const Variant targets[] = {
        Variant(VariantArray{Variant(L"old")}), Variant(VariantMap{{L"old", 1}}), Variant(L"old"), Variant(7),
    };
    const wchar_t* texts[] = {L"[2,[3]]", L"5", L"{\"a\":[4]}", L"null"};
    for (const Variant& before : targets) {
        for (const wchar_t* text : texts) {
            Variant target = before;
            const auto status = scan(text, target);
            EXPECT_EQ(status.status, 0) << describe(before) << " " << String(text).toUtf8();
            EXPECT_TRUE(status.valueComplete) << describe(before) << " " << String(text).toUtf8();
            // The reference is the same text parsed into a fresh value, so anything left over from
            // the old target shows up as a difference in the written form.
            EXPECT_EQ(VariantToJsonText(target), VariantToJsonText(ParseVariantText(text)))
                << describe(before) << " " << String(text).toUtf8();
        }
    }
}

// Random nested values of the kinds the text carries: each writes, reads back as one whole
// value, and equals what was written (64-bit integers, colours and bytes return as texts that
// equal them). Blanks and comments between the tokens change nothing.
TEST(VariantReviewJson, RandomNestedValuesRoundTrip)
{
    // The fixed seed gives the same raw sequence on every run. The mapping to ranges belongs to
    // the standard library, so another library may produce other values.
    std::mt19937 random(4142);
    const std::function<int(int)> pick = [&random](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    const String texts[] = {L"", L"plain", L"\t\"q\"\\", L"\u00E9\u4E2D\U0001F600", String(L"nul\0in", 6), L"/*x*/"};
    std::function<Variant(int)> make = [&](int depth) -> Variant {
        // At depth 0 the choice is 11 or 12, so the outermost value is a map or a list. Beyond
        // depth 5 only the scalar cases 0 to 10 remain. Containers thus sit at depths 0 to 5, six
        // levels at most, well below the limit of 64. A new case needs a kind that equals its copy
        // and survives the text, and the three ranges here must be adjusted to it.
        switch (depth == 0 ? 11 + pick(2) : depth > 5 ? pick(11) : pick(13)) {
        case 0: return Variant();
        case 1: return Variant(pick(2) == 0);
        case 2: return Variant(static_cast<std::int32_t>(random()));
        case 3: return Variant(static_cast<std::uint32_t>(random()));
        case 4: return Variant(static_cast<std::int64_t>((std::uint64_t{random()} << 32) | random()));
        case 5: return Variant((std::uint64_t{random()} << 32) | random());
        case 6: return Variant((pick(2000) - 1000) / 4.0);   // few digits: the text keeps six
        // The largest value is 999 / 8 = 124.875, exactly six digits, so the text form loses
        // nothing.
        case 7: return Variant(static_cast<float>(pick(1000)) / 8.0f);
        case 8: return colour(static_cast<std::uint32_t>(random()));
        case 9: return Variant(texts[pick(static_cast<int>(std::size(texts)))]);
        case 10: return Variant::fromUtf8("\xE2\x82\xAC" + std::to_string(pick(100)));
        case 11: {
            // pick(5) may return 0, so empty containers occur too. Keys may repeat, in which case
            // a later value replaces an earlier one and the map ends up with fewer entries than
            // were drawn.
            VariantMap map;
            for (int n = pick(5); n > 0; --n)
                map[texts[pick(static_cast<int>(std::size(texts)))] + String::number(pick(3))] = make(depth + 1);
            return Variant(map);
        }
        default: {
            VariantArray array;
            for (int n = pick(5); n > 0; --n)
                array.push_back(make(depth + 1));
            return Variant(array);
        }
        }
    };
    for (int i = 0; i < 300; ++i) {
        const Variant value = make(0);
        bool ok = false;
        const String json = VariantToJsonText(value, &ok);
        ASSERT_TRUE(ok) << describe(value);
        const Variant back = ParseVariantText(json, &ok);
        EXPECT_TRUE(ok) << json.toUtf8();
        EXPECT_EQ(back, value) << json.toUtf8();

        // Draws from the same generator as make, so changing the fillers also changes the values
        // of all later rounds.
        const String spaced(withBlanksAndComments(json.ToStdWstring(), pick));
        const Variant spacedBack = ParseVariantText(spaced, &ok);
        EXPECT_TRUE(ok) << spaced.toUtf8();
        EXPECT_EQ(spacedBack, value) << spaced.toUtf8();
    }
}

// 64 open containers are the limit in both directions, counted along one path only.
TEST(VariantReviewJson, SixtyFourLevelsBothWays)
{
    enum Shape { Maps, Alternating };
    const auto nest = [](Shape shape, int depth) {
        // The innermost list already counts as one level, so the loop adds depth - 1 wrappers and
        // nest(shape, 64) has exactly 64 open containers. In the alternating shape odd levels add
        // a list and even levels a map.
        Variant value(VariantArray{Variant(L"leaf")});
        for (int level = 1; level < depth; ++level) {
            if (shape == Maps || level % 2 == 0)
                value = Variant(VariantMap{{L"k", value}});
            else
                value = Variant(VariantArray{value});
        }
        return value;
    };
    for (const Shape shape : {Maps, Alternating}) {
        bool ok = false;
        const String deepest = VariantToJsonText(nest(shape, 64), &ok);
        EXPECT_TRUE(ok) << shape;
        EXPECT_EQ(ParseVariantText(deepest, &ok), nest(shape, 64)) << shape;
        EXPECT_TRUE(ok) << shape;

        // Set to true so that the writer has to clear it. One level too many yields an empty text
        // rather than a shortened one.
        ok = true;
        EXPECT_EQ(VariantToJsonText(nest(shape, 65), &ok), L"") << shape;
        EXPECT_FALSE(ok) << shape;
    }

    // Many siblings at the deepest level do not add to the depth.
    VariantArray wide(200, Variant(nest(Maps, 63)));
    bool ok = false;
    // The outer list and the 63 levels below it make exactly 64. A counter that was not lowered
    // when a container closes would pass the limit at the second of the 200 siblings.
    const String wideText = VariantToJsonText(Variant(wide), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ParseVariantText(wideText, &ok), Variant(wide));
    EXPECT_TRUE(ok);

    // Reading: 64 nested objects pass, the 65th opening brace stops the text where it stands.
    const struct Case { int depth; int status; int column; } reads[] = {{64, 0, 64 * 5 + 1 + 64}, {65, 1, 64 * 5 + 1}};
    // One {\"k\": takes five characters, so the 65th brace stands at column 64 * 5 + 1 = 321. The
    // text with 64 levels has 320 + 1 + 64 = 385 characters, and after a complete read the column
    // is that of the last character, not one beyond it.
    for (const auto& c : reads) {
        const String text(repeat(L"{\"k\":", c.depth) + L"1" + repeat(L"}", c.depth));
        Variant target;
        const auto status = scan(text, target);
        EXPECT_EQ(status.status, c.status) << c.depth;
        EXPECT_EQ(status.line, 1) << c.depth;
        EXPECT_EQ(status.column, c.column) << c.depth;
    }
}

TEST(VariantReviewJson, LongTexts)
{
    // A long text value and a long key.
    const String longText(std::wstring(1 << 18, L'\u00E9') + L"end");
    const String longKey(std::wstring(100000, L'k'));
    bool ok = false;
    const Variant big(VariantMap{{longKey, Variant(longText)}});
    const String json = VariantToJsonText(big, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(json.length(), longKey.length() + 6 * (std::size_t{1} << 18) + 10);
    EXPECT_EQ(ParseVariantText(json, &ok), big);
    EXPECT_TRUE(ok);

    // A long list, written and read.
    VariantArray list;
    for (std::int32_t i = 0; i < 100000; ++i)
        list.emplace_back(i % 2 == 0 ? Variant(i) : Variant(String::number(i)));
    const Variant longList(list);
    EXPECT_EQ(ParseVariantText(VariantToJsonText(longList), &ok), longList);
    EXPECT_TRUE(ok);

    // Number texts far longer than any width.
    const struct Case { std::wstring text; Variant want; } numbers[] = {
        {std::wstring(5000, L'9'), Variant(U64Max)},
        {L"-" + std::wstring(5000, L'9'), Variant(I64Min)},
        {L"0." + std::wstring(5000, L'0') + L"1", Variant(0.0)},
        {L"1" + std::wstring(400, L'0') + L".0", Variant(std::numeric_limits<double>::infinity())},
        {L"0x" + std::wstring(5000, L'0') + L"1F", Variant(std::uint64_t{31})},
        {L"0." + std::wstring(5000, L'3'), Variant(1.0 / 3.0)},
    };
    // Whole numbers saturate at U64Max or I64Min, a tiny fraction falls to 0, and a 1 with 400
    // zeros overflows to infinity. Leading zeros of a hex number do not count towards its width,
    // so 0x0...01F is still 31.
    for (const auto& c : numbers) {
        const Variant value = ParseVariantText(c.text, &ok);
        EXPECT_TRUE(ok) << c.text.size();
        // The kind is checked separately because numeric equality ignores it: an Int32 of 31 would
        // equal the expected UInt64.
        EXPECT_EQ(value.kind(), c.want.kind()) << c.text.size();
        EXPECT_EQ(value, c.want) << c.text.size();
    }
}

// ---------------------------------------------------------------------------------------------
// JSON-like text: where reading stops

TEST(VariantReviewJson, PositionOfTheFirstError)
{
    // Lines and columns count from 1, and a carriage return advances neither. The column is that
    // of the character that cannot be accepted: in \"  tru e\" it is the blank at 6, where the
    // word breaks off, and in \" 1e5]\" the e at 3, as exponents are not read. If the input ends
    // too early, it is the last character, hence 3 for two tabs and a bracket.
    const struct Case { const wchar_t* text; int line; int column; int sourceLine; } cases[] = {
        {L"x", 1, 1, __LINE__},
        {L"{\"a\":1,\n\"b\":2,\n\"c\":}", 3, 5, __LINE__},
        {L"[1,\r\n2,\r\n]", 3, 1, __LINE__},                          // CR takes no column
        {L"\r\r\rx", 1, 1, __LINE__},
        {L"/* one\ntwo */ [x]", 2, 9, __LINE__},                    // lines inside a comment count
        {L"// c\n\n  tru e", 3, 6, __LINE__},
        {L"[\"a\nb\" x]", 2, 4, __LINE__},                          // a raw line feed inside a text
        {L"\t\t[", 1, 3, __LINE__},                                 // the end came too early
        {L"[\"\u00E9\U0001F600\", x]", 1, 8, __LINE__},             // one column per character
        {L"{\"k\": [1, 2] ]", 1, 14, __LINE__},
        {L"[1] [2]", 1, 5, __LINE__},
        {L"{\"a\" 1}", 1, 6, __LINE__},
        {L"[1,\n 2,\n 1e5]", 3, 3, __LINE__},
    };
    for (const auto& c : cases) {
        Variant target;
        const auto status = scan(c.text, target);
        EXPECT_EQ(status.status, 1) << "line " << c.sourceLine;
        EXPECT_EQ(status.line, c.line) << "line " << c.sourceLine;
        EXPECT_EQ(status.column, c.column) << "line " << c.sourceLine;
        // Starts true so that the parser has to clear it.
        bool ok = true;
        ParseVariantText(c.text, &ok);
        EXPECT_FALSE(ok) << "line " << c.sourceLine;
    }
}

TEST(VariantReviewJson, ParseVariantMapOnOtherInputs)
{
    // Anything but an object at the top gives an empty map and failure, even a list holding an
    // object. An object cut off in the middle gives an empty map as well, not the entries read so
    // far. Text after the closing brace is accepted and ignored, in contrast to ParseVariantText,
    // which rejects [1] [2].
    const struct Case { const wchar_t* text; bool ok; const wchar_t* map; } cases[] = {
        {L"null", false, L"{}"},
        {L"true", false, L"{}"},
        {L"\"{}\"", false, L"{}"},
        {L"-1", false, L"{}"},
        {L"1.5", false, L"{}"},
        {L"0x10", false, L"{}"},
        {L"[]", false, L"{}"},
        {L"[{\"a\":1}]", false, L"{}"},
        {L"{\"a\":[1,2}", false, L"{}"},
        {L"{\"a\":{\"b\":1}", false, L"{}"},
        {L"garbage", false, L"{}"},
        {L" /* lead */ {\"a\":-1} // tail", true, L"{\"a\":-1}"},
        {L"{\"a\":-1}{\"b\":2}", true, L"{\"a\":-1}"},
        {L"{\"a\":-1}]", true, L"{\"a\":-1}"},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected result, so a call that left the flag untouched
        // would fail in every row.
        bool ok = !c.ok;
        const VariantMap map = kelm::parseVariantMap(c.text, &ok);
        EXPECT_EQ(ok, c.ok) << String(c.text).toUtf8();
        EXPECT_EQ(Variant(map).toString(), String(c.map)) << String(c.text).toUtf8();
    }
}
