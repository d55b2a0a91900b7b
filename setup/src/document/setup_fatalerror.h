// The way out when a setup can no longer deliver its node events (listeners that keep
// posting events from their own notification): the designer saves what it can and ends at
// once, since any further step could damage the setup. The backup writer and the way the user
// is told are installed by the application; they are process-wide and used on the GUI thread.
#pragma once

#include "base/kelm_string.h"

#include <functional>

class SetupModel;

// Writes a backup copy of the setup and returns its path; empty when none could be written.
using SetupBackupWriter = std::function<kelm::String(SetupModel& model)>;
// Shows an error text to the user.
using SetupErrorMessage = std::function<void(const kelm::String& text)>;

// Each replaces the process-wide function and returns the one it replaced. Without a writer
// no backup is made; without a message function the text goes to the log as an Error line.
SetupBackupWriter setSetupBackupWriter(SetupBackupWriter writer);
SetupErrorMessage setSetupErrorMessage(SetupErrorMessage show);
// Hands the text to the installed message function; nothing without one.
void showSetupErrorMessage(const kelm::String& text);

// Logs the reason as an Error line and flushes the log, writes the backup, tells the user
// where it is (or that there is none), then aborts. Failures of the writer or of the message
// function are swallowed: the process ends either way.
[[noreturn]] void endProcessWithBackup(SetupModel& model, const char* reason);
