// A calibration over a plain byte map for the model's tests: reads give the stored bytes (zero
// where nothing was written), every write is recorded.
#pragma once

#include "model/kelmcom_calibrationinterface.h"

#include <cstdint>
#include <map>
#include <vector>

namespace kelmcom::testing {

// Keeps bytes and their states in two maps that a test can fill or inspect directly. Byte reads go
// through the const lookup of at(), which adds no entries. A write changes the bytes, raises the
// counter by one per accepted call whatever its length, and sets the states unless it is given
// KeepState.
class RecordingCalibration : public NullCalibration
{
public:
    using NullCalibration::NullCalibration;

    std::map<std::uint32_t, std::uint8_t> bytes;
    std::map<std::uint32_t, std::uint8_t> states;
    int writes = 0;

    std::vector<std::uint8_t> at(std::uint32_t address, std::uint32_t count) const
    {
        std::vector<std::uint8_t> out;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const auto found = bytes.find(address + i);
            out.push_back(found == bytes.end() ? 0 : found->second);
        }
        return out;
    }

    EcuRaw rawValue(const DataRef& ref, std::uint8_t* state) override
    {
        const std::vector<std::uint8_t> data = at(ref.address, ref.size);
        // The state of the first byte stands for the whole value; an address without a state gives
        // 0.
        if (state)
            *state = states[ref.address];
        return EcuRaw(data.data(), data.size());
    }
    bool setRawValue(const DataRef& ref, const EcuRaw& value, const EcuRaw& mask, std::uint8_t state) override
    {
        // A value of the wrong length is refused before the counter rises, so it leaves no trace.
        if (value.size() != ref.size)
            return false;
        ++writes;
        for (std::uint32_t i = 0; i < ref.size; ++i)
        {
            std::uint8_t& byte = bytes[ref.address + i];
            // Bits outside the mask stay: stored 0xF0, value 0x0A and mask 0x0F give 0xFA.
            byte = static_cast<std::uint8_t>((byte & ~mask[i]) | (value[i] & mask[i]));
            if (state != KeepState)
                states[ref.address + i] = state;
        }
        return true;
    }
    bool readBytes(const DataRef& ref, std::uint8_t* data, std::uint8_t* stateOut) override
    {
        for (std::uint32_t i = 0; i < ref.size; ++i)
        {
            // Either output may be null, so a caller can ask for bytes or states alone.
            if (data)
                data[i] = at(ref.address + i, 1)[0];
            if (stateOut)
                stateOut[i] = states[ref.address + i];
        }
        return true;
    }
    bool writeBytes(const DataRef& ref, const std::uint8_t* data, std::uint8_t state) override
    {
        ++writes;
        for (std::uint32_t i = 0; i < ref.size; ++i)
        {
            bytes[ref.address + i] = data[i];
            if (state != KeepState)
                states[ref.address + i] = state;
        }
        return true;
    }
};

} // namespace kelmcom::testing
