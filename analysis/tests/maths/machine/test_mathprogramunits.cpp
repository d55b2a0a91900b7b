#include "maths/language/vlx_mathexception.h"
#include "maths/machine/vlx_mathprogram.h"
#include "support/inmemorylogdatasource.h"
#include "support/mathprogramtesting.h"

#include "units/kelm_units.h"

#include <gtest/gtest.h>

#include <algorithm>

using kelm::String;
using kelm::units::ConversionPair;
using kelm::units::UnitID;
using test::InMemoryLogDataSource;
using vlx::MathCode;
using vlx::MathInstruction;
using vlx::MathProgram;

namespace {

constexpr std::int64_t Ms = 1000000;

// The built-in units' own conversion between two unit texts.
ConversionPair pairOf(const wchar_t* from, const wchar_t* to)
{
    const auto& units = kelm::units::builtinUnits();
    const kelm::units::Unit* source = units.findUnit(UnitID(String(from)));
    const kelm::units::Unit* target = units.findUnit(UnitID(String(to)));
    ConversionPair pair;
    EXPECT_TRUE(source && target && units.convert(source->id, target->id, pair)) << from << " " << to;
    return pair;
}

class MathUnits : public ::testing::Test
{
protected:
    MathUnits()
    {
        channel(m_source, L"speed", L"km/h", L"");
        channel(m_source, L"shown", L"km/h", L"mph");
        channel(m_source, L"boost", L"kPa", L"");
        channel(m_source, L"plain", L"", L"");
    }

    static void channel(const kelm::RCPtr<InMemoryLogDataSource>& source, const wchar_t* name, const wchar_t* units,
                        const wchar_t* shown)
    {
        const auto info = source->addFixedRate(name, Ms, InMemoryLogDataSource::ramp(4))->info();
        info->units = UnitID(String(units));
        info->unitsOverride = UnitID(String(shown));
    }

    std::unique_ptr<MathProgram> compile(const String& text, std::vector<vlx::MathLayerInput> layers = {})
    {
        if (layers.empty())
            layers.push_back(vlx::makeLayerInput(m_source));
        auto program = test::parseProgram(text, m_info);
        EXPECT_TRUE(program->compile(layers, nullptr, 0)) << text;
        return program;
    }
    String failure(const String& text)
    {
        try {
            compile(text);
        } catch (const vlx::MathVMException& e) {
            return e.message();
        }
        return {};
    }
    // The scale instruction a program's first conversion became.
    static const MathInstruction& scaling(const MathProgram& program)
    {
        for (const MathInstruction& instruction : program.instructions())
            if (instruction.code() == MathCode::ScaleUnits || instruction.code() == MathCode::ScaleUnitsPerLayer)
                return instruction;
        static const MathInstruction none;
        ADD_FAILURE() << "no conversion";
        return none;
    }

    kelm::RCPtr<InMemoryLogDataSource> m_source = kelm::makeRC<InMemoryLogDataSource>();
    kelm::RCPtr<vlx::MathInfo> m_info = test::mathInfo();
    // The folder would drop conversions that only give a unit, and fold those of constants.
    test::WithoutFolding m_unfolded;
};

} // namespace

TEST_F(MathUnits, ConversionsBecomeScaleAndOffset)
{
    // from null: no conversion, only the unit.
    struct Case { const wchar_t* text; const wchar_t* from; const wchar_t* to; } cases[] = {
        {L"'speed' [m/s]", L"km/h", L"m/s"},
        {L"'speed' [speed:mph]", L"km/h", L"mph"},
        // The unit shown wins over the logged one.
        {L"'shown' [m/s]", L"mph", L"m/s"},
        {L"('speed' + 'speed') [m/s]", L"km/h", L"m/s"},
        {L"('speed' * 2) [m/s]", L"km/h", L"m/s"},
        {L"(2 * 'speed') [m/s]", L"km/h", L"m/s"},
        // Remainders, comparisons and logic keep the left operand's unit.
        {L"('speed' % 3) [m/s]", L"km/h", L"m/s"},
        {L"('speed' > 'boost') [m/s]", L"km/h", L"m/s"},
        {L"('speed' && 1) [m/s]", L"km/h", L"m/s"},
        {L"'speed' [m/s] [km/h]", L"km/h", L"m/s"},
        {L"-'speed' [m/s]", L"km/h", L"m/s"},
        // A literal, a value without units and a mix of units are only given the unit.
        {L"(2)[km]", nullptr, nullptr},
        {L"'plain' [m/s]", nullptr, nullptr},
        {L"('speed' + 'shown') [m/s]", nullptr, nullptr},
        {L"(3 % 'speed') [m/s]", nullptr, nullptr},
        {L"abs('speed') [m/s]", nullptr, nullptr},
        {L"($v = 'speed') [m/s]", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto program = compile(c.text);
        const MathInstruction& scale = scaling(*program);
        EXPECT_EQ(scale.code(), MathCode::ScaleUnits) << c.text;
        if (!c.from) {
            EXPECT_EQ(scale.factors(), nullptr) << c.text;
            continue;
        }
        ASSERT_NE(scale.factors(), nullptr) << c.text;
        const ConversionPair want = pairOf(c.from, c.to);
        EXPECT_EQ(scale.factors()->m, want.m) << c.text;
        EXPECT_EQ(scale.factors()->c, want.c) << c.text;
        EXPECT_EQ(scale.factors(), &program->unitFactors().front());
    }
    // A second conversion converts from the first one's unit.
    const auto twice = compile(L"'speed' [m/s] [mph]");
    ASSERT_EQ(twice->unitFactors().size(), 2u);
    EXPECT_EQ(twice->unitFactors().back().m, pairOf(L"m/s", L"mph").m);
    // Degrees with an offset.
    channel(m_source, L"oil", L"C", L"");
    const ConversionPair fahrenheit = *scaling(*compile(L"'oil' [F]")).factors();
    EXPECT_EQ(fahrenheit.m, 1.8);
    EXPECT_EQ(fahrenheit.c, 32.0);
}

TEST_F(MathUnits, RefusedConversions)
{
    struct Case { const wchar_t* text; const wchar_t* message; } cases[] = {
        {L"'speed' [kPa]", L"Cannot convert between quantities: [speed] and [pressure]"},
        {L"('speed' [m/s] + 1) [bar]", L"Cannot convert between quantities: [speed] and [pressure]"},
        {L"'boost' [pressure:m/s]", L"Invalid Unit Reference [pressure:m/s]"},
        {L"'speed' [no such unit]", L"Invalid Unit Reference [no such unit]"},
        {L"(1)[:]", L"Invalid Unit Reference [:]"},
        {L"(1)[:::]", L"Invalid Unit Reference [:::]"},
        {L"(1)[speed:]", L"Invalid Unit Reference [speed:]"},
        {L"(1)[%0 %1]", L"Invalid Unit Reference [%0 %1]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(c.text), String(c.message)) << c.text;
    const String long_(5000, L'k');
    EXPECT_EQ(failure(L"'speed' [" + long_ + L"]"), L"Invalid Unit Reference [" + long_ + L"]");

    // Without a units model no unit is known; the conversion comes before the recorded error.
    m_info->setUnits(nullptr);
    EXPECT_EQ(failure(L"'speed' [m/s]"), String(L"Invalid Unit Reference [m/s]"));
    EXPECT_EQ(failure(L"'speed' * 2"), String());
}

TEST_F(MathUnits, SourceUnitWithoutAName)
{
    kelm::units::UnitsModel model;
    kelm::units::UnitQuantity quantity(L"flow", L"Flow");
    quantity.units.push_back(kelm::units::Unit(L"Litres / Minute", L"l/min", 1.0, 0.0));
    kelm::units::Unit unscaled(L"Unscaled", L"", 1.0, 0.0);
    unscaled.id.quantity = L"flow";
    quantity.units.push_back(unscaled);
    model.appendQuantity(std::move(quantity));
    const kelm::units::Unit* unnamed = model.findUnit(UnitID(L"flow:"));
    if (!unnamed || !unnamed->id.unit.empty() || unnamed->id.quantity.empty())
        GTEST_SKIP() << "the units model finds no unit without a name";
    m_info->setUnits(std::make_shared<const kelm::units::UnitsModel>(model));
    channel(m_source, L"flow", L"flow:", L"");
    EXPECT_EQ(failure(L"'flow' [l/min]"),
              String(L"Cannot convert from [Unscaled] to [l/min].  Source unit scaling is not defined in this project."));
}

TEST_F(MathUnits, EveryLayerConvertsFromItsOwnUnit)
{
    auto second = kelm::makeRC<InMemoryLogDataSource>();
    channel(second, L"speed", L"mph", L"");
    auto third = kelm::makeRC<InMemoryLogDataSource>();
    channel(third, L"speed", L"", L"");
    const std::vector<vlx::MathLayerInput> layers{vlx::makeLayerInput(m_source),
                                                          vlx::makeLayerInput(second),
                                                          vlx::makeLayerInput(third)};

    const auto program = compile(L"(layer(2) 0) + 'speed' [m/s]", layers);
    const MathInstruction& scale = scaling(*program);
    ASSERT_EQ(scale.code(), MathCode::ScaleUnitsPerLayer);
    ASSERT_NE(scale.layerFactors(), nullptr);
    const std::vector<ConversionPair>& pairs = *scale.layerFactors();
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].m, pairOf(L"km/h", L"m/s").m);
    EXPECT_EQ(pairs[1].m, pairOf(L"mph", L"m/s").m);
    // A layer without a unit is left as it is.
    EXPECT_EQ(pairs[2].m, 1.0);
    EXPECT_EQ(pairs[2].c, 0.0);
    EXPECT_EQ(scale.layerFactors(), &program->layerUnitFactors().front());
    // The units pass leaves the layer selected that binding selected.
    EXPECT_EQ(program->currentLayerIndex(), 0);

    // A value without a unit in any layer is only given the unit.
    const auto literal = compile(L"(layer(2) 0) + (5)[m/s]", layers);
    EXPECT_EQ(scaling(*literal).code(), MathCode::ScaleUnits);
    EXPECT_EQ(scaling(*literal).factors(), nullptr);

    // One layer refusing the conversion refuses it.
    channel(third, L"boost", L"kPa", L"");
    channel(second, L"boost", L"kPa", L"");
    auto program2 = test::parseProgram(L"(layer(2) 0) + 'boost' [km/h]", m_info);
    EXPECT_THROW(program2->compile(layers, nullptr, 0), vlx::MathVMException);
}

TEST_F(MathUnits, LayeredValuesKeepAUnitOnlyWhereEveryLayerAgrees)
{
    auto second = kelm::makeRC<InMemoryLogDataSource>();
    channel(second, L"speed", L"mph", L"");
    channel(second, L"shown", L"mph", L"");
    channel(second, L"boost", L"kPa", L"");
    channel(second, L"plain", L"", L"");
    channel(second, L"still", L"m/s", L"");
    channel(m_source, L"still", L"", L"");
    const std::vector<vlx::MathLayerInput> layers{vlx::makeLayerInput(m_source),
                                                          vlx::makeLayerInput(second)};
    // perLayer: the conversion keeps one pair per layer; otherwise it only gives the unit.
    struct Case { const wchar_t* text; bool perLayer; double first; double second; } cases[] = {
        // km/h and mph (shown) differ in the main layer, so the sum has no unit in any layer.
        {L"(layer(2) 0) + ('speed' + 'shown') [m/s]", false, 0.0, 0.0},
        {L"(layer(2) 0) + ('speed' - 'shown' * 2) [m/s]", false, 0.0, 0.0},
        {L"(layer(2) 0) + ('speed' + 'speed') [m/s]", true, pairOf(L"km/h", L"m/s").m, pairOf(L"mph", L"m/s").m},
        // A value without a unit takes the other operand's, layer by layer.
        {L"(layer(2) 0) + ('plain' + 'speed') [m/s]", true, pairOf(L"km/h", L"m/s").m, pairOf(L"mph", L"m/s").m},
        // A layer where the value has no unit is left as it is.
        {L"(layer(2) 0) + ('still' * 2) [km/h]", true, 1.0, pairOf(L"m/s", L"km/h").m},
        {L"(layer(2) 0) + abs('speed') [m/s]", false, 0.0, 0.0},
        {L"(layer(2) 0) + ('speed' > 'boost') [m/s]", true, pairOf(L"km/h", L"m/s").m, pairOf(L"mph", L"m/s").m},
    };
    for (const Case& c : cases) {
        const auto program = compile(c.text, layers);
        const MathInstruction& scale = scaling(*program);
        if (!c.perLayer) {
            EXPECT_EQ(scale.code(), MathCode::ScaleUnits) << c.text;
            EXPECT_EQ(scale.factors(), nullptr) << c.text;
            continue;
        }
        ASSERT_EQ(scale.code(), MathCode::ScaleUnitsPerLayer) << c.text;
        ASSERT_EQ(scale.layerFactors()->size(), 2u) << c.text;
        EXPECT_EQ(scale.layerFactors()->at(0).m, c.first) << c.text;
        EXPECT_EQ(scale.layerFactors()->at(1).m, c.second) << c.text;
    }

    // A literal given a unit has it in every layer, and converts from it in every layer.
    const auto literal = compile(L"(layer(2) 0) + (5)[km/h] [m/s]", layers);
    const auto perLayer = std::find_if(literal->instructions().begin(), literal->instructions().end(),
                                       [](const MathInstruction& i) { return i.code() == MathCode::ScaleUnitsPerLayer; });
    ASSERT_NE(perLayer, literal->instructions().end());
    EXPECT_EQ(perLayer->layerFactors()->at(0).m, pairOf(L"km/h", L"m/s").m);
    EXPECT_EQ(perLayer->layerFactors()->at(1).m, pairOf(L"km/h", L"m/s").m);
}
