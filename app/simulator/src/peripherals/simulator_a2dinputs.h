// The display's analogue inputs as the simulated firmware reads them: each A2D channel of the
// setup is written into register 9000 + its input index, when the panel layout of the run
// lists that input.
//
// GUI thread only.
#pragma once

#include "can/simulator_hostlink.h"

#include "core/kelm_guardedobject.h"

#include <cstdint>
#include <functional>
#include <vector>

class Setup;
class SetupChannel;

class SimA2dInputs
{
public:
    static constexpr std::int32_t FirstRegister = 9000;
    // Inputs above this index have no register.
    static constexpr std::uint16_t LastIndex = 498;

    struct Entry
    {
        kelm::GuardedPtr<SetupChannel> channel;
        std::uint16_t index = 0;
    };

    // Whether the run's panel layout lists the analogue input of an index.
    using Listed = std::function<bool(std::uint16_t index)>;

    // Every raw channel of the setup whose item is an A2D input, with its input index.
    void rebuild(Setup& setup);
    void add(const kelm::GuardedPtr<SetupChannel>& channel, std::uint16_t index);

    // One RegisterValue per live listed input: the channel's current value as an integer,
    // then 0.
    void step(SimHostLink& link, const Listed& listed) const;

    // The entry of the input index whose channel is alive; null when none.
    const Entry* find(std::uint16_t index) const;
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};
