#include "logfiles/vlx_legacysetup.h"

#include "model/kelm_model.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace vlx {

namespace {

// The g-th of groups parts of count entries, the first count % groups one longer.
std::pair<std::size_t, std::size_t> groupRange(std::size_t count, std::size_t groups, std::size_t g)
{
    const std::size_t base = count / groups;
    const std::size_t extra = count % groups;
    const std::size_t first = g * base + std::min(g, extra);
    return {first, first + base + (g < extra ? 1 : 0)};
}

struct RateCodes
{
    std::mutex lock;
    std::map<kelm::String, std::uint8_t> codes;
};

RateCodes& rateCodes()
{
    static RateCodes registry;
    return registry;
}

} // namespace

bool LogScheduleLists::add(std::size_t list, const kelm::String& name, std::uint8_t high, std::uint8_t low)
{
    if (list >= ListCount)
        return false;
    std::vector<Entry>& entries = m_lists[list];
    for (const Entry& entry : entries) {
        if (entry.name == name)
            return true;
    }
    entries.push_back({name, high, low});
    return true;
}

void LogScheduleLists::buildTable(std::vector<std::uint16_t>& buffer) const
{
    const std::vector<Entry>& every = m_lists[3];
    const std::vector<Entry>& half = m_lists[4];
    const std::vector<Entry>& fifth = m_lists[5];
    const std::vector<Entry>& tenth = m_lists[6];
    buffer.resize(10 * every.size() + 5 * half.size() + 2 * fifth.size() + tenth.size() + 11);

    std::size_t at = 0;
    const auto put = [&buffer, &at](const std::vector<Entry>& entries, std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i)
            buffer[at++] = entries[i].word();
    };
    for (std::size_t row = 0; row < 10; ++row) {
        put(every, 0, every.size());
        if (!half.empty()) {
            const std::size_t middle = half.size() / 2 + 1;
            if (row % 2 == 0)
                put(half, 0, std::min(middle, half.size()));
            else
                put(half, std::min(middle, half.size()), half.size());
        }
        const auto [fifthFirst, fifthEnd] = groupRange(fifth.size(), 5, row % 5);
        put(fifth, fifthFirst, fifthEnd);
        const auto [tenthFirst, tenthEnd] = groupRange(tenth.size(), 10, row);
        put(tenth, tenthFirst, tenthEnd);
        buffer[at++] = RowEnd;
    }
    buffer[at++] = TableEnd;
}

std::uint8_t rateCode(const kelm::String& name)
{
    RateCodes& registry = rateCodes();
    const std::lock_guard<std::mutex> guard(registry.lock);
    return registry.codes.try_emplace(name, std::uint8_t{0}).first->second;
}

void setRateCode(const kelm::String& name, std::uint8_t code)
{
    RateCodes& registry = rateCodes();
    const std::lock_guard<std::mutex> guard(registry.lock);
    registry.codes[name] = code;
}

bool sensorNameLess(const LogSensorInfo& a, const LogSensorInfo& b)
{
    return kelm::compareTextNoCase(a.name, b.name) < 0;
}

bool secondValueLess(const std::pair<std::uint32_t, std::uint32_t>& a,
                     const std::pair<std::uint32_t, std::uint32_t>& b) noexcept
{
    return a.second < b.second;
}

} // namespace vlx
