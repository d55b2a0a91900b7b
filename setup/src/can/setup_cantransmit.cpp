#include "can/setup_cantransmit.h"

#include "can/setup_canvalues.h"
#include "channels/setup_channel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_uniquename.h"
#include "model/setup_setupmodel.h"
#include "sensors/setup_canaccessors.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "text/kelm_valuetext.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace {

constexpr std::uint16_t InputReference = 1;
constexpr std::uint16_t SensorReference = 65;
constexpr std::uint16_t ClassicFrame = 1;
constexpr std::uint16_t CanFdFrame = 2;
constexpr const char* ScalingChannelPrefix = "__cantx_signal_";
constexpr std::size_t ScalingChannelPrefixLength = 15;
constexpr std::size_t MaxNameBytes = 64;

enum Order : bool { LE = false, BE = true };

struct DataType
{
    std::uint16_t code;
    const wchar_t* name;
    std::uint16_t size;
    bool bigEndian;
    bool isSigned;
    bool isFloat;
    bool special;
};

// Every code with a name or a length of its own; any other is "Undefined", special, unsigned,
// without a length and big-endian, except 27 to 29, which count as little-endian.
constexpr DataType DataTypes[] = {
    {0, L"Double LE", 8, LE, false, true, false},
    {1, L"Float LE", 4, LE, false, true, false},
    {2, L"Unsigned Int32 BE", 4, BE, false, false, false},
    {3, L"Unsigned Int32 LE", 4, LE, false, false, false},
    {4, L"Signed Int32 BE", 4, BE, true, false, false},
    {5, L"Signed Int32 LE", 4, LE, true, false, false},
    {6, L"Unsigned Int16 BE", 2, BE, false, false, false},
    {7, L"Unsigned Int16 LE", 2, LE, false, false, false},
    {8, L"Signed Int16 BE", 2, BE, true, false, false},
    {9, L"Signed Int16 LE", 2, LE, true, false, false},
    {10, L"Signed Int8", 1, BE, true, false, false},
    {11, L"Unsigned Int8", 1, BE, false, false, false},
    {12, L"Hour", 1, BE, false, false, true},
    {13, L"Minutes", 1, BE, false, false, true},
    {14, L"Seconds", 1, BE, false, false, true},
    {15, L"Minutes & Seconds BE", 2, BE, false, false, true},
    {16, L"Minutes & Seconds LE", 2, LE, false, false, true},
    {17, L"Serial Number", 2, BE, false, false, true},
    {18, L"Version Text", 5, BE, false, false, true},
    {19, L"Unsigned Int64 BE", 8, BE, false, false, false},
    {20, L"Unsigned Int64 LE", 8, LE, false, false, false},
    {21, L"Signed Int64 BE", 8, BE, true, false, false},
    {22, L"Signed Int64 LE", 8, LE, true, false, false},
    {23, L"Undefined", 3, BE, false, false, true},
    {24, L"Undefined", 3, LE, false, false, true},
    {25, L"Undefined", 3, BE, true, false, true},
    {26, L"Undefined", 3, LE, true, false, true},
    {27, L"Undefined", 0, LE, false, false, true},
    {28, L"Undefined", 0, LE, false, false, true},
    {29, L"Undefined", 0, LE, false, false, true},
    {33, L"Double BE", 8, BE, false, true, false},
    {34, L"Float BE", 4, BE, false, true, false},
    {35, L"Boolean (8 bit)", 1, BE, false, false, true},
    {36, L"Day", 1, BE, false, false, true},
    {37, L"Month", 1, BE, false, false, true},
    {38, L"Year", 1, BE, false, false, true},
    {39, L"Hundredths", 1, BE, false, false, true},
    {40, L"Thousandths BE", 2, BE, false, false, true},
    {41, L"Thousandths LE", 2, LE, false, false, true},
    {42, L"Year Since 1980", 1, BE, false, false, true},
    {43, L"Setup Version", 8, BE, false, false, true},
    {46, L"Setup Name", 8, BE, false, false, true},
    {48, L"Serial (32-bit)", 4, BE, false, false, true},
    {49, L"PCB Serial", 4, BE, false, false, true},
};

constexpr DataType UndefinedType = {0, L"Undefined", 0, BE, false, false, true};

const DataType& dataType(std::uint16_t code)
{
    const auto* found = std::find_if(std::begin(DataTypes), std::end(DataTypes),
                                     [code](const DataType& type) { return type.code == code; });
    return found != std::end(DataTypes) ? *found : UndefinedType;
}

constexpr std::array<std::uint32_t, 17> RatePeriods = {1,    2,    5,     10,    20,    50,    100,   200,   500,
                                                       1000, 2000, 5000, 10000, 30000, 60000, 120000, 300000};

constexpr std::array<std::uint8_t, 16> CanFdLengths = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};

// A stored value of the width T, or nothing (absent, or stored at another width).
template <class T>
std::optional<T> readExact(SetupItem* item, std::uint16_t vid)
{
    T value{};
    if (!item || !item->getValue(vid, &value, sizeof value))
        return std::nullopt;
    return value;
}

bool readFlag(SetupItem* item, std::uint16_t vid, bool absent)
{
    const std::optional<std::uint8_t> stored = readExact<std::uint8_t>(item, vid);
    return stored ? *stored != 0 : absent;
}

Setup* setupOf(const kelm::RCPtr<SetupItem>& item)
{
    return item && item->isAttached() ? item->setup() : nullptr;
}

SetupModel* modelOf(const kelm::RCPtr<SetupItem>& item)
{
    return dynamic_cast<SetupModel*>(setupOf(item));
}

kelm::String boolText(bool on)
{
    return kelm::String(on ? L"true" : L"false");
}

// The live channel's item: its own for a setup channel, the main member's for a unified one.
kelm::RCPtr<SetupItem> itemOfChannel(const kelm::GuardedPtr<Channel>& channel)
{
    if (!channel)
        return nullptr;
    if (SetupChannel* own = channel->resolved())
        return own->item();
    if (const kelm::GuardedPtr<SetupChannel> main = channel->mainChannel())
        return main->item();
    return nullptr;
}

// The channel as the channel lists hold it: a member's unified channel while it has one.
kelm::GuardedPtr<Channel> listedChannel(const kelm::GuardedPtr<Channel>& channel)
{
    if (!channel)
        return nullptr;
    if (SetupChannel* own = channel->resolved())
        if (const kelm::GuardedPtr<UnifiedChannel> unified = own->unifiedChannel())
            return kelm::GuardedPtr<Channel>(unified.get());
    return channel;
}

// Reference 1 of the item names the target, or nothing for null.
void pointInputAt(SetupItem& item, SetupItem* target)
{
    if (!target) {
        if (item.getReference(InputReference))
            item.removeReference(InputReference);
        return;
    }
    if (item.getReference(InputReference).get() == target)
        return;
    item.setReference(InputReference, VID_NAME, *target);
}

kelm::RCPtr<SetupItem> outputSensor(SetupItemImpl& channels)
{
    if (const kelm::RCPtr<SetupItem> found = channels.childAt(TID_CAN_OUTPUT_SSR, 0))
        return found;
    const kelm::RCPtr<SetupItem> sensor(channels.appendChild(TID_CAN_OUTPUT_SSR).get());
    sensor->setString(VID_NAME, kelm::String(L"CANOUTSSR"));
    return sensor;
}

kelm::RCPtr<SetupItem> appendMessageItem(SetupModel& setup, const kelm::String& name, std::uint8_t port,
                                         std::uint32_t identifier, std::uint8_t rate)
{
    const kelm::RCPtr<SetupItemImpl> channels = setup.setupItem();
    if (!channels)
        return nullptr;
    const kelm::RCPtr<SetupItem> sensor = outputSensor(*channels);
    const kelm::RCPtr<SetupItem> item(channels->appendChild(TID_OUTPUT).get());
    item->setString(VID_NAME, name);
    item->insertValueT(VID_CAN_PORT, port);
    item->insertValueT(VID_HIDDEN, std::uint8_t{1});
    item->setReference(SensorReference, VID_NAME, *sensor);
    setCanTransmitIdentifier(*item, identifier);
    item->insertValueT(VID_ABS_RATE, rate);
    item->insertValueT(VID_CAN_DLC, CanTransmitDefaults::Dlc);
    setup.addMonitorChannel(item);
    setup.flushNodeEvents();
    if (UnifiedChannelModel* model = setup.unifiedChannelModel())
        model->applyPendingChanges();
    return item;
}

[[noreturn]] void failCreation(kelm::SetupUndoScope& scope, const wchar_t* text)
{
    scope.cancel();
    throw kelm::InternalException(kelm::translate(text));
}

bool fitsStoredForm(std::uint32_t identifier)
{
    return (identifier & CanIdentifier::ExtendedMark) != 0 || identifier <= CanIdentifier::StandardMask;
}

} // namespace

// ---- data types and rates ----

kelm::String canTransmitDataTypeName(std::uint16_t code)
{
    return kelm::String(dataType(code).name);
}

std::uint16_t dataSpecByteLength(std::uint16_t code)
{
    return dataType(code).size;
}

std::uint16_t canTransmitDataTypeSize(std::uint16_t code)
{
    return dataSpecByteLength(code);
}

bool isCanTransmitDataTypeBigEndian(std::uint16_t code)
{
    return dataType(code).bigEndian;
}

bool isCanTransmitDataTypeSigned(std::uint16_t code)
{
    return dataType(code).isSigned;
}

bool isCanTransmitDataTypeFloat(std::uint16_t code)
{
    return dataType(code).isFloat;
}

bool isCanTransmitDataTypeSpecial(std::uint16_t code)
{
    return dataType(code).special;
}

std::uint32_t canTransmitRatePeriodMs(std::uint8_t code)
{
    return code < RatePeriods.size() ? RatePeriods[code] : 0;
}

// ---- message items ----

bool isCanTransmitMessageItem(const kelm::RCPtr<SetupItem>& item, int port)
{
    if (!item || !item->isAttached() || item->typeId() != TID_OUTPUT || port < 0)
        return false;
    if (readExact<std::uint8_t>(item.get(), VID_CAN_PORT).value_or(0) != port)
        return false;
    const kelm::RCPtr<SetupItem> sensor = item->getReference(SensorReference);
    return sensor && sensor->typeId() == TID_CAN_OUTPUT_SSR;
}

kelm::RCPtr<SetupItem> canTransmitMessage(Channel& channel, int port)
{
    const kelm::GuardedPtr<SetupChannel> main = channel.mainChannel();
    SetupChannel* member = main ? main.get() : channel.resolved();
    if (!member)
        return nullptr;
    const kelm::RCPtr<SetupItem>& item = member->item();
    return isCanTransmitMessageItem(item, port) ? item : nullptr;
}

kelm::RCPtr<SetupItem> canTransmitMessage(const kelm::GuardedPtr<Channel>& channel, int port)
{
    return channel ? canTransmitMessage(*channel, port) : nullptr;
}

std::uint8_t canTransmitMessageDlc(SetupItem& message)
{
    return readExact<std::uint8_t>(&message, VID_CAN_DLC).value_or(CanTransmitDefaults::Dlc);
}

std::uint16_t transmitSignalDataSpec(SetupItem& signal)
{
    return readExact<std::uint16_t>(&signal, VID_DATA_SPEC).value_or(CanTransmitDefaults::DataSpec);
}

std::uint16_t transmitSignalPosition(SetupItem& signal)
{
    return readExact<std::uint16_t>(&signal, VID_POS).value_or(CanTransmitDefaults::Position);
}

std::uint16_t transmitSignalLastByte(SetupItem& signal)
{
    const std::uint16_t position = transmitSignalPosition(signal);
    const std::uint16_t length = dataSpecByteLength(transmitSignalDataSpec(signal));
    return length > 0 ? static_cast<std::uint16_t>(position + length - 1) : position;
}

// ---- message handles ----

CanTransmitMsg::CanTransmitMsg(const kelm::RCPtr<SetupItem>& item, int port)
{
    if (!isCanTransmitMessageItem(item, port))
        return;
    m_item = item;
    m_port = port;
    setCanTransmitMessageHidden(*this);
}

CanTransmitMsg::CanTransmitMsg(const kelm::GuardedPtr<Channel>& channel, int port)
{
    const kelm::RCPtr<SetupItem> item = canTransmitMessage(channel, port);
    if (!item)
        return;
    m_channel = channel;
    m_item = item;
    m_port = port;
    setCanTransmitMessageHidden(*this);
}

kelm::String CanTransmitMsg::name() const
{
    return m_item ? m_item->getString(VID_NAME) : kelm::String();
}

int CanTransmitMsg::port() const
{
    return m_item ? m_port : 0;
}

std::uint32_t CanTransmitMsg::canId() const
{
    return m_item ? canTransmitIdentifier(*m_item) : 0;
}

std::uint16_t CanTransmitMsg::signalCount() const
{
    return m_item ? kelm::narrow_cast<std::uint16_t>(m_item->childCount(TID_GROUP)) : 0;
}

CanTransmitSignal CanTransmitMsg::signalAt(int index) const
{
    if (!m_item || index < 0 || index >= m_item->childCount(TID_GROUP))
        return {};
    return CanTransmitSignal(m_item->childAt(TID_GROUP, index));
}

std::uint8_t CanTransmitMsg::dlc() const
{
    return readExact<std::uint8_t>(m_item.get(), VID_CAN_DLC).value_or(CanTransmitDefaults::Dlc);
}

std::uint8_t CanTransmitMsg::rateCode() const
{
    return readExact<std::uint8_t>(m_item.get(), VID_ABS_RATE).value_or(0);
}

std::uint32_t CanTransmitMsg::ratePeriodMs() const
{
    return canTransmitRatePeriodMs(rateCode());
}

bool CanTransmitMsg::isEnabled() const
{
    return readFlag(m_item.get(), VID_ENABLED, true);
}

bool CanTransmitMsg::isCanFd() const
{
    return readExact<std::uint16_t>(m_item.get(), VID_PROTOCOL_TYPE).value_or(ClassicFrame) == CanFdFrame;
}

bool CanTransmitMsg::isBaudRateSwitch() const
{
    return readFlag(m_item.get(), VID_CANFD_BRS_ENABLED, true);
}

bool CanTransmitMsg::isWaitForAll() const
{
    return readFlag(m_item.get(), VID_BOOL, true);
}

// ---- creation and removal ----

CanTransmitMsg createCanTransmitMessage(SetupModel& setup, const CanTransmitMsg& reference, int port)
{
    const auto storedPort = kelm::narrow_cast<std::uint8_t>(port);
    kelm::SetupUndoScope scope(setup, kelm::translate(L"Create CAN transmit output"));
    NamePattern pattern;
    pattern.prefix = "CAN Tx" + std::to_string(port + 1) + "-";
    const kelm::String name = setup.makeUniqueName(TID_OUTPUT, pattern);
    const std::uint8_t rate = reference ? reference.rateCode() : CanTransmitDefaults::RateCode;
    const kelm::RCPtr<SetupItem> item =
        appendMessageItem(setup, name, storedPort, CanTransmitDefaults::Identifier, rate);
    const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(item);
    if (!channel)
        failCreation(scope, L"Unexpected failure to create CAN transmit message");
    UnifiedChannelModel* model = setup.unifiedChannelModel();
    const kelm::GuardedPtr<UnifiedChannel> unified = model ? model->unifiedChannelOf(*channel) : nullptr;
    if (!unified)
        failCreation(scope, L"Unexpected failure to create CAN transmit message (2)");
    CanTransmitMsg message(kelm::GuardedPtr<Channel>(unified.get()), port);
    if (!message)
        failCreation(scope, L"Unexpected failure to create CAN transmit message (3)");
    return message;
}

CanTransmitMsg createCanTransmitOutput(SetupModel& setup, int port, const kelm::String& name, std::uint32_t identifier)
{
    const auto storedPort = kelm::narrow_cast<std::uint8_t>(port);
    kelm::SetupUndoScope scope(setup, kelm::translate(L"Create CAN transmit output"));
    const kelm::RCPtr<SetupItem> item =
        appendMessageItem(setup, name, storedPort, identifier, CanTransmitDefaults::OutputRateCode);
    CanTransmitMsg message(item, port);
    if (!message)
        failCreation(scope, L"Unexpected failure to create CAN transmit message (3)");
    return message;
}

void removeCanTransmitMessage(const CanTransmitMsg& message)
{
    Setup* setup = setupOf(message.item());
    if (!setup)
        return;
    const kelm::RCPtr<SetupItem> item = message.item();
    const kelm::SetupUndoScope scope(*setup,
                                     kelm::translate(L"Remove CAN Transmit Message %0").arg(message.name()));
    for (std::int32_t i = item->childCount(TID_GROUP) - 1; i >= 0; --i) {
        CanTransmitSignal signal(item->childAt(TID_GROUP, i));
        removeCanTransmitSignal(signal);
    }
    if (const kelm::GuardedPtr<Channel>& channel = message.channel())
        listedChannel(channel)->remove();
    else if (item->isAttached())
        removeChannelItem(*item);
}

// ---- message setters ----

namespace {

// The scope of a message or signal edit; none (and nothing to write) for an item that left
// its setup.
std::optional<kelm::SetupUndoScope> editStep(const kelm::RCPtr<SetupItem>& item, const kelm::String& text)
{
    Setup* setup = setupOf(item);
    if (!setup)
        return std::nullopt;
    return std::optional<kelm::SetupUndoScope>(std::in_place, *setup, text);
}

} // namespace

void setCanTransmitMessageEnabled(const CanTransmitMsg& message, bool enabled)
{
    const auto scope = editStep(
        message.item(), kelm::translate(enabled ? L"Enable CAN Transmit message" : L"Disable CAN Transmit message"));
    if (scope)
        canvalues::write(*message.item(), VID_ENABLED, std::uint8_t{enabled});
}

void setCanTransmitMessageFd(const CanTransmitMsg& message, bool canFd)
{
    const auto scope =
        editStep(message.item(), kelm::translate(L"Set CAN Transmit Message 'CAN FD': %0").arg(boolText(canFd)));
    if (scope)
        canvalues::write(*message.item(), VID_PROTOCOL_TYPE, canFd ? CanFdFrame : ClassicFrame);
}

void setCanTransmitMessageBrs(const CanTransmitMsg& message, bool on)
{
    const auto scope =
        editStep(message.item(), kelm::translate(L"Set CAN Transmit Message 'Baud Rate Switch': %0").arg(boolText(on)));
    if (scope)
        canvalues::write(*message.item(), VID_CANFD_BRS_ENABLED, std::uint8_t{on});
}

void setCanTransmitMessageWaitForAll(const CanTransmitMsg& message, bool on)
{
    const auto scope =
        editStep(message.item(), kelm::translate(L"Set CAN Transmit Message 'Wait for All': %0").arg(boolText(on)));
    if (scope)
        canvalues::write(*message.item(), VID_BOOL, std::uint8_t{on});
}

bool setCanTransmitMessageId(const CanTransmitMsg& message, std::uint32_t identifier)
{
    if (!fitsStoredForm(identifier))
        return false;
    const auto scope = editStep(message.item(), kelm::translate(L"Set CAN Transmit Message CAN ID"));
    if (!scope)
        return false;
    setCanTransmitIdentifier(*message.item(), identifier);
    return true;
}

std::uint8_t adjustedCanTransmitDlc(bool canFd, std::uint8_t length)
{
    if (!canFd)
        return std::min<std::uint8_t>(length, 8);
    const auto* found = std::lower_bound(CanFdLengths.begin(), CanFdLengths.end(), length);
    return found != CanFdLengths.end() ? *found : CanFdLengths.back();
}

void setCanTransmitMessageDlc(const CanTransmitMsg& message, unsigned length)
{
    const auto scope = editStep(message.item(), kelm::translate(L"Set CAN Transmit Message DLC"));
    if (scope)
        canvalues::write(*message.item(), VID_CAN_DLC,
                         adjustedCanTransmitDlc(message.isCanFd(), static_cast<std::uint8_t>(length)));
}

void setCanTransmitMessageRate(const CanTransmitMsg& message, std::uint8_t code)
{
    const auto scope = editStep(message.item(), kelm::translate(L"Set CAN Transmit Message Rate"));
    if (scope)
        canvalues::write(*message.item(), VID_ABS_RATE, code);
}

void setCanTransmitMessageName(const CanTransmitMsg& message, const kelm::String& name)
{
    const auto scope = editStep(message.item(), kelm::translate(L"Set CAN Transmit Message Name"));
    if (!scope)
        return;
    // A member's name follows its unified channel's.
    if (const kelm::GuardedPtr<Channel> channel = listedChannel(message.channel()))
        channel->setName(name);
    else if (auto* impl = dynamic_cast<SetupItemImpl*>(message.item().get()))
        impl->setName(name);
}

void setCanTransmitMessageHidden(const CanTransmitMsg& message)
{
    if (!setupOf(message.item()) || readExact<std::uint8_t>(message.item().get(), VID_HIDDEN).value_or(0) != 0)
        return;
    const auto scope = editStep(message.item(), kelm::translate(L"Set CAN Transmit Message Hide State"));
    message.item()->insertValueT(VID_HIDDEN, std::uint8_t{1});
}

bool isCanTransmitMessagePredefined(const CanTransmitMsg& message)
{
    if (!message)
        return false;
    if (const kelm::GuardedPtr<Channel>& channel = message.channel())
        return channel->kindFlags().has(ChannelFilterFlag::Predefined);
    return readFlag(message.item().get(), VID_PREDEFINED, false);
}

void setCanTransmitMessagePredefined(const CanTransmitMsg& message)
{
    if (!setupOf(message.item()))
        return;
    // A live channel reads its predefined kind from its item when it reloads.
    const kelm::RCPtr<SetupItem> channelItem = itemOfChannel(message.channel());
    canvalues::write(channelItem ? *channelItem : *message.item(), VID_PREDEFINED, std::uint8_t{1});
    if (Setup* setup = setupOf(message.item()))
        setup->flushNodeEvents();
}

// ---- signals ----

namespace {

SetupItem* signalItem(const CanTransmitSignal& signal)
{
    return signal.item() && signal.item()->isAttached() ? signal.item().get() : nullptr;
}

kelm::RCPtr<SetupItem> messageOf(const CanTransmitSignal& signal)
{
    SetupItem* item = signalItem(signal);
    return item ? item->parentItem() : nullptr;
}

kelm::RCPtr<SetupItem> scalingChannelOf(const CanTransmitSignal& signal)
{
    kelm::RCPtr<SetupItem> target = canTransmitSignalTarget(signal);
    return target && isCanTransmitScalingChannel(*target) ? target : nullptr;
}

// The signal's multiplier and offset undone, into the scalar sensor of the scaling channel,
// which takes the signal's units as its input units.
void applyCanTransmitSignalScaling(const CanTransmitSignal& signal, SetupItem& channel)
{
    double m = canTransmitSignalMultiplier(signal);
    const double o = canTransmitSignalOffset(signal);
    double multiplier = 1.0;
    double offset = 0.0;
    if (!(m == 1.0 && o == 0.0)) {
        if (m == 0.0)
            m = 1.0;
        multiplier = 1.0 / m;
        offset = -o / m;
    }
    if (const kelm::RCPtr<SetupItem> sensor = channel.getReference(SensorReference)) {
        canvalues::write(*sensor, VID_MULTIPLIER, multiplier);
        canvalues::write(*sensor, VID_OFFSET, offset);
    }
    setInputUnitsOf(channel, canTransmitSignalUnits(signal));
}

// Makes the scaling channel between the signal and its current source.
kelm::RCPtr<SetupItem> canTransmitSignalChannel(const CanTransmitSignal& signal)
{
    SetupModel* setup = modelOf(signal.item());
    if (!setup)
        return nullptr;
    const kelm::RCPtr<SetupItem> sourceItem = itemOfChannel(canTransmitSignalSource(signal));
    NamePattern pattern;
    pattern.prefix = ScalingChannelPrefix;
    const kelm::String name = setup->makeUniqueName(TID_OUTPUT, pattern);
    const kelm::RCPtr<SetupItem> channel(setup->addAutoChannel(6, name).get());
    if (!channel)
        return nullptr;
    channel->insertValueT(VID_HIDDEN, std::uint8_t{1});
    setUnitsModeOf(*channel, 3);
    applyCanTransmitSignalScaling(signal, *channel);
    pointInputAt(*channel, sourceItem.get());
    pointInputAt(*signal.item(), channel.get());
    return channel;
}

bool isSpecialSignal(const CanTransmitSignal& signal)
{
    return isCanTransmitDataTypeSpecial(canTransmitSignalType(signal));
}

} // namespace

CanTransmitSignal createCanTransmitSignal(const CanTransmitMsg& message, int index)
{
    const auto at = kelm::narrow_cast<std::int16_t>(index);
    const auto scope = editStep(message.item(), kelm::translate(L"Add CAN transmit signal"));
    if (!scope)
        return {};
    const kelm::RCPtr<SetupItem>& item = message.item();
    const CanTransmitSignal previous = message.signalAt(at);
    const std::int32_t position = at < 0 ? item->childCount(TID_GROUP) : at + 1;
    CanTransmitSignal signal(item->insertChild(TID_GROUP, std::min(position, item->childCount(TID_GROUP))));
    const std::uint16_t type = previous ? canTransmitSignalType(previous) : CanTransmitDefaults::DataSpec;
    setCanTransmitSignalType(signal, type);
    int bytePosition = 0;
    if (previous) {
        const int after = int{canTransmitSignalPosition(previous)} + int{canTransmitSignalSize(previous)};
        // The fixed 8 holds for CAN FD messages too.
        bytePosition = std::min(after, 8 - int{canTransmitDataTypeSize(type)});
    }
    setCanTransmitSignalPosition(signal, static_cast<std::uint16_t>(bytePosition));
    setCanTransmitSignalMultiplier(signal, CanTransmitDefaults::Multiplier);
    setCanTransmitSignalOffset(signal, CanTransmitDefaults::Offset);
    return signal;
}

void removeCanTransmitSignal(CanTransmitSignal& signal)
{
    if (!signalItem(signal)) {
        signal.reset();
        return;
    }
    if (const kelm::RCPtr<SetupItem> channel = scalingChannelOf(signal))
        removeChannelItem(*channel);
    signal.item()->removeFromParent();
    signal.reset();
}

std::uint16_t canTransmitSignalType(const CanTransmitSignal& signal)
{
    SetupItem* item = signalItem(signal);
    return item ? transmitSignalDataSpec(*item) : CanTransmitDefaults::DataSpec;
}

std::uint16_t canTransmitSignalPosition(const CanTransmitSignal& signal)
{
    SetupItem* item = signalItem(signal);
    return item ? transmitSignalPosition(*item) : CanTransmitDefaults::Position;
}

double canTransmitSignalMultiplier(const CanTransmitSignal& signal)
{
    return readExact<double>(signalItem(signal), VID_MULTIPLIER).value_or(CanTransmitDefaults::Multiplier);
}

double canTransmitSignalOffset(const CanTransmitSignal& signal)
{
    return readExact<double>(signalItem(signal), VID_OFFSET).value_or(CanTransmitDefaults::Offset);
}

kelm::units::UnitID canTransmitSignalUnits(const CanTransmitSignal& signal)
{
    SetupItem* item = signalItem(signal);
    if (!item || !item->hasValue(VID_UNITS))
        return {};
    return kelm::units::UnitID(item->getString(VID_UNITS));
}

kelm::String canTransmitSignalUnitsText(const CanTransmitSignal& signal)
{
    const kelm::units::UnitID units = canTransmitSignalUnits(signal);
    SetupModel* setup = modelOf(signal.item());
    return setup && !units.isEmpty() ? setup->unitsText(units) : kelm::String();
}

bool hasCanTransmitSignalUnits(const CanTransmitSignal& signal)
{
    const kelm::units::UnitID units = canTransmitSignalUnits(signal);
    return !units.isEmpty() && !units.toString().StartsWith(L"unitless:");
}

std::uint16_t canTransmitSignalSize(const CanTransmitSignal& signal)
{
    return canTransmitDataTypeSize(canTransmitSignalType(signal));
}

std::uint16_t canTransmitSignalLastByte(const CanTransmitSignal& signal)
{
    SetupItem* item = signalItem(signal);
    return item ? transmitSignalLastByte(*item) : CanTransmitDefaults::Position;
}

std::uint8_t canTransmitSignalMessageDlc(const CanTransmitSignal& signal)
{
    const kelm::RCPtr<SetupItem> message = messageOf(signal);
    return message ? canTransmitMessageDlc(*message) : 0;
}

bool isCanTransmitSignalMessageFd(const CanTransmitSignal& signal)
{
    return readExact<std::uint16_t>(messageOf(signal).get(), VID_PROTOCOL_TYPE).value_or(ClassicFrame) == CanFdFrame;
}

bool isCanTransmitSignalBigEndian(const CanTransmitSignal& signal)
{
    return isCanTransmitDataTypeBigEndian(canTransmitSignalType(signal));
}

bool isCanTransmitSignalSigned(const CanTransmitSignal& signal)
{
    return isCanTransmitDataTypeSigned(canTransmitSignalType(signal));
}

bool isCanTransmitSignalFloat(const CanTransmitSignal& signal)
{
    return isCanTransmitDataTypeFloat(canTransmitSignalType(signal));
}

bool isCanTransmitSignalSpecial(const CanTransmitSignal& signal)
{
    return isSpecialSignal(signal);
}

kelm::RCPtr<SetupItem> canTransmitSignalTarget(const CanTransmitSignal& signal)
{
    SetupItem* item = signalItem(signal);
    return item ? item->getReference(InputReference) : nullptr;
}

kelm::GuardedPtr<Channel> canTransmitSignalSource(const CanTransmitSignal& signal)
{
    const kelm::RCPtr<SetupItem> target = canTransmitSignalTarget(signal);
    if (!target)
        return nullptr;
    if (isCanTransmitScalingChannel(*target))
        return listedChannel(inputSource(*target));
    return listedChannel(kelm::GuardedPtr<Channel>(channelOfItem(target).get()));
}

kelm::String canTransmitSignalSourceName(const CanTransmitSignal& signal)
{
    const kelm::GuardedPtr<Channel> source = canTransmitSignalSource(signal);
    return source ? source->displayName() : kelm::String();
}

kelm::String canTransmitSignalName(const CanTransmitSignal& signal)
{
    const std::uint16_t type = canTransmitSignalType(signal);
    if (isCanTransmitDataTypeSpecial(type))
        return canTransmitDataTypeName(type);
    const kelm::String source = canTransmitSignalSourceName(signal);
    return source.empty() ? canTransmitDataTypeName(type) : source;
}

bool canTransmitSignalNeedsChannel(const CanTransmitSignal& signal)
{
    // Written as negations so that a NaN counts as different.
    return !(canTransmitSignalMultiplier(signal) == 1.0) || !(canTransmitSignalOffset(signal) == 0.0) ||
           hasCanTransmitSignalUnits(signal);
}

bool isCanTransmitScalingChannel(SetupItem& item)
{
    std::string name;
    if (!item.getUtf8(VID_NAME, name))
        return false;
    if (name.size() > MaxNameBytes)
        name.resize(MaxNameBytes);
    return name.size() >= ScalingChannelPrefixLength && name.compare(0, ScalingChannelPrefixLength, ScalingChannelPrefix) == 0;
}

void setCanTransmitSignalType(const CanTransmitSignal& signal, std::uint16_t code)
{
    const auto scope = editStep(
        signalItem(signal) ? signal.item() : nullptr,
        kelm::translate(L"Set CAN transmit signal type to %0").arg(canTransmitDataTypeName(code)));
    if (scope)
        canvalues::write(*signal.item(), VID_DATA_SPEC, code);
}

void setCanTransmitSignalPosition(const CanTransmitSignal& signal, std::uint16_t position)
{
    const auto scope = editStep(signalItem(signal) ? signal.item() : nullptr,
                                kelm::translate(L"Set CAN transmit signal byte position to %0")
                                    .arg(kelm::String(std::to_wstring(position))));
    if (scope)
        canvalues::write(*signal.item(), VID_POS, position);
}

namespace {

// Written only when absent or different (a NaN is always different).
bool writeScaling(SetupItem& item, std::uint16_t vid, double value)
{
    const std::optional<double> stored = readExact<double>(&item, vid);
    if (stored && *stored == value)
        return false;
    item.insertValueT(vid, value);
    return true;
}

} // namespace

void setCanTransmitSignalMultiplier(const CanTransmitSignal& signal, double multiplier)
{
    const auto scope =
        editStep(signalItem(signal) ? signal.item() : nullptr,
                 kelm::translate(L"Set CAN transmit signal multiplier to %0").arg(kelm::formatNumber(multiplier, 'g', -1)));
    if (scope && writeScaling(*signal.item(), VID_MULTIPLIER, multiplier))
        updateCanTransmitSignalChannel(signal);
}

void setCanTransmitSignalOffset(const CanTransmitSignal& signal, double offset)
{
    const auto scope =
        editStep(signalItem(signal) ? signal.item() : nullptr,
                 kelm::translate(L"Set CAN transmit signal scale offset to %0").arg(kelm::formatNumber(offset, 'g', -1)));
    if (scope && writeScaling(*signal.item(), VID_OFFSET, offset))
        updateCanTransmitSignalChannel(signal);
}

void setCanTransmitSignalUnits(const CanTransmitSignal& signal, const kelm::units::UnitID& units)
{
    const kelm::String text = units.toString();
    const auto scope = editStep(signalItem(signal) ? signal.item() : nullptr,
                                kelm::translate(L"Set CAN transmit signal units to %0").arg(text));
    if (!scope)
        return;
    SetupItem& item = *signal.item();
    if (item.hasValue(VID_UNITS) && item.getString(VID_UNITS) == text)
        return;
    if (!item.hasValue(VID_UNITS) && text.empty())
        return;
    item.setString(VID_UNITS, text);
    updateCanTransmitSignalChannel(signal);
}

void setCanTransmitSignalSource(const CanTransmitSignal& signal, const kelm::GuardedPtr<Channel>& channel)
{
    const auto scope =
        editStep(signalItem(signal) ? signal.item() : nullptr, kelm::translate(L"Set CAN transmit signal source channel"));
    if (!scope)
        return;
    SetupItem& item = *signal.item();
    const kelm::RCPtr<SetupItem> target = canTransmitSignalTarget(signal);
    if (target && isCanTransmitScalingChannel(*target)) {
        if (channel)
            setItemSourceChannel(*target, channel);
        else
            removeChannelItem(*target);
        return;
    }
    if (channel) {
        if (canTransmitSignalNeedsChannel(signal)) {
            if (const kelm::RCPtr<SetupItem> own = canTransmitSignalChannel(signal))
                setItemSourceChannel(*own, channel);
        } else {
            pointInputAt(item, itemOfChannel(channel).get());
        }
        return;
    }
    pointInputAt(item, nullptr);
}

void updateCanTransmitSignalChannel(const CanTransmitSignal& signal)
{
    const kelm::RCPtr<SetupItem> target = canTransmitSignalTarget(signal);
    if (!target)
        return;
    if (isCanTransmitScalingChannel(*target)) {
        if (canTransmitSignalNeedsChannel(signal)) {
            applyCanTransmitSignalScaling(signal, *target);
            return;
        }
        const kelm::GuardedPtr<Channel> source = canTransmitSignalSource(signal);
        removeChannel(target);
        pointInputAt(*signal.item(), itemOfChannel(source).get());
        return;
    }
    if (canTransmitSignalNeedsChannel(signal))
        canTransmitSignalChannel(signal);
}

bool repairCanTransmitSignal(const CanTransmitSignal& signal)
{
    SetupItem* item = signalItem(signal);
    if (!item)
        return false;
    bool written = false;
    if (!item->hasValue(VID_DATA_SPEC)) {
        setCanTransmitSignalType(signal, CanTransmitDefaults::DataSpec);
        written = true;
    }
    if (!item->hasValue(VID_POS)) {
        setCanTransmitSignalPosition(signal, CanTransmitDefaults::Position);
        written = true;
    }
    if (!item->hasValue(VID_MULTIPLIER)) {
        setCanTransmitSignalMultiplier(signal, CanTransmitDefaults::Multiplier);
        written = true;
    }
    if (!item->hasValue(VID_OFFSET)) {
        setCanTransmitSignalOffset(signal, CanTransmitDefaults::Offset);
        written = true;
    }
    return written;
}

TransmitSignalInput transmitSignalInput(SetupItem& signal)
{
    TransmitSignalInput input;
    input.channel = canTransmitSignalSource(CanTransmitSignal(kelm::RCPtr<SetupItem>(&signal)));
    if (input.channel)
        input.displayName = input.channel->displayName();
    return input;
}
