// The data source of an ITLog file: its channels' samples read through a pool of mapped views,
// one per reading thread, and subsets exported to new ITLog files. ITLog files are only read:
// no saving, no setups, no notes.
#pragma once

#include "logdata/vlx_logdatasource.h"
#include "logfiles/vlx_itlogfile.h"

#include "core/kelm_criticalsection.h"

#include <atomic>
#include <memory>
#include <vector>

namespace vlx {

class LogDataSourceITLog : public LogDataSource
{
public:
    // Closed, with one free view.
    explicit LogDataSourceITLog(LogDataSourceHost* host = nullptr);
    ~LogDataSourceITLog() override;

    bool isStreamed() const override { return true; }
    void notesText(kelm::String& out) const override { out.clear(); }
    void notesDocumentText(kelm::String& out) const override { out.clear(); }
    void setNotesText(const kelm::String&) override {}
    void setNotesDocumentText(const kelm::String&) override {}
    void setLoggerVersion(const kelm::String&) override {}
    void setLoggerSerial(const kelm::String&) override {}
    // Never saves: false with "Cannot save ITLog files.".
    bool saveAs(kelm::String* error, const kelm::String& path) override;
    void addMathsChannel(std::shared_ptr<LogChannelInfo>) override {}

    // Cell channelIndex of the records from the block's start index; times when the block asks
    // for them. Time channels give unsigned integers, the others 32-bit floats as 64-bit reals.
    std::int64_t readSamples(std::uint32_t channelIndex, SampleBlock& block, std::int64_t& nextIndex) override;
    bool sampleIndexAt(std::uint32_t channelIndex, std::int64_t time, std::int64_t& sampleIndex) override;
    void sampleTimeAt(std::int64_t& time, std::uint32_t channelIndex, std::int64_t sampleIndex) override;
    bool channelTimeWindow(const LogChannel&, std::int64_t&, std::int64_t&) override { return false; }
    void channelSpan(std::int64_t& time, const LogChannel& channel) override;

    bool extractSetup(stf::File&) override { return false; }
    // Throws kelm::Exception "Not supported for this log file type.".
    [[noreturn]] void createLoggerSetup();
    // Under the exclusive lock for the whole export, so no samples are read meanwhile.
    bool exportRange(const ITLogExportRequest& request, ITLogProgress progress, void* userData,
                     const std::atomic<bool>& keepGoing);
    // The open file's extension with its dot, as the path writes it; ".itlog" without a path.
    kelm::String fileExtension() const override;

    void getInfo(LogDataSourceInfo& info, std::uint32_t mask) const override;
    std::shared_ptr<LogChannelInfo> channelInfo(std::uint32_t index) const override;
    std::shared_ptr<LogChannelInfo> mathsChannelInfo(std::uint32_t) const override { return nullptr; }

    // For tests and benchmarks: the file object and the views the pool holds.
    const ITLogFile& file() const noexcept { return m_file; }
    std::size_t freeViewCount() const;

protected:
    bool open(const kelm::String& path, kelm::String* error, ChannelsStateImpl& state) override;
    void close() override;

private:
    class ViewLease;

    std::unique_ptr<MappedLogView> takeView();
    void returnView(std::unique_ptr<MappedLogView> view);
    void destroyViews();

    ITLogFile m_file;
    mutable kelm::CriticalSection m_poolLock;
    std::vector<std::unique_ptr<MappedLogView>> m_freeViews;
    std::vector<const MappedLogView*> m_viewsInUse;
};

} // namespace vlx
