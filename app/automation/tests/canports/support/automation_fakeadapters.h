// Adapter listings for tests: a small set of channels of each family, virtual ones among the
// Kvaser and Vector channels, installed for the life of the object.
#pragma once

#include "canports/automation_canportid.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace automation::testing {

inline std::vector<kelm::CanAdapterChannel> fakePcanChannels()
{
    return {{L"PCAN-USB 1", 0x51}, {L"PCAN-PCI 1", 0x41}};
}

inline std::vector<kelm::CanAdapterChannel> fakeKvaserChannels()
{
    return {{L"Kvaser Leaf Light #0", 0}, {L"Kvaser Virtual CAN #1", 1, true}, {L"Kvaser Leaf Pro #2", 2}};
}

inline std::vector<kelm::CanAdapterChannel> fakeVectorChannels()
{
    return {{L"VN1610 Channel 1", 0}, {L"Virtual Channel 1", 1, true}};
}

inline std::vector<kelm::CanAdapterChannel> fakeShiftecChannels()
{
    return {{L"Shiftec USB-CAN", 3}};
}

inline kelm::CanAdapterListings fakeListings()
{
    return {fakePcanChannels, fakeKvaserChannels, fakeVectorChannels, fakeShiftecChannels};
}

class InstalledListings
{
public:
    explicit InstalledListings(kelm::CanAdapterListings listings = fakeListings())
        : m_previous(kelm::setCanAdapterListings(std::move(listings)))
    {
    }
    ~InstalledListings() { kelm::setCanAdapterListings(std::move(m_previous)); }
    InstalledListings(const InstalledListings&) = delete;
    InstalledListings& operator=(const InstalledListings&) = delete;

private:
    kelm::CanAdapterListings m_previous;
};

} // namespace automation::testing
