// The driver controller: the current device its starters settle on, the checks before the
// upload and the download, the titles of the tasks, the answers it forwards, and the firmware
// images it finds in the documents folder.
#include "controller/display_drivercontroller.h"

#include "test_controllerfixture.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "system/kelm_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using controllertest::device;
using controllertest::DriverFactoryPtr;
using Display::DriverController;
using Display::Task;

using Starter = std::function<std::shared_ptr<Task>(DriverController&)>;

// The title serves twice: as the name the made task must carry and as the label of a failed check.
struct StarterCase
{
    const wchar_t* title;
    Starter start;
};

// Both setup entries and the firmware entry name files in a folder that need not exist, because
// making a task does not read them. The upload names its file, so it needs no open setup. The list
// is built once, so the reference stays good for the whole run.
const std::vector<StarterCase>& starters()
{
    static const std::vector<StarterCase> cases = {
        {L"Upload setup", [](DriverController& c) { return c.createUploadSetupTask({false, L"/nowhere/setup.ksm"}); }},
        {L"Upload firmware", [](DriverController& c) { return c.createUploadFirmwareTask(L"/nowhere/PX2-16x00.bin"); }},
        {L"Erase log", [](DriverController& c) { return c.createEraseLogTask(); }},
        {L"Download setup", [](DriverController& c) { return c.createDownloadSetupTask(L"/nowhere/out.ksm"); }},
        {L"Program clock", [](DriverController& c) { return c.createProgramClockTask(); }},
        {L"Scan Vehicle OBDII", [](DriverController& c) { return c.createObdScanTask(); }},
        {L"Read Track Database", [](DriverController& c) { return c.createReadTrackDbTask(nullptr); }},
        {L"Program Track Database", [](DriverController& c) { return c.createProgramTrackDbTask(nullptr); }},
    };
    return cases;
}

class DriverControllerTest : public controllertest::ControllerFixture
{
};

// Covers the display check that the starters share. It comes before their questions: the download,
// which otherwise asks for the setup to be saved, leaves the delegate's list empty here.
TEST_F(DriverControllerTest, WithoutADisplayEveryStarterButThePlainTaskGivesNothingAndSaysNothing)
{
    // Sets the empty list explicitly, so the test does not lean on what the enumeration in SetUp
    // found.
    enumerate({});
    EXPECT_FALSE(controller->ensureCurrentDevice());
    for (const StarterCase& starter : starters())
        EXPECT_EQ(starter.start(*controller), nullptr) << starter.title;
    EXPECT_TRUE(delegate.asked.empty());
    EXPECT_TRUE(delegate.errors.empty());
    EXPECT_EQ(controller->currentDevice(), nullptr);

    // The plain task needs no display, so it is made with the same empty list that stops the
    // starters.
    const std::shared_ptr<Display::PlainTask> plain = controller->createTask(L"Refresh device list");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->context().name, L"Refresh device list");
}

// No test code picks a display before the loop. The first starter makes the first listed one
// current and the later starters keep it.
TEST_F(DriverControllerTest, StartersMakeTheFirstDisplayCurrentAndNameTheirTasks)
{
    const DriverFactoryPtr first = device("first");
    const DriverFactoryPtr second = device("second");
    enumerate({first, second});
    for (const StarterCase& starter : starters()) {
        const std::shared_ptr<Task> task = starter.start(*controller);
        ASSERT_NE(task, nullptr) << starter.title;
        EXPECT_EQ(task->context().name, starter.title);
        // Compares pointers, so the task must hold the very object the enumerator listed and not
        // just an equal one.
        EXPECT_EQ(task->currentDevice(), first) << starter.title;
    }
    // The user's pick wins over the first listed, and stays while the list changes.
    controller->setCurrentDevice(second);
    // The picked display is missing from this list, yet the next task is still made for it. A
    // starter falls back to the first listed display only when there is no current one.
    enumerate({first});
    EXPECT_EQ(controller->createEraseLogTask()->currentDevice(), second);
    EXPECT_EQ(controller->currentDevice(), second);
}

// Between listing and starting, a display can be unplugged. The starter does not check that the
// current device is still listed, so the loss shows when the task opens it.
TEST_F(DriverControllerTest, ATaskOnADisplayThatLeftFailsInItsOpenStep)
{
    const DriverFactoryPtr gone = device("gone");
    enumerate({gone});
    // Makes the display current while it is listed. Without this, the empty list that follows
    // would leave nothing to make a task for.
    ASSERT_TRUE(controller->ensureCurrentDevice());
    enumerate({});
    // The list let it go; the current device stays until someone picks another.
    EXPECT_EQ(controller->currentDevice(), gone);
    const std::shared_ptr<Task> task = controller->createProgramClockTask();
    ASSERT_NE(task, nullptr);
    task->start();
    // The wait takes a state above 2 as the end of the task, whichever way it ended. The next
    // check tells failure from the other outcomes.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return task->state().load() > 2; }));
    EXPECT_EQ(task->state().load(), Job::Failed);
    // The text comes from the open call of the test device, so the driver's error reaches the task
    // unchanged.
    EXPECT_EQ(task->errorText(), L"gone");
}

TEST_F(DriverControllerTest, UploadingTheOpenSetupWithoutOneReportsItAndMakesNoTask)
{
    enumerate({device("a")});
    // An empty request means the setup that is open in the controller, and none has been set here.
    EXPECT_EQ(controller->createUploadSetupTask({}), nullptr);
    // The title in front shows that the report carried the context of the refused upload although
    // no task came out of it.
    EXPECT_EQ(delegate.errors, (std::vector<std::wstring>{L"Upload setup: Setup not open"}));
    // The missing setup is found before the locked-setup step, so that step is never asked for a
    // path.
    EXPECT_TRUE(lockedRequests.empty());
}

// Three gates stand before an upload of the open setup: a setup must be open, the delegate must
// not cancel the save, and the locked-setup callback must not answer Cancel. Each part below lets
// one more gate pass.
TEST_F(DriverControllerTest, UploadingTheOpenSetupChecksSaveAndLockedSetupInTurn)
{
    enumerate({device("a")});
    const std::shared_ptr<SetupModel> setup = newSetupModel(9);
    // This path is what the locked-setup callback must receive further down.
    setup->setFilePath(L"/somewhere/Dash.ksm");
    int changed = 0;
    controller->setupChanged.connect([&changed] { ++changed; });
    controller->setSetup(setup);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(controller->currentSetup(), setup);
    EXPECT_TRUE(controller->canUploadOriginalSetup());

    // A cancelled save stops before the locked-setup save.
    delegate.saveAnswer = UserTaskAnswer::Cancel;
    EXPECT_EQ(controller->createUploadSetupTask({}), nullptr);
    EXPECT_EQ(delegate.asked, (std::vector<std::string>{"ensureSetupSaved"}));
    EXPECT_TRUE(lockedRequests.empty());

    // The locked-setup save answering Cancel stops after it was asked for the setup's file.
    delegate.saveAnswer = UserTaskAnswer::Proceed;
    // The callback answers with a number, and 5101 is the one taken as Cancel. The save is now
    // answered with Proceed, so the null task can only come from this gate.
    lockedAnswer = 5101;
    EXPECT_EQ(controller->createUploadSetupTask({}), nullptr);
    EXPECT_EQ(lockedRequests, (std::vector<kelm::String>{L"/somewhere/Dash.ksm"}));

    // Any other answer goes on.
    lockedAnswer = 5100;
    const std::shared_ptr<Task> task = controller->createUploadSetupTask({});
    ASSERT_NE(task, nullptr);
    // The task keeps the setup it was made for in its context, so it is tied to that model.
    EXPECT_EQ(task->context().setup, setup);

    // A named file is uploaded without any of the three.
    delegate.asked.clear();
    // Both records are emptied first, so the checks below see what the named file caused and
    // nothing from the uploads before it.
    lockedRequests.clear();
    EXPECT_NE(controller->createUploadSetupTask({false, L"/elsewhere/other.ksm"}), nullptr);
    EXPECT_TRUE(delegate.asked.empty());
    EXPECT_TRUE(lockedRequests.empty());

    // The controller sees the setup go.
    controller->setSetup(nullptr);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(controller->currentSetup(), nullptr);
    EXPECT_FALSE(controller->canUploadOriginalSetup());
}

// A download replaces nothing until the open setup has been dealt with, so the question comes
// before the task is made. Cancel gives no task, while Skip goes on without saving.
TEST_F(DriverControllerTest, DownloadAsksForTheSetupToBeSavedFirst)
{
    enumerate({device("a")});
    delegate.saveAnswer = UserTaskAnswer::Cancel;
    EXPECT_EQ(controller->createDownloadSetupTask(L"/x/out.ksm"), nullptr);
    delegate.saveAnswer = UserTaskAnswer::Skip;
    EXPECT_NE(controller->createDownloadSetupTask(L"/x/out.ksm"), nullptr);
    // Two entries for two attempts: the question is put again each time and an earlier answer is
    // not remembered.
    EXPECT_EQ(delegate.asked, (std::vector<std::string>{"ensureSetupSaved", "ensureSetupSaved"}));
}

// The controller stands between the tasks and the delegate. Each call here is made as a task would
// make it, and must reach the matching question and bring its answer back.
TEST_F(DriverControllerTest, TheTasksQuestionsReachTheDelegateWithTheTasksContext)
{
    enumerate({device("a")});
    const std::shared_ptr<Task> task = controller->createObdScanTask();
    ASSERT_NE(task, nullptr);
    // Two different answers, neither of them the default, so a question forwarded to the wrong
    // group or answered by the controller itself would show.
    delegate.answer = UserTaskAnswer::Skip;
    delegate.firmwareAnswer = UserTaskAnswer::Cancel;
    const Display::DeviceInfo info;
    EXPECT_EQ(controller->confirmEraseLog(*task), UserTaskAnswer::Skip);
    EXPECT_EQ(controller->confirmSetupSize(*task, 2, 1), UserTaskAnswer::Skip);
    EXPECT_EQ(controller->confirmDisplayType(*task, info, 9), UserTaskAnswer::Skip);
    EXPECT_EQ(controller->confirmFirmwareUpdate(*task, info, {}), UserTaskAnswer::Cancel);
    // The names differ on the two sides: this question arrives at the delegate as
    // confirmRequiredFirmwareUpdate.
    EXPECT_EQ(controller->confirmLegacyBootloaderUpdate(*task, info, {}), UserTaskAnswer::Cancel);
    // Finishing the scan hands over the task's name and the log path. The delegate notes them in
    // two lists, checked separately below.
    controller->taskFinished(*task, L"/docs/OBDII/x.obdiilog");
    EXPECT_EQ(delegate.asked,
              (std::vector<std::string>{"confirmEraseLog", "confirmSetupSize", "confirmDisplayType", "confirmFirmwareUpdate",
                                        "confirmRequiredFirmwareUpdate", "obdScanFinished Scan Vehicle OBDII"}));
    EXPECT_EQ(delegate.finishedLogs, (std::vector<kelm::String>{L"/docs/OBDII/x.obdiilog"}));
}

// ---- firmware images in the documents folder

class FirmwareFolderTest : public controllertest::ControllerFixture
{
protected:
    // The folder is created after the base has built the controller, which works because the
    // controller looks for images when asked and not when it is made.
    void SetUp() override
    {
        ControllerFixture::SetUp();
        folder = DriverController::firmwareFolder().toUtf8();
        std::filesystem::create_directories(folder);
    }
    // The folder goes with its contents, so images added by one test are not found by the next.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the controller lists the folder. The contents are the same for all images; versions
    // are read from the names.
    void add(const std::string& name) { std::ofstream(folder / name) << "image"; }

    // The firmware text is the family padded to eight characters and then the version: "16x00"
    // gives "PX2     16x00".
    static Display::DeviceInfo px2(const std::string& version)
    {
        Display::DeviceInfo info;
        info.driverInfo = Display::DriverInfo::findByName(L"JQV PX-2");
        info.firmware = "PX2     " + version;
        return info;
    }

    // An image whose name did not parse shows up as an empty string, so its place in the order can
    // be checked too.
    static std::vector<std::string> versions(const std::vector<FirmwareImage>& images)
    {
        std::vector<std::string> out;
        for (const FirmwareImage& image : images)
            out.push_back(image.version.text());
        return out;
    }

    std::filesystem::path folder;
};

// Listing and offering differ. The list holds what fits the model and kind, readable version or
// not, while newestFirmware returns an image only if it beats the installed version, and otherwise
// one with an empty file.
TEST_F(FirmwareFolderTest, ImagesAreListedNewestFirstAndOnlyANewerOneIsOffered)
{
    EXPECT_EQ(DriverController::firmwareFolder(),
              kelm::JoinPath(kelm::StandardFolder(4, false), L"Firmware"));
    add("PX2-APP16x00.bin");
    add("PX2-APP16x01.bin");
    // The user's own names: one that does not parse, and one of another family.
    add("PX2-bad.bin");
    add("QV2-APP17x00.bin");
    add("PX2-APP16x02.txt");

    const std::vector<FirmwareImage> images = controller->firmwareFiles(px2("16x00"), 0);
    // Of the five files, the .txt and the QV2 image drop out. 16x01 comes before 16x00, and
    // PX2-bad.bin stays in the list but last, as it has no version.
    EXPECT_EQ(versions(images), (std::vector<std::string>{"16x01", "16x00", ""}));
    EXPECT_EQ(images.front().file, kelm::String::fromUtf8((folder / "PX2-APP16x01.bin").string()));

    EXPECT_EQ(controller->newestFirmware(px2("16x00")).version.text(), "16x01");
    // The newest image equals the installed 16x01, and an equal version is not an update.
    EXPECT_TRUE(controller->newestFirmware(px2("16x01")).file.empty());
    // No readable version in the device's answer: never offered.
    EXPECT_TRUE(controller->newestFirmware(px2("N0000")).file.empty());
    // Only names that do not parse: nothing to offer, even to a device without a version.
    std::filesystem::remove(folder / "PX2-APP16x00.bin");
    std::filesystem::remove(folder / "PX2-APP16x01.bin");
    // With an empty version and the boot version cleared as well, the device gives nothing to
    // compare with.
    Display::DeviceInfo unversioned = px2("");
    unversioned.bootVersion.clear();
    EXPECT_EQ(versions(controller->firmwareFiles(unversioned, 0)), (std::vector<std::string>{""}));
    EXPECT_TRUE(controller->newestFirmware(unversioned).file.empty());
    // A model without prefixes gets no files at all.
    Display::DeviceInfo px4 = px2("01x00");
    // The firmware text still begins with PX2, so the empty result shows that the files are chosen
    // by the model and not by that text.
    px4.driverInfo = Display::DriverInfo::findByName(L"PX4-68");
    EXPECT_TRUE(controller->firmwareFiles(px4, 0).empty());
    EXPECT_TRUE(controller->newestFirmware(px4).file.empty());
    // Applets are kind 1; other kinds have no prefixes.
    EXPECT_TRUE(controller->firmwareFiles(px2("16x00"), 1).empty());
    add("PX2-OBDII_Applet-01x00.bin");
    // The applet is listed although its 01x00 is below the device's 16x00, since listing does not
    // compare with the installed firmware.
    EXPECT_EQ(versions(controller->firmwareFiles(px2("16x00"), 1)), (std::vector<std::string>{"01x00"}));
    EXPECT_TRUE(controller->firmwareFiles(px2("16x00"), 2).empty());
}

// The number decides first and the letter only between equal numbers. So 17B00 beats 16x09 despite
// its B, while 16x02 beats 16B02.
TEST(FirmwareOrder, EqualNumbersPreferTheXLetter)
{
    struct Case
    {
        const char* image;
        const char* installed;
        bool offered;
    };
    // The pairs are tried both ways round, so an order that offered each of two images over the
    // other would fail. An empty installed version loses to any readable one, hence 01x00 is
    // offered over "".
    const Case cases[] = {
        {"16x02", "16B02", true},  {"16B02", "16x02", false}, {"16B02", "16B02", false}, {"17B00", "16x09", true},
        {"16x09", "17B00", false}, {"16x03", "16x02", true},  {"01x00", "", true},
        // A name that gave no version is never offered, whatever is installed.
        {"", "16x02", false},      {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Display::firmwareUpdateOffered(FirmwareVersion(c.image), FirmwareVersion(c.installed)), c.offered)
            << c.image << " over " << c.installed;

    FirmwareImage x;
    x.version = FirmwareVersion("16x02");
    FirmwareImage b;
    b.version = FirmwareVersion("16B02");
    // Left with its default version, as an image whose name did not parse would be.
    FirmwareImage none;
    EXPECT_TRUE(Display::firmwareImageNewer(x, b));
    EXPECT_FALSE(Display::firmwareImageNewer(b, x));
    // An image with a version goes before one without, and the reverse check below keeps the order
    // strict, as sorting requires.
    EXPECT_TRUE(Display::firmwareImageNewer(b, none));
    EXPECT_FALSE(Display::firmwareImageNewer(none, b));
}

} // namespace
