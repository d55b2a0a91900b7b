#include "gui/app/kelm_gui_wx_imageresources.h"

#include <algorithm>

namespace kelm::gui::wx {

void ImageResourceCollection::add(const ImageResourceRecord& record)
{
    std::vector<ImageResourceEntry>& entries = m_kinds[record.kind][record.fileName];
    const auto at = std::lower_bound(entries.begin(), entries.end(), record.scale,
                                     [](const ImageResourceEntry& entry, int scale) { return entry.scale < scale; });
    if (at != entries.end() && at->scale == record.scale)
        at->bytes = record.bytes;
    else
        entries.insert(at, ImageResourceEntry{record.scale, record.bytes});
}

const std::vector<ImageResourceEntry>* ImageResourceCollection::find(std::string_view kind, std::string_view name) const
{
    const auto names = m_kinds.find(kind);
    if (names == m_kinds.end())
        return nullptr;
    const auto entries = names->second.find(name);
    if (entries == names->second.end() || entries->second.empty())
        return nullptr;
    return &entries->second;
}

const ImageResourceEntry* ImageResourceCollection::find(std::string_view kind, std::string_view name, int scale) const
{
    const std::vector<ImageResourceEntry>* const entries = find(kind, name);
    if (!entries)
        return nullptr;
    const auto at = std::lower_bound(entries->begin(), entries->end(), scale,
                                     [](const ImageResourceEntry& entry, int wanted) { return entry.scale < wanted; });
    return at != entries->end() ? &*at : &entries->back();
}

} // namespace kelm::gui::wx
