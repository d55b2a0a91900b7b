#include "firmware_fixture.h"

#include "host/vzve9_host.h"
#include "plugin/vzve9_simplugin.h"
#include "can/vzve9_cansim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace vzve9;

using PluginBoundary = FirmwareTest;

TEST_F(PluginBoundary, SecondInitIsRefusedAndKeepsTheFirstHost)
{
    FakeRigHost other;
    EXPECT_EQ(simulatorInit(other.host()), nullptr);
    EXPECT_EQ(registeredHost(), fake.host());

    simulatorClose();
    EXPECT_EQ(registeredHost(), nullptr);
    EXPECT_EQ(simulatorInit(other.host()), plugin);
    EXPECT_EQ(registeredHost(), other.host());
}

TEST_F(PluginBoundary, NullHostRegistersNothing)
{
    simulatorClose();
    EXPECT_EQ(simulatorInit(nullptr), nullptr);
    EXPECT_EQ(registeredHost(), nullptr);
    EXPECT_EQ(simulatorInit(fake.host()), plugin);
}

TEST_F(PluginBoundary, FixedAnswers)
{
    const SimPluginVtbl& t = *plugin->vtbl;
    EXPECT_EQ(t.get_api_version(plugin), 1);
    EXPECT_EQ(t.reserved_1(plugin, 77), 0);
    EXPECT_STREQ(t.get_name(plugin), "VARKO ZVE9");
    EXPECT_STREQ(t.get_version(plugin), "10X15");
    EXPECT_EQ(t.get_shell_name(plugin), nullptr);
    const std::uint32_t* list = t.reserved_12(plugin);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], 0u);
    EXPECT_EQ(t.reserved_12(plugin), list);
}

TEST_F(PluginBoundary, TenTicksCountOneToTenAndWrap)
{
    for (int expected = 1; expected <= 10; ++expected)
        EXPECT_EQ(plugin->vtbl->tick(plugin), expected);
    EXPECT_EQ(pluginTickCounter(), 0);
    EXPECT_EQ(plugin->vtbl->tick(plugin), 1);
}

struct IoctlCase
{
    std::int32_t op;
    std::int32_t code;
    bool answer;
    std::uint64_t word0;
    std::uint64_t word1;
};

constexpr std::uint64_t Filler = 0xA5A5A5A5A5A5A5A5ull;

TEST_F(PluginBoundary, IoctlTable)
{
    const IoctlCase cases[] = {
        {IoctlOpRead, IOCTL_PAGE_SIZE, true, 2048, 0},
        {IoctlOpWrite, IOCTL_PAGE_SIZE, false, 0, 0},
        {5, IOCTL_PAGE_SIZE, true, 0, 0},
        {IoctlOpRead, IOCTL_LOGGING_VERSION, true, 0, 0},
        {IoctlOpRead, IOCTL_ECC_SIZE, true, 0, 0},
        {IoctlOpWrite, IOCTL_ECC_SIZE, false, 0, 0},
        {IoctlOpRead, IOCTL_MEMORY_SIZE, true, 0, 0x4000000},
        {IoctlOpRead, IOCTL_SETUP_OFFSET, true, 0, 0x4000000},
        {IoctlOpWrite, IOCTL_MEMORY_SIZE, true, 0, 0},
        {IoctlOpRead, IOCTL_PANEL_SIZE, true, 0x02D00500, 0},
        {IoctlOpWrite, IOCTL_PANEL_SIZE, true, 0x02D00500, 0},
        {IoctlOpWrite, IOCTL_KEY_EVENT, true, Filler, Filler},
        {IoctlOpRead, IOCTL_KEY_EVENT, true, Filler, Filler},
        // Refused, the block as it was.
        {IoctlOpRead, IOCTL_STARTUP_JSON, false, Filler, Filler},
        {IoctlOpWrite, IOCTL_SET_FSROOT, false, Filler, Filler},
        {IoctlOpRead, IOCTL_SETUP_PATH, false, Filler, Filler},
        {IoctlOpRead, IOCTL_CAN_ISR_MODE, false, Filler, Filler},
        {IoctlOpRead, 9032, false, Filler, Filler},
        {IoctlOpWrite, 9032, false, Filler, Filler},
        {IoctlOpRead, 9499, false, Filler, Filler},
        {IoctlOpRead, 8999, false, Filler, Filler},
        {IoctlOpRead, 10001, false, Filler, Filler},
        {IoctlOpRead, -1, false, Filler, Filler},
    };
    for (const IoctlCase& c : cases) {
        IoctlRequest request{c.op, c.code, {Filler, Filler}};
        EXPECT_EQ(plugin->vtbl->ioctl(plugin, &request), c.answer) << c.code << " op " << c.op;
        EXPECT_EQ(request.op, c.op);
        EXPECT_EQ(request.code, c.code);
        EXPECT_EQ(request.value[0], c.word0) << c.code << " op " << c.op;
        EXPECT_EQ(request.value[1], c.word1) << c.code << " op " << c.op;
    }
}

TEST_F(PluginBoundary, RegistersAreWrittenWithFalseAndReadWithTrue)
{
    IoctlRequest write{IoctlOpWrite, IOCTL_REGISTER_BASE + 5, {0xFFFFFFFF00C0FFEEull, Filler}};
    EXPECT_FALSE(plugin->vtbl->ioctl(plugin, &write));
    EXPECT_EQ(write.value[1], Filler);   // a write leaves the block alone

    IoctlRequest read{IoctlOpRead, IOCTL_REGISTER_BASE + 5, {Filler, Filler}};
    EXPECT_TRUE(plugin->vtbl->ioctl(plugin, &read));
    EXPECT_EQ(read.value[0], 0x00C0FFEEull);
    EXPECT_EQ(read.value[1], 0u);

    IoctlRequest last{IoctlOpWrite, IOCTL_REGISTER_BASE + 31, {31, 0}};
    EXPECT_FALSE(plugin->vtbl->ioctl(plugin, &last));
    EXPECT_EQ(pluginRegister(31), 31u);

    IoctlRequest other{7, IOCTL_REGISTER_BASE + 5, {Filler, Filler}};
    EXPECT_FALSE(plugin->vtbl->ioctl(plugin, &other));
    EXPECT_EQ(other.value[0], 0u);
    EXPECT_EQ(other.value[1], 0u);
    EXPECT_EQ(pluginRegister(5), 0x00C0FFEEu);
}

TEST_F(PluginBoundary, NullRequestBlockIsRefused)
{
    EXPECT_FALSE(plugin->vtbl->ioctl(plugin, nullptr));
}

struct Notified
{
    int calls = 0;
    std::uint16_t bus = 0;
    std::int32_t mailbox = 0;
    std::uint32_t word = 0;
};
Notified g_notified;

std::int32_t recordNotification(std::uint16_t bus, std::int32_t mailbox, std::uint32_t word)
{
    ++g_notified.calls;
    g_notified.bus = bus;
    g_notified.mailbox = mailbox;
    g_notified.word = word;
    return 42;
}

TEST_F(PluginBoundary, CanNotificationWithoutHandlerStoresNothing)
{
    EXPECT_EQ(plugin->vtbl->can_rx_isr(plugin, 0, 0x123), 0);   // before boot: no controller either

    const CanSim controller(0);
    EXPECT_EQ(canRxHandler(), nullptr);   // a new controller clears the handler
    EXPECT_EQ(plugin->vtbl->can_rx_isr(plugin, 0, 0x123), 0);
    EXPECT_EQ(controller.lastNotifiedWord(), 0u);
}

TEST_F(PluginBoundary, CanNotificationKeepsTheWordAndCallsTheHandler)
{
    const CanSim bus0(0);
    const CanSim bus1(1);
    g_notified = {};
    setCanRxHandler(recordNotification);

    EXPECT_EQ(plugin->vtbl->can_rx_isr(plugin, 1, 0x18FF0001), 42);
    EXPECT_EQ(bus1.lastNotifiedWord(), 0x18FF0001u);
    EXPECT_EQ(bus0.lastNotifiedWord(), 0u);
    EXPECT_EQ(g_notified.calls, 1);
    EXPECT_EQ(g_notified.bus, 1);
    EXPECT_EQ(g_notified.mailbox, 1);
    EXPECT_EQ(g_notified.word, 0x18FF0001u);

    // A bus without a controller still reaches the handler.
    EXPECT_EQ(plugin->vtbl->can_rx_isr(plugin, 0xFFFF, 7), 42);
    EXPECT_EQ(g_notified.calls, 2);
    setCanRxHandler(nullptr);
}

TEST_F(PluginBoundary, ControllerLeavesTheTableOnDestruction)
{
    {
        const CanSim controller(1);
        EXPECT_EQ(canSimForBus(1), &controller);
    }
    EXPECT_EQ(canSimForBus(1), nullptr);
    EXPECT_EQ(canSimForBus(2), nullptr);
}

TEST_F(PluginBoundary, HostCallsGoToTheRegisteredHost)
{
    const std::uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    host_can_tx(1, 0x123, data, 12);
    host_can_tx_fd(0, 0x18DAF110, data, 12, 1);
    const CanControlRequest bitRate{8, 3};
    host_can_control(1, &bitRate);
    ASSERT_EQ(fake.canTransmits().size(), 2u);
    EXPECT_FALSE(fake.canTransmits()[0].fd);
    EXPECT_EQ(fake.canTransmits()[0].length, 12);
    EXPECT_EQ(fake.canTransmits()[0].data[7], 8);
    EXPECT_EQ(fake.canTransmits()[0].data[8], 0);   // classic frames carry 8 bytes
    EXPECT_TRUE(fake.canTransmits()[1].fd);
    EXPECT_EQ(fake.canTransmits()[1].data[11], 12);
    ASSERT_EQ(fake.canControls().size(), 1u);
    EXPECT_EQ(fake.canControls()[0].code, 8u);
    EXPECT_EQ(fake.canControls()[0].value, 3u);

    EXPECT_TRUE(host_can_bus_ok(0));
    EXPECT_EQ(host_can_rx_pending(0), 0);
    const std::uint8_t* region = host_mem_pointer(1);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region[0], 0xFF);
    EXPECT_EQ(region[FakeRigHost::RegionBytes - 1], 0xFF);
    EXPECT_EQ(host_mem_pointer(2), nullptr);
}

TEST_F(PluginBoundary, HostCallsWithoutHostAnswerNeutrally)
{
    simulatorClose();
    std::uint32_t stride = 123;
    EXPECT_EQ(host_lcd_get_frame_buffer(&stride), nullptr);
    EXPECT_EQ(stride, 123u);
    EXPECT_EQ(host_mem_pointer(1), nullptr);
    EXPECT_FALSE(host_can_bus_ok(0));
    EXPECT_EQ(host_can_rx_pending(0), 0);
    std::uint8_t destination[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    std::uint8_t length = 77;
    host_can_rx_read_fd(0, destination, &length, 8);
    EXPECT_EQ(length, 77);
    EXPECT_EQ(destination[0], 9);
    host_can_tx(0, 1, destination, 8);
    host_lcd_present();
    EXPECT_TRUE(fake.canTransmits().empty());
    EXPECT_EQ(fake.presents(), 0u);
}

TEST_F(PluginBoundary, UpdateAndBeaconBeforeStartDoNothing)
{
    plugin->vtbl->lap_beacon(plugin);
    plugin->vtbl->serial_rx_isr(plugin, 0);
    plugin->vtbl->close(plugin);
    update();
    EXPECT_EQ(fake.frameRequests(), 0u);
    EXPECT_EQ(fake.presents(), 0u);
}

}   // namespace
