// The values that cross the automation boundary: texts of counted UTF-16 units, the tagged
// VARIANT with its Windows type codes, and the argument and exception records of a dispatch
// call; with the conversions to and from the designer's own Variant.
#pragma once

#include "system/kelm_typelib.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelm {

class Variant;
struct IUnknown;
struct IDispatch;

// Type codes keep their Windows values: they travel to clients and scripts.
using VARTYPE = std::uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_I1 = 16;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_UI2 = 18;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_UI8 = 21;
inline constexpr VARTYPE VT_INT = 22;
inline constexpr VARTYPE VT_UINT = 23;
inline constexpr VARTYPE VT_BYREF = 0x4000;

using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// A text that is either null or a stored number of UTF-16 units, zeros among them.
class BSTR
{
public:
    BSTR() = default;
    explicit BSTR(std::u16string units) : m_units(std::move(units)) {}
    static BSTR fromString(const String& text);

    bool isNull() const { return !m_units.has_value(); }
    std::size_t length() const { return m_units ? m_units->size() : 0; }
    // The units; empty for a null text.
    const std::u16string& units() const;

    bool operator==(const BSTR&) const = default;

private:
    std::optional<std::u16string> m_units;
};

// A tagged automation value. Copies add a reference to a held object and clearing releases
// it, so a VARIANT owns what it holds; a by-reference value points at storage it does not own.
class VARIANT
{
public:
    VARIANT() noexcept = default;
    VARIANT(const VARIANT& other);
    VARIANT(VARIANT&& other) noexcept;
    VARIANT& operator=(const VARIANT& other);
    VARIANT& operator=(VARIANT&& other) noexcept;
    ~VARIANT() { clear(); }

    static VARIANT fromBool(bool value);
    static VARIANT fromI4(std::int32_t value);
    static VARIANT fromR8(double value);
    static VARIANT fromString(const String& text);
    static VARIANT fromError(HRESULT code);
    // Adds a reference to the object; null gives a VT_DISPATCH holding null.
    static VARIANT fromDispatch(IDispatch* object);
    static VARIANT fromUnknown(IUnknown* object);

    // Releases a held object and forgets a text; the value is VT_EMPTY afterwards.
    void clear() noexcept;

    VARTYPE vt = VT_EMPTY;
    union {
        std::int8_t cVal;
        std::uint8_t bVal;
        std::int16_t iVal;
        std::uint16_t uiVal;
        std::int32_t lVal;
        std::uint32_t ulVal;
        std::int64_t llVal = 0;   // a new value has every byte 0
        std::uint64_t ullVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        // VT_BYREF: the storage of the type without the flag (a VARIANT for VT_VARIANT).
        void* byref;
    };
    BSTR bstrVal;

private:
    void copyFrom(const VARIANT& other);
    void moveFrom(VARIANT& other) noexcept;
};

inline void VariantInit(VARIANT& value) noexcept { value.clear(); }
// Copying cannot fail here: there is no allocator that reports failure.
HRESULT VariantCopy(VARIANT& target, const VARIANT& source);
HRESULT VariantClear(VARIANT& value) noexcept;

// Converts source to type into target (which may be source itself). Numbers change kind
// with range checks (DISP_E_OVERFLOW), texts are read and written in the classic locale,
// booleans read "True"/"False" or numbers; VT_EMPTY converts to 0, "" or false; VT_NULL,
// objects and types outside VT_I4, VT_INT, VT_UINT, VT_R8, VT_BOOL and VT_BSTR give
// DISP_E_TYPEMISMATCH. A by-reference source is read through.
HRESULT VariantChangeType(VARIANT& target, const VARIANT& source, VARTYPE type);

String stringFromBSTR(const BSTR& text);
Variant variantFromVARIANT(const VARIANT& value);
void variantToVARIANT(const Variant& value, VARIANT& out);

// The arguments of a call, last argument first as the platform orders them; the first
// namedCount of them are the named ones, with their parameter positions in namedIds.
struct DispParams
{
    std::vector<VARIANT> args;
    std::vector<DISPID> namedIds;
};

// What a failing member reports: its code and a text for the client.
struct ExcepInfo
{
    HRESULT scode = S_OK;
    BSTR description;
};

// The dispatcher: finds the member of the id and invoke kind in the type information,
// checks the argument count, places named arguments by position, coerces every argument to
// its parameter's type and calls the member. A member's failure gives DISP_E_EXCEPTION with
// its code in the exception's scode; argumentError counts arguments as DispParams does.
HRESULT DispInvoke(IDispatch& object, const TypeInfo& typeInfo, DISPID member, std::uint16_t flags,
                   DispParams* params, VARIANT* result, ExcepInfo* exception, unsigned* argumentError);

} // namespace kelm
