// Sets the display's clock to the PC's local time; no wait follows.
#pragma once

#include "tasks/display_task.h"

namespace Display {

class ProgramClockTask : public Task
{
public:
    explicit ProgramClockTask(const TaskParams& params);

    void start() override;

protected:
    void programLocalTime();
};

} // namespace Display
