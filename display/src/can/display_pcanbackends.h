// The two ways a PEAK port reaches its channel: PEAK's library, or a SocketCAN interface.
// Each does the channel work alone; the port records the traffic and keeps the spare frame.
#pragma once

#include "can/display_canport.h"
#include "can/display_pcanbasiclibrary.h"
#include "can/display_pcanport.h"
#include "can/display_socketcaninterfaces.h"

#include <memory>
#include <optional>

namespace kelm {

class PCanPort::Backend
{
public:
    virtual ~Backend() = default;
    virtual bool usesLibrary() const = 0;
    virtual bool isOpen() const = 0;
    virtual CanStatus open(const CanBitTiming& timing) = 0;
    virtual void close() = 0;
    virtual CanStatus flush() = 0;
    virtual CanStatus status() = 0;
    virtual CanStatus read(CanPortFrame& frame, std::uint64_t& timestamp, int timeoutMs) = 0;
    virtual CanStatus write(const CanPortFrame& frame) = 0;
    virtual CanStatus resetBus() = 0;
    virtual void wakeReader() = 0;
    virtual bool isBusOk() = 0;

protected:
    Backend() = default;
    Backend(const Backend&) = default;
    Backend& operator=(const Backend&) = default;
};

// Texts about the channel go to port's monitor.
std::unique_ptr<PCanPort::Backend> makePcanLibraryBackend(std::shared_ptr<const PcanBasicLibrary> library, int channel,
                                                          MonitoredPort& port);
std::unique_ptr<PCanPort::Backend> makePcanSocketCanBackend(int channel, MonitoredPort& port);

// The SocketCAN interface of a handle: the n-th peak_usb interface for 0x51 + n, the n-th
// peak_pci or peak_pciefd one for 0x41 + n.
std::optional<SocketCanInterface> pcanSocketCanInterface(int handle);

} // namespace kelm
