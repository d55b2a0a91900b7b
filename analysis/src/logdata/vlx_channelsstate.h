// The channel set of a data source as one immutable snapshot, and the slot it is published
// in: readers take the current snapshot without waiting for the source's lock, writers copy
// it, change the copy and publish that.
#pragma once

#include "core/kelm_rcobject.h"
#include "data/kelm_uuid.h"
#include "logdata/vlx_logdatachannel.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace vlx {

struct MathLayerInput;

using ChannelList = std::vector<kelm::RCPtr<LogChannel>>;

struct UuidLess
{
    bool operator()(const kelm::Uuid& left, const kelm::Uuid& right) const noexcept
    {
        return std::memcmp(left.data(), right.data(), kelm::Uuid::Size) < 0;
    }
};

// Never changed once published; copyState gives a changeable copy.
class ChannelsStateImpl : public kelm::RCObject
{
public:
    static constexpr std::int64_t DefaultTimingInterval = 1000000;

    // Every key of byName, sorted without regard to case.
    std::vector<kelm::String> names;
    // Names and id texts; the first channel of a name keeps it.
    std::map<kelm::String, kelm::RCPtr<LogChannel>> byName;
    std::map<kelm::Uuid, kelm::RCPtr<LogChannel>, UuidLess> byId;
    ChannelList allChannels;
    ChannelList internalChannels;
    ChannelList dataChannels;
    ChannelList derivedChannels;
    ChannelList fileMathsChannels;
    ChannelList mathsSet1Channels;
    ChannelList mathsSet2Channels;
    ChannelList mathsSet3Channels;
    ChannelList proxyChannels;
    ChannelList addedChannels;
    kelm::RCPtr<LogChannel> distanceChannel;
    kelm::RCPtr<LogChannel> calculatedDistanceChannel;
    kelm::RCPtr<LogChannel> timingChannel;
    std::int64_t timingInterval = DefaultTimingInterval;
    // The layer records handed to maths channels with their revision. Shared and never
    // changed once made: a new set replaces the pointer. Null is an empty set.
    std::shared_ptr<const std::vector<MathLayerInput>> parameters;
    std::uint32_t parametersRevision = 0;

    kelm::RCPtr<ChannelsStateImpl> copy() const;
    // Rebuilds allChannels in enumeration order, the two maps, names and the timing channel
    // from the lists. A name belongs to the first channel that has it; an id text and an id
    // to the last channel with that id.
    void reindex();
};

// A counted pointer that any thread reads while another replaces it. The tiny lock is held
// only for the pointer copy and its count increment, so an acquisition never touches the
// count of a snapshot that a publication has already released.
template <class T>
class SnapshotSlot
{
public:
    kelm::RCPtr<T> acquire() const
    {
        const std::lock_guard lock(m_lock);
        return m_value;
    }
    // The previous value is released after the lock, outside any reader's way.
    void publish(kelm::RCPtr<T> value)
    {
        {
            const std::lock_guard lock(m_lock);
            m_value.swap(value);
        }
    }

private:
    mutable std::mutex m_lock;
    kelm::RCPtr<T> m_value;
};

} // namespace vlx
