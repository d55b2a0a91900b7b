// The members that read and set view properties of the designer's windows.

#include "application/automationserver_application.h"
#include "application/automationserver_windowmember.h"
#include "windowcontrol/automationserver_targetwindow.h"
#include "windowcontrol/automationserver_viewproperties.h"

#include "system/kelm_dispatch.h"

namespace automation {

HRESULT ComApplication::GetProperty(const kelm::VARIANT& options, const kelm::BSTR& name, kelm::VARIANT* result)
{
    return runWindowMember(options, [&](AppMainFrame& main) {
        if (result == nullptr)
            return kelm::E_INVALIDARG;
        // The application-wide names need no window, so no window is the default here.
        wxWindow* const target = findTargetWindow(options, nullptr);
        kelm::VARIANT value;
        const HRESULT hr =
            readViewProperty(main, target, kelm::stringFromBSTR(name), kelm::optionsObject(options), value);
        if (kelm::SUCCEEDED(hr))
            *result = std::move(value);
        return hr;
    });
}

HRESULT ComApplication::SetProperty(const kelm::VARIANT& options, const kelm::BSTR& name, const kelm::VARIANT& value)
{
    return runWindowMember(options, [&](AppMainFrame& main) {
        wxWindow* const target = findTargetWindow(options, &main);
        if (target == nullptr)
            return kelm::E_INVALIDARG;
        return writeViewProperty(main, *target, kelm::stringFromBSTR(name), kelm::variantFromVARIANT(value));
    });
}

HRESULT ComApplication::GetProperties(const kelm::VARIANT& options, kelm::VARIANT* result)
{
    return runWindowMember(options, [&](AppMainFrame&) {
        if (result == nullptr)
            return kelm::E_INVALIDARG;
        kelm::VARIANT value;
        const HRESULT hr = readPanelProperties(findTargetWindow(options, nullptr), value);
        if (kelm::SUCCEEDED(hr))
            *result = std::move(value);
        return hr;
    });
}

// The values come from props when it holds an options object, else from options, the object
// that names the window: a script passing one object as both works either way, and one that
// keeps the window's name apart from the values can.
HRESULT ComApplication::SetProperties(const kelm::VARIANT& options, const kelm::VARIANT& props)
{
    return runWindowMember(options, [&](AppMainFrame&) {
        kelm::IDispatch* const values = kelm::optionsObject(props);
        return writePanelProperties(findTargetWindow(options, nullptr),
                                    values != nullptr ? values : kelm::optionsObject(options));
    });
}

} // namespace automation
