#include "export/setup_autosavelockedsetup.h"

#include "document/setup_tempfolder.h"
#include "export/setup_exportjobs.h"
#include "export/test_jobsfixture.h"

#include "data/kelm_variant.h"
#include "xml/kelm_settingsstore.h"

#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using kelm::AutoSaveLockedSetup;
using kelm::AutoSaveLockedSetupNaming;
using kelm::OverwriteAutoSave;
using lockedtest::Bytes;

namespace {

class RecordingNotifications final : public AutoSaveNotifications
{
public:
    void show(int level, const kelm::String& text) override { shown.emplace_back(level, text.toUtf8()); }
    void showWithExplore(const kelm::String& text, const kelm::String& path) override
    {
        explored.emplace_back(text.toUtf8(), path.toUtf8());
    }
    std::vector<std::pair<int, std::string>> shown;
    std::vector<std::pair<std::string, std::string>> explored;
};

class ScriptedPrompt final : public AutoSaveOverwritePrompt
{
public:
    Answer ask(const kelm::String& target, AutoSaveLockedSetup mode) override
    {
        asked.push_back(target.toUtf8());
        modes.push_back(mode);
        return answer;
    }
    Answer answer;
    std::vector<std::string> asked;
    std::vector<AutoSaveLockedSetup> modes;
};

class AutoSaveTest : public jobstest::SavedSetupFixture
{
protected:
    AutoSaveTest()
    {
        AutoSaveLockedSetupService::forgetDontAskAgain();
        setAutoSaveHelpGenerationHook(nullptr);
        m_service.setPrompt(&m_prompt);
        m_service.setNotifications(&m_notifications);
        setting(AutoSaveLockedSetupService::ModeKey, L"OnSave");
    }
    ~AutoSaveTest() override
    {
        AutoSaveLockedSetupService::forgetDontAskAgain();
        setAutoSaveHelpGenerationHook(nullptr);
    }

    void setting(const char* key, const wchar_t* name)
    {
        m_settings.setValue(kelm::String::fromUtf8(key), kelm::Variant(kelm::String(name)));
    }

    // A built locked setup in a temporary file, as the worker leaves it.
    std::pair<std::shared_ptr<LockedSetup>, kelm::String> built(std::size_t size = 300)
    {
        auto locked = std::make_shared<LockedSetup>();
        locked->create();
        locked->writeData(lockedtest::imageOf(size));
        const kelm::String temporary = makeTempFileName(kelm::String(L"ls"));
        EXPECT_EQ(locked->save(temporary), 0);
        return {locked, temporary};
    }

    kelm::Settings m_settings;
    // Outlives the service, whose worker may still be in a build when a test ends.
    jobstest::WaitingRecordTable m_waiting;
    ScriptedPrompt m_prompt;
    RecordingNotifications m_notifications;
    AutoSaveLockedSetupService m_service{m_settings};
};

} // namespace

TEST(AutoSaveLockedSetupNames, TargetsForEachNaming)
{
    const kelm::String setup(L"/F/car.ksm");
    const std::string checksum = "0123456789ABCDEF0123456789ABCDEF";
    const std::pair<AutoSaveLockedSetupNaming, const char*> cases[] = {
        {AutoSaveLockedSetupNaming::MatchSetup, "/F/car.ksmp"},
        {AutoSaveLockedSetupNaming::MD5, "/F/0123456789ABCDEF0123456789ABCDEF.ksmp"},
        {AutoSaveLockedSetupNaming::MatchSetupDotMD5, "/F/car.0123456789ABCDEF0123456789ABCDEF.ksmp"},
        {static_cast<AutoSaveLockedSetupNaming>(7), "/F/car.ksmp"},
    };
    for (const auto& [naming, expected] : cases)
        EXPECT_EQ(AutoSaveLockedSetupService::lockedSetupPath(setup, checksum, naming).toUtf8(), expected);
}

TEST_F(AutoSaveTest, SettingsAreReadByTheirNames)
{
    setting(AutoSaveLockedSetupService::NamingKey, L"MatchSetupDotMD5");
    EXPECT_EQ(m_service.naming(), AutoSaveLockedSetupNaming::MatchSetupDotMD5);
    setting(AutoSaveLockedSetupService::NamingKey, L"NoSuchNaming");
    EXPECT_EQ(m_service.naming(), AutoSaveLockedSetupNaming::MatchSetup);
    setting(AutoSaveLockedSetupService::OverwriteKey, L"Never");
    EXPECT_EQ(m_service.overwriteRule(), OverwriteAutoSave::Never);
    setAutoSaveHelpGenerationHook([] { return true; });
    EXPECT_EQ(m_service.overwriteRule(), OverwriteAutoSave::AlwaysOverwrite);
    setting(AutoSaveLockedSetupService::ModeKey, L"WhenProgramming");
    EXPECT_EQ(m_service.mode(), AutoSaveLockedSetup::WhenProgramming);
    m_settings.remove(kelm::String::fromUtf8(AutoSaveLockedSetupService::ModeKey));
    EXPECT_EQ(m_service.mode(), AutoSaveLockedSetup::Never);
}

TEST_F(AutoSaveTest, TheModeDecidesWhichRequestBuilds)
{
    struct Case
    {
        const wchar_t* mode;
        int onSave;
        int onProgramming;
    };
    const Case cases[] = {
        {L"Never", AutoSaveAnswer::Ignore, AutoSaveAnswer::Ignore},
        {L"OnSave", AutoSaveAnswer::Ok, AutoSaveAnswer::Ignore},
        {L"WhenProgramming", AutoSaveAnswer::Ignore, AutoSaveAnswer::Ok},
    };
    // Paths that are no setups: the builds fail quietly in the background.
    const kelm::String path = pathOf("none.ksm");
    for (const Case& c : cases) {
        setting(AutoSaveLockedSetupService::ModeKey, c.mode);
        EXPECT_EQ(m_service.request(path), c.onSave) << c.mode;
        EXPECT_EQ(m_service.requestForProgramming(path), c.onProgramming) << c.mode;
        EXPECT_EQ(m_service.request(kelm::String()), AutoSaveAnswer::Ignore) << c.mode;
    }
}

TEST_F(AutoSaveTest, RequestsForAWaitingPathQueueItOnce)
{
    jobstest::WaitingRecordTable& waiting = m_waiting;
    Display::ExportServices services;
    services.recordTable = &waiting;
    m_service.setExportServices(services);

    ASSERT_EQ(m_service.request(setupPath()), AutoSaveAnswer::Ok);
    waiting.waitEntered(1);   // the build of the setup is under way, its entry gone
    const kelm::String other = pathOf("other.ksm");
    for (int i = 0; i < 3; ++i) {
        m_service.request(other);
        m_service.request(setupPath());
    }
    const std::deque<kelm::String> queued = m_service.queued();
    EXPECT_EQ(std::vector<kelm::String>(queued.begin(), queued.end()), (std::vector<kelm::String>{other, setupPath()}));
    waiting.release();
}

TEST_F(AutoSaveTest, ABuildPlacesTheLockedSetupNextToTheSetupAndLogsItsSteps)
{
    setting(AutoSaveLockedSetupService::NamingKey, L"MatchSetupDotMD5");
    m_settings.setValue(kelm::String::fromUtf8(AutoSaveLockedSetupService::EmbedFileNameKey), kelm::Variant(true));
    ASSERT_EQ(m_service.request(setupPath()), AutoSaveAnswer::Ok);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !m_notifications.explored.empty() || !m_notifications.shown.empty(); },
                                               std::chrono::seconds(60)));
    ASSERT_EQ(m_notifications.shown, (std::vector<std::pair<int, std::string>>{}));
    ASSERT_EQ(m_notifications.explored.size(), 1u);
    const std::string target = m_notifications.explored[0].second;
    EXPECT_EQ(m_notifications.explored[0].first, "Locked setup saved to " + target);

    Obsidia5::Session session = lockedtest::openStore(std::filesystem::path(kelm::String::fromUtf8(target).toStdWString()));
    const LockedSetup locked(session);
    EXPECT_EQ(target, (m_folder / ("car.px87." + locked.binaryChecksum() + ".ksmp")).string());
    EXPECT_EQ(locked.fileName(), setupPath());
    EXPECT_EQ(locked.sourceSha(), lockedtest::sha1Text(lockedtest::readFile(m_setupPath)));
    EXPECT_FALSE(locked.hasEmbeddedSource());
    Bytes binary;
    locked.verify(binary);
    ASSERT_GT(binary.size(), 14u);
    EXPECT_EQ(std::string(binary.begin(), binary.begin() + 10), "PX11 v3.00");

    const std::string log = [&] {
        const Bytes bytes = lockedtest::readFile(m_folder / "car.px87.ksm.log");
        return std::string(bytes.begin(), bytes.end());
    }();
    for (const char* line : {"Info: Generating thumbnails...\n", "Info: Building Setup...\n", "Info: Embedding source hashes...\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

TEST_F(AutoSaveTest, AFailedBuildIsOneErrorNotificationAndTheWorkerGoesOn)
{
    // The log file cannot be made: a folder stands at its name.
    std::filesystem::create_directory(m_folder / "car.px87.ksm.log");
    ASSERT_EQ(m_service.request(setupPath()), AutoSaveAnswer::Ok);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !m_notifications.shown.empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(m_notifications.shown.size(), 1u);
    EXPECT_EQ(m_notifications.shown[0].first, 1);

    // A setup that is no store: the log gets the error line.
    lockedtest::writeFile(m_folder / "junk.ksm", {1, 2, 3});
    m_notifications.shown.clear();
    ASSERT_EQ(m_service.request(pathOf("junk.ksm")), AutoSaveAnswer::Ok);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !m_notifications.shown.empty(); }, std::chrono::seconds(60)));
    ASSERT_EQ(m_notifications.shown.size(), 1u);
    const Bytes log = lockedtest::readFile(m_folder / "junk.ksm.log");
    EXPECT_EQ(std::string(log.begin(), log.end()).rfind("Error: ", 0), 0u);
    EXPECT_TRUE(m_notifications.explored.empty());
}

TEST_F(AutoSaveTest, PlacingFollowsTheOverwriteRule)
{
    struct Case
    {
        const char* name;
        const wchar_t* rule;
        bool targetExists;
        int answer;          // the prompt's button
        bool placed;
        bool asked;
    };
    const Case cases[] = {
        {"new target, ask", L"AlwaysAsk", false, AutoSaveAnswer::DontOverwrite, true, false},
        {"new target, never", L"Never", false, AutoSaveAnswer::DontOverwrite, true, false},
        {"existing, never", L"Never", true, AutoSaveAnswer::Overwrite, false, false},
        {"existing, always", L"AlwaysOverwrite", true, AutoSaveAnswer::DontOverwrite, true, false},
        {"existing, asked: overwrite", L"AlwaysAsk", true, AutoSaveAnswer::Overwrite, true, true},
        {"existing, asked: don't", L"AlwaysAsk", true, AutoSaveAnswer::DontOverwrite, false, true},
        {"existing, prompt closed", L"AlwaysAsk", true, AutoSaveAnswer::Closed, false, true},
    };
    const std::filesystem::path target = m_folder / "car.px87.ksmp";
    for (const Case& c : cases) {
        setting(AutoSaveLockedSetupService::OverwriteKey, c.rule);
        std::filesystem::remove(target);
        if (c.targetExists)
            lockedtest::writeFile(target, {7});
        m_prompt.asked.clear();
        m_prompt.answer = {c.answer, false};
        const auto [locked, temporary] = built();
        m_service.finishSave(locked, setupPath(), temporary);
        EXPECT_EQ(lockedtest::readFile(target) != Bytes{7} && std::filesystem::exists(target), c.placed) << c.name;
        EXPECT_EQ(std::filesystem::exists(std::filesystem::path(temporary.toStdWString())), !c.placed) << c.name;
        EXPECT_EQ(m_prompt.asked.size(), c.asked ? 1u : 0u) << c.name;
    }
    EXPECT_EQ(m_prompt.modes.back(), AutoSaveLockedSetup::OnSave);
}

TEST_F(AutoSaveTest, DontAskAgainIsRememberedForTheProcessButNotFromAClosedPrompt)
{
    setting(AutoSaveLockedSetupService::OverwriteKey, L"AlwaysAsk");
    const std::filesystem::path target = m_folder / "car.px87.ksmp";
    lockedtest::writeFile(target, {7});

    m_prompt.answer = {AutoSaveAnswer::Closed, true};
    auto [first, firstTemp] = built();
    m_service.finishSave(first, setupPath(), firstTemp);
    m_prompt.answer = {AutoSaveAnswer::DontOverwrite, true};
    auto [second, secondTemp] = built();
    m_service.finishSave(second, setupPath(), secondTemp);
    EXPECT_EQ(m_prompt.asked.size(), 2u);   // closing stored nothing

    m_prompt.answer = {AutoSaveAnswer::Overwrite, false};
    for (int i = 0; i < 3; ++i) {
        auto [later, laterTemp] = built(400 + static_cast<std::size_t>(i));
        m_service.finishSave(later, setupPath(), laterTemp);
    }
    EXPECT_EQ(m_prompt.asked.size(), 2u);
    EXPECT_EQ(lockedtest::readFile(target), Bytes{7});

    // "Overwrite" remembered overwrites without asking.
    AutoSaveLockedSetupService::forgetDontAskAgain();
    m_prompt.answer = {AutoSaveAnswer::Overwrite, true};
    auto [third, thirdTemp] = built();
    m_service.finishSave(third, setupPath(), thirdTemp);
    lockedtest::writeFile(target, {7});
    auto [fourth, fourthTemp] = built();
    m_service.finishSave(fourth, setupPath(), fourthTemp);
    EXPECT_EQ(m_prompt.asked.size(), 3u);
    EXPECT_NE(lockedtest::readFile(target), Bytes{7});
}

TEST_F(AutoSaveTest, TheSourceIsNeverReplacedAndHelpGenerationAlwaysOverwrites)
{
    const std::filesystem::path source = m_folder / "already.ksmp";
    lockedtest::writeFile(source, {5, 5});
    auto [locked, temporary] = built();
    m_service.finishSave(locked, kelm::String(source.wstring()), temporary);
    EXPECT_EQ(lockedtest::readFile(source), (Bytes{5, 5}));
    EXPECT_TRUE(m_notifications.explored.empty());

    setting(AutoSaveLockedSetupService::OverwriteKey, L"Never");
    setAutoSaveHelpGenerationHook([] { return true; });
    const std::filesystem::path target = m_folder / "car.px87.ksmp";
    lockedtest::writeFile(target, {7});
    auto [next, nextTemp] = built();
    m_service.finishSave(next, setupPath(), nextTemp);
    EXPECT_NE(lockedtest::readFile(target), Bytes{7});
    EXPECT_TRUE(m_prompt.asked.empty());
}

// Whether the copy's name is the setup's own file is the file system's answer: on a case-blind
// stick "CAR.KSMP" and "CAR.ksmp" are one file (here two links of it), and the setup stays.
TEST_F(AutoSaveTest, ANameTheFileSystemTakesForTheSourceNeverReplacesIt)
{
    setting(AutoSaveLockedSetupService::OverwriteKey, L"AlwaysOverwrite");
    const std::filesystem::path source = m_folder / "CAR.KSMP";
    lockedtest::writeFile(source, {5, 5});
    std::filesystem::create_hard_link(source, m_folder / "CAR.ksmp");
    auto [locked, temporary] = built();
    m_service.finishSave(locked, kelm::String(source.wstring()), temporary);
    EXPECT_EQ(lockedtest::readFile(source), (Bytes{5, 5}));
    EXPECT_TRUE(m_notifications.explored.empty());
}

TEST_F(AutoSaveTest, AFailedMoveIsAnErrorNotificationAndTheTemporaryFileStays)
{
    setting(AutoSaveLockedSetupService::OverwriteKey, L"AlwaysOverwrite");
    // A folder at the target's name cannot be replaced by a file.
    const std::filesystem::path target = m_folder / "car.px87.ksmp";
    std::filesystem::create_directory(target);
    lockedtest::writeFile(target / "inside", {1});
    auto [locked, temporary] = built();
    m_service.finishSave(locked, setupPath(), temporary);
    ASSERT_EQ(m_notifications.shown.size(), 1u);
    EXPECT_EQ(m_notifications.shown[0],
              std::make_pair(1, "Failed to save locked setup\n\n" + target.string() + "\n\nFile move failed."));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(temporary.toStdWString())));
    EXPECT_EQ(std::filesystem::path(temporary.toStdWString()).parent_path(),
              std::filesystem::path(tempFolderPath().toStdWString()));
}

TEST_F(AutoSaveTest, DestructionWaitsForTheBuildUnderWayAndDropsTheRest)
{
    jobstest::WaitingRecordTable waiting;
    Display::ExportServices services;
    services.recordTable = &waiting;
    RecordingNotifications notifications;
    const kelm::String other = pathOf("other.ksm");
    std::filesystem::copy_file(m_setupPath, m_folder / "other.ksm");
    std::atomic<bool> released{false};
    std::thread releaser;
    {
        AutoSaveLockedSetupService service(m_settings);
        service.setNotifications(&notifications);
        service.setExportServices(services);
        ASSERT_EQ(service.request(setupPath()), AutoSaveAnswer::Ok);
        waiting.waitEntered(1);
        ASSERT_EQ(service.request(other), AutoSaveAnswer::Ok);
        // The build is let go only while the destructor already waits for it.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            released = true;
            waiting.release();
        });
    }
    EXPECT_TRUE(released.load());
    releaser.join();
    // The finished build's log is complete; the queued path was never started.
    const Bytes log = lockedtest::readFile(m_folder / "car.px87.ksm.log");
    EXPECT_NE(std::string(log.begin(), log.end()).find("Info: Embedding source hashes...\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "other.ksm.log"));
    // Its posted placing finds no service and does nothing.
    testsupport::runPendingEvents();
    EXPECT_TRUE(notifications.explored.empty());
    EXPECT_TRUE(notifications.shown.empty());
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
        EXPECT_NE(entry.path().extension(), ".ksmp") << entry.path();
}

TEST_F(AutoSaveTest, AbsentSettingsReadAsThePreferencesDefaults)
{
    for (const char* key : {AutoSaveLockedSetupService::ModeKey, AutoSaveLockedSetupService::OverwriteKey,
                            AutoSaveLockedSetupService::NamingKey, AutoSaveLockedSetupService::EmbedFileNameKey})
        m_settings.remove(kelm::String::fromUtf8(key));
    EXPECT_EQ(m_service.mode(), AutoSaveLockedSetup::Never);
    EXPECT_EQ(m_service.overwriteRule(), OverwriteAutoSave::AlwaysAsk);
    EXPECT_EQ(m_service.naming(), AutoSaveLockedSetupNaming::MatchSetup);
    // "Embed Setup Path" is on until the user turns it off.
    EXPECT_TRUE(m_service.embedFileNameSetting());
    m_settings.setValue(kelm::String::fromUtf8(AutoSaveLockedSetupService::EmbedFileNameKey), kelm::Variant(false));
    EXPECT_FALSE(m_service.embedFileNameSetting());
}

TEST(AutoSaveLockedSetupNames, ALockedSetupSavedUnderItsOwnNameGivesItsOwnPath)
{
    // finishSave compares these texts to never replace the source.
    const std::string checksum = "0123456789ABCDEF0123456789ABCDEF";
    const std::pair<const char*, AutoSaveLockedSetupNaming> cases[] = {
        {"car.ksmp", AutoSaveLockedSetupNaming::MatchSetup},
        {"/car.ksmp", AutoSaveLockedSetupNaming::MatchSetup},
        {"/F/G/car.ksmp", AutoSaveLockedSetupNaming::MatchSetup},
        {"/F/0123456789ABCDEF0123456789ABCDEF.ksmp", AutoSaveLockedSetupNaming::MD5},
    };
    for (const auto& [path, naming] : cases)
        EXPECT_EQ(AutoSaveLockedSetupService::lockedSetupPath(kelm::String::fromUtf8(path), checksum, naming).toUtf8(),
                  path);
}
