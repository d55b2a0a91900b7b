// The host session: the one I/O loop of the process, the connection to the designer, the
// 1 ms simulation timer and the host interface with its plug-in. Connects to the designer's
// pipe and serves its messages, or runs a setup file on its own. Everything runs on the thread
// that calls hostRun.
#pragma once

#include "frame/righost_framepng.h"
#include "plugin/righost_hostimpl.h"
#include "startup/righost_hostsession.h"
#include "startup/righost_options.h"

#include "simlink_hostio.h"
#include "simlink_pipe.h"
#include "simlink_protocol.h"

#include "system/kelm_clock.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace righost {

class TickClock;

class PXRigHost : public Message::Handler, public HostOwner, public HostSession
{
public:
    // Loads the plug-in named by the options (the errors of HostImpl).
    explicit PXRigHost(const HostOptions& options, kelm::ClockSource& clock = kelm::systemClockSource());
    // A plug-in linked into the program.
    PXRigHost(const HostOptions& options, PluginEntryPoints plugin,
              kelm::ClockSource& clock = kelm::systemClockSource());
    ~PXRigHost() override;
    PXRigHost(const PXRigHost&) = delete;
    PXRigHost& operator=(const PXRigHost&) = delete;

    void run() override { hostRun(); }
    // The file-system root, then the pipe or the standalone setup, then the loop until it has
    // no more work. What a handler throws leaves here. SIGTERM and SIGINT, from the session's
    // construction on, end it as Stop does, so that the frame memory goes with the session.
    void hostRun();
    // One message from the designer (MessageDecoder).
    void handle(Message::Record& record) override;

    void hostStart();
    void hostTimerTick(const boost::system::error_code& error);
    void hostArmTimer();
    // The Stop message (and SIGTERM or SIGINT): the connection reads no more and the timer
    // and signal waits are cancelled.
    void stop();

    // The StartupInfo document as text.
    std::string startupInfo();

    bool standalone() const override { return m_standalone; }
    bool noShell() const override { return m_options.noShell; }
    bool hideShell() const override { return m_options.hideShell; }
    void sendCanFrame(const Message::CanFrame& frame) override;
    void sendCanFdFrame(const Message::CanFdFrame& frame) override;
    void sendSerialData(const Message::SerialData& data) override;
    void sendRegisterValue(const Message::RegisterValue& value);

    HostImpl& host() { return *m_host; }
    boost::asio::io_context& io() { return m_io; }
    bool stopped() const { return m_stopped; }
    // Timer waits armed and not yet completed (cancelled ones until their handler ran).
    int pendingTimerWaits() const { return m_timerWaits; }
    const std::string& setupOutputPath() const { return m_setupOutputPath; }

private:
    PXRigHost(const HostOptions& options, kelm::ClockSource& clock, int);
    bool pipeClosed() const;
    void setFileSystemRoot();
    void runStandalone();
    void waitForSignals();
    // Runs handlers until none is left. The signal wait is cancelled once nothing else can
    // come: it alone would keep the loop running for ever.
    void runLoop();
    bool onlySignalsLeft() const;

    HostOptions m_options;
    std::string m_setupOutputPath;
    bool m_standalone = false;
    bool m_stopped = false;
    int m_timerWaits = 0;
    boost::asio::io_context m_io;
    boost::asio::steady_timer m_timer;
    // Caught until the session is gone: the frame memory is removed by then.
    boost::asio::signal_set m_signals;
    bool m_signalWaiting = false;
    PipeClient m_pipe;
    std::unique_ptr<HostIO<PipeClient>> m_connection;
    std::unique_ptr<TickClock> m_clock;
    std::unique_ptr<FramePngWriter> m_framePicture;
    std::unique_ptr<HostImpl> m_host;
};

// Acts on one message of the designer (the identifiers of simlink_protocol.h). Throws
// Message::RecordExceptionRead for a short body, std::runtime_error "Unknown message ID" for
// an identifier the link does not have, and what the plug-in's calls throw.
void MessageDecoder(Message::Record& record, PXRigHost& session);

} // namespace righost
