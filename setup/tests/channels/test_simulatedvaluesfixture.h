// The fixture the simulated-value tests share: setup channels with helpers that write values,
// add children and wire channels together, and scopes that install the process-wide seams for
// one test and remove them again.
#pragma once

#include "channels/setup_setupchannel.h"
#include "channels/setup_simulatedvalueseams.h"
#include "support/test_setupchannelfixture.h"

#include "data/kelm_variant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

// Value and kind together: a right number of the wrong kind is a fault too.
inline void expectSameValue(const kelm::Variant& actual, const kelm::Variant& expected, const std::string& context)
{
    EXPECT_EQ(actual.kind(), expected.kind()) << context;
    EXPECT_EQ(actual, expected) << context;
}

class SimulatedValueFormatterScope
{
public:
    explicit SimulatedValueFormatterScope(SimulatedValueFormatter formatter)
    {
        setSimulatedValueFormatter(std::move(formatter));
    }
    ~SimulatedValueFormatterScope() { setSimulatedValueFormatter({}); }
    SimulatedValueFormatterScope(const SimulatedValueFormatterScope&) = delete;
    SimulatedValueFormatterScope& operator=(const SimulatedValueFormatterScope&) = delete;
};

class SimulatedValueLayoutScope
{
public:
    explicit SimulatedValueLayoutScope(CanSignalLayout::Reader reader)
    {
        CanSignalLayout::setReader(std::move(reader));
    }
    ~SimulatedValueLayoutScope() { CanSignalLayout::setReader({}); }
    SimulatedValueLayoutScope(const SimulatedValueLayoutScope&) = delete;
    SimulatedValueLayoutScope& operator=(const SimulatedValueLayoutScope&) = delete;
};

class SimulatedValuesFixture : public SetupChannelTest
{
public:
    template <class T>
    void put(const kelm::RCPtr<SetupItem>& item, std::uint16_t vid, T value)
    {
        edit([&] { item->insertValueT(vid, value); });
    }

    kelm::RCPtr<SetupItem> addChild(const kelm::RCPtr<SetupItem>& parent, std::uint16_t typeId)
    {
        return edit([&] { return parent->insertChild(typeId, -1); });
    }

    // An output channel reading the source through input 1.
    SetupChannel& over(const std::string& name, SetupChannel& source)
    {
        SetupChannel& channel = bind(output(name.c_str()));
        edit([&] { channel.setSource(1, kelm::GuardedPtr<Channel>(&source)); });
        return channel;
    }

    // An output channel whose sensor is of the type.
    SetupChannel& ofType(const std::string& name, std::uint16_t sensorType)
    {
        SetupChannel& channel = bind(output(name.c_str()));
        edit([&] { channel.setSensorType(sensorType); });
        return channel;
    }
};
