// The simulator link: bytes from the other end of a pipe, written into one end of a socket pair
// and read by the connection at the other. Every dispatched body is read by the typed reader of
// its identifier; what a reader accepts must be exactly the bytes the writer makes of what it
// read, and every refusal must be a framing error or "Message Read Error". A header announcing
// more than the cap must end the link before anything of that size is allocated (libFuzzer's
// malloc limit reports any such allocation).
//
// The same messages then drive the host session's decoder over a plug-in built into this
// harness, as RigHost would run it: region 1, the CAN queue, the serial rings and the shared
// frame memory. The sanitizers catch a write outside a region or a frame; a refusal must be
// one of the decoder's texts, and it ends the session as it ends the host's run.
#include "fuzz_support.h"

#include "plugin/righost_hostimpl.h"
#include "startup/righost_pxrighost.h"

#include "simlink_hostio.h"
#include "simlink_pipe.h"
#include "simlink_protocol.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/local/connect_pair.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using fuzz::Bytes;

// The body the writer makes of a message, without its header.
Bytes bodyOf(const std::function<void(MessageWriter&)>& write)
{
    std::vector<MessageBuffer> output;
    MessageWriter writer(output);
    write(writer);
    Bytes out;
    for (std::size_t i = 1; i < output.size(); ++i)
        out.insert(out.end(), output[i].begin(), output[i].end());
    return out;
}

// Reads the record with its typed reader and gives the writer's body of what was read; nothing
// for an identifier without a reader.
std::optional<Bytes> readAndRewrite(Message::Record& record)
{
    switch (static_cast<MessageId>(record.identifier())) {
    case MessageId::Stop:
        return bodyOf([](MessageWriter& w) { w.writeStop(); });
    case MessageId::Start:
        return bodyOf([](MessageWriter& w) { w.writeStart(); });
    case MessageId::Alert: {
        const Message::Alert alert = Message::readAlert(record);
        return bodyOf([&](MessageWriter& w) { w.writeAlert(alert); });
    }
    case MessageId::SharedMemoryName: {
        const std::string name = Message::readSharedMemoryName(record);
        return bodyOf([&](MessageWriter& w) { w.writeSharedMemoryName(name); });
    }
    case MessageId::StartupInfo: {
        const std::string json = Message::readStartupInfo(record);
        return bodyOf([&](MessageWriter& w) { w.writeStartupInfo(json); });
    }
    case MessageId::BackgroundColour: {
        const std::int32_t colour = Message::readBackgroundColour(record);
        return bodyOf([&](MessageWriter& w) { w.writeBackgroundColour(colour); });
    }
    case MessageId::FileData: {
        const Message::FileData data = Message::readFileData(record);
        return bodyOf([&](MessageWriter& w) { w.writeFileData(data); });
    }
    case MessageId::CanFrame: {
        const Message::CanFrame frame = Message::readCanFrame(record);
        return bodyOf([&](MessageWriter& w) { w.writeCanFrame(frame); });
    }
    case MessageId::SerialData: {
        const Message::SerialData data = Message::readSerialData(record);
        return bodyOf([&](MessageWriter& w) { w.writeSerialData(data); });
    }
    case MessageId::RegisterValue: {
        const Message::RegisterValue value = Message::readRegisterValue(record);
        return bodyOf([&](MessageWriter& w) { w.writeRegisterValue(value); });
    }
    case MessageId::RegisterRead: {
        const std::int32_t code = Message::readRegisterRead(record);
        return bodyOf([&](MessageWriter& w) { w.writeRegisterRead(code); });
    }
    case MessageId::KeyEvent: {
        const std::uint16_t key = Message::readKeyEvent(record);
        return bodyOf([&](MessageWriter& w) { w.writeKeyEvent(key); });
    }
    case MessageId::CanFdFrame: {
        const Message::CanFdFrame frame = Message::readCanFdFrame(record);
        return bodyOf([&](MessageWriter& w) { w.writeCanFdFrame(frame); });
    }
    }
    return std::nullopt;
}

// The firmware's side: it takes every queued frame and serial byte, copies the start of the
// setup in region 1 into region 2, and draws and presents a frame on every update.
RigHost* g_host = nullptr;
std::uint32_t g_registers[500] = {};

void drawFrame()
{
    std::uint32_t stride = 0;
    std::uint32_t* pixels = g_host->vtbl->lcd_get_frame_buffer(g_host, &stride);
    if (pixels == nullptr)
        return;
    constexpr std::uint32_t Width = 64;
    constexpr std::uint32_t Height = 48;
    for (std::uint32_t y = 0; y < Height; ++y)
        for (std::uint32_t x = 0; x < Width; ++x)
            pixels[y * stride + x] ^= 0x00FFFFFFu;
    g_host->vtbl->lcd_present(g_host);
}

void drainInputs()
{
    CanPopRecord record{};
    while (g_host->vtbl->can_rx_pop_frame(g_host, &record))
        g_host->vtbl->can_tx(g_host, static_cast<std::uint8_t>(record.bus), record.identifier, record.data, record.length);
    std::array<std::uint8_t, 256> bytes{};
    for (std::uint32_t port = 0; port < 4; ++port)
        while (const std::uint16_t n = g_host->vtbl->serial_rx_count(g_host, port))
            g_host->vtbl->serial_rx_read(g_host, port, bytes.data(), static_cast<std::uint16_t>(std::min<std::size_t>(n, bytes.size())));
    std::array<std::uint8_t, 32> setup{};
    g_host->vtbl->mem_read(g_host, 1, 0, setup.data(), static_cast<std::uint32_t>(setup.size()));
    g_host->vtbl->mem_write(g_host, 2, 64, setup.data(), static_cast<std::uint32_t>(setup.size()));
}

const SimPluginVtbl FuzzPluginTable = {
    [](SimPlugin*) -> std::int32_t { return 1; },
    [](SimPlugin*, std::int32_t) -> std::int32_t { return 0; },
    [](SimPlugin*) -> const char* { return "fuzz"; },
    [](SimPlugin*) -> const char* { return "1"; },
    [](SimPlugin*) -> const char* { return nullptr; },
    [](SimPlugin*) {},
    [](SimPlugin*, std::uint16_t, std::uint32_t) -> std::int32_t { return 0; },
    [](SimPlugin*, std::int32_t) {},
    [](SimPlugin*) -> std::int32_t {
        drainInputs();
        return 0;
    },
    [](SimPlugin*) -> bool { return true; },
    [](SimPlugin*) { drawFrame(); },
    [](SimPlugin*) {},
    [](SimPlugin*) -> const std::uint32_t* { return nullptr; },
    [](SimPlugin*, IoctlRequest* request) -> bool {
        switch (request->code) {
        case IOCTL_PANEL_SIZE: request->value[0] = 160u | (120u << 16); return true;
        case IOCTL_MEMORY_SIZE: request->value[0] = 0; request->value[1] = 65536; return true;
        case IOCTL_SETUP_OFFSET: request->value[0] = 0; return true;
        case IOCTL_CAN_ISR_MODE: request->value[0] = 1; return true;
        default: break;
        }
        if (request->code >= IOCTL_REGISTER_BASE && request->code < IOCTL_REGISTER_BASE + 500) {
            std::uint32_t& value = g_registers[request->code - IOCTL_REGISTER_BASE];
            if (request->op == IoctlOpWrite)
                value = static_cast<std::uint32_t>(request->value[0]);
            else
                request->value[0] = value;
            return true;
        }
        return false;
    },
    [](SimPlugin*) {},
};

SimPlugin g_fuzzPlugin{&FuzzPluginTable};

righost::PluginEntryPoints fuzzPlugin()
{
    return {[](RigHost* host) -> SimPlugin* {
                g_host = host;
                std::fill(std::begin(g_registers), std::end(g_registers), 0u);
                // Its own regions, as firmware makes them before the setup arrives.
                host->vtbl->mem_create(host, 1, 65536);
                host->vtbl->mem_create(host, 2, 4096);
                return &g_fuzzPlugin;
            },
            [] { g_host = nullptr; }};
}

bool isDecoderRefusal(const std::string& text)
{
    return text == "Message Read Error" || text == "Unknown message ID" || text == "SimMemory::write overrun";
}

class CheckingHandler : public Message::Handler
{
public:
    explicit CheckingHandler(righost::PXRigHost& session) : m_session(session) {}

    void handle(Message::Record& record) override
    {
        decode(record);
        FUZZ_CHECK(record.length() <= MaxBodyLength, "a body above the cap was dispatched");
        FUZZ_CHECK(record.remaining() == record.length(), "the record does not start at its body");
        Message::Record whole = record;
        const std::span<const std::uint8_t> body = whole.readBlock(whole.remaining());
        const std::optional<Bytes> rewritten = readAndRewrite(record);   // may throw Message Read Error
        if (!rewritten)
            return;
        const std::size_t consumed = record.length() - record.remaining();
        FUZZ_CHECK(Bytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(consumed)) == *rewritten,
                   "id " + std::to_string(record.identifier()) + ": read " + fuzz::hex(body.first(consumed)) +
                       ", written " + fuzz::hex(*rewritten));
    }

private:
    // The host's run ends at its first refusal and reads nothing after Stop.
    void decode(const Message::Record& record)
    {
        if (m_ended || m_session.stopped())
            return;
        Message::Record copy = record;
        try {
            righost::MessageDecoder(copy, m_session);
        } catch (const std::exception& error) {
            FUZZ_CHECK(isDecoderRefusal(error.what()), std::string("unexpected refusal: ") + error.what());
            m_ended = true;
        }
    }

    righost::PXRigHost& m_session;
    bool m_ended = false;
};

bool isFramingError(const std::logic_error& error)
{
    const std::string text = error.what();
    return text == "Body length exceeds limit" || text == "Header read incorrect length" ||
           text == "Body read incorrect length";
}

Bytes frame(const std::function<void(MessageWriter&)>& write)
{
    std::vector<MessageBuffer> output;
    MessageWriter writer(output);
    write(writer);
    Bytes out;
    for (const MessageBuffer& buffer : output)
        out.insert(out.end(), buffer.begin(), buffer.end());
    return out;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    Message::CanFdFrame fd{1, 64, 5, 0x1ABCDEF0, {}};
    fd.data[0] = 0x11;
    return {
        frame([](MessageWriter& w) { w.writeStop(); }),
        frame([](MessageWriter& w) { w.writeAlert({3, "alert"}); }),
        frame([](MessageWriter& w) { w.writeSharedMemoryName("0123456789abcdef0123456789abcdef"); }),
        frame([](MessageWriter& w) { w.writeStartupInfo(R"({"name":"display","version":"1.0"})"); }),
        frame([](MessageWriter& w) { w.writeBackgroundColour(0x00336699); }),
        frame([](MessageWriter& w) { w.writeStart(); }),
        frame([](MessageWriter& w) { w.writeFileData({0, 32768, Bytes(40, 0xA5)}); }),
        frame([](MessageWriter& w) { w.writeCanFrame({0, 8, 0x123, {1, 2, 3, 4, 5, 6, 7, 8}}); }),
        frame([](MessageWriter& w) { w.writeSerialData({0, {0xB5, 0x62, 0x01, 0x07}}); }),
        frame([](MessageWriter& w) { w.writeRegisterValue({20001, {1, 0, 1}}); }),
        frame([](MessageWriter& w) { w.writeRegisterRead(8000); }),
        frame([](MessageWriter& w) { w.writeKeyEvent(4); }),
        frame([&](MessageWriter& w) { w.writeCanFdFrame(fd); }),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    boost::asio::io_context io;
    LocalSocket ours(io);
    LocalSocket theirs(io);
    boost::asio::local::connect_pair(ours, theirs);
    righost::PXRigHost session(righost::HostOptions{}, fuzzPlugin());
    CheckingHandler handler(session);
    HostIO<LocalSocket> connection(ours, handler);
    // Written as the connection reads; the end of the input closes the other end.
    boost::asio::async_write(theirs, boost::asio::buffer(data, size),
                             [&](const boost::system::error_code&, std::size_t) { theirs.close(); });
    connection.start();
    try {
        io.run();
    } catch (const Message::RecordExceptionRead&) {
    } catch (const std::logic_error& error) {
        FUZZ_CHECK(isFramingError(error), std::string("unexpected logic error: ") + error.what());
    }
    return 0;
}
