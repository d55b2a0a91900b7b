// Empties a display's log without asking (the user asked for exactly that), then waits for
// the display.
#pragma once

#include "tasks/display_task.h"

namespace Display {

class EraseLogTask : public Task
{
public:
    explicit EraseLogTask(const TaskParams& params);

    void start() override;
    void afterEraseLog() override;

protected:
    // Unlike the base's steps of the same names, these ask nothing.
    void eraseLoggerIfNotEmpty();
    void eraseLogger();
};

} // namespace Display
