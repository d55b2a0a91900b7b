// Any bytes as an OBDII scan log. The reader gives ports or one of its three texts, never a
// read past the whole blocks; a log written from the records it gave reads back to the same
// version, ports, bus speeds, ECU identifiers and bitmaps.
#include "fuzz_support.h"

#include "can/setup_obdiiscanlog.h"

#include "base/kelm_exception.h"

#include <string>
#include <vector>

std::vector<fuzz::Bytes> fuzz::seeds()
{
    std::vector<fuzz::Bytes> out;
    ObdiiScanLog log;
    log.version = ObdiiLogVersion2;
    ObdiiPort port;
    port.busSpeedKhz = 500;
    ObdiiEcu standard;
    standard.canId = 0x7E8;
    for (int pid = 1; pid <= 256; pid += 3)
        standard.setPidSupported(pid);
    ObdiiEcu extended;
    extended.canId = 0x18DAF110 | ObdiiExtendedFlag;
    extended.setPidSupported(12);
    port.ecus = {standard, extended};
    log.ports = {port, ObdiiPort{}};
    out.push_back(writeObdiiScanLog(log));
    log.version = ObdiiLogVersion1;
    log.ports[0].ecus.pop_back();
    fuzz::Bytes twoBlocks = writeObdiiScanLog(log);
    const fuzz::Bytes kindTwo = writeObdiiScanLog(log, 2);
    twoBlocks.insert(twoBlocks.end(), kindTwo.begin(), kindTwo.end());
    out.push_back(twoBlocks);
    log.ports.assign(1, port);
    log.ports[0].ecus.assign(60, standard);
    out.push_back(writeObdiiScanLog(log));
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ObdiiScanLog log;
    try {
        log = readObdiiScanLog({data, size});
    } catch (const kelm::Exception& error) {
        const std::string text = error.what();
        FUZZ_CHECK(text == "OBDII log file is not valid." || text == "Unknown OBDII log version." ||
                       text == "No ECUs with PIDs found in log.",
                   text);
        return 0;
    }
    FUZZ_CHECK(log.version == ObdiiLogVersion1 || log.version == ObdiiLogVersion2, log.version);
    const fuzz::Bytes written = writeObdiiScanLog(log);
    ObdiiScanLog again;
    try {
        again = readObdiiScanLog(written);
    } catch (const kelm::Exception& error) {
        FUZZ_CHECK(false, std::string("the written log does not read: ") + error.what());
    }
    FUZZ_CHECK(again == log, "the written log reads back differently: " + fuzz::hex(written));
    return 0;
}
