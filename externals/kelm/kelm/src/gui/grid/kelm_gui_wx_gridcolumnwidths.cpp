/*
 * Saves grid column widths as archive text and puts them back, either by column position or under
 * a tag that identifies the column in the model. Both forms use one serialize routine for saving
 * and loading, which branches on archive.isLoading(). Loading hands the axis its stored total
 * before the widths. The tagged form goes through the map m_widths: saving captures the current
 * widths into it and then writes it, loading reads into it and then applies it to the columns
 * whose tags match. The last functions work out starting widths from sample texts.
 */
#include "gui/grid/kelm_gui_wx_gridcolumnwidths.h"

#include "base/kelm_exception.h"
#include "data/kelm_archive.h"
#include "data/kelm_storedrange.h"
#include "data/kelm_varianttext.h"
#include "gui/grid/kelm_gui_gridaxis.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"
#include "text/kelm_numbertext.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_archivexml.h"
#include "xml/kelm_settingsproperty.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include <wx/dcclient.h>

namespace kelm::gui::wx {

namespace {

constexpr int TagRole = 12;
constexpr std::int64_t NoColumnKey = -1;

// A percent of 0 counts as 100, which also keeps pixelsToDip from dividing by zero.
int effectivePercent(int percent)
{
    return percent == 0 ? 100 : percent;
}

// An extent from a stored number: NaN and a value beyond the stored range keep the fallback.
int toExtent(double value, int fallback)
{
    constexpr double limit = stored::MaxExtent;
    // The range test has to come before the cast: converting a double that int cannot hold is
    // undefined.
    return stored::within(value, -limit, limit) ? static_cast<int>(value) : fallback;
}

// A stored width the axes can take: not negative and within the stored range.
bool toWidth(double value, float& width)
{
    // On false, width is left as the caller set it.
    if (!stored::within(value, 0.0, static_cast<double>(stored::MaxExtent)))
        return false;
    width = static_cast<float>(value);
    return true;
}

// A stored total read over current: one beyond the stored range keeps current.
int storedTotal(int read, int current)
{
    return stored::inRangeOr(read, -stored::MaxExtent, stored::MaxExtent, current);
}

// An empty text gives no parts, not one empty part; serializeColumnWidths relies on this to see
// that a list is absent. Empty parts inside a text are kept, so "80;;120" gives three and 120
// stays at index 2.
std::vector<String> splitAt(const String& text, wchar_t separator)
{
    std::vector<String> parts;
    if (text.empty())
        return parts;
    String part;
    for (const wchar_t c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// A stored width as the axis can hold it. All entries of an axis of one common size must end
// within the largest extent: past it the later entries measure 0 and would be written so.
float fittedWidth(const GridAxis& axis, float width)
{
    if (!axis.isUniform())
        return width;
    // With 1000 columns the cap is 2147483 pixels. The max with 1 avoids dividing by zero on an
    // axis without entries.
    return std::min(width, static_cast<float>(INT_MAX / std::max(axis.count(), 1)));
}

void applyWidth(GridAxis& axis, int index, float width)
{
    // Saved widths come back also for columns the user may not resize.
    const bool resizable = axis.isResizable(index);
    axis.setResizable(index, true);
    axis.setSize(index, fittedWidth(axis, width));
    // The flag is put back, so loading a width does not change what the user may resize.
    axis.setResizable(index, resizable);
}

// The tag of column c stands at index c; the functions taking a tag list look it up by column
// number.
std::vector<Variant> columnTags(AbstractGrid& grid)
{
    std::vector<Variant> tags;
    const int count = grid.colAxis().count();
    // A negative count would turn into a huge size in the cast.
    tags.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int c = 0; c < count; ++c)
        tags.push_back(columnTag(grid, c));
    return tags;
}

// The end (exclusive) of the Variant text starting at first: a quoted text up to its closing
// quote, a list or map up to its closing bracket, anything else up to ':' or ','.
std::size_t variantTextEnd(const String& text, std::size_t first)
{
    const std::size_t n = text.length();
    std::size_t i = first;
    int depth = 0;
    bool quoted = false;
    while (i < n) {
        const wchar_t c = text[i];
        if (quoted) {
            // Together with the increment at the loop's end this steps over the escaped character,
            // so an escaped quote does not close the text.
            if (c == L'\\')
                ++i;
            else if (c == L'"') {
                quoted = false;
                if (depth == 0)
                    return i + 1;
            }
        } else if (c == L'"') {
            quoted = true;
        } else if (c == L'[' || c == L'{') {
            ++depth;
        } else if (c == L']' || c == L'}') {
            // The closing bracket belongs to the text. A stray one with nothing open takes depth
            // to -1 and ends the text too.
            if (--depth <= 0)
                return i + 1;
        } else if (depth == 0 && (c == L':' || c == L',')) {
            // Separators count only outside quotes and brackets: in "a:b":80 the first colon is
            // passed over and the result is 5, the index of the second.
            return i;
        }
        ++i;
    }
    // An unclosed quote or bracket runs to the end of the text.
    return n;
}

// The text reader gives plain digits a 64-bit kind, which the writer quotes: such a tag would
// come back from the next save as a text. Tags in 32 bits are read as the 32-bit integers the
// models give.
Variant numberTag(Variant tag)
{
    if (tag.kind() == VariantKind::Int64) {
        const std::int64_t value = tag.toInt64();
        if (value >= INT32_MIN && value <= INT32_MAX)
            return Variant(static_cast<std::int32_t>(value));
    } else if (tag.kind() == VariantKind::UInt64) {
        // An unsigned value needs only the upper bound: 42 becomes a 32-bit integer, 3000000000
        // keeps its kind.
        const std::uint64_t value = tag.toUInt64();
        if (value <= static_cast<std::uint64_t>(INT32_MAX))
            return Variant(static_cast<std::int32_t>(value));
    }
    return tag;
}

} // namespace

// 150 pixels at 125 percent are 120 dip; dipToPixels is the inverse.
double pixelsToDip(double pixels, int percent)
{
    return pixels * 100.0 / effectivePercent(percent);
}

double dipToPixels(double dip, int percent)
{
    return effectivePercent(percent) * dip / 100.0;
}

// Writes or reads the "cols" element, with the widths listed by column position. If the element
// cannot be opened, the axis stays as it is.
void serializeColumnWidths(GridAxis& axis, int percent, Archive& archive)
{
    ArchiveElementScope group(archive, true);
    if (!archive.beginElement(L"cols"))
        return;
    // Kept apart from total, which loading may overwrite, as the fallback for a stored total out
    // of range.
    const int current = axis.total();
    int total = current;
    double totalDp = pixelsToDip(total, percent);
    String widths;
    String widthsDp;
    if (!archive.isLoading()) {
        for (int i = 0; i < axis.count(); ++i) {
            if (i > 0) {
                widths += L';';
                widthsDp += L';';
            }
            const double size = axis.size(i);
            // Both units are written and loading prefers dip, so widths follow the display scale:
            // 150 pixels saved at 125 percent are stored as 120 dip and come back at 200 percent
            // as 240 pixels.
            widths += doubleToString(size);
            widthsDp += doubleToString(pixelsToDip(size, percent));
        }
    }
    archive.serializeChild(L"total", total);
    archive.serializeChild(L"total_dp", totalDp);
    archive.serializeChild(L"widths", widths);
    archive.serializeChild(L"widths_dp", widthsDp);
    if (!archive.isLoading())
        return;
    total = storedTotal(total, current);

    const std::vector<String> pixelList = splitAt(widths, L';');
    const std::vector<String> dipList = splitAt(widthsDp, L';');
    // Without a dip list the pixel list is used, and its values are applied unscaled.
    const bool useDip = !dipList.empty();
    // An unreadable dip total falls back to the pixel total, which needs no scaling.
    const int dipTotal = toExtent(totalDp, INT_MIN);
    // INT_MIN marks a dip total that toExtent refused. A total that leaves the stored range only
    // after scaling also falls back to the pixel total.
    axis.setAvailable(useDip && dipTotal != INT_MIN ? toExtent(std::round(dipToPixels(dipTotal, percent)), total)
                                                    : total);
    const std::vector<String>& entries = useDip ? dipList : pixelList;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i >= static_cast<std::size_t>(INT_MAX))
            break;
        // An entry that is unreadable, negative or too large is skipped and its column keeps its
        // width; later entries still match their own positions.
        bool ok = false;
        const double value = StringToDouble(entries[i], &ok);
        float width = 0.0f;
        // The nearest whole pixel: the axes truncate, and six digits of 37 px at 117 percent
        // come back as 36.99996, which would shrink the column with every save and load.
        if (ok && toWidth(useDip ? std::round(dipToPixels(value, percent)) : value, width)) {
            applyWidth(axis, static_cast<int>(i), width);
            // On a uniform axis one size holds for all entries, so the first usable width decides
            // and later ones must not replace it.
            if (axis.isUniform())
                break;
        }
    }
}

// The bits of n are added to the archive's mode. A failure gives an empty text, not a partial one.
String columnWidthsToText(GridAxis& axis, int percent, int n)
{
    try {
        ArchiveXml archive(Archive::Save | n);
        serializeColumnWidths(axis, percent, archive);
        String text;
        archive.toString(text, false);
        return text;
    } catch (const std::exception&) {
        return String();
    }
}

void columnWidthsFromText(GridAxis& axis, int percent, const String& text, int n)
{
    try {
        ArchiveXml archive(Archive::Load | n);
        // If parsing throws, the axis has not been touched yet.
        archive.parse(text);
        serializeColumnWidths(axis, percent, archive);
    } catch (const std::exception&) {
        // What was applied before the failure stays.
    }
}

void serializeColumnWidths(AbstractGrid& grid, Archive& archive)
{
    // The grid supplies the scale. The widths are set on its axis directly, so after loading the
    // grid has to be laid out again.
    serializeColumnWidths(grid.colAxis(), static_cast<int>(scalePercent(&grid)), archive);
    if (archive.isLoading())
        grid.relayout();
}

String saveColumnWidths(AbstractGrid& grid, int n)
{
    return columnWidthsToText(grid.colAxis(), static_cast<int>(scalePercent(&grid)), n);
}

void loadColumnWidths(AbstractGrid& grid, const String& text, int n)
{
    columnWidthsFromText(grid.colAxis(), static_cast<int>(scalePercent(&grid)), text, n);
    // Runs even when the text could not be read to the end, since widths applied before a failure
    // stay.
    grid.relayout();
}

std::shared_ptr<SettingsProperty> GridColumnsSetting(AbstractGrid& grid, const String& name)
{
    // Both lambdas keep this plain pointer, so the grid must outlive the property. The widths are
    // gathered anew at every read.
    AbstractGrid* target = &grid;
    return std::make_shared<SettingsPropertyLambda>(
        name, [target] { return Variant(saveColumnWidths(*target, 0)); },
        [target](const Variant& value) { loadColumnWidths(*target, value.toString(), 0); });
}

// When two tags cannot be compared, the order of their kinds decides, so the exception does not
// escape from a map lookup.
bool ColumnTagLess::operator()(const Variant& left, const Variant& right) const
{
    try {
        return left.compare(right) < 0;
    } catch (const std::exception&) {
        return left.kind() < right.kind();
    }
}

// Refuses empty and null values, NaN and empty texts. The integer -1 passes here; only columnTag
// filters it out.
bool isUsableColumnTag(const Variant& tag)
{
    if (tag.kind() == VariantKind::Empty || tag.kind() == VariantKind::Null)
        return false;
    // NaN has no place in an ordered map.
    if (tag.isFloating() && std::isnan(tag.toDouble()))
        return false;
    return !tag.isText() || !tag.toString().empty();
}

// Tries the header's tag, the column's data, the title and finally the position, in that order.
// The result is an empty Variant only when the grid has no model. Columns that end up with the
// same title share one stored width.
Variant columnTag(AbstractGrid& grid, int column)
{
    Model* model = grid.model();
    if (!model)
        return Variant();
    const ModelIndex index(-1, column);
    // The column traits answer -1 for a column given no key: every such column would share
    // one tag, and one column's width would land on all of them.
    const auto keyed = [](const Variant& tag) {
        // Floating tags skip the comparison with NoColumnKey, so no fraction is cut off to match
        // it.
        return isUsableColumnTag(tag) && !(tag.isNumeric() && !tag.isFloating() && tag.toInt64() == NoColumnKey);
    };
    Variant tag = model->headerData(index, TagRole);
    if (!keyed(tag))
        tag = model->data(index, TagRole);
    if (keyed(tag))
        return tag;
    const String title = model->columnTitle(column, ModelIndex());
    if (!title.empty())
        return Variant(title);
    // Column 3 without tag or title becomes "col_3"; such a width belongs to the position and does
    // not follow the column when it moves.
    return Variant(String(L"col_") + String(std::to_wstring(column)));
}

TaggedGridColumnWidths::~TaggedGridColumnWidths()
{
    m_widths.clear();
}

void TaggedGridColumnWidths::captureColumn(const GridAxis& axis, const std::vector<Variant>& tags, int column)
{
    // The tag list and the axis may differ in length, so the column is checked against both.
    if (column < 0 || static_cast<std::size_t>(column) >= tags.size() || column >= axis.count())
        return;
    const Variant& tag = tags[static_cast<std::size_t>(column)];
    if (isUsableColumnTag(tag))
        m_widths[tag] = axis.size(column);
}

// Adds to the map without clearing it: widths under tags the axis does not show now are kept and
// saved again. Where two columns share a tag, the later one wins.
void TaggedGridColumnWidths::captureAll(const GridAxis& axis, const std::vector<Variant>& tags)
{
    for (int c = 0; c < axis.count(); ++c)
        captureColumn(axis, tags, c);
}

// True only when a stored width was found and set. Unlike applyWidth, this leaves the resizable
// flag alone.
bool TaggedGridColumnWidths::applyColumn(GridAxis& axis, const std::vector<Variant>& tags, int column) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= tags.size())
        return false;
    const Variant& tag = tags[static_cast<std::size_t>(column)];
    if (!isUsableColumnTag(tag))
        return false;
    const auto found = m_widths.find(tag);
    if (found == m_widths.end())
        return false;
    axis.setSize(column, fittedWidth(axis, found->second));
    return true;
}

void TaggedGridColumnWidths::applyAll(GridAxis& axis, const std::vector<Variant>& tags) const
{
    // On a uniform axis the first column with a stored width sizes all of them, so the loop ends
    // there.
    for (int c = 0; c < axis.count(); ++c)
        if (applyColumn(axis, tags, c) && axis.isUniform())
            break;
}

String TaggedGridColumnWidths::widthsText() const
{
    String text;
    bool first = true;
    // The map's order makes the text independent of the column order.
    for (const auto& [tag, width] : m_widths) {
        bool ok = false;
        const String tagText = VariantToJsonText(tag, &ok);
        if (!ok)
            continue;
        if (!first)
            text += L',';
        // Cleared only once an entry is really written, so a skipped tag leaves no stray comma.
        first = false;
        text += tagText;
        text += L':';
        text += doubleToString(width);
    }
    return text;
}

// Merges the entries into m_widths; tags the text does not name keep their widths. In
// 7:80,"a,b":120 the first tag ends at index 1 and its width at the comma at 4; the second tag
// ends at 10, past the comma inside its quotes.
void TaggedGridColumnWidths::readWidthsText(const String& text)
{
    const std::size_t n = text.length();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t tagEnd = variantTextEnd(text, i);
        const String tagText = text.substr(i, tagEnd - i);
        // Searched from the end of the tag, because a tag may itself contain commas.
        std::size_t next = text.find(L',', tagEnd);
        if (next == String::npos)
            next = n;
        if (tagEnd < n && text[tagEnd] == L':') {
            bool tagOk = false;
            const Variant tag = numberTag(ParseVariantText(tagText, &tagOk));
            bool numberOk = false;
            const double width = StringToDouble(text.substr(tagEnd + 1, next - tagEnd - 1), &numberOk);
            float stored = 0.0f;
            // A width of 0 is refused here, though the list by position accepts it.
            if (tagOk && numberOk && width > 0.0 && toWidth(width, stored) && isUsableColumnTag(tag))
                m_widths[tag] = stored;
        }
        // next is never before i, so every pass moves forward, even over a malformed entry.
        i = next + 1;
    }
}

// Expects the caller to have opened the element, and only fills m_widths; applying is left to the
// caller. These widths are plain pixels and are not rescaled when the display scale has changed.
void TaggedGridColumnWidths::serializeWidths(GridAxis& axis, Archive& archive)
{
    const int current = axis.total();
    int total = current;
    String w;
    if (!archive.isLoading())
        w = widthsText();
    archive.serializeChild(L"total", total);
    archive.serializeChild(L"w", w);
    if (!archive.isLoading())
        return;
    // Auto-sizing axes lay out against the saved total.
    axis.setAvailable(storedTotal(total, current));
    readWidthsText(w);
}

// Saving captures the axis first, so current widths replace older ones under the same tags.
void TaggedGridColumnWidths::serialize(const String& name, GridAxis& axis, const std::vector<Variant>& tags,
                                       Archive& archive)
{
    if (!archive.isLoading()) {
        captureAll(axis, tags);
        // With nothing to save, not even an empty element is written.
        if (m_widths.empty())
            return;
    }
    {
        ArchiveElementScope group(archive, true);
        if (!archive.beginElement(name.wc_str()))
            return;
        serializeWidths(axis, archive);
    }
    // Applies the whole map, so widths captured earlier take effect too where the archive named no
    // new one.
    if (archive.isLoading())
        applyAll(axis, tags);
}

String TaggedGridColumnWidths::toText(GridAxis& axis, const std::vector<Variant>& tags)
{
    String text;
    try {
        ArchiveXml archive(Archive::Save);
        // The element name must be the one fromText uses, or saved widths would not be found
        // again.
        serialize(L"tagged_cols", axis, tags, archive);
        archive.toString(text, false);
    } catch (const std::exception&) {
    }
    return text;
}

void TaggedGridColumnWidths::fromText(GridAxis& axis, const std::vector<Variant>& tags, const String& text)
{
    try {
        ArchiveXml archive(Archive::Load);
        archive.parse(text);
        serialize(L"tagged_cols", axis, tags, archive);
    } catch (const std::exception&) {
    }
}

void TaggedGridColumnWidths::captureColumn(AbstractGrid& grid, int column)
{
    const Variant tag = columnTag(grid, column);
    if (isUsableColumnTag(tag) && column >= 0 && column < grid.colAxis().count())
        m_widths[tag] = grid.colAxis().size(column);
}

void TaggedGridColumnWidths::captureAll(AbstractGrid& grid)
{
    captureAll(grid.colAxis(), columnTags(grid));
}

bool TaggedGridColumnWidths::applyColumn(AbstractGrid& grid, int column) const
{
    const Variant tag = columnTag(grid, column);
    if (!isUsableColumnTag(tag))
        return false;
    const auto found = m_widths.find(tag);
    if (found == m_widths.end())
        return false;
    // Set through the grid, not its axis; this path makes no relayout call of its own.
    grid.setColWidth(column, fittedWidth(grid.colAxis(), found->second));
    return true;
}

void TaggedGridColumnWidths::applyAll(AbstractGrid& grid) const
{
    for (int c = 0; c < grid.colAxis().count(); ++c)
        if (applyColumn(grid, c) && grid.colAxis().isUniform())
            break;
}

// Follows the same steps as the overload with a tag list, but asks the model for the tags at the
// moment they are needed.
void TaggedGridColumnWidths::serialize(const String& name, AbstractGrid& grid, Archive& archive)
{
    if (!archive.isLoading()) {
        captureAll(grid);
        if (m_widths.empty())
            return;
    }
    {
        ArchiveElementScope group(archive, true);
        if (!archive.beginElement(name.wc_str()))
            return;
        serializeWidths(grid.colAxis(), archive);
    }
    if (archive.isLoading())
        applyAll(grid);
}

String TaggedGridColumnWidths::toText(AbstractGrid& grid)
{
    String text;
    try {
        ArchiveXml archive(Archive::Save);
        serialize(L"tagged_cols", grid, archive);
        archive.toString(text, false);
    } catch (const std::exception&) {
    }
    return text;
}

void TaggedGridColumnWidths::fromText(AbstractGrid& grid, const String& text)
{
    try {
        ArchiveXml archive(Archive::Load);
        archive.parse(text);
        serialize(L"tagged_cols", grid, archive);
    } catch (const std::exception&) {
    }
}

std::shared_ptr<SettingsProperty> TaggedGridColumnWidths::settings(const String& name, AbstractGrid& grid)
{
    // Once this object is gone the guarded pointer yields null: reading then gives an empty
    // Variant and writing does nothing. The grid is held by a plain pointer and must outlive the
    // property.
    const GuardedPtr<TaggedGridColumnWidths> self(this);
    AbstractGrid* target = &grid;
    return std::make_shared<SettingsPropertyLambda>(
        name,
        [self, target]() -> Variant {
            if (TaggedGridColumnWidths* widths = self.get())
                return Variant(widths->toText(*target));
            return Variant();
        },
        [self, target](const Variant& value) {
            if (TaggedGridColumnWidths* widths = self.get())
                widths->fromText(*target, value.toString());
        });
}

std::shared_ptr<SettingsProperty> TaggedGridColumnWidths::settingsStatic(const String& name, AbstractGrid& grid)
{
    AbstractGrid* target = &grid;
    // Each call works on a temporary map, so nothing is remembered between calls: stored widths
    // for tags the grid does not show are missing from the next save, unlike with settings.
    return std::make_shared<SettingsPropertyLambda>(
        name, [target] { return Variant(TaggedGridColumnWidths().toText(*target)); },
        [target](const Variant& value) { TaggedGridColumnWidths().fromText(*target, value.toString()); });
}

int sampledColumnWidth(const ColumnSample& column, const std::function<int(const String&)>& measure)
{
    // The sample wins over the default width; the four spaces leave some room beside the text.
    if (!column.sample.empty())
        return measure(column.sample + L"    ");
    // Zero is a valid default; a negative value means none was given.
    if (column.defaultWidth >= 0)
        return column.defaultWidth;
    throw InternalException(String(L"Default col width not specified"));
}

std::vector<int> sampledColumnWidths(const std::vector<ColumnSample>& columns,
                                     const std::function<int(const String&)>& measure)
{
    std::vector<int> widths;
    widths.reserve(columns.size());
    for (const ColumnSample& column : columns)
        widths.push_back(sampledColumnWidth(column, measure));
    return widths;
}

void setSampledColumnWidths(AbstractGrid& grid, const std::vector<ColumnSample>& columns)
{
    wxClientDC dc(&grid);
    // Text extents depend on the DC's font, so the grid's own is selected before measuring.
    dc.SetFont(grid.GetFont());
    // All widths are worked out before the grid is changed: a column with neither sample nor
    // default throws here and leaves the grid's widths alone.
    const std::vector<int> widths =
        sampledColumnWidths(columns, [&dc](const String& text) { return dc.GetTextExtent(text).GetWidth(); });
    grid.setColWidthsFromContent(widths.data(), widths.size());
}

} // namespace kelm::gui::wx
