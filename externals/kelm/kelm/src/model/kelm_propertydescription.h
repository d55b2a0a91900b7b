// The texts and flags that every property built for one setting shares (the bound property
// and the multi-selection properties over it).
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace kelm {

struct PropertyDescription
{
    // The property takes no part in editing a multi-selection.
    static constexpr std::uint32_t NoMultiEdit = 0x01;
    // A value that lives only in the object (a preview): the property archive skips it.
    static constexpr std::uint32_t NotArchived = 0x02;

    String name;          // the key under which the property is found and saved
    String label;         // the text shown beside the value
    String description;   // the help text
    std::uint32_t flags = 0;

    // The category a property set hangs the property under; none: the top level.
    struct Category
    {
        String name;
        String label;
    };
    std::optional<Category> category;

    bool noMultiEdit() const noexcept { return (flags & NoMultiEdit) != 0; }
    bool notArchived() const noexcept { return (flags & NotArchived) != 0; }
};

// The three texts with no flags.
std::shared_ptr<PropertyDescription> makePropertyDescription(const String& name, const String& label,
                                                             const String& description);

} // namespace kelm
