#include "discovery/display_addresschangewatch.h"

#include "system/kelm_uniquefd.h"

#include <array>
#include <cerrno>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace kelm {

namespace {

class NetlinkAddressWatch final : public AddressChangeWatch
{
public:
    explicit NetlinkAddressWatch(UniqueFd socket) : m_socket(std::move(socket)) {}

    int descriptor() const override { return m_socket.get(); }

    bool takeChanges() override
    {
        // The messages themselves do not matter: any of them means the adapters are read anew.
        std::array<char, 4096> buffer;
        bool any = false;
        for (;;) {
            const ssize_t got = ::recv(m_socket.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got > 0) {
                any = true;
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            // ENOBUFS: notifications were lost, which is a change all the same.
            if (got < 0 && errno == ENOBUFS) {
                any = true;
                continue;
            }
            return any;
        }
    }

private:
    UniqueFd m_socket;
};

} // namespace

AddressChangeWatchResult openNetlinkAddressWatch()
{
    UniqueFd socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
    if (!socket)
        return {nullptr, errno};
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_IPV4_IFADDR;
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {nullptr, errno};
    return {std::make_unique<NetlinkAddressWatch>(std::move(socket)), 0};
}

} // namespace kelm
