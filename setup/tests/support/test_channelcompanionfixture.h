// Companions installed for the lifetime of a test or a benchmark: the unified channel model
// alone, so setups made meanwhile answer their channel look-ups, or every companion a designer's
// setup has. The factories in place before come back afterwards.
#pragma once

#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "graphics/setup_graphicmodels.h"
#include "leds/setup_ledsetup.h"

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

// Every companion a designer's setup has (channels, graphics, LEDs), for as long as it lives.
class EveryCompanion
{
public:
    EveryCompanion() : m_saved(setupCompanionFactories())
    {
        installUnifiedChannelModelCompanion();
        installGraphicModelCompanions();
        installLedSetupCompanion();
    }
    ~EveryCompanion() { setupCompanionFactories() = m_saved; }
    EveryCompanion(const EveryCompanion&) = delete;
    EveryCompanion& operator=(const EveryCompanion&) = delete;

private:
    SetupCompanionFactories m_saved;
};
