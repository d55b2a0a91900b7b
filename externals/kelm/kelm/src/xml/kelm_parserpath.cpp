#include "xml/kelm_parserpath.h"

#include "xml/kelm_parserchars.h"

namespace kelm::parsers {

namespace {

constexpr std::string_view PathSeparators = "\\/";

bool isPosixRooted(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

} // namespace

std::string directoryOf(std::string_view path)
{
    const std::size_t last = path.find_last_of(PathSeparators);
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last));
}

bool isAbsolutePath(std::string_view path)
{
    if (path.starts_with("\\\\"))
        return true;
    const std::size_t colon = path.find(':');
    return colon != std::string_view::npos && colon < path.find('\\');
}

std::vector<std::string> splitPath(std::string_view text, std::string_view separators)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (separators.find(text[i]) == std::string_view::npos)
            continue;
        if (i > start)
            parts.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

std::string joinPath(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty())
            joined += '\\';
        joined += part;
    }
    return joined;
}

std::string resolvePath(std::string_view name, std::string_view baseDirectory)
{
    const bool posix = isPosixRooted(baseDirectory);
    if (isAbsolutePath(name) || ((posix || baseDirectory.empty()) && isPosixRooted(name)))
        return std::string(name);

    std::vector<std::string> parts;
    if (!baseDirectory.empty())
        parts = splitPath(baseDirectory, PathSeparators);
    // splitPath keeps an empty last segment; a folder given with a trailing separator has none.
    if (!parts.empty() && parts.back().empty())
        parts.pop_back();
    // The first part of a Windows base is its drive, which ".." never removes; a POSIX base
    // keeps its root apart from the parts.
    const std::size_t kept = posix ? 0 : 1;
    for (std::string& segment : splitPath(name, PathSeparators)) {
        if (segment == "..") {
            if (parts.size() > kept)
                parts.pop_back();
        } else if (segment != "." && !segment.empty()) {
            parts.push_back(std::move(segment));
        }
    }
    if (!posix)
        return joinPath(parts);
    std::string joined;
    for (const std::string& part : parts)
        joined += '/' + part;
    return joined.empty() ? std::string("/") : joined;
}

bool hasWindowsRootName(std::string_view path)
{
    if (path.starts_with("\\\\"))
        return true;
    return path.size() >= 2 && isAsciiLetter(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

} // namespace kelm::parsers
