// A data source for tests that answers "nothing" for every operation a concrete source must
// give itself: no samples, no notes, no file to open. Tests override only what they serve.
#pragma once

#include "logdata/vlx_logdatasource.h"

#include <utility>

namespace test {

class QuietLogDataSource : public vlx::LogDataSource
{
public:
    using vlx::LogDataSource::LogDataSource;

    bool isStreamed() const override { return false; }
    void notesText(kelm::String& out) const override { out.clear(); }
    void notesDocumentText(kelm::String& out) const override { out.clear(); }
    void setNotesText(const kelm::String&) override {}
    void setNotesDocumentText(const kelm::String&) override {}
    void setLoggerVersion(const kelm::String&) override {}
    void setLoggerSerial(const kelm::String&) override {}
    bool saveAs(kelm::String*, const kelm::String&) override { return false; }
    void addMathsChannel(std::shared_ptr<vlx::LogChannelInfo>) override {}
    std::int64_t readSamples(std::uint32_t, vlx::SampleBlock& block, std::int64_t& nextIndex) override
    {
        nextIndex = block.startIndex;
        return 0;
    }
    bool sampleIndexAt(std::uint32_t, std::int64_t, std::int64_t&) override { return false; }
    void sampleTimeAt(std::int64_t& time, std::uint32_t, std::int64_t) override { time = 0; }
    bool channelTimeWindow(const vlx::LogChannel&, std::int64_t&, std::int64_t&) override { return false; }
    void channelSpan(std::int64_t& time, const vlx::LogChannel&) override { time = 0; }
    bool extractSetup(vlx::stf::File&) override { return false; }
    kelm::String fileExtension() const override { return {}; }
    void getInfo(vlx::LogDataSourceInfo&, std::uint32_t) const override {}
    std::shared_ptr<vlx::LogChannelInfo> channelInfo(std::uint32_t) const override { return nullptr; }
    std::shared_ptr<vlx::LogChannelInfo> mathsChannelInfo(std::uint32_t) const override { return nullptr; }

protected:
    bool open(const kelm::String&, kelm::String*, vlx::ChannelsStateImpl&) override { return false; }
    void close() override {}
};

// A source that lives in a test's scope instead of behind a strong pointer. It counts itself
// once, as a real source's owner holds it, so channels can hold it for a call (they reach no
// source whose count is 0) and letting those holds go never ends it.
template <class Source>
class ScopedSource : public Source
{
public:
    template <class... Args>
    explicit ScopedSource(Args&&... args) : Source(std::forward<Args>(args)...)
    {
        this->addRef();
    }
};

} // namespace test
