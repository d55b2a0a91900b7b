// Name patterns of EDX files: the matchers that tell which option names a pin group takes, and
// the regular expressions through which function templates capture parts of a name.
//
// A pattern matches a whole name; letters compare without regard to case; "$N" is a run of
// decimal digits, "$*" any run of characters ("$*" at the very end needs at least one), "$+"
// one or more characters, "$?" exactly one and "$$" a "$" itself. A "$" before anything else
// is refused when the pattern is added.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelmcom {

template <class CharT>
class BasicPinNameMatcher
{
public:
    using Text = std::basic_string<CharT>;
    using View = std::basic_string_view<CharT>;
    // 0 stands for no match.
    using Handle = std::uint32_t;

    // Each pattern follows at most this many ways through a name at once; further ways are
    // dropped, so a pattern with many wildcards may miss a name it could match.
    static constexpr std::size_t MaxAlternatives = 6;

    // A non-zero handle, the same for the same pattern text. Throws kelm::Exception
    // "Unexpected character after '$' (%0)".
    Handle add(View pattern);
    // The handle of the first pattern added that matches the whole text, or 0.
    Handle match(View text) const;
    void clear();
    bool empty() const noexcept { return m_patterns.empty(); }
    std::size_t size() const noexcept { return m_patterns.size(); }

private:
    enum class Step : std::uint8_t { Literal, Digits, Any, OneOrMore, One };
    struct Element
    {
        Step step;
        CharT ch;
    };
    using Compiled = std::vector<Element>;

    static Compiled compile(View pattern);
    static bool matches(const Compiled& pattern, View text);

    std::vector<Compiled> m_patterns;
    std::unordered_map<Text, Handle> m_handles;
};

// Wide texts (option names of the definition) and byte texts (UTF-8 names of an EDX file).
class PinNameMatcher : public BasicPinNameMatcher<wchar_t>
{
public:
    using BasicPinNameMatcher<wchar_t>::add;
    using BasicPinNameMatcher<wchar_t>::match;
    Handle add(const kelm::String& pattern);
    Handle match(const kelm::String& text) const;
};
using BytePinNameMatcher = BasicPinNameMatcher<char>;

// The captures of a regular-expression match: the whole text first, then each group.
using PinNameCaptures = std::vector<std::string>;

// Names longer than this match no template: the library's regular expressions recurse per
// character and backtrack over runs of wildcards.
inline constexpr std::size_t MaxTemplateNameLength = 256;

// The number of wildcards ("$N", "$*", "$+", "$?") of a pattern.
std::size_t wildcardCount(std::string_view pattern);

// The pattern as an ECMAScript expression: specials escaped, "$*" "(.*)", "$+" "(.+)", "$?"
// "(.)", "$N" "(\d+)", "$$" an escaped "$", and "$" before another character an escaped "$" and that
// character. Letters compare without regard to case, and the wildcards take line breaks too
// (written "[\s\S]" for "."), as in the matchers.
std::regex patternToRegex(std::string_view pattern);
// Whole-text match; false for a text longer than MaxTemplateNameLength.
bool regexMatch(const std::regex& expression, std::string_view text, PinNameCaptures& captures);
// The template with the ECMAScript replacement references resolved: "$$" "$", "$&" the whole
// text, "$`" and "$'" empty (the match is always whole), "$n" and "$nn" a capture (nothing past
// the captures; "$0" and "$00" stay), "$" before anything else stays.
std::string pinNameExpand(const PinNameCaptures& captures, std::string_view text);

extern template class BasicPinNameMatcher<char>;
extern template class BasicPinNameMatcher<wchar_t>;

} // namespace kelmcom
