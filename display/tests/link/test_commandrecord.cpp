// The command-record protocol's layouts against bytes made by hand: the record, the length
// field of uploads, the firmware fields, the device-information record and the log entries;
// the firmware file names and the clock bytes.

#include "link/display_commandrecord.h"

#include "link/display_clock.h"
#include "link/display_firmwareimage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using namespace Display;

TEST(CommandRecord, IsTwentyBytesWithTheCodeFirstAndTheLengthLast)
{
    const CommandRecord record = commandRecord(CommandCode::UploadSetup, 0x04030201);
    const CommandRecord expected = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(record, expected);
    EXPECT_EQ(recordLength(record), 0x04030201u);
}

TEST(CommandRecord, UploadLengthNeverEndsOnAWholeUsbPacket)
{
    struct Case
    {
        std::uint64_t size;
        std::uint64_t field;
    } const cases[] = {{0, 1}, {1, 1}, {63, 63}, {64, 65}, {65, 65}, {100, 100}, {4096, 4097}, {4095, 4095}};
    for (const Case& c : cases)
        EXPECT_EQ(uploadLengthField(c.size), c.field) << c.size;
}

TEST(CommandRecord, FirmwareFieldsAreCutOrZeroPadded)
{
    struct Case
    {
        const wchar_t* path;
        const char* model;     // the eight bytes 1-8, zeros after the text
        const char* version;   // the five bytes 9-13
    } const cases[] = {
        {L"/firmware/PX2-APP_16x01.bin", "PX2-APP", "16x01"},
        {L"PX2-16x00.bin", "PX2", "16x00"},
        {L"C:\\Firmware\\PX4-68_01x03.BIN", "PX4-68", "01x03"},
        {L"VERYLONGMODELNAME-02x00.bin", "VERYLONG", "02x00"},
        {L"short.bin", "", ""},
        {L"PX2-16x00.hex", "", ""},
        {L"PX2-APP_xxxxx.bin", "PX2-APP", ""},   // no version: the model still counts
    };
    for (const Case& c : cases) {
        CommandRecord record = commandRecord(CommandCode::UploadFirmware, 77);
        putFirmwareFields(record, parseFirmwareFileName(c.path));
        std::array<std::uint8_t, 8> model{};
        std::memcpy(model.data(), c.model, std::strlen(c.model));
        std::array<std::uint8_t, 5> version{};
        std::memcpy(version.data(), c.version, std::strlen(c.version));
        EXPECT_TRUE(std::equal(model.begin(), model.end(), record.begin() + 1)) << c.path;
        EXPECT_TRUE(std::equal(version.begin(), version.end(), record.begin() + 9)) << c.path;
        EXPECT_EQ(record[0], 1);
        EXPECT_EQ(record[14], 0);
        EXPECT_EQ(recordLength(record), 77u);
        EXPECT_EQ(firmwareModelField(record), std::string(c.model).substr(0, 8)) << c.path;
        EXPECT_EQ(firmwareVersionField(record), c.version) << c.path;
    }
}

TEST(FirmwareImage, ModelAndVersionOfTheFileName)
{
    const FirmwareImage image = parseFirmwareFileName(L"/home/u/Firmware/PX2-16x00.bin");
    EXPECT_EQ(image.model, "PX2");
    EXPECT_TRUE(image.version.isValid());
    EXPECT_EQ(image.version.text(), "16x00");
    EXPECT_EQ(image.version.majorNumber(), 16);
    EXPECT_EQ(image.file, L"/home/u/Firmware/PX2-16x00.bin");

    // Nine characters are not enough: "x" and the version would leave no model.
    for (const wchar_t* path : {L"short.bin", L"16x00.bin", L"", L"PX2-16x00.bi", L"PX2-16x00"}) {
        const FirmwareImage none = parseFirmwareFileName(path);
        EXPECT_EQ(none.model, "") << path;
        EXPECT_EQ(none.version.text(), "") << path;
        EXPECT_FALSE(none.version.isValid()) << path;
        EXPECT_EQ(none.file, path);
    }
}

// A record built by hand: every field at its offset, little-endian.
TEST(DeviceInfoRecord, FieldsAtTheirOffsetsAndBack)
{
    DeviceInfoRecord record{};
    record[0] = 0x02;   // logging version 0x0102
    record[1] = 0x01;
    record[2] = 0xD2;   // board serial 1234
    record[3] = 0x04;
    record[5] = 0x08;   // page size 2048
    record[8] = 64;     // ECC size
    record[12] = 0x78;  // life timer 0x12345678
    record[13] = 0x56;
    record[14] = 0x34;
    record[15] = 0x12;
    const double odometer = 1234.5;
    std::memcpy(record.data() + 16, &odometer, 8);
    std::memcpy(record.data() + 24, "01B01", 5);
    std::memcpy(record.data() + 29, "PX4-68  02x00", 13);
    record[42] = 0x01;   // unit serial 0x80000001
    record[45] = 0x80;

    const DeviceInfo info = deviceInfoFromRecord(record);
    EXPECT_EQ(info.loggingVersion, 0x0102u);
    EXPECT_EQ(info.serial, 1234u);
    EXPECT_EQ(info.pageSize, 2048u);
    EXPECT_EQ(info.eccSize, 64u);
    EXPECT_EQ(info.lifeTimer, 0x12345678u);
    EXPECT_EQ(info.odometer, 1234.5);
    EXPECT_EQ(info.bootVersion, "01B01");
    EXPECT_EQ(info.firmware, "PX4-68  02x00");
    EXPECT_EQ(info.oemSerial, 0x80000001u);
    EXPECT_EQ(info.modelName(), "PX4-68");
    EXPECT_EQ(info.firmwareVersion().text(), "02x00");
    EXPECT_EQ(deviceInfoRecord(info), record);
}

TEST(DeviceInfoRecord, AnUnfilledRecordHasNoFirmwareVersion)
{
    const DeviceInfoRecord record = unfilledDeviceInfoRecord();
    EXPECT_EQ(record[37], 'N');
    EXPECT_EQ(std::count(record.begin(), record.end(), 0), 45);
    const DeviceInfo info = deviceInfoFromRecord(record);
    // Exactly the record's bytes, zeros included.
    EXPECT_EQ(info.firmware.size(), 13u);
    EXPECT_EQ(info.bootVersion, std::string(5, '\0'));
    EXPECT_TRUE(info.hasNoFirmwareVersion());
    EXPECT_EQ(info.modelName(), "");
}

TEST(DeviceInfoRecord, TextsAreCutToTheirFields)
{
    DeviceInfo info;
    info.bootVersion = "01B01-long";
    info.firmware = "A very long identity text";
    info.serial = 0x12345;   // 16 bits on the wire
    const DeviceInfo back = deviceInfoFromRecord(deviceInfoRecord(info));
    EXPECT_EQ(back.bootVersion, "01B01");
    EXPECT_EQ(back.firmware, "A very long i");
    EXPECT_EQ(back.serial, 0x2345u);
    EXPECT_EQ(firmwareText("PX4-68", "02x00"), "PX4-68  02x00");
    EXPECT_EQ(firmwareText("LONGMODELNAME", "01x00"), "LONGMODE01x00");
}

TEST(LogRunEntry, TwelveBytesStampThenValues)
{
    const LogRunEntry entry = {1, 2, 3, 4, 5, 6, 0x44, 0x33, 0x22, 0x11, 0xBB, 0xAA};
    const LogRun run = logRunFromEntry(entry);
    EXPECT_EQ(run.stamp, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(run.value32, 0x11223344u);
    EXPECT_EQ(run.value16, 0xAABBu);
    EXPECT_EQ(logRunEntry(run), entry);
}

TEST(ClockBcd, SixPackedFieldsInTheDisplaysOrder)
{
    const ClockFields fields{59, 5, 14, 9, 3, 2024};
    EXPECT_EQ(toClockBcd(fields), (std::array<std::uint8_t, 6>{0x59, 0x05, 0x14, 0x09, 0x03, 0x24}));
    EXPECT_EQ(toClockBcd(ClockFields{0, 0, 0, 1, 1, 2000}), (std::array<std::uint8_t, 6>{0, 0, 0, 1, 1, 0}));
    EXPECT_EQ(toClockBcd(ClockFields{0, 0, 23, 31, 12, 2099})[5], 0x99);
}

TEST(ClockBcd, LocalFieldsOfACalendarTime)
{
    std::tm wanted{};
    wanted.tm_year = 2024 - 1900;
    wanted.tm_mon = 2;
    wanted.tm_mday = 9;
    wanted.tm_hour = 14;
    wanted.tm_min = 5;
    wanted.tm_sec = 59;
    wanted.tm_isdst = -1;
    const std::time_t when = std::mktime(&wanted);
    const ClockFields fields = localClockFields(when);
    EXPECT_EQ(toClockBcd(fields), (std::array<std::uint8_t, 6>{0x59, 0x05, 0x14, 0x09, 0x03, 0x24}));

    // A time the calendar cannot hold has no local time.
    try {
        localClockFields(std::numeric_limits<std::time_t>::max());
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "could not convert calendar time to local time");
    }
}

} // namespace
