/*
 * Hands the host one static object whose function table forwards ticks, updates, CAN frames, lap
 * beacons and ioctl requests to the firmware model. simulatorInit registers the host and gives out
 * the object; simulatorClose ends that, after which a host can register again. The register block
 * and the tick counter are static and neither call clears them, so they carry over from one
 * registration to the next.
 */
#include "plugin/vzve9_simplugin.h"

#include "can/vzve9_cansim.h"
#include "host/vzve9_host.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_systemstate.h"

namespace vzve9 {

namespace {

constexpr std::int32_t TickHookPeriod = 10;

struct SimPluginImpl
{
    // Must stay the first member: impl() casts the host's SimPlugin pointer straight to
    // SimPluginImpl, which holds only while both share one address.
    SimPlugin base;
    std::int32_t tickCounter;
};

std::uint32_t g_registers[PluginRegisterCount] = {};

SimPluginImpl& impl(SimPlugin* self) noexcept
{
    return *reinterpret_cast<SimPluginImpl*>(self);
}

std::int32_t getApiVersion(SimPlugin*) noexcept
{
    return PluginApiVersion;
}

std::int32_t reserved1(SimPlugin*, std::int32_t) noexcept
{
    return 0;
}

const char* getName(SimPlugin*) noexcept
{
    return PluginName;
}

const char* getVersion(SimPlugin*) noexcept
{
    return PluginVariant;
}

const char* getShellName(SimPlugin*) noexcept
{
    return nullptr;
}

void lapBeacon(SimPlugin*) noexcept
{
    // There may be no output manager, in which case the beacon is dropped; otherwise the lap is
    // stamped with the firmware's own millisecond counter.
    if (OutputMgr* outputs = firmwareOutputMgr())
        outputs->lapTimer().beacon(outputs->systemState().millisecondCounter);
}

std::int32_t canRxIsr(SimPlugin*, std::uint16_t bus, std::uint32_t frameWord) noexcept
{
    return canRxNotify(bus, frameWord);
}

void serialRxIsr(SimPlugin*, std::int32_t) noexcept
{
}

void tenMillisecondHook() noexcept
{
}

std::int32_t tick(SimPlugin* self) noexcept
{
    FirmwareTick();
    SimPluginImpl& plugin = impl(self);
    // Taken before the reset below, so the host sees 1 to 10 while the stored counter runs from 0
    // to 9.
    const std::int32_t counted = ++plugin.tickCounter;
    if (plugin.tickCounter >= TickHookPeriod) {
        plugin.tickCounter = 0;
        tenMillisecondHook();
    }
    return counted;
}

bool start(SimPlugin*) noexcept
{
    return FirmwareBoot();
}

void update(SimPlugin*) noexcept
{
    FirmwareUpdate();
}

void close(SimPlugin*) noexcept
{
}

const std::uint32_t* reserved12(SimPlugin*) noexcept
{
    static const std::uint32_t list[] = {0};
    return list;
}

bool ioctl(SimPlugin*, IoctlRequest* request) noexcept
{
    return pluginIoctl(request);
}

// The object is static: nothing to free.
void destroy(SimPlugin*) noexcept
{
}

// The entries are matched by position. Several neighbours, such as getName and getVersion, have
// the same signature, so swapping them would still compile.
constexpr SimPluginVtbl Table = {
    getApiVersion, reserved1, getName, getVersion, getShellName, lapBeacon, canRxIsr, serialRxIsr,
    tick,          start,     update,  close,      reserved12,   ioctl,     destroy,
};

SimPluginImpl g_plugin = {{&Table}, 0};

void zeroValue(IoctlRequest& request) noexcept
{
    request.value[0] = 0;
    request.value[1] = 0;
}

}   // namespace

SimPlugin* simulatorInit(RigHost* host) noexcept
{
    if (registeredHost() || !host)
        return nullptr;
    registerHost(host);
    return &g_plugin.base;
}

void simulatorClose() noexcept
{
    // Runs while the host is still registered, so close could still reach it.
    g_plugin.base.vtbl->close(&g_plugin.base);
    registerHost(nullptr);
}

SimPlugin* pluginObject() noexcept
{
    return &g_plugin.base;
}

std::uint32_t pluginRegister(std::uint32_t index) noexcept
{
    return index < PluginRegisterCount ? g_registers[index] : 0;
}

std::int32_t pluginTickCounter() noexcept
{
    return g_plugin.tickCounter;
}

bool pluginIoctl(IoctlRequest* request) noexcept
{
    if (!request)
        return false;
    IoctlRequest& r = *request;
    switch (r.code) {
    case IOCTL_PAGE_SIZE:
    case IOCTL_LOGGING_VERSION:
    case IOCTL_ECC_SIZE:
        zeroValue(r);
        // The three codes share one answer, but only the page size puts a number in it; the other
        // two read as zero. A write also zeroes the values before it gets false.
        if (r.op == IoctlOpRead && r.code == IOCTL_PAGE_SIZE)
            r.value[0] = PluginPageSize;
        return r.op != IoctlOpWrite;
    case IOCTL_MEMORY_SIZE:
    case IOCTL_SETUP_OFFSET:
        zeroValue(r);
        // The size goes into the second value, and the first stays 0. Operations other than a read
        // get zeros and still succeed.
        if (r.op == IoctlOpRead)
            r.value[1] = PluginMemoryRegionSize;
        return true;
    case IOCTL_KEY_EVENT:
        // Key code and state are taken and ignored by this model.
        return true;
    case IOCTL_PANEL_SIZE:
        zeroValue(r);
        r.value[0] = PluginPanelSize;
        return true;
    default:
        break;
    }
    if (r.code >= IOCTL_REGISTER_BASE && r.code < IOCTL_REGISTER_BASE + static_cast<std::int32_t>(PluginRegisterCount)) {
        const std::uint32_t index = static_cast<std::uint32_t>(r.code - IOCTL_REGISTER_BASE);
        // Code 9005, for instance, reaches register 5. A write is stored although the answer is
        // false, and the request's values stay as sent; an operation that is neither read nor
        // write gets zeros and false.
        if (r.op == IoctlOpWrite) {
            g_registers[index] = static_cast<std::uint32_t>(r.value[0]);
            return false;
        }
        zeroValue(r);
        if (r.op == IoctlOpRead) {
            r.value[0] = g_registers[index];
            return true;
        }
        return false;
    }
    return false;
}

}   // namespace vzve9
