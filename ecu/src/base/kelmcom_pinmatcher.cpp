/*
 * Turns name patterns with "$" wildcards into step lists and runs names against them, and
 * separately into regular expressions whose captures fill replacement texts. A matcher compiles a
 * pattern in add(), and match() tries the compiled lists in the order they were added, following
 * several ways through a name at once instead of backtracking. The free functions share no state
 * with the matchers: patternToRegex() builds the expression, regexMatch() fills the captures and
 * pinNameExpand() puts them into a text.
 */
#include "base/kelmcom_pinmatcher.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <cwctype>

namespace kelmcom {

namespace {

// Pattern and name both go through this, so the two sides must fold alike. Bytes from 0x80 up stay
// as they are, so in byte texts a non-ASCII UTF-8 letter matches just its own case, while wide
// ones go through towlower and depend on the C locale.
template <class CharT>
CharT foldCase(CharT ch)
{
    if (ch >= 'A' && ch <= 'Z')
        return static_cast<CharT>(ch - 'A' + 'a');
    if constexpr (sizeof(CharT) == 1) {
        return ch;
    } else {
        if (static_cast<std::uint32_t>(ch) < 0x80)
            return ch;
        return static_cast<CharT>(std::towlower(static_cast<std::wint_t>(ch)));
    }
}

template <class CharT>
bool isDecimal(CharT ch)
{
    return ch >= '0' && ch <= '9';
}

template <class CharT>
kelm::String characterText(CharT ch)
{
    if constexpr (sizeof(CharT) == 1) {
        return kelm::String::fromUtf8(std::string(1, ch));
    } else {
        return kelm::String(std::wstring(1, ch));
    }
}

} // namespace

template <class CharT>
typename BasicPinNameMatcher<CharT>::Compiled BasicPinNameMatcher<CharT>::compile(View pattern)
{
    Compiled out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const CharT ch = pattern[i];
        if (ch != '$') {
            out.push_back({Step::Literal, foldCase(ch)});
            continue;
        }
        // A "$" that ends the pattern reads as 0 here, reaches the default case and is refused
        // with an empty %0.
        const CharT next = i + 1 < pattern.size() ? pattern[i + 1] : CharT(0);
        ++i;
        switch (next) {
        case 'N': out.push_back({Step::Digits, 0}); break;
        case '*': out.push_back({Step::Any, 0}); break;
        case '+': out.push_back({Step::OneOrMore, 0}); break;
        case '?': out.push_back({Step::One, 0}); break;
        case '$': out.push_back({Step::Literal, '$'}); break;
        default:
            throw kelm::Exception(kelm::translate(L"Unexpected character after '$' (%0)")
                                      .arg(next == 0 ? kelm::String() : characterText(next)));
        }
    }
    // A run of characters at the very end takes at least one.
    if (!out.empty() && out.back().step == Step::Any)
        out.back().step = Step::OneOrMore;
    return out;
}

// Advances a set of ways together, one character at a time. "A$*B" against "AxB" starts with way
// 0; "A" gives 2 and 4, as the "$*" may take nothing; "x" gives 3 and 4; "B" gives 3, 4 and 6, and
// 6 is the end of a three-step pattern, so the name matches.
template <class CharT>
bool BasicPinNameMatcher<CharT>::matches(const Compiled& pattern, View text)
{
    // A way through the pattern is a position in it, doubled, plus 1 while a wildcard at that
    // position has taken a character and may take more.
    struct Ways
    {
        std::size_t items[MaxAlternatives];
        std::size_t count = 0;
        const std::size_t* begin() const { return items; }
        const std::size_t* end() const { return items + count; }
    };
    Ways ways;
    Ways next;
    const auto addWay = [&](Ways& set, std::size_t position, bool inside) {
        for (;;) {
            const std::size_t way = position * 2 + (inside ? 1 : 0);
            if (std::find(set.begin(), set.end(), way) == set.end()) {
                if (set.count >= MaxAlternatives)
                    return;
                set.items[set.count++] = way;
            }
            // Leaving a wildcard, or a "$*" that takes nothing, reaches the next position too.
            if (inside) {
                ++position;
                inside = false;
            } else if (position < pattern.size() && pattern[position].step == Step::Any) {
                ++position;
            } else {
                return;
            }
        }
    };
    addWay(ways, 0, false);
    for (const CharT raw : text) {
        const CharT ch = foldCase(raw);
        next.count = 0;
        for (const std::size_t way : ways) {
            const std::size_t position = way / 2;
            // This way has used up the pattern while characters remain, so it ends here.
            if (position >= pattern.size())
                continue;
            const Element& element = pattern[position];
            switch (element.step) {
            case Step::Literal:
                if ((way & 1) == 0 && element.ch == ch)
                    addWay(next, position + 1, false);
                break;
            case Step::One:
                if ((way & 1) == 0)
                    addWay(next, position + 1, false);
                break;
            // A run counts as inside once it has taken a character, which gives "$N" and "$+"
            // their minimum of one; a "$*" that takes nothing was already stepped over in addWay.
            case Step::Digits:
                if (isDecimal(ch))
                    addWay(next, position, true);
                break;
            case Step::Any:
            case Step::OneOrMore:
                addWay(next, position, true);
                break;
            }
        }
        ways = next;
        if (ways.count == 0)
            return false;
    }
    // A trailing run reaches this position too, since addWay also enters the position after the
    // run with the characters it takes. An empty pattern matches just the empty text.
    const std::size_t done = pattern.size() * 2;
    return std::find(ways.begin(), ways.end(), done) != ways.end();
}

// The key is the pattern as written, so "AB" and "ab" get two handles although they match the same
// names, and match() returns the earlier one. compile() runs before either container is touched,
// so a refused pattern leaves the matcher as it was.
template <class CharT>
typename BasicPinNameMatcher<CharT>::Handle BasicPinNameMatcher<CharT>::add(View pattern)
{
    Text key(pattern);
    if (const auto found = m_handles.find(key); found != m_handles.end())
        return found->second;
    Compiled compiled = compile(pattern);
    m_patterns.push_back(std::move(compiled));
    // The handle is the pattern's index plus one, which match() relies on when it returns i + 1.
    const auto handle = static_cast<Handle>(m_patterns.size());
    m_handles.emplace(std::move(key), handle);
    return handle;
}

template <class CharT>
typename BasicPinNameMatcher<CharT>::Handle BasicPinNameMatcher<CharT>::match(View text) const
{
    for (std::size_t i = 0; i < m_patterns.size(); ++i)
        if (matches(m_patterns[i], text))
            return static_cast<Handle>(i + 1);
    return 0;
}

// Handles start again at 1 afterwards, so those given out before must be dropped.
template <class CharT>
void BasicPinNameMatcher<CharT>::clear()
{
    m_patterns.clear();
    m_handles.clear();
}

template class BasicPinNameMatcher<char>;
template class BasicPinNameMatcher<wchar_t>;

PinNameMatcher::Handle PinNameMatcher::add(const kelm::String& pattern)
{
    return add(View(pattern.wc_str(), pattern.length()));
}

PinNameMatcher::Handle PinNameMatcher::match(const kelm::String& text) const
{
    return match(View(text.wc_str(), text.length()));
}

std::size_t wildcardCount(std::string_view pattern)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '$')
            continue;
        const char next = pattern[i + 1];
        if (next == 'N' || next == '*' || next == '+' || next == '?')
            ++count;
        // Steps over the second character of the pair, so that in "a$$N" the second "$" does not
        // make the "N" a wildcard.
        ++i;
    }
    return count;
}

// Each wildcard becomes one group, so capture n belongs to the nth wildcard: "P$N_$+" gives
// "P(\d+)_([\s\S]+)". A "$*" at the very end may be empty here, though compile() asks for a
// character, and a lone "$" at the end is a literal instead of being refused.
std::regex patternToRegex(std::string_view pattern)
{
    static constexpr std::string_view specials = "\\^$.|?*+()[]{}/";
    std::string expression;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char ch = pattern[i];
        if (ch == '$' && i + 1 < pattern.size()) {
            const char next = pattern[++i];
            // "[\s\S]" rather than ".", which stops at line breaks: a name the matchers chose a
            // template for must match its expression, or the library backtracks over every
            // split of the name before it fails.
            if (next == '*') {
                expression += "([\\s\\S]*)";
            } else if (next == '+') {
                expression += "([\\s\\S]+)";
            } else if (next == '?') {
                // As in the matchers, so that a name a template was chosen for also matches
                // its expression.
                expression += "([\\s\\S])";
            } else if (next == 'N') {
                expression += "(\\d+)";
            } else if (next == '$') {
                expression += "\\$";
            } else {
                expression += "\\$";
                if (specials.find(next) != std::string_view::npos)
                    expression += '\\';
                expression += next;
            }
            continue;
        }
        if (specials.find(ch) != std::string_view::npos)
            expression += '\\';
        expression += ch;
    }
    return std::regex(expression, std::regex::ECMAScript | std::regex::icase);
}

bool regexMatch(const std::regex& expression, std::string_view text, PinNameCaptures& captures)
{
    // Cleared first, so a false result leaves no captures from an earlier name.
    captures.clear();
    if (text.size() > MaxTemplateNameLength)
        return false;
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_match(text.begin(), text.end(), match, expression))
        return false;
    for (const auto& group : match)
        captures.push_back(group.matched ? group.str() : std::string());
    return true;
}

std::string pinNameExpand(const PinNameCaptures& captures, std::string_view text)
{
    const auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch != '$' || i + 1 == text.size()) {
            out += ch;
            continue;
        }
        const char next = text[i + 1];
        if (next == '$') {
            out += '$';
            ++i;
        } else if (next == '&') {
            if (!captures.empty())
                out += captures[0];
            ++i;
        } else if (next == '`' || next == '\'') {
            ++i;   // nothing before or after a whole-text match
        } else if (isDigit(next)) {
            // With three captures, the whole text and two groups, "$12" gives capture 1 and then a
            // "2", "$02" gives capture 2 and "$5" gives nothing.
            std::size_t digits = 1;
            std::size_t number = static_cast<std::size_t>(next - '0');
            if (i + 2 < text.size() && isDigit(text[i + 2])) {
                const std::size_t two = number * 10 + static_cast<std::size_t>(text[i + 2] - '0');
                // Two digits name a capture when there is one of that number.
                if (two != 0 && two < captures.size()) {
                    number = two;
                    digits = 2;
                } else if (number == 0) {
                    digits = 2;
                }
            }
            if (number == 0) {
                out.append(text.substr(i, digits + 1));
            } else if (number < captures.size()) {
                out += captures[number];
            }
            i += digits;
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace kelmcom
