/*
 * Holds one ECU definition document: it owns the lists of definition objects and the fixed ones,
 * ties them to itself, and answers lookups by name, kind, index and address. Address lookups go
 * through an index built on first use and rebuilt when the address stamp changes; the list of
 * parameter-linked items is cached in a similar way by generation. The active calibration is
 * borrowed: the document listens to its destroying signal and drops its pointers when that fires.
 * Opening a document by path goes through a loader hook shared by the whole process.
 */
#include "model/kelmcom_kyn.h"

#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_category.h"
#include "model/kelmcom_datastream.h"
#include "model/kelmcom_enumeration.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_logmaptarget.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_parametertable.h"
#include "model/kelmcom_profile.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_userscalar.h"

#include <atomic>
#include <mutex>

namespace kelmcom {

namespace {

const char* const RegisterNames[] = {"PCTL", "PACK", "STAT1", "SCMD1", "SCMD2"};

// The mutex keeps function and context a matching pair when one thread sets them while another
// opens a document.
struct LoaderHook
{
    std::mutex mutex;
    Kyn::Loader loader = nullptr;
    void* context = nullptr;
};

LoaderHook& loaderHook()
{
    static LoaderHook hook;
    return hook;
}

kelm::String paddedTo(const kelm::String& text, std::size_t width)
{
    // Longer text is cut and shorter text filled with spaces: with width 4, "AB" gets two spaces
    // and "ABCDE" becomes "ABCD".
    kelm::String result = text.length() > width ? text.mid(0, width) : text;
    while (result.length() < width)
        result += L' ';
    return result;
}

void copyList(const KynItemList& from, KynItemList& to)
{
    for (const auto& item : from)
    {
        std::unique_ptr<MetaObject> copy = item->clone();
        // Every object of a list is a KynItem, so its clone is one too.
        to.append(std::unique_ptr<KynItem>(static_cast<KynItem*>(copy.release())));
    }
}

} // namespace

Kyn::Kyn() : unitSystem(kelm::units::makeUnitSystem())
{
    protocol = ProtocolSettings::ofId(ProtocolSettings::Kelm13bitId);
    // Has to follow the assignment above, which would overwrite it.
    protocol.maxWriteSize = 1;
    for (int i = 0; i < 5; ++i)
    {
        registers[static_cast<std::size_t>(i)].setName(kelm::String(RegisterNames[i]));
        registers[static_cast<std::size_t>(i)].setPosition(i);
    }
    for (int i = 0; i < FixedTextCount; ++i)
        fixedTexts[static_cast<std::size_t>(i)].setPosition(i + 1);
    attachFixedObjects();
    padNames();
}

// The copy gets its own reference count and starts at revision 1. The active calibration, the
// address index and the cached version text are not taken over. List objects and the data stream
// are duplicated in the body, because each belongs to one document.
Kyn::Kyn(const Kyn& other)
    : RefCountedGuardedObject(), ecuName(other.ecuName), ecuVersion(other.ecuVersion), identity(other.identity),
      a2lFlag(other.a2lFlag), auxValues(other.auxValues), auxText(other.auxText), endianMode(other.endianMode),
      trimsEnabled(other.trimsEnabled), hasDataStream(other.hasDataStream), registers(other.registers),
      logBuffer(other.logBuffer), fixedTexts(other.fixedTexts), security(other.security),
      loggingSize(other.loggingSize), archivePath(other.archivePath), protocol(other.protocol),
      connections(other.connections), blocks(other.blocks), auxText2(other.auxText2),
      dynamicNames(other.dynamicNames), unsecuredPages(other.unsecuredPages), revision(1),
      opaqueRecords(other.opaqueRecords), archiveVersion(other.archiveVersion), unitSystem(other.unitSystem),
      userUnits(other.userUnits)
{
    const std::pair<const KynItemList*, KynItemList*> lists[] = {
        {&other.options, &options},       {&other.parameters, &parameters},
        {&other.tables, &tables},         {&other.maps, &maps},
        {&other.regions, &regions},       {&other.userScalars, &userScalars},
        {&other.ecuStrings, &ecuStrings}, {&other.logMaps, &logMaps},
        {&other.enumerations, &enumerations}, {&other.parameterTables, &parameterTables},
        {&other.profiles, &profiles},     {&other.categories, &categories},
    };
    for (const auto& [from, to] : lists)
        copyList(*from, *to);
    if (other.m_dataStream)
        setDataStream(std::make_unique<DataStream>(*other.m_dataStream));
    // The fixed objects were copied as members and have to be pointed at this document.
    attachFixedObjects();
}

Kyn::~Kyn()
{
    // The calibration may outlive the document; a connection left behind would call into a
    // destroyed object.
    if (m_activeCalibration)
        m_activeCalibration->destroying.disconnectReceiver(this);
}

void Kyn::attachFixedObjects()
{
    for (EcuRegister& reg : registers)
        reg.setDocument(this);
    logBuffer.setDocument(this);
    for (EcuString& text : fixedTexts)
        text.setDocument(this);
    security.setDocument(this);
}

void Kyn::setActiveCalibration(ICalibration* calibration)
{
    m_directCalibration = nullptr;
    // Connecting only on a change avoids a second connection to the same calibration. The steps
    // after this block run regardless, so passing the current one again refreshes the direct
    // calibration and the layout of each region.
    if (calibration != m_activeCalibration)
    {
        if (m_activeCalibration)
            m_activeCalibration->destroying.disconnectReceiver(this);
        m_activeCalibration = calibration;
        if (calibration)
            calibration->destroying.connect(this, &Kyn::onCalibrationRemoved);
    }
    m_directCalibration = m_activeCalibration ? m_activeCalibration->directCalibration() : nullptr;
    for (const auto& region : regions)
        region->refreshLayout(m_activeCalibration);
}

void Kyn::onCalibrationRemoved(ICalibration* calibration)
{
    if (calibration != m_activeCalibration)
        return;
    // Only the pointers go: the calibration is being destroyed, so nothing is called on it. The
    // direct one was obtained from it, so both go together.
    m_activeCalibration = nullptr;
    m_directCalibration = nullptr;
}

EcuString* Kyn::ecuStringAt(int index) const
{
    return static_cast<EcuString*>(ecuStrings.at(index));
}

SecurityChar* Kyn::securityCharAt(int index)
{
    return security.at(index);
}

Region* Kyn::regionAt(int index) const
{
    // The unchecked cast relies on this list holding nothing but Region objects, as does the one
    // in regionFor.
    return static_cast<Region*>(regions.at(index));
}

Option* Kyn::optionAt(int index) const
{
    // A checked cast: an object of another class in the list gives null, so callers have to test
    // the result.
    return dynamic_cast<Option*>(options.at(index));
}

Parameter* Kyn::parameterAt(int index) const
{
    return dynamic_cast<Parameter*>(parameters.at(index));
}

Table* Kyn::tableAt(int index) const
{
    return dynamic_cast<Table*>(tables.at(index));
}

Map* Kyn::mapAt(int index) const
{
    return dynamic_cast<Map*>(maps.at(index));
}

UserScalar* Kyn::userScalarAt(int index) const
{
    return dynamic_cast<UserScalar*>(userScalars.at(index));
}

LogMap* Kyn::logMapAt(int index) const
{
    return dynamic_cast<LogMap*>(logMaps.at(index));
}

Enumeration* Kyn::enumerationAt(int index) const
{
    return dynamic_cast<Enumeration*>(enumerations.at(index));
}

ParameterTable* Kyn::parameterTableAt(int index) const
{
    return dynamic_cast<ParameterTable*>(parameterTables.at(index));
}

void Kyn::setDataStream(std::unique_ptr<DataStream> stream)
{
    addressesChanged();
    m_dataStream = std::move(stream);
    if (m_dataStream)
        m_dataStream->setDocument(this);
}

Profile* Kyn::profileAt(int index) const
{
    return dynamic_cast<Profile*>(profiles.at(index));
}

Category* Kyn::categoryAt(int index) const
{
    return dynamic_cast<Category*>(categories.at(index));
}

const KynItemList* Kyn::listOfKind(int kind) const
{
    // The regions list has no case, so lookups by kind and name do not reach it; log map targets
    // are handled in findItem.
    switch (kind)
    {
    case KindOption: return &options;
    case KindParameter: return &parameters;
    case KindTable: return &tables;
    case KindMap: return &maps;
    case KindUserScalar: return &userScalars;
    case KindLogMap: return &logMaps;
    case KindEcuText: return &ecuStrings;
    case KindEnumeration: return &enumerations;
    case KindParameterTable: return &parameterTables;
    case KindProfile: return &profiles;
    case KindCategory: return &categories;
    default: return nullptr;
    }
}

KynItemList* Kyn::listOfKind(int kind)
{
    return const_cast<KynItemList*>(std::as_const(*this).listOfKind(kind));
}

KynItem* Kyn::findItem(int kind, const kelm::String& name, MatchOptions options) const
{
    // A log map's target goes by its log map's name.
    if (kind == KindLogMapTarget) {
        KynItem* found = logMaps.find(name, options);
        LogMap* logMap = found ? found->asLogMap() : nullptr;
        return logMap ? logMap->target() : nullptr;
    }
    const KynItemList* list = listOfKind(kind);
    return list ? list->find(name, options) : nullptr;
}

void Kyn::markNamesChanged(const KynItem& item)
{
    if (KynItemList* list = listOfKind(item.kind()))
        list->markStale();
}

Region* Kyn::regionFor(std::uint32_t address, std::uint16_t extension) const
{
    // Where regions overlap, the first in list order wins; regionIndexOf walks the same order, so
    // both name the same region.
    for (const auto& item : regions)
    {
        auto* region = static_cast<Region*>(item.get());
        if (region->contains(address, extension))
            return region;
    }
    return nullptr;
}

bool Kyn::anyRegionContains(std::uint32_t address) const
{
    return regionFor(address) != nullptr;
}

bool Kyn::isUnsecured(std::uint32_t address) const
{
    for (const DataRef& page : unsecuredPages)
    {
        if (page.extension != 0 || page.size == 0 || page.address == DataRef::NoAddress || address == DataRef::NoAddress)
            continue;
        // An inclusive last address works for a page that ends at the top of memory: 0xFFFFF000
        // with size 0x1000 gives 0xFFFFFFFF, where an exclusive end would wrap to 0.
        const std::uint32_t last = page.address + page.size - 1;
        if (page.address <= address && address <= last)
            return true;
    }
    return false;
}

const std::vector<kelm::String>* Kyn::findBlock(const kelm::String& name) const
{
    // A block's first string is its name. The result points into blocks and holds only until that
    // list changes.
    for (const auto& block : blocks)
        if (!block.empty() && block.front() == name)
            return &block;
    return nullptr;
}

void Kyn::padNames()
{
    if (a2lFlag)
        return;
    ecuName = paddedTo(ecuName, EcuNameWidth);
    ecuVersion = paddedTo(ecuVersion, EcuVersionWidth);
}

void Kyn::setLoader(Loader loader, void* context) noexcept
{
    LoaderHook& hook = loaderHook();
    const std::lock_guard lock(hook.mutex);
    hook.loader = loader;
    hook.context = context;
}

kelm::RefCountedGuardedPtr<Kyn> Kyn::openFor(const kelm::String& path)
{
    Loader loader = nullptr;
    void* context = nullptr;
    {
        // Copied under the lock and called after it is released, so a loader may itself call
        // setLoader or openFor without a deadlock.
        LoaderHook& hook = loaderHook();
        const std::lock_guard lock(hook.mutex);
        loader = hook.loader;
        context = hook.context;
    }
    return loader ? loader(path, context) : kelm::RefCountedGuardedPtr<Kyn>();
}

std::vector<EcuObject*> Kyn::objectsOverlapping(const DataRef& reference) const
{
    AddressIndex::Objects result;
    objectsAt(reference, result);
    return result;
}

unsigned Kyn::objectsAt(const DataRef& reference, AddressIndex::Objects& result) const
{
    // A const call still writes the cached index here when the stamp has moved on; clearing comes
    // first so that no object from the old state remains.
    if (m_addressIndex.empty() || m_indexStamp != addressStamp()) {
        m_addressIndex.clear();
        m_addressIndex.build(*this);
        m_indexStamp = addressStamp();
    }
    const std::size_t before = result.size();
    m_addressIndex.query(reference, result);
    return static_cast<unsigned>(result.size() - before);
}

unsigned Kyn::objectsAt(const EcuComCode& code, AddressIndex::Objects& result) const
{
    return objectsAt(code.toDataRef(), result);
}

EcuObject* Kyn::parameterByDataRef(const DataRef& reference) const
{
    // Takes an exact match of the whole reference, in list order; objects that merely overlap it
    // do not count.
    for (const auto& item : parameters)
        if (EcuObject* object = item->asEcuObject(); object && object->ref() == reference)
            return object;
    return nullptr;
}

EcuObject* Kyn::parameterByComCode(const EcuComCode& code) const
{
    constexpr std::uint8_t SizeBits = 0x07;
    // Flags of 0x08, for example, have none of the three low bits set, so the code carries no size
    // to match by.
    if ((code.flags() & SizeBits) == 0)
        return nullptr;
    return parameterByDataRef(code.toDataRef());
}

int Kyn::regionIndexOf(const DataRef& reference) const
{
    for (int i = 0; i < regions.size(); ++i)
        if (static_cast<const Region*>(regions.at(i))->contains(reference.address, reference.extension))
            return i;
    return -1;
}

bool Kyn::isOutsideCalibration(const DataRef& reference) const
{
    // regionIndexOf gives -1 when no region holds the reference; regionAt then has to yield null,
    // which counts as outside.
    const Region* region = regionAt(regionIndexOf(reference));
    return !region || !region->carriesCalibrationData();
}

kelm::String Kyn::versionText() const
{
    // An empty cache means not yet formed. Once filled it is kept, so whoever changes identity has
    // to clear it.
    if (versionTextCache.isEmpty())
        versionTextCache = kelm::String::fromUtf8(identity.versionText());
    return versionTextCache;
}

kelm::String Kyn::versionSuffix() const
{
    const kelm::String text = versionText();
    return text.isEmpty() ? kelm::String() : kelm::String(L".") + text;
}

const std::vector<KynItem*>& Kyn::parameterLinkedItems() const
{
    // Found again once the lists changed: an emptied list leaves no destroyed item here.
    if (!m_parameterLinkedFound || m_parameterLinkedAt != m_addressGeneration) {
        m_parameterLinked.clear();
        for (const KynItemList* list : {&parameters, &options, &tables, &maps})
            for (const auto& item : *list)
                if (item->isParameterLinked())
                    m_parameterLinked.push_back(item.get());
        // The flag is needed besides the generation, which may equal the stored one before the
        // first search.
        m_parameterLinkedFound = true;
        m_parameterLinkedAt = m_addressGeneration;
    }
    return m_parameterLinked;
}

} // namespace kelmcom
