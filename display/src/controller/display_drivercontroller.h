// The single owner of everything the designer needs to talk to displays: the driver service
// with its thread, the device list, the current device and a weak view of the open setup.
// Dialogs, the automation and the device list make display tasks only through its starters;
// every task asks its questions back through TaskCallback, which the controller answers
// itself for devices and firmware and passes to the user-task delegate for the user's
// decisions. GUI thread only, but for the service thread it owns.
#pragma once

#include "devices/display_devicemodel.h"
#include "link/display_driver.h"
#include "link/display_driverservice.h"
#include "link/display_firmwareimage.h"
#include "tasks/display_plaintask.h"
#include "tasks/display_task.h"
#include "tasks/display_trackdatabase.h"
#include "tasks/display_uploadsetuptask.h"
#include "tasks/display_usertaskdelegate.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"

#include <functional>
#include <memory>
#include <vector>

class Setup;
class wxWindow;

namespace Display {

class DriverController : public kelm::GuardedObject, public TaskCallback, public DeviceModelOwner
{
public:
    // The automatic locked-setup save before a display is programmed, for a setup's file:
    // the toolkit's Cancel id (5101) stops the upload.
    using LockedSetupRequest = std::function<int(const kelm::String& setupPath)>;
    // The device list of the controller, built over the controller; tests give one with a
    // detector they drive.
    using DeviceModelMaker = std::function<std::unique_ptr<DeviceModel>(DeviceModelOwner&)>;

    // Starts the service thread and asks the device list for one refresh.
    DriverController(wxWindow* parent, UserTaskDelegate& delegate, LockedSetupRequest lockedSetupRequest,
                     const DeviceModelMaker& makeDeviceModel = {});
    // Stops and joins the service thread before anything it may touch goes.
    ~DriverController() override;
    DriverController(const DriverController&) = delete;
    DriverController& operator=(const DriverController&) = delete;

    // The setup open in the main window (empty when none); emits setupChanged.
    void setSetup(const std::shared_ptr<Setup>& setup);
    std::shared_ptr<Setup> currentSetup() const;
    // Whether the open setup's display keeps the setup it was programmed from.
    bool canUploadOriginalSetup() const;
    void setCurrentDevice(DriverFactoryPtr device);
    // Makes the first listed display current when none is (the placeholder row is none);
    // whether one is current now.
    bool ensureCurrentDevice();
    DeviceModel& deviceModel() { return *m_deviceModel; }
    DriverService& service() { return *m_service; }

    // Not started; empty when the task must not run (no display, or the user cancelled).
    std::shared_ptr<Task> createUploadSetupTask(const UploadSetupOptions& options);
    std::shared_ptr<Task> createUploadFirmwareTask(const kelm::String& firmwareFile);
    std::shared_ptr<Task> createEraseLogTask();
    std::shared_ptr<Task> createDownloadSetupTask(const kelm::String& destinationFile);
    std::shared_ptr<Task> createProgramClockTask();
    std::shared_ptr<Task> createObdScanTask();
    std::shared_ptr<Task> createReadTrackDbTask(const TrackDatabasePtr& trackDb);
    std::shared_ptr<Task> createProgramTrackDbTask(const TrackDatabasePtr& trackDb);
    // Without the device check; the title is taken as it is.
    std::shared_ptr<PlainTask> createTask(const kelm::String& title);

    // TaskCallback, in slot order.
    DriverFactoryPtr currentDevice() override;
    UserTaskAnswer confirmEraseLog(Task& task) override;
    UserTaskAnswer confirmSetupSize(Task& task, std::uint64_t requiredBytes, std::uint64_t availableBytes) override;
    UserTaskAnswer confirmDisplayType(Task& task, const DeviceInfo& device, std::uint16_t setupDisplayType) override;
    UserTaskAnswer confirmFirmwareUpdate(Task& task, const DeviceInfo& device, const FirmwareImage& image) override;
    UserTaskAnswer confirmLegacyBootloaderUpdate(Task& task, const DeviceInfo& device,
                                                 const FirmwareImage& image) override;
    FirmwareImage newestFirmware(const DeviceInfo& device) override;
    std::vector<FirmwareImage> firmwareFiles(const DeviceInfo& device, int kind) override;
    void taskFinished(Task& task, const kelm::String& logFile) override;

    // "Firmware" in the documents folder, created when missing.
    static kelm::String firmwareFolder();
    // The "*.bin" files there, in the order of the scan.
    static std::vector<kelm::String> firmwareFolderFiles();

    // DeviceModelOwner
    std::shared_ptr<Job> runEnumeration(EnumerationWork work, EnumerationDone done) override;

    kelm::Signal<> setupChanged;

private:
    TaskParams makeTaskParams(const kelm::String& title);

    std::unique_ptr<DriverService> m_service;
    std::unique_ptr<DriverServiceThread> m_serviceThread;
    wxWindow* m_parent;
    UserTaskDelegate& m_delegate;
    LockedSetupRequest m_lockedSetupRequest;
    std::weak_ptr<Setup> m_setup;
    DriverFactoryPtr m_currentDevice;
    std::unique_ptr<DeviceModel> m_deviceModel;
};

// The images of the firmware folder whose names start with one of the device model's prefixes
// of the kind (0 application firmware, 1 OBDII applets), newest first; what firmwareFiles answers.
std::vector<FirmwareImage> findFirmwareImages(const DeviceInfo& device, int kind);
// Whether image a goes before image b in a newest-first list; images without a version last.
bool firmwareImageNewer(const FirmwareImage& a, const FirmwareImage& b);
// Whether the image counts as newer than the installed version (an installed version without
// a letter: always); an image without a version never does.
bool firmwareUpdateOffered(const FirmwareVersion& image, const FirmwareVersion& installed);

} // namespace Display
