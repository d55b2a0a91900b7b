// What the simulated peripherals send to the host: the session's connection to RigHost
// (SimHostLinkOf over HostIO<PipeServer>), or a recording stand-in in tests and benchmarks.
// Each message is queued without a completion callback.
#pragma once

#include "simlink_protocol.h"

class SimHostLink
{
public:
    virtual ~SimHostLink() = default;
    virtual void sendCanFrame(const Message::CanFrame& frame) = 0;
    virtual void sendSerialData(const Message::SerialData& data) = 0;
    virtual void sendRegisterValue(const Message::RegisterValue& value) = 0;

protected:
    SimHostLink() = default;
    SimHostLink(const SimHostLink&) = default;
    SimHostLink& operator=(const SimHostLink&) = default;
};

// Over a connection with the link's send operations (HostIO).
template <class Connection>
class SimHostLinkOf final : public SimHostLink
{
public:
    explicit SimHostLinkOf(Connection& connection) : m_connection(connection) {}

    void sendCanFrame(const Message::CanFrame& frame) override { m_connection.sendCanFrame(frame); }
    void sendSerialData(const Message::SerialData& data) override { m_connection.sendSerialData(data); }
    void sendRegisterValue(const Message::RegisterValue& value) override { m_connection.sendRegisterValue(value); }

private:
    Connection& m_connection;
};
