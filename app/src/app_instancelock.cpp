#include "app_instancelock.h"

#include "system/kelm_path.h"
#include "system/kelm_winapiexception.h"
#include "text/kelm_stringconvert.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace app {

namespace {

// Regular files of this folder only: a link planted at the name is never followed.
int openLockFile(const kelm::String& path, bool create)
{
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | (create ? O_CREAT : 0);
    const int fd = ::open(kelm::systemPath(path).c_str(), flags, 0600);
    if (fd < 0)
        return -1;
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

int flockRetrying(int fd, int operation)
{
    int result = 0;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

kelm::String designerRuntimeFolder()
{
    return kelm::PrivateRuntimeFolder(RuntimeFolderName);
}

InstanceLock::InstanceLock(const kelm::String& folder)
{
    if (folder.empty()) {
        m_problem = L"No instance lock taken: the runtime folder was refused";
        return;
    }
    const kelm::String path = kelm::JoinPath(folder, InstanceLockName);
    kelm::UniqueFd fd(openLockFile(path, true));
    if (!fd || flockRetrying(fd.get(), LOCK_SH) != 0) {
        const int error = errno;
        m_problem = kelm::String(L"No instance lock taken: ") + path + L": " + kelm::SystemErrorText(error);
        return;
    }
    m_fd = std::move(fd);
}

bool InstanceLock::aloneForAMoment()
{
    if (!m_fd)
        return false;
    // The conversion gives up the shared lock first; a refused one leaves none, so the
    // shared lock is taken again in either case.
    const bool alone = flockRetrying(m_fd.get(), LOCK_EX | LOCK_NB) == 0;
    flockRetrying(m_fd.get(), LOCK_SH);
    return alone;
}

bool lockFileHeldElsewhere(const kelm::String& folder, const kelm::String& name)
{
    if (folder.empty())
        return false;
    const kelm::UniqueFd fd(openLockFile(kelm::JoinPath(folder, name), false));
    if (!fd)
        return false;
    if (flockRetrying(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd.get(), LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

bool helpGenerationAtStart(const kelm::String& runtimeFolder)
{
    if (lockFileHeldElsewhere(runtimeFolder, HelpGenerationName))
        return true;
    const char* const value = std::getenv("KELM_HELPGEN_AUTOMATED");
    if (value == nullptr)
        return false;
    bool ok = false;
    const bool on = kelm::StringToBool(kelm::String::fromUtf8(value), &ok);
    return ok && on;
}

} // namespace app
