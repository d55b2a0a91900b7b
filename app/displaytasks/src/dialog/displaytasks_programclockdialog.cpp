/*
 * Supplies the texts and the task factory for clock programming and for the OBDII scan; the base
 * dialog does everything else. On a start the options page makes the selected display current and
 * then calls the factory, which is why neither factory passes a display to the controller.
 */
#include "dialog/displaytasks_programclockdialog.h"

#include "base/kelm_stringarg.h"

namespace displaytasks {

namespace {

// windowName and abortNote keep their defaults.
DisplayTaskDialogTexts clockTexts()
{
    DisplayTaskDialogTexts texts;
    texts.startIcon = "program-clock.png";
    texts.startLabel = L"Program";
    texts.startHelpId = "ProgramClock/program";
    texts.cancelHelpId = "ProgramClock/cancel";
    texts.closeOkHelpId = "ProgramClock/closeOk";
    texts.closeErrorHelpId = "ProgramClock/closeError";
    texts.displayBoxHelpId = "ProgramClockOptions/displayBox";
    texts.geometryKey = L"ProgramClockDialog/geometry";
    texts.abortHeading = L"Abort Programming?";
    texts.abortText = L"Programming is currently in progress.\r\nClosing the upload window will abort it.";
    texts.abortLabel = L"Abort programming";
    return texts;
}

// The start button keeps the default icon and the label "Start". The geometry key is its own, so
// this window's size is stored apart from the clock dialog's.
DisplayTaskDialogTexts obdTexts()
{
    DisplayTaskDialogTexts texts;
    texts.windowName = L"ObdScanDialog";
    texts.startHelpId = "ObdScan/scanButton";
    texts.cancelHelpId = "ObdScan/cancel";
    texts.displayBoxHelpId = "ObdScanOptions/displayBox";
    texts.closeOkHelpId = "ObdScan/closeOk";
    texts.closeErrorHelpId = "ObdScan/closeError";
    texts.geometryKey = L"ObdScanDialog/geometry";
    texts.abortHeading = L"Abort?";
    texts.abortText = L"Scan is currently in progress.\r\n";
    texts.abortLabel = L"Abort";
    return texts;
}

} // namespace

// The inner lambda is kept by the page and called at each start, so the controller it refers to
// must outlive the dialog.
ProgramClockDialog::ProgramClockDialog(wxWindow* parent, Display::DriverController& controller)
    : DisplayTaskDialog(parent, kelm::translate(L"Program Clock"), clockTexts(), [&controller](wxWindow* pageParent) {
          return new DisplayTaskOptionsPage(pageParent, controller,
                                            [&controller] { return controller.createProgramClockTask(); });
      })
{
}

// Built in the same way as the clock dialog; only the texts and the controller call differ.
ObdScanDialog::ObdScanDialog(wxWindow* parent, Display::DriverController& controller)
    : DisplayTaskDialog(parent, kelm::translate(L"Scan Vehicle OBDII"), obdTexts(), [&controller](wxWindow* pageParent) {
          return new DisplayTaskOptionsPage(pageParent, controller,
                                            [&controller] { return controller.createObdScanTask(); });
      })
{
}

} // namespace displaytasks
