// ITLog files are outside bytes: any logger or user writes them. The input is put in place as
// a file and opened as a data source; a file that opens has every channel read whole and
// searched by time, never outside the file. Oracle: an export of every channel over the
// whole range reopens with the same names, units and samples.
#include "fuzz_scratch.h"
#include "fuzz_support.h"

#include "logfiles/vlx_logdatasourceitlog.h"

#include "base/kelm_exception.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path& folder()
{
    return fuzz::scratchFolder("fuzz-itlog");
}

kelm::String pathText(const fs::path& path)
{
    return kelm::String::fromUtf8(path.string());
}

std::vector<vlx::Sample> allSamples(vlx::LogDataSourceITLog& source, std::uint32_t channel, std::int64_t count,
                                    std::vector<std::int64_t>& times)
{
    vlx::SampleBlock block;
    block.startIndex = 0;
    block.elementCount = static_cast<std::uint64_t>(count) + 3;
    block.values.resize(block.elementCount);
    block.times.assign(block.elementCount, 0);
    std::int64_t next = -1;
    const std::int64_t delivered = source.readSamples(channel, block, next);
    FUZZ_CHECK(delivered == count, "a read delivered " + std::to_string(delivered) + " of " + std::to_string(count));
    FUZZ_CHECK(next == count, "the next index after a whole read is not the count");
    block.values.resize(static_cast<std::size_t>(delivered));
    times.assign(block.times.begin(), block.times.begin() + delivered);
    return block.values;
}

struct Opened
{
    explicit Opened(const fs::path& path) : source(kelm::makeRC<vlx::LogDataSourceITLog>())
    {
        opened = source->openFile(pathText(path), &error);
        // Active, as a shown log is: the limits workers read every channel (the internal time
        // channels over the whole claimed length) while the harness reads the file too.
        if (opened) {
            source->setSuspended(false);
            source->updateActive();
        }
    }
    ~Opened() { source->closeFile(); }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    kelm::RCPtr<vlx::LogDataSourceITLog> source;
    kelm::String error;
    bool opened = false;
};

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    auto put = [](Bytes& out, std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    Bytes little = bytesOf("L-LE");
    put(little, 516, 4);
    put(little, 3, 2);
    put(little, 0, 2);
    for (const std::string text : {"TimeLow [ns]", "TimeHigh [ns]", "Speed [km/h]"}) {
        little.push_back(static_cast<std::uint8_t>(text.size()));
        little.insert(little.end(), text.begin(), text.end());
    }
    little.push_back(1);
    little.push_back(0x55);
    for (std::uint32_t r = 0; r < 6; ++r) {
        put(little, 0xFFFFFFFC + r, 4);
        put(little, r < 4 ? 0 : 1, 4);
        put(little, 0x41200000 + r, 4);
    }
    Bytes big = little;
    std::copy_n("EL-L", 4, big.begin());
    return {little, big, bytesOf("L-LE"), bytesOf("EL-L\x00\x00\x02\x04\x00\x00\x00\x00\x00")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Limits workers of an earlier source may still read its files: every run writes new
    // ones and only unlinks the old, which leaves their mappings whole.
    static std::uint64_t run = 0;
    ++run;
    std::error_code ignored;
    fs::remove(folder() / ("input-" + std::to_string(run - 1) + ".itlog"), ignored);
    fs::remove(folder() / ("export-" + std::to_string(run - 1) + ".itlog"), ignored);
    const fs::path input = folder() / ("input-" + std::to_string(run) + ".itlog");
    const fs::path output = folder() / ("export-" + std::to_string(run) + ".itlog");
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Opened source(input);
    if (!source.opened)
        return 0;
    vlx::LogDataSourceITLog& log = *source.source;
    const auto& file = log.file();
    const auto count = static_cast<std::int64_t>(file.recordCount());
    FUZZ_CHECK(count > 0, "an open file without records");
    FUZZ_CHECK(file.dataOffset() + count * file.recordSize() <= static_cast<std::int64_t>(size), "records past the end");

    const auto channels = static_cast<std::uint32_t>(file.channelInfos().size());
    std::vector<std::vector<vlx::Sample>> values;
    std::vector<std::int64_t> times;
    for (std::uint32_t c = 0; c < channels; ++c)
        values.push_back(allSamples(log, c, count, times));
    // Every record time is found again, and the search answers a record or the end.
    for (std::int64_t r = 0; r < count && r < 64; ++r) {
        std::int64_t index = -1;
        FUZZ_CHECK(log.sampleIndexAt(0, times[static_cast<std::size_t>(r)], index), "a time search failed");
        FUZZ_CHECK(index >= 0 && index <= count, "a time search left the records");
        std::int64_t time = 0;
        log.sampleTimeAt(time, 0, r);
        FUZZ_CHECK(time == times[static_cast<std::size_t>(r)], "a record's time differs between reads");
    }

    // The export's order: every channel by its name (a repeated name names its last channel)
    // behind the time channels it leaves out.
    vlx::ITLogExportRequest request;
    for (const auto& info : file.channelInfos())
        request.channelNames.push_back(info->name);
    request.start = std::numeric_limits<std::int64_t>::min();
    request.end = std::numeric_limits<std::int64_t>::max();
    request.outputPath = pathText(output);
    std::vector<std::uint32_t> listed;
    for (const auto& name : request.channelNames) {
        std::uint32_t last = 0;
        for (std::uint32_t c = 0; c < channels; ++c)
            if (file.channelInfos()[c]->name == name)
                last = c;
        listed.push_back(last);
    }
    for (const std::uint32_t timeIndex : {file.header().timeHighIndex, file.header().timeLowIndex})
        if (std::find(listed.begin(), listed.end(), timeIndex) == listed.end())
            listed.insert(listed.begin(), timeIndex);
    if (listed.size() > 0xFFFF)
        return 0;
    const std::atomic<bool> keepGoing{true};
    FUZZ_CHECK(log.exportRange(request, nullptr, nullptr, keepGoing), "a whole export failed");

    Opened copy(output);
    FUZZ_CHECK(copy.opened, "the export does not open: " + copy.error.toUtf8());
    const auto& exported = copy.source->file();
    FUZZ_CHECK(exported.recordCount() == file.recordCount(), "the export lost records");
    FUZZ_CHECK(exported.channelInfos().size() == listed.size(), "the export has other channels");
    for (std::size_t j = 0; j < listed.size(); ++j) {
        const auto& was = *file.channelInfos()[listed[j]];
        const auto& now = *exported.channelInfos()[j];
        FUZZ_CHECK(was.name == now.name && was.units == now.units, "a channel's name or units changed");
        std::vector<std::int64_t> ignored;
        const auto again = allSamples(*copy.source, static_cast<std::uint32_t>(j), count, ignored);
        const auto& before = values[listed[j]];
        FUZZ_CHECK(again.size() == before.size(), "sample counts differ");
        for (std::size_t i = 0; i < again.size(); ++i)
            FUZZ_CHECK(again[i] == before[i],
                       "sample " + std::to_string(i) + " of channel " + std::to_string(j) + " changed");
    }
    return 0;
}
