// Whether a firmware feature is available, by the unit's firmware version.
#pragma once

#include "xml/kelm_versionrange.h"

#include <string_view>
#include <vector>

struct FirmwareFeatureRule
{
    kelm::VersionRangeExpr range;
    bool result = false;
};

class FirmwareFeatureGate
{
public:
    // Closed: no rules, neither always nor possibly open.
    FirmwareFeatureGate() = default;

    static FirmwareFeatureGate openAlways();
    // One rule with the result true; an empty range text adds no rule and leaves the gate
    // as it was.
    static FirmwareFeatureGate fromRange(std::string_view rangeText);

    // Replaces the rules; possible follows always or any true result.
    void setRules(std::vector<FirmwareFeatureRule> rules);
    void setAlways(bool always);

    const std::vector<FirmwareFeatureRule>& rules() const { return m_rules; }
    bool always() const { return m_always; }
    bool possible() const { return m_possible; }
    // The display definition has an entry for the feature: the export names it as a
    // requirement, and the editors show its controls, exactly when there are rules.
    bool hasEntry() const { return !m_rules.empty(); }

private:
    void updatePossible();

    std::vector<FirmwareFeatureRule> m_rules;
    bool m_always = false;
    bool m_possible = false;
};
