// Programs a firmware image file into a display, after emptying the log of a model that has
// one (asking first when it holds data), then waits for the display to come back.
#pragma once

#include "tasks/display_task.h"

namespace Display {

class UploadFirmwareTask : public Task
{
public:
    UploadFirmwareTask(const TaskParams& params, kelm::String firmwareFile);

    void start() override;
    void afterEraseLog() override;
    void afterGetBootCodeVersion() override;
    void afterGetDeviceInfo() override;
    void afterUploadFirmware() override;

private:
    kelm::String m_firmwareFile;
    // Kept while the task lives.
    StreamPtr m_firmwareStream;
};

} // namespace Display
