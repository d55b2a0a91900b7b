#include "startup/righost_hostsession.h"

#include "foundation/righost_log.h"

namespace righost {

namespace {

class PendingHostSession : public HostSession
{
public:
    explicit PendingHostSession(const HostOptions& options) : m_options(options) {}

    void run() override
    {
        logInfo("Host session: no plug-in binding in this build; nothing runs for ", m_options.pluginName);
    }

private:
    HostOptions m_options;
};

} // namespace

std::unique_ptr<HostSession> createHostSession(const HostOptions& options)
{
    return std::make_unique<PendingHostSession>(options);
}

} // namespace righost
