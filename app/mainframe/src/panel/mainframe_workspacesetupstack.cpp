/*
 * Holds the stack in a function-local static, created on first use, and peeks at its last entry
 * without popping.
 */
#include "panel/mainframe_workspacesetupstack.h"

std::vector<std::shared_ptr<Setup>>& workspaceSetupStack()
{
    static std::vector<std::shared_ptr<Setup>> stack;
    return stack;
}

std::shared_ptr<Setup> currentSetup()
{
    const std::vector<std::shared_ptr<Setup>>& stack = workspaceSetupStack();
    return stack.empty() ? std::shared_ptr<Setup>() : stack.back();
}
