/*
 * Writes the signals of a CAN database into the setup as receive definitions, with the channels
 * that show them, and undoes everything if the run fails or is cancelled. run() first picks the
 * storage ids and indexes the existing items by name, because importSignal() relies on both. For
 * each signal createSource() settles a name clash and writes the definition, then createChannel()
 * adds a plain, scaled or enumerated channel on top. sourcesByName and channelsByName are shared
 * by all these steps and are updated with each insertion, so that later signals also clash with
 * what this run has made.
 */
#include "import/can_importcan.h"

#include "import/can_duplicatequestion.h"

#include "can/setup_candbcdata.h"
#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "model/setup_setupmodel.h"
#include "sensors/setup_sensoritems.h"

#include "sdb_database.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <utility>

namespace {

constexpr std::uint16_t SourceReference = 1;
constexpr std::uint16_t SensorReference = 65;
constexpr std::uint16_t ValueChannelReference = 98;
constexpr std::uint16_t EnumeratedChannelReference = 100;
// Contains the two links that createChannel() sets between an enumerated channel and its value
// channel, so removeChannel() finds the partner from either side.
constexpr std::uint16_t CompanionReferences[] = {98, 100, 99, 101};
constexpr std::uint16_t PlainOutput = 1;
constexpr std::uint16_t EnumeratedOutput = 2;
constexpr std::uint32_t ExtendedFlag = 0x20000000;

std::shared_ptr<SetupModel> setupModelOf(const UserTaskContext& task)
{
    std::shared_ptr<SetupModel> model = std::dynamic_pointer_cast<SetupModel>(task.setup);
    if (!model)
        throw kelm::InternalException(kelm::String(L"ImportCan: the task has no setup model"));
    return model;
}

kelm::String nameOf(SetupItem& item)
{
    return item.getString(VID_NAME);
}

// Exchanges the two bytes: 0x2460 becomes 0x6024. The cast drops what the left shift pushes above
// bit 15.
std::uint16_t swapBytes(std::uint16_t value)
{
    return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

// Exchanges the bytes within each 16-bit half and leaves the halves in place: 0x11223344 becomes
// 0x22114433, not 0x44332211.
std::uint32_t swapHalves(std::uint32_t value)
{
    return (value & 0xFF00FF00u) >> 8 | (value & 0x00FF00FFu) << 8;
}

// The cast is unchecked, so the item must really be a SetupItemImpl.
SetupItemImpl& implOf(SetupItem& item)
{
    return static_cast<SetupItemImpl&>(item);
}

} // namespace

// An empty resolver is replaced by the modal question. The class has to declare setup before
// displaySupportsCanFd, since members are initialised in declaration order and the second is read
// through the first. setupModelOf() throws rather than return null, so setup is set in every
// constructed object.
ImportCan::ImportCan(int port, const UserTaskContext& task, DuplicateResolver resolver)
    : task(task), setup(setupModelOf(task)), resolver(resolver ? std::move(resolver) : DuplicateResolver(askDuplicateResolution)),
      port(port), displaySupportsCanFd(setup->displayDefinition().hasCANFD)
{
}

ImportCan::~ImportCan() = default;

kelm::RCPtr<SetupItem> ImportCan::portItem() const
{
    // The port's receive definitions live under its external equipment item; the port's bus
    // settings (its TID_CONNECTION item) are the port mode's business.
    return setup->equipmentItem(port);
}

void ImportCan::run()
{
    // Taken before the undo scope opens, so a rollback to it covers the whole import. The scope is
    // local to the try block and has already closed when a handler runs.
    const std::int32_t position = setup->undoPosition();
    try {
        const kelm::SetupUndoScope scope(*setup, kelm::translate(L"Import CAN data"));
        chooseLayoutIds();
        fillTables();
        importData();
        // The refresh works on Channel objects, not on the setup items just written, so the
        // pending node events are delivered before it.
        setup->flushNodeEvents();
        refreshMultiplexors();
    } catch (const kelm::OperationAbortedException&) {
        // A Cancel answer arrives here as the exception thrown by resolveDuplicate(). The import
        // is undone and the caller sees a normal return.
        setup->rollbackUndo(position);
    } catch (...) {
        // Nothing of a failed run stays: what it wrote would meet the next try as clashes.
        setup->rollbackUndo(position);
        throw;
    }
}

void ImportCan::chooseLayoutIds()
{
    // Both branches must set the same six ids, as createSource() writes through them without
    // asking which set is in use. Start bit and length of CAN FD signals bypass them.
    if (usesProtectedValues()) {
        vidLittleEndian = VID_PROTECTED_LITTLE_ENDIAN;
        vidStartBit = VID_PROTECTED_CAN_DBC_START_BIT;
        vidLength = VID_PROTECTED_CAN_DBC_LENGTH;
        vidMultiplexor = VID_PROTECTED_CAN_DBC_MULTIPLEXOR;
        vidMultiplexValue = VID_PROTECTED_CAN_DBC_MULTIPLEX_INDEX;
        vidDataType = VID_PROTECTED_CAN_DBC_DATA_TYPE;
    } else {
        vidLittleEndian = VID_BOOL;
        vidStartBit = VID_CAN_DBC_START_BIT;
        vidLength = VID_CAN_DBC_LENGTH;
        vidMultiplexor = VID_CAN_DBC_MULTIPLEXOR;
        vidMultiplexValue = VID_CAN_DBC_MULTIPLEX_INDEX;
        vidDataType = VID_CAN_DBC_DATA_TYPE;
    }
}

void ImportCan::fillTables()
{
    const kelm::RCPtr<SetupItemImpl> channels = setup->setupItem();
    if (!channels)
        return;
    const std::int32_t outputs = channels->childCount(TID_OUTPUT);
    // Of several outputs with one name the last overwrites the others in the map, so a lookup
    // finds only that one.
    for (std::int32_t index = 0; index < outputs; ++index)
        if (kelm::RCPtr<SetupItem> output = channels->childAt(TID_OUTPUT, index))
            channelsByName[nameOf(*output).ToStdWstring()] = std::move(output);
    // Only this port's definitions go into portSources, whereas sourcesByName below takes those of
    // all ports, so a name used on another port counts as a clash as well.
    if (const kelm::RCPtr<SetupItem> item = portItem()) {
        const std::int32_t count = item->childCount(TID_SOURCE);
        for (std::int32_t index = 0; index < count; ++index)
            if (kelm::RCPtr<SetupItem> source = item->childAt(TID_SOURCE, index))
                portSources.insert(std::move(source));
    }
    // The receive definitions of every port: the sources of every item below the root.
    const kelm::RCPtr<SetupItemImpl> root = setup->rootItem();
    for (std::size_t group = 0; root && group < root->childGroupCount(); ++group) {
        const kelm::RCPtr<SetupGroup> items = root->childGroupAt(group);
        if (!items)
            continue;
        const std::int32_t size = items->size();
        for (std::int32_t at = 0; at < size; ++at) {
            const kelm::RCPtr<SetupItem> owner = items->itemAt(at);
            if (!owner)
                continue;
            const std::int32_t count = owner->childCount(TID_SOURCE);
            for (std::int32_t index = 0; index < count; ++index)
                if (kelm::RCPtr<SetupItem> source = owner->childAt(TID_SOURCE, index))
                    sourcesByName[nameOf(*source).ToStdWstring()] = std::move(source);
        }
    }
}

// Covers the channels of every CAN port, not just the imported one. A channel deleted in the
// meantime reads as null and is passed over.
void ImportCan::refreshMultiplexors()
{
    for (const CanPortSettings& ports : canPortsOfSetup(*setup))
        for (const kelm::GuardedPtr<Channel>& channel : ports.channels())
            if (channel)
                CanSetupSignal(channel).updateMultiplexorLayout();
}

// Null and already detached items are ignored, so callers may pass something that an earlier
// removal took along. An item with a channel object is removed through that object, others
// directly.
void ImportCan::removeSetupItem(const kelm::RCPtr<SetupItem>& item)
{
    if (!item || !item->isAttached())
        return;
    if (const kelm::GuardedPtr<SetupChannel> channel = setup->channelOf(item))
        channel->remove();
    else
        item->removeFromParent();
}

void ImportCan::removeSourceWithChannels(const kelm::RCPtr<SetupItem>& source)
{
    if (!source || !source->isAttached())
        return;
    // The channels the definition feeds go first, each through its unified channel with what
    // it takes along: a channel left without its definition would show nothing.
    for (const kelm::RCPtr<SetupItem>& record : setup->collectDependents(*source)) {
        // The dependents are records inside the items that use the definition, so the parent is
        // the item to remove. Removing one channel can detach another that is still in the list,
        // which is why attachment is tested anew for each; owners other than outputs are left
        // alone.
        const kelm::RCPtr<SetupItem> owner = record ? record->parentItem() : nullptr;
        if (!owner || !owner->isAttached() || owner->typeId() != TID_OUTPUT)
            continue;
        if (const kelm::GuardedPtr<UnifiedChannel> unified = setup->unifiedChannelOfItem(owner))
            unified->remove();
        else
            removeSetupItem(owner);
    }
    // Comes last because the channels are found through the definition's dependents.
    removeSetupItem(source);
}

// Returns true when a definition may be created under name, which Keep changes in place, and false
// when the signal is to be skipped. Cancel leaves by exception.
bool ImportCan::resolveDuplicate(kelm::String& name)
{
    const auto found = sourcesByName.find(name.ToStdWstring());
    if (found == sourcesByName.end())
        return true;
    // The map can still hold a definition that was removed since it was indexed; such an entry is
    // dropped and the name counts as free.
    if (!found->second || !found->second->isAttached()) {
        sourcesByName.erase(found);
        return true;
    }
    const kelm::RCPtr<SetupItem> existing = found->second;
    // For a signal named Speed the new name starts with "Speed (" and ends with ")";
    // makeUniqueName() supplies what stands between.
    NamePattern pattern;
    pattern.prefix = name.toUtf8() + " (";
    pattern.suffix = ")";
    // Needed even when no question is asked, since a remembered Keep takes its name from here.
    const kelm::String newName = setup->makeUniqueName(TID_SOURCE, pattern);
    // 0 means that no answer has been remembered, so the user is asked; any other value is applied
    // without a prompt.
    int choice = rememberedChoice;
    if (choice == 0) {
        DuplicatePrompt prompt;
        prompt.title = task.name;
        prompt.heading = kelm::translate(L"Resolve Duplicate Channel Name");
        prompt.message = kelm::translate(L"'%0' already exists in the setup.").arg(name);
        prompt.name = name;
        prompt.newName = newName;
        prompt.parent = task.parent;
        const DuplicateChoice answer = resolver(prompt);
        choice = answer.choice;
        if (answer.applyToAll)
            rememberedChoice = choice;
    }
    switch (choice) {
    case DuplicateChoice::Cancel:
        throw kelm::OperationAbortedException();
    case DuplicateChoice::Replace:
        // The channel of the same name goes first with its companions, then the definition with
        // whatever other channels it feeds. The map entry left behind is overwritten when
        // createSource() stores the new definition.
        replacedSources.insert(existing);
        removeChannel(name);
        removeSourceWithChannels(existing);
        return true;
    case DuplicateChoice::Skip:
        return false;
    case DuplicateChoice::Keep:
        name = newName;
        return true;
    default:
        throw kelm::InternalException(kelm::translate(L"ImportCan: Unhandled duplicate resolution state"));
    }
}

// Returns null when the signal is not imported, either because the display lacks CAN FD or because
// the user skipped it. A missing port or a failed insertion throws instead.
kelm::RCPtr<SetupItem> ImportCan::createSource(kelm::String& name, const sdb::dbc::Signal& signal,
                                               std::uint32_t canIdWord)
{
    const sdb::dbc::Message* const message = signal.message();
    const bool canFd = message != nullptr && message->isCanFd();
    // Tested before the name, so no question is asked, and nothing replaced, for a signal that
    // cannot be imported anyway.
    if (canFd && !displaySupportsCanFd)
        return nullptr;
    if (!resolveDuplicate(name))
        return nullptr;
    const kelm::RCPtr<SetupItem> item = portItem();
    if (!item)
        throw kelm::InternalException(kelm::String(L"ImportCan: the CAN port does not exist"));
    kelm::RCPtr<SetupItem> source = item->insertChild(TID_SOURCE, -1);
    if (!source)
        throw kelm::InternalException(kelm::String(L"ImportCan: the receive definition was not created"));
    source->setString(VID_NAME, name);
    // Entered at once, so a second signal of this name in the same run is treated as a clash.
    sourcesByName[name.ToStdWstring()] = source;
    const sdb::dbc::SignalInfo& info = signal.info();
    if (!info.comment.empty())
        source->setString(VID_COMMENT, kelm::String::fromUtf8(info.comment));
    const bool protectedValues = usesProtectedValues();
    if (canIdWord & ExtendedFlag) {
        // Moves the 29-bit id to the top of the word; the multiplication wraps and thereby drops
        // the flag. 0x20000123 gives 0x918, which the protected form stores as 0x1809.
        const std::uint32_t code = canIdWord * 8;
        if (protectedValues)
            source->insertValueT(VID_PROTECTED_EXT_CAN_CODE, swapHalves(code));
        else
            source->insertValueT(VID_EXT_CAN_OUTPUT, code);
    } else {
        // Moves the 11-bit id to the top of 16 bits, and the cast cuts off anything higher. 0x123
        // gives 0x2460, which the protected form stores as 0x6024.
        const auto code = static_cast<std::uint16_t>(canIdWord << 5);
        if (protectedValues)
            source->insertValueT(VID_PROTECTED_CANCODE, swapBytes(code));
        else
            source->insertValueT(VID_CAN_OUTPUT, code);
    }
    if (canFd)
        source->insertValueT(VID_PROTOCOL_TYPE, std::uint16_t{2});
    const CanDbcData layout = CanDbcData::fromSignal(info);
    if (info.isMultiplexer)
        source->insertValueT(vidMultiplexor, std::uint8_t{1});
    if (info.isMultiplexed)
        source->insertValueT(vidMultiplexValue, info.multiplexValue);
    source->insertValueT(vidLittleEndian, static_cast<std::uint8_t>(layout.littleEndian ? 1 : 0));
    // A CAN FD frame holds up to 512 bits, so a start bit can exceed 255 and needs the 16-bit
    // fields. A classic frame has at most 64 bits, which fit a byte.
    if (canFd) {
        source->insertValueT(VID_CAN_DBC_START_BIT_16, layout.startBit);
        source->insertValueT(VID_CAN_DBC_LENGTH_16, layout.length);
    } else {
        source->insertValueT(vidStartBit, static_cast<std::uint8_t>(layout.startBit & 0xFF));
        source->insertValueT(vidLength, static_cast<std::uint8_t>(layout.length & 0xFF));
    }
    source->insertValueT(vidDataType, layout.dataType);
    layout.insertCompatibleCanMask(*source);
    return source;
}

// Value descriptions take precedence: a signal that has them is enumerated even with a factor of
// 0.5. Otherwise factor 1 with offset 0 is plain and anything else scaled, a NaN included, because
// it fails the equality test.
int ImportCan::scalingKindOf(const sdb::dbc::SignalInfo& info)
{
    if (!info.valueDescriptions.empty())
        return EnumeratedKind;
    if (!(info.factor == 1.0) || !(info.offset == 0.0))
        return ScaledKind;
    return PlainKind;
}

// Does not enter the channel in channelsByName; that is left to the callers. Units are written
// only for plain output, and a null source or sensor clears the reference instead of setting it.
kelm::RCPtr<SetupItem> ImportCan::appendChannelItem(const kelm::RCPtr<SetupItem>& source, const kelm::String& name,
                                                    const kelm::String& units, std::uint16_t outputType,
                                                    const kelm::RCPtr<SetupItem>& sensor)
{
    const kelm::RCPtr<SetupItemImpl> channels = setup->setupItem();
    if (!channels)
        throw kelm::InternalException(kelm::String(L"ImportCan: the setup has no channels item"));
    kelm::RCPtr<SetupItem> channel = channels->insertChild(TID_OUTPUT, -1);
    if (!channel)
        throw kelm::InternalException(kelm::String(L"ImportCan: the channel was not created"));
    channel->setString(VID_NAME, name);
    if (outputType == PlainOutput)
        channel->setString(VID_UNITS, units);
    channel->insertValueT(VID_OUTPUT_TYPE, outputType);
    if (source)
        channel->setReference(SourceReference, VID_NAME, *source);
    else
        channel->removeReference(SourceReference);
    if (sensor)
        channel->setReference(SensorReference, VID_NAME, *sensor);
    else
        channel->removeReference(SensorReference);
    return channel;
}

kelm::RCPtr<SetupItem> ImportCan::createPlainChannel(const kelm::RCPtr<SetupItem>& source, const kelm::String& name,
                                                     const kelm::String& units)
{
    // One unity sensor serves all plain channels of the run. It is fetched again if a removal has
    // detached it in the meantime.
    if (!unitScalar || !unitScalar->isAttached())
        unitScalar = unitySensor(*setup);
    // An existing channel of this name goes without a question; the prompt is only about receive
    // definitions.
    removeChannel(name);
    kelm::RCPtr<SetupItem> channel = appendChannelItem(source, name, units, PlainOutput, unitScalar);
    channelsByName[name.ToStdWstring()] = channel;
    return channel;
}

kelm::RCPtr<SetupItem> ImportCan::createChannel(const kelm::RCPtr<SetupItem>& source, const kelm::String& name,
                                                const sdb::dbc::Signal& signal)
{
    const sdb::dbc::SignalInfo& info = signal.info();
    kelm::RCPtr<SetupItem> channel;
    switch (scalingKindOf(info)) {
    case PlainKind:
        channel = createPlainChannel(source, name, kelm::String::fromUtf8(info.unit));
        break;
    case ScaledKind: {
        removeChannel(name);
        const kelm::RCPtr<SetupItemImpl> channels = setup->setupItem();
        const SensorItemPtr sensor = channels ? createSensorItem(*channels, name, TID_SCALAR) : nullptr;
        if (!sensor)
            throw kelm::InternalException(kelm::String(L"ImportCan: the scaling sensor was not created"));
        sensor->insertValueT(VID_MULTIPLIER, info.factor);
        sensor->insertValueT(VID_OFFSET, info.offset);
        kelm::String units = kelm::String::fromUtf8(info.unit);
        // A unit starting with this marker denotes a reciprocal scaling. The four characters are
        // cut off, so "__r_km" sets the flag and leaves "km" as the unit.
        if (units.StartsWith(L"__r_")) {
            sensor->insertValueT(VID_RECIPROCAL, std::uint8_t{1});
            units = kelm::String(units.Mid(4));
        }
        channel = appendChannelItem(source, name, units, PlainOutput, sensor);
        break;
    }
    default: {
        removeChannel(name);
        // An enumerated signal gets two channels on the same definition: for Gear, the channel
        // Gear shows the texts and Gear:Value the plain number. Unit, factor and offset of the
        // signal are not used for either.
        const kelm::RCPtr<SetupItem> valueChannel = createPlainChannel(source, name + L":Value", kelm::String());
        const kelm::RCPtr<SetupItemImpl> channels = setup->setupItem();
        const SensorItemPtr sensor = channels ? createSensorItem(*channels, name, TID_BIT_STRING) : nullptr;
        if (!sensor)
            throw kelm::InternalException(kelm::String(L"ImportCan: the value table sensor was not created"));
        // Counts up from 0 so that the rows keep the order of the value descriptions.
        std::uint16_t priority = 0;
        for (const auto& [value, text] : info.valueDescriptions) {
            const kelm::RCPtr<SetupItem> row = sensor->insertChild(TID_GROUP, -1);
            if (!row)
                throw kelm::InternalException(kelm::String(L"ImportCan: the value table row was not created"));
            row->insertValueT(VID_PRIORITY, priority++);
            row->insertValueT(VID_LONG_BITMASK, static_cast<std::uint32_t>(value));
            row->setUtf8(VID_VARSTR, text.c_str());
        }
        channel = appendChannelItem(source, name, kelm::String(), EnumeratedOutput, sensor);
        // Linked in both directions, so that removing either channel later takes the other along.
        implOf(*channel).setXrefReference(ValueChannelReference, *valueChannel);
        implOf(*valueChannel).setXrefReference(EnumeratedChannelReference, *channel);
        break;
    }
    }
    // Enters the scaled and enumerated channels; a plain one is already in the map and is just
    // stored again.
    channelsByName[nameOf(*channel).ToStdWstring()] = channel;
    return channel;
}

kelm::RCPtr<SetupItem> ImportCan::importSignal(const sdb::dbc::Signal& signal, std::uint32_t canIdWord)
{
    kelm::String name = kelm::String::fromUtf8(signal.info().name);
    // name is passed by reference: after a Keep answer it holds the new name, and the channel is
    // created under that one too.
    const kelm::RCPtr<SetupItem> source = createSource(name, signal, canIdWord);
    if (!source)
        return nullptr;
    return createChannel(source, name, signal);
}

void ImportCan::removeChannel(const kelm::String& name)
{
    const auto found = channelsByName.find(name.ToStdWstring());
    if (found == channelsByName.end())
        return;
    // This copy keeps the item alive after the map entry is erased.
    const kelm::RCPtr<SetupItem> channel = found->second;
    channelsByName.erase(found);
    if (!channel)
        return;
    if (channel->isAttached()) {
        for (const std::uint16_t reference : CompanionReferences) {
            const kelm::RCPtr<SetupItem> companion = implOf(*channel).childReference(reference);
            if (!companion)
                continue;
            // The companion's name has to be read before the companion is removed. Its entry goes
            // too, so that no later lookup finds a detached channel.
            channelsByName.erase(nameOf(*companion).ToStdWstring());
            removeSetupItem(companion);
        }
    }
    removeSetupItem(channel);
}
