// User scalars: fixed and option-derived gains, parents by index and by selector, the refusal
// of circular parents and the bounded walk where a selector closes a loop, text parsing, the
// typed values and axes that convert through them, and their KYN records.
#include "model/kelmcom_userscalar.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_axis.h"
#include "model/kelmcom_comtype.h"
#include "model/kelmcom_enumeration.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_table.h"

#include "model/test_recordingcalibration.h"
#include "testsupport_logging.h"

#include "data/kelm_archiveexception.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using kelm::NumberValue;
using kelmcom::Kyn;
using kelmcom::KynArchive;
using kelmcom::UserScalar;

namespace {

// Runs user scalars through their conversions, first alone and then as chains of parents inside a
// document whose options are read from a recorded calibration. Raw values go up the chain from
// child to parent and physical values come back down in reverse, so most tests check both
// directions with numbers that can be worked out by hand. Options can supply gains, offsets and
// even the parent, so a result may change when only a calibration byte changes. The record tests
// write at many archive versions and check what each can hold.
constexpr int V312 = 13;
constexpr int V315 = 16;
constexpr int V322 = 23;
constexpr int V326 = 27;
constexpr int V327 = 28;
constexpr int V329 = 30;
constexpr int V330 = 31;
constexpr int V332 = 33;
constexpr int V334 = 35;

NumberValue i32(std::int64_t v)
{
    return NumberValue::fromInt64(v, NumberValue::Int32);
}

NumberValue f64(double v)
{
    return NumberValue::fromDouble(v);
}

// Scalars "A", "B", "C"; option 0 of one byte at 0x40 (the gain input), option 1 at 0x41
// with an enumeration naming the scalars (the parent selector); the calibration is active.
struct Document
{
    Document()
    {
        for (const wchar_t* name : {L"A", L"B", L"C"}) {
            auto scalar = std::make_unique<UserScalar>();
            scalar->setName(name);
            // The document owns the scalars; the vector keeps borrowed pointers in list order, so
            // its index is also the parent index.
            scalars.push_back(static_cast<UserScalar*>(kyn->userScalars.append(std::move(scalar))));
        }
        auto names = std::make_unique<kelmcom::Enumeration>();
        // The names are in lower case while the scalars have capitals, so a match shows that case
        // is ignored. Value 3 names no scalar and leads to the fallback on the parent index.
        for (int i = 0; i < 4; ++i)
            names->entries.push_back({NumberValue(static_cast<std::uint64_t>(i), NumberValue::UInt8),
                                      i == 0 ? L"a" : i == 1 ? L"b" : i == 2 ? L"c" : L"nobody"});
        kyn->enumerations.append(std::move(names));
        for (std::uint32_t i = 0; i < 2; ++i) {
            auto option = std::make_unique<kelmcom::Option>();
            // One-byte options let a test set an input by writing a single number to the
            // calibration at 0x40 or 0x41.
            option->setRef(kelmcom::DataRef{0x40 + i, 1, 0});
            kyn->options.append(std::move(option));
        }
        kyn->optionAt(1)->setEnumerationRef(0);
        // The document gets a plain pointer to a member of this struct.
        kyn->setActiveCalibration(&calibration);
    }
    // Members are destroyed in reverse order, so the calibration goes before the document. The
    // pointer is cleared first, or the document would be left holding a dead one.
    ~Document() { kyn->setActiveCalibration(nullptr); }
    // There is no range check: only 0, 1 and 2 are valid.
    UserScalar& operator[](int i) { return *scalars[static_cast<std::size_t>(i)]; }

    kelm::RefCountedGuardedPtr<Kyn> kyn{new Kyn};
    kelmcom::testing::RecordingCalibration calibration{kyn.get()};
    std::vector<UserScalar*> scalars;
};

struct Written
{
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> warnings;
};

Written written(UserScalar& scalar, int version)
{
    KynArchive writer;
    writer.setVersion(version);
    Written out;
    // The handler is connected before serialize, since the warnings are raised while the record is
    // being written.
    writer.warningSignal().connect([&out](const kelm::String& text) { out.warnings.push_back(text.toUtf8()); });
    scalar.serialize(writer);
    out.bytes = writer.finish();
    return out;
}

// The pairs 0 to 0 and 10 to 20 double a number in between. rebuild() comes after the entries are
// in, so that the table can be evaluated with them.
kelm::RCPtr<kelmcom::FunctionTable> doubling()
{
    kelm::RCPtr<kelmcom::FunctionTable> held(new kelmcom::FunctionTable);
    held->entries.push_back({i32(0), f64(0.0)});
    held->entries.push_back({i32(10), f64(20.0)});
    held->rebuild();
    return held;
}

} // namespace

TEST(UserScalar, FixedGainAndOffset)
{
    Document doc;
    UserScalar& a = doc[0];
    EXPECT_FALSE(a.isEnabled());
    // While disabled, a scalar hands the value through unchanged, type included.
    EXPECT_EQ(a.toPhysical(i32(5), nullptr), i32(5));
    EXPECT_EQ(a.toRaw(f64(7.5), nullptr), f64(7.5));

    a.setEnabled(true);
    a.setGain(i32(2));
    a.setOffset(i32(10));
    // Forward, 5 * 2 + 10 = 20; back, (20 - 10) / 2 = 5.
    EXPECT_EQ(a.toPhysical(i32(5), nullptr).toDouble(), 20.0);
    EXPECT_EQ(a.toRaw(i32(20), nullptr).toDouble(), 5.0);
    EXPECT_TRUE(a.isIncreasing(nullptr));
    a.setGain(f64(-0.5));
    // The sign of the gain sets the direction: with -0.5 a higher raw value gives a lower physical
    // one.
    EXPECT_FALSE(a.isIncreasing(nullptr));
    // (9 - 10) / -0.5 = 2.
    EXPECT_EQ(a.toRaw(f64(9.0), nullptr).toDouble(), 2.0);

    // A function table replaces gain and offset.
    a.setFunctionTable(doubling());
    // The gain of -0.5 and offset of 10 are still set and would give 7.5, so 10 can only come from
    // the table.
    EXPECT_EQ(a.toPhysical(i32(5), nullptr).toDouble(), 10.0);
    EXPECT_EQ(a.toRaw(f64(10.0), nullptr).toDouble(), 5.0);
}

TEST(UserScalar, GainFromAnOption)
{
    struct Case
    {
        bool multiplies;
        std::uint8_t option;
        int scale;
        int add;
        double gain;
    };
    // When multiplying, the gain is option * scale + add: 4 * 3 + 1 = 13. Otherwise the scale is
    // divided by the option: 100 / 4 + 1 = 26. An option of 0 divides as 1, giving 101, and a gain
    // that comes out as 0 is replaced by 1.
    for (const Case& c : {Case{false, 4, 100, 1, 26.0}, Case{false, 0, 100, 1, 101.0}, Case{true, 4, 3, 1, 13.0},
                          Case{true, 4, 0, 0, 1.0}, Case{true, 0, 5, 0, 1.0}}) {
        Document doc;
        UserScalar& a = doc[0];
        a.setEnabled(true);
        a.setGainOption(0);
        a.setGainMultiplies(c.multiplies);
        a.setGainScale(i32(c.scale));
        a.setGainAdd(i32(c.add));
        doc.calibration.bytes[0x40] = c.option;
        // The input is 1 and no offset is set, so the result is the gain itself.
        EXPECT_EQ(a.toPhysical(i32(1), nullptr).toDouble(), c.gain) << c.multiplies << int(c.option) << c.scale;
    }
    // Without a calibration the input default stands in; an option that does not exist is 1.
    Document doc;
    doc.kyn->setActiveCalibration(nullptr);
    UserScalar& a = doc[0];
    a.setEnabled(true);
    a.setGainOption(0);
    a.setGainScale(i32(3));
    a.setGainInputDefault(i32(7));
    // The default takes the place of the option's value and is still scaled: 7 * 3 = 21.
    EXPECT_EQ(a.toPhysical(i32(1), nullptr).toDouble(), 21.0);
    a.setGainOption(9);
    // The missing option counts as 1 and the input default is not used: 1 * 3 = 3.
    EXPECT_EQ(a.toPhysical(i32(1), nullptr).toDouble(), 3.0);
    // An offset from an option.
    a.setOffsetOption(0);
    a.setOffsetScale(i32(2));
    a.setOffsetInputDefault(i32(4));
    // The offset is 4 * 2 = 8, added to the gain of 3.
    EXPECT_EQ(a.toPhysical(i32(1), nullptr).toDouble(), 11.0);
}

TEST(UserScalar, CircularParentsAreRefused)
{
    Document doc;
    doc[1].setParent(0);
    doc[0].setParent(2);
    // Written with try and catch because the message is checked as well as the type.
    try {
        // Scalar 1 already has 0 as its parent, so this link would close the loop from 0 to 1 and
        // back to 0.
        doc[0].setParent(1);
        FAIL() << "no exception";
    } catch (const kelmcom::RecursiveUserScalarException& e) {
        EXPECT_STREQ(e.what(), "Cannot set a circular user scalar reference");
    }
    // A refused call must leave the former parent in place.
    EXPECT_EQ(doc[0].parentIndex(), 2);
    // A scalar cannot be its own parent either. The exception can also be caught as
    // NonFatalException.
    EXPECT_THROW(doc[2].setParent(2), kelm::NonFatalException);
    EXPECT_EQ(doc[2].parentIndex(), -1);
    // A chain that ends is accepted, and an index past the list is no parent.
    doc[2].setParent(7);
    // The index is accepted as it stands and only the lookup answers that there is no such scalar.
    EXPECT_EQ(doc[2].parent(nullptr), nullptr);
}

TEST(UserScalar, ParentsChainTheConversions)
{
    Document doc;
    for (int i = 0; i < 3; ++i) {
        doc[i].setEnabled(true);
        // The gains are 2, 3 and 4, so a skipped or repeated scalar changes the product.
        doc[i].setGain(i32(i + 2));
    }
    doc[0].setParent(1);
    doc[1].setParent(2);
    // ((5 * 2) * 3) * 4
    EXPECT_EQ(doc[0].toPhysical(i32(5), nullptr).toDouble(), 120.0);
    // The way back starts at the top of the chain: 120 / 4 / 3 / 2 = 5.
    EXPECT_EQ(doc[0].toRaw(i32(120), nullptr).toDouble(), 5.0);
    // The conversion object has to agree with the direct call for the same chain.
    EXPECT_EQ(doc[0].conversion(nullptr).evaluate(i32(5)).toDouble(), 120.0);
    // A disabled parent passes its input on, its own parents unused.
    doc[1].setEnabled(false);
    // Only the child's gain of 2 applies. Neither the 3 of the disabled parent nor the 4 above it
    // is used.
    EXPECT_EQ(doc[0].toPhysical(i32(5), nullptr).toDouble(), 10.0);
    // The top of the chain decides floating input and decimals.
    doc[2].setFloatingInput(true);
    // This walk passes through the disabled scalar in the middle, although the conversion stops
    // there.
    EXPECT_TRUE(doc[0].isFloatingPoint(nullptr));
    // -1 means that no scalar in the chain has a format.
    EXPECT_EQ(doc[0].formatDecimals(nullptr), -1);
    doc[0].setFormatText(L"#.##");
    // The number of places after the point is counted. The child's own format serves as long as
    // the top has none, and gives way once it does.
    EXPECT_EQ(doc[0].formatDecimals(nullptr), 2);
    doc[2].setFormatText(L"#.#");
    EXPECT_EQ(doc[0].formatDecimals(nullptr), 1);
}

TEST(UserScalar, SelectorPicksTheParentByItsEnumeratedText)
{
    Document doc;
    UserScalar& a = doc[0];
    a.setEnabled(true);
    a.setGain(i32(2));
    doc[1].setEnabled(true);
    doc[1].setGain(i32(10));
    doc[2].setEnabled(true);
    doc[2].setGain(i32(100));
    // The parent index is set too, to show that a selector with a match takes precedence over it.
    a.setParent(1);
    a.setParentSelector(1);
    doc.calibration.bytes[0x41] = 2;   // "c", matched without regard to case
    EXPECT_EQ(a.parent(nullptr), &doc[2]);
    // 1 * 2 * 100 = 200; scalar B with its gain of 10 plays no part.
    EXPECT_EQ(a.toPhysical(i32(1), nullptr).toDouble(), 200.0);
    doc.calibration.bytes[0x41] = 3;   // "nobody": the parent index
    EXPECT_EQ(a.parent(nullptr), &doc[1]);
    // Place 1 of the dependencies is the parent scalar and place 4 the selector option.
    EXPECT_EQ(a.getDependency(1), &doc[1]);
    EXPECT_EQ(a.getDependency(4), doc.kyn->options.at(1));
}

TEST(UserScalar, SelectorThatClosesALoopConvertsOnceAndLogsOneLine)
{
    Document doc;
    UserScalar& a = doc[0];
    a.setEnabled(true);
    a.setGain(i32(3));
    a.setParentSelector(1);
    // setParent cannot refuse this loop: it depends on a byte that may change at any time after
    // the selector is set. The walk itself therefore has to notice it.
    doc.calibration.bytes[0x41] = 0;   // "a": itself
    auto log = std::make_shared<testsupport::RecordedLog>();
    {
        // The logger is replaced only for this block, so the log holds just the lines of one
        // conversion.
        testsupport::ScopedLogger scoped(testsupport::recordingLogger(log));
        // The scalar applies its own gain once, 5 * 3, and stops on meeting itself again.
        EXPECT_EQ(a.toPhysical(i32(5), nullptr).toDouble(), 15.0);
    }
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("UserScalar: circular parent chain at 'A'"), std::string::npos) << log->lines[0];

    // A loop through two scalars, closed by the selector of the second.
    Document two;
    two[0].setEnabled(true);
    two[0].setGain(i32(2));
    two[1].setEnabled(true);
    two[1].setGain(i32(5));
    two[0].setParent(1);
    two[1].setParentSelector(1);
    two.calibration.bytes[0x41] = 0;
    // 1 * 2 * 5 = 10. The selector leads from the second scalar back to the first, which is not
    // applied again.
    EXPECT_EQ(two[0].toPhysical(i32(1), nullptr).toDouble(), 10.0);
    EXPECT_EQ(two[0].toRaw(i32(10), nullptr).toDouble(), 1.0);
    // The calls from here on walk the same chain and must also come to an end, with the answers an
    // ordinary chain without units or format would give.
    EXPECT_TRUE(two[0].isIncreasing(nullptr));
    EXPECT_FALSE(two[0].isFloatingPoint(nullptr));
    EXPECT_EQ(two[0].formatDecimals(nullptr), -1);
    EXPECT_TRUE(two[0].units(nullptr).unit.isEmpty());
    EXPECT_EQ(two[0].conversion(nullptr).evaluate(i32(1)).toDouble(), 10.0);
}

TEST(UserScalar, TextToValue)
{
    struct Case
    {
        const wchar_t* text;
        bool enabled;
        bool floating;
        double value;
    };
    // Only an enabled scalar without floating input cuts to an integer, held to 32 bits: 12.7
    // gives 12 and 99999999999 the upper limit. Leading blanks and trailing text such as "kg" are
    // skipped, and text without a number gives 0.
    for (const Case& c : {Case{L"12.7", true, false, 12.0}, Case{L"12.7", true, true, 12.7}, Case{L"12.7", false, false, 12.7},
                          Case{L"  -3.5kg", true, true, -3.5}, Case{L"abc", true, true, 0.0},
                          Case{L"99999999999", true, false, 2147483647.0}, Case{L"1e3", false, false, 1000.0}}) {
        Document doc;
        doc[0].setEnabled(c.enabled);
        doc[0].setFloatingInput(c.floating);
        EXPECT_EQ(doc[0].textToValue(c.text, nullptr).toDouble(), c.value) << c.text;
    }
    // With a parent the text is a double converted back through the chain.
    Document doc;
    doc[1].setEnabled(true);
    doc[1].setGain(i32(4));
    doc[0].setParent(1);
    // Scalar 0 is still disabled, so the parent's gain of 4 is not applied and 10 stays 10.
    EXPECT_EQ(doc[0].textToValue(L"10", nullptr).toDouble(), 10.0);
    doc[0].setEnabled(true);
    // Once enabled, 10 / 4 = 2.5. The fraction is kept although floating input is off.
    EXPECT_EQ(doc[0].textToValue(L"10", nullptr).toDouble(), 2.5);
}

TEST(UserScalar, TypedValuesAndAxesConvertThroughIt)
{
    Document doc;
    doc[1].setEnabled(true);
    doc[1].setGain(i32(2));
    auto* parameter = static_cast<kelmcom::Parameter*>(doc.kyn->parameters.append(std::make_unique<kelmcom::Parameter>()));
    parameter->setRef(kelmcom::DataRef{0x80, 1, 0});
    // The parameter's own multiplier is set to show that an enabled scalar replaces it: 5 * 2 is
    // 10, where 7 would give 35.
    parameter->multiplier = 7;
    parameter->setUserScalarRef(1);
    EXPECT_EQ(parameter->rawToPhysical(NumberValue(5, NumberValue::UInt8)).toDouble(), 10.0);
    EXPECT_EQ(parameter->valueToText(NumberValue(5, NumberValue::UInt8)), L"10");
    // The way back also restores the raw type, so the result is compared as a one-byte number and
    // not just as 5.
    EXPECT_EQ(parameter->physicalToRaw(f64(10.0)), NumberValue(5, NumberValue::UInt8));
    // A disabled scalar leaves the object's own scaling.
    doc[1].setEnabled(false);
    EXPECT_EQ(parameter->rawToPhysical(NumberValue(5, NumberValue::UInt8)).toDouble(), 35.0);

    doc[1].setEnabled(true);
    doc[1].setOffset(i32(1));
    auto* table = static_cast<kelmcom::Table*>(doc.kyn->tables.append(std::make_unique<kelmcom::Table>()));
    table->tableAxis().start = 3;
    table->tableAxis().offset = 2;
    table->tableAxis().userScalarRef = 1;
    // Start 3 and offset 2 are raw numbers and are converted after the step is applied: 3 * 2 + 1
    // = 7, and for breakpoint 2, (3 + 2 * 2) * 2 + 1 = 15.
    EXPECT_EQ(table->tableAxis().breakpointValue(0, nullptr).toDouble(), 7.0);
    EXPECT_EQ(table->tableAxis().breakpointValue(2, nullptr).toDouble(), 15.0);
}

TEST(UserScalar, SettersRenumberingAndCopies)
{
    Document doc;
    UserScalar& a = doc[0];
    const int before = doc.kyn->revision;
    a.setGain(i32(3));
    a.setOffsetMultiplies(false);
    // These two setters each raise the document's revision by one.
    EXPECT_EQ(doc.kyn->revision, before + 2);
    a.setGainOption(5);   // stores only
    EXPECT_EQ(doc.kyn->revision, before + 2);

    a.setOffsetOption(1);
    a.setParentSelector(1);
    a.setGainOption(0);
    a.setGainScale(i32(9));
    // The list gives the new index for each old one, here swapping options 0 and 1. Gain, offset
    // and selector references all have to follow.
    a.optionIndexChanged({1, 0});
    EXPECT_EQ(a.gainOption(), 1);
    EXPECT_EQ(a.offsetOption(), 0);
    EXPECT_EQ(a.parentSelector(), 0);
    a.setParent(2);
    // A new index of -1 means the scalar is gone, so a child that pointed to it is left without a
    // parent.
    a.userScalarIndexChanged({0, 1, -1});
    EXPECT_EQ(a.parentIndex(), -1);
    a.setParent(2);

    a.setDynamicUnits(kelmcom::UnitDescriptor{L"degF", L"Temperature", {}});
    a.setHidden(true);
    a.setFormatText(L"#.#");
    a.setOffsetScale(i32(4));
    // The option is taken away after its scale was set, so the copy below can be checked for
    // leaving that scale out.
    a.setOffsetOption(-1);
    auto copy = a.clone();
    auto* b = copy->asUserScalar();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name(), L"A");
    EXPECT_EQ(b->gain(), i32(3));
    EXPECT_EQ(b->gainScale(), i32(9));
    // Scales and adds are copied only with their option.
    EXPECT_EQ(b->offsetScale().type(), NumberValue::None);
    EXPECT_EQ(b->parentIndex(), 2);
    EXPECT_TRUE(b->isHidden());
    EXPECT_TRUE(b->hasFormat());
    // Dynamic units are not carried over to a copy, although hidden flag, format and parent are.
    EXPECT_TRUE(b->dynamicUnits().unit.isEmpty());
    EXPECT_EQ(b->document(), doc.kyn.get());

    EXPECT_EQ(a.kind(), kelmcom::KindUserScalar);
    EXPECT_EQ(a.rawType(), NumberValue::Double);
    EXPECT_EQ(doc.kyn->userScalarAt(2), &doc[2]);
    EXPECT_EQ(doc.kyn->findItem(kelmcom::KindUserScalar, L"b"), &doc[1]);
    EXPECT_EQ(a.getDependency(-1), nullptr);
    // There are five places, 0 to 4. As with tables, a negative index gives null and one past the
    // end throws.
    EXPECT_THROW(a.getDependency(5), std::out_of_range);
    kelm::String shown;
    doc[1].formatValue(shown, f64(1.25));
    EXPECT_EQ(shown, L"-");

    // The name is cut to 19 characters and the unit to 5. Parent, gain option and format set
    // earlier are dropped, so the old settings cannot leak into the new conversion.
    a.setLegacy(L"A name longer than nineteen", L"mbar12", 0.5, -1.0, true, false);
    EXPECT_EQ(a.name(), L"A name longer than ");
    EXPECT_EQ(a.baseUnits().unit, L"mbar1");
    EXPECT_TRUE(a.isEnabled());
    EXPECT_EQ(a.parentIndex(), -1);
    EXPECT_EQ(a.gainOption(), -1);
    EXPECT_FALSE(a.gainMultiplies());
    EXPECT_FALSE(a.hasFormat());
    // 4 * 0.5 - 1 = 1.
    EXPECT_EQ(a.toPhysical(i32(4), nullptr).toDouble(), 1.0);
}

TEST(UserScalarRecords, WhatAVersionCannotHoldIsLeftOutWithAWarning)
{
    UserScalar a;
    a.setName(L"Boost");
    a.setParentSelector(3);
    const Written at326 = written(a, V326);
    EXPECT_EQ(at326.warnings, std::vector<std::string>{"Dynamic user scalar units cannot be stored in Kyn file versions < 3.27"});
    a.setParentSelector(-1);
    // The length is the same with and without the selector, so nothing but the warning tells that
    // it was lost.
    EXPECT_EQ(written(a, V326).bytes.size(), at326.bytes.size());
    a.setParentSelector(3);
    // From 3.27 on, the selector takes four more bytes.
    EXPECT_EQ(written(a, V327).bytes.size(), at326.bytes.size() + 4);
    EXPECT_TRUE(written(a, V327).warnings.empty());

    a.setFormatText(L"#.#");
    a.setHidden(true);
    a.setIdentifier(L"BOOST_ID");
    a.setProperty(L"kind", L"x");
    // At 3.29 the format already fits, so only the three later additions are reported, in the
    // order shown.
    EXPECT_EQ(written(a, V329).warnings,
              (std::vector<std::string>{"User Scalar Hidden flag not supported in Kyn file versions < 3.33",
                                        "User Scalar Attributes not supported in Kyn file versions < 3.33",
                                        "User Scalar: 'Identifier' field not supported in KYN versions prior to 3.33"}));
    // Only the first warning is compared here. The format one comes before those for the hidden
    // flag and the fields after it, and begins with the scalar's name.
    EXPECT_EQ(written(a, V327).warnings.front(), "Boost: Format strings cannot be stored for User Scalars in Kyn file versions < 3.29");
    EXPECT_TRUE(written(a, V334).warnings.empty());
}

TEST(UserScalarRecords, LegacyRecordIs207BytesBeforeTheFunctionTable)
{
    UserScalar a;
    a.setName(L"Lambda");
    for (int version : {V312, V315})
        EXPECT_EQ(written(a, version).bytes.size(), UserScalar::LegacyRecordSize) << version;
    a.setFunctionTable(doubling());
    KynArchive tableOnly;
    doubling()->transferKyn(tableOnly);
    // The table is appended behind the fixed record, which keeps its size.
    EXPECT_EQ(written(a, V315).bytes.size(), UserScalar::LegacyRecordSize + tableOnly.finish().size());

    KynArchive v306;
    v306.setVersion(7);
    UserScalar plain;
    plain.setName(L"X");
    plain.writeV306(v306);
    EXPECT_EQ(v306.finish().size(), UserScalar::V306RecordSize);
}

TEST(UserScalarRecords, RoundTripsAndShortDataFails)
{
    UserScalar a;
    a.setName(L"Boost");
    a.setBaseUnits(kelmcom::UnitDescriptor{L"kPa", L"Pressure", {}});
    a.setEnabled(true);
    a.setFloatingInput(true);
    a.setGain(f64(0.25));
    a.setOffset(f64(-100.0));
    a.setGainOption(2);
    a.setGainScale(f64(1.5));
    a.setGainAdd(f64(2.0));
    a.setGainMultiplies(false);
    // The offset has no option while the gain does, so both arrangements pass through the records.
    a.setOffsetOption(-1);
    a.setParentSelector(4);
    a.setFormatText(L"#.##");
    a.setHidden(true);
    a.setFunctionTable(doubling());
    for (int version : {V312, V315, V322, V326, V327, V329, V330, V332, V334}) {
        const Written out = written(a, version);
        KynArchive reader(out.bytes);
        reader.setVersion(version);
        UserScalar back;
        back.serialize(reader);
        EXPECT_EQ(reader.position(), out.bytes.size()) << version;
        EXPECT_EQ(back.name(), L"Boost") << version;
        EXPECT_EQ(back.gain().toDouble(), 0.25) << version;
        EXPECT_EQ(back.offset().toDouble(), -100.0) << version;
        EXPECT_EQ(back.gainScale().toDouble(), 1.5) << version;
        EXPECT_EQ(back.gainOption(), 2) << version;
        EXPECT_FALSE(back.gainMultiplies()) << version;
        EXPECT_TRUE(back.isEnabled() && back.floatingInput()) << version;
        // The fields that a version lacks must come back as their empty values, -1, no text and
        // not hidden, and must not disturb the fields that follow.
        EXPECT_EQ(back.parentSelector(), version >= V327 ? 4 : -1) << version;
        EXPECT_EQ(back.formatText(), version >= V329 ? L"#.##" : L"") << version;
        EXPECT_EQ(back.isHidden(), version >= V334) << version;
        ASSERT_NE(back.functionTable(), nullptr) << version;
        EXPECT_EQ(back.functionTable()->entries.size(), 2u) << version;
        // Writing the object that was read gives the same bytes again, which also covers fields
        // not compared one by one above.
        EXPECT_EQ(written(back, version).bytes, out.bytes) << version;
        // One missing byte at the end has to make the read throw at all of these versions.
        const std::vector<std::uint8_t> cutShort(out.bytes.begin(), out.bytes.end() - 1);
        KynArchive shortReader(cutShort);
        shortReader.setVersion(version);
        UserScalar partial;
        EXPECT_THROW(partial.serialize(shortReader), kelm::ArchiveException) << version;
    }
}

TEST(UserScalar, UnitsConversionThroughTheDocumentsUnitSystem)
{
    struct Case
    {
        kelmcom::UnitDescriptor base;
        kelmcom::UnitDescriptor target;
        double physical;
        const wchar_t* units;
    };
    // 100 C is 100 * 1.8 + 32 = 212 F. When no conversion applies, both the number and the
    // reported unit stay with the base, so the two cannot disagree.
    for (const Case& c : {Case{{L"C", L"temperature", {}}, {L"F", L"temperature", {}}, 212.0, L"F"},
                          // The source is completed from the unit system.
                          Case{{L"C", {}, {}}, {L"F", L"temperature", {}}, 212.0, L"F"},
                          // No conversion between the two: the base units stay.
                          Case{{L"C", L"temperature", {}}, {L"km/h", L"speed", {}}, 100.0, L"C"},
                          Case{{L"C", L"temperature", {}}, {}, 100.0, L"C"}}) {
        Document doc;
        UserScalar& a = doc[0];
        a.setEnabled(true);
        a.setBaseUnits(c.base);
        a.setDynamicUnits(c.target);
        EXPECT_NEAR(a.toPhysical(i32(100), nullptr).toDouble(), c.physical, 1e-9) << c.units;
        // The physical number is fed back to show that the unit conversion is undone before gain
        // and offset are.
        EXPECT_NEAR(a.toRaw(f64(c.physical), nullptr).toDouble(), 100.0, 1e-9) << c.units;
        EXPECT_EQ(a.units(nullptr).unit, c.units);
    }
    // An override replaces the base units as the source; a child without units takes its
    // parent's.
    Document doc;
    doc[0].setEnabled(true);
    doc[0].setBaseUnits({L"F", L"temperature", {}});
    doc[0].setUnitsOverride({L"K", L"temperature", {}});
    doc[0].setDynamicUnits({L"C", L"temperature", {}});
    // The raw 300 is taken as kelvin: 300 - 273.15 = 26.85. Read as the base unit F, it would come
    // out near 148.9.
    EXPECT_NEAR(doc[0].toPhysical(i32(300), nullptr).toDouble(), 300 - 273.15, 1e-9);
    doc[1].setBaseUnits({L"km/h", L"speed", {}});
    doc[2].setParent(1);
    // The child borrows the unit through its parent link even though neither scalar is enabled.
    EXPECT_EQ(doc[2].units(nullptr).unit, L"km/h");
}

TEST(UserScalar, AGainOptionThatConvertsThroughTheScalarItselfEnds)
{
    Document doc;
    UserScalar& a = doc[0];
    a.setEnabled(true);
    a.setGainOption(0);
    a.setGainScale(i32(2));
    // This closes a loop that runs through an option instead of a parent: the scalar needs the
    // option's value, and the option converts its value through the scalar.
    doc.kyn->optionAt(0)->setUserScalarRef(0);
    doc.calibration.bytes[0x40] = 3;
    // The option's value passes through the scalar while the scalar reads it: gain 3 * 2.
    EXPECT_EQ(a.toPhysical(i32(1), nullptr).toDouble(), 6.0);
    // The reverse has to find the same gain of 6: 6 / 6 = 1.
    EXPECT_EQ(a.toRaw(i32(6), nullptr).toDouble(), 1.0);
    EXPECT_TRUE(a.isIncreasing(nullptr));
}

// Values and settings from outside files: no conversion divides an integer by zero or
// overflows, whatever the gains, options and inputs.
TEST(UserScalar, HostileNumbersConvertWithoutUndefinedArithmetic)
{
    // The limits of 64 bits are used because one multiplication, addition or change of sign at
    // that size no longer fits the type.
    constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
    const NumberValue bigInt = NumberValue::fromInt64(big);
    const NumberValue smallInt = NumberValue::fromInt64(std::numeric_limits<std::int64_t>::min());
    const NumberValue bigUnsigned(~std::uint64_t{0}, NumberValue::UInt64);
    struct Case
    {
        const char* what;
        NumberValue gain;
        NumberValue offset;
        bool withOption;
        bool multiplies;
        NumberValue scale;
        NumberValue add;
    };
    // The first four rows use fixed gains and leave scale and add empty; the others compute gain
    // and offset from the option.
    const Case cases[] = {
        {"zero gain", i32(0), i32(0), false, true, {}, {}},
        {"huge gain", bigInt, bigInt, false, true, {}, {}},
        {"lowest gain", smallInt, smallInt, false, true, {}, {}},
        {"unsigned gain", bigUnsigned, bigUnsigned, false, true, {}, {}},
        {"option times huge scale", i32(1), i32(0), true, true, bigInt, bigInt},
        {"option plus huge add", i32(1), i32(0), true, false, bigInt, bigInt},
        {"option lowest scale", i32(1), i32(0), true, false, smallInt, smallInt},
        {"option scale to zero", i32(1), i32(0), true, false, i32(0), i32(0)},
    };
    // NaN and infinity have no integer counterpart, and 1e300 is far beyond 64 bits, so these
    // inputs test the step from floating to integer numbers.
    const NumberValue inputs[] = {i32(5),   smallInt, bigInt, bigUnsigned, f64(1e300), f64(-1e300),
                                  f64(std::numeric_limits<double>::quiet_NaN()), f64(std::numeric_limits<double>::infinity())};
    for (const Case& c : cases) {
        for (const bool floating : {false, true}) {
            Document doc;
            UserScalar& a = doc[0];
            a.setEnabled(true);
            a.setFloatingInput(floating);
            a.setGain(c.gain);
            a.setOffset(c.offset);
            if (c.withOption) {
                // 255 is the highest number the one-byte option can hold. Gain and offset both
                // read it, so both computations are driven to their limits.
                doc.calibration.bytes[0x40] = 255;
                a.setGainOption(0);
                a.setOffsetOption(0);
                a.setGainMultiplies(c.multiplies);
                a.setOffsetMultiplies(c.multiplies);
                a.setGainScale(c.scale);
                a.setGainAdd(c.add);
                a.setOffsetScale(c.scale);
                a.setOffsetAdd(c.add);
            }
            for (const NumberValue& input : inputs) {
                // Names the row, the mode and the input if something fails. No results are
                // compared below: the calls only have to return, without stopping on an integer
                // division by zero.
                SCOPED_TRACE(testing::Message() << c.what << (floating ? " floating " : " integer ") << input.toDouble());
                (void)a.toPhysical(input, nullptr);
                (void)a.toRaw(input, nullptr);
                (void)a.isIncreasing(nullptr);
                (void)a.conversion(nullptr);
            }
            // The texts go past the range of a double, name values that are not finite, exceed 64
            // bits, and include one below the lowest signed number.
            for (const wchar_t* text : {L"1e400", L"-1e400", L"nan", L"-inf", L"99999999999999999999999", L"0x7fffffffffffffff",
                                        L"-9223372036854775809"})
                (void)a.textToValue(text, nullptr);
        }
    }
    // A computed gain of 0 stands for 1, so the reverse does not divide by it.
    Document doc;
    UserScalar& a = doc[0];
    a.setEnabled(true);
    a.setGainOption(0);
    a.setGainMultiplies(false);
    // Scale and add of 0 make the computed gain 0 whatever the option holds.
    a.setGainScale(i32(0));
    a.setGainAdd(i32(0));
    EXPECT_EQ(a.toRaw(i32(6), nullptr).toDouble(), 6.0);
}

// Parents set from the top down are each accepted (every walk up from a new parent is short),
// yet the chain from the bottom grows past the limit: a walk takes at most MaxChainLinks
// links, writes one line and converts with the scalars it met.
TEST(UserScalar, AChainLongerThanTheLimitStopsWithOneLine)
{
    // Forty scalars more than the limit, so a full chain cannot be walked to its top.
    constexpr int count = UserScalar::MaxChainLinks + 40;
    kelm::RefCountedGuardedPtr<Kyn> kyn{new Kyn};
    std::vector<UserScalar*> scalars;
    for (int i = 0; i < count; ++i) {
        auto scalar = std::make_unique<UserScalar>();
        scalar->setName(kelm::String(L"S") + kelm::String::number(i));
        scalar->setEnabled(true);
        // Only the first scalar doubles. The others just add 1, which turns the result into a
        // count of the parents that were applied.
        scalar->setGain(NumberValue::fromDouble(i == 0 ? 2.0 : 1.0));
        scalar->setOffset(NumberValue::fromDouble(1.0));
        scalars.push_back(static_cast<UserScalar*>(kyn->userScalars.append(std::move(scalar))));
    }
    // The last scalar stays without a parent and forms the top of the chain.
    for (int i = count - 2; i >= 0; --i) {
        // A refused link leaves this scalar without a parent, and the chain from the first one
        // then ends here. The checks below hold in that case too.
        try {
            scalars[static_cast<std::size_t>(i)]->setParent(i + 1);
        } catch (const kelmcom::RecursiveUserScalarException&) {
            // Refusing once the chain above is too long is sound as well.
        }
    }
    auto log = std::make_shared<testsupport::RecordedLog>();
    // Declared outside the block, since the physical value is needed after the logger has been put
    // back.
    NumberValue physical;
    NumberValue raw;
    {
        testsupport::ScopedLogger scoped(testsupport::recordingLogger(log));
        physical = scalars[0]->toPhysical(i32(5), nullptr);
    }
    // At most one line and not exactly one: a chain shortened by a refused link may end without
    // reaching the limit.
    EXPECT_LE(log->lines.size(), 1u);
    // 5 * 2 + 1, then one added by each parent met: at most the limit of links.
    const double links = physical.toDouble() - 11.0;
    EXPECT_GE(links, 0.0);
    EXPECT_LE(links, UserScalar::MaxChainLinks);
    // The reverse has to stop at the same scalar as the forward walk. One parent more or less
    // would change the number of ones taken off, and 5 would not come back.
    raw = scalars[0]->toRaw(physical, nullptr);
    EXPECT_DOUBLE_EQ(raw.toDouble(), 5.0);
    (void)scalars[0]->isIncreasing(nullptr);
    (void)scalars[0]->units(nullptr);
    (void)scalars[0]->formatDecimals(nullptr);
    (void)scalars[0]->conversion(nullptr);
}
