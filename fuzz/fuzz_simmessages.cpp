// The simulator link: bytes from the other end of a pipe, written into one end of a socket pair
// and read by the connection at the other. Every dispatched body is read by the typed reader of
// its identifier; what a reader accepts must be exactly the bytes the writer makes of what it
// read, and every refusal must be a framing error or "Message Read Error". A header announcing
// more than the cap must end the link before anything of that size is allocated (libFuzzer's
// malloc limit reports any such allocation).
#include "fuzz_support.h"

#include "simlink_hostio.h"
#include "simlink_pipe.h"
#include "simlink_protocol.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/local/connect_pair.hpp>
#include <boost/asio/write.hpp>

#include <cstring>
#include <functional>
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

class CheckingHandler : public Message::Handler
{
public:
    void handle(Message::Record& record) override
    {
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
    CheckingHandler handler;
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
