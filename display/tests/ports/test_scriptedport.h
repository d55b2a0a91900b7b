// A byte-stream port whose reads and writes follow a script: each read hands over the next
// scripted block and status, each write sends as many bytes as the script allows. Traffic is
// recorded as the real ports record it, so the monitor can be watched without a device.
#pragma once

#include "ports/display_portbase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace displaytest {

// Plays a port from two queues: read() and write() each take the front entry of their script, note
// their arguments and report the outcome through recordTraffic. With its queue empty, a read times
// out and a write sends everything. A test fills the public queues before the transfers and
// inspects the public vectors afterwards. With probeLock set, each transfer also notes whether
// portLock was held at that moment.
struct ScriptedRead
{
    std::vector<std::uint8_t> bytes;
    kelm::PortStatus status;
};

struct ScriptedWrite
{
    std::uint32_t sent = 0;
    kelm::PortStatus status;
};

class ScriptedPort final : public kelm::PortBase
{
public:
    explicit ScriptedPort(kelm::ClockSource& clock = kelm::systemClockSource()) : kelm::PortBase(clock) {}

    void setNumber(std::uint16_t number) { m_portNumber = number; }

    bool isOpen() const override { return open; }
    kelm::PortStatus status() override
    {
        std::uint32_t available = 0;
        return poll(available);
    }
    kelm::PortStatus poll(std::uint32_t& available) override
    {
        // Stays zero even while scripted reads are queued, so code under test cannot learn from a
        // poll that data is waiting.
        available = 0;
        return open ? kelm::PortStatus() : kelm::PortStatus(kelm::CommsError::NotOpen);
    }
    void flush() override { ++flushes; }
    kelm::PortStatus read(void* data, std::uint32_t length, std::uint32_t* received, kelm::PortCanRunChecker&) override
    {
        if (probeLock)
            lockedDuringTransfer.push_back(portLockHeldElsewhere());
        // Noted before the script is consulted, so reads that end in a time-out are counted too.
        readLengths.push_back(length);
        ScriptedRead next;
        if (!reads.empty()) {
            next = std::move(reads.front());
            reads.pop_front();
        } else {
            next.status = kelm::CommsError::Timeout;
        }
        // What does not fit is dropped with its entry: a 10-byte block read with length 4 delivers
        // 4 bytes, and the other 6 do not come with the next read.
        const std::uint32_t count = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(next.bytes.size()));
        if (count > 0)
            std::memcpy(data, next.bytes.data(), count);
        if (received != nullptr)
            *received = count;
        // A read with a failing status is recorded with no bytes, although the caller still gets
        // the copied data and its count.
        recordTraffic(kelm::PortDirection::Received, data, next.status.isEmpty() ? count : 0, next.status);
        return next.status;
    }
    kelm::PortStatus write(const void* data, std::uint32_t length, std::uint32_t* sent) override
    {
        if (probeLock)
            lockedDuringTransfer.push_back(portLockHeldElsewhere());
        // Only the address is kept, for comparing with the caller's buffer; the bytes may be gone
        // once the write returns.
        writeData.push_back(data);
        writeLengths.push_back(length);
        // An unscripted write of 8 bytes reports 8 sent and an empty status; a scripted entry
        // replaces both values.
        ScriptedWrite next{length, {}};
        if (!writes.empty()) {
            next = writes.front();
            writes.pop_front();
        }
        if (sent != nullptr)
            *sent = next.sent;
        recordTraffic(kelm::PortDirection::Sent, data, next.status.isEmpty() ? next.sent : 0, next.status);
        return next.status;
    }
    double byteTimeMs() const override { return 0.0; }
    kelm::PortStatus setTimeout(std::uint32_t ms) override
    {
        timeoutMs = ms;
        return {};
    }
    std::uint32_t timeout() const override { return timeoutMs; }

    // Whether another thread finds portLock taken: how a transfer sees that it runs locked.
    bool portLockHeldElsewhere()
    {
        bool acquired = false;
        // The attempt needs a thread of its own, because try_lock on the thread that already holds
        // the lock would not give a usable answer. The join comes before the result is read, and a
        // lock that was won is released by the thread that took it.
        std::thread([&] {
            acquired = portLock().try_lock();
            if (acquired)
                portLock().unlock();
        }).join();
        return !acquired;
    }

    bool open = true;
    std::deque<ScriptedRead> reads;
    std::deque<ScriptedWrite> writes;
    std::vector<std::uint32_t> readLengths;
    std::vector<const void*> writeData;
    std::vector<std::uint32_t> writeLengths;
    std::uint32_t timeoutMs = 0;
    int flushes = 0;
    bool probeLock = false;
    std::vector<bool> lockedDuringTransfer;
};

} // namespace displaytest
