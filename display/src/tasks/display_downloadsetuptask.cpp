/*
 * Opens the driver, reads the boot code version, reads the device info and then lets the driver
 * write the setup into a file stream. The steps are asynchronous, and each after... hook starts
 * the next one, so the order lies in the hooks rather than in one function.
 */
#include "tasks/display_downloadsetuptask.h"

#include <exception>
#include <utility>

namespace Display {

DownloadSetupTask::DownloadSetupTask(const TaskParams& params, kelm::String destinationFile)
    : Task(params), m_destinationFile(std::move(destinationFile))
{
}

void DownloadSetupTask::start()
{
    logStart();
    asyncOpenDriver(wrap([this] { getBootCodeVersion(); }));
}

void DownloadSetupTask::cancel()
{
    Task::cancel();
    if (m_downloadStream)
        m_downloadStream->close();
}

void DownloadSetupTask::afterGetBootCodeVersion()
{
    getDeviceInfo();
}

void DownloadSetupTask::afterGetDeviceInfo()
{
    downloadSetup();
}

void DownloadSetupTask::downloadSetup()
{
    try {
        m_downloadStream = makeFileWriteStream(m_destinationFile);
    } catch (const kelm::Exception& e) {
        complete(Error{Error::Failed, e.message()});
        return;
    }
    logFileLine(kelm::String(L"Downloading to temporary file: ") + m_destinationFile, true);
    // Not a Wrapper: the file is closed after a failed transfer too.
    post(onDriver(&Driver::downloadOriginalSetup, m_downloadStream), [self = sharedTask(), this](const Error& error) {
        // The captured self keeps the task alive until this has run. The stream is closed before
        // complete, because complete emits finished and a listener may open the file right then.
        m_downloadStream->close();
        m_downloadStream.reset();
        complete(error);
    });
}

} // namespace Display
