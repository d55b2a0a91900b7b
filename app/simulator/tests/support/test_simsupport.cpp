/*
 * Builds a fresh setup model for each simulator test and makes the CAN signals and port frames
 * used with it. The constructor copies the shared companion factories before installing its own,
 * and the destructor puts them back once the fixture has let go of the model. Tests create a
 * signal with receiveSignal and change its value with setRaw, which reaches the channel through
 * rawChannel.
 */
#include "support/test_simsupport.h"

#include "document/setup_setup.h"

#include "storage_ids.h"

#include <algorithm>

namespace simtest {

namespace {

// The port modes of SetupModel::setPortMode.
constexpr int ObdPortMode = 2;

} // namespace

kelm::CanPortFrame portFrame(std::uint32_t id, std::uint32_t kind, std::vector<std::uint8_t> data)
{
    kelm::CanPortFrame frame;
    frame.id = id;
    frame.kind = kind;
    frame.length = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), frame.data.begin());
    return frame;
}

std::vector<std::uint8_t> bytesOf(const Message::CanFrame& frame)
{
    // The length is capped at 8: a length of 3 gives three bytes, a length of 12 gives eight.
    return std::vector<std::uint8_t>(frame.data.begin(), frame.data.begin() + std::min<std::size_t>(frame.length, 8));
}

SimSetupTest::SimSetupTest() : m_factories(setupCompanionFactories())
{
    // As the designer does at start-up: setups answer their channel and graphic look-ups.
    installUnifiedChannelModelCompanion();
    installGraphicModelCompanions();
    m_setup = newSetupModel(DisplayType);
    m_setup->setUndoHandler(&m_history);
}

SimSetupTest::~SimSetupTest()
{
    // setupPointer hands out shared ownership, so the model may outlive the fixture; it must not
    // keep a pointer to m_history, which dies here.
    m_setup->setUndoHandler(nullptr);
    m_setup.reset();
    setupCompanionFactories() = m_factories;
}

CanSetupSignal SimSetupTest::receiveSignal(int port, const wchar_t* name, std::uint32_t identifier, const Layout& layout)
{
    CanSetupSignal signal = CanSetupSignal::create(*m_setup, port, name);
    signal.setCanId(identifier);
    signal.setByteOrder(layout.bigEndian);
    signal.setDataType(layout.dataType);
    signal.setBitLength(layout.length);
    signal.setStartBit(layout.startBit);
    m_setup->flushNodeEvents();
    // Reading back after all setters have run shows that no later setter changed an earlier value.
    EXPECT_EQ(signal.canId(), identifier);
    EXPECT_EQ(signal.startBit(), layout.startBit);
    EXPECT_EQ(signal.bitLength(), layout.length);
    return signal;
}

SetupChannel& SimSetupTest::rawChannel(const CanSetupSignal& signal)
{
    const kelm::GuardedPtr<SetupChannel> channel = m_setup->channelOf(signal.sourceItem());
    EXPECT_TRUE(channel);
    return *channel;
}

void SimSetupTest::setRaw(const CanSetupSignal& signal, const kelm::Variant& value)
{
    rawChannel(signal).setSimulatedInputValue(value);
}

void SimSetupTest::setObdPort(int port)
{
    m_setup->setPortMode(port, ObdPortMode);
    m_setup->flushNodeEvents();
}

} // namespace simtest
