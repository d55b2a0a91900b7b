// A monitor sink that keeps every entry, safe to call from any thread.
#pragma once

#include "ports/display_monitoredport.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace displaytest {

// Collects monitor traffic for tests: each write joins its parts into one payload and stores it
// with the record and the part count, and entries() returns a copy of what has gathered so far.
struct MonitorEntry
{
    kelm::PortMonitorRecord record;
    std::string payload;
    std::size_t parts = 0;
};

class RecordingSink final : public kelm::PortMonitorSink
{
public:
    void write(const kelm::PortMonitorRecord& record, const kelm::ByteSpan* parts, std::size_t count) override
    {
        MonitorEntry entry{record, {}, count};
        for (std::size_t i = 0; i < count; ++i)
            entry.payload.append(reinterpret_cast<const char*>(parts[i].data), parts[i].length);
        // The entry is complete before the lock is taken, so the mutex covers only the append.
        const std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }

    std::vector<MonitorEntry> entries() const
    {
        const std::lock_guard lock(m_mutex);
        // Copied under the lock, so a caller can walk the result while other threads still write.
        return m_entries;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<MonitorEntry> m_entries;
};

} // namespace displaytest
