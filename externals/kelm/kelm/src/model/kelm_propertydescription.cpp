#include "model/kelm_propertydescription.h"

namespace kelm {

std::shared_ptr<PropertyDescription> makePropertyDescription(const String& name, const String& label,
                                                             const String& description)
{
    return std::make_shared<PropertyDescription>(PropertyDescription{name, label, description, 0, std::nullopt});
}

} // namespace kelm
