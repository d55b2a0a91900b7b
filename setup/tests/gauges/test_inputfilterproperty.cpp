// The input-filter property: its value is the input's chain, compared chain by chain; setting it
// gives the input copies of the other chain's filters in front of its own source; across a
// selection the copies are one undo step.
#include "gauges/setup_inputfilterproperty.h"

#include "channels/test_inputmodifierchainfixture.h"
#include "gauges/test_gaugefixture.h"

#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugemodel.h"
#include "screens/setup_screenpage.h"

#include "base/kelm_miscexceptions.h"
#include "model/kelm_multiproperty.h"
#include "model/kelm_propertybase2.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

using gaugetest::TestGauge;
using ChainProperty = kelm::PropertyBase2<kelm::IntToType<1>, PreModifierChain, ChannelFilterPropertyPolicy>;

// Three gauges on one page: the first reads RPM through the filter F1, the second reads Speed and
// the third Oil, both unfiltered. Each gauge has a set holding just its input-filter property.
class InputFilterPropertyTest : public InputModifierChainTest
{
protected:
    void SetUp() override
    {
        gaugetest::ensureHelpTexts();
        build([&] {
            rpm = channel(L"RPM");
            speed = channel(L"Speed");
            oil = channel(L"Oil");
            filter = markedFilter(L"F1", 10.0);
            page = model().setupItem()->appendChild(TID_SCREEN_PAGES);
            page->insertValueT(VID_IDNUM, std::int16_t{1});
            for (int i = 0; i < 3; ++i)
                items[i] = page->appendChild(TID_GAUGE);
            linkChain(items[0], GaugeInput, {filter}, rpm);
            linkChain(items[1], GaugeInput, {}, speed);
            linkChain(items[2], GaugeInput, {}, oil);
        });
        // Built from the outside in: the gauge model refers to the screen, and each gauge to the
        // gauge model. TearDown goes the opposite way.
        screen = std::make_unique<ScreenPage>(model(), page);
        gauges = std::make_unique<GaugeModel>(*screen);
        for (int i = 0; i < 3; ++i) {
            gauge[i] = std::make_shared<TestGauge>(gauges.get(), items[i]);
            sets[i] = std::make_unique<kelm::Properties>(&model());
            gauge[i]->addInputFilter(Gauge::MainInputReference, gaugeInputFilterDescriptor(), *sets[i]);
            // Takes the property only if the set has exactly one row. Otherwise the entry stays
            // null, which a test can assert on.
            property[i] = sets[i]->flatList().rowCount(kelm::ModelIndex()) == 1
                              ? sets[i]->flatList().rowAt(0)->property
                              : kelm::RCPtr<kelm::Property>();
        }
    }
    void TearDown() override
    {
        // The sets go first and the screen last, so nothing outlives the object it was built on.
        for (auto& set : sets)
            set.reset();
        for (auto& g : gauge)
            g.reset();
        gauges.reset();
        screen.reset();
    }

    // The cast is to a reference, so a property of another type throws here. The entry must not be
    // null.
    ChainProperty& typed(int i) { return dynamic_cast<ChainProperty&>(*property[i]); }
    // Makes a new chain object for each call from the item and its input reference, so a check
    // after an edit looks at the chain as it then is.
    InputModifierChain chain(int i) { return {items[i], GaugeInput}; }

    ItemPtr rpm, speed, oil, filter;
    kelm::RCPtr<SetupItemImpl> page;
    std::array<kelm::RCPtr<SetupItemImpl>, 3> items;
    std::unique_ptr<ScreenPage> screen;
    std::unique_ptr<GaugeModel> gauges;
    std::array<std::shared_ptr<TestGauge>, 3> gauge;
    std::array<std::unique_ptr<kelm::Properties>, 3> sets;
    std::array<kelm::RCPtr<kelm::Property>, 3> property;
};

TEST_F(InputFilterPropertyTest, TheValueIsTheChainWithoutTextOrVariant)
{
    ASSERT_TRUE(property[0]);
    EXPECT_TRUE(property[0]->valueText().empty());
    EXPECT_EQ(property[0]->label().toUtf8(), "Input Filter");
    // The value names an item and one of its inputs; it is not a list of filters taken out of
    // them.
    const PreModifierChain value = typed(0).value();
    EXPECT_EQ(value.item().get(), items[0].get());
    EXPECT_EQ(value.rid(), Gauge::MainInputReference);
    // A chain has no variant form, so both directions throw an error naming the policy, and
    // nothing is converted silently.
    try {
        (void)property[0]->toVariant();
        FAIL() << "nothing thrown";
    } catch (const kelm::PropertyError& e) {
        EXPECT_EQ(e.message().toUtf8(), "ChannelFilter: Property not convertable to variant");
    }
    try {
        property[0]->setFromVariant(kelm::Variant(kelm::String(L"x")));
        FAIL() << "nothing thrown";
    } catch (const kelm::PropertyError& e) {
        EXPECT_EQ(e.message().toUtf8(), "ChannelFilter: Property not convertable from variant");
    }
    EXPECT_TRUE(chain(1) == chain(2)) << "two chains without filters are equal";
    // The first gauge has a filter and the second has none. The two unfiltered chains above are
    // equal although one reads Speed and the other Oil, so the source does not count.
    EXPECT_FALSE(chain(0) == chain(1));
}

// The chain editor is made borderless in mode 1 whatever style the rest of the set uses.
TEST_F(InputFilterPropertyTest, ThePolicyKeepsItsOwnModeAndEditorStyle)
{
    kelm::Properties set(&model());
    // Gives the set a style of its own before the row is added. The policy must still come out
    // with 0x200000, the same as in a set whose style was never touched.
    set.setEditorStyle(0x40);
    gauge[0]->addInputFilter(Gauge::MainInputReference, gaugeInputFilterDescriptor(), set);
    ASSERT_EQ(set.flatList().rowCount(kelm::ModelIndex()), 1);
    const auto& policy = dynamic_cast<const ChainProperty&>(*set.flatList().rowAt(0)->property).valuePolicy();
    EXPECT_EQ(policy.mode, 1);
    EXPECT_EQ(policy.editorStyle, 0x200000);
    EXPECT_EQ(typed(0).valuePolicy().editorStyle, 0x200000);
}

TEST_F(InputFilterPropertyTest, SettingCopiesTheFiltersKeepsTheSourceAndReloads)
{
    const int loads = gauge[1]->loads;
    // The chains differ, so the second gauge receives a copy of F1 placed in front of Speed.
    // Linking F1 itself would tie the two gauges together.
    typed(1).setIfDifferent(chain(0));
    EXPECT_TRUE(chain(1).isEqual(chain(0)));
    EXPECT_EQ(chain(1).sourceItem(), speed) << "the gauge keeps its own source";
    EXPECT_NE(chain(1).firstItem(), filter) << "a copy, not the same filter";
    // The gauge has to load again after the edit so that it works with the new chain.
    EXPECT_GT(gauge[1]->loads, loads);
    EXPECT_EQ(chain(0).items(), (Items{filter})) << "the first gauge's chain is unchanged";
}

TEST_F(InputFilterPropertyTest, ASelectionTakesTheFirstChainInOneUndoStep)
{
    // The third already filters as the first does.
    {
        // The scope ends with this block, so the preparing step is complete before the undo
        // history is cleared.
        const kelm::SetupUndoScope scope(model(), kelm::String(L"Fixture"));
        chain(2).copyModifiersFrom(chain(0));
    }
    // Starts from an empty history, so a position of 1 later means that the selection's edit made
    // exactly one step.
    model().clearUndo();
    // Remembered so that the checks can tell an untouched filter from an equal copy put in its
    // place.
    const ItemPtr thirdFilter = chain(2).firstItem();
    const std::array<kelm::Property*, 3> members{property[0].get(), property[1].get(), property[2].get()};
    kelm::RCPtr<kelm::Property> multi = property[0]->makeMultiProperty(members);
    ASSERT_TRUE(multi);
    EXPECT_FALSE(multi->isValueUniform());
    auto& typedMulti = dynamic_cast<ChainProperty&>(*multi);
    // For a mixed selection the value is the first member's chain. Setting it gives the second
    // gauge a copy and passes over the third, which already has an equal chain.
    typedMulti.setIfDifferent(typedMulti.value());

    EXPECT_TRUE(chain(1).isEqual(chain(0)));
    EXPECT_EQ(chain(1).sourceItem(), speed);
    EXPECT_EQ(chain(2).firstItem(), thirdFilter) << "an equal chain is left untouched";
    EXPECT_TRUE(multi->isValueUniform());
    ASSERT_EQ(m_history.undoPosition(), 1U);
    EXPECT_EQ(m_history.entryCommand(0)->text().toUtf8(), "Gauge Property Change");

    // Undo removes the copied filter from the second gauge and leaves it reading Speed directly;
    // the third gauge never changed.
    m_history.undo();
    EXPECT_EQ(chain(1).items(), Items{});
    EXPECT_EQ(chain(1).sourceItem(), speed);
    EXPECT_EQ(chain(2).firstItem(), thirdFilter);
}

TEST_F(InputFilterPropertyTest, APastedGaugeTakesItsOwnCopyOfASharedFilter)
{
    // Puts the second gauge's input on the first gauge's own filter object, which is the state a
    // paste leaves behind.
    build([&] { setOrRemoveReference(*items[1], GaugeInput, filter.get()); });
    ASSERT_EQ(chain(1).firstItem(), filter) << "the pasted gauge shares the filter";
    // Returns true when it had something to replace. A second call finds the gauge using its own
    // copy and returns false, so it can be repeated without piling up copies.
    EXPECT_TRUE(gauge[1]->unshareModifiers());
    EXPECT_NE(chain(1).firstItem(), filter);
    EXPECT_TRUE(chain(1).isEqual(chain(0)));
    EXPECT_EQ(chain(0).items(), (Items{filter})) << "the copied gauge's chain is unchanged";
    EXPECT_FALSE(gauge[1]->unshareModifiers()) << "nothing is shared any more";
}

} // namespace
