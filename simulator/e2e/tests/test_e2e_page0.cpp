// A setup designed in code, exported to the display's binary and run through the host program
// with the real plug-in, as the designer uploads it.
#include "e2e_design.h"
#include "e2e_designer.h"
#include "e2e_frame.h"
#include "e2e_run.h"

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
#include "xml/kelm_archivexmldoc.h"
#include "xml/kelm_helpid.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t CanA = 0x123;
constexpr std::uint32_t CanB = 0x12345678 | CanIdentifier::ExtendedMark;
constexpr std::uint32_t CanSum = 0x456;
// The transmit rate code of 100 ms.
constexpr int Every100Ms = 6;

constexpr std::uint16_t SegmentedBarKind = 3;
constexpr std::uint16_t ValueKind = 6;
constexpr std::uint16_t TextKind = 7;
constexpr std::uint16_t LimiterKind = 8;
constexpr std::uint16_t WarningKind = 12;
const GaugeColour Lit{0x20, 0xE0, 0x40, 0xFF};
const GaugeColour Unlit{0x40, 0x40, 0x40, 0xFF};
const GaugeColour Warning{0xF0, 0x30, 0x30, 0xFF};
// Where the text-drawing gauges are asked for: they take the corner, the size follows the text.
const GaugeRect ValueBox{{120, 40}, {240, 60}};
const GaugeRect TextBox{{120, 140}, {240, 40}};

class EndToEndPage0 : public e2e::DesignedSetupTest
{
protected:
    // The display-type-15 setup: one 500 kbit/s CAN connection with the receive channels A
    // (standard 0x123, byte 0) and B (extended 0x12345678, byte 0), the maths channel
    // "A + B * 2", a transmit channel sending it as 0x456 every 100 ms, the embedded font and
    // the five gauges of page 0, saved and exported. Returns the binary.
    std::vector<std::uint8_t> designAndExport()
    {
        SetupModel* const setup = &newSetup();
        if (testing::Test::HasFailure())
            return {};

        const kelm::RCPtr<SetupItem> a = receiveChannel(*setup, L"A", CanA);
        const kelm::RCPtr<SetupItem> b = receiveChannel(*setup, L"B", CanB);
        const kelm::RCPtr<SetupItem> sum = mathsChannel(*setup, L"Sum", L"'A' + 'B' * 2", {a, b});
        const kelm::RCPtr<SetupItem> transmit = transmitChannel(*setup, L"Tx");
        setup->flushNodeEvents();
        const std::optional<kelm::GaugeFont> embedded = embeddedFont(*setup, 24);
        if (!embedded)
            return {};
        // The embedded face, drawn anti-aliased.
        const kelm::GaugeFont& font = *embedded;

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
                    const std::shared_ptr<Gauge> gauge = addGauge(gauges, p.code, p.box);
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

        return saveAndExport(*setup, "page0.vzve9.vqt");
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

    // Where the gauges that draw text lie once the designer has laid them out.
    std::vector<GaugeRect> m_textBoxes;
    std::map<std::uint16_t, GaugeRect> m_laidOut;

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
        const std::vector<Message::FileData> blocks = e2e::uploadBlocks(binary);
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

    e2e::Run run(pipeName("page0"), e2e::HostPath, e2e::PluginPath, hostFolder());
    ASSERT_TRUE(run.start(binary));
    // The frames drawn before the values arrived do not count. The frame is copied within the
    // first 2 s of the run, and must be: after that start-up time a designed setup, whose events
    // channel every setup carries, moves to screen 1 by itself.
    ASSERT_TRUE(run.send({{0, 8, CanA, {10}}, {0, 8, CanB, {3}}}));
    const std::optional<SharedFrame> frame = run.frameAfter();
    ASSERT_TRUE(frame);
    // Long enough for the 100 ms transmit period to come round more than once.
    ASSERT_TRUE(run.designer().waitFor([](const std::vector<e2e::ReceivedMessage>& messages) {
        return std::count_if(messages.begin(), messages.end(), [](const e2e::ReceivedMessage& m) {
                   return m.id == static_cast<std::uint16_t>(MessageId::CanFrame);
               }) >= 2;
    }));
    ASSERT_TRUE(run.stop());

    // Every transmit of the sum carries 16 = 10 + 3 x 2, least significant byte first: the
    // precedence survived the export and the display's left-to-right evaluation.
    std::size_t transmits = 0;
    for (const e2e::ReceivedMessage& message : run.designer().received())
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

    const e2e::Picture picture = e2e::pictureOf(*frame);
    // A few pixels round each box for the glyphs' anti-aliased edges.
    constexpr int Margin = 4;
    ASSERT_EQ(m_textBoxes.size(), 2u);
    std::vector<e2e::Box> textBoxes;
    for (const GaugeRect& box : m_textBoxes)
        textBoxes.push_back({box.position.x - Margin, box.position.y - Margin, box.size.width + 2 * Margin,
                             box.size.height + 2 * Margin});
    EXPECT_TRUE(e2e::matchesGolden(picture, "e2e_page0.png", textBoxes, 24, 0.995));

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

}
