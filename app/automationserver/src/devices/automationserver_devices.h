// The display side scripts see: the list of reachable displays, one display, and the job
// that follows a display task the script started. The task members act on the driver
// controller's selected display, which a script chooses through the application's
// SelectedDevice.
#pragma once

#include "contract/automation_contract.h"

#include "link/display_driver.h"
#include "tasks/display_task.h"
#include "tasks/display_uploadsetuptask.h"

#include "core/kelm_signal.h"
#include "system/kelm_comobject.h"

#include <functional>
#include <memory>
#include <vector>

namespace Display {
class DriverController;
}

namespace automation {

// The controller the task members ask; null when there is none (no main window).
using ControllerSource = std::function<Display::DriverController*()>;

// The options of a script's setup upload, read in the order a script's options are read.
struct UploadSetupRequest
{
    bool enableSetupDownload = false;
    kelm::String setupPath;
    bool rawSetup = false;
    kelm::String rawLoggerSetupPath;
    bool checkFirmwareUpdate = true;
    bool acceptFirmwareUpdate = false;
    bool acceptEraseLog = false;

    // A null filename or options object leaves the defaults; a raw setup is never stored for
    // a later download.
    static UploadSetupRequest read(const kelm::BSTR& filename, const kelm::VARIANT& options);
    Display::UploadSetupOptions taskOptions() const;
};

class ComJob : public kelm::ComDispatchObject<IMillJob, kelm::ComMultiThreaded>
{
public:
    // Follows task (which may be null: every member then answers E_POINTER).
    explicit ComJob(std::shared_ptr<Display::Task> task);

    HRESULT QueryInterface(const kelm::IID& riid, void** object) override;

    HRESULT Cancel() override;
    HRESULT get_Progress(double* retval) override;
    HRESULT get_Completed(long* retval) override;
    HRESULT get_Failed(long* retval) override;
    HRESULT get_Error(kelm::BSTR* retval) override;
    HRESULT get_AllMessages(kelm::BSTR* retval) override;
    // Until the task has ended, handling the GUI thread's pending events and sleeping 10 ms
    // between looks; E_FAIL unless it succeeded.
    HRESULT Wait() override;

    const std::vector<kelm::String>& messages() const noexcept { return m_messages; }

protected:
    // Lets go of the task's messages: a task that runs on tells nobody.
    ~ComJob() override;

private:
    std::shared_ptr<Display::Task> m_task;
    std::vector<kelm::String> m_messages;
    kelm::SignalConnection m_messageConnection;
};

class ComDeviceImpl : public kelm::ComDispatchObject<IMillDevice, kelm::ComMultiThreaded>
{
public:
    ComDeviceImpl(Display::DriverFactoryPtr device, ControllerSource controller);

    HRESULT QueryInterface(const kelm::IID& riid, void** object) override;

    HRESULT get_name(kelm::BSTR* retval) override;
    HRESULT get_SerialNumber(kelm::BSTR* retval) override;
    HRESULT get_Description(kelm::BSTR* retval) override;
    HRESULT get_UsbVid(int* retval) override;
    HRESULT get_UsbPid(int* retval) override;
    // Starts nothing: E_FAIL.
    HRESULT DownloadSetup(const kelm::BSTR& filename, const kelm::VARIANT& options, IMillJob** retval) override;
    HRESULT UploadSetup(const kelm::BSTR& filename, const kelm::VARIANT& options, IMillJob** retval) override;
    HRESULT UploadFirmware(const kelm::BSTR& filename, const kelm::VARIANT& options, IMillJob** retval) override;
    HRESULT EraseLog(const kelm::VARIANT& options, IMillJob** retval) override;

    const Display::DriverFactoryPtr& device() const noexcept { return m_device; }

protected:
    ~ComDeviceImpl() override = default;

private:
    // The controller's task for its selected display, started and wrapped in a job.
    HRESULT startJob(const std::function<std::shared_ptr<Display::Task>(Display::DriverController&)>& make,
                     IMillJob** retval);

    Display::DriverFactoryPtr m_device;
    ControllerSource m_controller;
};

class ComDeviceListImpl : public kelm::ComDispatchObject<IMillDeviceList, kelm::ComMultiThreaded>
{
public:
    explicit ComDeviceListImpl(ControllerSource controller);

    HRESULT QueryInterface(const kelm::IID& riid, void** object) override;

    HRESULT get_Count(int* retval) override;
    HRESULT NameAt(int index, kelm::BSTR* retval) override;
    HRESULT SerialNumberAt(int index, kelm::BSTR* retval) override;
    HRESULT DescriptionAt(int index, kelm::BSTR* retval) override;
    HRESULT UsbVidAt(int index, int* retval) override;
    HRESULT UsbPidAt(int index, int* retval) override;
    HRESULT Get(int index, IMillDevice** retval) override;
    // What the process-wide display enumerator finds now.
    HRESULT Refresh() override;

protected:
    ~ComDeviceListImpl() override = default;

private:
    // Null outside the list (and before the first Refresh).
    Display::DriverFactoryPtr deviceAt(int index) const;

    std::shared_ptr<std::vector<Display::DriverFactoryPtr>> m_devices;
    ControllerSource m_controller;
};

} // namespace automation
