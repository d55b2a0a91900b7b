// The root object of the automation server, the one a script gets when it creates
// "KelmScreenMill.Application": it drives the designer's one main window through that window's
// own operations. No state of its own; every member runs on the GUI thread.
#pragma once

#include "contract/automation_contract.h"

#include "core/kelm_guardedobject.h"

namespace automation {

// The product's name followed by its version, as Version answers it; set by the application
// at start-up.
void setApplicationVersionTitle(const kelm::String& title);
kelm::String applicationVersionTitle();

class ComApplication : public kelm::ComDispatchObject<IMillApplication, kelm::ComMultiThreaded>,
                       public kelm::GuardedObject
{
public:
    ComApplication() = default;

    HRESULT QueryInterface(const kelm::IID& riid, void** object) override;
    // At 0 the object goes, the class object is revoked and the server ends.
    kelm::ULONG Release() override;

    HRESULT get_Version(kelm::BSTR* retval) override;
    HRESULT get_ModulePath(kelm::BSTR* retval) override;
    HRESULT get_Visible(long* retval) override;
    HRESULT put_Visible(long value) override;
    HRESULT get_FullScreen(long* retval) override;
    HRESULT put_FullScreen(long value) override;
    HRESULT get_LastErrorString(kelm::BSTR* retval) override;
    HRESULT CreateOptionsMap(IMillOptionsMap** options) override;
    HRESULT InvokeAction(const kelm::BSTR& action_id, const kelm::VARIANT& options) override;
    HRESULT OpenSetup(const kelm::BSTR& path, const kelm::VARIANT& options) override;
    HRESULT SaveSetup(const kelm::VARIANT& options) override;
    HRESULT SaveSetupAs(const kelm::BSTR& path, const kelm::VARIANT& options) override;
    HRESULT NewSetup(const kelm::VARIANT& options) override;
    HRESULT get_Setup(kelm::IDispatch** retval) override;
    HRESULT get_Tabs(kelm::IDispatch** retval) override;
    HRESULT CreateDeviceList(IMillDeviceList** retval) override;
    HRESULT get_SelectedDevice(IMillDevice** retval) override;
    HRESULT put_SelectedDevice(IMillDevice* value) override;
    HRESULT GenerateHelpInfo(const kelm::VARIANT& options, kelm::BSTR* result) override;
    HRESULT EnumerateWindows(const kelm::VARIANT& options, kelm::BSTR* result) override;
    HRESULT TakeScreenShot(const kelm::VARIANT& options, kelm::VARIANT* result) override;
    HRESULT CloseWindow(const kelm::VARIANT& options, kelm::VARIANT* result) override;
    HRESULT FocusWindow(const kelm::VARIANT& options) override;
    HRESULT SetProperties(const kelm::VARIANT& options, const kelm::VARIANT& props) override;
    HRESULT GetProperties(const kelm::VARIANT& options, kelm::VARIANT* result) override;
    HRESULT SetProperty(const kelm::VARIANT& options, const kelm::BSTR& name, const kelm::VARIANT& value) override;
    HRESULT GetProperty(const kelm::VARIANT& options, const kelm::BSTR& name, kelm::VARIANT* result) override;
    HRESULT Click(const kelm::VARIANT& options) override;
    HRESULT get_CurrentTabID(kelm::BSTR* retval) override;
    HRESULT put_CurrentTabID(const kelm::BSTR& value) override;
    HRESULT get_CurrentSubTabID(kelm::BSTR* retval) override;
    HRESULT put_CurrentSubTabID(const kelm::BSTR& value) override;
    HRESULT SetSimulationChannel(const kelm::BSTR& channel, const kelm::VARIANT& value) override;
    HRESULT ImportCanDbc(const kelm::BSTR& path, const kelm::VARIANT& options) override;
    HRESULT Keyboard(const kelm::VARIANT& options) override;
    HRESULT ListCANPorts(IMillCANPorts** retval) override;
    HRESULT BindSimuatorCANPort(int index, const kelm::BSTR& port_identifier, const kelm::VARIANT& options) override;
    HRESULT get_SimulatorRunning(long* retval) override;
    HRESULT put_SimulatorRunning(long value) override;

    // A copy of the automation error text.
    kelm::String errorDescription() const override;

protected:
    ~ComApplication() override = default;
};

} // namespace automation
