/*
 * Keeps the gate's rules and always flag, and a cached answer to whether the gate can be open at
 * all. Both setters end in updatePossible, so the cache follows either change.
 */
#include "catalogue/setup_firmwarefeaturegate.h"

#include <algorithm>
#include <utility>

FirmwareFeatureGate FirmwareFeatureGate::openAlways()
{
    FirmwareFeatureGate gate;
    gate.setAlways(true);
    return gate;
}

FirmwareFeatureGate FirmwareFeatureGate::fromRange(std::string_view rangeText)
{
    FirmwareFeatureGate gate;
    if (!rangeText.empty())
        gate.setRules({FirmwareFeatureRule{kelm::VersionRangeExpr(rangeText), true}});
    return gate;
}

void FirmwareFeatureGate::setRules(std::vector<FirmwareFeatureRule> rules)
{
    m_rules = std::move(rules);
    updatePossible();
}

void FirmwareFeatureGate::setAlways(bool always)
{
    m_always = always;
    updatePossible();
}

void FirmwareFeatureGate::updatePossible()
{
    // Ranges are not evaluated: one rule with result true is enough.
    m_possible = m_always || std::any_of(m_rules.begin(), m_rules.end(),
                                         [](const FirmwareFeatureRule& rule) { return rule.result; });
}
