// The data source of an STF file: every operation handed to the file under the source's
// lock, the file's lap marks imported as markers, a pool of read streams shared by the
// channel readers, and sample blocks copied into memory under one budget for the process.
#pragma once

#include "logdata/vlx_logdatasource.h"
#include "logfiles/vlx_stffile.h"
#include "logfiles/vlx_stfreader.h"

#include "base/kelm_exception.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace vlx {

class LogDataSourceStf : public LogDataSource
{
public:
    // The budget of sample bytes all STF sources of the process keep in memory.
    static constexpr std::uint64_t DefaultMemoryBudget = 0x10000000;

    explicit LogDataSourceStf(LogDataSourceHost* host = nullptr);
    ~LogDataSourceStf() override;

    bool isStreamed() const override;
    void notesText(kelm::String& out) const override;
    void notesDocumentText(kelm::String& out) const override;
    void setNotesText(const kelm::String& text) override;
    void setNotesDocumentText(const kelm::String& text) override;
    void setLoggerVersion(const kelm::String& value) override;
    void setLoggerSerial(const kelm::String& value) override;
    // The markers written back, then the whole file saved to path (the file's own path when
    // empty), which the file adopts. False with "Invalid filename", "'%0' is read only.",
    // "Failed to save '%0'" or an exception's text.
    bool saveAs(kelm::String* error, const kelm::String& path) override;
    void addMathsChannel(std::shared_ptr<LogChannelInfo> info) override;

    std::int64_t readSamples(std::uint32_t channelIndex, SampleBlock& block, std::int64_t& nextIndex) override;
    // False for a block whose rate gives no interval (a fixed rate of 0 included).
    bool sampleIndexAt(std::uint32_t channelIndex, std::int64_t time, std::int64_t& sampleIndex) override;
    void sampleTimeAt(std::int64_t& time, std::uint32_t channelIndex, std::int64_t sampleIndex) override;
    bool channelTimeWindow(const LogChannel&, std::int64_t&, std::int64_t&) override { return false; }
    void channelSpan(std::int64_t& time, const LogChannel& channel) override;

    bool extractSetup(stf::File& target) override;
    // Logger setups do not exist yet, so no equipment kind has one: throws kelm::Exception
    // "Could not create new setup of type %0" with the file's equipment code.
    [[noreturn]] void createLoggerSetup();
    bool exportRange(const stf::ExportRequest& request, const stf::ExportProgress& progress,
                     const std::atomic<bool>* keepGoing);
    kelm::String fileExtension() const override;

    bool isEcuLog() const override;
    bool isEcuData() const override { return isEcuLog(); }
    bool loadCalibration(const kelm::String& path, kelm::String* error) override;
    bool save(const kelm::String& path, kelm::String* error) override;
    kelmcom::EcuIdentity ecuIdentity() const override;
    SetupAclInterface* aclInterface() override { return &m_file; }

    void getInfo(LogDataSourceInfo& info, std::uint32_t mask) const override;
    std::shared_ptr<LogChannelInfo> channelInfo(std::uint32_t index) const override;
    std::shared_ptr<LogChannelInfo> mathsChannelInfo(std::uint32_t index) const override;
    // Copies blocks read through the engine into memory while the process-wide budget allows;
    // false frees every copy.
    void setDataInMemory(bool active) override;
    // Off: the pooled streams go and the file's values move into memory.
    void setStreaming(bool on) override;
    void setLapStartBeacon(std::uint8_t beacon);

    // The process-wide budget and what is held against it; tests lower the budget.
    static void setMemoryBudget(std::uint64_t bytes);
    static std::uint64_t memoryInUse();

    // For tests and benchmarks, and for the loader, which reads it while no one else does.
    stf::File& file() noexcept { return m_file; }
    const stf::File& file() const noexcept { return m_file; }
    const StfReaderPool& readerPool() const noexcept { return m_pool; }
    std::size_t channelSlotCount() const noexcept { return m_channelSlots.size(); }

protected:
    bool open(const kelm::String& path, kelm::String* error, ChannelsStateImpl& state) override;
    void close() override;
    void notesDates(kelm::DateTime& logged, kelm::DateTime& created) const override;

private:
    struct MemoryCopy
    {
        stf::SourcePtr source;
        std::unique_ptr<std::uint8_t[]> bytes;
        std::uint64_t size = 0;
    };

    void importMarkers();
    void freeMemoryCopies();

    stf::File m_file;
    std::vector<void*> m_channelSlots;
    StfReaderPool m_pool;
    std::atomic<bool> m_streamsAllowed{true};
    std::vector<MemoryCopy> m_memoryCopies;
};

// The wall-clock stamp of a stored lap mark: the Julian day of its date when the date holds
// (two-digit years below 80 in 2000 on, 80 to 99 in the 1900s), else day 0, and the time of
// day in nanoseconds.
std::pair<std::int64_t, std::int64_t> lapMarkStamp(const stf::LapMarkRecord& record);

} // namespace vlx
