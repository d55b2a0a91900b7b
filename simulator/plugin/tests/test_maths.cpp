#include "channel_fixture.h"

#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_channelfactory.h"
#include "channels/vzve9_maths.h"

// The designer's formula table, shared with the side that stores the terms.
#include "../../../analysis/tests/maths/language/test_displayformulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vzve9::MathOutput;

constexpr double Error = MathOutput::ErrorValue;
constexpr std::uint16_t CountRecord = 1041;
constexpr std::uint16_t OperatorRecord = 1055;
constexpr std::uint16_t ConstantRecord = 1056;

struct Term
{
    bool constant;
    std::uint16_t code;
    double value;
};

// Terms as text: "in" an input, "{x}" a constant, a symbol or function name, or a plain code.
std::vector<Term> parseTerms(const std::string& text)
{
    static const std::map<std::string, std::uint16_t> names = {
        {"+", 1},     {"-", 2},     {"*", 3},    {"/", 4},     {"(", 5},     {")", 6},    {",", 7},
        {"acos", 10}, {"asin", 11}, {"atan", 12}, {"cos", 13}, {"exp", 14},  {"ln", 15},  {"log", 16},
        {"pi", 17},   {"pow", 18},  {"sin", 19}, {"sqr", 20},  {"sqrt", 21}, {"tan", 22}, {"abs", 23},
        {"fail", 24}, {"min", 25},  {"max", 26},
    };
    std::vector<Term> terms;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (word == "in")
            terms.push_back({false, 0, 0.0});
        else if (word.front() == '{')
            terms.push_back({true, 0, std::stod(word.substr(1, word.size() - 2))});
        else if (const auto named = names.find(word); named != names.end())
            terms.push_back({false, named->second, 0.0});
        else
            terms.push_back({false, static_cast<std::uint16_t>(std::stoi(word)), 0.0});
    }
    return terms;
}

bool countRecord(MathOutput& channel, std::uint16_t count)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)};
    return channel.setRecord(CountRecord, bytes);
}

bool termRecord(MathOutput& channel, const Term& term)
{
    if (term.constant)
        return channel.setRecord(ConstantRecord, &term.value);
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(term.code), static_cast<std::uint8_t>(term.code >> 8)};
    return channel.setRecord(OperatorRecord, bytes);
}

// A maths channel over `inputs` probes on RIDs 1, 2, ... in reference order, shown by a gauge.
struct Rig
{
    explicit Rig(std::size_t inputs = 0) : probes(inputs)
    {
        for (std::size_t i = 0; i < inputs; ++i) {
            probes[i] = std::make_unique<ProbeChannel>();
            const auto rid = static_cast<std::uint16_t>(i + 1);
            channel.addSource(probes[i].get(), rid);
            probes[i]->addConsumer(&channel, 0, rid);
        }
        channel.addGauge(&gauge, 0, 1);
    }

    void load(const std::string& text)
    {
        const std::vector<Term> terms = parseTerms(text);
        ASSERT_TRUE(countRecord(channel, static_cast<std::uint16_t>(terms.size())));
        for (const Term& term : terms)
            ASSERT_TRUE(termRecord(channel, term));
        channel.init();
    }

    void give(std::size_t input, double value, std::uint32_t time = 1)
    {
        probes[input]->emit(value, time);
        probes[input]->calculate();
    }

    // One pass: what the gauge was given, NaN when nothing.
    double pass()
    {
        gauge.values.clear();
        channel.calculate();
        return gauge.values.empty() ? std::nan("") : gauge.values.back().value;
    }

    std::vector<std::unique_ptr<ProbeChannel>> probes;
    MathOutput channel;
    RecordingGauge gauge;
};

// Every input given its value, then one pass.
double evaluate(const std::string& text, const std::vector<double>& inputs = {})
{
    Rig rig(inputs.size());
    rig.load(text);
    for (std::size_t i = 0; i < inputs.size(); ++i)
        rig.give(i, inputs[i]);
    return rig.pass();
}

std::string nestedGroups(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "( ";
    text += "{1} ";
    for (int i = 0; i < depth; ++i)
        text += ") ";
    return text;
}

TEST(MathOutput, EvaluatesStrictlyLeftToRightWithGroups)
{
    struct Case
    {
        const char* terms;
        std::vector<double> inputs;
        double expected;
    };
    const Case cases[] = {
        {"{2} + {3} * {4}", {}, 20},
        {"{2} + ( {3} * {4} )", {}, 14},
        {"{10} - {3} - {2}", {}, 5},
        {"- in", {5}, -5},
        {"- ( {2} + {3} )", {}, -5},
        {"{3} - - {1}", {}, Error},
        {"* {2}", {}, Error},
        {"{1} {2}", {}, Error},
        {"{1} + * {2}", {}, Error},
        {"min ( {4} , {2} , {8} )", {}, 2},
        {"max ( {1} )", {}, 1},
        {"min ( {4} , max ( {1} , {7} ) ) + {1}", {}, 5},
        {"sqr ( {3} )", {}, 9},
        {"sqrt ( {16} )", {}, 4},
        {"abs ( {-2.5} )", {}, 2.5},
        {"abs ( - {2.5} )", {}, 2.5},
        {"- sqrt ( {4} )", {}, -2},
        {"{2} pow ( {3} )", {}, 8},
        {"{2} + pow ( {3} )", {}, 8},
        {"pow ( {3} )", {}, 0},
        {"pi", {}, 3.141592654},
        {"cos ( {0} ) + exp ( {0} ) + ln ( {1} ) + log ( {100} )", {}, 4},
        {"{1} / {0}", {}, Error},
        {"{1} / ( in - in )", {3, 3}, Error},
        {"fail ( {1} )", {}, Error},
        {"sqrt {4}", {}, Error},
        {"sqrt ( {4} , {9} )", {}, Error},
        {"{1} )", {}, Error},
        {"{1} , {2}", {}, Error},
        {"( {1} + )", {}, Error},
        {"{1} + ( )", {}, 1},
        {"{1} 9 + 200 {2}", {}, 3},   // unknown codes are skipped
        // A group still open at the end of the list.
        {"( {1}", {}, Error},
        {"{1} + sqrt ( {4}", {}, Error},
        {"max ( {1} , {2}", {}, Error},
        // Results that are not finite numbers.
        {"sqrt ( - {1} )", {}, Error},
        {"ln ( {0} )", {}, Error},
        {"acos ( {2} )", {}, Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms);
        EXPECT_DOUBLE_EQ(evaluate(c.terms, c.inputs), c.expected);
    }
}

TEST(MathOutput, ComputesEveryStoredDesignerFormula)
{
    for (const test::DisplayFormulaCase& c : test::displayFormulaCases()) {
        SCOPED_TRACE(c.formula + " as " + c.terms);
        EXPECT_DOUBLE_EQ(evaluate(c.terms, c.inputs), c.value);
    }
}

TEST(MathOutput, NestingIsBounded)
{
    EXPECT_DOUBLE_EQ(evaluate(nestedGroups(MathOutput::MaxGroupDepth - 1)), 1.0);
    EXPECT_DOUBLE_EQ(evaluate(nestedGroups(MathOutput::MaxGroupDepth)), Error);
    EXPECT_DOUBLE_EQ(evaluate(nestedGroups(70)), Error);
    // The longest list a count allows, all of it opening groups.
    std::string hostile;
    for (int i = 0; i < 0x7FFF / 2; ++i)
        hostile += "sqrt ( ";
    hostile += "(";
    EXPECT_DOUBLE_EQ(evaluate(hostile), Error);
}

TEST(MathOutput, NonFiniteInputsGiveTheErrorValueUnlessTheyCancel)
{
    const double inf = INFINITY;
    EXPECT_DOUBLE_EQ(evaluate("in + {1}", {std::nan("")}), Error);
    EXPECT_DOUBLE_EQ(evaluate("max ( {1} , in )", {std::nan("")}), Error);
    EXPECT_DOUBLE_EQ(evaluate("in", {inf}), Error);
    EXPECT_DOUBLE_EQ(evaluate("in * {0}", {inf}), Error);
    EXPECT_DOUBLE_EQ(evaluate("min ( in , {1} )", {inf}), 1.0);
}

TEST(MathOutput, PublishesOnceEverySourceDeliveredWithTheOldestTime)
{
    Rig rig(2);
    rig.load("in + in");
    EXPECT_TRUE(std::isnan(rig.pass()));
    rig.give(1, 4.0, 700);
    EXPECT_TRUE(std::isnan(rig.pass()));
    rig.give(0, 3.0, 900);
    EXPECT_DOUBLE_EQ(rig.pass(), 7.0);
    EXPECT_EQ(rig.gauge.values.back().time, 700u);
    // Times compare as unsigned numbers; an unchanged value still brings its time.
    rig.give(1, 4.0, 0xFFFFFF00u);
    EXPECT_DOUBLE_EQ(rig.pass(), 7.0);
    EXPECT_EQ(rig.gauge.values.back().time, 900u);
    rig.give(0, 5.0, 1000);
    EXPECT_DOUBLE_EQ(rig.pass(), 9.0);
    EXPECT_EQ(rig.gauge.values.back().time, 1000u);
    // Republished on every pass, and recovering from an error once the inputs allow.
    EXPECT_DOUBLE_EQ(rig.pass(), 9.0);
}

TEST(MathOutput, AnErrorIsRetriedWithTheNextInputs)
{
    Rig rig(1);
    rig.load("{1} / in");
    rig.give(0, 0.0);
    EXPECT_DOUBLE_EQ(rig.pass(), Error);
    EXPECT_DOUBLE_EQ(rig.pass(), Error);
    rig.give(0, 4.0);
    EXPECT_DOUBLE_EQ(rig.pass(), 0.25);
}

TEST(MathOutput, InputsGoByTheirSourcesRid)
{
    Rig rig(2);
    rig.load("in - in");
    rig.channel.setValue(9.0, 5, 3);   // no source on RID 3
    rig.channel.setValue(1.0, 5, 2);
    EXPECT_TRUE(std::isnan(rig.pass()));
    rig.channel.setValue(10.0, 5, 1);
    EXPECT_DOUBLE_EQ(rig.pass(), 9.0);
}

TEST(MathOutput, WithoutSourcesTheTimeIsTheMillisecondCounter)
{
    std::uint32_t counter = 4321;
    vzve9::setChannelClock(&counter);
    Rig rig;
    rig.load("{6} * {7}");
    EXPECT_DOUBLE_EQ(rig.pass(), 42.0);
    EXPECT_EQ(rig.gauge.values.back().time, 4321u);
    counter = 5000;
    rig.pass();
    EXPECT_EQ(rig.gauge.values.back().time, 5000u);
    vzve9::setChannelClock(nullptr);
}

TEST(MathOutput, AnInputWithoutASourceNeverPublishes)
{
    Rig rig(1);
    rig.load("in + in");
    EXPECT_FALSE(rig.channel.tokenListValid());
    rig.give(0, 1.0);
    EXPECT_TRUE(std::isnan(rig.pass()));
    // Without inputs the list needs no source.
    Rig constant;
    constant.load("{1}");
    EXPECT_TRUE(constant.channel.tokenListValid());
}

TEST(MathOutput, TokenRecordsOutsideTheCountAreRefused)
{
    MathOutput channel;
    const Term one{true, 0, 1.0}, plus{false, 1, 0.0}, input{false, 0, 0.0};
    EXPECT_FALSE(termRecord(channel, one));   // before the count
    ASSERT_TRUE(countRecord(channel, 2));
    EXPECT_TRUE(termRecord(channel, one));
    EXPECT_TRUE(termRecord(channel, plus));
    EXPECT_FALSE(termRecord(channel, one));
    EXPECT_EQ(channel.tokenCount(), 2);
    // A count no token array can have is refused and keeps the list.
    EXPECT_FALSE(countRecord(channel, 0x8000));
    EXPECT_EQ(channel.tokenCount(), 2);
    const double dummy = 0.0;
    EXPECT_FALSE(channel.setRecord(1042, &dummy));
    // A new count starts the list again, input numbers too.
    ASSERT_TRUE(countRecord(channel, 1));
    EXPECT_EQ(channel.tokenCount(), 0);
    EXPECT_TRUE(termRecord(channel, input));
    EXPECT_FALSE(termRecord(channel, input));
    ProbeChannel source;
    channel.addSource(&source, 1);
    channel.init();
    EXPECT_TRUE(channel.tokenListValid());
    ASSERT_TRUE(countRecord(channel, 0));
    EXPECT_FALSE(termRecord(channel, one));
}

TEST(MathOutput, PowerRaisesWhateverStandsBeforeIt)
{
    struct Case
    {
        const char* terms;
        double expected;
    };
    const Case cases[] = {
        // The pending operator gives way to the power.
        {"{2} + {1} pow ( {3} )", 27},
        {"{2} * pow ( {3} )", 8},
        {"{2} - pow ( {3} )", 8},
        {"{2} / pow ( {0} )", 1},
        {"{3} pow ( {2} ) + {1}", 10},
        {"{2} pow ( {3} ) pow ( {2} )", 64},
        {"( {1} + {1} ) pow ( {1} + {2} )", 8},
        {"{4} pow ( {0.5} )", 2},
        {"{2} pow ( - {1} )", 0.5},
        // Powers that are no number.
        {"{0} pow ( - {1} )", Error},
        {"- {8} pow ( {0.5} )", Error},
        {"{10} pow ( {400} )", Error},
        {"{2} pow {3}", Error},
        {"{2} pow ( {3} , {4} )", Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms);
        EXPECT_DOUBLE_EQ(evaluate(c.terms), c.expected);
    }
}

TEST(MathOutput, FunctionsAndArgumentListsFollowTheirGroups)
{
    struct Case
    {
        const char* terms;
        double expected;
    };
    const Case cases[] = {
        {"max ( {3} , - {9} , {1} + {4} )", 5},
        {"min ( - {1} , {0} )", -1},
        {"max ( ( {1} + {2} ) * {2} , {5} )", 6},
        {"min ( {5} ) * max ( {2} , {3} )", 15},
        {"- max ( {2} , {3} )", -3},
        {"{10} - min ( {2} , {7} ) - {1}", 7},
        {"sqr ( {1} + {2} )", 9},
        {"abs ( {1} - {4} ) + {1}", 4},
        {"sin ( {0} ) + atan ( {0} ) + asin ( {0} ) + tan ( {0} )", 0},
        {"acos ( {1} )", 0},
        {"{2} * pi", 6.283185308},
        {"{1} / {-0}", Error},
        // A function needs its "(" and every argument list its ")".
        {"sqrt", Error},
        {"max", Error},
        {"max {1}", Error},
        {"min (", Error},
        {"min ( {1} ,", Error},
        {"max ( {1} , )", 1},
        {"min ( {3} , ) + {1}", 1},
        {"min ( {1} ) )", Error},
        {"min ( {1} ) , {2}", Error},
        {"fail", Error},
        {"{1} ( {2} )", Error},
        {"( {1} ) {2}", Error},
        {")", Error},
        {",", Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms);
        EXPECT_NEAR(evaluate(c.terms), c.expected, 1e-9);
    }
}

TEST(MathOutput, NestingIsBoundedInEveryKindOfGroup)
{
    for (const char* opener : {"( ", "sqrt ( ", "min ( ", "max ( {0} , ", "{1} pow ( ", "- ( "}) {
        SCOPED_TRACE(opener);
        std::string text;
        for (int i = 0; i < 70; ++i)
            text += opener;
        text += "{1} ";
        for (int i = 0; i < 70; ++i)
            text += ") ";
        EXPECT_DOUBLE_EQ(evaluate(text), Error);
    }
    // A shallow group after a deep one that ended is fine.
    EXPECT_DOUBLE_EQ(evaluate(nestedGroups(30) + "+ " + nestedGroups(30)), 2.0);
}

TEST(MathOutput, InputNumbersFollowTheReferenceOrderNotTheRid)
{
    ProbeChannel first, second;
    MathOutput channel;
    RecordingGauge gauge;
    channel.addSource(&first, 7);
    channel.addSource(&second, 3);
    channel.addGauge(&gauge, 0, 1);
    ASSERT_TRUE(countRecord(channel, 3));
    for (const Term& term : parseTerms("in - in"))
        ASSERT_TRUE(termRecord(channel, term));
    ASSERT_TRUE(channel.init());
    channel.setValue(1.0, 20, 3);
    channel.setValue(10.0, 10, 7);
    ASSERT_TRUE(channel.calculate());
    ASSERT_EQ(gauge.values.size(), 1u);
    EXPECT_EQ(gauge.values.back(), (Delivery{9.0, 10, 1}));
}

TEST(MathOutput, WaitsForEverySourceEvenOneNoTokenReads)
{
    Rig rig(2);
    rig.load("in * {2}");
    rig.give(0, 3.0, 50);
    EXPECT_TRUE(std::isnan(rig.pass()));
    rig.give(1, 100.0, 40);
    EXPECT_DOUBLE_EQ(rig.pass(), 6.0);
    EXPECT_EQ(rig.gauge.values.back().time, 40u);
}

TEST(MathOutput, ValuesBeforeInitAreNotKept)
{
    Rig rig(2);
    const std::vector<Term> terms = parseTerms("in + in");
    ASSERT_TRUE(countRecord(rig.channel, static_cast<std::uint16_t>(terms.size())));
    for (const Term& term : terms)
        ASSERT_TRUE(termRecord(rig.channel, term));
    rig.channel.setValue(1.0, 5, 1);
    rig.channel.setValue(2.0, 5, 2);
    EXPECT_TRUE(std::isnan(rig.pass()));
    ASSERT_TRUE(rig.channel.init());
    rig.give(1, 4.0);
    EXPECT_TRUE(std::isnan(rig.pass()));
    rig.give(0, 1.0);
    EXPECT_DOUBLE_EQ(rig.pass(), 5.0);
    // Starting again forgets what the sources gave.
    ASSERT_TRUE(rig.channel.init());
    EXPECT_TRUE(std::isnan(rig.pass()));
    rig.give(0, 2.0);
    EXPECT_TRUE(std::isnan(rig.pass()));
    rig.give(1, 4.0);
    EXPECT_DOUBLE_EQ(rig.pass(), 6.0);
}

TEST(MathOutput, AValueBackToItsOldOneIsEvaluatedAgain)
{
    Rig rig(1);
    rig.load("in * {3}");
    rig.give(0, 1.0);
    EXPECT_DOUBLE_EQ(rig.pass(), 3.0);
    rig.give(0, 2.0);
    rig.give(0, 1.0);
    EXPECT_DOUBLE_EQ(rig.pass(), 3.0);
    rig.give(0, 2.0);
    EXPECT_DOUBLE_EQ(rig.pass(), 6.0);
}

// Lists of random tokens, inputs and constants, hostile ones among them: every evaluation
// ends, and what is published is a finite number.
TEST(MathOutput, RandomTokenListsPublishOnlyFiniteNumbers)
{
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const double constants[] = {0.0, -0.0, 1.0, -1.0, 2.5, 1e308, -1e308, 5e-324, NAN, INFINITY, -INFINITY};
    for (int round = 0; round < 3000; ++round) {
        const std::size_t inputs = next() % 3;
        Rig rig(inputs);
        const auto length = static_cast<std::uint16_t>(1 + next() % 40);
        ASSERT_TRUE(countRecord(rig.channel, length));
        for (std::uint16_t i = 0; i < length; ++i) {
            if (next() % 4 == 0) {
                rig.channel.setRecord(ConstantRecord, &constants[next() % std::size(constants)]);
            } else {
                // Mostly the defined codes, a few of any value.
                const auto code = static_cast<std::uint16_t>(next() % 8 == 0 ? next() : next() % 28);
                const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8)};
                rig.channel.setRecord(OperatorRecord, bytes);
            }
        }
        rig.channel.init();
        for (std::size_t k = 0; k < inputs; ++k)
            rig.give(k, constants[next() % std::size(constants)], next());
        for (int pass = 0; pass < 2; ++pass) {
            const double got = rig.pass();
            if (!std::isnan(got)) {
                EXPECT_TRUE(std::isfinite(got)) << got;
            }
        }
    }
}

TEST(MathOutput, TheFactoryBuildsIt)
{
    EXPECT_EQ(vzve9::channelCodeKind(18), vzve9::ChannelCode::Built);
    const std::unique_ptr<vzve9::Output> channel = vzve9::ChannelFactory(18, nullptr, 12);
    ASSERT_NE(dynamic_cast<MathOutput*>(channel.get()), nullptr);
    EXPECT_EQ(channel->channelIndex(), 12);
}

}   // namespace
