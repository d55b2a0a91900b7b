/*
 * Takes a display through a staged round trip: choose both firmware images, empty the log, program
 * the applet, wait for the cable to go and come back, download the scan, empty the log again and
 * program the application image. m_stage is the shared state: afterEraseLog and
 * afterUploadFirmware each serve two passes and use it to tell them apart. Continuations of driver
 * commands move the stages on, except in the two waiting stages, where changes of the device list
 * do.
 */
#include "tasks/display_obdscantask.h"

#include "base/kelm_exception.h"
#include "data/kelm_datetime.h"
#include "document/setup_tempfolder.h"
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"

#include <utility>

namespace Display {

namespace {

// Has to equal the number of Stage values, so that Finished, stage 10, gives 11 / 11 = 1.
constexpr double StageCount = 11.0;

bool sameVersion(const FirmwareVersion& a, const FirmwareVersion& b)
{
    return a.text() == b.text() && a.majorNumber() == b.majorNumber() && a.minorNumber() == b.minorNumber() &&
           a.letter() == b.letter();
}

bool isX(char letter)
{
    return letter == 'x' || letter == 'X';
}

} // namespace

ObdScanTask::ObdScanTask(DeviceModel& deviceModel, const TaskParams& params)
    : Task(params), m_deviceModel(deviceModel)
{
    // The two strings are kept because the replugged display may appear in the list as a different
    // object; onDeviceListChanged recognises it by them.
    if (const DriverFactoryPtr device = Task::currentDevice()) {
        m_deviceName = device->name();
        m_deviceSerial = device->serialNumber();
    }
    m_deviceListConnection =
        m_deviceModel.changed.connect(this, [this](const kelm::ModelSelection&, const kelm::Model*) { onDeviceListChanged(); });
}

double ObdScanTask::progress()
{
    // A state above 2 counts as ended, here as in cancel and onDeviceListChanged.
    if (state().load() > 2)
        return 1.0;
    if (m_stage == WaitingForUnplug || m_stage == WaitingForReplug || isIndeterminate())
        return -1.0;
    // For example, UploadingApplet is stage 3 and reports 4 / 11, about 0.36.
    return (m_stage + 1) / StageCount;
}

void ObdScanTask::cancel()
{
    Task::cancel();
    if (m_downloadStream)
        m_downloadStream->close();
    // From here on a replug can no longer start the download in a cancelled task.
    m_deviceListConnection.disconnect();
    // In the waiting stages no driver command is pending whose continuation could end the task, so
    // it is completed here.
    if (state().load() <= 2 && (m_stage == WaitingForUnplug || m_stage == WaitingForReplug || isIndeterminate()))
        complete(Error{Error::Aborted, {}});
}

void ObdScanTask::start()
{
    logStart();
    asyncOpenDriver(wrap([this] { getDeviceInfo(); }));
}

DriverFactoryPtr ObdScanTask::currentDevice()
{
    // Being virtual, this also gives base steps such as uploadFirmware the reconnected display.
    return m_reconnectedDevice ? m_reconnectedDevice : Task::currentDevice();
}

void ObdScanTask::afterGetDeviceInfo()
{
    if (m_deviceInfo.hasNoFirmwareVersion())
        info(kelm::translate(L"Device is running old bootloader code so the firmware version can not be detected."));
    m_stage = DeviceInfoRead;
    getBootCodeVersion();
}

void ObdScanTask::afterGetBootCodeVersion()
{
    m_stage = ChoosingImages;
    // Both images are settled before anything is erased or programmed, so a missing image or a
    // refusal leaves the display as it was. A helper that returns false has already completed the
    // task.
    if (!lookUpApplet() || !chooseApplicationImage())
        return;
    m_stage = ErasingLog;
    const DriverInfoPtr model = currentDriverInfo();
    if (model && model->hasLogger())
        eraseLoggerIfNotEmpty();
    else
        afterEraseLog();
}

bool ObdScanTask::lookUpApplet()
{
    const std::vector<FirmwareImage> applets = m_callback->firmwareFiles(m_deviceInfo, 1);
    if (applets.empty()) {
        info(kelm::translate(L"OBDII scan applet firmware not found."));
        complete(Error{Error::Failed, kelm::translate(L"OBDII scan applet firmware not found.")});
        return false;
    }
    const FirmwareImage& applet = applets.front();
    info(kelm::translate(L"OBDII Scan applet: %0 %1")
             .arg(kelm::String(kelm::AnsiToWide(applet.model.c_str(), applet.model.size())))
             .arg(kelm::String::fromUtf8(applet.version.text())));
    m_appletFile = applet.file;
    return true;
}

// Settles which file is programmed back after the scan. The first image is taken without a
// question if it equals the installed version, a display newer than that image ends the task, and
// otherwise the user decides.
bool ObdScanTask::chooseApplicationImage()
{
    const std::vector<FirmwareImage> images = m_callback->firmwareFiles(m_deviceInfo, 0);
    if (images.empty()) {
        info(kelm::translate(L"Display application firmware not found."));
        complete(Error{Error::Failed, kelm::translate(L"Display application firmware not found.")});
        return false;
    }
    const FirmwareImage& first = images.front();
    const FirmwareVersion installed = m_deviceInfo.firmwareVersion();
    // Remembers the image of the installed version, if there is one; it selects the question asked
    // below and is the file that Skip puts back.
    const FirmwareImage* match = nullptr;
    for (const FirmwareImage& image : images) {
        if (sameVersion(image.version, installed)) {
            match = &image;
            break;
        }
    }
    // A firmware that reports no version is compared as the letter '?': present, and equal
    // to no image.
    const char installedLetter = m_deviceInfo.hasNoFirmwareVersion() ? '?' : installed.letter();
    if ((installedLetter == installed.letter() && sameVersion(first.version, installed)) || installedLetter == 0) {
        m_applicationFile = first.file;
        return true;
    }
    // Major numbers are compared first, then minor ones: with a first image 2.5 and a display at
    // 2.6 the display is newer and the task ends. With equal numbers an image with the letter x
    // still goes on to the question when the display's letter is not x.
    const bool displayNewer =
        first.version.majorNumber() < installed.majorNumber() ||
        (first.version.majorNumber() == installed.majorNumber() &&
         (first.version.minorNumber() < installed.minorNumber() ||
          (first.version.minorNumber() == installed.minorNumber() && !(isX(first.version.letter()) && !isX(installedLetter)))));
    if (displayNewer) {
        const kelm::String text =
            kelm::translate(L"Installed display application firmware is older than the firmware in the display.");
        info(text);
        complete(Error{Error::Failed, text});
        return false;
    }
    // With a match, Skip restores the version the display had and Proceed programs the first image
    // instead.
    const UserTaskAnswer answer = match != nullptr ? m_callback->confirmFirmwareUpdate(*this, m_deviceInfo, first)
                                                   : m_callback->confirmLegacyBootloaderUpdate(*this, m_deviceInfo, first);
    switch (answer) {
    case UserTaskAnswer::Skip:
        m_applicationFile = match != nullptr ? match->file : kelm::String();
        return true;
    case UserTaskAnswer::Proceed:
        m_applicationFile = first.file;
        return true;
    default:
        complete(Error{Error::Aborted, {}});
        return false;
    }
}

void ObdScanTask::afterEraseLog()
{
    // The first erase leads to the applet, the second to the application image.
    if (m_stage == ErasingLog) {
        m_stage = UploadingApplet;
        info(kelm::translate(L"Uploading ODBII scan applet..."));
        m_appletStream = uploadFirmware(m_appletFile);
    } else if (m_stage == ErasingBeforeRestore) {
        m_stage = RestoringApplication;
        m_applicationStream = uploadFirmware(m_applicationFile);
    }
}

void ObdScanTask::afterUploadFirmware()
{
    if (m_stage == UploadingApplet) {
        m_stage = WaitingForUnplug;
        statusText.emit(kelm::translate(L"Turn key on and unplug USB cable to begin scan..."));
        if (isSimulated()) {
            // A simulated display has no vehicle to scan: straight to the restore.
            eraseBeforeRestore();
        } else if (!m_devicePresent) {
            // The cable may have been pulled while the upload was still finishing. That list
            // change only cleared m_devicePresent, and no other would follow for it, so the wait
            // for unplugging is skipped here.
            goToWaitingForReplug();
        }
        return;
    }
    if (m_stage == RestoringApplication) {
        // A failed download does not prevent the restore. Its error is reported only now, with the
        // application firmware back on the display, and taskFinished is not called.
        if (m_downloadError.code != Error::Succeeded) {
            complete(m_downloadError);
            return;
        }
        m_stage = Finished;
        m_callback->taskFinished(*this, m_logFile);
        complete(Error{});
        return;
    }
    throw kelm::InternalException(kelm::String(L"ObdScanTask: Unexpected state"));
}

// Goes directly to eraseLogger, so unlike the first erase there is neither a check for an empty
// log nor a confirmation.
void ObdScanTask::eraseBeforeRestore()
{
    m_stage = ErasingBeforeRestore;
    const DriverInfoPtr model = currentDriverInfo();
    if (model && model->hasLogger())
        eraseLogger();
    else
        afterEraseLog();
}

void ObdScanTask::goToWaitingForReplug()
{
    m_stage = WaitingForReplug;
    statusText.emit(kelm::translate(L"When scan is complete, reconnect USB cable to download scan..."));
}

void ObdScanTask::onDeviceListChanged()
{
    if (state().load() > 2)
        return;
    DriverFactoryPtr found;
    for (const DriverFactoryPtr& device : m_deviceModel.rows()) {
        // Another display plugged in meanwhile does not match, and a listed device that is not
        // connected counts as absent.
        if (device && device->isConnected() && device->name() == m_deviceName && device->serialNumber() == m_deviceSerial) {
            found = device;
            break;
        }
    }
    // Recorded in every stage while the task runs, because afterUploadFirmware needs to know about
    // an unplugging that came early.
    m_devicePresent = found != nullptr;
    if (m_stage == WaitingForUnplug && !found) {
        statusText.emit(kelm::String());
        goToWaitingForReplug();
    } else if (m_stage == WaitingForReplug && found) {
        statusText.emit(kelm::String());
        // Stored before the download starts, so that currentDevice already returns this display
        // when the driver is opened again.
        m_reconnectedDevice = std::move(found);
        downloadObdScan();
    }
}

void ObdScanTask::downloadObdScan()
{
    // Leaving WaitingForReplug at once keeps further list changes from starting a second download.
    m_stage = Reopening;
    info(kelm::translate(L"Connecting..."));
    asyncOpenDriver(wrap([this] { downloadObdScanImpl(); }));
}

void ObdScanTask::downloadObdScanImpl()
{
    m_stage = DownloadingLog;
    info(kelm::translate(L"Downloading scan..."));
    // The scan is written to a temporary file and gets its final name only after a successful
    // transfer, so a broken one leaves no partial scan in the OBDII folder.
    m_downloadFile = makeTempFileName(kelm::String());
    const kelm::String folder = kelm::DocumentsPath(L"OBDII", true);
    m_logFile = kelm::JoinPath(folder, kelm::timestampText(kelm::nowLocal()) + L".obdiilog");
    m_downloadStream = makeFileWriteStream(m_downloadFile);
    info(m_logFile);
    const std::shared_ptr<Task> self = sharedTask();
    // The work holds its own copies of driver and stream and touches no member, so it does not
    // depend on complete resetting m_driver meanwhile. The continuation is not wrapped, so that
    // afterDownload sees failures too and can go on to the restore.
    post(
        [driver = m_driver, stream = m_downloadStream]() -> Error {
            if (!driver)
                return Error{Error::DriverNotOpen, {}};
            return driver->downloadAppletLog(stream, AppletLogDownload::WholeBlocks);
        },
        [self, this](const Error& error) { afterDownload(error); });
}

void ObdScanTask::afterDownload(const Error& error)
{
    m_downloadError = error;
    // Abort is the one download result that ends the task without going on to the restore.
    if (error.code == Error::Aborted) {
        m_downloadStream->close();
        complete(error);
        return;
    }
    if (error.code != Error::Succeeded) {
        onMessage(kelm::logging::Level::Error, kelm::translate(L"Applet log download failed."));
        m_downloadStream->close();
    } else {
        // Closed before the move, so that the data is written out and this stream no longer holds
        // the file.
        m_downloadStream->close();
        if (!kelm::FileMove(m_downloadFile, m_logFile, false)) {
            // A failed move is kept like a failed download: the restore still runs, and the task
            // ends with this error afterwards.
            m_downloadError = Error{Error::Failed, kelm::translate(L"Applet log download failed.")};
            onMessage(kelm::logging::Level::Error, m_downloadError.message);
        }
    }
    // Exceptions have to become a Failed end here, since this continuation is not wrapped. On a
    // display without a logger, eraseBeforeRestore runs straight into uploadFirmware, which opens
    // the image file within this call.
    try {
        eraseBeforeRestore();
    } catch (const kelm::Exception& e) {
        complete(Error{Error::Failed, e.message()});
    } catch (const std::exception& e) {
        complete(Error{Error::Failed, kelm::String(kelm::AnsiToWide(e.what()))});
    }
}

} // namespace Display
