#include "screens/setup_tagfilter.h"

#include "document/setup_modelicons.h"

#include "base/kelm_stringarg.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <utility>
#include <vector>

namespace {

std::wstring_view unitsOf(const kelm::String& text)
{
    return {text.wc_str(), text.length()};
}

int compareUnits(std::wstring_view a, std::wstring_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto l = static_cast<std::uint32_t>(a[i]);
        const auto r = static_cast<std::uint32_t>(b[i]);
        if (l != r)
            return l < r ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The order of the filter's tag rows: lower-case forms compared, as kelm::compareTextNoCase.
int compareNoCase(std::wstring_view a, std::wstring_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto l = static_cast<std::uint32_t>(std::towlower(static_cast<std::wint_t>(a[i])));
        const auto r = static_cast<std::uint32_t>(std::towlower(static_cast<std::wint_t>(b[i])));
        if (l != r)
            return l < r ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Calls visit with each element of a ";"-joined list, empty ones included; visit answers
// false to stop.
template <class Visit>
void forEachElement(std::wstring_view list, Visit visit)
{
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(L';', start);
        if (end == std::wstring_view::npos)
            end = list.size();
        if (!visit(list.substr(start, end - start)))
            return;
        start = end + 1;
    }
}

TagFilterItemTraits::CountDrawer& countDrawer()
{
    static TagFilterItemTraits::CountDrawer drawer;
    return drawer;
}

} // namespace

void fillEnumNames(kelm::EnumNameTable<TagFilterMode>& table)
{
    table.setDefaultValue(TagFilterMode::Any);
    table.add(TagFilterMode::Any, L"Any");
    table.add(TagFilterMode::All, L"All");
}

kelm::String tagFilterModeLabel(TagFilterMode mode)
{
    return mode == TagFilterMode::All ? kelm::translate(L"All") : kelm::translate(L"Any");
}

bool TagNameLess::operator()(std::wstring_view a, std::wstring_view b) const noexcept
{
    return compareUnits(a, b) < 0;
}

bool TagNameLess::operator()(const kelm::String& a, const kelm::String& b) const noexcept
{
    return compareUnits(unitsOf(a), unitsOf(b)) < 0;
}

bool TagNameLess::operator()(const kelm::String& a, std::wstring_view b) const noexcept
{
    return compareUnits(unitsOf(a), b) < 0;
}

bool TagNameLess::operator()(std::wstring_view a, const kelm::String& b) const noexcept
{
    return compareUnits(a, unitsOf(b)) < 0;
}

bool TagFilter::matches(const kelm::String& tagList, bool favourite) const
{
    const bool any = mode == TagFilterMode::Any;
    const bool isUntagged = tagList.empty() && !favourite;
    if (untagged) {
        if (isUntagged && any)
            return true;
        if (!isUntagged && !any)
            return false;
    }
    if (favourites) {
        if (favourite && any)
            return true;
        if (!favourite && !any)
            return false;
    }
    // Each selected tag counts once: a list that repeats one tag does not stand for another.
    std::vector<const kelm::String*> found;
    bool matched = false;
    forEachElement(unitsOf(tagList), [&](std::wstring_view element) {
        const auto selected = tags.find(element);
        if (selected == tags.end())
            return true;
        if (any) {
            matched = true;
            return false;
        }
        if (std::find(found.begin(), found.end(), &*selected) == found.end())
            found.push_back(&*selected);
        return true;
    });
    if (any)
        return matched;
    return found.size() == tags.size();
}

kelm::String describeTagFilter(const TagFilter& filter)
{
    if (!filter.enabled)
        return kelm::translate(L"(None)");
    std::vector<kelm::String> chosen;
    if (filter.untagged)
        chosen.push_back(kelm::translate(L"Untagged"));
    if (filter.favourites)
        chosen.push_back(kelm::translate(L"Favourites"));
    chosen.insert(chosen.end(), filter.tags.begin(), filter.tags.end());
    if (chosen.empty())
        return kelm::String();
    return kelm::String(kelm::translate(L"%0 Of: ").arg(tagFilterModeLabel(filter.mode))) +
           kelm::joinStrings(chosen, kelm::String(L", "));
}

// ---- TagFilterItemTraits

void TagFilterItemTraits::addNameColumn()
{
    auto& column = addColumn(kelm::String());
    column.flags = kelm::ModelFlag::Checkable;
    column.displayText = [](const TagFilterItemPtr& row) { return row->name; };
    column.editText = column.displayText;
    column.icon = true;
    column.values[kelm::ValueRole::CheckState] = [](const TagFilterItemPtr& row) { return kelm::Variant(row->checked); };
    column.setters[kelm::ValueRole::CheckState] = [](TagFilterItemPtr& row, const kelm::Variant& value) {
        row->checked = value.toBool();
        return true;
    };
    column.values[kelm::ValueRole::Image] = [](const TagFilterItemPtr& row) {
        switch (row->kind) {
        case TagFilterItem::Untagged:
            return namedIcon("radio-unchecked.png");
        case TagFilterItem::Favourites:
            return namedIcon("star-filled.png");
        default:
            return namedIcon("label.png");
        }
    };
    column.draw = [](const TagFilterItemPtr& row, const kelm::FieldTraitsDrawParams& params) {
        const CountDrawer& drawer = countDrawer();
        return drawer && drawer(*row, params);
    };
}

kelm::String TagFilterItemTraits::getDisplayText(const TagFilterItemPtr& row, int /*column*/) const
{
    return row->name;
}

void TagFilterItemTraits::setCountDrawer(CountDrawer drawer)
{
    countDrawer() = std::move(drawer);
}

// ---- TagFilterModel

TagFilterModel::TagFilterModel()
    : m_untagged(kelm::makeRC<TagFilterItem>(kelm::translate(L"Untagged"), TagFilterItem::Untagged)),
      m_favourites(kelm::makeRC<TagFilterItem>(kelm::translate(L"Favourites"), TagFilterItem::Favourites))
{
    appendSpecial(m_untagged);
    appendSpecial(m_favourites);
}

void TagFilterModel::appendSpecial(const TagFilterItemPtr& item)
{
    rows().push_back(item);
    const int row = static_cast<int>(rows().size() - 1);
    rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
    emitReset();
}

std::pair<std::size_t, bool> TagFilterModel::locateTag(std::wstring_view name) const
{
    const auto first = rows().begin() + 2;
    const auto place = std::lower_bound(first, rows().end(), name, [](const TagFilterItemPtr& row, std::wstring_view probe) {
        return compareNoCase(unitsOf(row->name), probe) < 0;
    });
    // Names that differ only in case compare equal: the exact one may stand anywhere in their run.
    for (auto at = place; at != rows().end() && compareNoCase(unitsOf((*at)->name), name) == 0; ++at) {
        if (unitsOf((*at)->name) == name)
            return {static_cast<std::size_t>(at - rows().begin()), true};
    }
    return {static_cast<std::size_t>(place - rows().begin()), false};
}

TagFilterItemPtr TagFilterModel::countTag(std::wstring_view name)
{
    const auto [row, found] = locateTag(name);
    if (found) {
        ++rows()[row]->count;
        return rows()[row];
    }
    auto item = kelm::makeRC<TagFilterItem>(kelm::String(std::wstring(name)), TagFilterItem::Tag);
    item->count = 1;
    rows().insert(rows().begin() + static_cast<std::ptrdiff_t>(row), item);
    rowsInserted.emit(kelm::ModelIndex::invalid(), static_cast<int>(row), static_cast<int>(row));
    return item;
}

TagFilterItemPtr TagFilterModel::countTag(const kelm::String& name)
{
    return countTag(unitsOf(name));
}

void TagFilterModel::countEntry(const kelm::String& tagList, bool favourite)
{
    bool tagged = false;
    if (favourite)
        ++m_favourites->count;
    forEachElement(unitsOf(tagList), [&](std::wstring_view element) {
        if (!element.empty()) {
            countTag(element);
            tagged = true;
        }
        return true;
    });
    if (!favourite && !tagged)
        ++m_untagged->count;
}

void TagFilterModel::resetCounts()
{
    for (const TagFilterItemPtr& row : rows())
        row->count = 0;
}

TagFilterItemPtr TagFilterModel::findTag(const kelm::String& name) const
{
    const auto [row, found] = locateTag(unitsOf(name));
    return found ? rows()[row] : TagFilterItemPtr();
}

void TagFilterModel::copyCountsFrom(const TagFilterModel& other)
{
    resetCounts();
    for (std::size_t row = 2; row < other.rows().size(); ++row)
        countTag(unitsOf(other.rows()[row]->name));
    for (std::size_t row = 2; row < rows().size(); ++row) {
        const TagFilterItemPtr& own = rows()[row];
        const TagFilterItemPtr theirs = other.findTag(own->name);
        own->count = theirs ? theirs->count : 0;
    }
    m_untagged->count = other.m_untagged->count;
    m_favourites->count = other.m_favourites->count;
    emitReset();
}

void TagFilterModel::applyFilter(const TagFilter& filter)
{
    m_mode = filter.mode;
    m_enabled = filter.enabled;
    m_untagged->checked = filter.untagged;
    m_favourites->checked = filter.favourites;
    for (const kelm::String& name : filter.tags) {
        if (!findTag(name))
            countTag(name)->count = 0;
    }
    for (std::size_t row = 2; row < rows().size(); ++row)
        rows()[row]->checked = filter.tags.contains(rows()[row]->name);
    emitReset();
}

TagFilter TagFilterModel::filter() const
{
    TagFilter result;
    result.enabled = m_enabled;
    result.mode = m_mode;
    result.untagged = m_untagged->checked;
    result.favourites = m_favourites->checked;
    for (std::size_t row = 2; row < rows().size(); ++row) {
        if (rows()[row]->checked)
            result.tags.insert(rows()[row]->name);
    }
    return result;
}

int TagFilterModel::checkState() const
{
    if (rows().empty())
        return 0;
    const bool first = rows().front()->checked;
    for (const TagFilterItemPtr& row : rows()) {
        if (row->checked != first)
            return 2;
    }
    return first ? 1 : 0;
}

void TagFilterModel::setAllChecked(bool checked)
{
    for (const TagFilterItemPtr& row : rows())
        row->checked = checked;
    emitReset();
}

void TagFilterModel::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emitReset();
}

void TagFilterModel::setMode(TagFilterMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emitReset();
}
