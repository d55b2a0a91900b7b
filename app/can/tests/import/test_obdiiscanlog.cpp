// The OBDII scan log: the writer's bytes, logs read back, the block that is chosen, the three
// refusals and logs that end inside their data.
#include "can/setup_obdiiscanlog.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds an ECU from PID numbers between 1 and 256. Each sets its own bit, so the order of the
// list does not matter.
ObdiiEcu ecu(std::uint32_t canId, std::initializer_list<int> pids)
{
    ObdiiEcu e;
    e.canId = canId;
    for (const int pid : pids)
        e.setPidSupported(pid);
    return e;
}

ObdiiPort port(std::uint16_t khz, std::vector<ObdiiEcu> ecus)
{
    ObdiiPort p;
    p.busSpeedKhz = khz;
    p.ecus = std::move(ecus);
    return p;
}

// The first port keeps the log from being refused for lack of ECUs; the second shows that a port
// without any survives the round trip. Both identifiers fit in 11 bits, so either log version can
// hold them.
ObdiiScanLog twoPorts(const char* version = ObdiiLogVersion2)
{
    ObdiiScanLog log;
    log.version = version;
    log.ports.push_back(port(500, {ecu(0x7E8, {1, 12, 13}), ecu(0x7E9, {12})}));
    log.ports.push_back(port(250, {}));
    return log;
}

// Gives the refusal's text, or "read" when the log is accepted, so one comparison covers both
// outcomes.
std::string errorOf(const Bytes& bytes)
{
    try {
        readObdiiScanLog(bytes);
    } catch (const kelm::Exception& error) {
        return error.what();
    }
    return "read";
}

TEST(ObdiiScanLog, TheWriterLaysOutHeaderAndDataByteForByte)
{
    ObdiiScanLog log;
    log.version = ObdiiLogVersion2;
    log.ports.push_back(port(500, {ecu(0x7E8, {1, 256}), ecu(0x18DAF110 | ObdiiExtendedFlag, {})}));
    const Bytes bytes = writeObdiiScanLog(log);
    // The log is filled up to a whole block of 2048 bytes.
    ASSERT_EQ(bytes.size(), 2048u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), "$APPLET_LOGGING$");
    // The block's kind, 1 for a header, in four bytes with the lowest first.
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 20), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(std::string(bytes.begin() + 35, bytes.begin() + 40), "01v02");
    // Port count, 500 little-endian, ECU count.
    EXPECT_EQ(Bytes(bytes.begin() + 44, bytes.begin() + 48), (Bytes{1, 0xF4, 0x01, 2}));
    // 0x7E8 << 5 = 0xFD00, then the bitmap: PID 1 is byte 0's top bit, PID 256 byte 31's low bit.
    EXPECT_EQ(Bytes(bytes.begin() + 48, bytes.begin() + 53), (Bytes{0x00, 0xFD, 0x00, 0x00, 0x80}));
    // The first ECU starts at byte 48; its 4 identifier bytes and 31 more lead to the last byte of
    // the bitmap.
    EXPECT_EQ(bytes[48 + 4 + 31], 0x01);
    // 0x18DAF110 << 3 = 0xC6D78880.
    EXPECT_EQ(Bytes(bytes.begin() + 84, bytes.begin() + 88), (Bytes{0x80, 0x88, 0xD7, 0xC6}));
    EXPECT_EQ(bytes[88 + 32], 0xFF) << "padding";

    log.version = ObdiiLogVersion1;
    // The extended ECU has to go first, as a 2-byte identifier cannot hold it.
    log.ports[0].ecus.pop_back();
    const Bytes old = writeObdiiScanLog(log);
    EXPECT_EQ(Bytes(old.begin() + 48, old.begin() + 51), (Bytes{0x00, 0xFD, 0x80})) << "2-byte identifiers";
}

TEST(ObdiiScanLog, LogsReadBackAsWritten)
{
    for (const char* version : {ObdiiLogVersion1, ObdiiLogVersion2}) {
        const ObdiiScanLog log = twoPorts(version);
        EXPECT_EQ(readObdiiScanLog(writeObdiiScanLog(log)), log) << version;
    }
    ObdiiScanLog extended = twoPorts();
    extended.ports[0].ecus.push_back(ecu(0x18DAF110 | ObdiiExtendedFlag, {5}));
    EXPECT_EQ(readObdiiScanLog(writeObdiiScanLog(extended)), extended);

    // Data that runs on past its header's block into the next one.
    ObdiiScanLog many;
    many.version = ObdiiLogVersion2;
    std::vector<ObdiiEcu> ecus;
    // Each ECU has its own identifier and PID, so one read from a shifted position would not
    // compare equal. The data ends at 44 + 4 + 70 * 36 = 2568, which takes a second block.
    for (std::uint32_t i = 0; i < 70; ++i)
        ecus.push_back(ecu(0x700 + i, {static_cast<int>(i + 1)}));
    many.ports.push_back(port(500, ecus));
    const Bytes bytes = writeObdiiScanLog(many);
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(readObdiiScanLog(bytes), many);
}

TEST(ObdiiScanLog, RawIdentifiersOfBothVersions)
{
    struct Case
    {
        const char* version;
        std::uint32_t raw;
        std::uint32_t canId;
    };
    // In version 2 a raw value up to 0xFFFF is a standard identifier shifted left by 5, so 0xFFFF
    // gives 0x7FF. Above that it is extended and shifted by 3: 0x10000 gives 0x2000. Version 1 has
    // only the first form.
    const Case cases[] = {
        {ObdiiLogVersion2, 0xFFFF, 0x7FF},
        {ObdiiLogVersion2, 0x10000, 0x2000 | ObdiiExtendedFlag},
        {ObdiiLogVersion2, 0xFFFFFFFF, 0x1FFFFFFF | ObdiiExtendedFlag},
        {ObdiiLogVersion2, 0x1F, 0},
        {ObdiiLogVersion1, 0xFFFF, 0x7FF},
        {ObdiiLogVersion1, 0xFD00, 0x7E8},
    };
    for (const Case& c : cases) {
        ObdiiScanLog log;
        log.version = c.version;
        log.ports.push_back(port(500, {ecu(0, {})}));
        Bytes bytes = writeObdiiScanLog(log);
        // Turned into a string so that the texts are compared, not the pointers.
        const std::size_t size = std::string(c.version) == ObdiiLogVersion2 ? 4 : 2;
        // Puts the raw value over the written identifier at byte 48, lowest byte first, to reach
        // values the writer would not produce.
        for (std::size_t i = 0; i < size; ++i)
            bytes[48 + i] = static_cast<std::uint8_t>(c.raw >> (8 * i));
        EXPECT_EQ(readObdiiScanLog(bytes).ports.at(0).ecus.at(0).canId, c.canId) << c.version << " " << c.raw;
    }
}

TEST(ObdiiScanLog, TheLastHeaderBlockOfKindOneIsRead)
{
    ObdiiScanLog first = twoPorts();
    ObdiiScanLog second;
    second.version = ObdiiLogVersion1;
    second.ports.push_back(port(125, {ecu(0x7EA, {2})}));
    Bytes both = writeObdiiScanLog(first);
    const Bytes later = writeObdiiScanLog(second);
    // Each log fills whole blocks, so the second header still starts at a multiple of 2048, here
    // the start of the second block.
    both.insert(both.end(), later.begin(), later.end());
    // The chosen block also decides the version: the second log is version 1 and is read as such.
    EXPECT_EQ(readObdiiScanLog(both), second);

    // A block of kind 2 is no header: the earlier block is read.
    Bytes kindTwo = writeObdiiScanLog(first);
    const Bytes ignored = writeObdiiScanLog(second, 2);
    kindTwo.insert(kindTwo.end(), ignored.begin(), ignored.end());
    EXPECT_EQ(readObdiiScanLog(kindTwo), first);
    EXPECT_EQ(errorOf(ignored), "OBDII log file is not valid.");

    // A header after the last whole block is never looked at.
    Bytes partial = writeObdiiScanLog(first);
    // One byte short of a block, so the later log does not count.
    partial.insert(partial.end(), later.begin(), later.begin() + 2047);
    EXPECT_EQ(readObdiiScanLog(partial), first);
}

TEST(ObdiiScanLog, RefusalsAndTheirTexts)
{
    const Bytes good = writeObdiiScanLog(twoPorts());
    ASSERT_EQ(good.size(), 2048u);
    EXPECT_EQ(errorOf(good), "read") << "exactly one block";
    EXPECT_EQ(errorOf(Bytes(good.begin(), good.end() - 1)), "OBDII log file is not valid.");
    EXPECT_EQ(errorOf({}), "OBDII log file is not valid.");
    // The size is right for two blocks, but neither has the header's mark.
    EXPECT_EQ(errorOf(Bytes(4096, 0)), "OBDII log file is not valid.");

    Bytes v3 = good;
    std::memcpy(v3.data() + 35, "01v03", 5);
    EXPECT_EQ(errorOf(v3), "Unknown OBDII log version.");

    ObdiiScanLog empty;
    empty.version = ObdiiLogVersion2;
    // A port alone is not enough: two ports without ECUs are refused with the same text as no
    // ports at all.
    empty.ports.push_back(port(500, {}));
    empty.ports.push_back(port(0, {}));
    EXPECT_EQ(errorOf(writeObdiiScanLog(empty)), "No ECUs with PIDs found in log.");
    empty.ports.clear();
    EXPECT_EQ(errorOf(writeObdiiScanLog(empty)), "No ECUs with PIDs found in log.");
}

TEST(ObdiiScanLog, CountsBeyondTheFileAreNotValid)
{
    ObdiiScanLog one;
    one.version = ObdiiLogVersion2;
    one.ports.push_back(port(500, {ecu(0x7E8, {1})}));
    Bytes ecus = writeObdiiScanLog(one);
    // 255 ECUs would reach byte 48 + 255 * 36 = 9228 in a file of 2048.
    ecus[47] = 255;   // ECU count
    EXPECT_EQ(errorOf(ecus), "OBDII log file is not valid.");
    Bytes ports = writeObdiiScanLog(one);
    ports[44] = 255;   // port count: the padding reads as ports of 255 ECUs
    EXPECT_EQ(errorOf(ports), "OBDII log file is not valid.");
    // A log whose last ECU's bitmap ends exactly at the file's end is whole.
    ObdiiScanLog full;
    full.version = ObdiiLogVersion2;
    std::vector<ObdiiEcu> list(55, ecu(0x7E8, {1}));
    full.ports.push_back(port(500, list));   // 44 + 4 + 55 * 36 = 2028
    Bytes exact = writeObdiiScanLog(full);
    // Byte 47 is the ECU count. The 55 ECUs leave 20 bytes of padding, too few for the 36 of
    // another one, so raising the count by one already runs past the end.
    exact[47] = 56;   // one ECU more would need bytes 2028 to 2063
    EXPECT_EQ(errorOf(exact), "OBDII log file is not valid.");
}

} // namespace
