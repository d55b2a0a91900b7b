/*
 * Reads and writes the settings of a CAN port straight on its connection item, and finds the
 * channels that receive on that port. CanPortSettings keeps no copies of the stored values;
 * without an item its value getters return a default and its setters do nothing. The channel
 * queries share one walk, receiveChannelsOf, which keeps a single channel for each root, and then
 * choose by the root's port; receiveSignalsByCanId sorts the result into frames. A port's number
 * is its place among all connection items, and the lookup by number, the port list and the match
 * against a channel's root depend on that.
 */
#include "can/setup_canportsettings.h"

#include "can/setup_cansetupsignal.h"
#include "can/setup_canvalues.h"
#include "can/setup_vivurm800.h"
#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channel.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// Ties a stored code to its rate in bits per second and to the word that is both shown and read
// back, so the conversions cannot drift apart.
struct BitRateEntry
{
    std::uint8_t code;
    std::uint32_t bitRate;
    const wchar_t* word;
};

// The codes are neither in order nor without gaps, so an entry is found by search and never by
// index.
constexpr std::array<BitRateEntry, 6> BitRates{{
    {2, 1000000, L"1M"},
    {4, 500000, L"500k"},
    {6, 250000, L"250k"},
    {1, 160000, L"160k"},
    {8, 125000, L"125k"},
    {7, 100000, L"100k"},
}};

// Null for a code outside the table; each caller chooses its own answer for that, 0 as a rate and
// "?" with the code as a text.
const BitRateEntry* bitRateEntry(std::uint8_t code)
{
    const auto found = std::find_if(BitRates.begin(), BitRates.end(), [&](const BitRateEntry& e) { return e.code == code; });
    return found == BitRates.end() ? nullptr : &*found;
}

constexpr std::uint32_t Bit29 = 0x20000000;
constexpr std::uint32_t Bit31 = 0x80000000;

// Bits 29 and 31 change places; the exchange is its own inverse.
std::uint32_t exchangeExtendedFlag(std::uint32_t word)
{
    // Both flags are cleared first and each is then set from the other one in the untouched word:
    // 0x20000123 becomes 0x80000123 and back. A word with both flags or neither comes out
    // unchanged.
    const std::uint32_t rest = word & ~(Bit29 | Bit31);
    return rest | ((word & Bit29) ? Bit31 : 0) | ((word & Bit31) ? Bit29 : 0);
}

bool isCanPortItem(SetupItem& item)
{
    // A stored termination setting is enough to count as a CAN port, even when it is off.
    // Otherwise the connection code decides: the six codes of the bit rate table and 255 count,
    // and a missing code reads as 0, which does not.
    if (item.hasValue(VID_CAN_LOAD_ENABLED))
        return true;
    const std::uint8_t code = item.storedValueTP<std::uint8_t>(VID_CONNECTION).value_or(0);
    return code == 1 || code == 2 || code == 4 || code == 6 || code == 7 || code == 8 || code == 255;
}

} // namespace

std::uint32_t canBitRateOfCode(std::uint8_t code)
{
    const BitRateEntry* entry = bitRateEntry(code);
    return entry ? entry->bitRate : 0;
}

kelm::String canBitRateText(std::uint8_t code)
{
    if (const BitRateEntry* entry = bitRateEntry(code))
        return entry->word;
    // An unknown code stays visible, 9 as "?9", but that text matches no word of the table and so
    // cannot be set again.
    return kelm::String(L"?") + kelm::String::fromUtf8(std::to_string(code));
}

// Leaves code as it was when no word matches, so the result has to be checked before the code is
// used.
bool canBitRateCodeOf(const kelm::String& text, std::uint8_t& code)
{
    for (const BitRateEntry& entry : BitRates)
        if (text == entry.word) {
            code = entry.code;
            return true;
        }
    return false;
}

CanPortSettings::CanPortSettings(kelm::RCPtr<SetupItem> item) : m_item(std::move(item)) {}

Setup* CanPortSettings::setup() const
{
    return m_item ? m_item->setup() : nullptr;
}

int CanPortSettings::portIndex() const
{
    // Counts all connection items, including those that are no CAN port; -1 without an item.
    return m_item ? m_item->indexInGroup() : -1;
}

std::uint8_t CanPortSettings::bitRateCode() const
{
    return canvalues::readOr<std::uint8_t>(m_item.get(), VID_CONNECTION, 0);
}

void CanPortSettings::setBitRateCode(std::uint8_t code)
{
    if (m_item)
        canvalues::write(*m_item, VID_CONNECTION, code);
}

std::uint32_t CanPortSettings::bitRate() const
{
    return canBitRateOfCode(bitRateCode());
}

kelm::String CanPortSettings::bitRateText() const
{
    return canBitRateText(bitRateCode());
}

bool CanPortSettings::setBitRateText(const kelm::String& text)
{
    std::uint8_t code = 0;
    // Returns before anything is written, so an unknown text leaves the stored rate alone.
    if (!canBitRateCodeOf(text, code))
        return false;
    setBitRateCode(code);
    return true;
}

bool CanPortSettings::terminationResistor() const
{
    return canvalues::readOr<bool>(m_item.get(), VID_CAN_LOAD_ENABLED, false);
}

void CanPortSettings::setTerminationResistor(bool on)
{
    if (m_item)
        canvalues::write(*m_item, VID_CAN_LOAD_ENABLED, on);
}

std::uint32_t CanPortSettings::dataBitRate() const
{
    return canvalues::readOr<std::uint32_t>(m_item.get(), VID_CANFD_DATA_BIT_RATE, 0);
}

void CanPortSettings::setDataBitRate(std::uint32_t bitRate)
{
    if (m_item)
        canvalues::write(*m_item, VID_CANFD_DATA_BIT_RATE, bitRate);
}

namespace {

std::uint32_t readTxId(SetupItem* item, std::uint16_t vid)
{
    const std::optional<std::uint32_t> word = canvalues::read<std::uint32_t>(item, vid);
    // The stored word has the extended mark in bit 31 and callers expect it in bit 29. A missing
    // value is reported as NoCanId and must not go through the exchange.
    return word ? exchangeExtendedFlag(*word) : CanPortSettings::NoCanId;
}

void writeTxId(SetupItem* item, std::uint16_t vid, std::uint32_t identifier)
{
    if (!item)
        return;
    // No identifier is stored as the absence of the value, which is what readTxId looks for; the
    // test has to come before the flags change places.
    if (identifier == CanPortSettings::NoCanId)
        canvalues::erase(*item, vid);
    else
        canvalues::write(*item, vid, exchangeExtendedFlag(identifier));
}

void writeFlag(SetupItem* item, std::uint16_t vid, bool on)
{
    // Switching off writes a 0 and does not erase the value; the getters treat a missing value and
    // a stored 0 alike.
    if (item)
        canvalues::write(*item, vid, std::uint8_t{on ? std::uint8_t{1} : std::uint8_t{0}});
}

} // namespace

std::uint32_t CanPortSettings::noRxTimeoutMs() const
{
    // The result 0 can mean a stored 0 or no value; hasNoRxTimeout tells them apart.
    return canvalues::readOr<std::uint32_t>(m_item.get(), VID_TIMEOUT_MS_32, 0);
}

void CanPortSettings::setNoRxTimeoutMs(std::uint32_t milliseconds)
{
    if (m_item)
        canvalues::write(*m_item, VID_TIMEOUT_MS_32, milliseconds);
}

bool CanPortSettings::hasNoRxTimeout() const
{
    return m_item && m_item->hasValue(VID_TIMEOUT_MS_32);
}

void CanPortSettings::clearNoRxTimeout()
{
    if (m_item)
        canvalues::erase(*m_item, VID_TIMEOUT_MS_32);
}

bool CanPortSettings::monitorAllUsed() const
{
    return canvalues::readOr<std::uint8_t>(m_item.get(), VID_MONITOR_ALL_USED_CAN, 0) != 0;
}

void CanPortSettings::setMonitorAllUsed(bool on)
{
    writeFlag(m_item.get(), VID_MONITOR_ALL_USED_CAN, on);
}

bool CanPortSettings::monitorAny() const
{
    return canvalues::readOr<std::uint8_t>(m_item.get(), VID_MONITOR_ANY_CAN, 0) != 0;
}

void CanPortSettings::setMonitorAny(bool on)
{
    writeFlag(m_item.get(), VID_MONITOR_ANY_CAN, on);
}

std::uint32_t CanPortSettings::statusTxId() const
{
    return readTxId(m_item.get(), VID_CAN_STATUS_TX_ID);
}

void CanPortSettings::setStatusTxId(std::uint32_t identifier)
{
    writeTxId(m_item.get(), VID_CAN_STATUS_TX_ID, identifier);
}

std::uint32_t CanPortSettings::debugTxId() const
{
    return readTxId(m_item.get(), VID_CAN_DEBUG_TX_ID);
}

void CanPortSettings::setDebugTxId(std::uint32_t identifier)
{
    writeTxId(m_item.get(), VID_CAN_DEBUG_TX_ID, identifier);
}

bool CanPortSettings::isObdiiMode() const
{
    // The presence of the value is the mode, whatever number it holds.
    return m_item && m_item->hasValue(VID_OBDII_PID);
}

void CanPortSettings::setObdiiMode(bool on)
{
    if (!m_item)
        return;
    // Writing 0 therefore switches the mode on, and only erasing the value switches it off.
    if (on)
        canvalues::write(*m_item, VID_OBDII_PID, std::uint8_t{0});
    else
        canvalues::erase(*m_item, VID_OBDII_PID);
}

namespace {

// Keeps the root beside its channel, so that the port checks later on need not look it up again.
struct ReceiveChannel
{
    kelm::GuardedPtr<Channel> channel;
    kelm::GuardedPtr<Channel> root;
};

// The CAN channel list with each channel's root, asked once, less the channels whose source
// an earlier channel of the list already has: one source is one signal. A channel that takes
// a signal's source through a filter it shares with the signal is fed by that signal, and
// written as a second signal of the same name it could never be read back.
std::vector<ReceiveChannel> receiveChannelsOf(Setup& setup)
{
    std::vector<ReceiveChannel> result;
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> model =
        setup.channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::CanSource));
    if (!model)
        return result;
    const int rows = model->rowCount();
    // A negative row count would become a huge size in the cast, so it is raised to 0 first.
    result.reserve(static_cast<std::size_t>(std::max(rows, 0)));
    std::unordered_set<const Channel*> sources;
    sources.reserve(result.capacity());
    for (int row = 0; row < rows; ++row) {
        kelm::GuardedPtr<Channel> channel = model->channelAt(row);
        if (!channel)
            continue;
        kelm::GuardedPtr<Channel> root = channel->rootChannel();
        // The insert fails when the root was seen before, so the first channel in list order wins.
        // Channels without a root are never compared with one another, and all of them stay in.
        if (root && !sources.insert(root.get()).second)
            continue;
        result.push_back({std::move(channel), std::move(root)});
    }
    return result;
}

// A channel whose root is gone belongs to every port.
bool rootOnPort(const kelm::GuardedPtr<Channel>& root, int port)
{
    return !root || root->canPort() == port;
}

} // namespace

// Covers the whole setup without regard to ports, with the same removal of doubles as the lists
// for one port.
std::vector<kelm::GuardedPtr<Channel>> CanPortSettings::receiveSignalChannels(Setup& setup)
{
    std::vector<kelm::GuardedPtr<Channel>> result;
    for (ReceiveChannel& entry : receiveChannelsOf(setup))
        result.push_back(std::move(entry.channel));
    return result;
}

std::vector<kelm::GuardedPtr<Channel>> CanPortSettings::channels() const
{
    std::vector<kelm::GuardedPtr<Channel>> result;
    Setup* const owner = setup();
    if (!owner)
        return result;
    // Asked once before the loop, since the number is the same for every channel.
    const int port = portIndex();
    for (ReceiveChannel& entry : receiveChannelsOf(*owner))
        if (rootOnPort(entry.root, port))
            result.push_back(std::move(entry.channel));
    return result;
}

// Gives the same lists as calling channels() on each port, but walks the channel list once instead
// of once for each port. Entry n of the result belongs to entry n of ports, and a port without a
// setup keeps an empty list.
std::vector<std::vector<kelm::GuardedPtr<Channel>>> CanPortSettings::channelsOfPorts(const std::vector<CanPortSettings>& ports)
{
    std::vector<std::vector<kelm::GuardedPtr<Channel>>> result(ports.size());
    Setup* owner = nullptr;
    for (const CanPortSettings& port : ports) {
        Setup* const portSetup = port.setup();
        if (!portSetup)
            continue;
        // The single walk works only when all ports belong to one setup. No list has been filled
        // by this point, so starting over port by port leaves no doubles.
        if (owner && portSetup != owner) {
            // Ports of several setups walk their own lists.
            for (std::size_t index = 0; index < ports.size(); ++index)
                result[index] = ports[index].channels();
            return result;
        }
        owner = portSetup;
    }
    if (!owner)
        return result;
    // A record without a setup has no channels; every other port number is fixed for the walk.
    std::vector<std::optional<int>> portIndices;
    portIndices.reserve(ports.size());
    for (const CanPortSettings& port : ports)
        portIndices.push_back(port.setup() ? std::optional<int>(port.portIndex()) : std::nullopt);
    for (const ReceiveChannel& entry : receiveChannelsOf(*owner)) {
        // Empty for a channel without a root, which the test below then gives to every port that
        // has a setup, the rule of rootOnPort.
        const std::optional<int> rootPort = entry.root ? std::optional<int>(entry.root->canPort()) : std::nullopt;
        // The loop does not stop at the first match, because a channel without a root goes to
        // several ports; for the same reason the channel is copied and not moved.
        for (std::size_t index = 0; index < ports.size(); ++index)
            if (portIndices[index] && (!rootPort || *rootPort == *portIndices[index]))
                result[index].push_back(entry.channel);
    }
    return result;
}

std::vector<std::vector<CanSetupSignal>> CanPortSettings::receiveSignalsByCanId() const
{
    std::vector<std::vector<CanSetupSignal>> groups;
    // Holds the index of a group and not its address, because the groups move in memory when their
    // vector grows.
    std::unordered_map<std::uint32_t, std::size_t> groupOf;
    for (const kelm::GuardedPtr<Channel>& channel : channels()) {
        CanSetupSignal signal(channel);
        // Signals without a source item are left out, so every group returned holds at least one
        // signal.
        if (!signal.sourceItem())
            continue;
        // The size of groups is the index a new group will get; for a known identifier the stored
        // index is kept. The identifiers 0x100, 0x200, 0x100 give two groups, the first with
        // signals one and three, in order of first appearance.
        const auto [found, added] = groupOf.try_emplace(signal.canId(), groups.size());
        if (added)
            groups.emplace_back();
        groups[found->second].push_back(std::move(signal));
    }
    return groups;
}

bool isCanFdGroup(const std::vector<CanSetupSignal>& group)
{
    // The first signal answers for the whole group, as its signals arrive in the same frame; an
    // empty group counts as classic.
    return !group.empty() && group.front().isCanFd();
}

bool CanPortSettings::ownsChannel(Channel& channel) const
{
    return rootOnPort(channel.rootChannel(), portIndex());
}

bool CanPortSettings::hasM800DataSetSupport() const
{
    const Setup* owner = setup();
    return owner && owner->displayDefinition().displayTypeId == 8;
}

VivurM800* CanPortSettings::m800DataSet()
{
    // Also guarantees that setup() is not null where it is dereferenced below.
    if (!hasM800DataSetSupport())
        return nullptr;
    // Made on the first request and then kept, with the port number of that moment. The pointer
    // returned stays owned by the settings, so callers must not delete it.
    if (!m_m800)
        m_m800 = std::make_shared<VivurM800>(*setup(), static_cast<std::uint8_t>(portIndex()));
    return m_m800.get();
}

std::uint32_t CanPortSettings::m800CanId()
{
    VivurM800* manager = m800DataSet();
    // A display without this support gives 0, so the result alone does not show whether it is
    // there.
    return manager ? manager->canId() : 0;
}

std::int32_t CanPortSettings::m800DataSetNumber()
{
    VivurM800* manager = m800DataSet();
    return manager ? manager->dataSetType() : 0;
}

void CanPortSettings::setM800DataSet(std::int32_t number, std::uint32_t identifier)
{
    if (VivurM800* manager = m800DataSet())
        manager->apply(number, identifier);
}

kelm::RCPtr<SetupItem> canPortItem(Setup& setup, int n)
{
    const kelm::RCPtr<SetupItemImpl> channels = setup.setupItem();
    // Here n counts all connection items, the same numbering as portIndex(); a number outside the
    // range gives null, which CanPortSettings accepts.
    if (!channels || n < 0 || n >= channels->childCount(TID_CONNECTION))
        return {};
    return channels->childAt(TID_CONNECTION, n);
}

CanPortSettings canPortSettings(Setup& setup, int n)
{
    return CanPortSettings(canPortItem(setup, n));
}

std::vector<CanPortSettings> canPortsOfSetup(Setup& setup)
{
    std::vector<CanPortSettings> ports;
    const kelm::RCPtr<SetupItemImpl> channels = setup.setupItem();
    if (!channels)
        return ports;
    const kelm::RCPtr<SetupGroup> group = channels->childGroup(TID_CONNECTION, true);
    if (!group)
        return ports;
    const std::int32_t count = group->size();
    for (std::int32_t index = 0; index < count; ++index) {
        kelm::RCPtr<SetupItem> item = group->itemAt(index);
        // Leaving out other connections makes a place in this list differ from the port number:
        // with a CAN port, another connection and a CAN port, the second record has portIndex() 2.
        // Use portIndex() and not the place in the list to address a port.
        if (item && isCanPortItem(*item))
            ports.emplace_back(std::move(item));
    }
    return ports;
}
