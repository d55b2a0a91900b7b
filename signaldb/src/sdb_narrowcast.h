// A checked narrowing conversion whose failure names the conversion the way the designer's
// messages always have: the Windows compiler's spelling of the function signature, so that an
// import that shows the error shows the same text on every platform. The type names come from
// a small table, never from typeid, whose spelling differs between compilers.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace sdb {

// Thrown when a number does not fit the narrower type it is converted to.
class narrow_cast_error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

template <class T>
struct TypeSpelling;
template <>
struct TypeSpelling<unsigned char>
{
    static constexpr const char* Text = "unsigned char";
};
template <>
struct TypeSpelling<unsigned short>
{
    static constexpr const char* Text = "unsigned short";
};
template <>
struct TypeSpelling<unsigned int>
{
    static constexpr const char* Text = "unsigned int";
};
template <>
struct TypeSpelling<int>
{
    static constexpr const char* Text = "int";
};

// "unsigned short __cdecl sdb::narrow_cast<unsigned short,unsigned int>(unsigned int) failed"
template <class To, class From>
std::string narrowCastFailure()
{
    const std::string to = TypeSpelling<To>::Text;
    const std::string from = TypeSpelling<From>::Text;
    return to + " __cdecl sdb::narrow_cast<" + to + "," + from + ">(" + from + ") failed";
}

} // namespace detail

// The value as a To; narrow_cast_error when it does not fit.
template <class To, class From>
To narrow_cast(From value)
{
    if (!std::in_range<To>(value))
        throw narrow_cast_error(detail::narrowCastFailure<To, From>());
    return static_cast<To>(value);
}

} // namespace sdb
