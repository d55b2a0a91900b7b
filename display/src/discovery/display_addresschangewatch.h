// What tells Ethernet discovery that the machine's IPv4 addresses changed: a descriptor that
// becomes readable when they do, polled with the discovery sockets. The system's watch is a
// routing socket subscribed to the address notifications; tests give one of their own.
#pragma once

#include <memory>

namespace kelm {

class AddressChangeWatch
{
public:
    virtual ~AddressChangeWatch() = default;
    // Readable while a change is waiting to be taken.
    virtual int descriptor() const = 0;
    // Reads every waiting notification without blocking; true when there was any.
    virtual bool takeChanges() = 0;

protected:
    AddressChangeWatch() = default;
    AddressChangeWatch(const AddressChangeWatch&) = default;
    AddressChangeWatch& operator=(const AddressChangeWatch&) = default;
};

struct AddressChangeWatchResult
{
    std::unique_ptr<AddressChangeWatch> watch;
    int error = 0;   // the errno value when there is no watch
};

// A NETLINK_ROUTE socket subscribed to RTMGRP_IPV4_IFADDR.
AddressChangeWatchResult openNetlinkAddressWatch();

} // namespace kelm
