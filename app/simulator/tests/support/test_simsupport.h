// What the simulator's tests share: a setup of display type 15 with the channel companions the
// designer installs at start-up and CAN receive signals made as the CAN tab makes them; a link
// that records what the peripherals send; a CAN port that keeps what is written to it and
// answers reads from a queue; a millisecond clock moved by hand.
#pragma once

#include "can/simulator_hostlink.h"

#include "can/setup_cansetupsignal.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "graphics/setup_graphicmodels.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "can/display_canport.h"
#include "simlink_protocol.h"

#include "data/kelm_variant.h"
#include "model/kelm_commandhistory.h"
#include "system/kelm_clock.h"

#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace simtest {

class RecordingLink final : public SimHostLink
{
public:
    void sendCanFrame(const Message::CanFrame& frame) override { canFrames.push_back(frame); }
    void sendSerialData(const Message::SerialData& data) override { serial.push_back(data); }
    void sendRegisterValue(const Message::RegisterValue& value) override { registers.push_back(value); }

    void clear()
    {
        canFrames.clear();
        serial.clear();
        registers.clear();
    }

    std::vector<Message::CanFrame> canFrames;
    std::vector<Message::SerialData> serial;
    std::vector<Message::RegisterValue> registers;
};

// Frames written are kept; reads take queued frames, then report an empty queue (or the status
// set for them). Thread-safe: a trace writes from its own thread.
class FakeCanPort final : public kelm::CanPort
{
public:
    bool isOpen() const override { return m_open; }
    kelm::CanBitTiming bitTiming(const kelm::CanBitTiming& requested) const override { return requested; }
    kelm::CanStatus open(kelm::CanBitTiming timing) override
    {
        const std::lock_guard lock(m_mutex);
        opened.push_back(timing);
        m_open = openStatus == kelm::PcanStatus::Ok;
        return openStatus;
    }
    void close() override { m_open = false; }
    kelm::CanStatus flush() override { return kelm::PcanStatus::Ok; }
    kelm::CanStatus status() override { return kelm::PcanStatus::Ok; }
    kelm::CanStatus read(kelm::CanPortFrame* frame, std::uint64_t*, int) override
    {
        const std::lock_guard lock(m_mutex);
        ++reads;
        if (m_queue.empty())
            return kelm::PcanStatus::QrcvEmpty;
        if (frame)
            *frame = m_queue.front();
        m_queue.pop_front();
        return kelm::PcanStatus::Ok;
    }
    kelm::CanStatus write(const kelm::CanPortFrame& frame) override
    {
        const std::lock_guard lock(m_mutex);
        m_written.push_back(frame);
        return kelm::PcanStatus::Ok;
    }
    void wakeReader() override {}

    void queue(const kelm::CanPortFrame& frame)
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(frame);
    }
    std::vector<kelm::CanPortFrame> written() const
    {
        const std::lock_guard lock(m_mutex);
        return m_written;
    }

    kelm::CanStatus openStatus = kelm::PcanStatus::Ok;
    std::vector<kelm::CanBitTiming> opened;
    int reads = 0;

private:
    mutable std::mutex m_mutex;
    bool m_open = false;
    std::deque<kelm::CanPortFrame> m_queue;
    std::vector<kelm::CanPortFrame> m_written;
};

class ManualClock final : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return now; }
    std::uint64_t counter() override { return std::uint64_t{now} * 1000000; }
    std::int64_t counterFrequency() override { return 1000000000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return now; }

    std::uint32_t now = 1000;
};

// The log lines written while it lives.
class LogLines
{
public:
    LogLines() : m_state(std::make_shared<testsupport::RecordedLog>()), m_scope(testsupport::recordingLogger(m_state)) {}
    bool contains(const std::string& part) const
    {
        for (const std::string& line : m_state->lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string text() const
    {
        std::string all;
        for (const std::string& line : m_state->lines)
            all += line + "\n";
        return all;
    }

private:
    std::shared_ptr<testsupport::RecordedLog> m_state;
    testsupport::ScopedLogger m_scope;
};

kelm::CanPortFrame portFrame(std::uint32_t id, std::uint32_t kind, std::vector<std::uint8_t> data);
std::vector<std::uint8_t> bytesOf(const Message::CanFrame& frame);

// A new setup of display type 15 whose channel lists answer as the designer's do.
class SimSetupTest : public testing::Test
{
protected:
    static constexpr std::uint16_t DisplayType = 15;

    SimSetupTest();
    ~SimSetupTest() override;

    SetupModel& setup() { return *m_setup; }
    const std::shared_ptr<SetupModel>& setupPointer() const { return m_setup; }

    struct Layout
    {
        std::uint16_t startBit = 0;   // of the least significant bit
        std::uint16_t length = 8;
        bool bigEndian = false;
        std::uint8_t dataType = 1;
    };
    // A CAN receive signal of the port, as the CAN tab makes it.
    CanSetupSignal receiveSignal(int port, const wchar_t* name, std::uint32_t identifier, const Layout& layout);
    // The channel whose simulated value the signal carries.
    SetupChannel& rawChannel(const CanSetupSignal& signal);
    // The raw value the signal carries from now on.
    void setRaw(const CanSetupSignal& signal, const kelm::Variant& value);

    // Port n in OBDII mode.
    void setObdPort(int port);

private:
    SetupCompanionFactories m_factories;
    kelm::CommandHistory m_history;
    std::shared_ptr<SetupModel> m_setup;
};

} // namespace simtest
