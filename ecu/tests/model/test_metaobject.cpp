// The object root: the answers of an object that holds no value, the composite operations
// built from the virtual ones, the dependency range, and the acyclic visitor's fallback to a
// base class.
#include "model/kelmcom_metaobject.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using kelmcom::MetaObject;

namespace {

class Plain : public MetaObject
{
public:
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<Plain>(*this); }
    kelm::String name() const override { return L"plain"; }
};

// Reads 7, shows values as "v<number>" and takes texts "v<number>".
class Valued : public Plain
{
public:
    void accept(kelm::Visitor& visitor) override
    {
        if (!kelm::visitAs<Valued>(visitor, *this))
            Plain::accept(visitor);
    }
    kelm::NumberValue readRaw(kelmcom::ICalibration*, const kelmcom::ElementIndex&, std::uint8_t*) const override
    {
        return kelm::NumberValue::fromInt64(7, kelm::NumberValue::Int32);
    }
    kelm::NumberValue rawToPhysical(const kelm::NumberValue& raw) const override
    {
        return kelm::NumberValue::fromDouble(raw.toDouble() * 2);
    }
    kelm::String valueToText(const kelm::NumberValue& value) const override
    {
        return kelm::String(L"v") + kelm::String::Format(L"%g", value.toDouble());
    }
    kelm::NumberValue textToValue(const kelm::String& text, bool* ok) const override
    {
        *ok = text.StartsWith(L"v");
        return kelm::NumberValue::fromInt64(text.length(), kelm::NumberValue::Int32);
    }
    bool writeRaw(kelmcom::ICalibration*, const kelm::NumberValue& value, const kelmcom::ElementIndex&,
                  std::uint8_t) override
    {
        written = value.toDouble();
        return true;
    }
    double written = -1;
};

struct SeesMetaObjects : kelm::Visitor, kelm::VTarget<MetaObject>
{
    void visit(MetaObject& object) override { seen = object.name(); }
    kelm::String seen;
};

} // namespace

TEST(MetaObject, DefaultsOfAnObjectWithoutValue)
{
    Plain object;
    EXPECT_EQ(object.text(3), L"plain");
    EXPECT_EQ(object.displayName(nullptr), L"plain");
    EXPECT_EQ(object.childCount(), 0);
    EXPECT_EQ(object.elementCount(nullptr), 1);
    EXPECT_FALSE(object.isWritable());
    EXPECT_EQ(object.readRaw(nullptr, {}).type(), kelm::NumberValue::None);
    EXPECT_TRUE(object.valueToText(kelm::NumberValue::fromInt64(3, kelm::NumberValue::Int32)).empty());
    bool ok = true;
    EXPECT_EQ(object.textToValue(L"12", &ok).type(), kelm::NumberValue::None);
    EXPECT_FALSE(ok);
    const auto [low, high] = object.rawRange();
    EXPECT_EQ(low, kelm::NumberValue::fromInt64(0, kelm::NumberValue::Int32));
    EXPECT_EQ(high, kelm::NumberValue::fromInt64(1, kelm::NumberValue::Int32));
    EXPECT_EQ(object.physicalRange(), (std::pair<double, double>{0.0, 1.0}));
    const kelm::NumberValue five = kelm::NumberValue::fromInt64(5, kelm::NumberValue::Int16);
    EXPECT_EQ(object.rawToPhysical(five), five);
    EXPECT_EQ(object.physicalToRaw(five), five);
    EXPECT_EQ(object.stepValue(five, 2), kelm::NumberValue::fromInt64(7, kelm::NumberValue::Int16));
    EXPECT_FALSE(object.writeText(nullptr, L"1", {}));
    EXPECT_FALSE(object.dataRef(nullptr).hasAddress());
    EXPECT_EQ(object.kind(), kelmcom::KindOther);
    EXPECT_TRUE(object.rangeByConversion());
    EXPECT_EQ(object.asEcuObject(), nullptr);
}

TEST(MetaObject, CompositeOperations)
{
    Valued object;
    EXPECT_EQ(object.readPhysical(nullptr, {}).toDouble(), 14.0);
    EXPECT_EQ(object.readText(nullptr, {}), L"v7");
    EXPECT_TRUE(object.writeText(nullptr, L"v123", {}));
    EXPECT_EQ(object.written, 4.0);
    EXPECT_FALSE(object.writeText(nullptr, L"x", {}));
    EXPECT_EQ(object.written, 4.0);
}

TEST(MetaObject, DependencyRange)
{
    Plain object;
    EXPECT_EQ(object.getDependency(-1), nullptr);
    try
    {
        object.getDependency(0);
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "MetaObject::getDependency");
    }
}

TEST(MetaObject, VisitorFallsBackToTheBase)
{
    Valued object;
    SeesMetaObjects visitor;
    object.accept(visitor);
    EXPECT_EQ(visitor.seen, L"plain");

    struct SeesValued : kelm::Visitor, kelm::VTarget<Valued>, kelm::VTarget<MetaObject>
    {
        void visit(Valued&) override { ++valued; }
        void visit(MetaObject&) override { ++meta; }
        int valued = 0;
        int meta = 0;
    } both;
    object.accept(both);
    EXPECT_EQ(both.valued, 1);
    EXPECT_EQ(both.meta, 0);
}
