// The memo of unit conversions against the unit system's own look-up: every answer the same,
// bit for bit, for pairs asked the first time and again, for pairs the system cannot convert,
// and for more distinct pairs than the memo keeps.
#include "channels/setup_unitconversions.h"

#include "units/kelm_units.h"
#include "units/kelm_unitsystem.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace {

kelm::units::ConversionPair systemConversion(const kelm::units::UnitSystem& system, const kelm::units::UnitID& from,
                                             const kelm::units::UnitID& to)
{
    kelm::units::ConversionPair conversion;
    system.convert(from, to, conversion);
    return conversion;
}

void expectSamePair(const kelm::units::ConversionPair& got, const kelm::units::ConversionPair& want)
{
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got.m), std::bit_cast<std::uint64_t>(want.m)) << got.m << " " << want.m;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got.c), std::bit_cast<std::uint64_t>(want.c)) << got.c << " " << want.c;
}

} // namespace

TEST(UnitConversionMemo, AnswersAsTheUnitSystemDoesForKnownUnknownAndRepeatedPairs)
{
    const std::shared_ptr<kelm::units::UnitSystem> system = kelm::units::makeUnitSystem();
    UnitConversionMemo memo(system);
    const struct
    {
        const wchar_t* from;
        const wchar_t* to;
    } cases[] = {
        {L"pressure:bar", L"pressure:psi"},
        {L"pressure:psi", L"pressure:bar"},
        {L"pressure:bar", L"pressure:bar"},
        // An offset as well as a factor.
        {L"temperature:C", L"temperature:F"},
        // Another quantity, an unknown unit and no unit at all: the system leaves the pair.
        {L"pressure:bar", L"temperature:F"},
        {L"pressure:nosuchunit", L"pressure:bar"},
        {L"", L"pressure:bar"},
        // Ids that differ only in their qualifier are different pairs.
        {L"pressure:bar:gauge", L"pressure:psi"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& entry : cases) {
            SCOPED_TRACE(std::to_string(round) + " " + kelm::String(entry.from).toUtf8() + " to " +
                         kelm::String(entry.to).toUtf8());
            const kelm::units::UnitID from{kelm::String(entry.from)};
            const kelm::units::UnitID to{kelm::String(entry.to)};
            expectSamePair(memo.convert(from, to), systemConversion(*system, from, to));
        }
    }
    EXPECT_EQ(memo.size(), std::size(cases));
    EXPECT_EQ(&memo.system(), system.get());
}

TEST(UnitConversionMemo, PairsBeyondItsBoundAreStillAnsweredByTheSystem)
{
    const std::shared_ptr<kelm::units::UnitSystem> system = kelm::units::makeUnitSystem();
    std::vector<kelm::units::UnitID> units;
    for (const kelm::units::UnitQuantity* quantity : system->units()) {
        for (const kelm::units::Unit& unit : quantity->units)
            units.push_back(unit.id);
    }
    ASSERT_GT(units.size(), 2 * UnitConversionMemo::MaxPairs);
    UnitConversionMemo memo(system);
    // Far more pairs than are kept, asked twice: the later answers come partly from the memo.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i + 1 < units.size() && i < 4 * UnitConversionMemo::MaxPairs; ++i) {
            SCOPED_TRACE(units[i].toString().toUtf8() + " to " + units[i + 1].toString().toUtf8());
            expectSamePair(memo.convert(units[i], units[i + 1]), systemConversion(*system, units[i], units[i + 1]));
        }
    }
    EXPECT_EQ(memo.size(), UnitConversionMemo::MaxPairs);
}
