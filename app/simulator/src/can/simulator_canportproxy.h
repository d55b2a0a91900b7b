// A CAN port that writes into a simulated bus and, when it has a live adapter behind it, into
// that adapter as well: what a CAN trace plays into, so the firmware and a real network get
// the same frames. Without a live adapter it answers as an open, idle port.
//
// Written from the trace's playback thread: the frames go into the bus's inbox, which the
// session on the GUI thread drains; nothing of the session is reached from here.
#pragma once

#include "can/simulator_canbus.h"

#include "can/display_canport.h"

#include "core/kelm_rcobject.h"

#include <cstdint>
#include <memory>

class SimCanPortProxy final : public kelm::CanPort
{
public:
    SimCanPortProxy(std::shared_ptr<SimCanInbox> inbox, std::uint8_t bus, kelm::RefCountedGuardedPtr<kelm::CanPort> target);
    ~SimCanPortProxy() override;

    bool isOpen() const override;
    kelm::CanBitTiming bitTiming(const kelm::CanBitTiming& requested) const override;
    kelm::CanStatus open(kelm::CanBitTiming timing) override;
    void close() override;
    kelm::CanStatus flush() override;
    kelm::CanStatus status() override;
    // Without a live adapter: sleeps the time-out and finds no frame.
    kelm::CanStatus read(kelm::CanPortFrame* frame, std::uint64_t* timestamp, int timeoutMs) override;
    // Into the bus's inbox first, then to the adapter, whose status it answers (0 without one).
    kelm::CanStatus write(const kelm::CanPortFrame& frame) override;
    kelm::CanStatus resetBus() override;
    void wakeReader() override;
    bool isBusOk() override;

    std::uint8_t bus() const noexcept { return m_bus; }
    const kelm::RefCountedGuardedPtr<kelm::CanPort>& target() const noexcept { return m_target; }

private:
    kelm::CanPort* liveTarget() const { return m_target.alive() ? m_target.get() : nullptr; }

    const std::shared_ptr<SimCanInbox> m_inbox;
    const std::uint8_t m_bus;
    kelm::RefCountedGuardedPtr<kelm::CanPort> m_target;
};
