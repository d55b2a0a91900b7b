// The child program of the disk cache tests: one designer starting on a shared cache folder.
//   kelm_diskcachechild ROOT NAME COUNT
// Waits until its standard input ends, so that the test can release every child at the same
// moment; then opens the cache on ROOT, records COUNT values under the keys NAME-0, NAME-1,
// ... and reads each one back. Ends with 0; after any failure it writes the error to stderr
// and ends with 1 (2 for wrong arguments).
#include "base/kelm_exception.h"
#include "cache/kelm_diskcache.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <unistd.h>

namespace {

void waitForRelease()
{
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got == 0 || (got < 0 && errno != EINTR))
            return;
    }
}

int run(const char* root, const std::string& name, int count)
{
    kelm::DiskCache cache(kelm::String::fromUtf8(root));
    for (int i = 0; i < count; ++i)
        cache.putValue(name + "-" + std::to_string(i), name);
    for (int i = 0; i < count; ++i) {
        const std::string key = name + "-" + std::to_string(i);
        if (cache.getValue(key) != name) {
            std::fprintf(stderr, "%s: value lost right after it was recorded\n", key.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    waitForRelease();
    try {
        return run(argv[1], argv[2], std::atoi(argv[3]));
    } catch (const kelm::Exception& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
