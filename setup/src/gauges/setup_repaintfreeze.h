// Holding the application's top window back from repainting while one edit changes many
// gauges, so that it is repainted once when the edit is over. This library knows no windows:
// the screen editor installs the hook that freezes and thaws its top window; until then a
// freeze does nothing. Freezes nest; every freeze is thawed, also when the edit fails.
// GUI thread only.
#pragma once

#include <functional>

class RepaintFreeze
{
public:
    struct Hook
    {
        std::function<void()> freeze;
        std::function<void()> thaw;
    };

    RepaintFreeze();
    RepaintFreeze(const RepaintFreeze&) = delete;
    RepaintFreeze& operator=(const RepaintFreeze&) = delete;
    ~RepaintFreeze();

    // Installs the hook and answers the one it replaces; an empty hook freezes nothing.
    static Hook setHook(Hook hook);

private:
    // The thaw of the hook that froze: a hook replaced meanwhile is not asked to thaw what it
    // never froze.
    std::function<void()> m_thaw;
};
