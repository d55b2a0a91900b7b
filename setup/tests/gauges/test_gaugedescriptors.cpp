// The shared descriptors: one object per id for the whole process, titled from its help item,
// and hung by the property set under its category in first-appearance order.
#include "gauges/test_gaugefixture.h"

#include "gauges/setup_gaugedescriptors.h"

#include "model/kelm_properties.h"
#include "model/kelm_valuepolicies.h"
#include "xml/kelm_helpid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class GaugeDescriptorTest : public ::testing::Test
{
protected:
    void SetUp() override { gaugetest::ensureHelpTexts(); }
};

TEST_F(GaugeDescriptorTest, AnAccessorAnswersTheSameDescriptorTitledByItsHelpItem)
{
    const std::shared_ptr<PropInfo> first = gaugeLeftDescriptor();
    EXPECT_EQ(first, gaugeLeftDescriptor());
    EXPECT_EQ(first->name.toUtf8(), "gauge/left");
    const kelm::HelpIdData& entry = kelm::findHelpEntry("gauge/left");
    EXPECT_EQ(first->label, entry.title);
    EXPECT_EQ(first->description, entry.tip);
    EXPECT_EQ(first->label.toUtf8(), "Left");
    EXPECT_FALSE(first->description.empty());
    ASSERT_TRUE(first->category.has_value());
    EXPECT_EQ(first->category->name.toUtf8(), "layout");
    EXPECT_EQ(first->category->label.toUtf8(), "Layout");
}

TEST_F(GaugeDescriptorTest, EverySharedDescriptorHasItsHelpItemFlagsAndCategory)
{
    std::set<std::string> ids;
    for (const SharedDescriptorEntry& shared : sharedDescriptors()) {
        SCOPED_TRACE(shared.id);
        EXPECT_TRUE(ids.insert(shared.id).second) << "one descriptor per id";
        const std::shared_ptr<PropInfo> info = shared.accessor();
        EXPECT_EQ(info, shared.accessor());
        EXPECT_EQ(info->name.toUtf8(), shared.id);
        EXPECT_EQ(info->label.toUtf8(), shared.label) << "the help item carries the table's label";
        EXPECT_FALSE(info->description.empty());
        EXPECT_EQ(info->flags, shared.flags);
        EXPECT_EQ(info->notArchived(), shared.flags == PropInfo::NotArchived);
        EXPECT_FALSE(info->noMultiEdit());
        ASSERT_TRUE(info->category.has_value());
        EXPECT_EQ(info->category->name.toUtf8(), shared.categoryKey);
    }
    EXPECT_EQ(ids.size(), 111U);
}

TEST_F(GaugeDescriptorTest, SharedLabelsStayDistinctDescriptors)
{
    EXPECT_NE(gaugeTransparentColourDescriptor(), gaugeTransparentDescriptor());
    EXPECT_EQ(gaugeTransparentColourDescriptor()->label, gaugeTransparentDescriptor()->label);
    EXPECT_NE(gaugeTextDirectionDescriptor()->name, gaugeGradientDirectionDescriptor()->name);
    EXPECT_TRUE(gaugeInputPreviewValueDescriptor()->notArchived());
    EXPECT_TRUE(gaugeInputFilterDescriptor()->notArchived());
    EXPECT_FALSE(gaugeNameDescriptor()->notArchived());
}

TEST_F(GaugeDescriptorTest, CategoriesAreMadeOnceWithTheirKeys)
{
    EXPECT_EQ(&designCategory(), &designCategory());
    EXPECT_EQ(colourModeCategory().name.toUtf8(), "colour_mode");
    EXPECT_EQ(colourModeCategory().label.toUtf8(), "Colour Mode");
    EXPECT_EQ(onChangeTriggersCategory().name.toUtf8(), "on_change_triggers");
}

TEST_F(GaugeDescriptorTest, PropertiesHangUnderTheirCategoriesInFirstAppearanceOrder)
{
    kelm::Properties set;
    kelm::String value;
    const auto add = [&](std::shared_ptr<PropInfo> info) {
        set.addProperty(kelm::PropertyAccessor([&] { return value; }, [&](const kelm::String& v) { value = v; }),
                        kelm::StringPropertyPolicy(), std::move(info));
    };
    add(gaugeNameDescriptor());
    add(gaugeLeftDescriptor());
    add(gaugeFillColourDescriptor());
    add(gaugeCaptionDescriptor());
    kelm::PropertyModel& tree = set.model();
    const kelm::ModelIndex root;
    ASSERT_EQ(tree.rowCount(root), 3);
    EXPECT_EQ(tree.displayText(tree.index(0, 0, root), kelm::ValueRole::DisplayText).toUtf8(), "Design");
    EXPECT_EQ(tree.displayText(tree.index(1, 0, root), kelm::ValueRole::DisplayText).toUtf8(), "Layout");
    EXPECT_EQ(tree.displayText(tree.index(2, 0, root), kelm::ValueRole::DisplayText).toUtf8(), "Appearance");
    EXPECT_EQ(tree.rowCount(tree.index(0, 0, root)), 2) << "the later Design property joins the first node";
}

} // namespace
