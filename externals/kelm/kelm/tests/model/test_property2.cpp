#include "model/kelm_property2.h"

#include "base/kelm_miscexceptions.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_propertyaccessor.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_valuepolicies.h"
#include "test_propertyhelpers.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using kelm::ObjectExpiredException;
using kelm::Property2;
using kelm::PropertyAccessor;
using kelm::PropertyAccessorMfn;
using kelm::PropertyAccessorMfnReadOnly;
using kelm::PropertyAccessorReadOnly;
using kelm::PropertyAccessorValueReadOnly;
using kelm::RCPtr;
using kelm::String;
using testsupport::IntPolicy;
using testsupport::ReportCollector;
using testsupport::TextPolicy;

namespace {

// The getter and setter live in a base of the owner, as the gauges' shared settings do.
class GaugeBase : public kelm::GuardedObject
{
public:
    int width() const { return m_width; }
    void setWidth(int width) { m_width = width; }
    const String& title() const { return m_title; }
    void setTitle(const String& title) { m_title = title; }

private:
    int m_width = 10;
    String m_title{L"Speed"};
};

class Gauge : public GaugeBase
{
public:
    int sides() const { return 4; }
};

// An owner that is no guarded object.
struct Background
{
    int alpha() const { return m_alpha; }
    void setAlpha(int alpha) { m_alpha = alpha; }
    int m_alpha = 255;
};

template <class Owner>
auto widthProperty(Owner* owner)
{
    using Accessor = PropertyAccessorMfn<Owner, int (GaugeBase::*)() const, void (GaugeBase::*)(int)>;
    return RCPtr<Property2<Accessor, IntPolicy>>(new Property2<Accessor, IntPolicy>(
        Accessor(owner, &GaugeBase::width, &GaugeBase::setWidth), kelm::makePropertyDescription(L"width", L"Width", L""),
        IntPolicy{}));
}

} // namespace

TEST(Property2, MemberFunctionsOfABaseReachTheSameOwner)
{
    Gauge gauge;
    auto property = widthProperty(&gauge);
    EXPECT_TRUE(property->isEditable());
    EXPECT_EQ(property->value(), 10);
    property->setIfDifferent(120);
    EXPECT_EQ(gauge.width(), 120);
    property->setValueText(L"7");
    EXPECT_EQ(gauge.width(), 7);
}

TEST(Property2, AfterTheOwnerIsDestroyedNothingIsReadOrWritten)
{
    ReportCollector collector;
    auto gauge = std::make_unique<Gauge>();
    auto property = widthProperty(gauge.get());
    int signals = 0;
    property->valueChangedSignal.connect([&signals](int) { ++signals; });
    gauge.reset();

    EXPECT_TRUE(property->isDetached());
    EXPECT_EQ(testsupport::thrownMessage([&] { property->value(); }), String(L"Object Expired"));
    EXPECT_NO_THROW(property->setIfDifferent(5));
    EXPECT_NO_THROW(property->setValueText(L"5"));
    EXPECT_NO_THROW(property->applyValue(5));
    EXPECT_EQ(signals, 0);
    EXPECT_TRUE(collector.reports.empty());
    // The raw write finds no owner.
    EXPECT_THROW(property->setValue(5), ObjectExpiredException);
}

TEST(Property2, APlainOwnerPointerCountsAsGoneOnlyWhenNull)
{
    Background background;
    using Accessor = PropertyAccessorMfn<Background, int (Background::*)() const, void (Background::*)(int)>;
    Property2<Accessor, IntPolicy> property(Accessor(&background, &Background::alpha, &Background::setAlpha), nullptr,
                                            IntPolicy{});
    property.setIfDifferent(128);
    EXPECT_EQ(background.alpha(), 128);
    EXPECT_FALSE(property.isDetached());

    Property2<Accessor, IntPolicy> none(Accessor(nullptr, &Background::alpha, &Background::setAlpha), nullptr,
                                        IntPolicy{});
    EXPECT_TRUE(none.isDetached());
    EXPECT_THROW(none.value(), ObjectExpiredException);
}

TEST(Property2, ReadOnlyMemberFunction)
{
    auto gauge = std::make_unique<Gauge>();
    using Accessor = PropertyAccessorMfnReadOnly<Gauge, int (Gauge::*)() const>;
    Property2<Accessor, IntPolicy> property(Accessor(gauge.get(), &Gauge::sides), nullptr, IntPolicy{});
    EXPECT_FALSE(property.isEditable());
    EXPECT_EQ(property.value(), 4);
    EXPECT_NO_THROW(property.setValue(8));
    EXPECT_EQ(property.value(), 4);
    gauge.reset();
    EXPECT_TRUE(property.isDetached());
    EXPECT_THROW(property.value(), ObjectExpiredException);
}

TEST(Property2, AGetterThatReturnsAReferenceHandsOutTheOwnersMember)
{
    Gauge gauge;
    using Accessor =
        PropertyAccessorMfn<Gauge, const String& (GaugeBase::*)() const, void (GaugeBase::*)(const String&)>;
    Property2<Accessor, TextPolicy> property(Accessor(&gauge, &GaugeBase::title, &GaugeBase::setTitle), nullptr,
                                             TextPolicy{});
    const String& title = property.value();
    EXPECT_EQ(&title, &gauge.title());
    gauge.setTitle(L"Revs");
    EXPECT_EQ(title, String(L"Revs"));
    property.setValueText(L"Oil");
    EXPECT_EQ(gauge.title(), String(L"Oil"));
}

TEST(Property2, FunctionObjectsAreDetachedOnlyByDetach)
{
    int value = 1;
    using Getter = std::function<int()>;
    using Setter = std::function<void(const int&)>;
    Property2<PropertyAccessor<Getter, Setter>, IntPolicy> writable(
        PropertyAccessor<Getter, Setter>([&value] { return value; }, [&value](const int& v) { value = v; }), nullptr,
        IntPolicy{});
    Property2<PropertyAccessorReadOnly<Getter>, IntPolicy> readOnly(
        PropertyAccessorReadOnly<Getter>([&value] { return value; }), nullptr, IntPolicy{});

    writable.setIfDifferent(2);
    EXPECT_EQ(readOnly.value(), 2);
    readOnly.setValue(3);
    EXPECT_EQ(value, 2);

    writable.detach();
    readOnly.detach();
    EXPECT_THROW(writable.value(), ObjectExpiredException);
    EXPECT_THROW(readOnly.value(), ObjectExpiredException);
}

TEST(Property2, AHeldValueIsHandedOutByReferenceUntilDetached)
{
    auto gauge = std::make_unique<Gauge>();
    using Held = kelm::GuardedPtr<Gauge>;
    struct HeldPolicy : kelm::PropertyPolicy
    {
        String textOf(const Held& held) const { return held ? String(L"gauge") : String(); }
        kelm::Variant variantOf(const Held&) const { return kelm::Variant(); }
    };
    Property2<PropertyAccessorValueReadOnly<Held>, HeldPolicy> property(
        PropertyAccessorValueReadOnly<Held>(Held(gauge.get())), nullptr, HeldPolicy{});
    EXPECT_EQ(&property.value(), &property.value());
    EXPECT_EQ(property.valueText(), String(L"gauge"));
    // What the value points to is not watched.
    gauge.reset();
    EXPECT_FALSE(property.isDetached());
    EXPECT_EQ(property.valueText(), String());
    property.detach();
    EXPECT_THROW(property.value(), ObjectExpiredException);
}

TEST(Property2, AFullWatcherCountMakesNoProperty)
{
    Gauge gauge;
    const std::uint32_t before = kelm::GuardWordTestHook::value(gauge);
    kelm::GuardWordTestHook::setValue(gauge, kelm::guard::AliveBit | kelm::guard::WatcherMask);
    EXPECT_THROW(widthProperty(&gauge), kelm::EBadGuardedPtr);
    kelm::GuardWordTestHook::setValue(gauge, before == 0 ? kelm::guard::AliveBit : before);
}

TEST(MakePropertyMfn, HoldsOneReferenceAndOneMoreWatcherOfTheOwner)
{
    Gauge gauge;
    const auto watchers = [&gauge] { return kelm::GuardWordTestHook::value(gauge) & kelm::guard::WatcherMask; };
    const std::uint32_t before = watchers();
    auto description = kelm::makePropertyDescription(L"title", L"Title", L"");
    const RCPtr<kelm::Property> property = kelm::makePropertyMfn(
        &gauge, &GaugeBase::title, &GaugeBase::setTitle, description, kelm::StringPropertyPolicy());
    EXPECT_EQ(property->refCount(), 1);
    EXPECT_EQ(watchers(), before + 1);
    EXPECT_EQ(property->valueText(), String(L"Speed"));
    property->setValueText(L"Boost");
    EXPECT_EQ(gauge.title(), String(L"Boost"));
    EXPECT_EQ(description.use_count(), 2) << "the property shares the description";
}

TEST(MakePropertyMfn, ANullOwnerGivesAnEmptyAccessor)
{
    const RCPtr<kelm::Property> property =
        kelm::makePropertyMfn(static_cast<Gauge*>(nullptr), &GaugeBase::title, &GaugeBase::setTitle,
                              kelm::makePropertyDescription(L"title", L"Title", L""), kelm::StringPropertyPolicy());
    EXPECT_TRUE(property->isDetached());
    EXPECT_THROW(property->valueText(), ObjectExpiredException);
}

TEST(MakePropertyMfn, AFullWatcherCountThrowsBeforeAnythingIsMade)
{
    Gauge gauge;
    const std::uint32_t before = kelm::GuardWordTestHook::value(gauge);
    const std::uint32_t full = kelm::guard::AliveBit | kelm::guard::WatcherMask;
    kelm::GuardWordTestHook::setValue(gauge, full);
    auto description = kelm::makePropertyDescription(L"title", L"Title", L"");
    EXPECT_THROW(kelm::makePropertyMfn(&gauge, &GaugeBase::title, &GaugeBase::setTitle, description,
                                       kelm::StringPropertyPolicy()),
                 kelm::EBadGuardedPtr);
    EXPECT_EQ(description.use_count(), 1) << "the description was released";
    EXPECT_EQ(kelm::GuardWordTestHook::value(gauge), full);
    kelm::GuardWordTestHook::setValue(gauge, before == 0 ? kelm::guard::AliveBit : before);
}

// The property's watcher is the owner's only extra one: it goes with the property, and an
// owner gone first leaves the property detached with no guard word left behind.
TEST(MakePropertyMfn, TheWatcherGoesWithThePropertyAndAGoneOwnerDetachesIt)
{
    const std::int64_t wordsBefore = kelm::GuardWordTestHook::liveWords();
    const auto watchers = [](const Gauge& gauge) {
        return kelm::GuardWordTestHook::value(gauge) & kelm::guard::WatcherMask;
    };
    const auto make = [](Gauge* owner) {
        return kelm::makePropertyMfn(owner, &GaugeBase::title, &GaugeBase::setTitle,
                                     kelm::makePropertyDescription(L"title", L"Title", L""),
                                     kelm::StringPropertyPolicy());
    };
    {
        Gauge gauge;
        RCPtr<kelm::Property> first = make(&gauge);
        const RCPtr<kelm::Property> second = make(&gauge);
        EXPECT_EQ(watchers(gauge), 2u);
        first = nullptr;
        EXPECT_EQ(watchers(gauge), 1u);
        EXPECT_EQ(second->valueText(), String(L"Speed"));
    }

    auto gauge = std::make_unique<Gauge>();
    RCPtr<kelm::Property> property = make(gauge.get());
    const std::int64_t wordsWithProperty = kelm::GuardWordTestHook::liveWords();
    gauge.reset();
    EXPECT_TRUE(property->isDetached());
    EXPECT_THROW(property->valueText(), ObjectExpiredException);
    EXPECT_EQ(kelm::GuardWordTestHook::liveWords(), wordsWithProperty) << "the property still watches the word";
    property = nullptr;
    EXPECT_EQ(kelm::GuardWordTestHook::liveWords(), wordsBefore);
}
