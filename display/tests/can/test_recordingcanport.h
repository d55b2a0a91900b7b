// A CAN port that keeps every frame written to it with the moment it came, and can be told
// to throw from a write.
#pragma once

#include "can/display_canport.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace displaytest {

struct WrittenFrame
{
    kelm::CanPortFrame frame;
    std::chrono::steady_clock::time_point at;
};

class RecordingCanPort final : public kelm::CanPort
{
public:
    bool isOpen() const override { return true; }
    kelm::CanBitTiming bitTiming(const kelm::CanBitTiming& requested) const override { return requested; }
    kelm::CanStatus open(kelm::CanBitTiming) override { return kelm::PcanStatus::Ok; }
    void close() override {}
    kelm::CanStatus flush() override { return kelm::PcanStatus::Ok; }
    kelm::CanStatus status() override { return kelm::PcanStatus::QrcvEmpty; }
    kelm::CanStatus read(kelm::CanPortFrame*, std::uint64_t*, int) override { return kelm::PcanStatus::QrcvEmpty; }
    void wakeReader() override {}

    kelm::CanStatus write(const kelm::CanPortFrame& frame) override
    {
        const std::lock_guard lock(m_mutex);
        if (throwAt != 0 && m_written.size() + 1 == throwAt)
            throw std::runtime_error("the adapter fell over");
        m_written.push_back({frame, std::chrono::steady_clock::now()});
        m_changed.notify_all();
        return kelm::PcanStatus::Ok;
    }

    std::vector<WrittenFrame> written() const
    {
        const std::lock_guard lock(m_mutex);
        return m_written;
    }

    // Waits until count frames have come, or the time is up.
    bool waitFor(std::size_t count, std::chrono::milliseconds within)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, within, [&] { return m_written.size() >= count; });
    }

    // The write that throws, counted from 1; 0 for none. Set before the playback starts.
    std::size_t throwAt = 0;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<WrittenFrame> m_written;
};

} // namespace displaytest
