/*
 * Grows a typed prefix key by key, dropping it after a long pause, and tries it on the rows after
 * the current one before starting again from the top.
 */
#include "gui/grid/kelm_gui_kbdfind.h"

namespace kelm::gui::wx {

bool KbdFindPrefix::addKey(long keyCode, std::int32_t time)
{
    if (time < m_lastMatchTime)
        m_lastMatchTime = time;
    if (!isFindKey(keyCode))
        return false;
    // 64-bit difference: stamps far apart must not wrap into a short pause.
    if (static_cast<std::int64_t>(time) - m_lastMatchTime > m_resetTimeout)
        m_prefix.clear();
    m_prefix += static_cast<wchar_t>(keyCode);
    return true;
}

bool kbdFindRows(const String& prefix, const std::function<int()>& currentRowNow,
                 const std::function<bool(const String&, int)>& selectFrom)
{
    // The inner call gets one letter, so it cannot recurse again: "aa" tries "a" first, then "aa".
    if (prefix.length() == 2 && prefix[0] == prefix[1] && kbdFindRows(String(1, prefix[0]), currentRowNow, selectFrom))
        return true;
    const int current = currentRowNow();
    const int start = current < 0 ? 0 : current + 1;
    if (selectFrom(prefix, start))
        return true;
    return start > 0 && selectFrom(prefix, 0);
}

} // namespace kelm::gui::wx
