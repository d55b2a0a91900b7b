// Communication codes resolved to the objects they cover: the byte packs and their texts, the
// order of the matches, and code-typed values shown and typed by name.
#include "model/kelmcom_ecucomcoderesolver.h"

#include "comms/kelmcom_ecucomcode.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"

#include "base/kelm_exception.h"
#include "data/kelm_numbervalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using kelmcom::BytePack;
using kelmcom::DataRef;
using kelmcom::EcuComCode;
using kelmcom::EcuComCodeResolver;
using kelmcom::EcuObject;
using kelmcom::Kyn;

namespace {

// A code of width bytes at address.
EcuComCode code(std::uint32_t address, std::uint32_t width)
{
    // Starts from a size field of 0 and lets setByteSize() encode the width, so the tests can
    // speak in bytes.
    EcuComCode made(address, 0);
    made.setByteSize(width);
    return made;
}

// The document owns the parameter. The reference comes from the stored object because the local
// pointer is empty after the move.
kelmcom::Parameter& addParameter(Kyn& document, const wchar_t* name, DataRef ref)
{
    auto parameter = std::make_unique<kelmcom::Parameter>();
    parameter->setName(kelm::String(name));
    parameter->setRef(ref);
    return *static_cast<kelmcom::Parameter*>(document.parameters.append(std::move(parameter)));
}

} // namespace

TEST(BytePack, SelectionsAndTheirTexts)
{
    // Bit n of the mask stands for byte n. The lowest byte equals the size when nothing is
    // selected, so 4 for a four-byte pack means none.
    struct Case
    {
        BytePack pack;
        const wchar_t* text;
        bool complete;
        bool contiguous;
        int lowest;
    };
    // 0x0D is 1101 in binary: bytes 0, 2 and 3 with a gap, so they are listed in braces and not as
    // a span. Mask bits at or above the size do not count, which leaves 0xF0 on four bytes as
    // empty as 0x00. A one-byte pack is both lowest and highest and reads LSB.
    const Case cases[] = {
        {{0x06, 4}, L"B1-B2", false, true, 1},
        {{0x0D, 4}, L"B{0,2,3}", false, false, 0},
        {{0x08, 4}, L"MSB", false, true, 3},
        {{0x01, 2}, L"LSB", false, true, 0},
        {{0x02, 4}, L"B1", false, true, 1},
        {{0x0F, 4}, L"B0-B3", true, true, 0},
        {{0x01, 1}, L"LSB", true, true, 0},
        {{0xF0, 4}, L"", false, true, 4},     // nothing among its four bytes
        {{0x00, 4}, L"", false, true, 4},
        {{0x05, 0}, L"", true, true, 0},      // no bytes: nothing to cover
        {{0xFF, 8}, L"B0-B7", true, true, 0},
        {{0x81, 8}, L"B{0,7}", false, false, 0},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.pack.mask) + "/" + std::to_string(c.pack.size);
        EXPECT_EQ(c.pack.text(), kelm::String(c.text)) << what;
        EXPECT_EQ(c.pack.isComplete(), c.complete) << what;
        EXPECT_EQ(c.pack.isContiguous(), c.contiguous) << what;
        EXPECT_EQ(c.pack.lowestByte(), c.lowest) << what;
    }
}

TEST(EcuComCodeResolver, BytesAreNumberedByTheDocumentsByteOrder)
{
    struct Case
    {
        std::int32_t endianMode;
        EcuComCode code;
        std::uint8_t mask;
    };
    // The object covers 0x100 to 0x103. Mode 1 numbers its bytes upwards from the first address
    // and mode 2 from the last, so 0x100 is byte 0 or byte 3. The middle pair gives 0110 either
    // way. The code at 0x0FE reaches just 0x100 and 0x101, and the one at 0x103 meets just the
    // last byte, which is number 0 in mode 2.
    const Case cases[] = {
        {1, code(0x101, 2), 0b0110},
        {2, code(0x101, 2), 0b0110},
        {1, code(0x100, 1), 0b0001},
        {2, code(0x100, 1), 0b1000},
        {1, code(0x0FE, 4), 0b0011},   // a code that starts before the object
        {2, code(0x103, 4), 0b0001},   // and one that runs past it
    };
    for (const Case& c : cases) {
        Kyn document;
        document.endianMode = c.endianMode;
        const BytePack pack = EcuComCodeResolver(c.code, document).makeBytePack({0x100, 4, 0});
        EXPECT_EQ(pack, (BytePack{c.mask, 4})) << c.endianMode << " " << std::hex << c.code.address();
    }
}

TEST(EcuComCodeResolver, ReferencesTheCodeCannotNameGetNoBytes)
{
    Kyn document;
    document.endianMode = 1;
    const EcuComCodeResolver resolver(code(0x100, 2), document);
    // A reference whose third member is not 0 gets an empty mask although its address matches. The
    // pack still carries the object's size.
    EXPECT_EQ(resolver.makeBytePack({0x100, 4, 1}), (BytePack{0, 4}));
    EXPECT_EQ(resolver.makeBytePack({0x100, 0, 0}), (BytePack{0, 0}));
    EXPECT_EQ(resolver.makeBytePack({DataRef::NoAddress, 4, 0}), (BytePack{0, 4}));
    // The last address names no byte, and the code's end is computed without wrapping.
    const EcuComCodeResolver top(code(0xFFFFFFFE, 4), document);
    // The object's bytes are 0xFFFFFFFC to 0xFFFFFFFF, and the code meets 0xFFFFFFFE, which is
    // byte 2. In 32 bits its end would wrap round to 2 and the overlap would be missed.
    EXPECT_EQ(top.makeBytePack({0xFFFFFFFC, 4, 0}), (BytePack{0b0100, 4}));
}

TEST(EcuComCodeResolver, AnUnknownByteOrderFailsOnlyWhenAByteIsCovered)
{
    Kyn document;
    document.endianMode = 3;
    addParameter(document, L"Wide", {0x100, 4, 0});
    try {
        EcuComCodeResolver::resolve(code(0x101, 1), document);
        FAIL() << "byte order 3 numbered a byte";
    } catch (const kelm::Exception& e) {
        EXPECT_STREQ(e.what(), "EcuComCodeResolver::makeBytePack: Unsupported Endian Mode");
    }
    // The code at 0x200 does not touch the object, so no byte has to be numbered and the mode is
    // not looked at.
    EXPECT_EQ(EcuComCodeResolver(code(0x200, 1), document).makeBytePack({0x100, 4, 0}), (BytePack{0, 4}));
}

TEST(EcuComCodeResolver, ACodeWithoutASizeMatchesNothing)
{
    Kyn document;
    addParameter(document, L"There", {0x100, 1, 0});
    // The address is the parameter's own, but a code of size 0 covers no byte, so there is nothing
    // to match.
    const auto resolution = EcuComCodeResolver::resolve(EcuComCode(0x100, 0), document);
    EXPECT_TRUE(resolution.matches.empty());
}

TEST(EcuComCodeResolver, TheExactMatchComesFirst)
{
    Kyn document;
    document.endianMode = 1;
    // The exact parameter is the one the address index lists last (it orders by identity).
    std::vector<std::unique_ptr<kelmcom::Parameter>> made;
    for (int i = 0; i < 4; ++i)
        made.push_back(std::make_unique<kelmcom::Parameter>());
    // Sorting by pointer puts the object with the highest address last, and that one alone gets
    // the exact reference below.
    std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.get() < b.get(); });
    std::vector<EcuObject*> objects;
    for (std::size_t i = 0; i < made.size(); ++i) {
        const bool exact = i + 1 == made.size();
        made[i]->setRef(exact ? DataRef{0x102, 2, 0} : DataRef{0x100, 4, 0});
        // The stored pointer is kept here because made[i] is empty after the move.
        objects.push_back(static_cast<EcuObject*>(document.parameters.append(std::move(made[i]))));
    }
    kelmcom::AddressIndex::Objects listed;
    document.objectsAt(code(0x102, 2), listed);
    // Confirms the premise: the index really lists the exact object last, so its first place below
    // can come just from the resolver's ordering.
    ASSERT_EQ(listed.back(), objects.back());

    auto resolution = EcuComCodeResolver::resolve(code(0x102, 2), document);
    ASSERT_EQ(resolution.matches.size(), 4u);
    EXPECT_EQ(resolution.matches[0].object, objects.back());
    EXPECT_EQ(resolution.matches[0].pack, (BytePack{0b11, 2}));
    // Seen from a four-byte object at 0x100, the code at 0x102 covers bytes 2 and 3, which is
    // 1100.
    EXPECT_EQ(resolution.matches[1].pack, (BytePack{0b1100, 4}));

    resolution.removeObject(objects.back());
    ASSERT_EQ(resolution.matches.size(), 3u);
    EXPECT_NE(resolution.matches[0].object, objects.back());
    // Removing an object that is no longer listed changes nothing, so callers need not check
    // first.
    resolution.removeObject(objects.back());
    EXPECT_EQ(resolution.matches.size(), 3u);
}

TEST(EcuComCodeResolver, CodeTypedValuesShowAndTakeTheNameOfWhatTheyAddress)
{
    Kyn document;
    document.endianMode = 2;
    addParameter(document, L"RPM", {0x100, 4, 0});
    auto& speed = addParameter(document, L"Speed", {0x200, 2, 0});
    auto* option = static_cast<kelmcom::Option*>(document.options.append(std::make_unique<kelmcom::Option>()));
    option->setName(kelm::String(L"Source"));
    option->setRef({0x500, 4, 0});
    // The parameter link together with the four-byte size makes the raw type a 32-bit code, which
    // the assertion below confirms before any value is built.
    option->parameterLinked = true;
    ASSERT_EQ(option->rawType(), kelm::NumberValue::Code32);

    auto value = [](const EcuComCode& c) { return kelm::NumberValue(c.packed(), kelm::NumberValue::Code32); };
    // A code that covers part of an object shows the name with the bytes, a code that covers all
    // of it just the name, and one that meets no object its address in hex.
    EXPECT_EQ(option->valueToText(value(code(0x101, 2))), kelm::String(L"RPM [B1-B2]"));
    EXPECT_EQ(option->valueToText(value(code(0x200, 2))), kelm::String(L"Speed"));
    EXPECT_EQ(option->valueToText(value(code(0x3AB, 1))), kelm::String(L"0x3AB"));
    // The 13-bit form shows the same way.
    EXPECT_EQ(option->valueToText(kelm::NumberValue(code(0x200, 2).comCode13(), kelm::NumberValue::Code16)),
              kelm::String(L"Speed"));

    bool ok = false;
    // Blanks around the name are ignored, and the name stands for the whole object: "Speed" gives
    // the code for both bytes at 0x200.
    EXPECT_EQ(option->textToValue(kelm::String(L" Speed "), &ok), value(EcuComCode::fromDataRef(speed.ref())));
    EXPECT_TRUE(ok);
    // An option by that name is found when no parameter has it.
    EXPECT_EQ(option->textToValue(kelm::String(L"Source"), &ok), value(code(0x500, 4)));
    EXPECT_TRUE(ok);
    option->textToValue(kelm::String(L"Nothing"), &ok);
    EXPECT_FALSE(ok);
}

// Each of the three code types shows a code by name and takes the name back to the same code
// in its own packed form.
TEST(EcuComCodeResolver, EveryCodeTypeShowsANameAndTakesItBack)
{
    // Pairs a width with the raw type it must give, the packing that type uses and the names tried
    // with it. Lambdas without captures convert to the plain function pointer; the first one
    // spells out its return type to match it. The two-byte row leaves out the four-byte RPM.
    struct Case
    {
        std::uint32_t width;
        int type;
        std::uint32_t (*pack)(const EcuComCode&);
        std::vector<const wchar_t*> names;
    };
    const Case cases[] = {
        {2, kelm::NumberValue::Code16, [](const EcuComCode& c) -> std::uint32_t { return c.comCode13(); }, {L"Speed", L"Gear"}},
        {3, kelm::NumberValue::Code24, [](const EcuComCode& c) { return c.packed24(); }, {L"RPM", L"Speed", L"Gear"}},
        {4, kelm::NumberValue::Code32, [](const EcuComCode& c) { return c.packed(); }, {L"RPM", L"Speed", L"Gear"}},
    };
    for (const Case& c : cases) {
        Kyn document;
        document.endianMode = 1;
        addParameter(document, L"RPM", {0x100, 4, 0});
        addParameter(document, L"Speed", {0x200, 2, 0});
        addParameter(document, L"Gear", {0x300, 1, 0});
        auto* option = static_cast<kelmcom::Option*>(document.options.append(std::make_unique<kelmcom::Option>()));
        option->setName(kelm::String(L"Source"));
        option->setRef({0x500, c.width, 0});
        option->parameterLinked = true;
        ASSERT_EQ(option->rawType(), c.type) << c.width;

        for (const wchar_t* name : c.names) {
            bool ok = false;
            const kelm::NumberValue value = option->textToValue(kelm::String(name), &ok);
            ASSERT_TRUE(ok) << c.type;
            EXPECT_EQ(value.type(), c.type);
            // The value just made from the name is shown again, so packing and unpacking have to
            // agree for this type.
            EXPECT_EQ(option->valueToText(value), kelm::String(name)) << c.type;
        }
        // Two bytes inside RPM, so even the two-byte type, which does not try RPM by name, shows
        // its name for a part of it.
        const kelm::NumberValue partial(c.pack(code(0x101, 2)), c.type);
        EXPECT_EQ(option->valueToText(partial), kelm::String(L"RPM [B1-B2]")) << c.type;
        // 0x301 is the address right behind Gear's single byte, so no object is met and the hex
        // address appears.
        const kelm::NumberValue top(c.pack(code(0x301, 1)), c.type);
        EXPECT_EQ(option->valueToText(top), kelm::String(L"0x301")) << c.type;
    }
}
