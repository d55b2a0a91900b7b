#include "logging/setup_logrecordtable.h"

#include "storage_ids.h"
#include "storage_typedvalues.h"

#include <obsidia5/obsidia5_walks.h>

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr std::uint16_t SlowestRateIndex = LogRecordTableBuilder::RateCount - 1;
constexpr std::uint16_t ChannelOutputType = 1;
constexpr std::uint16_t LogGaugeType = 10;
constexpr std::uint16_t SourceRole = 1;
constexpr const char* LogGaugeName = "LOG";
constexpr const char* LoggerItemName = "LOGGER";
// The record codes of the external devices' sources: this base plus their VID_IDNUM.
constexpr std::uint16_t ExternalSourceBase = 0x0500;

std::size_t rateIndex(std::uint8_t rate)
{
    return std::min<std::size_t>(rate, SlowestRateIndex);
}

// Writes are recorded on a live setup: a value that holds already is left alone.
template <class T>
void storeIfDifferent(ValueInterface& item, std::uint16_t vid, T value)
{
    const std::optional<T> stored = item.storedValueTP<T>(vid);
    if (!stored || *stored != value)
        item.insertValueT<T>(vid, value);
}

// The children of the type id in index order, one adaptor each, up to the first that is missing:
// the estimate walks every source of the setup on each refresh of the logger tab.
template <class Visit>
void forEachChild(const SetupItemAdaptor& parent, std::uint16_t typeId, Visit&& visit)
{
    const std::int32_t count = std::min(parent.childCount(typeId), 0xFFFF);
    for (std::int32_t i = 0; i < count; ++i) {
        SetupItemAdaptor child = parent.childAt(typeId, i);
        if (!child.isValid())
            return;
        visit(child);
    }
}

// As forEachChild, but only the children that hold the value (an empty one included), found
// in one walk of the engine: most sources of a setup log nothing, and the estimate would
// otherwise ask every one of them on each refresh of the logger tab.
template <class Visit>
void forEachChildHolding(const SetupItemAdaptor& parent, std::uint16_t typeId, std::uint16_t vid, Visit&& visit)
{
    const OB5_Item stored = parent.storageItem();
    if (stored == nullptr)
        return;
    std::vector<OB5_Item> holding;
    const auto collect = [](void* context, OB5_Item item, std::uint16_t, const void*, std::uint32_t) {
        static_cast<std::vector<OB5_Item>*>(context)->push_back(item);
    };
    if (OB5_visitChildValues(stored, typeId, vid, collect, &holding) != OB5_OK || holding.empty())
        return;
    // The holders come in index order; their indexes reach a setup item's own children.
    const std::int32_t count = std::min(parent.childCount(typeId), 0xFFFF);
    std::vector<OB5_Item> children(static_cast<std::size_t>(count));
    const std::int32_t listed = count > 0 ? OB5_getItems(stored, typeId, children.data(), count) : 0;
    std::size_t next = 0;
    for (std::int32_t i = 0; i < std::min(count, listed) && next < holding.size(); ++i) {
        if (children[static_cast<std::size_t>(i)] != holding[next])
            continue;
        ++next;
        SetupItemAdaptor child = parent.item() ? parent.childAt(typeId, i) : SetupItemAdaptor(holding[next - 1]);
        if (!child.isValid())
            return;
        visit(child);
    }
}

// No VID_IDNUM: a value the id's 16 bits never hold once it has read.
constexpr std::uint32_t NoId = 0x10000;

// The rate, and the id when there is one, in one call of the engine: the sources are walked
// on every refresh of the logger tab. False without a rate. The typed access's check of the
// declared sizes, which never change, is made once.
bool readRateAndId(SetupItemAdaptor& item, std::uint8_t& rate, std::uint32_t& id)
{
    static const bool declared = OB5_vidSize(VID_ABS_RATE, 0) == 1 && OB5_vidSize(VID_IDNUM, 0) == 2;
    if (!declared)
        Obsidia5::detail::throwGetValueSizeMismatch();
    std::uint16_t stored = 0;
    OB5_ValueRead reads[] = {{VID_ABS_RATE, &rate, sizeof rate, 0}, {VID_IDNUM, &stored, sizeof stored, 0}};
    item.getValues(reads);
    id = reads[1].copied == sizeof stored ? stored : NoId;
    return reads[0].copied == sizeof rate;
}

std::vector<SetupItemAdaptor> externalDevices(const SetupItemAdaptor& root)
{
    std::vector<SetupItemAdaptor> devices;
    for (const SetupItemAdaptor& device : root.children(EQUIP_EXTERNAL))
        devices.push_back(device);
    return devices;
}

bool isNamed(SetupItemAdaptor item, const char* name)
{
    return item.getString(VID_NAME) == kelm::String(name);
}

std::optional<CanMessageRecord> readRecord(SetupItemAdaptor source, bool (CanFrameLayout::*reader)(ValueInterface&),
                                           bool protectedForm)
{
    CanMessageRecord record;
    if (!(record.frame.*reader)(source))
        return std::nullopt;
    record.frame.rate = source.storedValueTP<std::uint8_t>(VID_ABS_RATE).value_or(255);
    record.source = std::move(source);
    record.protectedForm = protectedForm;
    return record;
}

} // namespace

std::optional<CanMessageRecord> CanMessageRecord::read(SetupItemAdaptor source)
{
    const bool protectedLayout = hasProtectedLayout(source);
    return read(std::move(source), protectedLayout, isCanOutputSource(source));
}

std::optional<CanMessageRecord> CanMessageRecord::read(SetupItemAdaptor source, bool protectedLayout,
                                                       bool canIdentifier)
{
    if (protectedLayout) {
        if (std::optional<CanMessageRecord> record = readProtected(source))
            return record;
    }
    // The plain form needs its identifier: most sources of a device have none.
    if (!canIdentifier)
        return std::nullopt;
    return readPlain(std::move(source));
}

std::optional<CanMessageRecord> CanMessageRecord::readPlain(SetupItemAdaptor source)
{
    return readRecord(std::move(source), &CanFrameLayout::read, false);
}

std::optional<CanMessageRecord> CanMessageRecord::readProtected(SetupItemAdaptor source)
{
    return readRecord(std::move(source), &CanFrameLayout::readProtected, true);
}

std::size_t CanMessageList::findSameMessage(const CanFrameLayout& wanted) const
{
    for (std::size_t i = 0; i < m_messages.size(); ++i) {
        const CanFrameLayout& listed = m_messages[i].frame;
        if (listed.canIdWord != wanted.canIdWord || listed.hasObdiiPid != wanted.hasObdiiPid ||
            listed.obdiiPid != wanted.obdiiPid)
            continue;
        if (wanted.multiplexed &&
            (!listed.multiplexed || listed.multiplexValue != wanted.multiplexValue ||
             listed.multiplexorStart != wanted.multiplexorStart || listed.multiplexorLength != wanted.multiplexorLength))
            continue;
        return i;
    }
    return NotFound;
}

void CanMessageList::merge(CanMessageRecord record)
{
    const std::size_t at = findSameMessage(record.frame);
    if (at == NotFound) {
        m_messages.push_back(std::move(record));
        return;
    }
    CanFrameLayout& message = m_messages[at].frame;
    for (const CanDbcData& signal : record.frame.signals)
        message.addSignal(signal, record.frame.rate);
}

bool isCanOutputSource(ValueInterface& item)
{
    return item.hasValue(VID_CAN_OUTPUT) || item.hasValue(VID_EXT_CAN_OUTPUT);
}

std::optional<int> canBusOf(const SetupItemAdaptor& root, const SetupItemAdaptor& source)
{
    const SetupItemAdaptor device = source.parent();
    if (!device.isValid() || device.typeId() != EQUIP_EXTERNAL)
        return std::nullopt;
    for (int bus = 0; bus < 2; ++bus) {
        if (root.childAt(EQUIP_EXTERNAL, bus).isSameItem(device))
            return bus;
    }
    return std::nullopt;
}

LogRecordTableBuilder::LogRecordTableBuilder(SetupItemAdaptor root) : m_root(std::move(root))
{
    m_displayNode = m_root.childAt(EQUIP_PX76, 0);
    if (!m_displayNode.isValid())
        throw kelm::Exception(kelm::translate(L"Could not find display node in setup"));
    for (const SetupItemAdaptor& child : m_displayNode.children(TID_SCREEN_PAGES)) {
        SetupItemAdaptor page = child;
        if (page.storedValueTP<std::uint16_t>(VID_IDNUM) == std::uint16_t{0}) {
            m_page0 = page;
            break;
        }
    }
    if (!m_page0.isValid())
        throw kelm::Exception(kelm::translate(L"Could not find screen 0 in setup"));
    if (const std::optional<std::uint16_t> type = m_displayNode.storedValueTP<std::uint16_t>(VID_DISPLAY_TYPE))
        m_definition.setDisplayType(*type);
}

void LogRecordTableBuilder::build(bool recordCanMessages)
{
    removeLogGauges();
    if (recordCanMessages)
        addLoggerRecords();
    else
        addCanOutputRecords();
    addExternalSourceRecords();
    addSourceRecords(TID_A2D, 0x0100, m_displayNode);
    addSourceRecords(TID_SPEED_SSR, 0x0200, m_displayNode);
    if (m_definition.hasVivurCAN)
        addVivurCanRecords();
    if (m_definition.hasUbloxGPS && recordCanMessages)
        addUbloxGpsRecords();
    buildSchedule();
}

std::int64_t LogRecordTableBuilder::estimate()
{
    m_createLogGauges = false;
    for (std::vector<std::uint16_t>& list : m_rateLists)
        list.clear();
    // One walk of the devices' sources instead of two: the estimate runs on every refresh of
    // the logger tab's run-time line.
    addLoggerRecords(true);
    addSourceRecords(TID_A2D, 0x0100, m_displayNode);
    addSourceRecords(TID_SPEED_SSR, 0x0200, m_displayNode);
    if (m_definition.hasVivurCAN)
        addVivurCanRecords();
    if (m_definition.hasUbloxGPS)
        addUbloxGpsRecords();
    return dataRate();
}

void LogRecordTableBuilder::append(std::uint16_t code, std::uint8_t rate)
{
    // An id that carries its code onto a separator would end a tick (or the schedule) early
    // on the display: such a record cannot be logged.
    if (code == TickEnd || code == ScheduleEnd)
        return;
    m_rateLists[rateIndex(rate)].push_back(code);
}

void LogRecordTableBuilder::addSourceRecord(std::uint16_t baseCode, SetupItemAdaptor& item)
{
    std::uint8_t rate = 0;
    std::uint32_t id = NoId;
    if (readRateAndId(item, rate, id) && id != NoId)
        append(static_cast<std::uint16_t>(baseCode + id), rate);
}

void LogRecordTableBuilder::addSourceRecords(std::uint16_t typeId, std::uint16_t baseCode, SetupItemAdaptor parent)
{
    forEachChildHolding(parent, typeId, VID_ABS_RATE, [&](SetupItemAdaptor& child) { addSourceRecord(baseCode, child); });
}

void LogRecordTableBuilder::addExternalSourceRecords()
{
    for (const SetupItemAdaptor& device : externalDevices(m_root))
        addSourceRecords(TID_SOURCE, ExternalSourceBase, device);
}

void LogRecordTableBuilder::addVivurCanRecords()
{
    forEachChild(m_displayNode, TID_VIVUR_CAN_SOURCE, [&](SetupItemAdaptor& item) {
        if (const std::optional<std::uint8_t> port = item.storedValueTP<std::uint8_t>(VID_CAN_PORT))
            addSourceRecord(*port != 0 ? 0x0900 : 0x0800, item);
    });
}

void LogRecordTableBuilder::addUbloxGpsRecords()
{
    forEachChild(m_displayNode, TID_UBLOX_GPS_SOURCE, [&](SetupItemAdaptor& item) {
        if (const std::optional<std::uint8_t> length = item.storedValueTP<std::uint8_t>(VID_BYTE_LENGTH))
            addSourceRecord(static_cast<std::uint16_t>(0x2F00 + 256 * *length), item);
    });
}

void LogRecordTableBuilder::checkIndexCount(std::size_t count) const
{
    // A one-byte index would repeat: the display would store one record's bytes under
    // another's code. The estimate only counts, so it takes them all.
    if (m_createLogGauges && count > MaxLogIndexes)
        throw kelm::Exception(kelm::translate(L"Too many logged CAN messages for the logger: %0 (at most 256)")
                                  .arg(static_cast<long long>(count)));
}

void LogRecordTableBuilder::addCanOutputs(const std::vector<SetupItemAdaptor>& outputs)
{
    checkIndexCount(outputs.size());
    std::uint8_t index = 0;
    for (SetupItemAdaptor source : outputs) {
        const std::uint8_t rate = source.storedValueTP<std::uint8_t>(VID_ABS_RATE).value_or(255);
        storeIfDifferent<std::uint8_t>(source, VID_LOG_INDEX, index);
        const auto code = static_cast<std::uint16_t>(0x0300 + index);
        if (m_createLogGauges)
            createLogGauge(code, source);
        append(code, rate);
        ++index;
    }
}

void LogRecordTableBuilder::addCanOutputRecords()
{
    std::vector<SetupItemAdaptor> outputs;
    for (const SetupItemAdaptor& device : externalDevices(m_root)) {
        forEachChildHolding(device, TID_SOURCE, VID_ABS_RATE, [&](SetupItemAdaptor& source) {
            if (source.storedValueTP<std::uint8_t>(VID_ABS_RATE) && isCanOutputSource(source))
                outputs.push_back(source);
        });
    }
    addCanOutputs(outputs);
}

void LogRecordTableBuilder::addLoggerRecords(bool withSourceRecords)
{
    for (CanMessageList& bus : m_buses)
        bus.clear();
    std::vector<SetupItemAdaptor> outputs;
    const std::vector<SetupItemAdaptor> devices = externalDevices(m_root);
    // One list of a source's value ids answers what it holds: the estimate asks this of every
    // source of every device on each refresh of the logger tab.
    std::vector<std::uint16_t> held;
    const auto holds = [&held](std::uint16_t vid) { return std::find(held.begin(), held.end(), vid) != held.end(); };
    for (std::size_t position = 0; position < devices.size(); ++position) {
        // The mask is the record table's own: only the sources that carry a message's record
        // get it back below.
        forEachChildHolding(devices[position], TID_SOURCE, VID_BYTE_MASK,
                            [](SetupItemAdaptor& source) { source.deleteValue(VID_BYTE_MASK); });
        forEachChildHolding(devices[position], TID_SOURCE, VID_ABS_RATE, [&](SetupItemAdaptor& source) {
            // A rate that does not read as one byte is none.
            std::uint8_t rate = 0;
            std::uint32_t id = NoId;
            if (!readRateAndId(source, rate, id))
                return;
            if (withSourceRecords && id != NoId)
                append(static_cast<std::uint16_t>(ExternalSourceBase + id), rate);
            source.valueIds(held);
            const bool canIdentifier = holds(VID_CAN_OUTPUT) || holds(VID_EXT_CAN_OUTPUT);
            const bool protectedLayout = holds(VID_PROTECTED_CANCODE) || holds(VID_PROTECTED_CAN_DBC_START_BIT) ||
                                         holds(VID_PROTECTED_CAN_DBC_LENGTH) || holds(VID_PROTECTED_CAN_DBC_DATA_TYPE);
            if (!canIdentifier && !protectedLayout)
                return;
            if (std::optional<CanMessageRecord> record =
                    CanMessageRecord::read(source, protectedLayout, canIdentifier)) {
                // Signals of a third device have no bus of the logger.
                if (position < m_buses.size())
                    m_buses[position].merge(std::move(*record));
            } else if (canIdentifier) {
                outputs.push_back(source);
            }
        });
    }
    addCanOutputs(outputs);
    addMessages();
}

void LogRecordTableBuilder::addMessages()
{
    checkIndexCount(m_buses[0].messages().size() + m_buses[1].messages().size());
    std::uint8_t index = 0;
    for (std::size_t bus = 0; bus < m_buses.size(); ++bus) {
        for (const CanMessageRecord& message : m_buses[bus].messages()) {
            const ByteCoverage coverage = message.frame.byteCoverage();
            const auto code = static_cast<std::uint16_t>((coverage.count + 15 + 8 * bus) * 256 + index);
            append(code, message.frame.rate);
            if (m_createLogGauges) {
                SetupItemAdaptor source = message.source;
                storeIfDifferent<std::uint8_t>(source, VID_LOG_INDEX, index);
                storeIfDifferent<std::uint32_t>(source, VID_BYTE_MASK, static_cast<std::uint32_t>(coverage.mask));
                storeIfDifferent<std::uint8_t>(source, VID_ABS_RATE, message.frame.rate);
                createLogGauge(code, source);
            }
            ++index;
        }
    }
}

void LogRecordTableBuilder::removeLogGauges()
{
    if (!m_createLogGauges)
        return;
    // A deletion moves the next gauge into the deleted one's place.
    for (std::int32_t i = 0; i < m_page0.childCount(TID_GAUGE);) {
        SetupItemAdaptor gauge = m_page0.childAt(TID_GAUGE, i);
        if (!gauge.isValid())
            break;
        if (isNamed(gauge, LogGaugeName))
            gauge.remove();
        else
            ++i;
    }
    for (const SetupItemAdaptor& device : externalDevices(m_root)) {
        for (const SetupItemAdaptor& child : device.children(TID_SOURCE)) {
            SetupItemAdaptor source = child;
            if (isCanOutputSource(source) && source.hasValue(VID_LOG_INDEX))
                source.deleteValue(VID_LOG_INDEX);
        }
    }
}

SetupItemAdaptor LogRecordTableBuilder::channelOf(const SetupItemAdaptor& source)
{
    if (!m_channels) {
        // Each look-up of a reference searches the store: one pass over the channels
        // answers every LOG gauge of the build.
        m_channels.emplace();
        for (const SetupItemAdaptor& child : m_displayNode.children(TID_OUTPUT)) {
            SetupItemAdaptor channel = child;
            if (channel.storedValueTP<std::uint16_t>(VID_OUTPUT_TYPE) != ChannelOutputType)
                continue;
            const SetupItemAdaptor target = channel.reference(SourceRole);
            if (target.isValid())
                m_channels->emplace(target.storageItem(), channel);
        }
    }
    const auto found = m_channels->find(source.storageItem());
    return found == m_channels->end() ? SetupItemAdaptor() : found->second;
}

void LogRecordTableBuilder::createLogGauge(std::uint16_t code, SetupItemAdaptor source)
{
    if (!m_createLogGauges)
        return;
    SetupItemAdaptor channel = channelOf(source);
    if (!channel.isValid())
        return;
    if (channel.storedValueTP<std::uint8_t>(VID_ENABLED).value_or(1) == 0)
        return;
    SetupItemAdaptor gauge = m_page0.appendChild(TID_GAUGE);
    if (!gauge.isValid())
        return;
    gauge.setString(VID_NAME, kelm::String(LogGaugeName));
    gauge.insertValueT<std::uint16_t>(VID_GAUGE, LogGaugeType);
    gauge.insertValueT<std::uint8_t>(VID_LOG_INDEX, static_cast<std::uint8_t>(code & 0xFF));
    // A gauge that cannot name its channel (one without a name) would log nothing.
    if (!gauge.setReference(code, VID_NAME, channel))
        gauge.remove();
}

void LogRecordTableBuilder::buildSchedule()
{
    std::optional<std::size_t> fastest;
    std::size_t slowest = 0;
    for (std::size_t i = 0; i < RateCount; ++i) {
        if (m_rateLists[i].empty())
            continue;
        if (!fastest)
            fastest = i;
        slowest = i;
    }
    const auto allDivide = [&](std::uint16_t period) {
        for (std::size_t j = 0; j < RateCount; ++j) {
            if (!m_rateLists[j].empty() && Periods[j] % period != 0)
                return false;
        }
        return true;
    };
    std::size_t base = 0;
    if (fastest && *fastest != 0) {
        base = *fastest;
        while (base > 0 && !allDivide(Periods[base]))
            --base;
    }
    m_basePeriod = Periods[base];

    // The cycle: the first period from the slowest up in which every listed rate fits whole.
    std::size_t cycle = slowest;
    for (; cycle < RateCount - 1; ++cycle) {
        const std::uint32_t ticks = Periods[cycle] / m_basePeriod;
        bool fits = true;
        for (std::size_t j = 0; j < RateCount && fits; ++j)
            fits = m_rateLists[j].empty() || ticks % (Periods[j] / m_basePeriod) == 0;
        if (fits)
            break;
    }
    const std::uint32_t ticks = Periods[cycle] / m_basePeriod;

    m_schedule.clear();
    for (std::uint32_t tick = 0; tick < ticks; ++tick) {
        const std::uint32_t time = tick * m_basePeriod;
        for (std::size_t i = base; i <= cycle; ++i) {
            if (time % Periods[i] == 0)
                m_schedule.insert(m_schedule.end(), m_rateLists[i].begin(), m_rateLists[i].end());
        }
        m_schedule.push_back(TickEnd);
    }
    m_schedule.push_back(ScheduleEnd);

    SetupItemAdaptor logger = m_page0.findGauge(LoggerItemName);
    if (!logger.isValid())
        return;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(m_schedule.size() * 2);
    for (const std::uint16_t word : m_schedule) {
        bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    std::vector<std::uint8_t> stored;
    if (!logger.getDataBlob(stored) || stored != bytes)
        logger.setData(static_cast<std::uint32_t>(bytes.size()), bytes.data());
    storeIfDifferent<std::uint16_t>(logger, VID_MILLISECS, m_basePeriod);
}

std::uint16_t LogRecordTableBuilder::recordSize(std::uint16_t code)
{
    if ((code & 0x3000) != 0)
        return static_cast<std::uint16_t>(((code >> 8) & 7) + 1);
    return 2;
}

std::int64_t LogRecordTableBuilder::dataRate() const
{
    std::int64_t rate = 0;
    for (std::size_t i = 0; i < RateCount; ++i) {
        // The logger sums a list's record sizes in 16 bits.
        std::uint16_t bytes = 0;
        for (const std::uint16_t code : m_rateLists[i])
            bytes = static_cast<std::uint16_t>(bytes + recordSize(code));
        rate += static_cast<std::int64_t>(bytes) * Frequencies[i];
    }
    return rate;
}
