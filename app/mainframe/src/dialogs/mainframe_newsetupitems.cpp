/*
 * Turns the offered display type ids into grid rows and defines how the grid shows and sorts them.
 * Each id is looked up in the display type table, newSetupItemFor() fills a definition for it, and
 * makeNewSetupItem() turns the facts into finished texts. The column functions of
 * NewSetupItemTraits hand out these stored texts; only the Resolution column computes a separate
 * sort value.
 */
#include "dialogs/mainframe_newsetupitems.h"

#include "catalogue/setup_displaydefinition.h"

#include "base/kelm_stringarg.h"

using kelm::String;

namespace {

constexpr std::int32_t ResolutionKeyFactor = 10000;

// Indexed by column number, so the order must match columnName, columnResolution and
// columnDescription.
const wchar_t* const WidthSamples[] = {L"ABC1234-56789", L"88888x88888", L"Display Description Information"};

} // namespace

NewSetupItem makeNewSetupItem(const DisplayTypeEntry& entry, const String& modelCode, const String& description,
                              std::uint32_t width, std::uint32_t height)
{
    NewSetupItem item;
    item.displayTypeId = static_cast<std::uint16_t>(entry.id);
    item.entry = entry;
    item.name = entry.model.empty() ? modelCode : entry.model;
    item.resolution = String(L"%0x%1").arg(width).arg(height);
    item.description = description;
    // Built from the item's own fields, so name, resolution and description must be set before it.
    item.summary = item.name + L"\n" + item.resolution + L"\n" + item.description;
    item.width = width;
    item.height = height;
    return item;
}

NewSetupItem newSetupItemFor(const DisplayTypeEntry& entry)
{
    DisplayDefinition definition;
    definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
    return makeNewSetupItem(entry, String::fromUtf8(definition.name), definition.shortDescription, definition.width,
                            definition.height);
}

// The order of ids decides, not that of the table: ids 7, 3, 9 with a table of 3 and 7 give the
// rows 7, 3. An id listed twice gives two rows; of two table entries with one id, the first
// counts.
std::vector<NewSetupItem> newSetupItemsFor(const std::vector<int>& ids, const std::vector<DisplayTypeEntry>& table,
                                           const std::function<NewSetupItem(const DisplayTypeEntry&)>& makeRow)
{
    std::vector<NewSetupItem> items;
    items.reserve(ids.size());
    for (const int id : ids) {
        for (const DisplayTypeEntry& entry : table) {
            if (entry.id == id) {
                items.push_back(makeRow(entry));
                break;
            }
        }
    }
    return items;
}

std::vector<NewSetupItem> offeredNewSetupItems()
{
    // The process's first call chose the help-generation mode of the list.
    return newSetupItemsFor(offeredDisplayTypes(false), displayTypeTable(), newSetupItemFor);
}

// Columns are numbered in the order they are added, which must follow the column constants. Titles
// are functions, so they are translated when asked for and not once at construction.
NewSetupItemTraits::NewSetupItemTraits()
{
    const auto summary = [](const NewSetupItem& row) { return row.summary; };

    auto& name = addColumn(String());
    name.titleFunction = [] { return kelm::translate(L"Display"); };
    name.displayText = [](const NewSetupItem& row) { return row.name; };
    name.editText = summary;

    auto& resolution = addColumn(String());
    resolution.titleFunction = [] { return kelm::translate(L"Resolution"); };
    resolution.displayText = [](const NewSetupItem& row) { return row.resolution; };
    resolution.editText = summary;
    kelm::bindValue(resolution, kelm::ValueRole::SortValue,
                    [](const NewSetupItem& row) { return resolutionSortKey(row.width, row.height); });

    auto& description = addColumn(String());
    description.titleFunction = [] { return kelm::translate(L"Description"); };
    description.displayText = [](const NewSetupItem& row) { return row.description; };
    description.editText = summary;
}

// Repeats the choice made by the displayText functions above; a change to a column's text belongs
// in both places.
String NewSetupItemTraits::getDisplayText(const NewSetupItem& row, int column) const
{
    switch (column) {
    case columnName: return row.name;
    case columnResolution: return row.resolution;
    case columnDescription: return row.description;
    default: return String();
    }
}

String NewSetupItemTraits::widthSample(int column)
{
    if (column < 0 || column >= static_cast<int>(std::size(WidthSamples)))
        return String();
    return WidthSamples[column];
}

int NewSetupItemTraits::defaultWidth(int /*column*/)
{
    return -1;
}

// The width decides and the height breaks ties while it stays below 10000: 800x480 gives 8000480
// and 1024x600 gives 10240600, although "1024x600" comes first as text. The sum is unsigned, so
// overflow wraps; from a width of 214749 on, the signed key can turn negative.
std::int32_t resolutionSortKey(std::uint32_t width, std::uint32_t height)
{
    // Wraps like the 32-bit key it is for sizes no display has.
    return static_cast<std::int32_t>(width * static_cast<std::uint32_t>(ResolutionKeyFactor) + height);
}
