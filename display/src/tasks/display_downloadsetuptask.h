// Fetches the setup document a display keeps (the original setup an upload sent along) into a
// file of the caller's choice. The file is closed before the task reports its end, whatever
// the end, so the caller can open it at once; a failed or cancelled transfer leaves what was
// written.
#pragma once

#include "tasks/display_task.h"

namespace Display {

class DownloadSetupTask : public Task
{
public:
    DownloadSetupTask(const TaskParams& params, kelm::String destinationFile);

    void start() override;
    // Also closes the write stream, which the progress does not measure, so that a transfer
    // in progress ends Aborted.
    void cancel() override;
    void afterGetBootCodeVersion() override;
    // Runs downloadSetup.
    void afterGetDeviceInfo() override;

protected:
    void downloadSetup();

private:
    kelm::String m_destinationFile;
    // The write stream while the transfer runs; empty before and after.
    StreamPtr m_downloadStream;
};

} // namespace Display
