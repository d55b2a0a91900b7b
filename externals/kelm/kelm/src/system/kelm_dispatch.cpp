#include "system/kelm_dispatch.h"

#include "base/kelm_narrowcast.h"

#include <algorithm>
#include <optional>
#include <string>

namespace kelm {

namespace {

// A value an argument slot receives: a missing optional VARIANT arrives as scripts pass it.
HRESULT coerceArgument(const VARIANT& argument, const TypeParam& param, VARIANT& out)
{
    const VARIANT* value = &argument;
    if (argument.vt == (VT_BYREF | VT_VARIANT)) {
        if (argument.byref == nullptr)
            return DISP_E_TYPEMISMATCH;
        value = static_cast<const VARIANT*>(argument.byref);
    }
    switch (param.vt) {
    case VT_VARIANT:
        out = *value;
        return S_OK;
    case VT_DISPATCH:
        if (value->vt == VT_DISPATCH) {
            out = *value;
            return S_OK;
        }
        if (value->vt == (VT_BYREF | VT_DISPATCH) && value->byref != nullptr) {
            out = VARIANT::fromDispatch(*static_cast<IDispatch* const*>(value->byref));
            return S_OK;
        }
        return DISP_E_TYPEMISMATCH;
    default:
        return VariantChangeType(out, *value, param.vt);
    }
}

} // namespace

HRESULT DispInvoke(IDispatch& object, const TypeInfo& typeInfo, DISPID id, std::uint16_t flags,
                   DispParams* params, VARIANT* result, ExcepInfo* exception, unsigned* argumentError)
{
    static DispParams none;
    const DispParams& call = params != nullptr ? *params : none;
    const TypeMember* member = typeInfo.findMember(id, flags);
    if (member == nullptr)
        return DISP_E_MEMBERNOTFOUND;

    const std::size_t argCount = call.args.size();
    const std::size_t namedCount = call.namedIds.size();
    if (namedCount > argCount)
        return E_INVALIDARG;
    const bool put = member->kind == MemberKind::PropertyPut;
    if (put && (namedCount != 1 || call.namedIds[0] != DISPID_PROPERTYPUT))
        return DISP_E_PARAMNOTOPTIONAL;

    std::vector<std::size_t> inPositions;
    for (std::size_t p = 0; p < member->params.size(); ++p) {
        if (member->params[p].direction == ParamDirection::In)
            inPositions.push_back(p);
    }
    const std::size_t total = inPositions.size();
    if (argCount > total || argCount < member->requiredCount())
        return DISP_E_BADPARAMCOUNT;

    // Slot k of the member's [in] parameters takes the index of its argument in call.args.
    std::vector<std::optional<std::size_t>> slots(total);
    const std::size_t positional = argCount - namedCount;
    for (std::size_t k = 0; k < positional; ++k)
        slots[k] = argCount - 1 - k;
    for (std::size_t n = 0; n < namedCount; ++n) {
        const DISPID named = call.namedIds[n];
        std::size_t slot = 0;
        if (put && named == DISPID_PROPERTYPUT) {
            slot = total - 1;
        } else {
            if (named < 0 || static_cast<std::size_t>(named) >= total) {
                if (argumentError != nullptr)
                    *argumentError = static_cast<unsigned>(n);
                return DISP_E_PARAMNOTFOUND;
            }
            slot = static_cast<std::size_t>(named);
        }
        if (slots[slot]) {
            if (argumentError != nullptr)
                *argumentError = static_cast<unsigned>(n);
            return DISP_E_PARAMNOTFOUND;
        }
        slots[slot] = n;
    }

    std::vector<VARIANT> args(total);
    for (std::size_t k = 0; k < total; ++k) {
        const TypeParam& param = member->params[inPositions[k]];
        if (!slots[k]) {
            if (!param.optional)
                return DISP_E_PARAMNOTOPTIONAL;
            args[k] = VARIANT::fromError(DISP_E_PARAMNOTFOUND);
            continue;
        }
        const HRESULT hr = coerceArgument(call.args[*slots[k]], param, args[k]);
        if (FAILED(hr)) {
            if (argumentError != nullptr)
                *argumentError = static_cast<unsigned>(*slots[k]);
            return hr;
        }
    }

    if (!member->call)
        return E_NOTIMPL;
    // The member always gets a place for its value; a caller without one drops it.
    VARIANT retval;
    const HRESULT hr = member->call(object, args, member->hasRetval() ? &retval : nullptr);
    if (FAILED(hr)) {
        if (exception != nullptr)
            exception->scode = hr;
        return DISP_E_EXCEPTION;
    }
    if (result != nullptr)
        *result = std::move(retval);
    return hr;
}

DispatchPropertyTable::Entry* DispatchPropertyTable::find(const BSTR& name)
{
    const auto it = std::lower_bound(m_byName.begin(), m_byName.end(), name.units(),
                                     [this](std::size_t index, const std::u16string& wanted) {
                                         return m_entries[index].name.units() < wanted;
                                     });
    if (it == m_byName.end() || m_entries[*it].name.units() != name.units())
        return nullptr;
    return &m_entries[*it];
}

DispatchPropertyTable::Entry& DispatchPropertyTable::add(const BSTR& name, const VARIANT& value)
{
    const auto offset = narrow_cast<std::uint32_t>(m_entries.size());
    // Ids wrap from the smallest signed value upward; the last one is 0x7FFFFFFF.
    const auto id = static_cast<DISPID>(static_cast<std::uint32_t>(firstId) + offset);
    const auto position = std::lower_bound(m_byName.begin(), m_byName.end(), name.units(),
                                           [this](std::size_t index, const std::u16string& wanted) {
                                               return m_entries[index].name.units() < wanted;
                                           });
    const std::size_t positionIndex = static_cast<std::size_t>(position - m_byName.begin());
    m_byName.reserve(m_byName.size() + 1);
    m_entries.push_back(Entry{id, name.isNull() ? BSTR(std::u16string()) : name, value});
    m_byName.insert(m_byName.begin() + static_cast<std::ptrdiff_t>(positionIndex), m_entries.size() - 1);
    return m_entries.back();
}

DispatchPropertyTable::Entry* DispatchPropertyTable::at(DISPID id)
{
    const std::uint32_t offset = static_cast<std::uint32_t>(id) - static_cast<std::uint32_t>(firstId);
    if (offset >= m_entries.size())
        return nullptr;
    return &m_entries[offset];
}

IDispatch* optionsObject(const VARIANT& options)
{
    if (options.vt == VT_DISPATCH)
        return options.pdispVal;
    if (options.vt == (VT_DISPATCH | VT_BYREF) && options.byref != nullptr)
        return *static_cast<IDispatch* const*>(options.byref);
    return nullptr;
}

namespace {

// The property as the object answers it; false when it cannot be read or is an object.
bool readRaw(const String& name, IDispatch* object, VARIANT& value)
{
    if (object == nullptr)
        return false;
    const std::wstring wide = name.ToStdWstring();
    const wchar_t* names[] = {wide.c_str()};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id)))
        return false;
    DispParams none;
    if (FAILED(object->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                              nullptr)))
        return false;
    return value.vt != VT_UNKNOWN;
}

// The option changed straight from what the object answered, so the automation conversion
// rules apply to it (a null value is refused, not read as an empty one). An empty value
// takes the default like a missing one; storage another object points at is not read.
bool readAs(const String& name, IDispatch* object, VARTYPE type, VARIANT& out)
{
    VARIANT raw;
    if (!readRaw(name, object, raw) || raw.vt == VT_EMPTY || (raw.vt & VT_BYREF) != 0)
        return false;
    return SUCCEEDED(VariantChangeType(out, raw, type));
}

} // namespace

Variant readOption(const String& name, IDispatch* object)
{
    VARIANT value;
    if (!readRaw(name, object, value))
        return Variant();
    return variantFromVARIANT(value);
}

String readStringOption(const String& name, IDispatch* object, const String& fallback)
{
    VARIANT text;
    if (!readAs(name, object, VT_BSTR, text))
        return fallback;
    return stringFromBSTR(text.bstrVal);
}

bool readBoolOption(const String& name, IDispatch* object, bool fallback)
{
    VARIANT flag;
    if (!readAs(name, object, VT_BOOL, flag))
        return fallback;
    return flag.boolVal == VARIANT_TRUE;
}

} // namespace kelm
