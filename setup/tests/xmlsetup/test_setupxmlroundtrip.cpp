// Whole files both ways: a setup exported, imported and exported again gives the same file,
// and the imported setup holds what the source held. The later sections join these tests by
// being part of the file.
#include "xmlsetup/setup_setupxmlfile.h"

#include "xmlsetup/test_setupxmlfixture.h"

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

std::vector<ChannelSummary> channelsOf(SetupModel& setup)
{
    std::vector<ChannelSummary> channels;
    UnifiedChannelModel* model = setup.unifiedChannelModel();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const kelm::GuardedPtr<UnifiedChannel> channel = model->channelAt(row);
        if (!channel || channel->kindFlags().has(ChannelFilterFlag::Raw))
            continue;
        ChannelSummary summary = channel->name().toUtf8();
        summary += " sensor " + std::to_string(channel->sensorItem() ? channel->sensorItem()->typeId() : 0);
        summary += " mode " + std::to_string(channel->unitsMode());
        // Units travel only with the modes that override them.
        if (channel->unitsMode() == 1 || channel->unitsMode() == 3)
            summary += " units " + channel->inputUnits().toString().toUtf8() + "|" + channel->units().toString().toUtf8();
        for (std::uint16_t input = 1; input <= 64; ++input)
            if (const kelm::GuardedPtr<Channel> source = channel->source(input))
                summary += " in" + std::to_string(input) + "=" + source->name().toUtf8();
        if (const kelm::GuardedPtr<SetupChannel> main = channel->mainChannel())
            for (const kelm::RCPtr<SetupItem>& modifier : InputModifierChain(main->item(), 1).items())
                summary += " filter " + nameOfItem(modifier);
        channels.push_back(std::move(summary));
    }
    return channels;
}

class SetupXmlRoundTrip : public ::testing::Test
{
protected:
    // X1, then S1 from it, then X2 from S1: no remark, and X2 is X1.
    std::shared_ptr<SetupModel> roundTrip(SetupModel& source, const std::string& label)
    {
        const std::string first = exported(source);
        const SetupXmlImportResult result = setupxml::importSetupXmlText(first);
        EXPECT_TRUE(result.setup) << label;
        if (!result.setup)
            return {};
        EXPECT_TRUE(result.report.empty()) << label << ": " << displayTextsOf(result.report).front();
        const std::string second = exported(*result.setup);
        EXPECT_EQ(second, first) << label;
        return result.setup;
    }

    XmlSetupCompanions m_companions;
};

} // namespace

TEST_F(SetupXmlRoundTrip, TheDefaultSetupOfEveryDisplayTypeComesBackWhole)
{
    int tried = 0;
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        std::shared_ptr<SetupModel> source;
        try {
            source = newSetupModel(static_cast<std::uint16_t>(entry.id));
        } catch (const kelm::Exception&) {
            continue;
        }
        ++tried;
        const std::shared_ptr<SetupModel> back = roundTrip(*source, entry.model.toUtf8());
        if (back)
            EXPECT_EQ(channelsOf(*back), channelsOf(*source)) << entry.model.toUtf8();
    }
    EXPECT_GT(tried, 3);
}

TEST_F(SetupXmlRoundTrip, AGeneratedSetupComesBackWhole)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(XmlTestDisplay);
    const auto add = [&](std::uint16_t typeId, const std::wstring& name) {
        kelm::RCPtr<SetupItem> item = setup->addChannelWithTID(typeId, name);
        setup->flushNodeEvents();
        return item;
    };
    // One channel of every kind the display accepts.
    for (const SensorKind& kind : sensorKindTable()) {
        if (kind.typeId == 0)
            continue;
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
    const kelm::RCPtr<SetupItem> alsoThree = add(TID_MATHS, L"Also Three");
    channelOfItem(two)->setSource(1, channelOfItem(later));
    channelOfItem(three)->setSource(1, channelOfItem(later));
    for (int i = 0; i < 2; ++i)
        InputModifierChain(two, 1).addNewChannel(InputModifierChain::FilterKind, nullptr);
    for (int i = 0; i < 3; ++i)
        InputModifierChain(three, 1).addNewChannel(InputModifierChain::FilterKind, nullptr);
    InputModifierChain(alsoThree, 1).insertBefore(InputModifierChain(three, 1).lastModifier(), nullptr);
    // Graphics, smoothing on and off.
    kelm::EnsurePngHandler();
    const testsupport::TempDir folder;
    for (int i = 0; i < 3; ++i) {
        wxImage image(4 + i, 3, false);
        image.SetRGB(wxRect(0, 0, 4 + i, 3), static_cast<unsigned char>(40 * i), 100, 200);
        const std::string path = (folder / ("g" + std::to_string(i) + ".png")).string();
        ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
        const kelm::GuardedPtr<GraphicSource> source =
            setup->graphicModel().addGraphicFromFile(kelm::String::fromUtf8(path), kelm::String::fromUtf8("g" + std::to_string(i)));
        ASSERT_TRUE(source);
        if (i == 1)
            source->graphicAt(0)->setDither(false);
    }
    // Three colour map presets.
    for (int i = 0; i < 3; ++i) {
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"preset"));
        const kelm::RCPtr<SetupItem> item = setup->setupItem()->insertChild(TID_COLOUR_GRADIENT, -1);
        item->setString(VID_NAME, kelm::String(L"Preset " + std::to_wstring(i)));
        ColourMap map;
        map.start = i;
        map.end = 10.0 + i;
        map.writeAsPreset(*item);
    }
    setup->flushNodeEvents();

    const std::shared_ptr<SetupModel> back = roundTrip(*setup, "generated");
    ASSERT_TRUE(back);
    const std::vector<ChannelSummary> before = channelsOf(*setup);
    const std::vector<ChannelSummary> after = channelsOf(*back);
    EXPECT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        EXPECT_EQ(after[i], before[i]);
    EXPECT_EQ(InputModifierChain(outputItem(*back, "Also Three"), 1).firstItem(),
              InputModifierChain(outputItem(*back, "Three"), 1).lastModifier());
    GraphicModel& graphics = dynamic_cast<GraphicModel&>(back->graphicModel());
    ASSERT_EQ(graphics.rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(graphics.nameAt(i), kelm::String::fromUtf8("g" + std::to_string(i)));
        EXPECT_EQ(graphics.graphicAt(i)->size(), wxSize(4 + i, 3));
        EXPECT_EQ(graphics.graphicAt(i)->dither(), i != 1);
        const wxImage image = graphics.graphicAt(i)->bitmap().ConvertToImage();
        EXPECT_EQ(image.GetRed(0, 0), 40 * i);
        EXPECT_EQ(image.GetBlue(2, 2), 200);
    }
}
