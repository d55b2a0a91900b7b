// Column widths kept between runs, in two text forms. The "cols" form stores every column's
// width by position, once in pixels and once in device-independent pixels, so widths come
// back at the same physical size on another screen density. The tagged form stores widths by
// column identity (a tag from the model), so they still fit when columns are reordered.
// Both readers and writers work on a bare GridAxis plus a scale percent and need no window;
// the grid functions wrap them and add the relayout.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "data/kelm_variant.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kelm {
class Archive;
class SettingsProperty;
} // namespace kelm

namespace kelm::gui {
class GridAxis;
} // namespace kelm::gui

namespace kelm::gui::wx {

class AbstractGrid;

// pixels × 100 / percent and back; a percent of 0 counts as 100.
double pixelsToDip(double pixels, int percent);
double dipToPixels(double dip, int percent);

// The "cols" group of archive, written from or read into axis. Reading sets the available
// extent first, then every width with the entry's resizable flag on for the moment; entries
// that are no finite width of 0 or more are skipped, entries beyond the count are refused by
// the axis. Archive errors propagate.
void serializeColumnWidths(GridAxis& axis, int percent, Archive& archive);
// The archive's XML text; the empty text when the archive fails.
String columnWidthsToText(GridAxis& axis, int percent, int n = 0);
// Never throws: a text that fails part way leaves what was applied before the failure.
void columnWidthsFromText(GridAxis& axis, int percent, const String& text, int n = 0);

// The same over a grid at its window's scale; loading ends with the grid's relayout.
void serializeColumnWidths(AbstractGrid& grid, Archive& archive);
String saveColumnWidths(AbstractGrid& grid, int n);
void loadColumnWidths(AbstractGrid& grid, const String& text, int n);
// The grid must outlive the property.
std::shared_ptr<SettingsProperty> GridColumnsSetting(AbstractGrid& grid, const String& name);

// A column sized by a sample of its text: the sample's width with four blanks after it, as
// measure gives it, else defaultWidth.
struct ColumnSample
{
    String sample;
    int defaultWidth = -1;
};
// A column with neither throws kelm::InternalException "Default col width not specified".
int sampledColumnWidth(const ColumnSample& column, const std::function<int(const String&)>& measure);
std::vector<int> sampledColumnWidths(const std::vector<ColumnSample>& columns,
                                     const std::function<int(const String&)>& measure);
// The grid's columns at those widths, measured in the grid's font.
void setSampledColumnWidths(AbstractGrid& grid, const std::vector<ColumnSample>& columns);

// Orders tags by Variant order; tags of kinds without an order between them go by kind, so
// the map never throws on insertion.
struct ColumnTagLess
{
    bool operator()(const Variant& left, const Variant& right) const;
};

// An empty, null or empty-text tag takes no part.
bool isUsableColumnTag(const Variant& tag);

// Header data role 12, then data role 12, then the column title, then "col_<c>"; the empty
// Variant without a model.
Variant columnTag(AbstractGrid& grid, int column);

class TaggedGridColumnWidths : public GuardedObject
{
public:
    using WidthMap = std::map<Variant, float, ColumnTagLess>;

    TaggedGridColumnWidths() = default;
    ~TaggedGridColumnWidths() override;

    const WidthMap& widths() const noexcept { return m_widths; }

    // Headless forms: tags[c] is column c's tag; a column without a tag takes no part.
    void captureColumn(const GridAxis& axis, const std::vector<Variant>& tags, int column);
    void captureAll(const GridAxis& axis, const std::vector<Variant>& tags);
    // Whether the column had a stored width to take.
    bool applyColumn(GridAxis& axis, const std::vector<Variant>& tags, int column) const;
    // An axis of one common size takes the first stored width: its entries past the largest
    // extent an axis holds read as 0 wide, and applied after it they would undo it.
    void applyAll(GridAxis& axis, const std::vector<Variant>& tags) const;
    void serialize(const String& name, GridAxis& axis, const std::vector<Variant>& tags, Archive& archive);
    String toText(GridAxis& axis, const std::vector<Variant>& tags);
    void fromText(GridAxis& axis, const std::vector<Variant>& tags, const String& text);

    // Over a grid: tags from columnTag, widths applied through setColWidth.
    void captureColumn(AbstractGrid& grid, int column);
    void captureAll(AbstractGrid& grid);
    bool applyColumn(AbstractGrid& grid, int column) const;
    void applyAll(AbstractGrid& grid) const;
    void serialize(const String& name, AbstractGrid& grid, Archive& archive);
    String toText(AbstractGrid& grid);
    void fromText(AbstractGrid& grid, const String& text);

    // The property holds this object through a guarded pointer: once it is gone the getter
    // answers the empty Variant and the setter does nothing.
    std::shared_ptr<SettingsProperty> settings(const String& name, AbstractGrid& grid);
    // A fresh object for every get and set.
    static std::shared_ptr<SettingsProperty> settingsStatic(const String& name, AbstractGrid& grid);

    // The "w" text of the map and its reader. Entries are read in order, each one Variant
    // text, ":", a number, then "," or the end, so text tags holding commas or colons come
    // back; an entry that does not parse, or a width not above 0, is skipped.
    String widthsText() const;
    void readWidthsText(const String& text);

private:
    void serializeWidths(GridAxis& axis, Archive& archive);

    WidthMap m_widths;
};

} // namespace kelm::gui::wx
