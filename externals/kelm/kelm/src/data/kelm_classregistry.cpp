/*
 * Asks the C++ ABI to demangle a type's name and frees the malloc'ed result once the text has been
 * made from it.
 */
#include "data/kelm_classregistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace kelm {

String demangledTypeName(const std::type_info& type)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return String::fromUtf8(status == 0 && readable ? readable.get() : type.name());
}

} // namespace kelm
