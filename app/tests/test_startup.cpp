// Start-up pieces that need no application object: the fake profile of help generation, the
// setup library's wiring seen from a new setup, the model of help generation's simulated
// display, and the update feed.
#include "app_app.h"
#include "app_displayfinding.h"
#include "app_helpgeneration.h"
#include "app_setupcompanions.h"

#include "settings_usersettings.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_simulatedvalueseams.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "document/setup_fatalerror.h"
#include "document/setup_tempfolder.h"
#include "gauges/setup_gaugefactory.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"

#include "logdata/vlx_samplecachestore.h"

#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "system/kelm_path.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using kelm::String;
using testing::EndsWith;
using testing::StartsWith;

namespace fs = std::filesystem;

namespace {

class FakeProfileTest : public testing::Test
{
protected:
    // setFakeProfileBase returns the base it replaces, which is kept for the destructor.
    FakeProfileTest() : m_previousBase(app::setFakeProfileBase(String::fromUtf8(m_base.path().string()))) {}
    // The base and both folder overrides are process-wide. They are put back here, before the
    // members go, so no later test is pointed at a deleted temporary folder.
    ~FakeProfileTest() override
    {
        app::setFakeProfileBase(m_previousBase);
        kelm::AppDataFolderOverride().clear();
        kelm::DocumentsFolderOverride().clear();
    }

    // Has to stay declared before m_previousBase: members are initialised in this order, and the
    // initialiser of m_previousBase already reads the folder's path.
    testsupport::TempDir m_base;
    String m_previousBase;
};

// useFakeProfile reports failure through its returned text, and an empty text means success. Here
// the base exists but its KELM folder does not; the function names that folder and does not create
// it.
TEST_F(FakeProfileTest, AMissingFolderGivesTheTextEndingInTheFolder)
{
    const std::string text = app::useFakeProfile().toUtf8();
    EXPECT_THAT(text, StartsWith("Helpgen: Fake user folder does not exist, it must be created by administrator "
                                 "with full read/write permissions\n"));
    EXPECT_THAT(text, EndsWith((m_base / "KELM").string()));
    // On failure the override is left unset, so the per-user files are not half redirected.
    EXPECT_TRUE(kelm::AppDataFolderOverride().empty());
}

TEST_F(FakeProfileTest, APresentFolderTakesThePerUserFiles)
{
    fs::create_directories(m_base / "KELM");
    EXPECT_EQ(app::useFakeProfile(), L"");
    EXPECT_EQ(kelm::AppDataFolderOverride().toUtf8(), (m_base / "KELM" / ".config").string());
    EXPECT_EQ(kelm::DocumentsFolderOverride().toUtf8(), (m_base / "KELM" / "Documents").string());
    // StandardFolder has to follow the override too. Only the start is compared, which leaves room
    // for a subfolder below .config.
    EXPECT_THAT(kelm::StandardFolder(1, false).toUtf8(), StartsWith((m_base / "KELM" / ".config").string()));
}

// Deliberately without the fixture: this checks the base the program has by default, and so
// depends on the fixture having restored it.
TEST(FakeProfile, TheDesignedFolder)
{
    EXPECT_EQ(app::fakeProfileFolder(), L"/home/KELM");
}

TEST(SetupCompanions, ANewSetupFindsEachCompanion)
{
    // setupCompanionFactories() gives a reference to the shared set, so this has to be a copy; a
    // reference would change along with the installation and leave nothing to restore.
    const SetupCompanionFactories saved = setupCompanionFactories();
    // The setter returns the writer it replaces. Setting null first means that a writer found
    // after the installation can only come from it.
    const SetupBackupWriter savedWriter = setSetupBackupWriter(nullptr);
    const SetupErrorMessage savedMessage = setSetupErrorMessage(nullptr);

    app::installSetupCompanions();
    {
        // The model lives in its own block so that it is destroyed while the installed factories
        // are still in place.
        const std::shared_ptr<SetupModel> model = newSetupModel(9);
        EXPECT_NE(model->unifiedChannelModel(), nullptr);
        EXPECT_NO_THROW(model->ledSetup());
        EXPECT_NE(model->graphicModelOrNull(), nullptr);
        EXPECT_NE(model->graphicInputModelOrNull(), nullptr);
        EXPECT_NE(screenOf(*model), nullptr);
        EXPECT_NE(screenGraphicsOf(*model), nullptr);
    }
    // The fatal path's writer and its message to the user.
    EXPECT_TRUE(static_cast<bool>(setSetupBackupWriter(savedWriter)));
    // One call does both jobs: it puts the saved message back and returns the installed one, which
    // must not be empty.
    EXPECT_TRUE(static_cast<bool>(setSetupErrorMessage(savedMessage)));
    setupCompanionFactories() = saved;
}

TEST(SetupCompanions, SampleCachesBeyondAMebibyteGetAFileInTheTemporaryFolder)
{
    const SetupCompanionFactories saved = setupCompanionFactories();
    const SetupBackupWriter savedWriter = setSetupBackupWriter(nullptr);
    const SetupErrorMessage savedMessage = setSetupErrorMessage(nullptr);
    const testsupport::TempDir base;
    const String savedBase = configuredTempBaseFolderSetting();
    setConfiguredTempBaseFolderSetting(String::fromUtf8(base.path().string()));
    // Emptied beforehand, so that the file found below shows the installation supplied a namer.
    vlx::setTempFileNamer({});

    app::installSetupCompanions();
    {
        vlx::TypedSampleCache small;
        // Exactly as many elements as fit the limit. The limit itself still counts as memory, and
        // only a larger cache gets a file.
        small.create(vlx::TypedSampleCache::MemoryLimit / vlx::TypedSampleCache::ElementSize);
        EXPECT_FALSE(small.isFileBacked()) << "1 MiB stays in memory";

        vlx::TypedSampleCache cache;
        // 262144 elements pass 1 MiB (1048576 bytes) as soon as one element takes more than 4
        // bytes.
        ASSERT_NO_THROW(cache.create(1 << 18));
        ASSERT_TRUE(cache.isFileBacked());
        const fs::path file = cache.filePath().toUtf8();
        const fs::path folder = tempFolderPath().toUtf8();
        // A bare file name has an empty parent path, which would equal an empty folder; this keeps
        // the next comparison from passing that way.
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(file.parent_path(), folder);
        EXPECT_THAT(file.filename().string(), StartsWith("SampleCache-"));
        EXPECT_THAT(file.filename().string(), EndsWith(".tmp"));
        EXPECT_TRUE(fs::exists(file));
        EXPECT_EQ(fs::file_size(file), std::uintmax_t{1 << 18} * sizeof(vlx::Sample));
        // Index 200000 lies inside the 262144 elements and far from the start, so the round trip
        // does not rest on the first few bytes.
        cache.write(200000, vlx::Sample::real(2.5));
        EXPECT_EQ(cache.elementAt(200000), vlx::Sample::real(2.5));
        // Resetting the cache must delete its file at once, while the cache object itself still
        // exists.
        cache.reset();
        EXPECT_FALSE(fs::exists(file)) << "the file goes with the cache";
    }

    vlx::setTempFileNamer({});
    // Restored only after the block above has ended, when both caches have let go of their
    // storage.
    setConfiguredTempBaseFolderSetting(savedBase);
    setSetupBackupWriter(savedWriter);
    setSetupErrorMessage(savedMessage);
    setupCompanionFactories() = saved;
}

// The program links the setup library's files only where something names them: a gauge kind
// registered from its own file alone was missing here and loaded as an unknown gauge.
TEST(SetupCompanions, TheProgramMakesEveryBuiltGaugeKind)
{
    // Each code is asked of the factory by number, without naming the gauge's class, so the check
    // itself does not pull a gauge's file into the link. A new kind has to be added to the list to
    // be covered.
    for (const std::uint16_t code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 20, 23, 25, 28, 31, 34, 35, 38, 39, 40, 42, 45})
        EXPECT_TRUE(gaugeFactoryMakes(code)) << code;
}

TEST(SetupCompanions, SimulatedValuesUseTheSetupsNumberFormats)
{
    const SetupCompanionFactories saved = setupCompanionFactories();
    app::installSetupCompanions();
    // The plain decimal text would keep every digit and ignore the hexadecimal request.
    EXPECT_EQ(formatSimulatedValue(3.14159, kelm::String(L"#.#"), nullptr), "3.1");
    // The format decides the base as well as the digits: 255 with "x" becomes ff with its 0x
    // prefix.
    EXPECT_EQ(formatSimulatedValue(255.0, kelm::String(L"x"), nullptr), "0xff");
    // An empty format means no decimals, and the value is rounded rather than cut: 3.7 gives 4,
    // not 3.
    EXPECT_EQ(formatSimulatedValue(3.7, kelm::String(), nullptr), "4");
    // The formatter has a setter of its own, so it is emptied separately from the factories.
    setSimulatedValueFormatter({});
    setupCompanionFactories() = saved;
}

TEST(SetupCompanions, TheChannelFilterAsksTheToolkitForTheWindowText)
{
    const SetupCompanionFactories saved = setupCompanionFactories();
    app::installSetupCompanions();
    {
        const std::shared_ptr<SetupModel> model = newSetupModel(9);
        const kelm::RefCountedGuardedPtr<ChannelFilterModel> all =
            model->unifiedChannelModel()->channelFilterModel(ChannelFilterFlags());
        int predefinedRow = -1;
        // Stops at the first predefined channel. If there is none, the row stays -1 and the
        // assertion below ends the test before an index is made from it.
        for (int row = 0; row < all->rowCount() && predefinedRow < 0; ++row) {
            if (all->channelAt(row)->kindFlags().has(ChannelFilterFlag::Predefined))
                predefinedRow = row;
        }
        ASSERT_GE(predefinedRow, 0) << "a new setup has predefined channels";
        const kelm::ModelIndex index = all->index(predefinedRow, 0, kelm::ModelIndex::invalid());

        // Each answer follows the toolkit's colour of the moment, a fifth of the way to blue.
        struct Case
        {
            // The drawn colour is four fifths of the text colour plus a fifth of pure blue. For
            // {100, 50, 0}: 80, 40 and 0 + 51. For white: 204, 204 and 204 + 51 = 255.
            kelm::gui::wx::Rgba windowText;
            kelm::ModelColour drawn;
        } cases[] = {
            {{100, 50, 0, 255}, {80, 40, 51, 255}},
            {{0, 0, 0, 255}, {0, 0, 51, 255}},
            {{255, 255, 255, 255}, {204, 204, 255, 255}},
        };
        // The same model and index are asked again after each change, so a colour remembered from
        // an earlier answer would fail from the second case on.
        for (const Case& c : cases) {
            kelm::gui::wx::setSystemColourOverride(ChannelFilterModel::WindowTextColour, c.windowText);
            const wxColour toolkit = kelm::gui::wx::systemColour(ChannelFilterModel::WindowTextColour);
            // Confirms that the override reached the toolkit; without it a wrong colour below
            // could not be blamed on the filter model.
            ASSERT_EQ(toolkit.Red(), c.windowText.red);
            const auto colour = all->attribute(index, kelm::ValueRole::TextColour);
            ASSERT_TRUE(colour);
            EXPECT_EQ(*colour, c.drawn);
        }
    }
    kelm::gui::wx::setSystemColourOverride(ChannelFilterModel::WindowTextColour, kelm::gui::wx::Rgba{0, 0, 0, 0});
    setupCompanionFactories() = saved;
}

TEST(UpdateFeed, TheBetaChannelSetting)
{
    UserSettings& settings = UserSettings::instance();
    settings.setValue(L"update_use_beta_channel", kelm::Variant(true));
    // The whole address has to match, and the host part may hold no slash. The beta address
    // therefore cannot satisfy the plain pattern below, nor the plain one this.
    EXPECT_THAT(updateFeedUrl().toUtf8(), testing::MatchesRegex("https://[^/]+/check/beta/ksm\\.xml"));
    settings.setValue(L"update_use_beta_channel", kelm::Variant(false));
    EXPECT_THAT(updateFeedUrl().toUtf8(), testing::MatchesRegex("https://[^/]+/check/ksm\\.xml"));
    // The settings object is shared by the process, so the key is removed instead of being left at
    // false.
    settings.remove(L"update_use_beta_channel");
}

} // namespace

TEST(DisplayFinding, TheSimulatedDisplayIsTheOpenSetupsModelElseTheDefaultProduct)
{
    // Asked before the companions are installed: the answer without a setup does not depend on
    // them.
    EXPECT_EQ(app::fakeDisplayModelFor(nullptr), Display::DriverInfo::findByName(L"Legacy Display"));
    const SetupCompanionFactories saved = setupCompanionFactories();
    app::installSetupCompanions();
    {
        const std::shared_ptr<SetupModel> model = newSetupModel(21);
        const Display::DriverInfoPtr found = app::fakeDisplayModelFor(model.get());
        // Ends the test on a null result, since the next line reads through the pointer.
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name(), L"PX4-68");
    }
    setupCompanionFactories() = saved;
}
