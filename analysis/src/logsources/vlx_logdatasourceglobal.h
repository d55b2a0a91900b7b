// The global maths layer: a data source without a file. It carries the three internal
// channels and the maths channels that combine the open logs through the layer scope, which
// the maths sets build on it.
#pragma once

#include "logdata/vlx_logdatasource.h"

namespace vlx {

class LogDataSourceGlobal : public LogDataSource
{
public:
    // The source counts as the global layer from the start.
    explicit LogDataSourceGlobal(LogDataSourceHost* host = nullptr);

    bool isStreamed() const override { return false; }
    void notesText(kelm::String& out) const override { out.clear(); }
    void notesDocumentText(kelm::String& out) const override { out.clear(); }
    void setNotesText(const kelm::String&) override {}
    void setNotesDocumentText(const kelm::String&) override {}
    void setLoggerVersion(const kelm::String&) override {}
    void setLoggerSerial(const kelm::String&) override {}
    // Never saves: false with "Cannot save global maths data source".
    bool saveAs(kelm::String* error, const kelm::String& path) override;
    void addMathsChannel(std::shared_ptr<LogChannelInfo>) override {}

    // No file channels: nothing to read.
    std::int64_t readSamples(std::uint32_t channelIndex, SampleBlock& block, std::int64_t& nextIndex) override;
    bool sampleIndexAt(std::uint32_t channelIndex, std::int64_t time, std::int64_t& sampleIndex) override;
    void sampleTimeAt(std::int64_t& time, std::uint32_t, std::int64_t) override { time = 0; }
    bool channelTimeWindow(const LogChannel&, std::int64_t&, std::int64_t&) override { return false; }
    void channelSpan(std::int64_t& time, const LogChannel&) override { time = 0; }

    bool extractSetup(stf::File&) override { return false; }
    kelm::String fileExtension() const override { return {}; }

    // Every part filled: no channels, no stored maths, a length of 0. The caller's valid
    // byte and beacon stay as preset.
    void getInfo(LogDataSourceInfo& info, std::uint32_t mask) const override;
    std::shared_ptr<LogChannelInfo> channelInfo(std::uint32_t) const override { return nullptr; }
    std::shared_ptr<LogChannelInfo> mathsChannelInfo(std::uint32_t) const override { return nullptr; }
    void setDataInMemory(bool) override {}

protected:
    // No markers, the internal channels, the index and the lap table; always true.
    bool open(const kelm::String& path, kelm::String* error, ChannelsStateImpl& state) override;
    void close() override {}
};

} // namespace vlx
