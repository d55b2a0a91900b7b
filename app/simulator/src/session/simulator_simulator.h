// One simulation run, the designer's side: the private pipe the host connects to, the host
// program RigHost started as a child with the chosen plug-in, its start-up messages answered,
// the host's frame memory mapped, the panel layout read, the setup binary delivered, the
// display started and then fed every 100 ms (CAN frames, registers, GPS data); and when the
// host ends, the user's text of why.
//
// The road of a run: start opens the pipe and starts the host; the host connects and sends
// SharedMemoryName (frameMemoryOpened) and StartupInfo (startupInfoReceived); the setup goes
// to the host's "setup_path" inside the run's folder, or as FileData blocks; then the initial
// state (background colour, the controls, Start) and the input tick. stop or the host's end
// finishes it; a new run needs a new Simulator.
//
// GUI thread only. The I/O context has no thread: safePumpIo polls it for at most 10 ms, and
// every pipe completion, message and input tick runs inside that poll.
#pragma once

#include "peripherals/simulator_peripherals.h"
#include "session/simulator_panellayout.h"

#include "simlink_framememory.h"
#include "simlink_hostio.h"
#include "simlink_pipe.h"
#include "simlink_protocol.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "system/kelm_clock.h"
#include "system/kelm_filestream.h"
#include "system/kelm_process.h"
#include "xml/kelm_jsonvalue.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class Setup;
class wxColour;

// The start-up delay every run passes to the host, in milliseconds; 0 passes none.
std::uint16_t simulatorStartupDelay();
void setSimulatorStartupDelay(std::uint16_t milliseconds);

// The folder the host keeps its files in: one private folder (mode 0700, unpredictable name)
// under "pxsim" in the designer's temporary folder, made on first use and kept for the
// process, so that runs find the files of runs before. Empty when it cannot be made.
kelm::String simulatorFileSystemRoot();
// Whether path lies inside folder, links resolved.
bool pathLiesInside(const kelm::String& path, const kelm::String& folder);

// The text a host's end adds to the message text (without the captured output): the code in
// decimal up to magnitude 100, else "0x" and eight upper-case digits. A plain exit status
// (0 to 255) is read as the signed byte the host returned.
kelm::String hostExitReport(int exitCode, kelm::ProcessStatus status);

class Simulator : public Message::Handler, public kelm::GuardedObject
{
public:
    static constexpr std::size_t UploadBlockSize = 32768;
    // Bytes 10 to 13 of the first block carry the file's size, little-endian.
    static constexpr std::size_t UploadSizeOffset = 10;
    static constexpr std::chrono::milliseconds InputPeriod{100};
    static constexpr std::chrono::milliseconds PollBudget{10};
    static constexpr std::int32_t ButtonRegister = 20001;
    static constexpr std::uint16_t FirstA2dCode = 1000;
    static constexpr std::uint16_t LastA2dCode = 1999;

    explicit Simulator(std::shared_ptr<Setup> setup, kelm::ClockSource& clock = kelm::systemClockSource());
    ~Simulator() override;
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the pipe, starts waiting for the host and starts it. Throws std::runtime_error
    // "Failed to open pipe acceptor: " when the pipe cannot be made, and the process
    // launcher's exception when the host cannot be started (after reporting the failed start).
    void start(const kelm::String& hostPath, const kelm::String& pluginPath);
    // Ends the run: Stop to the host, the pipe closed, the host asked to close. Any time, more
    // than once.
    void stop();

    // The setup binary to deliver; set before start. Empty: none.
    void setSetupBinaryPath(const kelm::String& path) { m_setupBinaryPath = path; }
    const kelm::String& setupBinaryPath() const { return m_setupBinaryPath; }

    // 0x00RRGGBB; sent at once while running.
    void setBackgroundColour(const wxColour& colour);
    std::int32_t backgroundColour() const { return m_backgroundColour; }
    void setButtonState(std::size_t index, bool pressed);
    void sendBeacon(std::uint8_t state);
    // Empty for an index past the list.
    kelm::String buttonName(std::size_t index) const;

    // The idle-time poll: service errors are reported and end the run.
    void safePumpIo();
    // Ready handlers one at a time, for at most PollBudget.
    void pumpIo();
    // Pending input values now, then a poll so that they leave.
    void flushInputs();

    bool starting() const { return m_starting; }
    bool pipeOpen() const { return m_pipeOpen; }
    bool running() const { return m_running; }
    const kelm::String& messageText() const { return m_messageText; }
    // The host's frame memory; null until it is named.
    SharedFrameReader* frameMemory() const { return m_frameMemory.get(); }
    const SimPanelLayout& layout() const { return m_layout; }
    const std::vector<SimulatorButton>& buttons() const { return m_layout.buttons; }
    const kelm::JsonObject& startupDocument() const { return m_startupDocument; }
    const kelm::String& hostSetupPath() const { return m_hostSetupPath; }
    const std::shared_ptr<Setup>& setup() const { return m_setup; }
    SimPeripherals& peripherals() { return *m_peripherals; }
    kelm::Process& process() { return m_process; }
    // The pipe's socket; empty before start and after stop.
    std::string pipePath() const;

    kelm::Signal<> frameMemoryOpened;
    kelm::Signal<> hostExited;
    kelm::Signal<> startupInfoReceived;
    kelm::Signal<> channelValueChanged;

    // Message::Handler.
    void handle(Message::Record& record) override;

    // The reactions to the host's messages.
    void onMessage(Message::Record& record);
    void onStop();
    void onAlert(std::int32_t code, const std::string& text);
    void onSharedMemoryName(const std::string& name);
    void onStartupInfo(const std::string& text);
    void onHostExit(int exitCode, kelm::ProcessStatus status);

private:
    void onPipeAccepted(const boost::system::error_code& error);
    void deliverSetup();
    void uploadSetupBlock();
    void sendInitialState();
    void sendButtonState(std::size_t index);
    void inputTick();
    void armInputTimer();
    void pumpPeripherals();
    void serviceError(const char* what);
    void appendMessage(const kelm::String& text);
    std::uint64_t nowMs();
    bool analogueListed(std::uint16_t index) const;
    void waitForHostEnd(bool stopSent);

    // Deleted in the reverse of this order: the I/O context last.
    boost::asio::io_context m_io;
    boost::asio::steady_timer m_inputTimer;
    bool m_timerArmed = false;
    std::unique_ptr<PipeServer> m_pipe;
    std::unique_ptr<HostIO<PipeServer>> m_connection;
    kelm::Process m_process;
    std::unique_ptr<SharedFrameReader> m_frameMemory;
    std::unique_ptr<SimPeripherals> m_peripherals;
    std::shared_ptr<Setup> m_setup;
    kelm::String m_hostSetupPath;
    kelm::String m_setupBinaryPath;
    std::unique_ptr<kelm::TFileStream> m_upload;
    std::array<std::uint8_t, UploadBlockSize> m_uploadBuffer{};
    std::int32_t m_backgroundColour = 0;
    kelm::String m_messageText;
    kelm::JsonObject m_startupDocument;
    kelm::ClockSource& m_clock;
    std::uint64_t m_clockMs = 0;
    std::uint64_t m_lastMark = 0;
    SimPanelLayout m_layout;
    bool m_starting = false;
    bool m_pipeOpen = false;
    bool m_running = false;
    bool m_stopping = false;
};
