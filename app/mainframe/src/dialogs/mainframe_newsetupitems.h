// The rows of the new-setup dialog: one display type each, with what the grid shows of it
// (name, resolution, description) and the three columns that show it. The Resolution column
// sorts by width × 10000 + height, so "800x480" comes after "640x480" and before "1024x600".
#pragma once

#include "catalogue/setup_displaytypes.h"

#include "base/kelm_string.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

#include <cstdint>
#include <functional>
#include <vector>

struct NewSetupItem
{
    std::uint16_t displayTypeId = 0;
    // A copy of the display type table's entry.
    DisplayTypeEntry entry{0, {}, {}};
    // The entry's name, or the display definition's model code when the entry has none.
    kelm::String name;
    // "<width>x<height>".
    kelm::String resolution;
    // name, resolution and description on three lines: the tool tip of every cell of the row.
    kelm::String summary;
    kelm::String description;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The row of entry from the facts of its display definition.
NewSetupItem makeNewSetupItem(const DisplayTypeEntry& entry, const kelm::String& modelCode,
                              const kelm::String& description, std::uint32_t width, std::uint32_t height);
// The row of entry with the facts of a display definition filled for its id.
NewSetupItem newSetupItemFor(const DisplayTypeEntry& entry);
// The rows of ids in their order, each made by makeRow; ids the table does not know are left out.
std::vector<NewSetupItem> newSetupItemsFor(const std::vector<int>& ids, const std::vector<DisplayTypeEntry>& table,
                                           const std::function<NewSetupItem(const DisplayTypeEntry&)>& makeRow);
// The rows of the display types offered for new setups.
std::vector<NewSetupItem> offeredNewSetupItems();

class NewSetupItemTraits : public kelm::ModelTraits<NewSetupItem>
{
public:
    static constexpr int columnName = 0;
    static constexpr int columnResolution = 1;
    static constexpr int columnDescription = 2;

    NewSetupItemTraits();

    kelm::String getDisplayText(const NewSetupItem& row, int column) const override;

    // The text a column's width is measured from (four spaces are added), empty for none.
    static kelm::String widthSample(int column);
    // The width a column without a sample takes; -1 for none.
    static int defaultWidth(int column);
};

// The resolution's sort key: width × 10000 + height.
std::int32_t resolutionSortKey(std::uint32_t width, std::uint32_t height);


using NewSetupRows = kelm::DequeModel<NewSetupItem, NewSetupItemTraits>;
