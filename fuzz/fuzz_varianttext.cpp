// Variant text. Read from text: whatever was read writes back, and what that text reads as
// is a fixed point (it writes a text that reads as the same value again). Built from the input: every
// value writes, reads back, and comes back as the documented kind with the same content
// (64-bit integers, colours and bytes as texts, null as Empty, reals with their six-digit
// text's value and their sign).
#include "fuzz_support.h"

#include "base/kelm_string.h"
#include "data/kelm_variant.h"
#include "data/kelm_varianttext.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using kelm::String;
using kelm::Variant;
using kelm::VariantArray;
using kelm::VariantKind;
using kelm::VariantMap;

// Same kinds, same contents, reals bit for bit.
bool identical(const Variant& a, const Variant& b)
{
    if (a.kind() != b.kind())
        return false;
    if (a.kind() == VariantKind::Double) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    if (const VariantArray* array = a.asArray())
        return std::equal(array->begin(), array->end(), b.asArray()->begin(), b.asArray()->end(), identical);
    if (const VariantMap* map = a.asMap())
        return std::equal(map->begin(), map->end(), b.asMap()->begin(), b.asMap()->end(),
                          [](const auto& x, const auto& y) { return x.first == y.first && identical(x.second, y.second); });
    return a == b;
}

// Written text read back, with the flag checked.
Variant reread(const Variant& value, const String& source)
{
    bool ok = false;
    const String text = kelm::VariantToJsonText(value, &ok);
    FUZZ_CHECK(ok, "a value read from text cannot be written: " + source.toUtf8());
    const Variant back = kelm::ParseVariantText(text, &ok);
    FUZZ_CHECK(ok, "written text does not read: " + text.toUtf8());
    return back;
}

void checkTextRoundTrip(const String& text)
{
    bool ok = false;
    const Variant first = kelm::ParseVariantText(text, &ok);
    bool mapOk = false;
    const VariantMap map = kelm::parseVariantMap(text, &mapOk);
    if (ok && first.asMap() != nullptr)
        FUZZ_CHECK(mapOk && Variant(map) == first, "parseVariantMap differs from ParseVariantText on an object");
    if (!ok)
        return;

    // Each trip may change a value's kind the documented way once: a plain number reads as
    // unsigned 64-bit, which goes out quoted and comes back as text; a real may change its
    // text (1e+20 comes back as 100000000000000000000.0). After two trips nothing changes.
    const Variant second = reread(first, text);
    const Variant third = reread(second, text);
    const Variant fourth = reread(third, text);
    FUZZ_CHECK(identical(third, fourth), "the value is no fixed point after two trips: " + text.toUtf8());
}

// The value of the real's own six-digit text, read the way the C locale reads numbers.
double valueOfText(const Variant& real)
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
    return strtod_l(real.toString().toUtf8().c_str(), nullptr, classic);
}

void expectSameTrip(const Variant& original, const Variant& back, const String& text);

void expectReal(const Variant& original, const Variant& back, const String& text)
{
    const double value = original.toDouble();
    if (!std::isfinite(value)) {
        // Non-finite values go out as quoted texts.
        FUZZ_CHECK(back.kind() == VariantKind::String, "a non-finite real did not come back as text: " + text.toUtf8());
        FUZZ_CHECK(std::isnan(value) ? back.toString() == L"nan" : back.toString() == original.toString(),
                   "a non-finite real came back as another text: " + text.toUtf8());
        return;
    }
    FUZZ_CHECK(back.kind() == VariantKind::Double, "a real came back as kind "
                                                       + std::to_string(static_cast<int>(back.kind())) + ": "
                                                       + text.toUtf8());
    const double got = back.toDouble();
    const double want = valueOfText(original);
    FUZZ_CHECK(got == want && std::signbit(got) == std::signbit(value),
               "a real came back as another value: " + text.toUtf8());
}

template <class Container>
void expectSameContainer(const Container& original, const Container* back, const String& text)
{
    FUZZ_CHECK(back != nullptr && back->size() == original.size(), "a container came back changed: " + text.toUtf8());
    auto b = back->begin();
    for (auto o = original.begin(); o != original.end(); ++o, ++b) {
        if constexpr (std::is_same_v<Container, VariantMap>) {
            FUZZ_CHECK(o->first == b->first, "a key came back changed: " + text.toUtf8());
            expectSameTrip(o->second, b->second, text);
        } else {
            expectSameTrip(*o, *b, text);
        }
    }
}

void expectSameTrip(const Variant& original, const Variant& back, const String& text)
{
    switch (original.kind()) {
    case VariantKind::Empty:
    case VariantKind::Null:
        FUZZ_CHECK(back.kind() == VariantKind::Empty, "null did not come back as Empty: " + text.toUtf8());
        return;
    case VariantKind::Bool:
        FUZZ_CHECK(back.kind() == VariantKind::Bool && back.toBool() == original.toBool(),
                   "a boolean came back changed: " + text.toUtf8());
        return;
    case VariantKind::Int32:
    case VariantKind::UInt32:
    case VariantKind::Hex: {
        // Unsigned and non-negative numbers read as unsigned 64-bit, negative ones as signed.
        const VariantKind want = original.toInt64() < 0 ? VariantKind::Int32 : VariantKind::UInt64;
        FUZZ_CHECK(back.kind() == want && back.toInt64() == original.toInt64(),
                   "an integer came back changed: " + text.toUtf8());
        return;
    }
    case VariantKind::Double:
    case VariantKind::Float:
        expectReal(original, back, text);
        return;
    case VariantKind::Map:
        expectSameContainer(*original.asMap(), back.asMap(), text);
        return;
    case VariantKind::Array:
        expectSameContainer(*original.asArray(), back.asArray(), text);
        return;
    default:
        // 64-bit integers, texts, UTF-8, colours and bytes travel as their text.
        FUZZ_CHECK(back.kind() == VariantKind::String && back.toString() == original.toString(),
                   "a value that travels as text came back changed: " + text.toUtf8());
        return;
    }
}

String textFrom(fuzz::Input& input)
{
    const std::string bytes = input.text(24);
    return String::fromUtf8(bytes.data(), bytes.size());
}

Variant build(fuzz::Input& input, int depth, int& budget)
{
    --budget;
    switch (input.below(depth > 0 && budget > 0 ? 15 : 13)) {
    case 0: return Variant();
    case 1: return Variant(nullptr);
    case 2: return Variant(input.flag());
    case 3: return Variant(input.value<std::int32_t>());
    case 4: return Variant(input.value<std::uint32_t>());
    case 5: return Variant(input.value<std::int64_t>());
    case 6: return Variant(input.value<std::uint64_t>());
    case 7: return Variant(input.value<double>());
    case 8: return Variant(input.value<float>());
    case 9: return Variant(kelm::HexWord{input.value<std::uint32_t>()});
    case 10: return Variant(textFrom(input));
    case 11: return Variant::fromUtf8(input.text(24));
    case 12: {
        const auto bytes = input.take(input.below(9));
        return Variant(kelm::VariantBytes(bytes.begin(), bytes.end()));
    }
    case 13: {
        VariantArray array(input.below(5));
        for (Variant& element : array)
            element = build(input, depth - 1, budget);
        return Variant(array);
    }
    default: {
        VariantMap map;
        for (std::size_t n = input.below(5); n > 0; --n) {
            const String key = textFrom(input);
            map[key] = build(input, depth - 1, budget);
        }
        return Variant(map);
    }
    }
}

void checkBuiltRoundTrip(fuzz::Input& input)
{
    int budget = 64;
    const Variant value = build(input, 6, budget);
    bool written = false;
    const String text = kelm::VariantToJsonText(value, &written);
    FUZZ_CHECK(written, "a value of writable kinds cannot be written");
    bool ok = false;
    const Variant back = kelm::ParseVariantText(text, &ok);
    FUZZ_CHECK(ok, "written text does not read: " + text.toUtf8());
    expectSameTrip(value, back, text);
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // The first byte chooses: even reads the rest as text, odd builds a value from it.
    const auto text = [](std::string_view t) {
        Bytes out{0};
        out.insert(out.end(), t.begin(), t.end());
        return out;
    };
    return {text(R"({"a": 1, "b": [true, null, -7, 0.5, 1e20, "x\u00e9"], c: {}})"), text("-0.0"), text("0x1F"),
            text("[1.5, -2147483649, 18446744073709551616]"), text("\"\\ud83d\\ude00\""), text("{\"k\":1,\"k\":[2]}"),
            Bytes{1, 14, 3, 2, 'k', 'e', 'y', 7, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 13, 2, 8, 0, 0, 0x80, 0x3F, 1},
            Bytes{1, 7, 0, 0, 0, 0, 0, 0, 0, 0x80}};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    if (input.flag()) {
        checkBuiltRoundTrip(input);
        return 0;
    }
    const std::span<const std::uint8_t> rest = input.rest();
    checkTextRoundTrip(String::fromUtf8(reinterpret_cast<const char*>(rest.data()), rest.size()));
    return 0;
}
