// The setups of the workspace layouts being written or read, the innermost last. The main
// frame pushes its current setup before it serializes the workspace and pops it afterwards;
// a panel restored from the layout takes its setup from the top. GUI thread only.
#pragma once

#include <memory>
#include <vector>

class Setup;

// Process-wide, empty until the first push.
std::vector<std::shared_ptr<Setup>>& workspaceSetupStack();

// The top of the stack; empty when the stack is.
std::shared_ptr<Setup> currentSetup();
