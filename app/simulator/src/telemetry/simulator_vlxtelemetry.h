// The read-only link to the data-analysis program, which sends current channel values that the
// simulator tab applies to the simulated channels of the same names. The link connects to the
// program's pipe, reads the simulator link's framing and never writes; everything runs on the
// GUI thread, the pipe's I/O polled on each tick of the shared animation timer.
#pragma once

#include "simlink_pipe.h"
#include "simlink_protocol.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_animtimer.h"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <string>

template <class Stream>
class HostIO;

struct VlxChannelValues
{
    bool beacon = false;
    std::map<kelm::String, double> values;
};

class VlxTelemetry : public Message::Handler, public kelm::GuardedObject
{
public:
    static constexpr const char* PipeName = "KelmDAChannelDataServer";
    static constexpr const wchar_t* DisplayName = L"KELM Data Analysis";
    static constexpr int ConnectAttempts = 20;
    static constexpr std::chrono::milliseconds ConnectInterval{10};

    // The data-analysis program's pipe unless another is named.
    explicit VlxTelemetry(std::string pipeName = PipeName);
    ~VlxTelemetry() override;
    VlxTelemetry(const VlxTelemetry&) = delete;
    VlxTelemetry& operator=(const VlxTelemetry&) = delete;

    // (Re)connects; false after the user was told why not.
    bool connect();
    // Any time, more than once.
    void stop();
    bool connected() const noexcept { return m_client != nullptr; }
    // Ready handlers one at a time, within the current millisecond; an error is logged and
    // stops the link.
    void poll();

    const VlxChannelValues& values() const noexcept { return *m_values; }

    // Message::Handler: message 0's JSON body; any other identifier throws "Unknown message ID".
    void handle(Message::Record& record) override;
    // The body's text as message 0 carries it.
    void handleText(const std::string& text);

    // After a message that stored at least one value; the argument is the object's own record.
    kelm::Signal<std::shared_ptr<const VlxChannelValues>> valuesReceived;

private:
    std::string m_pipeName;
    boost::asio::io_context m_io;
    std::unique_ptr<PipeClient> m_client;
    std::unique_ptr<HostIO<PipeClient>> m_reader;
    std::shared_ptr<VlxChannelValues> m_values;
    kelm::RefCountedGuardedPtr<kelm::gui::wx::AnimTimer> m_timer;
};
