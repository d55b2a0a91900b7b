// What every question to the user-task delegate carries, and what it answers.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <memory>

class Setup;
class wxWindow;

// Only Cancel stops an operation; the save operations answer Proceed exactly when the setup
// was written.
enum class UserTaskAnswer : std::int32_t
{
    Cancel = 1,
    Proceed = 2,
    // Go on without the offered action (without saving, without the update).
    Skip = 3,
};

struct UserTaskContext
{
    // Logs "UserTask: " and the name.
    UserTaskContext(wxWindow* parent, const kelm::String& name, std::shared_ptr<Setup> setup);

    // The window dialogs are made for.
    wxWindow* parent = nullptr;
    // The operation's display name: the title of every dialog and the "%0" of its errors.
    kelm::String name;
    // Empty when made; the delegate does not read it.
    kelm::String text;
    // May be empty.
    std::shared_ptr<Setup> setup;
};
