// The designer's answers to the user-task questions: every question a task dialog or the
// setup browser, shown over the context's window.
#pragma once

#include "tasks/display_usertaskdelegate.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"

#include <memory>

class Setup;
class SetupModel;

// The dialogs are task dialogs and the file dialog, each made, shown through the modal
// presenter and destroyed within the call; only the remembered folders outlive a call.
class DefaultUserTaskDelegate : public UserTaskDelegate
{
public:
    UserTaskAnswer ensureSetupSaved(const UserTaskContext& context) override;
    UserTaskAnswer saveSetup(const UserTaskContext& context) override;
    UserTaskAnswer saveSetupAs(const UserTaskContext& context) override;
    UserTaskAnswer saveSetupAsNewVersion(const UserTaskContext& context) override;
    UserTaskAnswer saveSetupTo(const UserTaskContext& context, const kelm::String& path) override;
    UserTaskAnswer saveScreenPackage(const UserTaskContext& context) override;
    UserTaskAnswer waitForDisplayConnection(const UserTaskContext& context, kelm::Signal<>& connected) override;
    // "ShowLogEraseMessages" (default true) false: Proceed without asking.
    UserTaskAnswer confirmEraseLog(const UserTaskContext& context) override;
    UserTaskAnswer confirmDisplayType(const UserTaskContext& context, const Display::DeviceInfo& device,
                                      std::uint16_t setupDisplayType) override;
    UserTaskAnswer confirmFirmwareUpdate(const UserTaskContext& context, const Display::DeviceInfo& device,
                                         const FirmwareImage& image) override;
    UserTaskAnswer confirmRequiredFirmwareUpdate(const UserTaskContext& context, const Display::DeviceInfo& device,
                                                 const FirmwareImage& image) override;
    UserTaskAnswer confirmSetupSize(const UserTaskContext& context, std::uint64_t requiredBytes,
                                    std::uint64_t availableBytes) override;
    // Shows nothing: Proceed.
    UserTaskAnswer obdScanFinished(const UserTaskContext& context, const kelm::String& logFile) override;
    void reportSetupNotOpen(const UserTaskContext& context) override;
    void reportError(const UserTaskContext& context, const kelm::String& message) override;
};
