#include "media/display_medianfo.h"

#include "system/kelm_path.h"
#include "system/kelm_uniquefd.h"
#include "text/kelm_stringconvert.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <optional>
#include <system_error>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Display {

namespace {

std::uint32_t numberOr0(const kelm::String& text)
{
    return markerNumber(text).value_or(0);
}

// Whether the key of a line is the lower-case ASCII word, in any case.
bool isKey(std::string_view key, std::string_view word)
{
    if (key.size() != word.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != word[i])
            return false;
    }
    return true;
}

// A plain decimal number without blanks around it, as a stream would read it; anything else
// (blanks of other scripts, a sign the stream alone takes, the words for infinity) goes the
// general way.
std::optional<double> plainDecimal(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-' || text.front() == '.'))
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The keys are ASCII words, compared without decoding the line; only a value is decoded.
void applyLine(MediaNfo& nfo, std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    const std::string_view key = line.substr(0, colon);
    const std::string_view raw = line.substr(colon + 1);
    const auto value = [raw] {
        kelm::String text = kelm::String::fromUtf8(raw.data(), raw.size());
        text.trimBoth();
        return text;
    };
    if (isKey(key, "version")) {
        nfo.version = value();
    } else if (isKey(key, "serial")) {
        nfo.serial = value();
    } else if (isKey(key, "boot")) {
        nfo.boot = value();
    } else if (isKey(key, "logging_version")) {
        nfo.loggingVersion = numberOr0(value());
    } else if (isKey(key, "page_size")) {
        nfo.pageSize = numberOr0(value());
    } else if (isKey(key, "ecc_size")) {
        nfo.eccSize = numberOr0(value());
    } else if (isKey(key, "life_timer")) {
        nfo.lifeTimer = numberOr0(value());
    } else if (isKey(key, "odometer")) {
        if (const std::optional<double> plain = plainDecimal(raw)) {
            nfo.odometer = *plain;
        } else {
            bool ok = false;
            const double odometer = kelm::StringToDouble(value(), &ok);
            nfo.odometer = ok ? odometer : 0.0;
        }
    } else if (isKey(key, "vectorfont")) {
        bool ok = false;
        const bool answer = kelm::StringToBool(value(), &ok);
        nfo.hasVectorFont = true;
        nfo.vectorFont = ok && answer;
    } else if (isKey(key, "oem_serial")) {
        nfo.oemSerial = value();
    }
}

} // namespace

std::optional<std::uint32_t> markerNumber(const kelm::String& text)
{
    if (text.isEmpty() || text.find_first_not_of(L"0123456789") != kelm::String::npos)
        return std::nullopt;
    bool ok = false;
    const std::uint32_t value = kelm::StringToUInt32(text, &ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

MediaNfo parseMediaNfo(const char* text, std::size_t length)
{
    MediaNfo nfo;
    std::string_view rest(text, length);
    bool first = true;
    while (!rest.empty() || first) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first)
            nfo.name = kelm::String::fromUtf8(line.data(), line.size());
        else
            applyLine(nfo, line);
        first = false;
    }
    return nfo;
}

MediaNfo readMediaNfo(const kelm::String& path)
{
    // Non-blocking, so that a FIFO put in the marker's place cannot hold the scan; only a
    // regular file is read.
    const kelm::UniqueFd fd(::open(kelm::systemPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // A marker is a few lines: they are read on the stack, and only a file that holds more (or
    // grows while read) takes a buffer that grows up to the limit.
    std::array<char, 1024> small;
    std::vector<char> large;
    char* bytes = small.data();
    std::size_t size = small.size();
    std::size_t filled = 0;
    while (true) {
        if (filled == size) {
            if (size == MediaNfoReadLimit)
                break;
            if (large.empty())
                large.assign(small.begin(), small.end());
            large.resize(std::min(size * 4, MediaNfoReadLimit));
            bytes = large.data();
            size = large.size();
        }
        const std::size_t wanted = size - filled;
        const ssize_t got = ::read(fd.get(), bytes + filled, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {};
        filled += static_cast<std::size_t>(got);
        // A regular file reads short only at its end: no second call to learn that.
        if (static_cast<std::size_t>(got) < wanted)
            break;
    }
    return parseMediaNfo(bytes, filled);
}

} // namespace Display
