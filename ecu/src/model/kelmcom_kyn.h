// Kyn: one ECU definition in memory, the owner of every definition object of one ECU type and
// version: the fixed objects (registers, log buffer, texts, security record), the twelve item
// lists with their name look-up, the protocol settings, and the active calibration.
#pragma once

#include "comms/kelmcom_ecucomcode.h"
#include "comms/kelmcom_protocol.h"
#include "identity/kelmcom_ecuidentity.h"
#include "model/kelmcom_addressindex.h"
#include "model/kelmcom_ecufixed.h"
#include "model/kelmcom_nameindex.h"
#include "model/kelmcom_opaquerecords.h"
#include "model/kelmcom_region.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "units/kelm_units.h"
#include "units/kelm_unitsystem.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelmcom {

class Calibration;
class Category;
class KynArchive;
class DataStream;
class Enumeration;
class ICalibration;
class Option;
class Parameter;
class ParameterTable;
class Profile;
class LogMap;
class Map;
class Table;
class UserScalar;

// A communication connection of a definition.
struct Connection
{
    kelm::String name;
    std::int32_t number = 0;
    std::vector<kelm::String> texts;
    ProtocolSettings protocol;

    // From V3.24 name, number, texts and protocol; at V3.23 one list of texts (name, the number
    // in decimal, then the texts), which holds no protocol.
    void serialize(KynArchive& archive);
};

struct LegacyAxisFields;
struct LegacyValueFields;

class Kyn : public kelm::RefCountedGuardedObject
{
public:
    static constexpr int EcuNameWidth = 8;
    static constexpr int EcuVersionWidth = 5;
    static constexpr int RegisterCount = 6;
    static constexpr int FixedTextCount = 6;

    Kyn();
    // Copies every object; the active calibration, the signature, the units model and the
    // version text cache are not copied, and the revision starts at 1.
    Kyn(const Kyn& other);
    Kyn& operator=(const Kyn&) = delete;
    ~Kyn() override;

    kelm::String ecuName;
    kelm::String ecuVersion;
    mutable kelm::String versionTextCache;
    EcuIdentity identity;
    bool a2lFlag = false;
    std::array<std::uint64_t, 2> auxValues{};
    kelm::String auxText;
    std::int32_t endianMode = 2;
    std::uint8_t trimsEnabled = 0;
    std::uint8_t hasDataStream = 0;
    std::array<EcuRegister, RegisterCount> registers;
    EcuLogBuffer logBuffer;
    std::array<EcuString, FixedTextCount> fixedTexts;

    KynItemList options{this};
    KynItemList parameters{this};
    KynItemList tables{this};
    KynItemList maps{this};
    KynItemList regions{this};
    KynItemList userScalars{this};
    KynItemList ecuStrings{this};
    KynItemList logMaps{this};
    KynItemList enumerations{this};
    KynItemList parameterTables{this};
    KynItemList profiles{this};
    KynItemList categories{this};

    Security security{this};
    std::uint64_t loggingSize = 0;
    kelm::String archivePath;
    ProtocolSettings protocol;
    std::vector<Connection> connections;
    // Named text blocks: the first text of each is its name.
    std::vector<std::vector<kelm::String>> blocks;
    kelm::String auxText2;
    bool dynamicNames = true;
    std::vector<DataRef> unsecuredPages;
    std::int32_t revision = 1;
    std::array<OpaqueRecordList, 2> opaqueRecords;
    std::int32_t archiveVersion = 35;
    std::array<std::uint8_t, 32> signature{};
    std::shared_ptr<kelm::units::UnitSystem> unitSystem;
    // The definition's own units (not copied) and the user's (copied).
    kelm::units::UnitsModel unitsModel;
    kelm::units::UnitsModel userUnits;

    ICalibration* activeCalibration() const noexcept { return m_activeCalibration; }
    Calibration* directCalibration() const noexcept { return m_directCalibration; }
    // Follows the calibration's destroying signal; refreshes the regions' layouts.
    void setActiveCalibration(ICalibration* calibration);
    void onCalibrationRemoved(ICalibration* calibration);

    // Null outside the list.
    EcuString* ecuStringAt(int index) const;
    // Null outside 0..5.
    SecurityChar* securityCharAt(int index);
    Region* regionAt(int index) const;
    // The item of the list at index, as its kind; null outside the list.
    Option* optionAt(int index) const;
    Parameter* parameterAt(int index) const;
    Table* tableAt(int index) const;
    Map* mapAt(int index) const;
    UserScalar* userScalarAt(int index) const;
    LogMap* logMapAt(int index) const;
    Enumeration* enumerationAt(int index) const;
    ParameterTable* parameterTableAt(int index) const;
    Profile* profileAt(int index) const;
    Category* categoryAt(int index) const;

    // The item of a kind whose list has a look-up; null for any other kind.
    KynItem* findItem(int kind, const kelm::String& name, MatchOptions options = {}) const;
    // The list of an item's kind gets a stale name index.
    void markNamesChanged(const KynItem& item);
    KynItemList* listOfKind(int kind);
    const KynItemList* listOfKind(int kind) const;

    // The first region holding the address in that address extension.
    Region* regionFor(std::uint32_t address, std::uint16_t extension = 0) const;
    bool anyRegionContains(std::uint32_t address) const;
    bool isUnsecured(std::uint32_t address) const;
    // The first parameter whose data reference equals the given one, extension included.
    EcuObject* parameterByDataRef(const DataRef& reference) const;
    // Null for a code without size bits.
    EcuObject* parameterByComCode(const EcuComCode& code) const;
    // The first region holding the reference's address, or -1.
    int regionIndexOf(const DataRef& reference) const;
    // No region holds the address, or the first that does keeps no calibration data.
    bool isOutsideCalibration(const DataRef& reference) const;
    // The identity's version text, kept in versionTextCache until that is emptied.
    kelm::String versionText() const;
    // "." and the version text, or empty without one.
    kelm::String versionSuffix() const;

    // The ECU data stream; null when the document has none.
    DataStream* dataStream() const noexcept { return m_dataStream.get(); }
    // Takes the stream (null removes it) and attaches it to the document.
    void setDataStream(std::unique_ptr<DataStream> stream);

    // The parameters, then options, tables and maps that are parameter-linked, in list order;
    // found on first use and kept until a list changes, so ask only after the document is loaded.
    const std::vector<KynItem*>& parameterLinkedItems() const;

    // An object was added, removed or placed elsewhere: the address index and the objects'
    // same-location lists are found again when next asked. Lists and data references call it;
    // other edits that move data (an axis's count) raise the revision instead.
    void addressesChanged() noexcept { ++m_addressGeneration; }
    // Differs after every addressesChanged and every change of revision.
    std::pair<std::uint64_t, std::int32_t> addressStamp() const noexcept { return {m_addressGeneration, revision}; }

    // The ECU objects whose data overlaps the reference, sorted by identity. The index is built
    // on the first query while it is empty or after the addresses or the revision changed.
    std::vector<EcuObject*> objectsOverlapping(const DataRef& reference) const;
    // The same, added to result; gives the number of objects added.
    unsigned objectsAt(const DataRef& reference, AddressIndex::Objects& result) const;
    unsigned objectsAt(const EcuComCode& code, AddressIndex::Objects& result) const;
    // The first block whose first text is name, exactly.
    const std::vector<kelm::String>* findBlock(const kelm::String& name) const;
    // Except for A2L documents: the ECU name to 8 and the version to 5 characters.
    void padNames();

    // Reading and writing KYN files.
    // Reads a document from a reading archive (completed, or only its identity in
    // identity-only mode) or writes it to a writing one; a body that reports failure becomes
    // ArchiveReadFailException or ArchiveWriteFailException.
    void transfer(KynArchive& archive);
    // The body reader or writer of the archive's version; reading reads the header first.
    bool transferBody(KynArchive& archive);
    // The body of V3.15 to V3.34 after the header.
    bool readCurrent(KynArchive& archive);
    // The whole file of V3.13 or V3.15 to V3.34. A list longer than its count field can hold
    // fails with ArchiveWriteFailException before anything is written.
    bool writeCurrent(KynArchive& archive);

    // The bodies of V2.00 to V3.13 after the header (reading) and of V3.06 and V3.09 to V3.12
    // with their header (writing).
    bool readV200(KynArchive& archive);
    bool readV300(KynArchive& archive);
    bool readV301(KynArchive& archive);
    bool readV302(KynArchive& archive);
    bool readV303(KynArchive& archive);
    bool readV304(KynArchive& archive);
    bool readV305(KynArchive& archive);
    bool readV306(KynArchive& archive);
    bool readV307(KynArchive& archive);
    bool readV308(KynArchive& archive);
    bool readV309(KynArchive& archive);
    bool readV310(KynArchive& archive);
    bool readV311(KynArchive& archive);
    bool readV312(KynArchive& archive);
    bool readV313(KynArchive& archive);
    // A list longer than its count field can hold fails with ArchiveWriteFailException before
    // anything is written; a data reference wider than 2 bytes stops the write.
    bool writeV306(KynArchive& archive);
    bool writeV309(KynArchive& archive);
    bool writeV310(KynArchive& archive);
    bool writeV311(KynArchive& archive);
    bool writeV312(KynArchive& archive);

    // The objects of the older records, each set up in one call and owned by the caller; the
    // factories append nothing and look nothing up. A parameter, option, table or map whose
    // fields announce a function table reads it from the archive.
    static std::unique_ptr<Parameter> makeLegacyParameter(Kyn& document, KynArchive& archive,
                                                          const LegacyValueFields& fields, std::uint16_t mapRef,
                                                          std::uint16_t trimKind);
    static std::unique_ptr<Option> makeLegacyOption(Kyn& document, KynArchive& archive,
                                                    const LegacyValueFields& fields);
    static std::unique_ptr<Table> makeLegacyTable(Kyn& document, KynArchive& archive, const LegacyValueFields& fields,
                                                  const LegacyAxisFields& axis, std::int16_t axisUserScalar);
    static std::unique_ptr<Map> makeLegacyMap(Kyn& document, KynArchive& archive, const LegacyValueFields& fields,
                                              const LegacyAxisFields& x, const LegacyAxisFields& y,
                                              const std::array<std::int32_t, 3>& settings, std::uint8_t mapCode,
                                              std::int16_t xUserScalar, std::int16_t yUserScalar);
    // Multiplier 1, offset 0, no user scalar or enumeration; the element size is always 2.
    static std::unique_ptr<DataStream> makeLegacyDataStream(Kyn& document, const kelm::String& name,
                                                            const kelm::String& units, const DataRef& ref,
                                                            bool readOnly, std::uint16_t count);
    static std::unique_ptr<UserScalar> makeLegacyUserScalar(Kyn& document, const kelm::String& name,
                                                            const kelm::String& units, double multiplier,
                                                            double offset, bool floatingInput, bool hasFunctionTable);
    static std::unique_ptr<ParameterTable> makeLegacyParameterTable(Kyn& document, std::int16_t count,
                                                                    std::span<const std::int16_t> entries,
                                                                    std::int16_t value, const kelm::String& name,
                                                                    double fixedStart, double fixedOffset);
    // The end reference (the checksum's place) is the region's last byte; additive checksum.
    static std::unique_ptr<Region> makeLegacyRegion(Kyn& document, std::uint16_t size, const DataRef& start,
                                                    const DataRef& third, const kelm::String& name,
                                                    std::uint8_t kind);
    // The two-byte code of V2.00 files read as the start of a compact frame.
    static DataRef decodeLegacyComCode(std::uint8_t first, std::uint8_t second);
    // While trimsEnabled is set: 1 for the parameters of the maps named exactly "Fuel" or "Fuel
    // throttle", 2 for those of any other map; parameters without a map keep theirs.
    void deriveTrimKinds();

    // Header fields and load completion.
    void setEcuName(const kelm::String& name);
    // Also empties the version text cache.
    void setEcuVersion(const kelm::String& version);
    // Only for the 13-bit protocol: its write size becomes 2 for a set flag, else 1.
    void setLegacyMaxWriteSize(std::uint8_t flag);
    // Finds the identity block whose name and version match the header anywhere in the
    // archive's bytes and adopts it. Never raises.
    bool readIdentityOnly(const KynArchive& archive);
    // The fixed sequence after a full read; running it again changes nothing.
    void completeLoad();

    // Named blocks.
    kelm::String identityBlockText() const;
    void setIdentityBlockText(const kelm::String& text);
    void adoptIdentity(const EcuIdentity& adopted);
    // The block's identity under the header's name and version, written back when it changed.
    void completeIdentity();
    bool isCustomerDefinition() const;
    const std::vector<kelm::String>* systemConstantsBlock() const;
    // Name to value, the first occurrence of a name winning; names already present stay.
    void systemConstants(std::unordered_map<std::string, std::string>& constants) const;
    void readUnsecuredPages();

    // The loader behind openFor: fills a document for a path, or gives null.
    using Loader = kelm::RefCountedGuardedPtr<Kyn> (*)(const kelm::String& path, void* context);
    static void setLoader(Loader loader, void* context) noexcept;
    // The document the loader makes of path; empty without a loader.
    static kelm::RefCountedGuardedPtr<Kyn> openFor(const kelm::String& path);

private:
    void attachFixedObjects();
    bool readLegacy(KynArchive& archive, int version);
    bool writeLegacy(KynArchive& archive);

    // Not copied: a copy builds its own on its first query.
    std::unique_ptr<DataStream> m_dataStream;
    mutable AddressIndex m_addressIndex;
    std::uint64_t m_addressGeneration = 0;
    mutable std::pair<std::uint64_t, std::int32_t> m_indexStamp{};
    mutable bool m_parameterLinkedFound = false;
    mutable std::uint64_t m_parameterLinkedAt = 0;
    mutable std::vector<KynItem*> m_parameterLinked;
    ICalibration* m_activeCalibration = nullptr;
    Calibration* m_directCalibration = nullptr;
};

} // namespace kelmcom
