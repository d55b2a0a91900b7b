// A designer served in the test process: the contract registered in a private registry store,
// a main frame made as start-up makes it, the class object on the automation socket, and a
// script's client whose every request is served while this thread runs the event loop. The
// server's end is counted instead of ending the test run's loop.
#pragma once

#include "application/automationserver_application.h"
#include "application/automationserver_factory.h"
#include "registration/automationserver_registration.h"

#include "transport/support/automation_testclient.h"

#include "support/mainframe_lockedlog.h"
#include "support/mainframe_testframe.h"

#include "app_constants.h"

#include "contract/automation_contract.h"

#include "system/kelm_comregistration.h"
#include "system/kelm_registrystore.h"
#include "system/kelm_shutdownchecker.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <wx/app.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace automationserver_test {

using automation::testing::Answer;

// Runs one step of a script on a thread of its own while this (the GUI) thread serves it.
template <class Step>
auto scripted(Step step) -> decltype(step())
{
    auto done = std::async(std::launch::async, std::move(step));
    EXPECT_TRUE(testsupport::runEventLoopUntil(
        [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return done.get();
}

// A script's connection, each request served before it returns.
class Script
{
public:
    bool connect(const std::string& path)
    {
        return scripted([&] { return m_client.connect(path); });
    }
    void close() { m_client.close(); }

    // The application object's handle; 0 when the creation failed.
    std::uint64_t createApplication()
    {
        const std::optional<Answer> answer = scripted([&] { return m_client.create("KelmScreenMill.Application"); });
        return answer && kelm::SUCCEEDED(answer->hr) ? answer->handle : 0;
    }

    Answer get(std::uint64_t handle, const std::string& name) { return named(handle, name, kelm::DISPATCH_PROPERTYGET, {}); }
    Answer call(std::uint64_t handle, const std::string& name, const std::vector<kelm::VARIANT>& argsLastFirst = {})
    {
        return named(handle, name, kelm::DISPATCH_METHOD, argsLastFirst);
    }
    Answer release(std::uint64_t handle)
    {
        return scripted([&] { return m_client.release(handle); }).value_or(Answer{});
    }

    // A new options map of the server with the settings; its handle.
    std::uint64_t options(std::uint64_t application, const std::vector<std::pair<std::string, kelm::VARIANT>>& settings)
    {
        const Answer made = call(application, "CreateOptionsMap");
        EXPECT_EQ(made.hr, kelm::S_OK);
        const std::uint64_t map = objectHandle(made);
        for (const auto& [name, value] : settings)
            EXPECT_EQ(call(map, "SetProperty", {value, kelm::VARIANT::fromString(kelm::String::fromUtf8(name))}).hr,
                      kelm::S_OK)
                << name;
        return map;
    }

    static std::uint64_t objectHandle(const Answer& answer)
    {
        const kelm::JsonValue* const value =
            answer.result.kind() == kelm::JsonValue::Kind::Object ? answer.result.asObject().find("v") : nullptr;
        if (value == nullptr || value->kind() != kelm::JsonValue::Kind::Number)
            return 0;
        return value->asNumber().asUnsigned();
    }
    static std::string text(const Answer& answer)
    {
        const kelm::JsonValue* const value =
            answer.result.kind() == kelm::JsonValue::Kind::Object ? answer.result.asObject().find("v") : nullptr;
        return value != nullptr && value->kind() == kelm::JsonValue::Kind::String ? value->asString() : std::string();
    }
    // The member's own code: the exception's when the call failed inside the member.
    static kelm::HRESULT code(const Answer& answer)
    {
        return answer.hr == kelm::DISP_E_EXCEPTION && answer.scode ? *answer.scode : answer.hr;
    }

private:
    Answer named(std::uint64_t handle, const std::string& name, std::uint16_t flags,
                 const std::vector<kelm::VARIANT>& argsLastFirst)
    {
        const std::optional<Answer> answer = scripted([&]() -> std::optional<Answer> {
            const std::optional<Answer> ids = m_client.getIDsOfNames(handle, {name});
            if (!ids || kelm::FAILED(ids->hr) || ids->ids.empty())
                return ids;
            return m_client.invoke(handle, ids->ids.front(), flags, argsLastFirst);
        });
        EXPECT_TRUE(answer.has_value()) << name;
        return answer.value_or(Answer{});
    }

    automation::testing::TestClient m_client;
};

// A private registry store under folder with the contract bound to the program and the server
// registered, the version title set, and the server's ends counted; all put back at the end.
class RegisteredServer
{
public:
    explicit RegisteredServer(const std::filesystem::path& folder)
    {
        kelm::RegistryStore::reset((folder / "registry.db").string());
        kelm::resetTypeLibraryBindings();
        EXPECT_TRUE(automation::bindContract(kelm::ComModule::program()));
        std::ostringstream out, err;
        EXPECT_EQ(automation::registerComServer(out, err), kelm::S_OK) << err.str();
        automation::setApplicationVersionTitle(app::TitleWithVersion);
        m_previousEnd = automation::setServerEndHook([this] { ++ends; });
    }
    RegisteredServer(const RegisteredServer&) = delete;
    RegisteredServer& operator=(const RegisteredServer&) = delete;
    ~RegisteredServer()
    {
        automation::setServerEndHook(std::move(m_previousEnd));
        kelm::RegistryStore::reset();
        kelm::resetTypeLibraryBindings();
    }

    std::atomic<int> ends{0};

private:
    automation::ServerEndHook m_previousEnd;
};

class ServedDesigner : public testing::Test
{
protected:
    ServedDesigner() : m_logger(m_log.logger())
    {

        mainframe::test::userSettingsKeepingTheme();
        kelm::ShutdownChecker::resetForTests();
        kelm::ShutdownChecker::setFilePath(kelm::String::fromUtf8((m_dir.path() / "shutdown_check.txt").string()));
        m_frame = new AppMainFrame;   // a top-level window: destroyed below
        wxTheApp->SetTopWindow(m_frame);

        automation::registerClassObject();
        EXPECT_TRUE(automation::classRegistration().registered);
        EXPECT_TRUE(m_script.connect(automation::classObjectSocketPath().toUtf8()));
    }
    ~ServedDesigner() override
    {
        m_script.close();
        automation::revokeClassObject();
        if (AppMainFrame* const frame = AppMainFrame::instance())
            delete frame;
        wxTheApp->SetTopWindow(nullptr);
        testsupport::runPendingEvents();
        kelm::ShutdownChecker::resetForTests();
    }

    bool logged(const std::string& text) const
    {
        for (const std::string& line : m_log.lines()) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    testsupport::TempDir m_dir;
    RegisteredServer m_server{m_dir.path()};
    mainframe::test::LockedLog m_log;
    testsupport::ScopedLogger m_logger;
    AppMainFrame* m_frame = nullptr;
    Script m_script;
};

} // namespace automationserver_test
