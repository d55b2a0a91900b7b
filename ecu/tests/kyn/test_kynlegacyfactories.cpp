// The legacy object factories and what the readers derive with them: the two-byte codes of
// V2.00, the trim kinds of map-linked parameters, the region's end reference and the fields
// the value-object factory corrects.
#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_datastream.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_kynfactories.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_parametertable.h"
#include "model/kelmcom_region.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_userscalar.h"
#include "support/test_kyndocuments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using kelmcom::DataRef;
using kelmcom::Kyn;
using kelmcom::KynArchive;
using kelmcom::testing::appendItem;

// Bit 7 of the first byte marks a code as present; without it the result is the empty reference
// {0, 1, 0}, whatever the other bits hold. The address is the low five bits followed by the second
// byte, and bit 5 selects two bytes over one. So 0xA1 0x23 gives 0x01 and 0x23, address 0x0123,
// size 2, while 0x81 0x23 differs only in size 1.
TEST(KynLegacyFactories, TwoByteCodesAreCompactFrames)
{
    const struct
    {
        std::uint8_t first;
        std::uint8_t second;
        DataRef expected;
    } cases[] = {
        {0xA1, 0x23, {0x0123, 2, 0}}, {0x81, 0x23, {0x0123, 1, 0}}, {0x23, 0x45, {0, 1, 0}},
        {0xFF, 0xFF, {0x1FFF, 2, 0}}, {0x7F, 0xFF, {0, 1, 0}},      {0x80, 0x00, {0, 1, 0}},
        // Bits 5 and 6 of the first byte (size and direction) are no address bits.
        {0xE0, 0x10, {0x0010, 2, 0}}, {0xDF, 0x01, {0x1F01, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.first) << " " << int(c.second));
        EXPECT_EQ(Kyn::decodeLegacyComCode(c.first, c.second), c.expected);
    }
}

TEST(KynLegacyFactories, TrimKindsFollowTheExactMapName)
{
    Kyn kyn;
    // The last two names differ from the first only by a trailing space and by case, and neither
    // may count as a match.
    for (const wchar_t* name : {L"Fuel", L"Fuel throttle", L"Fuel ", L"fuel"})
        appendItem<kelmcom::Map>(kyn.maps, name);
    // mapRef counts from 1, so 1 is "Fuel" and 4 is "fuel". The first two names give kind 1, the
    // other two kind 2. Reference 5 lies past the four maps and keeps its kind of 7.
    const struct
    {
        std::uint16_t mapRef;
        std::uint8_t before;
        std::uint8_t after;
    } cases[] = {
        {1, 0, 1}, {2, 0, 1}, {3, 0, 2}, {4, 1, 2}, {0, 2, 2}, {5, 7, 7},   // beyond the maps
    };
    for (const auto& c : cases) {
        auto& parameter = appendItem<kelmcom::Parameter>(kyn.parameters, L"P");
        parameter.mapRef = c.mapRef;
        parameter.trimKind = c.before;
    }
    // The disabled pass must come first: it has to leave the starting kinds untouched, and the
    // enabled pass overwrites them.
    kyn.trimsEnabled = 0;
    kyn.deriveTrimKinds();
    // Parameters were appended to an empty list in the order of the cases, so one index serves
    // both.
    for (int i = 0; i < kyn.parameters.size(); ++i)
        EXPECT_EQ(kyn.parameterAt(i)->trimKind, cases[i].before) << i;
    kyn.trimsEnabled = 1;
    kyn.deriveTrimKinds();
    for (int i = 0; i < kyn.parameters.size(); ++i)
        EXPECT_EQ(kyn.parameterAt(i)->trimKind, cases[i].after) << i;
}

TEST(KynLegacyFactories, RegionEndIsItsLastByte)
{
    Kyn kyn;
    // The end is start plus length minus one: 0x2000 + 0x100 - 1 = 0x20FF. Start and end both come
    // out with size 1 although size 2 was passed, while the third reference keeps its size.
    const auto region = Kyn::makeLegacyRegion(kyn, 0x100, {0x2000, 2, 3}, {0x10, 2, 0}, L"Main", 8);
    EXPECT_EQ(region->start, (DataRef{0x2000, 1, 3}));
    EXPECT_EQ(region->end, (DataRef{0x20FF, 1, 3}));
    EXPECT_EQ(region->third, (DataRef{0x10, 2, 0}));
    EXPECT_EQ(region->regionKind, 8);
    EXPECT_EQ(region->checksumType, kelmcom::Region::Additive);
    EXPECT_EQ(region->name(), kelm::String(L"Main"));
    EXPECT_EQ(kyn.regions.size(), 0);   // the caller appends
}

TEST(KynLegacyFactories, ValueFieldsAreCorrectedAsTheSettersSay)
{
    Kyn kyn;
    // The archive holds no bytes, so a factory that reads from it fails, as the parameter's does
    // below.
    KynArchive archive(std::vector<std::uint8_t>{});
    kelmcom::LegacyValueFields fields;
    fields.name = L"A name longer than twenty";
    fields.units = L"metres";
    fields.roundingMode = 4;
    fields.hasBitmask = false;
    fields.bitmask = 0xFF;
    // As a signed 16-bit number this is negative, and it ends as -1, no user scalar.
    fields.userScalar = 0x8000;
    fields.format = L"%8.3f";
    fields.noRounding = true;
    fields.conversionFlag = true;
    const auto option = Kyn::makeLegacyOption(kyn, archive, fields);
    // Twenty characters are kept here, one more than a user scalar's name keeps; units are cut to
    // five.
    EXPECT_EQ(option->name(), kelm::String(L"A name longer than t"));
    EXPECT_EQ(option->unitDescriptor.unit, kelm::String(L"metre"));
    EXPECT_EQ(option->roundingMode, 0);
    // The mask of 0xFF is dropped because hasBitmask is false.
    EXPECT_EQ(option->bitMask(), 0u);
    EXPECT_EQ(option->userScalarRef(), -1);
    EXPECT_EQ(option->formatText(), kelm::String(L"%8.3f"));
    EXPECT_TRUE(option->noRounding);
    EXPECT_TRUE(option->conversionFlag);
    EXPECT_FALSE(option->governsNames);

    fields.roundingMode = 3;
    // Set only after the option is built, since the same fields are reused and the archive has
    // nothing to supply.
    fields.hasFunctionTable = true;
    // The announced table is read from the archive, which has none.
    EXPECT_THROW(Kyn::makeLegacyParameter(kyn, archive, fields, 0, 0), kelm::ArchiveReadFailException);

    const auto stream = Kyn::makeLegacyDataStream(kyn, L"Stream", L"rpm", {0x40, 1, 2}, true, 9);
    // The reference was passed with size 1 and comes back with size 2; its address and last member
    // are unchanged.
    EXPECT_EQ(stream->ref(), (DataRef{0x40, 2, 2}));
    EXPECT_EQ(stream->multiplier, 1.0);
    EXPECT_EQ(stream->userScalarRef(), -1);
    EXPECT_EQ(stream->enumerationRef(), -1);
    EXPECT_EQ(stream->flags(), kelmcom::EcuObject::FlagReadOnly);
    EXPECT_EQ(stream->streamAxis().count, 9u);
}

TEST(KynLegacyFactories, UserScalarsAndParameterTablesAreBuiltWhole)
{
    Kyn kyn;
    // No archive is passed, so hasFunctionTable is only a mark on the scalar and no table is read
    // here.
    const auto scalar = Kyn::makeLegacyUserScalar(kyn, L"Twenty characters!!!", L"metres", 0.25, -3.0, true, true);
    EXPECT_EQ(scalar->name(), kelm::String(L"Twenty characters!!"));   // 19 characters kept
    EXPECT_EQ(scalar->units(), kelm::String(L"metre"));
    EXPECT_EQ(scalar->gain().toDouble(), 0.25);
    EXPECT_EQ(scalar->offset().toDouble(), -3.0);
    EXPECT_TRUE(scalar->isEnabled());
    EXPECT_TRUE(scalar->floatingInput());
    EXPECT_TRUE(scalar->hasFunctionTable());
    EXPECT_EQ(scalar->gainOption(), -1);
    EXPECT_EQ(scalar->parentIndex(), -1);
    EXPECT_EQ(kyn.userScalars.size(), 0);   // the caller appends

    // The zero in the middle must survive as an entry and not end the list.
    const std::int16_t entries[] = {3, 0, 2};
    const auto table = Kyn::makeLegacyParameterTable(kyn, 3, entries, 5, L"Injectors", 1.5, -0.5);
    EXPECT_EQ(table->name(), kelm::String(L"Injectors"));
    EXPECT_EQ(table->axis().start, 1.5);
    EXPECT_EQ(table->axis().offset, -0.5);
    EXPECT_EQ(table->parameterIndices(), (std::vector<std::int16_t>{3, 0, 2}));
    EXPECT_EQ(kyn.parameterTables.size(), 0);
}
