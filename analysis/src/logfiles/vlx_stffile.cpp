/*
 * Opens a log store, reads its item tree into channel objects and ties the stored samples to them.
 * openWith closes the old session, opens the new one and calls load, which runs readStructure,
 * bindData and updateSummary in that order. Sources and sensors are read before outputs, because
 * outputs link to both; the data items are then matched to sources by name. Samples are reached
 * through pointers and handles that belong to the session, so these are dropped before a session
 * with bound channels is closed or replaced. Outputs end up sorted so that each one comes after
 * its input.
 */
#include "logfiles/vlx_stffile.h"

#include "logdata/vlx_sampledecode.h"
#include "logfiles/vlx_stfitems.h"
#include "logfiles/vlx_stfraterecords.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_datetime.h"
#include "system/kelm_fileinfo.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace vlx::stf {

namespace {

using stfitems::isAttached;
using stfitems::numberOr;
using stfitems::readNumber;

// Deeper source chains than this are not followed; the file's own links never reach it, a
// hostile one stops here instead of recursing.
constexpr int MaxChainSteps = 1 << 16;

// Flag 0x2 marks a maths record, which carries its own rate; sources and the outputs that decode
// them never carry it, so their rate is their root source's and their samples decode through it.
constexpr std::uint32_t MathsFlag = LogChannelInfo::OwnRate;

// Tests presence, not content: a value stored as zero still counts, which lets readSource tell a
// stored byte length from a default one.
bool hasValue(OB5_Item item, std::uint16_t vid)
{
    return OB5_valueHandle(item, vid) != nullptr;
}

std::int32_t itemIndex(OB5_Item item)
{
    // A type id of zero is treated as no item, so -1 covers both that case and an index that was
    // not filled in.
    std::int32_t index = -1;
    if (OB5_getTid(item, &index) == 0)
        return -1;
    return index;
}

// The reference's target when it is there and attached.
OB5_Item referenceTarget(OB5_Item item, std::uint16_t number)
{
    OB5_Item target = OB5_getReference(item, number);
    return isAttached(target) ? target : nullptr;
}

const kelm::String DataMissingText = L"Data is missing in file";

} // namespace

// ---- Source --------------------------------------------------------------------------------

Source::Source() : Channel(std::make_shared<LogChannelInfo>())
{
    // Big-endian is only a starting value. readSource sets or clears it when a type code is known
    // and clears it for a byte mask, so it survives just for sources whose code is 255 and that
    // have no mask.
    m_info->flags |= LogChannelInfo::RawSamples | LogChannelInfo::BigEndianSamples;
}

Source::Source(std::shared_ptr<LogChannelInfo> info) : Channel(std::move(info))
{
    m_info->flags |= LogChannelInfo::RawSamples;
}

OB5_Item Source::storageItem(OB5_Session session) const
{
    // The item is looked up again from the root on each call, so the source holds a path rather
    // than an item that would die with the session.
    OB5_Item item = Obsidia5::resolvePath(OB5_getRoot(session), path);
    return isAttached(item) ? item : nullptr;
}

std::uint32_t Source::sampleSize() const noexcept
{
    // Zero and negative widths both become 0, meaning no readable samples. Code that divides by
    // the width has to test for 0 first, as bindData, limitToRuntime and updateSummary do.
    const std::int32_t width = m_info->sampleWidth;
    return width > 0 ? static_cast<std::uint32_t>(width) : 0;
}

// Needs sampleWidth to be set already, since the sample count is derived from it. On success just
// one access path is set: a value handle for a streamed session, which is read on demand, or a
// direct pointer for one held in memory. readBytes picks its route by testing the handle.
bool Source::bindData(OB5_Item dataItem, const Clock& clock)
{
    dataBookmark = OB5_createBookmark(dataItem);
    // Zero is turned into -1, the same "no bookmark" value that dropSessionData writes.
    if (dataBookmark == 0)
        dataBookmark = -1;
    auto fail = [this] {
        m_info->errorText = kelm::translate(DataMissingText);
        return false;
    };
    std::uint32_t size = 0;
    if (!readNumber(dataItem, VID_DATA_SIZE, size))
        return fail();

    std::int64_t offsetTicks = numberOr<std::int64_t>(dataItem, VID_RATE_OFFSET_64, 0);
    try
    {
        // The offset is in clock ticks, so 500 ticks of a 1/1000 clock give 500/1000 of a second.
        // If the arithmetic throws, the start falls back to 0/1 and binding goes on, so a bad
        // offset costs the start time but not the samples.
        startTime = Rational::multiply({offsetTicks, 1}, {clock.numerator, clock.denominator});
        startTime.normalize();
    }
    catch (const std::exception&)
    {
        startTime = {0, 1};
    }

    const std::uint32_t width = sampleSize();
    // Only whole samples count: 10 bytes at width 4 give 2 samples, while dataSize keeps all 10
    // bytes.
    const std::int64_t count = width != 0 ? static_cast<std::int64_t>(size / width) : 0;
    // A value shorter than its stated size would let a read pass its end.
    const std::uint32_t stored = OB5_getValueSize(dataItem, VID_DATA);
    if (OB5_isStreamed(OB5_getItemSession(dataItem)) != 0)
    {
        dataSize = size;
        dataPointer = nullptr;
        valueHandle = OB5_valueHandle(dataItem, VID_DATA);
        m_info->setSampleCount(count);
        if (valueHandle == nullptr || stored < size)
        {
            // The fields were filled in before the check, so they are taken back here. With both
            // handle and pointer null, readBytes fills the buffer with zeros.
            valueHandle = nullptr;
            dataSize = 0;
            return fail();
        }
        return true;
    }
    const auto* pointer = static_cast<const std::uint8_t*>(OB5_getValuePtr(dataItem, VID_DATA));
    if (pointer == nullptr || stored < size)
        return fail();
    dataPointer = pointer;
    dataSize = size;
    valueHandle = nullptr;
    m_info->setSampleCount(count);
    return true;
}

// Cuts data that runs past the end of the log and never lengthens it. With value 1 and
// unitsPerSecond 100 the interval is 10 ms, so 2 s of run time holds 200 samples; at width 2 that
// is 400 bytes, and a 500-byte block is cut to 400. It must run after bindData, and it leaves
// sources without a fixed positive rate alone.
void Source::limitToRuntime(std::int64_t nanoseconds)
{
    const RateSpec rate = m_info->rate;
    const std::uint32_t width = sampleSize();
    if (!hasData() || rate.kind != RateSpec::Fixed || width == 0 || rate.value <= 0 || rate.unitsPerSecond <= 0)
        return;
    // runtime / interval in whole samples, the interval being value / unitsPerSecond seconds.
    const __int128 runtime = nanoseconds;
    const __int128 intervalNum = static_cast<__int128>(rate.value) * RateSpec::NanosecondsPerSecond;
    // The product needs more than 64 bits: one hour is 3.6e12 ns, and at 10,000,000 units per
    // second that makes 3.6e19, above the signed 64-bit limit of about 9.2e18. Multiplying before
    // dividing keeps the result exact down to whole samples.
    const __int128 samples = runtime * rate.unitsPerSecond / intervalNum;
    const __int128 bytes = samples * width;
    if (bytes < static_cast<__int128>(dataSize))
    {
        dataSize = static_cast<std::uint64_t>(bytes);
        m_info->setSampleCount(static_cast<std::int64_t>(dataSize / width));
    }
}

// Fills all length bytes of the buffer on each path, with zeros where there is no data, so the
// caller gets no error for a short read. The stream may be null, in which case the session is used
// for values that are not in memory.
void Source::readBytes(OB5_Stream stream, std::uint64_t byteOffset, std::uint8_t* buffer, std::size_t length,
                       OB5_Session session) const
{
    if (length == 0)
        return;
    if (valueHandle == nullptr)
    {
        // The range test is all or nothing: with dataSize 100, a request for 4 bytes at 98 yields
        // four zeros, not two bytes and two zeros. readSamples and TimeSource::readTimes therefore
        // clamp their length before calling.
        if (dataPointer != nullptr && byteOffset + length <= dataSize)
            std::memcpy(buffer, dataPointer + byteOffset, length);
        else
            std::memset(buffer, 0, length);
        return;
    }
    // The copy serves a request only if it covers all of it; one byte beyond memoryCopySize sends
    // the whole request to the store.
    if (memoryCopy != nullptr && byteOffset + length <= memoryCopySize)
    {
        std::memcpy(buffer, memoryCopy + byteOffset, length);
        return;
    }
    const std::uint32_t got = stream != nullptr
                                  ? OB5_readStream(stream, valueHandle, byteOffset, buffer, length)
                                  : OB5_readValue(session, valueHandle, byteOffset, buffer, length);
    // A short read keeps the bytes that arrived and clears just the tail, so stale buffer content
    // is not taken for samples.
    if (got < length)
        std::memset(buffer + got, 0, length - got);
}

void Source::readSamples(std::vector<std::uint8_t>& out, std::uint64_t first, std::uint64_t count,
                         OB5_Session session) const
{
    const std::uint64_t width = sampleSize();
    // Sizes out to what exists, so callers must go by out.size(). With dataSize 10 and width 4,
    // asking for 3 samples from sample 2 gives begin 8 and a length cut from 12 to 2, which is
    // less than one sample. A start past the end gives an empty vector.
    std::uint64_t begin = first * width;
    std::uint64_t length = count * width;
    if (begin > dataSize)
        begin = dataSize;
    length = std::min(length, dataSize - begin);
    out.resize(length);
    readBytes(nullptr, begin, out.data(), length, session);
}

// ---- Output --------------------------------------------------------------------------------

Source* Output::rootSource()
{
    // The first root found is cached and returned from then on, so inputs should be linked before
    // this is called. A null result is not cached, and a later call walks the chain again.
    if (m_root != nullptr)
        return m_root;
    Channel* channel = input;
    for (int step = 0; channel != nullptr && step < MaxChainSteps; ++step)
    {
        if (Source* source = channel->asSource())
        {
            m_root = source;
            break;
        }
        // A time channel ends the walk too, because it supplies the root source itself.
        if (TimeSource* time = channel->asTimeSource())
        {
            m_root = time->rootSource();
            break;
        }
        // Relies on a channel that is neither a source nor a time source being an output. The test
        // below stops a chain that leads back to this output; MaxChainSteps bounds any other loop.
        channel = channel->asOutput()->input;
        if (channel == this)
            break;
    }
    return m_root;
}

OB5_Item Output::storageItem(OB5_Session session) const
{
    // Outputs are found again by bookmark, whereas sources and time channels use their path.
    OB5_Item item = OB5_getBookmark(session, m_info->itemBookmark());
    return isAttached(item) ? item : nullptr;
}

// ---- TimeSource ----------------------------------------------------------------------------

TimeSource::TimeSource(OB5_Session owner) : Channel(std::make_shared<LogChannelInfo>()), session(owner)
{
    // The starting scale takes a raw value as whole seconds and turns it into nanoseconds with no
    // offset. init falls back to the same pair when the stored terms cannot be used.
    nanoseconds.scale = {RateSpec::NanosecondsPerSecond, 1};
    nanoseconds.offset = {0, 1};
}

OB5_Item TimeSource::storageItem(OB5_Session owner) const
{
    OB5_Item item = Obsidia5::resolvePath(OB5_getRoot(owner), path);
    return isAttached(item) ? item : nullptr;
}

// Sets up the path, the time scale and the raw format, and binds the data last because
// Source::bindData needs the sample width. Each rejected format leaves an error text and returns
// before binding, so inner has no data and isUsable is false.
void TimeSource::init(OB5_Item item, const Clock& clock)
{
    Obsidia5::pathOfItem(item, path);
    if (OB5_Item base = firstAttachedChild(item, TID_TIME_BASE))
    {
        // Terms that are missing default to 1/1 and 0/1, which leaves the raw value in seconds.
        // With multiplier 1, divisor 1000, offset 5 and offsetDivisor 1, the scale becomes
        // 1,000,000 ns per raw unit and the shift 5e9 ns.
        multiplier = numberOr<std::int64_t>(base, VID_MULTIPLIER_64, 1);
        divisor = numberOr<std::int64_t>(base, VID_DIVISOR_64, 1);
        offset = numberOr<std::int64_t>(base, VID_OFFSET_64, 0);
        offsetDivisor = numberOr<std::int64_t>(base, VID_OFFSET_DIVISOR_64, 1);
    }
    // A base whose terms cannot make a time scale keeps the identity scale; its times are
    // then wrong but every read stays inside the data.
    try
    {
        Rational scale = Rational::multiply({multiplier, divisor}, {RateSpec::NanosecondsPerSecond, 1});
        scale.normalize();
        Rational shift = Rational::multiply({offset, offsetDivisor}, {RateSpec::NanosecondsPerSecond, 1});
        shift.normalize();
        nanoseconds = {scale, shift};
    }
    catch (const std::exception&)
    {
        nanoseconds = {{RateSpec::NanosecondsPerSecond, 1}, {0, 1}};
    }

    inner = kelm::makeRC<Source>();
    // The inner source shares the path of the time item, so its storageItem leads to the time item
    // and not to an ordinary source.
    inner->path = path;
    LogChannelInfo& info = *inner->info();
    info.sourceKind = 255;
    info.name = Obsidia5::getUtf8String(item, VID_NAME);
    info.identifier = readIdentifier(item);
    // Source's constructor sets the big-endian flag, which does not hold here: decodeTimes copies
    // the raw bytes into the low end of a zeroed 64-bit value, as suits unsigned little-endian
    // data.
    info.flags &= ~(LogChannelInfo::SignedSamples | LogChannelInfo::BigEndianSamples);

    rawSize = numberOr<std::uint8_t>(item, VID_BYTE_LENGTH, 0);
    // One mask bit per raw byte: size 3 gives 0b111. The size comes from the store and can be as
    // large as 255, so the test for 8 also prevents a shift wider than the type.
    info.byteMask = static_cast<std::uint8_t>(rawSize >= 8 ? 0xFF : (1u << rawSize) - 1);
    info.sampleWidth = static_cast<std::int32_t>(rawSize);
    info.rawType = LogChannelInfo::RawBytes + static_cast<std::int32_t>(rawSize);

    indexType = numberOr<std::uint32_t>(item, VID_TIME_INDEX_TYPE, 0);
    if (indexType != 0)
    {
        info.errorText = kelm::translate(L"Unsupported time index type");
        return;
    }
    if (rawSize >= 9)
    {
        info.errorText = kelm::translate(L"Raw sample size cannot exceed 64bits for time channels");
        return;
    }
    if (rawSize == 0)
    {
        // No raw time size: nothing can be read, the sources keep their computed times.
        info.errorText = kelm::translate(DataMissingText);
        return;
    }
    // A missing data item sets no error text; isUsable is what reports it.
    if (OB5_Item data = firstAttachedChild(item, TID_DATA))
        inner->bindData(data, clock);
}

bool TimeSource::isUsable() const noexcept
{
    // The size bounds matter to decodeTimes, which copies rawSize bytes into an eight-byte value
    // and throws outside 1 to 8.
    return indexType == 0 && rawSize >= 1 && rawSize <= 8 && inner && inner->hasData();
}

void TimeSource::readTimes(std::uint64_t first, std::int64_t* times, std::uint64_t count, OB5_Stream stream) const
{
    // An unusable channel leaves the caller's buffer untouched, so callers check isUsable first or
    // fill the buffer beforehand.
    if (count == 0 || !isUsable())
        return;
    // The raw values go to the end of the caller's buffer, which decodeTimes expands from the
    // front: slot i is written only after raw value i was read.
    auto* bytes = reinterpret_cast<std::uint8_t*>(times);
    const std::uint64_t rawLength = count * rawSize;
    // With 4 values of 4 bytes the buffer has 32 bytes and the raw data starts at byte 16. Writing
    // slot 2 covers bytes 16 to 23, which held raw values 0 and 1, both already used. This works
    // because a raw value is never wider than a slot.
    std::uint8_t* raw = bytes + count * sizeof(std::int64_t) - rawLength;
    const std::uint64_t begin = first * rawSize;
    // A start past the end makes available 0, which also avoids the wrap-around of an unsigned
    // subtraction. The missing part is cleared below and then decoded like stored zeros.
    const std::uint64_t available = begin < inner->dataSize ? inner->dataSize - begin : 0;
    const std::uint64_t length = std::min(rawLength, available);
    inner->readBytes(stream, begin, raw, length, session);
    if (length < rawLength)
        std::memset(raw + length, 0, rawLength - length);
    decodeTimes(times, count, raw);
}

// raw may lie in the tail of times, as readTimes arranges it, so the loop has to run upwards and
// load each raw value before it writes the slot.
void TimeSource::decodeTimes(std::int64_t* times, std::uint64_t count, const std::uint8_t* raw) const
{
    if (rawSize < 1 || rawSize > 8)
        throw kelm::Exception(kelm::translate(L"TimeSource: Invalid sample size"));
    for (std::uint64_t i = 0; i < count; ++i)
    {
        // Cleared for each value because shorter raw sizes fill only part of it: two bytes FF FF
        // become 65535, not a negative number. Only eight-byte values can turn negative in the
        // cast below.
        std::uint64_t value = 0;
        std::memcpy(&value, raw + i * rawSize, rawSize);
        std::int64_t time = 0;
        try
        {
            time = nanoseconds.apply(static_cast<std::int64_t>(value));
        }
        catch (const std::exception&)
        {
            // A value that cannot be converted becomes time 0 and the loop carries on, so one bad
            // entry does not lose the block.
            time = 0;
        }
        times[i] = time;
    }
}

// ---- Legacy maths --------------------------------------------------------------------------

kelm::String convertLegacyMathText(const kelm::String& text, const std::vector<kelm::String>& inputs)
{
    // Replaces each $n with the quoted name of input n, counted from zero. With inputs RPM, Speed
    // and Gear, "$0 + $2" becomes "'RPM' + 'Gear'". A $ that no digit follows is copied as it is.
    const std::wstring in = text.ToStdWstring();
    std::wstring out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size())
    {
        if (in[i] != L'$' || i + 1 >= in.size() || in[i + 1] < L'0' || in[i + 1] > L'9')
        {
            out += in[i++];
            continue;
        }
        ++i;
        // Saturating: a number above every input names none, however long it is.
        std::size_t number = 0;
        while (i < in.size() && in[i] >= L'0' && in[i] <= L'9')
        {
            // Once the number reaches the input count it stops growing, but the digits are still
            // consumed. With 3 inputs, $12345 stops at 12 and the remaining digits do not leak
            // into the output.
            if (number < inputs.size())
                number = number * 10 + static_cast<std::size_t>(in[i] - L'0');
            ++i;
        }
        // The quotes are written even when no input matches, so an unknown number becomes '' and
        // the rest of the expression keeps its shape.
        out += L'\'';
        if (number < inputs.size())
            out += inputs[number].ToStdWstring();
        out += L'\'';
    }
    return kelm::String(out);
}

// ---- File ----------------------------------------------------------------------------------

File::File() : m_notes(kelm::makeRC<NotesDocument>()), m_unitSystem(std::make_shared<kelm::units::UnitsModel>())
{
    m_notes->build();
    m_notes->setValue(L"notes/main/dates/created", kelm::FormatDateTime(kelm::nowUtc()));
}

File::~File()
{
    // m_access was built over *m_session and m_canTx was loaded from an item in it, so both let go
    // before the session is destroyed. createSession and close keep the same order.
    m_canTx.unbindAll();
    m_access.reset();
}

void File::setError(const kelm::String& text)
{
    m_errorText = kelm::translate(text);
}

// Without an access store there are no restrictions: hasAcl is false, the right and administrator
// queries answer true, and createGrant returns a default grant.
bool File::hasAcl() const { return m_access && m_access->hasAcl(); }
bool File::everyoneHasRight(const std::string& right) const { return !m_access || m_access->everyoneHasRight(right); }
SetupAclGrant File::createGrant(const std::string& password) const
{
    return m_access ? m_access->createGrant(password) : SetupAclGrant();
}
bool File::grantHasRight(const std::string& right, const SetupAclGrant& grant) const
{
    return !m_access || m_access->grantHasRight(right, grant);
}
bool File::grantIsAdministrator(const SetupAclGrant& grant) const
{
    return !m_access || m_access->grantIsAdministrator(grant);
}
bool File::isAdministrator() const { return !m_access || m_access->isAdministrator(); }
bool File::hasRight(const std::string& right) const { return !m_access || m_access->hasRight(right); }
void File::removeAcl()
{
    if (m_access)
        m_access->removeAcl();
}
void File::copyAclFrom(const Obsidia5::LegacySession& other)
{
    // Can be called on an empty file, since the session and the access store are both created on
    // demand.
    ensureSession();
    if (!m_access)
        m_access = std::make_unique<SetupAclStore>(*m_session);
    m_access->copyAclFrom(other);
}
void File::copyAclTo(Obsidia5::LegacySession& other) const
{
    // Works on the root items of the two sessions, so it needs no access store; without a session
    // it does nothing.
    if (m_session)
        SetupAclStore::copyAcl(OB5_getRoot(m_session->handle()), OB5_getRoot(other.handle()));
}
bool File::aclEquals(const Obsidia5::LegacySession& other) const
{
    return m_session && SetupAclStore::aclEqual(OB5_getRoot(m_session->handle()), OB5_getRoot(other.handle()));
}

void File::createSession()
{
    // Runs while the old session still exists, because the assignment below destroys it. The
    // channels themselves stay in place with no data; emptying the lists is the job of
    // resetContent.
    dropSessionData();
    m_canTx.unbindAll();
    m_access.reset();
    auto fresh = std::make_unique<Obsidia5::LegacySession>();
    m_session = std::move(fresh);
    m_sessionItem = nullptr;
}

Obsidia5::LegacySession& File::ensureSession()
{
    if (!m_session)
        createSession();
    return *m_session;
}

// Adds a session item only when it creates the session itself. A session that already existed
// without an item is returned as it is, which is why writeLoggerConfig still tests m_sessionItem
// for null. m_equipmentKind must be set before the call, as it becomes the type of the new item.
Obsidia5::LegacySession& File::ensureSessionItem()
{
    if (!m_session)
    {
        createSession();
        m_sessionItem = Obsidia5::appendItem(OB5_getRoot(m_session->handle()), m_equipmentKind);
    }
    return *m_session;
}

void File::close()
{
    if (m_session)
    {
        // Everything that refers into the session is released before it closes. The channel lists
        // are kept, so their names and settings can still be read after the close, but their
        // samples cannot.
        dropSessionData();
        m_canTx.unbindAll();
        m_access.reset();
        m_session->close();
        m_session.reset();
    }
    m_sessionItem = nullptr;
    m_notes->setValue(L"notes/main/dates/created", kelm::String());
    m_runTimeMs = 0;
    m_path.clear();
}

// Data pointers, value handles and bookmarks point into the session: the channels may outlive
// it, their samples may not.
void File::dropSessionData()
{
    auto drop = [](Source& source) {
        source.dataPointer = nullptr;
        source.valueHandle = nullptr;
        source.memoryCopy = nullptr;
        source.memoryCopySize = 0;
        source.dataSize = 0;
        source.dataBookmark = -1;
    };
    for (const SourcePtr& source : m_sources)
        drop(*source);
    // A time channel reads through its own inner source, which is not listed in m_sources and
    // needs its own pass. inner is null until init has run.
    for (const TimeSourcePtr& time : m_timeSources)
        if (time->inner)
            drop(*time->inner);
}

void File::resetContent()
{
    m_canTx.unbindAll();
    m_canTx.clear();
    // Outputs go before sources because they keep plain pointers to their input and to their root
    // source.
    m_outputs.clear();
    m_sensors.clear();
    m_timeSources.clear();
    m_sources.clear();
    m_mathsChannels.clearChannels();
    m_markerRecords.clear();
    m_sessionItem = nullptr;
    m_hasData = false;
    m_mathInfoDirty = true;
}

bool File::openWith(const kelm::String& path, std::uint32_t flags)
{
    close();
    if (!openStore(path, flags))
        return false;
    // Has to be set before load, because readMathsChannels takes the file's modification time from
    // m_path. After a failed open the path stays empty, as close left it.
    m_path = path;
    return load();
}

bool File::openStore(const kelm::String& path, std::uint32_t flags)
{
    resetContent();
    createSession();
    // location holds only a pointer to this text, so the string must live until OB5_open has
    // returned.
    const std::wstring widePath = path.ToStdWstring();
    OB5_Location location{};
    location.kind = flags;
    location.pointer = widePath.c_str();
    const FileOptions options = FileOptions::forOpen();
    OB5_Session handle = m_session->handle();
    if (OB5_open(handle, &location, options.data(), options.size()) != OB5_OK)
    {
        m_errorText = kelm::String::FromUTF8(OB5_lastErrorString(handle));
        return false;
    }
    m_session->setCurrent(OB5_getRoot(handle));
    return finishOpenStore();
}

// Opens the store but does not read it; load has to follow. The caller's bytes are handed over by
// pointer and nothing here copies them.
bool File::openStoreFromMemory(const void* bytes, std::size_t size)
{
    resetContent();
    createSession();
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = size;
    location.pointer = bytes;
    const FileOptions options = FileOptions::forOpen();
    OB5_Session handle = m_session->handle();
    if (OB5_open(handle, &location, options.data(), options.size()) != OB5_OK)
    {
        m_errorText = kelm::String::FromUTF8(OB5_lastErrorString(handle));
        return false;
    }
    m_session->setCurrent(OB5_getRoot(handle));
    return finishOpenStore();
}

bool File::finishOpenStore()
{
    OB5_Session handle = m_session->handle();
    // Asked for before buildAccessModel, which may close the session and release the handle's
    // owner.
    m_storedAsType21 = OB5_fileType(handle) == static_cast<std::int32_t>(FileOptions::OpenedAsType21);
    return buildAccessModel();
}

bool File::buildAccessModel()
{
    m_access.reset();
    m_access = std::make_unique<SetupAclStore>(*m_session);
    // A null model or a minimum version of 0 is accepted; any other minimum version refuses the
    // file. The access store is dropped before the session it was built over, and no sample
    // pointers need clearing because opening has already emptied the channel lists.
    if (const SetupAclModel* model = m_access->model(); model != nullptr && model->minApiVersion() != 0)
    {
        m_access.reset();
        m_session->close();
        m_session.reset();
        m_errorText = kelm::translate(L"This file can only be opened with a more recent version of %0").arg(L"ScreenMill");
        return false;
    }
    return true;
}

bool File::load()
{
    if (!readStructure())
        return false;
    // A failed binding, such as a zero run time, still leaves the structure readable. The summary
    // is therefore refreshed either way, and the result only tells whether data was bound.
    const bool bound = bindData();
    updateSummary();
    return bound;
}

// The order matters: the session item comes first, then the equipment kind, which decides where
// sources are looked for, then the clock, then the channels. Fields from an earlier load are reset
// along the way, so the method can run again on the same object.
bool File::readStructure()
{
    m_appAccessUuid.clear();
    if (!m_session)
    {
        setError(L"Invalid log file format.");
        return false;
    }
    OB5_Item root = OB5_getRoot(m_session->handle());
    m_sessionItem = findSessionItem(root);
    if (m_sessionItem == nullptr)
    {
        setError(L"Invalid log file format.");
        return false;
    }
    // Passes the item's own type, so setEquipmentKind finds no difference to write back and just
    // takes over the kind.
    setEquipmentKind(OB5_getTid(m_sessionItem, nullptr));

    if (OB5_Item access = firstAttachedChild(root, TID_APP_ACCESS))
        Obsidia5::getRawString(access, VID_UUID_STR, m_appAccessUuid);

    m_isEcuLog = numberOr<std::uint8_t>(m_sessionItem, VID_IS_ECU_LOG, 0) != 0;
    m_isCsvImport = numberOr<std::uint8_t>(m_sessionItem, VID_IS_CSV_IMPORT, 0) != 0;
    m_fileNameText = Obsidia5::getUtf8String(m_sessionItem, VID_FILE_NAME);

    // Set back before the ECU item is looked up, so a file without one does not keep the values of
    // the file read before it.
    m_isDisplayLogger = false;
    m_ecuIdentity = kelmcom::EcuIdentity();
    if (OB5_Item ecu = firstAttachedChild(m_sessionItem, TID_ECU_NAME))
    {
        std::string json;
        if (Obsidia5::getUtf8(ecu, VID_LONG_VARSTR, json))
            m_ecuIdentity.parse(json);
        // An identity equal to a default one means the JSON text was absent or gave nothing, so
        // the separate name and version values are used instead.
        if (m_ecuIdentity == kelmcom::EcuIdentity())
        {
            // Six zeroed characters with at most five read leave the text terminated, whatever
            // length is stored.
            char version[6] = {};
            OB5_getValue(ecu, VID_VERSION, version, 5);
            m_ecuIdentity = kelmcom::EcuIdentity::fromNameAndVersion(Obsidia5::getUtf8String(ecu, VID_NAME),
                                                                     kelm::String::FromAscii(version));
        }
        if (m_equipmentKind == EQUIP_PX76)
            m_isDisplayLogger = true;
    }

    m_runTimeMs = 0;
    // Must come before readChannels and bindData, which use this clock for rates, start times and
    // time channels.
    m_timeUnit = readClock(m_sessionItem);

    readLapMarks();
    readMathsChannels();
    m_canTx.load(m_sessionItem);
    readChannels();
    m_loggerConfig = readLoggerConfig(*this, m_sessionItem);
    readNotes();
    return true;
}

void File::setEquipmentKind(std::uint16_t kind)
{
    // With an open session this changes the type of the stored item, and m_equipmentKind follows
    // only if that succeeds, so the field and the store keep agreeing.
    if (m_session && kind != m_equipmentKind && isAttached(m_sessionItem) && OB5_getTid(m_sessionItem, nullptr) != kind)
    {
        if (OB5_changeTid(m_sessionItem, kind) == OB5_OK)
            m_equipmentKind = kind;
        return;
    }
    m_equipmentKind = kind;
    m_beaconChannel.reset();
    const wchar_t* beacon = nullptr;
    switch (kind)
    {
    case EQUIP_ZQ9: beacon = L"ZQ9 BEACON"; break;
    case EQUIP_ZQ7: beacon = L"ZQ7 BEACON"; break;
    case EQUIP_ZQ8: beacon = L"ZQ8 BEACON"; break;
    case EQUIP_QUVEN8: beacon = L"QUVEN8 BEACON"; break;
    default: break;
    }
    if (beacon != nullptr)
    {
        m_beaconChannel = std::make_shared<LogChannelInfo>();
        m_beaconChannel->name = beacon;
    }
    updateSummary();
}

void File::readLapMarks()
{
    m_markerRecords.clear();
    m_lapStartBeacon = numberOr<std::uint8_t>(m_sessionItem, VID_LAP_START_BEACON, 0);
    const std::int32_t count = OB5_getItemCount(m_sessionItem, TID_LAPMARK);
    for (std::int32_t i = 0; i < count; ++i)
    {
        OB5_Item item = OB5_getItem(m_sessionItem, TID_LAPMARK, i);
        if (!isAttached(item))
            continue;
        LapMarkRecord mark = readLapMark(item);
        mark.bookmark = OB5_createBookmark(item);
        m_markerRecords.push_back(std::move(mark));
    }
    // Marks with equal times keep their stored order. The search for a start beacon below depends
    // on this sort, because it takes the earliest match.
    std::stable_sort(m_markerRecords.begin(), m_markerRecords.end(),
                     [](const LapMarkRecord& a, const LapMarkRecord& b) { return a.runTime < b.runTime; });
    if (m_lapStartBeacon == 0)
    {
        // Zero means no start beacon was stored. The first mark in time with a code above 2 and no
        // extended type (-1 or 255) then supplies it: plain codes 2, 5, 7 give 5. With no such
        // mark it stays 32.
        m_lapStartBeacon = 32;
        for (const LapMarkRecord& mark : m_markerRecords)
        {
            if (mark.code > 2 && (mark.extendedType == -1 || mark.extendedType == 255))
            {
                m_lapStartBeacon = mark.code;
                break;
            }
        }
    }
}

void File::readMathsChannels()
{
    m_mathsChannels.clearChannels();
    m_mathInfoDirty = true;
    std::uint64_t lastWrite = 0;
    if (!m_path.empty())
        lastWrite = kelm::FileModifiedTime(m_path);
    const std::int32_t count = OB5_getItemCount(m_sessionItem, TID_MATHS);
    for (std::int32_t i = 0; i < count; ++i)
    {
        OB5_Item item = OB5_getItem(m_sessionItem, TID_MATHS, i);
        if (!isAttached(item))
            continue;
        kelm::String expression;
        // An item without an expression is skipped, so list positions can differ from store
        // positions; fileChannelIndex keeps the store index.
        if (!Obsidia5::getUtf8String(item, VID_LONG_VARSTR, expression))
            continue;
        auto info = std::make_shared<LogChannelInfo>();
        info->cacheTime = lastWrite;
        info->script = expression;
        info->flags |= MathsFlag;
        info->fileChannelIndex = itemIndex(item);
        info->rawType = LogChannelInfo::RawReal64;
        info->sampleWidth = 8;
        info->name = Obsidia5::getUtf8String(item, VID_NAME);
        kelm::units::UnitID units;
        units.parse(Obsidia5::getUtf8String(item, VID_UNITS));
        info->setUnits(units);
        info->identifier = readIdentifier(item);
        info->setStorageItem(item, TID_MATHS, OB5_createBookmark(item));
        if (numberOr<std::uint8_t>(item, VID_AUTO, 1) != 0)
            info->flags |= LogChannelInfo::AutoRange;
        else
            info->flags &= ~LogChannelInfo::AutoRange;
        const double low = numberOr<double>(item, VID_LOW, 0.0);
        const double high = numberOr<double>(item, VID_HIGH, 0.0);
        // The two limits may be stored in either order: 10 and 2 give a range of 2 to 10.
        info->minimum = std::min(low, high);
        info->maximum = std::max(low, high);
        m_mathsChannels.addChannel(std::move(info));
    }
    m_mathInfoDirty = true;
}

// Sources come first, then sensors, then outputs, since readOutputs looks up entries in both
// earlier lists. The order of the source lists below also fixes the order of m_sources, which
// decides how sources of equal name are paired with rate records and data items.
void File::readChannels()
{
    m_outputs.clear();
    m_sources.clear();
    m_timeSources.clear();
    m_sensors.clear();
    m_mathInfoDirty = true;
    m_runTimeMs = numberOr<std::uint32_t>(m_sessionItem, VID_RUNTIME, 0);

    struct SourceList
    {
        std::uint16_t parentType;
        std::uint16_t type;
    };
    std::vector<SourceList> lists;
    const std::uint16_t kind = m_equipmentKind;
    // For these kinds the TID_SOURCE items hang under EQUIP_EXTERNAL parents while the other
    // source types hang under the equipment's own item. Other kinds keep both of their source
    // types under their own item.
    if (isExternalSourceKind(kind))
        lists = {{EQUIP_EXTERNAL, TID_SOURCE}, {kind, TID_A2D}, {kind, TID_SPEED_SSR}, {kind, TID_VIVUR_CAN_SOURCE},
                 {kind, TID_UBLOX_GPS_SOURCE}};
    else
        lists = {{kind, TID_SOURCE}, {kind, TID_ZERO_SOURCE}};

    OB5_Item root = OB5_getRoot(m_session->handle());
    for (const SourceList& list : lists)
    {
        const std::int32_t parents = OB5_getItemCount(root, list.parentType);
        for (std::int32_t i = 0; i < parents; ++i)
        {
            OB5_Item parent = OB5_getItem(root, list.parentType, i);
            if (!isAttached(parent))
                continue;
            const std::int32_t children = OB5_getItemCount(parent, list.type);
            for (std::int32_t j = 0; j < children; ++j)
            {
                OB5_Item item = OB5_getItem(parent, list.type, j);
                if (!isAttached(item))
                    continue;
                // The path lists type and index from the root down, the form sourceByPath compares
                // when an output refers to this source.
                readSource(item, {{list.parentType, i}, {list.type, j}}, list.type, j, 0);
            }
        }
    }
    readSensors();
    readOutputs();
}

// Fills one source by layers in which later values replace earlier ones: identifiers, then the
// input kind, then equipment rules by index, then rate and sample format. It adds the source to
// m_sources and then calls itself for the sub-sources.
void File::readSource(OB5_Item item, const Obsidia5::ItemPath& path, std::uint16_t itemType, std::int32_t index,
                      int depth)
{
    // An item without a name is dropped together with its sub-sources.
    if (!hasValue(item, VID_NAME))
        return;
    auto source = kelm::makeRC<Source>();
    LogChannelInfo& info = *source->info();
    info.identifier = readIdentifier(item);
    source->path = path;
    info.setStorageItem(item, itemType, OB5_createBookmark(item));
    info.fileChannelIndex = index;
    info.name = Obsidia5::getUtf8String(item, VID_NAME);
    info.comCode = numberOr<std::int16_t>(item, VID_COMCODE, 0);
    info.idNumber = numberOr<std::int16_t>(item, VID_IDNUM, -1);

    const std::uint16_t kind = m_equipmentKind;
    auto setStandard = [&](std::uint16_t vid, bool isProtected) {
        std::uint16_t stored = 0;
        if (!readNumber(item, vid, stored))
            return false;
        // The identifier sits in the top 11 of 16 bits: stored 0x2460 gives 0x123. If the value is
        // absent, canId and the flags stay as they were, so several forms can be tried one after
        // another.
        info.canId = static_cast<std::uint32_t>(stored >> 5);
        info.flags |= LogChannelInfo::CanInput;
        if (isProtected)
            info.flags |= LogChannelInfo::Protected;
        return true;
    };
    auto setExtended = [&](std::uint16_t vid, bool isProtected) {
        std::uint32_t stored = 0;
        if (!readNumber(item, vid, stored))
            return false;
        // Here the identifier sits in the top 29 of 32 bits: 0xC7F78800 gives 0x18FEF100. The
        // added bit keeps an extended identifier apart from a standard one of the same number.
        info.canId = (stored >> 3) | CanIdExtended;
        info.flags |= LogChannelInfo::CanInput;
        if (isProtected)
            info.flags |= LogChannelInfo::Protected;
        return true;
    };

    if (isExternalSourceKind(kind))
    {
        switch (itemType)
        {
        case TID_SOURCE:
        {
            info.sourceKind = 5;
            // Every form is read, in this order, so the last one stored gives the identifier.
            const bool standard = setStandard(VID_CAN_OUTPUT, false);
            const bool protectedStandard = setStandard(VID_PROTECTED_CANCODE, true);
            const bool extended = setExtended(VID_EXT_CAN_OUTPUT, false);
            const bool protectedExtended = setExtended(VID_PROTECTED_EXT_CAN_CODE, true);
            if (standard || protectedStandard || extended || protectedExtended)
                info.sourceKind = 3;
            break;
        }
        case TID_A2D: info.sourceKind = 1; break;
        case TID_SPEED_SSR: info.sourceKind = 2; break;
        case TID_VIVUR_CAN_SOURCE: info.sourceKind = numberOr<std::uint8_t>(item, VID_CAN_PORT, 0) == 1 ? 7 : 6; break;
        case TID_UBLOX_GPS_SOURCE: info.sourceKind = 8; break;
        default: break;
        }
    }
    else
    {
        info.sourceKind = numberOr<std::uint16_t>(item, VID_INPUT_TYPE, 0);
        const bool plainCan = setStandard(VID_CANCODE, false);
        const bool protectedCan = setStandard(VID_PROTECTED_CANCODE, true);
        // Both reads are done before they are combined, so a protected code replaces a plain one.
        // Writing the two calls straight into the || would skip the second whenever the first
        // succeeded.
        const bool can = plainCan || protectedCan;
        if (kind == EQUIP_ZQ9)
            info.sourceKind = can ? 0 : 1;
        else if (kind == EQUIP_ZQ7)
        {
            if (info.sourceKind == 2)
                info.canBus = 1;
            else if (info.sourceKind == 3)
                info.flags &= ~LogChannelInfo::CanInput;
        }
        else if (kind == EQUIP_ZQ8 || kind == EQUIP_QUVEN8)
        {
            if (info.sourceKind == 2)
                info.canBus = 1;
            else if (info.sourceKind == 3)
            {
                info.flags &= ~LogChannelInfo::CanInput;
                info.flags |= LogChannelInfo::PullUpGroup1;
            }
        }
        // The serial inputs of the legacy loggers keep their serial code and telemetry size in
        // all sixteen bits of VID_CANCODE.
        std::uint16_t serialField = 0;
        if (isLegacyFamily(kind) && (info.sourceKind == 4 || info.sourceKind == 5) &&
            readNumber(item, VID_CANCODE, serialField))
            info.canId = serialField;
        setExtended(VID_EXT_CAN_CODE, false);
        setExtended(VID_PROTECTED_EXT_CAN_CODE, true);
        // A stored channel number takes the place of the bus chosen above from the input kind.
        readNumber(item, VID_CAN_CHANNEL, info.canBus);

        OB5_Item ccp = firstAttachedChild(item, TID_CCP_TX);
        // Looked for only when there is no TID_CCP_TX item, so at most one transfer is read.
        // Either kind takes CanInput away and sets its own flag instead.
        OB5_Item xcp = ccp == nullptr ? firstAttachedChild(item, TID_XCP_TX) : nullptr;
        auto readTransfer = [&](OB5_Item tx) {
            std::uint32_t id = 0;
            readCanId(tx, CanCodeValues, id);
            info.transmitId = id;
            info.ecuAddress = numberOr<std::uint32_t>(tx, VID_ADDRESS_32, 0);
            info.addressExtension = numberOr<std::uint32_t>(tx, VID_ADDRESS_EXTENSION, 0);
            info.byteLength = numberOr<std::uint8_t>(tx, VID_BYTE_LENGTH, 0);
        };
        if (xcp != nullptr)
        {
            info.flags &= ~LogChannelInfo::CanInput;
            info.flags |= LogChannelInfo::XcpInput;
            readTransfer(xcp);
        }
        else if (ccp != nullptr)
        {
            if (info.sourceKind == 5)
                info.canBus = 1;
            info.flags &= ~LogChannelInfo::CanInput;
            info.flags |= LogChannelInfo::CcpInput;
            readTransfer(ccp);
            info.ccpIdNumber = numberOr<std::int16_t>(ccp, VID_IDNUM, 0);
        }

        if (kind == EQUIP_ZQ11 || kind == EQUIP_ZQ81 || kind == EQUIP_ZQ11P)
        {
            // For these kinds the position in the list decides, whatever identifiers were stored:
            // index 40 is a CAN input, index 10 is in pull-up group 1, and index 79 gets neither
            // flag. The bounds are inclusive.
            info.flags &= ~LogChannelInfo::CanInput;
            if ((index >= 39 && index <= 78) || (index >= 99 && index <= 138))
                info.flags |= LogChannelInfo::CanInput;
            if (index >= 8 && index <= 15)
                info.flags |= LogChannelInfo::PullUpGroup1;
            if (index >= 16 && index <= 23)
                info.flags |= LogChannelInfo::PullUpGroup2;
        }
        else if (kind == EQUIP_ZQ11L7)
        {
            info.flags &= ~LogChannelInfo::CanInput;
            if (index >= 0 && index <= 103)
                info.flags |= LogChannelInfo::CanInput;
        }
    }

    // The excluded kinds already got their pull-up group from the index, so for them the stored
    // value is kept but sets no flag.
    if (readNumber(item, VID_PULLUP, info.pullUp) && kind != EQUIP_ZQ11 && kind != EQUIP_ZQ81 && kind != EQUIP_ZQ11P)
        info.flags |= LogChannelInfo::PullUpGroup1;
    std::uint8_t canMask = 0;
    if (readNumber(item, VID_CANMASK, canMask))
        info.canMask = canMask;
    std::uint32_t byteMask = 0;
    // Only the low eight bits count, so a stored mask of 0x100 is treated as no mask.
    const bool hasByteMask = readNumber(item, VID_BYTE_MASK, byteMask) && (byteMask & 0xFF) != 0;
    if (hasByteMask)
        info.byteMask = static_cast<std::uint8_t>(byteMask);
    std::uint64_t shuffle = 0;
    const bool hasShuffle = readNumber(item, VID_SHUFFLE_VEC_64, shuffle);
    if (hasShuffle)
        info.byteShuffle = shuffle;

    // Rate and sample type.
    std::uint8_t typeCode = 255;
    const kelm::String name = info.name;
    // Sources of one name take the records of that name in turn.
    const auto occurrence = static_cast<std::size_t>(std::count_if(
        m_sources.begin(), m_sources.end(), [&name](const SourcePtr& earlier) { return earlier->info()->name == name; }));
    // This source is not in m_sources yet, so the count covers earlier ones only: the third source
    // of a name asks for occurrence 2. Sources must therefore be read in store order for the
    // pairing to hold.
    OB5_Item record = rateRecordOf(m_sessionItem, name, occurrence);
    if (isAttached(record))
    {
        info.gainByte = numberOr<std::uint8_t>(record, VID_GAIN, 0);
        typeCode = numberOr<std::uint8_t>(record, VID_DATA_TYPE, 255);
        info.rate = readRate(record, m_timeUnit);
    }
    else
        info.rate = rateWithoutRecord(itemType);
    // The item's own type code takes precedence over the one in the rate record, except for this
    // source type. The value 255 stands for no known code.
    if (itemType != TID_VIVUR_CAN_SOURCE)
        readNumber(item, VID_DATA_TYPE, typeCode);

    std::uint8_t type = 0;
    // Without a code the gain byte decides: non-zero means one byte per sample, zero means two.
    // Both are unsigned, and the byte order stays as the constructor set it.
    if (typeCode == 255)
        type = info.gainByte != 0 ? 1 : 2;
    else
    {
        const SampleType sample = sampleTypeOfCode(typeCode);
        type = sample.type;
        if (sample.bigEndian)
            info.flags |= LogChannelInfo::BigEndianSamples;
        else
            info.flags &= ~LogChannelInfo::BigEndianSamples;
    }
    // The low four bits of type are the byte count and 0x80 marks signed samples, so 0x82 is a
    // signed two-byte sample.
    std::uint32_t size = type & 0x0F;
    if (hasValue(item, VID_BYTE_LENGTH))
        size = numberOr<std::uint8_t>(item, VID_BYTE_LENGTH, 1);
    std::uint8_t dbcType = 0;
    // Runs after the byte length was read, because the same DBC type maps to different sample
    // types for different sizes.
    if (readNumber(item, VID_CAN_DBC_DATA_TYPE, dbcType))
        type = sampleTypeOfDbcType(dbcType, size);

    // A byte mask wins: the width is its number of set bits, so 0x0C gives 2 bytes. With neither
    // mask nor shuffle the width comes from type again, and a stored byte length counts only if it
    // went into the DBC type above. With a shuffle alone the stored length is used.
    if (hasByteMask)
    {
        info.flags &= ~LogChannelInfo::BigEndianSamples;
        size = static_cast<std::uint32_t>(std::popcount(static_cast<unsigned>(info.byteMask)));
        info.rawType = LogChannelInfo::RawBytes + static_cast<std::int32_t>(size);
    }
    else if (!hasShuffle)
    {
        size = type & 0x0F;
        info.rawType = type;
    }
    else
        info.rawType = LogChannelInfo::RawBytes + static_cast<std::int32_t>(size);
    info.sampleWidth = static_cast<std::int32_t>(size);
    info.position = numberOr<std::int16_t>(item, VID_POS, 0);
    if ((type & 0x80) != 0)
        info.flags |= LogChannelInfo::SignedSamples;
    else
        info.flags &= ~LogChannelInfo::SignedSamples;

    // Added before the sub-sources are read, so a sub-source with the same name counts this one as
    // an earlier occurrence.
    m_sources.push_back(source);
    m_mathInfoDirty = true;

    // One level of sub-sources only.
    if (itemType == TID_MULTIPLEX || depth > 0)
        return;
    const std::int32_t subs = OB5_getItemCount(item, TID_MULTIPLEX);
    for (std::int32_t k = 0; k < subs; ++k)
    {
        OB5_Item sub = OB5_getItem(item, TID_MULTIPLEX, k);
        if (!isAttached(sub))
            continue;
        // Each sub-source gets its own copy of the path with one more step, so storageItem and
        // sourceByPath can reach it below its parent.
        Obsidia5::ItemPath subPath = path;
        subPath.push_back({TID_MULTIPLEX, k});
        readSource(sub, subPath, TID_MULTIPLEX, k, depth + 1);
    }
}

void File::readSensors()
{
    static constexpr std::uint16_t types[] = {TID_SCALAR,  TID_RATIONAL,  TID_FUNCTION,   TID_FUNCTION_STRING,
                                              TID_BITMASK, TID_INTEGRATE, TID_INTEGRATOR, TID_BIT_STRING,
                                              TID_COMSTR,  TID_MATHS};
    for (std::uint16_t type : types)
    {
        const std::int32_t count = OB5_getItemCount(m_sessionItem, type);
        for (std::int32_t i = 0; i < count; ++i)
        {
            OB5_Item item = OB5_getItem(m_sessionItem, type, i);
            if (!isAttached(item))
                continue;
            auto sensor = kelm::makeRC<LogSensorInfo>();
            // The index is the position within its type in the store, not in m_sensors, so a
            // sensor that fails to load does not shift the ones after it. readSensorLink depends
            // on this.
            if (sensor->load(item))
                m_sensors.push_back({sensor, type, i});
        }
    }
}

void File::readOutputs()
{
    // No ECU definition is ever at hand here, so no calibration and no generated channels.
    const std::int32_t count = OB5_getItemCount(m_sessionItem, TID_OUTPUT);
    for (std::int32_t i = 0; i < count; ++i)
    {
        OB5_Item item = OB5_getItem(m_sessionItem, TID_OUTPUT, i);
        if (!isAttached(item))
            continue;
        auto output = kelm::makeRC<Output>(std::make_shared<LogChannelInfo>());
        LogChannelInfo& info = *output->info();
        // linkOutputs later changes the order of m_outputs, so this index is the way back to the
        // stored item and the key by which other outputs refer to this one.
        info.fileChannelIndex = itemIndex(item);
        info.setStorageItem(item, TID_OUTPUT, OB5_createBookmark(item));
        info.errorText.clear();
        info.name = Obsidia5::getUtf8String(item, VID_NAME);
        kelm::units::UnitID units;
        units.parse(Obsidia5::getUtf8String(item, VID_UNITS));
        if (!units.isEmpty() && m_unitSystem)
            m_unitSystem->resolve(units);
        info.setUnits(units);
        info.canSpec = Obsidia5::getUtf8String(item, VID_CANSPEC);
        info.comment = Obsidia5::getUtf8String(item, VID_COMMENT);
        info.formatText = Obsidia5::getUtf8String(item, VID_FORMAT);
        info.updateFormatter();
        info.interpolation = info.storedInterpolation = numberOr<std::int8_t>(item, VID_INTERPOLATE, 0);
        if (numberOr<std::uint8_t>(item, VID_VISIBLE, 1) != 0)
            info.flags |= LogChannelInfo::Visible;
        else
            info.flags &= ~LogChannelInfo::Visible;
        info.identifier = readIdentifier(item);
        info.zeroTriggerIndex = numberOr<std::int16_t>(item, VID_ZERO_TRIGGER_INDEX, -1);
        m_outputs.push_back(output);
        m_mathInfoDirty = true;
        info.rate = readRate(item, m_timeUnit);

        // Raw sample description.
        std::uint32_t byteMask = numberOr<std::uint32_t>(item, VID_BYTE_MASK, 0) & 0xFF;
        info.byteMask = static_cast<std::uint8_t>(byteMask);
        info.bitLength = numberOr<std::uint8_t>(item, VID_CAN_DBC_LENGTH, 0);
        info.bitStart = numberOr<std::uint8_t>(item, VID_CAN_DBC_START_BIT, 0);
        info.bitMask = numberOr<std::uint64_t>(item, VID_BITMASK_64, 0);
        info.bitShift = numberOr<std::int16_t>(item, VID_BIT_SHIFT, 0);
        std::uint64_t shuffle = 0;
        if (readNumber(item, VID_SHUFFLE_VEC_64, shuffle))
            info.byteShuffle = shuffle;
        // Read after the plain values so that a protected length or start bit replaces them.
        if (readNumber(item, VID_PROTECTED_CAN_DBC_LENGTH, info.bitLength))
            info.flags |= LogChannelInfo::Protected;
        if (readNumber(item, VID_PROTECTED_CAN_DBC_START_BIT, info.bitStart))
            info.flags |= LogChannelInfo::Protected;
        std::uint8_t dbcType = 0;
        bool hasDbcType = false;
        // The protected type is tried first, and the plain one is read only if it is missing.
        if (readNumber(item, VID_PROTECTED_CAN_DBC_DATA_TYPE, dbcType))
        {
            hasDbcType = true;
            info.flags |= LogChannelInfo::Protected;
        }
        else
            hasDbcType = readNumber(item, VID_CAN_DBC_DATA_TYPE, dbcType);
        if (hasDbcType)
        {
            switch (dbcType)
            {
            case 0: info.numberKind = LogChannelInfo::SignedNumber; break;
            case 1: info.numberKind = LogChannelInfo::UnsignedNumber; break;
            case 2:
                info.numberKind = LogChannelInfo::RealNumber;
                // Depends on bitLength having been read above. A length of 16 gives a 16-bit real,
                // and any other length a 32-bit one.
                info.elementParameter = info.bitLength == 16 ? 16 : 32;
                break;
            case 3:
                info.numberKind = LogChannelInfo::RealNumber;
                info.elementParameter = 64;
                break;
            default: break;
            }
        }
        std::uint8_t little = 0;
        // Zero is kept for "no byte order stored", which differs from both stated orders and so
        // does not set RawLayout below.
        if (readNumber(item, VID_PROTECTED_LITTLE_ENDIAN, little))
        {
            info.flags |= LogChannelInfo::Protected;
            info.byteOrder = little != 0 ? LogChannelInfo::LittleEndianOrder : LogChannelInfo::BigEndianOrder;
        }
        else if (readNumber(item, VID_LITTLE_ENDIAN, little))
            info.byteOrder = little != 0 ? LogChannelInfo::LittleEndianOrder : LogChannelInfo::BigEndianOrder;
        else
            info.byteOrder = 0;
        if (byteMask != 0)
        {
            // One byte per set bit: mask 0x30 gives a width of 2.
            info.sampleWidth = std::popcount(byteMask);
            info.rawType = LogChannelInfo::RawBytes + info.sampleWidth;
        }
        else if (info.bitMask != 0 || info.bitShift != 0)
            info.rawType = LogChannelInfo::RawBytes + info.sampleWidth;
        // An output that states any layout of its own is marked. A shuffle of all ones means none
        // was stored, so it does not count.
        if (byteMask != 0 || info.bitLength != 0 || info.bitMask != 0 || info.bitShift != 0 ||
            info.byteShuffle != ~std::uint64_t{0} || info.byteOrder != 0 || info.numberKind != 0)
            info.flags |= LogChannelInfo::RawLayout;

        readSensorLink(item, *output);
        // An output with a script has already had its range handled in convertLegacyMaths, so only
        // scriptless ones take limits from their sensor.
        if ((info.flags & LogChannelInfo::Internal) == 0 && info.script.empty())
        {
            if (info.sensorInfo())
                info.limitsFromSensor();
        }
    }
    // Needs the complete output list, because an output may refer to one stored after it. The two
    // loops below then run with inputs ahead of their users.
    linkOutputs();
    for (const OutputPtr& output : m_outputs)
        output->info()->updateRawFlag();
    // The bit operations, once every output has its input's format.
    for (const OutputPtr& output : m_outputs)
    {
        BitFieldExtractor plan;
        // The plan is built only to test it and is then discarded. An invalid step marks the
        // output with an error text, but the output stays in the list.
        output->info()->buildDecodePlan(plan);
        const bool invalid = std::any_of(plan.steps.begin(), plan.steps.end(),
                                         [](const BitFieldExtractor::Step& step) { return step.invalid; });
        if (invalid)
            output->info()->errorText = kelm::translate(L"An error was encountered building channel bit operations.");
    }
}

void File::readSensorLink(OB5_Item item, Output& output)
{
    OB5_Item sensorItem = referenceTarget(item, 65);
    if (sensorItem == nullptr)
        return;
    std::int32_t index = -1;
    const std::uint16_t type = OB5_getTid(sensorItem, &index);
    if (type == TID_MATHS)
    {
        const kelm::String function = Obsidia5::getUtf8String(sensorItem, VID_MATH_FUNCTION);
        if (!function.empty())
            convertLegacyMaths(item, output, function);
        else
        {
            auto sensor = kelm::makeRC<LogSensorInfo>();
            if (sensor->load(item))
                output.info()->setSensorInfo(sensor);
            output.input = nullptr;
        }
        return;
    }
    // Type and index are both needed for a match, since the index counts within one type. Without
    // a match the output keeps no sensor.
    for (const SensorEntry& entry : m_sensors)
    {
        if (entry.typeId == type && entry.index == index)
        {
            output.info()->setSensorInfo(entry.sensor);
            return;
        }
    }
}

void File::convertLegacyMaths(OB5_Item item, Output& output, const kelm::String& function)
{
    std::vector<kelm::String> inputs;
    const std::int32_t count = OB5_getItemCount(item, TID_REFERENCE);
    for (std::int32_t i = 0; i < count; ++i)
    {
        OB5_Item reference = OB5_getItem(item, TID_REFERENCE, i);
        if (!isAttached(reference))
            continue;
        const std::uint16_t number = numberOr<std::uint16_t>(reference, VID_RID, 0);
        // Reference numbers run from 1 to 64 and go to slot number - 1, so $0 in the function
        // means reference 1. References 1 and 3 make three slots with an empty name in the middle.
        if (number < 1 || number > 64)
            continue;
        if (inputs.size() < number)
            inputs.resize(number);
        inputs[number - 1] = Obsidia5::getUtf8String(reference, VID_NAME);
    }
    LogChannelInfo& info = *output.info();
    info.name = Obsidia5::getUtf8String(item, VID_NAME);
    info.rawType = LogChannelInfo::RawReal64;
    info.sampleWidth = 8;
    info.script = convertLegacyMathText(function, inputs);
    // The non-empty script set above makes linkOutputs pass over this output, so its input stays
    // null and its values come from the expression.
    info.flags |= MathsFlag;

    if (OB5_Item sensorItem = referenceTarget(item, 65))
    {
        bool autoRange = numberOr<std::uint8_t>(item, VID_AUTO, 1) != 0;
        const double low = numberOr<double>(item, VID_MIN, 0.0);
        const double high = numberOr<double>(item, VID_MAX, 0.0);
        info.minimum = std::min(low, high);
        info.maximum = std::max(low, high);
        // Auto range needs a real span. When both limits are missing they are 0 and 0, so it is
        // switched off; the negated test does the same for values that are not numbers.
        if (!(info.minimum < info.maximum))
            autoRange = false;
        if (autoRange)
            info.flags |= LogChannelInfo::AutoRange;
        else
            info.flags &= ~LogChannelInfo::AutoRange;
        info.formatText = Obsidia5::getUtf8String(sensorItem, VID_FORMAT);
        info.updateFormatter();
    }
    info.ensureSensorInfo();
    info.rawType = LogChannelInfo::RawReal64;
    info.sampleWidth = 8;
    output.input = nullptr;
}

Source* File::sourceByPath(const Obsidia5::ItemPath& path) const
{
    for (const SourcePtr& source : m_sources)
        if (source->path == path)
            return source.get();
    // Also reached for an item that readSource dropped because it has no name.
    return nullptr;
}

Channel* File::channelForItem(OB5_Item item)
{
    OB5_Item target = referenceTarget(item, 1);
    if (target == nullptr)
        return nullptr;
    std::int32_t index = -1;
    if (OB5_getTid(target, &index) == TID_OUTPUT)
    {
        // The index is unique only among the outputs of this session item, so an output under
        // another parent could match the wrong entry.
        if (OB5_getParent(target) != m_sessionItem)
            return nullptr;
        for (const OutputPtr& output : m_outputs)
            if (output->info()->fileChannelIndex == index)
                return output.get();
        return nullptr;
    }
    // Anything that is not an output is looked up by path among the sources, so a reference to a
    // time item finds nothing here.
    Obsidia5::ItemPath path;
    if (!Obsidia5::pathOfItem(target, path))
        return nullptr;
    return sourceByPath(path);
}

// Works in three steps: join each output to its input, sort so that inputs come first, then pass
// sample formats down the chain. Outputs with a script or with an input already set are not linked
// again.
void File::linkOutputs()
{
    for (const OutputPtr& output : m_outputs)
    {
        LogChannelInfo& info = *output->info();
        if (output->input != nullptr || !info.script.empty())
            continue;
        OB5_Item item = OB5_getItem(m_sessionItem, TID_OUTPUT, info.fileChannelIndex);
        if (!isAttached(item))
            continue;
        Channel* channel = channelForItem(item);
        if (channel == nullptr || channel == output.get())
            continue;
        if (Output* other = channel->asOutput())
        {
            // Refuse a link that would make this output its own ancestor.
            bool cycle = false;
            // The walk starts at the proposed input. If A already reads from B and B now asks for
            // A, it goes from A to B, meets B itself and refuses the link, which leaves B without
            // an input.
            Channel* walk = other;
            for (int step = 0; walk != nullptr && step < MaxChainSteps; ++step)
            {
                if (walk == output.get())
                {
                    cycle = true;
                    break;
                }
                Output* asOutput = walk->asOutput();
                walk = asOutput != nullptr ? asOutput->input : nullptr;
            }
            if (cycle)
                continue;
            output->input = other;
            info.setSourceChannel(other->info());
        }
        else
        {
            output->input = channel;
            info.setSourceChannel(channel->info());
        }
    }
    for (const OutputPtr& output : m_outputs)
        output->rootSource();

    // Dependency order: outputs on sources first, then each output after its input.
    // A set of the placed ones keeps a long chain stored in the wrong order from costing a
    // scan of the placed list per step.
    std::vector<OutputPtr> ordered;
    std::unordered_set<const Channel*> placed;
    std::deque<OutputPtr> pending;
    for (const OutputPtr& output : m_outputs)
    {
        if (output->input == nullptr || output->input->asOutput() == nullptr)
        {
            ordered.push_back(output);
            placed.insert(output.get());
        }
        else
            pending.push_back(output);
    }
    // Counts the turns since the last success. With A placed and C reading B reading A, C may come
    // up first and go to the far end of the queue, then B is placed, then C. A full round without
    // progress ends the loop.
    std::size_t stalled = 0;
    while (!pending.empty() && stalled <= pending.size())
    {
        OutputPtr next = pending.back();
        pending.pop_back();
        if (placed.count(next->input) != 0)
        {
            ordered.push_back(next);
            placed.insert(next.get());
            stalled = 0;
        }
        else
        {
            pending.push_front(next);
            ++stalled;
        }
    }
    // Nothing is left once cycles are refused; keep any remainder rather than lose it.
    for (const OutputPtr& output : pending)
        ordered.push_back(output);
    // Needs the sorted order: an output takes over the format of its input, which must have
    // received its own first.
    for (const OutputPtr& output : ordered)
        if (output->input != nullptr)
            output->info()->inheritSampleFormat();
    m_outputs = std::move(ordered);
}

void File::resolveTimeSource(Source& source, OB5_Item sourceItem)
{
    OB5_Item timeItem = referenceTarget(sourceItem, 96);
    if (timeItem == nullptr)
        return;
    Obsidia5::ItemPath path;
    if (!Obsidia5::pathOfItem(timeItem, path))
        return;
    // Sources that refer to the same time item share one TimeSource, so its scale is set up and
    // its data bound just once.
    for (const TimeSourcePtr& existing : m_timeSources)
    {
        if (existing->path == path)
        {
            source.timeSource = existing;
            return;
        }
    }
    // The time channel keeps this session handle and reads through it, so it can serve times only
    // while the session is open. It is attached even if init found an error; users check isUsable.
    auto timeSource = kelm::makeRC<TimeSource>(m_session->handle());
    timeSource->init(timeItem, m_timeUnit);
    m_timeSources.push_back(timeSource);
    source.timeSource = timeSource;
}

bool File::bindData()
{
    if (m_sessionItem == nullptr)
        return false;
    m_runTimeMs = numberOr<std::uint32_t>(m_sessionItem, VID_RUNTIME, 0);
    // Refused before any data is bound, since limitToRuntime would cut fixed-rate sources to no
    // samples.
    if (m_runTimeMs == 0)
    {
        setError(L"Zero run time");
        return false;
    }
    const std::int32_t count = OB5_getItemCount(m_sessionItem, TID_DATA);
    m_hasData = false;
    for (std::int32_t i = 0; i < count; ++i)
    {
        OB5_Item data = OB5_getItem(m_sessionItem, TID_DATA, i);
        if (!isAttached(data))
            continue;
        // Set for any attached data item, even one without a name or without a matching source.
        // The method returns true with no data items at all, so this flag is what tells the two
        // apart.
        m_hasData = true;
        kelm::String name;
        if (!Obsidia5::getUtf8String(data, VID_NAME, name))
            continue;
        for (const SourcePtr& source : m_sources)
        {
            // Sources that already have data are passed over, so repeated names pair up in order:
            // the second data item called Temp goes to the second source called Temp. Each data
            // item is offered to one source only, even if binding it fails.
            if (source->hasData() || source->info()->name != name)
                continue;
            if (source->bindData(data, m_timeUnit))
            {
                // Comes after binding, which supplies the size and the sample count that are cut
                // here. Only sources with bound data get a time channel.
                source->limitToRuntime(runTimeNs());
                if (OB5_Item item = source->storageItem(m_session->handle()))
                    resolveTimeSource(*source, item);
            }
            break;
        }
    }
    return true;
}

void File::updateSummary()
{
    NotesDocument& notes = *m_notes;
    notes.setRunTime(runTimeNs());
    std::uint64_t total = 0;
    // Counts whole samples after any cut to the run time. Sources of width 0 are left out, which
    // also avoids a division by zero.
    for (const SourcePtr& source : m_sources)
        if (source->sampleSize() != 0)
            total += source->dataSize / source->sampleSize();
    notes.setTotalSamples(total);
    // The first match decides: ECU log, then display logger, then import. Other logs take the
    // equipment kind and return early, so their name and version are not filled from the ECU
    // identity.
    if (m_isEcuLog)
        notes.setLoggerTypeCode(EQUIP_EMS);
    else if (m_isDisplayLogger)
        notes.setLoggerType(kelm::translate(L"Display Logger"));
    else if (m_isCsvImport)
        notes.setLoggerType(kelm::translate(L"Imported Data"));
    else
    {
        notes.setLoggerTypeCode(m_equipmentKind);
        return;
    }
    if (notes.loggerName().empty())
        notes.setLoggerName(kelm::String::FromUTF8(m_ecuIdentity.text("Name").c_str()));
    if (notes.loggerVersion().empty())
        notes.setLoggerVersion(kelm::String::FromUTF8(m_ecuIdentity.versionText().c_str()));
}

void File::setLoggerConfig(const StfLoggerConfig& config)
{
    m_loggerConfig = config;
    // The masks are worked out again on the stored copy, so a caller may change conditions without
    // keeping the masks up to date.
    for (StfTriggerSet* set : {&m_loggerConfig.triggerSet1, &m_loggerConfig.triggerSet2})
    {
        refreshConditionMask(set->first);
        refreshConditionMask(set->second);
    }
}

void File::writeLoggerConfig()
{
    ensureSessionItem();
    if (m_sessionItem != nullptr)
        vlx::writeLoggerConfig(*this, m_loggerConfig, m_sessionItem);
}

void File::readNotes()
{
    OB5_Item root = OB5_getRoot(m_session->handle());
    m_notesText.clear();
    m_notesXml.clear();
    if (OB5_Item notes = firstAttachedChild(root, TID_NOTES))
    {
        // The plain text is in the outer notes item and the XML document in an item of the same
        // type nested inside it. writeNotes uses the same layout.
        m_notesText = Obsidia5::getUtf8String(notes, VID_LONG_VARSTR);
        if (OB5_Item document = firstAttachedChild(notes, TID_NOTES))
            m_notesXml = Obsidia5::getUtf8String(document, VID_LONG_VARSTR);
    }
    m_notes->clear();
    if (!m_notesXml.empty())
        m_notes->parse(m_notesXml);
    m_notes->build();
    // Has to follow the clear and parse above, which replace the run time and the other summary
    // values.
    updateSummary();
}

void File::setNotesDocumentText(const kelm::String& text)
{
    // Parsed into a separate document first, so text that fails to parse leaves the current notes
    // unchanged.
    auto parsed = kelm::makeRC<NotesDocument>();
    if (!parsed->parse(text))
        return;
    m_notes->swap(*parsed);
    m_notesXml = text;
}

void File::writeNotes()
{
    Obsidia5::LegacySession& session = ensureSessionItem();
    // The document is completed and its summary refreshed before toXml below, so the stored XML
    // has the current values.
    m_notes->build();
    updateSummary();
    m_notes->setModifiedNow();
    OB5_Item root = OB5_getRoot(session.handle());
    OB5_Item notes = firstAttachedChild(root, TID_NOTES);
    if (notes == nullptr)
        notes = Obsidia5::appendItem(root, TID_NOTES);
    if (notes == nullptr)
        return;
    OB5_Item document = firstAttachedChild(notes, TID_NOTES);
    if (document == nullptr)
        document = Obsidia5::appendItem(notes, TID_NOTES);
    auto store = [](OB5_Item item, const kelm::String& text) {
        if (item == nullptr)
            return;
        // An empty text removes the stored value instead of writing an empty one.
        if (text.empty())
            OB5_deleteValue(item, VID_LONG_VARSTR);
        else
            OB5_setUtf16(item, VID_LONG_VARSTR, text.ToStdWstring().c_str());
    };
    store(notes, m_notesText);
    kelm::String xml;
    m_notes->toXml(xml);
    store(document, xml);
}

kelm::RCPtr<MathInfo> File::mathInfo()
{
    // Rebuilt only when asked for after a change, so whatever alters the outputs, the maths
    // channels or the shared library must set m_mathInfoDirty. A rebuild makes a new object, and
    // callers that hold the earlier one keep it unchanged.
    if (m_mathInfoDirty || !m_cachedMathInfo)
    {
        auto info = kelm::makeRC<MathInfo>();
        std::vector<std::shared_ptr<LogChannelInfo>> channels;
        for (const OutputPtr& output : m_outputs)
            channels.push_back(LogChannelInfo::makeShared(*output->info()));
        for (const auto& channel : m_mathsChannels.channels())
            channels.push_back(LogChannelInfo::makeShared(*channel));
        info->setChannels(std::move(channels));
        info->setUnits(m_unitSystem);
        info->setSharedLibrary(m_sharedMathsLibrary);
        m_cachedMathInfo = info;
        m_mathInfoDirty = false;
    }
    return m_cachedMathInfo;
}

void File::setSharedMathsLibrary(std::shared_ptr<const MathLibrary> library)
{
    m_sharedMathsLibrary = std::move(library);
    m_mathInfoDirty = true;
}

std::shared_ptr<LogChannelInfo> File::outputByName(const kelm::String& name) const
{
    // If several outputs share a name, the first in dependency order wins, which may not be the
    // first one stored.
    for (const OutputPtr& output : m_outputs)
        if (output->info()->name == name)
            return output->info();
    return {};
}

bool File::isStreamed() const
{
    return m_session && OB5_isStreamed(m_session->handle()) != 0;
}

OB5_Stream File::createStream() const
{
    // Null when no session is open. Source::readBytes accepts a null stream and reads through the
    // session it is given.
    return m_session ? OB5_createStream(m_session->handle()) : nullptr;
}

void File::destroyStream(OB5_Stream stream) const
{
    // Does nothing once close has dropped the session, so streams should be given back before the
    // file is closed.
    if (m_session && stream != nullptr)
        OB5_destroyStream(stream);
}

} // namespace vlx::stf
