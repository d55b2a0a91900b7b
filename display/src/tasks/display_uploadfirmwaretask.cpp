/*
 * Links the shared steps of Task into a firmware update: each hook override starts the next step,
 * from opening the driver to the final wait for the display.
 */
#include "tasks/display_uploadfirmwaretask.h"

#include <utility>

namespace Display {

UploadFirmwareTask::UploadFirmwareTask(const TaskParams& params, kelm::String firmwareFile)
    : Task(params), m_firmwareFile(std::move(firmwareFile))
{
}

void UploadFirmwareTask::start()
{
    logStart();
    asyncOpenDriver(wrap([this] {
        // Without a logger, or without a known model, the hook is called directly, so both cases
        // continue along the same chain.
        const DriverInfoPtr model = currentDriverInfo();
        if (model && model->hasLogger())
            eraseLoggerIfNotEmpty();
        else
            afterEraseLog();
    }));
}

void UploadFirmwareTask::afterEraseLog()
{
    getBootCodeVersion();
}

void UploadFirmwareTask::afterGetBootCodeVersion()
{
    getDeviceInfo();
}

void UploadFirmwareTask::afterGetDeviceInfo()
{
    m_firmwareStream = uploadFirmware(m_firmwareFile);
}

void UploadFirmwareTask::afterUploadFirmware()
{
    waitForDeviceReady([this] { complete(Error{}); });
}

} // namespace Display
