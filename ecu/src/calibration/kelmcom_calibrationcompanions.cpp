// What a calibration keeps besides ECU memory: log-map data, output names, notes, user-scalar
// states, settings, system constants, and the extension with its runtime functions.
#include "calibration/kelmcom_calibration.h"

#include "edx/kelmcom_edxextension.h"
#include "edx/kelmcom_runtimefunctions.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_logmaptarget.h"
#include "model/kelmcom_comtype.h"
#include "model/kelmcom_metaobject.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_userscalar.h"

#include "base/kelm_logging.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace kelmcom {

namespace {

// Finds or makes a data record per log map, keeps the calibration's texts and settings, and builds
// the extension with what hangs on it. The log-map getters and setters all go through cellOf,
// which gets the record from logMapData and turns the two cell numbers into one index. Changes to
// output names and the user-scalar text meet in outputNamesChanged, which raises the revision and
// emits the signals. rebuildExtension drives the rest in a fixed order: extension, system
// constants, descriptions, runtime functions, signal. The pin-kind tests put their questions to
// that extension and cache the answers until the next rebuild.
const wchar_t* const SystemConstantsKey = L"SYSTEM_CONSTANTS";
// Passed as the state to setLogMapCell, this value leaves the stored cell state as it is.
constexpr std::uint8_t KeepCellState = 31;

bool sameIgnoringCase(const kelm::String& a, const kelm::String& b)
{
    // The sizes are compared first, which spares two lower-case copies for most unequal names.
    // Names of different length therefore never match.
    return a.size() == b.size() && a.toLower() == b.toLower();
}

// The map base's two dimensions in this calibration, or false without a map base.
bool dimensionsOf(LogMap& logMap, ICalibration* calibration, std::uint64_t* first, std::uint64_t* second)
{
    const Map* base = logMap.mapBase();
    if (!base)
        return false;
    // A missing axis or a negative element count gives a dimension of 0, so such a map base has no
    // cells, yet the answer is still true.
    const MetaObject* x = base->axis(0);
    const MetaObject* y = base->axis(1);
    *first = x ? static_cast<std::uint64_t>(std::max(x->elementCount(calibration), 0)) : 0;
    *second = y ? static_cast<std::uint64_t>(std::max(y->elementCount(calibration), 0)) : 0;
    return true;
}

// Element counts of every axis of a log map's base, for comparing two log maps' layouts.
std::vector<int> axisCounts(LogMap& logMap, ICalibration* calibration)
{
    std::vector<int> counts;
    const Map* base = logMap.mapBase();
    if (!base)
        return counts;
    // The walk ends at the first axis that is null. Without a map base the list is empty, so two
    // log maps without one compare as the same layout.
    for (int k = 0; const MetaObject* axis = base->axis(k); ++k)
        counts.push_back(axis->elementCount(calibration));
    return counts;
}

} // namespace

// Log-map records.

void Calibration::sizeLogMapData(LogMap& logMap, LogMapData& record)
{
    // Runs once, when logMapData makes the record; a record that exists is not sized again if the
    // axes change later. New cells, counters and states start at zero.
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    const bool hasBase = dimensionsOf(logMap, this, &first, &second);
    // Both dimensions come from non-negative ints, so their 64-bit product cannot overflow.
    const std::uint64_t cells = hasBase ? first * second : 0;
    // The bound is checked on the dimensions first: the element count of a huge map base does
    // not fit its int.
    std::uint64_t count = 0;
    // Above the limit count stays 0 and every vector stays empty. The record still exists, so the
    // refusal is logged once and cell access then fails on the size checks.
    if (cells > MaxLogMapCells) {
        if (auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Error, "Calibration: log map '", logMap.displayName(nullptr),
                        "' has too many cells (", cells, "); it keeps no data.");
    } else {
        count = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(logMap.elementCount(this), 0)),
                                        MaxLogMapCells);
    }
    int type = logMap.rawType();
    // The target's type takes the place of the log map's own. When targetMap gives a map,
    // targetOwner is set and the two target methods throw instead of using the record's bytes.
    if (LogMapTarget* target = logMap.target()) {
        record.targetOwner = target->targetMap();
        type = target->rawType();
    }
    const int size = kelm::NumberValue::byteSize(type);
    // A target takes at least 2 bytes: a type of 1 byte or of no known size is stored as Int16.
    // For example, 320 cells with a 4-byte type get 1280 target bytes.
    record.targetSize = static_cast<std::uint64_t>(std::max(size, 2));
    record.targetType = size < 2 ? kelm::NumberValue::Int16 : type;
    record.cells.resize(count);
    record.targets.resize(count * record.targetSize);
    record.modCounters.resize(count);
    record.cellStates.resize(count);
}

LogMap* Calibration::matchingOwnLogMap(LogMap& logMap) const
{
    // An equal uuid decides at once, before any name is looked at, so a renamed log map still
    // finds its counterpart.
    for (const auto& own : m_ownLogMaps)
        if (own->uuid() == logMap.uuid())
            return own.get();
    const kelm::String name = logMap.displayName(nullptr);
    const std::vector<kelm::String> others = logMap.alternativeNames();
    LogMap* last = nullptr;
    for (const auto& own : m_ownLogMaps) {
        const kelm::String ownName = own->displayName(nullptr);
        // The given log map's display name and alternative names are tried against the own log
        // map's display name; the own one's alternative names play no part.
        const bool candidate =
            sameIgnoringCase(ownName, name) ||
            std::any_of(others.begin(), others.end(), [&](const kelm::String& n) { return sameIgnoringCase(ownName, n); });
        if (!candidate)
            continue;
        // Among the candidates by name, one that compares equal wins immediately. Failing that,
        // the last candidate in the list is returned, or null if there was none.
        if (*own == logMap)
            return own.get();
        last = own.get();
    }
    return last;
}

Calibration::LogMapData* Calibration::logMapData(LogMap* logMap)
{
    if (!logMap)
        return nullptr;
    // The key is the log map's address, so two objects describing the same log map have separate
    // records until the matching below brings them together.
    if (const auto found = m_logMapData.find(logMap); found != m_logMapData.end())
        return &found->second;
    LogMap* match = matchingOwnLogMap(*logMap);
    // The reference stays good through the erase below, because a std::map leaves its other
    // entries in place. The pointer returned to the caller outlives later insertions too, but not
    // the erasing of its own record, which a later call for an equal log map can cause.
    LogMapData& record = m_logMapData[logMap];
    sizeLogMapData(*logMap, record);
    if (match && match != logMap)
        if (const auto other = m_logMapData.find(match); other != m_logMapData.end()) {
            // Cells only move between layouts that agree cell for cell.
            if (axisCounts(*match, this) == axisCounts(*logMap, this) &&
                other->second.cells.size() == record.cells.size())
                record = other->second;
            // An equal match gives up its record, so the data is held under one key from then on.
            // A match that does not compare equal keeps its record beside the new one.
            if (*match == *logMap)
                m_logMapData.erase(other);
        }
    return &record;
}

Calibration::LogMapData* Calibration::cellOf(LogMap* logMap, int i, int j, std::size_t* index)
{
    // This call also deals with a null logMap, so it must come before dimensionsOf dereferences
    // the pointer.
    LogMapData* record = logMapData(logMap);
    if (!record)
        return nullptr;
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    // Cells lie row by row with i as the row: with a second dimension of 20, cell i = 2, j = 3 has
    // index 2 * 20 + 3 = 43. The dimensions are read afresh here while the record keeps the size
    // it was made with.
    if (!dimensionsOf(*logMap, this, &first, &second) || i < 0 || j < 0 || static_cast<std::uint64_t>(i) >= first ||
        static_cast<std::uint64_t>(j) >= second)
        return nullptr;
    *index = static_cast<std::size_t>(static_cast<std::uint64_t>(j) + static_cast<std::uint64_t>(i) * second);
    return record;
}

bool Calibration::logMapCell(LogMap* logMap, int i, int j, float* value, float* weight, std::uint8_t* state)
{
    std::size_t index = 0;
    LogMapData* record = cellOf(logMap, i, j, &index);
    // An index valid for the present dimensions can still lie past the record, when the map base
    // has grown since or the log map was refused for its size. Every caller of cellOf has to make
    // such a check itself.
    if (!record || index >= record->cells.size())
        return false;
    // Each output may be null on its own, so a caller can ask for just the part it needs.
    if (value)
        *value = record->cells[index].value;
    if (weight)
        *weight = record->cells[index].weight;
    if (state)
        *state = index < record->cellStates.size() ? record->cellStates[index] : 0;
    return true;
}

bool Calibration::setLogMapCell(LogMap* logMap, int i, int j, float value, float weight, std::uint8_t state)
{
    std::size_t index = 0;
    LogMapData* record = cellOf(logMap, i, j, &index);
    if (!record || index >= record->cells.size() || index >= record->cellStates.size())
        return false;
    std::uint8_t& stored = record->cellStates[index];
    // A locked cell refuses the whole write, including a state without the lock bit, so this
    // method cannot unlock a cell.
    if ((stored & StateLockedBit) != 0)
        return false;
    LogMapCellData& cell = record->cells[index];
    // A NaN never equals anything, itself included.
    const bool changed = !(cell.value == value) || stored != state;
    // The cell is overwritten after the comparison above, which needs the old value and the old
    // state.
    cell.value = value;
    cell.weight = weight;
    if (state != KeepCellState)
        stored = state;
    if (changed)
        logMapChanged.emit(logMap, i, j);
    return true;
}

bool Calibration::logMapModCell(LogMap* logMap, int i, int j, int* counter)
{
    std::size_t index = 0;
    LogMapData* record = cellOf(logMap, i, j, &index);
    if (!record || index >= record->modCounters.size())
        return false;
    if (counter)
        *counter = record->modCounters[index];
    return true;
}

bool Calibration::setLogMapModCell(LogMap* logMap, int i, int j, int counter)
{
    std::size_t index = 0;
    LogMapData* record = cellOf(logMap, i, j, &index);
    if (!record || index >= record->modCounters.size())
        return false;
    record->modCounters[index] = counter;
    // The signal goes out for an equal counter too, as nothing is compared here.
    logMapChanged.emit(logMap, i, j);
    return true;
}

bool Calibration::getLogMapTarget(LogMap* logMap, int i, int j, kelm::NumberValue* target)
{
    std::size_t index = 0;
    LogMapData* record = cellOf(logMap, i, j, &index);
    if (!record)
        return false;
    // The cell numbers are checked first, so a cell outside the map base answers false even for a
    // mapped log map; a valid cell of one throws.
    if (record->targetOwner)
        throw kelm::Exception(kelm::translate(L"getLogMapTarget not supported for mapped logmaps"));
    if (record->targets.empty())
        return false;
    const std::uint64_t at = static_cast<std::uint64_t>(index) * record->targetSize;
    if (at + record->targetSize > record->targets.size())
        return false;
    std::uint64_t payload = 0;
    switch (record->targetSize) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 8:
        // Targets are stored with the lowest byte first, so the loop runs from the last byte down:
        // the bytes 34 12 (hex) give 0x1234. setLogMapTarget must keep the same order.
        for (std::uint64_t k = record->targetSize; k-- > 0;)
            payload = (payload << 8) | record->targets[at + k];
        break;
    default:
        break;
    }
    if (target)
        *target = kelm::NumberValue(payload, record->targetType);
    return true;
}

bool Calibration::setLogMapTarget(LogMap* logMap, int i, int j, const kelm::NumberValue& target)
{
    std::size_t index = 0;
    LogMapData* record = cellOf(logMap, i, j, &index);
    if (!record)
        return false;
    if (record->targetOwner)
        throw kelm::Exception(kelm::translate(L"setLogMapTarget not supported for mapped logmaps"));
    if (record->targets.empty())
        return false;
    const std::uint64_t at = static_cast<std::uint64_t>(index) * record->targetSize;
    if (at + record->targetSize > record->targets.size())
        return false;
    // The bits are stored as they come, without a look at the type of the given number, and are
    // read back as the record's targetType. The caller must pass a number of that type.
    const std::uint64_t payload = target.payload();
    // Payload bits above targetSize are dropped: with 2 bytes, 0x1234 is stored as 34 12 (hex).
    for (std::uint64_t k = 0; k < std::min<std::uint64_t>(record->targetSize, 8); ++k)
        record->targets[at + k] = static_cast<std::uint8_t>(payload >> (8 * k));
    logMapChanged.emit(logMap, i, j);
    return true;
}

// Texts.

void Calibration::setUserScalarText(const kelm::String& text)
{
    if (text == m_userScalarText)
        return;
    m_userScalarText = text;
    outputNamesChanged();
}

void Calibration::outputNamesChanged()
{
    // The revision goes up before the signals, so a receiver that compares revisions already sees
    // the new one. The empty list tells receivers that something changed though no region bytes
    // did.
    setRevision(revision() + 1);
    const std::vector<ChangeDetail> none;
    regionDataChanged.emit(none);
    dataChanged.emit(none);
}

const kelm::String Calibration::outputValue(const kelm::String& name) const
{
    // The answer is empty both for an unknown name and for a name kept with an empty text; the two
    // cannot be told apart here.
    for (const StringPair& entry : m_outputNames)
        if (entry.first == name)
            return entry.second;
    return {};
}

const StringPair Calibration::outputAt(int index) const
{
    // An index out of range gives a pair of empty texts, which outputValueAt relies on instead of
    // checking again.
    if (index < 0 || static_cast<std::size_t>(index) >= m_outputNames.size())
        return {};
    return m_outputNames[static_cast<std::size_t>(index)];
}

const kelm::String Calibration::outputValueAt(int index) const
{
    return outputAt(index).second;
}

void Calibration::setOutputName(const kelm::String& name, const kelm::String& value)
{
    // An empty text for a name not in the list also ends here, as outputValue answers empty for
    // it, so no entry is added.
    if (outputValue(name) == value)
        return;
    const auto found = std::find_if(m_outputNames.begin(), m_outputNames.end(),
                                    [&](const StringPair& entry) { return entry.first == name; });
    if (found != m_outputNames.end())
        found->second = value;
    else
        m_outputNames.emplace_back(name, value);
    outputNamesChanged();
}

void Calibration::removeOutputName(const kelm::String& name)
{
    const std::size_t removed =
        std::erase_if(m_outputNames, [&](const StringPair& entry) { return entry.first == name; });
    if (removed != 0)
        outputNamesChanged();
}

void Calibration::clearOutputNames()
{
    if (m_outputNames.empty())
        return;
    m_outputNames.clear();
    outputNamesChanged();
}

bool Calibration::setNotes(const kelm::String& text)
{
    if (text != m_notes) {
        m_notes = text;
        propertiesChanged.emit(this);
    }
    return true;
}

// User scalars.

void Calibration::resetUserScalarStates()
{
    const Kyn* document = m_definition.get();
    // States and the definition's user scalars are paired by position, so this has to run again
    // when their number changes. Each state starts as the identity scaling, gain 1 and offset 0.
    m_userScalarStates.resize(document ? document->userScalars.size() : 0);
    for (UserScalarState& state : m_userScalarStates)
        state = {{}, 0, kelm::NumberValue(1, kelm::NumberValue::Int32), kelm::NumberValue(0, kelm::NumberValue::Int32)};
}

void Calibration::resetUserScalars()
{
    const Kyn* document = m_definition.get();
    if (!document)
        return;
    // Writes the stored states into the definition's user scalars, which are shared with whoever
    // else uses that definition, and enables each one it finds. Scalars beyond the stored states
    // are left alone.
    for (std::size_t i = 0; i < m_userScalarStates.size(); ++i) {
        UserScalar* scalar = document->userScalarAt(static_cast<int>(i));
        if (!scalar)
            continue;
        const UserScalarState& state = m_userScalarStates[i];
        UnitDescriptor units;
        units.unit = state.baseUnits;
        scalar->setBaseUnits(units);
        scalar->setFloatingInput(state.floatingInput != 0);
        scalar->setGain(state.gain);
        scalar->setOffset(state.offset);
        scalar->setEnabled(true);
    }
}

// Settings.

bool Calibration::setValue(const kelm::String& key, const kelm::Variant& value)
{
    kelm::Variant& stored = m_settings[key];
    if (stored == value)
        return false;
    // Erasing the entry ends the life of stored, so nothing after this branch may use that
    // reference.
    if (value.kind() == kelm::VariantKind::Empty)
        m_settings.erase(key);
    else
        stored = value;
    // The rebuild comes before the signal, so receivers of propertiesChanged find the system
    // constants already rebuilt.
    if (key == SystemConstantsKey)
        rebuildSystemConstants();
    propertiesChanged.emit(this);
    return true;
}

kelm::Variant Calibration::value(const kelm::String& key, const kelm::Variant& defaultValue)
{
    // A lookup with find adds no entry for an unknown key, as operator[] would.
    const auto found = m_settings.find(key);
    return found != m_settings.end() ? found->second : defaultValue;
}

void Calibration::remove(const kelm::String& key)
{
    m_settings.erase(key);
    if (key == SystemConstantsKey)
        rebuildSystemConstants();
}

// System constants and the extension.

const std::string* Calibration::systemConstant(const std::string& name)
{
    // The pointer leads into m_systemConstants, which the next rebuild clears; callers must not
    // keep it across a rebuild.
    const auto found = m_systemConstants.find(name);
    return found != m_systemConstants.end() ? &found->second : nullptr;
}

void Calibration::rebuildSystemConstants()
{
    m_systemConstants.clear();
    if (const Kyn* document = m_definition.get()) {
        std::unordered_map<std::string, std::string> fromDefinition;
        document->systemConstants(fromDefinition);
        m_systemConstants.insert(fromDefinition.begin(), fromDefinition.end());
    }
    // The extension's constants come second and are assigned rather than inserted, so they replace
    // definition constants of the same name. Among equal ids in the extension, the last one wins.
    if (m_extension)
        for (const auto& constant : m_extension->systemConstants)
            if (constant)
                m_systemConstants[constant->id] = constant->value;
}

void Calibration::rebuildExtension()
{
    Kyn* document = m_definition.get();
    // The new extension stays local until every file has been read. If a source throws, the
    // previous extension, its constants and its runtime functions all remain in use.
    auto extension = EcuDefExtension::create(document);
    // The definition carries no extension sources of its own yet; the calibration's files are
    // read in order.
    for (const auto& file : m_extensionFiles)
        if (file)
            extension->readSource(file->data, file->readingName());
    m_extension = std::move(extension);
    // The steps from here read m_extension, so they must follow its replacement.
    rebuildSystemConstants();
    // The cached answers came from the previous extension, and inGroup would go on giving them.
    m_optionGroups.clear();
    if (document)
        applyDescriptions(*document);
    // Assigning the new object alone would construct it while the old one still exists; the reset
    // ends the old one first.
    m_runtimeFunctions.reset();
    m_runtimeFunctions = std::make_unique<RuntimeFunctions>(*m_extension, this, &m_extension->reporter);
    m_runtimeFunctions->update(&m_pendingRegionChanges);
    // Emitted last, so receivers find the new constants, descriptions and runtime functions in
    // place.
    extensionChanged.emit();
}

void Calibration::applyDescriptions(Kyn& document)
{
    // The texts of every extend, gathered per object in the extension's order.
    struct Target
    {
        KynItem* item = nullptr;
        std::int32_t kind = 0;
        kelm::String name;
        std::vector<const edx::Description*> texts;
    };
    // Works in three steps: gather the texts per object, give objects that are no longer extended
    // their own description back, then build each extended object's text anew from its own
    // description.
    std::vector<Target> targets;
    for (const auto& extend : m_extension->extends) {
        if (!extend || !extend->description || extend->kind == EcuDefExtension::Extend::KindVirtual ||
            extend->kind == EcuDefExtension::Extend::KindNone || extend->kind == 0)
            continue;
        KynItem* found = document.findItem(extend->kind, extend->name);
        if (!found)
            continue;
        // Several extends may name one object. They are grouped by the object found, not by the
        // name written, so their texts build on each other instead of each starting over.
        auto target = std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.item == found; });
        if (target == targets.end())
            target = targets.insert(targets.end(), Target{found, extend->kind, extend->name, {}});
        target->texts.push_back(extend->description.get());
    }

    std::vector<OwnDescription> kept;
    for (const OwnDescription& own : m_ownDescriptions) {
        // An entry whose object is no longer in the definition is dropped, as there is nothing to
        // restore.
        KynItem* found = document.findItem(own.kind, own.name);
        if (!found)
            continue;
        // No extend gives this object a text any more, so its own description goes back and the
        // entry is forgotten. Entries still needed move on to kept.
        if (std::none_of(targets.begin(), targets.end(), [&](const Target& t) { return t.item == found; }))
            found->setDescription(own.text);
        else
            kept.push_back(own);
    }
    m_ownDescriptions = std::move(kept);

    for (const Target& target : targets) {
        // Each entry is resolved to its object again, so two spellings that findItem takes to the
        // same object share one entry.
        auto own = std::find_if(m_ownDescriptions.begin(), m_ownDescriptions.end(), [&](const OwnDescription& o) {
            return document.findItem(o.kind, o.name) == target.item;
        });
        if (own == m_ownDescriptions.end()) {
            // Not given by this calibration before; another calibration of the definition may
            // already have appended the same texts, which are not the definition's own.
            kelm::String text = target.item->description();
            // The suffix is taken off only when all texts append. Once a text replaces, the
            // description is not the own text plus the suffix, and it is taken as it stands.
            const bool appendsOnly = std::all_of(target.texts.begin(), target.texts.end(),
                                                 [](const edx::Description* d) { return d->append; });
            std::wstring suffix;
            for (const edx::Description* d : target.texts)
                suffix += d->text.toStdWString();
            const std::wstring wide = text.toStdWString();
            // With the description "Fuel A B" and the appended texts " A" and " B", the suffix is
            // " A B" and "Fuel" is kept as the own text. Without this the result would become
            // "Fuel A B A B".
            if (appendsOnly && !suffix.empty() && wide.ends_with(suffix))
                text = kelm::String(wide.substr(0, wide.size() - suffix.size()));
            // The insertion may move the vector's entries, so own is set again from its result.
            own = m_ownDescriptions.insert(m_ownDescriptions.end(), OwnDescription{target.kind, target.name, text});
        }
        kelm::String text = own->text;
        // A replacing text discards all that came before it: from "Fuel", appending " A",
        // replacing with "X" and appending " B" gives "X B".
        for (const edx::Description* d : target.texts) {
            if (d->append)
                text += d->text;
            else
                text = d->text;
        }
        target.item->setDescription(text);
    }
}

void Calibration::copyCompanions(const Calibration& other)
{
    m_ownDescriptions = other.m_ownDescriptions;
    // The other's own log maps are copied with it: their records must not outlive them.
    std::map<const LogMap*, LogMap*> own;
    // Copies are added to m_ownLogMaps without clearing it, so this expects a calibration that has
    // no own log maps yet.
    for (const auto& logMap : other.m_ownLogMaps) {
        auto copy = std::make_unique<LogMap>(*logMap);
        copy->setDocument(logMap->document());
        // Maps each original to its copy; the address is taken before the move empties the
        // pointer.
        own[logMap.get()] = copy.get();
        m_ownLogMaps.push_back(std::move(copy));
    }
    for (const auto& [logMap, record] : other.m_logMapData) {
        // A record keyed by one of the other's own log maps goes under the copy's address. Records
        // of the remaining log maps keep their key, as those objects are not copied.
        const auto renamed = own.find(logMap);
        m_logMapData[renamed != own.end() ? renamed->second : logMap] = record;
    }
    m_notes = other.m_notes;
    // The file sources are shared between both calibrations. No extension is made here; that takes
    // a rebuildExtension on the copy.
    m_extensionFiles = other.m_extensionFiles;
}

} // namespace kelmcom

namespace kelmcom {

// Pin models and the pin kinds of options.

SwitchModel* Calibration::switchModel()
{
    // The calibration keeps its own reference in the member, so the plain pointer handed out must
    // not be deleted by the caller. The three other pin models work the same way.
    if (!m_switchModel)
        m_switchModel = kelm::RefCountedGuardedPtr<SwitchModel>(new SwitchModel(this));
    return m_switchModel.get();
}

PwmPinModel* Calibration::pwmPinModel()
{
    if (!m_pwmPinModel)
        m_pwmPinModel = kelm::RefCountedGuardedPtr<PwmPinModel>(new PwmPinModel(this));
    return m_pwmPinModel.get();
}

OutPinModel* Calibration::outPinModel()
{
    if (!m_outPinModel)
        m_outPinModel = kelm::RefCountedGuardedPtr<OutPinModel>(new OutPinModel(this));
    return m_outPinModel.get();
}

A2DPinModel* Calibration::a2dPinModel()
{
    if (!m_a2dPinModel)
        m_a2dPinModel = kelm::RefCountedGuardedPtr<A2DPinModel>(new A2DPinModel(this));
    return m_a2dPinModel.get();
}

bool Calibration::PinKinds::inGroup(const ComType& option, int group) const
{
    EcuDefExtension* edx = m_owner.extension();
    // Without an extension the answer is no, and it is not cached, so the question is really asked
    // once an extension exists.
    if (!edx)
        return false;
    auto [at, added] = m_owner.m_optionGroups.try_emplace(&option);
    // A fresh array holds zeros, which would read as a settled no for all four groups; -1 marks
    // them as not asked. After a first yes for group 2 the entry is -1, -1, 1, -1.
    if (added)
        at->second.fill(-1);
    std::int8_t& answer = at->second[static_cast<std::size_t>(group)];
    if (answer < 0) {
        bool yes = false;
        // The numbers must agree with those the four public tests pass in and stay within 0 to 3,
        // the size of the array. The default branch serves group 3.
        switch (group) {
        case 0:
            yes = edx->isOutPinOption(option);
            break;
        case 1:
            yes = edx->isA2dOption(option);
            break;
        case 2:
            yes = edx->isPwmOption(option);
            break;
        default:
            yes = edx->isSwitchInputOption(option);
            break;
        }
        answer = yes ? 1 : 0;
    }
    return answer == 1;
}

PinModel* Calibration::PinKinds::modelOf(PinKind kind) const
{
    // Asking for a model creates it if need be. A kind outside these four gives null, which both
    // callers handle.
    switch (kind) {
    case PinKind::OutPin:
        return m_owner.outPinModel();
    case PinKind::A2d:
        return m_owner.a2dPinModel();
    case PinKind::Pwm:
        return m_owner.pwmPinModel();
    case PinKind::SwitchInput:
        return m_owner.switchModel();
    default:
        return nullptr;
    }
}

kelm::String Calibration::PinKinds::textForValue(PinKind kind, const kelm::NumberValue& value) const
{
    const double number = value.toDouble();
    // Converting a double outside the int32 range is undefined in C++, hence the clamp: 3e9
    // becomes 2147483647. NaN and infinities become 0, and fractions are cut, so 2.9 gives 2.
    const auto whole = static_cast<std::int32_t>(std::isfinite(number) ? std::clamp(number, -2147483648.0, 2147483647.0) : 0.0);
    PinModel* model = modelOf(kind);
    // Without a model for the kind, the text is the plain whole number.
    return model ? model->textForValue(whole) : kelm::String::number(whole);
}

kelm::NumberValue Calibration::PinKinds::valueForText(PinKind kind, const kelm::String& text, bool* ok) const
{
    PinModel* model = modelOf(kind);
    // The model reports into a local flag, so it gets a valid pointer even when the caller passes
    // null for ok. Without a model the result is 0 and ok is false.
    bool found = false;
    const std::int32_t value = model ? model->valueForText(text, &found) : 0;
    if (ok)
        *ok = found;
    return kelm::NumberValue::fromInt64(value, kelm::NumberValue::Int32);
}

} // namespace kelmcom
