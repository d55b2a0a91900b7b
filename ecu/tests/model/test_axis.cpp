// Axis: breakpoints from constants or objects, through a conversion; the refusal of fixed
// values an option supplies; the legacy and our record forms.
#include "model/kelmcom_axis.h"

#include "archive/kelmcom_kynarchive.h"

#include "base/kelm_exception.h"
#include "data/kelm_archiveexception.h"
#include "data/kelm_numbervalue.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using kelm::NumberValue;
using kelmcom::Axis;
using kelmcom::KynArchive;

namespace {

// An object whose current value is fixed; counts how often it is read.
class Fixed : public kelmcom::MetaObject
{
public:
    explicit Fixed(NumberValue value) : m_value(value) {}
    std::unique_ptr<kelmcom::MetaObject> clone() const override { return std::make_unique<Fixed>(*this); }
    NumberValue readRaw(kelmcom::ICalibration*, const kelmcom::ElementIndex&, std::uint8_t*) const override
    {
        ++reads;
        return m_value;
    }
    mutable int reads = 0;

private:
    NumberValue m_value;
};

std::vector<double> breakpoints(const Axis& axis, int count)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(axis.breakpointValue(static_cast<std::uint32_t>(i), nullptr).toDouble());
    return values;
}

std::vector<std::uint8_t> written(Axis axis, int version, void (Axis::*form)(KynArchive&))
{
    KynArchive writer;
    writer.setVersion(version);
    (axis.*form)(writer);
    return writer.finish();
}

constexpr int V312 = 13;
constexpr int V322 = 23;
constexpr int V334 = 35;

} // namespace

TEST(AxisBreakpoints, ConstantsAndConversion)
{
    Axis axis;
    axis.start = 4.0;
    axis.offset = 0.0;   // a stored 0 is a step of 1
    EXPECT_EQ(breakpoints(axis, 3), (std::vector<double>{4, 5, 6}));

    axis.start = 0.0;
    axis.offset = 5.0;
    axis.valueConversion = kelmcom::RationalFunction::linear(NumberValue::fromDouble(2), NumberValue::fromDouble(10));
    axis.conversionActive = true;
    EXPECT_EQ(breakpoints(axis, 3), (std::vector<double>{10, 20, 30}));
    axis.conversionActive = false;
    EXPECT_EQ(breakpoints(axis, 3), (std::vector<double>{0, 5, 10}));
}

TEST(AxisBreakpoints, FlagsChooseObjectsOrConstants)
{
    Fixed startObject(NumberValue::fromInt64(100, NumberValue::Int32));
    Fixed stepObject(NumberValue::fromInt64(7, NumberValue::Int32));
    struct Case
    {
        std::uint32_t flags;
        std::vector<double> want;
    } cases[] = {
        {1, {100, 107, 114}},
        {0, {2, 5, 8}},
        {2, {2, 5, 8}},
        {Axis::FlagsValid | Axis::StartFromObject, {100, 103, 106}},
        {Axis::FlagsValid | Axis::StepFromObject, {2, 9, 16}},
        {Axis::FlagsValid | 1, {2, 5, 8}},
    };
    for (const auto& c : cases) {
        Axis axis;
        axis.flags = c.flags;
        axis.start = 2.0;
        axis.offset = 3.0;
        axis.startObject = &startObject;
        axis.stepObject = &stepObject;
        EXPECT_EQ(breakpoints(axis, 3), c.want) << c.flags;
    }

    Axis axis;
    axis.flags = 1;
    axis.startObject = &startObject;
    axis.stepObject = &stepObject;
    stepObject.reads = 0;
    EXPECT_EQ(axis.breakpointValue(0, nullptr).toDouble(), 100.0);
    EXPECT_EQ(stepObject.reads, 0);
}

TEST(Axis, FixedValuesRefusedWhileAnOptionSuppliesThem)
{
    Axis axis;
    axis.flags = Axis::FlagsValid | Axis::StartFromObject;
    try {
        axis.setFixedStart(1.0);
        FAIL() << "no exception";
    } catch (const kelm::Exception& e) {
        EXPECT_STREQ(e.what(), "Cannot set fixed start on Axis that uses a start option");
    }
    axis.setFixedOffset(2.5);
    EXPECT_EQ(axis.offset, 2.5);

    axis.flags = 1;
    EXPECT_THROW(axis.setFixedOffset(1.0), kelm::Exception);
    axis.flags = 0;
    axis.setFixedStart(3.0);
    EXPECT_EQ(axis.start, 3.0);
}

TEST(AxisRecords, LegacyFormsHaveTheirWidths)
{
    Axis axis;
    axis.count = 16;
    axis.flags = 2;
    axis.start = 1.5;
    axis.offset = 0.25;
    axis.breakpointIndex = 3;
    const auto table = written(axis, V312, &Axis::serializeTableForm);
    const std::vector<std::uint8_t> want = {
        16, 0, 2, 0,             // count, flags
        0, 0, 0xC0, 0x3F,        // 1.5f
        0, 0, 0x80, 0x3E,        // 0.25f
        3, 0,                    // breakpoint index
    };
    EXPECT_EQ(table, want);
    EXPECT_EQ(written(axis, V312, &Axis::serializeMapForm).size(), 18u);
    // Ours: widths of the form, two f64, three i32; the full record adds the user scalar.
    EXPECT_EQ(written(axis, V322, &Axis::serializeTableForm).size(), 4u + 16u + 12u);
    EXPECT_EQ(written(axis, V322, &Axis::serializeMapForm).size(), 8u + 16u + 12u);
    EXPECT_EQ(written(axis, V312, &Axis::serializeKyn).size(), 8u + 16u + 16u);
    axis.flags = 1;
    EXPECT_EQ(written(axis, V334, &Axis::serializeKyn).size(), 8u + 8u + 16u);
}

TEST(AxisRecords, RoundTripInEveryForm)
{
    Axis axis;
    axis.count = 12;
    axis.flags = Axis::FlagsValid | Axis::StepFromObject;
    axis.start = -2.75;
    axis.offset = 4;
    axis.breakpointIndex = 6;
    axis.inputOption = 2;
    axis.sourceOption = -1;
    axis.userScalarRef = 5;
    for (int version : {V312, V322, V334}) {
        for (auto form : {&Axis::serializeTableForm, &Axis::serializeMapForm, &Axis::serializeKyn}) {
            KynArchive reader(written(axis, version, form));
            reader.setVersion(version);
            Axis back;
            (back.*form)(reader);
            EXPECT_EQ(reader.position(), reader.data().size()) << version;
            EXPECT_EQ(back.count, axis.count);
            EXPECT_EQ(back.flags, axis.flags);
            EXPECT_EQ(back.start, axis.start);
            EXPECT_EQ(back.offset, axis.offset);
            EXPECT_EQ(back.breakpointIndex, axis.breakpointIndex);
            if (form == &Axis::serializeKyn) {
                EXPECT_TRUE(back == axis) << version;
            }
        }
    }
}

TEST(AxisRecords, TruncatedRecordFails)
{
    Axis axis;
    auto bytes = written(axis, V322, &Axis::serializeKyn);
    bytes.pop_back();
    KynArchive reader(bytes);
    reader.setVersion(V322);
    Axis back;
    EXPECT_THROW(back.serializeKyn(reader), kelm::ArchiveReadFailException);
}

TEST(AxisRecords, LegacyBreakpointIndexOfNoneStaysNone)
{
    // A 16-bit list reference with bit 15 set means none.
    for (std::int32_t index : {-1, 0x7FFF, 0}) {
        Axis axis;
        axis.count = 4;
        axis.breakpointIndex = index;
        for (auto form : {&Axis::serializeTableForm, &Axis::serializeMapForm}) {
            KynArchive reader(written(axis, V312, form));
            reader.setVersion(V312);
            Axis back;
            (back.*form)(reader);
            EXPECT_EQ(back.breakpointIndex, index);
        }
    }
}
