/*
 * Holds the record that describes a log channel: its place among its sources, its sample format
 * and rate, units, sensor, filter adjustment and stored settings. An info links weakly to its main
 * source, while the source's derived list owns the infos entered in it; those lists are read and
 * changed under one recursive lock. Rate and input kind are found by walking up the source chain,
 * whereas sample counts and raw flags are pushed down the lists. Loading, saving and the digest of
 * the settings share one transfer routine, so they agree on fields and order.
 */
#include "logdata/vlx_logdatachannelinfo.h"

#include "logdata/vlx_logdatachannel.h"
#include "maths/language/kelm_mathlexer.h"

#include "base/kelm_codepage.h"
#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "codec/kelm_digest.h"
#include "data/kelm_archive.h"
#include "data/kelm_archiveconvert.h"
#include "data/kelm_datetime.h"
#include "text/kelm_numbertext.h"
#include "xml/kelm_archivexmldoc.h"
#include "xml/kelm_xmldoc.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vlx {

void fillEnumNames(kelm::EnumNameTable<LogFilterKind>& table)
{
    // None is the default as well as an entry; buildFilterExpression() adds no filter call for it.
    table.setDefaultValue(LogFilterKind::None);
    table.add(LogFilterKind::None, L"None");
    table.add(LogFilterKind::Average, L"Average");
    table.add(LogFilterKind::Lowpass, L"Lowpass");
    table.add(LogFilterKind::Highpass, L"Highpass");
    table.add(LogFilterKind::Bandpass, L"Bandpass");
    table.add(LogFilterKind::Bandstop, L"Bandstop");
    table.add(LogFilterKind::Gaussian, L"Guassian");
}

void fillEnumNames(kelm::EnumNameTable<LogDeclickKind>& table)
{
    table.setDefaultValue(LogDeclickKind::None);
    table.add(LogDeclickKind::None, L"None");
    table.add(LogDeclickKind::Declick, L"Declick");
}

namespace {

// The lists of derived infos are shared between channels: each copy a channel installs joins
// its source's list, and channels change their informations on any thread (the limits
// workers store the limits of several channels of one source at once). Recursive: taking an
// entry off a list may end an info whose own list goes with it.
std::recursive_mutex& derivedListsLock()
{
    // A function-local static is built on first use, and the language makes that safe when several
    // threads arrive together.
    static std::recursive_mutex lock;
    return lock;
}

// The walk up a source chain from an info's source. A chain may come back round (sources
// set one by one can form a loop): the walk notices when it arrives at its start again, and
// a slower second walker finds any other loop.
class SourceWalk
{
public:
    // The walk begins at the source, not at start itself, so current() is null for an info without
    // one. The start is held by reference and must outlive the walk.
    explicit SourceWalk(const LogChannelInfo& start) : m_start(start), m_current(start.sourceChannel()), m_slow(m_current) {}

    const std::shared_ptr<LogChannelInfo>& current() const noexcept { return m_current; }
    // Whether the walk has come round to an info it passed before.
    bool looped() const noexcept { return m_current.get() == &m_start || (m_steps > 0 && m_current == m_slow); }
    // One step up; false at a root.
    bool next()
    {
        std::shared_ptr<LogChannelInfo> up = m_current->sourceChannel();
        if (!up)
            return false;
        m_current = std::move(up);
        // The slow walker moves on every second step: after 4 steps the fast one is 4 above the
        // first source and the slow one 2. In a loop the gap grows until both stand on the same
        // info. If the slow one's link has gone meanwhile, it restarts from the fast one's place.
        if (++m_steps % 2 == 0)
            m_slow = m_slow ? m_slow->sourceChannel() : m_current;
        return true;
    }

private:
    const LogChannelInfo& m_start;
    std::shared_ptr<LogChannelInfo> m_current;
    std::shared_ptr<LogChannelInfo> m_slow;
    // Both walkers begin on the same info, so looped() compares them only once a step has been
    // taken.
    std::uint64_t m_steps = 0;
};

// Whether the source chain above start passes target.
bool reaches(const LogChannelInfo& start, const LogChannelInfo* target)
{
    // The loop test comes after the target test, so a target that lies inside a loop is still
    // found before the walk gives up.
    for (SourceWalk walk(start); walk.current(); ) {
        if (walk.current().get() == target)
            return true;
        if (walk.looped() || !walk.next())
            return false;
    }
    return false;
}

// A value of the settings: the attribute of that name in a structured archive, the next value
// in a binary one. Whether it was there.
template <class T>
bool transferValue(kelm::Archive& archive, const wchar_t* name, T& value)
{
    if (archive.hasStructure())
        return archive.serializeAttribute(name, value);
    archive.serializeEntry(value);
    return true;
}

// One bit of flags goes through the archive as a bool. The bit changes only when loading and only
// if the value was there, so a missing attribute leaves the flag as it was.
void transferFlag(kelm::Archive& archive, const wchar_t* name, std::uint32_t& flags, std::uint32_t flag)
{
    bool on = (flags & flag) != 0;
    if (transferValue(archive, name, on) && archive.isLoading())
        flags = on ? flags | flag : flags & ~flag;
}

// An element's character data, or the next text of a binary archive.
void transferCData(kelm::Archive& archive, const wchar_t* name, kelm::String& text)
{
    if (archive.hasStructure())
        archive.serializeCData(name, text);
    else
        archive.serializeText(text);
}

// By name in a structured archive, as a number in a binary one.
template <class E>
void transferEnum(kelm::Archive& archive, const wchar_t* name, E& value)
{
    if (!archive.hasStructure()) {
        kelm::serializeEnumByName(archive, value);
        return;
    }
    kelm::ArchiveAttributeScope scope(archive);
    if (archive.beginAttribute(name))
        kelm::serializeEnumByName(archive, value);
}

// The value and its type code; a structured archive without the type gives a float64.
void transferNumber(kelm::Archive& archive, const wchar_t* name, const wchar_t* typeName, kelm::NumberValue& value)
{
    if (archive.hasStructure()) {
        value.serializeNumberDoubleDefault(archive, name, typeName);
        return;
    }
    // A binary archive carries the type code first and the raw 64-bit payload second. Both go
    // through locals, and the value is rebuilt from them only when loading, so saving leaves it
    // untouched.
    int type = value.type();
    std::uint64_t payload = value.payload();
    archive.serialize(type);
    archive.serialize(payload);
    if (archive.isLoading())
        value = kelm::NumberValue(payload, type);
}

} // namespace

// A new info gets the current time as its cache time and an identifier of its own; copies keep
// both from the info they were made from.
LogChannelInfo::LogChannelInfo() : cacheTime(static_cast<std::uint64_t>(kelm::nowFileTime())), identifier(kelm::Uuid::Create)
{
}

// Copies the description and the links upward, but starts with an empty m_runtime: no derived
// infos, no sensor and no storage item. The copy is therefore not in its source's derived list
// until setSourceChannel() enters it. A new member has to be added to this list by hand, or
// copies, including the staged one in serializeSettings(), get its default.
LogChannelInfo::LogChannelInfo(const LogChannelInfo& other)
    : std::enable_shared_from_this<LogChannelInfo>(), m_source(other.m_source), m_boundSource(other.m_boundSource),
      m_furtherSources(other.m_furtherSources), name(other.name), rawType(other.rawType),
      sampleWidth(other.sampleWidth), byteShuffle(other.byteShuffle), bitMask(other.bitMask),
      bitShift(other.bitShift), elementParameter(other.elementParameter), bitStart(other.bitStart),
      bitLength(other.bitLength), byteMask(other.byteMask), byteCount(other.byteCount), byteOrder(other.byteOrder),
      numberKind(other.numberKind), rate(other.rate), rateExtra(other.rateExtra), cacheTime(other.cacheTime),
      sourceKind(other.sourceKind), idNumber(other.idNumber), flags(other.flags), pullUp(other.pullUp),
      interpolation(other.interpolation), storedInterpolation(other.storedInterpolation), comCode(other.comCode),
      outputKind(other.outputKind), position(other.position), fileChannelIndex(other.fileChannelIndex),
      canSpec(other.canSpec), comment(other.comment), errorText(other.errorText), messageText(other.messageText),
      adjustmentBase(other.adjustmentBase), filter(other.filter), declick(other.declick),
      adjustmentOffset(other.adjustmentOffset), filterHz1(other.filterHz1), filterHz2(other.filterHz2),
      filterTaps(other.filterTaps), declickThreshold(other.declickThreshold), declickMaxWidth(other.declickMaxWidth),
      zeroTriggerIndex(other.zeroTriggerIndex), zeroGroup(other.zeroGroup), canId(other.canId),
      transmitId(other.transmitId), ecuAddress(other.ecuAddress), addressExtension(other.addressExtension),
      byteLength(other.byteLength), ccpIdNumber(other.ccpIdNumber), canBus(other.canBus), canMask(other.canMask),
      gainByte(other.gainByte), script(other.script), units(other.units), unitsOverride(other.unitsOverride),
      scaleUnits(other.scaleUnits), scale(other.scale), offset(other.offset), requestedPeriod(other.requestedPeriod),
      minimum(other.minimum), maximum(other.maximum), computedMinimum(other.computedMinimum),
      computedMaximum(other.computedMaximum), mean(other.mean), deviation(other.deviation), decimals(other.decimals),
      formatter(other.formatter), formatText(other.formatText), sampleCount(other.sampleCount),
      identifier(other.identifier), idText(other.idText), rateBookmark(other.rateBookmark), rateItem(other.rateItem),
      lastWrite(other.lastWrite), m_runtime()
{
}

LogChannelInfo::~LogChannelInfo()
{
    // The derived infos' links to this one expire with it; nothing of theirs is written here,
    // so another thread may copy them meanwhile. A bound source channel stays: the channel
    // replaces its information on every change, and the binding follows the channel, not this
    // record of it.
}

std::shared_ptr<LogChannelInfo> LogChannelInfo::clone(const LogChannelInfo& info)
{
    auto copy = std::make_shared<LogChannelInfo>(info);
    // The copied link already points to the source, but only setSourceChannel() also enters the
    // copy in the source's derived list, which makes the source an owner of it.
    if (const auto source = info.m_source.lock())
        copy->setSourceChannel(source);
    // The sensor is cloned rather than shared, so a change to the copy's sensor does not reach the
    // original.
    if (info.m_runtime.sensorInfo)
        copy->m_runtime.sensorInfo = info.m_runtime.sensorInfo->clone();
    return copy;
}

// Copies an info and, recursively, everything derived from it, with each copy linked to the copied
// parent instead of the original one. The topmost copy has no parent given and keeps the link to
// the original source, but does not join that source's derived list.
std::shared_ptr<LogChannelInfo> LogChannelInfo::deepCloneUnder(const LogChannelInfo& info,
                                                              const std::shared_ptr<LogChannelInfo>& parent)
{
    auto copy = std::make_shared<LogChannelInfo>(info);
    if (parent)
        copy->m_source = parent;
    // Held while the list is read; the recursive calls below take the same lock again on this
    // thread.
    const std::lock_guard lock(derivedListsLock());
    copy->m_runtime.derived.reserve(info.m_runtime.derived.size());
    for (const std::shared_ptr<LogChannelInfo>& derived : info.m_runtime.derived)
        if (derived)
            copy->m_runtime.derived.push_back(deepCloneUnder(*derived, copy));
    if (info.m_runtime.sensorInfo)
        copy->m_runtime.sensorInfo = info.m_runtime.sensorInfo->clone();
    return copy;
}

std::shared_ptr<LogChannelInfo> LogChannelInfo::deepClone(const LogChannelInfo& info)
{
    return deepCloneUnder(info, nullptr);
}

// Copies the description alone: the link to the source remains, but the copy is in no derived list
// and has neither sensor nor derived infos.
std::shared_ptr<LogChannelInfo> LogChannelInfo::cloneBare(const LogChannelInfo& info)
{
    return makeShared(info);
}

std::shared_ptr<LogChannelInfo> LogChannelInfo::makeShared(const LogChannelInfo& info)
{
    return std::make_shared<LogChannelInfo>(info);
}

// --- Source graph -------------------------------------------------------------------------------

std::shared_ptr<LogChannelInfo> LogChannelInfo::sourceChannel() const
{
    // A bound channel takes precedence over the weak link. It is asked each time, so the answer
    // follows the channel when it replaces its info, where m_source would still name the earlier
    // record.
    if (m_boundSource != nullptr)
        return m_boundSource->info();
    return m_source.lock();
}

// Takes this info off its source's list but leaves m_source for the caller to reset or replace.
// The list entry may be the last owner of this info, so callers first hold a shared pointer to
// themselves; without it the object could end inside its own method.
void LogChannelInfo::leaveSource()
{
    const std::lock_guard lock(derivedListsLock());
    const std::shared_ptr<LogChannelInfo> previous = m_source.lock();
    if (!previous)
        return;
    std::erase_if(previous->m_runtime.derived,
                  [this](const std::shared_ptr<LogChannelInfo>& entry) { return entry.get() == this; });
}

void LogChannelInfo::setSourceChannel(const std::shared_ptr<LogChannelInfo>& source)
{
    const std::lock_guard lock(derivedListsLock());
    if (source) {
        // A source derived from this info, at any depth, would make a loop of the source chain.
        if (source.get() == this || hasDerived(source.get()) || reaches(*source, this))
            return;
    }
    // Taken off the old source's list, this info may have no other owner.
    const std::shared_ptr<LogChannelInfo> self = weak_from_this().lock();
    leaveSource();
    m_source = source;
    // An info that no shared pointer owns, such as one on the stack, gets the link upward but
    // cannot be put on the list.
    if (!source || !self)
        return;
    source->m_runtime.derived.push_back(self);
}

// Gives the topmost source, or null when this info has no source, in which case callers use the
// info itself. In a loop there is no top, and the info at which the loop was noticed is returned
// so that the call still ends.
std::shared_ptr<LogChannelInfo> LogChannelInfo::rootSource() const
{
    SourceWalk walk(*this);
    if (!walk.current())
        return {};
    for (;;) {
        if (walk.looped())
            return walk.current();
        std::shared_ptr<LogChannelInfo> reached = walk.current();
        if (!walk.next())
            return reached;
    }
}

// Tells whether other is among the sources above this info, at any height. A loop throws, but only
// if the walk notices it before it meets other; a null other simply walks to the root and gives
// false.
bool LogChannelInfo::checkSourceGraph(const std::shared_ptr<LogChannelInfo>& other) const
{
    SourceWalk walk(*this);
    if (!walk.current())
        return false;
    for (;;) {
        if (walk.looped())
            throw kelm::InternalException(kelm::translate(L"Cyclic channel source graph detected."));
        if (other && walk.current() == other)
            return true;
        if (!walk.next())
            return false;
    }
}

// Searches the derived lists downward at every depth. The info itself does not count as its own
// derived one, so callers test for that separately.
bool LogChannelInfo::hasDerived(const LogChannelInfo* info) const
{
    if (info == nullptr)
        return false;
    const std::lock_guard lock(derivedListsLock());
    for (const std::shared_ptr<LogChannelInfo>& derived : m_runtime.derived)
        if (derived && (derived.get() == info || derived->hasDerived(info)))
            return true;
    return false;
}

// The first source becomes the main one and hands down its sample format; once there is a source,
// later ones are only appended to m_furtherSources. Unlike setSourceChannel(), this does not enter
// the info in the source's derived list, so setSampleCount() on the source does not reach it.
void LogChannelInfo::addSource(const std::shared_ptr<LogChannelInfo>& info)
{
    if (!info || info.get() == this || hasDerived(info.get()))
        return;
    if (sourceChannel()) {
        m_furtherSources.push_back(info);
        return;
    }
    const std::shared_ptr<LogChannelInfo> self = weak_from_this().lock();
    leaveSource();
    m_source = info;
    inheritSampleFormat();
}

void LogChannelInfo::setSource(const std::shared_ptr<LogChannelInfo>& info)
{
    if (info == sourceChannel())
        return;
    // Keeps this info alive while it is taken off the old source's list, which may have been its
    // only owner.
    const std::shared_ptr<LogChannelInfo> self = weak_from_this().lock();
    leaveSource();
    m_source.reset();
    if (info)
        addSource(info);
}

// Drops both the weak link and the channel binding, since either one alone would still give
// sourceChannel() an answer. Entries in m_furtherSources stay.
void LogChannelInfo::detachSource()
{
    const std::shared_ptr<LogChannelInfo> self = weak_from_this().lock();
    leaveSource();
    m_source.reset();
    m_boundSource = nullptr;
}

// Ties the info to the live channel behind its source. The weak link must still be alive and the
// channel must carry the same identifier; otherwise this throws and the binding stays as it was.
void LogChannelInfo::bindSourceChannel(LogChannel& channel)
{
    const std::shared_ptr<LogChannelInfo> source = m_source.lock();
    if (!source)
        throw kelm::Exception(kelm::translate(L"Invalid source info in channel fixup routine"));
    if (channel.identifier() != source->identifier)
        throw kelm::Exception(kelm::translate(L"Invalid source channel fixup"));
    m_boundSource = &channel;
}

// Lets this info take the place of an earlier record in the source's derived list. The earlier
// entry goes only if both have the same source and this info is already listed, so the source
// never loses the one without having the other. The list may be the last owner of previous, so
// nothing reads it after the erase.
void LogChannelInfo::replaces(const LogChannelInfo& previous)
{
    if (&previous == this)
        return;
    const std::lock_guard lock(derivedListsLock());
    const std::shared_ptr<LogChannelInfo> source = m_source.lock();
    if (!source || source != previous.m_source.lock())
        return;
    std::vector<std::shared_ptr<LogChannelInfo>>& derived = source->m_runtime.derived;
    if (std::none_of(derived.begin(), derived.end(), [this](const auto& entry) { return entry.get() == this; }))
        return;
    std::erase_if(derived, [&previous](const auto& entry) { return entry.get() == &previous; });
}

kelm::Uuid LogChannelInfo::sourceGuid() const
{
    const std::shared_ptr<LogChannelInfo> source = m_source.lock();
    return source ? source->identifier : kelm::Uuid();
}

// Takes one entry off by its index; an index past the end is ignored. The removed info, if
// something else still owns it, keeps its link to this source.
void LogChannelInfo::removeDerived(std::size_t position)
{
    const std::lock_guard lock(derivedListsLock());
    if (position >= m_runtime.derived.size())
        return;
    // The entry may be the info's last owner; it goes after the list has closed up.
    const std::shared_ptr<LogChannelInfo> removed = std::move(m_runtime.derived[position]);
    m_runtime.derived.erase(m_runtime.derived.begin() + static_cast<std::ptrdiff_t>(position));
}

// --- Rate and element format ----------------------------------------------------------------

RateSpec LogChannelInfo::rateSpec() const
{
    // An own rate wins. Otherwise the nearest source with an own rate decides, and if none has
    // one, the root's rate is used. With A derived from B and B from C, where only C has OwnRate,
    // A reports the rate of C.
    if (hasFlag(OwnRate))
        return rate;
    SourceWalk walk(*this);
    if (!walk.current())
        return rate;
    for (;;) {
        // A loop without an own rate has no root to ask, so the info falls back on its own field.
        if (walk.looped())
            return rate;
        const std::shared_ptr<LogChannelInfo> info = walk.current();
        if (info->hasFlag(OwnRate) || !walk.next())
            return info->rate;
    }
}

// Gives the nearest info above this one that has its own rate. The info's own flag is not looked
// at, and null comes back if no source has one or the chain loops.
std::shared_ptr<LogChannelInfo> LogChannelInfo::rateSource() const
{
    SourceWalk walk(*this);
    if (!walk.current())
        return {};
    for (;;) {
        if (walk.looped())
            return {};
        if (walk.current()->hasFlag(OwnRate))
            return walk.current();
        if (!walk.next())
            return {};
    }
}

// The width is that of the root's samples; the info's own field counts only when it has no source.
std::int32_t LogChannelInfo::elementSize() const
{
    const std::shared_ptr<LogChannelInfo> root = rootSource();
    return root ? root->sampleWidth : sampleWidth;
}

bool LogChannelInfo::isCanInput() const
{
    const std::shared_ptr<LogChannelInfo> root = rootSource();
    return (root ? *root : *this).hasFlag(CanInput);
}

bool LogChannelInfo::isCcpInput() const
{
    const std::shared_ptr<LogChannelInfo> root = rootSource();
    return (root ? *root : *this).hasFlag(CcpInput);
}

bool LogChannelInfo::isXcpInput() const
{
    const std::shared_ptr<LogChannelInfo> root = rootSource();
    return (root ? *root : *this).hasFlag(XcpInput);
}

// Decided by the root's sourceKind, not by this info's: a derived info whose root has kind 1 is
// accepted for code 28 and refused for a code not listed here, which needs kind 4 or 5. Code 21 is
// refused for every kind.
bool LogChannelInfo::acceptsLoggerModel(std::int32_t code) const
{
    const std::shared_ptr<LogChannelInfo> root = rootSource();
    const std::int32_t kind = (root ? *root : *this).sourceKind;
    switch (code) {
    case 25:
    case 28:
    case 30:
    case 31: return kind == 1;
    case 21: return false;
    default: return kind == 4 || kind == 5;
    }
}

void LogChannelInfo::inheritSampleFormat()
{
    const std::shared_ptr<LogChannelInfo> source = sourceChannel();
    if (!source)
        return;
    sampleCount = source->sampleCount;
    sampleWidth = source->sampleWidth;
    rawType = source->rawType;
}

// Passes the count on to all infos below through the derived lists. The lock is taken again at
// each level, which works because it is recursive.
void LogChannelInfo::setSampleCount(std::int64_t count)
{
    sampleCount = count;
    const std::lock_guard lock(derivedListsLock());
    for (const std::shared_ptr<LogChannelInfo>& derived : m_runtime.derived)
        if (derived)
            derived->setSampleCount(count);
}

// --- Units -----------------------------------------------------------------------------------

bool LogChannelInfo::setUnits(const kelm::units::UnitID& unitId)
{
    // An override counts as a difference even when the units already match, because setting the
    // units clears it. The result tells the caller whether anything was changed.
    if (unitsOverride.isEmpty() && units == unitId)
        return false;
    unitsOverride.unit.clear();
    unitsOverride.quantity.clear();
    // The explicit unitless id is stored as empty unit and quantity texts rather than as that id.
    if (unitId.toString() == L"unitless:") {
        units.unit.clear();
        units.quantity.clear();
    } else {
        units = unitId;
    }
    return true;
}

bool LogChannelInfo::setUnitsOverride(const kelm::units::UnitID& unitId)
{
    if (unitsOverride == unitId)
        return false;
    unitsOverride = unitId;
    return true;
}

namespace {

// A floating value as the display text shows it in full; an integer in base 10. A value that
// is 0 is still written: its type says it was set.
kelm::String typedNumberText(const kelm::NumberValue& value)
{
    kelm::String out;
    if ((value.type() & 0x40) != 0)
        value.toDisplayText(out, 'f', -1);
    else
        value.toText(out, 10);
    return out;
}

} // namespace

// Rebuilds script from the adjustment fields, replacing whatever it held; an empty base clears it.
// The calls nest from the inside out: offset, then declick, then filter. Base Speed with offset 3,
// no declick and a lowpass at 50 without taps gives filter_lp('Speed' + 3,50).
void LogChannelInfo::buildFilterExpression()
{
    if (adjustmentBase.empty()) {
        script.clear();
        return;
    }
    kelm::String e = L"'" + kelm::parsers::escapeQuotedName(adjustmentBase) + L"'";
    // The type decides, not the value: an offset of 0 with a type is written out, and one of type
    // None is left out.
    if (adjustmentOffset.type() != kelm::NumberValue::None)
        e = e + L" + " + typedNumberText(adjustmentOffset);
    if (declick == LogDeclickKind::Declick)
        e = L"declick(" + e + L"," + typedNumberText(declickThreshold) + L"," +
            kelm::String::number(static_cast<unsigned long long>(declickMaxWidth)) + L")";
    if (filter != LogFilterKind::None) {
        // The tap count is an optional last argument, with its own leading comma. Base A with a
        // bandpass from 10 to 50 gives filter_bp('A',10,50,31) for 31 taps and
        // filter_bp('A',10,50) for 0.
        const kelm::String c =
            filterTaps != 0 ? kelm::String(L",") + kelm::String::number(static_cast<unsigned long long>(filterTaps))
                            : kelm::String();
        const kelm::String p1 = kelm::doubleToString(filterHz1);
        const kelm::String p2 = kelm::doubleToString(filterHz2);
        switch (filter) {
        case LogFilterKind::Average:
            e = L"filter_avg(" + e + c + L")";
            break;
        case LogFilterKind::Lowpass:
            e = L"filter_lp(" + e + L"," + p1 + c + L")";
            break;
        case LogFilterKind::Highpass:
            e = L"filter_hp(" + e + L"," + p1 + c + L")";
            break;
        case LogFilterKind::Bandpass:
            e = L"filter_bp(" + e + L"," + p1 + L"," + p2 + c + L")";
            break;
        case LogFilterKind::Bandstop:
            e = L"filter_bs(" + e + L"," + p1 + L"," + p2 + c + L")";
            break;
        case LogFilterKind::Gaussian:
            e = L"filter_gaussian(" + e + c + L")";
            break;
        default:
            break;
        }
    }
    script = e;
}

void LogChannelInfo::assignUnits(const LogChannelInfo& other)
{
    units = other.units;
    unitsOverride = other.unitsOverride;
    scaleUnits = other.scaleUnits;
    scale = other.scale;
    offset = other.offset;
}

// --- Sensor and formatter -------------------------------------------------------------------

void LogChannelInfo::setSensorInfo(kelm::RCPtr<LogSensorInfo> sensor)
{
    // The sensor has to be in place before the flags are worked out, and this info's flag before
    // those of its derived infos, because updateRawFlag() reads the sensor and the source's flag.
    // Only infos directly on the list are updated.
    m_runtime.sensorInfo = std::move(sensor);
    updateRawFlag();
    const std::lock_guard lock(derivedListsLock());
    for (const std::shared_ptr<LogChannelInfo>& derived : m_runtime.derived)
        if (derived)
            derived->updateRawFlag();
}

// Creates an empty sensor on first use, so the reference is always valid. The raw flag is not
// worked out again here.
LogSensorInfo& LogChannelInfo::ensureSensorInfo()
{
    if (!m_runtime.sensorInfo)
        m_runtime.sensorInfo = kelm::makeRC<LogSensorInfo>();
    return *m_runtime.sensorInfo;
}

void LogChannelInfo::limitsFromSensor()
{
    const LogSensorInfo* sensor = m_runtime.sensorInfo.get();
    if (sensor == nullptr)
        return;
    // A sensor may run backwards, with its minimum above its maximum. One that goes from 5 down to
    // 0 gives the limits 0 and 5.
    minimum = std::min(sensor->minimum, sensor->maximum);
    maximum = std::max(sensor->minimum, sensor->maximum);
}

void LogChannelInfo::updateRawFlag()
{
    const std::shared_ptr<LogChannelInfo> source = sourceChannel();
    if (!source)
        return;
    // A derived info counts as raw only if its source does and it adds neither a sensor nor a rate
    // of its own. An info without a source keeps the flag it was given.
    const bool raw = source->hasFlag(RawSamples) && !m_runtime.sensorInfo && !hasFlag(OwnRate);
    flags = raw ? flags | RawSamples : flags & ~RawSamples;
}

// The formatter is built from formatText and does not follow it by itself, so this has to be
// called after the text changes. An empty text means no formatter.
void LogChannelInfo::updateFormatter()
{
    if (formatText.empty())
        formatter.reset();
    else
        formatter = kelm::makeRC<V1Formatter>(formatText);
}

Sample LogChannelInfo::scaledValue(const Sample& sample) const
{
    // The scale is applied before the offset: a sample of 200 with scale 0.5 and offset -10
    // becomes 90. The result is a real sample whatever the type of the input.
    return Sample::real(sample.toDouble() * scale + offset);
}

// --- Settings ----------------------------------------------------------------------------------

void LogChannelInfo::serializeSettings(kelm::Archive& archive)
{
    if (!archive.isLoading()) {
        transferSettings(archive);
        return;
    }
    // Read into a copy: an archive that fails part-way leaves the settings as they were.
    LogChannelInfo staged(*this);
    staged.transferSettings(archive);
    // Only these four flags belong to the settings. The others, such as RawSamples or OwnRate,
    // keep the values this info has. A field added to transferSettings() must also be taken over
    // below, or loading would drop it.
    constexpr std::uint32_t SettingFlags = Enabled | AutoRange | FixedOutputRate | Adjustment;
    flags = (flags & ~SettingFlags) | (staged.flags & SettingFlags);
    minimum = staged.minimum;
    maximum = staged.maximum;
    requestedPeriod = staged.requestedPeriod;
    cacheTime = staged.cacheTime;
    script = std::move(staged.script);
    canSpec = std::move(staged.canSpec);
    comment = std::move(staged.comment);
    adjustmentBase = std::move(staged.adjustmentBase);
    filter = staged.filter;
    declick = staged.declick;
    adjustmentOffset = staged.adjustmentOffset;
    filterHz1 = staged.filterHz1;
    filterHz2 = staged.filterHz2;
    filterTaps = staged.filterTaps;
    declickThreshold = staged.declickThreshold;
    declickMaxWidth = staged.declickMaxWidth;
}

// The order of the calls is the format of a binary archive, which has no names to find a value by.
// Moving, adding or removing a call changes how existing binary data is read, and in any archive
// it can change settingsDigest().
void LogChannelInfo::transferSettings(kelm::Archive& archive)
{
    const bool loading = archive.isLoading();
    transferFlag(archive, L"enabled", flags, Enabled);
    transferFlag(archive, L"auto_range", flags, AutoRange);
    double low = minimum;
    double high = maximum;
    transferValue(archive, L"minimum", low);
    transferValue(archive, L"maximum", high);
    transferFlag(archive, L"resample", flags, FixedOutputRate);
    transferValue(archive, L"resample_ms", requestedPeriod);
    transferValue(archive, L"cache_time", cacheTime);
    if (loading) {
        // Limits stored the wrong way round are swapped on loading, so 100 and -5 become -5 and
        // 100. Saving writes them as they are held.
        const bool reversed = high < low;
        minimum = reversed ? high : low;
        maximum = reversed ? low : high;
    }
    transferCData(archive, L"script", script);
    transferValue(archive, L"canspec", canSpec);
    transferCData(archive, L"comment", comment);
    transferFlag(archive, L"is_adjustment", flags, Adjustment);
    // The flag is transferred just before this test, so on loading it is the archive's value that
    // decides whether adjustment fields follow. Without it they are neither written nor read and
    // keep their values.
    if (!hasFlag(Adjustment))
        return;

    kelm::ArchiveElementScope scope(archive, archive.hasStructure());
    if (archive.hasStructure() && !archive.beginElement(L"adjustment"))
        return;
    transferValue(archive, L"base", adjustmentBase);
    transferEnum(archive, L"filter", filter);
    transferEnum(archive, L"declick", declick);
    transferNumber(archive, L"offset", L"offset_t", adjustmentOffset);
    transferValue(archive, L"filter_hz1", filterHz1);
    transferValue(archive, L"filter_hz2", filterHz2);
    transferValue(archive, L"filter_taps", filterTaps);
    transferNumber(archive, L"declick_thold", L"declick_thold_t", declickThreshold);
    transferValue(archive, L"declick_max_width", declickMaxWidth);
}

// Hashes the settings as saved to XML, so two infos with the same saved text have the same digest.
// The cache time is among the values transferred, so it counts as well as the visible settings.
kelm::String LogChannelInfo::settingsDigest() const
{
    // Digests come by the thousand, one per information of a file: each thread keeps one
    // document, and its storage, for them (a fresh one while its own is in use).
    static thread_local const std::shared_ptr<kelm::XmlDoc> kept = std::make_shared<kelm::XmlDoc>();
    std::string utf8;
    {
        // A count of 1 means that only the thread's own pointer holds the document. If a digest is
        // already under way on this thread, null is passed instead, and that one's document is not
        // disturbed.
        kelm::ArchiveXmlDoc archive(kept.use_count() == 1 ? kept : nullptr, kelm::Archive::Save);
        {
            const kelm::ArchiveElement element(archive, L"settings");
            // Writing only reads the settings.
            const_cast<LogChannelInfo&>(*this).transferSettings(archive);
        }
        // The text is taken after the inner block has ended, when the settings element is closed.
        archive.toUtf8(utf8);
    }
    // The text's UTF-16LE code units and the terminating NUL, as the text is stored, fed to
    // the hash in pieces.
    const std::wstring text = kelm::codePageToWide(utf8.data(), utf8.size(), kelm::CodePage::Utf8);
    kelm::GostHash hash;
    std::array<std::uint8_t, 512> units{};
    std::size_t filled = 0;
    // Puts the low byte first whatever the machine's byte order: the letter A goes in as 0x41,
    // 0x00. The buffer size is even and bytes come in pairs, so it fills exactly and is then
    // hashed and reused.
    const auto put = [&](char16_t unit) {
        units[filled++] = static_cast<std::uint8_t>(unit & 0xFF);
        units[filled++] = static_cast<std::uint8_t>(unit >> 8);
        if (filled == units.size()) {
            hash.update(units.data(), filled);
            filled = 0;
        }
    };
    // Where wchar_t is 32 bits wide, a character beyond U+FFFF becomes two units here, so the
    // bytes are the same as on a platform with 16-bit wchar_t.
    for (const wchar_t ch : text) {
        const kelm::Utf16Units pair = kelm::utf16Units(ch);
        for (int u = 0; u < pair.count; ++u)
            put(pair.units[u]);
    }
    if (!text.empty())
        put(u'\0');
    // Hashes what is left in the buffer, which may be nothing if the last unit just filled it.
    hash.update(units.data(), filled);
    return kelm::GostHash::toText(hash.final());
}

// The item, its type and its bookmark are set together so that they describe the same stored item.
// They are part of m_runtime, so copies of the info start without them.
void LogChannelInfo::setStorageItem(OB5_Item item, std::int32_t typeId, std::int32_t bookmark) noexcept
{
    m_runtime.storageItem = item;
    m_runtime.itemTypeId = typeId;
    m_runtime.itemBookmark = bookmark;
}

} // namespace vlx
