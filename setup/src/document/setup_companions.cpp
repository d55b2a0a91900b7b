#include "document/setup_companions.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"

#include <cstdint>

SetupCompanionFactories& setupCompanionFactories()
{
    static SetupCompanionFactories factories;
    return factories;
}

kelm::String SetupScreen::pageDisplayName(SetupItem& page) const
{
    kelm::String name = page.getString(VID_NAME);
    if (!name.empty())
        return name;
    std::uint16_t number = 0;
    page.getValue(VID_IDNUM, &number, sizeof number);
    return kelm::translate(L"Screen %0").arg(number);
}
