// The child program of the process tests. Its arguments are commands, run in order:
//   exit N          ends with exit code N
//   out N / err N   writes N bytes of the test pattern (byte i is i % 251) to stdout / stderr
//   print T         writes T to stdout in one write; eprint T the same to stderr
//   pause MS        sleeps MS milliseconds
//   segv            dies of SIGSEGV
//   raise-term      dies of SIGTERM
//   term-exit N     from now on SIGTERM ends the program with exit code N
//   term-ignore     from now on SIGTERM is ignored
//   wait            waits for a signal forever
//   args            writes every later argument followed by a NUL byte, then ends with 0
//   pwd             writes the working folder
// Without commands, or after the last one, it ends with 0.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

constexpr std::size_t PatternPeriod = 251;

void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            std::_Exit(120);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void writePattern(int fd, std::size_t size)
{
    std::string chunk(65536, '\0');
    std::size_t position = 0;
    while (position < size) {
        const std::size_t length = std::min(chunk.size(), size - position);
        for (std::size_t i = 0; i < length; ++i)
            chunk[i] = static_cast<char>((position + i) % PatternPeriod);
        writeAll(fd, chunk.data(), length);
        position += length;
    }
}

// Sanitizer runtimes catch the fatal signals: put the plain disposition back first.
[[noreturn]] void dieOf(int signal)
{
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal);
    std::_Exit(121);
}

volatile sig_atomic_t termExitCode = 0;

void exitOnTerm(int)
{
    ::_exit(termExitCode);
}

void setTermHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
}

std::size_t count(const char* text)
{
    return static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string command = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "0";
        if (command == "exit")
            return std::atoi(value);
        if (command == "out" || command == "err") {
            writePattern(command == "out" ? STDOUT_FILENO : STDERR_FILENO, count(value));
            ++i;
        } else if (command == "print" || command == "eprint") {
            writeAll(command == "print" ? STDOUT_FILENO : STDERR_FILENO, value, std::strlen(value));
            ++i;
        } else if (command == "pause") {
            ::usleep(static_cast<useconds_t>(count(value) * 1000));
            ++i;
        } else if (command == "segv") {
            dieOf(SIGSEGV);
        } else if (command == "raise-term") {
            dieOf(SIGTERM);
        } else if (command == "term-exit") {
            termExitCode = std::atoi(value);
            setTermHandler(exitOnTerm);
            ++i;
        } else if (command == "term-ignore") {
            setTermHandler(SIG_IGN);
        } else if (command == "wait") {
            // Short sleeps, not pause(): a sanitizer runtime may hold a signal back until the
            // program's next call it watches. A program asleep in pause() makes none, and the
            // signal meant to end it would wait for ever.
            for (;;)
                ::usleep(10 * 1000);
        } else if (command == "args") {
            for (int k = i + 1; k < argc; ++k)
                writeAll(STDOUT_FILENO, argv[k], std::strlen(argv[k]) + 1);
            return 0;
        } else if (command == "pwd") {
            char* const path = ::getcwd(nullptr, 0);
            if (path) {
                writeAll(STDOUT_FILENO, path, std::strlen(path));
                std::free(path);
            }
        } else {
            return 125;
        }
    }
    return 0;
}
