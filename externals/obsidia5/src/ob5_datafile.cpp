/*
 * Reads a regular file into memory in one pass: open, check type and size on the open descriptor,
 * then read up to the size found there.
 */
#include "ob5_datafile.h"

#include "ob5_bytesource.h"
#include "ob5_error.h"
#include "ob5_value.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ob5 {

namespace {

[[noreturn]] void failFile(const std::string& what, const std::string& path, int error)
{
    fail(OB5_E_FILE, what + " '" + path + "': " + image::systemErrorText(error));
}

}

std::vector<std::uint8_t> readDataFile(const std::string& utf8Path)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the file type
    // is checked.
    const image::UniqueFd fd(::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        failFile("cannot open data file", utf8Path, errno);
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0)
        failFile("cannot read data file", utf8Path, errno);
    if (!S_ISREG(info.st_mode))
        fail(OB5_E_FILE, "data file '" + utf8Path + "' is not a regular file");
    if (static_cast<std::uint64_t>(info.st_size) > kMaxValueSize)
        fail(OB5_E_TOO_LARGE, "data file '" + utf8Path + "' holds more than 4294967295 bytes");

    // Bytes appended to the file after fstat are not read.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A read may give less than asked: of 10 bytes, 6 may come first, and the next call asks
        // for 4 at position 6.
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failFile("cannot read data file", utf8Path, errno);
        if (n == 0)
            break; // the file shrank while being read: keep what is there
        done += static_cast<std::size_t>(n);
    }
    // Drops the zero-filled tail left when the file ended early.
    bytes.resize(done);
    return bytes;
}

}
