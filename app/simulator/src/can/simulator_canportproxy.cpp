#include "can/simulator_canportproxy.h"

#include <chrono>
#include <thread>

SimCanPortProxy::SimCanPortProxy(std::shared_ptr<SimCanInbox> inbox, std::uint8_t bus,
                                 kelm::RefCountedGuardedPtr<kelm::CanPort> target)
    : m_inbox(std::move(inbox)), m_bus(bus), m_target(std::move(target))
{
}

SimCanPortProxy::~SimCanPortProxy() = default;

bool SimCanPortProxy::isOpen() const
{
    kelm::CanPort* const target = liveTarget();
    return target ? target->isOpen() : true;
}

kelm::CanBitTiming SimCanPortProxy::bitTiming(const kelm::CanBitTiming& requested) const
{
    kelm::CanPort* const target = liveTarget();
    return target ? target->bitTiming(requested) : requested;
}

kelm::CanStatus SimCanPortProxy::open(kelm::CanBitTiming timing)
{
    kelm::CanPort* const target = liveTarget();
    return target ? target->open(timing) : kelm::PcanStatus::Ok;
}

void SimCanPortProxy::close()
{
    if (kelm::CanPort* const target = liveTarget())
        target->close();
}

kelm::CanStatus SimCanPortProxy::flush()
{
    kelm::CanPort* const target = liveTarget();
    return target ? target->flush() : kelm::PcanStatus::Ok;
}

kelm::CanStatus SimCanPortProxy::status()
{
    kelm::CanPort* const target = liveTarget();
    return target ? target->status() : kelm::PcanStatus::Ok;
}

kelm::CanStatus SimCanPortProxy::read(kelm::CanPortFrame* frame, std::uint64_t* timestamp, int timeoutMs)
{
    if (kelm::CanPort* const target = liveTarget())
        return target->read(frame, timestamp, timeoutMs);
    if (timeoutMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return kelm::PcanStatus::QrcvEmpty;
}

kelm::CanStatus SimCanPortProxy::write(const kelm::CanPortFrame& frame)
{
    if (m_inbox)
        m_inbox->append(frame);
    kelm::CanPort* const target = liveTarget();
    return target ? target->write(frame) : kelm::PcanStatus::Ok;
}

kelm::CanStatus SimCanPortProxy::resetBus()
{
    kelm::CanPort* const target = liveTarget();
    return target ? target->resetBus() : kelm::PcanStatus::Ok;
}

void SimCanPortProxy::wakeReader()
{
    if (kelm::CanPort* const target = liveTarget())
        target->wakeReader();
}

bool SimCanPortProxy::isBusOk()
{
    kelm::CanPort* const target = liveTarget();
    return target ? target->isBusOk() : true;
}
