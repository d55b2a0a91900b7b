// The simulated inputs of one session: the two CAN buses with their own frames, the A2D
// register inputs and the GPS receiver on serial port 0 with the channels that feed its
// values. The session pumps them every 100 ms while its connection has nothing to write.
//
// GUI thread only.
#pragma once

#include "can/simulator_canbus.h"
#include "can/simulator_hostlink.h"
#include "gps/simulator_gpsreceiver.h"
#include "peripherals/simulator_a2dinputs.h"

#include "core/kelm_guardedobject.h"
#include "system/kelm_clock.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Setup;
class SetupChannel;

class SimPeripherals
{
public:
    // The serial port of the GPS receiver.
    static constexpr std::uint8_t GpsPort = 0;
    // A SerialData message carries at most this many bytes.
    static constexpr std::size_t MaxSerialChunk = 65535;

    struct GpsBinding
    {
        kelm::GuardedPtr<SetupChannel> channel;
        std::size_t index = 0;
    };

    explicit SimPeripherals(kelm::ClockSource& clock = kelm::systemClockSource());

    // The setup's CAN frames, A2D inputs and GPS channels, as the setup is now.
    void rebuild(Setup& setup);
    void bindGps(const kelm::GuardedPtr<SetupChannel>& channel, std::size_t index);

    // One pass: the CAN buses' step, the A2D registers, the GPS values from their channels,
    // the receiver's tick, and what the receiver has to send as SerialData on port 0; a
    // partial message then waiting in the receiver is dropped.
    void pump(SimHostLink& link, const SimA2dInputs::Listed& listed);

    SimCanBusPair& can() { return m_can; }
    SimA2dInputs& a2d() { return m_a2d; }
    SimGpsReceiver& gps() { return m_gps; }
    const std::vector<GpsBinding>& gpsBindings() const { return m_gpsBindings; }

private:
    SimCanBusPair m_can;
    SimA2dInputs m_a2d;
    SimGpsReceiver m_gps;
    std::vector<GpsBinding> m_gpsBindings;
};
