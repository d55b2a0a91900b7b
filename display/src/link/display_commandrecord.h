// The display's command-record protocol, written here once for the driver and for the
// simulated displays that answer it. All numbers are little-endian; texts are fixed-width
// narrow fields. There is no acknowledgement of any record or data phase.
//
//   command record, 20 bytes, built from zeros for every request
//     0      code
//     1-15   parameters of the code (below), zero when unused
//     16-19  uint32: an upload's data length, the applet log's selector, else 0
//   parameters
//     1      firmware: 1-8 model text, 9-13 version text (zero-padded)
//     3      clock: 1-6 seconds, minutes, hours, day, month, year - 2000 in packed BCD
//     4, 24  1-4 int32
//     6      1-8 double
//   upload data phase (codes 1, 2, 15, 18, 22) of S bytes: the length field is S, or S + 1
//     when S is a multiple of 64 (0 included); the data go in 2048-byte chunks, then one zero
//     byte when the field was raised, so no transfer ends on a whole 64-byte USB packet.
//     First-chunk patches: code 2 bytes 10-13 = S for models whose binaries carry their
//     length; codes 15 and 18 bytes 0-3 = S.
//   download data phase (codes 16, 20, 23): uint32 block count N, then N blocks of 2048. The
//     data length L is bytes 0-3 of the first block for code 16 (whose bytes 0-3 then become
//     "OBSI" again), bytes 40-43 for code 20 with the selector 0xFFFF, else N * 2048.
//   device information (code 14): uint16 length, then that many bytes of the 46-byte record
//     0 uint16 logging version   2 uint16 board serial   4 uint32 page size
//     8 uint32 ECC size          12 uint32 life timer    16 double odometer
//     24 5 bytes boot code version   29 13 bytes firmware: model (8, blank-padded), version (5)
//     42 uint32 unit serial
//   log directory (code 9): uint16 count, then count entries of 12 bytes:
//     0-5 stamp, 6-9 uint32, 10-11 uint16
//   boot code version (code 19): 5 bytes
#pragma once

#include "link/display_driver.h"
#include "link/display_firmwareimage.h"

#include "catalogue/setup_driverinfo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Display {

namespace CommandCode {
inline constexpr std::uint8_t UploadFirmware = 1;
inline constexpr std::uint8_t UploadSetup = 2;
inline constexpr std::uint8_t ProgramClock = 3;
inline constexpr std::uint8_t Command4 = 4;
inline constexpr std::uint8_t Command5 = 5;
inline constexpr std::uint8_t Command6 = 6;
inline constexpr std::uint8_t LogDirectory = 9;
inline constexpr std::uint8_t EraseLog = 11;
inline constexpr std::uint8_t Command13 = 13;
inline constexpr std::uint8_t DeviceInformation = 14;
inline constexpr std::uint8_t UploadOriginalSetup = 15;
inline constexpr std::uint8_t DownloadOriginalSetup = 16;
inline constexpr std::uint8_t EraseOriginalSetup = 17;
inline constexpr std::uint8_t UploadLoggerSetup = 18;
inline constexpr std::uint8_t BootCodeVersion = 19;
inline constexpr std::uint8_t DownloadAppletLog = 20;
inline constexpr std::uint8_t UploadTrackDb = 22;
inline constexpr std::uint8_t DownloadTrackDb = 23;
inline constexpr std::uint8_t Command24 = 24;
inline constexpr std::uint8_t Command25 = 25;
} // namespace CommandCode

inline constexpr std::size_t CommandRecordSize = 20;
inline constexpr std::size_t RecordParameterOffset = 1;
inline constexpr std::size_t RecordLengthOffset = 16;
inline constexpr std::size_t FirmwareModelFieldSize = 8;
inline constexpr std::size_t FirmwareVersionOffset = 9;
inline constexpr std::size_t FirmwareVersionFieldSize = 5;
inline constexpr std::size_t ClockFieldCount = 6;

inline constexpr std::size_t BlockSize = 2048;
inline constexpr std::uint64_t UsbPacketSize = 64;
inline constexpr std::size_t SetupLengthPatchOffset = 10;
inline constexpr std::size_t SetupLengthPatchEnd = SetupLengthPatchOffset + 4;
inline constexpr std::size_t LeadingLengthPatchEnd = 4;
inline constexpr std::size_t AppletLogLengthOffset = 40;
inline constexpr std::uint32_t AppletLogLengthSelector = 0xFFFF;
// The first four bytes of every file of the storage engine ("OBSIDIA v..."), which the kept
// copy of a setup document carries its length in instead.
inline constexpr std::array<std::uint8_t, 4> StorageFileMagic = {'O', 'B', 'S', 'I'};

inline constexpr std::size_t DeviceInfoRecordSize = 46;
inline constexpr std::size_t DeviceInfoBootOffset = 24;
inline constexpr std::size_t DeviceInfoBootSize = 5;
inline constexpr std::size_t DeviceInfoFirmwareOffset = 29;
inline constexpr std::size_t DeviceInfoFirmwareSize = 13;
inline constexpr std::size_t DeviceInfoModelSize = 8;
// The first character of the firmware version: 'N' in a record the display did not fill.
inline constexpr std::size_t DeviceInfoVersionMarkOffset = DeviceInfoFirmwareOffset + DeviceInfoModelSize;
inline constexpr std::uint8_t NoVersionMark = 'N';

inline constexpr std::size_t LogRunEntrySize = 12;
inline constexpr std::size_t BootCodeVersionSize = 5;

using CommandRecord = std::array<std::uint8_t, CommandRecordSize>;
using DeviceInfoRecord = std::array<std::uint8_t, DeviceInfoRecordSize>;
using LogRunEntry = std::array<std::uint8_t, LogRunEntrySize>;

void putUint16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value);
void putUint32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value);
std::uint16_t readUint16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t readUint32(std::span<const std::uint8_t> bytes, std::size_t offset);

// Zeros, the code in byte 0 and the length field.
CommandRecord commandRecord(std::uint8_t code, std::uint32_t length = 0);
inline std::uint32_t recordLength(const CommandRecord& record)
{
    return readUint32(record, RecordLengthOffset);
}

// The length field of an upload of size bytes: size, or size + 1 when size is a multiple of
// 64 (0 included).
std::uint64_t uploadLengthField(std::uint64_t size);

// Record bytes 1-13 of command 1: the model cut to 8 or zero-padded, the version text cut to 5
// or zero-padded.
void putFirmwareFields(CommandRecord& record, const FirmwareImage& image);
// The two texts of those fields, each up to its first zero byte.
std::string firmwareModelField(const CommandRecord& record);
std::string firmwareVersionField(const CommandRecord& record);

// The record the driver fills in before an exchange: zeros and the 'N' mark, so a record the
// display leaves unfilled reads as one without a firmware version.
DeviceInfoRecord unfilledDeviceInfoRecord();
// The fields of a record (the texts exactly their bytes); vectorFont and driverInfo empty.
DeviceInfo deviceInfoFromRecord(const DeviceInfoRecord& record);
// The record of a device information (the texts cut or zero-padded to their fields;
// vectorFont and driverInfo are not carried).
DeviceInfoRecord deviceInfoRecord(const DeviceInfo& info);
// A display's identity text: the model cut or blank-padded to 8, then the version.
std::string firmwareText(std::string_view model, std::string_view version);

LogRun logRunFromEntry(std::span<const std::uint8_t, LogRunEntrySize> entry);
LogRunEntry logRunEntry(const LogRun& run);

} // namespace Display
