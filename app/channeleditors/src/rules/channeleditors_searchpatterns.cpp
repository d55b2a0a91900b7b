#include "rules/channeleditors_searchpatterns.h"

#include "text/kelm_valuetext.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace channeleditors {

namespace {

// The classic C locale's toupper: a to z only, every other unit as it is.
wchar_t upper(wchar_t unit)
{
    return unit >= L'a' && unit <= L'z' ? static_cast<wchar_t>(unit - (L'a' - L'A')) : unit;
}

// Each "**" becomes "*", scanning once from the left: "***" leaves "**".
std::wstring collapseDoubleStars(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        out.push_back(text[at]);
        if (text[at] == L'*' && at + 1 < text.size() && text[at + 1] == L'*')
            ++at;
    }
    return out;
}

} // namespace

std::vector<kelm::String> searchPatterns(const kelm::String& text)
{
    kelm::String trimmed = text;
    kelm::trimLeft(trimmed);
    kelm::trimRight(trimmed);
    std::vector<kelm::String> patterns;
    if (trimmed.empty())
        return patterns;
    const std::wstring wrapped = collapseDoubleStars(L"*" + trimmed.ToStdWstring() + L"*");
    std::size_t start = 0;
    while (start <= wrapped.size()) {
        const std::size_t end = std::min(wrapped.find(L';', start), wrapped.size());
        if (end > start)
            patterns.emplace_back(wrapped.substr(start, end - start));
        start = end + 1;
    }
    return patterns;
}

bool matchesPattern(const kelm::String& name, const kelm::String& pattern)
{
    // The same answer as trying each "*" empty first and then one more character at a time,
    // without the exponential walk: after a mismatch only the last "*" takes one character
    // more, since any earlier "*" taking more can only lead to a position the last one
    // reaches as well.
    const std::wstring nameUnits = name.ToStdWstring();
    const std::wstring patternUnits = pattern.ToStdWstring();
    const std::wstring_view n(nameUnits);
    const std::wstring_view p(patternUnits);
    std::size_t pi = 0;
    std::size_t ni = 0;
    std::size_t starAt = std::wstring_view::npos;
    std::size_t starName = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == L'*') {
            starAt = pi++;
            starName = ni;
        } else if (pi < p.size() && (p[pi] == L'?' || upper(p[pi]) == upper(n[ni]))) {
            ++pi;
            ++ni;
        } else if (starAt != std::wstring_view::npos) {
            pi = starAt + 1;
            ni = ++starName;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == L'*')
        ++pi;
    return pi == p.size();
}

bool matchesAnyPattern(const kelm::String& name, const std::vector<kelm::String>& patterns)
{
    for (const kelm::String& pattern : patterns) {
        if (matchesPattern(name, pattern))
            return true;
    }
    return false;
}

} // namespace channeleditors
