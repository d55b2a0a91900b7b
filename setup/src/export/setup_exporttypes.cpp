#include "export/setup_exporttypes.h"

namespace Display {

FeatureRequirement FeatureRequirement::fromGate(const kelm::String& text, const FirmwareFeatureGate& gate)
{
    return {text, gate.rules(), gate.always()};
}

bool FeatureRequirement::supportedBy(std::string_view version) const
{
    for (const FirmwareFeatureRule& rule : rules) {
        if (rule.range.matches(version))
            return rule.result;
    }
    return supportedByDefault;
}

} // namespace Display
