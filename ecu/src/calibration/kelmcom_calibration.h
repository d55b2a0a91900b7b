// Calibration: the memory image one definition describes. It keeps the bytes and state bytes
// of the definition's regions and the memory outside them, serves every raw read and write of
// the definition objects, batches the changes to the receivers that watch them and to its
// signals, and computes, checks and writes the regions' checksums.
#pragma once

#include "model/kelmcom_addressindex.h"
#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_kyn.h"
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

namespace kelmcom {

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
    int saveToFile(const kelm::String&, void*) override { return NullCalibration::SaveNotSupported; }
    int saveToBuffer(std::vector<std::uint8_t>&, void*) override { return NullCalibration::SaveNotSupported; }
    kelm::String filePath() const override { return m_filePath; }
    void setFilePath(const kelm::String& path) override { m_filePath = path; }
    void collectItems(std::vector<MetaObject*>& items) override { items.clear(); }
    bool logMapCell(LogMap*, int, int, float*, float*, std::uint8_t*) override { return false; }
    bool getLogMapTarget(LogMap*, int, int, kelm::NumberValue*) override { return false; }
    bool logMapModCell(LogMap*, int, int, int*) override { return false; }
    bool setLogMapCell(LogMap*, int, int, float, float, std::uint8_t) override { return false; }
    bool setLogMapTarget(LogMap*, int, int, const kelm::NumberValue&) override { return false; }
    bool setLogMapModCell(LogMap*, int, int, int) override { return false; }
    void* aspect() override { return nullptr; }
    const kelm::String userScalarText() const override { return {}; }
    void setUserScalarText(const kelm::String&) override {}
    const kelm::String outputValue(const kelm::String&) const override { return {}; }
    const StringPair outputAt(int) const override { return {}; }
    const kelm::String outputValueAt(int) const override { return {}; }
    int outputNameCount() const override { return 0; }
    void setOutputName(const kelm::String&, const kelm::String&) override {}
    void removeOutputName(const kelm::String&) override {}
    void clearOutputNames() override {}
    bool setNotes(const kelm::String&) override { return false; }
    const kelm::String notes() const override { return {}; }
    void resetUserScalars() override {}
    SwitchModel* switchModel() override { return nullptr; }
    PwmPinModel* pwmPinModel() override { return nullptr; }
    OutPinModel* outPinModel() override { return nullptr; }
    A2DPinModel* a2dPinModel() override { return nullptr; }
    EcuDefExtension* extension() override { return nullptr; }
    const std::string* systemConstant(const std::string&) override { return nullptr; }
    const SystemConstants& systemConstants() override;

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
};

} // namespace kelmcom
