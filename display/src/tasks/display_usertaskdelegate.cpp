/*
 * Answers from the setup pointer alone; the report itself goes to the implementing subclass.
 */
#include "tasks/display_usertaskdelegate.h"

UserTaskAnswer UserTaskDelegate::requireOpenSetup(const UserTaskContext& context)
{
    if (context.setup)
        return UserTaskAnswer::Proceed;
    reportSetupNotOpen(context);
    return UserTaskAnswer::Cancel;
}
