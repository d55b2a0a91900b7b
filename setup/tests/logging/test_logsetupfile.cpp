#include "logging/setup_logsetupfile.h"

#include "logging/setup_logrecordtable.h"
#include "logging/test_logstore.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>


using namespace logstore;

namespace {

std::vector<std::string> namesOf(OB5_Item parent, std::uint16_t tid)
{
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < OB5_getItemCount(parent, tid); ++i)
        names.push_back(nameOf(OB5_getItem(parent, tid, i)));
    return names;
}

OB5_Item childNamed(OB5_Item parent, std::uint16_t tid, const std::string& name)
{
    for (std::int32_t i = 0; i < OB5_getItemCount(parent, tid); ++i) {
        if (nameOf(OB5_getItem(parent, tid, i)) == name)
            return OB5_getItem(parent, tid, i);
    }
    return nullptr;
}

std::optional<std::uint8_t> u8Of(OB5_Item item, std::uint16_t vid)
{
    return StorageItemValues(item).storedValueTP<std::uint8_t>(vid);
}

class LogSetupFile : public ::testing::Test
{
protected:
    OB5_Item logRoot(const LogSetupFileWriter& writer) const { return OB5_getRoot(writer.logSession().handle()); }
    OB5_Item logDisplay(const LogSetupFileWriter& writer) const { return OB5_getItem(logRoot(writer), EQUIP_PX76, 0); }

    LogStore store;
    testsupport::TempDir m_folder;
};

} // namespace

TEST_F(LogSetupFile, PruningKeepsPageZeroAndTheChannelsTheLoggerCanRead)
{
    store.addPage(1);
    store.addPage(2);
    const OB5_Item unnumbered = add(store.display, TID_SCREEN_PAGES);
    (void)unnumbered;
    const OB5_Item input = store.addInput(TID_A2D, 1, 3);
    store.addChannel(input, "Scalar");
    store.addChannel(input, "Function", TID_FUNCTION);
    store.addChannel(input, "Maths", TID_MATHS);
    const OB5_Item noSensor = store.addChannel(input, "No sensor");
    OB5_deleteItem(OB5_getReference(noSensor, 65));
    for (const std::uint16_t tid : {TID_BITMAP, TID_FONT_TABLE, TID_BITMAP_SEL, TID_ALARM, TID_ERROR_STRING,
                                    TID_ON_CHANGE})
        add(store.display, tid);
    const OB5_Item device = store.addDevice();
    const OB5_Item deviceSource = addNamed(device, TID_SOURCE, "device source");
    store.addChannel(deviceSource, "Device channel", TID_SCALAR, device);
    const OB5_Item quiet = store.addDevice();
    addNamed(quiet, TID_SCALAR, "scalar of a device without channels");

    LogSetupFileWriter writer(store.session);
    writer.copyAndPrune();
    const OB5_Item display = logDisplay(writer);
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(OB5_getItemCount(display, TID_SCREEN_PAGES), 1);
    EXPECT_EQ(StorageItemValues(OB5_getItem(display, TID_SCREEN_PAGES, 0)).storedValueTP<std::uint16_t>(VID_IDNUM),
              std::uint16_t{0});
    EXPECT_EQ(namesOf(display, TID_OUTPUT), (std::vector<std::string>{"Scalar", "Function", "Device channel"}));
    EXPECT_NE(childNamed(display, TID_SCALAR, "Device channel sensor"), nullptr);
    EXPECT_EQ(childNamed(display, TID_SCALAR, "scalar of a device without channels"), nullptr);
    for (const std::uint16_t tid : {TID_BITMAP, TID_FONT_TABLE, TID_BITMAP_SEL, TID_ALARM, TID_ERROR_STRING,
                                    TID_ON_CHANGE})
        EXPECT_EQ(OB5_getItemCount(display, tid), 0) << tid;
    // The devices themselves stay, and the source is only read.
    EXPECT_EQ(OB5_getItemCount(logRoot(writer), EQUIP_EXTERNAL), 2);
    EXPECT_EQ(OB5_getItemCount(store.display, TID_SCREEN_PAGES), 4);
    EXPECT_EQ(OB5_getItemCount(store.display, TID_OUTPUT), 4);
}

TEST_F(LogSetupFile, ChannelsOfOneMessageReadItsCarrierWithTheirOwnLayout)
{
    const OB5_Item bus0 = store.addDevice();
    store.addDevice();
    const OB5_Item third = store.addDevice();
    const OB5_Item first = store.addSignal(bus0, {0x100, 0, 8, 1, true}, 3);
    const OB5_Item second = store.addSignal(bus0, {0x100, 12, 4, 0, false}, 4);
    const OB5_Item guarded = store.addSignal(bus0, {0x180, 0, 16, 2, true, true}, 5);
    const OB5_Item unlogged = store.addSignal(bus0, {0x200, 0, 8}, 255);
    const OB5_Item elsewhere = store.addSignal(third, {0x100, 0, 8}, 3);
    store.addChannel(first, "First");
    store.addChannel(second, "Second");
    store.addChannel(guarded, "Guarded");
    store.addChannel(unlogged, "Unlogged");
    store.addChannel(elsewhere, "Elsewhere");
    const OB5_Item gone = addNamed(bus0, TID_SOURCE, "gone");
    store.addChannel(gone, "Orphan");
    OB5_deleteItem(gone);
    LogRecordTableBuilder(SetupItemAdaptor(store.root)).build(true);

    LogSetupFileWriter writer(store.session);
    writer.copyAndPrune();
    writer.mergeCanMessages();
    const OB5_Item display = logDisplay(writer);
    const OB5_Item logBus0 = OB5_getItem(logRoot(writer), EQUIP_EXTERNAL, 0);
    const OB5_Item logThird = OB5_getItem(logRoot(writer), EQUIP_EXTERNAL, 2);
    EXPECT_EQ(namesOf(display, TID_OUTPUT),
              (std::vector<std::string>{"First", "Second", "Guarded", "Unlogged", "Elsewhere"}));
    // The carriers of logged messages stay; the unlogged signal never had a mask.
    EXPECT_EQ(namesOf(logBus0, TID_SOURCE), (std::vector<std::string>{nameOf(first), nameOf(guarded)}));
    EXPECT_EQ(namesOf(logThird, TID_SOURCE), (std::vector<std::string>{nameOf(elsewhere)}));

    const OB5_Item carrier = OB5_getItem(logBus0, TID_SOURCE, 0);
    struct Case
    {
        const char* channel;
        std::uint8_t start;
        std::uint8_t length;
        std::uint8_t dataType;
        std::uint8_t littleEndian;
    } cases[] = {
        {"First", 0, 8, 1, 1},
        {"Second", 12, 4, 0, 0},
    };
    for (const Case& c : cases) {
        const OB5_Item channel = childNamed(display, TID_OUTPUT, c.channel);
        EXPECT_EQ(OB5_getReference(channel, 1), carrier) << c.channel;
        EXPECT_EQ(u8Of(channel, VID_CAN_DBC_START_BIT), c.start) << c.channel;
        EXPECT_EQ(u8Of(channel, VID_CAN_DBC_LENGTH), c.length) << c.channel;
        EXPECT_EQ(u8Of(channel, VID_CAN_DBC_DATA_TYPE), c.dataType) << c.channel;
        EXPECT_EQ(u8Of(channel, VID_LITTLE_ENDIAN), c.littleEndian) << c.channel;
    }
    EXPECT_EQ(u8Of(carrier, VID_LITTLE_ENDIAN), 1);
    const OB5_Item guardedChannel = childNamed(display, TID_OUTPUT, "Guarded");
    EXPECT_EQ(u8Of(guardedChannel, VID_PROTECTED_CAN_DBC_LENGTH), 16);
    EXPECT_EQ(u8Of(guardedChannel, VID_PROTECTED_CAN_DBC_DATA_TYPE), 2);
    EXPECT_EQ(u8Of(guardedChannel, VID_PROTECTED_LITTLE_ENDIAN), 1);
    EXPECT_FALSE(OB5_valueHandle(guardedChannel, VID_CAN_DBC_START_BIT));
    // Neither merged nor re-pointed: no layout is written on it.
    EXPECT_FALSE(OB5_valueHandle(childNamed(display, TID_OUTPUT, "Elsewhere"), VID_CAN_DBC_START_BIT));
}

TEST_F(LogSetupFile, WriteSavesAStoreOrFailsWithoutLeavingAFile)
{
    const OB5_Item input = store.addInput(TID_A2D, 1, 3);
    store.addChannel(input, "Scalar");
    const std::filesystem::path good = m_folder / "log.stu";
    LogSetupFileWriter writer(store.session);
    const Display::Error saved = writer.write(kelm::String(good.wstring()), true);
    EXPECT_TRUE(saved.succeeded()) << saved.text().toUtf8();
    Obsidia5::Session reopened;
    OB5_Location location{};
    location.kind = OB5_LOCATION_FILE;
    const std::wstring wide = good.wstring();
    location.pointer = wide.c_str();
    ASSERT_EQ(reopened.open(location), 0);
    const OB5_Item display = OB5_getItem(OB5_getRoot(reopened.handle()), EQUIP_PX76, 0);
    EXPECT_EQ(namesOf(display, TID_OUTPUT), (std::vector<std::string>{"Scalar"}));

    // Tests may run as root, who writes into any folder: a folder that is a file refuses all.
    const std::filesystem::path plainFile = m_folder / "not a folder";
    std::ofstream(plainFile) << "text";
    struct Case
    {
        const char* name;
        std::filesystem::path path;
    } cases[] = {
        {"folder that cannot be written", plainFile / "log.stu"},
        {"missing folder", m_folder / "missing" / "log.stu"},
    };
    for (const Case& c : cases) {
        const kelm::String path(c.path.wstring());
        const Display::Error error = writer.write(path, true);
        EXPECT_EQ(error.code, Display::Error::Failed) << c.name;
        EXPECT_EQ(error.message.toUtf8(), "Failed to save log setup to \"" + c.path.string() + "\".") << c.name;
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.name;
    }
    // A save over an earlier file that fails leaves no temporary file beside it.
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left.size(), 2u);
}
