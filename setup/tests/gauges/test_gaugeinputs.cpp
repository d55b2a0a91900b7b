// A gauge's inputs over bound channels: connecting, the name that follows the main input, the
// other reference ids and the missing-input check.
#include "gauges/test_gaugefixture.h"

#include "support/test_setupchannelfixture.h"

#include "document/setup_checkmodel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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
