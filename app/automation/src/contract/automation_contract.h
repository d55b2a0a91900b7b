// The designer's automation contract: the six dual interfaces scripts and programs drive it
// through, as abstract classes whose operations follow the published member order (early
// binding), and the type library that describes them for late binding.
#pragma once

#include "system/kelm_comobject.h"

#include <memory>

namespace automation {

using kelm::HRESULT;

inline const kelm::IID IID_IMillJob{"3f1b6c2a-8e47-4d19-a5c3-7b20e9d41f01"};
inline const kelm::IID IID_IMillOptionsMap{"3f1b6c2a-8e47-4d19-a5c3-7b20e9d41f02"};
inline const kelm::IID IID_IMillDeviceList{"3f1b6c2a-8e47-4d19-a5c3-7b20e9d41f03"};
inline const kelm::IID IID_IMillDevice{"3f1b6c2a-8e47-4d19-a5c3-7b20e9d41f04"};
inline const kelm::IID IID_IMillCANPorts{"3f1b6c2a-8e47-4d19-a5c3-7b20e9d41f05"};
inline const kelm::IID IID_IMillApplication{"3f1b6c2a-8e47-4d19-a5c3-7b20e9d41f06"};

struct IMillJob;
struct IMillOptionsMap;
struct IMillDeviceList;
struct IMillDevice;
struct IMillCANPorts;
struct IMillApplication;

struct IMillJob : kelm::IDispatch
{
    static const kelm::IID& iid() { return IID_IMillJob; }

    virtual HRESULT Cancel() = 0;
    virtual HRESULT get_Progress(double* retval) = 0;
    virtual HRESULT get_Completed(long* retval) = 0;
    virtual HRESULT get_Failed(long* retval) = 0;
    virtual HRESULT get_Error(kelm::BSTR* retval) = 0;
    virtual HRESULT get_AllMessages(kelm::BSTR* retval) = 0;
    virtual HRESULT Wait() = 0;

protected:
    ~IMillJob() = default;
};

struct IMillOptionsMap : kelm::IDispatch
{
    static const kelm::IID& iid() { return IID_IMillOptionsMap; }

    virtual HRESULT GetProperty(const kelm::BSTR& name, kelm::VARIANT* retval) = 0;
    virtual HRESULT SetProperty(const kelm::BSTR& name, const kelm::VARIANT& value) = 0;

protected:
    ~IMillOptionsMap() = default;
};

struct IMillDeviceList : kelm::IDispatch
{
    static const kelm::IID& iid() { return IID_IMillDeviceList; }

    virtual HRESULT get_Count(int* retval) = 0;
    virtual HRESULT NameAt(int index, kelm::BSTR* retval) = 0;
    virtual HRESULT SerialNumberAt(int index, kelm::BSTR* retval) = 0;
    virtual HRESULT DescriptionAt(int index, kelm::BSTR* retval) = 0;
    virtual HRESULT UsbVidAt(int index, int* retval) = 0;
    virtual HRESULT UsbPidAt(int index, int* retval) = 0;
    virtual HRESULT Get(int index, IMillDevice** retval) = 0;
    virtual HRESULT Refresh() = 0;

protected:
    ~IMillDeviceList() = default;
};

struct IMillDevice : kelm::IDispatch
{
    static const kelm::IID& iid() { return IID_IMillDevice; }

    virtual HRESULT get_name(kelm::BSTR* retval) = 0;
    virtual HRESULT get_SerialNumber(kelm::BSTR* retval) = 0;
    virtual HRESULT get_Description(kelm::BSTR* retval) = 0;
    virtual HRESULT get_UsbVid(int* retval) = 0;
    virtual HRESULT get_UsbPid(int* retval) = 0;
    virtual HRESULT DownloadSetup(const kelm::BSTR& filename, const kelm::VARIANT& options, IMillJob** retval) = 0;
    virtual HRESULT UploadSetup(const kelm::BSTR& filename, const kelm::VARIANT& options, IMillJob** retval) = 0;
    virtual HRESULT UploadFirmware(const kelm::BSTR& filename, const kelm::VARIANT& options, IMillJob** retval) = 0;
    virtual HRESULT EraseLog(const kelm::VARIANT& options, IMillJob** retval) = 0;

protected:
    ~IMillDevice() = default;
};

struct IMillCANPorts : kelm::IDispatch
{
    static const kelm::IID& iid() { return IID_IMillCANPorts; }

    virtual HRESULT Refresh() = 0;
    virtual HRESULT get_Count(unsigned* retval) = 0;
    virtual HRESULT NameAt(unsigned index, kelm::BSTR* retval) = 0;
    virtual HRESULT IdentifierAt(unsigned index, kelm::BSTR* retval) = 0;
    virtual HRESULT get_IncludePCAN_ISA(long* retval) = 0;
    virtual HRESULT put_IncludePCAN_ISA(long value) = 0;
    virtual HRESULT get_IncludeKvaserVirtual(long* retval) = 0;
    virtual HRESULT put_IncludeKvaserVirtual(long value) = 0;

protected:
    ~IMillCANPorts() = default;
};

struct IMillApplication : kelm::IDispatch
{
    static const kelm::IID& iid() { return IID_IMillApplication; }

    virtual HRESULT get_Version(kelm::BSTR* retval) = 0;
    virtual HRESULT get_ModulePath(kelm::BSTR* retval) = 0;
    virtual HRESULT get_Visible(long* retval) = 0;
    virtual HRESULT put_Visible(long value) = 0;
    virtual HRESULT get_FullScreen(long* retval) = 0;
    virtual HRESULT put_FullScreen(long value) = 0;
    virtual HRESULT get_LastErrorString(kelm::BSTR* retval) = 0;
    virtual HRESULT CreateOptionsMap(IMillOptionsMap** options) = 0;
    virtual HRESULT InvokeAction(const kelm::BSTR& action_id, const kelm::VARIANT& options) = 0;
    virtual HRESULT OpenSetup(const kelm::BSTR& path, const kelm::VARIANT& options) = 0;
    virtual HRESULT SaveSetup(const kelm::VARIANT& options) = 0;
    virtual HRESULT SaveSetupAs(const kelm::BSTR& path, const kelm::VARIANT& options) = 0;
    virtual HRESULT NewSetup(const kelm::VARIANT& options) = 0;
    virtual HRESULT get_Setup(kelm::IDispatch** retval) = 0;
    virtual HRESULT get_Tabs(kelm::IDispatch** retval) = 0;
    virtual HRESULT CreateDeviceList(IMillDeviceList** retval) = 0;
    virtual HRESULT get_SelectedDevice(IMillDevice** retval) = 0;
    virtual HRESULT put_SelectedDevice(IMillDevice* value) = 0;
    virtual HRESULT GenerateHelpInfo(const kelm::VARIANT& options, kelm::BSTR* result) = 0;
    virtual HRESULT EnumerateWindows(const kelm::VARIANT& options, kelm::BSTR* result) = 0;
    virtual HRESULT TakeScreenShot(const kelm::VARIANT& options, kelm::VARIANT* result) = 0;
    virtual HRESULT CloseWindow(const kelm::VARIANT& options, kelm::VARIANT* result) = 0;
    virtual HRESULT FocusWindow(const kelm::VARIANT& options) = 0;
    virtual HRESULT SetProperties(const kelm::VARIANT& options, const kelm::VARIANT& props) = 0;
    virtual HRESULT GetProperties(const kelm::VARIANT& options, kelm::VARIANT* result) = 0;
    virtual HRESULT SetProperty(const kelm::VARIANT& options, const kelm::BSTR& name, const kelm::VARIANT& value) = 0;
    virtual HRESULT GetProperty(const kelm::VARIANT& options, const kelm::BSTR& name, kelm::VARIANT* result) = 0;
    virtual HRESULT Click(const kelm::VARIANT& options) = 0;
    virtual HRESULT get_CurrentTabID(kelm::BSTR* retval) = 0;
    virtual HRESULT put_CurrentTabID(const kelm::BSTR& value) = 0;
    virtual HRESULT get_CurrentSubTabID(kelm::BSTR* retval) = 0;
    virtual HRESULT put_CurrentSubTabID(const kelm::BSTR& value) = 0;
    virtual HRESULT SetSimulationChannel(const kelm::BSTR& channel, const kelm::VARIANT& value) = 0;
    virtual HRESULT ImportCanDbc(const kelm::BSTR& path, const kelm::VARIANT& options) = 0;
    virtual HRESULT Keyboard(const kelm::VARIANT& options) = 0;
    virtual HRESULT ListCANPorts(IMillCANPorts** retval) = 0;
    virtual HRESULT BindSimuatorCANPort(int index, const kelm::BSTR& port_identifier, const kelm::VARIANT& options) = 0;
    virtual HRESULT get_SimulatorRunning(long* retval) = 0;
    virtual HRESULT put_SimulatorRunning(long value) = 0;

protected:
    ~IMillApplication() = default;
};

// The library KelmScreenMill 1.0, locale 0: the six interfaces in order, each member with its
// call into the interface, and the coclass Application.
std::shared_ptr<const kelm::TypeLibrary> typeLibrary();

// Binds the library to the module, which stands for the program's embedded library.
bool bindContract(const kelm::ComModule& module);

} // namespace automation
