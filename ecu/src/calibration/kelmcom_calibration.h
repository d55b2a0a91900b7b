// Calibration: the memory image one definition describes. It keeps the bytes and state bytes
// of the definition's regions and the memory outside them, serves every raw read and write of
// the definition objects, batches the changes to the receivers that watch them and to its
// signals, and computes, checks and writes the regions' checksums.
#pragma once

#include "model/kelmcom_addressindex.h"
#include "base/kelmcom_extensionfile.h"
#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_kyn.h"
#include "calibration/kelmcom_pinmodel.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_optionpinkinds.h"
#include "model/kelmcom_table.h"
#include "notify/kelmcom_notification.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct OB5_ItemOpaque;
namespace Obsidia5 {
class Session;
}

namespace kelmcom {

class EcuDefExtension;
class LogMap;
class Map;
class RuntimeFunctions;

class Calibration : public ICalibration
{
public:
    // A definition names region sizes of up to 4 GiB each; a calibration keeps three images of
    // them, so definitions whose data-carrying regions need more than this are refused.
    static constexpr std::uint64_t MaxRegionBytes = std::uint64_t{256} << 20;
    static constexpr std::uint32_t PageSize = 4096;

    // Throws CalibrationException when the regions exceed MaxRegionBytes.
    explicit Calibration(Kyn* definition);
    ~Calibration() override;

    // A copy with the same images; it becomes its definition's active calibration.
    Calibration* clone() const;

    Kyn* definition() const override { return m_definition.get(); }
    Calibration* asCalibration() override { return this; }
    Calibration* directCalibration() override { return this; }
    NotificationService* notificationService() override { return &m_notifications; }

    // Raw access.
    EcuRaw rawValue(const DataRef& ref, std::uint8_t* state) override;
    EcuRaw loadedRawValue(const DataRef& ref) override { return loadedRawValueInRegion(ref, nullptr); }
    EcuRaw loadedRawValueInRegion(const DataRef& ref, bool* inRegion) override;
    bool setRawValue(const DataRef& ref, const EcuRaw& value, const EcuRaw& mask, std::uint8_t state) override;
    bool readBytes(const DataRef& ref, std::uint8_t* data, std::uint8_t* states) override;
    bool writeBytes(const DataRef& ref, const std::uint8_t* data, std::uint8_t state) override;
    bool writeBytesWithStates(const DataRef& ref, const std::uint8_t* data, const std::uint8_t* states) override;
    void addReadObserver(ReadObserver* observer) override;
    void removeReadObserver(ReadObserver* observer) override;

    // Change batches.
    void noteDataChanged(const DataRef& ref) override;
    void beginUpdate() override;
    void endUpdate() override;
    void notifyAllChanged() override;
    void resetStates(std::uint8_t fill) override;

    // Queries.
    std::string contentDigest() override;
    unsigned objectsAt(const DataRef& ref, std::vector<MetaObject*>* objects) override;
    std::vector<MetaObject*> changedObjects() override;
    std::vector<MetaObject*> objectsWithState(std::uint8_t mask) override;

    // Checksums.
    bool computeChecksum(int regionIndex, std::uint32_t* checksum) override;
    bool checksumsValid() override;
    void updateChecksums() override;

    // The program that last wrote the calibration.
    const kelm::String& editorName() const noexcept { return m_editorName; }
    const kelm::String& editorVersion() const noexcept { return m_editorVersion; }
    const kelm::String& vendor() const noexcept { return m_vendor; }

    // The images, one vector per definition region.
    const std::vector<std::vector<std::uint8_t>>& regionData() const noexcept { return m_regionData; }
    const std::vector<std::vector<std::uint8_t>>& loadedData() const noexcept { return m_loadedData; }
    const std::vector<std::vector<std::uint8_t>>& regionStates() const noexcept { return m_regionStates; }
    int updateDepth() const noexcept { return m_updateDepth; }

    // What files, log maps and the companions need; they answer as an empty calibration does.
    // Calibration files. The messages argument of the saves and of checkIdentity is a
    // std::vector<kelm::String>* (may be null) that problems which do not stop are appended to.
    static constexpr int SaveOk = 0;
    static constexpr int SaveReadOnly = 3;
    static constexpr int SaveFailed = 4;
    static constexpr int SaveNotAbsolute = 5;
    int saveToFile(const kelm::String& path, void* messages) override;
    int saveToBuffer(std::vector<std::uint8_t>& bytes, void* messages) override;
    // A new calibration of the definition loaded from the bytes of a calibration file. Throws
    // BadCalibration for bytes that are no calibration file of this program or cannot be read,
    // IncorrectCalibration for a calibration of another ECU, CalibrationException for one of
    // another vendor.
    static kelm::RefCountedGuardedPtr<Calibration> checkIdentity(const std::uint8_t* bytes, std::size_t length,
                                                                Kyn* definition,
                                                                std::vector<kelm::String>* messages);
    const std::string& templateText() const noexcept { return m_templateText; }
    kelm::String filePath() const override { return m_filePath; }
    void setFilePath(const kelm::String& path) override { m_filePath = path; }
    void collectItems(std::vector<MetaObject*>& items) override { items.clear(); }
    void* aspect() override { return nullptr; }

    // Log-map data: cells of value and weight, targets, modification counters and cell states.
    bool logMapCell(LogMap* logMap, int i, int j, float* value, float* weight, std::uint8_t* state) override;
    bool getLogMapTarget(LogMap* logMap, int i, int j, kelm::NumberValue* target) override;
    bool logMapModCell(LogMap* logMap, int i, int j, int* counter) override;
    bool setLogMapCell(LogMap* logMap, int i, int j, float value, float weight, std::uint8_t state) override;
    bool setLogMapTarget(LogMap* logMap, int i, int j, const kelm::NumberValue& target) override;
    bool setLogMapModCell(LogMap* logMap, int i, int j, int counter) override;

    // Texts kept with the calibration.
    const kelm::String userScalarText() const override { return m_userScalarText; }
    void setUserScalarText(const kelm::String& text) override;
    const kelm::String outputValue(const kelm::String& name) const override;
    const StringPair outputAt(int index) const override;
    const kelm::String outputValueAt(int index) const override;
    int outputNameCount() const override { return static_cast<int>(m_outputNames.size()); }
    void setOutputName(const kelm::String& name, const kelm::String& value) override;
    void removeOutputName(const kelm::String& name) override;
    void clearOutputNames() override;
    // Always true; propertiesChanged tells of a change.
    bool setNotes(const kelm::String& text) override;
    const kelm::String notes() const override { return m_notes; }
    void resetUserScalars() override;

    // Free settings. Setting an equal value answers false; an empty value removes the key;
    // the key "SYSTEM_CONSTANTS" rebuilds the system constants.
    bool setValue(const kelm::String& key, const kelm::Variant& value) override;
    kelm::Variant value(const kelm::String& key, const kelm::Variant& defaultValue) override;
    void remove(const kelm::String& key) override;
    const std::map<kelm::String, kelm::Variant>& settings() const noexcept { return m_settings; }

    // Made on first request; they live as long as the calibration.
    SwitchModel* switchModel() override;
    PwmPinModel* pwmPinModel() override;
    OutPinModel* outPinModel() override;
    A2DPinModel* a2dPinModel() override;
    EcuDefExtension* extension() override { return m_extension.get(); }
    // Options' pin groups through the extension, their value texts through the pin models.
    OptionPinKinds* optionPinKinds() override { return &m_pinKinds; }
    const std::string* systemConstant(const std::string& name) override;
    const SystemConstants& systemConstants() override { return m_systemConstants; }

    // The extension files the calibration carries; rebuildExtension reads them.
    const std::vector<std::shared_ptr<ExtensionFileSource>>& extensionFiles() const noexcept
    {
        return m_extensionFiles;
    }
    void setExtensionFiles(std::vector<std::shared_ptr<ExtensionFileSource>> files)
    {
        m_extensionFiles = std::move(files);
    }
    // A fresh extension of the definition and the calibration's files, new runtime functions
    // brought up to date with the queued region changes, then extensionChanged. Exceptions of a
    // source end the rebuild and reach the caller.
    void rebuildExtension();

    // A log map whose map base holds more cells than this gets no data: a hostile definition
    // could otherwise ask for gigabytes.
    static constexpr std::uint64_t MaxLogMapCells = std::uint64_t{1} << 20;

    struct LogMapCellData
    {
        float value = 0.0f;
        float weight = 0.0f;
        bool operator==(const LogMapCellData&) const = default;
    };
    struct LogMapData
    {
        std::vector<LogMapCellData> cells;
        // Set for a log map whose target is a map: its targets live in that map.
        kelm::GuardedPtr<Map> targetOwner;
        std::int32_t targetType = kelm::NumberValue::Int16;
        std::uint64_t targetSize = 2;
        std::vector<std::uint8_t> targets;
        std::vector<std::int32_t> modCounters;
        std::vector<std::uint8_t> cellStates;
    };
    // The record of a log map, found or made as the cell operations do; null for a log map
    // that can have none.
    LogMapData* logMapData(LogMap* logMap);
    const std::map<LogMap*, LogMapData>& logMapRecords() const noexcept { return m_logMapData; }

protected:
    Calibration(const Calibration& other);

private:
    struct RegionEntry
    {
        std::uint32_t start = 0;
        std::uint32_t size = 0;
        std::uint16_t extension = 0;
        // Offsets below the end reference's address: the bytes that hold values.
        std::uint32_t counted = 0;
    };
    // Where a reference is served: a region image (region >= 0 and image true) or otherMemory.
    struct Place
    {
        int region = -1;
        bool image = false;
        std::uint32_t offset = 0;
    };
    struct Page
    {
        Page() { states.fill(StateNeverWrittenBit); }
        std::array<std::uint8_t, PageSize> data{};
        std::array<std::uint8_t, PageSize> states;
    };

    void buildRegionTable();
    void sizeImages();
    Place placeOf(const DataRef& ref) const;
    bool refusedOutside(const DataRef& ref) const;
    // Bytes outside the regions: reading creates no page, as an absent page reads as new.
    void readOther(const DataRef& ref, std::uint8_t* data, std::uint8_t* states) const;
    bool writeImage(const Place& place, const DataRef& ref, const std::uint8_t* data, std::uint8_t state,
                    const std::uint8_t* states);
    bool writeOther(const DataRef& ref, const std::uint8_t* data, std::uint8_t state, const std::uint8_t* states);
    void flush();
    void flushBatch(std::vector<ChangeDetail>& pending, kelm::Signal<const std::vector<ChangeDetail>&>& kindSignal,
                    bool countRevision);
    void buildObjectIndex();
    // Every ECU object of the definition whose data in this calibration overlaps the set.
    std::vector<EcuObject*> objectsIn(const AddressRangeSet& ranges) const;
    std::vector<EcuObject*> ecuObjects() const;

    // Companions.
    struct UserScalarState
    {
        kelm::String baseUnits;
        std::uint8_t floatingInput = 0;
        kelm::NumberValue gain;
        kelm::NumberValue offset;
    };
    void sizeLogMapData(LogMap& logMap, LogMapData& record);
    void applyDescriptions(Kyn& document);
    // The record and the cell's index, or null.
    LogMapData* cellOf(LogMap* logMap, int i, int j, std::size_t* index);
    LogMap* matchingOwnLogMap(LogMap& logMap) const;
    void resetUserScalarStates();
    void rebuildSystemConstants();
    void outputNamesChanged();
    void copyCompanions(const Calibration& other);

    // Files.
    class FileReader;
    void buildTree(Obsidia5::Session& session, std::vector<kelm::String>* messages);
    void readTree(OB5_ItemOpaque* root, std::vector<kelm::String>* messages);
    void readRegionsByAddress(OB5_ItemOpaque* root, std::vector<kelm::String>* messages);
    void readRegionsByPosition(OB5_ItemOpaque* root, std::vector<kelm::String>* messages);
    void readLogMaps(OB5_ItemOpaque* root, std::vector<kelm::String>* messages);

    kelm::RefCountedGuardedPtr<Kyn> m_definition;
    std::vector<std::vector<std::uint8_t>> m_regionData;
    std::vector<std::vector<std::uint8_t>> m_loadedData;
    std::vector<std::vector<std::uint8_t>> m_regionStates;
    int m_updateDepth = 0;
    std::map<std::uint64_t, std::unique_ptr<Page>> m_otherMemory;
    std::vector<ChangeDetail> m_pendingRegionChanges;
    std::vector<ChangeDetail> m_pendingOtherChanges;
    std::vector<ChangeDetail> m_batch;
    bool m_flushing = false;
    NotificationService m_notifications;
    NotificationList m_collected;
    std::vector<RegionEntry> m_regionTable;
    std::vector<ReadObserver*> m_readObservers;
    std::string m_digestCache;
    AddressIndex m_objectIndex;
    int m_objectIndexRevision = -1;
    AddressIndex::Objects m_objectResults;

    kelm::String m_editorName;
    kelm::String m_editorVersion;
    kelm::String m_vendor;
    kelm::String m_filePath;
    std::string m_templateText;

    std::vector<UserScalarState> m_userScalarStates;
    kelm::String m_notes;
    std::map<LogMap*, LogMapData> m_logMapData;
    std::vector<std::unique_ptr<LogMap>> m_ownLogMaps;
    std::vector<StringPair> m_outputNames;
    kelm::String m_userScalarText;
    std::map<kelm::String, kelm::Variant> m_settings;
    SystemConstants m_systemConstants;
    std::vector<std::shared_ptr<ExtensionFileSource>> m_extensionFiles;
    std::shared_ptr<EcuDefExtension> m_extension;
    std::unique_ptr<RuntimeFunctions> m_runtimeFunctions;
    // The definition's own description of every object an extend gave one, by kind and name:
    // each rebuild starts from it, so texts are never appended twice nor kept after their extend.
    struct OwnDescription
    {
        std::int32_t kind = 0;
        kelm::String name;
        kelm::String text;
    };
    std::vector<OwnDescription> m_ownDescriptions;
    // Per option the answers of the four pin-group tests (-1 not yet asked, 0 no, 1 yes);
    // every rebuild of the extension forgets them.
    std::map<const MetaObject*, std::array<std::int8_t, 4>> m_optionGroups;

    class PinKinds final : public OptionPinKinds
    {
    public:
        explicit PinKinds(Calibration& owner) : m_owner(owner) {}
        bool isOutPinOption(const ComType& option) const override { return inGroup(option, 0); }
        bool isA2dOption(const ComType& option) const override { return inGroup(option, 1); }
        bool isPwmOption(const ComType& option) const override { return inGroup(option, 2); }
        bool isSwitchInputOption(const ComType& option) const override { return inGroup(option, 3); }
        kelm::String textForValue(PinKind kind, const kelm::NumberValue& value) const override;
        kelm::NumberValue valueForText(PinKind kind, const kelm::String& text, bool* ok) const override;

    private:
        bool inGroup(const ComType& option, int group) const;
        PinModel* modelOf(PinKind kind) const;
        Calibration& m_owner;
    };
    PinKinds m_pinKinds{*this};
    kelm::RefCountedGuardedPtr<SwitchModel> m_switchModel;
    kelm::RefCountedGuardedPtr<PwmPinModel> m_pwmPinModel;
    kelm::RefCountedGuardedPtr<OutPinModel> m_outPinModel;
    kelm::RefCountedGuardedPtr<A2DPinModel> m_a2dPinModel;
};

} // namespace kelmcom
