// The scan log a display writes while it scans a vehicle's OBDII bus: per CAN port its bus
// speed and the ECUs that answered, each with the PIDs it supports. The file is whole blocks
// of 2048 bytes; the scan data follows the header of the last block that starts with one. The
// reader takes any bytes; the writer makes the logs the tests and the fuzzer read back.
#pragma once

#include "can/setup_obdiirecords.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t ObdiiLogBlockSize = 2048;
inline constexpr std::size_t ObdiiLogHeaderSize = 44;
inline constexpr const char* ObdiiLogVersion1 = "01v01";   // 2-byte identifiers
inline constexpr const char* ObdiiLogVersion2 = "01v02";   // 4-byte identifiers

struct ObdiiScanLog
{
    std::string version;
    // In file order; ECUs with their identifier words and bitmaps (no names).
    std::vector<ObdiiPort> ports;

    bool operator==(const ObdiiScanLog&) const = default;
};

// Reads the scan data of the bytes. kelm::Exception "OBDII log file is not valid." when there
// is no whole block with a header of kind 1 or the data runs past the last whole block,
// "Unknown OBDII log version." for another version, "No ECUs with PIDs found in log." when no
// port has an ECU.
ObdiiScanLog readObdiiScanLog(std::span<const std::uint8_t> bytes);

// One header block of the log's version (kind as given) followed by its scan data, padded
// with 0xFF to whole blocks. An identifier is written as the version stores it: "01v02"
// extended as the identifier shifted left by 3, standard shifted left by 5; "01v01" the
// identifier shifted left by 5 in 16 bits. Counts take their low 8 bits.
std::vector<std::uint8_t> writeObdiiScanLog(const ObdiiScanLog& log, std::uint32_t kind = 1);
