#include "display_fakedisplay.h"

#include "link/display_recordengine.h"

#include "discovery/display_discoveryendpoints.h"
#include "ports/display_socket.h"

#include "system/kelm_uniquefd.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace displaytest {

namespace {

using Display::BlockSize;
using Display::CommandRecord;
namespace Code = Display::CommandCode;

constexpr std::size_t ReceiveSize = 64 * 1024;
// The fake's own receive buffer, fixed so that a display that stops reading is noticed by
// the sender after a bounded number of bytes.
constexpr int ReceiveBufferBytes = 64 * 1024;
// Downloads announcing more blocks than this send only this many.
constexpr std::uint32_t MostBlocksSent = 1024;
constexpr int SendRoomWaitMs = 2000;
constexpr std::size_t DatagramSize = 1024;

using Clock = std::chrono::steady_clock;

bool wouldBlock(const kelm::SocketResult& result)
{
    return result.error == EAGAIN || result.error == EWOULDBLOCK;
}

bool isUpload(std::uint8_t code)
{
    return code == Code::UploadFirmware || code == Code::UploadSetup || code == Code::UploadOriginalSetup ||
           code == Code::UploadLoggerSetup || code == Code::UploadTrackDb;
}

Display::DeviceInfo defaultIdentity()
{
    Display::DeviceInfo info = Display::deviceInfoFromRecord(Display::simulatedDeviceInfo("PX4-68", "01x00"));
    return info;
}

// What the display holds and what the tests switched on; guarded by the display's mutex.
struct State
{
    std::vector<std::uint8_t> setup;
    std::vector<std::uint8_t> original;
    std::vector<std::uint8_t> logger;
    std::vector<std::uint8_t> trackDb;
    std::vector<std::uint8_t> appletLog;
    std::vector<std::uint8_t> clock;
    Display::LogRunList logDirectory;

    // The upload whose data phase is running (0: none) and what it brought.
    std::uint8_t phaseCode = 0;
    std::vector<std::uint8_t> phaseData;
    std::string firmwareModel;
    std::string firmwareVersion;

    std::optional<std::uint64_t> closeAfter;
    std::optional<std::uint64_t> stallAfter;
    bool silent = false;
    std::optional<DownloadAnswer> downloadAnswer;
    std::optional<std::uint16_t> deviceInfoLength;
    std::uint64_t byteRate = 0;

    std::vector<std::uint8_t> codes;
    std::vector<std::uint64_t> phaseBytes;
    std::uint64_t connections = 0;
};

// The display's side of the protocol, through the engine's framing, with state instead of
// dropping.
class StoringEngine final : public Display::DisplayRecordEngine
{
public:
    explicit StoringEngine(State& state)
        : Display::DisplayRecordEngine(Display::deviceInfoRecord(defaultIdentity())), m_state(state)
    {
    }

    bool inUpload() const { return dataToSkip() > 0 && m_state.phaseCode != 0; }

    void endConnection()
    {
        reset();
        clearAnswer();
        m_state.phaseCode = 0;
        m_state.phaseData.clear();
    }

protected:
    bool onRecord(const CommandRecord& record) override
    {
        const std::uint8_t code = record[0];
        m_state.codes.push_back(code);
        const std::uint32_t length = Display::recordLength(record);
        if (isUpload(code)) {
            m_state.phaseCode = code;
            m_state.phaseData.clear();
            m_state.phaseBytes.push_back(0);
            if (code == Code::UploadFirmware) {
                m_state.firmwareModel = Display::firmwareModelField(record);
                m_state.firmwareVersion = Display::firmwareVersionField(record);
            }
            startDataPhase(length);
            return true;
        }
        m_state.phaseCode = 0;
        switch (code) {
        case Code::ProgramClock:
            m_state.clock.assign(record.begin() + Display::RecordParameterOffset,
                                 record.begin() + Display::RecordParameterOffset + Display::ClockFieldCount);
            return true;
        case Code::LogDirectory:
            answerLogDirectory();
            return true;
        case Code::EraseLog:
            m_state.logDirectory.clear();
            return true;
        case Code::DeviceInformation:
            answerDeviceInfo();
            return true;
        case Code::DownloadOriginalSetup:
            answerDownload(m_state.original, 0);
            startDataPhase(length);
            return true;
        case Code::EraseOriginalSetup:
            m_state.original.clear();
            startDataPhase(length);
            return true;
        case Code::BootCodeVersion:
            appendAnswer(std::span<const std::uint8_t>(deviceInfo()).subspan(Display::DeviceInfoBootOffset,
                                                                              Display::DeviceInfoBootSize));
            return true;
        case Code::DownloadAppletLog:
            answerDownload(m_state.appletLog, length == Display::AppletLogLengthSelector
                                                  ? std::optional<std::size_t>(Display::AppletLogLengthOffset)
                                                  : std::nullopt);
            return true;
        case Code::DownloadTrackDb:
            answerDownload(m_state.trackDb, std::nullopt);
            return true;
        case 0:
            startDataPhase(length);
            return true;
        default:
            return Display::DisplayRecordEngine::onRecord(record);
        }
    }

    void onData(std::span<const std::uint8_t> bytes) override
    {
        if (m_state.phaseCode == 0)
            return;
        m_state.phaseData.insert(m_state.phaseData.end(), bytes.begin(), bytes.end());
        m_state.phaseBytes.back() += bytes.size();
    }

    void onDataEnd() override
    {
        switch (m_state.phaseCode) {
        case Code::UploadFirmware: {
            Display::DeviceInfo info = Display::deviceInfoFromRecord(deviceInfo());
            info.firmware = Display::firmwareText(m_state.firmwareModel, m_state.firmwareVersion);
            setDeviceInfo(Display::deviceInfoRecord(info));
            break;
        }
        case Code::UploadSetup:
            m_state.setup.swap(m_state.phaseData);
            break;
        case Code::UploadOriginalSetup:
            m_state.original.swap(m_state.phaseData);
            break;
        case Code::UploadLoggerSetup:
            m_state.logger.swap(m_state.phaseData);
            break;
        case Code::UploadTrackDb:
            m_state.trackDb.swap(m_state.phaseData);
            break;
        default:
            break;
        }
        m_state.phaseCode = 0;
        m_state.phaseData.clear();
    }

private:
    void answerLogDirectory()
    {
        std::array<std::uint8_t, 2> count{};
        const auto runs = static_cast<std::uint16_t>(std::min<std::size_t>(m_state.logDirectory.size(), 0xFFFF));
        Display::putUint16(count, 0, runs);
        appendAnswer(count);
        for (std::size_t i = 0; i < runs; ++i)
            appendAnswer(Display::logRunEntry(m_state.logDirectory[i]));
    }

    void answerDeviceInfo()
    {
        const std::uint16_t length = m_state.deviceInfoLength.value_or(Display::DeviceInfoRecordSize);
        std::array<std::uint8_t, 2> lengthBytes{};
        Display::putUint16(lengthBytes, 0, length);
        appendAnswer(lengthBytes);
        const Display::DeviceInfoRecord& record = deviceInfo();
        const std::size_t kept = std::min<std::size_t>(length, record.size());
        appendAnswer(std::span<const std::uint8_t>(record).first(kept));
        if (length > kept)
            appendAnswer(std::vector<std::uint8_t>(length - kept, 0));
    }

    // lengthAt: where the first block carries the data length, when it carries one.
    void answerDownload(const std::vector<std::uint8_t>& held, std::optional<std::size_t> lengthAt)
    {
        std::uint32_t blocks = static_cast<std::uint32_t>((held.size() + BlockSize - 1) / BlockSize);
        std::optional<std::uint32_t> length;
        if (m_state.downloadAnswer) {
            blocks = m_state.downloadAnswer->blockCount;
            length = m_state.downloadAnswer->length;
        }
        std::array<std::uint8_t, 4> count{};
        Display::putUint32(count, 0, blocks);
        appendAnswer(count);
        const std::uint32_t sent = std::min(blocks, MostBlocksSent);
        std::vector<std::uint8_t> data(held);
        data.resize(std::size_t{sent} * BlockSize, 0);
        if (length && lengthAt && !data.empty())
            Display::putUint32(data, *lengthAt, *length);
        appendAnswer(data);
    }

    State& m_state;
};

} // namespace

class FakeDisplay::Impl
{
public:
    Impl() : m_engine(m_state)
    {
        int pipeEnds[2] = {-1, -1};
        if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) == 0) {
            m_wakeRead.reset(pipeEnds[0]);
            m_wakeWrite.reset(pipeEnds[1]);
        }
        openListener(0);
        m_tcpPort = m_listener.localPort();
        if (!m_discovery.open().failed()) {
            m_discovery.setNonBlocking();
            m_discovery.bindTo(kelm::LoopbackAddress, 0);
            m_discoveryPort = m_discovery.localPort();
        }
        m_thread = std::thread([this] { loop(); });
    }

    ~Impl()
    {
        m_running = false;
        wake();
        m_thread.join();
        m_client.close();
        m_listener.close();
        m_discovery.close();
    }

    template <class F>
    decltype(auto) locked(F&& f) const
    {
        const std::lock_guard lock(m_mutex);
        return f(m_state, m_engine);
    }
    template <class F>
    void change(F&& f)
    {
        {
            const std::lock_guard lock(m_mutex);
            f(m_state, m_engine);
        }
        wake();
    }

    void refuse(bool on)
    {
        std::unique_lock lock(m_mutex);
        m_wantRefuse = on;
        lock.unlock();
        wake();
        lock.lock();
        m_applied.wait(lock, [&] { return m_refusing == on || !m_running; });
    }

    std::uint16_t tcpPort() const { return m_tcpPort; }
    std::uint16_t discoveryPort() const { return m_discoveryPort; }

    kelm::PresenceAnswerBytes presenceAnswer() const
    {
        const Display::DeviceInfo info = locked([](const State&, const StoringEngine& engine) {
            return Display::deviceInfoFromRecord(engine.deviceInfo());
        });
        const std::string version = info.firmware.size() > Display::DeviceInfoModelSize
                                        ? info.firmware.substr(Display::DeviceInfoModelSize)
                                        : std::string();
        return kelm::PresenceAnswer::fromTexts(info.modelName(), version, info.serial, "", m_tcpPort).bytes();
    }

private:
    struct Plan
    {
        bool read = false;
        bool close = false;
        std::size_t most = ReceiveSize;
        int waitMs = -1;
    };

    void openListener(std::uint16_t port)
    {
        m_listener.openStream();
        m_listener.setReuseAddress();
        m_listener.setReceiveBufferSize(ReceiveBufferBytes);
        m_listener.setNonBlocking();
        m_listener.bindTo(kelm::LoopbackAddress, port);
        m_listener.listen(1);
    }

    void wake()
    {
        if (m_wakeWrite) {
            const char byte = 0;
            [[maybe_unused]] const ssize_t written = ::write(m_wakeWrite.get(), &byte, 1);
        }
    }

    void drainWake()
    {
        char bytes[64];
        while (::read(m_wakeRead.get(), bytes, sizeof bytes) > 0) {
        }
    }

    void applyRefusal()
    {
        std::unique_lock lock(m_mutex);
        const bool want = m_wantRefuse;
        if (want == m_refusing)
            return;
        lock.unlock();
        if (want)
            m_listener.close();
        else
            openListener(m_tcpPort);
        lock.lock();
        m_refusing = want;
        m_applied.notify_all();
    }

    // What the client may send this round, from the switches and the data phase.
    Plan plan()
    {
        Plan plan;
        if (!m_client.isOpen())
            return plan;
        const std::lock_guard lock(m_mutex);
        plan.read = true;
        const bool thresholds = m_state.closeAfter || m_state.stallAfter;
        if (thresholds) {
            if (m_engine.inUpload()) {
                const std::uint64_t arrived = m_state.phaseBytes.back();
                std::uint64_t most = std::min<std::uint64_t>(plan.most, m_engine.dataToSkip());
                if (m_state.closeAfter) {
                    if (arrived >= *m_state.closeAfter) {
                        plan.close = true;
                        plan.read = false;
                        return plan;
                    }
                    most = std::min(most, *m_state.closeAfter - arrived);
                }
                if (m_state.stallAfter) {
                    if (arrived >= *m_state.stallAfter) {
                        plan.read = false;
                        return plan;
                    }
                    most = std::min(most, *m_state.stallAfter - arrived);
                }
                plan.most = static_cast<std::size_t>(most);
            } else {
                // A record alone, so what follows it is counted from its first byte.
                plan.most = Display::CommandRecordSize - m_engine.bufferedBytes();
            }
        }
        if (m_state.byteRate > 0) {
            const double seconds = std::chrono::duration<double>(Clock::now() - m_connectedAt).count();
            const double allowed = seconds * static_cast<double>(m_state.byteRate) - static_cast<double>(m_consumed);
            if (allowed < 1.0) {
                plan.read = false;
                const double wait = (1.0 - allowed) * 1000.0 / static_cast<double>(m_state.byteRate);
                plan.waitMs = std::max(1, static_cast<int>(wait + 1.0));
                return plan;
            }
            plan.most = std::min(plan.most, static_cast<std::size_t>(allowed));
        }
        return plan;
    }

    void loop()
    {
        while (m_running) {
            applyRefusal();
            const Plan now = plan();
            if (now.close) {
                endSession();
                continue;
            }
            std::array<pollfd, 2> extra{};
            std::size_t extras = 0;
            extra[extras++] = pollfd{m_wakeRead.get(), POLLIN, 0};
            if (now.read)
                extra[extras++] = pollfd{m_client.handle(), POLLIN, 0};
            m_pollSet.poll(now.waitMs, std::span<pollfd>(extra.data(), extras));
            if (extra[0].revents != 0)
                drainWake();
            if (m_discovery.readable())
                serveDiscovery();
            if (now.read && extras > 1 && extra[1].revents != 0)
                serveClient(now.most);
            if (!m_client.isOpen() && m_listener.isOpen() && m_listener.readable())
                acceptClient();
        }
    }

    void acceptClient()
    {
        if (m_listener.accept(m_client).failed())
            return;
        m_client.setNonBlocking();
        m_client.setNoDelay();
        const std::lock_guard lock(m_mutex);
        ++m_state.connections;
        m_engine.endConnection();
        m_connectedAt = Clock::now();
        m_consumed = 0;
    }

    void endSession()
    {
        m_client.close();
        const std::lock_guard lock(m_mutex);
        m_engine.endConnection();
    }

    void serveDiscovery()
    {
        std::array<std::uint8_t, DatagramSize> datagram{};
        const kelm::SocketResult received = m_discovery.receiveFrom(datagram.data(), datagram.size());
        if (received.failed())
            return;
        if (!kelm::isDiscoveryRequest(std::span<const std::uint8_t>(datagram.data(), static_cast<std::size_t>(received.value))))
            return;
        const kelm::PresenceAnswerBytes answer = presenceAnswer();
        m_discovery.sendTo(answer.data(), answer.size(), m_discovery.peerAddress());
    }

    void serveClient(std::size_t most)
    {
        m_receiveBuffer.resize(std::max<std::size_t>(most, 1));
        const kelm::SocketResult received = m_client.receive(m_receiveBuffer.data(), m_receiveBuffer.size());
        if (received.failed()) {
            if (!wouldBlock(received))
                endSession();
            return;
        }
        if (received.value == 0) {
            endSession();
            return;
        }
        std::vector<std::uint8_t> answer;
        {
            const std::lock_guard lock(m_mutex);
            m_consumed += static_cast<std::uint64_t>(received.value);
            m_engine.feed(std::span<const std::uint8_t>(m_receiveBuffer.data(), static_cast<std::size_t>(received.value)));
            answer = m_engine.takeAnswer();
            if (m_state.silent)
                answer.clear();
        }
        std::size_t done = 0;
        while (done < answer.size()) {
            const kelm::SocketResult sent = m_client.send(answer.data() + done, answer.size() - done);
            if (sent.failed()) {
                if (wouldBlock(sent) && m_client.waitWritable(SendRoomWaitMs))
                    continue;
                endSession();
                return;
            }
            done += static_cast<std::size_t>(sent.value);
        }
    }

    mutable std::mutex m_mutex;
    State m_state;
    StoringEngine m_engine;
    std::condition_variable m_applied;
    bool m_wantRefuse = false;
    bool m_refusing = false;

    // The sockets belong to the display's thread once it runs.
    kelm::SocketPollSet m_pollSet;
    kelm::Socket m_listener{m_pollSet};
    kelm::UdpSocket m_discovery{m_pollSet};
    kelm::SocketPollSet m_clientSet;   // never polled: the client is watched when it may read
    kelm::Socket m_client{m_clientSet};
    kelm::UniqueFd m_wakeRead;
    kelm::UniqueFd m_wakeWrite;
    std::vector<std::uint8_t> m_receiveBuffer;
    Clock::time_point m_connectedAt{};
    std::uint64_t m_consumed = 0;
    std::uint16_t m_tcpPort = 0;
    std::uint16_t m_discoveryPort = 0;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

FakeDisplay::FakeDisplay() : m_impl(std::make_unique<Impl>()) {}

FakeDisplay::~FakeDisplay() = default;

std::uint16_t FakeDisplay::tcpPort() const
{
    return m_impl->tcpPort();
}

std::uint16_t FakeDisplay::discoveryPort() const
{
    return m_impl->discoveryPort();
}

kelm::EthernetPresenceInfo FakeDisplay::presence() const
{
    kelm::EthernetPresenceInfo info;
    info.raw = m_impl->presenceAnswer();
    info.addressText = "127.0.0.1";
    info.senderPort = m_impl->discoveryPort();
    return info;
}

std::vector<std::uint8_t> FakeDisplay::setupBinary() const
{
    return m_impl->locked([](const State& state, const StoringEngine&) { return state.setup; });
}

std::vector<std::uint8_t> FakeDisplay::originalSetup() const
{
    return m_impl->locked([](const State& state, const StoringEngine&) { return state.original; });
}

std::vector<std::uint8_t> FakeDisplay::loggerSetup() const
{
    return m_impl->locked([](const State& state, const StoringEngine&) { return state.logger; });
}

std::vector<std::uint8_t> FakeDisplay::trackDb() const
{
    return m_impl->locked([](const State& state, const StoringEngine&) { return state.trackDb; });
}

std::vector<std::uint8_t> FakeDisplay::clockBytes() const
{
    return m_impl->locked([](const State& state, const StoringEngine&) { return state.clock; });
}

Display::DeviceInfo FakeDisplay::deviceInfo() const
{
    return m_impl->locked(
        [](const State&, const StoringEngine& engine) { return Display::deviceInfoFromRecord(engine.deviceInfo()); });
}

Display::LogRunList FakeDisplay::logDirectory() const
{
    return m_impl->locked([](const State& state, const StoringEngine&) { return state.logDirectory; });
}

void FakeDisplay::setOriginalSetup(std::vector<std::uint8_t> stored)
{
    m_impl->change([&](State& state, StoringEngine&) { state.original = std::move(stored); });
}

void FakeDisplay::setTrackDb(std::vector<std::uint8_t> stored)
{
    m_impl->change([&](State& state, StoringEngine&) { state.trackDb = std::move(stored); });
}

void FakeDisplay::setAppletLog(std::vector<std::uint8_t> log)
{
    m_impl->change([&](State& state, StoringEngine&) { state.appletLog = std::move(log); });
}

void FakeDisplay::setLogDirectory(Display::LogRunList runs)
{
    m_impl->change([&](State& state, StoringEngine&) { state.logDirectory = std::move(runs); });
}

void FakeDisplay::setDeviceInfo(const Display::DeviceInfo& info)
{
    m_impl->change([&](State&, StoringEngine& engine) { engine.setDeviceInfo(Display::deviceInfoRecord(info)); });
}

void FakeDisplay::setFirmware(const std::string& model, const std::string& version)
{
    m_impl->change([&](State&, StoringEngine& engine) {
        Display::DeviceInfo info = Display::deviceInfoFromRecord(engine.deviceInfo());
        info.firmware = Display::firmwareText(model, version);
        engine.setDeviceInfo(Display::deviceInfoRecord(info));
    });
}

void FakeDisplay::setBootCode(const std::string& version)
{
    m_impl->change([&](State&, StoringEngine& engine) {
        Display::DeviceInfo info = Display::deviceInfoFromRecord(engine.deviceInfo());
        info.bootVersion = version;
        engine.setDeviceInfo(Display::deviceInfoRecord(info));
    });
}

void FakeDisplay::closeAfterDataBytes(std::optional<std::uint64_t> bytes)
{
    m_impl->change([&](State& state, StoringEngine&) { state.closeAfter = bytes; });
}

void FakeDisplay::stallAfterDataBytes(std::optional<std::uint64_t> bytes)
{
    m_impl->change([&](State& state, StoringEngine&) { state.stallAfter = bytes; });
}

void FakeDisplay::setSilent(bool silent)
{
    m_impl->change([&](State& state, StoringEngine&) { state.silent = silent; });
}

void FakeDisplay::answerDownloadsWith(std::optional<DownloadAnswer> answer)
{
    m_impl->change([&](State& state, StoringEngine&) { state.downloadAnswer = answer; });
}

void FakeDisplay::answerDeviceInfoWithLength(std::optional<std::uint16_t> length)
{
    m_impl->change([&](State& state, StoringEngine&) { state.deviceInfoLength = length; });
}

void FakeDisplay::refuseConnections(bool refuse)
{
    m_impl->refuse(refuse);
}

void FakeDisplay::setByteRate(std::uint64_t bytesPerSecond)
{
    m_impl->change([&](State& state, StoringEngine&) { state.byteRate = bytesPerSecond; });
}

std::vector<std::uint8_t> FakeDisplay::recordCodes() const
{
    return m_impl->locked([](const State& state, const StoringEngine&) { return state.codes; });
}

std::vector<std::uint64_t> FakeDisplay::dataPhaseBytes() const
{
    return m_impl->locked([](const State& state, const StoringEngine&) { return state.phaseBytes; });
}

std::uint64_t FakeDisplay::connections() const
{
    return m_impl->locked([](const State& state, const StoringEngine&) { return state.connections; });
}

bool FakeDisplay::waitUntil(const std::function<bool(const FakeDisplay&)>& condition,
                            std::chrono::milliseconds timeout) const
{
    const auto deadline = Clock::now() + timeout;
    while (!condition(*this)) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace displaytest
