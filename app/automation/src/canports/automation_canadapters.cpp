#include "canports/automation_canadapters.h"

#include "can/display_canportudp.h"
#include "can/display_pcanport.h"

#include "base/kelm_narrowcast.h"

namespace kelm {

std::vector<CanAdapterChannel> pcanAdapterChannels()
{
    std::vector<CanAdapterChannel> channels;
    for (const PcanChannelInfo& channel : enumeratePcanChannels())
        channels.push_back({channel.name, channel.handle});
    return channels;
}

void installCanAdapterListings()
{
    CanAdapterListings listings;
    listings.pcan = pcanAdapterChannels;
    setCanAdapterListings(std::move(listings));
}

RefCountedGuardedPtr<CanPort> CanPortID::createPort() const
{
    switch (static_cast<PortKind>(type)) {
    case PortKind::PCan:
        return makePort<PCanPort>(narrow_cast<std::uint8_t>(dev));
    case PortKind::CanUdp:
        return makePort<CanPortUDP>(host.empty() ? std::string(DefaultCanUdpHost) : host,
                                    remotePort != 0 ? remotePort : DefaultCanUdpRemotePort, localPort);
    default:
        return nullptr;
    }
}

} // namespace kelm
