/*
 * Builds the information record of a graphic, folds the records of a selection into one, and
 * decides which commands a selection allows and under which name a graphic is exported.
 * graphicInfoOf fills one record and lets whereUsedText walk from the graphic's dependents up to
 * their pages or channels. The merge expects a default record, one mergeGraphicInfo call per
 * graphic and finishGraphicInfo last: a text already finished as unused would count as a real
 * value and differ from the next one. Nothing is kept between calls.
 */
#include "rules/images_libraryrules.h"

#include "graphics/setup_graphic.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "text/kelm_listtext.h"
#include "text/kelm_valuetext.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace images {

namespace {

constexpr const wchar_t* ListSeparator = L",";
constexpr const wchar_t* DefaultExportName = L"image";
constexpr const wchar_t* DefaultExportExtension = L".png";

void mergeText(kelm::String& into, const kelm::String& text)
{
    // Texts "a", "a", "b" keep "a" twice and then give the marker; whatever differs from the
    // marker afterwards sets it again. An empty text after a filled one counts as different too.
    if (into.empty())
        into = text;
    else if (into != text)
        into = kelm::translate(L"{Multiple}");
}

// The item itself or its nearest ancestor of the type; null when none is.
kelm::RCPtr<SetupItem> ancestorOfType(const kelm::RCPtr<SetupItem>& item, std::uint16_t typeId)
{
    kelm::RCPtr<SetupItem> node = item;
    while (node) {
        if (node->typeId() == typeId)
            return node;
        // An item without a parent group, or a group without a parent item, ends the walk with
        // null.
        const kelm::RCPtr<SetupGroup> group = node->parentGroup();
        node = group ? group->parentItem() : kelm::RCPtr<SetupItem>();
    }
    return node;
}

std::uint16_t pageNumberOf(SetupItem& page)
{
    std::uint16_t number = 0;
    // A page whose number cannot be read gets 0, which whereUsedText leaves out of its list.
    if (!page.getValue(VID_IDNUM, &number, sizeof number))
        number = 0;
    return number;
}

} // namespace

void mergeGraphicInfo(GraphicInfoRecord& into, const GraphicInfoRecord& graphic)
{
    // Has to run before the file name is merged: the empty name is what marks the first graphic,
    // and mergeText fills it below. DitherMixed equals neither on nor off, so once reached it
    // stays.
    if (into.fileName.empty())
        into.dither = graphic.dither;
    else if (into.dither != graphic.dither)
        into.dither = DitherMixed;
    mergeText(into.fileName, graphic.fileName);
    mergeText(into.resolution, graphic.resolution);
    mergeText(into.size, graphic.size);
    mergeText(into.whereUsed, graphic.whereUsed);
}

void finishGraphicInfo(GraphicInfoRecord& record)
{
    if (record.whereUsed.empty())
        record.whereUsed = kelm::translate(L"[unused]");
}

GraphicInfoRecord graphicInfoOf(const Graphic& graphic)
{
    const kelm::String& path = graphic.file().path;
    GraphicInfoRecord record;
    record.fileName = kelm::PathExists(path) ? path : kelm::FileNameOf(path);
    record.resolution = kelm::translate(L"%0 x %1").arg(graphic.size().GetWidth()).arg(graphic.size().GetHeight());
    record.size = kelm::formatByteSize(graphic.storedDataSize());
    record.whereUsed = whereUsedText(graphic);
    record.dither = graphic.dither() ? DitherOn : DitherOff;
    return record;
}

kelm::String whereUsedText(const Graphic& graphic)
{
    const kelm::RCPtr<SetupItem>& item = graphic.item();
    if (!item || !item->isAttached())
        return kelm::String();

    std::vector<std::uint16_t> pages;
    std::vector<kelm::String> names;
    for (const kelm::RCPtr<SetupItem>& referrer : item->collectDependents()) {
        // The page is tried first, so a dependent below both a page and an output is listed as the
        // page; only one below neither gives its own name.
        if (const kelm::RCPtr<SetupItem> page = ancestorOfType(referrer, TID_SCREEN_PAGES))
            pages.push_back(pageNumberOf(*page));
        else if (const kelm::RCPtr<SetupItem> channel = ancestorOfType(referrer, TID_OUTPUT))
            names.push_back(channel->getString(VID_NAME));
        else
            names.push_back(referrer->getString(VID_NAME));
    }
    std::sort(pages.begin(), pages.end());
    // unique drops only neighbouring duplicates, hence the sort before it: pages 3, 1, 3 become 1,
    // 3, 3 and then 1, 3.
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    // A channel that shows the graphic twice is one use, as a page is.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    // With a setup that is no SetupModel the cast gives null, and each numbered page then adds an
    // empty text instead of its name.
    const auto* model = dynamic_cast<const SetupModel*>(item->setup());
    kelm::String text;
    for (const std::uint16_t number : pages) {
        if (number != 0)
            kelm::appendListItem(text, model ? model->pageName(number) : kelm::String(), ListSeparator);
    }
    for (const kelm::String& name : names)
        kelm::appendListItem(text, name, ListSeparator);
    return text;
}

BitmapPanelButtons bitmapPanelButtons(int selectedCount, int rowCount)
{
    // Replace needs exactly one graphic and merge at least two, so they are never enabled
    // together. Deleting unused graphics depends on the rows, not on the selection: 0 selected of
    // 5 rows leaves just import and that command.
    BitmapPanelButtons buttons;
    buttons.deleteGraphics = selectedCount >= 1;
    buttons.replace = selectedCount == 1;
    buttons.merge = selectedCount >= 2;
    buttons.import = true;
    buttons.exportGraphics = selectedCount >= 1;
    buttons.deleteUnused = rowCount >= 1;
    return buttons;
}

kelm::String exportTargetName(const kelm::String& storedPath)
{
    const kelm::String name = kelm::LeafName(storedPath);
    // Joined to a folder, "." would name the folder itself and ".." its parent, not a file in it.
    if (name.empty() || name == L"." || name == L"..")
        return DefaultExportName;
    return name;
}

kelm::String withImageExtension(const kelm::String& path)
{
    // Only a missing extension is filled in: "logo" becomes "logo.png", while "logo.bmp" stays as
    // it is.
    return kelm::FileExtension(path).empty() ? path + DefaultExportExtension : path;
}

} // namespace images
