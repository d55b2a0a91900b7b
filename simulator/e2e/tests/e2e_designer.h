// The designer's end of the simulator link for tests that start the real host program: a
// pipe server on a thread of its own that records every message the host sends and sends
// what the test asks for. All link work runs on that thread; the test talks to it through
// post and the recorded messages under a lock.
#pragma once

#include "simlink_hostio.h"
#include "simlink_pipe.h"
#include "simlink_protocol.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

struct ReceivedMessage
{
    std::uint16_t id = 0;
    std::vector<std::uint8_t> body;
};

class Designer : public Message::Handler
{
public:
    // Opens the pipe; the host may connect from now on. With stopOnStartupInfo the designer
    // answers the host's StartupInfo with Stop at once.
    explicit Designer(std::string pipeName, bool stopOnStartupInfo = false)
        : m_server(m_io, std::move(pipeName)), m_work(m_io.get_executor()), m_stopOnStartupInfo(stopOnStartupInfo)
    {
        m_server.acceptor().open();
        m_server.acceptor().do_async_accept(m_server.socket(), [this](const boost::system::error_code& error) {
            if (error)
                return;
            m_link = std::make_unique<HostIO<PipeServer>>(m_server, *this);
            m_link->start();
        });
        m_thread = std::thread([this] { m_io.run(); });
    }

    ~Designer()
    {
        boost::asio::post(m_io, [this] {
            if (m_link)
                m_link->cancel();
            m_server.acceptor().close();
            m_work.reset();
        });
        m_thread.join();
        m_link.reset();
    }

    Designer(const Designer&) = delete;
    Designer& operator=(const Designer&) = delete;

    // Runs send with the connection on the link's thread, once the host is connected.
    void send(std::function<void(HostIO<PipeServer>&)> send)
    {
        boost::asio::post(m_io, [this, send = std::move(send)] {
            if (m_link)
                send(*m_link);
        });
    }

    // Whole messages as the writer builds them, for those the designer's link has no sender
    // of (a register read, a key, an identifier the link does not know). Written straight to
    // the socket: the test sends them when nothing else is being written.
    void sendRaw(std::function<void(MessageWriter&)> build)
    {
        boost::asio::post(m_io, [this, build = std::move(build)] {
            auto buffers = std::make_shared<std::vector<MessageBuffer>>();
            MessageWriter writer(*buffers);
            build(writer);
            std::vector<boost::asio::const_buffer> gathered;
            for (const MessageBuffer& buffer : *buffers)
                gathered.push_back(boost::asio::buffer(buffer));
            boost::asio::async_write(m_server, gathered, [buffers](const boost::system::error_code&, std::size_t) {});
        });
    }

    // Bytes as they stand, framed or not.
    void sendBytes(std::vector<std::uint8_t> bytes)
    {
        boost::asio::post(m_io, [this, bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes))] {
            boost::asio::async_write(m_server, boost::asio::buffer(*bytes),
                                     [bytes](const boost::system::error_code&, std::size_t) {});
        });
    }

    // Waits until done() holds for the messages received so far (at most timeout).
    bool waitFor(const std::function<bool(const std::vector<ReceivedMessage>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return done(m_received); });
    }

    std::vector<ReceivedMessage> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

    bool connected() const
    {
        std::lock_guard lock(m_mutex);
        return m_connected;
    }

    void handle(Message::Record& record) override
    {
        ReceivedMessage message;
        message.id = record.identifier();
        const std::span<const std::uint8_t> body = record.readBlock(record.remaining());
        message.body.assign(body.begin(), body.end());
        {
            std::lock_guard lock(m_mutex);
            m_connected = true;
            m_received.push_back(std::move(message));
        }
        m_changed.notify_all();
        if (m_stopOnStartupInfo && record.identifier() == static_cast<std::uint16_t>(MessageId::StartupInfo))
            m_link->sendStop();
    }

private:
    boost::asio::io_context m_io;
    PipeServer m_server;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
    std::unique_ptr<HostIO<PipeServer>> m_link;
    bool m_stopOnStartupInfo;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ReceivedMessage> m_received;
    bool m_connected = false;
};

} // namespace e2e
