/*
 * Tests the behaviour shared by properties: enabled state, change listeners, saving and loading,
 * and the destruction of editors. TextProperty records the calls made on it, and
 * LoggingPropertyListener appends its name to a log, so most tests compare a list of entries with
 * the expected order. Many of the listener tests change the list, throw or destroy the property
 * from inside notifyChanged, where the order of calls is easiest to break. The tests on real
 * numbers put a property over a Reading, save it as an element and load that element into a second
 * Reading.
 */
#include "model/kelm_property.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertyaccessor.h"
#include "model/kelm_valuepolicies.h"
#include "test_propertyhelpers.h"

#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using kelm::Property;
using kelm::RCPtr;
using kelm::String;
using testsupport::LoggingPropertyListener;
using Log = std::vector<std::string>;
using testsupport::Editor;
using testsupport::TextProperty;

TEST(Property, BaseBehaviours)
{
    TextProperty property(L"x");
    EXPECT_EQ(property.asCategory(), nullptr);
    EXPECT_TRUE(property.shouldSerialize());
    // An empty text is the case in which this property asks not to be saved.
    property.setValueText(String());
    EXPECT_FALSE(property.shouldSerialize());
    EXPECT_TRUE(property.isEditable());
    EXPECT_FALSE(property.isExpanded());
    // The call has no effect here: the property still reports that it is not expanded.
    property.setExpanded(true);
    EXPECT_FALSE(property.isExpanded());
    EXPECT_FALSE(property.isCategory());
    EXPECT_FALSE(property.isValueDimmed());
    EXPECT_FALSE(property.canInherit());
    EXPECT_FALSE(property.isDetached());
    EXPECT_FALSE(property.isMultiProperty());
    EXPECT_TRUE(property.isValueUniform());
    // Even a list of valid properties gives no group, as this property type does not offer
    // multi-editing.
    Property* const several[] = {&property, &property};
    EXPECT_EQ(property.makeMultiProperty(several), nullptr);

    property.calls.clear();
    // The reset goes through setInherited(true) and touches no value, as the single recorded call
    // shows.
    EXPECT_TRUE(property.resetToInherited());
    EXPECT_EQ(property.calls, (Log{"setInherited(true)"}));

    // The request form asks the two-argument form.
    property.calls.clear();
    // No window exists at this address. It is only passed along, so nothing on the way may
    // dereference it.
    wxWindow* const parent = reinterpret_cast<wxWindow*>(&property);
    EXPECT_EQ(property.createEditor(kelm::EditorRequest{nullptr, parent, true}), nullptr);
    EXPECT_EQ(property.calls, (Log{"createEditor parent"}));
}

TEST(Property, HasSameValueComparesTheValueTexts)
{
    TextProperty a(L"1");
    TextProperty b(L"1");
    TextProperty c(L"2");
    EXPECT_TRUE(a.hasSameValue(&b));
    EXPECT_FALSE(a.hasSameValue(&c));
    // Null is accepted and counts as a different value.
    EXPECT_FALSE(a.hasSameValue(nullptr));
}

TEST(Property, EnabledStateAndStateFlag)
{
    TextProperty property;
    Log log;
    LoggingPropertyListener listener(log);
    property.addChangeListener(&listener);

    EXPECT_TRUE(property.isEnabled());
    // Changing the enabled state sends no notification, whereas setting the state flag does.
    property.setEnabled(false);
    EXPECT_FALSE(property.isEnabled());
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(property.stateFlag());
    // The flag is true already, yet the call still notifies. Two calls therefore give two log
    // entries, though only the second changes the flag.
    property.setStateFlag(true);
    property.setStateFlag(false);
    EXPECT_FALSE(property.stateFlag());
    EXPECT_EQ(log, (Log{"changed", "changed"}));
}

TEST(Property, UpdateEnabledFollowsTheCondition)
{
    TextProperty property;
    Log log;
    LoggingPropertyListener listener(log);
    property.addChangeListener(&listener);
    // The result says whether the enabled state changed. Without a condition there is nothing to
    // evaluate, so it is false.
    EXPECT_FALSE(property.updateEnabled());

    bool condition = true;
    int evaluations = 0;
    // Installing a condition evaluates it once straight away, so the enabled state is right before
    // the first updateEnabled.
    property.setEnabledCondition([&] {
        ++evaluations;
        return condition;
    });
    EXPECT_EQ(evaluations, 1);
    EXPECT_TRUE(property.isEnabled());
    EXPECT_FALSE(property.updateEnabled());

    // The property does not notice the change by itself; it takes an updateEnabled call. The first
    // one reports the change, the second finds nothing new.
    condition = false;
    EXPECT_TRUE(property.updateEnabled());
    EXPECT_FALSE(property.isEnabled());
    EXPECT_FALSE(property.updateEnabled());
    EXPECT_TRUE(log.empty());

    // Replacing the condition evaluates the new one at once.
    property.setEnabledCondition([] { return true; });
    EXPECT_TRUE(property.isEnabled());
    // A null condition removes the installed one, and later updates report no change.
    property.setEnabledCondition(nullptr);
    EXPECT_FALSE(property.updateEnabled());
}

TEST(Property, ListenersMayChangeTheListDuringAWalk)
{
    TextProperty property;
    Log log;
    LoggingPropertyListener leaving(log, "leaving");
    LoggingPropertyListener staying(log, "staying");
    LoggingPropertyListener late(log, "late");
    property.addChangeListener(&leaving);
    // Adding a listener again has no effect, and the null added below is ignored; otherwise the
    // log would hold "leaving" twice.
    property.addChangeListener(&leaving);
    property.addChangeListener(&staying);
    property.addChangeListener(nullptr);
    leaving.onChanged = [&] { property.removeChangeListener(&leaving); };
    // A listener added during the walk is still called in that same walk. In the second walk late
    // is added once more, but being registered already it is called once.
    staying.onChanged = [&] { property.addChangeListener(&late); };

    property.notifyChanged();
    EXPECT_EQ(log, (Log{"leaving", "staying", "late"}));
    log.clear();
    property.notifyChanged();
    EXPECT_EQ(log, (Log{"staying", "late"}));

    // A nested walk calls the list again; a listener removed inside it is gone afterwards.
    log.clear();
    staying.onChanged = nullptr;
    late.onChanged = [&] {
        late.onChanged = nullptr;
        property.removeChangeListener(&late);
        property.notifyChanged();
    };
    // The outer walk calls staying and then late, which removes itself and starts an inner walk
    // that reaches only staying. When the outer walk resumes, no listener is left to call.
    property.notifyChanged();
    EXPECT_EQ(log, (Log{"staying", "late", "staying"}));
    log.clear();
    property.notifyChanged();
    EXPECT_EQ(log, (Log{"staying"}));
}

// Listeners are called once each in the order they were first added, whatever was removed
// before: random adds and removes of four listeners, the first one's among them, against the
// plain ordered list of the ones registered.
TEST(Property, ListenersAreCalledInTheOrderTheyWereAddedAfterRandomChanges)
{
    TextProperty property;
    Log log;
    const std::string names[] = {"a", "b", "c", "d"};
    std::vector<std::unique_ptr<LoggingPropertyListener>> listeners;
    for (const std::string& name : names)
        listeners.push_back(std::make_unique<LoggingPropertyListener>(log, name));
    std::vector<std::string> registered;
    // The fixed seed makes the sequence of steps the same in every run, so a failing step number
    // can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> which(0, std::size(names) - 1);
    // Adding is somewhat likelier than removing. Both are also tried on listeners already in that
    // state, which must change nothing.
    std::bernoulli_distribution adding(0.6);
    for (int step = 0; step < 400; ++step) {
        const std::size_t n = which(random);
        // Looked up before the change, so the plain list can tell a real add or removal from one
        // without effect.
        const auto at = std::find(registered.begin(), registered.end(), names[n]);
        if (adding(random)) {
            property.addChangeListener(listeners[n].get());
            if (at == registered.end())
                registered.push_back(names[n]);
        } else {
            property.removeChangeListener(listeners[n].get());
            if (at != registered.end())
                registered.erase(at);
        }
        log.clear();
        property.notifyChanged();
        // Compared after each step, so a failure names the first step at which the order went
        // wrong.
        ASSERT_EQ(log, registered) << "step " << step;
    }
}

// The first listener leaving during a walk, alone or before others, with one added in its
// place: the walk reaches the new one after the others, and the order stays so afterwards.
TEST(Property, AFirstListenerReplacedDuringAWalkGoesBehindTheOthers)
{
    struct Case
    {
        bool withSecond;
        Log firstWalk;
        Log secondWalk;
    };
    const Case cases[] = {
        {false, {"first", "added"}, {"added"}},
        {true, {"first", "second", "added"}, {"second", "added"}},
    };
    for (const Case& c : cases) {
        TextProperty property;
        Log log;
        LoggingPropertyListener first(log, "first");
        LoggingPropertyListener second(log, "second");
        LoggingPropertyListener added(log, "added");
        property.addChangeListener(&first);
        if (c.withSecond)
            property.addChangeListener(&second);
        // Limits the replacement to the first call. The listener is registered again at the end of
        // the loop, and without this flag it would then swap itself for added once more and spoil
        // the last log.
        bool replaced = false;
        first.onChanged = [&] {
            if (std::exchange(replaced, true))
                return;
            property.removeChangeListener(&first);
            property.addChangeListener(&added);
        };
        property.notifyChanged();
        EXPECT_EQ(log, c.firstWalk);
        log.clear();
        property.notifyChanged();
        EXPECT_EQ(log, c.secondWalk);
        // Once the list is empty the next listener is the first again.
        property.removeChangeListener(&second);
        property.removeChangeListener(&added);
        property.addChangeListener(&first);
        log.clear();
        property.notifyChanged();
        EXPECT_EQ(log, Log{"first"});
    }
}

TEST(Property, AListenerThatThrowsReachesTheCaller)
{
    TextProperty property;
    Log log;
    LoggingPropertyListener throwing(log, "throwing");
    LoggingPropertyListener other(log, "other");
    property.addChangeListener(&throwing);
    property.addChangeListener(&other);
    // The exception must pass through notifyChanged unchanged in type, with no handler on the way
    // swallowing it.
    throwing.onChanged = [] { throw std::runtime_error("listener failed"); };
    EXPECT_THROW(property.notifyChanged(), std::runtime_error);

    // The walk ended cleanly: a removal now takes effect at once.
    throwing.onChanged = nullptr;
    property.removeChangeListener(&throwing);
    log.clear();
    property.notifyChanged();
    EXPECT_EQ(log, (Log{"other"}));
}

TEST(Property, AListenerThatDestroysThePropertyEndsTheWalk)
{
    // This is the only reference to the property, so resetting it inside the listener destroys the
    // property while its walk is running.
    RCPtr<Property> property(new TextProperty);
    Log log;
    LoggingPropertyListener destroying(log, "destroying");
    LoggingPropertyListener after(log, "after");
    property->addChangeListener(&destroying);
    property->addChangeListener(&after);
    destroying.onChanged = [&] { property.reset(); };
    // After the first listener returns, the walk must not touch the property again, so the second
    // listener is not called.
    property->notifyChanged();
    EXPECT_EQ(log, (Log{"destroying"}));
    EXPECT_EQ(property, nullptr);
}

TEST(Property, SavingWritesTheValueAttribute)
{
    TextProperty property(L"120");
    EXPECT_EQ(testsupport::savedElement(property), "<p value=\"120\"/>\n");
}

TEST(Property, LoadingWithoutTheAttributeMarksThePropertyInherited)
{
    // A missing attribute and an empty one both set an empty text, but only the missing one also
    // marks the property inherited. The order counts too: the text is set first, then the mark.
    struct Case
    {
        const char* xml;
        Log calls;
    } cases[] = {
        {"<p/>", {"setValueText()", "setInherited(true)"}},
        {"<p value=\"7\"/>", {"setValueText(7)"}},
        {"<p value=\"\"/>", {"setValueText()"}},
    };
    for (const Case& c : cases) {
        TextProperty property(L"old");
        testsupport::loadElement(property, c.xml);
        EXPECT_EQ(property.calls, c.calls) << c.xml;
    }
}

namespace {

// An owner of one real value without side effects. It must outlive any use of a property made over
// it by realOf that is expected to reach the value.
class Reading : public kelm::GuardedObject
{
public:
    double value() const { return m_value; }
    void setValue(double value) { m_value = value; }

private:
    double m_value = 0.0;
};

RCPtr<Property> realOf(Reading& owner, const kelm::RealPropertyPolicy& policy)
{
    using Accessor = kelm::PropertyAccessorMfn<Reading, decltype(&Reading::value), decltype(&Reading::setValue)>;
    return kelm::makeRC<kelm::Property2<Accessor, kelm::RealPropertyPolicy>>(
        Accessor(&owner, &Reading::value, &Reading::setValue), kelm::makePropertyDescription(L"p", L"P", L""), policy);
}

// With decimals at -1, values such as 11.0 / 3.0 are stored unrounded in the cases below.
kelm::RealPropertyPolicy realPolicy(std::int32_t decimals, std::int32_t minDecimals = -1, bool allowEmpty = false)
{
    kelm::RealPropertyPolicy policy;
    policy.decimals = decimals;
    policy.minDecimals = minDecimals;
    policy.allowEmpty = allowEmpty;
    return policy;
}

// Treats two NaN values as equal, which == does not. Zeros of opposite sign also count as equal,
// so the caller compares the signs separately.
bool sameReal(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace

// The display text of a real keeps six significant digits or the policy's decimals; what is
// saved is the value itself, and it reads back unchanged.
TEST(Property, ARealIsSavedAsTheShortestTextThatReadsItBack)
{
    const double Nan = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    // For 2.0 / 3.0 with two decimals the write stores 0.67, and that is saved. NaN is saved as an
    // empty text, under a policy that allows empty values.
    const struct Case
    {
        kelm::RealPropertyPolicy policy;
        double value;
        const char* saved;
    } cases[] = {
        {realPolicy(-1), 11.0 / 3.0, "3.6666666666666665"},
        {realPolicy(-1), 0.1 + 0.2, "0.30000000000000004"},
        {realPolicy(-1), 1234567.0, "1234567"},
        {realPolicy(-1), 1e-300 / 3.0, "3.3333333333333334e-301"},
        {realPolicy(-1, 2), 1.5, "1.5"},
        // Rounded to its decimals on the way in; the stored value is what is saved.
        {realPolicy(2), 2.0 / 3.0, "0.67"},
        {realPolicy(-1, -1, true), Nan, ""},
        {realPolicy(-1), Inf, "inf"},
        {realPolicy(-1), -Inf, "-inf"},
    };
    for (const Case& c : cases) {
        Reading source;
        const RCPtr<Property> written = realOf(source, c.policy);
        // Writing through the property applies the policy's rounding. The loaded value is
        // therefore compared with what the source holds, not with the number in the case.
        written->setFromVariant(kelm::Variant(c.value));
        const std::string element = testsupport::savedElement(*written);
        EXPECT_EQ(element, std::string("<p value=\"") + c.saved + "\"/>\n") << c.saved;

        Reading target;
        // A start value that none of the cases uses, so a load that wrote nothing would be
        // noticed.
        target.setValue(42.0);
        const RCPtr<Property> read = realOf(target, c.policy);
        testsupport::loadElement(*read, element);
        EXPECT_TRUE(sameReal(target.value(), source.value())) << element << " read " << target.value();
        EXPECT_EQ(std::signbit(target.value()), std::signbit(source.value())) << element;
        // Saving what was just loaded must give the same element, so repeated saving and loading
        // does not drift.
        EXPECT_EQ(testsupport::savedElement(*read), element);
    }

}

// Files written before reals were saved exactly hold their display texts.
TEST(Property, SixDigitTextsOfRealsStillRead)
{
    // Such a text reads as the number it spells: "1.23457e+06" gives 1234570, and digits lost when
    // it was written are not recovered.
    const struct Case
    {
        const char* text;
        double value;
    } cases[] = {{"3.66667", 3.66667}, {"1.23457e+06", 1234570.0}, {"0.5", 0.5}};
    for (const Case& c : cases) {
        Reading owner;
        const RCPtr<Property> property = realOf(owner, realPolicy(-1));
        testsupport::loadElement(*property, std::string("<p value=\"") + c.text + "\"/>");
        EXPECT_EQ(owner.value(), c.value) << c.text;
    }
}

TEST(Property, DestroyEditorDestroysTheWindowLater)
{
    TextProperty property;
    bool destroyed = false;
    // The window is destroyed only once pending events run, so destroyed has to stay alive until
    // then. A null window is accepted and ignored.
    property.destroyEditor(nullptr, new Editor(destroyed));
    property.destroyEditor(nullptr, nullptr);
    EXPECT_FALSE(destroyed);
    testsupport::runPendingEvents();
    EXPECT_TRUE(destroyed);
}

TEST(Property, AListenerRemovedBeforeTheWalkReachesItIsNotCalled)
{
    TextProperty property;
    Log log;
    LoggingPropertyListener first(log, "first");
    LoggingPropertyListener second(log, "second");
    LoggingPropertyListener added(log, "added");
    property.addChangeListener(&first);
    property.addChangeListener(&second);
    // Removes a later one, and adds one that it removes again before the walk gets there.
    first.onChanged = [&] {
        property.removeChangeListener(&second);
        property.addChangeListener(&added);
        property.removeChangeListener(&added);
    };
    property.notifyChanged();
    EXPECT_EQ(log, (Log{"first"}));
    log.clear();
    first.onChanged = nullptr;
    property.notifyChanged();
    EXPECT_EQ(log, (Log{"first"}));
}

TEST(Property, AnEnabledConditionThatThrowsReachesTheCallerAndStaysInstalled)
{
    TextProperty property;
    bool fail = true;
    // The condition is stored although its first evaluation throws. The enabled state keeps the
    // value it had, which is true.
    EXPECT_THROW(property.setEnabledCondition([&fail] {
        if (fail)
            throw std::runtime_error("condition failed");
        return false;
    }),
                 std::runtime_error);
    EXPECT_TRUE(property.isEnabled());
    fail = false;
    // Nothing was installed again, so this evaluates the condition that threw before. It now
    // returns false, which changes the state and makes the result true.
    EXPECT_TRUE(property.updateEnabled());
    EXPECT_FALSE(property.isEnabled());
}
