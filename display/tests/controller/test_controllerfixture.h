// Helpers of the controller and device-list tests: an enumerator whose result the test sets
// (and may hold until released), installed for the test; a delegate that answers as the test
// says and writes down what it was asked; and a controller over a detector the test scans by
// hand and a discovery service that sends nothing.
#pragma once

#include "controller/display_drivercontroller.h"
#include "devices/display_detector.h"
#include "devices/display_devicemodel.h"
#include "devices/display_driverenumerator.h"
#include "discovery/display_ethernetdiscoveryservice.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include "catalogue/setup_driverinfo.h"

#include "system/kelm_devicenotifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace controllertest {

using Display::DriverFactoryPtr;
using Display::Error;

// A display of a model, told apart from others by its identity text only.
class TestDevice final : public Display::DriverFactory
{
public:
    // Identity and model are independent, so a test can list two displays of one model, or one
    // identity under two models. The model is stored as given, even when the name lookup found
    // none.
    TestDevice(std::string identity, Display::DriverInfoPtr model, bool fake = false)
        : m_identity(std::move(identity)), m_model(std::move(model)), m_fake(fake)
    {
    }

    // Opening fails with the text "gone" and no driver, so a task started on such a display ends
    // in its open step and carries that text as its error.
    std::pair<Error, Display::DriverPtr> open() const override { return {Error{Error::DeviceWriteError, L"gone"}, nullptr}; }
    Display::DriverInfoPtr driverInfo() const override { return m_model; }
    // Equality rests on the identity text and leaves model and fake flag out. The cast goes
    // through a pointer, so a factory of another type yields null and counts as a different device
    // instead of throwing.
    bool isSameDevice(const DriverFactory& other) const override
    {
        const auto* const same = dynamic_cast<const TestDevice*>(&other);
        return same != nullptr && same->m_identity == m_identity;
    }
    kelm::String serialNumber() const override { return kelm::String::fromUtf8(m_identity); }
    bool isFake() const override { return m_fake; }

private:
    std::string m_identity;
    Display::DriverInfoPtr m_model;
    bool m_fake;
};

// Each call makes a new object. Two calls with "a" give displays that isSameDevice calls equal but
// that differ as pointers, so a test comparing pointers must keep the one it listed.
inline DriverFactoryPtr device(const std::string& identity, const wchar_t* model = L"PX4-68")
{
    return std::make_shared<TestDevice>(identity, Display::DriverInfo::findByName(model));
}

// Answers every enumeration with what the test set last; with hold set, each enumeration
// waits on the service thread until the test releases it.
class ScriptedEnumerator final : public Display::DriverEnumerator
{
public:
    // The wait gives up the mutex, so the test can call set, hold, releaseOne and calls while an
    // enumeration is held. The result is built after the wait, so a held enumeration answers with
    // what was set last before it got through, not with what was set when it began.
    Result enumerate() const override
    {
        std::unique_lock lock(m_mutex);
        // Counted before the wait, so a test can see that an enumeration has begun while it is
        // still held.
        ++m_calls;
        // The condition is checked before sleeping and again on waking, so a release given before
        // the enumeration arrives is not lost and a stray wake-up lets nothing through.
        m_wake.wait(lock, [this] { return !m_hold || m_releases > 0; });
        // A release is used up by one enumeration. With two of them held and one releaseOne, the
        // count goes from 0 to 1, the first to wake takes it back to 0 and the other sleeps on.
        // With hold off, the count is left alone.
        if (m_hold)
            --m_releases;
        Result result;
        // A fresh vector for each result, so a later set cannot change a list already handed out.
        result.factories = std::make_shared<std::vector<DriverFactoryPtr>>(m_next);
        result.messages = m_messages;
        return result;
    }

    // Replaces both parts of the answer. Leaving the messages out clears those of an earlier call.
    void set(std::vector<DriverFactoryPtr> next, std::vector<kelm::String> messages = {})
    {
        const std::lock_guard lock(m_mutex);
        m_next = std::move(next);
        m_messages = std::move(messages);
    }
    // Turning hold off lets all waiting enumerations through at once, without using up releases.
    void hold(bool on)
    {
        const std::lock_guard lock(m_mutex);
        m_hold = on;
        m_wake.notify_all();
    }
    // Releases add up: two calls let two held enumerations pass, whether they are waiting already
    // or come later.
    void releaseOne()
    {
        const std::lock_guard lock(m_mutex);
        ++m_releases;
        m_wake.notify_all();
    }
    // Takes the lock because the count is raised on the service thread while the test reads it.
    int calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    // The mutex, the condition and both counters are mutable because enumerate is const and still
    // has to lock, wait and count.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_wake;
    mutable int m_calls = 0;
    mutable int m_releases = 0;
    bool m_hold = false;
    std::vector<DriverFactoryPtr> m_next;
    std::vector<kelm::String> m_messages;
};

// Installs the enumerator for one test and takes it out again.
class ScopedEnumerator
{
public:
    // The member's initializer has run before this body, so the enumerator exists when it is
    // installed.
    ScopedEnumerator() { Display::setDriverEnumerator(m_enumerator); }
    ~ScopedEnumerator()
    {
        // Released first, so a held enumeration cannot keep the service thread.
        m_enumerator->hold(false);
        Display::setDriverEnumerator(nullptr);
    }
    // A copy would uninstall the enumerator when it went, while the first object still counted on
    // it.
    ScopedEnumerator(const ScopedEnumerator&) = delete;
    ScopedEnumerator& operator=(const ScopedEnumerator&) = delete;

    ScriptedEnumerator* operator->() const { return m_enumerator.get(); }
    ScriptedEnumerator& operator*() const { return *m_enumerator; }

private:
    std::shared_ptr<ScriptedEnumerator> m_enumerator = std::make_shared<ScriptedEnumerator>();
};

// Nothing here asks a user or blocks. The answers come from three settable fields: one for saving,
// one for the two firmware questions, one for the remaining confirmations and the connection wait.
class RecordingDelegate final : public UserTaskDelegate
{
public:
    UserTaskAnswer ensureSetupSaved(const UserTaskContext&) override { return note("ensureSetupSaved", saveAnswer); }
    UserTaskAnswer saveSetup(const UserTaskContext&) override { return note("saveSetup", saveAnswer); }
    UserTaskAnswer saveSetupAs(const UserTaskContext&) override { return note("saveSetupAs", saveAnswer); }
    UserTaskAnswer saveSetupAsNewVersion(const UserTaskContext&) override { return note("saveSetupAsNewVersion", saveAnswer); }
    UserTaskAnswer saveSetupTo(const UserTaskContext&, const kelm::String&) override { return note("saveSetupTo", saveAnswer); }
    UserTaskAnswer saveScreenPackage(const UserTaskContext&) override { return note("saveScreenPackage", saveAnswer); }
    // Answers at once and ignores the signal, so a task under test never really waits for a
    // display here.
    UserTaskAnswer waitForDisplayConnection(const UserTaskContext&, kelm::Signal<>&) override
    {
        return note("waitForDisplayConnection", answer);
    }
    UserTaskAnswer confirmEraseLog(const UserTaskContext&) override { return note("confirmEraseLog", answer); }
    UserTaskAnswer confirmDisplayType(const UserTaskContext&, const Display::DeviceInfo&, std::uint16_t) override
    {
        return note("confirmDisplayType", answer);
    }
    UserTaskAnswer confirmFirmwareUpdate(const UserTaskContext&, const Display::DeviceInfo&, const FirmwareImage&) override
    {
        // The callback runs before the question is noted, so inside it the asked list does not yet
        // hold this entry. It may also change firmwareAnswer, which is read afterwards.
        if (onFirmwareQuestion)
            onFirmwareQuestion();
        return note("confirmFirmwareUpdate", firmwareAnswer);
    }
    UserTaskAnswer confirmRequiredFirmwareUpdate(const UserTaskContext&, const Display::DeviceInfo&,
                                                 const FirmwareImage&) override
    {
        // Shares firmwareAnswer with the optional update but does not run onFirmwareQuestion.
        return note("confirmRequiredFirmwareUpdate", firmwareAnswer);
    }
    UserTaskAnswer confirmSetupSize(const UserTaskContext&, std::uint64_t, std::uint64_t) override
    {
        return note("confirmSetupSize", answer);
    }
    // The answer is Proceed whatever the fields say. The task's name is part of the note, as in
    // "obdScanFinished Scan Vehicle OBDII", which shows that the right context came through.
    UserTaskAnswer obdScanFinished(const UserTaskContext& context, const kelm::String& logFile) override
    {
        finishedLogs.push_back(logFile);
        return note("obdScanFinished " + context.name.toUtf8(), UserTaskAnswer::Proceed);
    }
    // Reports go to errors and not to asked, so a test can check that something was reported
    // without a question being put. Both reports have the form "task name: text".
    void reportSetupNotOpen(const UserTaskContext& context) override
    {
        errors.push_back(context.name.toStdWString() + L": Setup not open");
    }
    void reportError(const UserTaskContext& context, const kelm::String& message) override
    {
        errors.push_back(context.name.toStdWString() + L": " + message.toStdWString());
    }

    UserTaskAnswer saveAnswer = UserTaskAnswer::Proceed;
    UserTaskAnswer answer = UserTaskAnswer::Proceed;
    UserTaskAnswer firmwareAnswer = UserTaskAnswer::Proceed;
    std::vector<std::string> asked;
    std::vector<std::wstring> errors;
    std::vector<kelm::String> finishedLogs;
    // Runs inside the firmware-update question, before it is answered.
    std::function<void()> onFirmwareQuestion;

private:
    // Entries are kept in call order, so comparing the whole list checks order and number of the
    // questions as well as their names.
    UserTaskAnswer note(const std::string& what, UserTaskAnswer given)
    {
        asked.push_back(what);
        return given;
    }
};

// Sees nothing and is scanned only by hand.
class QuietSource final : public kelm::DeviceSource
{
public:
    int open() override { return 0; }
    kelm::DeviceSnapshot snapshot() override { return {}; }
};

class FixedClock final : public kelm::ClockSource
{
public:
    std::uint32_t timerMilliseconds() override { return 0; }
    std::uint64_t counter() override { return 0; }
    std::int64_t counterFrequency() override { return 1000; }
    std::uint32_t localTimeOfDayMilliseconds() override { return 0; }
};

// The order of the members matters: they are destroyed from the last to the first, so the
// controller goes while the delegate, the discovery service and the installed enumerator it works
// with still exist.
class ControllerFixture : public ::testing::Test
{
protected:
    // The first enumeration has run and the list is idle.
    void SetUp() override { makeController(); }

    // A test may call this again for a fresh controller. The new one is built before the
    // assignment destroys the old one, so the two overlap for a moment.
    void makeController()
    {
        controller = std::make_unique<Display::DriverController>(
            nullptr, delegate, [this](const kelm::String& path) {
                // The path is noted before the answer is given. The answer is read at call time,
                // so a test can change lockedAnswer after the controller was made.
                lockedRequests.push_back(path);
                return lockedAnswer;
            },
            [this](Display::DeviceModelOwner& owner) {
                auto detector = std::make_unique<Display::Detector>(std::make_shared<QuietSource>(),
                                                                    kelm::DeviceNotifier::Scanning::Manual, discovery);
                return std::make_unique<Display::DeviceModel>(owner, std::move(detector));
            });
        waitIdle();
    }

    Display::DeviceModel& model() { return controller->deviceModel(); }

    void waitIdle()
    {
        // A failed ASSERT leaves this helper only, not the test that called it. The test goes on
        // with the failure recorded.
        ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return !model().isUpdating(); }));
    }
    // One enumeration with the given result, to its end.
    void enumerate(std::vector<DriverFactoryPtr> found, std::vector<kelm::String> messages = {})
    {
        // Set before the request, since the service thread may enumerate at once and would
        // otherwise return the previous result.
        enumerator->set(std::move(found), std::move(messages));
        model().requestDeviceListUpdate();
        waitIdle();
    }

    ScopedEnumerator enumerator;
    RecordingDelegate delegate;
    FixedClock clock;
    kelm::EthernetDiscoveryService discovery{kelm::discoveryOff(), clock, kelm::EthernetDiscoveryService::Worker::Manual};
    int lockedAnswer = 0;
    std::vector<kelm::String> lockedRequests;
    std::unique_ptr<Display::DriverController> controller;
};

} // namespace controllertest

namespace controllertest {

// Until the enumerator has been called that often; false after the loop's time-out.
inline bool pollCalls(const ScriptedEnumerator& enumerator, int calls)
{
    // At least, not exactly, because a further enumeration may have begun between two checks. As
    // calls are counted at their start, this also succeeds while the enumeration is held.
    return testsupport::runEventLoopUntil([&] { return enumerator.calls() >= calls; });
}

} // namespace controllertest
