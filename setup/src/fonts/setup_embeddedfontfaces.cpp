#include "fonts/setup_embeddedfontfaces.h"

#include "document/setup_setup.h"
#include "fonts/setup_embeddedfontdata.h"

#include "storage_ids.h"

std::vector<EmbeddedFontFace> embeddedFontFaces(const Setup& setup)
{
    const kelm::RCPtr<SetupItem> page(setup.page(ResourcePageNumber).get());
    std::vector<EmbeddedFontFace> faces;
    if (!page)
        return faces;
    const std::int32_t files = page->childCount(TID_GAUGE);
    for (std::int32_t file = 0; file < files; ++file) {
        kelm::RCPtr<SetupItem> fontItem = page->childAt(TID_GAUGE, file);
        if (!fontItem)
            continue;
        const std::int32_t count = fontItem->childCount(TID_GROUP);
        for (std::int32_t position = 0; position < count; ++position) {
            kelm::RCPtr<SetupItem> faceItem = fontItem->childAt(TID_GROUP, position);
            if (!faceItem)
                continue;
            faces.push_back({faceItem->getString(VID_NAME), faceItem, fontItem, position});
        }
    }
    return faces;
}
