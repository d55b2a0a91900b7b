/*
 * Holds the bytes of one calibration laid out by a definition: a current image, a loaded image and
 * state bytes per region, plus sparse pages for addresses outside them. Reads and writes first ask
 * placeOf() where a reference is served. A write that changes data queues its range in
 * noteDataChanged(), and flush() delivers the queued ranges at once or when the outermost update
 * ends. The revision rises with region changes and tells the object index when to rebuild. Queries
 * such as changedObjects() turn byte differences into address ranges and those into objects.
 */
#include "calibration/kelmcom_calibration.h"

#include "edx/kelmcom_edxextension.h"
#include "edx/kelmcom_runtimefunctions.h"
#include "model/kelmcom_ecuobject.h"
#include "model/kelmcom_region.h"

#include "base/kelm_stringarg.h"
#include "codec/kelm_digest.h"
#include "text/kelm_hex.h"

#include <algorithm>
#include <cstring>
#include <utility>

#ifndef SCREENMILL_VERSION_TEXT
#define SCREENMILL_VERSION_TEXT ""
#endif

namespace kelmcom {

namespace {

// Stands for no state given: writeImage() then leaves the stored state alone, and writeOther()
// just marks the byte as written.
constexpr std::uint8_t WholeState = KeepState;

// One 64-bit key for extension and address: extension 2 with address 0x10 gives
// 0x0002000000000010. Pages are numbered from it, and changedObjects() compares it with the keys
// of the range set, so both need the same layout.
std::uint64_t linearOf(const DataRef& ref) noexcept
{
    return (std::uint64_t{ref.extension} << 48) + ref.address;
}

void checkRawSize(std::size_t size)
{
    if (size > EcuRaw::MaxSize)
        EcuRaw::throwInvalidSize();
}

// Changed or matching bytes of one region as runs, added to the set.
template <class Matches>
void addRuns(AddressRangeSet& set, std::uint32_t start, std::uint16_t extension, std::size_t count, Matches&& matches)
{
    // With start 0x100 and matches at 2, 3, 4 and 7, this inserts 0x102 with length 3 and 0x107
    // with length 1.
    std::size_t j = 0;
    while (j < count) {
        if (!matches(j)) {
            ++j;
            continue;
        }
        const std::size_t first = j;
        while (j < count && matches(j))
            ++j;
        set.insert(start + static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(j - first), extension);
    }
}

} // namespace

Calibration::Calibration(Kyn* definition)
    : m_definition(definition), m_editorName(L"KELM Screen Mill"),
      m_editorVersion(kelm::String::fromUtf8(SCREENMILL_VERSION_TEXT)), m_vendor(L"KELM")
{
    buildRegionTable();
    sizeImages();
    if (Kyn* document = m_definition.get())
        for (const auto& item : document->logMaps)
            if (LogMap* logMap = item->asLogMap())
                sizeLogMapData(*logMap, m_logMapData[logMap]);
    resetUserScalarStates();
    rebuildExtension();
}

Calibration::Calibration(const Calibration& other)
    : ICalibration(other), m_definition(other.m_definition), m_regionData(other.m_regionData),
      m_loadedData(other.m_loadedData), m_regionStates(other.m_regionStates), m_editorName(other.m_editorName),
      m_editorVersion(other.m_editorVersion), m_vendor(other.m_vendor), m_filePath(other.m_filePath)
{
    setRevision(other.revision());
    for (const auto& [number, page] : other.m_otherMemory)
        m_otherMemory.emplace(number, std::make_unique<Page>(*page));
    buildRegionTable();
    copyCompanions(other);
    rebuildExtension();
    // The copy makes itself the definition's active calibration, so clone() has this effect too
    // although it is const.
    if (Kyn* document = m_definition.get())
        document->setActiveCalibration(this);
    resetUserScalarStates();
}

Calibration::~Calibration()
{
    // Listeners may still ask the calibration while it goes.
    emitDestroying();
}

// The caller owns the returned object.
Calibration* Calibration::clone() const
{
    return new Calibration(*this);
}

void Calibration::buildRegionTable()
{
    m_regionTable.clear();
    const Kyn* document = m_definition.get();
    if (!document)
        return;
    for (const auto& item : document->regions) {
        const auto* region = static_cast<const Region*>(item.get());
        // The bytes before the last element: the checksum, when there is one, is no value.
        const std::uint32_t counted = region->end.address >= region->start.address && region->end.hasAddress()
                                          ? region->end.address - region->start.address
                                          : 0;
        // With a start of 0x8000 and the end element at 0x80FC, counted is 0xFC. A region whose
        // end has no address or lies before its start counts no bytes, so changedObjects() and
        // objectsWithState() find nothing in it.
        m_regionTable.push_back({region->start.address, region->size, region->start.extension, counted});
    }
}

void Calibration::sizeImages()
{
    const Kyn* document = m_definition.get();
    if (!document)
        return;
    // Summed in 64 bits and checked before an image is allocated, so oversized regions are refused
    // without taking the memory first.
    std::uint64_t total = 0;
    for (const auto& item : document->regions) {
        const auto* region = static_cast<const Region*>(item.get());
        if (region->present)
            total += region->size;
    }
    if (total > MaxRegionBytes)
        throw CalibrationException(
            kelm::translate(L"ECU definition regions too large for a calibration (%0 bytes)").arg(total));
    for (const auto& item : document->regions) {
        const auto* region = static_cast<const Region*>(item.get());
        // An absent region still gets empty vectors, so that an index means the same region here,
        // in m_regionTable and in the definition's list.
        const std::size_t size = region->present ? region->size : 0;
        m_regionData.emplace_back(size, std::uint8_t{0});
        m_loadedData.emplace_back(size, std::uint8_t{0});
        m_regionStates.emplace_back(size, std::uint8_t{0});
    }
}

// Where a reference is served.

Calibration::Place Calibration::placeOf(const DataRef& ref) const
{
    // Just the first address is looked up, so a reference may run past the end of its region, and
    // the callers clip it to the image. Where regions overlap, the first in definition order wins.
    // A region that is not present still sets the region index, but image stays false.
    Place place;
    for (std::size_t i = 0; i < m_regionTable.size(); ++i) {
        const RegionEntry& entry = m_regionTable[i];
        // The extension is not compared; the end is computed in 64 bits.
        if (entry.start <= ref.address && std::uint64_t{ref.address} < std::uint64_t{entry.start} + entry.size) {
            place.region = static_cast<int>(i);
            place.offset = ref.address - entry.start;
            break;
        }
    }
    if (place.region < 0)
        return place;
    const Kyn* document = m_definition.get();
    const Region* region = document ? document->regionAt(place.region) : nullptr;
    place.image = (!region || region->present) && static_cast<std::size_t>(place.region) < m_regionData.size();
    return place;
}

// Also refuses when there is no definition, unlike readBytes(), which then reads the pages.
bool Calibration::refusedOutside(const DataRef& ref) const
{
    const Kyn* document = m_definition.get();
    return !document || !document->isOutsideCalibration(ref);
}

// Either buffer may be null. The range is taken page by page, since a page may exist beside one
// that does not; a missing page reads as zeros marked StateNeverWrittenBit and is not created.
void Calibration::readOther(const DataRef& ref, std::uint8_t* data, std::uint8_t* states) const
{
    const std::uint64_t first = linearOf(ref);
    std::size_t done = 0;
    while (done < ref.size) {
        const std::uint64_t at = first + done;
        const std::uint64_t number = at / PageSize;
        const std::size_t within = static_cast<std::size_t>(at % PageSize);
        const std::size_t count = std::min<std::size_t>(PageSize - within, ref.size - done);
        const auto page = m_otherMemory.find(number);
        if (page == m_otherMemory.end()) {
            if (data)
                std::memset(data + done, 0, count);
            if (states)
                std::memset(states + done, StateNeverWrittenBit, count);
        } else {
            if (data)
                std::memcpy(data + done, page->second->data.data() + within, count);
            if (states)
                std::memcpy(states + done, page->second->states.data() + within, count);
        }
        done += count;
    }
}

// Reads.

EcuRaw Calibration::rawValue(const DataRef& ref, std::uint8_t* state)
{
    const Place place = placeOf(ref);
    // Observers hear of the read before the size check, so also of one that then throws. The loop
    // walks the vector itself, so an observer must not add or remove observers during the call.
    for (ReadObserver* observer : m_readObservers)
        observer->rawValueRead(ref, place.region >= 0);
    checkRawSize(ref.size);
    EcuRaw value;
    value.setSize(ref.size);
    if (place.image) {
        const auto& image = m_regionData[static_cast<std::size_t>(place.region)];
        const auto& states = m_regionStates[static_cast<std::size_t>(place.region)];
        // The state reported is that of the first byte, even for a wider value.
        if (state)
            *state = place.offset < states.size() ? states[place.offset] : 0;
        for (std::size_t i = 0; i < ref.size && place.offset + i < image.size(); ++i)
            value.data()[i] = image[place.offset + i];
        return value;
    }
    std::array<std::uint8_t, EcuRaw::MaxSize> states{};
    readOther(ref, value.data(), states.data());
    // Outside the images one unwritten byte marks the whole value as never written; other state
    // bits are not passed on.
    if (state) {
        const bool fresh = std::any_of(states.begin(), states.begin() + ref.size,
                                       [](std::uint8_t s) { return (s & StateNeverWrittenBit) != 0; });
        *state = fresh ? StateNeverWrittenBit : 0;
    }
    return value;
}

// Reads the image kept for comparison and does not tell the read observers. Without an image for
// the reference, the value comes back with its size set and no bytes copied in.
EcuRaw Calibration::loadedRawValueInRegion(const DataRef& ref, bool* inRegion)
{
    checkRawSize(ref.size);
    const Place place = placeOf(ref);
    EcuRaw value;
    value.setSize(ref.size);
    if (inRegion)
        *inRegion = place.image;
    if (!place.image)
        return value;
    const auto& image = m_loadedData[static_cast<std::size_t>(place.region)];
    for (std::size_t i = 0; i < ref.size && place.offset + i < image.size(); ++i)
        value.data()[i] = image[place.offset + i];
    return value;
}

bool Calibration::readBytes(const DataRef& ref, std::uint8_t* data, std::uint8_t* states)
{
    const Place place = placeOf(ref);
    if (place.image) {
        const auto& image = m_regionData[static_cast<std::size_t>(place.region)];
        // The buffers are filled up to the image's end; what lies past it stays as the caller left
        // it, and the result is still true.
        const std::size_t available = place.offset < image.size() ? image.size() - place.offset : 0;
        const std::size_t count = std::min<std::size_t>(ref.size, available);
        if (data && count != 0)
            std::memcpy(data, image.data() + place.offset, count);
        if (states && count != 0)
            std::memcpy(states, m_regionStates[static_cast<std::size_t>(place.region)].data() + place.offset, count);
        return true;
    }
    // A reference that the definition counts as part of the calibration but that has no image is
    // refused, not read as zeros.
    const Kyn* document = m_definition.get();
    if (document && !document->isOutsideCalibration(ref))
        return false;
    readOther(ref, data, states);
    return true;
}

// Null and repeated observers are ignored, so one removeReadObserver() is enough. Plain pointers
// are kept, so an observer has to be removed before it is destroyed.
void Calibration::addReadObserver(ReadObserver* observer)
{
    if (observer && std::find(m_readObservers.begin(), m_readObservers.end(), observer) == m_readObservers.end())
        m_readObservers.push_back(observer);
}

void Calibration::removeReadObserver(ReadObserver* observer)
{
    std::erase(m_readObservers, observer);
}

// Writes.

bool Calibration::writeImage(const Place& place, const DataRef& ref, const std::uint8_t* data, std::uint8_t state,
                             const std::uint8_t* states)
{
    if (ref.size == 0)
        return true;
    auto& image = m_regionData[static_cast<std::size_t>(place.region)];
    auto& stateImage = m_regionStates[static_cast<std::size_t>(place.region)];
    bool changed = false;
    for (std::size_t i = 0; i < ref.size && place.offset + i < image.size(); ++i) {
        std::uint8_t& byte = image[place.offset + i];
        std::uint8_t& old = stateImage[place.offset + i];
        const std::uint8_t wanted = states ? states[i] : state;
        // A locked byte keeps both its value and its state, and the write still returns true. A
        // write therefore cannot lift a lock, while resetStates() can.
        if ((old & StateLockedBit) != 0)
            continue;
        if (data[i] != byte) {
            byte = data[i];
            changed = true;
        }
        if (wanted != WholeState && wanted != old) {
            old = static_cast<std::uint8_t>(wanted & ~StateRegionWriteBit);
            changed = true;
        }
    }
    // A new state alone counts as a change here. The whole reference is announced, not just the
    // bytes that differ.
    if (changed) {
        m_digestCache.clear();
        noteDataChanged(ref);
    }
    return true;
}

bool Calibration::writeOther(const DataRef& ref, const std::uint8_t* data, std::uint8_t state,
                             const std::uint8_t* states)
{
    if (refusedOutside(ref))
        return false;
    const std::uint64_t first = linearOf(ref);
    bool changed = false;
    std::size_t done = 0;
    while (done < ref.size) {
        const std::uint64_t at = first + done;
        const std::size_t within = static_cast<std::size_t>(at % PageSize);
        const std::size_t count = std::min<std::size_t>(PageSize - within, ref.size - done);
        // The map entry starts as a null pointer, so the first accepted write to a page creates
        // it.
        auto& page = m_otherMemory[at / PageSize];
        if (!page)
            page = std::make_unique<Page>();
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t& byte = page->data[within + i];
            std::uint8_t& old = page->states[within + i];
            // The lock holds outside the regions too.
            if ((old & StateLockedBit) != 0)
                continue;
            if (data[done + i] != byte) {
                byte = data[done + i];
                changed = true;
            }
            if (states)
                old = states[done + i];
            else if (state != WholeState)
                old = state;
            else
                old = static_cast<std::uint8_t>(old & ~StateNeverWrittenBit);
        }
        done += count;
    }
    // Differing data is announced, a state-only write is not. The digest covers the region images
    // alone, so its cache can stay.
    if (changed)
        noteDataChanged(ref);
    return true;
}

bool Calibration::writeBytes(const DataRef& ref, const std::uint8_t* data, std::uint8_t state)
{
    const Place place = placeOf(ref);
    return place.image ? writeImage(place, ref, data, state, nullptr) : writeOther(ref, data, state, nullptr);
}

bool Calibration::writeBytesWithStates(const DataRef& ref, const std::uint8_t* data, const std::uint8_t* states)
{
    const Place place = placeOf(ref);
    // Without a buffer every byte counts as written with no state of its own.
    return place.image ? writeImage(place, ref, data, WholeState, states)
                       : writeOther(ref, data, WholeState, states);
}

bool Calibration::setRawValue(const DataRef& ref, const EcuRaw& value, const EcuRaw& mask, std::uint8_t state)
{
    if (mask.size() == 0) {
        checkRawSize(ref.size);
        // The value's bytes past its count are zero, so a reference wider than the value
        // writes zeros there rather than reading past it.
        return writeBytes(ref, value.data(), state);
    }
    // Bits set in the mask come from the value, the others from the current bytes: value 0x0F,
    // mask 0x3C and current 0xF0 give 0x0C | 0xC0 = 0xCC. The current bytes come through
    // rawValue(), so read observers also hear of a masked write.
    const EcuRaw current = rawValue(ref, nullptr);
    checkRawSize(std::max({value.size(), mask.size(), current.size()}));
    EcuRaw merged;
    merged.setSize(value.size());
    for (std::size_t i = 0; i < EcuRaw::MaxSize; ++i)
        merged.data()[i] = static_cast<std::uint8_t>((value[i] & mask[i]) | (current[i] & ~mask[i]));
    merged.setSize(value.size());
    return writeBytes(ref, merged.data(), state);
}

// Change batches.

void Calibration::noteDataChanged(const DataRef& ref)
{
    // An empty range names no byte, and the service refuses it.
    if (ref.size == 0)
        return;
    // The definition, not placeOf(), decides which list the range joins, and without one it counts
    // as outside the regions.
    const Kyn* document = m_definition.get();
    const int region = document ? document->regionIndexOf(ref) : -1;
    (region < 0 ? m_pendingOtherChanges : m_pendingRegionChanges).push_back(ref);
    if (m_updateDepth == 0)
        flush();
}

// Updates nest: with two begun, the first endUpdate() keeps the ranges queued and the second
// delivers them. An extra endUpdate() leaves the depth at zero.
void Calibration::beginUpdate()
{
    ++m_updateDepth;
}

void Calibration::endUpdate()
{
    if (m_updateDepth > 0)
        --m_updateDepth;
    if (m_updateDepth == 0)
        flush();
}

void Calibration::flushBatch(std::vector<ChangeDetail>& pending,
                             kelm::Signal<const std::vector<ChangeDetail>&>& kindSignal, bool countRevision)
{
    if (pending.empty())
        return;
    // Taken out: what receivers and slots queue meanwhile waits for the next flush, and the
    // storage of the batch before is reused for it.
    m_batch.clear();
    std::swap(m_batch, pending);
    // Receivers are collected for the whole batch before the first is told, and they are told
    // while the revision is still the old one. The slots below run after it has gone up.
    m_collected.clearNotifications();
    m_notifications.collectAll(m_batch, m_collected);
    m_collected.deliverNotifications();
    m_collected.clearNotifications();
    if (countRevision)
        setRevision(revision() + 1);
    // Slots get a reference to m_batch, which a later batch overwrites, so one that keeps the
    // ranges must copy them.
    kindSignal.emit(m_batch);
    dataChanged.emit(m_batch);
}

void Calibration::flush()
{
    // A write from a receiver or a slot queues its range; it is not delivered inside this one.
    if (m_flushing)
        return;
    m_flushing = true;
    // Clears the flag even when a receiver or slot throws; otherwise later flushes would return at
    // once.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_flushing};
    // Goes round again while the runtime functions add ranges, so that these are delivered too,
    // and ends with the first round that adds none.
    for (;;) {
        flushBatch(m_pendingRegionChanges, regionDataChanged, true);
        flushBatch(m_pendingOtherChanges, otherDataChanged, false);
        // Objects the runtime functions switched on or off count as changed; ranges queued
        // while receivers were told wait for the next flush unless the functions add some.
        const std::size_t queued = m_pendingRegionChanges.size();
        if (!m_runtimeFunctions || !m_runtimeFunctions->update(&m_pendingRegionChanges) ||
            m_pendingRegionChanges.size() == queued)
            break;
    }
}

void Calibration::notifyAllChanged()
{
    if (const Kyn* document = m_definition.get())
        for (const auto& item : document->regions) {
            const auto* region = static_cast<const Region*>(item.get());
            // The end element's own size is included here, unlike in the region table: a start of
            // 0x8000 and a 4-byte end at 0x80FC give 0x100 bytes. The sum needs 64 bits so as not
            // to wrap, and the length is then capped at what 32 bits hold.
            const std::uint64_t end = std::uint64_t{region->end.address} + region->end.size;
            if (end <= region->start.address)
                continue;
            const std::uint64_t size = std::min<std::uint64_t>(end - region->start.address, 0xFFFFFFFFu);
            m_pendingRegionChanges.push_back(
                {region->start.address, static_cast<std::uint32_t>(size), region->start.extension});
        }
    // Called directly, so an open update does not hold the ranges back, and those it had queued go
    // out with them.
    flush();
}

void Calibration::resetStates(std::uint8_t fill)
{
    // The fill overwrites locks as well. Data bytes and the pages outside the regions are left
    // alone, so the cached digest still holds.
    for (auto& states : m_regionStates)
        std::fill(states.begin(), states.end(), fill);
    setRevision(revision() + 1);
    std::vector<ChangeDetail> ranges;
    ranges.reserve(m_regionTable.size());
    for (const RegionEntry& entry : m_regionTable)
        ranges.push_back({entry.start, entry.size, entry.extension});
    // Emitted directly instead of queued, so an open update does not delay it and m_notifications
    // is not asked.
    regionDataChanged.emit(ranges);
    dataChanged.emit(ranges);
    for (auto& [logMap, record] : m_logMapData) {
        std::fill(record.cellStates.begin(), record.cellStates.end(), fill);
        logMapChanged.emit(logMap, -1, -1);
    }
}

// Queries.

std::string Calibration::contentDigest()
{
    // An empty cache means not computed, since even without images the digest gives 64 hex
    // characters. writeImage() empties it on a change. Images are hashed in region order; states
    // and outside pages take no part.
    if (m_digestCache.empty()) {
        kelm::Sha256 digest;
        for (const auto& image : m_regionData)
            if (!image.empty())
                digest.update(image.data(), image.size());
        const kelm::Sha256::Digest bytes = digest.final();
        m_digestCache = kelm::BytesToHexString(bytes.data(), bytes.size());
    }
    return m_digestCache;
}

std::vector<EcuObject*> Calibration::ecuObjects() const
{
    std::vector<EcuObject*> objects;
    const Kyn* document = m_definition.get();
    if (!document)
        return objects;
    const KynItemList* lists[] = {
        &document->options,      &document->parameters,      &document->tables,   &document->maps,
        &document->regions,      &document->userScalars,     &document->ecuStrings, &document->logMaps,
        &document->enumerations, &document->parameterTables, &document->profiles, &document->categories,
    };
    for (const KynItemList* list : lists)
        for (const auto& item : *list)
            if (EcuObject* object = item->asEcuObject())
                objects.push_back(object);
    return objects;
}

void Calibration::buildObjectIndex()
{
    m_objectIndex = AddressIndex();
    // Every object kind lays its elements out one after the other, so the whole reference
    // answers as its elements would.
    for (EcuObject* object : ecuObjects())
        if ((object->flags() & EcuObject::FlagInCalibration) != 0)
            m_objectIndex.add(object->dataRef(this), object);
    // Object references are resolved against this calibration, so the index is tied to the
    // revision it was built at, and objectsAt() rebuilds it once that has moved on.
    m_objectIndexRevision = revision();
}

unsigned Calibration::objectsAt(const DataRef& ref, std::vector<MetaObject*>* objects)
{
    if (m_objectIndexRevision < 0 || m_objectIndexRevision != revision())
        buildObjectIndex();
    m_objectResults.clear();
    m_objectIndex.query(ref, m_objectResults);
    const auto count = static_cast<unsigned>(m_objectResults.size());
    if (!objects)
        return count;
    if (objects->empty()) {
        objects->assign(m_objectResults.begin(), m_objectResults.end());
        return count;
    }
    // Places are found by binary search, so the caller's vector must be sorted by pointer. Objects
    // already in it are not added twice but still count: with three found and two of them known,
    // one is inserted and 3 is returned.
    for (EcuObject* found : m_objectResults) {
        MetaObject* object = found;
        const auto at = std::lower_bound(objects->begin(), objects->end(), object);
        if (at == objects->end() || *at != object)
            objects->insert(at, object);
    }
    return count;
}

std::vector<EcuObject*> Calibration::objectsIn(const AddressRangeSet& ranges) const
{
    std::vector<EcuObject*> found;
    if (ranges.empty())
        return found;
    for (EcuObject* object : ecuObjects()) {
        // The whole extent is tested, so an object is found when a single one of its bytes lies in
        // a range.
        const DataRef whole = object->dataRef(const_cast<Calibration*>(this));
        if (whole.hasAddress() && ranges.overlaps(whole.address, whole.size, whole.extension))
            found.push_back(object);
    }
    return found;
}

std::vector<MetaObject*> Calibration::changedObjects()
{
    // Byte differences within the counted part of the regions pick the candidates; then the
    // elements at those bytes are read from both images. An object that covers a changed byte but
    // whose elements read the same is not listed.
    AddressRangeSet changed;
    if (m_loadedData.size() >= m_regionData.size())
        for (std::size_t i = 0; i < m_regionData.size() && i < m_regionTable.size(); ++i) {
            const auto& now = m_regionData[i];
            const auto& loaded = m_loadedData[i];
            const std::size_t count = std::min({now.size(), loaded.size(), std::size_t{m_regionTable[i].counted}});
            addRuns(changed, m_regionTable[i].start, m_regionTable[i].extension, count,
                    [&](std::size_t j) { return now[j] != loaded[j]; });
        }
    std::vector<MetaObject*> result;
    for (EcuObject* object : objectsIn(changed)) {
        const DataRef base = object->ref();
        // An element size of zero would divide by zero below.
        if (base.size == 0)
            continue;
        std::vector<int> counts;
        for (int k = 0; const MetaObject* axis = object->axis(k); ++k)
            counts.push_back(axis->elementCount(this));
        const std::uint64_t first = linearOf(object->dataRef(this));
        const std::uint64_t elements = object->dataRef(this).size / base.size;
        // Only the elements whose bytes changed can read differently.
        bool differs = false;
        for (const AddressRangeSet::Entry& range : changed.entries()) {
            // For six 2-byte elements from 0x100 with bytes 0x105 and 0x106 changed, low is 0x105
            // and high 0x107. The loop starts at 5 / 2 = 2 and stops at 4, which begins at 0x108,
            // so elements 2 and 3 are compared.
            const std::uint64_t low = std::max(range.key(), first);
            const std::uint64_t high = std::min(range.endKey(), first + elements * base.size);
            for (std::uint64_t e = low < high ? (low - first) / base.size : elements;
                 !differs && e < elements && first + e * base.size < high; ++e) {
                std::vector<int> index(counts.size(), 0);
                std::uint64_t rest = e;
                // The last axis runs fastest: with counts 3 and 4, element 6 gives 6 % 4 = 2 and
                // then 1 % 3 = 1, so the index is 1, 2. An empty axis is taken as one element to
                // keep the division valid.
                for (std::size_t k = counts.size(); k-- > 0;) {
                    const auto count = static_cast<std::uint64_t>(std::max(counts[k], 1));
                    index[k] = static_cast<int>(rest % count);
                    rest /= count;
                }
                differs = readObjectRaw(*object, index, nullptr) != loadedObjectRaw(*object, index);
            }
            if (differs)
                break;
        }
        if (differs)
            result.push_back(object);
    }
    return result;
}

std::vector<MetaObject*> Calibration::objectsWithState(std::uint8_t mask)
{
    AddressRangeSet matching;
    // A mask below 32 is a code that the state's code bits must equal. From 32 up, its top three
    // bits must be set in the state and the lower ones are ignored: 0x60 finds 0x65 but not 0x45.
    const std::uint8_t high = mask & 0xE0;
    for (std::size_t i = 0; i < m_regionStates.size() && i < m_regionTable.size(); ++i) {
        const auto& states = m_regionStates[i];
        const std::size_t count = std::min(states.size(), std::size_t{m_regionTable[i].counted});
        addRuns(matching, m_regionTable[i].start, m_regionTable[i].extension, count, [&](std::size_t j) {
            return mask < 32 ? (states[j] & StateCodeMask) == mask : (high & states[j]) == high;
        });
    }
    const std::vector<EcuObject*> found = objectsIn(matching);
    return {found.begin(), found.end()};
}

} // namespace kelmcom
