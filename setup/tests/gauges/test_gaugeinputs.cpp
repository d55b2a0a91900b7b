// A gauge's inputs over bound channels: connecting, the name that follows the main input, the
// other reference ids and the missing-input check.
#include "gauges/test_gaugefixture.h"

#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "channels/setup_unifiedchannelmodel.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_checkmodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class InputGauge : public gaugetest::TestGauge
{
public:
    using TestGauge::TestGauge;
    kelm::String description() const override { return inputDescription(); }
};

class GaugeInputsTest : public SetupChannelTest
{
protected:
    GaugeInputsTest()
    {
        gaugetest::ensureHelpTexts();
        rpm = output("RPM");
        speed = output("Speed");
        rpmChannel = &bind(rpm);
        speedChannel = &bind(speed);
        edit([&] {
            pageItem = setupItem().appendChild(TID_SCREEN_PAGES);
            pageItem->insertValueT(VID_IDNUM, std::int16_t{1});
            gaugeItem = pageItem->appendChild(TID_GAUGE);
        });
        page = std::make_unique<ScreenPage>(model(), pageItem);
        gauges = std::make_unique<GaugeModel>(*page);
        gauge = std::make_shared<InputGauge>(gauges.get(), gaugeItem);
    }
    ~GaugeInputsTest() override
    {
        gauge.reset();
        gauges.reset();
        page.reset();
    }

    kelm::GuardedPtr<Channel> guarded(SetupChannel* channel) { return kelm::GuardedPtr<Channel>(channel); }

    kelm::RCPtr<SetupItem> rpm, speed;
    SetupChannel* rpmChannel = nullptr;
    SetupChannel* speedChannel = nullptr;
    kelm::RCPtr<SetupItemImpl> pageItem, gaugeItem;
    std::unique_ptr<ScreenPage> page;
    std::unique_ptr<GaugeModel> gauges;
    std::shared_ptr<InputGauge> gauge;
};

TEST_F(GaugeInputsTest, TheNameFollowsTheMainInput)
{
    edit([&] { gauge->setInput(guarded(rpmChannel)); });
    EXPECT_EQ(gauge->input().get(), rpmChannel);
    const std::string className = gauge->className().toUtf8();
    EXPECT_EQ(className, "Text") << "the title of the class's help item";
    EXPECT_EQ(gauge->name().toUtf8(), className + ": " + rpmChannel->displayName().toUtf8());

    edit([&] { gauge->setInput(guarded(speedChannel)); });
    gauge->refresh();
    EXPECT_EQ(gauge->name().toUtf8(), className + ": " + speedChannel->displayName().toUtf8());
    EXPECT_EQ(gauge->visibilityInput().get(), nullptr);
}

TEST_F(GaugeInputsTest, OtherReferencesChangeOnlyWhenTheSourceDiffers)
{
    gauge->updateName();
    const std::size_t before = gauges->changeReports();
    gauge->setReferenceAt(2, guarded(rpmChannel));
    EXPECT_EQ(gauge->referenceAt(2).get(), rpmChannel);
    EXPECT_EQ(gauges->changeReports(), before + 1);
    const std::size_t rows = history().size();
    gauge->setReferenceAt(2, guarded(rpmChannel));
    EXPECT_EQ(gauges->changeReports(), before + 1);
    EXPECT_EQ(history().size(), rows);
    edit([&] { gauge->setVisibilityInput(guarded(speedChannel)); });
    EXPECT_EQ(gauge->visibilityInput().get(), speedChannel);
}

// A setup whose channel model answers look-ups by name, with one gauge on screen 1.
class GaugeVisibilityInputTest : public SetupChannelTest
{
protected:
    GaugeVisibilityInputTest()
    {
        gaugetest::ensureHelpTexts();
        useSetup(newSetupModel(DisplayType));
        output("Door");
        model().unifiedChannelModel()->applyPendingChanges();
        edit([&] {
            pageItem = setupItem().appendChild(TID_SCREEN_PAGES);
            pageItem->insertValueT(VID_IDNUM, std::int16_t{1});
            gaugeItem = pageItem->appendChild(TID_GAUGE);
        });
        page = std::make_unique<ScreenPage>(model(), pageItem);
        gauges = std::make_unique<GaugeModel>(*page);
        gauge = std::make_shared<InputGauge>(gauges.get(), gaugeItem);
        gauge->reload();
    }
    ~GaugeVisibilityInputTest() override
    {
        gauge.reset();
        gauges.reset();
        page.reset();
        m_bound.clear();
        m_model->setUndoHandler(nullptr);
        m_model.reset();
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        kelm::FlatPropertyModel& list = gauge->properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            out.push_back(list.rowAt(row)->property->name().toUtf8());
        return out;
    }
    kelm::Property* row(const char* name)
    {
        kelm::FlatPropertyModel& list = gauge->properties().flatList();
        for (int r = 0; r < list.rowCount(kelm::ModelIndex()); ++r) {
            if (list.rowAt(r)->property->name().toUtf8() == name)
                return list.rowAt(r)->property.get();
        }
        return nullptr;
    }

    ScopedChannelCompanion m_companion;
    kelm::RCPtr<SetupItemImpl> pageItem, gaugeItem;
    std::unique_ptr<ScreenPage> page;
    std::unique_ptr<GaugeModel> gauges;
    std::shared_ptr<InputGauge> gauge;
};

// Where the display offers visibility inputs, "Visibility Input" comes before "Visible" and
// picks a channel by name in one undo step; elsewhere neither row exists.
TEST_F(GaugeVisibilityInputTest, TheRowsExistOnlyWhereTheDisplayOffersThem)
{
    const std::vector<std::string> without = names();
    EXPECT_EQ(std::count(without.begin(), without.end(), "gauge/visibilityInput"), 0);
    EXPECT_EQ(std::count(without.begin(), without.end(), "gauge/visibilityDefault"), 0);

    // The catalogue maps the flag on no type yet; the definition is the model's own object.
    const_cast<DisplayDefinition&>(model().displayDefinition()).hasGaugeVisibilityInputs = true;
    const std::vector<std::string> with = names();
    const auto input = std::find(with.begin(), with.end(), "gauge/visibilityInput");
    const auto visible = std::find(with.begin(), with.end(), "gauge/visibilityDefault");
    ASSERT_NE(input, with.end());
    ASSERT_NE(visible, with.end());
    EXPECT_EQ(visible - input, 1) << "Visible follows Visibility Input";
}

TEST_F(GaugeVisibilityInputTest, TheInputIsPickedByNameInOneStep)
{
    const_cast<DisplayDefinition&>(model().displayDefinition()).hasGaugeVisibilityInputs = true;
    const kelm::GuardedPtr<Channel> door = model().findChannelByName(L"Door", ChannelFilterFlag::NumericOutput);
    ASSERT_TRUE(door);
    kelm::Property* input = row("gauge/visibilityInput");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->label().toUtf8(), "Visibility Input");
    EXPECT_EQ(input->valueText().toUtf8(), "");

    const std::size_t rows = history().size();
    input->setValueText(kelm::String(L"Door"));
    ASSERT_TRUE(gauge->visibilityInput());
    EXPECT_EQ(gauge->visibilityInput()->resolved(), door->resolved());
    EXPECT_EQ(row("gauge/visibilityInput")->valueText().toUtf8(), "Door");
    EXPECT_EQ(history().size(), rows + 1);
    EXPECT_EQ(gauge->input().get(), nullptr) << "the main input is another reference";

    input = row("gauge/visibilityInput");
    input->setValueText(kelm::String(L"Door"));
    EXPECT_EQ(history().size(), rows + 1) << "the same channel records nothing";
    input->setValueText(kelm::String(L"No Such Channel"));
    EXPECT_EQ(gauge->visibilityInput().get(), nullptr);
}

TEST_F(GaugeInputsTest, AMissingInputIsAWarningUntilOneIsConnected)
{
    PassiveSetupCheckModel checks;
    gauge->checkMissingInput(checks);
    ASSERT_EQ(checks.messages().size(), 1U);
    EXPECT_EQ(checks.messages()[0].severity, PassiveSetupCheckModel::Warning);
    EXPECT_EQ(checks.messages()[0].item.get(), gaugeItem.get());
    edit([&] { gauge->setInput(guarded(rpmChannel)); });
    gauge->checkMissingInput(checks);
    EXPECT_EQ(checks.messages().size(), 1U);
}

} // namespace
