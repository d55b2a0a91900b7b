// A plug-in linked into the tests: each of its operations calls a replaceable function, so a
// test scripts the firmware's side of the host table. The host owner beside it records what
// the host sends to the designer.
#pragma once

#include "plugin/righost_hostimpl.h"

#include "simplugin_abi.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace righost::testing {

struct FakePlugin : SimPlugin
{
    FakePlugin();
    ~FakePlugin();
    FakePlugin(const FakePlugin&) = delete;
    FakePlugin& operator=(const FakePlugin&) = delete;

    // The entry points of the fake that is alive.
    static PluginEntryPoints entryPoints();

    RigHost* host = nullptr;
    bool refuseInit = false;
    const char* shellName = nullptr;
    bool answerPanel = true;
    std::uint16_t panelWidth = 800;
    std::uint16_t panelHeight = 480;
    // Requests other than the panel size; unset: refused.
    std::function<bool(IoctlRequest&)> onIoctl;
    // Runs inside SIM_simulator_init, once the host is known.
    std::function<void()> onInit;
    std::function<void()> onStart;
    std::function<void()> onTick;
    std::function<void()> onUpdate;
    std::function<void()> onClose;
    std::function<void(std::uint16_t bus, std::uint32_t identifier)> onCanIsr;
    std::function<void(std::int32_t port)> onSerialIsr;
    std::vector<IoctlRequest> ioctls;
    std::vector<std::string> calls;

    const RigHostVtbl& table() const { return *host->vtbl; }
};

class RecordingOwner : public HostOwner
{
public:
    bool standalone() const override { return isStandalone; }
    bool noShell() const override { return isNoShell; }
    bool hideShell() const override { return false; }
    void sendCanFrame(const Message::CanFrame& frame) override { canFrames.push_back(frame); }
    void sendCanFdFrame(const Message::CanFdFrame& frame) override { canFdFrames.push_back(frame); }
    void sendSerialData(const Message::SerialData& data) override { serialData.push_back(data); }

    bool isStandalone = false;
    bool isNoShell = false;
    std::vector<Message::CanFrame> canFrames;
    std::vector<Message::CanFdFrame> canFdFrames;
    std::vector<Message::SerialData> serialData;
};

} // namespace righost::testing
