// The DBC export of one CAN port: its receive signals gathered into the messages they arrive
// in, its transmit messages with their signals, or both, as a signal database that the DBC
// writer turns into text. The database lives for one export; the file is written only once
// it is complete, through a temporary file beside the target, so a failed build or write
// leaves the target as it was.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <memory>
#include <string>

class CanTransmitSignal;
class SetupModel;

namespace sdb::dbc {
class Database;
}

struct ExportCANSelection
{
    enum Direction : std::uint32_t
    {
        All = 0,
        Receive = 1,
        Transmit = 2,
    };

    // Zero-based; the port shown as "CAN 1" is 0.
    std::uint32_t port = 0;
    Direction direction = All;

    bool operator==(const ExportCANSelection&) const = default;
};

// One network "<display model name> CAN<port + 1>" with one node for the display, then the
// receive messages (All, Receive) and the transmit messages (All, Transmit) of the port.
std::unique_ptr<sdb::dbc::Database> buildCanSignalDatabase(SetupModel& setup, const ExportCANSelection& selection);
// Writes the database's DBC text to the path; empty on success, else what failed.
kelm::String exportDbcFile(const kelm::String& path, const sdb::dbc::Database& database);
// buildCanSignalDatabase, then exportDbcFile.
kelm::String exportCanToDbc(const kelm::String& path, SetupModel& setup, const ExportCANSelection& selection);

// A valid DBC identifier in any locale: ASCII letters, digits and "_" kept, every other code
// unit "_", and "_" before a leading digit. An empty text stays empty.
std::string dbcIdentifier(const kelm::String& text);
// "Frame_" and the identifier in upper-case hexadecimal: 8 digits when extended, else 3.
std::string defaultFrameName(std::uint32_t canId);
// Bits 0 to 28 kept, the extended mark (bit 29) moved to bit 31.
std::uint32_t dbcMessageId(std::uint32_t canId);
// 0 integer; for the floating types 1 IEEE single up to 32 bits, else 2 IEEE double.
std::uint8_t canTransmitDbcValueType(const CanTransmitSignal& signal);
