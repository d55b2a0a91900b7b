#include "controller/display_drivercontroller.h"

#include "tasks/display_downloadsetuptask.h"
#include "tasks/display_eraselogtask.h"
#include "tasks/display_obdscantask.h"
#include "tasks/display_programclocktask.h"
#include "tasks/display_trackdbtasks.h"
#include "tasks/display_uploadfirmwaretask.h"

#include "document/setup_setup.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_stringarg.h"
#include "system/kelm_path.h"
#include "system/kelm_scanfolder.h"

#include <algorithm>
#include <utility>

namespace Display {

namespace {

// The toolkit's Cancel id, as the locked-setup save answers it.
constexpr int CancelId = 5101;

bool isX(char letter)
{
    return letter == 'x' || letter == 'X';
}

// Kind 0 the display's application images, 1 the OBDII applets.
std::vector<kelm::String> firmwarePrefixes(const DeviceInfo& device, int kind)
{
    if (!device.driverInfo)
        return {};
    switch (kind) {
    case 0:
        return device.driverInfo->firmwareFilePrefixes();
    case 1:
        return device.driverInfo->obdiiAppletFilePrefixes();
    default:
        return {};
    }
}

} // namespace

bool firmwareImageNewer(const FirmwareImage& a, const FirmwareImage& b)
{
    const FirmwareVersion& va = a.version;
    const FirmwareVersion& vb = b.version;
    if (va.letter() == 0)
        return false;
    if (vb.letter() == 0)
        return true;
    if (va.majorNumber() != vb.majorNumber())
        return va.majorNumber() > vb.majorNumber();
    if (va.minorNumber() != vb.minorNumber())
        return va.minorNumber() > vb.minorNumber();
    return isX(va.letter()) && !isX(vb.letter());
}

bool firmwareUpdateOffered(const FirmwareVersion& image, const FirmwareVersion& installed)
{
    // A file whose name gives no version is the user's own, never an update.
    if (image.letter() == 0)
        return false;
    if (installed.letter() == 0)
        return true;
    if (image.majorNumber() != installed.majorNumber())
        return image.majorNumber() > installed.majorNumber();
    if (image.minorNumber() != installed.minorNumber())
        return image.minorNumber() > installed.minorNumber();
    return isX(image.letter()) && !isX(installed.letter());
}

DriverController::DriverController(wxWindow* parent, UserTaskDelegate& delegate, LockedSetupRequest lockedSetupRequest,
                                   const DeviceModelMaker& makeDeviceModel)
    : m_service(std::make_unique<DriverService>()),
      m_serviceThread(std::make_unique<DriverServiceThread>(*m_service)),
      m_parent(parent),
      m_delegate(delegate),
      m_lockedSetupRequest(std::move(lockedSetupRequest))
{
    m_deviceModel = makeDeviceModel ? makeDeviceModel(*this) : std::make_unique<DeviceModel>(*this);
    m_serviceThread->start();
    m_deviceModel->requestDeviceListUpdate();
}

DriverController::~DriverController()
{
    // The pending commands complete with code 1; nothing of the controller runs on the
    // worker once it is joined.
    m_serviceThread->stopAndJoin();
    // The commands the stop aborted wait in the completed queue; they are released with the
    // service, and their continuations never run.
    m_deviceModel.reset();
    m_currentDevice.reset();
    m_setup.reset();
    m_serviceThread.reset();
    m_service.reset();
}

void DriverController::setSetup(const std::shared_ptr<Setup>& setup)
{
    m_setup = setup;
    setupChanged.emit();
}

std::shared_ptr<Setup> DriverController::currentSetup() const
{
    return m_setup.lock();
}

bool DriverController::canUploadOriginalSetup() const
{
    const std::shared_ptr<Setup> setup = currentSetup();
    return setup && setup->displayDefinition().storesOriginalSetup;
}

void DriverController::setCurrentDevice(DriverFactoryPtr device)
{
    m_currentDevice = std::move(device);
}

bool DriverController::ensureCurrentDevice()
{
    // The placeholder row "No Displays Connected" is no display to work on.
    if (!m_currentDevice) {
        for (const DriverFactoryPtr& row : m_deviceModel->rows()) {
            if (row && row->isConnected()) {
                m_currentDevice = row;
                break;
            }
        }
    }
    return m_currentDevice != nullptr;
}

TaskParams DriverController::makeTaskParams(const kelm::String& title)
{
    return TaskParams{m_service.get(), this, UserTaskContext(m_parent, title, currentSetup()), {}};
}

std::shared_ptr<Task> DriverController::createUploadSetupTask(const UploadSetupOptions& options)
{
    if (!ensureCurrentDevice())
        return nullptr;
    TaskParams params = makeTaskParams(kelm::translate(L"Upload setup"));
    if (options.setupFile.empty()) {
        if (m_delegate.requireOpenSetup(params.context) == UserTaskAnswer::Cancel)
            return nullptr;
        if (m_delegate.ensureSetupSaved(params.context) == UserTaskAnswer::Cancel)
            return nullptr;
        const auto* const model = dynamic_cast<const SetupModel*>(params.context.setup.get());
        if (model != nullptr && m_lockedSetupRequest && m_lockedSetupRequest(model->filePath()) == CancelId)
            return nullptr;
    }
    return std::make_shared<UploadSetupTask>(params, options);
}

std::shared_ptr<Task> DriverController::createUploadFirmwareTask(const kelm::String& firmwareFile)
{
    if (!ensureCurrentDevice())
        return nullptr;
    return std::make_shared<UploadFirmwareTask>(makeTaskParams(kelm::translate(L"Upload firmware")), firmwareFile);
}

std::shared_ptr<Task> DriverController::createEraseLogTask()
{
    if (!ensureCurrentDevice())
        return nullptr;
    return std::make_shared<EraseLogTask>(makeTaskParams(kelm::translate(L"Erase log")));
}

std::shared_ptr<Task> DriverController::createDownloadSetupTask(const kelm::String& destinationFile)
{
    if (!ensureCurrentDevice())
        return nullptr;
    TaskParams params = makeTaskParams(kelm::translate(L"Download setup"));
    if (m_delegate.ensureSetupSaved(params.context) == UserTaskAnswer::Cancel)
        return nullptr;
    return std::make_shared<DownloadSetupTask>(params, destinationFile);
}

std::shared_ptr<Task> DriverController::createProgramClockTask()
{
    if (!ensureCurrentDevice())
        return nullptr;
    return std::make_shared<ProgramClockTask>(makeTaskParams(kelm::translate(L"Program clock")));
}

std::shared_ptr<Task> DriverController::createObdScanTask()
{
    if (!ensureCurrentDevice())
        return nullptr;
    return std::make_shared<ObdScanTask>(*m_deviceModel, makeTaskParams(kelm::translate(L"Scan Vehicle OBDII")));
}

std::shared_ptr<Task> DriverController::createReadTrackDbTask(const TrackDatabasePtr& trackDb)
{
    if (!ensureCurrentDevice())
        return nullptr;
    return std::make_shared<GetTrackDbTask>(makeTaskParams(kelm::translate(L"Read Track Database")), trackDb);
}

std::shared_ptr<Task> DriverController::createProgramTrackDbTask(const TrackDatabasePtr& trackDb)
{
    if (!ensureCurrentDevice())
        return nullptr;
    return std::make_shared<ProgramTrackDbTask>(makeTaskParams(kelm::translate(L"Program Track Database")), trackDb);
}

std::shared_ptr<PlainTask> DriverController::createTask(const kelm::String& title)
{
    return std::make_shared<PlainTask>(makeTaskParams(title));
}

std::shared_ptr<Job> DriverController::runEnumeration(EnumerationWork work, EnumerationDone done)
{
    const std::shared_ptr<PlainTask> task = createTask(kelm::translate(L"Refresh device list"));
    task->postCommand(std::move(work), [task, done = std::move(done)](const Error& error,
                                                                     const DriverEnumerator::Result& result) {
        // The task ends before the list hears of the result: the list may start the next one.
        task->finish(error.code == Error::Aborted ? error : Error{});
        done(error, result);
    });
    return task;
}

DriverFactoryPtr DriverController::currentDevice()
{
    ensureCurrentDevice();
    return m_currentDevice;
}

UserTaskAnswer DriverController::confirmEraseLog(Task& task)
{
    return m_delegate.confirmEraseLog(task.context());
}

UserTaskAnswer DriverController::confirmSetupSize(Task& task, std::uint64_t requiredBytes, std::uint64_t availableBytes)
{
    return m_delegate.confirmSetupSize(task.context(), requiredBytes, availableBytes);
}

UserTaskAnswer DriverController::confirmDisplayType(Task& task, const DeviceInfo& device, std::uint16_t setupDisplayType)
{
    return m_delegate.confirmDisplayType(task.context(), device, setupDisplayType);
}

UserTaskAnswer DriverController::confirmFirmwareUpdate(Task& task, const DeviceInfo& device, const FirmwareImage& image)
{
    return m_delegate.confirmFirmwareUpdate(task.context(), device, image);
}

UserTaskAnswer DriverController::confirmLegacyBootloaderUpdate(Task& task, const DeviceInfo& device,
                                                               const FirmwareImage& image)
{
    return m_delegate.confirmRequiredFirmwareUpdate(task.context(), device, image);
}

FirmwareImage DriverController::newestFirmware(const DeviceInfo& device)
{
    if (device.hasNoFirmwareVersion())
        return {};
    const std::vector<FirmwareImage> images = firmwareFiles(device, 0);
    if (images.empty())
        return {};
    const FirmwareImage& newest = images.front();
    return firmwareUpdateOffered(newest.version, device.firmwareVersion()) ? newest : FirmwareImage{};
}

std::vector<FirmwareImage> DriverController::firmwareFiles(const DeviceInfo& device, int kind)
{
    return findFirmwareImages(device, kind);
}

std::vector<FirmwareImage> findFirmwareImages(const DeviceInfo& device, int kind)
{
    const std::vector<kelm::String> prefixes = firmwarePrefixes(device, kind);
    if (prefixes.empty())
        return {};
    std::vector<FirmwareImage> images;
    for (const kelm::String& path : DriverController::firmwareFolderFiles()) {
        const kelm::String name = kelm::FileNameOf(path);
        if (std::any_of(prefixes.begin(), prefixes.end(), [&name](const kelm::String& prefix) { return name.startsWith(prefix); }))
            images.push_back(parseFirmwareFileName(path));
    }
    std::stable_sort(images.begin(), images.end(), &firmwareImageNewer);
    return images;
}

void DriverController::taskFinished(Task& task, const kelm::String& logFile)
{
    const UserTaskContext context = task.context();
    m_delegate.obdScanFinished(context, logFile);
}

kelm::String DriverController::firmwareFolder()
{
    return kelm::JoinPath(kelm::StandardFolder(4, true), L"Firmware");
}

std::vector<kelm::String> DriverController::firmwareFolderFiles()
{
    std::vector<kelm::String> files;
    kelm::findFiles(firmwareFolder(), L"*.bin", files);
    return files;
}

} // namespace Display
