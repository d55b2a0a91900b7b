// A setup designed in code, exported to the display's binary and run through the host program
// with the real plug-in, as the designer uploads it.
#include "e2e_designer.h"
#include "e2e_frame.h"

#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "export/setup_exportpipeline.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugebarbase.h"
#include "gauges/setup_gaugehelp.h"
#include "gauges/setup_gaugelimiter.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugetext.h"
#include "gauges/setup_gaugevalue.h"
#include "gauges/setup_gaugewarning.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screenpage.h"
#include "sensors/setup_canaccessors.h"
#include "sensors/setup_sensorkinds.h"
#include "sensors/setup_sensorproperties.h"
#include "sensors/setup_sensorsettingsscaling.h"

#include "storage_ids.h"

#include "maths/language/vlx_displaybuilder.h"
#include "simlink_framememory.h"

#include "data/kelm_gaugefont.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"
#include "system/kelm_process.h"
#include "xml/kelm_archivexmldoc.h"
#include "xml/kelm_helpid.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <map>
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

constexpr std::uint32_t CanA = 0x123;
constexpr std::uint32_t CanB = 0x12345678 | CanIdentifier::ExtendedMark;
constexpr std::uint32_t CanSum = 0x456;
// The transmit rate code of 100 ms.
constexpr int Every100Ms = 6;
constexpr std::uint8_t UnsignedSignal = 1;

constexpr std::uint16_t SegmentedBarKind = 3;
constexpr std::uint16_t ValueKind = 6;
constexpr std::uint16_t TextKind = 7;
constexpr std::uint16_t LimiterKind = 8;
constexpr std::uint16_t WarningKind = 12;
const GaugeColour Lit{0x20, 0xE0, 0x40, 0xFF};
const GaugeColour Unlit{0x40, 0x40, 0x40, 0xFF};
const GaugeColour Warning{0xF0, 0x30, 0x30, 0xFF};
// Where the text-drawing gauges are asked for; the designer lays them out round their text.
const GaugeRect ValueBox{{120, 40}, {240, 60}};
const GaugeRect TextBox{{120, 140}, {240, 40}};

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
    EndToEndPage0() : m_env("XDG_CONFIG_HOME", m_folder.path().string()), m_factories(setupCompanionFactories())
    {
        // As the designer does at start-up: setups answer their channel look-ups.
        installUnifiedChannelModelCompanion();
    }
    ~EndToEndPage0() override { setupCompanionFactories() = m_factories; }

    std::string pipeName() const { return "righost-page0-" + std::to_string(::getpid()); }

    // The display-type-15 setup: one 500 kbit/s CAN connection with the receive channels A
    // (standard 0x123, byte 0) and B (extended 0x12345678, byte 0), the maths channel
    // "A + B * 2", a transmit channel sending it as 0x456 every 100 ms, the embedded font and
    // the five gauges of page 0, saved and exported. Returns the binary.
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

        const kelm::RCPtr<SetupItemImpl> setupItem = setup->setupItem();
        EXPECT_TRUE(setupItem);
        if (!setupItem)
            return {};
        EXPECT_GE(setupItem->childCount(TID_CONNECTION), 1);
        if (setupItem->childCount(TID_CONNECTION) >= 1)
        {
            EXPECT_TRUE(CanPortSettings(setupItem->childAt(TID_CONNECTION, 0)).setBitRateText(L"500k"));
        }

        const kelm::RCPtr<SetupItem> a = receiveChannel(*setup, L"A", CanA);
        const kelm::RCPtr<SetupItem> b = receiveChannel(*setup, L"B", CanB);
        const kelm::RCPtr<SetupItem> sum = mathsChannel(*setup, L"Sum", L"'A' + 'B' * 2", {a, b});
        const kelm::RCPtr<SetupItem> transmit = transmitChannel(*setup, L"Tx");
        setup->flushNodeEvents();
        const kelm::RCPtr<SetupItem> fontDefinition = setup->embedFont(kelm::String::fromUtf8(FontPath));
        EXPECT_TRUE(fontDefinition);
        if (!fontDefinition)
            return {};
        // The embedded face, drawn anti-aliased.
        kelm::GaugeFont font(fontDefinition->getString(VID_FONT), 24);
        font.embedded = true;
        font.antiAliasing = kelm::GaugeFont::AntiAliasingOn;
        EXPECT_EQ(font.name.toUtf8().rfind("DejaVuSans", 0), 0u) << font.name.toUtf8();

        {
            kelm::RCPtr<SetupItemImpl> pageItem = setup->page(0);
            EXPECT_TRUE(pageItem);
            if (pageItem)
            {
                ScreenPage page(*setup, pageItem);
                GaugeModel gauges(page);
                page.setGaugeModel(&gauges);
                gauges.reload();
                const struct
                {
                    std::uint16_t code;
                    GaugeRect box;
                    const kelm::RCPtr<SetupItem>* input;
                } placed[] = {
                    {SegmentedBarKind, {{20, 40}, {60, 400}}, &a},   {ValueKind, ValueBox, &sum},
                    {TextKind, TextBox, nullptr},                   {LimiterKind, {{420, 40}, {340, 40}}, &a},
                    {WarningKind, {{420, 140}, {200, 80}}, &b},
                };
                for (const auto& p : placed)
                {
                    const std::shared_ptr<Gauge> gauge = gauges.addGauge(p.code, p.box);
                    EXPECT_NE(gauge, nullptr) << "gauge kind " << p.code;
                    if (!gauge)
                        continue;
                    if (p.input)
                    {
                        const kelm::GuardedPtr<SetupChannel> input = setup->channelOf(*p.input);
                        EXPECT_TRUE(input) << "input of gauge kind " << p.code;
                        kelm::SetupUndoScope scope(*setup, kelm::String(L"Set gauge input"));
                        gauge->setInput(kelm::GuardedPtr<Channel>(input));
                    }
                    if (auto* value = dynamic_cast<ValueGauge*>(gauge.get()))
                    {
                        value->setFormatText(L"###.#");
                        value->setFont(font);
                    }
                    // Ranges in which A = 10 lights only part of the bar and of the limiter.
                    if (auto* bar = dynamic_cast<BarBaseGauge*>(gauge.get()))
                    {
                        bar->setSize(p.box.size.width, p.box.size.height);
                        bar->setStartValue(0);
                        bar->setEndValue(20);
                        bar->setBackgroundColour(Unlit);
                        bar->setFillColour(Lit);
                    }
                    if (auto* limiter = dynamic_cast<LimiterGauge*>(gauge.get()))
                    {
                        limiter->setStart(5);
                        limiter->setIncrement(5);
                        limiter->setBackgroundColour(Unlit);
                        limiter->setFillColour(Lit);
                    }
                    if (auto* warning = dynamic_cast<WarningGauge*>(gauge.get()))
                    {
                        warning->setBackgroundColour(Unlit);
                        warning->setFillColour(Warning);
                    }
                    if (auto* text = dynamic_cast<TextGauge*>(gauge.get()))
                    {
                        text->setCaption(L"Sum");
                        text->setFont(font);
                    }
                    if (p.code == ValueKind || p.code == TextKind)
                        m_textBoxes.push_back(gauge->rectangle());
                    m_laidOut[p.code] = gauge->rectangle();
                    if (p.input)
                    {
                        EXPECT_EQ(gauge->item()->getReference(gauge->inputReferenceId()), *p.input)
                            << "gauge kind " << p.code;
                    }
                }
                page.setGaugeModel(nullptr);
            }
        }
        // The transmit channel is no gauge's input: a monitor gauge takes it into the export.
        if (transmit)
            setup->addMonitorChannel(transmit);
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

    // A CAN receive signal on port 0 that reads the whole first byte, unsigned.
    static kelm::RCPtr<SetupItem> receiveChannel(SetupModel& setup, const wchar_t* name, std::uint32_t identifier)
    {
        CanSetupSignal signal = CanSetupSignal::create(setup, 0, name);
        signal.setCanId(identifier);
        signal.setByteOrder(false);
        signal.setDataType(UnsignedSignal);
        signal.setStartBit(0);
        signal.setBitLength(8);
        EXPECT_EQ(signal.canId(), identifier);
        EXPECT_EQ(signal.startBit(), 0);
        EXPECT_EQ(signal.bitLength(), 8);
        setup.flushNodeEvents();
        kelm::RCPtr<SetupItem> item = setup.findChannelItemByName(kelm::String(name).toUtf8());
        EXPECT_TRUE(item) << kelm::String(name).toUtf8();
        return item;
    }

    // The script compiled as display maths with channel names; its inputs, in the order the
    // script names them, are the channels given.
    static kelm::RCPtr<SetupItem> mathsChannel(SetupModel& setup, const wchar_t* name, const wchar_t* script,
                                               const std::vector<kelm::RCPtr<SetupItem>>& inputs)
    {
        kelm::RCPtr<SetupItem> channel(setup.addChannelWithTID(TID_MATHS, name).get());
        EXPECT_TRUE(channel);
        if (!channel)
            return channel;
        const kelm::RCPtr<SetupItem> sensor = sensorItemOf(*channel);
        EXPECT_TRUE(sensor);
        vlx::ObsidiaMath::AstContext context;
        context.allowChannelNames();
        const vlx::MathParseResult compiled = vlx::ObsidiaMath::compileDisplayMaths(script, context, nullptr);
        EXPECT_TRUE(compiled.ok) << compiled.message.toUtf8();
        for (const vlx::MathParseResult& error : context.errors())
            ADD_FAILURE() << kelm::String(script).toUtf8() << ": " << error.message.toUtf8();
        std::vector<vlx::ObsidiaMath::FormulaTerm> terms;
        context.toTerms(terms);
        if (sensor)
        {
            kelm::SetupUndoScope scope(setup, kelm::String(L"Set maths terms"));
            writeFormulaTerms(*sensor, terms);
        }
        setup.flushNodeEvents();
        const kelm::GuardedPtr<UnifiedChannel> unified = setup.unifiedChannelOfItem(channel);
        EXPECT_TRUE(unified);
        for (std::size_t i = 0; unified && i < inputs.size(); ++i)
        {
            unified->setSource(static_cast<std::uint16_t>(i + 1), kelm::GuardedPtr<Channel>(setup.channelOf(inputs[i])));
            EXPECT_EQ(channel->getReference(static_cast<std::uint16_t>(i + 1)), inputs[i]) << "maths input " << i + 1;
        }
        return channel;
    }

    // The transmit message's settings as the setup's XML exchange reads them.
    static kelm::RCPtr<SetupItem> transmitChannel(SetupModel& setup, const wchar_t* name)
    {
        kelm::RCPtr<SetupItem> channel(setup.addChannelWithTID(TID_CAN_OUTPUT_SSR, name).get());
        EXPECT_TRUE(channel);
        if (!channel)
            return channel;
        setup.flushNodeEvents();
        const std::string xml = "<channel><can_id>#456</can_id><can_port>0</can_port><rate>" +
                                std::to_string(Every100Ms) +
                                "</rate><signals><signal><data_type>7</data_type><byte_pos>0</byte_pos>"
                                "<input>Sum</input></signal></signals></channel>";
        kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
        archive.parse(xml.data(), xml.data() + xml.size());
        archive.beginElement(L"channel");
        const SensorProperties* properties = findSensorKind(TID_CAN_OUTPUT_SSR).properties;
        EXPECT_NE(properties, nullptr);
        if (properties)
        {
            kelm::SetupUndoScope scope(setup, kelm::String(L"Set CAN transmit"));
            properties->serializeChannel(archive, *channel);
        }
        archive.endElement();
        setup.flushNodeEvents();
        EXPECT_EQ(canTransmitIdentifier(*channel), 0x456u);
        return channel;
    }

    void start()
    {
        const std::vector<kelm::String> argv = {
            kelm::String::fromUtf8(pipeName()), kelm::String::fromUtf8(PluginPath),
            kelm::String::fromUtf8("--fsroot=" + (m_folder.path() / "fs").string())};
        m_process.startAsync(kelm::String::fromUtf8(HostPath), argv);
    }

    kelm::Process m_process;
    // Where the gauges that draw text lie once the designer has laid them out.
    std::vector<GaugeRect> m_textBoxes;
    std::map<std::uint16_t, GaugeRect> m_laidOut;

private:
    testsupport::TempDir m_folder;
    testsupport::ScopedEnv m_env;
    SetupCompanionFactories m_factories;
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
    const std::vector<e2e::ReceivedMessage> startup = designer.received();
    ASSERT_EQ(startup[0].id, static_cast<std::uint16_t>(MessageId::SharedMemoryName));
    std::string memoryName(startup[0].body.begin(), startup[0].body.end());
    if (!memoryName.empty() && memoryName.back() == '\0')
        memoryName.pop_back();
    SharedFrameReader reader(memoryName);

    for (const Message::FileData& block : uploadBlocks(binary))
        designer.send([block](HostIO<PipeServer>& link) { link.sendFileData(block); });
    designer.send([](HostIO<PipeServer>& link) { link.sendBackgroundColour(0); });
    designer.send([](HostIO<PipeServer>& link) { link.sendStart(); });

    SharedFrame frame;
    // The frames drawn before the values arrived do not count.
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> valuesWritten = written->get_future();
    designer.send([written](HostIO<PipeServer>& link) {
        link.sendCanFrame({0, 8, CanA, {10}});
        link.sendCanFrame({0, 8, CanB, {3}}, [written](const boost::system::error_code&, std::size_t) {
            written->set_value();
        });
    });
    ASSERT_EQ(valuesWritten.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The count starts at a frame copied now: a copy that found the lock held would leave the
    // counter at 0, and frames drawn before the values would count.
    while (reader.copyFrame(frame) != SharedFrameReader::Result::Copied && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(frame.pixels.empty()) << "no frame to start counting from";
    const std::uint32_t baseline = frame.counter;
    while (frame.counter - baseline < 4 && std::chrono::steady_clock::now() < deadline)
    {
        if (reader.copyFrame(frame) != SharedFrameReader::Result::Copied)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(frame.counter - baseline, 4u) << "frames presented after the values arrived";
    // Long enough for the 100 ms transmit period to come round more than once.
    ASSERT_TRUE(designer.waitFor([](const std::vector<e2e::ReceivedMessage>& messages) {
        return std::count_if(messages.begin(), messages.end(), [](const e2e::ReceivedMessage& m) {
                   return m.id == static_cast<std::uint16_t>(MessageId::CanFrame);
               }) >= 2;
    }));
    designer.send([](HostIO<PipeServer>& link) { link.sendStop(); });
    // Bounded: a host that does not end on Stop fails the run instead of hanging it.
    bool ended = false;
    for (int poll = 0; poll < 50 && !ended; ++poll)
        ended = m_process.pollEnd();
    ASSERT_TRUE(ended) << "RigHost still running 10 s after Stop";
    EXPECT_EQ(m_process.exitCode(), 0u);

    // Every transmit of the sum carries 16 = 10 + 3 x 2, least significant byte first: the
    // precedence survived the export and the display's left-to-right evaluation.
    std::size_t transmits = 0;
    for (const e2e::ReceivedMessage& message : designer.received())
    {
        if (message.id != static_cast<std::uint16_t>(MessageId::CanFrame))
            continue;
        Message::Record record(message.id, message.body);
        const Message::CanFrame sent = Message::readCanFrame(record);
        if (sent.identifier != CanSum)
            continue;
        ++transmits;
        EXPECT_EQ(sent.bus, 0);
        EXPECT_EQ(sent.data[0], 0x10);
        EXPECT_EQ(sent.data[1], 0x00);
    }
    EXPECT_GE(transmits, 1u);

    const e2e::Picture picture = e2e::pictureOf(frame);
    const fs::path folder(E2E_FRAME_FOLDER);
    fs::create_directories(folder);
    const fs::path copied = folder / "e2e_page0.png";
    ASSERT_TRUE(e2e::writePicture(picture, copied)) << copied;
    std::cout << "frame written to " << copied.string() << std::endl;

    // The lamps and the warning show the values themselves, whatever the golden holds: with
    // lamps from 5 in steps of 5, A = 10 lights two of three; B = 3 lights the warning.
    const auto near = [&](GaugePoint at, GaugeColour colour) {
        const std::uint32_t expected = std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 | colour.blue;
        // The display keeps colours in 16 bits.
        return e2e::channelDifference(picture.at(at.x, at.y), expected) <= 8;
    };
    const GaugeRect lamps = m_laidOut[LimiterKind];
    for (int lamp = 0; lamp < 3; ++lamp)
    {
        const GaugePoint centre{lamps.position.x + lamps.size.width * (2 * lamp + 1) / 6,
                                lamps.position.y + lamps.size.height / 2};
        EXPECT_TRUE(near(centre, lamp < 2 ? Lit : Unlit)) << "lamp " << lamp;
    }
    // The bar from 0 to 20 fills upwards: A = 10 lights its lower half.
    const GaugeRect bar = m_laidOut[SegmentedBarKind];
    int litRows = 0;
    int unlitRows = 0;
    int lowestUnlit = -1;
    int highestLit = picture.height;
    for (int y = std::max(bar.position.y, 0); y < std::min(bar.position.y + bar.size.height, picture.height); ++y)
    {
        // A row is what most of its coloured pixels are: the shape's edges hold stray greys.
        int litPixels = 0;
        int unlitPixels = 0;
        for (int x = std::max(bar.position.x, 0); x < std::min(bar.position.x + bar.size.width, picture.width); ++x)
        {
            litPixels += near({x, y}, Lit);
            unlitPixels += near({x, y}, Unlit);
        }
        const bool lit = litPixels > unlitPixels;
        const bool unlit = unlitPixels > litPixels;
        litRows += lit;
        unlitRows += unlit;
        if (lit)
            highestLit = std::min(highestLit, y);
        if (unlit)
            lowestUnlit = std::max(lowestUnlit, y);
    }
    ASSERT_GT(litRows + unlitRows, 0) << "no bar in its box";
    EXPECT_NEAR(static_cast<double>(litRows) / (litRows + unlitRows), 0.5, 0.05) << litRows << " lit rows";
    EXPECT_LT(lowestUnlit, highestLit) << "the lit part is below the unlit part";
    const GaugeRect warning = m_laidOut[WarningKind];
    EXPECT_TRUE(near({warning.position.x + warning.size.width / 2, warning.position.y + warning.size.height / 2},
                     Warning));

    const fs::path golden = fs::path(E2E_DATA_FOLDER) / "e2e_page0.png";
    if (std::getenv("E2E_WRITE_GOLDEN"))
    {
        ASSERT_TRUE(e2e::writePicture(picture, golden)) << golden;
    }
    const std::optional<e2e::Picture> expected = e2e::readPicture(golden);
    ASSERT_TRUE(expected) << golden;
    // A few pixels round each box for the glyphs' anti-aliased edges.
    constexpr int Margin = 4;
    ASSERT_EQ(m_textBoxes.size(), 2u);
    std::vector<e2e::Box> textBoxes;
    for (const GaugeRect& box : m_textBoxes)
        textBoxes.push_back({box.position.x - Margin, box.position.y - Margin, box.size.width + 2 * Margin,
                             box.size.height + 2 * Margin});
    const e2e::Comparison comparison = e2e::compare(*expected, picture, textBoxes, 24);
    EXPECT_TRUE(comparison.sameSize) << expected->width << " x " << expected->height << " against "
                                     << picture.width << " x " << picture.height;
    EXPECT_EQ(comparison.exactMismatches, 0u) << "pixels outside the text boxes";
    EXPECT_GE(comparison.looseFraction(), 0.995) << "pixels inside the text boxes within 24";
    if (!comparison.passes(0.995) && comparison.sameSize)
    {
        const fs::path diff = folder / "e2e_page0_diff.png";
        e2e::writePicture(comparison.diff, diff);
        std::cout << "differences written to " << diff.string() << std::endl;
    }
}
