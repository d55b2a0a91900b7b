#include "can/setup_cansetupsignal.h"

#include "can/setup_candbcdata.h"
#include "can/setup_canmultiplex.h"
#include "can/setup_canvalues.h"
#include "channels/setup_channel.h"
#include "channels/setup_channelnames.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_setup.h"
#include "model/setup_setupmodel.h"
#include "sensors/setup_canaccessors.h"
#include "sensors/setup_sensoritems.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_canbits.h"
#include "model/kelm_setupundoscope.h"
#include "text/kelm_numbertext.h"
#include "text/kelm_stringconvert.h"
#include "text/kelm_texthelpers.h"

#include <algorithm>
#include <istream>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t SourceReference = 1;
constexpr std::uint16_t SensorReference = 65;
constexpr std::uint16_t ProtocolCan = 1;
constexpr std::uint16_t ProtocolCanFd = 2;
// A new signal: standard identifier 0x400, a 16-bit big-endian unsigned value in bytes 0 and 1.
constexpr std::uint16_t DefaultCanOutput = 0x8000;
constexpr std::uint8_t DefaultLength = 16;
constexpr std::uint8_t DefaultStartBit = 8;
constexpr std::uint8_t DefaultDataType = 1;
constexpr std::uint32_t DefaultIdentifier = 0x400;

bool isMultiplexorSource(SetupItem& item)
{
    return item.hasValue(VID_CAN_DBC_MULTIPLEXOR) || item.hasValue(VID_PROTECTED_CAN_DBC_MULTIPLEXOR);
}

bool isMultiplexedSource(SetupItem& item)
{
    return item.hasValue(VID_CAN_DBC_MULTIPLEX_INDEX) || item.hasValue(VID_PROTECTED_CAN_DBC_MULTIPLEX_INDEX);
}

// The group of the port's CAN sources: the source's siblings of its type, itself included;
// null for a source outside the tree.
kelm::RCPtr<SetupGroup> portSourceGroup(SetupItem& source)
{
    const kelm::RCPtr<SetupItem> parent = source.parentItem();
    if (!parent || !source.isAttached())
        return nullptr;
    return parent->childGroup(source.typeId(), true);
}

std::vector<kelm::RCPtr<SetupItem>> portSources(SetupItem& source)
{
    std::vector<kelm::RCPtr<SetupItem>> items;
    const kelm::RCPtr<SetupGroup> group = portSourceGroup(source);
    if (!group)
        return items;
    const std::int32_t count = group->size();
    items.reserve(static_cast<std::size_t>(count));
    for (std::int32_t index = 0; index < count; ++index)
        if (kelm::RCPtr<SetupItem> item = group->itemAt(index))
            items.push_back(std::move(item));
    return items;
}

// The first of the port's CAN sources that wanted takes, read in place: the scans that stop
// at a match mostly meet none.
template <class Wanted>
kelm::RCPtr<SetupItem> firstPortSource(SetupItem& source, Wanted wanted)
{
    const kelm::RCPtr<SetupGroup> group = portSourceGroup(source);
    if (!group)
        return nullptr;
    const std::int32_t count = group->size();
    for (std::int32_t index = 0; index < count; ++index)
        if (kelm::RCPtr<SetupItem> item = group->itemAt(index); item && wanted(item))
            return item;
    return nullptr;
}

// The multiplexor's start bit and length: a CAN FD multiplexor's 16-bit values, which the
// layout record does not read; else its current values, its legacy byte mask or its protected
// values; nothing when it holds none of them.
std::optional<std::pair<std::uint16_t, std::uint16_t>> multiplexorLayout(SetupItem& multiplexor)
{
    if (multiplexor.hasValue(VID_CAN_DBC_START_BIT_16)) {
        const CanSetupSignal signal = CanSetupSignal::fromChainItem(kelm::RCPtr<SetupItem>(&multiplexor));
        return std::pair{signal.startBit(), signal.bitLength()};
    }
    CanDbcData layout;
    if (!layout.readAny(multiplexor))
        return std::nullopt;
    return std::pair{layout.startBit, layout.length};
}

void dropMultiplexorCopy(SetupItem& item)
{
    canvalues::erase(item, VID_CAN_MULTIPLEX_START_BIT);
    canvalues::erase(item, VID_CAN_MULTIPLEX_LENGTH);
}

// The copy lives in two 8-bit values: a CAN FD multiplexor above bit 255 is copied as 255, the
// nearest the stored form holds (the setup check reports such a message).
void writeMultiplexorCopy(SetupItem& target, std::uint16_t start, std::uint16_t length)
{
    constexpr std::uint16_t Widest = 0xFF;
    canvalues::write(target, VID_CAN_MULTIPLEX_START_BIT, static_cast<std::uint8_t>(std::min(start, Widest)));
    canvalues::write(target, VID_CAN_MULTIPLEX_LENGTH, static_cast<std::uint8_t>(std::min(length, Widest)));
}

void copyMultiplexorLayout(SetupItem& multiplexor, SetupItem& target)
{
    const auto layout = multiplexorLayout(multiplexor);
    if (!layout) {
        dropMultiplexorCopy(target);
        return;
    }
    writeMultiplexorCopy(target, layout->first, layout->second);
}

// The layout a signal without explicit values keeps in the legacy byte mask, in its byte order.
std::optional<CanDbcData> legacyLayout(SetupItem* source)
{
    if (!source)
        return std::nullopt;
    CanDbcData layout;
    layout.littleEndian = canvalues::readOr<std::uint8_t>(source, VID_BOOL, 0) != 0;
    if (!layout.readLegacy(*source))
        return std::nullopt;
    return layout;
}

// The whole text as one number: the number reader alone takes a number's start and leaves the
// rest of the text unread.
std::optional<double> wholeNumber(const kelm::String& text)
{
    bool ok = false;
    const double value = kelm::StringToDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    double special = 0.0;
    if (kelm::ParseSpecialDouble(text, special))
        return value;
    std::istringstream stream(text.toUtf8());
    stream.imbue(std::locale::classic());
    double read = 0.0;
    stream >> read;
    if (stream.fail() || !(stream >> std::ws).eof())
        return std::nullopt;
    return value;
}

// Where a chain item's CAN values live, as fromChainItem finds it: the end of its input 1
// chain, or the item itself when it has no input or the chain runs in a circle. Most sources
// have no input, so the walk (and its visited set) is skipped for them.
kelm::RCPtr<SetupItem> chainSource(const kelm::RCPtr<SetupItem>& item)
{
    if (!item->getReference(SourceReference))
        return item;
    kelm::RCPtr<SetupItem> root = rootSourceItem(*item);
    return root ? root : item;
}

bool isCanFdSource(SetupItem& source)
{
    return canvalues::readOr<std::uint16_t>(&source, VID_PROTOCOL_TYPE, ProtocolCan) == ProtocolCanFd;
}

Setup* ownerOf(const kelm::RCPtr<SetupItem>& item)
{
    return item && item->isAttached() ? item->setup() : nullptr;
}

kelm::String named(const wchar_t* text, const kelm::String& name)
{
    return kelm::translate(text).arg(name);
}

} // namespace

int canPortChannelKind(int portIndex)
{
    switch (portIndex) {
    case 0:
        return 2;
    case 1:
        return 3;
    default:
        throw kelm::InternalException(kelm::translate(L"Unhandled port index"));
    }
}

// ---- construction ----

CanSetupSignal::CanSetupSignal(const kelm::RCPtr<SetupItem>& channelItem)
{
    resolveFrom(channelItem);
}

CanSetupSignal CanSetupSignal::fromChainItem(const kelm::RCPtr<SetupItem>& item)
{
    CanSetupSignal signal(item);
    if (!signal.m_sourceItem)
        signal.m_sourceItem = item;
    return signal;
}

CanSetupSignal::CanSetupSignal(Channel& channel)
{
    kelm::GuardedPtr<SetupChannel> main = channel.mainChannel();
    if (!main)
        main = kelm::GuardedPtr<SetupChannel>(channel.resolved());
    m_channel = main;
    if (m_channel)
        resolveFrom(m_channel->item());
}

CanSetupSignal::CanSetupSignal(const kelm::GuardedPtr<Channel>& channel)
{
    if (channel)
        *this = CanSetupSignal(*channel);
}

void CanSetupSignal::resolveFrom(const kelm::RCPtr<SetupItem>& channelItem)
{
    m_channelItem = channelItem;
    if (!channelItem)
        return;
    // A chain that runs in a circle has no source. The channel keeps what it found last.
    m_sourceItem = m_channel && m_channel->item() == channelItem ? m_channel->rootSourceItem()
                                                                : rootSourceItem(*channelItem);
    m_sensorItem = channelItem->getReference(SensorReference);
}

SetupChannel* CanSetupSignal::channel() const
{
    return m_channel ? m_channel.get() : nullptr;
}

// ---- queries ----

kelm::String CanSetupSignal::name() const
{
    if (m_channel)
        return m_channel->displayName();
    return m_channelItem ? m_channelItem->getString(VID_NAME) : kelm::String();
}

kelm::String CanSetupSignal::comment() const
{
    return source() ? source()->getString(VID_COMMENT) : kelm::String();
}

kelm::String CanSetupSignal::description() const
{
    kelm::String text = comment();
    return text.empty() ? name() : text;
}

std::uint32_t CanSetupSignal::canId() const
{
    return source() ? canTransmitIdentifier(*source()) : 0;
}

bool CanSetupSignal::isCanFd() const
{
    return canvalues::readOr<std::uint16_t>(source(), VID_PROTOCOL_TYPE, ProtocolCan) == ProtocolCanFd;
}

bool CanSetupSignal::isBigEndian() const
{
    return !canvalues::readOr<std::uint8_t>(source(), VID_BOOL, 0);
}

std::uint8_t CanSetupSignal::dataType() const
{
    if (const auto type = canvalues::read<std::uint8_t>(source(), VID_CAN_DBC_DATA_TYPE))
        return *type;
    // The current layout without a type reads as signed; without a start bit, the legacy mask.
    CanDbcData layout;
    return source() && layout.read(*source()) ? layout.dataType : std::uint8_t{0};
}

bool CanSetupSignal::isFloatType() const
{
    const std::uint8_t type = dataType();
    return source() && (type == 2 || type == 3);
}

std::uint16_t CanSetupSignal::startBit() const
{
    if (const auto wide = canvalues::read<std::uint16_t>(source(), VID_CAN_DBC_START_BIT_16))
        return *wide;
    if (const auto start = canvalues::read<std::uint8_t>(source(), VID_CAN_DBC_START_BIT))
        return *start;
    const std::optional<CanDbcData> legacy = legacyLayout(source());
    return legacy ? legacy->startBit : std::uint16_t{0};
}

std::uint16_t CanSetupSignal::bitLength() const
{
    if (const auto wide = canvalues::read<std::uint16_t>(source(), VID_CAN_DBC_LENGTH_16))
        return *wide;
    if (const auto length = canvalues::read<std::uint8_t>(source(), VID_CAN_DBC_LENGTH))
        return *length;
    // A start bit without a length is an explicit layout of length 0, not a legacy one.
    if (source() && source()->hasValue(VID_CAN_DBC_START_BIT))
        return 0;
    const std::optional<CanDbcData> legacy = legacyLayout(source());
    return legacy ? legacy->length : std::uint16_t{0};
}

std::int32_t CanSetupSignal::dbcStartBit() const
{
    return kelm::msbStartBit(startBit(), bitLength(), isBigEndian() ? kelm::MotorolaByteOrder : 0);
}

double CanSetupSignal::multiplier() const
{
    return canvalues::readOr<double>(sensor(), VID_MULTIPLIER, 1.0);
}

double CanSetupSignal::offset() const
{
    return canvalues::readOr<double>(sensor(), VID_OFFSET, 0.0);
}

bool CanSetupSignal::signedScaling() const
{
    return canvalues::readOr<std::uint8_t>(sensor(), VID_SIGNED, 0) != 0;
}

bool CanSetupSignal::reciprocalScaling() const
{
    return canvalues::readOr<std::uint8_t>(sensor(), VID_RECIPROCAL, 0) != 0;
}

kelm::units::UnitID CanSetupSignal::units() const
{
    if (m_channel)
        return m_channel->units();
    if (Setup* setup = ownerOf(m_channelItem))
        return setup->readUnits(m_channelItem, VID_UNITS);
    return {};
}

kelm::String CanSetupSignal::unitsText() const
{
    if (!m_channelItem)
        return {};
    Setup* setup = ownerOf(m_channelItem);
    auto* model = dynamic_cast<SetupModel*>(setup);
    return model ? model->unitsText(units()) : kelm::String();
}

std::optional<double> CanSetupSignal::initialValue() const
{
    return canvalues::read<double>(source(), VID_INITIAL_VALUE_DOUBLE);
}

kelm::String CanSetupSignal::initialValueText() const
{
    const std::optional<double> value = initialValue();
    // The shortest text that reads back to the same value: a shown value committed again
    // must not change it.
    return value ? kelm::doubleToShortestString(*value) : kelm::String(L"-");
}

std::uint8_t CanSetupSignal::multiplexMode() const
{
    if (!source())
        return 0;
    if (isMultiplexorSource(*source()))
        return 1;
    if (isMultiplexedSource(*source()))
        return 2;
    return 0;
}

std::uint32_t CanSetupSignal::multiplexValue() const
{
    if (const auto value = canvalues::read<std::uint32_t>(source(), VID_CAN_DBC_MULTIPLEX_INDEX))
        return *value;
    return canvalues::readOr<std::uint32_t>(source(), VID_PROTECTED_CAN_DBC_MULTIPLEX_INDEX, 0);
}

bool CanSetupSignal::isMultiplexed() const
{
    return multiplexMode() != 0;
}

bool CanSetupSignal::matchesMultiplexValue(std::uint32_t value) const
{
    return multiplexMode() != 2 || multiplexValue() == value;
}

kelm::String CanSetupSignal::multiplexText() const
{
    if (isProtected())
        return L"-";
    return canMultiplexText(multiplexMode(), multiplexValue());
}

kelm::String CanSetupSignal::multiplexToolTip() const
{
    if (isProtected())
        return L"-";
    return canMultiplexToolTip(multiplexMode(), multiplexValue());
}

bool CanSetupSignal::isPredefined() const
{
    if (m_channel)
        return m_channel->kindFlags().has(ChannelFilterFlag::Predefined);
    return canvalues::readOr<std::uint8_t>(m_channelItem.get(), VID_PREDEFINED, 0) != 0;
}

bool CanSetupSignal::isProtected() const
{
    SetupItem* item = source();
    return !item || item->hasValue(VID_PROTECTED_CANCODE) || item->hasValue(VID_PROTECTED_EXT_CAN_CODE) ||
           item->hasValue(VID_PROTECTED_CAN_DBC_DATA_TYPE) || item->hasValue(VID_PROTECTED_CAN_DBC_LENGTH);
}

bool CanSetupSignal::isDataSetSignal() const
{
    return m_sourceItem && m_sourceItem->typeId() == TID_VIVUR_CAN_SOURCE;
}

InputModifierChain CanSetupSignal::inputModifiers() const
{
    if (!m_channelItem || !channelOfItem(m_channelItem))
        return InputModifierChain(nullptr, SourceReference);
    return InputModifierChain(m_channelItem, SourceReference);
}

kelm::String CanSetupSignal::filterText() const
{
    return inputModifiers().summaryText();
}

bool CanSetupSignal::belongsTo(Channel& channel) const
{
    return m_channelItem && channel.channelForItem(m_channelItem);
}

std::uint16_t CanSetupSignal::obdiiPid() const
{
    if (const auto extended = canvalues::read<std::uint16_t>(source(), VID_EXTENDED_OBDII_PID))
        return *extended;
    return canvalues::readOr<std::uint8_t>(source(), VID_OBDII_PID, 0);
}

std::uint8_t CanSetupSignal::obdiiMode() const
{
    return canvalues::readOr<std::uint8_t>(source(), VID_OBDII_MODE, 1);
}

std::uint8_t CanSetupSignal::extendedObdiiSize() const
{
    return canvalues::readOr<std::uint8_t>(source(), VID_EXTENDED_OBDII_SIZE, 0);
}

std::uint8_t CanSetupSignal::obdiiRequestRate() const
{
    return canvalues::readOr<std::uint8_t>(source(), VID_REL_RATE, 2);
}

// ---- setters ----

// The setter's undo step, named after the signal. The name is made only for a history that
// keeps it: the setup file's import writes into a setup that records nothing, and there the
// name's translation and the signal's display name were the larger part of a setter.
kelm::SetupUndoScope CanSetupSignal::step(Setup& setup, const wchar_t* text) const
{
    return kelm::SetupUndoScope(setup, setup.undoHandler() ? named(text, name()) : kelm::String());
}

void CanSetupSignal::setCanId(std::uint32_t identifier)
{
    Setup* setup = ownerOf(m_sourceItem);
    if (!setup)
        return;
    const kelm::SetupUndoScope scope = step(*setup, L"Set CAN ID on %0");
    setCanTransmitIdentifier(*source(), identifier);
    const std::uint8_t mode = multiplexMode();
    if (mode == 2)
        updateMultiplexorLayout();
    else if (mode == 1)
        updateMultiplexedSignals();
}

void CanSetupSignal::setCanFdMode(bool canFd)
{
    Setup* setup = ownerOf(m_sourceItem);
    if (!setup || canFd == isCanFd())
        return;
    const std::uint16_t start = startBit();
    const std::uint16_t length = bitLength();
    const kelm::SetupUndoScope scope = step(*setup, canFd ? L"Set CAN-FD mode on %0" : L"Set CAN mode on %0");
    SetupItem& item = *source();
    canvalues::write(item, VID_PROTOCOL_TYPE, canFd ? ProtocolCanFd : ProtocolCan);
    if (!item.hasValue(VID_CAN_DBC_DATA_TYPE))
        canvalues::write(item, VID_CAN_DBC_DATA_TYPE, DefaultDataType);
    if (canFd) {
        canvalues::write(item, VID_CAN_DBC_START_BIT_16, start);
        canvalues::write(item, VID_CAN_DBC_LENGTH_16, length);
        canvalues::erase(item, VID_CAN_DBC_START_BIT);
        canvalues::erase(item, VID_CAN_DBC_LENGTH);
    } else {
        canvalues::write(item, VID_CAN_DBC_START_BIT, static_cast<std::uint8_t>(std::min<std::uint16_t>(start, MaxCanStartBit)));
        canvalues::write(item, VID_CAN_DBC_LENGTH, static_cast<std::uint8_t>(std::min<std::uint16_t>(length, MaxBitLength)));
        canvalues::erase(item, VID_CAN_DBC_START_BIT_16);
        canvalues::erase(item, VID_CAN_DBC_LENGTH_16);
    }
}

void CanSetupSignal::setByteOrder(bool bigEndian)
{
    Setup* setup = ownerOf(m_sourceItem);
    if (!setup)
        return;
    const kelm::SetupUndoScope scope = step(*setup, L"Set Byte Order on %0");
    canvalues::write(*source(), VID_BOOL, std::uint8_t{bigEndian ? std::uint8_t{0} : std::uint8_t{1}});
}

void CanSetupSignal::setDataType(std::uint8_t type)
{
    Setup* setup = ownerOf(m_sourceItem);
    if (!setup)
        return;
    const kelm::SetupUndoScope scope = step(*setup, L"Set DBC Data Type on %0");
    if (!source()->hasValue(VID_CAN_DBC_DATA_TYPE))
        storeLayout();
    canvalues::write(*source(), VID_CAN_DBC_DATA_TYPE, type);
    switch (type) {
    case 3:
        setBitLength(64);
        break;
    case 2:
        setBitLength(32);
        break;
    case 1:
        setSignedScaling(false);
        break;
    case 0:
        setSignedScaling(true);
        break;
    default:
        break;
    }
}

void CanSetupSignal::setBitLength(std::uint16_t length)
{
    Setup* setup = ownerOf(m_sourceItem);
    if (!setup)
        return;
    const std::uint8_t type = dataType();
    const std::uint16_t effective = type == 3 ? 64 : type == 2 ? 32 : std::min(length, MaxBitLength);
    const kelm::SetupUndoScope scope = step(*setup, L"Set Bit Length on %0");
    if (isCanFd()) {
        canvalues::write(*source(), VID_CAN_DBC_LENGTH_16, effective);
    } else {
        if (!source()->hasValue(VID_CAN_DBC_LENGTH))
            storeLayout();
        canvalues::write(*source(), VID_CAN_DBC_LENGTH, static_cast<std::uint8_t>(effective));
    }
    if (isMultiplexorItem())
        updateMultiplexedSignals();
}

void CanSetupSignal::setStartBit(std::uint16_t bit)
{
    Setup* setup = ownerOf(m_sourceItem);
    if (!setup)
        return;
    const kelm::SetupUndoScope scope = step(*setup, L"Set Bit Offset on %0");
    if (!source()->hasValue(VID_CAN_DBC_START_BIT) && !source()->hasValue(VID_CAN_DBC_START_BIT_16))
        storeLayout();
    if (isCanFd())
        canvalues::write(*source(), VID_CAN_DBC_START_BIT_16, std::min(bit, MaxCanFdStartBit));
    else
        canvalues::write(*source(), VID_CAN_DBC_START_BIT, static_cast<std::uint8_t>(std::min(bit, MaxCanStartBit)));
    if (isMultiplexorItem())
        updateMultiplexedSignals();
}

void CanSetupSignal::storeLayout()
{
    if (!source())
        return;
    const std::uint16_t start = startBit();
    const std::uint16_t length = bitLength();
    const std::uint8_t type = dataType();
    canvalues::write(*source(), VID_CAN_DBC_START_BIT, static_cast<std::uint8_t>(start & 0xFF));
    canvalues::write(*source(), VID_CAN_DBC_LENGTH, static_cast<std::uint8_t>(length & 0xFF));
    canvalues::write(*source(), VID_CAN_DBC_DATA_TYPE, type);
}

void CanSetupSignal::setMultiplexMode(std::uint8_t mode, std::uint32_t value)
{
    Setup* setup = ownerOf(m_sourceItem);
    if (!setup)
        return;
    if (mode > 2)
        throw kelm::InternalException(kelm::translate(L"Unexpected multiplex mode value"));
    const kelm::SetupUndoScope scope = step(*setup, L"Set multiplex mode on %0");
    SetupItem& item = *source();
    switch (mode) {
    case 0:
        canvalues::erase(item, VID_CAN_DBC_MULTIPLEXOR);
        canvalues::erase(item, VID_CAN_DBC_MULTIPLEX_INDEX);
        dropMultiplexorCopy(item);
        break;
    case 1:
        canvalues::erase(item, VID_CAN_DBC_MULTIPLEX_INDEX);
        canvalues::write(item, VID_CAN_DBC_MULTIPLEXOR, std::uint8_t{1});
        break;
    default:
        canvalues::erase(item, VID_CAN_DBC_MULTIPLEXOR);
        canvalues::write(item, VID_CAN_DBC_MULTIPLEX_INDEX, value);
        break;
    }
    updateMultiplexedSignals();
}

SetupItem* CanSetupSignal::ownSensor()
{
    if (!m_sensorItem || !m_channelItem)
        return nullptr;
    if (kelm::RCPtr<SetupItem> own = unshareSensor(*m_channelItem))
        m_sensorItem = std::move(own);
    return m_sensorItem.get();
}

void CanSetupSignal::setMultiplier(double value)
{
    // An unchanged value leaves the sensor shared and records nothing.
    Setup* setup = ownerOf(m_sensorItem);
    if (!setup || multiplier() == value)
        return;
    const kelm::SetupUndoScope scope = step(*setup, L"Set Multipler on %0");
    if (SetupItem* own = ownSensor())
        canvalues::write(*own, VID_MULTIPLIER, value);
}

void CanSetupSignal::setOffset(double value)
{
    // An unchanged value leaves the sensor shared and records nothing.
    Setup* setup = ownerOf(m_sensorItem);
    if (!setup || offset() == value)
        return;
    const kelm::SetupUndoScope scope = step(*setup, L"Set Offset on %0");
    if (SetupItem* own = ownSensor())
        canvalues::write(*own, VID_OFFSET, value);
}

void CanSetupSignal::setSignedScaling(bool on)
{
    // An unchanged value leaves the sensor shared and records nothing.
    Setup* setup = ownerOf(m_sensorItem);
    if (!setup || signedScaling() == on)
        return;
    const kelm::SetupUndoScope scope = step(*setup, L"Set Signed Scaling on %0");
    if (SetupItem* own = ownSensor())
        canvalues::write(*own, VID_SIGNED, std::uint8_t{on ? std::uint8_t{1} : std::uint8_t{0}});
}

void CanSetupSignal::setReciprocalScaling(bool on)
{
    // An unchanged value leaves the sensor shared and records nothing.
    Setup* setup = ownerOf(m_sensorItem);
    if (!setup || reciprocalScaling() == on)
        return;
    const kelm::SetupUndoScope scope = step(*setup, L"Set Reciprocal Scaling on %0");
    if (SetupItem* own = ownSensor())
        canvalues::write(*own, VID_RECIPROCAL, std::uint8_t{on ? std::uint8_t{1} : std::uint8_t{0}});
}

void CanSetupSignal::setUnits(const kelm::units::UnitID& units)
{
    Setup* setup = ownerOf(m_sourceItem);
    if (!setup)
        return;
    const kelm::SetupUndoScope scope = step(*setup, L"Set Units on %0");
    // Units live on the channel object; a signal without one keeps its units.
    if (!m_channel && m_channelItem)
        m_channel = channelOfItem(m_channelItem);
    if (!m_channel && m_unread && m_channelItem) {
        // What SetupChannel::setUnits writes for the new channel, whose item is its own and
        // attached, and whose sensor is the one it was made with.
        const kelm::String text = units.toString();
        m_channelItem->setString(VID_UNITS, text);
        if (m_sensorItem && !isCalculatedItem(*m_sensorItem))
            if (SetupItem* own = ownSensor())
                own->setString(VID_UNITS, text);
        return;
    }
    if (!m_channel)
        return;
    m_channel->setUnits(units);
    if (kelm::RCPtr<SetupItem> sensorItem = m_channel->sensorItem())
        m_sensorItem = std::move(sensorItem);
}

void CanSetupSignal::setInitialValue(double value)
{
    Setup* setup = ownerOf(m_sourceItem);
    if (!setup)
        return;
    const kelm::SetupUndoScope scope = step(*setup, L"Set Initial Value on %0");
    canvalues::write(*source(), VID_INITIAL_VALUE_DOUBLE, value);
}

void CanSetupSignal::clearInitialValue()
{
    Setup* setup = ownerOf(m_sourceItem);
    if (!setup)
        return;
    const kelm::SetupUndoScope scope = step(*setup, L"Clear Initial Value on %0");
    canvalues::erase(*source(), VID_INITIAL_VALUE_DOUBLE);
}

bool CanSetupSignal::setInitialValueText(const kelm::String& text)
{
    if (text.empty() || text == L"-") {
        clearInitialValue();
        return true;
    }
    const std::optional<double> value = wholeNumber(text);
    if (!value)
        return false;
    setInitialValue(*value);
    return true;
}

void CanSetupSignal::setMessageCanFdMode(bool canFd)
{
    Setup* setup = ownerOf(m_sourceItem);
    if (!setup || !m_sourceItem->parentItem())
        return;
    const std::uint32_t identifier = canId();
    const kelm::String title =
        setup->undoHandler()
            ? kelm::translate(canFd ? L"Set CAN-FD mode on Message %0" : L"Set CAN mode on Message %0").arg(kelm::canIdToText(identifier))
            : kelm::String();
    const kelm::SetupUndoScope scope(*setup, title);
    for (const kelm::RCPtr<SetupItem>& item : portSources(*source())) {
        CanSetupSignal sibling = fromChainItem(item);
        if (sibling.canId() == identifier)
            sibling.setCanFdMode(canFd);
    }
}

void CanSetupSignal::markPredefined()
{
    if (source())
        canvalues::write(*source(), VID_PREDEFINED, std::uint8_t{1});
    // A live channel reads its predefined kind from its item.
    const kelm::RCPtr<SetupItem> item = m_channel ? m_channel->item() : m_channelItem;
    if (item)
        canvalues::write(*item, VID_PREDEFINED, std::uint8_t{1});
}

void CanSetupSignal::erase()
{
    kelm::GuardedPtr<UnifiedChannel> unified;
    if (m_channel) {
        unified = m_channel->unifiedChannel();
    } else if (m_channelItem) {
        Setup* setup = ownerOf(m_channelItem);
        const kelm::GuardedPtr<SetupChannel> channel = setup ? setup->channelOf(m_channelItem) : nullptr;
        if (!channel) {
            removeChannelItem(*m_channelItem);
            m_channelItem = nullptr;
            m_sourceItem = nullptr;
            m_sensorItem = nullptr;
            return;
        }
        unified = channel->unifiedChannel();
    } else {
        return;
    }
    if (!unified)
        throw kelm::Exception(kelm::translate(L"CanSetupSignal::erase without unified channel"));
    unified->remove();
    m_channel = nullptr;
    m_sourceItem = nullptr;
    m_sensorItem = nullptr;
}

void CanSetupSignal::setComment(const kelm::String& text)
{
    if (source())
        source()->setStringIfChanged(VID_COMMENT, text);
}

void CanSetupSignal::setName(const kelm::String& requested)
{
    // The source's name is made from the stored one, so the suffix survives a NUL.
    const kelm::String newName = storedTextForm(requested);
    if (m_channel) {
        if (const kelm::GuardedPtr<UnifiedChannel> unified = m_channel->unifiedChannel()) {
            unified->setName(newName);
            return;
        }
    }
    if (!m_channelItem)
        return;
    m_channelItem->setStringIfChanged(VID_NAME, newName);
    if (source() && source() != m_channelItem.get())
        source()->setStringIfChanged(VID_NAME, newName + L" - CAN");
}

void CanSetupSignal::setObdiiRequestRate(std::uint8_t rate)
{
    if (source())
        canvalues::write(*source(), VID_REL_RATE, rate);
}

// ---- multiplex upkeep ----

CanSetupSignal CanSetupSignal::findMultiplexor() const
{
    if (!source())
        return {};
    const std::uint32_t identifier = canId();
    const kelm::RCPtr<SetupItem> found = firstPortSource(*source(), [identifier](const kelm::RCPtr<SetupItem>& item) {
        return isMultiplexorSource(*item) && hasTransmitIdentifier(*item, identifier);
    });
    return found ? fromChainItem(found) : CanSetupSignal();
}

std::unordered_map<std::uint32_t, kelm::RCPtr<SetupItem>> CanSetupSignal::portMultiplexors() const
{
    std::unordered_map<std::uint32_t, kelm::RCPtr<SetupItem>> first;
    if (!source())
        return first;
    for (const kelm::RCPtr<SetupItem>& item : portSources(*source()))
        if (isMultiplexorSource(*item))
            first.try_emplace(canTransmitIdentifier(*item), item);
    return first;
}

void CanSetupSignal::updateMultiplexorLayout()
{
    if (!source() || isUpkeepDeferred())
        return;
    const std::uint8_t mode = multiplexMode();
    if (mode == 1)
        return;
    if (mode == 0) {
        dropMultiplexorCopy(*source());
        return;
    }
    const CanSetupSignal found = findMultiplexor();
    if (found.source())
        copyMultiplexorLayout(*found.source(), *source());
    else
        dropMultiplexorCopy(*source());
}

bool CanSetupSignal::isMultiplexorLayoutMissing() const
{
    if (!source() || !isMultiplexedSource(*source()))
        return false;
    if (!findMultiplexor().source())
        return false;
    return !source()->hasValue(VID_CAN_MULTIPLEX_START_BIT) || !source()->hasValue(VID_CAN_MULTIPLEX_LENGTH);
}

void CanSetupSignal::fixMultiplex()
{
    if (!source())
        return;
    const bool multiplexed = isMultiplexedSource(*source());
    const CanSetupSignal found = multiplexed || isMultiplexorItem() ? findMultiplexor() : CanSetupSignal();
    if (!found.source()) {
        dropMultiplexorCopy(*source());
        return;
    }
    if (multiplexorLayout(*found.source())) {
        copyMultiplexorLayout(*found.source(), *source());
        return;
    }
    writeMultiplexorCopy(*source(), found.startBit(), found.bitLength());
}

void CanSetupSignal::updateMultiplexedSignals()
{
    if (!source() || isUpkeepDeferred())
        return;
    std::map<std::uint32_t, SetupItem*> multiplexors;
    std::vector<kelm::RCPtr<SetupItem>> multiplexed;
    const std::vector<kelm::RCPtr<SetupItem>> items = portSources(*source());
    for (const kelm::RCPtr<SetupItem>& item : items) {
        if (isMultiplexorSource(*item))
            multiplexors[canTransmitIdentifier(*item)] = item.get();
        else if (isMultiplexedSource(*item))
            multiplexed.push_back(item);
    }
    for (const kelm::RCPtr<SetupItem>& item : multiplexed) {
        const auto found = multiplexors.find(canTransmitIdentifier(*item));
        if (found != multiplexors.end())
            copyMultiplexorLayout(*found->second, *item);
        else
            dropMultiplexorCopy(*item);
    }
}

// ---- creation ----

namespace {

struct CreatedItems
{
    kelm::RCPtr<SetupItem> source;
    kelm::RCPtr<SetupItem> channel;
};

CreatedItems createItems(SetupModel& setup, int portIndex, const kelm::String& sourceName,
                         const kelm::String& channelName)
{
    CreatedItems created;
    created.source = setup.addChannel(canPortChannelKind(portIndex), sourceName);
    if (SetupItem* source = created.source.get()) {
        canvalues::write(*source, VID_CAN_OUTPUT, DefaultCanOutput);
        canvalues::write(*source, VID_CAN_DBC_LENGTH, DefaultLength);
        canvalues::write(*source, VID_CAN_DBC_START_BIT, DefaultStartBit);
        canvalues::write(*source, VID_BOOL, std::uint8_t{0});
        canvalues::write(*source, VID_CAN_DBC_DATA_TYPE, DefaultDataType);
    }
    created.channel = setup.addChannel(6, channelName);
    if (created.channel) {
        if (created.source)
            created.channel->setReference(SourceReference, VID_NAME, *created.source);
        else
            created.channel->removeReference(SourceReference);
    }
    return created;
}

} // namespace

CanSetupSignal CanSetupSignal::create(SetupModel& setup, int portIndex, const kelm::String& name)
{
    canPortChannelKind(portIndex);
    const kelm::SetupUndoScope scope(setup, kelm::translate(L"Create CAN signal"));
    return CanSetupSignal(createItems(setup, portIndex, name, name).channel);
}

namespace {

NamePattern portNamePattern(int portIndex)
{
    NamePattern pattern;
    pattern.prefix = "CAN" + std::to_string(portIndex + 1) + ".";
    return pattern;
}

bool isOfDefaultMessage(const kelm::RCPtr<SetupItem>& item)
{
    return hasTransmitIdentifier(*chainSource(item), DefaultIdentifier);
}

} // namespace

CanSetupSignal CanSetupSignal::createNamed(SetupModel& setup, const CanSetupSignal& templateSignal, int portIndex)
{
    return createCopy(setup, templateSignal, portIndex, portNamePattern(portIndex), nullptr);
}

CanSetupSignal CanSetupSignal::createNamed(SetupModel& setup, const CanSetupSignal& templateSignal, int portIndex,
                                           CreationRun& run)
{
    return createCopy(setup, templateSignal, portIndex, portNamePattern(portIndex), &run);
}

CanSetupSignal CanSetupSignal::createCopy(SetupModel& setup, const CanSetupSignal& templateSignal, int portIndex,
                                          const NamePattern& pattern)
{
    return createCopy(setup, templateSignal, portIndex, pattern, nullptr);
}

// What firstPortSource finds for a new signal's message, the sources the run passed before
// left unread. A match after this signal's source is not kept: what follows it is as new as
// it is.
kelm::RCPtr<SetupItem> CanSetupSignal::defaultMessageSibling(CreationRun& run) const
{
    const kelm::RCPtr<SetupItem>& own = m_sourceItem;
    const kelm::RCPtr<SetupGroup> group = portSourceGroup(*own);
    if (!group)
        return nullptr;
    const std::int32_t count = group->size();
    const bool sameFront = run.m_group == group && run.m_passed <= count &&
                           (run.m_passed == 0 || group->itemAt(run.m_passed - 1) == run.m_lastPassed);
    if (sameFront && run.m_match) {
        if (run.m_match != own && run.m_match->isAttached() && isOfDefaultMessage(run.m_match))
            return run.m_match;
    }
    if (!sameFront || run.m_match) {
        run.m_group = group;
        run.m_passed = 0;
        run.m_lastPassed = nullptr;
        run.m_match = nullptr;
    }
    bool afterOwn = false;
    for (std::int32_t index = run.m_passed; index < count; ++index) {
        kelm::RCPtr<SetupItem> item = group->itemAt(index);
        if (item == own) {
            afterOwn = true;
            continue;
        }
        if (item && isOfDefaultMessage(item)) {
            if (!afterOwn)
                run.m_match = item;
            return item;
        }
        if (!afterOwn) {
            run.m_passed = index + 1;
            run.m_lastPassed = std::move(item);
        }
    }
    return nullptr;
}

// A record names its target by type and name: the rename takes along every record that names
// the port's names of the new channel and its sensor (the source has the channel's). Asked of
// the whole setup once per pair of names; the run's caller makes no record that names either.
bool CanSetupSignal::CreationRun::leavesPortNamesUnreferenced(const Setup& setup, const kelm::String& channelName,
                                                              const kelm::String& sensorName)
{
    if (m_unreferencedChannelName != channelName || m_unreferencedSensorName != sensorName) {
        // The records of items outside the tree too: one of them only spares a rename less.
        // Each group holds a few records and is asked this once: its names are read in place,
        // as its name index would have read them, rather than making that index for one
        // question (and keeping it up to date from then on).
        const std::wstring channel = storedTextForm(std::wstring_view(channelName.ToStdWstring()));
        const std::wstring sensor = storedTextForm(std::wstring_view(sensorName.ToStdWstring()));
        for (SetupGroupImpl* const records : setup.groupRegistry()->groupsOf(TID_REFERENCE)) {
            const std::int32_t count = records->size();
            for (std::int32_t index = 0; index < count; ++index) {
                const kelm::RCPtr<SetupItemImpl> record = records->implAt(index);
                if (!record || !record->isAttached())
                    continue;
                const kelm::String name = record->getString(VID_NAME);
                const std::wstring& units = name.ToStdWstring();
                if (units == channel || units == sensor)
                    return false;
            }
        }
        m_unreferencedChannelName = channelName;
        m_unreferencedSensorName = sensorName;
    }
    return true;
}

CanSetupSignal CanSetupSignal::createRenamed(SetupModel& setup, int portIndex, const kelm::String& name,
                                             CreationRun& run)
{
    bool named = false;
    CanSetupSignal signal = createCopy(setup, CanSetupSignal(), portIndex, portNamePattern(portIndex), &run, &name, &named);
    if (!named)
        signal.setName(name);
    setup.flushNodeEvents();
    return signal;
}

CanSetupSignal CanSetupSignal::createRenamedUnread(SetupModel& setup, int portIndex, const kelm::String& name,
                                                   CreationRun& run)
{
    bool named = false;
    bool unread = !setup.undoHandler();
    CanSetupSignal signal =
        createCopy(setup, CanSetupSignal(), portIndex, portNamePattern(portIndex), &run, &name, &named, &unread);
    if (unread)
        return signal;
    if (!named)
        signal.setName(name);
    setup.flushNodeEvents();
    return signal;
}

namespace {

// Whether the rename to target of a signal created this moment, before the channel model has
// read it, can be written as SetupChannel::renameUnlisted writes it. The rename's checks are
// asked of the model now, which answers as after the creation's flush only when nothing was
// pending before it: a pending event may bring a channel of that name. A name that would lose
// a part suffix takes the rename itself. The target is a rename target, already in the form the
// store keeps (a part of a stored form keeps that form).
bool renamesAsUnlisted(const SetupModel& setup, bool modelCurrent, const kelm::String& target)
{
    const UnifiedChannelModel* model = setup.unifiedChannelModel();
    if (!model || !modelCurrent)
        return false;
    const ChannelFilterFlags everySuffix = ChannelFilterFlags(ChannelFilterFlag::Raw) | ChannelFilterFlag::CanSource;
    return channelBaseName(target, everySuffix) == target && model->renameRefusal(target).empty();
}

// The sensor type of the channel a signal's creation adds (channel kind 6).
constexpr std::uint16_t SignalSensorType = TID_SCALAR;

// Whether the new items, created under the rename's names, end as SetupChannel::renameUnlisted
// leaves items created under the port's name, which spares the rename of all three. The target
// is a rename target, in the form the store keeps, so it is stored alike whether written as
// UTF-8 at the creation or as UTF-16 by the rename. A reference record naming one of the port's
// names would follow the rename (the run sees to those). The creation refuses an output name in
// use, where the rename does not. The sensor: the rename names it uniqueName(target), asked with
// the sensor present under its first name; the creation names it uniqueSensorName(target),
// asked without it. Both give the target itself when no sensor name of the target's family
// exists and the first name is none of them (every member of the family begins with the target).
bool createsAsRenamed(const SetupModel& setup, const kelm::String& target, const kelm::String& firstSensorName)
{
    if (setup.hasNamedItem(TID_OUTPUT, target))
        return false;
    if (setup.uniqueName(SignalSensorType, target) != target)
        return false;
    return !firstSensorName.ToStdWstring().starts_with(target.ToStdWstring());
}

} // namespace

CanSetupSignal CanSetupSignal::createCopy(SetupModel& setup, const CanSetupSignal& templateSignal, int portIndex,
                                          const NamePattern& pattern, CreationRun* run, const kelm::String* finalName,
                                          bool* named, bool* unread)
{
    canPortChannelKind(portIndex);
    // The step's name is made only for a history that keeps it: the setup file's import
    // creates its signals in a setup that records nothing.
    kelm::SetupUndoScope scope(setup, setup.undoHandler() ? kelm::translate(L"Create CAN signal") : kelm::String());
    // Asked before the creation posts its own events.
    const bool modelCurrent = setup.pendingEvents().empty();
    const kelm::String channelName = setup.makeUniqueName(TID_OUTPUT, pattern);
    kelm::String sourceName = channelName;
    if (setup.hasNamedItem(TID_SOURCE, channelName)) {
        NamePattern sourcePattern;
        sourcePattern.prefix = channelName.toUtf8() + " (";
        sourcePattern.suffix = ")";
        sourceName = setup.makeUniqueName(TID_SOURCE, sourcePattern);
    }
    kelm::String target;
    bool namedAtCreation = false;
    if (finalName && named) {
        // renameTarget judges the stored form of the name itself.
        target = UnifiedChannelModel::renameTarget(*finalName);
        // The model answers the rename's checks alike before the creation and after it: the
        // creation's events are pending until its flush.
        if (target != channelName && sourceName == channelName && renamesAsUnlisted(setup, modelCurrent, target)) {
            if (const kelm::RCPtr<SetupItemImpl> channels = setup.setupItem()) {
                const kelm::String firstSensorName = uniqueSensorName(*channels, channelName, SignalSensorType);
                namedAtCreation = createsAsRenamed(setup, target, firstSensorName) && run &&
                                  run->leavesPortNamesUnreferenced(setup, channelName, firstSensorName);
            }
        }
    }
    const CreatedItems created = namedAtCreation
                                     ? createItems(setup, portIndex, target + ChannelNameSuffix::Source, target)
                                     : createItems(setup, portIndex, sourceName, channelName);
    if (finalName && named) {
        if (target == channelName) {
            // The rename would keep the name.
            *named = true;
        } else if (namedAtCreation) {
            *named = created.channel && created.source;
        } else if (created.channel && created.source && sourceName == channelName &&
                   renamesAsUnlisted(setup, modelCurrent, target)) {
            SetupChannel::renameUnlisted(*created.channel, created.source.get(), target);
            *named = true;
        }
    }
    // Items made under their final names need nothing of the channel model until the caller's
    // flush; the protocol of the message is read from the items alone.
    if (unread)
        *unread = *unread && namedAtCreation && created.channel && created.source;
    if (unread && *unread) {
        // The new channel's input 1 names the new source, which has no input: the end of the
        // chain a handle resolves.
        CanSetupSignal signal;
        signal.m_channelItem = created.channel;
        signal.m_sourceItem = created.source;
        signal.m_sensorItem = created.channel->getReference(SensorReference);
        signal.m_unread = true;
        signal.takeMessageProtocol(run);
        return signal;
    }
    setup.flushNodeEvents();
    const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(created.channel);
    if (!channel) {
        scope.cancel();
        throw kelm::InternalException(kelm::translate(L"Unexpected failure to create channel"));
    }
    const kelm::GuardedPtr<UnifiedChannel> unified = channel->unifiedChannel();
    if (!unified) {
        scope.cancel();
        throw kelm::InternalException(kelm::translate(L"Unexpected failure to create channel (2)"));
    }
    CanSetupSignal signal(*unified);
    if (templateSignal.m_channelItem) {
        signal.setCanId(templateSignal.canId());
        signal.setCanFdMode(templateSignal.isCanFd());
        signal.setByteOrder(templateSignal.isBigEndian());
        signal.setBitLength(templateSignal.bitLength());
        signal.setStartBit(templateSignal.startBit());
        signal.setDataType(templateSignal.dataType());
    } else {
        signal.takeMessageProtocol(run);
    }
    return signal;
}

// A new signal takes the protocol of its message, when the port already has one.
void CanSetupSignal::takeMessageProtocol(CreationRun* run)
{
    if (!source())
        return;
    const kelm::RCPtr<SetupItem> own = m_sourceItem;
    const kelm::RCPtr<SetupItem> sibling =
        run ? defaultMessageSibling(*run) : firstPortSource(*own, [&own](const kelm::RCPtr<SetupItem>& item) {
            return item != own && isOfDefaultMessage(item);
        });
    if (sibling)
        setCanFdMode(isCanFdSource(*chainSource(sibling)));
}

std::uint8_t canMessageSize(const std::vector<CanSetupSignal>& signals)
{
    return !signals.empty() && signals.front().isCanFd() ? 64 : 8;
}

std::uint32_t canMessageId(const std::vector<CanSetupSignal>& signals)
{
    return signals.empty() ? 0 : signals.front().canId();
}
