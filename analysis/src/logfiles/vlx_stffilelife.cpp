// The life of an STF file beyond opening it: the metadata save, the full save under a new
// name, the trimmed copy, the logger setup taken out into another file object, the lap
// markers written back, new maths channels and the calibration load of ECU logs.
#include "logfiles/vlx_stffile.h"

#include "logdata/vlx_logdatamarker.h"
#include "logfiles/vlx_stfitems.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_narrowcast.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_set>
#include <vector>

namespace vlx::stf {

namespace {

using stfitems::isAttached;
using stfitems::readNumber;
using stfitems::writeNumber;

constexpr std::int64_t NanosecondsPerMillisecond = 1000000;

// A null flag means the caller offers no way to cancel, so the work runs to its end.
bool stopped(const std::atomic<bool>* keepGoing)
{
    return keepGoing != nullptr && !keepGoing->load();
}

void report(const ExportProgress& progress, double fraction)
{
    if (progress)
        progress(fraction);
}

// Reads Uuid::Size bytes from the front of extraBytes, so the marker must hold at least that many.
// The result is the key by which writeMarkers pairs a marker with its stored record.
kelm::Uuid markerGuid(const LogDataMarker& marker)
{
    kelm::Uuid guid;
    std::memcpy(guid.data(), marker.extraBytes.data(), kelm::Uuid::Size);
    return guid;
}

// Rounding in 128 bits: the request's times may be anywhere in 64.
std::int64_t roundDown(std::int64_t value, std::int64_t step)
{
    // C++ division truncates toward zero, so a negative remainder means the quotient lies one step
    // too high. With step 10, 25 gives 20, and -25 gives first -2, then -3, hence -30.
    __int128 q = static_cast<__int128>(value) / step;
    if (static_cast<__int128>(value) % step < 0)
        --q;
    const __int128 r = q * step;
    // Only the lower bound can be crossed here, as rounding down never raises the value.
    return r < INT64_MIN ? INT64_MIN : static_cast<std::int64_t>(r);
}

// Mirror of roundDown: only a positive remainder moves the quotient. With step 10, 25 gives 30 and
// -25 gives -20; a result above the 64-bit range is held at INT64_MAX.
std::int64_t roundUp(std::int64_t value, std::int64_t step)
{
    __int128 q = static_cast<__int128>(value) / step;
    if (static_cast<__int128>(value) % step > 0)
        ++q;
    const __int128 r = q * step;
    return r > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(r);
}

} // namespace

// Writes only the notes into the tree before saving it. Other changes to the model reach the file
// through saveToPath, which runs writeModel first.
bool File::save(const kelm::String& path, kelm::String* error)
{
    if (!m_session)
    {
        if (error != nullptr)
            *error = kelm::translate(L"Log file is not open.");
        return false;
    }
    writeNotes();
    if (!saveSession(path))
    {
        if (error != nullptr)
            *error = kelm::translate(L"Failed to save to file.");
        return false;
    }
    return true;
}

// m_path changes only after a successful save, so a failed one leaves the object tied to its
// former file.
bool File::saveAs(const kelm::String& path)
{
    if (!saveToPath(path))
        return false;
    m_path = path;
    return true;
}

// Cuts one source's samples down to those from start to end, both in nanoseconds, and stores them
// as a new data block. Sources without a fixed, positive interval or without data are left whole,
// since no sample index can be derived from a time there.
void File::trimBlock(Source& source, std::int64_t start, std::int64_t end, std::int64_t duration)
{
    const std::uint64_t size = source.sampleSize();
    const std::int64_t interval = source.info()->rate.toNanoseconds();
    if (source.info()->rate.kind != RateSpec::Fixed || size == 0 || interval <= 0 || !source.hasData())
        return;
    const std::uint64_t count = source.dataSize / size;
    if (count == 0)
        return;
    // Indices are inclusive at both ends. With an interval of 10 ms, a start of 200 ms and an end
    // of 500 ms, first is 20 and last is 50, so 31 samples stay. An end at or past the duration
    // keeps everything up to the last sample, even samples lying beyond the stated run time.
    std::uint64_t first = start > 0 ? static_cast<std::uint64_t>(start / interval) : 0;
    std::uint64_t last = end < duration && end >= 0 ? static_cast<std::uint64_t>(end / interval) : count - 1;
    if (last < first)
        std::swap(first, last);
    last = std::min(last, count - 1);

    OB5_Item item = bookmarked(source.dataBookmark);
    std::vector<std::uint8_t> kept;
    // The samples are copied out before the item's values are deleted, because the source reads
    // from that same storage. A start past the last sample leaves kept empty, and the block then
    // ends up with no data at all.
    if (first < count)
    {
        kept.resize((last - first + 1) * size);
        source.readBytes(nullptr, first * size, kept.data(), kept.size(), m_session->handle());
    }
    // These members describe the old block, so they are cleared before it goes. If the item is
    // missing or nothing is kept, the source stays in this consistent empty state.
    source.dataPointer = nullptr;
    source.dataSize = 0;
    source.valueHandle = nullptr;
    source.info()->setSampleCount(0);
    if (item == nullptr)
        return;
    OB5_deleteValue(item, VID_DATA);
    OB5_deleteValue(item, VID_DATA_SIZE);
    if (kept.empty())
        return;
    OB5_Location block{};
    block.kind = OB5_LOCATION_MEMORY;
    block.size = kept.size();
    block.pointer = kept.data();
    OB5_insertData(item, &block, 0);
    // Pointer and size are read back from the item, since kept is freed on return and must not be
    // what the source points to.
    std::uint32_t stored = 0;
    source.dataPointer = static_cast<const std::uint8_t*>(OB5_getValuePtr(item, VID_DATA));
    if (source.dataPointer != nullptr && readNumber(item, VID_DATA_SIZE, stored))
        source.dataSize = stored;
    source.info()->setSampleCount(static_cast<std::int64_t>(source.dataSize / size));
}

// Builds the trimmed file in a second File object and saves that one. This object's samples and
// markers stay as they are, though its tree is brought up to date by writeModel. A stop request is
// checked between steps and returns false before anything is written to the path.
bool File::exportCopy(const ExportRequest& request, const ExportProgress& progress, const std::atomic<bool>* keepGoing)
{
    ensureSessionItem();
    auto copy = std::make_unique<File>();
    // Set before the session is made, because the session item is looked up by its equipment kind.
    copy->m_equipmentKind = m_equipmentKind;
    copy->ensureSession();
    report(progress, 0.1);
    if (stopped(keepGoing))
        return false;

    // Brings edits held only in the model into the tree, as the copy is loaded from the tree
    // alone.
    writeModel();
    OB5_copyContents(OB5_getRoot(m_session->handle()), OB5_getRoot(copy->m_session->handle()));
    copy->load();
    if (copy->m_sessionItem == nullptr || stopped(keepGoing))
        return false;

    const std::unordered_set<std::wstring> keep = [&] {
        std::unordered_set<std::wstring> names;
        for (const kelm::String& name : request.channelNames)
            names.insert(name.ToStdWstring());
        return names;
    }();
    auto kept = [&](const kelm::String& name) { return keep.count(name.ToStdWstring()) != 0; };
    // Walks backwards since each removal shifts the entries behind it. Outputs go before sources,
    // because removing an output also takes it off its input's derived list, and the loop over the
    // sources drops those whose list is empty.
    for (std::size_t i = copy->m_outputs.size(); i-- > 0;)
        if (!kept(copy->m_outputs[i]->info()->name))
            copy->removeOutput(copy->m_outputs[i]->info());
    for (std::size_t i = copy->m_mathsChannels.channelCount(); i-- > 0;)
        if (!kept(copy->m_mathsChannels.channelAt(i)->name))
            copy->removeMathChannel(copy->m_mathsChannels.channelAt(i));
    report(progress, 0.2);
    if (stopped(keepGoing))
        return false;

    // A fixed rate of interval 0 has no interval to round to: it takes no part here.
    std::int64_t longest = 0;
    for (std::size_t i = copy->m_sources.size(); i-- > 0;)
    {
        const std::shared_ptr<LogChannelInfo> info = copy->m_sources[i]->info();
        if (info->derivedInfos().empty())
        {
            copy->removeSource(info);
            continue;
        }
        if (info->rate.kind == RateSpec::Fixed)
            longest = std::max(longest, info->rate.toNanoseconds());
    }
    // With no fixed rate left, the bounds are rounded to whole milliseconds, the unit in which run
    // time and lap marks are stored.
    if (longest <= 0)
        longest = NanosecondsPerMillisecond;
    report(progress, 0.3);
    if (stopped(keepGoing))
        return false;

    // The bounds widen to multiples of the longest interval, so the slowest source is cut exactly
    // at a sample. With 100 ms as the longest, a request for 250 to 430 ms becomes 200 to 500 ms.
    std::int64_t start = roundDown(request.start, longest);
    std::int64_t end = roundUp(request.end, longest);
    if (start < 0)
        start = 0;
    const std::int64_t duration = copy->runTimeNs();
    end = std::min(end, duration);

    const std::size_t blocks = copy->m_sources.size();
    for (std::size_t i = blocks; i-- > 0;)
    {
        copy->trimBlock(*copy->m_sources[i], start, end, duration);
        report(progress, 0.4 + 0.4 * static_cast<double>(blocks - i) / static_cast<double>(blocks));
        if (stopped(keepGoing))
            return false;
    }

    // Lap marks are edited directly in the tree. That holds up to the save, because writeModel
    // does not write the marker records back. When the whole run is kept, the marks need no
    // change.
    if (start > 0 || end != duration)
    {
        OB5_Item session = copy->m_sessionItem;
        for (std::int32_t i = OB5_getItemCount(session, TID_LAPMARK); i-- > 0;)
        {
            OB5_Item mark = OB5_getItem(session, TID_LAPMARK, i);
            if (!isAttached(mark))
                continue;
            std::uint32_t ms = 0;
            const bool timed = readNumber(mark, VID_RUNTIME, ms);
            const std::int64_t time = std::int64_t{ms} * NanosecondsPerMillisecond;
            // Marks exactly on either bound stay; a mark without a readable time cannot be placed
            // and is removed.
            if (!timed || time < start || time > end)
            {
                OB5_deleteItem(mark);
                continue;
            }
            // Times are counted from the new start: with a start of 200 ms, a mark at 250 ms moves
            // to 50 ms.
            if (start > 0)
                writeNumber<std::uint32_t>(mark, VID_RUNTIME,
                                           kelm::narrow_cast<std::uint32_t>((time - start) / NanosecondsPerMillisecond));
        }
    }
    report(progress, 0.9);
    if (stopped(keepGoing))
        return false;

    // A start past the end leaves nothing to span (the blocks' bounds were swapped above).
    copy->m_runTimeMs = kelm::narrow_cast<std::uint32_t>(std::max<std::int64_t>(end - start, 0) / NanosecondsPerMillisecond);
    copy->m_notesText = request.notesText;
    copy->setNotesDocumentText(request.notesDocumentText);
    if (m_storedAsType21)
        copy->m_storedAsType21 = true;
    const bool saved = copy->saveAs(request.path);
    report(progress, 1.0);
    return saved;
}

// Leaves in target the tree of this file without its recorded samples and run time. The user's
// right is checked first, so a refusal leaves target untouched. If the access model cannot be
// built, target is closed again.
bool File::extractSetup(File& target)
{
    if (!hasRight("extract_setup"))
        return false;
    ensureSessionItem();
    writeModel();
    target.m_storedAsType21 = m_storedAsType21;
    target.createSession();
    target.close();
    target.resetContent();
    target.createSession();

    m_session->setCurrent(OB5_getRoot(m_session->handle()));
    copyTree(OB5_getRoot(m_session->handle()), OB5_getRoot(target.m_session->handle()));
    if (!target.buildAccessModel())
    {
        target.close();
        return false;
    }
    const bool read = target.readStructure();
    // Runs after the structure has been read. It also clears m_hasData, so a later writeSources
    // derives the source rates from the outputs.
    target.stripData();
    target.m_runTimeMs = 0;
    target.updateSummary();
    target.moveToMemory();
    return read;
}

// Replaces the stored lap marks with the given ones in three passes: fill all records, write them
// into their items, then delete the items no marker claimed. A record matched by GUID brings its
// bookmark along, so its existing item is reused.
void File::writeMarkers(const std::deque<LogDataMarker>& markers, std::uint8_t beacon)
{
    ensureSessionItem();
    seekSessionItem();
    m_lapStartBeacon = beacon;
    if (isAttached(m_sessionItem))
        writeNumber<std::uint8_t>(m_sessionItem, VID_LAP_START_BEACON, beacon);

    // Markers without a GUID of their own share the null one: a multimap pairs them with the
    // stored records in order, so saving twice never duplicates them. Every record is filled
    // before any item changes, so a marker that cannot be stored leaves the items as they were.
    std::multimap<kelm::Uuid, std::size_t> old;
    for (std::size_t i = 0; i < m_markerRecords.size(); ++i)
        old.emplace(m_markerRecords[i].identifier, i);
    std::vector<bool> kept(m_markerRecords.size(), false);
    std::vector<LapMarkRecord> records;
    records.reserve(markers.size());
    for (const LogDataMarker& marker : markers)
    {
        const kelm::Uuid guid = markerGuid(marker);
        LapMarkRecord record;
        if (const auto found = old.find(guid); found != old.end())
        {
            record = m_markerRecords[found->second];
            kept[found->second] = true;
            // Each stored record can be claimed once; without the erase, two markers with equal
            // GUIDs could share one item.
            old.erase(found);
        }
        else
        {
            record.extendedType = -1;
            record.enabled = true;
            record.visible = true;
            record.identifier = guid;
        }
        fillMarkerRecord(marker, record);
        records.push_back(std::move(record));
    }

    for (LapMarkRecord& record : records)
    {
        OB5_Item item = bookmarked(record.bookmark);
        // A new record, or one whose item is gone, gets a fresh item. If that fails, the record
        // stays in the list without being written.
        if (item == nullptr)
        {
            item = Obsidia5::appendItem(m_sessionItem, TID_LAPMARK);
            if (!isAttached(item))
                continue;
            const std::int32_t mark = OB5_createBookmark(item);
            record.bookmark = mark > 0 ? mark : -1;
        }
        // writeMarkerRecord writes to the session's current item, so the cursor must stand on this
        // mark first and is moved back to its parent afterwards.
        m_session->setCurrent(item);
        writeMarkerRecord(record);
        m_session->setCurrent(OB5_getParent(item));
    }
    for (std::size_t i = 0; i < m_markerRecords.size(); ++i)
    {
        if (kept[i])
            continue;
        const std::int32_t bookmark = m_markerRecords[i].bookmark;
        // The item is looked up before its bookmark is removed, as the bookmark is the only way to
        // it.
        OB5_Item item = bookmarked(bookmark);
        if (bookmark > 0)
            OB5_removeBookmark(m_session->handle(), bookmark);
        if (item != nullptr && OB5_getParent(item) != nullptr)
            OB5_deleteItem(item);
    }
    m_markerRecords = std::move(records);
}

// The channel joins the list even when no item can be made for it; writeMathsChannels then skips
// it, having no bookmark to follow. A null channel, or one the list refuses, changes nothing.
void File::addMathsChannel(std::shared_ptr<LogChannelInfo> info)
{
    if (!info || !m_mathsChannels.addChannel(info))
        return;
    m_mathInfoDirty = true;
    ensureSessionItem();
    if (!isAttached(m_sessionItem))
        return;
    OB5_Item item = Obsidia5::appendItem(m_sessionItem, TID_MATHS);
    if (!isAttached(item))
        return;
    info->setStorageItem(item, TID_MATHS, OB5_createBookmark(item));
}

bool File::loadCalibration(const kelm::String& arg, kelm::String* error)
{
    static_cast<void>(arg);
    auto fail = [error](const wchar_t* text) {
        if (error != nullptr)
            *error = kelm::translate(text);
        return false;
    };
    if (!m_session)
        return fail(L"Log file does not appear to be open.");
    if (m_ecuIdentity == kelmcom::EcuIdentity())
        return fail(L"The log file deos not appear to be an ECU log or does not specify the ECU type.");
    // No ECU definition can be resolved here yet, so the load step always fails.
    m_session->setCurrent(OB5_getRoot(m_session->handle()));
    return fail(L"Failed to load calibration data.");
}

// The move can leave earlier value pointers stale, so every source, including those inside time
// sources, fetches its data pointer again through its bookmark.
void File::moveToMemory()
{
    if (!m_session)
        return;
    OB5_moveToRam(m_session->handle());
    auto rebind = [this](Source& source) {
        OB5_Item item = bookmarked(source.dataBookmark);
        if (item == nullptr)
            return;
        source.valueHandle = nullptr;
        if (const void* pointer = OB5_getValuePtr(item, VID_DATA))
            source.dataPointer = static_cast<const std::uint8_t*>(pointer);
    };
    for (const SourcePtr& source : m_sources)
        rebind(*source);
    for (const TimeSourcePtr& time : m_timeSources)
        if (time->inner)
            rebind(*time->inner);
}

} // namespace vlx::stf
