// The display's side of the command-record protocol, for the simulated displays: bytes as
// they arrive are cut into 20-byte records and the data phases announced by them, and each
// record gets the action of its code, whose answer bytes collect for the link to send. The
// engine takes any byte stream: it never throws for bytes and never allocates from a length
// field (a data phase is a counter). The actions by code:
//
//   0, 1, 2, 15, 16, 17, 18, 22   a data phase of the record's length follows (dropped)
//   9                             answers an empty log directory (0, 0)
//   14                            answers the length 46 and the device-information record
//   19                            answers the record's boot code version
//   3-7, 11-13, 20, 23-25         taken without an answer
//   8, 10, 21, 26-255             unhandled: counted, for the port that refuses them
//
// A display with state of its own (the tests' fake display) overrides the three hooks.
#pragma once

#include "link/display_commandrecord.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Display {

class DisplayRecordEngine
{
public:
    explicit DisplayRecordEngine(const DeviceInfoRecord& deviceInfo);
    virtual ~DisplayRecordEngine();
    DisplayRecordEngine(const DisplayRecordEngine&) = delete;
    DisplayRecordEngine& operator=(const DisplayRecordEngine&) = delete;

    // Takes the bytes; returns how many of the records they completed had no action.
    std::size_t feed(std::span<const std::uint8_t> bytes);
    // Forgets a part record and the rest of a data phase: a new connection starts at a
    // record boundary. The answer stays.
    void reset();

    // The bytes the display sends back, in order, until taken or cleared.
    const std::vector<std::uint8_t>& answer() const { return m_answer; }
    std::vector<std::uint8_t> takeAnswer();
    void clearAnswer() { m_answer.clear(); }

    // Bytes of the running data phase still to come.
    std::uint64_t dataToSkip() const { return m_dataToSkip; }
    // Bytes of a record not yet complete.
    std::size_t bufferedBytes() const { return m_recordFill; }
    // Records taken, with and without an action.
    std::uint64_t records() const { return m_records; }
    std::uint64_t unhandledRecords() const { return m_unhandled; }

    const DeviceInfoRecord& deviceInfo() const { return m_deviceInfo; }
    void setDeviceInfo(const DeviceInfoRecord& deviceInfo) { m_deviceInfo = deviceInfo; }

protected:
    // One complete record: false when its code has no action. The default is the table
    // above; an override calls startDataPhase for a record that announces data.
    virtual bool onRecord(const CommandRecord& record);
    // Bytes of the running data phase, as they arrive; dropped by default.
    virtual void onData(std::span<const std::uint8_t> bytes);
    // The last byte of a data phase arrived (at once for an empty one).
    virtual void onDataEnd();

    void startDataPhase(std::uint64_t length);
    void appendAnswer(std::span<const std::uint8_t> bytes);
    void appendAnswer(std::string_view bytes);

private:
    void takeRecord();

    CommandRecord m_record{};
    std::size_t m_recordFill = 0;
    std::uint64_t m_dataToSkip = 0;
    std::uint64_t m_records = 0;
    std::uint64_t m_unhandled = 0;
    DeviceInfoRecord m_deviceInfo{};
    std::vector<std::uint8_t> m_answer;
};

// The device information of a simulated display: board serial 1234, page size 2048, boot
// code "01B01", and the firmware text of the model cut or blank-padded to 8, then the version.
DeviceInfoRecord simulatedDeviceInfo(std::string_view model, std::string_view version);

inline constexpr const char* SimulatedModelName = "PX4-68";

} // namespace Display

// The protocol state of the simulated Ethernet display: the engine with its own identity
// ("PX4-68", version "01X00").
class FakeDisplayEngine final : public Display::DisplayRecordEngine
{
public:
    static constexpr const char* Version = "01X00";

    FakeDisplayEngine();
};
