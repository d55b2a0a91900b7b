/*
 * Turns a count of UTC seconds into a calendar stamp, names the fatal signals, and writes and
 * copies files with bare system calls. Nothing here allocates or uses stdio, because the code has
 * to work inside a signal handler. The copy hands each block it reads to the writing loop, and a
 * failure on either side comes back as false.
 */
#include "crashrpt_text.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace crashrpt::detail {

namespace {

// Fills exactly width characters from the right and adds no NUL: 7 in width 2 gives "07". Higher
// digits that do not fit are lost, and the value must not be negative.
void putDigits(char* out, std::int64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

int closeKeepingErrno(int fd)
{
    const int saved = errno;
    const int result = close(fd);
    errno = saved;
    return result;
}

} // namespace

void formatStamp(std::int64_t secondsSinceEpoch, char (&out)[16])
{
    constexpr std::int64_t SecondsPerDay = 86400;
    std::int64_t days = secondsSinceEpoch / SecondsPerDay;
    std::int64_t seconds = secondsSinceEpoch % SecondsPerDay;
    // Division rounds towards zero: -1 gives day 0 and remainder -1, which becomes day -1, second
    // 86399, the last second of 1969.
    if (seconds < 0) {
        seconds += SecondsPerDay;
        --days;
    }
    // Days to a proleptic Gregorian date, counted in 400-year eras from 0000-03-01.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Years counted from March have their leap day at the end. 951782400 is day 11016, so z is
    // 730484, era 4, dayOfEra 146096, yearOfEra 399 and dayOfYear 365; that gives monthFromMarch
    // 11, day 29, month 2, year 2000.
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    putDigits(out, year, 4);
    putDigits(out + 4, month, 2);
    putDigits(out + 6, day, 2);
    out[8] = 'T';
    putDigits(out + 9, seconds / 3600, 2);
    putDigits(out + 11, seconds / 60 % 60, 2);
    putDigits(out + 13, seconds % 60, 2);
    out[15] = '\0';
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return nullptr;
    }
}

bool writeAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool copyFile(const char* from, const char* to)
{
    // Static: this runs on a small signal stack, and only one thread ever gets here.
    static char buffer[65536];
    const int source = open(from, O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    // O_EXCL makes an existing target a failure, so no earlier copy is overwritten.
    const int target = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (target < 0) {
        closeKeepingErrno(source);
        return false;
    }
    bool ok = true;
    for (;;) {
        const ssize_t got = read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (!writeAll(target, buffer, static_cast<std::size_t>(got))) {
            ok = false;
            break;
        }
    }
    closeKeepingErrno(source);
    // Some file systems report a failed write only here, so this result counts too.
    if (close(target) != 0)
        ok = false;
    return ok;
}

} // namespace crashrpt::detail
