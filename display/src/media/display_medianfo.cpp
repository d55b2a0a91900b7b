#include "media/display_medianfo.h"

#include "system/kelm_path.h"
#include "system/kelm_uniquefd.h"
#include "text/kelm_stringconvert.h"

#include <algorithm>
#include <cerrno>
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

void applyLine(MediaNfo& nfo, const kelm::String& line)
{
    const std::size_t colon = line.find(L':');
    if (colon == kelm::String::npos)
        return;
    const kelm::String key = kelm::String(line.substr(0, colon)).toLower();
    kelm::String value = line.substr(colon + 1);
    value.trimBoth();
    if (key == L"version") {
        nfo.version = value;
    } else if (key == L"serial") {
        nfo.serial = value;
    } else if (key == L"boot") {
        nfo.boot = value;
    } else if (key == L"logging_version") {
        nfo.loggingVersion = numberOr0(value);
    } else if (key == L"page_size") {
        nfo.pageSize = numberOr0(value);
    } else if (key == L"ecc_size") {
        nfo.eccSize = numberOr0(value);
    } else if (key == L"life_timer") {
        nfo.lifeTimer = numberOr0(value);
    } else if (key == L"odometer") {
        bool ok = false;
        const double odometer = kelm::StringToDouble(value, &ok);
        nfo.odometer = ok ? odometer : 0.0;
    } else if (key == L"vectorfont") {
        bool ok = false;
        const bool answer = kelm::StringToBool(value, &ok);
        nfo.hasVectorFont = true;
        nfo.vectorFont = ok && answer;
    } else if (key == L"oem_serial") {
        nfo.oemSerial = value;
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
        const kelm::String decoded = kelm::String::fromUtf8(line.data(), line.size());
        if (first)
            nfo.name = decoded;
        else
            applyLine(nfo, decoded);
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
    // A marker is a few lines: the buffer is what the file says it holds (one byte more to see
    // it grow), and grows up to the limit only for a file that does grow.
    constexpr std::size_t Small = 256;
    const std::size_t stated = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
    std::vector<char> bytes(std::min(std::max(stated + 1, Small), MediaNfoReadLimit));
    std::size_t filled = 0;
    while (true) {
        if (filled == bytes.size()) {
            if (bytes.size() == MediaNfoReadLimit)
                break;
            bytes.resize(std::min(bytes.size() * 4, MediaNfoReadLimit));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {};
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    return parseMediaNfo(bytes.data(), filled);
}

} // namespace Display
