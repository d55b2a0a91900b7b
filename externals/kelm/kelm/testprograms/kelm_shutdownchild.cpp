// The child program of the unclean-shutdown tests. Commands:
//   register MARKER   registers an instance with MARKER as the marker file
//   hold MARKER       holds MARKER with flock(LOCK_EX), as a running instance would
// Then it writes "ready\n" to stdout and waits to be killed.
#include "system/kelm_shutdownchecker.h"

#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 125;
    const char* const marker = argv[2];
    if (std::strcmp(argv[1], "register") == 0) {
        kelm::ShutdownChecker::setFilePath(kelm::String::fromUtf8(marker));
        kelm::ShutdownChecker::SetShutdownOK(false);
    } else if (std::strcmp(argv[1], "hold") == 0) {
        const int fd = ::open(marker, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            return 120;
    } else {
        return 125;
    }
    if (::write(STDOUT_FILENO, "ready\n", 6) != 6)
        return 121;
    for (;;)
        ::pause();
}
