// The descriptors of the filter parameters that the filter kinds offer for editing: one shared
// object per help id, labelled and explained by its help entry (title and tip copied when the
// descriptor is first asked for, so the help texts load before), all in the "Parameters"
// category. The gauges' shared descriptor table lists them too.
#pragma once

#include "model/kelm_propertydescription.h"

#include <memory>

// The "Parameters" category (key "parameters"); its label passes translate once.
const kelm::PropertyDescription::Category& filterParametersCategory();

std::shared_ptr<kelm::PropertyDescription> filterValueLimitMinDescriptor();
std::shared_ptr<kelm::PropertyDescription> filterValueLimitMaxDescriptor();
std::shared_ptr<kelm::PropertyDescription> filterRateLimitRateDescriptor();
std::shared_ptr<kelm::PropertyDescription> filterTimeUpdatePeriodMsDescriptor();
std::shared_ptr<kelm::PropertyDescription> filterTimeRollingPeriodMsDescriptor();
std::shared_ptr<kelm::PropertyDescription> filterFilterTimeoutValueDescriptor();
std::shared_ptr<kelm::PropertyDescription> filterFilterTimeoutMillisecDescriptor();
std::shared_ptr<kelm::PropertyDescription> filterFilterResetSourceDescriptor();
std::shared_ptr<kelm::PropertyDescription> filterFilterResetTriggerDescriptor();
std::shared_ptr<kelm::PropertyDescription> filterFilterComparisonValueDescriptor();
std::shared_ptr<kelm::PropertyDescription> filterFilterComparatorDescriptor();
std::shared_ptr<kelm::PropertyDescription> filterFilterErrorTextDescriptor();
std::shared_ptr<kelm::PropertyDescription> filterFilterErrorSourceDescriptor();
