#include "system/kelm_typelib.h"

namespace kelm {

HRESULT TypeInfo::idsOfNames(const wchar_t* const* names, unsigned count, DISPID* ids) const
{
    if (count == 0)
        return S_OK;
    if (names == nullptr || ids == nullptr)
        return E_INVALIDARG;

    HRESULT result = S_OK;
    for (unsigned i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    const TypeMember* found = nullptr;
    if (names[0] != nullptr) {
        const wxString wanted(names[0]);
        for (const TypeMember& member : members) {
            if (member.name.CmpNoCase(wanted) == 0) {
                ids[0] = member.id;
                found = &member;
                break;
            }
        }
    }
    // A put shares its id with the get and names no parameter: look for the names among the
    // parameters of every member of the id.
    for (unsigned i = 1; found != nullptr && i < count; ++i) {
        if (names[i] == nullptr)
            continue;
        const wxString wanted(names[i]);
        for (const TypeMember& member : members) {
            if (member.id != found->id)
                continue;
            for (std::size_t p = 0; p < member.params.size(); ++p) {
                const TypeParam& param = member.params[p];
                if (param.direction == ParamDirection::In && !param.name.empty() &&
                    param.name.CmpNoCase(wanted) == 0) {
                    ids[i] = static_cast<DISPID>(p);
                    break;
                }
            }
            if (ids[i] != DISPID_UNKNOWN)
                break;
        }
    }
    for (unsigned i = 0; i < count; ++i) {
        if (ids[i] == DISPID_UNKNOWN)
            result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

const TypeMember* TypeInfo::findMember(DISPID id, std::uint16_t flags) const
{
    for (const TypeMember& member : members) {
        if (member.id != id)
            continue;
        switch (member.kind) {
        case MemberKind::Method:
            if ((flags & DISPATCH_METHOD) != 0)
                return &member;
            break;
        case MemberKind::PropertyGet:
            if ((flags & DISPATCH_PROPERTYGET) != 0)
                return &member;
            break;
        case MemberKind::PropertyPut:
            if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0)
                return &member;
            break;
        }
    }
    return nullptr;
}

bool TypeInfo::hasId(DISPID id) const
{
    for (const TypeMember& member : members) {
        if (member.id == id)
            return true;
    }
    return false;
}

std::size_t TypeMember::inCount() const
{
    std::size_t count = 0;
    for (const TypeParam& param : params)
        count += param.direction == ParamDirection::In ? 1 : 0;
    return count;
}

std::size_t TypeMember::requiredCount() const
{
    std::size_t count = 0;
    for (const TypeParam& param : params)
        count += param.direction == ParamDirection::In && !param.optional ? 1 : 0;
    return count;
}

bool TypeMember::hasRetval() const
{
    for (const TypeParam& param : params) {
        if (param.direction == ParamDirection::OutRetval)
            return true;
    }
    return false;
}

HRESULT TypeLibrary::typeInfoOfGuid(const std::shared_ptr<const TypeLibrary>& library, const IID& iid,
                                    std::shared_ptr<const TypeInfo>& out)
{
    out.reset();
    if (!library)
        return E_INVALIDARG;
    for (const TypeInfo& info : library->interfaces) {
        if (info.iid == iid) {
            out = std::shared_ptr<const TypeInfo>(library, &info);
            return S_OK;
        }
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

} // namespace kelm
