/*
 * Checks the property that makeMultiProperty builds over several properties, so that one edit
 * reaches the owners behind them. Most tests use Dial, an owner with one real value that counts
 * its writes and, when given a document, records a command for each change. levelOf wraps a Dial
 * in a property, and multiOf asks the first property of a list to build the group. From there the
 * tests follow a value from the group through its members to the owners, and see which owners were
 * written, whether the members agree and what the undo history holds.
 */
#include "model/kelm_multiproperty.h"

#include "core/kelm_guardedobject.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_properties.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertyaccessor.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"
#include "test_undohelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using kelm::Property;
using kelm::RCPtr;
using kelm::RealPropertyPolicy;
using kelm::String;
using kelm::UndoPropertyPolicy;
using testsupport::HistoryTarget;

namespace {

// An owner of one real value; with a document every change is recorded into it.
class Dial : public kelm::GuardedObject
{
public:
    // The commands log into log, which outlives them.
    explicit Dial(double level, HistoryTarget* document = nullptr, testsupport::RunLog* log = nullptr)
        : m_level(level), m_document(document), m_log(log)
    {
    }

    double level() const { return m_level; }
    // The command is recorded before the value is stored, and it only logs its text. A Dial with a
    // document also needs a log, because the log is dereferenced without a test.
    void setLevel(double level)
    {
        ++writes;
        if (m_document != nullptr) {
            // The cast drops the fraction, so 5.0 is logged as "level 5".
            auto command = testsupport::logged("level " + std::to_string(static_cast<int>(level)), *m_log);
            m_document->record(std::move(command));
        }
        m_level = level;
    }

    // Counts calls of setLevel, also those that pass the value already held, so a needless write
    // can be noticed.
    int writes = 0;

private:
    double m_level;
    HistoryTarget* m_document;
    testsupport::RunLog* m_log;
};

std::shared_ptr<kelm::PropertyDescription> levelDescription()
{
    return kelm::makePropertyDescription(L"level", L"Level", L"");
}

// The default description is made anew for each call, so properties from separate calls do not
// share one unless the caller passes it in.
RCPtr<Property> levelOf(Dial& dial, std::shared_ptr<kelm::PropertyDescription> description = levelDescription())
{
    using Accessor = kelm::PropertyAccessorMfn<Dial, decltype(&Dial::level), decltype(&Dial::setLevel)>;
    RealPropertyPolicy policy;
    policy.decimals = 2;
    return kelm::makeRC<kelm::Property2<Accessor, RealPropertyPolicy>>(Accessor(&dial, &Dial::level, &Dial::setLevel),
                                                                       std::move(description), policy);
}

// The list must not be empty, as its first property builds the group. The result is null when the
// members cannot be edited together.
RCPtr<Property> multiOf(const std::vector<Property*>& properties)
{
    return properties.front()->makeMultiProperty(properties);
}

} // namespace

TEST(MultiProperty, ReadsTheFirstMemberAndWritesEveryMemberThatDiffers)
{
    // The members hold 1.5 and 2.0: the group shows the text of the first and reports that the
    // values are not uniform.
    Dial a(1.5);
    Dial b(2.0);
    const RCPtr<Property> pa = levelOf(a);
    const RCPtr<Property> pb = levelOf(b);
    const RCPtr<Property> multi = multiOf({pa.get(), pb.get()});
    ASSERT_TRUE(multi);
    EXPECT_TRUE(multi->isMultiProperty());
    EXPECT_EQ(multi->valueText(), L"1.5");
    EXPECT_FALSE(multi->isValueUniform());
    EXPECT_EQ(multi->label(), L"Level");

    // Members 2.0 and 1.5: choosing 2.0 must still reach the second member.
    for (const bool fromText : {true, false}) {
        // Both ways of writing, by text and by variant, have to follow the same rule.
        SCOPED_TRACE(fromText);
        Dial c(2.0);
        Dial d(1.5);
        const RCPtr<Property> pc = levelOf(c);
        const RCPtr<Property> pd = levelOf(d);
        const RCPtr<Property> group = multiOf({pc.get(), pd.get()});
        if (fromText)
            group->setValueText(L"2");
        else
            group->setFromVariant(kelm::Variant(2.0));
        // Only the second member differs from 2.0. It is written once, while the first keeps its
        // write count of 0.
        EXPECT_EQ(d.level(), 2.0);
        EXPECT_EQ(c.writes, 0);
        EXPECT_TRUE(group->isValueUniform());
        // Uniform now: the same value again writes nothing.
        group->setValueText(L"2");
        EXPECT_EQ(d.writes, 1);
    }
}

TEST(MultiProperty, NaNNeverAgreesAndGoneOwnersAreSkipped)
{
    // NaN compares unequal to itself, so two members holding it do not agree. A group of one has
    // no other member to differ from and stays uniform.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Dial a(nan);
    Dial b(nan);
    const RCPtr<Property> pa = levelOf(a);
    const RCPtr<Property> pb = levelOf(b);
    EXPECT_FALSE(multiOf({pa.get(), pb.get()})->isValueUniform());
    EXPECT_TRUE(multiOf({pa.get()})->isValueUniform());

    Dial first(1.0);
    auto gone = std::make_unique<Dial>(1.0);
    Dial third(1.0);
    const RCPtr<Property> p1 = levelOf(first);
    const RCPtr<Property> p2 = levelOf(*gone);
    const RCPtr<Property> p3 = levelOf(third);
    const RCPtr<Property> multi = multiOf({p1.get(), p2.get(), p3.get()});
    // The property p2 outlives its Dial here. The write through the group must pass it over and
    // still reach the third member behind it.
    gone.reset();
    multi->setValueText(L"4");
    EXPECT_EQ(first.level(), 4.0);
    EXPECT_EQ(third.level(), 4.0);

    // A detached group no longer writes to its members, so the levels stay at 4.
    multi->detach();
    multi->setValueText(L"6");
    EXPECT_EQ(first.level(), 4.0);

    // One disabled member is enough to disable the group, and building the group leaves the
    // enabled state of p1 alone.
    p3->setEnabled(false);
    const RCPtr<Property> enabled = multiOf({p1.get(), p3.get()});
    EXPECT_FALSE(enabled->isEnabled());
    EXPECT_TRUE(p1->isEnabled());
}

TEST(MultiProperty, FlattensNestedGroupsAndRefusesMixedOrForbiddenOnes)
{
    Dial a(1.0);
    Dial b(2.0);
    Dial c(3.0);
    const RCPtr<Property> pa = levelOf(a);
    const RCPtr<Property> pb = levelOf(b);
    const RCPtr<Property> pc = levelOf(c);
    const RCPtr<Property> inner = multiOf({pa.get(), pb.get()});
    // The nested group is replaced by its own members in their place, and a property listed twice
    // is kept twice. The group of pa and pb followed by pc and pa therefore becomes pa, pb, pc,
    // pa.
    const RCPtr<Property> outer = multiOf({inner.get(), pc.get(), pa.get()});
    using Base = kelm::PropertyBase2<kelm::IntToType<1>, double, RealPropertyPolicy>;
    // members() belongs to the concrete group type, and the cast succeeds only if Base matches the
    // value type and policy used by levelOf.
    const auto* group = dynamic_cast<const kelm::MultiProperty<Base>*>(outer.get());
    ASSERT_NE(group, nullptr);
    std::vector<const Property*> members;
    for (const RCPtr<Base>& member : group->members())
        members.push_back(member.get());
    EXPECT_EQ(members, (std::vector<const Property*>{pa.get(), pb.get(), pc.get(), pa.get()}));

    // A plain and an undoable real property are of different types.
    kelm::CommandHistory history;
    HistoryTarget document(history);
    kelm::Properties set(&document);
    const RCPtr<Property> undoable = set.addProperty(&c, &Dial::level, &Dial::setLevel,
                                                     UndoPropertyPolicy<RealPropertyPolicy>(), levelDescription());
    // The refusal shows as a null pointer, so callers have to test the result before using it.
    EXPECT_FALSE(multiOf({pa.get(), undoable.get()}));

    const auto forbidden = levelDescription();
    // The flag sits in the description, so one member that carries it is enough to prevent a
    // group.
    forbidden->flags = kelm::PropertyDescription::NoMultiEdit;
    const RCPtr<Property> single = levelOf(a, forbidden);
    EXPECT_FALSE(multiOf({single.get(), pb.get()}));
    EXPECT_EQ(kelm::multipleValuesVariant(), L"{Multiple}");
}

TEST(MultiProperty, OneEditOfSeveralUndoableOwnersIsOneUndoStep)
{
    // b and c are starting levels, and a starts at 0. Setting 5 over 0, 1, 2 writes three owners;
    // over 0, 5, 5 it writes only a. Both cases must give a single undo row.
    struct Case
    {
        double b;
        double c;
        std::vector<int> writes;
    };
    for (const Case& test : std::vector<Case>{{1.0, 2.0, {1, 1, 1}}, {5.0, 5.0, {1, 0, 0}}}) {
        SCOPED_TRACE(test.b);
        // Declared ahead of the history, so it is destroyed after the history and the commands
        // that log into it.
        testsupport::RunLog log;
        kelm::CommandHistory history;
        HistoryTarget document(history);
        kelm::Properties set(&document);
        Dial a(0.0, &document, &log);
        Dial b(test.b, &document, &log);
        Dial c(test.c, &document, &log);
        std::vector<Property*> properties;
        // Keeps a reference to each property, because the list handed to multiOf holds plain
        // pointers.
        std::vector<RCPtr<Property>> held;
        for (Dial* dial : {&a, &b, &c}) {
            held.push_back(set.addProperty(dial, &Dial::level, &Dial::setLevel,
                                           UndoPropertyPolicy<RealPropertyPolicy>(), levelDescription()));
            properties.push_back(held.back().get());
        }
        // The rows are compared with a count taken just before the edit, so the test does not
        // depend on what the history held earlier.
        const int before = history.rowCount();
        const RCPtr<Property> multi = multiOf(properties);
        multi->setValueText(L"5");
        EXPECT_EQ(history.rowCount(), before + 1);
        EXPECT_EQ((std::vector<int>{a.writes, b.writes, c.writes}), test.writes);
        // The row is named after the label and the new value, not after the "level 5" commands
        // that the owners record.
        EXPECT_EQ(testsupport::historyRows(history).back(), "Set Level to 5");
        EXPECT_EQ(a.level(), 5.0);
        EXPECT_EQ(b.level(), 5.0);
        EXPECT_EQ(c.level(), 5.0);
    }
}

TEST(MultiProperty, TextsCompareExactlyAndMixedValuesShowAsMultiple)
{
    EXPECT_EQ(kelm::multipleValuesVariant(), L"{Multiple}");

    // The two texts differ only in case, which is enough to make the group not uniform.
    String first = L"Name";
    String second = L"name";
    // The accessor's lambdas refer to the caller's string without copying it, so the string must
    // outlive the property.
    auto propertyOf = [](String& held) {
        auto get = [&held] { return held; };
        auto set = [&held](const String& text) { held = text; };
        using Accessor = kelm::PropertyAccessor<decltype(get), decltype(set)>;
        return RCPtr<Property>(kelm::makeRC<kelm::Property2<Accessor, kelm::StringPropertyPolicy>>(
            Accessor(get, set), kelm::makePropertyDescription(L"name", L"Name", L""), kelm::StringPropertyPolicy()));
    };
    const RCPtr<Property> p1 = propertyOf(first);
    const RCPtr<Property> p2 = propertyOf(second);
    const RCPtr<Property> multi = multiOf({p1.get(), p2.get()});
    ASSERT_TRUE(multi);
    EXPECT_FALSE(multi->isValueUniform());
    // This is the text the group already shows, taken from its first member. It still has to be
    // written to the second.
    multi->setValueText(L"Name");
    EXPECT_EQ(second, L"Name");
    EXPECT_TRUE(multi->isValueUniform());

    // A multi-property over a multi-property and a further member reaches all three.
    String third = L"x";
    const RCPtr<Property> p3 = propertyOf(third);
    const RCPtr<Property> outer = multiOf({multi.get(), p3.get()});
    ASSERT_TRUE(outer);
    EXPECT_FALSE(outer->isValueUniform());
    outer->setFromVariant(kelm::Variant(String(L"y")));
    EXPECT_EQ(first, L"y");
    EXPECT_EQ(second, L"y");
    EXPECT_EQ(third, L"y");
}
