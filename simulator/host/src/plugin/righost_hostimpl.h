// The host interface a display plug-in calls (the RigHost table) and the binding that loads
// the plug-in, hands it that table and unloads it again.
//
// No exception crosses the C table: a slot that fails parks its exception here and returns
// its neutral answer; the wrapper through which the host called into the plug-in rethrows it
// once the plug-in has returned. The error still reaches the host code that made the call,
// without unwinding through the plug-in's frames. Main thread only; nothing is locked.
#pragma once

#include "frame/righost_sharedframememory.h"
#include "memory/righost_simmemory.h"

#include "simlink_protocol.h"
#include "simplugin_abi.h"

#include "base/kelm_string.h"
#include "system/kelm_dllhandler.h"

#include <boost/circular_buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace righost {

// What the host interface needs of the session that owns it.
class HostOwner
{
public:
    virtual ~HostOwner() = default;
    virtual bool standalone() const = 0;
    virtual bool noShell() const = 0;
    virtual bool hideShell() const = 0;
    // The messages the plug-in sends to the designer.
    virtual void sendCanFrame(const Message::CanFrame& frame) = 0;
    virtual void sendCanFdFrame(const Message::CanFdFrame& frame) = 0;
    virtual void sendSerialData(const Message::SerialData& data) = 0;
};

// The two exports of a plug-in, for one linked into the program instead of loaded.
struct PluginEntryPoints
{
    SimSimulatorInitFunction init = nullptr;
    SimSimulatorCloseFunction close = nullptr;
};

struct HostOutput
{
    double value = 0.0;
    std::int32_t colour = 0;
};

class HostImpl : private RigHost
{
public:
    static constexpr std::int32_t ApiVersion = 3;
    // More than this many queued frames drop the oldest before the next is appended.
    static constexpr std::size_t MaxQueuedFrames = 2048;
    static constexpr std::size_t SerialRingSize = 1024;
    static constexpr std::uint8_t CanPending = 16;
    static constexpr const char* PopInIsrModeText = "Do not use can_rx_pop_frame for plugins that use CAN ISR";
    static constexpr const char* DefaultLayoutTemplate =
        "{layout:{buttons:[],leds:[],panel_corner_size:0,panel_border:0,panel_rect:{x:0,y:0,w:$w,h:$h}}}";

    // Loads the plug-in library (a relative path is taken in the program folder), binds it
    // and sets up the shared frame memory. Throws kelm::Exception "Failed to load library
    // <path>", "SIM_simulator_init not found." or "Simulator plugin initialization failed.",
    // and std::runtime_error "Could not get display size from firmware".
    HostImpl(HostOwner& owner, const kelm::String& pluginPath);
    // The same binding for a plug-in linked into this program; no library is loaded.
    HostImpl(HostOwner& owner, PluginEntryPoints entry);
    ~HostImpl();
    HostImpl(const HostImpl&) = delete;
    HostImpl& operator=(const HostImpl&) = delete;

    // The table the plug-in was given.
    RigHost* rigHost() { return this; }

    // --- Calls into the plug-in; each rethrows what a slot parked during the call. ---
    std::string pluginName();
    std::string pluginVersion();
    // Region 1 is sized first (setupRegion), erased when nothing was written to it yet.
    bool pluginStart();
    std::int32_t pluginTick();
    void pluginUpdate();

    // Read queries asked of the plug-in directly: the low 32 bits of the answer, 0 when the
    // plug-in does not answer.
    std::uint32_t pageSize();
    std::uint32_t loggingVersion();
    std::uint32_t eccSize();
    std::uint32_t setupOffset();
    // Texts owned by the plug-in, asked through hostIoctl; null when not answered.
    const char* pluginStartupJson();
    const char* pluginSetupPath();
    bool setFsRoot(const char* root);

    // Passes the request to the plug-in unchanged and answers its result.
    bool hostIoctl(IoctlRequest& request);
    // The cached answer to 8006, asked on first use: a refusal or a zero answer is ISR mode.
    bool canIsrMode();

    // --- What the designer sent. ---
    void pushCanFrame(const Message::CanFrame& frame);
    void pushCanFdFrame(const Message::CanFdFrame& frame);
    void pushSerialData(std::uint8_t port, const std::uint8_t* bytes, std::size_t length);
    // In ISR mode hands every queued frame to the plug-in; then notifies each port with
    // waiting bytes, in port order.
    void dispatchCanIsr();
    void setBackgroundColour(std::uint32_t colour);

    // --- State. ---
    const kelm::String& pluginPath() const { return m_pluginPath; }
    const std::string& layoutText() const { return m_layoutText; }
    const std::string& sharedMemoryName() const { return m_frameMemory.name(); }
    const PanelRect& panel() const { return m_panel; }
    SharedFrameMemory& frameMemory() { return m_frameMemory; }
    SimMemoryRegions& memory() { return m_memory; }
    // Region 1, created at first use with the size the plug-in answers to 10000 (the word at
    // value offset 8); unanswered, it stays empty and every write to it overruns.
    SimMemory& setupRegion();
    std::size_t queuedFrames() const { return m_canQueue.size(); }
    std::size_t serialWaiting(std::uint32_t port) const;
    const std::vector<HostOutput>& outputs() const { return m_outputs; }

    // Rethrows and clears the exception a slot parked, if any.
    void rethrowParked();

private:
    void bind(SimSimulatorInitFunction init);
    void unloadPlugin();
    void loadShell();
    bool defaultLayout();
    std::uint32_t readQuery(std::int32_t code);
    const char* readTextQuery(std::int32_t code);
    void queueFrame(const Message::CanFdFrame& frame);
    boost::circular_buffer<std::uint8_t>& ring(std::uint32_t port);
    void park(std::exception_ptr error);

    template <class Call>
    decltype(auto) callPlugin(Call&& call);

    template <class Result, class Body>
    static Result slot(RigHost* self, Result neutral, Body&& body);
    template <class Body>
    static void voidSlot(RigHost* self, Body&& body);
    static const RigHostVtbl Table;

    HostOwner& m_owner;
    std::exception_ptr m_parked;
    kelm::DllHandler m_library;
    PluginEntryPoints m_builtIn;
    SimPlugin* m_plugin = nullptr;
    kelm::String m_pluginPath;
    SimMemoryRegions m_memory;
    std::deque<Message::CanFdFrame> m_canQueue;
    std::map<std::uint32_t, boost::circular_buffer<std::uint8_t>> m_serialRings;
    std::vector<HostOutput> m_outputs;
    std::optional<bool> m_canIsrMode;
    PanelRect m_panel;
    std::string m_layoutText;
    SharedFrameMemory m_frameMemory;
};

} // namespace righost
