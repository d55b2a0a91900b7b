// A display used as an OBDII scanner: its application firmware is replaced by the scan
// applet, the user starts the scan in the vehicle with the display unplugged, the scan log is
// fetched when the same display (name and serial number) is plugged in again, stored under
// "OBDII" in the documents folder, and the application firmware is programmed back. The
// unplugging and replugging are seen through the device list's changes.
#pragma once

#include "devices/display_devicemodel.h"
#include "tasks/display_task.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"

#include <cstdint>

namespace Display {

class ObdScanTask final : public Task
{
public:
    enum Stage : std::int32_t
    {
        DeviceInfoRead = 0,
        ChoosingImages = 1,
        ErasingLog = 2,
        UploadingApplet = 3,
        WaitingForUnplug = 4,
        WaitingForReplug = 5,
        Reopening = 6,
        DownloadingLog = 7,
        ErasingBeforeRestore = 8,
        RestoringApplication = 9,
        Finished = 10,
    };

    // The current device's name and serial number are taken now.
    ObdScanTask(DeviceModel& deviceModel, const TaskParams& params);

    // 1 once finished; -1 while waiting for the user and while the base is indeterminate;
    // otherwise (stage + 1) / 11.
    double progress() override;
    // While waiting for the user (or indeterminate) the task ends Aborted at once.
    void cancel() override;
    void start() override;
    // The display found again after the replug, else the owner's current device.
    DriverFactoryPtr currentDevice() override;
    void afterEraseLog() override;
    void afterGetBootCodeVersion() override;
    void afterGetDeviceInfo() override;
    void afterUploadFirmware() override;

    std::int32_t stage() const { return m_stage; }
    const kelm::String& logFile() const { return m_logFile; }

private:
    // False once it has finished the task.
    bool lookUpApplet();
    bool chooseApplicationImage();
    void eraseBeforeRestore();
    void onDeviceListChanged();
    void goToWaitingForReplug();
    void downloadObdScan();
    void downloadObdScanImpl();
    void afterDownload(const Error& error);

    kelm::String m_deviceName;
    kelm::String m_deviceSerial;
    DeviceModel& m_deviceModel;
    DriverFactoryPtr m_reconnectedDevice;
    bool m_devicePresent = true;
    std::int32_t m_stage = DeviceInfoRead;
    kelm::String m_downloadFile;
    kelm::String m_logFile;
    StreamPtr m_downloadStream;
    kelm::String m_applicationFile;
    StreamPtr m_applicationStream;
    kelm::String m_appletFile;
    StreamPtr m_appletStream;
    Error m_downloadError;
    kelm::SignalConnection m_deviceListConnection;
};

} // namespace Display
