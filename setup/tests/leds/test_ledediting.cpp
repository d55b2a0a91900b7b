// The LED editors' helpers: property models of several rows merged into one form, the name
// tests of LED rules and groups, and the first condition of a rule.
#include "leds/setup_ledediting.h"

#include "leds/setup_ledmodel.h"
#include "leds/test_ledfixture.h"

#include "storage_ids.h"

#include "model/kelm_multiproperty.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"
#include "model/kelm_valuepolicies.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

// A text property over a value of its own.
kelm::RCPtr<kelm::Property> textProperty(const char* name, std::shared_ptr<kelm::String> value,
                                         std::uint32_t flags = 0)
{
    auto get = [value] { return *value; };
    auto set = [value](const kelm::String& text) { *value = text; };
    auto description = kelm::makePropertyDescription(kelm::String::fromUtf8(name), kelm::String::fromUtf8(name), {});
    description->flags = flags;
    return kelm::makeRC<kelm::TProperty<decltype(get), decltype(set), kelm::StringPropertyPolicy>>(
        kelm::PropertyAccessor<decltype(get), decltype(set)>(get, set), description, kelm::StringPropertyPolicy());
}

kelm::RCPtr<kelm::Property> numberProperty(const char* name)
{
    auto get = [] { return std::int32_t{1}; };
    auto set = [](const std::int32_t&) {};
    return kelm::makeRC<kelm::TProperty<decltype(get), decltype(set), kelm::SignedIntPolicy<std::int32_t>>>(
        kelm::PropertyAccessor<decltype(get), decltype(set)>(get, set),
        kelm::makePropertyDescription(kelm::String::fromUtf8(name), kelm::String::fromUtf8(name), {}),
        kelm::SignedIntPolicy<std::int32_t>());
}

// The merged tree as "name" lines, a category's children indented, multi-properties marked.
std::vector<std::string> outline(const kelm::PropertyModel& model)
{
    std::vector<std::string> lines;
    const std::function<void(const kelm::PropertyNode&, const std::string&)> walk =
        [&](const kelm::PropertyNode& node, const std::string& indent) {
            for (const kelm::RCPtr<kelm::PropertyNode>& child : node.children) {
                const kelm::Property& property = *child->property;
                lines.push_back(indent + property.name().toUtf8() + (property.isMultiProperty() ? " *" : ""));
                walk(*child, indent + "  ");
            }
        };
    walk(model.root(), "");
    return lines;
}

TEST(PropertyMerger, LikeNamedPropertiesBecomeOneForAllInFirstSeenOrder)
{
    auto a = std::make_shared<kelm::String>(L"a");
    auto b = std::make_shared<kelm::String>(L"b");
    kelm::PropertyModel first;
    kelm::PropertyCategory* led = first.category(L"led_properties", L"LED Properties");
    first.addProperty(textProperty("channel", a), led);
    first.addProperty(textProperty("colour", a), led);
    kelm::PropertyModel second;
    // Another order, a category of its own and a property outside any category.
    kelm::PropertyCategory* extra = second.category(L"extra", L"Extra");
    second.addProperty(textProperty("flag", b), extra);
    kelm::PropertyCategory* led2 = second.category(L"led_properties", L"LED Properties");
    second.addProperty(textProperty("colour", b), led2);
    second.addProperty(textProperty("channel", b), led2);
    second.addProperty(textProperty("loose", b));

    PropertyMerger merger;
    merger.add(first);
    merger.add(second);
    kelm::PropertyModel merged;
    merger.fill(merged);
    EXPECT_THAT(outline(merged), ElementsAre("loose", "led_properties", "  channel *", "  colour *", "extra", "  flag"));
    const kelm::PropertyNode& category = *merged.root().children[1];
    EXPECT_EQ(category.property->label().toUtf8(), "LED Properties");

    // A multi-property reads as its first member and writes every member.
    kelm::Property* channel = merged.findProperty(L"channel");
    EXPECT_EQ(channel->valueText().toUtf8(), "a");
    EXPECT_FALSE(channel->isValueUniform());
    channel->setValueText(L"both");
    EXPECT_EQ(a->toUtf8(), "both");
    EXPECT_EQ(b->toUtf8(), "both");
    // A property only one row has is that row's own.
    EXPECT_EQ(merged.findProperty(L"flag"), second.findProperty(L"flag"));
    EXPECT_EQ(merged.findProperty(L"loose"), second.findProperty(L"loose"));
}

TEST(PropertyMerger, PropertiesThatCannotBeEditedTogetherAreLeftOut)
{
    auto value = std::make_shared<kelm::String>(L"x");
    kelm::PropertyModel first;
    first.addProperty(textProperty("private", value, kelm::PropertyDescription::NoMultiEdit));
    first.addProperty(textProperty("mixed", value));
    first.addProperty(textProperty("shared", value));
    kelm::PropertyModel second;
    second.addProperty(textProperty("private", value, kelm::PropertyDescription::NoMultiEdit));
    second.addProperty(numberProperty("mixed"));
    second.addProperty(textProperty("shared", value));

    PropertyMerger merger;
    merger.add(first);
    merger.add(second);
    kelm::PropertyModel merged;
    merger.fill(merged);
    EXPECT_THAT(outline(merged), ElementsAre("shared *"));

    // Nothing added: nothing to fill.
    kelm::PropertyModel none;
    PropertyMerger().fill(none);
    EXPECT_TRUE(none.root().children.empty());
}

class LedEditingTest : public LedFixture
{
protected:
    LedEditingTest() : LedFixture(ledtest::Qmb255Gt)
    {
        edit([&] {
            m_all = setupItem().childAt(TID_LED_GROUP, 0);
            m_pits = setupItem().insertChild(TID_LED_GROUP, -1);
            m_pits->setString(VID_NAME, L"Pits");
            m_shift = m_all->insertChild(TID_LED_RULE, -1);
            m_shift->setString(VID_NAME, L"Shift");
            m_pit = m_pits->insertChild(TID_LED_RULE, -1);
            m_pit->setString(VID_NAME, L"Pit Limiter");
        });
    }

    kelm::RCPtr<SetupItem> m_all;
    kelm::RCPtr<SetupItem> m_pits;
    kelm::RCPtr<SetupItem> m_shift;
    kelm::RCPtr<SetupItem> m_pit;
};

TEST_F(LedEditingTest, MergingTwoLedRowsGivesOneCategoryOfMultiProperties)
{
    LEDModel model(setupPtr());
    PropertyMerger merger;
    merger.add(*model.propertiesFor(3));
    merger.add(*model.propertiesFor(4));
    kelm::PropertyModel merged;
    merger.fill(merged);
    EXPECT_THAT(outline(merged), ElementsAre("led_properties", "  led *", "  channel *", "  flash_channel *", "  colour *"));

    // One write colours both LEDs.
    m_history.clearUndo();
    merged.findProperty(L"colour")->setValueText(L"Blue");
    EXPECT_EQ(model.colour(model.rowAt(3)), 3);
    EXPECT_EQ(model.colour(model.rowAt(4)), 3);
}

TEST_F(LedEditingTest, RuleNamesAreUniqueAcrossAllGroups)
{
    struct Case
    {
        const wchar_t* name;
        const SetupItem* except;
        bool free;
    };
    const Case cases[] = {
        {L"Shift", nullptr, false},
        {L"Pit Limiter", nullptr, false},
        {L"Pit Limiter", m_pit.get(), true},
        {L"Pit Limiter", m_shift.get(), false},
        {L"shift", nullptr, true},
        {L"Shift ", nullptr, true},
        {L"Pits", nullptr, true},   // a group's name is no rule's
        {L"", nullptr, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isRuleNameFree(model(), c.name, c.except), c.free) << kelm::String(c.name).toUtf8();
    // What the store would keep of a name with a NUL in it.
    EXPECT_FALSE(isRuleNameFree(model(), kelm::String(L"Shift\0more", 10), nullptr));
}

TEST_F(LedEditingTest, GroupNamesAreUniqueAmongTheGroups)
{
    struct Case
    {
        const wchar_t* name;
        const SetupItem* except;
        bool free;
    };
    const Case cases[] = {
        {L"Pits", nullptr, false},
        {L"All Screens", nullptr, false},
        {L"Pits", m_pits.get(), true},
        {L"Pits", m_all.get(), false},
        {L"pits", nullptr, true},
        {L"Shift", nullptr, true},   // a rule's name is no group's
    };
    for (const Case& c : cases)
        EXPECT_EQ(isGroupNameFree(model(), c.name, c.except), c.free) << kelm::String(c.name).toUtf8();
}

TEST_F(LedEditingTest, TheFirstConditionIsNotEqualToZeroAfterTheRulesOthers)
{
    const kelm::RCPtr<SetupItem> before = edit([&] { return addFirstCondition(*m_shift); });
    const kelm::RCPtr<SetupItem> added = edit([&] { return addFirstCondition(*m_shift); });
    ASSERT_TRUE(added);
    ASSERT_EQ(m_shift->childCount(TID_CONDITION), 2);
    EXPECT_EQ(m_shift->childAt(TID_CONDITION, 0).get(), before.get());
    EXPECT_EQ(m_shift->childAt(TID_CONDITION, 1).get(), added.get());
    EXPECT_EQ(added->storedValueTP<std::uint8_t>(VID_COMPARATOR), 4);
    EXPECT_EQ(added->storedValueTP<double>(VID_DOUBLE), 0.0);
    std::vector<std::uint16_t> values;
    added->valueIds(values);
    EXPECT_THAT(values, UnorderedElementsAre(VID_COMPARATOR, VID_DOUBLE));

    edit([&] { m_pit->removeFromParent(); });
    EXPECT_FALSE(edit([&] { return addFirstCondition(*m_pit); }));
}

} // namespace
