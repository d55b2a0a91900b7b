#include "plugin/righost_hostimpl.h"

#include "plugin/fakeplugin.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using righost::HostImpl;
using righost::testing::FakePlugin;
using righost::testing::RecordingOwner;

namespace {

// The plug-in's answer to 8006: nullopt refuses the code, 0 asks for ISR mode, else polling.
void answerIsrMode(FakePlugin& plugin, std::optional<std::uint64_t> answer)
{
    plugin.onIoctl = [answer](IoctlRequest& request) {
        if (request.code != IOCTL_CAN_ISR_MODE || !answer)
            return false;
        request.value[0] = *answer;
        return true;
    };
}

Message::CanFdFrame fdFrame(std::uint8_t bus, std::uint32_t identifier, std::uint8_t length)
{
    Message::CanFdFrame frame;
    frame.bus = bus;
    frame.identifier = identifier;
    frame.length = length;
    std::iota(frame.data.begin(), frame.data.end(), std::uint8_t{1});
    return frame;
}

Message::CanFrame canFrame(std::uint8_t bus, std::uint32_t identifier, std::uint8_t first)
{
    Message::CanFrame frame;
    frame.bus = bus;
    frame.identifier = identifier;
    frame.length = 8;
    frame.data[0] = first;
    return frame;
}

struct HostFixture : ::testing::Test
{
    RecordingOwner owner;
    FakePlugin plugin;
};

using HostTable = HostFixture;
using HostCan = HostFixture;
using HostSerial = HostFixture;
using HostBinding = HostFixture;

} // namespace

TEST_F(HostTable, ReservedSlotsAreNeutralAndTheVersionIsThree)
{
    HostImpl host(owner, FakePlugin::entryPoints());
    RigHost* self = host.rigHost();
    const RigHostVtbl& t = *self->vtbl;
    EXPECT_EQ(t.get_api_version(self), 3);
    EXPECT_EQ(t.reserved_1(self, 7), 0u);
    EXPECT_FALSE(t.reserved_2(self, 7));
    EXPECT_EQ(t.reserved_4(self, 7), 0u);
    EXPECT_FALSE(t.reserved_5(self, 7));
    EXPECT_TRUE(t.can_bus_ok(self, 99));
    t.reserved_3(self);
    t.reserved_6(self, 1, 2);
    t.reserved_16(self, 1);
    t.reserved_17(self);
    t.reserved_18(self);
    t.reserved_22(self, 1, 2);
    t.reserved_23(self);
    t.reserved_24(self);
    t.reserved_30(self, 1, 2, 3, 4);
    const CanControlRequest bitRate{8, 3};
    t.can_control(self, 0, &bitRate);
    EXPECT_NO_THROW(host.rethrowParked());
}

TEST_F(HostTable, OutputsGrowToTheHighestNumberUsed)
{
    HostImpl host(owner, FakePlugin::entryPoints());
    plugin.onTick = [&] {
        plugin.table().output_set_double(plugin.host, 3, 2.5);
        plugin.table().output_set_int(plugin.host, 1, -16);
    };
    host.pluginTick();
    ASSERT_EQ(host.outputs().size(), 4u);
    EXPECT_EQ(host.outputs()[3].value, 2.5);
    EXPECT_EQ(host.outputs()[1].colour, -16);
    EXPECT_EQ(host.outputs()[0].value, 0.0);
}

// A slot that fails inside a plug-in call answers its neutral value to the plug-in; the host's
// wrapper rethrows the failure after the plug-in returned, and the next call is clean.
TEST_F(HostTable, SlotFailuresReachTheWrapperThatCalledThePlugin)
{
    HostImpl host(owner, FakePlugin::entryPoints());
    struct Case
    {
        const char* name;
        std::function<void()> misuse;
        const char* text;   // part of what()
    } cases[] = {
        {"can_rx_read null data",
         [&] {
             host.pushCanFrame(canFrame(0, 1, 1));
             plugin.table().can_rx_read(plugin.host, 0, nullptr, nullptr);
         },
         "can_rx_read"},
        {"mem_write past the end",
         [&] {
             plugin.table().mem_create(plugin.host, 4, 16);
             const std::array<std::uint8_t, 8> bytes{};
             plugin.table().mem_write(plugin.host, 4, 12, bytes.data(), 8);
         },
         "SimMemory::write overrun"},
        {"mem_pointer of an empty region",
         [&] { EXPECT_EQ(plugin.table().mem_pointer(plugin.host, 77), nullptr); },
         "pointer access"},
        {"serial_tx null data", [&] { plugin.table().serial_tx(plugin.host, 0, nullptr, 4); }, "serial_tx"},
        {"lcd_get_frame_buffer null stride",
         [&] { EXPECT_EQ(plugin.table().lcd_get_frame_buffer(plugin.host, nullptr), nullptr); },
         "lcd_get_frame_buffer"},
    };
    for (const Case& c : cases)
    {
        bool returned = false;
        plugin.onTick = [&] {
            c.misuse();
            returned = true;   // the plug-in's own code went on after the failed slot
        };
        try
        {
            host.pluginTick();
            ADD_FAILURE() << c.name << ": nothing thrown";
        }
        catch (const std::exception& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << c.name << ": " << error.what();
        }
        EXPECT_TRUE(returned) << c.name;
        plugin.onTick = nullptr;
        EXPECT_NO_THROW(host.pluginTick()) << c.name;
    }
}

TEST_F(HostCan, QueueHoldsAtMost2049AndDropsTheOldest)
{
    answerIsrMode(plugin, 1);
    HostImpl host(owner, FakePlugin::entryPoints());
    for (std::uint32_t i = 0; i < 2050; ++i)
        host.pushCanFrame(canFrame(0, i, 0));
    EXPECT_EQ(host.queuedFrames(), 2049u);
    CanPopRecord record{};
    plugin.onTick = [&] { EXPECT_TRUE(plugin.table().can_rx_pop_frame(plugin.host, &record)); };
    host.pluginTick();
    EXPECT_EQ(record.identifier, 1u);
}

TEST_F(HostCan, ReadsTakeOnlyTheHeadFrameOfTheirBus)
{
    answerIsrMode(plugin, 1);
    HostImpl host(owner, FakePlugin::entryPoints());
    host.pushCanFdFrame(fdFrame(1, 0x10, 12));
    host.pushCanFdFrame(fdFrame(0, 0x20, 12));
    plugin.onTick = [&] {
        const RigHostVtbl& t = plugin.table();
        std::array<std::uint8_t, 64> data{};
        std::uint8_t length = 99;
        t.can_rx_read(plugin.host, 0, data.data(), &length);
        EXPECT_EQ(length, 99) << "head frame belongs to bus 1";
        EXPECT_EQ(t.can_rx_pending(plugin.host, 0), 16);
        EXPECT_EQ(t.can_rx_pending(plugin.host, 2), 0);

        // A 12-byte frame through the classic read: 8 bytes, its true length.
        data.fill(0xEE);
        t.can_rx_read(plugin.host, 1, data.data(), &length);
        EXPECT_EQ(length, 12);
        EXPECT_EQ(data[7], 8);
        EXPECT_EQ(data[8], 0xEE);

        // Through the FD read with room for 8: 8 bytes and 8 reported.
        data.fill(0xEE);
        t.can_rx_read_fd(plugin.host, 0, data.data(), &length, 8);
        EXPECT_EQ(length, 8);
        EXPECT_EQ(data[7], 8);
        EXPECT_EQ(data[8], 0xEE);
        EXPECT_EQ(t.can_rx_pending(plugin.host, 0), 0);
    };
    host.pluginTick();
    EXPECT_EQ(host.queuedFrames(), 0u);
}

TEST_F(HostCan, FdReadCopiesUpToTheFrameLengthAndSixtyFour)
{
    answerIsrMode(plugin, 1);
    HostImpl host(owner, FakePlugin::entryPoints());
    const struct
    {
        std::uint8_t length;
        std::uint8_t maximum;
        std::uint8_t want;
    } cases[] = {{12, 64, 12}, {64, 255, 64}, {200, 255, 64}, {5, 0, 0}};
    for (const auto& c : cases)
    {
        host.pushCanFdFrame(fdFrame(0, 1, c.length));
        std::array<std::uint8_t, 256> data{};
        std::uint8_t length = 99;
        plugin.onTick = [&] { plugin.table().can_rx_read_fd(plugin.host, 0, data.data(), &length, c.maximum); };
        host.pluginTick();
        EXPECT_EQ(length, c.want) << int(c.length) << "/" << int(c.maximum);
        EXPECT_EQ(data[c.want], 0) << "nothing beyond the copied bytes";
    }
}

TEST_F(HostCan, IsrModeDeliversEveryFrameAndForbidsPopping)
{
    for (const std::optional<std::uint64_t> answer : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{0}})
    {
        answerIsrMode(plugin, answer);
        plugin.calls.clear();
        HostImpl host(owner, FakePlugin::entryPoints());
        EXPECT_TRUE(host.canIsrMode());
        for (std::uint8_t i = 0; i < 3; ++i)
            host.pushCanFrame(canFrame(i, 0x100u + i, i));
        std::vector<std::uint32_t> delivered;
        plugin.onCanIsr = [&](std::uint16_t bus, std::uint32_t identifier) {
            std::array<std::uint8_t, 8> data{};
            std::uint8_t length = 0;
            plugin.table().can_rx_read(plugin.host, bus, data.data(), &length);
            EXPECT_EQ(data[0], bus);
            // The read leaves the frame queued: the host removes it after the call.
            EXPECT_EQ(plugin.table().can_rx_pending(plugin.host, bus), 16);
            delivered.push_back(identifier);
        };
        host.dispatchCanIsr();
        EXPECT_EQ(delivered, (std::vector<std::uint32_t>{0x100, 0x101, 0x102}));
        EXPECT_EQ(host.queuedFrames(), 0u);

        host.pushCanFrame(canFrame(0, 1, 0));
        plugin.onTick = [&] {
            CanPopRecord record{};
            EXPECT_FALSE(plugin.table().can_rx_pop_frame(plugin.host, &record));
        };
        try
        {
            host.pluginTick();
            ADD_FAILURE() << "pop in ISR mode must fail the call";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "Do not use can_rx_pop_frame for plugins that use CAN ISR");
        }
        plugin.onTick = nullptr;
        host.dispatchCanIsr();
        EXPECT_EQ(host.queuedFrames(), 0u);
        const auto asked = std::count_if(plugin.ioctls.begin(), plugin.ioctls.end(),
                                         [](const IoctlRequest& r) { return r.code == IOCTL_CAN_ISR_MODE; });
        EXPECT_EQ(asked, 1) << "the mode is asked once";
        plugin.ioctls.clear();
    }
}

// The mode can only be asked of a plug-in the host already holds: a pop inside the plug-in's
// init or close must not settle it as ISR mode for the whole run.
TEST_F(HostCan, APopBeforeThePluginIsBoundLeavesTheModeUnasked)
{
    answerIsrMode(plugin, 1);
    bool popped = true;
    plugin.onInit = [&] {
        CanPopRecord record{};
        popped = plugin.table().can_rx_pop_frame(plugin.host, &record);
    };
    HostImpl host(owner, FakePlugin::entryPoints());
    EXPECT_FALSE(popped);
    EXPECT_FALSE(host.canIsrMode()) << "the polling plug-in was taken for an ISR one";
    host.pushCanFrame(canFrame(0, 0x10, 4));
    plugin.onTick = [&] {
        CanPopRecord record{};
        popped = plugin.table().can_rx_pop_frame(plugin.host, &record);
    };
    EXPECT_NO_THROW(host.pluginTick());
    EXPECT_TRUE(popped);
}

TEST_F(HostCan, PopFillsTheRecordAndKeepsByteSeven)
{
    answerIsrMode(plugin, 1);
    HostImpl host(owner, FakePlugin::entryPoints());
    host.pushCanFdFrame(fdFrame(3, 0x1ABCDEF, 12));
    CanPopRecord record{};
    record.unchanged = 0x5A;
    bool taken = false;
    bool second = true;
    plugin.onTick = [&] {
        taken = plugin.table().can_rx_pop_frame(plugin.host, &record);
        second = plugin.table().can_rx_pop_frame(plugin.host, &record);
    };
    host.pluginTick();
    EXPECT_TRUE(taken);
    EXPECT_FALSE(second);
    EXPECT_EQ(record.identifier, 0x1ABCDEFu);
    EXPECT_EQ(record.bus, 3);
    EXPECT_EQ(record.length, 12);
    EXPECT_EQ(record.unchanged, 0x5A);
    EXPECT_EQ(record.data[7], 8);
}

TEST_F(HostCan, TransmitPassesTheLengthOnWithTheBytesThatFit)
{
    HostImpl host(owner, FakePlugin::entryPoints());
    std::array<std::uint8_t, 70> bytes{};
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    plugin.onTick = [&] {
        plugin.table().can_tx(plugin.host, 1, 0x456, bytes.data(), 12);
        plugin.table().can_tx(plugin.host, 0, 0x7, bytes.data(), 2);
        plugin.table().can_tx_fd(plugin.host, 2, 0x12345678, bytes.data(), 70, 3);
    };
    host.pluginTick();
    ASSERT_EQ(owner.canFrames.size(), 2u);
    EXPECT_EQ(owner.canFrames[0].bus, 1);
    EXPECT_EQ(owner.canFrames[0].identifier, 0x456u);
    EXPECT_EQ(owner.canFrames[0].length, 12);
    EXPECT_EQ(owner.canFrames[0].data[7], 8);
    EXPECT_EQ(owner.canFrames[1].length, 2);
    EXPECT_EQ(owner.canFrames[1].data[1], 2);
    EXPECT_EQ(owner.canFrames[1].data[2], 0) << "bytes past the length are zero";
    ASSERT_EQ(owner.canFdFrames.size(), 1u);
    EXPECT_EQ(owner.canFdFrames[0].length, 70);
    EXPECT_EQ(owner.canFdFrames[0].flags, 3);
    EXPECT_EQ(owner.canFdFrames[0].data[63], 64);
}

TEST_F(HostSerial, RingKeepsTheLast1024BytesOfAPort)
{
    HostImpl host(owner, FakePlugin::entryPoints());
    std::vector<std::uint8_t> bytes(3000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    host.pushSerialData(2, bytes.data(), bytes.size());
    host.pushSerialData(2, bytes.data(), 0);
    EXPECT_EQ(host.serialWaiting(2), 1024u);

    std::vector<std::uint8_t> read(2000, 0);
    std::uint16_t unused = 99;
    plugin.onTick = [&] {
        unused = plugin.table().serial_rx_count(plugin.host, 9);
        EXPECT_EQ(plugin.table().serial_rx_count(plugin.host, 2), 1024);
        plugin.table().serial_rx_read(plugin.host, 2, read.data(), 2000);
    };
    host.pluginTick();
    EXPECT_EQ(unused, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(read.begin(), read.begin() + 1024),
              std::vector<std::uint8_t>(bytes.end() - 1024, bytes.end()));
    EXPECT_EQ(read[1024], 0);
    EXPECT_EQ(host.serialWaiting(2), 0u);

    // Appending to a ring that is partly full overwrites the oldest bytes.
    std::vector<std::uint8_t> first(1000, 0xAA);
    std::vector<std::uint8_t> second(100, 0xBB);
    host.pushSerialData(2, first.data(), first.size());
    host.pushSerialData(2, second.data(), second.size());
    EXPECT_EQ(host.serialWaiting(2), 1024u);
    plugin.onTick = [&] { plugin.table().serial_rx_read(plugin.host, 2, read.data(), 1); };
    host.pluginTick();
    EXPECT_EQ(read[0], 0xAA);
    EXPECT_EQ(host.serialWaiting(2), 1023u);
}

TEST_F(HostSerial, PortsWithBytesAreNotifiedInPortOrder)
{
    answerIsrMode(plugin, 1);
    HostImpl host(owner, FakePlugin::entryPoints());
    const std::uint8_t byte = 0x41;
    host.pushSerialData(7, &byte, 1);
    host.pushSerialData(1, &byte, 1);
    plugin.onTick = [&] { plugin.table().serial_rx_count(plugin.host, 4); };
    host.pluginTick();
    plugin.calls.clear();
    host.dispatchCanIsr();
    EXPECT_EQ(plugin.calls, (std::vector<std::string>{"serial_rx_isr 1", "serial_rx_isr 7"}));

    plugin.onTick = [&] { plugin.table().serial_tx(plugin.host, 5, &byte, 1); };
    host.pluginTick();
    ASSERT_EQ(owner.serialData.size(), 1u);
    EXPECT_EQ(owner.serialData[0].port, 5);
    EXPECT_EQ(owner.serialData[0].data, std::vector<std::uint8_t>{0x41});
}

TEST_F(HostBinding, WithoutAShellThePanelComesFromTheFirmware)
{
    plugin.panelWidth = 320;
    plugin.panelHeight = 240;
    for (const char* shell : {static_cast<const char*>(nullptr), "SomeShell"})
    {
        for (const bool noShell : {false, true})
        {
            plugin.shellName = shell;
            owner.isNoShell = noShell;
            HostImpl host(owner, FakePlugin::entryPoints());
            EXPECT_EQ(host.layoutText(), "{layout:{buttons:[],leds:[],panel_corner_size:0,panel_border:0,"
                                         "panel_rect:{x:0,y:0,w:320,h:240}}}");
            EXPECT_EQ(host.panel().width, 320u);
            EXPECT_EQ(host.panel().height, 240u);
            EXPECT_TRUE(host.frameMemory().created());
            EXPECT_EQ(host.frameMemory().geometry().width, 320u);
            EXPECT_EQ(host.frameMemory().geometry().height, 240u);
            EXPECT_EQ(host.sharedMemoryName().size(), 32u);
        }
    }
}

TEST_F(HostBinding, RefusalsOfTheFirmwareEndTheConstruction)
{
    plugin.refuseInit = true;
    try
    {
        HostImpl host(owner, FakePlugin::entryPoints());
        ADD_FAILURE() << "refused init";
    }
    catch (const kelm::Exception& error)
    {
        EXPECT_EQ(error.message(), L"Simulator plugin initialization failed.");
    }
    EXPECT_EQ(std::count(plugin.calls.begin(), plugin.calls.end(), "SIM_simulator_close"), 0);

    // No panel size: no shared memory, and the plug-in is not closed.
    plugin.refuseInit = false;
    plugin.answerPanel = false;
    try
    {
        HostImpl host(owner, FakePlugin::entryPoints());
        ADD_FAILURE() << "no panel size";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Could not get display size from firmware");
    }
    EXPECT_EQ(std::count(plugin.calls.begin(), plugin.calls.end(), "SIM_simulator_close"), 0);
}

TEST_F(HostBinding, AFailedSlotDuringInitFailsTheConstruction)
{
    plugin.onInit = [&] { plugin.table().mem_read(plugin.host, 3, 0, nullptr, 4); };
    try
    {
        HostImpl host(owner, FakePlugin::entryPoints());
        ADD_FAILURE() << "constructed";
    }
    catch (const std::exception& error)
    {
        EXPECT_NE(std::string(error.what()).find("mem_read"), std::string::npos) << error.what();
    }
    EXPECT_EQ(std::count(plugin.calls.begin(), plugin.calls.end(), "SIM_simulator_close"), 0);
}

TEST_F(HostBinding, CloseRunsWhileFrameMemoryAndRegionsStillExist)
{
    bool frameBufferAtClose = false;
    bool regionAtClose = false;
    {
        HostImpl host(owner, FakePlugin::entryPoints());
        plugin.table().mem_create(plugin.host, 2, 64);
        plugin.onClose = [&] {
            std::uint32_t stride = 0;
            frameBufferAtClose = plugin.table().lcd_get_frame_buffer(plugin.host, &stride) != nullptr;
            regionAtClose = plugin.table().mem_pointer(plugin.host, 2) != nullptr;
        };
    }
    EXPECT_TRUE(frameBufferAtClose);
    EXPECT_TRUE(regionAtClose);
    EXPECT_EQ(std::count(plugin.calls.begin(), plugin.calls.end(), "SIM_simulator_close"), 1);
}

TEST_F(HostBinding, QueriesAnswerTheLowWordOrZero)
{
    static const char json[] = "{\"name\":\"X\"}";
    plugin.onIoctl = [](IoctlRequest& request) {
        switch (request.code)
        {
        case IOCTL_PAGE_SIZE: request.value[0] = 0x1'0000'0800ull; return true;
        case IOCTL_SETUP_OFFSET: request.value[0] = 4096; return true;
        case IOCTL_STARTUP_JSON: request.value[0] = reinterpret_cast<std::uintptr_t>(json); return true;
        case IOCTL_SET_FSROOT: return request.op == IoctlOpWrite && request.value[0] != 0;
        default: return false;
        }
    };
    HostImpl host(owner, FakePlugin::entryPoints());
    EXPECT_EQ(host.pageSize(), 0x800u);
    EXPECT_EQ(host.setupOffset(), 4096u);
    EXPECT_EQ(host.eccSize(), 0u);
    EXPECT_EQ(host.loggingVersion(), 0u);
    EXPECT_EQ(host.pluginStartupJson(), json);
    EXPECT_EQ(host.pluginSetupPath(), nullptr);
    const char root[] = "/tmp/root";
    EXPECT_TRUE(host.setFsRoot(root));
    EXPECT_EQ(plugin.ioctls.back().value[0], reinterpret_cast<std::uintptr_t>(root));
    EXPECT_EQ(host.pluginName(), "Fake");
    EXPECT_EQ(host.pluginVersion(), "1.0");
}

// A start before any upload finds region 1 as an unprogrammed display's flash: erased, of the
// size the plug-in answers; an earlier upload is left as it stands.
TEST_F(HostBinding, AStartBeforeAnyUploadFindsTheFlashErased)
{
    constexpr std::uint32_t FlashSize = 4096;
    plugin.onIoctl = [](IoctlRequest& request) {
        if (request.code != IOCTL_MEMORY_SIZE)
            return false;
        request.value[1] = FlashSize;
        return true;
    };
    const struct
    {
        const char* what;
        bool uploaded;
        std::uint8_t first;
    } cases[] = {{"nothing uploaded", false, 0xFF}, {"a block uploaded", true, 0x5A}};
    for (const auto& c : cases)
    {
        HostImpl host(owner, FakePlugin::entryPoints());
        if (c.uploaded)
        {
            const std::uint8_t block[] = {0x5A};
            host.setupRegion().write(0, block, 1);
        }
        std::uint8_t* flash = nullptr;
        std::vector<std::uint8_t> seen;
        plugin.onStart = [&] {
            flash = plugin.table().mem_pointer(plugin.host, 1);
            if (flash != nullptr)
                seen.assign(flash, flash + FlashSize);
        };
        EXPECT_NO_THROW(host.pluginStart()) << c.what;
        ASSERT_NE(flash, nullptr) << c.what;
        EXPECT_EQ(host.memory().region(1).size(), FlashSize) << c.what;
        ASSERT_EQ(seen.size(), FlashSize) << c.what;
        EXPECT_EQ(seen[0], c.first) << c.what;
        EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 0xFF), FlashSize - 1) << c.what;
    }
}
