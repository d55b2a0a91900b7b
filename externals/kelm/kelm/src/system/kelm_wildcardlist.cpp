#include "system/kelm_wildcardlist.h"

#include <cwctype>
#include <locale.h>
#include <string_view>

namespace kelm {

namespace {

// Upper case by Unicode's simple mapping whatever locale the process runs in: the "C"
// locale would fold ASCII only, so "ä.png" would miss "*Ä.PNG".
locale_t caseLocale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

wchar_t upperUnit(wchar_t unit)
{
    const auto code = static_cast<std::wint_t>(unit);
    if (const locale_t locale = caseLocale())
        return static_cast<wchar_t>(towupper_l(code, locale));
    return static_cast<wchar_t>(std::towupper(code));
}

std::wstring upperUnits(const String& text)
{
    std::wstring units = text.ToStdWstring();
    for (wchar_t& unit : units)
        unit = upperUnit(unit);
    return units;
}

// Both texts already upper-cased. On a mismatch the last '*' takes one more character,
// which keeps the walk linear in practice and quadratic at worst.
bool matchUpper(std::wstring_view pattern, std::wstring_view name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = std::wstring_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            starAt = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starAt != std::wstring_view::npos) {
            p = starAt + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

} // namespace

WildcardList::WildcardList(const String& patterns)
{
    for (const String& part : splitString(patterns, L';', false))
        m_patterns.push_back(upperUnits(part));
}

bool WildcardList::matchesAny(const String& name) const
{
    if (m_patterns.empty())
        return false;
    const std::wstring upperName = upperUnits(name);
    for (const std::wstring& pattern : m_patterns) {
        if (matchUpper(pattern, upperName))
            return true;
    }
    return false;
}

bool WildcardMatch(const String& pattern, const String& name)
{
    return matchUpper(upperUnits(pattern), upperUnits(name));
}

} // namespace kelm
