// Whole files both ways: a setup exported, imported and exported again gives the same file,
// and the imported setup holds what the source held: channels, CAN ports, graphics, pages with
// their gauge trees and events, LEDs with their rules, and the logger.
#include "xmlsetup/setup_setupxmlfile.h"

#include "xmlsetup/test_setupxmlfixture.h"
#include "xmlsetup/test_setupxmlwholesetup.h"

#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_colourmap.h"
#include "graphics/setup_graphic.h"
#include "sensors/setup_sensorkinds.h"

#include "cache/kelm_pngfile.h"
#include "model/kelm_setupundoscope.h"
#include "units/kelm_units.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Name, sensor type, units mode and units, inputs and filter chain of a channel, as one line.
using ChannelSummary = std::string;

// Follows the model's rows in order, so comparing two results checks the order of the channels as
// well as their content. Raw channels and rows whose channel is gone are skipped, and a setup
// without the model gives an empty list.
std::vector<ChannelSummary> channelsOf(SetupModel& setup)
{
    std::vector<ChannelSummary> channels;
    UnifiedChannelModel* model = setup.unifiedChannelModel();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const kelm::GuardedPtr<UnifiedChannel> channel = model->channelAt(row);
        if (!channel || channel->kindFlags().has(ChannelFilterFlag::Raw))
            continue;
        ChannelSummary summary = channel->name().toUtf8();
        // A channel without a sensor item is written as sensor 0, so losing the sensor on the way
        // changes the line.
        summary += " sensor " + std::to_string(channel->sensorItem() ? channel->sensorItem()->typeId() : 0);
        summary += " mode " + std::to_string(channel->unitsMode());
        // Units travel only with the modes that override them.
        if (channel->unitsMode() == 1 || channel->unitsMode() == 3)
            summary += " units " + channel->inputUnits().toString().toUtf8() + "|" + channel->units().toString().toUtf8();
        // Input ids start at 1. An input without a source adds nothing, and the id is part of the
        // text, so a source that moves from input 1 to input 2 turns "in1=Later" into "in2=Later"
        // and is noticed.
        for (std::uint16_t input = 1; input <= 64; ++input)
            if (const kelm::GuardedPtr<Channel> source = channel->source(input))
                summary += " in" + std::to_string(input) + "=" + source->name().toUtf8();
        // The filters summarised here are those on input 1, in the order of the chain; a filter
        // that changes places changes the line.
        if (const kelm::GuardedPtr<SetupChannel> main = channel->mainChannel())
            for (const kelm::RCPtr<SetupItem>& modifier : InputModifierChain(main->item(), 1).items())
                summary += " filter " + nameOfItem(modifier);
        channels.push_back(std::move(summary));
    }
    return channels;
}

// Installs the screen companions for the time of one test. The members are initialised before the
// constructor's body runs, so m_savedCompanions holds the factories as they were before the two
// install calls. It must also stay declared ahead of m_companions, so that the copy is taken
// before that member is constructed.
class SetupXmlRoundTrip : public ::testing::Test
{
protected:
    SetupXmlRoundTrip()
    {
        // The pages travel only with the screens the designer installs.
        installScreenGraphicsCompanion();
        installScreenCompanion();
    }
    // The body of a destructor runs before the members are destroyed, so the factories are put
    // back while m_companions still exists.
    ~SetupXmlRoundTrip() override { setupCompanionFactories() = m_savedCompanions; }

    // X1, then S1 from it, then X2 from S1: no remark, and X2 is X1.
    std::shared_ptr<SetupModel> roundTrip(SetupModel& source, const std::string& label)
    {
        // Equal text alone proves little: something the first export leaves out is missing from
        // both files. The tests therefore also compare the returned setup with the source. A null
        // result means that the import made no setup, which has been recorded as a failure here,
        // so callers just have to stop using it.
        const std::string first = exported(source);
        const SetupXmlImportResult result = setupxml::importSetupXmlText(first);
        EXPECT_TRUE(result.setup) << label;
        if (!result.setup)
            return {};
        // The streamed part is evaluated only when the expectation fails, that is with a report
        // that has entries, so front() is not called for an empty report.
        EXPECT_TRUE(result.report.empty()) << label << ": " << displayTextsOf(result.report).front();
        const std::string second = exported(*result.setup);
        EXPECT_EQ(second, first) << label;
        return result.setup;
    }

    SetupCompanionFactories m_savedCompanions = setupCompanionFactories();
    XmlSetupCompanions m_companions;
};

} // namespace

// Takes the types from the display table, so a type added there is covered without a change here.
// The channel summaries are compared first and the whole setup after them, both labelled with the
// model's name.
TEST_F(SetupXmlRoundTrip, TheDefaultSetupOfEveryDisplayTypeComesBackWhole)
{
    int tried = 0;
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        std::shared_ptr<SetupModel> source;
        // A type for which no setup can be made throws and is passed over without a failure. It
        // does not count as tried.
        try {
            source = newSetupModel(static_cast<std::uint16_t>(entry.id));
        } catch (const kelm::Exception&) {
            continue;
        }
        ++tried;
        const std::shared_ptr<SetupModel> back = roundTrip(*source, entry.model.toUtf8());
        // The failure has already been recorded by roundTrip(), so the loop goes on with the next
        // display type.
        if (!back)
            continue;
        EXPECT_EQ(channelsOf(*back), channelsOf(*source)) << entry.model.toUtf8();
        wholesetup::expectSameLines(wholesetup::wholeSetupOf(*back), wholesetup::wholeSetupOf(*source), entry.model.toUtf8());
    }
    // Guards against a test that passes because nearly every type was skipped: at least four
    // setups must have been made.
    EXPECT_GT(tried, 3);
}

// Builds one setup that holds as many features at once as possible and sends it through a single
// round trip. The steps depend on each other: the filter chains are fed by Later, the shared
// sensor comes from Early, and the checks at the end look up Three and Also Three by name.
TEST_F(SetupXmlRoundTrip, AGeneratedSetupComesBackWhole)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
    // Flushes the node events after each new channel, before the item is handed back and the steps
    // below look up or wire its channel.
    const auto add = [&](std::uint16_t typeId, const std::wstring& name) {
        kelm::RCPtr<SetupItem> item = setup->addChannelWithTID(typeId, name);
        setup->flushNodeEvents();
        return item;
    };
    // One channel of every kind the display accepts.
    for (const SensorKind& kind : sensorKindTable()) {
        // Type id 0 is the number channelsOf() writes for a channel without a sensor item, so it
        // is not tried as a kind.
        if (kind.typeId == 0)
            continue;
        // The display refuses a kind by throwing. Such a kind is left out of the setup, and the
        // comparison afterwards covers the ones that were added.
        try {
            add(kind.typeId, L"Kind " + kind.name.ToStdWstring());
        } catch (const kelm::Exception&) {
        }
    }
    // A channel fed by one made after it, one fed by a raw input.
    const kelm::RCPtr<SetupItem> early = add(TID_MATHS, L"Early");
    const kelm::RCPtr<SetupItem> later = add(TID_MATHS, L"Later");
    channelOfItem(early)->setSource(1, channelOfItem(later));
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> raw = setup->channelFilterModel(ChannelFilterFlag::Raw);
    // Takes the first raw channel that lacks the CanSource flag and stops there. Where the display
    // has none, Later simply stays without a source.
    for (int row = 0; raw && row < raw->rowCount(); ++row) {
        const kelm::GuardedPtr<UnifiedChannel> candidate = raw->channelAt(row);
        if (candidate && !candidate->kindFlags().has(ChannelFilterFlag::CanSource)) {
            channelOfItem(later)->setSource(1, candidate);
            break;
        }
    }
    // Units in all four modes.
    for (const int mode : {0, 1, 2, 3}) {
        const kelm::RCPtr<SetupItem> item = add(TID_MATHS, L"Units " + std::to_wstring(mode));
        // Input units and units are set for the four channels alike, but channelsOf() writes them
        // for modes 1 and 3 alone. For modes 0 and 2 that summary compares just the mode. Mode 1
        // additionally asks for bar, so its request differs from the psi that the others are
        // given.
        const kelm::GuardedPtr<UnifiedChannel> unified = setup->unifiedChannelOfItem(item);
        unified->setInputUnits(kelm::units::UnitID(L"Pressure:kPa"));
        unified->setUnits(kelm::units::UnitID(L"Pressure:psi"));
        if (mode == 1)
            unified->setUnitsIfAllowed(kelm::units::UnitID(L"Pressure:bar"));
        unified->setUnitsMode(mode);
    }
    // A shared sensor.
    const kelm::RCPtr<SetupItem> sharing = add(TID_MATHS, L"Sharing");
    setup->unifiedChannelOfItem(sharing)->setSharedSensor(setup->unifiedChannelOfItem(early));
    // Filter chains of two and three modifiers, one filter shared by two inputs.
    const kelm::RCPtr<SetupItem> two = add(TID_MATHS, L"Two");
    const kelm::RCPtr<SetupItem> three = add(TID_MATHS, L"Three");
    // Gets no source of its own here. What feeds it comes with the filter that it takes over from
    // Three further down.
    const kelm::RCPtr<SetupItem> alsoThree = add(TID_MATHS, L"Also Three");
    channelOfItem(two)->setSource(1, channelOfItem(later));
    channelOfItem(three)->setSource(1, channelOfItem(later));
    for (int i = 0; i < 2; ++i)
        InputModifierChain(two, 1).addNewChannel(InputModifierChain::FilterKind, nullptr);
    for (int i = 0; i < 3; ++i)
        InputModifierChain(three, 1).addNewChannel(InputModifierChain::FilterKind, nullptr);
    // Puts the last modifier of Three itself into the chain of Also Three, not a new filter like
    // it. The two chains then hold one and the same item, which is what the pointer comparison
    // after the import looks for.
    InputModifierChain(alsoThree, 1).insertBefore(InputModifierChain(three, 1).lastModifier(), nullptr);
    // Graphics, smoothing on and off.
    kelm::EnsurePngHandler();
    const testsupport::TempDir folder;
    // The images differ in width and in red: widths 4, 5 and 6, red 0, 40 and 80. Two graphics
    // that change places, or one written twice, are therefore noticed.
    for (int i = 0; i < 3; ++i) {
        // The false leaves the pixels uncleared, which is fine because the next line paints the
        // full rectangle.
        wxImage image(4 + i, 3, false);
        image.SetRGB(wxRect(0, 0, 4 + i, 3), static_cast<unsigned char>(40 * i), 100, 200);
        const std::string path = (folder / ("g" + std::to_string(i) + ".png")).string();
        // PNG keeps pixels without loss, so the colours can be compared exactly after the import.
        ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
        const kelm::GuardedPtr<GraphicSource> source =
            setup->graphicModel().addGraphicFromFile(kelm::String::fromUtf8(path), kelm::String::fromUtf8("g" + std::to_string(i)));
        ASSERT_TRUE(source);
        // Turning it off for the middle graphic alone shows that the setting stays with its own
        // graphic; the check below expects it off for index 1 and on for 0 and 2.
        if (i == 1)
            source->graphicAt(0)->setDither(false);
    }
    // Three colour map presets.
    for (int i = 0; i < 3; ++i) {
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"preset"));
        const kelm::RCPtr<SetupItem> item = setup->setupItem()->insertChild(TID_COLOUR_GRADIENT, -1);
        item->setString(VID_NAME, kelm::String(L"Preset " + std::to_wstring(i)));
        ColourMap map;
        // The ranges differ from preset to preset, so a mix-up shows: preset 0 runs from 0 to 10,
        // preset 2 from 2 to 12.
        map.start = i;
        map.end = 10.0 + i;
        map.writeAsPreset(*item);
    }
    setup->flushNodeEvents();
    // Pages with gauges of every kind, events, LEDs and the logger where the display has them.
    wholesetup::addWholeFileContent(*setup);

    const std::shared_ptr<SetupModel> back = roundTrip(*setup, "generated");
    ASSERT_TRUE(back);
    wholesetup::expectSameLines(wholesetup::wholeSetupOf(*back), wholesetup::wholeSetupOf(*setup), "generated");
    const std::vector<ChannelSummary> before = channelsOf(*setup);
    const std::vector<ChannelSummary> after = channelsOf(*back);
    EXPECT_EQ(after.size(), before.size());
    // The sizes were compared without stopping the test, so the loop ends at the shorter list.
    // Channels that did come back are still compared by line, which tells more than the two
    // counts.
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        EXPECT_EQ(after[i], before[i]);
    // Compares the items, not their names: two separate filters with equal names would fail here.
    EXPECT_EQ(InputModifierChain(outputItem(*back, "Also Three"), 1).firstItem(),
              InputModifierChain(outputItem(*back, "Three"), 1).lastModifier());
    GraphicModel& graphics = dynamic_cast<GraphicModel&>(back->graphicModel());
    ASSERT_EQ(graphics.rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(graphics.nameAt(i), kelm::String::fromUtf8("g" + std::to_string(i)));
        EXPECT_EQ(graphics.graphicAt(i)->size(), wxSize(4 + i, 3));
        EXPECT_EQ(graphics.graphicAt(i)->dither(), i != 1);
        const wxImage image = graphics.graphicAt(i)->bitmap().ConvertToImage();
        // Repeats the red values from above, 0, 40 and 80. The second pixel, (2, 2), lies inside
        // the smallest image too, which is 4 wide and 3 high.
        EXPECT_EQ(image.GetRed(0, 0), 40 * i);
        EXPECT_EQ(image.GetBlue(2, 2), 200);
    }
}

namespace {

// Every receive signal of every port, one line each: the layout, scaling, units, comment,
// initial value, multiplexing, OBDII values and filter chain.
std::vector<std::string> canSignalsOf(SetupModel& setup)
{
    // Begins each port with a line of its own, so a signal that ends up under another port changes
    // the order of the lines even if its own text stays the same.
    std::vector<std::string> lines;
    for (CanPortSettings& port : canPortsOfSetup(setup)) {
        lines.push_back("port " + std::to_string(port.portIndex()) + " " + port.bitRateText().toUtf8() +
                        (port.terminationResistor() ? " T" : "") + (port.isObdiiMode() ? " OBDII" : "") + " set " +
                        std::to_string(port.m800DataSetNumber()));
        for (const kelm::GuardedPtr<Channel>& channel : port.channels()) {
            const CanSetupSignal s(channel);
            // std::to_string writes a double with six decimals, so the multiplier 0.1 appears as
            // 0.100000. A smaller difference does not show in these lines.
            std::string line = s.name().toUtf8() + " id " + std::to_string(s.canId()) + " " +
                               std::to_string(s.startBit()) + "/" + std::to_string(s.bitLength()) + " t" +
                               std::to_string(s.dataType()) + (s.isBigEndian() ? " BE" : " LE") +
                               (s.isCanFd() ? " FD" : "") + " x" + std::to_string(s.multiplier()) + "+" +
                               std::to_string(s.offset()) + (s.signedScaling() ? " S" : "") +
                               (s.reciprocalScaling() ? " R" : "") + " u" + s.units().toString().toUtf8() + " c" +
                               s.comment().toUtf8() + " m" + std::to_string(s.multiplexMode()) + ":" +
                               std::to_string(s.multiplexValue()) + " pid" + std::to_string(s.obdiiPid());
            // Written only if there is one, which keeps a signal without an initial value apart
            // from one that starts at 0.
            if (const std::optional<double> initial = s.initialValue())
                line += " i" + std::to_string(*initial);
            // These values are read from the source item itself. A value that is not stored adds
            // nothing, so a missing value and a stored 0 give different lines.
            if (s.sourceItem())
                for (const std::uint16_t vid : {std::uint16_t{VID_CAN_MULTIPLEX_START_BIT},
                                                std::uint16_t{VID_CAN_MULTIPLEX_LENGTH}, std::uint16_t{VID_CANMASK}})
                    if (const auto value = s.sourceItem()->storedValueTP<std::uint8_t>(vid))
                        line += " v" + std::to_string(vid) + "=" + std::to_string(*value);
            for (const kelm::RCPtr<SetupItem>& modifier : s.inputModifiers().items())
                line += " filter " + nameOfItem(modifier);
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// Per port: both byte orders, the four value types, a multiplexor with two multiplexed
// signals, initial values, comments, units, a two-filter chain and masks.
void addCanSignals(SetupModel& setup, int port)
{
    // The port number in front keeps the names apart when two ports get the same set of signals:
    // "P0 Mux" and "P1 Mux".
    const std::string prefix = "P" + std::to_string(port) + " ";
    const auto add = [&](const std::string& name) {
        CanSetupSignal signal = CanSetupSignal::createNamed(setup, CanSetupSignal(), port);
        signal.setName(kelm::String::fromUtf8(prefix + name));
        setup.flushNodeEvents();
        return signal;
    };
    // Types 0 to 3 get the ids 0x100 to 0x103. Types 0 and 2 are given one byte order, 1 and 3 the
    // other.
    for (const std::uint8_t type : {0, 1, 2, 3}) {
        CanSetupSignal signal = add("Type " + std::to_string(type));
        signal.setCanId(0x100 + type);
        signal.setByteOrder(type % 2 == 0);
        signal.setDataType(type);
    }
    // The multiplexor takes four bits from bit 0. The two multiplexed signals share its id and
    // start at bits 8 and 16, clear of those four bits. Mode 1 marks the multiplexor and mode 2 a
    // signal that applies for the value given with it.
    CanSetupSignal mux = add("Mux");
    mux.setCanId(0x20000200);
    mux.setStartBit(0);
    mux.setBitLength(4);
    mux.setMultiplexMode(1, 0);
    for (const std::uint32_t value : {1u, 2u}) {
        CanSetupSignal signal = add("Muxed " + std::to_string(value));
        signal.setCanId(0x20000200);
        signal.setStartBit(8 * value);
        signal.setMultiplexMode(2, value);
    }
    CanSetupSignal rich = add("Rich");
    rich.setInitialValue(-3.25);
    rich.setComment(L"A comment");
    rich.setUnits(kelm::units::UnitID(L"Pressure:kPa"));
    rich.setMultiplier(0.1);
    rich.setReciprocalScaling(true);
    rich.sourceItem()->insertValueT(VID_CANMASK, std::uint8_t{3});
    rich.sourceItem()->insertValueT(VID_BYTE_MASK, std::uint32_t{0xF0});
    for (int i = 0; i < 2; ++i)
        InputModifierChain(rich.channelItem(), 1).addNewChannel(InputModifierChain::FilterKind, nullptr);
    setup.flushNodeEvents();
}

} // namespace

// Compares the CAN signals in detail, which channelsOf() does not cover, and then the channels,
// for three display types.
TEST_F(SetupXmlRoundTrip, GeneratedCanPortsComeBackWhole)
{
    struct Case
    {
        std::uint16_t displayType;
        bool obdiiAndDataSet;
    };
    for (const Case c : {Case{XmlTestDisplay, false}, Case{22, false}, Case{8, true}}) {
        const std::shared_ptr<SetupModel> setup = newSetupModel(c.displayType);
        std::vector<CanPortSettings> ports = canPortsOfSetup(*setup);
        ASSERT_FALSE(ports.empty());
        if (c.obdiiAndDataSet) {
            // An OBDII port, and a ViVuR port with signals of its own.
            ASSERT_GE(ports.size(), 2u);
            ports[0].setObdiiMode(true);
            // Port 0 gets a single signal with a PID while it is in OBDII mode. The general set of
            // signals goes to port 1, next to the channels of its data set.
            CanSetupSignal obdii = CanSetupSignal::createNamed(*setup, CanSetupSignal(), 0);
            obdii.setName(L"Obdii Speed");
            obdii.sourceItem()->insertValueT(VID_OBDII_PID, std::uint8_t{0x0D});
            ports[1].setM800DataSet(1, 0x5F0);
            setup->flushNodeEvents();
            addCanSignals(*setup, 1);
        } else {
            // Fills at most two ports and copes with a display that has just one.
            for (std::size_t port = 0; port < ports.size() && port < 2; ++port)
                addCanSignals(*setup, static_cast<int>(port));
        }
        const std::string label = "display " + std::to_string(c.displayType);
        const std::shared_ptr<SetupModel> back = roundTrip(*setup, label);
        ASSERT_TRUE(back) << label;
        EXPECT_EQ(canSignalsOf(*back), canSignalsOf(*setup)) << label;
        EXPECT_EQ(channelsOf(*back), channelsOf(*setup)) << label;
    }
}
