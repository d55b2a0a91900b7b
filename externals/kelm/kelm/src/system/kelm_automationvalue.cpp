#include "system/kelm_automationvalue.h"

#include "system/kelm_comobject.h"

#include "data/kelm_variant.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace kelm {

namespace {

std::u16string utf16FromString(const String& text)
{
    std::u16string units;
    units.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const auto code = static_cast<std::uint32_t>(static_cast<wxUniChar>(*it).GetValue());
        if (code >= 0x10000 && code <= 0x10FFFF) {
            const std::uint32_t rest = code - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (rest >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (rest & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code <= 0xFFFF ? code : 0xFFFD));
        }
    }
    return units;
}

// Unpaired surrogates stay as they are: a text read from a client comes back unchanged.
String stringFromUtf16(const std::u16string& units)
{
    std::wstring wide;
    wide.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            const std::uint32_t code = 0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) +
                                       (static_cast<std::uint32_t>(units[i + 1]) - 0xDC00);
            wide.push_back(static_cast<wchar_t>(code));
            ++i;
        } else {
            wide.push_back(static_cast<wchar_t>(unit));
        }
    }
    return String(wide.data(), wide.size());
}

std::string narrowAscii(const std::u16string& units, bool& ascii)
{
    std::string text;
    ascii = true;
    for (char16_t unit : units) {
        if (unit >= 0x80) {
            ascii = false;
            return {};
        }
        text.push_back(static_cast<char>(unit));
    }
    return text;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool equalsNoCase(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

// The source reduced to one of three readings: an integer, a floating number or a text.
struct Reading
{
    enum Kind { Integer, Unsigned, Floating, Text, Bool } kind = Integer;
    std::int64_t integer = 0;
    std::uint64_t unsignedValue = 0;
    double floating = 0;
    bool boolean = false;
    std::u16string text;
    bool empty = false;   // VT_EMPTY: 0, false, and the empty text
    bool single = false;  // VT_R4: written with a float's digits
};

HRESULT readSource(const VARIANT& source, Reading& out)
{
    const VARIANT* value = &source;
    VARIANT view;
    if ((source.vt & VT_BYREF) != 0) {
        if (source.byref == nullptr)
            return E_INVALIDARG;
        const VARTYPE base = static_cast<VARTYPE>(source.vt & ~VT_BYREF);
        if (base == VT_VARIANT) {
            value = static_cast<const VARIANT*>(source.byref);
            if ((value->vt & VT_BYREF) != 0)
                return DISP_E_TYPEMISMATCH;
        } else {
            view.vt = base;
            switch (base) {
            case VT_I1: view.cVal = *static_cast<const std::int8_t*>(source.byref); break;
            case VT_UI1: view.bVal = *static_cast<const std::uint8_t*>(source.byref); break;
            case VT_I2: view.iVal = *static_cast<const std::int16_t*>(source.byref); break;
            case VT_UI2: view.uiVal = *static_cast<const std::uint16_t*>(source.byref); break;
            case VT_I4:
            case VT_INT: view.lVal = *static_cast<const std::int32_t*>(source.byref); break;
            case VT_UI4:
            case VT_UINT: view.ulVal = *static_cast<const std::uint32_t*>(source.byref); break;
            case VT_I8: view.llVal = *static_cast<const std::int64_t*>(source.byref); break;
            case VT_UI8: view.ullVal = *static_cast<const std::uint64_t*>(source.byref); break;
            case VT_R4: view.fltVal = *static_cast<const float*>(source.byref); break;
            case VT_R8: view.dblVal = *static_cast<const double*>(source.byref); break;
            case VT_BOOL: view.boolVal = *static_cast<const VARIANT_BOOL*>(source.byref); break;
            case VT_BSTR: view.bstrVal = *static_cast<const BSTR*>(source.byref); break;
            default: view.vt = VT_EMPTY; return DISP_E_TYPEMISMATCH;
            }
            value = &view;
        }
    }
    switch (value->vt) {
    case VT_EMPTY: out.kind = Reading::Integer; out.integer = 0; out.empty = true; return S_OK;
    case VT_I1: out.integer = value->cVal; return S_OK;
    case VT_UI1: out.integer = value->bVal; return S_OK;
    case VT_I2: out.integer = value->iVal; return S_OK;
    case VT_UI2: out.integer = value->uiVal; return S_OK;
    case VT_I4:
    case VT_INT: out.integer = value->lVal; return S_OK;
    case VT_UI4:
    case VT_UINT: out.integer = value->ulVal; return S_OK;
    case VT_I8: out.integer = value->llVal; return S_OK;
    case VT_UI8: out.kind = Reading::Unsigned; out.unsignedValue = value->ullVal; return S_OK;
    case VT_R4:
        out.kind = Reading::Floating;
        out.floating = value->fltVal;
        out.single = true;
        return S_OK;
    case VT_R8: out.kind = Reading::Floating; out.floating = value->dblVal; return S_OK;
    case VT_BOOL: out.kind = Reading::Bool; out.boolean = value->boolVal != 0; return S_OK;
    case VT_BSTR: out.kind = Reading::Text; out.text = value->bstrVal.units(); return S_OK;
    default: return DISP_E_TYPEMISMATCH;
    }
}

// A text as a number in the classic locale: an integer when it reads as one, else a double.
HRESULT parseNumber(const std::u16string& units, Reading& out)
{
    bool ascii = false;
    const std::string narrow = narrowAscii(units, ascii);
    const std::string_view text = trimmed(narrow);
    if (!ascii || text.empty())
        return DISP_E_TYPEMISMATCH;
    const std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    // from_chars takes a '-' of its own: "+-5" would read as -5.
    if (digits.size() != text.size() && !digits.empty() && digits.front() == '-')
        return DISP_E_TYPEMISMATCH;
    std::int64_t integer = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), integer);
    if (error == std::errc() && end == digits.data() + digits.size()) {
        out.kind = Reading::Integer;
        out.integer = integer;
        return S_OK;
    }
    double floating = 0;
    auto [fend, ferror] = std::from_chars(digits.data(), digits.data() + digits.size(), floating);
    if (ferror == std::errc::result_out_of_range) {
        // Out of range also means too small: such a number is 0 (or a denormal), not an
        // overflow. The wider type tells the two apart.
        long double wide = 0;
        auto [wend, werror] = std::from_chars(digits.data(), digits.data() + digits.size(), wide);
        if (werror != std::errc() || wend != digits.data() + digits.size() || !(std::fabs(wide) < 1.0L))
            return DISP_E_OVERFLOW;
        floating = static_cast<double>(wide);
        fend = wend;
        ferror = std::errc();
    }
    if (ferror != std::errc() || fend != digits.data() + digits.size() || !std::isfinite(floating))
        return DISP_E_TYPEMISMATCH;
    out.kind = Reading::Floating;
    out.floating = floating;
    return S_OK;
}

template <class T>
HRESULT toInteger(const Reading& reading, T& out)
{
    using Limits = std::numeric_limits<T>;
    switch (reading.kind) {
    case Reading::Bool:
        // True is -1: an unsigned target cannot hold it.
        if (reading.boolean && !Limits::is_signed)
            return DISP_E_OVERFLOW;
        out = reading.boolean ? static_cast<T>(-1) : T(0);
        return S_OK;
    case Reading::Integer:
        if (!std::in_range<T>(reading.integer))
            return DISP_E_OVERFLOW;
        out = static_cast<T>(reading.integer);
        return S_OK;
    case Reading::Unsigned:
        if (!std::in_range<T>(reading.unsignedValue))
            return DISP_E_OVERFLOW;
        out = static_cast<T>(reading.unsignedValue);
        return S_OK;
    case Reading::Floating: {
        // Halves round to even, as the platform's conversion does.
        const double rounded = std::nearbyint(reading.floating);
        if (!(rounded >= static_cast<double>(Limits::min()) && rounded <= static_cast<double>(Limits::max())))
            return DISP_E_OVERFLOW;
        out = static_cast<T>(rounded);
        return S_OK;
    }
    case Reading::Text: {
        Reading number;
        const HRESULT hr = parseNumber(reading.text, number);
        if (FAILED(hr))
            return hr;
        return toInteger(number, out);
    }
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT toDouble(const Reading& reading, double& out)
{
    switch (reading.kind) {
    case Reading::Bool: out = reading.boolean ? -1.0 : 0.0; return S_OK;
    case Reading::Integer: out = static_cast<double>(reading.integer); return S_OK;
    case Reading::Unsigned: out = static_cast<double>(reading.unsignedValue); return S_OK;
    case Reading::Floating: out = reading.floating; return S_OK;
    case Reading::Text: {
        Reading number;
        const HRESULT hr = parseNumber(reading.text, number);
        if (FAILED(hr))
            return hr;
        return toDouble(number, out);
    }
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT toBool(const Reading& reading, bool& out)
{
    switch (reading.kind) {
    case Reading::Bool: out = reading.boolean; return S_OK;
    case Reading::Integer: out = reading.integer != 0; return S_OK;
    case Reading::Unsigned: out = reading.unsignedValue != 0; return S_OK;
    case Reading::Floating: out = reading.floating != 0; return S_OK;
    case Reading::Text: {
        bool ascii = false;
        const std::string narrow = narrowAscii(reading.text, ascii);
        const std::string_view text = trimmed(narrow);
        if (ascii && equalsNoCase(text, "true")) {
            out = true;
            return S_OK;
        }
        if (ascii && equalsNoCase(text, "false")) {
            out = false;
            return S_OK;
        }
        Reading number;
        const HRESULT hr = parseNumber(reading.text, number);
        if (FAILED(hr))
            return hr;
        return toBool(number, out);
    }
    }
    return DISP_E_TYPEMISMATCH;
}

std::u16string asciiUnits(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

HRESULT toText(const Reading& reading, std::u16string& out)
{
    char buffer[64];
    if (reading.empty) {
        out.clear();
        return S_OK;
    }
    switch (reading.kind) {
    case Reading::Bool: out = asciiUnits(reading.boolean ? "True" : "False"); return S_OK;
    case Reading::Integer: {
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, reading.integer);
        out = asciiUnits(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        return S_OK;
    }
    case Reading::Unsigned: {
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, reading.unsignedValue);
        out = asciiUnits(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        return S_OK;
    }
    case Reading::Floating: {
        // A float widened to a double would show digits it never had ("0.10000000149011612").
        auto [end, error] = reading.single
                                ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(reading.floating))
                                : std::to_chars(buffer, buffer + sizeof buffer, reading.floating);
        out = asciiUnits(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        return S_OK;
    }
    case Reading::Text: out = reading.text; return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

} // namespace

BSTR BSTR::fromString(const String& text)
{
    return BSTR(utf16FromString(text));
}

const std::u16string& BSTR::units() const
{
    static const std::u16string none;
    return m_units ? *m_units : none;
}

VARIANT::VARIANT(const VARIANT& other)
{
    copyFrom(other);
}

VARIANT::VARIANT(VARIANT&& other) noexcept
{
    moveFrom(other);
}

VARIANT& VARIANT::operator=(const VARIANT& other)
{
    if (this != &other) {
        VARIANT copy(other);
        clear();
        moveFrom(copy);
    }
    return *this;
}

VARIANT& VARIANT::operator=(VARIANT&& other) noexcept
{
    if (this != &other) {
        clear();
        moveFrom(other);
    }
    return *this;
}

void VARIANT::copyFrom(const VARIANT& other)
{
    vt = other.vt;
    llVal = other.llVal;
    bstrVal = other.bstrVal;
    if (vt == VT_DISPATCH && pdispVal != nullptr)
        pdispVal->AddRef();
    else if (vt == VT_UNKNOWN && punkVal != nullptr)
        punkVal->AddRef();
}

void VARIANT::moveFrom(VARIANT& other) noexcept
{
    vt = other.vt;
    llVal = other.llVal;
    bstrVal = std::move(other.bstrVal);
    other.bstrVal = BSTR();
    other.vt = VT_EMPTY;
    other.llVal = 0;
}

void VARIANT::clear() noexcept
{
    if (vt == VT_DISPATCH && pdispVal != nullptr)
        pdispVal->Release();
    else if (vt == VT_UNKNOWN && punkVal != nullptr)
        punkVal->Release();
    vt = VT_EMPTY;
    llVal = 0;
    bstrVal = BSTR();
}

VARIANT VARIANT::fromBool(bool value)
{
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

VARIANT VARIANT::fromI4(std::int32_t value)
{
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT VARIANT::fromR8(double value)
{
    VARIANT v;
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

VARIANT VARIANT::fromString(const String& text)
{
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = BSTR::fromString(text);
    return v;
}

VARIANT VARIANT::fromError(HRESULT code)
{
    VARIANT v;
    v.vt = VT_ERROR;
    v.scode = code;
    return v;
}

VARIANT VARIANT::fromDispatch(IDispatch* object)
{
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    if (object != nullptr)
        object->AddRef();
    return v;
}

VARIANT VARIANT::fromUnknown(IUnknown* object)
{
    VARIANT v;
    v.vt = VT_UNKNOWN;
    v.punkVal = object;
    if (object != nullptr)
        object->AddRef();
    return v;
}

HRESULT VariantCopy(VARIANT& target, const VARIANT& source)
{
    target = source;
    return S_OK;
}

HRESULT VariantClear(VARIANT& value) noexcept
{
    value.clear();
    return S_OK;
}

HRESULT VariantChangeType(VARIANT& target, const VARIANT& source, VARTYPE type)
{
    Reading reading;
    HRESULT hr = readSource(source, reading);
    if (FAILED(hr))
        return hr;
    VARIANT result;
    switch (type) {
    case VT_I4:
    case VT_INT:
        hr = toInteger(reading, result.lVal);
        break;
    case VT_UINT:
        hr = toInteger(reading, result.ulVal);
        break;
    case VT_R8:
        hr = toDouble(reading, result.dblVal);
        break;
    case VT_BOOL: {
        bool value = false;
        hr = toBool(reading, value);
        result.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    case VT_BSTR: {
        // An empty source is the empty text, not a null one.
        std::u16string text;
        hr = toText(reading, text);
        result.bstrVal = BSTR(std::move(text));
        break;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
    if (FAILED(hr))
        return hr;
    result.vt = type;
    target = std::move(result);
    return S_OK;
}

String stringFromBSTR(const BSTR& text)
{
    return stringFromUtf16(text.units());
}

Variant variantFromVARIANT(const VARIANT& value)
{
    switch (value.vt) {
    case VT_NULL: return Variant(nullptr);
    case VT_I2: return Variant(static_cast<std::int32_t>(value.iVal));
    case VT_I4:
    case VT_INT: return Variant(value.lVal);
    case VT_I1: return Variant(static_cast<std::int32_t>(value.cVal));
    case VT_UI1: return Variant(static_cast<std::int32_t>(value.bVal));
    case VT_UI2: return Variant(static_cast<std::int32_t>(value.uiVal));
    case VT_R4: return Variant(value.fltVal);
    case VT_R8: return Variant(value.dblVal);
    case VT_BSTR: return Variant(stringFromBSTR(value.bstrVal));
    case VT_BOOL: return Variant(value.boolVal != 0);
    case VT_UI4:
    case VT_UINT: return Variant(value.ulVal);
    case VT_I8: return Variant(value.llVal);
    case VT_UI8: return Variant(value.ullVal);
    default: return Variant();
    }
}

void variantToVARIANT(const Variant& value, VARIANT& out)
{
    VariantInit(out);
    switch (value.kind()) {
    case VariantKind::Empty: out.vt = VT_NULL; break;
    case VariantKind::Bool: out = VARIANT::fromBool(value.toBool()); break;
    case VariantKind::Int32: out = VARIANT::fromI4(value.toInt32()); break;
    case VariantKind::UInt32:
    case VariantKind::Colour:
    case VariantKind::Hex:
        out.vt = VT_UI4;
        out.ulVal = value.kind() == VariantKind::Hex ? static_cast<std::uint32_t>(value.toHexValue())
                                                     : value.toUInt32();
        break;
    case VariantKind::Int64: out.vt = VT_I8; out.llVal = value.toInt64(); break;
    case VariantKind::UInt64: out.vt = VT_UI8; out.ullVal = value.toUInt64(); break;
    case VariantKind::Double: out = VARIANT::fromR8(value.toDouble()); break;
    case VariantKind::Float: out.vt = VT_R4; out.fltVal = static_cast<float>(value.toDouble()); break;
    case VariantKind::String: out = VARIANT::fromString(value.toString()); break;
    default: break;
    }
}

} // namespace kelm
