// The automation layer's result codes and identifiers, and the type library: a table of
// interfaces and their members with the dispatch ids clients call them by.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_uuid.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelm {

// Result codes keep their Windows values: clients and scripts compare against them.
using HRESULT = std::int32_t;
using DISPID = std::int32_t;
using LCID = std::uint32_t;
using IID = Uuid;

inline constexpr HRESULT hresult(std::uint32_t code) { return static_cast<HRESULT>(code); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = hresult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = hresult(0x80004002);
inline constexpr HRESULT E_POINTER = hresult(0x80004003);
inline constexpr HRESULT E_FAIL = hresult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = hresult(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = hresult(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = hresult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = hresult(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = hresult(0x80040110);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = hresult(0x80020006);
inline constexpr HRESULT DISP_E_EXCEPTION = hresult(0x80020009);
inline constexpr HRESULT DISP_E_BADINDEX = hresult(0x8002000B);
inline constexpr HRESULT TYPE_E_REGISTRYACCESS = hresult(0x8002801C);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = hresult(0x8002801D);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = hresult(0x8002802B);
inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = hresult(0x80029C4A);

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr LCID LOCALE_NEUTRAL = 0;

struct TypeMember
{
    String name;
    DISPID id = DISPID_UNKNOWN;
};

// The type information of one interface.
struct TypeInfo
{
    IID iid;
    String name;
    std::vector<TypeMember> members;

    // The dispatch id of the first name, compared without case. The names after it would
    // be argument names, which the table does not hold. Every name not found gets
    // DISPID_UNKNOWN and the call DISP_E_UNKNOWNNAME; null arrays give E_INVALIDARG.
    HRESULT idsOfNames(const wchar_t* const* names, unsigned count, DISPID* ids) const;
};

struct TypeLibrary
{
    Uuid id;
    std::uint16_t majorVersion = 1;
    std::uint16_t minorVersion = 0;
    LCID lcid = LOCALE_NEUTRAL;
    std::vector<TypeInfo> interfaces;

    // The entry of the interface, sharing ownership of the library; TYPE_E_ELEMENTNOTFOUND
    // and a null out when the library has no such interface.
    static HRESULT typeInfoOfGuid(const std::shared_ptr<const TypeLibrary>& library, const IID& iid,
                                  std::shared_ptr<const TypeInfo>& out);
};

} // namespace kelm
