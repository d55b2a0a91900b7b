#include "devices/automationserver_devices.h"

#include "frame/automation_callframe.h"

#include "controller/display_drivercontroller.h"
#include "devices/display_driverenumerator.h"

#include "base/kelm_exception.h"
#include "system/kelm_dispatch.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <chrono>
#include <new>
#include <thread>

namespace automation {

namespace {

// The value of one of the device's identities; E_UNEXPECTED when the device has no
// driver information (which its texts need as well).
template <typename Value, typename Read>
HRESULT deviceValue(const Display::DriverFactory& device, Value* retval, const Read& read)
{
    if (retval == nullptr)
        return kelm::E_POINTER;
    try {
        *retval = read(device);
    } catch (const kelm::Exception&) {
        return kelm::E_UNEXPECTED;
    }
    return kelm::S_OK;
}

kelm::BSTR nameOf(const Display::DriverFactory& device)
{
    return kelm::BSTR::fromString(device.name());
}
kelm::BSTR serialOf(const Display::DriverFactory& device)
{
    return kelm::BSTR::fromString(device.serialNumber());
}
kelm::BSTR descriptionOf(const Display::DriverFactory& device)
{
    return kelm::BSTR::fromString(device.description());
}
int vendorOf(const Display::DriverFactory& device)
{
    return Display::checkedDriverInfo(device)->usbVendorId();
}
int productOf(const Display::DriverFactory& device)
{
    return Display::checkedDriverInfo(device)->usbProductId();
}

template <class Self, class I>
HRESULT answerInterface(Self* self, const kelm::IID& riid, void** object)
{
    if (object == nullptr)
        return kelm::E_POINTER;
    if (riid == kelm::IID_IUnknown || riid == kelm::IID_IDispatch || riid == I::iid()) {
        self->AddRef();
        *object = static_cast<I*>(self);
        return kelm::S_OK;
    }
    *object = nullptr;
    return kelm::E_NOINTERFACE;
}

} // namespace

// ---- UploadSetupRequest

UploadSetupRequest UploadSetupRequest::read(const kelm::BSTR& filename, const kelm::VARIANT& options)
{
    UploadSetupRequest request;
    if (kelm::IDispatch* const object = kelm::optionsObject(options)) {
        request.enableSetupDownload = kelm::readBoolOption(L"enableSetupDownload", object, request.enableSetupDownload);
        request.checkFirmwareUpdate = kelm::readBoolOption(L"checkFirmwareUpdate", object, request.checkFirmwareUpdate);
        request.acceptFirmwareUpdate = kelm::readBoolOption(L"acceptFirmwareUpdate", object, request.acceptFirmwareUpdate);
        request.acceptEraseLog = kelm::readBoolOption(L"acceptEraseLog", object, request.acceptEraseLog);
        request.rawSetup = kelm::readBoolOption(L"rawSetup", object, request.rawSetup);
        request.rawLoggerSetupPath = kelm::readStringOption(L"rawLoggerSetup", object);
    }
    if (!filename.isNull())
        request.setupPath = kelm::stringFromBSTR(filename);
    // A raw image is no setup document a display could give back.
    if (request.rawSetup)
        request.enableSetupDownload = false;
    return request;
}

Display::UploadSetupOptions UploadSetupRequest::taskOptions() const
{
    Display::UploadSetupOptions options;
    options.uploadOriginalSetup = enableSetupDownload;
    options.setupFile = setupPath;
    options.rawSetup = rawSetup;
    options.loggerSetupFile = rawLoggerSetupPath;
    options.checkFirmware = checkFirmwareUpdate;
    options.updateFirmwareWithoutAsking = acceptFirmwareUpdate;
    options.eraseLogWithoutAsking = acceptEraseLog;
    return options;
}

// ---- ComJob

ComJob::ComJob(std::shared_ptr<Display::Task> task) : m_task(std::move(task))
{
    if (m_task) {
        m_messageConnection = m_task->message.connect([this](kelm::logging::Level level, const kelm::String& text) {
            m_messages.push_back(kelm::String::fromUtf8(kelm::logging::levelWord(level)) + L": " + text);
        });
    }
}

ComJob::~ComJob()
{
    m_messageConnection.disconnect();
}

HRESULT ComJob::QueryInterface(const kelm::IID& riid, void** object)
{
    return answerInterface<ComJob, IMillJob>(this, riid, object);
}

HRESULT ComJob::Cancel()
{
    const AutomationCallScope frame;
    if (!m_task)
        return kelm::E_POINTER;
    m_task->cancel();
    return kelm::S_OK;
}

namespace {

// A job property: the argument checked, the job's task there, then its value.
template <class T, class Read>
HRESULT readTask(const std::shared_ptr<Display::Task>& task, T* retval, Read read)
{
    const AutomationCallScope frame;
    if (retval == nullptr)
        return kelm::E_INVALIDARG;
    if (!task)
        return kelm::E_POINTER;
    *retval = read(*task);
    return kelm::S_OK;
}

} // namespace

HRESULT ComJob::get_Progress(double* retval)
{
    return readTask(m_task, retval, [](Display::Task& task) { return task.progress(); });
}

HRESULT ComJob::get_Completed(long* retval)
{
    return readTask(m_task, retval,
                    [](Display::Task& task) { return task.state().load() >= Job::Succeeded ? 1L : 0L; });
}

HRESULT ComJob::get_Failed(long* retval)
{
    return readTask(m_task, retval,
                    [](Display::Task& task) { return task.state().load() >= Job::Failed ? 1L : 0L; });
}

HRESULT ComJob::get_Error(kelm::BSTR* retval)
{
    return readTask(m_task, retval,
                    [](Display::Task& task) { return kelm::BSTR::fromString(task.errorText()); });
}

HRESULT ComJob::get_AllMessages(kelm::BSTR* retval)
{
    return readTask(m_task, retval, [this](Display::Task&) {
        std::wstring all;
        for (std::size_t i = 0; i < m_messages.size(); ++i) {
            if (i != 0)
                all += L"\n";
            all += m_messages[i].toStdWString();
        }
        return kelm::BSTR::fromString(kelm::String(all));
    });
}

HRESULT ComJob::Wait()
{
    const AutomationCallScope frame;
    if (!m_task)
        return kelm::E_POINTER;
    // The task's steps end on the GUI thread: waiting there must let them run.
    const bool gui = wxIsMainThread();
    while (m_task->state().load() < Job::Succeeded) {
        if (gui && wxTheApp != nullptr)
            wxTheApp->ProcessPendingEvents();
        if (m_task->state().load() >= Job::Succeeded)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (m_task->state().load() == Job::Succeeded)
        return kelm::S_OK;
    if (automationErrorText().empty())
        kelm::gui::wx::msgbox::setLastErrorText(m_task->errorText());
    return kelm::E_FAIL;
}

// ---- ComDeviceImpl

ComDeviceImpl::ComDeviceImpl(Display::DriverFactoryPtr device, ControllerSource controller)
    : m_device(std::move(device)), m_controller(std::move(controller))
{
}

HRESULT ComDeviceImpl::QueryInterface(const kelm::IID& riid, void** object)
{
    return answerInterface<ComDeviceImpl, IMillDevice>(this, riid, object);
}

HRESULT ComDeviceImpl::get_name(kelm::BSTR* retval)
{
    return deviceValue(*m_device, retval, nameOf);
}

HRESULT ComDeviceImpl::get_SerialNumber(kelm::BSTR* retval)
{
    return deviceValue(*m_device, retval, serialOf);
}

HRESULT ComDeviceImpl::get_Description(kelm::BSTR* retval)
{
    return deviceValue(*m_device, retval, descriptionOf);
}

HRESULT ComDeviceImpl::get_UsbVid(int* retval)
{
    return deviceValue(*m_device, retval, vendorOf);
}

HRESULT ComDeviceImpl::get_UsbPid(int* retval)
{
    return deviceValue(*m_device, retval, productOf);
}

HRESULT ComDeviceImpl::startJob(const std::function<std::shared_ptr<Display::Task>(Display::DriverController&)>& make,
                                IMillJob** retval)
{
    if (retval == nullptr)
        return kelm::E_POINTER;
    *retval = nullptr;
    Display::DriverController* const controller = m_controller ? m_controller() : nullptr;
    if (controller == nullptr)
        return kelm::E_FAIL;
    std::shared_ptr<Display::Task> task;
    try {
        // No display chosen: the first the list shows.
        if (!controller->ensureCurrentDevice())
            return kelm::E_FAIL;
        task = make(*controller);
    } catch (const std::exception& error) {
        if (automationErrorText().empty())
            kelm::gui::wx::msgbox::setLastErrorText(kelm::String::fromUtf8(error.what()));
        return kelm::E_FAIL;
    }
    if (!task)
        return kelm::E_FAIL;
    task->start();
    try {
        *retval = new ComJob(std::move(task));
    } catch (const std::bad_alloc&) {
        return kelm::E_OUTOFMEMORY;
    }
    return kelm::S_OK;
}

HRESULT ComDeviceImpl::DownloadSetup(const kelm::BSTR& /*filename*/, const kelm::VARIANT& options, IMillJob** retval)
{
    const AutomationFileCallScope frame(options);
    if (retval != nullptr)
        *retval = nullptr;
    return kelm::E_FAIL;
}

HRESULT ComDeviceImpl::UploadSetup(const kelm::BSTR& filename, const kelm::VARIANT& options, IMillJob** retval)
{
    const AutomationFileCallScope frame(options);
    const UploadSetupRequest request = UploadSetupRequest::read(filename, options);
    return startJob([&request](Display::DriverController& controller) {
        return controller.createUploadSetupTask(request.taskOptions());
    }, retval);
}

HRESULT ComDeviceImpl::UploadFirmware(const kelm::BSTR& filename, const kelm::VARIANT& options, IMillJob** retval)
{
    const AutomationFileCallScope frame(options);
    const kelm::String path = filename.isNull() ? kelm::String() : kelm::stringFromBSTR(filename);
    return startJob([&path](Display::DriverController& controller) { return controller.createUploadFirmwareTask(path); },
                    retval);
}

HRESULT ComDeviceImpl::EraseLog(const kelm::VARIANT& options, IMillJob** retval)
{
    const AutomationFileCallScope frame(options);
    return startJob([](Display::DriverController& controller) { return controller.createEraseLogTask(); }, retval);
}

// ---- ComDeviceListImpl

ComDeviceListImpl::ComDeviceListImpl(ControllerSource controller) : m_controller(std::move(controller)) {}

HRESULT ComDeviceListImpl::QueryInterface(const kelm::IID& riid, void** object)
{
    return answerInterface<ComDeviceListImpl, IMillDeviceList>(this, riid, object);
}

Display::DriverFactoryPtr ComDeviceListImpl::deviceAt(int index) const
{
    if (!m_devices || index < 0 || static_cast<std::size_t>(index) >= m_devices->size())
        return nullptr;
    return (*m_devices)[static_cast<std::size_t>(index)];
}

HRESULT ComDeviceListImpl::get_Count(int* retval)
{
    if (retval == nullptr)
        return kelm::E_POINTER;
    *retval = m_devices ? static_cast<int>(m_devices->size()) : 0;
    return kelm::S_OK;
}

HRESULT ComDeviceListImpl::NameAt(int index, kelm::BSTR* retval)
{
    const Display::DriverFactoryPtr device = deviceAt(index);
    return device ? deviceValue(*device, retval, nameOf) : kelm::E_INVALIDARG;
}

HRESULT ComDeviceListImpl::SerialNumberAt(int index, kelm::BSTR* retval)
{
    const Display::DriverFactoryPtr device = deviceAt(index);
    return device ? deviceValue(*device, retval, serialOf) : kelm::E_INVALIDARG;
}

HRESULT ComDeviceListImpl::DescriptionAt(int index, kelm::BSTR* retval)
{
    const Display::DriverFactoryPtr device = deviceAt(index);
    return device ? deviceValue(*device, retval, descriptionOf) : kelm::E_INVALIDARG;
}

HRESULT ComDeviceListImpl::UsbVidAt(int index, int* retval)
{
    const Display::DriverFactoryPtr device = deviceAt(index);
    return device ? deviceValue(*device, retval, vendorOf) : kelm::E_INVALIDARG;
}

HRESULT ComDeviceListImpl::UsbPidAt(int index, int* retval)
{
    const Display::DriverFactoryPtr device = deviceAt(index);
    return device ? deviceValue(*device, retval, productOf) : kelm::E_INVALIDARG;
}

HRESULT ComDeviceListImpl::Get(int index, IMillDevice** retval)
{
    Display::DriverFactoryPtr device = deviceAt(index);
    if (!device)
        return kelm::E_INVALIDARG;
    if (retval == nullptr)
        return kelm::E_POINTER;
    try {
        *retval = new ComDeviceImpl(std::move(device), m_controller);
    } catch (const std::bad_alloc&) {
        return kelm::E_OUTOFMEMORY;
    }
    return kelm::S_OK;
}

HRESULT ComDeviceListImpl::Refresh()
{
    const Display::DriverEnumerator::Result found = Display::driverEnumerator()->enumerate();
    m_devices = found.factories;
    return kelm::S_OK;
}

} // namespace automation
