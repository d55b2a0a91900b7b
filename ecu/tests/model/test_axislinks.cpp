// Links of axes and typed values into their document: the breakpoint table and the input
// parameter an axis finds (through options whose values are codes), resolving the start and
// step options, and renumbering after the document's lists changed.
#include "model/kelmcom_axis.h"

#include "model/kelmcom_comtype.h"
#include "model/kelmcom_datastream.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"

#include "model/test_recordingcalibration.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using kelm::NumberValue;
using kelmcom::Axis;
using kelmcom::DataRef;
using kelmcom::EcuObject;
using kelmcom::Kyn;

namespace {

// A typed value with one axis, standing for a table.
class OneAxis : public kelmcom::ComType
{
public:
    OneAxis() : m_axis(std::make_unique<Axis>()) {}
    OneAxis(const OneAxis& other) : ComType(other), m_axis(std::make_unique<Axis>(*other.m_axis)) {}
    std::unique_ptr<kelmcom::MetaObject> clone() const override { return std::make_unique<OneAxis>(*this); }
    MetaObject* axis(int index) const override { return index == 0 ? m_axis.get() : nullptr; }
    void setDocument(Kyn* document) override
    {
        ComType::setDocument(document);
        m_axis->setDocument(document);
    }
    Axis& only() { return *m_axis; }

private:
    std::unique_ptr<Axis> m_axis;
};

// Parameters 0..3 of 2 bytes at 0x100, 0x102, ...; tables 0..2 of 2 bytes at 0x200, 0x202, ...;
// options 0 and 1 of 2 bytes at 0x40 and 0x42 whose values are 13-bit codes.
struct Document
{
    Document()
    {
        for (std::uint32_t i = 0; i < 4; ++i) {
            auto parameter = std::make_unique<kelmcom::Parameter>();
            parameter->setRef(DataRef{0x100 + 2 * i, 2, 0});
            parameters.push_back(static_cast<EcuObject*>(kyn->parameters.append(std::move(parameter))));
        }
        for (std::uint32_t i = 0; i < 3; ++i) {
            auto table = std::make_unique<OneAxis>();
            table->setRef(DataRef{0x200 + 2 * i, 2, 0});
            tables.push_back(static_cast<OneAxis*>(kyn->tables.append(std::move(table))));
        }
        for (std::uint32_t i = 0; i < 2; ++i) {
            auto option = std::make_unique<kelmcom::Option>();
            option->setRef(DataRef{0x40 + 2 * i, 2, 0});
            option->parameterLinked = true;
            kyn->options.append(std::move(option));
        }
        axis.setDocument(kyn.get());
    }

    // Option i holds the 13-bit code of two bytes at address (most significant byte first).
    void setOptionCode(int option, std::uint16_t address)
    {
        const std::uint16_t code = 0x2000 | address;
        const auto at = static_cast<std::uint32_t>(0x40 + 2 * option);
        calibration.bytes[at] = static_cast<std::uint8_t>(code >> 8);
        calibration.bytes[at + 1] = static_cast<std::uint8_t>(code);
    }

    kelm::RefCountedGuardedPtr<Kyn> kyn{new Kyn};
    kelmcom::testing::RecordingCalibration calibration{kyn.get()};
    std::vector<EcuObject*> parameters;
    std::vector<OneAxis*> tables;
    Axis axis;
};

} // namespace

TEST(AxisLinks, BreakpointTable)
{
    Document d;
    d.axis.breakpointIndex = 1;
    EXPECT_EQ(d.axis.breakpointTable(&d.calibration), nullptr);   // not in table mode

    for (std::uint32_t flags : {Axis::LegacyTableMode, Axis::FlagsValid | Axis::BreakpointsFromTable}) {
        d.axis.flags = flags;
        d.axis.sourceOption = -1;
        EXPECT_EQ(d.axis.breakpointTable(&d.calibration), d.tables[1]) << flags;
        d.axis.breakpointIndex = 3;
        EXPECT_EQ(d.axis.breakpointTable(&d.calibration), nullptr) << flags;
        d.axis.breakpointIndex = 1;

        // A source option's current value names the table by its reference.
        d.axis.sourceOption = 1;
        d.setOptionCode(1, 0x204);
        EXPECT_EQ(d.axis.breakpointTable(&d.calibration), d.tables[2]) << flags;
        d.setOptionCode(1, 0x206);
        EXPECT_EQ(d.axis.breakpointTable(&d.calibration), nullptr) << flags;
        d.calibration.bytes[0x42] = 0;
        d.calibration.bytes[0x43] = 0;   // the empty code
        EXPECT_EQ(d.axis.breakpointTable(&d.calibration), nullptr) << flags;
        d.axis.sourceOption = 5;   // no such option
        EXPECT_EQ(d.axis.breakpointTable(&d.calibration), nullptr) << flags;
    }
    Axis detached;
    detached.flags = Axis::LegacyTableMode;
    EXPECT_EQ(detached.breakpointTable(nullptr), nullptr);
}

TEST(AxisLinks, InputParameter)
{
    Document d;
    // The parameter at the breakpoint index.
    d.axis.breakpointIndex = 2;
    EXPECT_EQ(d.axis.inputParameter(&d.calibration), d.parameters[2]);
    d.axis.breakpointIndex = 9;
    EXPECT_EQ(d.axis.inputParameter(&d.calibration), nullptr);

    // Through the breakpoint table's axis.
    d.axis.flags = Axis::LegacyTableMode;
    d.axis.breakpointIndex = 0;
    d.tables[0]->only().breakpointIndex = 3;
    EXPECT_EQ(d.axis.inputParameter(&d.calibration), d.parameters[3]);

    // An input option wins: its value's code gives the parameter of that exact reference.
    d.axis.inputOption = 0;
    d.setOptionCode(0, 0x102);
    EXPECT_EQ(d.axis.inputParameter(&d.calibration), d.parameters[1]);
    d.setOptionCode(0, 0x103);
    EXPECT_EQ(d.axis.inputParameter(&d.calibration), nullptr);
    d.calibration.bytes[0x40] = 0;
    d.calibration.bytes[0x41] = 0;
    EXPECT_EQ(d.axis.inputParameter(&d.calibration), nullptr);

    // Tables whose axes lead back to each other end the search.
    d.axis.inputOption = -1;
    d.tables[0]->only().flags = Axis::LegacyTableMode;
    d.tables[0]->only().breakpointIndex = 1;
    d.tables[1]->only().flags = Axis::LegacyTableMode;
    d.tables[1]->only().breakpointIndex = 0;
    EXPECT_EQ(d.axis.inputParameter(&d.calibration), nullptr);
}

TEST(AxisLinks, ResolveLinksFindsTheStartAndStepOptions)
{
    Document d;
    OneAxis* table = d.tables[0];
    Axis& axis = table->only();
    axis.flags = Axis::LegacyIntegerMode;
    axis.start = 1;
    axis.offset = 0;
    table->resolveLinks();
    EXPECT_EQ(axis.startObject, d.kyn->optionAt(1));
    EXPECT_EQ(axis.stepObject, d.kyn->optionAt(0));

    axis.flags = Axis::FlagsValid | Axis::StepFromObject;
    axis.offset = 4;   // no such option
    table->resolveLinks();
    EXPECT_EQ(axis.startObject, nullptr);
    EXPECT_EQ(axis.stepObject, nullptr);

    // The data stream resolves its own axis.
    auto stream = std::make_unique<kelmcom::DataStream>();
    stream->streamAxis().flags = Axis::LegacyIntegerMode;
    stream->streamAxis().start = 0;
    stream->streamAxis().offset = 1;
    d.kyn->setDataStream(std::move(stream));
    d.kyn->dataStream()->resolveLinks();
    EXPECT_EQ(d.kyn->dataStream()->streamAxis().startObject, d.kyn->optionAt(0));
    EXPECT_EQ(d.kyn->dataStream()->streamAxis().stepObject, d.kyn->optionAt(1));
}

TEST(AxisLinks, RenumberingFollowsTheLists)
{
    Document d;
    OneAxis* table = d.tables[0];
    Axis& axis = table->only();
    axis.flags = Axis::LegacyIntegerMode;
    axis.start = 0;
    axis.offset = 1;
    axis.inputOption = 1;
    axis.sourceOption = 0;
    axis.breakpointIndex = 2;
    axis.userScalarRef = 1;
    table->setUserScalarRef(0);
    table->setDynamicNameOption(1);
    table->resolveLinks();

    // Options swapped, then option 0 removed.
    table->optionIndexChanged({1, 0});
    EXPECT_EQ(table->dynamicNameOption(), 0);
    EXPECT_EQ(axis.inputOption, 0);
    EXPECT_EQ(axis.sourceOption, 1);
    EXPECT_EQ(axis.start, 1.0);
    EXPECT_EQ(axis.offset, 0.0);
    EXPECT_EQ(axis.startObject, d.kyn->optionAt(1));
    table->optionIndexChanged({-1, 0});
    EXPECT_EQ(table->dynamicNameOption(), -1);
    EXPECT_EQ(axis.inputOption, -1);
    EXPECT_EQ(axis.sourceOption, 0);
    EXPECT_EQ(axis.start, 0.0);
    EXPECT_EQ(axis.offset, -1.0);
    EXPECT_EQ(axis.stepObject, nullptr);

    // Constants are no option indices: out of integer mode they stay.
    axis.flags = 0;
    axis.start = 1;
    table->optionIndexChanged({5, 6});
    EXPECT_EQ(axis.start, 1.0);

    // The breakpoint index follows parameters out of table mode and tables in it.
    table->parameterIndexChanged({0, 1, 3});
    EXPECT_EQ(axis.breakpointIndex, 3);
    table->tableIndexChanged({0, 1, 2, 0});
    EXPECT_EQ(axis.breakpointIndex, 3);
    axis.flags = Axis::LegacyTableMode;
    table->parameterIndexChanged({0, 1, 2, 1});
    EXPECT_EQ(axis.breakpointIndex, 3);
    table->tableIndexChanged({0, 1, 2, 0});
    EXPECT_EQ(axis.breakpointIndex, 0);

    // User scalars: the value's own reference and the axis's; an index past the old list stays.
    table->userScalarIndexChanged({1, 0});
    EXPECT_EQ(table->userScalarRef(), 1);
    EXPECT_EQ(axis.userScalarRef, 0);
    table->userScalarIndexChanged({-1});
    EXPECT_EQ(table->userScalarRef(), 1);
    EXPECT_EQ(axis.userScalarRef, -1);
}

// An object's elements are the product of its axes' counts, so its whole reference grows with
// the axis.
TEST(AxisLinks, AxisCountSizesItsObject)
{
    kelmcom::DataStream stream;
    stream.setRef(DataRef{0x100, 2, 0});
    EXPECT_EQ(stream.elementCount(nullptr), 0);
    stream.streamAxis().count = 16;
    EXPECT_EQ(stream.elementCount(nullptr), 16);
    EXPECT_EQ(stream.dataRef(nullptr).size, 32u);
    stream.streamAxis().count = 0xFFFFFFFFu;
    EXPECT_EQ(stream.streamAxis().elementCount(nullptr), std::numeric_limits<int>::max());
}

TEST(AxisLinks, NoStaleStartOrStepOptionAfterTheListIsEmptied)
{
    Document d;
    Axis& axis = d.tables[0]->only();
    axis.flags = Axis::LegacyIntegerMode;
    axis.start = 0;
    axis.offset = 1;
    d.tables[0]->resolveLinks();
    d.calibration.bytes = {{0x40, 0}, {0x41, 5}, {0x42, 0}, {0x43, 2}};   // most significant byte first
    ASSERT_EQ(axis.breakpointValue(2, &d.calibration).toDouble(), 9.0);

    d.kyn->options.clear();
    EXPECT_EQ(axis.breakpointStart(&d.calibration).type(), kelm::NumberValue::None);
    EXPECT_EQ(axis.breakpointStep(&d.calibration).type(), kelm::NumberValue::None);
    EXPECT_EQ(axis.startObject, nullptr);

    // Options appended again are found at the stored indices.
    for (std::uint32_t i = 0; i < 2; ++i) {
        auto option = std::make_unique<kelmcom::Option>();
        option->setRef(DataRef{0x40 + 2 * i, 2, 0});
        d.kyn->options.append(std::move(option));
    }
    EXPECT_EQ(axis.breakpointValue(2, &d.calibration).toDouble(), 9.0);
    EXPECT_EQ(axis.startObject, d.kyn->optionAt(0));
}
