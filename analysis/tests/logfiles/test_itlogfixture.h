// ITLog files made by hand from the byte layout, in a scratch folder the fixture removes, and
// sources opened on them that the fixture closes.
#pragma once

#include "logfiles/vlx_logdatasourceitlog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace itlogtest {

// One record's cells, as the numbers they stand for (floats as their bits).
using Record = std::vector<std::uint32_t>;

// The bits are copied with memcpy because reading a float through an integer pointer is undefined
// behaviour. 1.0f gives 0x3F800000.
inline std::uint32_t bitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// What bytesOf() turns into a file. The text count, the text lengths and the trailer length are
// taken from the vectors, so only the contents are set here. A text or trailer has to stay within
// 255 bytes, since its length is written as one byte.
struct Layout
{
    bool bigEndian = false;
    std::uint32_t version = 516;
    std::uint16_t headerWord = 0x1234;
    std::vector<std::string> texts;
    std::vector<std::uint8_t> trailer;
    // Nothing ties the cells of a record to the number of texts: whoever fills the layout gives
    // each record one cell per channel.
    std::vector<Record> records;
    // Bytes after the records (a part record).
    std::size_t extraBytes = 0;
};

// Appends the low size bytes of value in the chosen byte order; higher bytes are dropped. 0x1234
// with size 2 becomes 34 12, or 12 34 when big is set.
inline void put(std::vector<std::uint8_t>& out, std::uint64_t value, int size, bool big)
{
    for (int i = 0; i < size; ++i) {
        const int shift = big ? 8 * (size - 1 - i) : 8 * i;
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The order of the steps is the file layout: magic, version, text count, header word, texts,
// trailer, records, extra bytes. With no texts, trailer or records that makes 4 + 4 + 2 + 2 + 1 =
// 13 bytes.
inline std::vector<std::uint8_t> bytesOf(const Layout& layout)
{
    std::vector<std::uint8_t> out;
    // Both spellings are already in file order, so the magic does not go through put(). The copy
    // of four characters leaves out the terminating zero.
    const char* magic = layout.bigEndian ? "EL-L" : "L-LE";
    out.insert(out.end(), magic, magic + 4);
    put(out, layout.version, 4, layout.bigEndian);
    put(out, layout.texts.size(), 2, layout.bigEndian);
    put(out, layout.headerWord, 2, layout.bigEndian);
    for (const std::string& text : layout.texts) {
        out.push_back(static_cast<std::uint8_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
    // The length byte is written for an empty trailer too, as 0, so the records start right after
    // it.
    out.push_back(static_cast<std::uint8_t>(layout.trailer.size()));
    out.insert(out.end(), layout.trailer.begin(), layout.trailer.end());
    for (const Record& record : layout.records)
        for (const std::uint32_t cell : record)
            put(out, cell, 4, layout.bigEndian);
    out.insert(out.end(), layout.extraBytes, 0xAB);
    return out;
}

// Channels TimeLow, TimeHigh and the named float channels; record r at raw time start + r ×
// step (in 100 ns) with values value(r, k).
template <class Value>
Layout timedLayout(std::uint64_t records, std::vector<std::string> channels, Value value,
                   std::uint64_t start = 0x1'0000'0000ull - 3, std::uint64_t step = 1)
{
    Layout layout;
    // The two time cells come first, so the named channel k is file channel k + 2.
    layout.texts = {"TimeLow [100ns]", "TimeHigh [100ns]"};
    layout.texts.insert(layout.texts.end(), channels.begin(), channels.end());
    layout.records.reserve(records);
    for (std::uint64_t r = 0; r < records; ++r) {
        const std::uint64_t raw = start + r * step;
        // With the default start and step, records 0 to 2 have low cells 0xFFFFFFFD to 0xFFFFFFFF
        // and high cell 0; record 3 has low 0 and high 1. A reader that ignores the high cell
        // would see time jump back there.
        Record record{static_cast<std::uint32_t>(raw), static_cast<std::uint32_t>(raw >> 32)};
        for (std::size_t k = 0; k < channels.size(); ++k)
            record.push_back(bitsOf(value(r, k)));
        layout.records.push_back(std::move(record));
    }
    return layout;
}

// write() puts a layout or plain bytes into the test's folder, open() places a source on the file,
// and samples() reads one of its channels back.
class ITLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite, test name and process id together keep tests that run at the same time in
        // separate processes out of each other's folders.
        m_folder = std::filesystem::temp_directory_path() /
                   ("itlog-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                    std::to_string(::getpid()));
        // A run that ended before TearDown may have left a folder of this name, as process ids
        // come round again.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        // Closed by hand and before the folder goes: a test may still hold its own pointer, so
        // dropping the list alone need not end a source.
        for (auto& source : m_sources)
            source->closeFile();
        m_sources.clear();
        std::filesystem::remove_all(m_folder);
    }

    std::filesystem::path pathOf(const std::string& name) const { return m_folder / name; }
    static kelm::String text(const std::filesystem::path& path) { return kelm::String::fromUtf8(path.string()); }

    std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const auto path = pathOf(name);
        // Truncating lets a test write the same name again in a loop. The stream is flushed and
        // closed on return, so the caller finds the whole file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::filesystem::path write(const std::string& name, const Layout& layout) { return write(name, bytesOf(layout)); }

    static std::vector<std::uint8_t> read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A source opened on the file; the open's error text in error. Closed by the fixture.
    kelm::RCPtr<vlx::LogDataSourceITLog> open(const std::filesystem::path& path, kelm::String* error = nullptr)
    {
        auto source = kelm::makeRC<vlx::LogDataSourceITLog>();
        kelm::String message;
        const bool opened = source->openFile(text(path), &message);
        if (error)
            *error = message;
        // Only sources that opened are kept for TearDown; after a failed open the caller gets a
        // null pointer and the message.
        if (opened)
            m_sources.push_back(source);
        return opened ? source : kelm::RCPtr<vlx::LogDataSourceITLog>();
    }

    // Until the limits workers the open started have read every channel (at most 20 s).
    static void waitForLimits(const vlx::LogDataSourceITLog& source)
    {
        // Running out of rounds is not reported; the caller simply goes on.
        for (int i = 0; i < 2000 && source.hasChannelsWithoutLimits(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // The open's error text; empty when it opened.
    kelm::String openError(const std::filesystem::path& path)
    {
        kelm::String error;
        // The returned pointer is dropped, but a source that did open stays open in m_sources
        // until TearDown.
        open(path, &error);
        return error;
    }

    // Samples of a file channel from first on.
    static std::vector<vlx::Sample> samples(vlx::LogDataSourceITLog& source, std::uint32_t channel,
                                            std::int64_t first, std::size_t count, std::int64_t* next = nullptr,
                                            std::vector<std::int64_t>* times = nullptr)
    {
        vlx::SampleBlock block;
        block.startIndex = first;
        block.elementCount = count;
        // The block offers count places up front and is cut to the delivered number after the
        // read, so the size of the result tells how many samples came.
        block.values.resize(count);
        if (times)
            block.times.assign(count, -1);
        // A start value that is no valid index, so a next index the read left unset shows up in
        // the test.
        std::int64_t nextIndex = -7;
        const std::int64_t delivered = source.readSamples(channel, block, nextIndex);
        block.values.resize(static_cast<std::size_t>(delivered));
        if (next)
            *next = nextIndex;
        if (times) {
            block.times.resize(static_cast<std::size_t>(delivered));
            *times = block.times;
        }
        return block.values;
    }

    std::filesystem::path m_folder;
    std::vector<kelm::RCPtr<vlx::LogDataSourceITLog>> m_sources;
};

} // namespace itlogtest
