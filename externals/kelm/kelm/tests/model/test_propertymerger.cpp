// The property merger over small models of string and real properties: categories and keys
// in the order of first appearance, a lone key as itself, a repeated key as one
// multi-selection property that writes every member, and the keys left out when no
// multi-selection property can be made.
#include "model/kelm_propertymerger.h"

#include "model/kelm_propertycategory.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_propertymodel.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertyaccessor.h"
#include "model/kelm_valuepolicies.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

using kelm::Property;
using kelm::PropertyMerger;
using kelm::PropertyModel;
using kelm::RCPtr;
using kelm::String;

namespace {

// Values that live as long as the test, so that every accessor may refer to them.
struct Store
{
    // A deque keeps its elements in place when it grows at the end. The accessors below hold
    // references to the elements, which a vector would invalidate on reallocation.
    std::deque<String> texts;
    std::deque<double> numbers;

    RCPtr<Property> text(const wchar_t* key, const wchar_t* value, std::uint32_t flags = 0)
    {
        // The property reads and writes this element through the two lambdas, so a test can look
        // into the store to see what a property wrote. The store has to outlive the property.
        String& held = texts.emplace_back(value);
        auto get = [&held] { return held; };
        auto set = [&held](const String& text) { held = text; };
        using Accessor = kelm::PropertyAccessor<decltype(get), decltype(set)>;
        auto description = kelm::makePropertyDescription(key, key, L"");
        // The flags go in before the description is moved into the property; after that the local
        // pointer is empty.
        description->flags = flags;
        return RCPtr<Property>(kelm::makeRC<kelm::Property2<Accessor, kelm::StringPropertyPolicy>>(
            Accessor(get, set), std::move(description), kelm::StringPropertyPolicy()));
    }

    RCPtr<Property> number(const wchar_t* key, double value)
    {
        // Elements are numbered in the order of the calls: the first property made here writes
        // numbers[0], the second numbers[1].
        double& held = numbers.emplace_back(value);
        auto get = [&held] { return held; };
        auto set = [&held](double number) { held = number; };
        using Accessor = kelm::PropertyAccessor<decltype(get), decltype(set)>;
        return RCPtr<Property>(kelm::makeRC<kelm::Property2<Accessor, kelm::RealPropertyPolicy>>(
            Accessor(get, set), kelm::makePropertyDescription(key, key, L""), kelm::RealPropertyPolicy()));
    }
};

struct Entry
{
    const wchar_t* category;   // null: the top level
    RCPtr<Property> property;
};

std::unique_ptr<PropertyModel> modelOf(const std::vector<Entry>& entries)
{
    auto model = std::make_unique<PropertyModel>();
    // Entries that name the same category share one node, since the category is looked up by its
    // key before it is made. A null category passes a null parent.
    for (const Entry& entry : entries)
        model->addProperty(entry.property,
                           entry.category != nullptr ? model->category(entry.category, entry.category) : nullptr);
    return model;
}

// "category/key" per written row, "*" marking a multi-selection property, top level bare.
std::vector<std::string> layout(const PropertyModel& model)
{
    std::vector<std::string> rows;
    for (const RCPtr<kelm::PropertyNode>& node : model.root().children) {
        // Only the direct children of a category are listed. Anything nested deeper, or hanging
        // under a top-level property that is no category, gives no row.
        if (node->property->isCategory()) {
            for (const RCPtr<kelm::PropertyNode>& child : node->children)
                rows.push_back(node->property->name().toUtf8() + "/" + child->property->name().toUtf8() +
                               (child->property->isMultiProperty() ? "*" : ""));
        } else {
            rows.push_back(node->property->name().toUtf8() + (node->property->isMultiProperty() ? "*" : ""));
        }
    }
    return rows;
}

} // namespace

TEST(PropertyMerger, CategoriesAndKeysKeepTheOrderOfFirstAppearance)
{
    Store store;
    const auto first = modelOf({{L"signal", store.text(L"name", L"a")},
                                {L"signal", store.number(L"start", 1)},
                                {L"extra", store.text(L"note", L"x")}});
    const auto second = modelOf({{L"other", store.text(L"tag", L"t")},
                                 {L"signal", store.number(L"length", 8)},
                                 {L"signal", store.text(L"name", L"b")},
                                 {nullptr, store.text(L"loose", L"l")}});
    PropertyMerger merger;
    merger.add(*first);
    merger.add(*second);
    PropertyModel target;
    merger.write(target);
    // The second model adds length to signal, the first group, so it comes before extra/note
    // although it was added later. Only name occurs in both models and gets the star.
    EXPECT_EQ(layout(target), (std::vector<std::string>{"signal/name*", "signal/start", "signal/length", "extra/note",
                                                         "other/tag", "loose"}));
    // The four groups are signal, extra, other and the top level that holds loose. The first key
    // of signal is name, found once in each model.
    ASSERT_EQ(merger.groups().size(), 4u);
    EXPECT_EQ(merger.groups()[0].keys[0].occurrences.size(), 2u);
}

TEST(PropertyMerger, ARepeatedKeyBecomesOneRowThatWritesEveryMember)
{
    Store store;
    const auto first = modelOf({{L"signal", store.number(L"start", 3)}});
    const auto second = modelOf({{L"signal", store.number(L"start", 9)}});
    PropertyMerger merger;
    merger.add(*first);
    merger.add(*second);
    PropertyModel target;
    merger.write(target);
    Property* const start = target.findProperty(L"start");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->isMultiProperty());
    // The members hold 3 and 9, so there is no common value until the text 70 is written to both.
    EXPECT_FALSE(start->isValueUniform());
    start->setValueText(L"70");
    EXPECT_EQ(store.numbers[0], 70.0);
    EXPECT_EQ(store.numbers[1], 70.0);
}

TEST(PropertyMerger, AKeyWithoutAMultiSelectionPropertyIsLeftOut)
{
    Store store;
    // The first case pairs a text with a number under one key. The second pairs two texts, so
    // there the flag alone stands in the way of merging. The store is declared first and so
    // outlives the properties kept in this table.
    const struct
    {
        const char* what;
        RCPtr<Property> a, b;
    } cases[] = {
        {"different types", store.text(L"k", L"x"), store.number(L"k", 1)},
        {"no multi-edit", store.text(L"k", L"x", kelm::PropertyDescription::NoMultiEdit),
         store.text(L"k", L"y", kelm::PropertyDescription::NoMultiEdit)},
    };
    for (const auto& c : cases) {
        // The extra key kept shows that only k is dropped: its category is still written with what
        // remains.
        const auto first = modelOf({{L"c", c.a}, {L"c", store.text(L"kept", L"1")}});
        const auto second = modelOf({{L"c", c.b}});
        PropertyMerger merger;
        merger.add(*first);
        merger.add(*second);
        PropertyModel target;
        merger.write(target);
        EXPECT_EQ(layout(target), (std::vector<std::string>{"c/kept"})) << c.what;
    }

    // Nothing added writes nothing.
    PropertyModel target;
    PropertyMerger().write(target);
    EXPECT_EQ(target.rowCount(), 0);
}
