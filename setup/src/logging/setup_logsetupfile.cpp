/*
 * Produces the setup that is saved next to logged data: a copy of the source session, stripped of
 * display content and, on request, with its CAN signals merged into whole messages. The copy is
 * made and pruned first. Then the signals of the first two external devices are collected into one
 * message list per bus, the display's channels are redirected to the messages' carrier sources,
 * and the leftover signal sources are deleted. Each of these steps relies on the one before it.
 * All edits happen in the writer's own session; the source session is only copied from.
 */
#include "logging/setup_logsetupfile.h"

#include "logging/setup_loggersetup.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"

#include <obsidia5/obsidia5.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Reference roles on a channel: the source it takes its value from, and the sensor whose type
// decides whether the channel is kept.
constexpr std::uint16_t SourceRole = 1;
constexpr std::uint16_t SensorRole = 65;

// The value ids one form of a CAN signal's layout is written under.
struct LayoutIds
{
    std::uint16_t startBit;
    std::uint16_t length;
    std::uint16_t dataType;
    std::uint16_t littleEndian;
};

// Each set belongs with the reader of the same form. Pairing readPlain with ProtectedIds would
// store the layout under ids of the wrong form.
constexpr LayoutIds PlainIds{VID_CAN_DBC_START_BIT, VID_CAN_DBC_LENGTH, VID_CAN_DBC_DATA_TYPE, VID_LITTLE_ENDIAN};
constexpr LayoutIds ProtectedIds{VID_PROTECTED_CAN_DBC_START_BIT, VID_PROTECTED_CAN_DBC_LENGTH,
                                 VID_PROTECTED_CAN_DBC_DATA_TYPE, VID_PROTECTED_LITTLE_ENDIAN};

// Deletes the children of the type id that doomed picks; a deletion moves the next child
// into the deleted one's place, so the walk stays at the same index.
void deleteChildrenWhere(OB5_Item parent, std::uint16_t typeId, const std::function<bool(OB5_Item)>& doomed)
{
    // The count is read again on each pass because deletions shrink it. With children A, B, C and
    // B doomed, index 1 is deleted, C moves to 1 and is tested next, and the walk ends at count 2.
    for (std::int32_t i = 0; i < OB5_getItemCount(parent, typeId);) {
        const OB5_Item child = OB5_getItem(parent, typeId, i);
        if (child == nullptr)
            break;
        if (doomed(child))
            OB5_deleteItem(child);
        else
            ++i;
    }
}

// A channel without a sensor, or with one that is detached from the tree, counts as not kept, as
// does one whose sensor has a type not listed here.
bool keepsSensor(OB5_Item channel)
{
    const OB5_Item sensor = OB5_getReference(channel, SensorRole);
    if (sensor == nullptr || OB5_isItemDetached(sensor))
        return false;
    switch (OB5_getTid(sensor, nullptr)) {
    case TID_SCALAR:
    case TID_FUNCTION:
    case TID_BIT_STRING:
    case TID_BITMASK:
        return true;
    default:
        return false;
    }
}

// Redirects one channel from its own signal's source to the carrier of the merged message. Every
// refusal comes before the first write, so false leaves both items untouched and the caller may
// try the other form. Run it once per channel: a second run would read the carrier's signal and
// overwrite the channel's own bits with it.
bool repoint(const SetupItemAdaptor& root, SetupItemAdaptor source, SetupItemAdaptor channel,
             const std::array<CanMessageList, 2>& buses,
             std::optional<CanMessageRecord> (*reader)(SetupItemAdaptor), const LayoutIds& ids)
{
    const std::optional<CanMessageRecord> record = reader(source);
    if (!record || record->frame.rate == NotLogged || record->frame.signals.empty())
        return false;
    const std::optional<int> bus = canBusOf(root, source);
    if (!bus)
        return false;
    const CanMessageList& list = buses[static_cast<std::size_t>(*bus)];
    const std::size_t at = list.findSameMessage(record->frame);
    if (at == CanMessageList::NotFound)
        return false;
    // The channel's own signal: its bits within the merged message.
    const CanDbcData& signal = record->frame.signals.front();
    const auto littleEndian = static_cast<std::uint8_t>(signal.littleEndian ? 1 : 0);
    source.insertValueT<std::uint8_t>(ids.littleEndian, littleEndian);
    // The carrier describes the message's first signal, so the channel has to hold its own
    // position. If signals at start bits 0 and 16 share a message, the second channel stores 16
    // and then refers to the source of the first.
    channel.insertValueT<std::uint8_t>(ids.startBit, static_cast<std::uint8_t>(signal.startBit));
    channel.insertValueT<std::uint8_t>(ids.length, static_cast<std::uint8_t>(signal.length));
    channel.insertValueT<std::uint8_t>(ids.dataType, signal.dataType);
    channel.insertValueT<std::uint8_t>(ids.littleEndian, littleEndian);
    channel.setReference(SourceRole, VID_NAME, list.messages()[at].source);
    return true;
}

} // namespace

bool repointCanChannel(const SetupItemAdaptor& root, SetupItemAdaptor source, SetupItemAdaptor channel,
                       const std::array<CanMessageList, 2>& buses)
{
    return repoint(root, std::move(source), std::move(channel), buses, &CanMessageRecord::readPlain, PlainIds);
}

bool repointProtectedCanChannel(const SetupItemAdaptor& root, SetupItemAdaptor source, SetupItemAdaptor channel,
                                const std::array<CanMessageList, 2>& buses)
{
    return repoint(root, std::move(source), std::move(channel), buses, &CanMessageRecord::readProtected,
                   ProtectedIds);
}

LogSetupFileWriter::LogSetupFileWriter(const Obsidia5::Session& source)
    : m_source(source), m_log(std::make_unique<Obsidia5::Session>())
{
}

// Each write replaces the session, so items taken from this root must not be used after the next
// write.
SetupItemAdaptor LogSetupFileWriter::logRoot() const
{
    return SetupItemAdaptor(OB5_getRoot(m_log->handle()));
}

// Starts from a fresh session, so nothing of an earlier write remains. Only a failed save is
// reported; a setup without a display node is saved without pruning.
Display::Error LogSetupFileWriter::write(const kelm::String& path, bool recordCanMessages)
{
    m_log = std::make_unique<Obsidia5::Session>();
    copyAndPrune();
    if (recordCanMessages)
        mergeCanMessages();
    if (m_log->saveToFile(path.toStdWString()) != 0)
        return {Display::Error::Failed, kelm::translate(L"Failed to save log setup to \"%0\".").arg(path)};
    return {};
}

void LogSetupFileWriter::copyAndPrune()
{
    const OB5_Item root = OB5_getRoot(m_log->handle());
    OB5_copyContents(OB5_getRoot(m_source.handle()), root);
    const OB5_Item display = OB5_getItem(root, EQUIP_PX76, 0);
    if (display == nullptr)
        return;

    // The devices' channels and their scalar sensors join the display's own; the copies come
    // from a copy of the device, so the walk never meets what it appends.
    const std::int32_t devices = OB5_getItemCount(root, EQUIP_EXTERNAL);
    for (std::int32_t d = 0; d < devices; ++d) {
        const OB5_Item device = OB5_getItem(root, EQUIP_EXTERNAL, d);
        // A device without channels contributes nothing, not even its scalars.
        if (device == nullptr || OB5_getItemCount(device, TID_OUTPUT) <= 0)
            continue;
        Obsidia5::Session scratch;
        const OB5_Item copy = OB5_copyItem(device, OB5_getRoot(scratch.handle()));
        if (copy == nullptr)
            continue;
        for (const std::uint16_t typeId : {std::uint16_t{TID_SCALAR}, std::uint16_t{TID_OUTPUT}}) {
            const std::int32_t count = OB5_getItemCount(copy, typeId);
            for (std::int32_t i = 0; i < count; ++i) {
                if (const OB5_Item child = OB5_getItem(copy, typeId, i))
                    OB5_copyItem(child, display);
            }
        }
    }

    OB5_deleteItems(display, TID_BITMAP);
    OB5_deleteItems(display, TID_FONT_TABLE);
    // The page with VID_IDNUM 0 stays, as it is the one that holds the LOG gauges.
    deleteChildrenWhere(display, TID_SCREEN_PAGES, [](OB5_Item page) {
        return StorageItemValues(page).storedValueTP<std::uint16_t>(VID_IDNUM) != std::uint16_t{0};
    });
    // Runs after the devices' channels have joined, so those pass the same sensor test as the
    // display's own.
    deleteChildrenWhere(display, TID_OUTPUT, [](OB5_Item channel) { return !keepsSensor(channel); });
    for (const std::uint16_t typeId : {TID_BITMAP_SEL, TID_ALARM, TID_ERROR_STRING, TID_ON_CHANGE})
        OB5_deleteItems(display, typeId);
}

// Sources outside the first two external devices and signals that are not logged never enter a
// message list.
void LogSetupFileWriter::addCanSignal(const SetupItemAdaptor& source)
{
    const std::optional<int> bus = canBusOf(logRoot(), source);
    if (!bus)
        return;
    const std::optional<CanMessageRecord> record = CanMessageRecord::read(source);
    if (record && record->frame.rate != NotLogged)
        m_buses[static_cast<std::size_t>(*bus)].merge(std::move(*record));
}

void LogSetupFileWriter::repointChannels()
{
    const SetupItemAdaptor root = logRoot();
    const SetupItemAdaptor display = root.childAt(EQUIP_PX76, 0);
    if (!display.isValid())
        return;
    // Channels without a source are collected and removed after the loop, so the children are not
    // changed while they are being walked.
    std::vector<SetupItemAdaptor> orphans;
    for (const SetupItemAdaptor& channel : display.children(TID_OUTPUT)) {
        const SetupItemAdaptor source = channel.reference(SourceRole);
        if (!source.isValid()) {
            orphans.push_back(channel);
            continue;
        }
        // The plain form is tried first, the protected one only if that refuses. A channel that
        // fits neither, such as one with a source that is no CAN signal, keeps its reference.
        if (!repointCanChannel(root, source, channel, m_buses))
            repointProtectedCanChannel(root, source, channel, m_buses);
    }
    for (SetupItemAdaptor& orphan : orphans)
        orphan.remove();
}

void LogSetupFileWriter::mergeCanMessages()
{
    for (CanMessageList& bus : m_buses)
        bus.clear();
    const SetupItemAdaptor root = logRoot();
    for (std::int32_t position = 0; position < static_cast<std::int32_t>(m_buses.size()); ++position) {
        const SetupItemAdaptor device = root.childAt(EQUIP_EXTERNAL, position);
        if (!device.isValid())
            break;
        for (const SetupItemAdaptor& source : device.children(TID_SOURCE))
            addCanSignal(source);
    }
    // Needs both lists complete, and must precede the deletion below, since it reads each
    // channel's layout from the source that may be deleted there.
    repointChannels();
    // What stays of the signal sources are the carriers of the logged messages: the record
    // table gave each its byte mask.
    for (std::int32_t position = 0; position < static_cast<std::int32_t>(m_buses.size()); ++position) {
        const OB5_Item device = root.childAt(EQUIP_EXTERNAL, position).storageItem();
        if (device == nullptr)
            break;
        // Sources without a CAN start bit in either form are kept. The byte masks must already be
        // in the copied setup: a carrier lacking one would be deleted although channels now refer
        // to it.
        deleteChildrenWhere(device, TID_SOURCE, [](OB5_Item source) {
            StorageItemValues values(source);
            return (values.hasValue(VID_CAN_DBC_START_BIT) || values.hasValue(VID_PROTECTED_CAN_DBC_START_BIT)) &&
                   !values.hasValue(VID_BYTE_MASK);
        });
    }
}
