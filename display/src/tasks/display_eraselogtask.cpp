/*
 * Opens the driver, asks whether the log is empty, erases it if not, and completes once
 * waitForDeviceReady calls back. A display without a logger or with an empty log goes straight to
 * afterEraseLog, so these paths share the same final wait.
 */
#include "tasks/display_eraselogtask.h"

namespace Display {

EraseLogTask::EraseLogTask(const TaskParams& params) : Task(params) {}

void EraseLogTask::start()
{
    logStart();
    asyncOpenDriver(wrap([this] {
        const DriverInfoPtr model = currentDriverInfo();
        // Without driver info the display is treated as having no logger.
        if (model && model->hasLogger())
            eraseLoggerIfNotEmpty();
        else
            afterEraseLog();
    }));
}

void EraseLogTask::eraseLoggerIfNotEmpty()
{
    info(kelm::translate(L"Checking for log data"));
    post(onDriver(&Driver::isLogEmpty), wrap([this](bool empty) {
             if (empty)
                 afterEraseLog();
             else
                 eraseLogger();
         }));
}

void EraseLogTask::eraseLogger()
{
    info(kelm::translate(L"Erasing log"));
    post(onDriver(&Driver::eraseLog), wrap([this] { afterEraseLog(); }));
}

void EraseLogTask::afterEraseLog()
{
    waitForDeviceReady([this] { complete(Error{}); });
}

} // namespace Display
