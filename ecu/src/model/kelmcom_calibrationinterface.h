// ICalibration: the data one definition describes, as every definition object reads and writes
// it. NullCalibration holds nothing and answers every read with zeros, for evaluations that
// have no data. The real calibration implements the same interface elsewhere.
//
// State bytes, one per data byte: bits 0-4 the state code its writer stored (a write with
// state 31 keeps the state byte), bit 5 cleared when a write into a region stores a state code,
// bit 6 set on bytes outside the regions that were never written (they read as zero), bit 7
// the lock (writes change neither the byte nor its state).
#pragma once

#include "base/kelmcom_dataref.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "data/kelm_numbervalue.h"
#include "data/kelm_settings.h"
#include "data/kelm_variant.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelmcom {

class A2DPinModel;
class Calibration;
class EcuObject;
class EcuDefExtension;
class Kyn;
class LogMap;
class MetaObject;
class NotificationService;
class OptionPinKinds;
class OutPinModel;
class PwmPinModel;
class SwitchModel;

constexpr std::uint8_t StateCodeMask = 0x1F;
constexpr std::uint8_t StateRegionWriteBit = 0x20;
constexpr std::uint8_t StateNeverWrittenBit = 0x40;
constexpr std::uint8_t StateLockedBit = 0x80;

// A raw ECU value of at most 8 bytes in memory order; bytes past the count are zero.
class EcuRaw
{
public:
    static constexpr std::size_t MaxSize = 8;

    EcuRaw() = default;
    // More than 8 bytes throw std::domain_error "Invalid size for kelmcom::EcuRaw".
    EcuRaw(const std::uint8_t* bytes, std::size_t count);

    std::size_t size() const noexcept { return m_size; }
    // Throws like the constructor; bytes past a shrunk count become zero.
    void setSize(std::size_t count);
    const std::uint8_t* data() const noexcept { return m_bytes.data(); }
    std::uint8_t* data() noexcept { return m_bytes.data(); }
    std::uint8_t operator[](std::size_t i) const noexcept { return m_bytes[i]; }

    bool operator==(const EcuRaw&) const = default;

    [[noreturn]] static void throwInvalidSize();

private:
    std::array<std::uint8_t, MaxSize> m_bytes{};
    std::uint8_t m_size = 0;
};

// One changed range of a flushed batch.
using ChangeDetail = DataRef;
using StringPair = std::pair<kelm::String, kelm::String>;

// Told of every rawValue read before its bytes are fetched, in the order of registration.
class ReadObserver
{
public:
    virtual ~ReadObserver() = default;
    virtual void rawValueRead(const DataRef& ref, bool inRegion) = 0;
};

// Asked by writeObjectRaw before a value is written: false refuses the write; the value may
// be replaced.
class WriteFilter
{
public:
    virtual ~WriteFilter() = default;
    virtual std::unique_ptr<WriteFilter> clone() const = 0;
    virtual bool filter(kelm::NumberValue& value, MetaObject& object, const std::vector<int>& element) = 0;
};

KELM_DECLARE_EXCEPTION(CalibrationException, kelm::Exception);
// The file's content cannot be used.
KELM_DECLARE_EXCEPTION(BadCalibration, CalibrationException);
// The calibration belongs to another ECU.
KELM_DECLARE_EXCEPTION(IncorrectCalibration, CalibrationException);

class ICalibration : public kelm::RefCountedGuardedObject, public kelm::ISettings
{
public:
    using Callback = std::function<void()>;
    using SystemConstants = std::map<std::string, std::string>;

    // Emitted once by the destructor, before any member goes; what slots throw is swallowed.
    kelm::Signal<ICalibration*> destroying;
    kelm::Signal<const std::vector<ChangeDetail>&> regionDataChanged;
    kelm::Signal<const std::vector<ChangeDetail>&> otherDataChanged;
    kelm::Signal<const std::vector<ChangeDetail>&> dataChanged;
    // A log-map cell (first, second index); -1 and -1 when every cell may have changed.
    kelm::Signal<LogMap*, int, int> logMapChanged;
    kelm::Signal<ICalibration*> propertiesChanged;
    kelm::Signal<> extensionChanged;
    kelm::Signal<> refreshRequested;

    ~ICalibration() override;

    int revision() const noexcept { return m_revision; }

    virtual Kyn* definition() const = 0;
    virtual Calibration* asCalibration() { return nullptr; }
    virtual void* reservedCast() { return nullptr; }
    virtual void notifyAllChanged() = 0;
    virtual int saveToFile(const kelm::String& path, void* reporter) = 0;
    virtual int saveToBuffer(std::vector<std::uint8_t>& bytes, void* reporter) = 0;
    virtual EcuRaw rawValue(const DataRef& ref, std::uint8_t* state) = 0;
    virtual EcuRaw loadedRawValue(const DataRef& ref) = 0;
    virtual bool setRawValue(const DataRef& ref, const EcuRaw& value, const EcuRaw& mask, std::uint8_t state) = 0;
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
    virtual void updateChecksums() = 0;
    virtual bool readBytes(const DataRef& ref, std::uint8_t* data, std::uint8_t* states) = 0;
    virtual bool writeBytes(const DataRef& ref, const std::uint8_t* data, std::uint8_t state) = 0;
    virtual bool writeBytesWithStates(const DataRef& ref, const std::uint8_t* data, const std::uint8_t* states) = 0;
    virtual kelm::String filePath() const = 0;
    virtual void setFilePath(const kelm::String& path) = 0;
    virtual void collectItems(std::vector<MetaObject*>& items) = 0;
    virtual bool logMapCell(LogMap* logMap, int i, int j, float* value, float* weight, std::uint8_t* state) = 0;
    virtual bool getLogMapTarget(LogMap* logMap, int i, int j, kelm::NumberValue* target) = 0;
    virtual bool logMapModCell(LogMap* logMap, int i, int j, int* counter) = 0;
    virtual bool setLogMapCell(LogMap* logMap, int i, int j, float value, float weight, std::uint8_t state) = 0;
    virtual bool setLogMapTarget(LogMap* logMap, int i, int j, const kelm::NumberValue& target) = 0;
    virtual bool setLogMapModCell(LogMap* logMap, int i, int j, int counter) = 0;
    virtual void resetStates(std::uint8_t fill) = 0;
    virtual void* aspect() = 0;
    virtual const kelm::String userScalarText() const = 0;
    virtual void setUserScalarText(const kelm::String& text) = 0;
    virtual const kelm::String outputValue(const kelm::String& name) const = 0;
    // The empty pair out of range.
    virtual const StringPair outputAt(int index) const = 0;
    virtual const kelm::String outputValueAt(int index) const = 0;
    virtual int outputNameCount() const = 0;
    virtual void setOutputName(const kelm::String& name, const kelm::String& value) = 0;
    virtual void removeOutputName(const kelm::String& name) = 0;
    virtual void clearOutputNames() = 0;
    virtual bool setNotes(const kelm::String& text) = 0;
    virtual const kelm::String notes() const = 0;
    virtual void resetUserScalars() = 0;
    virtual bool checksumsValid() = 0;
    virtual void noteDataChanged(const DataRef& ref) = 0;
    virtual bool computeChecksum(int regionIndex, std::uint32_t* checksum) = 0;
    virtual EcuRaw loadedRawValueInRegion(const DataRef& ref, bool* inRegion) = 0;
    virtual void addReadObserver(ReadObserver* /*observer*/) {}
    virtual void removeReadObserver(ReadObserver* /*observer*/) {}
    virtual Calibration* directCalibration() { return nullptr; }
    virtual std::string contentDigest() = 0;
    virtual SwitchModel* switchModel() = 0;
    virtual PwmPinModel* pwmPinModel() = 0;
    virtual OutPinModel* outPinModel() = 0;
    virtual A2DPinModel* a2dPinModel() = 0;
    virtual EcuDefExtension* extension() = 0;
    virtual const std::string* systemConstant(const std::string& key) = 0;
    virtual unsigned objectsAt(const DataRef& ref, std::vector<MetaObject*>* objects) = 0;
    virtual std::vector<MetaObject*> changedObjects() = 0;
    virtual std::vector<MetaObject*> objectsWithState(std::uint8_t mask) = 0;
    virtual NotificationService* notificationService() = 0;
    // Returns the function stored before.
    virtual Callback setCallback(Callback function);
    virtual Callback callback() const;
    virtual const SystemConstants& systemConstants() = 0;
    virtual void requestRefresh();
    // The option groups and pin models behind pin-selecting options; none here.
    virtual OptionPinKinds* optionPinKinds() { return nullptr; }

    // Settings of a calibration; the interface itself keeps none.
    bool setValue(const kelm::String& key, const kelm::Variant& value) override;
    kelm::Variant value(const kelm::String& key, const kelm::Variant& defaultValue) override;
    void remove(const kelm::String& key) override;

    // One element of an object: its data reference, read with rawValue (state passed through)
    // and converted by the object.
    kelm::NumberValue readObjectRaw(const EcuObject& object, const std::vector<int>& element, std::uint8_t* state);
    // The same through loadedRawValue: the value as last loaded.
    kelm::NumberValue loadedObjectRaw(const EcuObject& object, const std::vector<int>& element);
    // The write filter first (false when it refuses), then setRawValue under the object's mask.
    bool writeObjectRaw(EcuObject& object, const kelm::NumberValue& value, const std::vector<int>& element,
                        std::uint8_t state);

    WriteFilter* writeFilter() const noexcept { return m_writeFilter.get(); }
    void setWriteFilter(std::unique_ptr<WriteFilter> filter) noexcept { m_writeFilter = std::move(filter); }

protected:
    ICalibration();
    // The copy's signals start with the source's connections; the filter is copied.
    ICalibration(const ICalibration& other);
    ICalibration& operator=(const ICalibration&) = delete;

    void setRevision(int revision) noexcept { m_revision = revision; }
    // Emits destroying once; a class whose members its slots may still read calls it first in
    // its own destructor, and the base's destructor calls it for every other class.
    void emitDestroying() noexcept;

private:
    int m_revision = 1;
    bool m_destroyingEmitted = false;
    Callback m_callback;
    std::unique_ptr<WriteFilter> m_writeFilter;
};

// Holds nothing: reads give zeros, writes are refused, saves give 10.
class NullCalibration : public ICalibration
{
public:
    static constexpr int SaveNotSupported = 10;
    static constexpr std::uint8_t ReadState = 7;

    explicit NullCalibration(Kyn* definition = nullptr) : m_definition(definition) {}

    Kyn* definition() const override { return m_definition; }
    void notifyAllChanged() override {}
    int saveToFile(const kelm::String&, void*) override { return SaveNotSupported; }
    int saveToBuffer(std::vector<std::uint8_t>&, void*) override { return SaveNotSupported; }
    EcuRaw rawValue(const DataRef& ref, std::uint8_t* state) override;
    EcuRaw loadedRawValue(const DataRef&) override { return {}; }
    bool setRawValue(const DataRef&, const EcuRaw&, const EcuRaw&, std::uint8_t) override { return false; }
    void beginUpdate() override {}
    void endUpdate() override {}
    void updateChecksums() override {}
    bool readBytes(const DataRef& ref, std::uint8_t* data, std::uint8_t* states) override;
    bool writeBytes(const DataRef&, const std::uint8_t*, std::uint8_t) override { return false; }
    bool writeBytesWithStates(const DataRef&, const std::uint8_t*, const std::uint8_t*) override { return false; }
    kelm::String filePath() const override { return {}; }
    void setFilePath(const kelm::String&) override {}
    void collectItems(std::vector<MetaObject*>& items) override { items.clear(); }
    bool logMapCell(LogMap*, int, int, float*, float*, std::uint8_t*) override { return false; }
    bool getLogMapTarget(LogMap*, int, int, kelm::NumberValue*) override { return false; }
    bool logMapModCell(LogMap*, int, int, int*) override { return false; }
    bool setLogMapCell(LogMap*, int, int, float, float, std::uint8_t) override { return false; }
    bool setLogMapTarget(LogMap*, int, int, const kelm::NumberValue&) override { return false; }
    bool setLogMapModCell(LogMap*, int, int, int) override { return false; }
    void resetStates(std::uint8_t) override {}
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
    bool checksumsValid() override { return true; }
    void noteDataChanged(const DataRef&) override {}
    bool computeChecksum(int, std::uint32_t*) override { return false; }
    EcuRaw loadedRawValueInRegion(const DataRef&, bool* inRegion) override;
    std::string contentDigest() override { return {}; }
    SwitchModel* switchModel() override { return nullptr; }
    PwmPinModel* pwmPinModel() override { return nullptr; }
    OutPinModel* outPinModel() override { return nullptr; }
    A2DPinModel* a2dPinModel() override { return nullptr; }
    EcuDefExtension* extension() override { return nullptr; }
    const std::string* systemConstant(const std::string&) override { return nullptr; }
    unsigned objectsAt(const DataRef&, std::vector<MetaObject*>*) override { return 0; }
    std::vector<MetaObject*> changedObjects() override { return {}; }
    std::vector<MetaObject*> objectsWithState(std::uint8_t) override { return {}; }
    NotificationService* notificationService() override { return nullptr; }
    const SystemConstants& systemConstants() override;

private:
    Kyn* m_definition;
};

} // namespace kelmcom
