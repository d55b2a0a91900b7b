#include "channels/setup_channelnames.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>

namespace {

// ASCII only, whatever the process locale: names compare the same on every machine.
bool isPunctuation(wchar_t c)
{
    return (c >= L'!' && c <= L'/') || (c >= L':' && c <= L'@') || (c >= L'[' && c <= L'`')
           || (c >= L'{' && c <= L'~');
}

bool isDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Views rather than the string's own compare, which is out of line: every channel's name is
// tried against every suffix at each open.
bool endsWithAt(std::wstring_view text, std::size_t end, std::wstring_view suffix)
{
    return end >= suffix.size() && text.substr(0, end).ends_with(suffix);
}

bool isRawCanSource(ChannelFilterFlags kindFlags)
{
    return kindFlags.hasAll(ChannelFilterFlag::Raw | ChannelFilterFlag::CanSource);
}

} // namespace

int suffixPosition(const kelm::String& text, const kelm::String& suffix)
{
    if (suffix.empty())
        return -1;
    const std::wstring_view chars(text.wc_str(), text.length());
    const std::wstring_view ending(suffix.wc_str(), suffix.length());
    // Wherever it ends, the suffix lies whole in the text: a text without its first character
    // holds none, which one search tells (most names, at every open).
    if (chars.find(ending.front()) == chars.npos)
        return -1;
    const std::size_t length = chars.size();
    std::size_t digitsStart = length;
    while (digitsStart > 0 && isDigit(chars[digitsStart - 1]))
        --digitsStart;
    std::size_t punctuationStart = digitsStart;
    while (punctuationStart > 0 && isPunctuation(chars[punctuationStart - 1]))
        --punctuationStart;

    // The longest runs first. A suffix that itself ends in punctuation or digits needs
    // shorter ones: then it ends inside the run that was passed over.
    for (std::size_t end = punctuationStart; end <= digitsStart; ++end) {
        if (endsWithAt(chars, end, ending))
            return static_cast<int>(end - ending.size());
    }
    for (std::size_t end = digitsStart + 1; end <= length; ++end) {
        if (endsWithAt(chars, end, ending))
            return static_cast<int>(end - ending.size());
    }
    return -1;
}

kelm::String stripSuffix(const kelm::String& text, const kelm::String& suffix)
{
    const int position = suffixPosition(text, suffix);
    return position < 0 ? text : text.mid(0, static_cast<std::size_t>(position));
}

namespace {

using namespace ChannelNameSuffix;

// Made once, when first asked for: each channel's name is cut at every open, and a suffix
// made per test cost an allocation.
std::span<const kelm::String> rawCanSuffixes()
{
    static const kelm::String suffixes[] = {Raw, Can};
    return suffixes;
}

std::span<const kelm::String> everySuffix()
{
    static const kelm::String suffixes[] = {Sensor, Source, Value, Text, OnChangeRevert};
    return suffixes;
}

// Most names hold no mark that starts a suffix and are their own base. Only " - CAN" bears
// none, and only raw CAN sources lose it.
constexpr std::wstring_view SuffixMarks = L":_";

bool isMarkedSuffix(std::wstring_view suffix)
{
    return suffix.find_first_of(SuffixMarks) != suffix.npos;
}

bool isOwnBaseName(const kelm::String& name, ChannelFilterFlags kindFlags)
{
    static const bool everySuffixMarked =
        isMarkedSuffix(Raw) && std::ranges::all_of(everySuffix(), [](const kelm::String& suffix) {
            return isMarkedSuffix(std::wstring_view(suffix.wc_str(), suffix.length()));
        });
    const std::wstring_view chars(name.wc_str(), name.length());
    // One pass over the name: find_first_of asks the set of marks once per character.
    static_assert(SuffixMarks.size() == 2);
    const bool unmarked = std::none_of(chars.begin(), chars.end(),
                                       [](wchar_t c) { return c == SuffixMarks[0] || c == SuffixMarks[1]; });
    return everySuffixMarked && unmarked && !(isRawCanSource(kindFlags) && chars.find(Can) != chars.npos);
}

} // namespace

bool isOwnDisplayName(const kelm::String& name, ChannelFilterFlags kindFlags)
{
    return !isRawCanSource(kindFlags) && isOwnBaseName(name, kindFlags);
}

kelm::String channelBaseName(const kelm::String& name, ChannelFilterFlags kindFlags)
{
    if (isOwnBaseName(name, kindFlags))
        return name;

    kelm::String base = name;
    // Every cut shortens the name, so the passes end.
    for (bool cut = true; cut;) {
        cut = false;
        const auto cutEach = [&](std::span<const kelm::String> suffixes) {
            for (const kelm::String& suffix : suffixes) {
                const int position = suffixPosition(base, suffix);
                if (position >= 0) {
                    base = base.mid(0, static_cast<std::size_t>(position));
                    cut = true;
                }
            }
        };
        if (isRawCanSource(kindFlags))
            cutEach(rawCanSuffixes());
        cutEach(everySuffix());
    }
    return base;
}

kelm::String channelDisplayName(const kelm::String& name, ChannelFilterFlags kindFlags)
{
    kelm::String display = channelBaseName(name, kindFlags);
    if (isRawCanSource(kindFlags))
        display += ChannelNameSuffix::Can;
    return display;
}
