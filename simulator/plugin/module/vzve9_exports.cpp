// The two exports of the plug-in's shared object. Everything else in it is hidden: the
// firmware is compiled with hidden visibility and its static library is excluded from export.
#include "simplugin_abi.h"

#include "plugin/vzve9_simplugin.h"

#define VZVE9_EXPORT __attribute__((visibility("default")))

extern "C" VZVE9_EXPORT SimPlugin* SIM_simulator_init(RigHost* host)
{
    return vzve9::simulatorInit(host);
}

extern "C" VZVE9_EXPORT void SIM_simulator_close()
{
    vzve9::simulatorClose();
}
