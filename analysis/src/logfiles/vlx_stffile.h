// One open STF log file: its storage session and the model reading builds from it (sources
// with their samples, time indices, channels, sensors, maths channels, lap marks, notes).
#pragma once

#include "logdata/vlx_logdatachannelinfo.h"
#include "logdata/vlx_logsensorinfo.h"
#include "logdata/vlx_rational.h"
#include "logdata/vlx_setupaclinterface.h"
#include "logfiles/vlx_cantx.h"
#include "logfiles/vlx_setupacl.h"
#include "logfiles/vlx_stfformat.h"
#include "logfiles/vlx_stfloggerconfig.h"
#include "logfiles/vlx_stfnotes.h"
#include "maths/language/vlx_mathinfo.h"
#include "maths/machine/vlx_mathlibrary.h"

#include "identity/kelmcom_ecuidentity.h"
#include "storage_itempath.h"
#include "storage_session.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "units/kelm_units.h"

#include <obsidia5/obsidia5.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vlx {
struct LogDataMarker;
}

namespace vlx::stf {

class File;
class Output;
class Source;
class TimeSource;

// The file's objects behind its channel information records.
class Channel : public kelm::RCObject
{
public:
    explicit Channel(std::shared_ptr<LogChannelInfo> info) : m_info(std::move(info)) {}
    ~Channel() override = default;

    virtual Source* asSource() noexcept { return nullptr; }
    virtual Output* asOutput() noexcept { return nullptr; }
    virtual TimeSource* asTimeSource() noexcept { return nullptr; }
    // The source whose samples the channel decodes; null when it has none.
    virtual Source* rootSource() = 0;
    // Null when the item is gone.
    virtual OB5_Item storageItem(OB5_Session session) const = 0;

    const std::shared_ptr<LogChannelInfo>& info() const noexcept { return m_info; }

protected:
    std::shared_ptr<LogChannelInfo> m_info;
};

// A raw input with its own samples and rate.
class Source : public Channel
{
public:
    // A new information record with the source and big-endian flags.
    Source();
    // Adopts the record and sets its source flag.
    explicit Source(std::shared_ptr<LogChannelInfo> info);

    Source* asSource() noexcept override { return this; }
    Source* rootSource() override { return this; }
    OB5_Item storageItem(OB5_Session session) const override;

    // Ties the source to its TID_DATA item; false (and the channel's error text "Data is
    // missing in file") when the size is missing, the value cannot be reached or is shorter
    // than its stated size.
    bool bindData(OB5_Item dataItem, const Clock& clock);
    // Cuts a fixed-rate source's data to the run time.
    void limitToRuntime(std::int64_t nanoseconds);
    // length bytes from byteOffset; the caller keeps the range inside dataSize.
    void readBytes(OB5_Stream stream, std::uint64_t byteOffset, std::uint8_t* buffer, std::size_t length,
                   OB5_Session session) const;
    void readSamples(std::vector<std::uint8_t>& out, std::uint64_t first, std::uint64_t count,
                     OB5_Session session) const;

    bool hasData() const noexcept { return dataPointer != nullptr || valueHandle != nullptr; }
    std::uint32_t sampleSize() const noexcept;

    Obsidia5::ItemPath path;
    std::int32_t dataBookmark = -1;
    const std::uint8_t* dataPointer = nullptr;
    std::uint64_t dataSize = 0;
    OB5_Value valueHandle = nullptr;
    // Kept when the engine moved the value into memory.
    const std::uint8_t* memoryCopy = nullptr;
    std::uint64_t memoryCopySize = 0;
    kelm::RCPtr<TimeSource> timeSource;
    Rational startTime{1, 1};
};

// A channel decoded from a source or from another channel.
class Output : public Channel
{
public:
    explicit Output(std::shared_ptr<LogChannelInfo> info) : Channel(std::move(info)) {}

    Output* asOutput() noexcept override { return this; }
    Source* rootSource() override;
    OB5_Item storageItem(OB5_Session session) const override;

    // Forgets the cached root source, so that the next rootSource walks the inputs again.
    void resetRootSource() noexcept { m_root = nullptr; }

    // Not owned; null for maths channels and until linked.
    Channel* input = nullptr;

private:
    Source* m_root = nullptr;
};

// The time index of variable-rate sources: raw times of 1 to 8 bytes through a time base.
class TimeSource : public Channel
{
public:
    explicit TimeSource(OB5_Session session);

    TimeSource* asTimeSource() noexcept override { return this; }
    Source* rootSource() override { return inner.get(); }
    OB5_Item storageItem(OB5_Session session) const override;

    void init(OB5_Item item, const Clock& clock);
    // count times of samples from first into times; the raw values go to the buffer's end
    // first and are expanded in place from the front.
    void readTimes(std::uint64_t first, std::int64_t* times, std::uint64_t count, OB5_Stream stream) const;
    // Throws "TimeSource: Invalid sample size" for a raw size outside 1 to 8.
    void decodeTimes(std::int64_t* times, std::uint64_t count, const std::uint8_t* raw) const;
    // Whether times can be read: a raw size of 1 to 8 and bound data.
    bool isUsable() const noexcept;

    OB5_Session session = nullptr;
    std::int64_t multiplier = 1;
    std::int64_t divisor = 1;
    std::int64_t offset = 0;
    std::int64_t offsetDivisor = 1;
    RationalLinear nanoseconds;
    kelm::RCPtr<Source> inner;
    std::uint32_t rawSize = 0;
    Obsidia5::ItemPath path;
    std::uint32_t indexType = 0;
};

using SourcePtr = kelm::RCPtr<Source>;
using OutputPtr = kelm::RCPtr<Output>;
using TimeSourcePtr = kelm::RCPtr<TimeSource>;

// The Julian day number of a Gregorian date (2000-01-01 is 2451545), as kelm::DateTime counts.
std::int64_t gregorianDayNumber(std::int64_t year, std::int64_t month, std::int64_t day);

// Whether a file exists at the path that the user may not write: its mode bits, or what the
// system answers for this user. Saves refuse such a target, since the engine's save renames a
// new file over it.
bool isReadOnlyTarget(const kelm::String& path);

// "$n" stands for the name behind reference n + 1; the names come quoted.
kelm::String convertLegacyMathText(const kelm::String& text, const std::vector<kelm::String>& inputs);

// What exportCopy writes: the channels kept (whole names, case counts), the time range in
// nanoseconds, the target path and the copy's notes.
struct ExportRequest
{
    std::vector<kelm::String> channelNames;
    std::int64_t start = 0;
    std::int64_t end = 0;
    kelm::String path;
    kelm::String notesText;
    kelm::String notesDocumentText;
};

// Told the fraction done, 0 to 1.
using ExportProgress = std::function<void(double)>;

class File : public MathInfoProvider, public SetupAclInterface
{
public:
    static constexpr std::uint32_t OpenFlags = 0x02;
    static constexpr std::uint32_t OpenStreamedFlags = 0x22;

    File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() override;

    // --- MathInfoProvider ---
    kelm::RCPtr<MathInfo> getMathInfo() override { return mathInfo(); }
    void collectLogFiles(std::vector<LogFile*>& files) override { static_cast<void>(files); }
    kelm::Signal<>& mathInfoChanged() override { return m_mathInfoChanged; }

    // --- SetupAclInterface: through the access model, else as a file without one ---
    bool hasAcl() const override;
    bool everyoneHasRight(const std::string& right) const override;
    SetupAclGrant createGrant(const std::string& password) const override;
    bool grantHasRight(const std::string& right, const SetupAclGrant& grant) const override;
    bool grantIsAdministrator(const SetupAclGrant& grant) const override;
    bool isAdministrator() const override;
    bool hasRight(const std::string& right) const override;
    void removeAcl() override;
    void copyAclFrom(const Obsidia5::LegacySession& other) override;
    void copyAclTo(Obsidia5::LegacySession& other) const override;
    bool aclEquals(const Obsidia5::LegacySession& other) const override;

    // --- Session ---
    void createSession();
    Obsidia5::LegacySession& ensureSession();
    Obsidia5::LegacySession& ensureSessionItem();
    bool open(const kelm::String& path) { return openWith(path, OpenFlags); }
    bool openStreamed(const kelm::String& path) { return openWith(path, OpenStreamedFlags); }
    void close();
    // Opens the store and checks its access version; false with errorText set.
    bool openStore(const kelm::String& path, std::uint32_t flags);
    // The same over bytes in memory (always read whole).
    bool openStoreFromMemory(const void* bytes, std::size_t size);
    bool load();
    bool readStructure();
    bool bindData();
    void updateSummary();
    void setEquipmentKind(std::uint16_t kind);

    kelm::RCPtr<MathInfo> mathInfo();
    // The maths definitions the file's owner shares with every maths context the file builds;
    // none until the owner hands them over.
    void setSharedMathsLibrary(std::shared_ptr<const MathLibrary> library);
    Channel* channelForItem(OB5_Item item);
    std::shared_ptr<LogChannelInfo> outputByName(const kelm::String& name) const;
    std::shared_ptr<LogChannelInfo> beaconChannel() const { return m_beaconChannel; }

    // --- Model ---
    std::size_t sourceCount() const noexcept { return m_sources.size(); }
    std::size_t outputCount() const noexcept { return m_outputs.size(); }
    std::size_t sensorCount() const noexcept { return m_sensors.size(); }
    std::size_t mathsChannelCount() const noexcept { return m_mathsChannels.channelCount(); }
    std::size_t timeSourceCount() const noexcept { return m_timeSources.size(); }
    Source& sourceAt(std::size_t index) const { return *m_sources[index]; }
    Output& outputAt(std::size_t index) const { return *m_outputs[index]; }
    LogSensorInfo& sensorAt(std::size_t index) const { return *m_sensors[index].sensor; }
    std::shared_ptr<LogChannelInfo> mathsChannelAt(std::size_t index) const { return m_mathsChannels.channelAt(index); }
    TimeSource& timeSourceAt(std::size_t index) const { return *m_timeSources[index]; }
    const std::shared_ptr<LogChannelInfo>& outputInfoAt(std::size_t index) const { return m_outputs[index]->info(); }
    const std::shared_ptr<LogChannelInfo>& sourceInfoAt(std::size_t index) const { return m_sources[index]->info(); }

    std::uint16_t equipmentKind() const noexcept { return m_equipmentKind; }
    std::uint32_t runTimeMs() const noexcept { return m_runTimeMs; }
    void setRunTimeMs(std::uint32_t ms) noexcept { m_runTimeMs = ms; }
    std::int64_t runTimeNs() const noexcept { return std::int64_t{m_runTimeMs} * 1000000; }
    bool isEcuLog() const noexcept { return m_isEcuLog; }
    bool isCsvImport() const noexcept { return m_isCsvImport; }
    bool isDisplayLogger() const noexcept { return m_isDisplayLogger; }
    bool hasData() const noexcept { return m_hasData; }
    const kelmcom::EcuIdentity& ecuIdentity() const noexcept { return m_ecuIdentity; }
    const kelm::String& fileNameText() const noexcept { return m_fileNameText; }
    const Clock& timeUnit() const noexcept { return m_timeUnit; }
    const std::vector<LapMarkRecord>& markerRecords() const noexcept { return m_markerRecords; }
    std::uint8_t lapStartBeacon() const noexcept { return m_lapStartBeacon; }
    const kelm::String& errorText() const noexcept { return m_errorText; }
    const std::string& appAccessUuid() const noexcept { return m_appAccessUuid; }
    bool storedAsType21() const noexcept { return m_storedAsType21; }
    const kelm::String& path() const noexcept { return m_path; }
    OB5_Item sessionItem() const noexcept { return m_sessionItem; }
    Obsidia5::LegacySession* session() const noexcept { return m_session.get(); }
    OB5_Session sessionHandle() const noexcept { return m_session ? m_session->handle() : nullptr; }
    const SetupAclModel* accessModel() const noexcept { return m_access ? m_access->model() : nullptr; }
    CanTxSet& canTx() noexcept { return m_canTx; }
    const std::shared_ptr<kelm::units::UnitsModel>& unitSystem() const noexcept { return m_unitSystem; }
    void setUnitSystem(std::shared_ptr<kelm::units::UnitsModel> units) { m_unitSystem = std::move(units); }

    // --- Logger configuration ---
    const StfLoggerConfig& loggerConfig() const noexcept { return m_loggerConfig; }
    // Replaces the record and refreshes the masks of trigger sets 1 and 2.
    void setLoggerConfig(const StfLoggerConfig& config);
    // Stores the record on the session item (the logger configuration step of a save).
    void writeLoggerConfig();

    // --- Notes ---
    const kelm::String& notesText() const noexcept { return m_notesText; }
    void setNotesText(const kelm::String& text) { m_notesText = text; }
    NotesDocument& notes() noexcept { return *m_notes; }
    const NotesDocument& notes() const noexcept { return *m_notes; }
    void notesDocumentText(kelm::String& out) const { m_notes->toXml(out); }
    // Keeps the current document unless the text parses and holds "notes/main".
    void setNotesDocumentText(const kelm::String& text);
    void setLoggerVersion(const kelm::String& text) { m_notes->setLoggerVersion(text); }
    void setLoggerSerial(const kelm::String& text) { m_notes->setLoggerSerial(text); }
    // The notes step of every save: build, the summary, the modified date now, and the two
    // TID_NOTES items written (or their values deleted when empty).
    void writeNotes();

    bool isStreamed() const;
    OB5_Stream createStream() const;
    void destroyStream(OB5_Stream stream) const;

    // --- Writing ---
    // The whole model into its items: run time, clock, sensors, sources with their rate
    // records, outputs, maths channels, CAN transmit set, logger configuration, notes. Objects
    // without an item are skipped. Throws for a rate that cannot be stored.
    void writeModel();
    // The session to a file with the save options; false when the engine fails.
    bool saveSession(const kelm::String& path);
    // The same into memory (the whole store, as a file would hold it).
    bool saveSessionToMemory(std::vector<std::uint8_t>& bytes);
    // ensureSessionItem, writeModel, saveSession.
    bool saveToPath(const kelm::String& path);
    // The session's current item becomes the first root child of the equipment kind; false
    // (current item the root) without one.
    bool seekSessionItem();
    void addOutput(std::shared_ptr<LogChannelInfo> info);
    void addSource(std::shared_ptr<LogChannelInfo> info);
    // The sensor's item type comes from its scaling flags.
    void addSensor(kelm::RCPtr<LogSensorInfo> sensor);
    void removeOutput(const std::shared_ptr<LogChannelInfo>& info);
    // Also deletes the source's sample data.
    void removeSource(const std::shared_ptr<LogChannelInfo>& info);
    void removeMathChannel(const std::shared_ptr<LogChannelInfo>& info);
    // Throws kelm::narrow_cast_error for a marker time whose milliseconds do not fit 32 bits.
    static void fillMarkerRecord(const LogDataMarker& marker, LapMarkRecord& record);
    // Into the session's current item, which the record bookmarks when it has no item yet.
    void writeMarkerRecord(LapMarkRecord& record);
    // Removes the run time and every sample-data item.
    void stripData();
    // Values and children of from into to; sample data (TID_DATA under a session item) is
    // copied without values, other data with its bytes.
    static void copyTree(OB5_Item from, OB5_Item to);
    // ECU calibrations are not read yet, so there is never one to export.
    bool exportCalibration(const kelm::String& path, std::uint32_t options) const;

    // --- The file's life ---
    // Metadata only: the notes written and the session saved to path; the file's path stays.
    bool save(const kelm::String& path, kelm::String* error = nullptr);
    // The whole model saved to path, which the file then adopts.
    bool saveAs(const kelm::String& path);
    // A trimmed copy written to request.path. keepGoing may be cleared by another thread: the
    // export then stops and answers false without writing the target.
    bool exportCopy(const ExportRequest& request, const ExportProgress& progress,
                    const std::atomic<bool>* keepGoing);
    // The logger setup without samples into target; needs the right "extract_setup".
    bool extractSetup(File& target);
    // The markers into lap-mark items: records matched by GUID, new items for new markers,
    // the items of markers that are gone deleted.
    void writeMarkers(const std::deque<LogDataMarker>& markers, std::uint8_t beacon);
    void addMathsChannel(std::shared_ptr<LogChannelInfo> info);
    // ECU definitions are not available here, so every path fails with its message.
    bool loadCalibration(const kelm::String& arg, kelm::String* error);
    // The session's values into memory and every data block bound to them.
    void moveToMemory();
    std::size_t dataBlockCount() const noexcept { return m_sources.size(); }
    Source& dataBlockAt(std::size_t index) const { return *m_sources[index]; }

private:
    struct SensorEntry
    {
        kelm::RCPtr<LogSensorInfo> sensor;
        std::uint16_t typeId = 0;
        std::int32_t index = -1;
    };

    bool openWith(const kelm::String& path, std::uint32_t flags);
    bool finishOpenStore();
    // The access model over the session; false (and the session dropped) for one that demands
    // a newer reader.
    bool buildAccessModel();
    void writeSources();
    void writeOutputs();
    void writeMathsChannels();
    OB5_Item bookmarked(std::int32_t bookmark) const;
    void trimBlock(Source& source, std::int64_t start, std::int64_t end, std::int64_t duration);
    void resetContent();
    void dropSessionData();
    void readLapMarks();
    void readMathsChannels();
    void readChannels();
    void readSource(OB5_Item item, const Obsidia5::ItemPath& path, std::uint16_t itemType, std::int32_t index,
                    int depth);
    void readSensors();
    void readOutputs();
    void readSensorLink(OB5_Item item, Output& output);
    void convertLegacyMaths(OB5_Item item, Output& output, const kelm::String& function);
    void linkOutputs();
    void readNotes();
    void resolveTimeSource(Source& source, OB5_Item sourceItem);
    Source* sourceByPath(const Obsidia5::ItemPath& path) const;
    void setError(const kelm::String& text);

    std::uint32_t m_runTimeMs = 0;
    std::uint16_t m_equipmentKind = 25;
    bool m_isEcuLog = false;
    bool m_isCsvImport = false;
    bool m_isDisplayLogger = false;
    kelmcom::EcuIdentity m_ecuIdentity;
    kelm::String m_fileNameText;
    Clock m_timeUnit;
    StfLoggerConfig m_loggerConfig;
    std::vector<SourcePtr> m_sources;
    std::vector<TimeSourcePtr> m_timeSources;
    std::vector<SensorEntry> m_sensors;
    std::vector<OutputPtr> m_outputs;
    MathLibrary m_mathsChannels;
    std::vector<LapMarkRecord> m_markerRecords;
    std::uint8_t m_lapStartBeacon = 255;
    kelm::String m_notesText;
    kelm::String m_path;
    kelm::RCPtr<NotesDocument> m_notes;
    kelm::String m_notesXml;
    std::unique_ptr<Obsidia5::LegacySession> m_session;
    OB5_Item m_sessionItem = nullptr;
    kelm::String m_errorText;
    std::string m_appAccessUuid;
    bool m_mathInfoDirty = true;
    CanTxSet m_canTx;
    bool m_storedAsType21 = false;
    // Over m_session: dropped before the session goes.
    std::unique_ptr<SetupAclStore> m_access;
    std::shared_ptr<kelm::units::UnitsModel> m_unitSystem;
    std::shared_ptr<const MathLibrary> m_sharedMathsLibrary;
    kelm::Signal<> m_mathInfoChanged;
    bool m_hasData = false;
    std::shared_ptr<LogChannelInfo> m_beaconChannel;
    kelm::RCPtr<MathInfo> m_cachedMathInfo;
};

} // namespace vlx::stf
