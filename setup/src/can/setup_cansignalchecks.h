// The two checks the receive page asks of its signal list: whether a signal's identifier is
// one the display type does not accept, and which other signals of the list read bits of the
// same message (its aliases). The alias map is made when first asked for and thrown away by
// invalidate() on any change of the list, never kept up to date.
#pragma once

#include "can/setup_cansetupsignal.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class DisplayDefinition;

// The bits of a frame's first 8 bytes the signal reads, bit 8k + b for bit b of byte k.
// startBit is the position of the least significant bit in either byte order; a signal that
// starts past byte 7 reads none of them.
std::uint64_t canSignalBitMask(std::uint16_t startBit, std::uint16_t length, bool bigEndian);

class CanSignalChecks
{
public:
    // The current signal list, in its model's order.
    using SignalList = std::function<std::vector<CanSetupSignal>()>;

    CanSignalChecks(const DisplayDefinition& definition, SignalList signalList);

    // Never for a predefined signal.
    bool isCanIdDisallowed(const CanSetupSignal& signal) const;
    bool hasAliases(const CanSetupSignal& signal);
    // The source items of the signal's aliases, in the order found; empty for a signal without
    // any or outside the list.
    const std::vector<kelm::RCPtr<SetupItem>>& aliasesOf(const CanSetupSignal& signal);
    // The disallowed sentence, else "Aliases:" and the aliases' names a line each, else empty.
    kelm::String signalToolTip(const CanSetupSignal& signal);

    void buildAliasMap();
    void invalidate();

private:
    const DisplayDefinition& m_definition;
    SignalList m_signalList;
    bool m_built = false;
    // By source item; the key's item is held by its list's owner entry.
    struct Entry
    {
        kelm::RCPtr<SetupItem> source;
        std::vector<kelm::RCPtr<SetupItem>> aliases;
    };
    std::unordered_map<const SetupItem*, Entry> m_aliases;
};
