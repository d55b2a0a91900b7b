#include "plugin/fakeplugin.h"

#include <stdexcept>

namespace righost::testing {

namespace {

FakePlugin* g_alive = nullptr;

FakePlugin& fake(SimPlugin* self)
{
    return *static_cast<FakePlugin*>(self);
}

const SimPluginVtbl FakeTable = {
    [](SimPlugin*) -> std::int32_t { return 1; },
    [](SimPlugin*, std::int32_t) -> std::int32_t { return 0; },
    [](SimPlugin*) -> const char* { return "Fake"; },
    [](SimPlugin*) -> const char* { return "1.0"; },
    [](SimPlugin* self) -> const char* { return fake(self).shellName; },
    [](SimPlugin*) {},
    [](SimPlugin* self, std::uint16_t bus, std::uint32_t identifier) -> std::int32_t {
        fake(self).calls.push_back("can_rx_isr");
        if (fake(self).onCanIsr)
            fake(self).onCanIsr(bus, identifier);
        return 0;
    },
    [](SimPlugin* self, std::int32_t port) {
        fake(self).calls.push_back("serial_rx_isr " + std::to_string(port));
        if (fake(self).onSerialIsr)
            fake(self).onSerialIsr(port);
    },
    [](SimPlugin* self) -> std::int32_t {
        fake(self).calls.push_back("tick");
        if (fake(self).onTick)
            fake(self).onTick();
        return 0;
    },
    [](SimPlugin* self) -> bool {
        fake(self).calls.push_back("start");
        if (fake(self).onStart)
            fake(self).onStart();
        return true;
    },
    [](SimPlugin* self) {
        fake(self).calls.push_back("update");
        if (fake(self).onUpdate)
            fake(self).onUpdate();
    },
    [](SimPlugin* self) {
        fake(self).calls.push_back("close");
        if (fake(self).onClose)
            fake(self).onClose();
    },
    [](SimPlugin*) -> const std::uint32_t* { return nullptr; },
    [](SimPlugin* self, IoctlRequest* request) -> bool {
        FakePlugin& plugin = fake(self);
        plugin.ioctls.push_back(*request);
        if (plugin.answerPanel && request->op == IoctlOpRead && request->code == IOCTL_PANEL_SIZE)
        {
            request->value[0] = plugin.panelWidth | (static_cast<std::uint32_t>(plugin.panelHeight) << 16);
            return true;
        }
        return plugin.onIoctl ? plugin.onIoctl(*request) : false;
    },
    [](SimPlugin*) {},
};

} // namespace

FakePlugin::FakePlugin() : SimPlugin{&FakeTable}
{
    if (g_alive != nullptr)
        throw std::logic_error("one fake plug-in at a time");
    g_alive = this;
}

FakePlugin::~FakePlugin()
{
    g_alive = nullptr;
}

PluginEntryPoints FakePlugin::entryPoints()
{
    return PluginEntryPoints{
        [](RigHost* host) -> SimPlugin* {
            if (g_alive == nullptr || g_alive->refuseInit)
                return nullptr;
            g_alive->host = host;
            if (g_alive->onInit)
                g_alive->onInit();
            return g_alive;
        },
        [] {
            if (g_alive != nullptr)
            {
                g_alive->calls.push_back("SIM_simulator_close");
                FakeTable.close(g_alive);
                g_alive->host = nullptr;
            }
        },
    };
}

} // namespace righost::testing
