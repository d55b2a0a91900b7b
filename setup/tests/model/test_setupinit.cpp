// The initialisation of a setup model: its logged steps, what a preview leaves out, the fixes
// of loading, the companion models and what the setup answers without them.
#include "channels/setup_channelfilterkinds.h"
#include "document/setup_companions.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undohandler.h"

#include "testsupport.h"
#include "testsupport_logging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Keeps, in logged order, the lines whose text right after the marker starts with "SetupModel:",
// and cuts off everything up to and including the marker. A line ending in "<Info> :SetupModel:
// init" yields "SetupModel: init"; lines of another level or another source are dropped.
std::vector<std::string> setupModelLines(const testsupport::RecordedLog& log)
{
    const std::string marker = "<Info> :";
    std::vector<std::string> found;
    for (const std::string& line : log.lines) {
        // 11 is the length of "SetupModel:" and has to change with it. When the marker ends the
        // line, the compare starts at the line's end, which is still a valid position, and simply
        // finds no match.
        const auto at = line.find(marker);
        if (at != std::string::npos && line.compare(at + marker.size(), 11, "SetupModel:") == 0)
            found.push_back(line.substr(at + marker.size()));
    }
    return found;
}

// A check model whose orphan check repairs something through the nodes, and which counts
// what it is asked to run.
class RepairingChecks final : public SetupCheckModel
{
public:
    // Both references are kept, so the run list has to outlive the setup; the tests declare it
    // before the setup for that reason.
    explicit RepairingChecks(::Setup& model, std::vector<std::string>& runs) : m_model(model), m_runs(runs) {}
    // This check and the next leave no entry, so the run list holds just the gauge, load and
    // orphan checks.
    void runReferencesCheck() override {}
    void runChecks() override {}
    void runGaugesCheck() override { m_runs.push_back("gauges"); }
    void runLoadChecks() override { m_runs.push_back("load"); }
    void runOrphanedCheck() override
    {
        m_runs.push_back("orphans");
        // The write goes through the node and not straight to the storage, so the setup sees it as
        // a change to itself and its revision moves.
        m_model.setupItem()->setUtf8(VID_NAME, "repaired");
    }

private:
    ::Setup& m_model;
    std::vector<std::string>& m_runs;
};

// Stands in for the channel list and notes what the setup asks of it. Its signal is never emitted,
// so nothing that listens to it reacts during these tests.
class FakeChannels final : public SetupChannelModel
{
public:
    explicit FakeChannels(std::vector<std::string>& calls) : m_calls(calls) {}
    const kelm::Signal<>& changed() const override { return m_changed; }
    void loadChannels(bool reduced) override { m_calls.push_back(reduced ? "load reduced" : "load"); }
    void applyUnitPreferences() override { m_calls.push_back("apply units"); }
    void clearChannels() override { m_calls.push_back("clear channels"); }

private:
    kelm::Signal<> m_changed;
    std::vector<std::string>& m_calls;
};

// Notes page loading and its own destruction in the shared call list, which shows where the
// screen's release falls among the other companions' calls. The list must therefore still exist
// when the setup is destroyed.
class FakeScreen final : public SetupScreen
{
public:
    FakeScreen(::Setup& model, std::vector<std::string>& calls) : m_model(model), m_calls(calls) {}
    ~FakeScreen() override { m_calls.push_back("screen gone"); }
    void loadPages() override { m_calls.push_back("load pages"); }
    kelm::RCPtr<SetupItemImpl> page(int number) const override
    {
        // The stored file has pages 0 and 3 but no 7, so an answer for 7 can only have come from
        // this screen, and null for 3 shows that the stored pages were not searched.
        return number == 7 ? m_model.setupItem() : nullptr;
    }

private:
    ::Setup& m_model;
    std::vector<std::string>& m_calls;
};

class SetupInitTest : public ::testing::Test
{
protected:
    SetupInitTest()
    {
        Obsidia5::Session session;
        OB5_Item setup = setuptest::addChild(OB5_getRoot(session.handle()), 23);
        const std::uint16_t displayType = 1;
        const std::int32_t compatibility = 1;
        // The values are stored as raw bytes, so the variable's type sets the stored width: two
        // bytes for the display type, four for the compatibility version.
        OB5_setValue(setup, VID_DISPLAY_TYPE, &displayType, sizeof displayType);
        OB5_setValue(setup, VID_COMPATIBILITY_VERSION, &compatibility, sizeof compatibility);
        // Pages 0 and 3, so that the page look-up has something to find.
        for (std::uint16_t number : {0, 3}) {
            OB5_Item page = setuptest::addChild(setup, TID_SCREEN_PAGES);
            // The numbers differ from the positions: page 3 is the second child, at index 1. A
            // look-up that confused number and index would miss it.
            OB5_setValue(page, VID_IDNUM, &number, sizeof number);
        }
        // A constructor cannot use the ASSERT macros, because they return from the function on
        // failure, so a failed save is reported and the test goes on.
        EXPECT_EQ(session.saveToFile(m_path.toStdWString()), OB5_OK);
        m_stored = setuptest::memorySave(session.handle());
    }
    // The factories are shared by the whole process, and tests put in lambdas that refer to their
    // own locals. Those locals are gone once the test body ends, so the saved set must be back
    // before another setup is made.
    ~SetupInitTest() override { setupCompanionFactories() = m_savedFactories; }

    // Members are initialised in the order declared, and later ones use earlier ones: the logger
    // needs the log, and the path needs the directory. All are ready before the constructor body
    // saves to the path.
    std::shared_ptr<testsupport::RecordedLog> m_log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger m_logger{testsupport::recordingLogger(m_log)};
    testsupport::TempDir m_dir;
    kelm::String m_path{(m_dir / "init.px76.ksm").wstring()};
    std::vector<std::uint8_t> m_stored;
    SetupCompanionFactories m_savedFactories = setupCompanionFactories();
};

} // namespace

// The whole list is compared, so a step that is added, dropped or moved fails the test, not just a
// missing one.
TEST_F(SetupInitTest, AnOpenLogsEveryStepInOrder)
{
    auto model = openSetupModel(m_path);
    EXPECT_TRUE(model->isInitialized());
    EXPECT_THAT(setupModelLines(*m_log),
                ElementsAre("SetupModel: open file", "SetupModel: initSetupChecker", "SetupModel: validate",
                            "SetupModel: init", "SetupModel: loadNodeStructure", "SetupModel: loadVersion",
                            "SetupModel: Remove font tables", "SetupModel: Fix gauge group references",
                            "SetupModel: create unit preferences", "SetupModel: create channel model",
                            "SetupModel: create graphic model", "SetupModel: create screen model",
                            "SetupModel: load channels", "SetupModel: load graphic inputs",
                            "SetupModel: Load Fonts", "SetupModel: load screens",
                            "SetupModel: applyUnitPreferences", "SetupModel: Run startup setup checks",
                            "SetupModel: Run orphan checks", "SetupModel: Run gauge checks",
                            "SetupModel: initialized"));
}

TEST_F(SetupInitTest, APreviewChecksNothingWritesNothingAndDoesNotFollowTheHistory)
{
    std::vector<std::string> runs;
    // The factory is installed although a preview is opened, so an empty run list means the checks
    // were held back and not that there was no check model to run.
    setupCompanionFactories().checkModel = [&runs](::Setup& model) {
        return std::make_unique<RepairingChecks>(model, runs);
    };
    auto preview = openPreview(m_path);
    EXPECT_THAT(setupModelLines(*m_log),
                ElementsAre("SetupModel: open file", "SetupModel: initSetupChecker", "SetupModel: validate",
                            "SetupModel: skipping validate for preview", "SetupModel: init",
                            "SetupModel: loadNodeStructure", "SetupModel: loadVersion",
                            "SetupModel: create channel model", "SetupModel: create graphic model",
                            "SetupModel: create screen model", "SetupModel: load channels",
                            "SetupModel: load graphic inputs", "SetupModel: Load Fonts", "SetupModel: load screens",
                            "SetupModel: applyUnitPreferences", "SetupModel: initialized"));
    EXPECT_TRUE(runs.empty());
    EXPECT_FALSE(preview->setupCheckModel().isEnabled());
    // Comparing the saved bytes with those of the fixture's session catches a write that none of
    // the logged steps would reveal.
    EXPECT_EQ(setuptest::memorySave(preview->session().handle()), m_stored);

    // An undo that the storage replays reaches the nodes of an opened setup only.
    for (auto model : {preview, openSetupModel(m_path)}) {
        kelm::CommandHistory history;
        model->setUndoHandler(&history);
        setuptest::RecordingListener heard;
        model->setupItem()->addListener(&heard);
        // Writes through the storage, past the node. The size 2 covers the letter and its
        // terminating zero.
        model->storage().setValue(model->setupItem()->storageItem(), VID_NAME, "x", 2);
        history.undo();
        // For the preview both sides are true, as nothing was heard; for the opened setup both are
        // false, as the listener was told.
        EXPECT_EQ(heard.heard.empty(), model->isPreview());
        // The listener and the history are locals of the loop body, while the preview lives on
        // after it, so both are detached before they go out of scope.
        model->setupItem()->removeListener(&heard);
        model->setUndoHandler(nullptr);
    }
}

TEST_F(SetupInitTest, ARepairOfTheOrphanCheckOpensTheSetupModified)
{
    std::vector<std::string> runs;
    setupCompanionFactories().checkModel = [&runs](::Setup& model) {
        return std::make_unique<RepairingChecks>(model, runs);
    };
    auto model = openSetupModel(m_path);
    // The checks after a change may follow once the repair is announced.
    ASSERT_GE(runs.size(), 3u);
    // Only the first three entries are compared, since the repair may trigger further runs. The
    // size assertion before it keeps the iterator range valid.
    EXPECT_THAT(std::vector(runs.begin(), runs.begin() + 3), ElementsAre("load", "orphans", "gauges"));
    EXPECT_TRUE(model->autoFixesApplied());
    EXPECT_NE(model->revision(), model->savedRevision());

    kelm::CommandHistory history;
    model->setUndoHandler(&history);
    // Row 0 is read right after the history is attached and before any edit, so its text describes
    // the state in which the setup was opened.
    EXPECT_EQ(history.displayText(kelm::ModelIndex(0, 0), kelm::ValueRole::DisplayText),
              L"Automatic Fixes Applied");
    // The history was declared after the setup and is destroyed first, so it has to be detached
    // here.
    model->setUndoHandler(nullptr);

    // A new setup opens unmodified whatever its checks did.
    runs.clear();
    // The same factory is still installed, so the orphan check writes its repair here too. The
    // flag and the revisions below show that it does not count as a change in a new setup.
    auto made = newSetupModel(1);
    ASSERT_GE(runs.size(), 3u);
    EXPECT_THAT(std::vector(runs.begin(), runs.begin() + 3), ElementsAre("load", "orphans", "gauges"));
    EXPECT_FALSE(made->autoFixesApplied());
    EXPECT_EQ(made->revision(), made->savedRevision());
    EXPECT_FALSE(made->mustRename());
}

TEST_F(SetupInitTest, CompanionsAreMadeInOrderAndReleasedWithTheSetup)
{
    std::vector<std::string> calls;
    auto& factories = setupCompanionFactories();
    // Unlike the screen and LED factories, this one adds no entry when it is called, so the lists
    // below do not show when the channel model is made.
    factories.channelModel = [&calls](::Setup&) { return std::make_unique<FakeChannels>(calls); };
    factories.screen = [&calls](::Setup& model) {
        calls.push_back("screen");
        return std::make_unique<FakeScreen>(model, calls);
    };
    factories.ledSetup = [&calls](::Setup&) {
        calls.push_back("leds");
        return std::make_unique<SetupLedSetup>();
    };
    {
        // The preview lives in its own block so that its release has already added its entries
        // when the list is compared.
        auto preview = openPreview(m_path);
        EXPECT_EQ(preview->page(7), preview->setupItem());   // the screen answers
        EXPECT_EQ(preview->page(3), nullptr);
        EXPECT_NO_THROW(preview->ledSetup());
        EXPECT_NO_THROW(preview->channelModel());
    }
    // A preview asks for the reduced channel load, an opened setup for the full one. On release
    // the screen goes before the channels are cleared.
    EXPECT_THAT(calls, ElementsAre("screen", "load reduced", "load pages", "leds", "screen gone", "clear channels"));

    calls.clear();
    auto model = openSetupModel(m_path);
    EXPECT_THAT(calls, ElementsAre("screen", "load", "load pages", "leds"));
    calls.clear();
    model->applyUnitPreferences();
    EXPECT_THAT(calls, ElementsAre("apply units"));
    // Nothing is pending without unit preferences, and nothing while an import fills the setup.
    model->setImportInProgress(true);
    EXPECT_FALSE(model->unitPreferencesPending());
    // The list still holds the single entry from the direct call above, so this call passed
    // nothing on to the channel model.
    model->applyUnitPreferencesIfNeeded();
    EXPECT_THAT(calls, ElementsAre("apply units"));
}

TEST_F(SetupInitTest, MissingCompanionsAreReportedByName)
{
    auto model = openSetupModel(m_path);
    // Turns the outcome into text, so an access that does not throw shows up as a readable
    // mismatch. Both returns must have the same type for the lambda's return type to be deduced,
    // hence the explicit std::string.
    const auto message = [](auto&& access) {
        try {
            access();
        } catch (const kelm::InternalException& e) {
            return e.message().toUtf8();
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([&] { model->ledSetup(); }), "LED setup not created yet.");
    EXPECT_EQ(message([&] { model->alarmTriggerModel(); }), "Alarm trigger model not created yet.");
    EXPECT_EQ(message([&] { model->channelModel(); }), "Channel model not created yet.");
    EXPECT_EQ(message([&] { model->tagDefinitions(); }), "Tag definitions model not created yet.");
    EXPECT_EQ(message([&] { model->applyUnitPreferences(); }), "Channel model not created yet.");

    // Without a screen the pages are found by number among the stored ones.
    ASSERT_NE(model->page(3), nullptr);
    // The fallback 0xFFFF differs from the expected 3, so a page without a number could not pass.
    EXPECT_EQ(Obsidia5::getU16Or(model->page(3)->storageItem(), VID_IDNUM, 0xFFFF), 3);
    EXPECT_EQ(model->page(0), model->setupItem()->implChildAt(TID_SCREEN_PAGES, 0));
    // A number that no stored page carries gives null, not an exception as the missing companions
    // above do.
    EXPECT_EQ(model->page(32000), nullptr);
}

TEST_F(SetupInitTest, TheTagModelIsMadeOnce)
{
    int made = 0;
    setupCompanionFactories().tagDefinitions = [&made](::Setup&) {
        ++made;
        return std::make_unique<SetupTagDefinitions>();
    };
    auto model = openSetupModel(m_path);
    SetupTagDefinitions* first = &model->tagDefinitions();
    EXPECT_EQ(&model->tagDefinitions(), first);
    // Counts over the opening and both look-ups, so it holds whether the model is made while
    // opening or on first use.
    EXPECT_EQ(made, 1);
}

TEST_F(SetupInitTest, TheDefaultSetupIsMadeOnceAndRefusesEdits)
{
    auto model = openSetupModel(m_path);
    // Drops the lines logged while opening, so the count below covers only the two requests for
    // the default setup.
    m_log->lines.clear();
    std::shared_ptr<::Setup> first = model->defaultSetup();
    EXPECT_EQ(model->defaultSetup(), first);
    EXPECT_EQ(std::count_if(m_log->lines.begin(), m_log->lines.end(),
                            [](const std::string& line) {
                                return line.find("Creating default setup for comparisons") != std::string::npos;
                            }),
              1);
    EXPECT_EQ(first->loadMode(), LoadMode::New);
    // The default setup takes the display type of the setup it is compared with, which the fixture
    // stored as 1.
    EXPECT_EQ(first->displayDefinition().displayTypeId, 1);
    // Every edit runs in an undo scope, and none can open on it.
    try {
        // The constructor is expected to throw, so the line after it is reached only if the scope
        // did open.
        kelm::SetupUndoScope scope(*first, kelm::String(L"Edit"));
        ADD_FAILURE() << "the scope opened";
    } catch (const kelm::EditingNotAllowedError& e) {
        EXPECT_EQ(e.message(), L"Editing of this object is not allowed");
    }
}

TEST_F(SetupInitTest, FontTablesGoExceptOnTheDisplaysThatReadThem)
{
    for (std::uint16_t displayType : {1, 6}) {
        Obsidia5::Session session;
        OB5_Item setup = setuptest::addChild(OB5_getRoot(session.handle()), 23);
        const std::int32_t compatibility = 1;
        OB5_setValue(setup, VID_DISPLAY_TYPE, &displayType, sizeof displayType);
        OB5_setValue(setup, VID_COMPATIBILITY_VERSION, &compatibility, sizeof compatibility);
        setuptest::addChild(setup, TID_FONT_TABLE);
        const auto path = m_dir / "fonts.ksm";
        ASSERT_EQ(session.saveToFile(path.wstring()), OB5_OK);
        auto model = openSetupModel(kelm::String(path.wstring()));
        // Display type 1 ends with no table and a reported fix; type 6 keeps its one table and
        // reports none. The removal itself is what marks the setup as fixed.
        EXPECT_EQ(model->setupItem()->childCount(TID_FONT_TABLE), displayType == 6 ? 1 : 0) << displayType;
        EXPECT_EQ(model->autoFixesApplied(), displayType != 6) << displayType;
    }
}

// The process's filter kinds follow the open setup's display; a preview, opened on the screen
// library's worker, is another display's and must not change them under the open setup.
TEST(SetupInitFilterKinds, APreviewOfAnotherDisplayLeavesTheOpenSetupsKinds)
{
    // Zero means not found yet, which works because the search starts at type 1. A later match
    // replaces an earlier one until both kinds are found: if types 1 and 2 had the filter and 3
    // did not, the result would be 2 and 3.
    int with = 0;
    int without = 0;
    for (int type = 1; type < 64 && (with == 0 || without == 0); ++type) {
        DisplayDefinition definition;
        definition.setDisplayType(static_cast<std::uint16_t>(type));
        // A type without supported ids would otherwise be taken for a display that lacks the
        // filter.
        if (definition.supportedTypeIds.empty())
            continue;
        (definition.supportedTypeIds.contains(TID_TIME_FILTER_SSR) ? with : without) = type;
    }
    ASSERT_NE(with, 0);
    ASSERT_NE(without, 0);

    testsupport::TempDir folder;
    const std::string other = (folder.path() / "other.ksm").string();
    // Made and saved before the setup under test, because making a setup can itself change the
    // shared kinds. This one is released at the end of the statement and only its file is used
    // later.
    ASSERT_TRUE(newSetupModel(without)->saveAs(kelm::String::fromUtf8(other)));

    const std::shared_ptr<SetupModel> open = newSetupModel(with);
    // Confirms the starting state; without it the last check would not show that the preview left
    // the kinds unchanged.
    ASSERT_TRUE(ChannelFilter::sharedTypeModel().contains(TID_TIME_FILTER_SSR));
    const std::shared_ptr<SetupModel> preview = openPreview(kelm::String::fromUtf8(other));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(ChannelFilter::sharedTypeModel().contains(TID_TIME_FILTER_SSR));
}
