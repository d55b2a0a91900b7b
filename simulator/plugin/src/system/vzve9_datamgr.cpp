/*
 * Stores the values channels deliver for logging, restarts the switch record and stamps the input
 * record on every second sampler step.
 */
#include "system/vzve9_datamgr.h"

#include "base/vzve9_numbers.h"

namespace vzve9 {

void DataMgr::setValue(double value, std::uint32_t, std::uint16_t port) noexcept
{
    // Port 0x0305 sets entry 5; port 0x0380 is dropped because index 128 is past the end.
    const std::size_t index = port & 0xFFu;
    if ((port >> 8) != LoggedValuePort || index >= LoggedValues)
        return;
    loggedValues[index] = truncateSaturating<std::int32_t>(value);
}

void DataMgr::resetSwitchRecord(std::uint32_t now) noexcept
{
    switchRecord = {0, 0, 0, 0, 0, now};
}

void InputSampler::step(std::uint32_t now, DataMgr* data) noexcept
{
    if (toggle == 0) {
        toggle = 1;
        return;
    }
    if (data)
        data->inputRecord.stamp = now;
    freshInputs = 1;
    toggle = 0;
}

}   // namespace vzve9
