#include "model/kelm_property.h"

#include "core/kelm_rcobject.h"
#include "test_propertyhelpers.h"

#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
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
    property.setValueText(String());
    EXPECT_FALSE(property.shouldSerialize());
    EXPECT_TRUE(property.isEditable());
    EXPECT_FALSE(property.isExpanded());
    property.setExpanded(true);
    EXPECT_FALSE(property.isExpanded());
    EXPECT_FALSE(property.isCategory());
    EXPECT_FALSE(property.isValueDimmed());
    EXPECT_FALSE(property.canInherit());
    EXPECT_FALSE(property.isDetached());
    EXPECT_FALSE(property.isMultiProperty());
    EXPECT_TRUE(property.isValueUniform());
    Property* const several[] = {&property, &property};
    EXPECT_EQ(property.makeMultiProperty(several), nullptr);

    property.calls.clear();
    EXPECT_TRUE(property.resetToInherited());
    EXPECT_EQ(property.calls, (Log{"setInherited(true)"}));

    // The request form asks the two-argument form.
    property.calls.clear();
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
    EXPECT_FALSE(a.hasSameValue(nullptr));
}

TEST(Property, EnabledStateAndStateFlag)
{
    TextProperty property;
    Log log;
    LoggingPropertyListener listener(log);
    property.addChangeListener(&listener);

    EXPECT_TRUE(property.isEnabled());
    property.setEnabled(false);
    EXPECT_FALSE(property.isEnabled());
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(property.stateFlag());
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
    EXPECT_FALSE(property.updateEnabled());

    bool condition = true;
    int evaluations = 0;
    property.setEnabledCondition([&] {
        ++evaluations;
        return condition;
    });
    EXPECT_EQ(evaluations, 1);
    EXPECT_TRUE(property.isEnabled());
    EXPECT_FALSE(property.updateEnabled());

    condition = false;
    EXPECT_TRUE(property.updateEnabled());
    EXPECT_FALSE(property.isEnabled());
    EXPECT_FALSE(property.updateEnabled());
    EXPECT_TRUE(log.empty());

    // Replacing the condition evaluates the new one at once.
    property.setEnabledCondition([] { return true; });
    EXPECT_TRUE(property.isEnabled());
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
    property.addChangeListener(&leaving);
    property.addChangeListener(&staying);
    property.addChangeListener(nullptr);
    leaving.onChanged = [&] { property.removeChangeListener(&leaving); };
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
    property.notifyChanged();
    EXPECT_EQ(log, (Log{"staying", "late", "staying"}));
    log.clear();
    property.notifyChanged();
    EXPECT_EQ(log, (Log{"staying"}));
}

TEST(Property, AListenerThatThrowsReachesTheCaller)
{
    TextProperty property;
    Log log;
    LoggingPropertyListener throwing(log, "throwing");
    LoggingPropertyListener other(log, "other");
    property.addChangeListener(&throwing);
    property.addChangeListener(&other);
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
    RCPtr<Property> property(new TextProperty);
    Log log;
    LoggingPropertyListener destroying(log, "destroying");
    LoggingPropertyListener after(log, "after");
    property->addChangeListener(&destroying);
    property->addChangeListener(&after);
    destroying.onChanged = [&] { property.reset(); };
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

TEST(Property, DestroyEditorDestroysTheWindowLater)
{
    TextProperty property;
    bool destroyed = false;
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
    EXPECT_THROW(property.setEnabledCondition([&fail] {
        if (fail)
            throw std::runtime_error("condition failed");
        return false;
    }),
                 std::runtime_error);
    EXPECT_TRUE(property.isEnabled());
    fail = false;
    EXPECT_TRUE(property.updateEnabled());
    EXPECT_FALSE(property.isEnabled());
}
