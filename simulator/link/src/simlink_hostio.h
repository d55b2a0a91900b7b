// The framed message connection over a connected stream, built into both programs: the
// designer runs it over its PipeServer, the host over its PipeClient.
//
// Reading is a loop of exact reads: a header, then its body (in reads of at most 64 KiB, into
// one body buffer reused from message to message), then the handler, inside the read's
// completion; what the handler throws leaves the I/O context's run and ends the link.
// Writing sends batches of whole messages, one gathering write at a time: messages sent with
// empty callbacks collect in the last batch until a message with a callback closes it, so a
// callback runs once everything up to its message is written.
//
// Everything runs on the one thread that runs the I/O context; nothing is locked. The
// connection neither owns its stream nor its handler. To end it: cancel, run the context until
// the remaining completions have run, destroy the connection, then the stream.
//
// A Stream is an Asio stream (get_executor, async_read_some, async_write_some) with is_open,
// cancel (throws on failure) and close (closes the whole endpoint; throws "close" on failure).
#pragma once

#include "simlink_protocol.h"

#include "base/kelm_logging.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/completion_condition.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/error_code.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

// Called with the write's error code and the bytes written.
using WriteCallback = std::function<void(const boost::system::error_code&, std::size_t)>;

struct WriteBatch
{
    std::vector<MessageBuffer> buffers;
    WriteCallback callback;
};

template <class Stream>
class HostIO
{
public:
    HostIO(Stream& stream, Message::Handler& handler) : m_stream(stream), m_handler(handler) {}
    HostIO(const HostIO&) = delete;
    HostIO& operator=(const HostIO&) = delete;

    // Reads the next header, unless closed.
    void start()
    {
        if (m_closed)
            return;
        boost::asio::async_read(m_stream, boost::asio::buffer(m_header),
                                boost::asio::transfer_exactly(m_header.size()),
                                [this](const boost::system::error_code& error, std::size_t bytes) {
                                    onHeader(error, bytes);
                                });
    }

    // Marks the connection closed and cancels the stream's pending operations, which then
    // complete as aborted without a log line.
    void cancel()
    {
        m_closed = true;
        if (m_stream.is_open())
            m_stream.cancel();
    }

    bool closed() const { return m_closed; }
    // Batches not yet written, the one being written included.
    std::size_t pendingWrites() const { return m_pending.size() + (m_inFlight ? 1 : 0); }

    // The send operations of both programs. A callback, when given, closes its batch. A
    // message the writer refuses throws and queues nothing.
    void sendStop(WriteCallback callback = {})
    {
        send(std::move(callback), [](MessageWriter& w) { w.writeStop(); });
    }
    void sendStart(WriteCallback callback = {})
    {
        send(std::move(callback), [](MessageWriter& w) { w.writeStart(); });
    }
    void sendBackgroundColour(std::int32_t colour, WriteCallback callback = {})
    {
        send(std::move(callback), [&](MessageWriter& w) { w.writeBackgroundColour(colour); });
    }
    void sendFileData(const Message::FileData& data, WriteCallback callback = {})
    {
        send(std::move(callback), [&](MessageWriter& w) { w.writeFileData(data); });
    }
    void sendCanFrame(const Message::CanFrame& frame, WriteCallback callback = {})
    {
        send(std::move(callback), [&](MessageWriter& w) { w.writeCanFrame(frame); });
    }
    void sendCanFdFrame(const Message::CanFdFrame& frame, WriteCallback callback = {})
    {
        send(std::move(callback), [&](MessageWriter& w) { w.writeCanFdFrame(frame); });
    }
    void sendSerialData(const Message::SerialData& data, WriteCallback callback = {})
    {
        send(std::move(callback), [&](MessageWriter& w) { w.writeSerialData(data); });
    }
    void sendRegisterValue(const Message::RegisterValue& value, WriteCallback callback = {})
    {
        send(std::move(callback), [&](MessageWriter& w) { w.writeRegisterValue(value); });
    }
    void sendSharedMemoryName(std::string_view name, WriteCallback callback = {})
    {
        send(std::move(callback), [&](MessageWriter& w) { w.writeSharedMemoryName(name); });
    }
    void sendStartupInfo(std::string_view json, WriteCallback callback = {})
    {
        send(std::move(callback), [&](MessageWriter& w) { w.writeStartupInfo(json); });
    }

    // Starts a write of the first pending batch, unless closed, idle or already writing.
    void writeQueued()
    {
        if (m_closed || m_pending.empty() || m_inFlight)
            return;
        m_inFlight = std::move(m_pending.front());
        m_pending.pop_front();
        std::vector<boost::asio::const_buffer> gather;
        gather.reserve(m_inFlight->buffers.size());
        for (const MessageBuffer& buffer : m_inFlight->buffers)
            gather.emplace_back(buffer.data(), buffer.size());
        boost::asio::async_write(m_stream, gather, [this](const boost::system::error_code& error, std::size_t bytes) {
            onWritten(error, bytes);
        });
    }

private:
    template <class Build>
    void send(WriteCallback callback, Build&& build)
    {
        const bool newBatch = m_pending.empty() || m_pending.back().callback;
        if (newBatch)
            m_pending.emplace_back();
        WriteBatch& batch = m_pending.back();
        MessageWriter writer(batch.buffers);
        try {
            build(writer);   // a message it refuses leaves the batch as it was
        } catch (...) {
            if (newBatch)
                m_pending.pop_back();
            throw;
        }
        batch.callback = std::move(callback);
        if (!m_inFlight)
            writeQueued();
    }

    void onHeader(const boost::system::error_code& error, std::size_t bytes)
    {
        if (error) {
            readFailed(error);
            return;
        }
        if (bytes != m_header.size())
            throw std::logic_error("Header read incorrect length");
        const MessageHeader header = MessageHeader::decode(m_header);
        m_identifier = header.identifier;
        m_bodyLength = header.bodyLength;
        if (m_bodyLength == 0) {
            dispatch();
            return;
        }
        // Before the body buffer grows to what the other end announced.
        if (m_bodyLength > MaxBodyLength) {
            m_closed = true;
            throw std::logic_error("Body length exceeds limit");
        }
        m_body.resize(m_bodyLength);
        if (m_closed)
            return;
        readBody();
    }

    void readBody()
    {
        boost::asio::async_read(m_stream, boost::asio::buffer(m_body.data(), m_bodyLength),
                                boost::asio::transfer_exactly(m_bodyLength),
                                [this](const boost::system::error_code& error, std::size_t bytes) {
                                    if (error) {
                                        readFailed(error);
                                        return;
                                    }
                                    if (bytes != m_bodyLength)
                                        throw std::logic_error("Body read incorrect length");
                                    dispatch();
                                });
    }

    void dispatch()
    {
        Message::Record record(m_identifier, std::span<const std::uint8_t>(m_body.data(), m_bodyLength));
        m_handler.handle(record);
        start();
    }

    // Only the failure that ends the link is logged: when the other end goes, the other
    // operation may have failed on its own before the close could abort it.
    void readFailed(const boost::system::error_code& error)
    {
        if (!m_closed && error != boost::asio::error::operation_aborted)
            logError("Host IO read error:", error);
        m_closed = true;
        m_stream.close();
    }

    void onWritten(const boost::system::error_code& error, std::size_t bytes)
    {
        if (error) {
            // The batch's callback does not run, and what is queued stays unwritten.
            m_inFlight.reset();
            if (!m_closed && error != boost::asio::error::operation_aborted)
                logError("Host IO write error:", error);
            m_closed = true;
            m_stream.close();
            return;
        }
        if (m_inFlight->callback)
            m_inFlight->callback(error, bytes);
        m_inFlight.reset();
        writeQueued();
    }

    static void logError(const char* what, const boost::system::error_code& error)
    {
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Error, what, error.message());
    }

    Stream& m_stream;
    Message::Handler& m_handler;
    std::array<std::uint8_t, MessageHeader::Size> m_header{};
    std::vector<std::uint8_t> m_body;
    std::optional<WriteBatch> m_inFlight;
    std::deque<WriteBatch> m_pending;
    std::uint16_t m_identifier = 0;
    std::uint32_t m_bodyLength = 0;
    bool m_closed = false;
};
