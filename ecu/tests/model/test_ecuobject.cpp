// ECU objects: raw types, element addressing, byte orders (own, region, document), masked
// values, the calibration's object reads and writes with the write filter, the extended
// fields record and its warnings.
#include "model/kelmcom_ecuobject.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_kyn.h"
#include "model/test_recordingcalibration.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using kelm::NumberValue;
using kelmcom::DataRef;
using kelmcom::EcuObject;

namespace {

// An axis stand-in: only its element count matters here.
class Counter : public kelmcom::MetaObject
{
public:
    explicit Counter(int count) : m_count(count) {}
    std::unique_ptr<kelmcom::MetaObject> clone() const override { return std::make_unique<Counter>(*this); }
    int elementCount(kelmcom::ICalibration*) const override { return m_count; }

private:
    int m_count;
};

class Cells : public EcuObject
{
public:
    std::unique_ptr<kelmcom::MetaObject> clone() const override { return std::make_unique<Cells>(*this); }
    kelmcom::MetaObject* axis(int index) const override
    {
        return index < static_cast<int>(axes.size()) ? axes[static_cast<std::size_t>(index)].get() : nullptr;
    }
    std::vector<std::shared_ptr<Counter>> axes;
};

class Refuses : public kelmcom::WriteFilter
{
public:
    std::unique_ptr<kelmcom::WriteFilter> clone() const override { return std::make_unique<Refuses>(); }
    bool filter(NumberValue& value, kelmcom::MetaObject&, const std::vector<int>&) override
    {
        value = NumberValue::fromInt64(0x77, NumberValue::UInt8);
        return allow;
    }
    bool allow = false;
};

} // namespace

TEST(EcuObject, RawTypes)
{
    struct Case { std::uint32_t size; std::uint32_t flags; int want; } cases[] = {
        {1, 0, NumberValue::UInt8}, {2, EcuObject::FlagSigned, NumberValue::Int16},
        {3, 0, NumberValue::UInt24}, {4, EcuObject::FlagFloating, NumberValue::Float},
        {8, EcuObject::FlagFloating, NumberValue::Double}, {2, EcuObject::FlagFloating, NumberValue::UInt16},
        {0, 0, NumberValue::None},
    };
    for (const Case& c : cases)
    {
        Cells object;
        object.setRef(DataRef{0, c.size, 0});
        object.setFlags(c.flags);
        EXPECT_EQ(object.rawType(), c.want) << c.size << " " << c.flags;
    }
}

TEST(EcuObject, MapElementsAreRowMajor)
{
    Cells map;
    map.axes = {std::make_shared<Counter>(3), std::make_shared<Counter>(4)};
    map.setRef(DataRef{0x1000, 2, 1});
    EXPECT_EQ(map.elementCount(nullptr), 12);
    EXPECT_EQ(map.elementRef({2, 3}), (DataRef{0x1000 + (2 * 4 + 3) * 2, 2, 1}));
    EXPECT_EQ(map.elementRef({}), (DataRef{0x1000, 2, 1}));
    EXPECT_EQ(map.dataRef(nullptr), (DataRef{0x1000, 24, 1}));
    EXPECT_EQ(map.childAt(1), map.axes[1].get());
}

TEST(EcuObject, ByteOrderFallsBackToRegionThenDocument)
{
    kelmcom::Kyn kyn;
    auto region = std::make_unique<kelmcom::Region>();
    region->size = 0x100;
    region->start = DataRef{0x100, 1, 0};
    region->end = DataRef{0x1FF, 1, 0};
    region->endianMode = 1;
    kyn.regions.append(std::move(region));
    kyn.endianMode = 2;

    Cells inRegion;
    inRegion.setDocument(&kyn);
    inRegion.setRef(DataRef{0x120, 2, 0});
    EXPECT_EQ(inRegion.byteOrder(), 1);
    inRegion.setByteOrder(2);
    EXPECT_EQ(inRegion.byteOrder(), 2);
    Cells outside;
    outside.setDocument(&kyn);
    outside.setRef(DataRef{0x400, 2, 0});
    EXPECT_EQ(outside.byteOrder(), 2);
    // The same address in another extension lies outside the region.
    Cells otherExtension;
    otherExtension.setDocument(&kyn);
    otherExtension.setRef(DataRef{0x120, 2, 1});
    EXPECT_EQ(otherExtension.byteOrder(), 2);

    const std::uint8_t bytes[] = {0x12, 0x34};
    EXPECT_EQ(inRegion.rawToNumber(kelmcom::EcuRaw(bytes, 2)).payload(), 0x1234u);
    inRegion.setByteOrder(1);
    EXPECT_EQ(inRegion.rawToNumber(kelmcom::EcuRaw(bytes, 2)).payload(), 0x3412u);
}

TEST(EcuObject, MaskedValuesReadAndWrite)
{
    kelmcom::testing::RecordingCalibration calibration;
    Cells object;
    object.setRef(DataRef{0x10, 2, 0});
    object.setByteOrder(EcuObject::BigEndian);
    object.setBitMask(0x0FF0);
    object.setFlags(EcuObject::FlagSigned);
    calibration.bytes = {{0x10, 0xAF}, {0x11, 0x85}};
    // (0xAF85 & 0x0FF0) >> 4 = 0xF8, a signed 8-bit field: -8.
    EXPECT_EQ(object.readRaw(&calibration, {}).toDouble(), -8.0);

    ASSERT_TRUE(object.writeRaw(&calibration, NumberValue::fromInt64(0x21, NumberValue::Int16), {}));
    EXPECT_EQ(calibration.at(0x10, 2), (std::vector<std::uint8_t>{0xA2, 0x15}));

    const std::uint8_t nine[9] = {};
    EXPECT_THROW(object.rawToNumber(kelmcom::EcuRaw(nine, 9)), std::domain_error);
}

TEST(EcuObject, WriteFilterRefusesOrReplaces)
{
    kelmcom::testing::RecordingCalibration calibration;
    Cells object;
    object.setRef(DataRef{0x20, 1, 0});
    auto filter = std::make_unique<Refuses>();
    Refuses* rule = filter.get();
    calibration.setWriteFilter(std::move(filter));
    EXPECT_FALSE(calibration.writeObjectRaw(object, NumberValue::fromInt64(5, NumberValue::UInt8), {}, 0));
    EXPECT_EQ(calibration.writes, 0);
    EXPECT_TRUE(calibration.bytes.empty());
    rule->allow = true;
    EXPECT_TRUE(calibration.writeObjectRaw(object, NumberValue::fromInt64(5, NumberValue::UInt8), {}, 0));
    EXPECT_EQ(calibration.at(0x20, 1), std::vector<std::uint8_t>{0x77});
}

TEST(EcuObject, ActiveCalibrationIsTheDefault)
{
    kelmcom::Kyn kyn;
    kelmcom::testing::RecordingCalibration calibration(&kyn);
    calibration.bytes = {{0x30, 9}};
    Cells object;
    object.setDocument(&kyn);
    object.setRef(DataRef{0x30, 1, 0});
    EXPECT_EQ(object.readRaw(nullptr, {}).type(), NumberValue::None);
    kyn.setActiveCalibration(&calibration);
    EXPECT_EQ(object.readRaw(nullptr, {}).payload(), 9u);
    kyn.setActiveCalibration(nullptr);
}

TEST(KynItemExtendedFields, RoundTripAndWarnings)
{
    Cells item;
    item.setCategories({1, -2});
    item.setDescription(L"desc");
    item.setDynamicNameOption(3);
    item.setIdentifier(L"ID");
    item.setLongIdentifier(L"LONG");
    item.setDisplayIdentifier(L"DISP");
    item.setProperty(L"b", L"2");
    item.setProperty(L"a", L"1");

    kelmcom::KynArchive writer;
    item.serializeExtendedFields(writer);
    Cells back;
    kelmcom::KynArchive reader(writer.finish());
    back.serializeExtendedFields(reader);
    EXPECT_EQ(back.categories(), (std::vector<int>{1, -2}));
    EXPECT_EQ(back.description(), L"desc");
    EXPECT_EQ(back.dynamicNameOption(), 3);
    EXPECT_EQ(back.longIdentifier(), L"LONG");
    EXPECT_EQ(back.property(L"a"), L"1");
    EXPECT_EQ(back.properties().size(), 2u);
    EXPECT_EQ(reader.remaining(), 0u);

    struct Case { int version; std::vector<std::string> warned; } cases[] = {
        {32, {"'Identifier' field not supported in KYN versions prior to 3.32",
              "'LongIdentifier' field not supported in KYN versions prior to 3.32",
              "'DisplayIdentifier' field not supported in KYN versions prior to 3.32",
              "'Attributes' field not supported in KYN versions prior to 3.32"}},
        {22, {"'Categories' field not supported in KYN versions prior to 3.22",
              "'Description' field not supported in KYN versions prior to 3.23",
              "'DynamicName' field not supported in KYN versions prior to 3.28",
              "'Identifier' field not supported in KYN versions prior to 3.32",
              "'LongIdentifier' field not supported in KYN versions prior to 3.32",
              "'DisplayIdentifier' field not supported in KYN versions prior to 3.32",
              "'Attributes' field not supported in KYN versions prior to 3.32"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> warnings;
        kelmcom::KynArchive old;
        old.setVersion(c.version);
        old.warningSignal().connect([&warnings](const kelm::String& text) { warnings.push_back(text.toUtf8()); });
        item.serializeExtendedFields(old);
        EXPECT_EQ(warnings, c.warned) << c.version;
    }

    // Unset fields warn about nothing.
    Cells plain;
    int warned = 0;
    kelmcom::KynArchive old;
    old.setVersion(16);
    old.warningSignal().connect([&warned](const kelm::String&) { ++warned; });
    plain.serializeExtendedFields(old);
    EXPECT_EQ(warned, 0);
    EXPECT_TRUE(old.data().empty());
}

TEST(KynItem, PropertiesAndCache)
{
    struct Watched : Cells
    {
        void resetCache() override { ++resets; }
        void propertyChanged(const kelm::String& name) override { changed.push_back(name); }
        int resets = 0;
        std::vector<kelm::String> changed;
    } item;
    EXPECT_FALSE(item.hasProperty(L"x"));
    EXPECT_TRUE(item.property(L"x").empty());
    item.setProperty(L"x", L"1");
    EXPECT_TRUE(item.hasProperty(L"x"));
    EXPECT_EQ(item.changed, std::vector<kelm::String>{L"x"});

    kelmcom::Kyn kyn;
    item.setDocument(&kyn);
    kelmcom::NullCalibration calibration(&kyn);
    item.checkCache(&calibration);
    item.checkCache(&calibration);
    EXPECT_EQ(item.resets, 1);
    ++kyn.revision;
    item.checkCache(&calibration);
    EXPECT_EQ(item.resets, 2);
    item.checkCache(nullptr);   // no calibration at all
    EXPECT_EQ(item.resets, 3);
}
