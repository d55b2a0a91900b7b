// The log file and its loader thread: what each path loads, the events and their order, the
// access prompt road, the channel names with the global layer, the maths information waits,
// and failed loads of bad files, stops and destruction at any moment.
#include "logfiles/test_logfilefixture.h"

#include "logfiles/vlx_logdatasourceitlog.h"
#include "logfiles/vlx_logdatasourcestf.h"
#include "logfiles/vlx_setupacl.h"
#include "logsources/vlx_logdatasourceglobal.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace logfiletest;
using vlx::LogFile;

namespace {

using namespace std::chrono_literals;

bool contains(const std::vector<kelm::String>& names, const wchar_t* name)
{
    return std::find(names.begin(), names.end(), kelm::String(name)) != names.end();
}

// This source needs nothing from disk, so the load succeeds although the path names no file; the
// dynamic type of the source shows which loading road was taken.
TEST_F(LogFileTest, GlobalLayerPathLoadsTheGlobalSourceWithoutDetection)
{
    Recorder recorder;
    LogFile& file = open(kelm::String(vlx::GlobalLayerPath), recorder);
    ASSERT_TRUE(waitLoaded(recorder));
    EXPECT_TRUE(recorder.loaded.success) << recorder.loaded.message.toUtf8();
    EXPECT_EQ(recorder.loaded.logFile.get(), &file);
    ASSERT_TRUE(file.isLoaded());
    const auto source = file.dataSource();
    EXPECT_NE(dynamic_cast<vlx::LogDataSourceGlobal*>(source.get()), nullptr);
    EXPECT_TRUE(source->isGlobalLayer());
    // No file of that name exists: detection was never asked.
    EXPECT_FALSE(std::filesystem::exists("vlx:/global_layer"));
}

TEST_F(LogFileTest, StfAndITLogFilesLoadWithTheirChannelNames)
{
    const kelm::String stf = saveStf(smallLog(), "small.stf");
    const kelm::String itlog =
        text(write("small.itlog", itlogtest::timedLayout(20, {"Speed [km/h]"}, [](auto r, auto) { return float(r); })));
    struct Case
    {
        kelm::String path;
        bool stf;
        const wchar_t* channel;
    };
    // The two cases run the same checks on different readers; the channel given is only the start
    // of the expected name, because a listed name may carry more text after it.
    const Case cases[] = {{stf, true, L"Level"}, {itlog, false, L"Speed"}};
    for (const Case& c : cases) {
        Recorder recorder;
        LogFile& file = open(c.path, recorder);
        ASSERT_TRUE(waitLoaded(recorder)) << c.path.toUtf8();
        ASSERT_TRUE(recorder.loaded.success) << recorder.loaded.message.toUtf8();
        // LogLoaded alone does not promise the names, so the test waits for ChannelsChanged before
        // it reads them from the file.
        ASSERT_TRUE(waitFor(recorder, "ChannelsChanged"));
        const auto source = file.dataSource();
        if (c.stf)
            EXPECT_NE(dynamic_cast<vlx::LogDataSourceStf*>(source.get()), nullptr);
        else
            EXPECT_NE(dynamic_cast<vlx::LogDataSourceITLog*>(source.get()), nullptr);
        const auto names = file.channelNames();
        // The two lists are equal only because this file has no global layer; with one, the file's
        // list also holds the layer's names.
        EXPECT_EQ(names, source->channelNames());
        // rfind with position 0 can match at the very start only, so this is a prefix test:
        // "Speed" accepts "Speed [km/h]" but not "Max Speed".
        const bool found = std::any_of(names.begin(), names.end(), [&](const kelm::String& name) {
            return name.toUtf8().rfind(kelm::String(c.channel).toUtf8(), 0) == 0;
        });
        EXPECT_TRUE(found) << kelm::String(c.channel).toUtf8();
        EXPECT_EQ(file.filePath(), c.path);
        std::vector<LogFile*> files;
        file.collectLogFiles(files);
        EXPECT_EQ(files, std::vector<LogFile*>{&file});
    }
}

TEST_F(LogFileTest, EventsOfOneDeliveryArriveInTheirOrderToSignalsAndListeners)
{
    Recorder recorder;
    std::vector<std::string> signalled;
    LogFile& file = open(saveStf(smallLog(), "order.stf"), recorder);
    // The signals are connected after the file was opened, so the two logs need not start alike;
    // they are compared only after both have been cleared together.
    recordSignals(file, signalled);
    ASSERT_TRUE(waitLoaded(recorder));
    ASSERT_TRUE(recorder.loaded.success);
    EXPECT_EQ(recorder.events.front(), "LogLoaded");
    ASSERT_TRUE(waitFor(recorder, "CursorData"));
    // What the load still has queued is run off first; otherwise a late event of the load would
    // land in the cleared logs and pass for one of the changes below.
    testsupport::runPendingEvents();

    // One change of each kind; the GUI thread runs nothing until the loader has had its cycle,
    // so everything arrives in one delivery.
    recorder.events.clear();
    signalled.clear();
    vlx::DistanceSettings settings;
    settings.distanceNames = {L"Distance"};
    settings.distanceUnits = L"m";
    file.setDistanceSettings(settings);
    file.setCursorDefinitions({vlx::CursorDefinition{1, 0, 100'000'000, 0, 0.0}});
    file.setLapSplits({1.0});
    // This has to be a plain sleep and not a wait that runs the event loop. Running events here
    // could deliver the first change alone, and the order across all three changes would no longer
    // be tested.
    std::this_thread::sleep_for(1500ms);
    // ChannelsChanged is the last event of the expected order, so once it is here the ones before
    // it in the same delivery have arrived too.
    ASSERT_TRUE(waitFor(recorder, "ChannelsChanged"));
    testsupport::runPendingEvents();
    // Limits come from the limits worker at its own pace (the new distance channel gets them
    // whenever that thread is done), so they are no part of the delivery's order.
    EXPECT_EQ(signalled, recorder.events);
    std::erase(recorder.events, "LimitsChanged");
    // The distance channel took the settings' units: its base units changed too.
    const std::vector<std::string> expected = {"DistanceScaleChanged", "CursorData", "LapDataChanged",
                                               "BaseUnitsChanged", "ChannelsChanged"};
    EXPECT_EQ(recorder.events, expected);
}

TEST_F(LogFileTest, ListenersThatWentAreSkippedAndThoseWithoutTheHandlerGetNothing)
{
    // This listener handles a single event type. The file sends others during a load as well, and
    // they must pass it by without harm.
    struct LoadedOnly : kelm::GuardedObject, kelm::EventHandler<vlx::events::LogLoaded>
    {
        void handle(const vlx::events::LogLoaded&) override { ++calls; }
        int calls = 0;
    };
    struct Nothing : kelm::GuardedObject
    {
    };
    Recorder recorder;
    LoadedOnly first;
    Nothing plain;
    // Held by pointer so that it can be destroyed while it is still registered with the file.
    auto gone = std::make_unique<Recorder>();
    auto file = LogFile::create(saveStf(smallLog(), "listeners.stf"));
    file->addListener(&first);
    file->addListener(gone.get());
    file->addListener(&plain);
    file->addListener(&recorder);
    // The listener goes without being removed from the file and before any event was delivered.
    // The file must notice this by itself when it delivers, or it would call into freed memory.
    gone.reset();
    ASSERT_TRUE(waitLoaded(recorder));
    EXPECT_EQ(first.calls, 1);
    // The file is released while the remaining listeners still exist, so nothing it does on its
    // way out can meet a listener that has gone.
    file = nullptr;
}

// --- Access ---------------------------------------------------------------------------------

class LogFileAccessTest : public LogFileTest
{
protected:
    // A log whose group "Crew" holds view_log under the password; Everyone holds nothing.
    kelm::String protectedLog(const std::string& name, const std::string& salt, const std::string& password)
    {
        // The access control is a tree: the ACL item hangs under the root, the groups under it,
        // and a permission under the group that holds it. Everyone gets no permission item, so
        // viewing the log needs Crew's password.
        stftest::StfBuilder builder = smallLog();
        OB5_Item acl = stftest::StfBuilder::append(builder.root(), TID_ACL);
        OB5_Item everyone = stftest::StfBuilder::append(acl, TID_GROUP);
        stftest::StfBuilder::setText(everyone, VID_NAME, "Everyone");
        OB5_Item crew = stftest::StfBuilder::append(acl, TID_GROUP);
        stftest::StfBuilder::setText(crew, VID_NAME, "Crew");
        // The stored text is made from salt and password together. Two logs built with the same
        // pair can therefore be opened by one entry of the password, while another salt keeps them
        // apart.
        stftest::StfBuilder::setText(crew, VID_PASSWORD, vlx::storedPasswordText(salt, password));
        OB5_Item right = stftest::StfBuilder::append(crew, TID_PERMISSION);
        stftest::StfBuilder::setText(right, VID_NAME, vlx::RightViewLog);
        stftest::StfBuilder::set<std::uint8_t>(right, VID_ENABLED, 1);
        return saveStf(builder, name);
    }

    // A password once accepted stays good in this process for other files with the same stored
    // text. With a fixed salt, a test could find its file already unlocked by an earlier one and
    // never see its prompt.
    static std::string uniqueSalt()
    {
        static std::atomic<int> next{0};
        // Unique within 16 characters, also when the tests repeat in one process.
        std::string salt = "LF" + std::to_string(::getpid() % 100000) + "-" + std::to_string(next++);
        // Brings the salt to exactly 16 characters. Process 123456 with counter 0 gives
        // "LF23456-0", nine characters, which are filled up with seven 'y'. The prefix takes at
        // most eight characters, so a counter of up to eight digits is kept whole.
        salt.resize(16, 'y');
        return salt;
    }
};

TEST_F(LogFileAccessTest, WithoutAPromptOrWithAFailingOneTheRightIsRefused)
{
    const std::string salt = uniqueSalt();
    const kelm::String path = protectedLog("locked.stf", salt, "secret");
    // Three ways to get no permission: no prompt at all, one that throws, and one that answers no.
    // The exception must not escape from the load; it has to end in the same refusal as a plain
    // no.
    const vlx::AccessPrompt prompts[] = {
        nullptr,
        [](const vlx::SetupAclInterface&, const std::string&, const kelm::String&) -> bool {
            throw std::runtime_error("dialog failed");
        },
        [](const vlx::SetupAclInterface&, const std::string&, const kelm::String&) { return false; },
    };
    // The same file serves all three rounds. That works because no round enters a password, so
    // nothing is remembered that could open the file for the next one.
    for (const auto& prompt : prompts) {
        Recorder recorder;
        vlx::LogFileOptions options;
        options.accessPrompt = prompt;
        LogFile& file = open(path, recorder, options);
        ASSERT_TRUE(waitLoaded(recorder));
        EXPECT_FALSE(recorder.loaded.success);
        EXPECT_EQ(recorder.loaded.message, kelm::String(L"Access denied"));
        // A refused load has to look the same from each side: the event, the file's own error
        // text, its loaded state and the missing source.
        EXPECT_EQ(file.errorText(), kelm::String(L"Access denied"));
        EXPECT_FALSE(file.isLoaded());
        EXPECT_EQ(file.dataSource(), nullptr);
    }
}

TEST_F(LogFileAccessTest, APromptGivingTheGroupsPasswordOpensThisAndEveryFileOfTheSameStoredText)
{
    const std::string salt = uniqueSalt();
    const kelm::String first = protectedLog("first.stf", salt, "open sesame");
    const kelm::String second = protectedLog("second.stf", salt, "open sesame");
    // These are plain variables without a lock, which is right only as long as the prompt runs on
    // the thread that pumps events in this test. They are captured by reference and so must
    // outlive both loads.
    int asked = 0;
    std::string askedRight;
    kelm::String askedMessage;
    vlx::LogFileOptions options;
    options.accessPrompt = [&](const vlx::SetupAclInterface& acl, const std::string& right,
                               const kelm::String& message) {
        ++asked;
        askedRight = right;
        askedMessage = message;
        // The grant is local to the prompt and gone when it returns. The second file opens without
        // a prompt all the same, so the remembered access does not hang on this object.
        vlx::SetupAclGrant grant;
        // A wrong password first, as a user might type it.
        EXPECT_FALSE(vlx::tryPassword(acl, right, L"wrong", grant));
        return vlx::tryPassword(acl, right, L"open sesame", grant);
    };
    Recorder one;
    open(first, one, options);
    ASSERT_TRUE(waitLoaded(one));
    EXPECT_TRUE(one.loaded.success) << one.loaded.message.toUtf8();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedRight, "view_log");
    EXPECT_EQ(askedMessage, kelm::String(L"A password is required to open first.stf"));

    Recorder two;
    open(second, two, options);
    ASSERT_TRUE(waitLoaded(two));
    EXPECT_TRUE(two.loaded.success) << two.loaded.message.toUtf8();
    // Still one: the second log carries the same salt and password, so the access won for the
    // first covers it and the prompt is not called again.
    EXPECT_EQ(asked, 1);
}

// The password dialog pumps events: the view owning the file may close while it is open. The
// file goes at once and the prompt returns into a delegate whose file is gone.
TEST_F(LogFileAccessTest, AFileDestroyedWhileItsPromptIsOpenGoesAtOnce)
{
    const std::string salt = uniqueSalt();
    const kelm::String path = protectedLog("closed.stf", salt, "pass");
    Recorder recorder;
    kelm::RCPtr<LogFile> file;
    bool asked = false;
    vlx::LogFileOptions options;
    options.accessPrompt = [&](const vlx::SetupAclInterface&, const std::string&, const kelm::String&) {
        // Drops the test's reference from inside the file's own prompt. The flag is set only
        // afterwards, so the event loop below can end only once the destruction has returned; a
        // destructor waiting for this prompt would hang here.
        file = nullptr;
        asked = true;
        // Even a yes has nobody left to go to: the load must not go on, and the listener must hear
        // nothing.
        return true;
    };
    // The file is created directly because the test needs to hold the reference that the prompt
    // drops.
    file = LogFile::create(path, options);
    file->addListener(&recorder);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return asked; }));
    testsupport::runPendingEvents();
    EXPECT_EQ(file, nullptr);
    EXPECT_TRUE(recorder.events.empty());
}

// The loader gives up while the prompt runs (the view closed the file from inside it); the
// prompt goes on reading the file's access control, which stays alive until it returns.
TEST_F(LogFileAccessTest, APromptThatOutlivesItsFileStillReadsTheAccessControl)
{
    const std::string salt = uniqueSalt();
    const kelm::String path = protectedLog("outlived.stf", salt, "word");
    Recorder recorder;
    kelm::RCPtr<LogFile> file;
    bool asked = false;
    bool stillProtected = false;
    // The flags start at the opposite of what is expected, so a prompt that never reaches these
    // calls fails the test instead of passing it by chance.
    bool wrongGranted = true;
    bool rightGranted = false;
    vlx::LogFileOptions options;
    options.accessPrompt = [&](const vlx::SetupAclInterface& acl, const std::string& right, const kelm::String&) {
        // The file goes before the first use of acl, so everything below reads an object whose
        // file no longer exists. Both password attempts must still give real answers: the wrong
        // one refused, the right one granted.
        file = nullptr;
        stillProtected = acl.hasAcl();
        vlx::SetupAclGrant grant;
        wrongGranted = vlx::tryPassword(acl, right, L"wrong", grant);
        rightGranted = vlx::tryPassword(acl, right, L"word", grant);
        asked = true;
        return rightGranted;
    };
    file = LogFile::create(path, options);
    file->addListener(&recorder);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return asked; }));
    testsupport::runPendingEvents();
    EXPECT_EQ(file, nullptr);
    EXPECT_TRUE(stillProtected);
    EXPECT_FALSE(wrongGranted);
    EXPECT_TRUE(rightGranted);
    EXPECT_TRUE(recorder.events.empty());
}

// --- A source that outlives its file ----------------------------------------------------------

// Whoever shows a channel may hold its source after the file went. Readers on other threads
// that ask the host through the source while the file goes finish; afterwards the source
// answers as one without a host and tells nobody.
TEST_F(LogFileTest, ASourceThatOutlivesItsFileAnswersAsOneWithoutAHost)
{
    Recorder recorder;
    kelm::RCPtr<LogFile> file = LogFile::create(saveStf(smallLog(), "outlived.stf"));
    file->addListener(&recorder);
    ASSERT_TRUE(waitLoaded(recorder));
    ASSERT_TRUE(recorder.loaded.success) << recorder.loaded.message.toUtf8();
    // Counted references to source and channel keep both alive after the file is released; without
    // them the readers would work on freed objects.
    const kelm::RCPtr<vlx::LogDataSource> source = file->dataSource();
    const kelm::RCPtr<vlx::LogChannel> level = source->findChannel(L"Level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(source->hostFilePath(), file->filePath());

    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i) {
        // Each round mixes notifications, which the source passes towards its host, with questions
        // it needs the host to answer. Two threads make it likely that some call is under way at
        // the moment the file goes.
        readers.emplace_back([&] {
            while (!done.load()) {
                source->channelLimitsChanged(level.get());
                source->channelPeakDataChanged(level.get());
                source->channelChanged(level.get());
                (void)source->lapTable();
                (void)source->hostFilePath();
                (void)source->mathInfo();
                ++rounds;
            }
        });
    }
    // More than 20 rounds show that the readers are really running before the file is released.
    // The event loop is run rather than slept through, so a call that needs the GUI thread to go
    // on is served.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return rounds.load() > 20; }));
    file = nullptr;
    // Counting restarts after the release: with 25 rounds done, the wait ends at 46. A reader
    // stuck in a call to the vanished host would stop the count and fail the wait.
    const int after = rounds.load();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return rounds.load() > after + 20; }));
    done.store(true);
    for (auto& reader : readers)
        reader.join();

    // Without a host the path is empty and the maths information null, whether asked for or built
    // anew, while the lap table falls back to what the source itself has published.
    EXPECT_EQ(source->hostFilePath(), kelm::String());
    EXPECT_EQ(source->mathInfo(), nullptr);
    EXPECT_EQ(source->buildMathInfo(), nullptr);
    EXPECT_EQ(source->lapTable(), source->publishedLapInfo());
    source->channelUnitsChanged(level.get());
    // The events so far are copied and then the loop is run, so the comparison shows whether
    // anything queued still reaches the former listener.
    const std::vector<std::string> before = recorder.events;
    testsupport::runPendingEvents();
    EXPECT_EQ(recorder.events, before);
}

// --- Channels -------------------------------------------------------------------------------

TEST_F(LogFileTest, ANameOfBothTheFileAndItsGlobalLayerIsListedOnceAndFoundInTheFile)
{
    // The layer is loaded first and on its own, so that its names are known and its source is
    // ready when the file above it is opened.
    Recorder globalRecorder;
    LogFile& global = open(kelm::String(vlx::GlobalLayerPath), globalRecorder);
    ASSERT_TRUE(waitLoaded(globalRecorder));
    ASSERT_TRUE(globalRecorder.loaded.success);
    const auto globalNames = global.dataSource()->channelNames();
    ASSERT_FALSE(globalNames.empty());

    Recorder recorder;
    vlx::LogFileOptions options;
    options.globalLayer = kelm::RCPtr<LogFile>(&global);
    LogFile& file = open(saveStf(smallLog(), "layered.stf"), recorder, options);
    ASSERT_TRUE(waitLoaded(recorder));
    ASSERT_TRUE(recorder.loaded.success);
    ASSERT_TRUE(waitFor(recorder, "ChannelsChanged"));
    const auto names = file.channelNames();
    for (const kelm::String& name : globalNames) {
        // Covers both kinds of name: one the file has too must not appear twice, and one found
        // only in the layer must not be lost.
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name.toUtf8();
        const auto own = file.dataSource()->findChannel(name);
        if (own) {
            // For a shared name the file's own channel hides the layer's: the result must be the
            // file's object and also differ from the layer's. A name only the layer has leads to
            // the very object the layer returns.
            EXPECT_EQ(file.findChannel(name), own) << name.toUtf8();
            EXPECT_NE(file.findChannel(name), global.findChannel(name));
        } else {
            EXPECT_EQ(file.findChannel(name), global.findChannel(name));
        }
    }
    EXPECT_TRUE(contains(names, L"Level"));
    // The lookup goes one way: the file sees the layer's channels, but the layer knows nothing of
    // the file's.
    EXPECT_EQ(global.findChannel(L"Level"), nullptr);

    std::vector<kelm::RCPtr<vlx::LogChannel>> channels;
    file.collectChannels(channels);
    std::vector<kelm::RCPtr<vlx::LogChannel>> own;
    file.dataSource()->channels(own);
    std::vector<kelm::RCPtr<vlx::LogChannel>> behind;
    global.dataSource()->channels(behind);
    // Collecting channels does not merge by name, unlike the list of names. A file with 3 channels
    // over a layer with 5, one name shared, gives 8 channels but only 7 names.
    EXPECT_EQ(channels.size(), own.size() + behind.size());
}

// --- Maths information --------------------------------------------------------------------

TEST_F(LogFileTest, TheLoaderWaitsForTheGuiThreadToBuildTheMathsInformation)
{
    Recorder recorder;
    LogFile& file = open(saveStf(smallLog(), "wait.stf"), recorder);
    // The load asks for the maths information, which only the GUI thread builds.
    std::this_thread::sleep_for(300ms);
    // Even after the sleep the file cannot be loaded, since this thread has run no events; it is
    // the event loop inside waitLoaded that lets the loader go on.
    EXPECT_FALSE(file.isLoaded());
    ASSERT_TRUE(waitLoaded(recorder));
    EXPECT_TRUE(file.isLoaded());
    const auto info = file.getMathInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->channels().empty());
    EXPECT_NE(info->units(), nullptr);

    file.stop();
    // Starts out non-null, so that the null checked at the end can only have come from the
    // worker's call.
    kelm::RCPtr<vlx::MathInfo> fromWorker = info;
    std::thread worker([&] { fromWorker = file.getMathInfo(); });
    // The join blocks the GUI thread, which is the one that builds the information. After stop the
    // worker must get null at once; if it waited for a build, neither thread would ever go on.
    worker.join();
    EXPECT_EQ(fromWorker, nullptr);
}

TEST_F(LogFileTest, DestroyingAFileWhoseLoaderWaitsForTheGuiReturnsAndNothingRunsLater)
{
    Recorder recorder;
    auto file = LogFile::create(saveStf(smallLog(), "destroyed.stf"));
    file->addListener(&recorder);
    std::this_thread::sleep_for(200ms);   // the loader now waits for the maths information
    // The release happens on the very thread the loader is waiting for. The loader has to be woken
    // and let go, not waited for as it stands, or this line would never return.
    file = nullptr;
    // A request the loader had already queued may still be pending here; running the queue shows
    // that it no longer acts on the destroyed file.
    testsupport::runPendingEvents();
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(LogFileTest, MathInfoChangedMarksTheInformationAndTellsItsListeners)
{
    Recorder recorder;
    LogFile& file = open(saveStf(smallLog(), "mathinfo.stf"), recorder);
    ASSERT_TRUE(waitLoaded(recorder));
    int told = 0;
    file.mathInfoChanged().connect([&told] { ++told; });
    const auto before = file.getMathInfo();
    // Asking twice gives the same object, so the information is kept until it is marked as
    // changed. Only then does the inequality further down mean anything.
    EXPECT_EQ(file.getMathInfo(), before);
    file.onMathInfoChanged();
    // The count is right without running the event loop, so the listeners are told directly within
    // the call.
    EXPECT_EQ(told, 1);
    const auto after = file.getMathInfo();
    EXPECT_NE(after, before);
    EXPECT_EQ(file.cachedMathInfo(), after);
}

TEST_F(LogFileTest, AProvidersInformationIsExtendedAndItsChangesReachTheFile)
{
    // Stands in for an outer owner of the maths information. It hands out one and the same object
    // each time, so any new object seen later was made by the file.
    struct Provider : vlx::MathInfoProvider
    {
        kelm::RCPtr<vlx::MathInfo> getMathInfo() override { return info; }
        void collectLogFiles(std::vector<LogFile*>&) override {}
        kelm::Signal<>& mathInfoChanged() override { return changed; }
        kelm::RCPtr<vlx::MathInfo> info = kelm::makeRC<vlx::MathInfo>();
        kelm::Signal<> changed;
    } provider;
    // The units must be set before the file is opened, because the load already asks for the maths
    // information.
    provider.info->setUnits(vlx::LogDataSource::builtinUnits());
    Recorder recorder;
    vlx::LogFileOptions options;
    options.mathInfoProvider = &provider;
    LogFile& file = open(saveStf(smallLog(), "provided.stf"), recorder, options);
    ASSERT_TRUE(waitLoaded(recorder));
    const auto first = file.getMathInfo();
    EXPECT_EQ(first->units(), provider.info->units());
    // The provider's object was given units only, so the channels here were added by the file on
    // top of it.
    EXPECT_FALSE(first->channels().empty());
    int told = 0;
    file.mathInfoChanged().connect([&told] { ++told; });
    provider.changed.emit();
    EXPECT_EQ(told, 1);
    // The provider still returns its old object, yet the file answers with a new one: the
    // provider's signal alone makes the file drop what it had kept.
    EXPECT_NE(file.getMathInfo(), first);
    // The provider is a local whose address the file was given in its options, so the file is
    // stopped while the provider still exists.
    file.stop();
}

// --- Bad input and stops ----------------------------------------------------------------------

TEST_F(LogFileTest, BadFilesEndInAFailedLoadWithTheirTexts)
{
    std::vector<std::uint8_t> valid;
    {
        const auto path = pathOf("whole.stf");
        ASSERT_TRUE(smallLog().saveToFile(path));
        valid = read(path);
    }
    auto truncated = valid;
    truncated.resize(valid.size() / 2);
    auto scrambled = valid;
    // Damage starts at byte 64 and hits every seventh one after it: 64, 71, 78 and so on. The
    // beginning stays whole, and the XOR with a non-zero value changes each byte it touches.
    for (std::size_t i = 64; i < scrambled.size(); i += 7)
        scrambled[i] ^= 0x5A;
    std::vector<std::uint8_t> foreign(4096, 0);
    // Gives a fixed pattern that starts 11, 48, 85. The factor is odd, so all 256 byte values
    // occur before it repeats, which makes 16 repeats in 4096 bytes.
    for (std::size_t i = 0; i < foreign.size(); ++i)
        foreign[i] = static_cast<std::uint8_t>(i * 37 + 11);
    auto hostileITLog = itlogtest::bytesOf(itlogtest::timedLayout(3, {"A"}, [](auto, auto) { return 1.0f; }));
    hostileITLog[8] = 0xFF;   // an impossible count of texts
    hostileITLog[9] = 0xFF;

    const kelm::String foreignPath = text(write("foreign.bin", foreign));
    struct Case
    {
        const char* what;
        kelm::String path;
        kelm::String message;   // empty: any text
        bool mayLoad = false;   // a damage the reader can live with
    };
    // Only the unrecognised type is held to its exact text, which includes the path. The damaged
    // logs may load or fail, but the rules for a failed load apply to them as soon as they do
    // fail.
    const Case cases[] = {
        {"missing", text(pathOf("absent.stf")), {}},
        {"empty", text(write("empty.stf", std::vector<std::uint8_t>{})), {}},
        {"short", text(write("short.stf", std::vector<std::uint8_t>(10, 'x'))), {}},
        {"foreign", foreignPath, kelm::String(L"Unrecognised file type for '") + foreignPath + kelm::String(L"'")},
        {"a folder", text(pathOf("")), {}},
        {"truncated STF", text(write("truncated.stf", truncated)), {}, true},
        {"scrambled STF", text(write("scrambled.stf", scrambled)), {}, true},
        {"hostile ITLog", text(write("hostile.itlog", hostileITLog)), {}, true},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        LogFile& file = open(c.path, recorder);
        ASSERT_TRUE(waitLoaded(recorder)) << c.what;
        // A case that may load passes either way; the others must fail. After a success the
        // remaining checks are skipped, since they describe a failed load only.
        EXPECT_TRUE(c.mayLoad || !recorder.loaded.success) << c.what;
        if (recorder.loaded.success)
            continue;
        EXPECT_FALSE(recorder.loaded.message.isEmpty()) << c.what;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(recorder.loaded.message, c.message) << c.what;
        }
        EXPECT_FALSE(file.isLoaded()) << c.what;
        EXPECT_EQ(file.dataSource(), nullptr) << c.what;
        EXPECT_EQ(file.errorText(), recorder.loaded.message) << c.what;
    }
}

TEST_F(LogFileTest, EveryLengthOfAFileLoadsOrFailsWithoutHanging)
{
    // Every length of a small file fails or loads; none hangs or crashes.
    std::vector<std::uint8_t> valid;
    {
        const auto path = pathOf("whole.stf");
        ASSERT_TRUE(smallLog().saveToFile(path));
        valid = read(path);
    }
    // Lengths are taken in steps of a sixteenth of the file, beginning with the empty one: 1000
    // bytes give steps of 62 and the sizes 0, 62 up to 992. The lower bound of 1 keeps the loop
    // moving for a file under 16 bytes.
    for (std::size_t size = 0; size < valid.size(); size += std::max<std::size_t>(1, valid.size() / 16)) {
        Recorder recorder;
        std::vector<std::uint8_t> part(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(size));
        LogFile& file = open(text(write("part" + std::to_string(size) + ".stf", part)), recorder);
        ASSERT_TRUE(waitLoaded(recorder)) << size;
        // Either outcome is accepted for a cut file; what must hold is that the file's state and
        // the event agree.
        EXPECT_EQ(file.isLoaded(), recorder.loaded.success) << size;
    }
}

TEST_F(LogFileTest, AStopAtAnyMomentEndsTheThreadAndALoadStoppedEarlyIsAborted)
{
    const kelm::String path = saveStf(smallLog(), "stopped.stf");
    for (int delay = 0; delay < 8; ++delay) {
        Recorder recorder;
        auto file = LogFile::create(path);
        file->addListener(&recorder);
        // The stop comes 0, 3, 6 up to 21 ms after the start, to meet the loader at different
        // points of its work.
        std::this_thread::sleep_for(std::chrono::milliseconds(delay * 3));
        // Odd rounds run the pending events once, so the loader may get past its wait for the GUI
        // thread; in even rounds nothing has served it before the stop.
        if (delay % 2 == 1)
            testsupport::runPendingEvents();
        file->stop();
        testsupport::runPendingEvents();
        // Three endings are allowed: no load event at all, a load that was finished before the
        // stop, or a failed one, which must then carry the text for an aborted load.
        if (recorder.loadedCount > 0 && !recorder.loaded.success) {
            EXPECT_EQ(recorder.loaded.message, kelm::String(L"Aborted loading"));
        }
        file = nullptr;
        testsupport::runPendingEvents();
    }
    // Destruction without a stop, before the first event.
    for (int i = 0; i < 4; ++i)
        LogFile::create(path) = nullptr;
}

TEST_F(LogFileTest, AFileThatVanishesOrShrinksWhileLoadingEndsEitherWay)
{
    std::vector<std::uint8_t> valid;
    {
        const auto path = pathOf("whole.stf");
        ASSERT_TRUE(smallLog().saveToFile(path));
        valid = read(path);
    }
    for (int mode = 0; mode < 2; ++mode) {
        const auto path = write("moving" + std::to_string(mode) + ".stf", valid);
        Recorder recorder;
        LogFile& file = open(text(path), recorder);
        std::this_thread::sleep_for(50ms);   // the loader holds the file open, waiting for the GUI
        // Removing takes away only the name where an open file can be deleted, so the loader may
        // still read it all. Shrinking to a third takes the contents away beneath a reader that
        // may have seen the old size.
        if (mode == 0)
            std::filesystem::remove(path);
        else
            std::filesystem::resize_file(path, valid.size() / 3);
        ASSERT_TRUE(waitLoaded(recorder));
        EXPECT_EQ(file.isLoaded(), recorder.loaded.success);
        if (recorder.loaded.success) {
            // Reading what is left ends without a fault.
            vlx::CursorSettings settings;
            // A successful load alone may not touch the missing part. Asking for cursor data makes
            // the loader read from the file again, and the event must come even if little is left
            // to read.
            file.setCursorSettings(settings);
            file.setCursorDefinitions({vlx::CursorDefinition{}});
            EXPECT_TRUE(waitFor(recorder, "CursorData"));
        }
    }
}

} // namespace
