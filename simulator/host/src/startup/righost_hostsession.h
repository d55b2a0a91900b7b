// The host session a valid command line starts: it connects to the designer or runs a setup
// on its own, and returns when its loop has no more work.
#pragma once

#include "startup/righost_options.h"

#include <memory>

namespace righost {

class HostSession
{
public:
    virtual ~HostSession() = default;
    // Returns when there is nothing more to do; what it throws ends the program with -1.
    virtual void run() = 0;
};

// The session for the options (PXRigHost): loads the plug-in, and throws what its loading
// throws.
std::unique_ptr<HostSession> createHostSession(const HostOptions& options);

} // namespace righost
