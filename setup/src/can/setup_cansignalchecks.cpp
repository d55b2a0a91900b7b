/*
 * Finds which signals of a list read the same frame bits and words the tooltip for it. Each
 * signal's layout becomes a 64-bit mask; signals are grouped by identifier and compared in pairs,
 * and each overlap is entered for both sides. The first alias query builds the map from the signal
 * list callback, later ones read it until invalidate() drops it. The disallowed identifier check
 * needs no map, so the tooltip asks it first.
 */
#include "can/setup_cansignalchecks.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_node.h"

#include "storage_ids.h"

#include "base/kelm_string.h"

#include <algorithm>
#include <utility>

namespace {

constexpr unsigned MaskBits = 64;

std::uint64_t lowBits(unsigned count)
{
    // Shifting a 64-bit value by 64 or more is undefined, so a full or longer length takes all
    // ones here.
    return count >= MaskBits ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// One signal of an identifier's group, as the overlap asks for it.
struct Placed
{
    SetupItem* source;
    // Zero for a signal of no length or one starting past byte 7, which therefore overlaps
    // nothing.
    std::uint64_t mask;
    // The source item of the signal's multiplexor (null without one) and its multiplex value.
    const SetupItem* multiplexor;
    std::uint32_t multiplexValue;
};

bool overlap(const Placed& a, const Placed& b)
{
    if ((a.mask & b.mask) == 0)
        return false;
    // Two values of one multiplexor never share a frame.
    return !(a.multiplexor && a.multiplexor == b.multiplexor && a.multiplexValue != b.multiplexValue);
}

void addOnce(std::vector<kelm::RCPtr<SetupItem>>& list, SetupItem* item)
{
    if (std::none_of(list.begin(), list.end(), [item](const kelm::RCPtr<SetupItem>& known) { return known.get() == item; }))
        list.emplace_back(item);
}

const std::vector<kelm::RCPtr<SetupItem>>& noAliases()
{
    static const std::vector<kelm::RCPtr<SetupItem>> none;
    return none;
}

} // namespace

std::uint64_t canSignalBitMask(std::uint16_t startBit, std::uint16_t length, bool bigEndian)
{
    if (length == 0 || startBit >= MaskBits)
        return 0;
    const std::uint64_t bits = lowBits(length);
    if (!bigEndian)
        return bits << startBit;
    // The bit's place in the 8 bytes read as one big-endian number, turned back to byte order.
    const unsigned shift = ((startBit & 7u) - (startBit & 0xF8u) + 56u) & 63u;
    return __builtin_bswap64(bits << shift);
}

CanSignalChecks::CanSignalChecks(const DisplayDefinition& definition, SignalList signalList)
    : m_definition(definition), m_signalList(std::move(signalList))
{
}

bool CanSignalChecks::isCanIdDisallowed(const CanSetupSignal& signal) const
{
    return !signal.isPredefined() && m_definition.isReservedCanId(signal.canId());
}

void CanSignalChecks::buildAliasMap()
{
    m_aliases.clear();
    // Set even when the list turns out empty, so that an empty map is not rebuilt at every query.
    m_built = true;
    const std::vector<CanSetupSignal> signals = m_signalList ? m_signalList() : std::vector<CanSetupSignal>();
    // The first multiplexor of each identifier, per port: one walk of each port's sources.
    std::unordered_map<const SetupGroup*, std::unordered_map<std::uint32_t, kelm::RCPtr<SetupItem>>> multiplexors;
    std::unordered_map<std::uint32_t, std::vector<Placed>> groups;
    std::vector<std::uint32_t> order;
    for (const CanSetupSignal& signal : signals) {
        SetupItem* source = signal.sourceItem().get();
        if (!source)
            continue;
        // The entry's own reference keeps the item alive, so its address stays valid as the key
        // while the map lives.
        m_aliases.try_emplace(source, Entry{signal.sourceItem(), {}});
        // Only a multiplexed signal is one value of its multiplexor: a plain signal and the
        // multiplexor itself are in every frame of the message.
        const SetupItem* multiplexor = nullptr;
        std::uint32_t multiplexValue = 0;
        if (signal.multiplexMode() == 2) {
            multiplexValue = signal.multiplexValue();
            const kelm::RCPtr<SetupItem> parent = source->parentItem();
            const kelm::RCPtr<SetupGroup> port = parent ? parent->childGroup(source->typeId(), false) : nullptr;
            auto [known, added] = multiplexors.try_emplace(port.get());
            // Only the first multiplexed signal of a port pays for the walk; the map also holds
            // the items that the raw multiplexor pointers refer to until the pairs are compared.
            if (added)
                known->second = signal.portMultiplexors();
            const auto found = known->second.find(signal.canId());
            multiplexor = found == known->second.end() ? nullptr : found->second.get();
        }
        const std::uint32_t identifier = signal.canId();
        auto [group, added] = groups.try_emplace(identifier);
        if (added)
            order.push_back(identifier);
        group->second.push_back(Placed{source,
                                       canSignalBitMask(signal.startBit(), signal.bitLength(), signal.isBigEndian()),
                                       multiplexor, multiplexValue});
    }
    for (const std::uint32_t identifier : order) {
        const std::vector<Placed>& group = groups[identifier];
        for (std::size_t first = 0; first < group.size(); ++first) {
            for (std::size_t second = first + 1; second < group.size(); ++second) {
                const Placed& a = group[first];
                const Placed& b = group[second];
                // The list may name one source twice; it is no alias of itself.
                if (a.source == b.source || !overlap(a, b))
                    continue;
                // With A, B and C all overlapping, A gets B, C; B gets A, C; C gets A, B: list
                // order for each.
                addOnce(m_aliases[a.source].aliases, b.source);
                addOnce(m_aliases[b.source].aliases, a.source);
            }
        }
    }
}

void CanSignalChecks::invalidate()
{
    m_aliases.clear();
    m_built = false;
}

// The reference points into the map, so it must not be kept across invalidate() or a rebuild.
const std::vector<kelm::RCPtr<SetupItem>>& CanSignalChecks::aliasesOf(const CanSetupSignal& signal)
{
    if (!m_built)
        buildAliasMap();
    const auto found = m_aliases.find(signal.sourceItem().get());
    return found == m_aliases.end() ? noAliases() : found->second.aliases;
}

bool CanSignalChecks::hasAliases(const CanSetupSignal& signal)
{
    return !aliasesOf(signal).empty();
}

kelm::String CanSignalChecks::signalToolTip(const CanSetupSignal& signal)
{
    if (isCanIdDisallowed(signal))
        return kelm::translate(L"This signal has a CAN ID which is disallowed by the display.");
    const std::vector<kelm::RCPtr<SetupItem>>& aliases = aliasesOf(signal);
    if (aliases.empty())
        return {};
    kelm::String text = kelm::translate(L"Aliases:\n");
    for (std::size_t index = 0; index < aliases.size(); ++index) {
        if (index > 0)
            text += L"\n";
        text += aliases[index]->getString(VID_NAME);
    }
    return text;
}
