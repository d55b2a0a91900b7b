/*
 * Turns a page number into its translated message name; the page's method only supplies its own
 * number and the setup's display definition.
 */
#include "gauges/setup_gaugepage.h"

#include "catalogue/setup_displaydefinition.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_stringarg.h"

kelm::String pageMessageName(std::uint16_t pageNumber, const DisplayDefinition& definition)
{
    switch (pageNumber) {
    case 0:
        return kelm::translate(L"All Screens");
    case 252:
        return kelm::translate(L"No CAN Rx Screen");
    case 253:
        return kelm::translate(L"Splash Screen");
    case 5:
        if (definition.isType8Family())
            return kelm::translate(L"Alarm Screen");
        // Outside family 8 this break leads to the numbered name, so page 5 becomes "Screen 5".
        break;
    case 6:
        if (definition.isType8Family())
            return kelm::translate(L"On Change Screen");
        break;
    default:
        break;
    }
    return kelm::translate(L"Screen %0").arg(pageNumber);
}

kelm::String GaugePage::messageName() const
{
    return pageMessageName(number(), setup().displayDefinition());
}
