// The marker file a display writes into the root folder of its removable medium, "ksm.nfo":
// the model name on the first line, then "key:value" lines. The designer only reads it, to
// recognise the drive and to show what the display says about itself.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Display {

inline constexpr const wchar_t* MediaNfoFileName = L"ksm.nfo";
// A marker is a few lines; the reader looks no further than this into a file.
inline constexpr std::size_t MediaNfoReadLimit = 64 * 1024;

struct MediaNfo
{
    kelm::String name;
    kelm::String version;
    kelm::String serial;
    kelm::String boot;
    std::uint32_t loggingVersion = 0;
    std::uint32_t pageSize = 0;
    std::uint32_t eccSize = 0;
    std::uint32_t lifeTimer = 0;
    double odometer = 0.0;
    // A "vectorfont" line was read (its value may still have been no answer).
    bool hasVectorFont = false;
    bool vectorFont = false;
    kelm::String oemSerial;

    bool operator==(const MediaNfo&) const = default;
};

// A number of the marker: decimal digits alone, within 32 bits. Nothing for any other text
// ("12a" included, which a stream would read as 12).
std::optional<std::uint32_t> markerNumber(const kelm::String& text);

// The record of a marker's text (UTF-8, invalid bytes as U+FFFD). The first line is the name,
// whole; on the others the key before the first colon is lowered but not trimmed, the value
// after it trimmed; unknown keys and lines without a colon are skipped and a repeated key
// overwrites. A number that does not convert leaves its member 0. A carriage return ending a
// line is dropped, so a marker with CR LF line ends reads as one with LF.
MediaNfo parseMediaNfo(const char* text, std::size_t length);
// The first MediaNfoReadLimit bytes of the file through parseMediaNfo; the empty record when
// the file cannot be opened or read (a folder, a vanished drive). Never throws.
MediaNfo readMediaNfo(const kelm::String& path);

} // namespace Display
