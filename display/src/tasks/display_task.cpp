/*
 * Provides the steps and the life cycle that the tasks share. A step logs what it does, posts a
 * driver command and, in the continuation, calls an after... hook in which the derived class
 * starts its next step. The hooks are empty here, so a task that reaches one without overriding it
 * does not move on to its end. complete releases the driver, sets the final state and emits
 * finished, while wait polls that state. Registered streams serve both progress and cancel.
 */
#include "tasks/display_task.h"

#include "export/setup_lockedsetup.h"

#include "system/kelm_fileio.h"
#include "text/kelm_valuetext.h"

#include <wx/app.h>

#include <chrono>
#include <string>
#include <thread>

namespace Display {

TaskCallback::~TaskCallback() = default;

Task::Task(const TaskParams& params)
    : m_service(params.service),
      m_callback(params.callback),
      m_context(params.context),
      m_supportedProductLines(params.supportedProductLines)
{
}

Task::Task(TaskParams&& params)
    : m_service(params.service),
      m_callback(params.callback),
      m_context(std::move(params.context)),
      m_supportedProductLines(std::move(params.supportedProductLines))
{
}

Task::~Task() = default;

double Task::progress()
{
    if (m_indeterminate.load())
        return -1.0;
    if (state().load() > 2)
        return 1.0;
    std::int64_t position = 0;
    std::int64_t size = 0;
    for (const StreamPtr& stream : m_streams) {
        position += stream->position();
        size += stream->size();
    }
    // The streams share the upper nine tenths by bytes: 300 of 1200 bytes give 0.1 + 0.9 * 0.25 =
    // 0.325. Without streams, or with empty ones only, size is 0; the test avoids the division and
    // progress stays at 0.1.
    const double done = size > 0 ? static_cast<double>(position) / static_cast<double>(size) : 0.0;
    return 0.1 + 0.9 * done;
}

// Only requests the end: clearing m_running stops further steps from being posted, and closing the
// streams breaks off a transfer in progress. The state is not changed here, so a caller that needs
// the task to be over has to wait for it.
void Task::cancel()
{
    m_running.store(false);
    for (const StreamPtr& stream : m_streams)
        stream->close();
}

kelm::String Task::errorText()
{
    return m_errorText;
}

bool Task::wait()
{
    while (state().load() < Succeeded) {
        // Handlers queued with the application would not run while this loop occupies the main
        // thread, and a task that depends on them could not end. Without an application object the
        // loop just polls.
        if (wxTheApp != nullptr)
            wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return state().load() == Succeeded;
}

bool Task::cancelAndWait()
{
    cancel();
    return wait();
}

void Task::start() {}

DriverFactoryPtr Task::currentDevice()
{
    return m_callback != nullptr ? m_callback->currentDevice() : DriverFactoryPtr();
}

void Task::afterEraseLog() {}
void Task::afterGetBootCodeVersion() {}
void Task::afterGetDeviceInfo() {}
void Task::afterUploadFirmware() {}

void Task::report(kelm::logging::Level level, const kelm::String& text)
{
    // The line goes through the service's queue instead of being emitted here. self keeps the task
    // alive until then, and the text is copied because the caller's string may be gone by that
    // time.
    const std::shared_ptr<Task> self = sharedTask();
    m_service->postCompleted(makeHandlerCommand(
        [self](kelm::logging::Level lineLevel, const kelm::String& line) { self->onMessage(lineLevel, line); },
        level, kelm::String(text)));
}

std::shared_ptr<Task> Task::sharedTask()
{
    // Requires that a shared_ptr already owns the task, so it cannot be used from a constructor.
    return std::static_pointer_cast<Task>(shared_from_this());
}

void Task::logStart()
{
    info(kelm::translate(L"Starting task: %0").arg(m_context.name));
}

void Task::getDeviceInfo()
{
    // The type check sits between the reading and the hook, so derived steps do not run on an
    // unsupported display. When it returns false, it has already completed the task.
    getDeviceInfo([this] {
        if (checkDisplayType())
            afterGetDeviceInfo();
    });
}

void Task::getBootCodeVersion()
{
    info(kelm::translate(L"Reading bootloader version"));
    post(onDriver(&Driver::getBootCodeVersion), wrap([this](const std::string& text) {
             m_bootCodeVersion = FirmwareVersion(text);
             info(kelm::String(kelm::AnsiToWide(text.c_str(), text.size())));
             afterGetBootCodeVersion();
         }));
}

void Task::eraseLoggerIfNotEmpty()
{
    info(kelm::translate(L"Checking for log data"));
    post(onDriver(&Driver::isLogEmpty), wrap([this](bool empty) {
             if (empty) {
                 afterEraseLog();
                 return;
             }
             // Asked only when the log holds data. Cancel ends the task with the log untouched;
             // any other answer erases it.
             if (m_callback->confirmEraseLog(*this) == UserTaskAnswer::Cancel) {
                 complete(Error{Error::Aborted, {}});
                 return;
             }
             eraseLogger();
         }));
}

void Task::eraseLogger()
{
    info(kelm::translate(L"Erasing log"));
    post(onDriver(&Driver::eraseLog), wrap([this] { afterEraseLog(); }));
}

StreamPtr Task::uploadFirmware(const kelm::String& path)
{
    info(kelm::translate(L"Opening firmware: %0").arg(path));
    StreamPtr stream = makeFileReadStream(path, path);

    std::uint16_t displayType = 0;
    // The open driver is consulted only when there is no current device at all. If no driver info
    // is found, the id stays 0.
    if (const DriverFactoryPtr device = currentDevice()) {
        if (const DriverInfoPtr model = device->driverInfo())
            displayType = model->displayTypeId();
    } else if (m_driver && m_driver->driverInfo()) {
        displayType = m_driver->driverInfo()->displayTypeId();
    }
    // The checksum is only logged and does not decide whether the upload goes on. It is computed
    // from a separate read of the whole file, which leaves the stream's position alone.
    if (definitionOf(displayType).fiaChecksum) {
        std::vector<char> bytes;
        kelm::ReadWholeFile(path, bytes);
        const std::string checksum =
            setupBinaryChecksum(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        info(kelm::translate(L"Firmware FIA checksum: %0").arg(kelm::String(checksum.c_str())));
    }

    // Registered before the command is posted, so that progress and cancel cover the transfer from
    // its start.
    registerStream(stream);
    info(kelm::translate(L"Programming firmware (%0)").arg(kelm::formatByteSize(static_cast<std::uint64_t>(stream->size()))));
    post(onDriver(&Driver::uploadFirmware, stream), wrap([this] {
             info(kelm::translate(L"Successfully programmed firmware."));
             afterUploadFirmware();
         }));
    return stream;
}

void Task::logDeviceInfo(const DeviceInfo& info)
{
    const kelm::String firmware(kelm::AnsiToWide(info.firmware.c_str(), info.firmware.size()));
    this->info(kelm::translate(L"Firmware: %0").arg(firmware));
    // With an oemSerial, that number is logged as the serial and the other one as the PCB serial.
    // With oemSerial 0 and serial 1234, the single line "Serial: 1234" appears.
    if (info.oemSerial != 0) {
        this->info(kelm::translate(L"Serial: %0").arg(kelm::String(std::to_wstring(info.oemSerial))));
        this->info(kelm::translate(L"PCB Serial: %0").arg(kelm::String(std::to_wstring(info.serial))));
    } else {
        this->info(kelm::translate(L"Serial: %0").arg(kelm::String(std::to_wstring(info.serial))));
    }
}

bool Task::checkDisplayType()
{
    // An empty set means that the task accepts every display.
    if (m_supportedProductLines.empty())
        return true;
    const DriverInfoPtr model = currentDriverInfo();
    if (!model) {
        complete(Error{Error::Failed, kelm::translate(L"Display type is not supported for this action (invalid driver info)")});
        return false;
    }
    if (m_supportedProductLines.count(model->editionId()) == 0) {
        complete(Error{Error::Failed, kelm::translate(L"Display type is not supported for this action")});
        return false;
    }
    return true;
}

DriverInfoPtr Task::currentDriverInfo() const
{
    // An open driver takes precedence over the device info read earlier. The result can be null,
    // and callers check for it.
    if (m_driver)
        return m_driver->driverInfo();
    return m_deviceInfo.driverInfo;
}

DisplayDefinition Task::definitionOf(std::uint16_t displayTypeId) const
{
    // A lookup, when set, replaces the built-in definition entirely.
    if (m_definitionLookup)
        return m_definitionLookup(displayTypeId);
    DisplayDefinition definition;
    definition.setDisplayType(displayTypeId);
    return definition;
}

void Task::complete(const Error& error)
{
    m_running.store(false);
    m_lastError = error;
    // Nothing runs on the link after the end, and a display on Ethernet takes one client at a
    // time: the next task must not wait for whoever still holds this one.
    m_driver.reset();
    State next = Succeeded;
    if (error.code != Error::Succeeded) {
        // An error without a message of its own gets the standard text for its code, in the log as
        // well as in errorText.
        const kelm::String text = error.message.empty() ? Error::standardText(error.code) : error.message;
        m_errorText = text;
        onMessage(kelm::logging::Level::Error, text);
        failed.emit(error);
        next = error.code == Error::Aborted ? Aborted : Failed;
    } else {
        m_errorText = kelm::String();
    }
    // The state changes after the error text is stored and failed is emitted, so whoever leaves
    // wait finds errorText ready. It changes before finished, so listeners of that signal see the
    // final state.
    exchangeState(next);
    finished.emit();
}

void Task::onMessage(kelm::logging::Level level, const kelm::String& text)
{
    // The signal is emitted even when there is no logger.
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, text);
    message.emit(level, text);
}

void Task::logFileLine(const kelm::String& text, bool flush)
{
    // Writes to the log alone: unlike onMessage, this emits no message signal. Flushing puts the
    // line out at once instead of leaving it buffered.
    if (const auto logger = kelm::logging::Logger::instance()) {
        logger->log(kelm::logging::Level::Info, text);
        if (flush)
            logger->flush();
    }
}

} // namespace Display
