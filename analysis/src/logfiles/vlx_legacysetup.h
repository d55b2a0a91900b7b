// What the import of older logger setups uses beside the session cursor: the shared holder of
// a session, the rate lists with the logging schedule built from them, the registry of rate
// codes by channel name, and the orderings the import sorts by.
#pragma once

#include "logdata/vlx_logsensorinfo.h"

#include "base/kelm_string.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Obsidia5 {
class LegacySession;
}

namespace vlx {

// Every holder of one session shares it; the last one deletes it (reset(session) holds a new
// one, reset() empties the holder).
using LegacySessionHolder = std::shared_ptr<Obsidia5::LegacySession>;

// Seven lists of outputs by interval code (VID_ABS_RATE: 3 is 10 ms, 4 20 ms, 5 50 ms, 6
// 100 ms), each entry a name and its schedule word.
class LogScheduleLists
{
public:
    static constexpr std::size_t ListCount = 7;
    static constexpr std::uint16_t RowEnd = 0x00FF;
    static constexpr std::uint16_t TableEnd = 0xFFFF;

    struct Entry
    {
        kelm::String name;
        std::uint8_t high = 0;
        std::uint8_t low = 0;

        std::uint16_t word() const noexcept { return static_cast<std::uint16_t>(high * 256 + low); }
    };

    // False for a list above 6; otherwise true, and the entry is appended unless the list
    // holds that name already (compared exactly).
    bool add(std::size_t list, const kelm::String& name, std::uint8_t high, std::uint8_t low);

    // Ten rows, one per 10 ms slot of a 100 ms cycle: every entry of list 3, the even or odd
    // half of list 4, a fifth of list 5 and a tenth of list 6, then 0x00FF; 0xFFFF at the end.
    // The buffer takes exactly the table's size.
    void buildTable(std::vector<std::uint16_t>& buffer) const;

    const std::vector<Entry>& list(std::size_t index) const { return m_lists.at(index); }

private:
    std::array<std::vector<Entry>, ListCount> m_lists;
};

// The process-wide interval codes of channel names (compared exactly). rateCode inserts 0 for
// a name it has not seen. Both are safe from any thread.
std::uint8_t rateCode(const kelm::String& name);
void setRateCode(const kelm::String& name, std::uint8_t code);

// Sensor information by name, ignoring case.
bool sensorNameLess(const LogSensorInfo& a, const LogSensorInfo& b);
// Pairs by their second value, unsigned.
bool secondValueLess(const std::pair<std::uint32_t, std::uint32_t>& a,
                     const std::pair<std::uint32_t, std::uint32_t>& b) noexcept;

} // namespace vlx
