#include "plugin/righost_hostimpl.h"

#include "foundation/righost_log.h"

#include "base/kelm_exception.h"
#include "system/kelm_path.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace righost {

namespace {

IoctlRequest readRequest(std::int32_t code)
{
    return IoctlRequest{IoctlOpRead, code, {0, 0}};
}

void replaceAll(std::string& text, std::string_view what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

template <class Call>
decltype(auto) HostImpl::callPlugin(Call&& call)
{
    if (m_plugin == nullptr)
        throw std::logic_error("no plug-in is loaded");
    if constexpr (std::is_void_v<decltype(call())>)
    {
        call();
        rethrowParked();
    }
    else
    {
        auto result = call();
        rethrowParked();
        return result;
    }
}

// --- The C table ----------------------------------------------------------------------------

template <class Result, class Body>
Result HostImpl::slot(RigHost* self, Result neutral, Body&& body)
{
    auto* host = static_cast<HostImpl*>(self);
    try
    {
        return body(*host);
    }
    catch (...)
    {
        host->park(std::current_exception());
        return neutral;
    }
}

template <class Body>
void HostImpl::voidSlot(RigHost* self, Body&& body)
{
    auto* host = static_cast<HostImpl*>(self);
    try
    {
        body(*host);
    }
    catch (...)
    {
        host->park(std::current_exception());
    }
}

namespace {

template <class T>
T* required(T* pointer, const char* what)
{
    if (pointer == nullptr)
        throw std::invalid_argument(std::string("null pointer passed to ") + what);
    return pointer;
}

} // namespace

const RigHostVtbl HostImpl::Table = {
    // 0
    [](RigHost*) -> std::int32_t { return ApiVersion; },
    [](RigHost*, std::uint32_t) -> std::uint32_t { return 0; },
    [](RigHost*, std::uint32_t) -> bool { return false; },
    [](RigHost*) {},
    [](RigHost*, std::uint32_t) -> std::uint32_t { return 0; },
    [](RigHost*, std::uint32_t) -> bool { return false; },
    [](RigHost*, std::uint32_t, std::uint32_t) {},
    // 7 serial_rx_count
    [](RigHost* self, std::uint32_t port) -> std::uint16_t {
        return slot<std::uint16_t>(self, 0, [&](HostImpl& host) {
            return static_cast<std::uint16_t>(host.ring(port).size());
        });
    },
    // 8 serial_rx_read
    [](RigHost* self, std::uint32_t port, std::uint8_t* destination, std::uint16_t maximum) {
        voidSlot(self, [&](HostImpl& host) {
            auto& ring = host.ring(port);
            const std::size_t n = std::min<std::size_t>(maximum, ring.size());
            if (n == 0)
                return;
            required(destination, "serial_rx_read");
            std::copy_n(ring.begin(), n, destination);
            ring.erase_begin(n);
        });
    },
    // 9 serial_tx
    [](RigHost* self, std::uint8_t port, const std::uint8_t* data, std::uint16_t length) {
        voidSlot(self, [&](HostImpl& host) {
            Message::SerialData message;
            message.port = port;
            if (length > 0)
                message.data.assign(required(data, "serial_tx"), data + length);
            host.ring(port);
            host.m_owner.sendSerialData(message);
        });
    },
    // 10 can_control: the bit rate the plug-in sets means nothing to a simulated bus.
    [](RigHost*, std::uint16_t, const CanControlRequest*) {},
    // 11 can_tx
    [](RigHost* self, std::uint8_t bus, std::uint32_t identifier, const std::uint8_t* data, std::uint8_t length) {
        voidSlot(self, [&](HostImpl& host) {
            Message::CanFrame frame;
            frame.bus = bus;
            frame.identifier = identifier;
            frame.length = length;
            const std::size_t n = std::min<std::size_t>(length, frame.data.size());
            if (n > 0)
                std::copy_n(required(data, "can_tx"), n, frame.data.begin());
            host.m_owner.sendCanFrame(frame);
        });
    },
    // 12 can_rx_read
    [](RigHost* self, std::uint16_t bus, std::uint8_t* data, std::uint8_t* length) {
        voidSlot(self, [&](HostImpl& host) {
            if (host.m_canQueue.empty() || host.m_canQueue.front().bus != bus)
                return;
            const Message::CanFdFrame& frame = host.m_canQueue.front();
            std::copy_n(frame.data.begin(), 8, required(data, "can_rx_read"));
            *required(length, "can_rx_read") = frame.length;
            if (!host.canIsrMode())
                host.m_canQueue.pop_front();
        });
    },
    // 13 can_bus_ok
    [](RigHost*, std::uint32_t) -> bool { return true; },
    // 14 can_rx_pending
    [](RigHost* self, std::uint16_t bus) -> std::uint8_t {
        return slot<std::uint8_t>(self, 0, [&](HostImpl& host) -> std::uint8_t {
            const bool any = std::any_of(host.m_canQueue.begin(), host.m_canQueue.end(),
                                         [&](const Message::CanFdFrame& frame) { return frame.bus == bus; });
            return any ? CanPending : 0;
        });
    },
    // 15 output_set_double
    [](RigHost* self, std::uint32_t output, double value) {
        voidSlot(self, [&](HostImpl& host) {
            if (host.m_outputs.size() <= output)
                host.m_outputs.resize(static_cast<std::size_t>(output) + 1);
            host.m_outputs[output].value = value;
        });
    },
    [](RigHost*, std::uint32_t) {},
    [](RigHost*) {},
    [](RigHost*) {},
    // 19 output_set_int
    [](RigHost* self, std::uint32_t output, std::int32_t colour) {
        voidSlot(self, [&](HostImpl& host) {
            if (host.m_outputs.size() <= output)
                host.m_outputs.resize(static_cast<std::size_t>(output) + 1);
            host.m_outputs[output].colour = colour;
        });
    },
    // 20 lcd_get_frame_buffer
    [](RigHost* self, std::uint32_t* stride) -> std::uint32_t* {
        return slot<std::uint32_t*>(self, nullptr, [&](HostImpl& host) {
            return host.m_frameMemory.lcd_get_frame_buffer(required(stride, "lcd_get_frame_buffer"));
        });
    },
    // 21 lcd_present
    [](RigHost* self) { voidSlot(self, [](HostImpl& host) { host.m_frameMemory.lcd_present(); }); },
    [](RigHost*, std::uint32_t, std::uint32_t) {},
    [](RigHost*) {},
    [](RigHost*) {},
    // 25 mem_create
    [](RigHost* self, std::uint32_t region, std::uint32_t size) {
        voidSlot(self, [&](HostImpl& host) { host.m_memory.memCreate(region, size); });
    },
    // 26 mem_write
    [](RigHost* self, std::uint32_t region, std::uint32_t offset, const void* source, std::uint32_t length) {
        voidSlot(self, [&](HostImpl& host) {
            host.m_memory.memWrite(region, offset, length > 0 ? required(source, "mem_write") : source, length);
        });
    },
    // 27 mem_read
    [](RigHost* self, std::uint32_t region, std::uint32_t offset, void* destination, std::uint32_t length) {
        voidSlot(self, [&](HostImpl& host) {
            host.m_memory.memRead(region, offset, length > 0 ? required(destination, "mem_read") : destination,
                                  length);
        });
    },
    // 28 mem_set
    [](RigHost* self, std::uint32_t region, std::uint32_t offset, std::uint32_t value, std::uint32_t length) {
        voidSlot(self, [&](HostImpl& host) { host.m_memory.memSet(region, offset, value, length); });
    },
    // 29 mem_pointer
    [](RigHost* self, std::uint32_t region) -> std::uint8_t* {
        return slot<std::uint8_t*>(self, nullptr, [&](HostImpl& host) { return host.m_memory.memPointer(region); });
    },
    [](RigHost*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    // 31 can_rx_pop_frame
    [](RigHost* self, CanPopRecord* record) -> bool {
        return slot<bool>(self, false, [&](HostImpl& host) {
            if (host.canIsrMode())
                throw std::runtime_error(PopInIsrModeText);
            if (host.m_canQueue.empty())
                return false;
            required(record, "can_rx_pop_frame");
            const Message::CanFdFrame& frame = host.m_canQueue.front();
            record->identifier = frame.identifier;
            record->bus = frame.bus;
            record->length = frame.length;
            std::copy_n(frame.data.begin(), 8, record->data);
            host.m_canQueue.pop_front();
            return true;
        });
    },
    // 32 can_rx_read_fd
    [](RigHost* self, std::uint16_t bus, std::uint8_t* destination, std::uint8_t* length, std::uint8_t maximum) {
        voidSlot(self, [&](HostImpl& host) {
            if (host.m_canQueue.empty() || host.m_canQueue.front().bus != bus)
                return;
            const Message::CanFdFrame& frame = host.m_canQueue.front();
            const std::size_t n = std::min<std::size_t>({frame.length, maximum, frame.data.size()});
            required(length, "can_rx_read_fd");
            if (n > 0)
                std::copy_n(frame.data.begin(), n, required(destination, "can_rx_read_fd"));
            *length = static_cast<std::uint8_t>(n);
            if (!host.canIsrMode())
                host.m_canQueue.pop_front();
        });
    },
    // 33 can_tx_fd
    [](RigHost* self, std::uint8_t bus, std::uint32_t identifier, const std::uint8_t* data, std::uint8_t length,
       std::uint8_t flags) {
        voidSlot(self, [&](HostImpl& host) {
            Message::CanFdFrame frame;
            frame.bus = bus;
            frame.length = length;
            frame.flags = flags;
            frame.identifier = identifier;
            const std::size_t n = std::min<std::size_t>(length, frame.data.size());
            if (n > 0)
                std::copy_n(required(data, "can_tx_fd"), n, frame.data.begin());
            host.m_owner.sendCanFdFrame(frame);
        });
    },
};

// --- Binding --------------------------------------------------------------------------------

HostImpl::HostImpl(HostOwner& owner, const kelm::String& pluginPath)
    : RigHost{&Table}, m_owner(owner), m_pluginPath(kelm::DllHandler::resolve(pluginPath))
{
    if (!m_library.load(m_pluginPath))
    {
        logError("dlopen: ", m_library.lastError());
        throw kelm::Exception(kelm::String("Failed to load library %0").arg(m_pluginPath));
    }
    const auto init = reinterpret_cast<SimSimulatorInitFunction>(m_library.procAddress(SimSimulatorInitSymbol));
    if (init == nullptr)
        throw kelm::Exception(kelm::String("SIM_simulator_init not found."));
    bind(init);
}

HostImpl::HostImpl(HostOwner& owner, PluginEntryPoints entry) : RigHost{&Table}, m_owner(owner), m_builtIn(entry)
{
    if (entry.init == nullptr)
        throw kelm::Exception(kelm::String("SIM_simulator_init not found."));
    bind(entry.init);
}

void HostImpl::bind(SimSimulatorInitFunction init)
{
    m_plugin = init(rigHost());
    if (m_plugin == nullptr)
    {
        m_parked = nullptr;
        throw kelm::Exception(kelm::String("Simulator plugin initialization failed."));
    }
    // A slot the plug-in's init called may have failed; the construction fails with it.
    rethrowParked();
    loadShell();
    m_frameMemory.create(FrameSetup{m_panel.width, m_panel.height, m_panel, {}});
    logInfo("Initialized Host object.");
}

HostImpl::~HostImpl()
{
    unloadPlugin();
}

void HostImpl::unloadPlugin()
{
    if (m_plugin != nullptr)
    {
        m_plugin = nullptr;
        SimSimulatorCloseFunction close = m_builtIn.close;
        if (m_library.loaded())
            close = reinterpret_cast<SimSimulatorCloseFunction>(m_library.procAddress(SimSimulatorCloseSymbol));
        if (close != nullptr)
            close();
        else
            logError("SIM_simulator_close not found.");
        if (m_parked)
            logError("Error while the plug-in closed");
        m_parked = nullptr;
    }
    m_library.free();
}

// Only the no-shell path: shell libraries are not read yet, so a named one takes the path of
// a shell that is not there.
void HostImpl::loadShell()
{
    logInfo("Loading simulator plugin resources");
    m_layoutText.clear();
    bool haveLayout = false;
    if (m_owner.noShell())
    {
        logInfo("Shell loading disabled");
        haveLayout = defaultLayout();
    }
    else
    {
        const char* shellName = callPlugin([&] { return m_plugin->vtbl->get_shell_name(m_plugin); });
        if (shellName == nullptr)
            logInfo("Plugin does not use shell library");
        else
            logError("Display Shell DLL not found");
        haveLayout = defaultLayout();
    }
    if (!haveLayout)
        throw std::runtime_error("Could not get display size from firmware");
}

bool HostImpl::defaultLayout()
{
    IoctlRequest request = readRequest(IOCTL_PANEL_SIZE);
    if (!callPlugin([&] { return m_plugin->vtbl->ioctl(m_plugin, &request); }))
        return false;
    const auto word = static_cast<std::uint32_t>(request.value[0]);
    m_panel = PanelRect{0, 0, word & 0xFFFFu, word >> 16};
    m_layoutText = DefaultLayoutTemplate;
    replaceAll(m_layoutText, "$w", std::to_string(m_panel.width));
    replaceAll(m_layoutText, "$h", std::to_string(m_panel.height));
    return true;
}

// --- Calls into the plug-in -----------------------------------------------------------------

void HostImpl::park(std::exception_ptr error)
{
    // The first failure is the cause; later ones usually follow from it.
    if (!m_parked)
        m_parked = std::move(error);
}

void HostImpl::rethrowParked()
{
    if (m_parked)
        std::rethrow_exception(std::exchange(m_parked, nullptr));
}

std::string HostImpl::pluginName()
{
    const char* name = callPlugin([&] { return m_plugin->vtbl->get_name(m_plugin); });
    return name != nullptr ? name : "";
}

std::string HostImpl::pluginVersion()
{
    const char* version = callPlugin([&] { return m_plugin->vtbl->get_version(m_plugin); });
    return version != nullptr ? version : "";
}

bool HostImpl::pluginStart()
{
    // A start before any upload finds the flash of a display never programmed: erased, as
    // the first upload would have found it, not missing.
    setupRegion();
    return callPlugin([&] { return m_plugin->vtbl->start(m_plugin); });
}

std::int32_t HostImpl::pluginTick()
{
    return callPlugin([&] { return m_plugin->vtbl->tick(m_plugin); });
}

void HostImpl::pluginUpdate()
{
    callPlugin([&] { m_plugin->vtbl->update(m_plugin); });
}

std::uint32_t HostImpl::readQuery(std::int32_t code)
{
    IoctlRequest request = readRequest(code);
    if (!callPlugin([&] { return m_plugin->vtbl->ioctl(m_plugin, &request); }))
        return 0;
    return static_cast<std::uint32_t>(request.value[0]);
}

std::uint32_t HostImpl::pageSize()
{
    return readQuery(IOCTL_PAGE_SIZE);
}

std::uint32_t HostImpl::loggingVersion()
{
    return readQuery(IOCTL_LOGGING_VERSION);
}

std::uint32_t HostImpl::eccSize()
{
    return readQuery(IOCTL_ECC_SIZE);
}

SimMemory& HostImpl::setupRegion()
{
    return m_memory.setupRegion([this]() -> std::uint32_t {
        IoctlRequest request = readRequest(IOCTL_MEMORY_SIZE);
        if (!callPlugin([&] { return m_plugin->vtbl->ioctl(m_plugin, &request); }))
            return 0;
        return static_cast<std::uint32_t>(request.value[1]);
    });
}

std::uint32_t HostImpl::setupOffset()
{
    return readQuery(IOCTL_SETUP_OFFSET);
}

const char* HostImpl::readTextQuery(std::int32_t code)
{
    IoctlRequest request = readRequest(code);
    if (!hostIoctl(request))
        return nullptr;
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(request.value[0]));
}

const char* HostImpl::pluginStartupJson()
{
    return readTextQuery(IOCTL_STARTUP_JSON);
}

const char* HostImpl::pluginSetupPath()
{
    return readTextQuery(IOCTL_SETUP_PATH);
}

bool HostImpl::setFsRoot(const char* root)
{
    IoctlRequest request{IoctlOpWrite, IOCTL_SET_FSROOT, {reinterpret_cast<std::uintptr_t>(root), 0}};
    return hostIoctl(request);
}

// Shell controls bound to keys and registers come with the shell library; without one there
// is nothing to move before the request is passed on.
bool HostImpl::hostIoctl(IoctlRequest& request)
{
    return callPlugin([&] { return m_plugin->vtbl->ioctl(m_plugin, &request); });
}

bool HostImpl::canIsrMode()
{
    if (!m_canIsrMode)
    {
        // Inside the plug-in's init or close there is no plug-in to ask; nothing is queued
        // then, so the answer is left for the first call that can ask.
        if (m_plugin == nullptr)
            return false;
        IoctlRequest request = readRequest(IOCTL_CAN_ISR_MODE);
        // Asked from inside the plug-in's own calls too: the direct call keeps a parked error
        // for the wrapper that is already running.
        const bool answered = m_plugin->vtbl->ioctl(m_plugin, &request);
        m_canIsrMode = !(answered && request.value[0] != 0);
    }
    return *m_canIsrMode;
}

// --- What the designer sent -----------------------------------------------------------------

void HostImpl::queueFrame(const Message::CanFdFrame& frame)
{
    if (m_canQueue.size() > MaxQueuedFrames)
        m_canQueue.pop_front();
    m_canQueue.push_back(frame);
}

void HostImpl::pushCanFrame(const Message::CanFrame& frame)
{
    Message::CanFdFrame record;
    record.bus = frame.bus;
    record.length = frame.length;
    record.flags = 0;
    record.identifier = frame.identifier;
    std::copy(frame.data.begin(), frame.data.end(), record.data.begin());
    queueFrame(record);
}

void HostImpl::pushCanFdFrame(const Message::CanFdFrame& frame)
{
    queueFrame(frame);
}

boost::circular_buffer<std::uint8_t>& HostImpl::ring(std::uint32_t port)
{
    auto found = m_serialRings.find(port);
    if (found == m_serialRings.end())
        found = m_serialRings.emplace(port, boost::circular_buffer<std::uint8_t>(SerialRingSize)).first;
    return found->second;
}

std::size_t HostImpl::serialWaiting(std::uint32_t port) const
{
    const auto found = m_serialRings.find(port);
    return found != m_serialRings.end() ? found->second.size() : 0;
}

void HostImpl::pushSerialData(std::uint8_t port, const std::uint8_t* bytes, std::size_t length)
{
    if (length == 0 || bytes == nullptr)
        return;
    auto& target = ring(port);
    const std::size_t taken = std::min(length, SerialRingSize);
    target.insert(target.end(), bytes + (length - taken), bytes + length);
}

void HostImpl::dispatchCanIsr()
{
    if (canIsrMode())
    {
        while (!m_canQueue.empty())
        {
            const std::uint8_t bus = m_canQueue.front().bus;
            const std::uint32_t identifier = m_canQueue.front().identifier;
            callPlugin([&] { return m_plugin->vtbl->can_rx_isr(m_plugin, bus, identifier); });
            // The plug-in may have been fed or popped inside; the frame it was told of goes.
            if (!m_canQueue.empty())
                m_canQueue.pop_front();
        }
    }
    for (const auto& entry : m_serialRings)
    {
        const auto port = static_cast<std::int32_t>(entry.first);
        if (!entry.second.empty())
            callPlugin([&] { m_plugin->vtbl->serial_rx_isr(m_plugin, port); });
    }
}

void HostImpl::setBackgroundColour(std::uint32_t colour)
{
    m_frameMemory.setBackgroundColour(colour & 0x00FFFFFFu);
    m_frameMemory.markRedraw();
}

} // namespace righost
