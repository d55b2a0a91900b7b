// The names of a channel's parts. One channel as the user sees it is stored as up to four
// setup channels (and a raw CAN source) that share a base name and differ by a suffix; the
// display shows the base name. A suffix still counts when numbering follows it: a run of
// punctuation and then a run of digits ("Oil:Sensor.2", "Gear_string_3"), as the names made
// unique by numbering look.
#pragma once

#include "channels/setup_channel.h"

#include "base/kelm_string.h"

#include <cstddef>
#include <functional>
#include <string_view>

// For tables of names held in memory only: over a name's UTF-16 units as they lie, which is
// what String's == compares; much cheaper than String::hash, which is built to match a stored
// hash.
struct ChannelNameHash
{
    std::size_t operator()(const kelm::String& name) const noexcept
    {
        return std::hash<std::wstring_view>{}(std::wstring_view(name.wc_str(), name.length()));
    }
};

namespace ChannelNameSuffix {
inline constexpr const wchar_t* Raw = L"_raw";
inline constexpr const wchar_t* Can = L" - CAN";
inline constexpr const wchar_t* Sensor = L":Sensor";
inline constexpr const wchar_t* Source = L":Source";
inline constexpr const wchar_t* Value = L":Value";
inline constexpr const wchar_t* Text = L"_string";
// The three trailing blanks belong to the stored names.
inline constexpr const wchar_t* OnChangeRevert = L"_OnChangeRevert   ";
} // namespace ChannelNameSuffix

// Where suffix begins when text ends with it, followed by a run of ASCII punctuation and then
// a run of decimal digits (either run may be empty); -1 when it does not, or when suffix is
// empty. Case-sensitive.
int suffixPosition(const kelm::String& text, const kelm::String& suffix);
// text cut where suffix begins; text unchanged when suffix is not there or is empty.
kelm::String stripSuffix(const kelm::String& text, const kelm::String& suffix);

// The name without its part suffixes: for a raw CAN source (Raw and CanSource) "_raw" and
// " - CAN", then for every channel ":Sensor", ":Source", ":Value", "_string" and
// "_OnChangeRevert   "; the list is tried again as long as a pass cut something.
kelm::String channelBaseName(const kelm::String& name, ChannelFilterFlags kindFlags);
// The base name, with " - CAN" again for a raw CAN source: what lists show.
kelm::String channelDisplayName(const kelm::String& name, ChannelFilterFlags kindFlags);
// True when channelDisplayName answers the name itself, as it does for most names: then the
// caller may use the name it holds rather than a copy. False may still be such a name.
bool isOwnDisplayName(const kelm::String& name, ChannelFilterFlags kindFlags);
