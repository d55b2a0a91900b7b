#include "system/kelm_fileio.h"

#include "system/kelm_filehandle.h"
#include "system/kelm_path.h"
#include "system/kelm_uniquefd.h"

#include <array>
#include <cerrno>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelm {

namespace {

// Windows text-mode reads end at Ctrl-Z; files written by old tools end with one.
constexpr char EndOfTextMark = '\x1A';
constexpr std::size_t ReadChunk = 65536;

// Every byte up to the end of a regular file; false when it cannot be opened or read.
// O_NONBLOCK keeps a FIFO from blocking the open; such entries are refused.
bool readAllBytes(const String& path, std::string& out)
{
    const UniqueFd file(::open(systemPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.valid())
        return false;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return false;

    std::string bytes;
    std::array<char, ReadChunk> chunk{};
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
    }
    out = std::move(bytes);
    return true;
}

// CR LF becomes LF; a CR before anything else stays; Ctrl-Z ends the text.
std::string textModeBytes(std::string_view raw)
{
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char ch = raw[i];
        if (ch == EndOfTextMark)
            break;
        if (ch == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        text.push_back(ch);
    }
    return text;
}

} // namespace

void ReadWholeFile(const String& path, std::vector<char>& out)
{
    FileHandle file(path, FileHandle::Read);
    std::vector<char> bytes(static_cast<std::size_t>(file.size()));
    if (!bytes.empty())
        file.read(bytes.data(), bytes.size());
    out = std::move(bytes);
}

std::string ReadFileBytes(const String& path)
{
    std::string raw;
    if (!readAllBytes(path, raw))
        return {};
    return textModeBytes(raw);
}

String ReadTextFileUtf8(const String& path)
{
    return String::fromUtf8(ReadFileBytes(path));
}

std::vector<String> ReadLinesUtf8(const String& path)
{
    const std::string text = ReadFileBytes(path);
    std::vector<String> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(String::fromUtf8(text.data() + start, text.size() - start));
            break;
        }
        lines.push_back(String::fromUtf8(text.data() + start, end - start));
        start = end + 1;
    }
    return lines;
}

bool WriteWholeFile(const String& path, const char* data, std::size_t size)
{
    if (data == nullptr && size > 0)
        return false;
    constexpr int Flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY;
    UniqueFd file(::open(systemPath(path).c_str(), Flags, 0666));
    if (!file.valid())
        return false;
    const bool written = writeAll(file.get(), data, size);
    // Some file systems report a failed write only when the file is closed.
    const bool closed = file.close();
    return written && closed;
}

} // namespace kelm
