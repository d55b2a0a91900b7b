#include "model/kelm_propertybase2.h"

#include "base/kelm_exception.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertyaccessor.h"
#include "test_propertyhelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using kelm::RCPtr;
using kelm::String;
using kelm::Variant;
using testsupport::IntPolicy;
using testsupport::LoggingPropertyListener;
using testsupport::RealPolicy;
using testsupport::ReportCollector;
using Log = std::vector<std::string>;

namespace {

// A value the properties below read and write, with every write logged.
template <class V>
struct Store
{
    explicit Store(V initial = V{}) : value(initial) {}

    V value;
    Log log;
    std::function<void(const V&)> onSet;
};

template <class V>
using FunctionAccessor = kelm::PropertyAccessor<std::function<V()>, std::function<void(const V&)>>;

template <class V, class Policy>
class BoundProperty : public kelm::Property2<FunctionAccessor<V>, Policy>
{
public:
    BoundProperty(Store<V>& store, const Policy& policy)
        : kelm::Property2<FunctionAccessor<V>, Policy>(
              FunctionAccessor<V>([&store] { return store.value; },
                                  [&store](const V& value) {
                                      // Off the closure first: the hook may destroy the
                                      // property, and this closure with it.
                                      Store<V>& target = store;
                                      target.log.push_back("set " + std::to_string(value));
                                      if (target.onSet)
                                          target.onSet(value);
                                      target.value = value;
                                  }),
              kelm::makePropertyDescription(L"width", L"Width", L"How wide"), policy)
    {
        this->valueChangedSignal.connect([&store](V value) { store.log.push_back("signal " + std::to_string(value)); });
    }

    // Stands for a property whose value follows an inherited one.
    bool isInherited() const override { return inherited; }
    void setInherited(bool value) override
    {
        calls.push_back(value ? "setInherited(true)" : "setInherited(false)");
        inherited = value;
    }

    bool inherited = false;
    Log calls;
};

using IntProperty = BoundProperty<int, IntPolicy>;
using RealProperty = BoundProperty<double, RealPolicy>;

RCPtr<IntProperty> makeInt(Store<int>& store, IntPolicy policy = {})
{
    return RCPtr<IntProperty>(new IntProperty(store, policy));
}

// The three writers of a typed property, each asked to store 7.
struct Writer
{
    const char* name;
    std::function<void(IntProperty&, int)> write;
};
const Writer writers[] = {
    {"setIfDifferent", [](IntProperty& p, int v) { p.setIfDifferent(v); }},
    {"setValueText", [](IntProperty& p, int v) { p.setValueText(String::number(v)); }},
    {"setFromVariant", [](IntProperty& p, int v) { p.setFromVariant(Variant(static_cast<std::int32_t>(v))); }},
};

} // namespace

TEST(PropertyBase2, TextsComeFromTheSharedDescriptionAndValuesFromThePolicy)
{
    Store<int> store{5};
    auto property = makeInt(store);
    EXPECT_EQ(property->name(), String(L"width"));
    EXPECT_EQ(property->label(), String(L"Width"));
    EXPECT_EQ(property->description(), String(L"How wide"));
    EXPECT_EQ(property->propertyDescription()->flags, 0u);
    EXPECT_EQ(property->valueText(), String(L"5"));
    EXPECT_EQ(property->toVariant().toInt32(), 5);
    EXPECT_TRUE(property->isEditable());
    EXPECT_EQ(property->createEditor(nullptr, nullptr), nullptr);

    // A property made without a description reads empty texts.
    using Bare = kelm::Property2<FunctionAccessor<int>, IntPolicy>;
    Bare bare(FunctionAccessor<int>([] { return 1; }, [](const int&) {}), nullptr, IntPolicy{});
    EXPECT_EQ(bare.name(), String());
}

TEST(PropertyBase2, SettingTheCurrentValueCallsNothing)
{
    for (const Writer& writer : writers) {
        Store<int> store{7};
        auto property = makeInt(store);
        Log changes;
        LoggingPropertyListener listener(changes);
        property->addChangeListener(&listener);
        writer.write(*property, 7);
        EXPECT_TRUE(store.log.empty()) << writer.name;
        EXPECT_TRUE(changes.empty()) << writer.name;
    }
}

TEST(PropertyBase2, AChangeIsWrittenThenSignalledThenAnnounced)
{
    for (const Writer& writer : writers) {
        Store<int> store{5};
        auto property = makeInt(store);
        LoggingPropertyListener listener(store.log);
        property->addChangeListener(&listener);
        writer.write(*property, 7);
        EXPECT_EQ(store.log, (Log{"set 7", "signal 7", "changed"})) << writer.name;
    }
}

TEST(PropertyBase2, TextThePolicyCannotReadStoresNothing)
{
    Store<int> store{5};
    auto property = makeInt(store);
    property->setValueText(String());
    EXPECT_THROW(property->setValueText(L"wide"), kelm::PropertyError);
    property->setFromVariant(Variant());
    EXPECT_TRUE(store.log.empty());
    EXPECT_EQ(store.value, 5);
}

TEST(PropertyBase2, AStandardExceptionFromTheSetterIsReportedOnceAndSwallowed)
{
    struct Case
    {
        const char* name;
        std::function<void()> fail;
        const char* report;
    } cases[] = {
        {"kelm::Exception", [] { throw kelm::Exception(L"Width must be positive"); }, "Width must be positive"},
        {"std::runtime_error", [] { throw std::runtime_error("store full"); }, "store full"},
    };
    for (const Case& c : cases) {
        ReportCollector collector;
        Store<int> store{5};
        store.onSet = [&c](const int&) { c.fail(); };
        auto property = makeInt(store);
        LoggingPropertyListener listener(store.log);
        property->addChangeListener(&listener);
        EXPECT_NO_THROW(property->setIfDifferent(7)) << c.name;
        EXPECT_EQ(collector.reports, (Log{c.report})) << c.name;
        // The editors are told the value that is really stored.
        EXPECT_EQ(store.log, (Log{"set 7", "signal 5", "changed"})) << c.name;
    }
}

TEST(PropertyBase2, OtherExceptionsFromTheSetterPass)
{
    ReportCollector collector;
    Store<int> store{5};
    store.onSet = [](const int&) { throw 42; };
    auto property = makeInt(store);
    EXPECT_THROW(property->setIfDifferent(7), int);
    EXPECT_TRUE(collector.reports.empty());
    EXPECT_EQ(store.log, (Log{"set 7"}));
}

TEST(PropertyBase2, APropertyDestroyedWhileItIsSetAnnouncesNothingMore)
{
    // By the setter: nothing is announced at all.
    {
        Store<int> store{5};
        RCPtr<IntProperty> property = makeInt(store);
        store.onSet = [&property](const int&) { property.reset(); };
        IntProperty* raw = property.get();
        raw->setIfDifferent(7);
        EXPECT_EQ(store.log, (Log{"set 7"}));
    }
    // By a slot of the signal: the change listeners are not called.
    {
        Store<int> store{5};
        RCPtr<IntProperty> property = makeInt(store);
        LoggingPropertyListener listener(store.log);
        property->addChangeListener(&listener);
        property->valueChangedSignal.connect([&property](int) { property.reset(); });
        IntProperty* raw = property.get();
        raw->setIfDifferent(7);
        EXPECT_EQ(store.log, (Log{"set 7", "signal 7"}));
    }
}

TEST(PropertyBase2, ADetachedPropertyIgnoresEveryWrite)
{
    for (const Writer& writer : writers) {
        Store<int> store{5};
        auto property = makeInt(store);
        property->detach();
        EXPECT_TRUE(property->isDetached());
        writer.write(*property, 7);
        property->applyValue(8);
        property->notifyValueChanged();
        EXPECT_TRUE(store.log.empty()) << writer.name;
        EXPECT_EQ(store.value, 5) << writer.name;
    }
}

TEST(PropertyBase2, ADisplayOnlyPropertyIgnoresTextAndVariants)
{
    int value = 5;
    using Getter = std::function<int()>;
    kelm::Property2<kelm::PropertyAccessorReadOnly<Getter>, IntPolicy> property(
        kelm::PropertyAccessorReadOnly<Getter>([&value] { return value; }), nullptr, IntPolicy{});
    Log signals;
    property.valueChangedSignal.connect([&signals](int v) { signals.push_back(std::to_string(v)); });
    EXPECT_FALSE(property.isEditable());
    property.setValueText(L"7");
    property.setFromVariant(Variant(static_cast<std::int32_t>(7)));
    EXPECT_EQ(property.value(), 5);
    EXPECT_TRUE(signals.empty());
}

TEST(PropertyBase2, NaNCountsAsADifferenceAndEqualsNothing)
{
    Store<double> store{NAN};
    RCPtr<RealProperty> property(new RealProperty(store, RealPolicy{}));
    property->setIfDifferent(NAN);
    ASSERT_EQ(store.log.size(), 2u);
    EXPECT_EQ(store.log[0].substr(0, 7), "set nan");

    Store<double> other{NAN};
    RealProperty second(other, RealPolicy{});
    EXPECT_FALSE(property->hasSameValue(&second));
    store.value = 5.0;
    other.value = 5.0;
    EXPECT_TRUE(property->hasSameValue(&second));

    // Another instantiation never has the same value, whatever the texts say.
    Store<int> five{5};
    auto integer = makeInt(five);
    EXPECT_EQ(integer->valueText(), property->valueText());
    EXPECT_FALSE(property->hasSameValue(integer.get()));
    EXPECT_FALSE(property->hasSameValue(nullptr));
}

TEST(PropertyBase2, DefaultAndSaveRules)
{
    struct Case
    {
        std::int32_t saveMode;
        int value;
        bool inherited;
        bool isDefault;
        bool shouldSerialize;
    } cases[] = {
        {2, 3, false, true, false},   // the policy's default
        {2, 4, false, false, true},
        {2, 4, true, true, false},    // inherited is always default
        {1, 3, false, true, true},
        {0, 4, false, false, false},
        {7, 4, false, false, false},
    };
    for (const Case& c : cases) {
        IntPolicy policy;
        policy.defaultValue = 3;
        policy.saveMode = c.saveMode;
        Store<int> store{c.value};
        auto property = makeInt(store, policy);
        property->inherited = c.inherited;
        EXPECT_EQ(property->isDefault(), c.isDefault) << c.saveMode << " " << c.value;
        EXPECT_EQ(property->shouldSerialize(), c.shouldSerialize) << c.saveMode << " " << c.value;
    }
    // Without a default rule only an inherited value is the default.
    String text = L"a";
    using Getter = std::function<String()>;
    using Setter = std::function<void(const String&)>;
    kelm::Property2<kelm::PropertyAccessor<Getter, Setter>, testsupport::TextPolicy> plain(
        kelm::PropertyAccessor<Getter, Setter>([&text] { return text; }, [&text](const String& v) { text = v; }), nullptr,
        testsupport::TextPolicy{});
    text.clear();
    EXPECT_FALSE(plain.isDefault());
}

TEST(PropertyBase2, SavesAndLoadsTheValueAttribute)
{
    Store<int> store{120};
    auto property = makeInt(store);
    EXPECT_EQ(testsupport::savedElement(*property), "<p value=\"120\"/>\n");

    testsupport::loadElement(*property, "<p value=\"7\"/>");
    EXPECT_EQ(store.value, 7);
    EXPECT_TRUE(property->calls.empty());

    // No attribute: the empty text (which this policy ignores), then inherited.
    testsupport::loadElement(*property, "<p/>");
    EXPECT_EQ(store.value, 7);
    EXPECT_EQ(property->calls, (Log{"setInherited(true)"}));
    EXPECT_TRUE(property->isDefault());
}

TEST(PropertyBase2, HasSameValueLooksAtTheTypedBaseNotTheAccessor)
{
    struct PlainOwner
    {
        int width() const { return value; }
        void setWidth(int v) { value = v; }
        int value = 5;
    };
    using MemberAccessor = kelm::PropertyAccessorMfn<PlainOwner, int (PlainOwner::*)() const, void (PlainOwner::*)(int)>;
    using Getter = std::function<int()>;
    using ReadOnlyAccessor = kelm::PropertyAccessorReadOnly<Getter>;

    Store<int> store{5};
    auto bound = makeInt(store);
    PlainOwner owner;
    kelm::Property2<MemberAccessor, IntPolicy> member(
        MemberAccessor(&owner, &PlainOwner::width, &PlainOwner::setWidth), nullptr, IntPolicy{});
    kelm::Property2<ReadOnlyAccessor, IntPolicy> displayOnly(ReadOnlyAccessor([] { return 5; }), nullptr, IntPolicy{});

    // Another accessor over the same typed base: the values decide.
    EXPECT_TRUE(bound->hasSameValue(&member));
    EXPECT_TRUE(member.hasSameValue(bound.get()));
    owner.value = 6;
    EXPECT_FALSE(bound->hasSameValue(&member));
    // A display-only property is another instantiation, whatever its value.
    EXPECT_FALSE(bound->hasSameValue(&displayOnly));
}

TEST(PropertyBase2, AListenerThatFailsAfterAStoreIsNoFailedStore)
{
    ReportCollector collector;
    Store<int> store{5};
    auto property = makeInt(store);
    LoggingPropertyListener listener(store.log);
    listener.onChanged = [] { throw std::runtime_error("listener failed"); };
    property->addChangeListener(&listener);
    // Only the write's own failures are reported and swallowed; the listener's reach the
    // caller, after one announcement.
    EXPECT_THROW(property->setIfDifferent(7), std::runtime_error);
    EXPECT_TRUE(collector.reports.empty());
    EXPECT_EQ(store.log, (Log{"set 7", "signal 7", "changed"}));
}
