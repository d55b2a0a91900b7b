// A display of our own for the tests, the fuzz harnesses, the benchmarks and the fakedisplay
// program: on a thread of its own it answers discovery on UDP and the command-record protocol
// on TCP, both on 127.0.0.1 with ports the system chooses, one client at a time. Unlike the
// simulated displays it keeps what it is sent and gives it back byte for byte: the setup
// binary, the original setup as received (its first four bytes the length), the logger setup,
// the track database, the clock bytes; a firmware image is taken into its identity only once
// every announced byte has arrived. Switches make it drop the link, stall, fall silent or
// answer with what a test chooses, and counters tell what it received.
//
// Every member may be called from any thread; the display's thread works under the same lock.
#pragma once

#include "link/display_commandrecord.h"
#include "link/display_driver.h"

#include "ports/display_ethernetpresence.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace displaytest {

// What a download is answered with in place of what the display holds: the block count, and
// for the codes that carry one (16, and 20 with the selector) the length in the first block.
struct DownloadAnswer
{
    std::uint32_t blockCount = 0;
    std::uint32_t length = 0;
};

class FakeDisplay
{
public:
    // The identity: "PX4-68" at "01x00", board serial 1234, page size 2048, boot "01B01".
    FakeDisplay();
    // Stops the thread and closes every socket.
    ~FakeDisplay();
    FakeDisplay(const FakeDisplay&) = delete;
    FakeDisplay& operator=(const FakeDisplay&) = delete;

    std::uint16_t tcpPort() const;
    std::uint16_t discoveryPort() const;
    // The record discovery makes of this display's answer.
    kelm::EthernetPresenceInfo presence() const;

    // What it holds, the data phases as they arrived (an upload's pad byte included).
    std::vector<std::uint8_t> setupBinary() const;
    std::vector<std::uint8_t> originalSetup() const;
    std::vector<std::uint8_t> loggerSetup() const;
    std::vector<std::uint8_t> trackDb() const;
    // The six bytes of the last clock record; empty before one came.
    std::vector<std::uint8_t> clockBytes() const;
    Display::DeviceInfo deviceInfo() const;
    Display::LogRunList logDirectory() const;

    void setOriginalSetup(std::vector<std::uint8_t> stored);
    void setTrackDb(std::vector<std::uint8_t> stored);
    void setAppletLog(std::vector<std::uint8_t> log);
    void setLogDirectory(Display::LogRunList runs);
    void setDeviceInfo(const Display::DeviceInfo& info);
    void setFirmware(const std::string& model, const std::string& version);
    void setBootCode(const std::string& version);

    // Fault switches; nullopt or false switches one off.
    // Closes the connection once a data phase has brought this many bytes.
    void closeAfterDataBytes(std::optional<std::uint64_t> bytes);
    // Stops reading once a data phase has brought this many bytes.
    void stallAfterDataBytes(std::optional<std::uint64_t> bytes);
    // Takes every record and answers none.
    void setSilent(bool silent);
    void answerDownloadsWith(std::optional<DownloadAnswer> answer);
    // The length the device-information answer announces (the record cut, or zeros after it).
    void answerDeviceInfoWithLength(std::optional<std::uint16_t> length);
    // Closes the listening socket, so connections are refused, or opens it again on the same
    // port; returns once done.
    void refuseConnections(bool refuse);
    // Reads at most this many bytes a second; 0 is no limit.
    void setByteRate(std::uint64_t bytesPerSecond);

    // Counters.
    // The code of every record received, in order.
    std::vector<std::uint8_t> recordCodes() const;
    // The bytes each upload's data phase brought, in order, the unfinished ones included.
    std::vector<std::uint64_t> dataPhaseBytes() const;
    std::uint64_t connections() const;

    // Polls until the condition holds; false after the time-out.
    bool waitUntil(const std::function<bool(const FakeDisplay&)>& condition,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace displaytest
