/*
 * Finds the live setup item once, at construction, and reads the display type from it; fonts are
 * looked up again in the resource page on each request.
 */
#include "model/setup_obsidiasetup.h"

#include "fonts/setup_embeddedfontdata.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_items.h"

#include <utility>

namespace {

OB5_Item findSetupItem(OB5_Item root)
{
    for (const std::uint16_t typeId : SetupModel::SetupTypeIds) {
        const OB5_Item item = OB5_getItem(root, typeId, 0);
        if (item && !OB5_isItemDetached(item))
            return item;
    }
    return nullptr;
}

} // namespace

// m_setupItem is found through m_session because the parameter has been moved from by then, so
// m_session must stay declared first.
ObsidiaSetup::ObsidiaSetup(Obsidia5::Session session)
    : m_session(std::move(session)), m_setupItem(findSetupItem(OB5_getRoot(m_session.handle())))
{
    std::uint16_t displayType = 0;
    if (Obsidia5::getValueExact(m_setupItem, VID_DISPLAY_TYPE, &displayType, sizeof displayType))
        m_displayDefinition.setDisplayType(displayType);
}

FontData ObsidiaSetup::fontData(const kelm::String& fontName, std::int32_t style) const
{
    return embeddedFontData(findStoredResourcePage(m_setupItem), fontName, style);
}
