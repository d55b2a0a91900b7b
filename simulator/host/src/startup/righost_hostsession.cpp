#include "startup/righost_hostsession.h"

#include "startup/righost_pxrighost.h"

namespace righost {

std::unique_ptr<HostSession> createHostSession(const HostOptions& options)
{
    return std::make_unique<PXRigHost>(options);
}

} // namespace righost
