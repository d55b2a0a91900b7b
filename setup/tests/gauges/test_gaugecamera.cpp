// The camera gauge: the height kept at the camera's aspect ratio, the mode byte's two halves,
// stored crops, property enabling by mode and the placeholder inside its border.
#include "gauges/setup_gaugecamera.h"

#include "gauges/test_gaugekindsupport.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_checkmodel.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

using gaugetest::GaugeKindFixture;

// Tests a gauge that shows a camera picture: how its height is tied to its width, how one stored
// byte holds both the display mode and the mirror flag, and which properties a mode leaves open.
// Some tests change a gauge made through the model and then reload it; others write an item first
// and build the model from it, to see what loading alone repairs. In the second kind the item has
// to be complete before makeModel() runs. The undo position shows whether a change counts as a
// step of the user.
class CameraGaugeTest : public GaugeKindFixture
{
protected:
    std::shared_ptr<CameraGauge> newCamera() { return added<CameraGauge>(CameraGauge::TypeCode, {{0, 0}, {10, 10}}); }
};

TEST_F(CameraGaugeTest, TakesTheCameraSizeAndKeepsItsAspectRatio)
{
    // The sizes below are worked out from 720 by 576, a ratio of 5 to 4, so the test stops here if
    // the display's camera is another one.
    ASSERT_EQ(m_setup->displayDefinition().cameraWidth, 720);
    ASSERT_EQ(m_setup->displayDefinition().cameraHeight, 576);
    const std::shared_ptr<CameraGauge> gauge = newCamera();
    ASSERT_NE(gauge, nullptr);
    // 576 high would leave the 480-pixel screen.
    EXPECT_EQ(gauge->size(), (GaugeSize{720, 480}));
    // The limited height is stored as well, not just reported by size().
    EXPECT_EQ(gauge->item()->storedValueTP<std::int16_t>(VID_SIZEY), 480);
    gauge->setWidth(100);
    // 100 * 576 / 720 = 80: setting the width alone brings the height with it.
    EXPECT_EQ(gauge->size(), (GaugeSize{100, 80}));
    EXPECT_EQ(gauge->item()->storedValueTP<std::int16_t>(VID_SIZEY), 80);
    // The last step carries the name of the height's correction and not that of a plain property
    // change.
    EXPECT_EQ(lastStep(), "Fix camera gauge aspect ratio");

    // Other modes take any height.
    gauge->setDisplayMode(CameraGauge::Scale);
    // In the mode before, a width of 100 would have forced the height back to 80.
    gauge->setHeight(33);
    EXPECT_EQ(gauge->size(), (GaugeSize{100, 33}));
}

TEST_F(CameraGaugeTest, AStoredHeightIsRepairedOnLoadWithoutAStep)
{
    // Named as the gauge names itself, so the load has nothing but the height to change.
    addItem(CameraGauge::TypeCode, "Camera: Camera", {{0, 0}, {100, 10}});
    // Noted between writing the item and loading it, so a step made by the load would show.
    const std::int32_t steps = m_history.undoPosition();
    makeModel();
    const auto gauge = std::dynamic_pointer_cast<CameraGauge>(top(0));
    ASSERT_NE(gauge, nullptr);
    // The stored height of 10 does not fit the ratio and becomes 80, in the gauge and in its item.
    EXPECT_EQ(gauge->size(), (GaugeSize{100, 80}));
    EXPECT_EQ(gauge->item()->storedValueTP<std::int16_t>(VID_SIZEY), 80);
    EXPECT_EQ(m_history.undoPosition(), steps) << lastStep();
}

TEST_F(CameraGaugeTest, WithoutACameraWidthTheHeightStays)
{
    // Set before the model is built, so the load already meets a camera width of zero, for which
    // no ratio can be worked out.
    definition().cameraWidth = 0;
    addItem(CameraGauge::TypeCode, "Cam", {{0, 0}, {100, 44}});
    makeModel();
    const auto gauge = std::dynamic_pointer_cast<CameraGauge>(top(0));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->size(), (GaugeSize{100, 44}));
    // Without a ratio the function gives back the height the gauge has, 44, whatever width it is
    // asked about.
    EXPECT_EQ(gauge->aspectRatioHeight(300), 44);
}

TEST_F(CameraGaugeTest, MirrorAndDisplayModeKeepEachOthersBitsAndAreStored)
{
    const std::shared_ptr<CameraGauge> gauge = newCamera();
    ASSERT_NE(gauge, nullptr);
    gauge->setDisplayMode(CameraGauge::CropToArea);
    gauge->setMirror(true);
    EXPECT_EQ(gauge->displayMode(), CameraGauge::CropToArea);
    // 0x80 for the mirror plus 3 for the mode. Setting the mirror after the mode must leave the
    // low bits as they were.
    EXPECT_EQ(gauge->cameraMode.value, 0x83);
    gauge->setDisplayMode(CameraGauge::Crop);
    EXPECT_TRUE(gauge->mirror());
    // The same the other way round: the mode goes from 3 to 1 and the mirror's 0x80 stays.
    EXPECT_EQ(gauge->cameraMode.value, 0x81);
    gauge->setMirror(false);
    EXPECT_EQ(gauge->displayMode(), CameraGauge::Crop);
    gauge->setMirror(true);
    // Two different crops with two different values, so that a mix-up of their storage ids would
    // show after the reload.
    gauge->setValue(gauge->cropLeft, std::uint16_t{12});
    gauge->setValue(gauge->cropBottom, std::uint16_t{7});

    const auto again = reloaded<CameraGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->cameraMode.value, 0x81);
    EXPECT_EQ(again->cropLeft.value, 12);
    EXPECT_EQ(again->cropBottom.value, 7);
    // Mode and mirror share a single stored byte, so the value must not grow when both are set.
    EXPECT_EQ(again->item()->valueSize(VID_CAMERA_MODE, 0), 1U);
}

TEST_F(CameraGaugeTest, SettingACropToItsValueWritesNothing)
{
    const std::shared_ptr<CameraGauge> gauge = newCamera();
    ASSERT_NE(gauge, nullptr);
    const std::int32_t steps = m_history.undoPosition();
    // 0 is what a new gauge has. setValue() reports false for an unchanged value and must make no
    // undo step, or undo would seem to do nothing.
    EXPECT_FALSE(gauge->setValue(gauge->cropLeft, std::uint16_t{0}));
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_TRUE(gauge->setValue(gauge->cropLeft, std::uint16_t{3}));
    EXPECT_EQ(gauge->item()->storedValueTP<std::uint16_t>(VID_LEFT_CROP), 3);
    EXPECT_EQ(lastStep(), "Gauge Property Change");
}

TEST_F(CameraGaugeTest, TheModeEnablesHeightMirrorAndCrops)
{
    const std::shared_ptr<CameraGauge> gauge = newCamera();
    ASSERT_NE(gauge, nullptr);
    kelm::Properties& properties = gauge->properties();
    // Finds a property by name in the flat list, passing over rows without one. updateEnabled()
    // runs before the state is read because the mode has just been changed.
    const auto enabled = [&](const char* name) {
        kelm::FlatPropertyModel& list = properties.flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row) {
            kelm::Property* const property = list.rowAt(row)->property.get();
            if (property != nullptr && property->name().toUtf8() == name) {
                property->updateEnabled();
                return property->isEnabled();
            }
        }
        // Without this failure a misspelt name would look like a disabled property and could pass.
        ADD_FAILURE() << "no property " << name;
        return false;
    };
    struct Case
    {
        std::uint8_t mode;
        bool height;
        bool mirror;
        bool crops;
    };
    // Mode 0 ties the height to the width, so the height is closed. Mode 3 is the one that opens
    // the crops, and it closes the mirror.
    for (const Case c : {Case{0, false, true, false}, Case{1, true, true, false}, Case{2, true, true, false},
                         Case{3, true, false, true}}) {
        gauge->setDisplayMode(c.mode);
        // Turned into an int because a std::uint8_t would be printed as a character.
        EXPECT_EQ(enabled("gauge/height"), c.height) << int(c.mode);
        EXPECT_EQ(enabled("gauge/cameraMirror"), c.mirror) << int(c.mode);
        for (const char* crop : {"gauge/cameraCropLeft", "gauge/cameraCropTop", "gauge/cameraCropRight", "gauge/cameraCropBottom"})
            EXPECT_EQ(enabled(crop), c.crops) << int(c.mode) << ' ' << crop;
    }
}

TEST_F(CameraGaugeTest, ThePlaceholderIsGreyInsideAWhiteBorder)
{
    const std::shared_ptr<CameraGauge> gauge = newCamera();
    ASSERT_NE(gauge, nullptr);
    // In the mode that keeps the ratio, a width of 40 would make the height 32 and not 30.
    gauge->setDisplayMode(CameraGauge::Scale);
    gauge->setSize(40, 30);
    const PixelBuffer buffer = drawn(*gauge, 50, 40);
    gaugetest::saveForViewing(buffer, "cameragauge-placeholder");
    const PixelBgr white{255, 255, 255};
    const PixelBgr grey{0x7F, 0x7F, 0x7F};
    EXPECT_EQ(buffer.at(0, 0), white);
    // (39, 29) is the last pixel of a 40 by 30 gauge and (40, 30) the first one past its corner,
    // so the two together fix where the border ends.
    EXPECT_EQ(buffer.at(39, 29), white);
    EXPECT_EQ(buffer.at(2, 20), grey);
    EXPECT_EQ(buffer.at(40, 30), rendertest::Black);
    // The mark starts 5 pixels in.
    EXPECT_EQ(buffer.at(5, 5), white);
    EXPECT_EQ(buffer.at(4, 4), grey);
}

TEST_F(CameraGaugeTest, AReloadedNewGaugeKeepsItsCreationDefaults)
{
    const auto gauge = added<CameraGauge>(CameraGauge::TypeCode, {{10, 20}, {30, 30}}, true);
    ASSERT_NE(gauge, nullptr);
    const GaugeRect rect = gauge->rectangle();
    const auto again = reloaded<CameraGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->rectangle(), rect);
    // A new gauge starts with mode byte 0, which means mode 0 and no mirror.
    EXPECT_EQ(again->cameraMode.value, 0);
}

TEST_F(CameraGaugeTest, HostileStoredModesCropsAndSizesLoadAndDrawInBounds)
{
    struct Case
    {
        const char* name;
        std::uint8_t mode;
        std::uint16_t crop;
        GaugeSize size;
    };
    // The first case sets each bit of the mode byte, so it holds the mirror flag together with a
    // mode outside 0 to 3, and crops far larger than the gauge. The other two have nothing to draw
    // on, and the last must get through the ratio with a width of zero.
    for (const Case c : {Case{"unknown mode, mirrored", 0xFF, 0xFFFF, {30, 20}}, Case{"zero size", CameraGauge::Scale, 0, {0, 0}},
                         Case{"zero width, aspect mode", CameraGauge::PreserveAspectRatio, 0, {0, 25}}}) {
        const kelm::RCPtr<SetupItemImpl> item = addItem(CameraGauge::TypeCode, "Cam", {{0, 0}, c.size});
        item->insertValueT(VID_CAMERA_MODE, c.mode);
        for (const std::uint16_t id : {VID_LEFT_CROP, VID_RIGHT_CROP, VID_TOP_CROP, VID_BOTTOM_CROP})
            item->insertValueT(id, c.crop);
        makeModel();
        const auto gauge = std::dynamic_pointer_cast<CameraGauge>(top(0));
        ASSERT_NE(gauge, nullptr) << c.name;
        // An unknown mode is kept as it was stored and not replaced, so loading does not lose what
        // the setup held.
        EXPECT_EQ(gauge->cameraMode.value, c.mode) << c.name;
        EXPECT_EQ(gauge->cropLeft.value, c.crop) << c.name;
        EXPECT_EQ(gauge->mirror(), (c.mode & CameraGauge::MirrorBit) != 0) << c.name;
        // Read back from the gauge and not taken from the case, since loading may correct the
        // height.
        const GaugeSize size = gauge->size();
        EXPECT_GE(size.width, 0) << c.name;
        EXPECT_GE(size.height, 0) << c.name;
        const PixelBuffer buffer = drawn(*gauge, 60, 60);
        // Each pixel reported as drawn must lie within the gauge. For a gauge of size zero a
        // single one already fails the test.
        for (const auto& [x, y] : rendertest::inked(buffer))
            EXPECT_TRUE(x < size.width && y < size.height) << c.name << " at " << x << "," << y;
        // Removes the item so that top(0) is the new gauge in the next round.
        item->removeFromParent();
    }
}

} // namespace
