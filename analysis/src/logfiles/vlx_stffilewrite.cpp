// Writing the model of an STF file back into its items, adding and removing its objects, and
// the lap-mark records. Every object reaches its item through its bookmark: writing never
// searches the tree for it.
#include "logfiles/vlx_stffile.h"

#include "logdata/vlx_logdatamarker.h"
#include "logdata/vlx_timespan.h"
#include "logfiles/vlx_stfitems.h"
#include "logfiles/vlx_stfraterecords.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_narrowcast.h"
#include "system/kelm_pathpredicate.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace vlx::stf {

namespace {

using stfitems::isAttached;
using stfitems::writeNumber;

// Reference numbers under which writeOutputs links an output's item to its sensor, its source and
// that source's rate record.
constexpr std::uint16_t SensorReference = 65;
constexpr std::uint16_t SourceReference = 1;
constexpr std::uint16_t RateRecordReference = 70;
// Equipment kinds whose sources keep the legacy numbering in their CAN identifier field.
constexpr std::uint16_t LegacyNumberingKinds[] = {3, 12, 15, 16, 22};

void writeText(OB5_Item item, std::uint16_t vid, const kelm::String& text)
{
    OB5_setUtf16(item, vid, text.ToStdWstring().c_str());
}

// An empty text is stored as an absent value, so clearing a field also removes what an earlier
// save wrote.
void writeTextOrDelete(OB5_Item item, std::uint16_t vid, const kelm::String& text)
{
    if (text.empty())
        OB5_deleteValue(item, vid);
    else
        writeText(item, vid, text);
}

// The first attached child of the type, appended when there is none.
OB5_Item childOrAppend(OB5_Item item, std::uint16_t typeId)
{
    if (OB5_Item child = firstAttachedChild(item, typeId))
        return child;
    OB5_Item child = Obsidia5::appendItem(item, typeId);
    return isAttached(child) ? child : nullptr;
}

// Reference number of item names target, created unless it already does.
void referenceTo(OB5_Item item, std::uint16_t number, OB5_Item target)
{
    if (!isAttached(target) || OB5_getReference(item, number) == target)
        return;
    OB5_createReference(item, number, VID_NAME, target);
}

// Counts down because deleting a record shifts those behind it. A record without a number reads as
// 0 and so matches none of the numbers used here.
void deleteReference(OB5_Item item, std::uint16_t number)
{
    const std::int32_t count = OB5_getItemCount(item, TID_REFERENCE);
    for (std::int32_t i = count - 1; i >= 0; --i)
    {
        OB5_Item record = OB5_getItem(item, TID_REFERENCE, i);
        if (isAttached(record) && stfitems::numberOr<std::uint16_t>(record, VID_RID, 0) == number)
            OB5_deleteItem(record);
    }
}

// The sensor item type of a new sensor: the first scaling flag set, in the format's order.
std::uint16_t sensorItemType(const LogSensorInfo& sensor)
{
    static constexpr std::pair<std::uint16_t, std::uint16_t> order[] = {
        {LogSensorInfo::Linear, TID_SCALAR},          {LogSensorInfo::Rational, TID_RATIONAL},
        {LogSensorInfo::BitMask16, TID_BITMASK},      {LogSensorInfo::Table, TID_FUNCTION},
        {LogSensorInfo::FunctionText, TID_FUNCTION_STRING}, {LogSensorInfo::Integrate, TID_INTEGRATE},
        {LogSensorInfo::Count, TID_COMSTR},           {LogSensorInfo::BitString, TID_BIT_STRING},
        {LogSensorInfo::Maths, TID_MATHS}};
    for (const auto& [flag, type] : order)
        if (sensor.hasFlag(flag))
            return type;
    return TID_SCALAR;
}

// Julian day number of a Gregorian date.
std::int64_t dayNumberOf(std::int64_t year, std::int64_t month, std::int64_t day)
{
    // The year is counted from March, which puts the leap day at its very end: January and
    // February become months 10 and 11 of the year before. For 2000-01-01, a is 1, y is 6799 and m
    // is 10, and the sum comes to 2451545.
    const std::int64_t a = (14 - month) / 12;
    const std::int64_t y = year + 4800 - a;
    const std::int64_t m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Inverse of dayNumberOf, peeling off centuries, then years, then March-based months. For 2451545,
// b is 67, d is 99, e is 306 and m is 10, which gives day 1, month 1 and year 6700 + 99 - 4800 + 1
// = 2000.
void dateOfDayNumber(std::int64_t julian, std::int64_t& year, std::int64_t& month, std::int64_t& day)
{
    const std::int64_t a = julian + 32044;
    const std::int64_t b = (4 * a + 3) / 146097;
    const std::int64_t c = a - 146097 * b / 4;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    day = e - (153 * m + 2) / 5 + 1;
    month = m + 3 - 12 * (m / 10);
    year = 100 * b + d - 4800 + m / 10;
}

} // namespace

// Gives code outside this unit access to the same calculation that dateOfDayNumber reverses for
// the lap marks.
std::int64_t gregorianDayNumber(std::int64_t year, std::int64_t month, std::int64_t day)
{
    return dayNumberOf(year, month, day);
}

// The one way from a model object to its item. No session, a bookmark of 0 or below, and an item
// no longer attached all give null, so callers need a single check before writing.
OB5_Item File::bookmarked(std::int32_t bookmark) const
{
    if (!m_session || bookmark <= 0)
        return nullptr;
    OB5_Item item = OB5_getBookmark(m_session->handle(), bookmark);
    return isAttached(item) ? item : nullptr;
}

// Brings the whole model except the lap marks into the tree, without saving it to a file. The
// order matters: writeSources creates the rate records and their bookmarks, and writeOutputs
// refers to them and then releases those bookmarks.
void File::writeModel()
{
    ensureSessionItem();
    if (!isAttached(m_sessionItem))
        return;
    writeNumber<std::uint32_t>(m_sessionItem, VID_RUNTIME, m_runTimeMs);
    // A unit with a zero on either side is no usable ratio, so the values already stored are left
    // alone.
    if (m_timeUnit.numerator != 0 && m_timeUnit.denominator != 0)
    {
        writeNumber<std::int64_t>(m_sessionItem, VID_RATE_64, m_timeUnit.numerator);
        writeNumber<std::int64_t>(m_sessionItem, VID_RATE_DIVISOR_64, m_timeUnit.denominator);
    }
    // A sensor's index is its bookmark, not its position in the list.
    for (const SensorEntry& entry : m_sensors)
        if (OB5_Item item = bookmarked(entry.sensor->index))
            entry.sensor->save(item);
    writeSources();
    writeOutputs();
    writeMathsChannels();
    m_canTx.save(m_sessionItem);
    writeLoggerConfig();
    writeNotes();
}

// Rewrites each source's item and rebuilds the rate records from nothing. Sources without an item
// are skipped, but their old rate bookmark is dropped all the same, because the record behind it
// was deleted at the start.
void File::writeSources()
{
    OB5_deleteItems(m_sessionItem, TID_ZQ11RECTAB);
    const OB5_Session session = m_session->handle();
    // Names are counted in a pass of their own, because the first of two sources with the same
    // name must already know that the name is shared.
    std::map<std::wstring, int> sourcesOfName;
    for (const SourcePtr& source : m_sources)
        ++sourcesOfName[source->info()->name.ToStdWstring()];
    const bool legacyNumbering = std::find(std::begin(LegacyNumberingKinds), std::end(LegacyNumberingKinds),
                                           m_equipmentKind) != std::end(LegacyNumberingKinds);
    for (const SourcePtr& source : m_sources)
    {
        LogChannelInfo& info = *source->info();
        if (info.rateBookmark > 0)
            OB5_removeBookmark(session, info.rateBookmark);
        info.rateBookmark = -1;
        OB5_Item item = bookmarked(info.itemBookmark());
        if (item == nullptr)
            continue;
        writeText(item, VID_NAME, info.name);
        writeIdentifier(item, info.identifier);
        // Zero stands for no code and is stored as an absent value; for idNumber below, the same
        // holds for negative numbers, as 0 is a real one there.
        if (info.comCode != 0)
            writeNumber<std::int16_t>(item, VID_COMCODE, info.comCode);
        else
            OB5_deleteValue(item, VID_COMCODE);
        if (info.idNumber >= 0)
            writeNumber<std::int16_t>(item, VID_IDNUM, static_cast<std::int16_t>(info.idNumber));
        else
            OB5_deleteValue(item, VID_IDNUM);
        writeNumber<std::int16_t>(item, VID_INPUT_TYPE, static_cast<std::int16_t>(info.sourceKind));

        const bool isProtected = info.hasFlag(LogChannelInfo::Protected);
        // Shared by CCP and XCP inputs, which differ in the child item's type and in whether an ID
        // number is stored. For a protected source, the identifiers and addresses in the item are
        // left untouched, while mask and bus are still written.
        auto writeTransfer = [&](std::uint16_t txType, bool withIdNumber) {
            if (!isProtected)
            {
                writeCanId(item, CanCodeValues, info.canId);
                if (OB5_Item tx = childOrAppend(item, txType))
                {
                    writeCanId(tx, CanCodeValues, info.transmitId);
                    writeNumber<std::uint32_t>(tx, VID_ADDRESS_32, info.ecuAddress);
                    writeNumber<std::uint32_t>(tx, VID_ADDRESS_EXTENSION, info.addressExtension);
                    writeNumber<std::uint8_t>(tx, VID_BYTE_LENGTH, static_cast<std::uint8_t>(info.byteLength));
                    if (withIdNumber)
                        writeNumber<std::int16_t>(tx, VID_IDNUM, info.ccpIdNumber);
                }
            }
            writeNumber<std::uint8_t>(item, VID_CANMASK, static_cast<std::uint8_t>(info.canMask));
            writeNumber<std::uint8_t>(item, VID_CAN_CHANNEL, info.canBus);
        };
        // The first matching flag decides, so a source flagged as both CCP and CAN input is
        // written as CCP. The legacy number is stored only for a source with none of the three.
        if (info.hasFlag(LogChannelInfo::CcpInput))
            writeTransfer(TID_CCP_TX, true);
        else if (info.hasFlag(LogChannelInfo::XcpInput))
            writeTransfer(TID_XCP_TX, false);
        else if (info.hasFlag(LogChannelInfo::CanInput))
        {
            if (!isProtected)
                writeCanId(item, CanCodeValues, info.canId);
            writeNumber<std::uint8_t>(item, VID_CANMASK, static_cast<std::uint8_t>(info.canMask));
            writeNumber<std::uint8_t>(item, VID_CAN_CHANNEL, info.canBus);
        }
        else if (legacyNumbering)
            writeNumber<std::uint16_t>(item, VID_CANCODE, static_cast<std::uint16_t>(info.canId));
        if ((info.flags & (LogChannelInfo::PullUpGroup1 | LogChannelInfo::PullUpGroup2)) != 0)
            writeNumber<std::uint8_t>(item, VID_PULLUP, info.pullUp);

        // A log keeps every source's own rate, even one whose samples did not bind; only a file
        // without sample data (a setup) rates its sources from their outputs.
        RateSpec rate = info.rate;
        if (!m_hasData)
        {
            // Starts from the undefined rate and combines in the rate of each output fed by this
            // source. Outputs with a script are passed over. A source that feeds no other output
            // ends up undefined, and info.rate takes that result too.
            rate = RateSpec::undefined();
            for (const OutputPtr& output : m_outputs)
            {
                const LogChannelInfo& outputInfo = *output->info();
                if (!outputInfo.script.empty() || output->rootSource() != source.get())
                    continue;
                rate = RateSpec::min(outputInfo.rate, rate);
            }
            info.rate = rate;
        }
        info.rateItem = item;
        writeRate(item, rate, m_timeUnit);
        // Whether a source needs a record of its own depends on its rate, its item type and
        // whether its name is shared.
        if (writesRateRecord(rate, static_cast<std::uint16_t>(info.itemTypeId()), sourcesOfName[info.name.ToStdWstring()] > 1))
        {
            OB5_Item record = Obsidia5::appendItem(m_sessionItem, TID_ZQ11RECTAB);
            if (!isAttached(record))
                continue;
            // The bookmark lets writeOutputs find this record when it links the source's outputs.
            // Without a usable one it stays at -1, and no link is made.
            const std::int32_t mark = OB5_createBookmark(record);
            info.rateBookmark = mark > 0 ? mark : -1;
            writeText(record, VID_NAME, info.name);
            writeNumber<std::uint8_t>(record, VID_GAIN, info.gainByte);
            writeRate(record, rate, m_timeUnit);
        }
    }
}

// Writes each output's fields and links, relying on writeSources having just run. Fields at their
// neutral value are mostly deleted rather than stored, so that nothing from an earlier save
// lingers in the item.
void File::writeOutputs()
{
    const OB5_Session session = m_session->handle();
    for (const OutputPtr& output : m_outputs)
    {
        const LogChannelInfo& info = *output->info();
        OB5_Item item = bookmarked(info.itemBookmark());
        if (item == nullptr)
            continue;
        writeText(item, VID_NAME, info.name);
        writeNumber<std::int16_t>(item, VID_OUTPUT_TYPE, info.outputKind);
        writeText(item, VID_UNITS, info.units.toString());
        writeIdentifier(item, info.identifier);
        writeTextOrDelete(item, VID_FORMAT, info.formatText);
        // Zero is a real interpolation setting, so only negative values mean that none is set.
        if (info.interpolation >= 0)
            writeNumber<std::int8_t>(item, VID_INTERPOLATE, static_cast<std::int8_t>(info.interpolation));
        else
            OB5_deleteValue(item, VID_INTERPOLATE);
        writeRate(item, info.rate, m_timeUnit);
        writeTextOrDelete(item, VID_CANSPEC, info.canSpec);
        writeTextOrDelete(item, VID_COMMENT, info.comment);
        writeNumber<std::int16_t>(item, VID_ZERO_TRIGGER_INDEX, info.zeroTriggerIndex);

        // For a protected output, the whole bit layout stays as it stands in the item, since the
        // model's values must not replace it.
        if (!info.hasFlag(LogChannelInfo::Protected))
        {
            if (info.byteMask != 0)
                writeNumber<std::uint32_t>(item, VID_BYTE_MASK, info.byteMask);
            else
                OB5_deleteValue(item, VID_BYTE_MASK);
            // All bits set means no shuffle; zero would be a valid shuffle value and is stored.
            if (info.byteShuffle != ~std::uint64_t{0})
                writeNumber<std::uint64_t>(item, VID_SHUFFLE_VEC_64, info.byteShuffle);
            else
                OB5_deleteValue(item, VID_SHUFFLE_VEC_64);
            // The start bit has a meaning only together with a length, so both are stored or both
            // removed. A start bit of 0 is therefore kept whenever a length is given.
            if (info.bitLength != 0)
            {
                writeNumber<std::uint8_t>(item, VID_CAN_DBC_LENGTH, info.bitLength);
                writeNumber<std::uint8_t>(item, VID_CAN_DBC_START_BIT, info.bitStart);
            }
            else
            {
                OB5_deleteValue(item, VID_CAN_DBC_LENGTH);
                OB5_deleteValue(item, VID_CAN_DBC_START_BIT);
            }
            if (info.bitMask != 0)
                writeNumber<std::uint64_t>(item, VID_BITMASK_64, info.bitMask);
            else
                OB5_deleteValue(item, VID_BITMASK_64);
            if (info.bitShift != 0)
                writeNumber<std::int16_t>(item, VID_BIT_SHIFT, info.bitShift);
            else
                OB5_deleteValue(item, VID_BIT_SHIFT);
            // The model has three states and the file two values plus absence: unset is removed,
            // big-endian is stored as 0 and any other order as 1.
            if (info.byteOrder != 0)
                writeNumber<std::uint8_t>(item, VID_LITTLE_ENDIAN,
                                          info.byteOrder == LogChannelInfo::BigEndianOrder ? 0 : 1);
            else
                OB5_deleteValue(item, VID_LITTLE_ENDIAN);
            switch (info.numberKind)
            {
            case LogChannelInfo::SignedNumber: writeNumber<std::uint8_t>(item, VID_CAN_DBC_DATA_TYPE, 0); break;
            case LogChannelInfo::UnsignedNumber: writeNumber<std::uint8_t>(item, VID_CAN_DBC_DATA_TYPE, 1); break;
            case LogChannelInfo::RealNumber:
                // Real numbers are stored by width: an elementParameter of 64 gives 3, any other,
                // such as 32, gives 2.
                writeNumber<std::uint8_t>(item, VID_CAN_DBC_DATA_TYPE, info.elementParameter == 64 ? 3 : 2);
                break;
            default: OB5_deleteValue(item, VID_CAN_DBC_DATA_TYPE); break;
            }
        }

        // The link is removed when the output no longer has a sensor; otherwise the item would go
        // on naming the old one.
        if (const kelm::RCPtr<LogSensorInfo>& sensor = info.sensorInfo())
            referenceTo(item, SensorReference, bookmarked(sensor->index));
        else
            deleteReference(item, SensorReference);

        // Both links need bookmarks that resolve. A source without a rate record has -1 here, and
        // referenceTo then does nothing.
        if (const std::shared_ptr<LogChannelInfo> source = info.sourceChannel())
        {
            referenceTo(item, SourceReference, bookmarked(source->itemBookmark()));
            referenceTo(item, RateRecordReference, bookmarked(source->rateBookmark));
        }
    }
    // The rate bookmarks serve only to carry the records from writeSources to the links above, so
    // they are released once every output is done.
    for (const SourcePtr& source : m_sources)
    {
        LogChannelInfo& info = *source->info();
        if (info.rateBookmark > 0)
            OB5_removeBookmark(session, info.rateBookmark);
        info.rateBookmark = -1;
    }
}

// The script is stored as text beside the channel's name, units and range. Channels whose item is
// missing are skipped.
void File::writeMathsChannels()
{
    for (const std::shared_ptr<LogChannelInfo>& channel : m_mathsChannels.channels())
    {
        OB5_Item item = bookmarked(channel->itemBookmark());
        if (item == nullptr)
            continue;
        writeText(item, VID_NAME, channel->name);
        writeText(item, VID_UNITS, channel->units.toString());
        writeText(item, VID_LONG_VARSTR, channel->script);
        writeIdentifier(item, channel->identifier);
        writeNumber<std::uint8_t>(item, VID_AUTO, channel->hasFlag(LogChannelInfo::AutoRange) ? 1 : 0);
        writeNumber<double>(item, VID_LOW, channel->minimum);
        writeNumber<double>(item, VID_HIGH, channel->maximum);
    }
}

// A path that does not exist yet counts as writable here, and so does one whose existence cannot
// be determined; the save itself then reports the failure. For an existing file, both the
// read-only check and the process's write permission must allow it.
bool isReadOnlyTarget(const kelm::String& path)
{
    const std::string narrow = path.toUtf8();
    std::error_code ignored;
    if (!std::filesystem::exists(std::filesystem::path(narrow), ignored))
        return false;
    return kelm::IsReadOnlyFile(path) || ::access(narrow.c_str(), W_OK) != 0;
}

// Stores the tree as it stands. Changes in the model must have been written into it beforehand, as
// saveToPath does.
bool File::saveSession(const kelm::String& path)
{
    if (!m_session || isReadOnlyTarget(path))
        return false;
    const FileOptions options = FileOptions::forSave(m_storedAsType21 ? FileOptions::OpenedAsType21 : 0);
    // The location only points at this text, so the string must live until OB5_save has returned.
    const std::wstring wide = path.ToStdWstring();
    OB5_Location location{};
    location.kind = OB5_LOCATION_FILE;
    location.pointer = wide.c_str();
    return OB5_save(m_session->handle(), &location, options.data(), options.size()) == OB5_OK;
}

// Like saveSession, this stores the tree without running writeModel. On failure the buffer is left
// empty, so a caller never sees a half-written image.
bool File::saveSessionToMemory(std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    if (!m_session)
        return false;
    const FileOptions options = FileOptions::forSave(m_storedAsType21 ? FileOptions::OpenedAsType21 : 0);
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    // The engine is asked for the size first, because the buffer must be allocated before the save
    // fills it. A size of 0 counts as failure.
    const std::uint64_t size = OB5_saveSize(m_session->handle(), &location);
    if (size == 0)
        return false;
    bytes.resize(size);
    location.size = size;
    location.pointer = bytes.data();
    if (OB5_save(m_session->handle(), &location, options.data(), options.size()) != OB5_OK)
    {
        bytes.clear();
        return false;
    }
    return true;
}

bool File::saveToPath(const kelm::String& path)
{
    ensureSessionItem();
    writeModel();
    return saveSession(path);
}

// Moves the session's cursor to the first item of the file's equipment kind. When there is none,
// it returns false with the cursor left on the root, so callers must check the result before using
// the current item.
bool File::seekSessionItem()
{
    if (!m_session)
        return false;
    OB5_Item root = OB5_getRoot(m_session->handle());
    m_session->setCurrent(root);
    OB5_Item item = OB5_getItem(root, m_equipmentKind, 0);
    if (!isAttached(item))
        return false;
    m_session->setCurrent(item);
    return true;
}

// Adds the output to the model first and to the tree second. If the item cannot be made, the
// output still exists in memory, but writeOutputs skips it for want of a bookmark. The item's
// fields are filled in by the next writeModel.
void File::addOutput(std::shared_ptr<LogChannelInfo> info)
{
    if (!info)
        return;
    m_outputs.push_back(kelm::makeRC<Output>(info));
    m_mathInfoDirty = true;
    ensureSessionItem();
    if (!seekSessionItem())
        return;
    OB5_Item parent = m_session->current();
    if (OB5_appendItems(parent, TID_OUTPUT, 1) != OB5_OK)
        return;
    // Appending returns only a status, so the new item is fetched as the last of its type.
    OB5_Item item = OB5_getItem(parent, TID_OUTPUT, OB5_getItemCount(parent, TID_OUTPUT) - 1);
    m_session->setCurrent(item);
    info->setStorageItem(item, TID_OUTPUT, OB5_createBookmark(item));
}

// Same course as addOutput, with the item's path recorded in the source as well.
void File::addSource(std::shared_ptr<LogChannelInfo> info)
{
    if (!info)
        return;
    auto source = kelm::makeRC<Source>(info);
    m_sources.push_back(source);
    m_mathInfoDirty = true;
    ensureSessionItem();
    if (!seekSessionItem())
        return;
    OB5_Item parent = m_session->current();
    if (OB5_appendItems(parent, TID_SOURCE, 1) != OB5_OK)
        return;
    const std::int32_t index = OB5_getItemCount(parent, TID_SOURCE) - 1;
    OB5_Item item = OB5_getItem(parent, TID_SOURCE, index);
    m_session->setCurrent(item);
    info->setStorageItem(item, TID_SOURCE, OB5_createBookmark(item));
    Obsidia5::pathOfItem(item, source->path);
}

void File::addSensor(kelm::RCPtr<LogSensorInfo> sensor)
{
    // A null sensor is ignored before anything is created, so no empty entry gets into the list.
    if (!sensor)
        return;
    ensureSessionItem();
    SensorEntry& entry = m_sensors.emplace_back();
    entry.sensor = sensor;
    m_mathInfoDirty = true;
    if (!isAttached(m_sessionItem))
        return;
    const std::uint16_t type = sensorItemType(*sensor);
    OB5_Item item = Obsidia5::appendItem(m_sessionItem, type);
    if (!isAttached(item))
        return;
    entry.typeId = type;
    // Two different numbers are kept: entry.index receives the item's position from the engine,
    // while sensor->index holds the bookmark used by writeModel and by the output links.
    OB5_getTid(item, &entry.index);
    const std::int32_t mark = OB5_createBookmark(item);
    sensor->index = mark > 0 ? mark : -1;
}

// Takes an output out of the model and the tree. Outputs that used it as input stay in the file
// but lose that input, and their root source is worked out again.
void File::removeOutput(const std::shared_ptr<LogChannelInfo>& info)
{
    const auto found = std::find_if(m_outputs.begin(), m_outputs.end(),
                                    [&](const OutputPtr& output) { return output->info() == info; });
    if (found == m_outputs.end())
        return;
    m_mathInfoDirty = true;
    // Keeps the output alive past the erase, since its address is still compared below and info
    // may be its own pointer.
    const OutputPtr removed = *found;
    if (removed->input != nullptr)
    {
        LogChannelInfo& input = *removed->input->info();
        // The input's derived list is matched by identifier rather than by pointer, and walked
        // backwards because removing an entry shifts the rest. exportCopy depends on this list
        // being up to date when it looks for unused sources.
        for (std::size_t i = input.derivedInfos().size(); i-- > 0;)
            if (input.derivedInfos()[i]->identifier == info->identifier)
                input.removeDerived(i);
    }
    m_outputs.erase(found);
    for (const OutputPtr& output : m_outputs)
    {
        if (output->info()->sourceChannel() == info)
            output->info()->detachSource();
        if (output->input == removed.get())
        {
            output->input = nullptr;
            // The root source is remembered between calls, so it is reset first; the call after it
            // finds the new one straight away.
            output->resetRootSource();
            output->rootSource();
        }
    }
    if (m_session)
    {
        // The item must be fetched while the bookmark still exists. The channel's storage link is
        // cleared before the item is deleted, so it never names a deleted item. An item without a
        // parent is not deleted.
        OB5_Item item = bookmarked(info->itemBookmark());
        if (info->itemBookmark() > 0)
            OB5_removeBookmark(m_session->handle(), info->itemBookmark());
        info->setStorageItem(nullptr, info->itemTypeId(), -1);
        if (item != nullptr && OB5_getParent(item) != nullptr)
            OB5_deleteItem(item);
    }
}

// Removes a source with its samples. Its outputs are not removed: they are detached and stay in
// the list without this source.
void File::removeSource(const std::shared_ptr<LogChannelInfo>& info)
{
    const auto found = std::find_if(m_sources.begin(), m_sources.end(),
                                    [&](const SourcePtr& source) { return source->info() == info; });
    if (found == m_sources.end())
        return;
    m_mathInfoDirty = true;
    const SourcePtr removed = *found;
    for (const OutputPtr& output : m_outputs)
    {
        if (output->info()->sourceChannel() == info)
            output->info()->detachSource();
        // Outputs further down a chain reach the source only through their root, so both the
        // direct input and the root are compared. The input is cleared only where it is the
        // removed source itself.
        if (output->input == removed.get() || output->rootSource() == removed.get())
        {
            if (output->input == removed.get())
                output->input = nullptr;
            output->resetRootSource();
            output->rootSource();
        }
    }
    m_sources.erase(found);
    if (m_session)
    {
        // The samples may sit in an item of their own, so it is deleted separately, and the
        // pointers into it are cleared at once.
        if (OB5_Item data = bookmarked(removed->dataBookmark))
            OB5_deleteItem(data);
        removed->dataPointer = nullptr;
        removed->valueHandle = nullptr;
        removed->dataSize = 0;
        OB5_Item item = bookmarked(info->itemBookmark());
        if (info->itemBookmark() > 0)
            OB5_removeBookmark(m_session->handle(), info->itemBookmark());
        info->setStorageItem(nullptr, info->itemTypeId(), -1);
        if (item != nullptr && OB5_getParent(item) != nullptr)
            OB5_deleteItem(item);
    }
}

void File::removeMathChannel(const std::shared_ptr<LogChannelInfo>& info)
{
    if (!m_mathsChannels.contains(info))
        return;
    m_mathInfoDirty = true;
    if (m_session)
    {
        OB5_Item item = bookmarked(info->itemBookmark());
        if (info->itemBookmark() > 0)
            OB5_removeBookmark(m_session->handle(), info->itemBookmark());
        info->setStorageItem(nullptr, info->itemTypeId(), -1);
        if (item != nullptr && OB5_getParent(item) != nullptr)
            OB5_deleteItem(item);
    }
    // Comes last because info may refer to the list's own pointer, which is still needed for the
    // item above.
    m_mathsChannels.removeChannel(info);
}

// Copies a marker into a record but leaves the record's identifier and bookmark alone. That is
// what lets writeMarkers fill a reused record without losing the item it belongs to.
void File::fillMarkerRecord(const LogDataMarker& marker, LapMarkRecord& record)
{
    // Marker times are in nanoseconds, records in whole milliseconds, with the rest cut off:
    // 83456789012 becomes 83456.
    record.runTime = kelm::narrow_cast<std::uint32_t>(static_cast<std::int64_t>(marker.time / 1000000));
    record.code = static_cast<std::uint8_t>(marker.id);
    record.extendedType = marker.kind;
    record.enabled = marker.enabled;
    record.visible = marker.flag3;
    record.lapFlag = marker.split;
    record.name = marker.text1;
    record.description = marker.text2;
    // extra2 is a time in nanoseconds, split here into the separate clock fields of the record.
    const TimeSpan span = TimeSpan::fromNanoseconds(marker.extra2);
    record.hours = static_cast<std::uint8_t>(span.hours);
    record.minutes = static_cast<std::uint8_t>(span.minutes);
    record.seconds = static_cast<std::uint8_t>(span.seconds);
    record.milliseconds = static_cast<std::uint16_t>(span.milliseconds());
    std::int64_t year = 2000;
    std::int64_t month = 1;
    std::int64_t day = 1;
    // extra1 is a Julian day number, with 0 meaning no date; the record then gets 2000-01-01. A
    // value of 2451545 leads to that same date.
    if (marker.extra1 != 0)
        dateOfDayNumber(marker.extra1, year, month, day);
    record.year = static_cast<std::uint16_t>(year);
    record.month = static_cast<std::uint8_t>(month);
    record.day = static_cast<std::uint8_t>(day);
}

// Writes to the session's current item, so the caller must have moved the cursor to the lap mark.
// A record without a bookmark gets one here and can be found again on the next save.
void File::writeMarkerRecord(LapMarkRecord& record)
{
    if (!m_session)
        return;
    OB5_Item item = m_session->current();
    if (!isAttached(item))
        return;
    if (record.bookmark <= 0)
    {
        const std::int32_t mark = OB5_createBookmark(item);
        record.bookmark = mark > 0 ? mark : -1;
    }
    writeLapMark(item, record);
}

// Removes the run time and the data items directly below the session item. The cleared m_hasData
// also takes effect when no session item was found, and makes writeSources rate each source by its
// outputs.
void File::stripData()
{
    if (!m_session)
        return;
    if (seekSessionItem())
    {
        OB5_Item item = m_session->current();
        OB5_deleteValue(item, VID_RUNTIME);
        OB5_deleteItems(item, TID_DATA);
    }
    m_hasData = false;
}

// Copies values and children from one tree into another, adding to what the target already holds.
// Recorded samples are left out: their items are created, but stay empty. A pair with a detached
// side is skipped together with everything below it.
void File::copyTree(OB5_Item from, OB5_Item to)
{
    // An explicit stack: a hostile file's depth costs memory, never the thread's stack.
    std::vector<std::pair<OB5_Item, OB5_Item>> pending{{from, to}};
    while (!pending.empty())
    {
        const auto [source, target] = pending.back();
        pending.pop_back();
        if (!isAttached(source) || !isAttached(target))
            continue;
        bool sampleData = false;
        // A data item counts as recorded samples only two levels below the root, that is, as a
        // child of a top-level item. Data items at other depths are copied with their contents.
        if (OB5_getTid(source, nullptr) == TID_DATA)
        {
            OB5_Item parent = OB5_getParent(source);
            OB5_Item grandparent = isAttached(parent) ? OB5_getParent(parent) : nullptr;
            // The engine's root has type 0; a tree copied below a TID_ROOT item counts too.
            sampleData = grandparent != nullptr &&
                         (OB5_getParent(grandparent) == nullptr || OB5_getTid(grandparent, nullptr) == TID_ROOT);
        }
        if (!sampleData)
        {
            for (std::uint16_t vid : Obsidia5::getValueList(source))
            {
                // The size is not copied by itself, because OB5_insertData stores it together with
                // the block.
                if (vid == VID_DATA_SIZE)
                    continue;
                if (vid != VID_DATA)
                {
                    OB5_copyValue(source, target, vid);
                    continue;
                }
                std::uint32_t size = 0;
                if (!stfitems::readNumber(source, VID_DATA_SIZE, size))
                    continue;
                std::vector<std::uint8_t> bytes(size);
                const std::uint32_t got = size != 0 ? OB5_getValue(source, VID_DATA, bytes.data(), size) : 0;
                // Shrinks the buffer to what was really read, so the inserted block never claims
                // more bytes than the source delivered.
                bytes.resize(got);
                OB5_Location block{};
                block.kind = OB5_LOCATION_MEMORY;
                block.size = bytes.size();
                block.pointer = bytes.data();
                OB5_insertData(target, &block, 0);
            }
        }
        for (std::uint16_t type : Obsidia5::getTypeList(source))
        {
            const std::int32_t count = OB5_getItemCount(source, type);
            if (count <= 0)
                continue;
            // The target may already hold items of this type, so the new ones start at base: with
            // 2 present and 3 appended, source item 0 goes to target item 2.
            const std::int32_t base = OB5_getItemCount(target, type);
            if (OB5_appendItems(target, type, count) != OB5_OK)
                continue;
            // Pushed from last to first, because the stack hands back the latest entry first;
            // items of one type are thus copied in their own order.
            for (std::int32_t i = count - 1; i >= 0; --i)
                pending.emplace_back(OB5_getItem(source, type, i), OB5_getItem(target, type, base + i));
        }
    }
}

bool File::exportCalibration(const kelm::String& path, std::uint32_t options) const
{
    static_cast<void>(path);
    static_cast<void>(options);
    return false;
}

} // namespace vlx::stf
