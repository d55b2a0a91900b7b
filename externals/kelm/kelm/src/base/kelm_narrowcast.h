// Checked numeric conversion: narrow_cast<T>(value) gives the value as a T, or raises
// narrow_cast_error when converting the result back does not give the value again; and
// saturatingCast<T>(value), the float-to-integer conversion that is defined for every value.
#pragma once

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace kelm {

// A programming error rather than a user-facing one: no log line, no translation.
class narrow_cast_error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The type's name as the Windows compiler spells it: messages (and the logs and reports that
// carry them) read the same from every build. Windows long is 32-bit, so code that means it
// uses int32_t; a 64-bit long here is "__int64".
template <typename T>
constexpr const char* compilerTypeName()
{
    if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, signed char>)
        return "signed char";
    else if constexpr (std::is_same_v<T, unsigned char>)
        return "unsigned char";
    else if constexpr (std::is_same_v<T, short>)
        return "short";
    else if constexpr (std::is_same_v<T, unsigned short>)
        return "unsigned short";
    else if constexpr (std::is_same_v<T, int>)
        return "int";
    else if constexpr (std::is_same_v<T, unsigned int>)
        return "unsigned int";
    else if constexpr (std::is_same_v<T, char32_t>)
        return "char32_t";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else if constexpr (std::is_same_v<T, double>)
        return "double";
    else if constexpr (std::is_same_v<T, long double>)
        return "long double";
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) == 8)
        return "__int64";
    else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T> && sizeof(T) == 8)
        return "unsigned __int64";
    else
        static_assert(sizeof(T) == 0, "no compiler spelling for this type");
}

namespace detail {

// Whether static_cast<To>(value) is defined behaviour. Only floating sources can go wrong: an
// integer target must hold the truncated value, a narrower floating target the magnitude.
template <typename To, typename From>
bool castIsDefined(From value)
{
    if constexpr (std::is_floating_point_v<From> && std::is_integral_v<To> && !std::is_same_v<To, bool>) {
        // Both bounds are 0 or powers of two, so exact in any floating type; NaN fails both.
        const From lowest = static_cast<From>(std::numeric_limits<To>::min());
        const From beyond = std::ldexp(From{1}, std::numeric_limits<To>::digits);
        return value >= lowest && value < beyond;
    } else if constexpr (std::is_floating_point_v<From> && std::is_floating_point_v<To> &&
                         (std::numeric_limits<To>::max_exponent < std::numeric_limits<From>::max_exponent)) {
        return !std::isfinite(value) || std::fabs(value) <= static_cast<From>(std::numeric_limits<To>::max());
    } else {
        return true;
    }
}

template <typename T, typename S>
std::string narrowCastFailure()
{
    const std::string target = compilerTypeName<T>();
    const std::string source = compilerTypeName<S>();
    return target + " __cdecl kelm::narrow_cast<" + target + "," + source + ">(" + source + ") failed";
}

} // namespace detail

// The round trip is the whole test: fractions, out-of-range and inexact values fail, while a
// value that comes back unchanged passes even when its sign changed (unsigned all ones to -1).
template <typename T, typename S>
T narrow_cast(S value)
{
    static_assert(std::is_arithmetic_v<T> && std::is_arithmetic_v<S>, "narrow_cast converts numbers");
    if constexpr (std::is_same_v<T, S>) {
        // Nothing can narrow; and a NaN, never equal to itself, must not fail.
        return value;
    } else {
        if (detail::castIsDefined<T>(value)) {
            const T result = static_cast<T>(value);
            if (detail::castIsDefined<S>(result) && static_cast<S>(result) == value)
                return result;
        }
        throw narrow_cast_error(detail::narrowCastFailure<T, S>());
    }
}

// A C++ conversion of a floating value outside the integer target's range (NaN included) is
// undefined: this one truncates toward zero, saturates at the target's bounds and gives 0 for
// NaN. A value just below the lowest one saturates to what truncating it would give.
template <typename T, typename F>
T saturatingCast(F value) noexcept
{
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_floating_point_v<F>,
                  "saturatingCast converts a floating value to an integer");
    if (std::isnan(value))
        return 0;
    if (value < static_cast<F>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (value >= std::ldexp(F{1}, std::numeric_limits<T>::digits))
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

} // namespace kelm
