// The two members of the task dialog family that need nothing but a display: programming
// the display's clock with the PC's local time, and the vehicle's OBDII scan.
#pragma once

#include "dialog/displaytasks_displaytaskdialog.h"

namespace displaytasks {

class ProgramClockDialog : public DisplayTaskDialog
{
public:
    ProgramClockDialog(wxWindow* parent, Display::DriverController& controller);
};

// No menu command opens it; its title, window name and start button are this program's own.
class ObdScanDialog : public DisplayTaskDialog
{
public:
    ObdScanDialog(wxWindow* parent, Display::DriverController& controller);
};

} // namespace displaytasks
