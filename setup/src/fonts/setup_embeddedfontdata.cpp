#include "fonts/setup_embeddedfontdata.h"

#include "document/setup_itemadaptor.h"

#include "storage_ids.h"
#include "storage_items.h"

OB5_Item findStoredResourcePage(OB5_Item setupItem)
{
    if (!setupItem || OB5_isItemDetached(setupItem))
        return nullptr;
    return OB5_findShallow(setupItem, TID_SCREEN_PAGES, VID_IDNUM, &ResourcePageNumber);
}

FontData embeddedFontData(OB5_Item resourcePage, const kelm::String& fontName, std::int32_t style)
{
    if (!resourcePage || OB5_isItemDetached(resourcePage))
        return {};
    // The match is the face row of the style; the bytes belong to the font item that holds it.
    const OB5_Item faceRow = SetupItemAdaptor(resourcePage).findFontItem(fontName, style).storageItem();
    if (!faceRow || OB5_isItemDetached(faceRow))
        return {};
    const OB5_Item fontItem = OB5_getParent(faceRow);
    if (!fontItem || OB5_moveItemToRam(fontItem) != OB5_OK)
        return {};

    FontData result;
    result.faceIndex = static_cast<std::int32_t>(Obsidia5::getU32Or(faceRow, VID_FONT_FREETYPE_FACE_INDEX, 0));
    result.data = static_cast<const std::uint8_t*>(OB5_getValuePtr(fontItem, VID_DATA));
    std::uint32_t size = 0;
    if (OB5_getValueSize(fontItem, VID_DATA_SIZE) == sizeof(size))
        OB5_getValue(fontItem, VID_DATA_SIZE, &size, sizeof(size));
    result.size = result.data ? size : 0;
    return result;
}

FontData Setup::fontData(const kelm::String& fontName, std::int32_t style) const
{
    const kelm::RCPtr<SetupItemImpl> item = setupItem();
    return embeddedFontData(item ? findStoredResourcePage(item->storageItem()) : nullptr, fontName, style);
}
