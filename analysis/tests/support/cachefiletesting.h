// What tests of the file-backed sample caches share: the message of the error an action
// throws, and a file size limit under which writes to a cache file fail.
#pragma once

#include "base/kelm_exception.h"

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <string>

namespace test {

// The kelm::Exception text action throws, or "no error".
inline std::string errorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const kelm::Exception& error) {
        return error.what();
    }
    return "no error";
}

// The file size limit of the process for the life of the object; writes past it fail.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

} // namespace test
