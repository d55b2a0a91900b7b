// The one place where the main frame's save commands (and later the display tasks) put a
// question to the user or report a failure. Behind this interface the same operations run
// under automation, where the interaction flags decide whether anything is asked and
// suppressed boxes turn into the automation error text.
#pragma once

#include "tasks/display_usertask.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"

#include <memory>

class Setup;
class SetupModel;

class UserTaskDelegate
{
public:
    UserTaskDelegate() = default;
    UserTaskDelegate(const UserTaskDelegate&) = delete;
    UserTaskDelegate& operator=(const UserTaskDelegate&) = delete;
    virtual ~UserTaskDelegate() = default;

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
    // "<name>: Setup not open" as an error.
    virtual void reportSetupNotOpen(const UserTaskContext& context) = 0;
    // "<name>: <message>" as an error.
    virtual void reportError(const UserTaskContext& context, const kelm::String& message) = 0;
    // Proceed with a setup; otherwise reportSetupNotOpen and Cancel.
    virtual UserTaskAnswer requireOpenSetup(const UserTaskContext& context);

    // A setup written by saveSetupTo.
    kelm::Signal<std::shared_ptr<Setup>> setupSaved;
};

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
    void reportSetupNotOpen(const UserTaskContext& context) override;
    void reportError(const UserTaskContext& context, const kelm::String& message) override;
};
