/*
 * Builds the property descriptors of the filter parameters from their help entries. Each public
 * function creates its descriptor on the first call and hands out the same object afterwards.
 */
#include "channels/setup_channelfilterdescriptors.h"

#include "base/kelm_stringarg.h"
#include "xml/kelm_helpid.h"

namespace {

using Descriptor = std::shared_ptr<kelm::PropertyDescription>;

// The name comes from the id in the entry found, not from the argument, and the texts are copied,
// so a later change to the help entry does not reach the descriptor.
Descriptor describedBy(const char* helpId)
{
    const kelm::HelpIdData& entry = kelm::findHelpEntry(helpId);
    auto info = std::make_shared<kelm::PropertyDescription>();
    info->name = kelm::String::fromUtf8(entry.id);
    info->label = entry.title;
    info->description = entry.tip;
    info->category = filterParametersCategory();
    return info;
}

} // namespace

const kelm::PropertyDescription::Category& filterParametersCategory()
{
    // Built on the first call, so the label keeps the language in force at that moment.
    static const kelm::PropertyDescription::Category category{kelm::String(L"parameters"),
                                                              kelm::translate(L"Parameters")};
    return category;
}

// The static inside each generated function is what makes the object shared: callers receive a
// copy of the pointer, and a change made through one is seen by all. The macro is undefined again
// after the list.
#define SETUP_FILTER_DESCRIPTOR(function, helpId)                    \
    Descriptor function()                                            \
    {                                                                \
        static const Descriptor info = describedBy(helpId);          \
        return info;                                                 \
    }

SETUP_FILTER_DESCRIPTOR(filterValueLimitMinDescriptor, "filter/valueLimitMin")
SETUP_FILTER_DESCRIPTOR(filterValueLimitMaxDescriptor, "filter/valueLimitMax")
SETUP_FILTER_DESCRIPTOR(filterRateLimitRateDescriptor, "filter/rateLimitRate")
SETUP_FILTER_DESCRIPTOR(filterTimeUpdatePeriodMsDescriptor, "filter/timeUpdatePeriodMs")
SETUP_FILTER_DESCRIPTOR(filterTimeRollingPeriodMsDescriptor, "filter/timeRollingPeriodMs")
SETUP_FILTER_DESCRIPTOR(filterFilterTimeoutValueDescriptor, "filter/filterTimeoutValue")
SETUP_FILTER_DESCRIPTOR(filterFilterTimeoutMillisecDescriptor, "filter/filterTimeoutMillisec")
SETUP_FILTER_DESCRIPTOR(filterFilterResetSourceDescriptor, "filter/filterResetSource")
SETUP_FILTER_DESCRIPTOR(filterFilterResetTriggerDescriptor, "filter/filterResetTrigger")
SETUP_FILTER_DESCRIPTOR(filterFilterComparisonValueDescriptor, "filter/filterComparisonValue")
SETUP_FILTER_DESCRIPTOR(filterFilterComparatorDescriptor, "filter/filterComparator")
SETUP_FILTER_DESCRIPTOR(filterFilterErrorTextDescriptor, "filter/filterErrorText")
SETUP_FILTER_DESCRIPTOR(filterFilterErrorSourceDescriptor, "filter/filterErrorSource")

#undef SETUP_FILTER_DESCRIPTOR
