// The base of every display operation (upload, download, firmware, log erase, clock, track
// database): a chain of steps on the GUI thread, each writing its log line, posting one
// command to the driver service and ending; the command's continuation starts the next step.
// The chain ends exactly once in complete, as Succeeded, Failed or Aborted. The owner answers
// the task's questions through TaskCallback.
//
// Threads: steps, continuations, complete and onMessage on the GUI thread; report from any
// thread (the line is carried to the GUI thread in order with the command results); the
// indeterminate flag is set on the service thread around the wait for the device.
#pragma once

#include "link/display_command.h"
#include "link/display_driver.h"
#include "link/display_driverservice.h"
#include "link/display_firmwareimage.h"
#include "link/display_stream.h"
#include "tasks/display_usertask.h"

#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_driverinfo.h"
#include "catalogue/setup_firmwareversion.h"
#include "document/setup_displayerror.h"
#include "document/setup_job.h"
#include "fonts/setup_fontchecks.h"

#include "base/kelm_codepage.h"
#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_string.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_signal.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Display {

class Task;

// The owner of a task: the device to work on, firmware images, and the user's decisions.
// Every answer is a UserTaskAnswer; callers treat only the answers their step names as going
// on, whatever value comes back.
class TaskCallback
{
public:
    virtual ~TaskCallback();

    // In slot order.
    // Empty when there is none.
    virtual DriverFactoryPtr currentDevice() = 0;
    virtual UserTaskAnswer confirmEraseLog(Task& task) = 0;
    // "Setup may exceed available RAM".
    virtual UserTaskAnswer confirmSetupSize(Task& task, std::uint64_t requiredBytes, std::uint64_t availableBytes) = 0;
    // The setup was made for another display type than the device's.
    virtual UserTaskAnswer confirmDisplayType(Task& task, const DeviceInfo& device, std::uint16_t setupDisplayType) = 0;
    virtual UserTaskAnswer confirmFirmwareUpdate(Task& task, const DeviceInfo& device, const FirmwareImage& image) = 0;
    // The firmware must be updated before the operation can go on.
    virtual UserTaskAnswer confirmLegacyBootloaderUpdate(Task& task, const DeviceInfo& device,
                                                         const FirmwareImage& image) = 0;
    // The newest image above the device's firmware; an empty record (no file) when there is none.
    virtual FirmwareImage newestFirmware(const DeviceInfo& device) = 0;
    // Kind 0 display firmware images, 1 OBDII applets; newest first.
    virtual std::vector<FirmwareImage> firmwareFiles(const DeviceInfo& device, int kind) = 0;
    virtual void taskFinished(Task& task, const kelm::String& logFile) = 0;

protected:
    TaskCallback() = default;
    TaskCallback(const TaskCallback&) = default;
    TaskCallback& operator=(const TaskCallback&) = default;
};

// What every task constructor takes.
struct TaskParams
{
    DriverService* service = nullptr;
    TaskCallback* callback = nullptr;
    UserTaskContext context;
    // The productLine (editionId) numbers of the displays the task accepts; empty: every one.
    std::set<std::uint32_t> supportedProductLines;
};

// The display definition of a type id, as the firmware step and the upload's memory check
// build it; tests put definitions of their own in its place.
using DefinitionLookup = std::function<DisplayDefinition(std::uint16_t displayTypeId)>;

class Task : public Job, public ExportMessageSink
{
public:
    // A shared task and the next step G. Called with a command's error and values: a non-zero
    // code completes the task and G does not run; otherwise G gets the values. What G throws
    // completes the task with code 2: a kelm::Exception with its message, a std::exception
    // with what() (system ANSI code page).
    template <class G>
    struct Wrapper
    {
        std::shared_ptr<Task> task;
        G next;

        template <class... Values>
        void operator()(const Error& error, Values&&... values) const
        {
            if (error.code != Error::Succeeded) {
                task->complete(error);
                return;
            }
            try {
                next(std::forward<Values>(values)...);
            } catch (const kelm::Exception& e) {
                task->complete(Error{Error::Failed, e.message()});
            } catch (const std::exception& e) {
                task->complete(Error{Error::Failed, kelm::String(kelm::AnsiToWide(e.what()))});
            }
        }
    };

    ~Task() override;

    // Job
    double progress() override;
    // Stops the chain at its next step and closes every registered stream, which ends a
    // transfer in progress with code 1.
    void cancel() override;
    kelm::String errorText() override;
    // Lets the toolkit handle its pending events, 10 ms apart, until the task has finished.
    bool wait() override;
    bool cancelAndWait() override;

    // In slot order, after the seven of Job.
    // Begins the chain; returns at once.
    virtual void start();
    virtual DriverFactoryPtr currentDevice();
    // Hooks of the shared steps; the base does nothing.
    virtual void afterEraseLog();
    virtual void afterGetBootCodeVersion();
    virtual void afterGetDeviceInfo();
    virtual void afterUploadFirmware();

    // ExportMessageSink: a log line from any thread, carried to the GUI thread as a
    // HandlerCommand in order with the command results.
    void report(kelm::logging::Level level, const kelm::String& text) override;

    const UserTaskContext& context() const { return m_context; }
    const DriverPtr& driver() const { return m_driver; }
    const DeviceInfo& deviceInfo() const { return m_deviceInfo; }
    const FirmwareVersion& bootCodeVersion() const { return m_bootCodeVersion; }
    const Error& lastError() const { return m_lastError; }
    bool isRunning() const { return m_running.load(); }
    bool isSimulated() const { return m_simulated; }
    bool isIndeterminate() const { return m_indeterminate.load(); }

    void setDefinitionLookup(DefinitionLookup lookup) { m_definitionLookup = std::move(lookup); }

protected:
    explicit Task(const TaskParams& params);
    explicit Task(TaskParams&& params);

    // The shared steps. Each one that talks to the display writes its Info line, then posts
    // its command while the task runs, or completes it with code 1 and posts nothing.
    void logStart();
    template <class G>
    void asyncOpenDriver(const Wrapper<G>& next);
    template <class G>
    void waitForDeviceReady(G next);
    template <class G>
    void getDeviceInfo(G next);
    // With afterGetDeviceInfo as the next step once checkDisplayType accepts the display.
    void getDeviceInfo();
    void getBootCodeVersion();
    void eraseLoggerIfNotEmpty();
    void eraseLogger();
    // Programs the image; afterUploadFirmware follows "Successfully programmed firmware.".
    // Throws the file stream's failure when the image does not open.
    StreamPtr uploadFirmware(const kelm::String& path);

    void logDeviceInfo(const DeviceInfo& info);
    // False once it has completed the task.
    bool checkDisplayType();

    // Ends the task and lets go of the driver: the final state is stored last, then finished
    // is emitted. Called once.
    void complete(const Error& error);
    // GUI thread: the log file, then the message signal.
    void onMessage(kelm::logging::Level level, const kelm::String& text);
    void info(const kelm::String& text) { onMessage(kelm::logging::Level::Info, text); }
    // A line for the log file only.
    static void logFileLine(const kelm::String& text, bool flush = false);

    std::shared_ptr<Task> sharedTask();
    template <class G>
    Wrapper<std::decay_t<G>> wrap(G&& next)
    {
        return Wrapper<std::decay_t<G>>{sharedTask(), std::forward<G>(next)};
    }
    // The posting rule shared by every step.
    template <class F, class W>
    void post(F&& work, W&& continuation)
    {
        if (!m_running.load()) {
            complete(Error{Error::Aborted, {}});
            return;
        }
        m_service->post(makeCommand(std::forward<F>(work), std::forward<W>(continuation)));
    }
    // The work of a driver call on the open driver; code 7 when none is open.
    template <class R>
    auto onDriver(R (Driver::*call)())
    {
        return [driver = m_driver, call]() -> R {
            if (!driver) {
                R none{};
                if constexpr (std::is_same_v<R, Error>)
                    none = Error{Error::DriverNotOpen, {}};
                else
                    std::get<0>(none) = Error{Error::DriverNotOpen, {}};
                return none;
            }
            return ((*driver).*call)();
        };
    }
    auto onDriver(Error (Driver::*call)(const StreamPtr&), StreamPtr stream)
    {
        return [driver = m_driver, call, stream = std::move(stream)]() -> Error {
            if (!driver)
                return Error{Error::DriverNotOpen, {}};
            return ((*driver).*call)(stream);
        };
    }
    void registerStream(const StreamPtr& stream) { m_streams.push_back(stream); }
    DisplayDefinition definitionOf(std::uint16_t displayTypeId) const;
    // The model of the open driver, else of the device information.
    DriverInfoPtr currentDriverInfo() const;

    // The task's state, in this order; the two signals sit among it.
    DriverService* m_service;
    TaskCallback* m_callback;
    UserTaskContext m_context;
    DriverPtr m_driver;
    // What the progress measures and cancel closes; a step that starts a transfer adds its stream.
    std::vector<StreamPtr> m_streams;
    kelm::String m_errorText;
    std::atomic<bool> m_running{true};
    Error m_lastError;
    FirmwareVersion m_bootCodeVersion;
    DeviceInfo m_deviceInfo;

public:
    // Emitted by complete for a non-zero code, before finished.
    kelm::Signal<const Error&> failed;
    // A heading for the task's progress view; an empty text clears it.
    kelm::Signal<const kelm::String&> statusText;

protected:
    bool m_simulated = false;
    std::set<std::uint32_t> m_supportedProductLines;
    std::atomic<bool> m_indeterminate{false};

private:
    DefinitionLookup m_definitionLookup;
};

template <class G>
void Task::asyncOpenDriver(const Wrapper<G>& next)
{
    info(kelm::translate(L"Opening display driver"));
    const DriverFactoryPtr device = currentDevice();
    if (!device) {
        complete(Error{Error::DriverNotOpen, {}});
        return;
    }
    // A driver opened before (the link before a firmware update) is let go first: a display
    // takes one link at a time.
    m_driver.reset();
    post(
        [device] {
            auto [error, driver] = device->open();
            return std::make_tuple(std::move(error), std::move(driver));
        },
        [next](const Error& error, const DriverPtr& driver) mutable {
            Task& task = *next.task;
            task.m_driver = driver;
            if (task.m_driver)
                task.m_simulated = task.m_driver->simulated();
            next(error);
        });
}

template <class G>
void Task::waitForDeviceReady(G next)
{
    info(kelm::translate(L"Waiting for device.  This may take as long as a minute..."));
    const std::shared_ptr<Task> self = sharedTask();
    post(
        [self, driver = m_driver]() -> Error {
            struct Restore
            {
                std::atomic<bool>& flag;
                bool saved;
                ~Restore() { flag.store(saved); }
            } restore{self->m_indeterminate, self->m_indeterminate.exchange(true)};
            if (!driver)
                return Error{Error::DriverNotOpen, {}};
            return driver->waitForDeviceReady();
        },
        wrap(std::move(next)));
}

template <class G>
void Task::getDeviceInfo(G next)
{
    info(kelm::translate(L"Reading device information"));
    post(onDriver(&Driver::getDeviceInfo), wrap([this, next = std::move(next)](const DeviceInfo& read) {
             m_deviceInfo = read;
             logDeviceInfo(m_deviceInfo);
             next();
         }));
}

} // namespace Display
