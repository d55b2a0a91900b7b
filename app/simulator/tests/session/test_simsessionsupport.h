// A session run against the stand-in host: its script written, the session polled as the
// simulator tab's idle handler polls it (with the toolkit's queued events, which carry the
// host's end), and what the host recorded read back.
#pragma once

#include "session/simulator_simulator.h"

#include "support/test_simsupport.h"

#include "simlink_protocol.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace simtest {

struct Received
{
    std::uint16_t id = 0;
    std::vector<std::uint8_t> body;

    Message::Record record() const { return Message::Record(id, body); }
};

inline kelm::String utf8(const std::filesystem::path& path)
{
    return kelm::String::fromUtf8(path.string());
}

class SimSessionTest : public SimSetupTest
{
protected:
    static constexpr std::chrono::seconds Patience{15};

    std::filesystem::path folder() const { return m_folder.path(); }
    std::filesystem::path recordPath() const { return m_folder.path() / "record.txt"; }
    std::filesystem::path argsPath() const { return m_folder.path() / "args.txt"; }

    // The session of the test's setup, made on first use.
    Simulator& simulator()
    {
        if (!m_simulator) {
            m_simulator = std::make_unique<Simulator>(setupPointer());
            m_simulator->hostExited.connect([this] { ++hostExits; });
            m_simulator->startupInfoReceived.connect([this] { ++startups; });
        }
        return *m_simulator;
    }
    void endSimulator() { m_simulator.reset(); }

    // The stand-in started with the script; the host records and writes its arguments first.
    void startStandIn(const std::vector<std::string>& script)
    {
        const std::filesystem::path scriptPath = m_folder.path() / "script.txt";
        std::ofstream out(scriptPath);
        out << "args " << argsPath().string() << "\n";
        out << "record " << recordPath().string() << "\n";
        for (const std::string& line : script)
            out << line << "\n";
        out.close();
        simulator().start(kelm::String::fromUtf8(SIM_STANDIN_HOST_PATH), utf8(scriptPath));
    }

    // Polls until done holds; false after the patience.
    bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = Patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            simulator().safePumpIo();
            testsupport::runPendingEvents();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // What the host was sent, once it has ended (the file is complete then).
    std::vector<Received> received() const
    {
        std::vector<Received> messages;
        std::ifstream in(recordPath());
        unsigned id = 0;
        std::size_t length = 0;
        std::string hex;
        while (in >> id >> length) {
            Received message;
            message.id = static_cast<std::uint16_t>(id);
            if (length > 0) {
                in >> hex;
                for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                    message.body.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
            }
            messages.push_back(std::move(message));
        }
        return messages;
    }

    static std::vector<Received> only(const std::vector<Received>& messages, MessageId id)
    {
        std::vector<Received> kept;
        for (const Received& message : messages)
            if (message.id == static_cast<std::uint16_t>(id))
                kept.push_back(message);
        return kept;
    }

    std::vector<std::string> hostArguments() const
    {
        std::vector<std::string> arguments;
        std::ifstream in(argsPath());
        for (std::string line; std::getline(in, line);)
            arguments.push_back(line);
        return arguments;
    }

    int hostExits = 0;
    int startups = 0;

private:
    testsupport::TempDir m_folder;
    std::unique_ptr<Simulator> m_simulator;
};

} // namespace simtest
