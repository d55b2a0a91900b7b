#include "system/kelm_scanfolder.h"

#include "system/kelm_path.h"
#include "system/kelm_wildcardlist.h"
#include "system/kelm_winapiexception.h"

#include <cerrno>
#include <memory>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelm {

namespace {

struct DirCloser
{
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

enum class EntryKind
{
    File,
    Folder,
    Other,   // links to folders, devices, pipes, sockets, and entries gone since listing
};

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

EntryKind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryKind::File;
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    return EntryKind::Other;
}

EntryKind kindOf(DIR* dir, const dirent& entry)
{
    if (entry.d_type == DT_REG)
        return EntryKind::File;
    if (entry.d_type == DT_DIR)
        return EntryKind::Folder;
    struct stat status = {};
    if (entry.d_type == DT_UNKNOWN) {
        if (::fstatat(::dirfd(dir), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) < 0)
            return EntryKind::Other;
        if (!S_ISLNK(status.st_mode))
            return kindOfMode(status.st_mode);
    } else if (entry.d_type != DT_LNK) {
        return EntryKind::Other;
    }
    // A link: what it points at decides, but a folder behind it is never entered.
    if (::fstatat(::dirfd(dir), entry.d_name, &status, 0) < 0)
        return EntryKind::Other;
    return S_ISREG(status.st_mode) ? EntryKind::File : EntryKind::Other;
}

// A folder as the user reads it and as the system names it. Sub-folders are reached by
// the bytes readdir gave, so a name that is not UTF-8 or holds a backslash is entered too.
struct Folder
{
    String text;
    std::string system;
};

// Either separator may end the text a user gave; the system path takes "/" only.
String textPrefix(const String& folder)
{
    return folder.endsWith(L"/") || folder.endsWith(L"\\") ? folder : folder + L'/';
}

std::string systemPrefix(const std::string& folder)
{
    return folder.ends_with('/') ? folder : folder + '/';
}

class Scanner
{
    enum class Outcome
    {
        Read,
        Unreadable,   // reported; counts as empty
        Failed,       // stopped, or the folder is missing or none
    };

public:
    Scanner(const String& patterns, bool recurse, const std::atomic<bool>* keepGoing, const ScanProgress& progress,
            const ScanErrorReporter& errorReporter)
        : m_names(patterns)
        , m_recurse(recurse)
        , m_keepGoing(keepGoing)
        , m_progress(progress)
        , m_errorReporter(errorReporter)
    {
    }

    // One folder and, when recursing, its sub-folders. The folder the caller names may be
    // reached through a link; sub-folders never are.
    bool scan(const Folder& folder, bool isTop, std::vector<String>& found)
    {
        const Outcome files = enumerate(folder, isTop, found, nullptr);
        if (files != Outcome::Read)
            return files == Outcome::Unreadable;   // reported once, and empty: no sub-folders
        if (!m_recurse)
            return true;
        std::vector<Folder> subFolders;
        if (enumerate(folder, isTop, found, &subFolders) == Outcome::Failed)
            return false;
        for (const Folder& subFolder : subFolders) {
            tick();
            if (!keepGoing() || !scan(subFolder, false, found))
                return false;
        }
        return true;
    }

private:
    bool keepGoing() const { return m_keepGoing == nullptr || m_keepGoing->load(); }

    void tick() const
    {
        if (m_progress)
            m_progress();
    }

    void report(const String& text) const
    {
        if (m_errorReporter)
            m_errorReporter(text);
    }

    void reportScanError(const String& folder, int error) const
    {
        report(translate(L"An error occurred whilst attempting to scan \"%1\".\nWin32 error (%2): %3")
                   .arg(folder)
                   .arg(error)
                   .arg(SystemErrorText(error)));
    }

    // Collects the matching files, or with subFolders the sub-folders. A folder that is
    // missing or is none fails. Any other failure is reported: one to open the folder makes
    // it unreadable, one while reading keeps what was read.
    Outcome enumerate(const Folder& folder, bool followLink, std::vector<String>& files,
                      std::vector<Folder>* subFolders)
    {
        const EntryKind wanted = subFolders ? EntryKind::Folder : EntryKind::File;
        if (!keepGoing())
            return Outcome::Failed;
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
        const int fd = ::open(folder.system.c_str(), flags);
        DirHandle dir(fd < 0 ? nullptr : ::fdopendir(fd));
        if (!dir) {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            if (error == ENOENT || error == ENOTDIR || error == ELOOP) {
                report(translate(L"Folder not found \"%1\".\n").arg(folder.text));
                return Outcome::Failed;
            }
            reportScanError(folder.text, error);
            return Outcome::Unreadable;
        }

        const String prefix = textPrefix(folder.text);
        const std::string bytesPrefix = subFolders ? systemPrefix(folder.system) : std::string();
        for (bool first = true;; first = false) {
            if (!first) {
                tick();
                if (!keepGoing())
                    return Outcome::Failed;
            }
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (entry == nullptr) {
                if (errno != 0)
                    reportScanError(folder.text, errno);
                return Outcome::Read;
            }
            if (isDotOrDotDot(entry->d_name))
                continue;
            tick();
            if (!keepGoing())
                return Outcome::Failed;
            if (kindOf(dir.get(), *entry) != wanted)
                continue;
            const String name = pathFromSystem(entry->d_name);
            if (subFolders)
                subFolders->push_back({prefix + name, bytesPrefix + entry->d_name});
            else if (m_names.matchesAny(name))
                files.push_back(prefix + name);
        }
    }

    const WildcardList m_names;
    const bool m_recurse;
    const std::atomic<bool>* const m_keepGoing;
    const ScanProgress& m_progress;
    const ScanErrorReporter& m_errorReporter;
};

} // namespace

bool ScanFolder(const String& folder, const String& patterns, std::vector<String>& out, bool recurse,
                const std::atomic<bool>* keepGoing, const ScanProgress& progress,
                const ScanErrorReporter& errorReporter)
{
    // Only the caller's text is trimmed: a sub-folder's name may end in a blank.
    String top = folder;
    top.trimEnd();
    if (top.empty())
        return false;
    std::vector<String> found;
    Scanner scanner(patterns, recurse, keepGoing, progress, errorReporter);
    if (!scanner.scan({top, systemPath(top)}, true, found))
        return false;
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

bool findFiles(const String& folder, const String& pattern, std::vector<String>& out,
               const std::atomic<bool>* keepGoing)
{
    bool errorMet = false;
    std::vector<String> found;
    const bool completed =
        ScanFolder(folder, pattern, found, false, keepGoing, {}, [&errorMet](const String&) { errorMet = true; });
    if (!completed || errorMet)
        return false;
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

} // namespace kelm
