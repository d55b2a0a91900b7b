// The references check: circular inputs, references to what is gone and who they are reported
// under, unreferenced modifier channels and automatic sensors, the sensor link and the lap
// timing collator mark.
#include "checks/setup_checkreferences.h"
#include "checks/test_checksfixture.h"

#include "storage_ids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const char* const CycleAB = "Circular reference detected for channel \"A\".  Input \"B\" was automatically removed.";

// The name the item's sensor record holds, whether or not the sensor still exists.
std::string nameOfSensorRecord(const kelm::RCPtr<SetupItem>& item)
{
    const kelm::RCPtr<SetupItemImpl> record = static_cast<SetupItemImpl&>(*item).findAttribute(65);
    std::string name;
    if (record)
        record->getUtf8(VID_NAME, name);
    return name;
}

} // namespace

class ReferencesCheckTest : public ChecksTest
{
};

TEST_F(ReferencesCheckTest, CyclesAreBrokenAtTheFirstOutputOnThemInTheirOrder)
{
    // A reads B and B reads A.
    const auto [a, b] = quietly([&] {
        const kelm::RCPtr<SetupItem> first = channel("A");
        const kelm::RCPtr<SetupItem> second = channel("B");
        wire(first, 1, second);
        wire(first, 3, second);
        wire(second, 1, first);
        return std::pair(first, second);
    });
    checks().runReferencesCheck();
    // A lost every input leading to B, B keeps its input to A; one sticky warning at A.
    EXPECT_THAT(referenceIds(a), ElementsAre(65));
    EXPECT_EQ(b->getReference(1), a);
    ASSERT_EQ(count(CycleAB), 1u);
    EXPECT_EQ(row(CycleAB)->sticky, 1);
    EXPECT_EQ(row(CycleAB)->location.item, a);
    EXPECT_THAT(containing("Circular reference"), ElementsAre(CycleAB));
    // Once the cause is gone a sticky repair stays all the same.
    checks().runReferencesCheck();
    EXPECT_EQ(count(CycleAB), 1u);
}

TEST_F(ReferencesCheckTest, ASelfReferenceOnTwoInputsGoesInOneSearch)
{
    const kelm::RCPtr<SetupItem> self = quietly([&] {
        const kelm::RCPtr<SetupItem> item = channel("Self");
        const kelm::RCPtr<SetupItem> other = channel("Other");
        wire(item, 1, item);
        wire(item, 2, other);
        wire(item, 3, item);
        return item;
    });
    checks().runReferencesCheck();
    EXPECT_THAT(referenceIds(self), ElementsAre(65, 2));
    EXPECT_THAT(containing("Circular reference"),
                ElementsAre("Circular reference detected for channel \"Self\".  Input \"Self\" was automatically removed."));
}

TEST_F(ReferencesCheckTest, ACycleReachedThroughAnotherOutputIsReportedForItsOwnMembers)
{
    // A reads B; B and C read each other.
    const auto [a, b, c] = quietly([&] {
        const kelm::RCPtr<SetupItem> first = channel("A");
        const kelm::RCPtr<SetupItem> second = channel("B");
        const kelm::RCPtr<SetupItem> third = channel("C");
        wire(first, 1, second);
        wire(second, 1, third);
        wire(third, 1, second);
        return std::tuple(first, second, third);
    });
    checks().runReferencesCheck();
    EXPECT_EQ(a->getReference(1), b);
    EXPECT_EQ(b->getReference(1), nullptr);
    EXPECT_EQ(c->getReference(1), b);
    EXPECT_THAT(containing("Circular reference"),
                ElementsAre("Circular reference detected for channel \"B\".  Input \"C\" was automatically removed."));
}

TEST_F(ReferencesCheckTest, AChainOfAHundredThousandOutputsIsSearchedWithoutRecursion)
{
    // The last output reads the first: one cycle through all of them. The check needs no
    // channel objects; a setup without them spares the channel model its own walk.
    setupCompanionFactories().channelModel = nullptr;
    open(newSetupModel(DisplayType));
    std::vector<kelm::RCPtr<SetupItem>> outputs;
    quietly([&] {
        edit([&] {
            for (int i = 0; i < 100000; ++i) {
                kelm::RCPtr<SetupItem> item(channels().appendChild(TID_OUTPUT).get());
                item->setString(VID_NAME, kelm::String(L"L") + kelm::String::number(i));
                if (!outputs.empty())
                    outputs.back()->setReference(1, VID_NAME, *item);
                outputs.push_back(item);
            }
            outputs.back()->setReference(1, VID_NAME, *outputs.front());
        });
        return 0;
    });
    checks().runReferencesCheck();
    // The first output breaks the cycle; nothing else is reported as circular.
    EXPECT_EQ(outputs.front()->getReference(1), nullptr);
    EXPECT_EQ(outputs[50000]->getReference(1), outputs[50001]);
    EXPECT_EQ(containing("Circular reference").size(), 1u);
}

TEST_F(ReferencesCheckTest, MissingReferencesAreReportedUnderWhoeverShowsThem)
{
    struct Built
    {
        kelm::RCPtr<SetupItem> shift, hidden, gauge, modifier, plain;
    };
    const Built built = quietly([&] {
        Built made;
        // A channel a display feature owns, by its exact name.
        made.shift = channel("Auto_Shift_Light_3");
        wireMissing(made.shift, 1, "Gone");
        // A hidden modifier channel that a gauge uses.
        made.hidden = channel("Hidden");
        put(made.hidden, VID_HIDDEN, std::uint8_t{1});
        put(made.hidden, VID_RZ_MOD_TYPE, std::uint8_t{3});
        wireMissing(made.hidden, 1, "Lost");
        made.gauge = gauge(page(1), "Speedo", 3);
        wire(made.gauge, 66, made.hidden);
        // A modifier channel nothing uses, with a reference to nothing.
        made.modifier = channel("Unused modifier");
        put(made.modifier, VID_RZ_MOD_TYPE, std::uint8_t{3});
        wireMissing(made.modifier, 1, "Nowhere");
        // An ordinary channel.
        made.plain = channel("Plain");
        wireMissing(made.plain, 2, "Absent");
        return made;
    });
    checks().runReferencesCheck();

    const SetupCheckItem* shift = row("Reference to missing channel \"Gone\" from Shift Light Setup.");
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(shift->location.item, built.shift);
    EXPECT_EQ(shift->sticky, 0);

    // The gauge as it names itself.
    const std::string gaugeName = nameOf(built.gauge);
    ASSERT_FALSE(gaugeName.empty());
    const SetupCheckItem* hidden = row("Reference to missing channel \"Lost\" from \"" + gaugeName + "\".");
    ASSERT_NE(hidden, nullptr) << ::testing::PrintToString(containing("Lost"));
    EXPECT_EQ(hidden->location.item, built.gauge);

    EXPECT_FALSE(built.modifier->isAttached());
    EXPECT_NE(row("Removed unreferenced modifier channel \"Unused modifier\"."), nullptr);
    EXPECT_EQ(row("Removed unreferenced modifier channel \"Unused modifier\".")->location.item, nullptr);
    EXPECT_THAT(containing("Nowhere"), IsEmpty());
    // Nothing further is said of a channel once it is gone; its automatic sensor, nothing's
    // any more, goes after it.
    EXPECT_THAT(containing("Unused modifier"), ElementsAre("Removed unreferenced modifier channel \"Unused modifier\".",
                                                           "Removed unreferenced auto sensor \"Unused modifier\"."));

    const SetupCheckItem* plain = row("Reference to missing channel \"Absent\" from \"Plain\".");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->location.item, built.plain);
    // The records themselves stay.
    EXPECT_THAT(referenceIds(built.plain), ElementsAre(65, 2));

    // A finding goes once its cause is fixed.
    const kelm::RCPtr<SetupItem> absent = channel("Absent");
    checks().runReferencesCheck();
    EXPECT_EQ(row("Reference to missing channel \"Absent\" from \"Plain\"."), nullptr);
}

TEST_F(ReferencesCheckTest, AModifierUsedOnlyByAFreeStandingModifierGaugeIsUnreferenced)
{
    // A monitor-style gauge on the page of all screens does not count as a use.
    const kelm::RCPtr<SetupItem> modifier = quietly([&] {
        const kelm::RCPtr<SetupItem> item = channel("Watched");
        put(item, VID_RZ_MOD_TYPE, std::uint8_t{3});
        const kelm::RCPtr<SetupItem> allScreens = page(0);
        const kelm::RCPtr<SetupItem> watcher = gauge(allScreens, "Watcher", 10);
        wire(watcher, 66, item);
        return item;
    });
    checks().runReferencesCheck();
    EXPECT_FALSE(modifier->isAttached());
}

TEST_F(ReferencesCheckTest, TheSensorLinkAndAutomaticSensors)
{
    struct Built
    {
        kelm::RCPtr<SetupItem> noSensor, deletedSensor, used, spare;
    };
    const Built built = quietly([&] {
        Built made;
        made.noSensor = bareOutput("Loose");
        made.deletedSensor = channel("Orphan");
        edit([&] { sensorOf(made.deletedSensor)->removeFromParent(); });
        made.used = channel("Used");
        made.spare = sensor("Spare", TID_SCALAR);
        return made;
    });
    checks().runReferencesCheck();
    EXPECT_THAT(containing("Loose"), ElementsAre("Output \"Loose\" is not associated with a sensor"));
    const std::string missing = "Missing sensor definition \"" + nameOfSensorRecord(built.deletedSensor) + "\" on channel \"Orphan\".";
    EXPECT_THAT(containing("Orphan"), ElementsAre(missing, "Output \"Orphan\" is not associated with a sensor"));
    EXPECT_EQ(row(missing)->severity, SetupCheckSeverity::Error);
    // An automatic sensor nothing uses goes; one in use stays until its last user lets go.
    EXPECT_FALSE(built.spare->isAttached());
    EXPECT_NE(row("Removed unreferenced auto sensor \"Spare\"."), nullptr);
    const kelm::RCPtr<SetupItem> usedSensor = sensorOf(built.used);
    ASSERT_TRUE(usedSensor);
    EXPECT_TRUE(usedSensor->isAttached());
    const std::string sensorName = nameOf(usedSensor);
    // A new automatic sensor must find its user in the same edit, or the check takes it.
    edit([&] { built.used->setReference(65, VID_NAME, *createSensorItem(channels(), L"Replacement", TID_SCALAR)); });
    EXPECT_FALSE(usedSensor->isAttached()) << "the recheck after the edit removed it";
    EXPECT_NE(row("Removed unreferenced auto sensor \"" + sensorName + "\"."), nullptr);
}

TEST_F(ReferencesCheckTest, TheLapTimingCollatorIsMarkedByItsExactName)
{
    const auto [collator, lower] = quietly([&] { return std::pair(bareOutput("_LTM_DATA_COLLATOR_"), bareOutput("_ltm_data_collator_")); });
    checks().runReferencesCheck();
    std::uint8_t predefined = 0;
    EXPECT_TRUE(collator->getValueTP(VID_PREDEFINED, predefined));
    EXPECT_EQ(predefined, 1);
    EXPECT_FALSE(lower->hasValue(VID_PREDEFINED));
    // Marked once: a pass that finds nothing new writes nothing.
    const std::int64_t revision = setup().revision();
    checks().runReferencesCheck();
    EXPECT_EQ(setup().revision(), revision);
}
