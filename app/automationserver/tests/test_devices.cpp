// The display side of the automation: the device list over the process-wide enumerator with
// its index checks, the selected device, a raw setup uploaded to the fake display on loopback
// (never kept for a download), and the job's messages, end and waiting.
#include "support_options.h"
#include "support_serveddesigner.h"

#include "application/automationserver_factory.h"
#include "devices/automationserver_devices.h"

#include "controller/display_drivercontroller.h"
#include "devices/display_driverenumerator.h"

#include "display_fakedisplay.h"
#include "display_fakelibusb.h"

#include "system/kelm_automationvalue.h"

#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using automation::ComDeviceImpl;
using automation::ComDeviceListImpl;
using automation::ComJob;
using automation::IMillDevice;
using automation::IMillDeviceList;
using automation::IMillJob;
using automationserver_test::scriptOptions;
using automationserver_test::ServedDesigner;
using kelm::VARIANT;

std::string text(const kelm::BSTR& value)
{
    return kelm::stringFromBSTR(value).toUtf8();
}

// Each object released at the end of the test.
template <class I>
struct Held
{
    // Gives back the reference a call stored in object. A call that failed leaves it null and
    // there is nothing to release. Use each Held for one out parameter only: a second call would
    // overwrite the first reference without releasing it.
    ~Held()
    {
        if (object != nullptr)
            object->Release();
    }
    I* object = nullptr;
    I* operator->() const { return object; }
};

// A task that does no work of its own. The test drives its signals through say and end, so a job
// can be checked without a display or an upload.
class ScriptedTask final : public Display::Task
{
public:
    ScriptedTask() : Task(Display::TaskParams{nullptr, nullptr, UserTaskContext(nullptr, L"Scripted", nullptr), {}}) {}
    void start() override {}
    void cancel() override {}
    void say(kelm::logging::Level level, const kelm::String& line) { message.emit(level, line); }
    void end(State state)
    {
        // The state changes before the signal, so a listener that reads it on finished already
        // sees how the task ended.
        exchangeState(state);
        finished.emit();
    }
};

// Puts an enumerator of its own in the process-wide place for the length of a test. It finds one
// fake USB display, and the loopback display as well once network is set.
class DevicesTest : public ServedDesigner
{
protected:
    DevicesTest()
    {
        displaytest::FakeUsbDeviceScript script = displaytest::displayScript(0x1B5E, u"KELM Ltd.", u"Display", u"4242");
        script.productId = 0x0037;   // the PX4-68
        usb.addDevice(script);
        auto enumerator = std::make_shared<Display::DefaultDriverEnumerator>();
        enumerator->setLibUsbBackend(usb);
        // No media roots, so drives mounted on the test machine cannot add entries and upset the
        // counts.
        enumerator->setMediaRoots({});
        // Reads network at each enumeration, not once here: a test may set it later and see the
        // second device at the next refresh.
        enumerator->setPresenceSource([this] {
            return network ? std::vector<kelm::EthernetPresenceInfo>{display.presence()} : std::vector<kelm::EthernetPresenceInfo>{};
        });
        Display::setDriverEnumerator(enumerator);
    }
    // Runs before the members are destroyed, so the enumerator is taken out while the usb and
    // display it refers to still exist.
    ~DevicesTest() override { Display::setDriverEnumerator(nullptr); }

    // The application object a script's first connection makes.
    void SetUp() override { ASSERT_NE(m_script.createApplication(), 0u); }

    // Valid only after SetUp has made the application; until then the factory's pointer is null.
    automation::ComApplication& app() { return *automation::ComApplicationFactory::instance().application(); }

    displaytest::FakeLibUsb usb;
    displaytest::FakeDisplay display;
    bool network = false;
};

TEST_F(DevicesTest, TheListHoldsWhatTheEnumeratorFindsAndChecksItsIndexes)
{
    Held<IMillDeviceList> list;
    ASSERT_EQ(app().CreateDeviceList(&list.object), kelm::S_OK);
    ASSERT_NE(list.object, nullptr);
    int count = -1;
    EXPECT_EQ(list->get_Count(&count), kelm::S_OK);
    EXPECT_EQ(count, 1);
    kelm::BSTR name;
    EXPECT_EQ(list->NameAt(0, &name), kelm::S_OK);
    EXPECT_EQ(text(name), "PX4-68");
    kelm::BSTR serial;
    EXPECT_EQ(list->SerialNumberAt(0, &serial), kelm::S_OK);
    EXPECT_EQ(text(serial), "4242");
    int vendor = 0;
    EXPECT_EQ(list->UsbVidAt(0, &vendor), kelm::S_OK);
    // 7006 is the 0x1B5E given to the fake device, in decimal.
    EXPECT_EQ(vendor, 7006);
    int product = 0;
    EXPECT_EQ(list->UsbPidAt(0, &product), kelm::S_OK);
    EXPECT_EQ(product, 0x0037);

    // With one entry, 1 is the first index past the end. The others are -1 and the largest and
    // smallest int.
    for (const int index : {-1, 1, 2147483647, static_cast<int>(0x80000000u)}) {
        SCOPED_TRACE(index);
        kelm::BSTR out;
        int number = 0;
        IMillDevice* device = nullptr;
        EXPECT_EQ(list->NameAt(index, &out), kelm::E_INVALIDARG);
        EXPECT_EQ(list->DescriptionAt(index, &out), kelm::E_INVALIDARG);
        EXPECT_EQ(list->UsbVidAt(index, &number), kelm::E_INVALIDARG);
        EXPECT_EQ(list->Get(index, &device), kelm::E_INVALIDARG);
        EXPECT_EQ(device, nullptr);
    }

    // A list never refreshed holds nothing.
    Held<ComDeviceListImpl> fresh;
    // The list from CreateDeviceList had its entry without a Refresh from the test, so the filling
    // is done by that call and not by the constructor.
    fresh.object = new ComDeviceListImpl({});
    EXPECT_EQ(fresh->get_Count(&count), kelm::S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(fresh->NameAt(0, &name), kelm::E_INVALIDARG);

    // A device from Get shares the list's device and outlives a refresh.
    Held<IMillDevice> device;
    ASSERT_EQ(list->Get(0, &device.object), kelm::S_OK);
    // The list still holds one entry here; the network display joins it when Refresh enumerates
    // again.
    network = true;
    EXPECT_EQ(list->Refresh(), kelm::S_OK);
    EXPECT_EQ(list->get_Count(&count), kelm::S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(device->get_name(&name), kelm::S_OK);
    EXPECT_EQ(text(name), "PX4-68");
}

TEST_F(DevicesTest, ARawSetupIsUploadedToTheSelectedDeviceWithoutItsOriginal)
{
    // Set before the list is made, so the first enumeration already finds both devices.
    network = true;
    Held<IMillDeviceList> list;
    ASSERT_EQ(app().CreateDeviceList(&list.object), kelm::S_OK);
    int count = 0;
    ASSERT_EQ(list->get_Count(&count), kelm::S_OK);
    ASSERT_EQ(count, 2);
    // The USB entry first, then the network's: the script picks the one it can reach.
    Held<IMillDevice> reachable;
    ASSERT_EQ(list->Get(1, &reachable.object), kelm::S_OK);
    Held<IMillDevice> other;
    ASSERT_EQ(list->Get(0, &other.object), kelm::S_OK);
    ASSERT_EQ(app().put_SelectedDevice(reachable.object), kelm::S_OK);
    Held<IMillDevice> selected;
    ASSERT_EQ(app().get_SelectedDevice(&selected.object), kelm::S_OK);
    ASSERT_NE(selected.object, nullptr);
    // Compares the devices underneath, because the selected object may be another wrapper around
    // the same device.
    EXPECT_EQ(static_cast<ComDeviceImpl*>(selected.object)->device(),
              static_cast<ComDeviceImpl*>(reachable.object)->device());

    const std::filesystem::path binary = m_dir.path() / "raw.bin";
    // The pattern wraps at 256: byte 36 is 252 and byte 37 is 3. Shifted, lost or swapped bytes
    // would therefore show in the comparison.
    std::vector<char> bytes(4000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the upload reads it.
    std::ofstream(binary, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    // Asked of the other device, the upload still goes to the selected one.
    Held<IMillJob> job;
    // Asks for a raw setup and for a later download together. The raw setup wins, and the display
    // must end up with no original.
    ASSERT_EQ(other->UploadSetup(kelm::BSTR::fromString(kelm::String::fromUtf8(binary.string())),
                                 scriptOptions({{L"rawSetup", VARIANT::fromBool(true)},
                                                {L"enableSetupDownload", VARIANT::fromBool(true)}}),
                                 &job.object),
              kelm::S_OK);
    ASSERT_NE(job.object, nullptr);
    // The counts and the display's contents are read only after this, when the job has ended.
    EXPECT_EQ(job->Wait(), kelm::S_OK);
    long completed = 0;
    long failed = 1;
    EXPECT_EQ(job->get_Completed(&completed), kelm::S_OK);
    EXPECT_EQ(job->get_Failed(&failed), kelm::S_OK);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(failed, 0);
    const std::vector<std::uint8_t> held = display.setupBinary();
    ASSERT_GE(held.size(), bytes.size());
    // Sent as it is, but for the length the display keeps in bytes 10 to 13.
    std::vector<std::uint8_t> expected(bytes.begin(), bytes.end());
    const auto length = static_cast<std::uint32_t>(expected.size());
    // Lowest byte first: 4000 is 0x0FA0, so bytes 10 to 13 become A0 0F 00 00.
    for (int i = 0; i < 4; ++i)
        expected[10 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    EXPECT_EQ(held, expected);
    EXPECT_TRUE(display.originalSetup().empty());
    kelm::BSTR all;
    EXPECT_EQ(job->get_AllMessages(&all), kelm::S_OK);
    EXPECT_NE(text(all).find("Info: "), std::string::npos) << text(all);
    // Finished: the second wait returns at once.
    EXPECT_EQ(job->Wait(), kelm::S_OK);
}

TEST_F(DevicesTest, WithoutAnOpenSetupOrAnyDeviceNoJobIsMade)
{
    Held<ComDeviceImpl> device;
    device.object = new ComDeviceImpl(nullptr, [this] { return m_frame->driverController(); });
    // Any pointer that is not null will do, and it is never followed. Finding null afterwards
    // proves that the failing call cleared it.
    IMillJob* job = reinterpret_cast<IMillJob*>(&device);
    // A null file name uploads the open setup: there is none.
    EXPECT_EQ(device->UploadSetup(kelm::BSTR(), VARIANT::fromString(L"not an options object"), &job), kelm::E_FAIL);
    EXPECT_EQ(job, nullptr);
    EXPECT_EQ(device->DownloadSetup(kelm::BSTR::fromString(L"/tmp/x"), VARIANT(), &job), kelm::E_FAIL);
    EXPECT_EQ(job, nullptr);
    // The missing out pointer is reported ahead of the missing setup, which would give E_FAIL.
    EXPECT_EQ(device->UploadSetup(kelm::BSTR(), VARIANT(), nullptr), kelm::E_POINTER);
}

TEST(UploadSetupRequestOptions, ARawSetupIsNeverKeptAndTheDefaultsStand)
{
    const auto plain = automation::UploadSetupRequest::read(kelm::BSTR(), VARIANT());
    EXPECT_FALSE(plain.enableSetupDownload);
    EXPECT_TRUE(plain.checkFirmwareUpdate);
    EXPECT_TRUE(plain.setupPath.empty());
    const auto raw = automation::UploadSetupRequest::read(
        kelm::BSTR::fromString(L"/x/raw.bin"),
        scriptOptions({{L"rawSetup", VARIANT::fromBool(true)}, {L"enableSetupDownload", VARIANT::fromBool(true)},
                       {L"rawLoggerSetup", VARIANT::fromString(L"/x/log.bin")}, {L"acceptEraseLog", VARIANT::fromBool(true)}}));
    const Display::UploadSetupOptions options = raw.taskOptions();
    // enableSetupDownload was asked for as well, but taskOptions drops it for a raw setup.
    EXPECT_FALSE(options.uploadOriginalSetup);
    EXPECT_TRUE(options.rawSetup);
    EXPECT_EQ(options.setupFile, kelm::String(L"/x/raw.bin"));
    EXPECT_EQ(options.loggerSetupFile, kelm::String(L"/x/log.bin"));
    EXPECT_TRUE(options.eraseLogWithoutAsking);
    EXPECT_TRUE(options.checkFirmware);
}

TEST(JobObject, MessagesAreJoinedAndAFinishedTaskIsWaitedForAtOnce)
{
    const auto task = std::make_shared<ScriptedTask>();
    auto* const job = new ComJob(task);
    // say only emits and stores nothing, so the job has to exist first to collect the lines. They
    // are joined by a line break, with none after the last.
    task->say(kelm::logging::Level::Info, L"A");
    task->say(kelm::logging::Level::Error, L"B");
    kelm::BSTR all;
    EXPECT_EQ(job->get_AllMessages(&all), kelm::S_OK);
    EXPECT_EQ(text(all), "Info: A\nError: B");
    long completed = 1;
    EXPECT_EQ(job->get_Completed(&completed), kelm::S_OK);
    EXPECT_EQ(completed, 0);
    // Ended before Wait, since nothing else in this test would ever finish the task.
    task->end(Job::Succeeded);
    EXPECT_EQ(job->Wait(), kelm::S_OK);
    // A null pointer gives E_INVALIDARG here, unlike the E_POINTER of UploadSetup.
    EXPECT_EQ(job->get_Completed(nullptr), kelm::E_INVALIDARG);
    // The last reference: the job goes while the test still holds the task. Its connections to the
    // task's signals must go with it, or the next line would reach a destroyed object.
    job->Release();
    // Gone, the job hears nothing more.
    task->say(kelm::logging::Level::Info, L"after");

    // A job without a task can be made and released; its calls answer E_POINTER instead of
    // following the null task.
    auto* const empty = new ComJob(nullptr);
    EXPECT_EQ(empty->Wait(), kelm::E_POINTER);
    EXPECT_EQ(empty->get_AllMessages(&all), kelm::E_POINTER);
    empty->Release();
}

} // namespace
