/*
 * Converts between raw and real numbers by walking a list of breakpoints, and moves that list to
 * and from storage, XML and KYN archives. The forward lookup relies on entries ascending by raw
 * and on bounds that match them; rebuild establishes both and has to follow a direct change of the
 * entries. The storage and KYN loaders gather entries in a local list, move it in and rebuild,
 * while the XML loader works on a copy of the table and takes order and bounds as stored. Both
 * lookups share one weighting step, which decides between interpolation and the nearer entry.
 */
#include "model/kelmcom_functiontable.h"

#include "archive/kelmcom_kynarchive.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_archive.h"
#include "data/kelm_archiveexception.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

using kelm::NumberValue;

namespace kelmcom {

namespace {

// NumberValue::indexOfType's answer for a kind that has no index.
constexpr int NoTypeIndex = 255;

// A lookup without interpolation takes the nearer entry; exactly halfway takes the lower one.
double stepFraction(double t)
{
    // A NaN fails the comparison too and gives 0, the lower entry.
    return t > 0.5 ? 1.0 : 0.0;
}

double weight(double t, bool interpolate)
{
    return interpolate ? t : stepFraction(t);
}

bool isNan(const NumberValue& value)
{
    return NumberValue::isFloatingType(value.type()) && std::isnan(value.toDouble());
}

// NaN raws go after every number, so that their place does not depend on the order read.
bool rawLess(const FunctionTable::Entry& a, const FunctionTable::Entry& b)
{
    if (isNan(a.raw))
        return false;
    return isNan(b.raw) || a.raw < b.raw;
}

// Packed code raws compare in their code form, which does not order them strictly against
// plain numbers, and a stored file may hold anything. The merge
// step never leaves its ranges whatever the comparison answers (the insertion step of
// std::sort may), and it keeps equal raws in their stored order.
void sortByRaw(std::vector<FunctionTable::Entry>& entries)
{
    std::vector<FunctionTable::Entry> buffer(entries.size());
    for (std::size_t width = 1; width < entries.size(); width *= 2) {
        for (std::size_t first = 0; first < entries.size(); first += 2 * width) {
            // Both ends are clamped because the last run may be short or lack a partner. With 5
            // entries and width 2, first = 4 gives middle = last = 5, and the merge just copies
            // entry 4; it must, since the swap makes the buffer the live list.
            const std::size_t middle = std::min(first + width, entries.size());
            const std::size_t last = std::min(first + 2 * width, entries.size());
            std::merge(entries.begin() + first, entries.begin() + middle, entries.begin() + middle,
                       entries.begin() + last, buffer.begin() + first, rawLess);
        }
        entries.swap(buffer);
    }
}

// The value when exactly sizeof(T) bytes are stored.
template <class T>
std::optional<T> storedExactly(OB5_Item item, std::uint16_t vid)
{
    if (OB5_getValueSize(item, vid) != sizeof(T))
        return std::nullopt;
    T value{};
    if (OB5_getValue(item, vid, &value, sizeof(T)) != sizeof(T))
        return std::nullopt;
    return value;
}

bool storedFlag(OB5_Item item, std::uint16_t vid, bool absent)
{
    const auto byte = storedExactly<std::uint8_t>(item, vid);
    return byte ? *byte != 0 : absent;
}

FunctionTable::Entry readPair(OB5_Item pair)
{
    // These values stand when the pair stores nothing usable. Each later form overwrites raw, so
    // the order of the tests is the order of preference: a pair with word 5 and double 7.5 yields
    // 7.5.
    FunctionTable::Entry entry{NumberValue(0, NumberValue::UInt16), NumberValue::fromDouble(0.0)};
    if (const auto word = storedExactly<std::uint16_t>(pair, VID_FTI_WORD))
        entry.raw = NumberValue(*word, NumberValue::UInt16);
    if (const auto raw = storedExactly<double>(pair, VID_FTI_DOUBLE))
        entry.raw = NumberValue::fromDouble(*raw);
    const auto typeIndex = storedExactly<std::uint8_t>(pair, VID_RAW_DATA_TYPE);
    const auto payload = storedExactly<std::uint64_t>(pair, VID_RAW_VALUE_64);
    // The type index and the payload mean something only together; with one missing, the raw found
    // so far stays.
    if (typeIndex && payload)
        entry.raw = NumberValue(*payload, NumberValue::typeFromIndex(*typeIndex));
    if (const auto real = storedExactly<double>(pair, VID_FTO_DOUBLE))
        entry.real = NumberValue::fromDouble(*real);
    return entry;
}

// Both directions of the XML form on one table; the caller hands a copy when loading.
void transferTable(FunctionTable& table, kelm::Archive& archive)
{
    // The crossed names are the stored form: see the header.
    table.lowRaw.serializeNumberInt64Default(archive, L"lowreal", L"lowreal_t");
    table.highRaw.serializeNumberInt64Default(archive, L"highreal", L"highreal_t");
    table.lowReal.serializeNumberDoubleDefault(archive, L"lowraw", L"lowraw_t");
    table.highReal.serializeNumberDoubleDefault(archive, L"highraw", L"highraw_t");
    archive.serializeAttribute(L"interpolate", table.interpolate);
    archive.serializeAttribute(L"signed", table.isSigned);

    if (!archive.isLoading()) {
        for (FunctionTable::Entry& entry : table.entries) {
            kelm::ArchiveElementScope scope(archive, true);
            archive.beginElement(L"map");
            entry.raw.serializeNumberInt64Default(archive, L"raw", L"raw_t");
            entry.real.serializeNumberDoubleDefault(archive, L"real", L"real_t");
        }
        return;
    }
    table.entries.clear();
    // Lives outside the loop so that values carry over: after a map with raw 1 and real 10, one
    // with only raw 2 becomes (2, 10).
    FunctionTable::Entry entry = FunctionTable::defaultEntry();
    kelm::ArchiveChildElementCursor cursor(L"map", archive);
    while (cursor.nextChildElement()) {
        entry.raw.serializeNumberInt64Default(archive, L"raw", L"raw_t");
        entry.real.serializeNumberDoubleDefault(archive, L"real", L"real_t");
        table.entries.push_back(entry);
    }
}

} // namespace

// Raw and real go out as doubles. A reused pair that holds a typed raw gets the entry's raw
// there too: reading prefers the typed raw, so leaving the old one would bring the old raw
// back. Pairs without one get none.
void FunctionTable::writePair(ValueInterface& pair, const Entry& entry)
{
    pair.deleteValue(VID_FTI_WORD);
    pair.insertValueT(VID_FTI_DOUBLE, entry.raw.toDouble());
    pair.insertValueT(VID_FTO_DOUBLE, entry.real.toDouble());
    // These are the sizes readPair insists on: a typed raw of other sizes is ignored there, so it
    // can stay.
    if (pair.storedSize(VID_RAW_DATA_TYPE) != 1 || pair.storedSize(VID_RAW_VALUE_64) != 8)
        return;
    const int index = NumberValue::indexOfType(entry.raw.type());
    // Such a kind cannot be named in the stored byte, so both typed values go and readPair falls
    // back to the double written above.
    if (index == NoTypeIndex) {
        pair.deleteValue(VID_RAW_DATA_TYPE);
        pair.deleteValue(VID_RAW_VALUE_64);
        return;
    }
    pair.insertValueT(VID_RAW_DATA_TYPE, static_cast<std::uint8_t>(index));
    pair.insertValueT(VID_RAW_VALUE_64, entry.raw.payload());
}

FunctionTable::Entry FunctionTable::defaultEntry()
{
    return {NumberValue::fromInt64(0, NumberValue::Int32), NumberValue::fromDouble(0.0)};
}

NumberValue FunctionTable::realFromRaw(const NumberValue& raw) const
{
    if (entries.empty())
        return NumberValue::fromDouble(0.0);
    // An exact hit on the first entry is settled here, because the walk below starts at the second
    // one.
    if (raw == entries.front().raw)
        return entries.front().real;
    NumberValue x = raw;
    // With entries (0, 0) and (10, 100), raw 15 becomes 10 and gives 100; raw 4 gives a fraction
    // of 0.4, so 40 when interpolating and 0 when not.
    if (x < lowRaw)
        x = lowRaw;
    if (x > highRaw)
        x = highRaw;
    // Below the first raw (bounds that do not fit the entries) the walk looks downwards.
    const bool descending = entries.front().raw > x;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if ((descending && entries[i].raw <= x) || entries[i].raw >= x) {
            const double t = NumberValue::fraction(x, entries[i - 1].raw, entries[i].raw);
            return entries[i - 1].real.interpolate(entries[i].real, weight(t, interpolate));
        }
    }
    // Reached when no entry ended the walk, as with a single entry: (5, 50) asked for 9 clamps to
    // 5, has no second entry to visit and answers highReal, 50.
    return descending ? lowReal : highReal;
}

NumberValue FunctionTable::rawFromReal(const NumberValue& real) const
{
    if (entries.empty())
        return NumberValue::fromInt64(0, NumberValue::Int32);
    if (entries.size() == 1 || real == entries.front().real)
        return entries.front().raw;
    // Reals need not be monotonic, so segments are tried in entry order and the first that holds
    // the real wins: interpolating over (0, 0), (10, 100), (20, 0), real 50 gives 5 and not 15.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        const Entry& a = entries[i];
        const Entry& b = entries[i + 1];
        // A flat segment has no width to take a fraction of. Its real is still found at the end of
        // an earlier segment, or by the test of the first entry above.
        if (a.real == b.real)
            continue;
        const double t = NumberValue::fraction(real, a.real, b.real);
        if (t >= 0.0 && t <= 1.0)
            return a.raw.interpolate(b.raw, weight(t, interpolate));
    }
    const Entry& first = entries.front();
    const Entry& last = entries.back();
    // No segment holds the real. With (0, 0) and (10, 100), real 150 gives 1.5, clamped to 1, so
    // raw 10. A NaN is kept out of the clamp, and without interpolation it ends at the first raw.
    const double t = NumberValue::fraction(real, first.real, last.real);
    const double clamped = std::isnan(t) ? t : std::clamp(t, 0.0, 1.0);
    return first.raw.interpolate(last.raw, weight(clamped, interpolate));
}

NumberValue FunctionTable::minimumReal() const
{
    // The bounds alone would do after rebuild, but XML loading takes them as stored, and they may
    // then miss some entries. Without entries they are the whole answer.
    NumberValue result = highReal < lowReal ? highReal : lowReal;
    for (const Entry& entry : entries)
        if (entry.real < result)
            result = entry.real;
    return result;
}

NumberValue FunctionTable::maximumReal() const
{
    NumberValue result = highReal > lowReal ? highReal : lowReal;
    for (const Entry& entry : entries)
        if (entry.real > result)
            result = entry.real;
    return result;
}

NumberValue FunctionTable::rawAt(std::uint16_t index) const
{
    return index < entries.size() ? entries[index].raw : highRaw;
}

NumberValue FunctionTable::realAt(std::uint16_t index) const
{
    return index < entries.size() ? entries[index].real : highReal;
}

void FunctionTable::updateBounds()
{
    // Without the reset a bound could only widen, and the extreme of an entry since removed would
    // stay.
    lowReal = highReal = lowRaw = highRaw = NumberValue();
    // An empty bound takes the next value whatever it is, so the first entry seeds all four.
    const auto lower = [](NumberValue& bound, const NumberValue& value) {
        if (bound.type() == NumberValue::None || value < bound)
            bound = value;
    };
    const auto raise = [](NumberValue& bound, const NumberValue& value) {
        if (bound.type() == NumberValue::None || value > bound)
            bound = value;
    };
    for (const Entry& entry : entries) {
        lower(lowRaw, entry.raw);
        raise(highRaw, entry.raw);
        lower(lowReal, entry.real);
        raise(highReal, entry.real);
    }
}

void FunctionTable::rebuild()
{
    sortByRaw(entries);
    updateBounds();
}

void FunctionTable::loadFromStorage(OB5_Item sensor)
{
    if (!sensor) {
        entries.clear();
        updateBounds();
        return;
    }
    interpolate = storedFlag(sensor, VID_INTERPOLATE, true);
    isSigned = storedFlag(sensor, VID_SIGNED, false);
    std::vector<Entry> read;
    // A negative count becomes 0, since the cast for reserve would turn it into a huge size.
    const std::int32_t count = std::max(OB5_getItemCount(sensor, TID_FT_IOPAIR), 0);
    read.reserve(static_cast<std::size_t>(count));
    for (std::int32_t index = 0; index < count; ++index) {
        const OB5_Item pair = OB5_getItem(sensor, TID_FT_IOPAIR, index);
        if (!pair || OB5_isItemDetached(pair))
            break;
        read.push_back(readPair(pair));
    }
    entries = std::move(read);
    rebuild();
}

void FunctionTable::saveToStorage(OB5_Item sensor) const
{
    if (!sensor)
        return;
    StorageItemValues values(sensor);
    values.insertValueT(VID_INTERPOLATE, interpolate);
    values.insertValueT(VID_SIGNED, isSigned);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const auto position = static_cast<std::int32_t>(index);
        // A child is appended only when the existing ones run out; a failed append ends the
        // writing with the earlier pairs stored.
        if (position >= OB5_getItemCount(sensor, TID_FT_IOPAIR) && OB5_appendItems(sensor, TID_FT_IOPAIR, 1) != OB5_OK)
            break;
        StorageItemValues pair(OB5_getItem(sensor, TID_FT_IOPAIR, position));
        writePair(pair, entries[index]);
    }
    // Deletes from the end so that the remaining indexes hold: 3 entries and 5 children remove
    // child 4, then child 3.
    for (std::int32_t count = OB5_getItemCount(sensor, TID_FT_IOPAIR);
         count > static_cast<std::int32_t>(entries.size()); --count) {
        if (OB5_deleteItem(OB5_getItem(sensor, TID_FT_IOPAIR, count - 1)) != OB5_OK)
            break;
    }
}

void FunctionTable::serialize(kelm::Archive& archive)
{
    if (!archive.isLoading()) {
        transferTable(*this, archive);
        return;
    }
    FunctionTable loaded(*this);
    transferTable(loaded, archive);
    // Fields are taken over one by one, so the reference-counted base is not assigned; a new field
    // of the table has to be added to this list as well.
    entries = std::move(loaded.entries);
    lowReal = loaded.lowReal;
    highReal = loaded.highReal;
    lowRaw = loaded.lowRaw;
    highRaw = loaded.highRaw;
    interpolate = loaded.interpolate;
    isSigned = loaded.isSigned;
}

void FunctionTable::transferKyn(KynArchive& archive)
{
    if (!archive.isReading()) {
        if (entries.size() > MaxKynEntries)
            throw kelm::ArchiveWriteFailException();
        auto count = static_cast<std::uint16_t>(entries.size());
        archive.transfer16(count);
        bool interpolates = interpolate;
        bool signedRaw = isSigned;
        archive.transfer8(interpolates);
        archive.transfer8(signedRaw);
        for (Entry& entry : entries) {
            entry.raw.transfer(archive, kelm::NumberValue::Stored::Typed);
            entry.real.transfer(archive, kelm::NumberValue::Stored::Typed);
        }
        return;
    }
    std::uint16_t count = 0;
    archive.transfer16(count);
    if (count > MaxKynEntries)
        throw kelm::ArchiveException(kelm::translate(L"Archive appears to be corrupted"));
    bool interpolates = true;
    bool signedRaw = false;
    archive.transfer8(interpolates);
    archive.transfer8(signedRaw);
    std::vector<Entry> read;
    for (std::uint16_t i = 0; i < count; ++i) {
        Entry& entry = read.emplace_back();
        entry.raw.transfer(archive, kelm::NumberValue::Stored::Typed);
        entry.real.transfer(archive, kelm::NumberValue::Stored::Typed);
        // An entry without a kind orders against no other, so the table could not be sorted.
        if (entry.raw.type() == kelm::NumberValue::None || entry.real.type() == kelm::NumberValue::None)
            throw kelm::ArchiveException(kelm::translate(L"Archive appears to be corrupted"));
    }
    // The table is first touched here, after the last transfer that can throw.
    entries = std::move(read);
    interpolate = interpolates;
    isSigned = signedRaw;
    rebuild();
}

} // namespace kelmcom
