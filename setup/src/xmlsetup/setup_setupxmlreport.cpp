/*
 * Stores messages one by one up to a fixed limit; past it, add just counts and keeps the count in
 * the text of one last entry. countOf walks what is stored.
 */
#include "xmlsetup/setup_setupxmlreport.h"

#include "base/kelm_stringarg.h"

#include <algorithm>

kelm::String SetupXmlReportEntry::displayText() const
{
    if (line <= 0)
        return text;
    return kelm::translate(L"line %0: %1").arg(line).arg(text);
}

void SetupXmlReport::add(std::int32_t level, const kelm::String& text, int line)
{
    if (m_entries.size() < MaxEntries) {
        m_entries.push_back({level, text, line});
        return;
    }
    ++m_leftOut;
    const kelm::String closing =
        kelm::translate(L"%0 further messages were left out").arg(static_cast<unsigned long long>(m_leftOut));
    // The first message past the limit appends the closing entry as number 10001; from then on
    // back() is that entry, and only its text changes.
    if (m_leftOut == 1)
        m_entries.push_back({Warning, closing, 0});
    else
        m_entries.back().text = closing;
}

std::size_t SetupXmlReport::countOf(std::int32_t level) const
{
    return static_cast<std::size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                                  [level](const SetupXmlReportEntry& e) { return e.level == level; }));
}
