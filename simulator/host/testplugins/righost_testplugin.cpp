// Plug-ins for the host's binding tests, one source built in variants:
//   RIGHOST_TESTPLUGIN_NOINIT    exports no SIM_simulator_init
//   RIGHOST_TESTPLUGIN_NULLINIT  its init refuses
//   (neither)                    a working plug-in: an 800 x 480 panel, startup extras
//                                {"name":"X","extra":1}, and a journal of what it saw at close
// The journal is read through righost_testplugin_journal by a test that keeps the library
// loaded itself, so it outlives the host's unload.
#include "simplugin_abi.h"

#include <cstdint>
#include <string>

#define RIGHOST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_journal;
RigHost* g_host = nullptr;
constexpr std::uint32_t JournalRegion = 6;

const SimPluginVtbl Table = {
    [](SimPlugin*) -> std::int32_t { return 1; },
    [](SimPlugin*, std::int32_t) -> std::int32_t { return 0; },
    [](SimPlugin*) -> const char* { return "Test plug-in"; },
    [](SimPlugin*) -> const char* { return "0.1"; },
    [](SimPlugin*) -> const char* { return nullptr; },
    [](SimPlugin*) {},
    [](SimPlugin*, std::uint16_t, std::uint32_t) -> std::int32_t { return 0; },
    [](SimPlugin*, std::int32_t) {},
    [](SimPlugin*) -> std::int32_t { return 0; },
    [](SimPlugin*) -> bool { return true; },
    [](SimPlugin*) {},
    [](SimPlugin*) {
        // What the host still offers while the plug-in closes.
        std::uint32_t stride = 0;
        const bool frame = g_host->vtbl->lcd_get_frame_buffer(g_host, &stride) != nullptr;
        const bool region = g_host->vtbl->mem_pointer(g_host, JournalRegion) != nullptr;
        g_journal += std::string("close frame=") + (frame ? "yes" : "no") + " region=" + (region ? "yes" : "no") + ";";
    },
    [](SimPlugin*) -> const std::uint32_t* { return nullptr; },
    [](SimPlugin*, IoctlRequest* request) -> bool {
        static const char extras[] = "{\"name\":\"X\",\"extra\":1}";
        if (request->op != IoctlOpRead)
            return false;
        switch (request->code)
        {
        case IOCTL_PANEL_SIZE: request->value[0] = 800u | (480u << 16); return true;
        case IOCTL_STARTUP_JSON: request->value[0] = reinterpret_cast<std::uintptr_t>(extras); return true;
        case IOCTL_CAN_ISR_MODE: request->value[0] = 1; return true;
        default: return false;
        }
    },
    [](SimPlugin*) {},
};

SimPlugin g_plugin{&Table};

} // namespace

#if !defined(RIGHOST_TESTPLUGIN_NOINIT)
RIGHOST_EXPORT SimPlugin* SIM_simulator_init(RigHost* host)
{
#if defined(RIGHOST_TESTPLUGIN_NULLINIT)
    (void)host;
    return nullptr;
#else
    if (g_host != nullptr)
        return nullptr;
    g_host = host;
    g_journal += "init;";
    host->vtbl->mem_create(host, JournalRegion, 16);
    return &g_plugin;
#endif
}
#endif

RIGHOST_EXPORT void SIM_simulator_close()
{
    if (g_host != nullptr)
        Table.close(&g_plugin);
    g_host = nullptr;
}

RIGHOST_EXPORT const char* righost_testplugin_journal()
{
    return g_journal.c_str();
}
