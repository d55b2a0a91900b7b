#include "text/kelm_valuetext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace {

kelm::String units(std::initializer_list<wchar_t> list)
{
    kelm::String text;
    for (const wchar_t unit : list)
        text.append(unit);
    return text;
}

} // namespace

TEST(ValueText, DecimalPlaces)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double x; int want; } cases[] = {
        {0.1 + 0.2, 1},    // the representation error is far below the tolerance
        {1.0 / 3.0, 15},   // never whole: the count stops at its limit
        {2.5, 1},
        {1.05, 2},
        {3.0, 0},
        {-2.25, 2},
        {1e-9, 0},         // within the tolerance of 0
        {0.0, 0},
        {-0.0, 0},
        {2.0 / 3.0, 15},   // rounds up to 1 first; the distance is still a third
        {0.1234, 4},
        {0.123456789012, 15},   // past the 32-bit range of the integer part: never whole
        {nan, 0},
        {inf, 0},
        {-inf, 0},
        // Decimal texts whose double lies just below the decimal value still need only their
        // written places: 1.2 is stored as 1.19999999999999995559.
        {1.2, 1},
        {2.3, 1},
        {5.1, 1},
        {8.2, 1},
        {12.34, 2},
        {-12.34, 2},
        {4.35, 2},
        {1.005, 3},
        // Values stored just above their decimal, for contrast, and the limits of the tolerance.
        {1.3, 1},
        {12.5, 1},
        {2147483648.5, 1},     // a large integer part does not matter: only the fraction is scaled
        {-1e15 - 0.5, 1},
        {1e-7, 0},
        {2e-7, 7},
        {0.000123, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::decimalPlaces(c.x), c.want) << c.x;
}

TEST(ValueText, TrimRight)
{
    struct Case { kelm::String text; kelm::String want; } cases[] = {
        {units({L'a', L' ', L' ', 0}), L"a"},                    // two blanks and a 0 unit
        {units({L'a', 0, L' ', 0}), L"a"},                       // 0 units anywhere in the tail
        {units({L'a', 0x200B}), L"a"},                           // zero-width space
        {units({L'a', 9, 10, 11, 12, 13, 32}), L"a"},
        {units({L'a', 0xA0}), units({L'a', 0xA0})},              // no-break space stays
        {units({L'a', 0x3000}), units({L'a', 0x3000})},          // so does the ideographic one
        {units({L' ', L'a', L' '}), L" a"},                      // the front is untouched
        {units({0, L'a'}), units({0, L'a'})},
        {units({L' ', 0, 0x200B}), L""},
        {L"", L""},
    };
    for (auto& c : cases) {
        kelm::String text = c.text;
        kelm::trimRight(text);
        EXPECT_EQ(text, c.want) << c.text.length();
    }
}

TEST(ValueText, TrimLeft)
{
    struct Case { kelm::String text; kelm::String want; } cases[] = {
        {units({0, L' ', L'a'}), units({0, L' ', L'a'})},        // a leading 0 unit stops it
        {units({L' ', 0, L'a'}), units({0, L'a'})},
        {units({0x200B, L'a'}), L"a"},
        {units({9, 10, 11, 12, 13, 32, L'a', L' '}), L"a "},
        {units({0xA0, L'a'}), units({0xA0, L'a'})},
        {units({L' ', 0x200B, L' '}), L""},
        {L"", L""},
    };
    for (auto& c : cases) {
        kelm::String text = c.text;
        kelm::trimLeft(text);
        EXPECT_EQ(text, c.want) << c.text.length();
    }
}

TEST(ValueText, ToLowerCopyChangesAsciiLettersOnly)
{
    kelm::String out = L"old";
    kelm::toLowerCopy(units({L'A', L'z', L'Z', L'@', L'[', 0xC9, 0x100, 0x1F600, 0, L'Q'}), out);
    EXPECT_EQ(out, units({L'a', L'z', L'z', L'@', L'[', 0xC9, 0x100, 0x1F600, 0, L'q'}));

    kelm::String same = L"MiXeD";
    kelm::toLowerCopy(same, same);
    EXPECT_EQ(same, L"mixed");

    kelm::toLowerCopy(L"", out);
    EXPECT_TRUE(out.empty());
}

TEST(ValueText, FormatNumber)
{
    struct Case { double x; char format; int precision; const wchar_t* want; } cases[] = {
        {1.5, 'f', 2, L"1.50"},
        {2.0, 'f', 0, L"2"},
        {-0.125, 'f', 1, L"-0.1"},
        {2.5, 'f', -1, L"2.5"},       // negative precision drops the trailing zeros
        {3.0, 'f', -1, L"3"},         // and the bare point
        {1500.0, 'e', 2, L"1.50e+03"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::formatNumber(c.x, c.format, c.precision), c.want) << c.x << c.format << c.precision;
}

TEST(ValueText, NameTemplate)
{
    struct Case { const char* prefix; const char* suffix; unsigned int number; const wchar_t* want; } cases[] = {
        {"Gauge ", "", 3, L"Gauge 3"},
        {"", "", 0, L"0"},
        {"Ch", "_x", 4294967295u, L"Ch4294967295_x"},     // unsigned, never negative
        {"Gr\xC3\xB6\xC3\x9F" "e", " \xE2\x82\xAC", 12, L"Gr\u00F6\u00DFe12 \u20AC"},   // UTF-8 both sides
    };
    for (const auto& c : cases) {
        const kelm::NameTemplate nameTemplate{c.prefix, c.suffix};
        EXPECT_EQ(nameTemplate.make(c.number), c.want) << c.prefix;
    }
}

// Invalid UTF-8 in a template never loses the number or the valid parts.
TEST(ValueText, NameTemplateWithInvalidUtf8KeepsTheNumber)
{
    const kelm::NameTemplate nameTemplate{"Gauge\xFF ", "\xC3"};
    const kelm::String name = nameTemplate.make(42);
    EXPECT_NE(name.Find(L"Gauge"), wxNOT_FOUND);
    EXPECT_NE(name.Find(L" 42"), wxNOT_FOUND);
}

namespace {

struct NamedByMember : kelm::GuardedObject
{
    kelm::String name;
};

struct NamedByOperation : kelm::GuardedObject
{
    virtual kelm::String name() const { return L"base"; }
};

struct Channel : NamedByOperation
{
    kelm::String name() const override { return L"Speed"; }
};

} // namespace

TEST(ValueText, ReferenceTextFollowsTheObjectsLife)
{
    auto graphic = std::make_unique<NamedByMember>();
    graphic->name = L"Needle";
    const kelm::GuardedPtr<NamedByMember> toGraphic(graphic.get());
    EXPECT_EQ(kelm::referenceText(toGraphic), L"Needle");
    graphic->name = L"Pointer";
    EXPECT_EQ(kelm::referenceText(toGraphic), L"Pointer");
    graphic.reset();
    EXPECT_EQ(kelm::referenceText(toGraphic), L"");

    auto channel = std::make_unique<Channel>();
    const kelm::GuardedPtr<NamedByOperation> toChannel(channel.get());
    EXPECT_EQ(kelm::referenceText(toChannel), L"Speed");   // virtual: the derived name
    channel.reset();
    EXPECT_EQ(kelm::referenceText(toChannel), L"");

    EXPECT_EQ(kelm::referenceText(kelm::GuardedPtr<NamedByMember>()), L"");
}

TEST(ValueText, ReferenceTextWithAnAccessor)
{
    auto graphic = std::make_unique<NamedByMember>();
    graphic->name = L"Needle";
    const kelm::GuardedPtr<NamedByMember> toGraphic(graphic.get());
    const auto upper = [](const NamedByMember& object) { return object.name.Upper(); };
    EXPECT_EQ(kelm::referenceText(toGraphic, upper), L"NEEDLE");
    graphic.reset();
    EXPECT_EQ(kelm::referenceText(toGraphic, upper), L"");
}

TEST(ValueText, FormatByteSizeSwitchesUnitsAtTheirBounds)
{
    struct Case { std::uint64_t bytes; const char* want; } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KiB"},
        {1536, "1.50 KiB"},
        {1048575, "1024.00 KiB"},        // rounded, but still below the next unit's bound
        {1048576, "1.00 MiB"},
        {3 * 1048576ull, "3.00 MiB"},
        {0x3FFFFFFFull, "1024.00 MiB"},
        {0x40000000ull, "1.00 GiB"},
        {0xFFFFFFFFFFull, "1024.00 GiB"},
        {0x10000000000ull, "1.00 TiB"},
        {5ull << 40 | 1ull << 38, "5.25 TiB"},
        {UINT64_MAX, "16777216.00 TiB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::formatByteSize(c.bytes).toUtf8(), c.want) << c.bytes;
}

TEST(ValueText, FormatByteSizeIgnoresTheProcessLocale)
{
    // A locale with a decimal comma must not change the text a display task logs.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no German locale installed";
    const std::string text = kelm::formatByteSize(1536).toUtf8();
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "1.50 KiB");
}
