#include "session/simulator_simulator.h"

#include "channels/setup_setupchannel.h"
#include "document/setup_setup.h"
#include "document/setup_tempfolder.h"

#include "base/kelm_codepage.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_uuid.h"
#include "data/kelm_variant.h"
#include "system/kelm_filehandle.h"
#include "system/kelm_fileops.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"

#include <wx/colour.h>

#include <boost/asio/error.hpp>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

using kelm::logging::Level;

template <typename... Args>
void logLine(Level level, const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

std::uint16_t& startupDelay()
{
    static std::uint16_t delay = 0;
    return delay;
}

constexpr const wchar_t* FileSystemParent = L"pxsim";
constexpr std::uint8_t SerialGpsPort = 0;
// The value bytes of a register write: two little-endian 64-bit words.
Message::RegisterValue registerValue(std::int32_t code, std::uint64_t first, std::uint64_t second)
{
    Message::RegisterValue message;
    message.code = code;
    for (std::size_t i = 0; i < 8; ++i) {
        message.value[i] = static_cast<std::uint8_t>(first >> (8 * i));
        message.value[8 + i] = static_cast<std::uint8_t>(second >> (8 * i));
    }
    return message;
}

// Exit codes up to this magnitude read best in decimal; others are status words.
constexpr int DecimalCodeLimit = 100;
constexpr std::uint32_t LastPlainExitStatus = 255;

} // namespace

std::uint16_t simulatorStartupDelay()
{
    return startupDelay();
}

void setSimulatorStartupDelay(std::uint16_t milliseconds)
{
    startupDelay() = milliseconds;
}

kelm::String simulatorFileSystemRoot()
{
    // A name another user cannot guess, made once: the host of every run of this process
    // finds the files the runs before left.
    static std::mutex mutex;
    static kelm::String root;
    const std::lock_guard lock(mutex);
    if (!root.empty() && kelm::DirectoryExists(root))
        return root;
    root.clear();
    const kelm::String temp = tempFolderPath();
    if (temp.empty())
        return {};
    const kelm::String parent = kelm::JoinPath(temp, FileSystemParent);
    if (!kelm::EnsurePrivateFolder(parent))
        return {};
    std::string pattern = kelm::JoinPath(parent, L"XXXXXX").toUtf8();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    root = kelm::String::fromUtf8(pattern);
    return root;
}

bool pathLiesInside(const kelm::String& path, const kelm::String& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::weakly_canonical(fs::path(folder.toUtf8()), error);
    if (error || base.empty())
        return false;
    const fs::path target = fs::weakly_canonical(fs::path(path.toUtf8()), error);
    if (error)
        return false;
    // Inside, not the folder itself: the path names a file in it.
    const fs::path relative = target.lexically_relative(base);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

kelm::String hostExitReport(int exitCode, kelm::ProcessStatus status)
{
    // The host's -1 arrives as the exit status 255: read as the byte it returned.
    int code = exitCode;
    if (static_cast<std::uint32_t>(exitCode) <= LastPlainExitStatus)
        code = static_cast<std::int8_t>(static_cast<std::uint8_t>(exitCode));
    kelm::String report;
    kelm::String codeText = kelm::translate(L"Simulator host exited with code %0\n");
    // A host that ended with 0 on our close request ended as asked: a plain end.
    const bool plainEnd = status == kelm::ProcessStatus::Exited ||
                          (status == kelm::ProcessStatus::EndedAfterClose && code == 0);
    if (status == kelm::ProcessStatus::StartFailed) {
        report += kelm::translate(L"Simulator host failed to start\n");
    } else if (!plainEnd) {
        report += kelm::translate(L"Simulator host exited unexpectedly\n");
        codeText = kelm::translate(L"Error code %0");
    }
    if (code != 0) {
        kelm::String number;
        if (code >= -DecimalCodeLimit && code <= DecimalCodeLimit)
            number = kelm::String::number(code);
        else
            number = kelm::String(L"0x%0").arg(static_cast<unsigned int>(code), 8, 16, L'0');
        report += kelm::String(codeText.arg(number));
    }
    return report;
}

Simulator::Simulator(std::shared_ptr<Setup> setup, kelm::ClockSource& clock)
    : m_inputTimer(m_io), m_peripherals(std::make_unique<SimPeripherals>(clock)), m_setup(std::move(setup)), m_clock(clock)
{
    if (m_setup)
        m_peripherals->rebuild(*m_setup);
    m_clockMs = m_clock.timerMilliseconds();
    m_lastMark = m_clockMs;
    // The host's standard error goes into the same text: a crash report lands there.
    m_process.setMergeStandardError(true);
}

Simulator::~Simulator()
{
    stop();
    m_peripherals.reset();
    m_upload.reset();
    m_frameMemory.reset();
    m_connection.reset();
    m_pipe.reset();
}

std::uint64_t Simulator::nowMs()
{
    m_clockMs = kelm::extendMilliseconds(m_clockMs, m_clock.timerMilliseconds());
    return m_clockMs;
}

std::string Simulator::pipePath() const
{
    return m_pipe ? m_pipe->acceptor().path() : std::string();
}

void Simulator::start(const kelm::String& hostPath, const kelm::String& pluginPath)
{
    m_starting = true;
    const std::string name = kelm::Uuid(kelm::Uuid::Create).toString().toUtf8();
    m_pipe = std::make_unique<PipeServer>(m_io, name);
    m_pipe->acceptor().open();
    m_pipe->acceptor().do_async_accept(m_pipe->socket(),
                                       [this](const boost::system::error_code& error) { onPipeAccepted(error); });
    m_pipeOpen = true;

    std::vector<kelm::String> arguments{kelm::String::fromUtf8(m_pipe->acceptor().path()), pluginPath};
    if (const std::uint16_t delay = simulatorStartupDelay(); delay != 0)
        arguments.push_back(kelm::String(L"--startup-delay=%0").arg(delay));
    if (const kelm::String root = simulatorFileSystemRoot(); !root.empty())
        arguments.push_back(kelm::String(L"--fsroot=%0").arg(root));

    m_process.finished.connect(this, &Simulator::onHostExit);
    try {
        m_process.startAsync(hostPath, arguments);
    } catch (...) {
        onHostExit(static_cast<int>(m_process.exitCode()), kelm::ProcessStatus::StartFailed);
        throw;
    }
    // Only the child may connect; nothing has polled the I/O context yet.
    m_pipe->acceptor().expectPeer(m_process.childProcessId());
}

void Simulator::onPipeAccepted(const boost::system::error_code& error)
{
    if (error)
        throw std::runtime_error("Pipe accept failure: " + error.message());
    if (m_connection)
        throw std::logic_error("Host IO already created");
    m_connection = std::make_unique<HostIO<PipeServer>>(*m_pipe, *this);
    m_connection->start();
}

void Simulator::handle(Message::Record& record)
{
    onMessage(record);
}

void Simulator::onMessage(Message::Record& record)
{
    switch (static_cast<MessageId>(record.identifier())) {
    case MessageId::Stop:
        onStop();
        return;
    case MessageId::Alert: {
        const Message::Alert alert = Message::readAlert(record);
        onAlert(alert.code, alert.text);
        return;
    }
    case MessageId::SharedMemoryName:
        onSharedMemoryName(Message::readSharedMemoryName(record));
        return;
    case MessageId::StartupInfo:
        onStartupInfo(Message::readStartupInfo(record));
        return;
    case MessageId::CanFrame: {
        const Message::CanFrame frame = Message::readCanFrame(record);
        if (frame.bus < SimCanBusCount)
            m_peripherals->can().bus(frame.bus).fromHost(frame);
        return;
    }
    case MessageId::SerialData: {
        const Message::SerialData data = Message::readSerialData(record);
        if (data.port == SerialGpsPort)
            m_peripherals->gps().receive(data.data);
        return;
    }
    case MessageId::FileData:
        logLine(Level::Warning, "Simulator: Unexpected FileData from client");
        return;
    default:
        // CanFdFrame has no bus here to go to; the rest is the designer's own to send.
        return;
    }
}

void Simulator::onStop()
{
    if (m_connection)
        m_connection->cancel();
}

void Simulator::onAlert(std::int32_t code, const std::string& text)
{
    logLine(Level::Warning, "Received Alert:", code, text);
    appendMessage(kelm::translate(L"Simulator host sent alert code %0:\n%1\n").arg(code).arg(kelm::String::fromUtf8(text)));
}

void Simulator::onSharedMemoryName(const std::string& name)
{
    if (m_frameMemory)
        throw std::runtime_error("Shared memory already intialized");
    m_frameMemory = std::make_unique<SharedFrameReader>(name);
    frameMemoryOpened.emit();
}

void Simulator::onStartupInfo(const std::string& text)
{
    kelm::JsonObject document;
    const kelm::parsers::Token problem = document.parse(text);
    if (problem.code != kelm::parsers::errors::None)
        throw std::runtime_error("Invalid StartupInfo: " + problem.message);
    m_startupDocument = std::move(document);
    if (const kelm::JsonValue* path = m_startupDocument.find("setup_path");
        path && path->kind() == kelm::JsonValue::Kind::String)
        m_hostSetupPath = kelm::String::fromUtf8(path->asString());
    readPanelLayout(m_startupDocument, m_layout);
    startupInfoReceived.emit();
    if (!m_setupBinaryPath.empty())
        deliverSetup();
    else
        sendInitialState();
}

void Simulator::deliverSetup()
{
    try {
        if (!m_hostSetupPath.empty()) {
            // The host names the file; only a place inside the run's own folder is taken, so
            // the host cannot have the designer write anywhere else.
            if (pathLiesInside(m_hostSetupPath, simulatorFileSystemRoot())) {
                if (!kelm::CreateDirectories(kelm::ParentFolder(m_hostSetupPath)) ||
                    !kelm::FileCopy(m_setupBinaryPath, m_hostSetupPath, true))
                    throw std::runtime_error("cannot copy the setup binary to " + m_hostSetupPath.toUtf8());
                sendInitialState();
                return;
            }
            logLine(Level::Warning, "Simulator: setup path outside the run's folder ignored: ", m_hostSetupPath.toUtf8());
        }
        m_upload = std::make_unique<kelm::TFileStream>(m_setupBinaryPath, kelm::FileHandle::Read);
        uploadSetupBlock();
    } catch (const std::exception& e) {
        // Run without it, but not silently: the user would take an old setup for this one.
        m_upload.reset();
        const kelm::String text =
            kelm::translate(L"Simulator: the setup could not be delivered: %0").arg(kelm::String::fromUtf8(e.what()));
        logLine(Level::Error, text.toUtf8());
        appendMessage(text + L"\n");
        sendInitialState();
    }
}

void Simulator::uploadSetupBlock()
{
    if (!m_upload || !m_connection)
        return;
    const std::int64_t position = m_upload->position();
    const std::int64_t size = m_upload->size();
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::int64_t>(size - position, static_cast<std::int64_t>(UploadBlockSize)));
    m_upload->read(m_uploadBuffer.data(), length);
    if (position == 0) {
        const auto fileSize = static_cast<std::uint32_t>(size);
        for (std::size_t i = 0; i < 4; ++i)
            m_uploadBuffer[UploadSizeOffset + i] = static_cast<std::uint8_t>(fileSize >> (8 * i));
    }
    Message::FileData block;
    block.target = 0;
    block.offset = static_cast<std::uint64_t>(position);
    block.data.assign(m_uploadBuffer.begin(), m_uploadBuffer.begin() + static_cast<std::ptrdiff_t>(length));
    const bool last = static_cast<std::int64_t>(length) == size - position;
    // Each block is read and queued once the one before is written.
    m_connection->sendFileData(block, [this, last](const boost::system::error_code&, std::size_t) {
        if (m_stopping || !m_connection || m_connection->closed())
            return;
        if (!last) {
            uploadSetupBlock();
            return;
        }
        m_upload.reset();
        sendInitialState();
    });
}

void Simulator::sendInitialState()
{
    if (!m_connection)
        return;
    m_connection->sendBackgroundColour(m_backgroundColour);
    for (std::size_t i = 0; i < m_layout.buttons.size(); ++i)
        sendButtonState(i);
    m_connection->sendStart();
    m_running = true;
    m_peripherals->can().markAllDue();
    for (std::size_t i = 0; i < m_layout.buttons.size(); ++i)
        sendButtonState(i);
    inputTick();
}

void Simulator::inputTick()
{
    const std::uint64_t now = nowMs();
    if (now - m_lastMark > static_cast<std::uint64_t>(InputPeriod.count())) {
        m_lastMark = now;
        m_peripherals->can().markAllDue();
    }
    if (m_connection && m_connection->pendingWrites() == 0)
        pumpPeripherals();
    armInputTimer();
}

void Simulator::armInputTimer()
{
    if (m_stopping || !m_pipe)
        return;
    if (m_timerArmed)
        m_inputTimer.cancel();
    m_inputTimer.expires_after(InputPeriod);
    m_timerArmed = true;
    m_inputTimer.async_wait([this](const boost::system::error_code& error) {
        if (error)
            return;
        m_timerArmed = false;
        inputTick();
    });
}

void Simulator::pumpPeripherals()
{
    SimHostLinkOf<HostIO<PipeServer>> link(*m_connection);
    m_peripherals->can().encodeAll();
    m_peripherals->pump(link, [this](std::uint16_t index) { return analogueListed(index); });
}

bool Simulator::analogueListed(std::uint16_t index) const
{
    return std::any_of(m_layout.analogs.begin(), m_layout.analogs.end(),
                       [&](const SimulatorAnalog& a) { return a.id >= 0 && static_cast<std::uint16_t>(a.id) == index; });
}

void Simulator::setBackgroundColour(const wxColour& colour)
{
    m_backgroundColour = static_cast<std::int32_t>(colour.Red() << 16 | colour.Green() << 8 | colour.Blue());
    if (m_running && m_connection)
        m_connection->sendBackgroundColour(m_backgroundColour);
}

void Simulator::setButtonState(std::size_t index, bool pressed)
{
    if (index >= m_layout.buttons.size())
        return;
    m_layout.buttons[index].press(pressed);
    sendButtonState(index);
}

void Simulator::sendButtonState(std::size_t index)
{
    if (index >= m_layout.buttons.size())
        return;
    const SimulatorButton& button = m_layout.buttons[index];
    const std::uint16_t value = button.value();
    if (const SimA2dInputs::Entry* input = m_peripherals->a2d().find(button.a2d)) {
        input->channel->setCurrentValue(kelm::Variant(static_cast<std::uint32_t>(value)));
        channelValueChanged.emit();
    }
    if (!m_connection)
        return;
    m_connection->sendRegisterValue(registerValue(ButtonRegister, index, value));
    if (button.a2d >= FirstA2dCode && button.a2d <= LastA2dCode)
        m_connection->sendRegisterValue(registerValue(button.a2d, value, 0));
}

void Simulator::sendBeacon(std::uint8_t state)
{
    if (!m_connection || m_layout.beacons.empty())
        return;
    m_connection->sendRegisterValue(registerValue(m_layout.beacons.front().msgid, state, 0));
}

kelm::String Simulator::buttonName(std::size_t index) const
{
    return index < m_layout.buttons.size() ? kelm::String::fromUtf8(m_layout.buttons[index].name) : kelm::String();
}

void Simulator::pumpIo()
{
    if (!m_pipe)
        return;
    const auto begin = std::chrono::steady_clock::now();
    // The context stops when it runs out of work; a later poll starts it again.
    if (m_io.stopped())
        m_io.restart();
    while (m_pipe && m_io.poll_one() != 0) {
        if (std::chrono::steady_clock::now() - begin >= PollBudget)
            break;
    }
}

void Simulator::safePumpIo()
{
    try {
        pumpIo();
    } catch (const std::exception& e) {
        serviceError(e.what());
    }
}

void Simulator::flushInputs()
{
    if (!m_running || !m_connection)
        return;
    try {
        pumpPeripherals();
    } catch (const std::exception& e) {
        serviceError(e.what());
    }
    safePumpIo();
}

void Simulator::serviceError(const char* what)
{
    const kelm::String text = kelm::translate(L"Simulator service exception: %0").arg(kelm::String::fromUtf8(what));
    logLine(Level::Error, text.toUtf8());
    appendMessage(text + L"\n");
    if (m_connection)
        m_connection->cancel();
    stop();
}

void Simulator::appendMessage(const kelm::String& text)
{
    m_messageText += text;
}

void Simulator::stop()
{
    if (!m_pipe || m_stopping)
        return;
    m_stopping = true;
    if (m_timerArmed) {
        m_inputTimer.cancel();
        m_timerArmed = false;
    }
    const bool stopSent = m_connection && !m_connection->closed();
    try {
        if (stopSent) {
            m_connection->sendStop();
            safePumpIo();
            m_connection->cancel();
        }
        m_pipe->close();
        if (stopSent) {
            // Every cancelled operation completes before the connection goes.
            m_io.restart();
            m_io.run();
        }
    } catch (const std::exception& e) {
        logLine(Level::Error, "Simulator finalization exception: ", e.what());
    }
    m_connection.reset();
    m_pipe.reset();
    m_stopping = false;
    waitForHostEnd(stopSent);
}

void Simulator::waitForHostEnd(bool stopSent)
{
    if (m_process.childProcessId() == 0 || m_process.status() >= kelm::ProcessStatus::StartFailed)
        return;
    // A host told to stop ends by itself; the close request is for one that does not. Either
    // end within the wait is reported here (onHostExit), the rest later from the monitor.
    if (stopSent && m_process.pollEnd())
        return;
    m_process.requestClose();
    m_process.pollEnd();
}

void Simulator::onHostExit(int exitCode, kelm::ProcessStatus status)
{
    m_starting = false;
    m_pipeOpen = false;
    kelm::String text = hostExitReport(exitCode, status);
    const std::string output = m_process.readStandardOutput();
    if (!output.empty()) {
        text += kelm::String(kelm::AnsiToWide(output.data(), output.size()));
        text += L"\n";
    }
    appendMessage(text);
    logLine(Level::Warning, "RigHost finished with errors:", m_messageText.toUtf8());
    stop();
    hostExited.emit();
}
