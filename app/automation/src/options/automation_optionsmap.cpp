#include "options/automation_optionsmap.h"

#include <string>

namespace automation {

HRESULT ComOptionsMap::QueryInterface(const kelm::IID& riid, void** object)
{
    if (object == nullptr)
        return kelm::E_POINTER;
    if (riid == kelm::IID_IUnknown || riid == kelm::IID_IDispatch || riid == IID_IMillOptionsMap) {
        AddRef();
        *object = static_cast<IMillOptionsMap*>(this);
        return kelm::S_OK;
    }
    *object = nullptr;
    return kelm::E_NOINTERFACE;
}

HRESULT ComOptionsMap::GetIDsOfNames(const kelm::IID& riid, const wchar_t* const* names, unsigned count,
                                     kelm::LCID lcid, kelm::DISPID* ids)
{
    if (riid != kelm::IID_NULL)
        return kelm::DISP_E_UNKNOWNINTERFACE;
    if (count == 0)
        return kelm::S_OK;
    if (names == nullptr || ids == nullptr)
        return kelm::E_INVALIDARG;
    for (unsigned i = 0; i < count; ++i) {
        if (names[i] == nullptr) {
            ids[i] = kelm::DISPID_UNKNOWN;
            return kelm::DISP_E_UNKNOWNNAME;
        }
        kelm::DISPID id = kelm::DISPID_UNKNOWN;
        if (kelm::SUCCEEDED(ComDispatchObject::GetIDsOfNames(riid, &names[i], 1, lcid, &id))) {
            ids[i] = id;
            continue;
        }
        const auto* entry = m_properties.find(kelm::BSTR::fromString(kelm::String(names[i])));
        if (entry == nullptr) {
            ids[i] = kelm::DISPID_UNKNOWN;
            return kelm::DISP_E_UNKNOWNNAME;
        }
        ids[i] = entry->id;
    }
    return kelm::S_OK;
}

HRESULT ComOptionsMap::Invoke(kelm::DISPID member, const kelm::IID& riid, kelm::LCID lcid, std::uint16_t flags,
                              kelm::DispParams* params, kelm::VARIANT* result, kelm::ExcepInfo* exception,
                              unsigned* argumentError)
{
    const HRESULT base =
        ComDispatchObject::Invoke(member, riid, lcid, flags, params, result, exception, argumentError);
    if (kelm::SUCCEEDED(base))
        return base;
    // Only an id the interface does not know is a property of the map.
    if (base != kelm::DISP_E_MEMBERNOTFOUND && base != kelm::TYPE_E_CANTLOADLIBRARY)
        return base;
    if (argumentError != nullptr)
        *argumentError = 0;
    auto* entry = m_properties.at(member);
    if (entry == nullptr)
        return kelm::DISP_E_MEMBERNOTFOUND;
    const std::size_t argCount = params != nullptr ? params->args.size() : 0;
    if ((flags & kelm::DISPATCH_PROPERTYGET) != 0) {
        if (result == nullptr)
            return kelm::S_OK;
        if (argCount != 0)
            return kelm::E_INVALIDARG;
        return kelm::VariantCopy(*result, entry->value);
    }
    if ((flags & (kelm::DISPATCH_PROPERTYPUT | kelm::DISPATCH_PROPERTYPUTREF)) != 0) {
        if (argCount != 1 || params->namedIds.size() != 1 || params->namedIds[0] != kelm::DISPID_PROPERTYPUT)
            return kelm::DISP_E_PARAMNOTOPTIONAL;
        return kelm::VariantCopy(entry->value, params->args[0]);
    }
    return kelm::DISP_E_MEMBERNOTFOUND;
}

HRESULT ComOptionsMap::GetProperty(const kelm::BSTR& name, kelm::VARIANT* retval)
{
    const auto* entry = m_properties.find(name);
    if (entry == nullptr)
        return kelm::DISP_E_MEMBERNOTFOUND;
    if (retval == nullptr)
        return kelm::E_POINTER;
    return kelm::VariantCopy(*retval, entry->value);
}

HRESULT ComOptionsMap::SetProperty(const kelm::BSTR& name, const kelm::VARIANT& value)
{
    if (auto* entry = m_properties.find(name))
        return kelm::VariantCopy(entry->value, value);
    m_properties.add(name, value);
    return kelm::S_OK;
}

} // namespace automation
