// The crash reporter of the designer's run (our own layer, externals/crashrpt): installed
// first at start-up, removed last at exit.
#pragma once

namespace app {

// The layer is ours and linked into the program: there is no library of another version to
// find, so the check always passes.
bool checkCrashReporterVersion();

// Installs the reporter for the whole process with the designer's record (reports in
// "crashes" of the per-user data folder). A refusal shows the layer's own text as a failure
// and answers false. Screenshots are requested (the layer accepts and ignores them).
bool installCrashReporter(bool helpGeneration);

// Runs inside the fatal-signal handler: flushes the log only when its lock is free at once.
bool crashCallback(void* state);

void uninstallCrashReporter();

} // namespace app
