// The members that read and set view properties of the designer's windows.

#include "application/automationserver_application.h"
#include "application/automationserver_windowmember.h"

namespace automation {

HRESULT ComApplication::GetProperty(const kelm::VARIANT& /*options*/, const kelm::BSTR& /*name*/,
                                    kelm::VARIANT* /*result*/)
{
    return kelm::E_NOTIMPL;
}

HRESULT ComApplication::SetProperty(const kelm::VARIANT& /*options*/, const kelm::BSTR& /*name*/,
                                    const kelm::VARIANT& /*value*/)
{
    return kelm::E_NOTIMPL;
}

HRESULT ComApplication::GetProperties(const kelm::VARIANT& /*options*/, kelm::VARIANT* /*result*/)
{
    return kelm::E_NOTIMPL;
}

HRESULT ComApplication::SetProperties(const kelm::VARIANT& /*options*/, const kelm::VARIANT& /*props*/)
{
    return kelm::E_NOTIMPL;
}

} // namespace automation
