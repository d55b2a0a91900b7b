// Type-to-find without a window: the typed prefix with its pause rule, and the search order over
// a grid's rows (after the current row, the single letter first for a doubled one, then once
// more from the top). Times are key-event stamps in milliseconds.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <functional>

namespace kelm::gui::wx {

// Key codes that extend the prefix: printable in the C locale (32..126), never by isprint,
// which follows setlocale.
constexpr bool isFindKey(long keyCode) noexcept { return keyCode >= 32 && keyCode <= 126; }

class KbdFindPrefix
{
public:
    static constexpr std::int32_t DefaultResetTimeout = 1500;

    // The prefix to search for after key at time, or false when the key is not one that finds
    // (it goes on to the grid). A stamp earlier than the last match pulls that back first, so
    // a clock that went backwards never locks the prefix.
    bool addKey(long keyCode, std::int32_t time);
    void matched(std::int32_t time) noexcept { m_lastMatchTime = time; }

    const String& prefix() const noexcept { return m_prefix; }
    std::int32_t lastMatchTime() const noexcept { return m_lastMatchTime; }
    std::int32_t resetTimeout() const noexcept { return m_resetTimeout; }
    void setResetTimeout(std::int32_t ms) noexcept { m_resetTimeout = ms; }

private:
    std::int32_t m_lastMatchTime = 0;
    std::int32_t m_resetTimeout = DefaultResetTimeout;
    String m_prefix;
};

// selectFrom(text, startRow) selects the first row at or after startRow whose text starts with
// text and reports whether it found one. currentRow is -1 without a selection; currentRowNow is
// asked again for the doubled letter's second search.
bool kbdFindRows(const String& prefix, const std::function<int()>& currentRowNow,
                 const std::function<bool(const String&, int)>& selectFrom);

} // namespace kelm::gui::wx
