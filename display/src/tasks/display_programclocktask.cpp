/*
 * Opens the driver, sends it the clock command and completes with success as soon as that
 * command's continuation runs.
 */
#include "tasks/display_programclocktask.h"

namespace Display {

ProgramClockTask::ProgramClockTask(const TaskParams& params) : Task(params) {}

void ProgramClockTask::start()
{
    logStart();
    asyncOpenDriver(wrap([this] { programLocalTime(); }));
}

void ProgramClockTask::programLocalTime()
{
    info(kelm::translate(L"Programming local time"));
    post(onDriver(&Driver::programClock), wrap([this] { complete(Error{}); }));
}

} // namespace Display
