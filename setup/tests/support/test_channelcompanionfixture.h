// Installs the unified channel model as the setup's channel companion for the lifetime of a
// test, so setups made meanwhile answer their channel look-ups; the factories in place before
// come back afterwards.
#pragma once

#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"

class ScopedChannelCompanion
{
public:
    ScopedChannelCompanion() : m_saved(setupCompanionFactories()) { installUnifiedChannelModelCompanion(); }
    ~ScopedChannelCompanion() { setupCompanionFactories() = m_saved; }
    ScopedChannelCompanion(const ScopedChannelCompanion&) = delete;
    ScopedChannelCompanion& operator=(const ScopedChannelCompanion&) = delete;

private:
    SetupCompanionFactories m_saved;
};
