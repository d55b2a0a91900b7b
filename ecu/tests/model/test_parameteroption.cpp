// Parameters and options: the legacy record sizes of every writer, the V3.06 core, and round
// trips with a function table in the legacy and our forms.
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"

#include "archive/kelmcom_kynarchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using kelm::NumberValue;
using kelmcom::ComType;
using kelmcom::DataRef;
using kelmcom::KynArchive;
using kelmcom::Option;
using kelmcom::Parameter;

namespace {

// Serialises an object into a fresh archive and returns the bytes. The caller passes the write
// step because the older records have writers of their own, such as writeV306, beside serialize.
// The version is set before that step, since the record form depends on it.
template <class Object>
std::vector<std::uint8_t> written(Object& object, int version, const std::function<void(Object&, KynArchive&)>& write)
{
    KynArchive writer;
    writer.setVersion(version);
    write(object, writer);
    return writer.finish();
}

// Fills the fields that Parameter and Option share, so that both kinds of record are compared on
// the same content. The scalar reference is negative on purpose, to show sign extension in the
// bytes.
template <class Object>
void setUp(Object& value)
{
    value.setName(L"Boost");
    value.unitDescriptor.unit = L"kPa";
    value.setRef(DataRef{0x2000, 2, 0});
    value.multiplier = 2;
    value.denominator = 4;
    value.setUserScalarRef(-2);
}

// Gives the object a two-point table, raw 0 to 0 and raw 10 to 100. The entries are filled before
// rebuild, which works on them, and the flag is set together with the table.
void addTable(ComType& value)
{
    value.table = new kelmcom::FunctionTable;
    value.table->entries = {{NumberValue(0, NumberValue::UInt8), NumberValue::fromDouble(0)},
                            {NumberValue(10, NumberValue::UInt8), NumberValue::fromDouble(100)}};
    value.table->rebuild();
    value.hasFunctionTable = true;
}

} // namespace

TEST(ParameterRecords, LegacySizes)
{
    Parameter parameter;
    setUp(parameter);
    parameter.mapRef = 3;
    parameter.trimKind = 1;
    struct Case
    {
        int version;
        std::function<void(Parameter&, KynArchive&)> write;
        std::size_t size;
    } cases[] = {
        {7, [](Parameter& p, KynArchive& a) { p.writeV306(a); }, 84},
        {10, [](Parameter& p, KynArchive& a) { p.writeV309(a); }, 126},
        {13, [](Parameter& p, KynArchive& a) { p.serialize(a); }, 127},
    };
    // The version passed to the archive and the writer called must belong together: 7 goes with
    // writeV306 and 10 with writeV309, while serialize is given 13.
    for (const auto& c : cases)
        EXPECT_EQ(written<Parameter>(parameter, c.version, c.write).size(), c.size) << c.version;

    const auto v306 = written<Parameter>(parameter, 7, [](Parameter& p, KynArchive& a) { p.writeV306(a); });
    float gain = 0;
    // The gain is a 4-byte float at offset 36. Copying the bytes avoids reading a float through a
    // pointer that may not be aligned for it.
    std::memcpy(&gain, &v306[36], 4);
    EXPECT_EQ(gain, 0.5f);   // 2 / 4
    EXPECT_EQ(v306[78], 3);   // map reference after 3 zero bytes
    // As 32 bits, -2 is FE FF FF FF with the low byte first. Checking the first byte and the last
    // one, at offset 83, shows that all four bytes of the field are used and that it closes the
    // 84-byte record.
    EXPECT_EQ(v306[80], 0xFE);   // -2 sign-extended
    EXPECT_EQ(v306[83], 0xFF);

    Option option;
    setUp(option);
    EXPECT_EQ(written<Option>(option, 7, [](Option& o, KynArchive& a) { o.writeV306(a); }).size(), 82u);
    KynArchive core;
    core.setVersion(7);
    // The qualified call runs the writer of the base class alone, without what Option adds, so the
    // result must match the declared core size.
    option.ComType::writeV306(core);
    EXPECT_EQ(core.finish().size(), ComType::V306CoreSize);

    // A held table follows the record.
    addTable(option);
    // The exact length depends on how the table is stored, so the test asks just for more than the
    // 82 bytes of the bare record.
    EXPECT_GT(written<Option>(option, 7, [](Option& o, KynArchive& a) { o.writeV306(a); }).size(), 82u);
}

TEST(ParameterRecords, RoundTripsWithFunctionTables)
{
    for (int version : {13, 23, 35}) {
        Parameter parameter;
        setUp(parameter);
        // With no denominator the multiplier stands alone, so exactly 2 is expected back below and
        // not a quotient such as the 2 / 4 from setUp.
        parameter.denominator = 0;
        parameter.mapRef = 2;
        parameter.trimKind = 2;
        addTable(parameter);
        auto form = [](Parameter& p, KynArchive& a) { p.serialize(a); };
        const auto bytes = written<Parameter>(parameter, version, form);
        KynArchive reader(bytes);
        reader.setVersion(version);
        Parameter back;
        back.serialize(reader);
        // The reader must stop exactly at the end of the record. If it took a byte too few or too
        // many, whatever follows in an archive would be read from the wrong place.
        EXPECT_EQ(reader.position(), bytes.size()) << version;
        EXPECT_EQ(back.mapRef, 2);
        EXPECT_EQ(back.trimKind, 2);
        ASSERT_NE(back.functionTable(), nullptr) << version;
        EXPECT_EQ(back.functionTable()->entries.size(), 2u);
        EXPECT_EQ(back.userScalarRef(), -2);
        EXPECT_EQ(back.multiplier, 2.0);
        // Writing the object again compares every stored field at once, including the ones without
        // a check of their own above.
        EXPECT_EQ(written<Parameter>(back, version, form), bytes) << version;

        Option option;
        setUp(option);
        option.denominator = 0;
        auto optionForm = [](Option& o, KynArchive& a) { o.serialize(a); };
        const auto optionBytes = written<Option>(option, version, optionForm);
        KynArchive optionReader(optionBytes);
        optionReader.setVersion(version);
        Option optionBack;
        optionBack.serialize(optionReader);
        // An option written without a table must come back with a null table, not with an empty
        // one.
        EXPECT_EQ(optionBack.functionTable(), nullptr);
        EXPECT_EQ(written<Option>(optionBack, version, optionForm), optionBytes) << version;
    }
}
