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
    if (names[0] != nullptr) {
        const wxString wanted(names[0]);
        for (const TypeMember& member : members) {
            if (member.name.CmpNoCase(wanted) == 0) {
                ids[0] = member.id;
                break;
            }
        }
    }
    for (unsigned i = 0; i < count; ++i) {
        if (ids[i] == DISPID_UNKNOWN)
            result = DISP_E_UNKNOWNNAME;
    }
    return result;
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
