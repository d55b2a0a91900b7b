#include "system/kelm_atomicfile.h"

#include "system/kelm_filehandle.h"
#include "system/kelm_path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelm {

namespace {

constexpr mode_t NewFileMode = 0666;
constexpr mode_t PermissionBits = 0777;
constexpr mode_t FallbackUmask = 022;
// Leaves room for the dot, the suffix and the random part within a 255-byte name.
constexpr std::size_t MaxTempStem = 200;

// Trailing separators go: "name/" would make lstat look through a link.
std::string withoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the exclusive rename still refuse a link to an existing name.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

int AtomicFileWriter::open(const String& target)
{
    return openSystemPath(systemPath(target));
}

int AtomicFileWriter::openSystemPath(const std::string& target)
{
    discard();
    m_target = withoutTrailingSeparators(target);
    if (m_target.empty())
        return ENOENT;
    struct stat st {};
    if (::lstat(m_target.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode) && m_options.followLink) {
            char resolved[PATH_MAX];
            if (::realpath(m_target.c_str(), resolved) == nullptr || ::stat(resolved, &st) != 0)
                return errno;
            m_target = resolved;
        }
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (S_ISREG(st.st_mode))
            m_mode = st.st_mode & PermissionBits;
        else if (S_ISLNK(st.st_mode))
            m_mode = NewFileMode & ~processUmask();
        else
            return EINVAL;
    } else if (errno == ENOENT) {
        m_mode = NewFileMode & ~processUmask();
    } else {
        return errno;
    }
    const std::size_t slash = m_target.rfind('/');
    m_folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_target.substr(0, slash);
    const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    std::string pattern = m_folder + "/." + name.substr(0, MaxTempStem) + ".XXXXXX";
    m_fd.reset(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!m_fd.valid())
        return errno;
    m_temporary = std::move(pattern);
    return 0;
}

int AtomicFileWriter::write(const void* data, std::size_t size)
{
    if (!m_fd.valid())
        return EBADF;
    return writeAll(m_fd.get(), static_cast<const char*>(data), size) ? 0 : errno;
}

int AtomicFileWriter::commit()
{
    if (!m_fd.valid())
        return EBADF;
    int error = 0;
    if (::fchmod(m_fd.get(), m_mode) != 0)
        error = errno;
    else if (m_options.flushToDisk && ::fsync(m_fd.get()) != 0)
        error = errno;
    // Some file systems report a failed write only when the file is closed.
    if (!m_fd.close() && error == 0)
        error = errno;
    if (error == 0) {
        const bool placed = m_options.replace ? ::rename(m_temporary.c_str(), m_target.c_str()) == 0
                                              : renameNoReplace(m_temporary, m_target);
        if (!placed)
            error = errno;
    }
    if (error != 0) {
        discard();
        return error;
    }
    m_temporary.clear();
    if (m_options.flushToDisk)
        flushFolderEntries(m_folder);
    return 0;
}

void AtomicFileWriter::discard() noexcept
{
    m_fd.reset();
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

int writeFileAtomically(const String& path, const void* data, std::size_t size)
{
    AtomicFileWriter writer;
    if (const int error = writer.open(path); error != 0)
        return error;
    if (const int error = writer.write(data, size); error != 0)
        return error;
    return writer.commit();
}

void flushFolderEntries(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a folder at all (EINVAL); the rename stands regardless.
    ::fsync(fd);
    ::close(fd);
}

mode_t processUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0)
            continue;
        char* end = nullptr;
        const unsigned long mask = std::strtoul(line.c_str() + 6, &end, 8);
        return end == line.c_str() + 6 ? FallbackUmask : static_cast<mode_t>(mask & 0777);
    }
    return FallbackUmask;
}

} // namespace kelm
