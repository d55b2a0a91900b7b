// The calibration interface: NullCalibration's answers, the interface's own operations (the
// settings it does not keep, the callback, refresh requests, destroying) and EcuRaw's limit.
#include "model/kelmcom_calibrationinterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

using kelmcom::DataRef;
using kelmcom::EcuRaw;
using kelmcom::ICalibration;
using kelmcom::NullCalibration;

TEST(NullCalibration, ReadsZerosAndRefusesWrites)
{
    NullCalibration calibration;
    for (const DataRef& ref : {DataRef{0x100, 2, 0}, DataRef{0, 0, 0}, DataRef{0xFFFFFFFF, 64, 9}})
    {
        std::uint8_t state = 0;
        const EcuRaw raw = calibration.rawValue(ref, &state);
        EXPECT_EQ(raw.size(), 0u);
        EXPECT_EQ(state, 7);
    }
    std::vector<std::uint8_t> data(4, 0xAA);
    std::vector<std::uint8_t> states(4, 0xAA);
    EXPECT_TRUE(calibration.readBytes(DataRef{0x10, 4, 0}, data.data(), states.data()));
    EXPECT_EQ(data, std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(states, std::vector<std::uint8_t>(4, 0));
    EXPECT_TRUE(calibration.checksumsValid());
    std::vector<std::uint8_t> buffer;
    EXPECT_EQ(calibration.saveToFile(L"/tmp/x.cal", nullptr), 10);
    EXPECT_EQ(calibration.saveToBuffer(buffer, nullptr), 10);
    EXPECT_FALSE(calibration.setRawValue(DataRef{0, 1, 0}, EcuRaw(), EcuRaw(), 0));
    EXPECT_FALSE(calibration.writeBytes(DataRef{0, 1, 0}, data.data(), 0));
    for (int index : {-1, 0, calibration.outputNameCount()})
    {
        EXPECT_EQ(calibration.outputAt(index), kelmcom::StringPair()) << index;
        EXPECT_TRUE(calibration.outputValueAt(index).empty()) << index;
    }
    EXPECT_EQ(calibration.asCalibration(), nullptr);
    EXPECT_EQ(calibration.directCalibration(), nullptr);
    EXPECT_TRUE(calibration.systemConstants().empty());
}

TEST(CalibrationInterface, SettingsAreNotKept)
{
    NullCalibration calibration;
    kelm::ISettings& settings = calibration;
    const auto messageOf = [](auto action) -> std::string {
        try
        {
            action();
        }
        catch (const kelm::Exception& e)
        {
            return e.message().toUtf8();
        }
        return "(no exception)";
    };
    EXPECT_EQ(messageOf([&] { settings.setValue(L"k", kelm::Variant()); }),
              "ICalibration::setValueForKey Not implemented");
    EXPECT_EQ(messageOf([&] { settings.value(L"k", kelm::Variant()); }), "ICalibration::valueForKey Not implemented");
    EXPECT_EQ(messageOf([&] { settings.remove(L"k"); }), "ICalibration::clearValueForKey Not implemented");
}

TEST(CalibrationInterface, CallbackAndRefresh)
{
    NullCalibration calibration;
    int calls = 0;
    EXPECT_FALSE(calibration.setCallback([&calls] { ++calls; }));
    calibration.callback()();
    EXPECT_EQ(calls, 1);
    int refreshes = 0;
    calibration.refreshRequested.connect([&refreshes] { ++refreshes; });
    calibration.requestRefresh();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(calibration.revision(), 1);
}

TEST(CalibrationInterface, DestroyingIsEmittedOnceAndSwallowsFailures)
{
    std::vector<ICalibration*> seen;
    {
        NullCalibration calibration;
        calibration.destroying.connect([&seen](ICalibration* c) { seen.push_back(c); });
        calibration.destroying.connect([](ICalibration*) { throw std::runtime_error("listener failed"); });
        seen.push_back(nullptr);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[1], nullptr);
}

TEST(EcuRaw, HoldsAtMostEightBytes)
{
    const std::uint8_t bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_NO_THROW(EcuRaw(bytes, 8));
    try
    {
        EcuRaw raw(bytes, 9);
        FAIL() << "no exception";
    }
    catch (const std::domain_error& e)
    {
        EXPECT_STREQ(e.what(), "Invalid size for kelmcom::EcuRaw");
    }
    EcuRaw raw(bytes, 4);
    EXPECT_THROW(raw.setSize(9), std::domain_error);
    raw.setSize(2);
    EXPECT_EQ(raw[2], 0);
    EXPECT_EQ(raw, EcuRaw(bytes, 2));
}
