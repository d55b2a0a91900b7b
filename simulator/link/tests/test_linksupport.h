// What the link's tests share: a stream that records what the connection asks of it, and a
// handler that reads every message with the typed reader of its identifier.
#pragma once

#include "simlink_hostio.h"
#include "simlink_pipe.h"
#include "simlink_protocol.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace linktest {

// One end of a connected local socket, recording the size of every read and write the
// connection starts on it, and every close.
class RecordingStream
{
public:
    explicit RecordingStream(LocalSocket& socket) : m_socket(socket) {}

    using executor_type = LocalSocket::executor_type;
    executor_type get_executor() { return m_socket.get_executor(); }
    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token)
    {
        reads.push_back(boost::asio::buffer_size(buffers));
        return m_socket.async_read_some(buffers, std::forward<Token>(token));
    }
    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token)
    {
        writes.push_back(boost::asio::buffer_size(buffers));
        return m_socket.async_write_some(buffers, std::forward<Token>(token));
    }
    bool is_open() const { return m_socket.is_open(); }
    void cancel() { m_socket.cancel(); }
    void close()
    {
        ++closes;
        m_socket.close();
    }

    std::vector<std::size_t> reads;
    std::vector<std::size_t> writes;
    int closes = 0;

private:
    LocalSocket& m_socket;
};

inline std::string hexOf(std::span<const std::uint8_t> bytes)
{
    std::string out;
    char digits[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        out += digits;
    }
    return out;
}

// A line per message: its name and its fields as the typed reader gives them.
inline std::string describe(Message::Record& record)
{
    switch (static_cast<MessageId>(record.identifier())) {
    case MessageId::Stop:
        return "Stop";
    case MessageId::Alert: {
        const Message::Alert alert = Message::readAlert(record);
        return "Alert " + std::to_string(alert.code) + " '" + alert.text + "'";
    }
    case MessageId::SharedMemoryName:
        return "SharedMemoryName '" + Message::readSharedMemoryName(record) + "'";
    case MessageId::StartupInfo: {
        const std::string text = Message::readStartupInfo(record);
        return "StartupInfo " + (text.size() > 32 ? std::to_string(text.size()) + " bytes" : "'" + text + "'");
    }
    case MessageId::BackgroundColour:
        return "BackgroundColour " + std::to_string(Message::readBackgroundColour(record));
    case MessageId::Start:
        return "Start";
    case MessageId::FileData: {
        const Message::FileData data = Message::readFileData(record);
        return "FileData " + std::to_string(data.target) + " " + std::to_string(data.offset) + " " +
               std::to_string(data.data.size()) + " bytes";
    }
    case MessageId::CanFrame: {
        const Message::CanFrame frame = Message::readCanFrame(record);
        return "CanFrame " + std::to_string(frame.bus) + " " + std::to_string(frame.length) + " " +
               std::to_string(frame.identifier) + " " + hexOf(frame.data);
    }
    case MessageId::SerialData: {
        const Message::SerialData data = Message::readSerialData(record);
        return "SerialData " + std::to_string(data.port) + " " + hexOf(data.data);
    }
    case MessageId::RegisterValue: {
        const Message::RegisterValue value = Message::readRegisterValue(record);
        return "RegisterValue " + std::to_string(value.code) + " " + hexOf(value.value);
    }
    case MessageId::RegisterRead:
        return "RegisterRead " + std::to_string(Message::readRegisterRead(record));
    case MessageId::KeyEvent:
        return "KeyEvent " + std::to_string(Message::readKeyEvent(record));
    case MessageId::CanFdFrame: {
        const Message::CanFdFrame frame = Message::readCanFdFrame(record);
        return "CanFdFrame " + std::to_string(frame.bus) + " " + std::to_string(frame.length) + " " +
               std::to_string(frame.flags) + " " + std::to_string(frame.identifier) + " " + hexOf(frame.data);
    }
    }
    return "Unknown " + std::to_string(record.identifier());
}

class DescribingHandler : public Message::Handler
{
public:
    void handle(Message::Record& record) override { lines.push_back(describe(record)); }

    std::vector<std::string> lines;
};

// Runs single completions until the condition holds or nothing is left to run. A context that
// ran out of work before is started again.
inline bool runUntil(boost::asio::io_context& io, const std::function<bool()>& condition)
{
    if (io.stopped())
        io.restart();
    while (!condition()) {
        if (io.run_one() == 0)
            return condition();
    }
    return true;
}

} // namespace linktest
