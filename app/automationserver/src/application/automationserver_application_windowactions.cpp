// The members that act on the designer's windows: focus, close, screenshots, clicks and keys.

#include "application/automationserver_application.h"
#include "application/automationserver_windowmember.h"

namespace automation {

HRESULT ComApplication::FocusWindow(const kelm::VARIANT& /*options*/)
{
    return kelm::E_NOTIMPL;
}

HRESULT ComApplication::CloseWindow(const kelm::VARIANT& /*options*/, kelm::VARIANT* /*result*/)
{
    return kelm::E_NOTIMPL;
}

HRESULT ComApplication::TakeScreenShot(const kelm::VARIANT& /*options*/, kelm::VARIANT* /*result*/)
{
    return kelm::E_NOTIMPL;
}

HRESULT ComApplication::Click(const kelm::VARIANT& /*options*/)
{
    return kelm::E_NOTIMPL;
}

HRESULT ComApplication::Keyboard(const kelm::VARIANT& /*options*/)
{
    return kelm::E_NOTIMPL;
}

} // namespace automation
