// A stand-in for the host program in the designer's session tests. It is started as RigHost
// is (the pipe's socket, the plug-in path, options) and takes the plug-in path as its script:
// one command a line, run in order once it has connected:
//   args PATH           writes its arguments there, one a line
//   record PATH         appends every message it is sent there: "id length hexbody" a line
//   startup JSON        sends StartupInfo; "$FSROOT" stands for the --fsroot folder
//   alert CODE TEXT     sends Alert
//   can BUS ID LENGTH HEX...   sends a CanFrame (identifier in hexadecimal)
//   serial PORT HEX...  sends SerialData
//   print TEXT          writes the text to its standard output
//   stop                sends Stop
//   exit N              ends with N at once
//   segv                dies of SIGSEGV
//   code N              the exit code once the designer sends Stop or closes (default 0)
//   ignore-stop         stays after Stop, until a close request ends it with the code
// Then it reads until Stop or the end of the pipe.
#include "simlink_pipe.h"
#include "simlink_protocol.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

volatile sig_atomic_t exitCode = 0;

void exitOnTerm(int)
{
    ::_exit(exitCode);
}

[[noreturn]] void dieOfSegv()
{
    // Sanitizer runtimes catch the fatal signals: the plain disposition first.
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(SIGSEGV, &plain, nullptr);
    ::raise(SIGSEGV);
    std::_Exit(121);
}

std::vector<std::uint8_t> hexBytes(std::istringstream& in)
{
    std::vector<std::uint8_t> bytes;
    std::string token;
    while (in >> token)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    return bytes;
}

void replaceAll(std::string& text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

class Link
{
public:
    explicit Link(const std::string& path) : m_client(m_io) { connectPipe(m_client, path); }

    template <class Build>
    void send(Build build)
    {
        std::vector<MessageBuffer> buffers;
        MessageWriter writer(buffers);
        build(writer);
        std::vector<boost::asio::const_buffer> gathered;
        for (const MessageBuffer& buffer : buffers)
            gathered.push_back(boost::asio::buffer(buffer));
        boost::asio::write(m_client.socket(), gathered);
    }

    // The next message; false at the end of the pipe.
    bool receive(std::uint16_t& id, std::vector<std::uint8_t>& body)
    {
        std::array<std::uint8_t, MessageHeader::Size> header{};
        boost::system::error_code error;
        boost::asio::read(m_client.socket(), boost::asio::buffer(header), error);
        if (error)
            return false;
        const MessageHeader decoded = MessageHeader::decode(header);
        id = decoded.identifier;
        body.resize(decoded.bodyLength);
        boost::asio::read(m_client.socket(), boost::asio::buffer(body), error);
        return !error;
    }

private:
    boost::asio::io_context m_io;
    PipeClient m_client;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    std::string fsRoot;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option.rfind("--fsroot=", 0) == 0)
            fsRoot = option.substr(9);
    }
    std::vector<std::string> script;
    {
        std::ifstream in(argv[2]);
        for (std::string line; std::getline(in, line);)
            script.push_back(line);
    }
    std::string recordPath;
    bool ignoreStop = false;
    struct sigaction term = {};
    term.sa_handler = exitOnTerm;
    sigemptyset(&term.sa_mask);
    ::sigaction(SIGTERM, &term, nullptr);

    Link link(argv[1]);
    for (const std::string& line : script) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::string rest;
        std::getline(in >> std::ws, rest);
        std::istringstream restIn(rest);
        if (command == "args") {
            std::ofstream out(rest);
            for (int i = 0; i < argc; ++i)
                out << argv[i] << "\n";
        } else if (command == "record") {
            recordPath = rest;
        } else if (command == "startup") {
            replaceAll(rest, "$FSROOT", fsRoot);
            link.send([&](MessageWriter& w) { w.writeStartupInfo(rest); });
        } else if (command == "alert") {
            Message::Alert alert;
            restIn >> alert.code;
            std::getline(restIn >> std::ws, alert.text);
            link.send([&](MessageWriter& w) { w.writeAlert(alert); });
        } else if (command == "can") {
            Message::CanFrame frame;
            unsigned bus = 0;
            unsigned length = 0;
            std::string identifier;
            restIn >> bus >> identifier >> length;
            frame.bus = static_cast<std::uint8_t>(bus);
            frame.identifier = static_cast<std::uint32_t>(std::stoul(identifier, nullptr, 16));
            frame.length = static_cast<std::uint8_t>(length);
            const std::vector<std::uint8_t> data = hexBytes(restIn);
            for (std::size_t i = 0; i < data.size() && i < frame.data.size(); ++i)
                frame.data[i] = data[i];
            link.send([&](MessageWriter& w) { w.writeCanFrame(frame); });
        } else if (command == "serial") {
            Message::SerialData data;
            unsigned port = 0;
            restIn >> port;
            data.port = static_cast<std::uint8_t>(port);
            data.data = hexBytes(restIn);
            link.send([&](MessageWriter& w) { w.writeSerialData(data); });
        } else if (command == "print") {
            std::cout << rest << std::flush;
        } else if (command == "stop") {
            link.send([](MessageWriter& w) { w.writeStop(); });
        } else if (command == "exit") {
            return std::atoi(rest.c_str());
        } else if (command == "segv") {
            dieOfSegv();
        } else if (command == "code") {
            exitCode = std::atoi(rest.c_str());
        } else if (command == "ignore-stop") {
            ignoreStop = true;
        }
    }
    std::uint16_t id = 0;
    std::vector<std::uint8_t> body;
    while (link.receive(id, body)) {
        if (!recordPath.empty()) {
            std::ofstream out(recordPath, std::ios::app);
            out << id << " " << body.size() << " ";
            char hex[3];
            for (const std::uint8_t byte : body) {
                std::snprintf(hex, sizeof hex, "%02x", byte);
                out << hex;
            }
            out << "\n";
        }
        if (id == static_cast<std::uint16_t>(MessageId::Stop) && !ignoreStop)
            break;
    }
    if (ignoreStop) {
        // Until the close request comes.
        for (;;)
            ::pause();
    }
    return exitCode;
}
