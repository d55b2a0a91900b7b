// Giving an item a private copy of a sensor it shares: refused for no sensor, an automatic
// sensor and one referrer; otherwise one named step with a copy beside the sensor, named
// after the channel uniquely among the sensors of its type, and the item pointed at it.
#include "channels/setup_sensorsharing.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using ItemPtr = kelm::RCPtr<SetupItem>;

class SensorSharingTest : public SetupChannelTest
{
protected:
    SensorSharingTest()
    {
        first = output("First");
        second = output("Second");
        sensor = first->getReference(SensorReference);
        EXPECT_TRUE(sensor);
        edit([&] {
            sensor->insertValueT(VID_AUTO, std::uint8_t{0});
            second->setReference(SensorReference, VID_NAME, *sensor);
        });
        m_history.clearUndo();
    }

    std::size_t siblings() const { return static_cast<std::size_t>(sensor->parentGroup()->size()); }

    ItemPtr first;
    ItemPtr second;
    ItemPtr sensor;
};

} // namespace

TEST_F(SensorSharingTest, RefusesWithoutASensorForAnAutomaticOneAndForASingleReferrer)
{
    EXPECT_FALSE(unshareLogicSensor(*first, nullptr, kelm::String(L"First")));

    edit([&] { sensor->insertValueT(VID_AUTO, std::uint8_t{1}); });
    m_history.clearUndo();
    EXPECT_FALSE(unshareLogicSensor(*first, sensor, kelm::String(L"First")));
    EXPECT_EQ(m_history.undoPosition(), 0u);

    edit([&] {
        sensor->insertValueT(VID_AUTO, std::uint8_t{0});
        second->removeReference(SensorReference);
    });
    m_history.clearUndo();
    const std::size_t before = siblings();
    EXPECT_FALSE(unshareLogicSensor(*first, sensor, kelm::String(L"First")));
    EXPECT_EQ(m_history.undoPosition(), 0u);
    EXPECT_EQ(siblings(), before);
}

TEST_F(SensorSharingTest, CopiesASharedSensorUniquelyNamedInOneStep)
{
    const std::size_t before = siblings();
    // The copy's name is taken already by a sensor of the same type.
    edit([&] { sensor->setString(VID_NAME, kelm::String(L"First")); });
    m_history.clearUndo();
    ASSERT_TRUE(unshareLogicSensor(*first, sensor, kelm::String(L"First")));
    ASSERT_EQ(m_history.undoPosition(), 1u);
    EXPECT_EQ(history().back(), "Unshare channel sensor (First)");
    EXPECT_EQ(siblings(), before + 1);
    const ItemPtr copy = first->getReference(SensorReference);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), sensor.get());
    EXPECT_EQ(copy->indexInGroup(), static_cast<std::int32_t>(before)) << "appended to the sensor's group";
    EXPECT_EQ(copy->typeId(), sensor->typeId());
    EXPECT_EQ(copy->getString(VID_NAME), L"First0");
    EXPECT_EQ(copy->getValueOr(VID_AUTO, std::uint8_t{0}), 1);
    EXPECT_TRUE(copy->areValuesEqual(*sensor) || copy->isValueEqual(VID_MULTIPLIER, *sensor));
    EXPECT_EQ(second->getReference(SensorReference).get(), sensor.get());

    m_history.undo();
    EXPECT_EQ(first->getReference(SensorReference).get(), sensor.get());
    EXPECT_EQ(siblings(), before);
}
