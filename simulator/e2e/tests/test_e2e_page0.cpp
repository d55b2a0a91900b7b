// A setup designed in code, exported to the display's binary and run through the host program
// with the real plug-in, as the designer uploads it.
#include "e2e_designer.h"

#include "channels/setup_setupchannel.h"
#include "export/setup_exportpipeline.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugehelp.h"
#include "gauges/setup_gaugemodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screenpage.h"
#include "sensors/setup_sensorsettingsscaling.h"

#include "storage_ids.h"

#include "model/kelm_commandhistory.h"
#include "system/kelm_process.h"
#include "xml/kelm_helpid.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const HostPath = RIGHOST_PATH;
const char* const PluginPath = VZVE9_PLUGIN_PATH;
const char* const FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The largest FileData block the designer sends.
constexpr std::size_t BlockSize = 32768;

std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The setup binary as FileData blocks for the setup memory; the first carries the file's
// size, little-endian, in bytes 10 to 13 over what the file holds there.
std::vector<Message::FileData> uploadBlocks(const std::vector<std::uint8_t>& binary)
{
    std::vector<Message::FileData> blocks;
    std::size_t at = 0;
    do
    {
        Message::FileData block;
        block.target = 0;
        block.offset = at;
        const std::size_t length = std::min(BlockSize, binary.size() - at);
        block.data.assign(binary.begin() + static_cast<std::ptrdiff_t>(at),
                          binary.begin() + static_cast<std::ptrdiff_t>(at + length));
        blocks.push_back(std::move(block));
        at += length;
    } while (at < binary.size());
    std::vector<std::uint8_t>& first = blocks.front().data;
    if (first.size() >= 14)
    {
        const auto size = static_cast<std::uint32_t>(binary.size());
        for (int i = 0; i < 4; ++i)
            first[10 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    return blocks;
}

class EndToEndPage0 : public testing::Test
{
protected:
    EndToEndPage0() : m_env("XDG_CONFIG_HOME", m_folder.path().string()) {}

    std::string pipeName() const { return "righost-page0-" + std::to_string(::getpid()); }

    // The display-type-15 setup: a maths channel, the embedded font and the gauges of page 0,
    // saved and exported. Returns the binary.
    std::vector<std::uint8_t> designAndExport()
    {
        static const bool helpLoaded = [] {
            kelm::loadHelpTexts(builtInHelpDocument(), kelm::String(L"/nonexistent/help-folder"));
            return true;
        }();
        static_cast<void>(helpLoaded);

        // Declared first: the setup reaches its undo handler while it goes.
        kelm::CommandHistory history;
        std::shared_ptr<SetupModel> setup = newSetupModel(15);
        setup->setUndoHandler(&history);

        kelm::RCPtr<SetupItem> maths = setup->addChannelWithTID(TID_MATHS, L"Sum");
        EXPECT_TRUE(maths);
        if (maths)
        {
            kelm::RCPtr<SetupItem> sensor = sensorItemOf(*maths);
            EXPECT_TRUE(sensor);
            if (sensor)
                EXPECT_TRUE(applyMathScript(*sensor, L"10 + 3 * 2"));
        }
        EXPECT_TRUE(setup->embedFont(kelm::String::fromUtf8(FontPath)));

        {
            kelm::RCPtr<SetupItemImpl> pageItem = setup->page(0);
            EXPECT_TRUE(pageItem);
            if (pageItem)
            {
                ScreenPage page(*setup, pageItem);
                GaugeModel gauges(page);
                page.setGaugeModel(&gauges);
                gauges.reload();
                // Segmented vertical bar, value, text, limiter, warning.
                const struct
                {
                    std::uint16_t code;
                    GaugeRect box;
                } placed[] = {
                    {3, {{20, 40}, {60, 400}}},   {6, {{120, 40}, {240, 60}}},  {7, {{120, 140}, {240, 40}}},
                    {8, {{420, 40}, {340, 40}}},  {12, {{420, 140}, {200, 80}}},
                };
                for (const auto& p : placed)
                    EXPECT_NE(gauges.addGauge(p.code, p.box), nullptr) << "gauge kind " << p.code;
                page.setGaugeModel(nullptr);
            }
        }
        setup->flushNodeEvents();

        const fs::path saved = m_folder.path() / "page0.vzve9.vqt";
        EXPECT_TRUE(setup->saveAs(kelm::String(saved.wstring())));

        Display::ExportSetupParams params;
        params.path = kelm::String(saved.wstring());
        const Display::ExportResult result = Display::exportSetup(params);
        EXPECT_TRUE(result.first.succeeded()) << result.first.text().toUtf8();
        const fs::path binaryPath(result.second.binaryPath.toStdWString());
        std::vector<std::uint8_t> binary = readBytes(binaryPath);
        std::error_code ignored;
        fs::remove(binaryPath, ignored);
        EXPECT_EQ(binary.size(), result.second.binarySize);
        return binary;
    }

    void start()
    {
        const std::vector<kelm::String> argv = {
            kelm::String::fromUtf8(pipeName()), kelm::String::fromUtf8(PluginPath),
            kelm::String::fromUtf8("--fsroot=" + (m_folder.path() / "fs").string())};
        m_process.startAsync(kelm::String::fromUtf8(HostPath), argv);
    }

    kelm::Process m_process;

private:
    testsupport::TempDir m_folder;
    testsupport::ScopedEnv m_env;
};

} // namespace

TEST(EndToEndUpload, BlocksCoverTheBinaryAndOnlyTheFirstCarriesItsSize)
{
    const struct
    {
        std::size_t size;
        std::vector<std::size_t> lengths;
    } cases[] = {
        {32768, {32768}},
        {32769, {32768, 1}},
        {70000, {32768, 32768, 4464}},
        {0, {0}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::uint8_t> binary(c.size);
        for (std::size_t i = 0; i < binary.size(); ++i)
            binary[i] = static_cast<std::uint8_t>(i * 7 + 1);
        const std::vector<Message::FileData> blocks = uploadBlocks(binary);
        ASSERT_EQ(blocks.size(), c.lengths.size()) << c.size;
        std::uint64_t offset = 0;
        for (std::size_t b = 0; b < blocks.size(); ++b)
        {
            EXPECT_EQ(blocks[b].target, 0) << c.size;
            EXPECT_EQ(blocks[b].offset, offset) << c.size;
            ASSERT_EQ(blocks[b].data.size(), c.lengths[b]) << c.size;
            for (std::size_t i = 0; i < blocks[b].data.size(); ++i)
            {
                const std::size_t at = offset + i;
                if (at >= 10 && at < 14)
                    EXPECT_EQ(blocks[b].data[i], static_cast<std::uint8_t>(c.size >> (8 * (at - 10)))) << c.size;
                else
                    EXPECT_EQ(blocks[b].data[i], binary[at]) << c.size << " at " << at;
            }
            offset += blocks[b].data.size();
        }
    }
}

TEST_F(EndToEndPage0, TheDesignedSetupExportsUploadsAndRunsUntilStop)
{
    const std::vector<std::uint8_t> binary = designAndExport();
    ASSERT_FALSE(testing::Test::HasFailure());
    ASSERT_GE(binary.size(), 14u);

    e2e::Designer designer(pipeName());
    start();
    ASSERT_TRUE(designer.waitFor([](const auto& messages) { return messages.size() >= 2; }));
    for (const Message::FileData& block : uploadBlocks(binary))
        designer.send([block](HostIO<PipeServer>& link) { link.sendFileData(block); });
    designer.send([](HostIO<PipeServer>& link) { link.sendBackgroundColour(0); });
    designer.send([](HostIO<PipeServer>& link) { link.sendStart(); });
    // The run outlives its first timer events with the uploaded setup, then stops cleanly.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    designer.send([](HostIO<PipeServer>& link) { link.sendStop(); });
    m_process.waitForEnd();
    EXPECT_EQ(m_process.exitCode(), 0u);
}
