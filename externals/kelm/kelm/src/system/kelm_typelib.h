// The automation layer's result codes and identifiers, and the type library: a table of
// interfaces and their members with the dispatch ids clients call them by.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_uuid.h"

#include <cstdint>
#include <functional>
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
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresult(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresult(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = hresult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = hresult(0x80020005);
inline constexpr HRESULT DISP_E_OVERFLOW = hresult(0x8002000A);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = hresult(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = hresult(0x8002000F);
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
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr LCID LOCALE_NEUTRAL = 0;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x800;

inline constexpr std::uint16_t DISPATCH_METHOD = 1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUTREF = 8;

struct IDispatch;
class VARIANT;

enum class MemberKind
{
    Method,
    PropertyGet,
    PropertyPut,
};

enum class ParamDirection
{
    In,
    OutRetval,
};

struct TypeParam
{
    ParamDirection direction = ParamDirection::In;
    bool optional = false;
    std::uint16_t vt = 0;   // a VARTYPE; VT_DISPATCH for every interface pointer
    String name;            // empty for a property setter's value
};

// Reaches the member's operation on the object: the [in] arguments in parameter order,
// each already of its parameter's type, and the place of the [out, retval] value (null
// when the member has none or the caller wants none).
using MemberCall = std::function<HRESULT(IDispatch& object, std::vector<VARIANT>& args, VARIANT* result)>;

struct TypeMember
{
    String name;
    DISPID id = DISPID_UNKNOWN;
    MemberKind kind = MemberKind::Method;
    std::vector<TypeParam> params;
    String help;
    MemberCall call;

    std::size_t inCount() const;
    std::size_t requiredCount() const;
    bool hasRetval() const;
};

// The type information of one interface.
struct TypeInfo
{
    IID iid;
    String name;
    std::vector<TypeMember> members;
    bool dual = false;
    bool oleAutomation = false;

    // The dispatch id of the first name, compared without case; the names after it are the
    // member's parameter names and get their positions. Every name not found gets
    // DISPID_UNKNOWN and the call DISP_E_UNKNOWNNAME; null arrays give E_INVALIDARG.
    HRESULT idsOfNames(const wchar_t* const* names, unsigned count, DISPID* ids) const;

    // The member of the id that answers the invoke kind (a property get also answers a
    // method call); null when there is none.
    const TypeMember* findMember(DISPID id, std::uint16_t flags) const;
    bool hasId(DISPID id) const;
};

struct CoClassInfo
{
    Uuid clsid;
    String name;
    IID defaultInterface;
    bool appObject = false;
    bool creatable = false;
    bool predeclared = false;
};

struct TypeLibrary
{
    Uuid id;
    std::uint16_t majorVersion = 1;
    std::uint16_t minorVersion = 0;
    LCID lcid = LOCALE_NEUTRAL;
    std::vector<TypeInfo> interfaces;
    String name;
    std::vector<CoClassInfo> coclasses;

    // The entry of the interface, sharing ownership of the library; TYPE_E_ELEMENTNOTFOUND
    // and a null out when the library has no such interface.
    static HRESULT typeInfoOfGuid(const std::shared_ptr<const TypeLibrary>& library, const IID& iid,
                                  std::shared_ptr<const TypeInfo>& out);
};

} // namespace kelm
