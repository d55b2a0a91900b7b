#include "startup/righost_pxrighost.h"

#include "foundation/righost_files.h"
#include "foundation/righost_json.h"
#include "foundation/righost_log.h"
#include "startup/righost_hostlog.h"
#include "startup/righost_tickclock.h"

#include "base/kelm_string.h"

#include <boost/asio/error.hpp>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <utility>

namespace righost {

using json::JsonObject;
using json::JsonValue;

namespace {

constexpr std::chrono::milliseconds TimerPeriod{1};
// The setup header's length field, which the designer's upload fills the same way.
constexpr std::size_t SetupLengthOffset = 10;
constexpr std::size_t SetupHeaderSize = 14;

} // namespace

PXRigHost::PXRigHost(const HostOptions& options, kelm::ClockSource& clock, int)
    : m_options(options), m_standalone(options.pipeName.empty()), m_timer(m_io), m_signals(m_io, SIGTERM, SIGINT),
      m_pipe(m_io), m_clock(std::make_unique<TickClock>(clock))
{
    // Before the plug-in and the frame memory exist: a signal that arrives while they are
    // made waits for the loop instead of ending the process.
    waitForSignals();
}

PXRigHost::PXRigHost(const HostOptions& options, kelm::ClockSource& clock) : PXRigHost(options, clock, 0)
{
    m_host = std::make_unique<HostImpl>(*this, kelm::String::fromUtf8(options.pluginName));
    m_clock->restart();
}

PXRigHost::PXRigHost(const HostOptions& options, PluginEntryPoints plugin, kelm::ClockSource& clock)
    : PXRigHost(options, clock, 0)
{
    m_host = std::make_unique<HostImpl>(*this, plugin);
    m_clock->restart();
}

PXRigHost::~PXRigHost()
{
    // The plug-in goes first: its close may still send through the connection.
    m_host.reset();
    m_connection.reset();
    m_timer.cancel();
}

bool PXRigHost::pipeClosed() const
{
    return !m_connection || m_connection->closed() || !m_pipe.is_open();
}

void PXRigHost::setFileSystemRoot()
{
    if (m_options.fsRoot.empty())
    {
        logInfo("Using default fsroot");
        return;
    }
    logInfo("Using fsroot: ", m_options.fsRoot);
    m_host->setFsRoot(m_options.fsRoot.c_str());
    if (const char* setupPath = m_host->pluginSetupPath())
    {
        m_setupOutputPath = (std::filesystem::path(m_options.fsRoot) / setupPath).string();
        logInfo("Setup output path: ", m_setupOutputPath);
    }
}

void PXRigHost::waitForSignals()
{
    m_signalWaiting = true;
    m_signals.async_wait([this](const boost::system::error_code& error, int signal) {
        m_signalWaiting = false;
        if (error)
            return;
        logInfo("Received signal ", signal, ", stopping");
        stop();
    });
}

bool PXRigHost::onlySignalsLeft() const
{
    return m_timerWaits == 0 && (m_standalone || pipeClosed());
}

void PXRigHost::runLoop()
{
    for (;;)
    {
        if (m_signalWaiting && onlySignalsLeft())
        {
            m_signals.cancel();
            m_signalWaiting = false;
        }
        if (m_io.run_one() == 0)
            return;
    }
}

void PXRigHost::hostRun()
{
    setFileSystemRoot();
    if (!m_options.pipeName.empty())
    {
        m_standalone = false;
        // A signal during the attempts ends them: the designer that would answer is gone.
        const bool connected = connectPipe(m_pipe, m_options.pipeName, [this] {
            m_io.poll();
            return m_stopped;
        });
        if (!connected)
        {
            m_io.restart();
            runLoop();
            return;
        }
        m_connection = std::make_unique<HostIO<PipeClient>>(m_pipe, *this);
        logInfo("Writing startup messages to pipe");
        m_connection->sendSharedMemoryName(m_host->sharedMemoryName());
        m_connection->sendStartupInfo(startupInfo());
        logInfo("Starting host io loop");
        m_connection->start();
    }
    else
    {
        runStandalone();
    }
    runLoop();
}

void PXRigHost::runStandalone()
{
    logInfo("Running standalone");
    m_standalone = true;
    // Without a designer to show the screen, presented frames become a picture beside the log.
    m_framePicture = std::make_unique<FramePngWriter>(logFolder());
    m_host->frameMemory().setFrameSink(
        [this](const FrameView& frame, std::uint32_t) { m_framePicture->present(frame); });
    if (!m_setupOutputPath.empty())
    {
        if (std::filesystem::copy_file(m_options.setupName, m_setupOutputPath,
                                       std::filesystem::copy_options::overwrite_existing))
            hostStart();
        return;
    }
    std::vector<char> setup;
    ReadWholeFile(kelm::String::fromUtf8(m_options.setupName.c_str()), setup);
    if (setup.size() <= SetupHeaderSize)
        return;
    const auto length = static_cast<std::uint32_t>(setup.size());
    for (std::size_t i = 0; i < 4; ++i)
        setup[SetupLengthOffset + i] = static_cast<char>(length >> (8 * i));
    m_host->setupRegion().write(m_host->setupOffset(), setup.data(), length);
    hostStart();
}

void PXRigHost::hostStart()
{
    m_host->pluginStart();
    m_clock->restart();
    m_host->dispatchCanIsr();
    m_host->pluginTick();
    m_host->pluginUpdate();
    hostArmTimer();
}

void PXRigHost::hostArmTimer()
{
    // expires_after cancels a pending wait: at most one is ever pending.
    m_timer.expires_after(TimerPeriod);
    ++m_timerWaits;
    m_timer.async_wait([this](const boost::system::error_code& error) {
        --m_timerWaits;
        hostTimerTick(error);
    });
}

void PXRigHost::hostTimerTick(const boost::system::error_code& error)
{
    if (error)
        return;
    if (!m_standalone && pipeClosed())
        return;
    const std::uint64_t ticks = m_clock->ticksDue();
    m_host->dispatchCanIsr();
    for (std::uint64_t i = 0; i < ticks; ++i)
        m_host->pluginTick();
    m_host->pluginUpdate();
    hostArmTimer();
}

std::string PXRigHost::startupInfo()
{
    JsonObject document;
    if (!m_host->layoutText().empty())
    {
        JsonObject layout;
        if (layout.parse(m_host->layoutText()))
            document = std::move(layout);
    }
    document["name"] = JsonValue(m_host->pluginName());
    document["version"] = JsonValue(m_host->pluginVersion());
    document["logging_version"] = JsonValue(static_cast<double>(m_host->loggingVersion()));
    document["page_size"] = JsonValue(static_cast<double>(m_host->pageSize()));
    document["ecc_size"] = JsonValue(static_cast<double>(m_host->eccSize()));
    if (!m_setupOutputPath.empty())
        document["setup_path"] = JsonValue(m_setupOutputPath);
    if (const char* extras = m_host->pluginStartupJson())
    {
        JsonObject parsed;
        if (parsed.parse(extras))
        {
            for (auto& [key, value] : parsed)
                document[key] = value;
        }
    }
    return json::toJsonText(document);
}

void PXRigHost::sendCanFrame(const Message::CanFrame& frame)
{
    if (!pipeClosed())
        m_connection->sendCanFrame(frame);
}

void PXRigHost::sendCanFdFrame(const Message::CanFdFrame& frame)
{
    if (!pipeClosed())
        m_connection->sendCanFdFrame(frame);
}

void PXRigHost::sendSerialData(const Message::SerialData& data)
{
    if (!pipeClosed())
        m_connection->sendSerialData(data);
}

void PXRigHost::sendRegisterValue(const Message::RegisterValue& value)
{
    if (!pipeClosed())
        m_connection->sendRegisterValue(value);
}

void PXRigHost::handle(Message::Record& record)
{
    MessageDecoder(record, *this);
}

void PXRigHost::stop()
{
    m_stopped = true;
    if (m_connection)
        m_connection->cancel();
    m_timer.cancel();
    m_signals.cancel();
}

void MessageDecoder(Message::Record& record, PXRigHost& session)
{
    HostImpl& host = session.host();
    switch (record.identifier())
    {
    case static_cast<std::uint16_t>(MessageId::Stop):
        session.stop();
        return;
    case static_cast<std::uint16_t>(MessageId::Alert):
    {
        const Message::Alert alert = Message::readAlert(record);
        logWarning("Received Alert:", alert.code, alert.text);
        std::cout << "Alert: " << alert.text << std::endl;
        return;
    }
    case static_cast<std::uint16_t>(MessageId::SharedMemoryName):
    case static_cast<std::uint16_t>(MessageId::StartupInfo):
        record.readText();
        return;
    case static_cast<std::uint16_t>(MessageId::BackgroundColour):
        host.setBackgroundColour(static_cast<std::uint32_t>(Message::readBackgroundColour(record)));
        return;
    case static_cast<std::uint16_t>(MessageId::Start):
        session.hostStart();
        return;
    case static_cast<std::uint16_t>(MessageId::FileData):
    {
        const Message::FileData data = Message::readFileData(record);
        if (data.target != 0)
            return;
        // A sum past 32 bits must not wrap back into the region.
        const std::uint64_t offset =
            std::uint64_t{host.setupOffset()} + static_cast<std::uint32_t>(data.offset);
        if (offset > std::numeric_limits<std::uint32_t>::max())
            throw std::runtime_error("SimMemory::write overrun");
        host.setupRegion().write(static_cast<std::uint32_t>(offset), data.data.data(),
                                 static_cast<std::uint32_t>(data.data.size()));
        return;
    }
    case static_cast<std::uint16_t>(MessageId::CanFrame):
        host.pushCanFrame(Message::readCanFrame(record));
        return;
    case static_cast<std::uint16_t>(MessageId::SerialData):
    {
        const Message::SerialData data = Message::readSerialData(record);
        host.pushSerialData(data.port, data.data.data(), data.data.size());
        return;
    }
    case static_cast<std::uint16_t>(MessageId::RegisterValue):
    {
        const Message::RegisterValue value = Message::readRegisterValue(record);
        IoctlRequest request{IoctlOpWrite, value.code, {0, 0}};
        std::memcpy(request.value, value.value.data(), value.value.size());
        host.hostIoctl(request);
        return;
    }
    case static_cast<std::uint16_t>(MessageId::RegisterRead):
    {
        IoctlRequest request{IoctlOpRead, Message::readRegisterRead(record), {0, 0}};
        if (!host.hostIoctl(request))
            return;
        Message::RegisterValue reply;
        reply.code = request.code;
        std::memcpy(reply.value.data(), request.value, reply.value.size());
        session.sendRegisterValue(reply);
        return;
    }
    case static_cast<std::uint16_t>(MessageId::KeyEvent):
    {
        IoctlRequest request{IoctlOpWrite, IOCTL_KEY_EVENT, {Message::readKeyEvent(record), 0}};
        host.hostIoctl(request);
        return;
    }
    case static_cast<std::uint16_t>(MessageId::CanFdFrame):
        host.pushCanFdFrame(Message::readCanFdFrame(record));
        return;
    default:
        throw std::runtime_error("Unknown message ID");
    }
}

} // namespace righost
