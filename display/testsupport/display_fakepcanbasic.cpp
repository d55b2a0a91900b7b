// The exports of the stand-in library: each answers from the script and notes what it was
// asked. Handle 0 answers only the API version, as no channel is open on it.
#include "display_fakepcanbasic.h"

#include <algorithm>
#include <cstring>

using namespace kelm;

namespace {

constexpr PcanResult IllegalHardware = 0x01400;
constexpr PcanResult IllegalParameterType = 0x04000;
constexpr PcanResult QueueEmpty = 0x00020;
constexpr PcanResult Uninitialised = 0x4000000;

displaytest::FakePcanScript& script()
{
    static displaytest::FakePcanScript instance;
    return instance;
}

PcanResult copyText(const std::string& text, void* buffer, std::uint32_t length)
{
    if (length == 0)
        return IllegalParameterType;
    auto* const out = static_cast<char*>(buffer);
    const std::size_t count = std::min<std::size_t>(text.size(), length - 1);
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
    return 0;
}

PcanResult copyWord(std::uint32_t value, void* buffer, std::uint32_t length)
{
    if (length < sizeof value)
        return IllegalParameterType;
    std::memcpy(buffer, &value, sizeof value);
    return 0;
}

// Under the mutex.
PcanResult openChannel(displaytest::FakePcanScript& s, PcanHandle channel)
{
    if (s.initializeResult == 0 || s.initializeResult == 0x2000000)
        s.initializedHandle = channel;
    return s.initializeResult;
}

bool isOpen(const displaytest::FakePcanScript& s, PcanHandle channel)
{
    return channel != 0 && channel == s.initializedHandle;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) displaytest::FakePcanScript* pcanfake_script()
{
    return &script();
}

__attribute__((visibility("default"))) PcanResult CAN_Initialize(PcanHandle channel, std::uint16_t btr0btr1,
                                                                 std::uint8_t, std::uint32_t, std::uint16_t)
{
    auto& s = script();
    const std::lock_guard lock(s.mutex);
    s.calls.emplace_back("CAN_Initialize");
    s.btr0btr1 = btr0btr1;
    return openChannel(s, channel);
}

__attribute__((visibility("default"))) PcanResult CAN_InitializeFD(PcanHandle channel, char* bitRate)
{
    auto& s = script();
    const std::lock_guard lock(s.mutex);
    s.calls.emplace_back("CAN_InitializeFD");
    s.fdBitRate = bitRate != nullptr ? bitRate : "";
    // A channel given no timing refuses it, as the real one does.
    if (s.fdBitRate.empty())
        return IllegalParameterType;
    return openChannel(s, channel);
}

__attribute__((visibility("default"))) PcanResult CAN_Uninitialize(PcanHandle channel)
{
    auto& s = script();
    const std::lock_guard lock(s.mutex);
    s.calls.emplace_back("CAN_Uninitialize");
    if (!isOpen(s, channel))
        return Uninitialised;
    s.initializedHandle = 0;
    return 0;
}

__attribute__((visibility("default"))) PcanResult CAN_Reset(PcanHandle channel)
{
    auto& s = script();
    const std::lock_guard lock(s.mutex);
    s.calls.emplace_back("CAN_Reset");
    return isOpen(s, channel) ? s.resetResult : Uninitialised;
}

__attribute__((visibility("default"))) PcanResult CAN_GetStatus(PcanHandle channel)
{
    auto& s = script();
    const std::lock_guard lock(s.mutex);
    return isOpen(s, channel) ? s.statusResult : Uninitialised;
}

__attribute__((visibility("default"))) PcanResult CAN_Read(PcanHandle channel, PcanMessage* message,
                                                           PcanTimestamp* timestamp)
{
    auto& s = script();
    const std::lock_guard lock(s.mutex);
    if (!isOpen(s, channel))
        return Uninitialised;
    if (s.received.empty())
        return QueueEmpty;
    const displaytest::FakePcanReceived frame = s.received.front();
    s.received.pop_front();
    s.updateEvent();
    *message = frame.classic;
    if (timestamp != nullptr)
        *timestamp = frame.classicTime;
    else
        ++s.readsWithoutTimestamp;
    return 0;
}

__attribute__((visibility("default"))) PcanResult CAN_ReadFD(PcanHandle channel, PcanMessageFd* message,
                                                             PcanTimestampFd* timestamp)
{
    auto& s = script();
    const std::lock_guard lock(s.mutex);
    if (!isOpen(s, channel))
        return Uninitialised;
    if (s.received.empty())
        return QueueEmpty;
    const displaytest::FakePcanReceived frame = s.received.front();
    s.received.pop_front();
    s.updateEvent();
    *message = frame.message;
    if (timestamp != nullptr)
        *timestamp = frame.fdTime;
    else
        ++s.readsWithoutTimestamp;
    return 0;
}

__attribute__((visibility("default"))) PcanResult CAN_Write(PcanHandle channel, PcanMessage* message)
{
    auto& s = script();
    const std::lock_guard lock(s.mutex);
    if (!isOpen(s, channel))
        return Uninitialised;
    s.written.push_back(*message);
    return s.writeResult;
}

__attribute__((visibility("default"))) PcanResult CAN_WriteFD(PcanHandle channel, PcanMessageFd* message)
{
    auto& s = script();
    const std::lock_guard lock(s.mutex);
    if (!isOpen(s, channel))
        return Uninitialised;
    s.writtenFd.push_back(*message);
    return s.writeResult;
}

__attribute__((visibility("default"))) PcanResult CAN_GetValue(PcanHandle channel, PcanParameter parameter,
                                                               void* buffer, std::uint32_t length)
{
    auto& s = script();
    const std::lock_guard lock(s.mutex);
    switch (parameter) {
    case PcanParameters::ApiVersion:
        return copyText(s.apiVersion, buffer, length);
    case PcanParameters::ChannelCondition: {
        const auto found = s.conditions.find(channel);
        return found != s.conditions.end() ? copyWord(found->second, buffer, length) : IllegalHardware;
    }
    case PcanParameters::HardwareName: {
        const auto found = s.hardwareNames.find(channel);
        return copyText(found != s.hardwareNames.end() ? found->second : std::string(), buffer, length);
    }
    case PcanParameters::ChannelFeatures:
        return s.answersFeatures ? copyWord(s.features, buffer, length) : IllegalParameterType;
    case PcanParameters::ChannelVersion:
        if (s.channelVersionResult != 0)
            return s.channelVersionResult;
        return copyText(s.channelVersion, buffer, length);
    case PcanParameters::ReceiveEvent:
        if (!s.answersReceiveEvent || !isOpen(s, channel))
            return IllegalParameterType;
        return copyWord(static_cast<std::uint32_t>(s.receiveEvent), buffer, length);
    default:
        return IllegalParameterType;
    }
}

__attribute__((visibility("default"))) PcanResult CAN_SetValue(PcanHandle channel, PcanParameter parameter,
                                                               void* buffer, std::uint32_t length)
{
    auto& s = script();
    const std::lock_guard lock(s.mutex);
    if (!isOpen(s, channel) || length < sizeof(std::uint32_t))
        return IllegalParameterType;
    std::uint32_t value = 0;
    std::memcpy(&value, buffer, sizeof value);
    s.setValues.emplace_back(parameter, value);
    return 0;
}

} // extern "C"
