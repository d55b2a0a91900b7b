/*
 * Setter and reader share one function-local static, constructed on first use.
 */
#include "document/setup_modelicons.h"

#include <utility>

namespace {

NamedIconLookup& installedLookup()
{
    static NamedIconLookup lookup;
    return lookup;
}

} // namespace

void setNamedIconLookup(NamedIconLookup lookup)
{
    installedLookup() = std::move(lookup);
}

kelm::Variant namedIcon(const std::string& name)
{
    const NamedIconLookup& lookup = installedLookup();
    // Calling an empty std::function would throw std::bad_function_call, hence the test.
    return lookup ? lookup(name) : kelm::Variant();
}
