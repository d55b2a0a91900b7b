// The maths information a setup offers its maths editor: the built-in constants and functions
// with a units system of its own, and one entry per channel of the setup's channel model, in
// the model's order, with the channel's name and effective units; a snapshot that does not
// keep its setup alive.
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"
#include "model/setup_mathinfo.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"
#include "support/test_setupfixture.h"

#include "maths/language/vlx_constmathfunctionmodel.h"
#include "logdata/vlx_logdatachannelinfo.h"

#include "units/kelm_units.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

const kelm::units::UnitID Bar(L"pressure:bar");
const kelm::units::UnitID Psi(L"pressure:psi");
const kelm::units::UnitID KilometresPerHour(L"speed:km/h");

class SetupMathInfoTest : public SetupChannelTest
{
protected:
    SetupMathInfoTest()
    {
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
    }

    ~SetupMathInfoTest() override { m_model.reset(); }

    UnifiedChannelModel& channels()
    {
        UnifiedChannelModel* unified = model().unifiedChannelModel();
        EXPECT_NE(unified, nullptr);
        return *unified;
    }

    static std::vector<std::string> constantNames(const vlx::MathInfo& info)
    {
        std::vector<std::string> names;
        for (const vlx::MathConstant& constant : info.constants())
            names.push_back(constant.name.toUtf8());
        return names;
    }

    // What every provider offers, with or without channels.
    static void expectConstantsAndFunctions(const vlx::MathInfo& info)
    {
        EXPECT_THAT(constantNames(info), ElementsAre("PI", "PHI", "E", "true", "false"));
        const vlx::MathConstant* pi = info.findConstant(L"PI");
        ASSERT_NE(pi, nullptr);
        EXPECT_DOUBLE_EQ(pi->value.asReal(), 3.141592653589793);
        // The shared built-in function model, not a copy.
        EXPECT_EQ(info.functions().get(), vlx::mathFunctionList().get());
        EXPECT_TRUE(info.units());
    }

    ScopedChannelCompanion m_companion;
};

} // namespace

TEST_F(SetupMathInfoTest, ChannelsComeInModelOrderWithNameAndEffectiveUnits)
{
    UnifiedChannel& oil = *channels().addChannel(6, L"Oil");
    oil.setUnits(Bar);
    oil.setUnitsIfAllowed(Psi);
    ASSERT_TRUE(oil.member(UnifiedChannel::UnitsMember));
    UnifiedChannel& speed = *channels().addChannel(6, L"Speed");
    speed.setUnits(KilometresPerHour);

    SetupMathInfo provider(m_model);
    const kelm::RCPtr<vlx::MathInfo> info = provider.getMathInfo();
    ASSERT_TRUE(info);
    expectConstantsAndFunctions(*info);
    // A units system of its own, not the setup's.
    EXPECT_NE(info->units().get(), &model().unitSystem()->units());

    // One entry per unified channel: the main member behind a units member is no entry.
    const std::vector<std::shared_ptr<vlx::LogChannelInfo>>& entries = info->channels();
    ASSERT_EQ(entries.size(), channels().rows().size());
    for (std::size_t row = 0; row < entries.size(); ++row) {
        const UnifiedChannel& channel = *channels().rows()[row];
        ASSERT_TRUE(entries[row]);
        EXPECT_EQ(entries[row]->name, channel.name()) << row;
        EXPECT_EQ(entries[row]->effectiveUnit(), channel.effectiveUnits()) << row;
    }
    const auto entryOf = [&entries](const char* name) -> const vlx::LogChannelInfo* {
        for (const auto& entry : entries) {
            if (entry->name.toUtf8() == name)
                return entry.get();
        }
        return nullptr;
    };
    const vlx::LogChannelInfo* oilEntry = entryOf("Oil");
    ASSERT_NE(oilEntry, nullptr);
    // All three texts of the display units.
    EXPECT_EQ(oilEntry->effectiveUnit().quantity.toUtf8(), "pressure");
    EXPECT_EQ(oilEntry->effectiveUnit().unit.toUtf8(), "psi");
    EXPECT_TRUE(oilEntry->effectiveUnit().qualifier.empty());
    EXPECT_EQ(entryOf("Oil:Sensor"), nullptr);
    const vlx::LogChannelInfo* speedEntry = entryOf("Speed");
    ASSERT_NE(speedEntry, nullptr);
    EXPECT_EQ(speedEntry->effectiveUnit(), KilometresPerHour);

    // Asking again gives the same information; a snapshot does not follow later channels.
    channels().addChannel(6, L"Later");
    EXPECT_EQ(provider.getMathInfo().get(), info.get());
    EXPECT_EQ(entryOf("Later"), nullptr);
    EXPECT_EQ(info->channels().size(), entries.size());
}

TEST_F(SetupMathInfoTest, AProviderDoesNotKeepItsSetupAndOneMadeAfterItClosedOffersNoChannel)
{
    ASSERT_GT(channels().rowCount(), 0) << "a new setup has predefined channels";
    const std::weak_ptr<SetupModel> setup = m_model;
    const SetupMathInfo before(m_model);

    m_model.reset();
    EXPECT_TRUE(setup.expired()) << "the provider holds only a weak reference";

    SetupMathInfo after(setup);
    const kelm::RCPtr<vlx::MathInfo> info = after.getMathInfo();
    ASSERT_TRUE(info);
    expectConstantsAndFunctions(*info);
    EXPECT_TRUE(info->channels().empty());
    EXPECT_EQ(after.getMathInfo().get(), info.get());

    // Made from no setup at all: the same.
    SetupMathInfo none{std::weak_ptr<SetupModel>()};
    expectConstantsAndFunctions(*none.getMathInfo());
    EXPECT_TRUE(none.getMathInfo()->channels().empty());
}

TEST_F(SetupMathInfoTest, ASetupWithoutChannelsOffersNone)
{
    // Every channel item taken out of the store, predefined ones included.
    std::vector<kelm::RCPtr<SetupItem>> items;
    for (const kelm::GuardedPtr<SetupChannel>& channel : channels().master().channels()) {
        if (channel)
            items.push_back(channel->item());
    }
    ASSERT_FALSE(items.empty());
    edit([&] {
        for (const kelm::RCPtr<SetupItem>& item : items)
            item->removeFromParent();
    });
    ASSERT_EQ(channels().rowCount(), 0);

    SetupMathInfo provider(m_model);
    expectConstantsAndFunctions(*provider.getMathInfo());
    EXPECT_TRUE(provider.getMathInfo()->channels().empty());
}
