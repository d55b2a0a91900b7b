// The one place where display tasks, the driver controller and the main frame's save commands
// put a question to the user or report a failure. Behind this interface the same operations
// run under automation, where the interaction flags decide whether anything is asked and
// suppressed boxes turn into the automation error text. The application implements it; the
// driver controller below the application holds it by reference.
#pragma once

#include "link/display_driver.h"
#include "link/display_firmwareimage.h"
#include "tasks/display_usertask.h"

#include "catalogue/setup_driverinfo.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"

#include <cstdint>
#include <memory>

class Setup;

class UserTaskDelegate
{
public:
    UserTaskDelegate() = default;
    UserTaskDelegate(const UserTaskDelegate&) = delete;
    UserTaskDelegate& operator=(const UserTaskDelegate&) = delete;
    virtual ~UserTaskDelegate() = default;

    // In slot order.
    // Asked before an operation that needs the setup on disk. Throws std::domain_error
    // "Invalid setup pointer" without a setup and "Invalid window pointer" without a parent.
    virtual UserTaskAnswer ensureSetupSaved(const UserTaskContext& context) = 0;
    // Under its own path when it has a proper one, else as saveSetupAs.
    virtual UserTaskAnswer saveSetup(const UserTaskContext& context) = 0;
    // Asks for the file; Cancel at once unless the interaction flags allow asking.
    virtual UserTaskAnswer saveSetupAs(const UserTaskContext& context) = 0;
    // Under the next free numbered name beside the current file.
    virtual UserTaskAnswer saveSetupAsNewVersion(const UserTaskContext& context) = 0;
    // Writes the setup there; Proceed exactly when it was written (and setupSaved fired).
    // A failure is reported and answered with Cancel, never thrown.
    virtual UserTaskAnswer saveSetupTo(const UserTaskContext& context, const kelm::String& path) = 0;
    // Writes the context's setup, a screen package, to a file the user chooses.
    virtual UserTaskAnswer saveScreenPackage(const UserTaskContext& context) = 0;
    // Waits until connected fires (Proceed) or the user gives up (Cancel).
    virtual UserTaskAnswer waitForDisplayConnection(const UserTaskContext& context, kelm::Signal<>& connected) = 0;
    // Before the display's logged data is erased.
    virtual UserTaskAnswer confirmEraseLog(const UserTaskContext& context) = 0;
    // The setup was made for another display type than the device's.
    virtual UserTaskAnswer confirmDisplayType(const UserTaskContext& context, const Display::DeviceInfo& device,
                                              std::uint16_t setupDisplayType) = 0;
    // Proceed: update; Skip: go on without.
    virtual UserTaskAnswer confirmFirmwareUpdate(const UserTaskContext& context, const Display::DeviceInfo& device,
                                                 const FirmwareImage& image) = 0;
    // The firmware is programmed whatever the user does next; only Cancel stops.
    virtual UserTaskAnswer confirmRequiredFirmwareUpdate(const UserTaskContext& context,
                                                         const Display::DeviceInfo& device,
                                                         const FirmwareImage& image) = 0;
    // The setup may need more memory than the display has.
    virtual UserTaskAnswer confirmSetupSize(const UserTaskContext& context, std::uint64_t requiredBytes,
                                            std::uint64_t availableBytes) = 0;
    // The OBDII scan wrote its log there; the answer is not looked at.
    virtual UserTaskAnswer obdScanFinished(const UserTaskContext& context, const kelm::String& logFile) = 0;
    // "<name>: Setup not open" as an error.
    virtual void reportSetupNotOpen(const UserTaskContext& context) = 0;
    // "<name>: <message>" as an error.
    virtual void reportError(const UserTaskContext& context, const kelm::String& message) = 0;
    // Proceed with a setup; otherwise reportSetupNotOpen and Cancel.
    virtual UserTaskAnswer requireOpenSetup(const UserTaskContext& context);

    // A setup written by saveSetupTo.
    kelm::Signal<std::shared_ptr<Setup>> setupSaved;
};
