// The switches of the designer's command line that start-up reads; every other argument is a
// file for the main frame.
#pragma once

#include "base/kelm_string.h"

#include <vector>

namespace app {

// An argument that begins with "--helpgen" (case-sensitive) turns help generation on.
bool hasHelpGenerationArgument(const std::vector<kelm::String>& arguments);

enum class ComSwitch
{
    None,
    Embedding,
    Automated,
    Unregister,
    Regserver,
};

struct ComSwitches
{
    bool embedding = false;
    bool automated = false;
    bool unregister = false;
    bool regserver = false;

    bool startedByAutomation() const { return embedding || automated; }
};

// The switch one argument names: lower-cased, a leading "-" or "/" taken off, then compared
// exactly with "embedding", "automated", "unregister" and "regserver".
ComSwitch comSwitchOf(const kelm::String& argument);

// Every argument's switch, each match logged ("COM embedding", ...). The arguments are those
// after the program name.
ComSwitches readComSwitches(const std::vector<kelm::String>& arguments);

} // namespace app
