// The options map scripts create and fill with any names, to pass as a member's options.
#pragma once

#include "contract/automation_contract.h"

#include "system/kelm_dispatch.h"

namespace automation {

class ComOptionsMap : public kelm::ComDispatchObject<IMillOptionsMap>
{
public:
    ComOptionsMap() = default;

    HRESULT QueryInterface(const kelm::IID& riid, void** object) override;
    // The interface's own names first (without case), then the map's (with case); the first
    // name found in neither stops the call.
    HRESULT GetIDsOfNames(const kelm::IID& riid, const wchar_t* const* names, unsigned count, kelm::LCID lcid,
                          kelm::DISPID* ids) override;
    // The interface's members first; what they do not know is a property of the map.
    HRESULT Invoke(kelm::DISPID member, const kelm::IID& riid, kelm::LCID lcid, std::uint16_t flags,
                   kelm::DispParams* params, kelm::VARIANT* result, kelm::ExcepInfo* exception,
                   unsigned* argumentError) override;

    HRESULT GetProperty(const kelm::BSTR& name, kelm::VARIANT* retval) override;
    HRESULT SetProperty(const kelm::BSTR& name, const kelm::VARIANT& value) override;

protected:
    ~ComOptionsMap() override = default;

private:
    kelm::DispatchPropertyTable m_properties;
};

} // namespace automation
