// The register and query block, answer by answer: every byte of the block after the call.
#include "firmware_fixture.h"

#include "plugin/vzve9_simplugin.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

using namespace vzve9;

using IoctlAnswers = FirmwareTest;

constexpr std::uint64_t Word0 = 0x1122334455667788ull;
constexpr std::uint64_t Word1 = 0x99AABBCCDDEEFF00ull;

std::array<std::uint8_t, 24> bytesOf(const IoctlRequest& r)
{
    std::array<std::uint8_t, 24> out{};
    std::memcpy(out.data(), &r, sizeof r);
    return out;
}

struct Case
{
    std::int32_t op;
    std::int32_t code;
    bool result;
    // The two value words after the call; nullopt: the block is as it was.
    std::optional<std::array<std::uint64_t, 2>> value;
};

TEST_F(IoctlAnswers, EveryCodeAndOperation)
{
    using V = std::array<std::uint64_t, 2>;
    const Case cases[] = {
        {3, 8000, true, V{2048, 0}},
        {2, 8000, false, V{0, 0}},
        {0, 8000, true, V{0, 0}},
        {1, 8000, true, V{0, 0}},
        {3, 8001, true, V{0, 0}},
        {2, 8001, false, V{0, 0}},
        {3, 8002, true, V{0, 0}},
        {2, 8002, false, V{0, 0}},
        {3, 8003, false, std::nullopt},
        {2, 8004, false, std::nullopt},
        {3, 8005, false, std::nullopt},
        {3, 8006, false, std::nullopt},
        {3, 7999, false, std::nullopt},
        {3, 8007, false, std::nullopt},
        {3, 8999, false, std::nullopt},
        {3, 9032, false, std::nullopt},
        {2, 9032, false, std::nullopt},
        {3, 9499, false, std::nullopt},
        {2, 9499, false, std::nullopt},
        {3, 9500, false, std::nullopt},
        {3, 10000, true, V{0, 0x4000000}},
        {2, 10000, true, V{0, 0}},
        {3, 10003, true, V{0, 0x4000000}},
        {0, 10003, true, V{0, 0}},
        {3, 10001, false, std::nullopt},
        {3, 10002, false, std::nullopt},
        {3, 20001, true, std::nullopt},
        {2, 20001, true, std::nullopt},
        {7, 20001, true, std::nullopt},
        {3, 20002, true, V{0x02D00500, 0}},
        {2, 20002, true, V{0x02D00500, 0}},
        {-1, 20002, true, V{0x02D00500, 0}},
        {3, 20000, false, std::nullopt},
        {3, 20003, false, std::nullopt},
        {3, 0, false, std::nullopt},
        {3, -9000, false, std::nullopt},
        {3, INT32_MIN, false, std::nullopt},
        {3, INT32_MAX, false, std::nullopt},
    };
    for (const Case& c : cases) {
        IoctlRequest request{c.op, c.code, {Word0, Word1}};
        const auto before = bytesOf(request);
        EXPECT_EQ(plugin->vtbl->ioctl(plugin, &request), c.result) << "op " << c.op << " code " << c.code;
        EXPECT_EQ(request.op, c.op);
        EXPECT_EQ(request.code, c.code);
        if (c.value) {
            EXPECT_EQ(request.value[0], (*c.value)[0]) << "op " << c.op << " code " << c.code;
            EXPECT_EQ(request.value[1], (*c.value)[1]) << "op " << c.op << " code " << c.code;
        } else {
            EXPECT_EQ(bytesOf(request), before) << "op " << c.op << " code " << c.code;
        }
    }
}

// The panel size is a 32-bit word at byte 8 with bytes 12 to 23 zero, in that byte order.
TEST_F(IoctlAnswers, PanelSizeBytes)
{
    IoctlRequest request{2, IOCTL_PANEL_SIZE, {~0ull, ~0ull}};
    ASSERT_TRUE(plugin->vtbl->ioctl(plugin, &request));
    const auto bytes = bytesOf(request);
    const std::uint8_t want[16] = {0x00, 0x05, 0xD0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 8, want, 16), 0);
}

// Each of the 32 registers keeps its own 32-bit value: a write answers false and leaves the
// block alone, a read answers the value zero-extended with true, other operations zero it.
TEST_F(IoctlAnswers, ThirtyTwoRegistersOfTheirOwn)
{
    for (std::int32_t n = 0; n < 32; ++n) {
        IoctlRequest write{IoctlOpWrite, IOCTL_REGISTER_BASE + n, {0xFFFFFFFF00000000ull | (0xA0000000u + n), Word1}};
        const auto before = bytesOf(write);
        EXPECT_FALSE(plugin->vtbl->ioctl(plugin, &write)) << n;
        EXPECT_EQ(bytesOf(write), before) << n;
    }
    for (std::int32_t n = 0; n < 32; ++n) {
        IoctlRequest read{IoctlOpRead, IOCTL_REGISTER_BASE + n, {Word0, Word1}};
        EXPECT_TRUE(plugin->vtbl->ioctl(plugin, &read)) << n;
        EXPECT_EQ(read.value[0], 0xA0000000u + n) << n;
        EXPECT_EQ(read.value[1], 0u) << n;
        IoctlRequest other{1, IOCTL_REGISTER_BASE + n, {Word0, Word1}};
        EXPECT_FALSE(plugin->vtbl->ioctl(plugin, &other)) << n;
        EXPECT_EQ(other.value[0], 0u);
        EXPECT_EQ(other.value[1], 0u);
    }
    // Codes past the registers reach none of them.
    IoctlRequest beyond{IoctlOpWrite, 9032, {0x55, 0}};
    EXPECT_FALSE(plugin->vtbl->ioctl(plugin, &beyond));
    IoctlRequest first{IoctlOpRead, 9000, {0, 0}};
    EXPECT_TRUE(plugin->vtbl->ioctl(plugin, &first));
    EXPECT_EQ(first.value[0], 0xA0000000u);
    IoctlRequest last{IoctlOpRead, 9031, {0, 0}};
    EXPECT_TRUE(plugin->vtbl->ioctl(plugin, &last));
    EXPECT_EQ(last.value[0], 0xA000001Fu);
}

// Without a host the block is answered all the same: it needs nothing of the host.
TEST_F(IoctlAnswers, AnsweredWithoutHostAndNullBlockRefused)
{
    simulatorClose();
    IoctlRequest request{IoctlOpRead, IOCTL_PAGE_SIZE, {0, 0}};
    EXPECT_TRUE(plugin->vtbl->ioctl(plugin, &request));
    EXPECT_EQ(request.value[0], 2048u);
    EXPECT_FALSE(plugin->vtbl->ioctl(plugin, nullptr));
}

}   // namespace
