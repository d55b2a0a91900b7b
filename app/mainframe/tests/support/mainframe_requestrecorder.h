// The requests an open-file server handed to its handler, kept under a lock: the server's worker
// adds them while the test reads them.
#pragma once

#include "ipc/mainframe_openfileserver.h"

#include <cstddef>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace mainframe::test {

class RequestRecorder
{
public:
    // A handler that keeps every request; call goes through first, under the same lock (to
    // count calls or throw in place of keeping).
    template <typename Call = std::nullptr_t>
    mainframe::OpenFileServer::Handler handler(Call call = nullptr)
    {
        return [this, call = std::move(call)](const mainframe::OpenFileRequest& request) mutable {
            const std::lock_guard lock(m_mutex);
            if constexpr (!std::is_same_v<Call, std::nullptr_t>)
                call(request);
            m_requests.push_back(request);
        };
    }

    std::vector<mainframe::OpenFileRequest> requests() const
    {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }

    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_requests.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<mainframe::OpenFileRequest> m_requests;
};

} // namespace mainframe::test
