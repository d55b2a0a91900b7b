#include "gui/colours/kelm_gui_colourmodels.h"

#include "base/kelm_stringarg.h"
#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/colours/kelm_gui_wx_colourpickerdialog.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace kelm::gui::wx {

namespace {

// The groups every registry has before its custom ones: System, Named, Preferences.
constexpr int BuiltInGroups = 3;

// Entries are held by pointer: a SmartColour subscribes to its source by address, and moving
// the list's entries by assignment would mix up their default pairs.
std::deque<std::unique_ptr<SmartColour>>& recentColours()
{
    static std::deque<std::unique_ptr<SmartColour>> colours;
    return colours;
}

bool inRange(int index, int count)
{
    return index >= 0 && index < count;
}

ColourModelGroupPtr genericGroup(const ColourGroup& group)
{
    return ColourModelGroupPtr(new ColourModelGroupGeneric(group));
}

// Recent, System, Named, Preferences, then the custom groups registered now.
std::vector<ColourModelGroupPtr> colourListGroups(const ColourModelGroupPtr& recent)
{
    std::vector<ColourModelGroupPtr> groups{recent};
    for (int i = 0; i < BuiltInGroups; ++i)
        if (const ColourGroup* group = colourGroupAt(i))
            groups.push_back(genericGroup(*group));
    for (ColourGroup* group : customColourGroups())
        groups.push_back(genericGroup(*group));
    return groups;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ColourModelGroupRecent

String ColourModelGroupRecent::name() const
{
    return translate(String(L"Recent"));
}

int ColourModelGroupRecent::count() const
{
    return static_cast<int>(recentColours().size());
}

String ColourModelGroupRecent::entryName(int index) const
{
    if (!inRange(index, count()))
        return String();
    return recentColours()[static_cast<std::size_t>(index)]->name();
}

SmartColour ColourModelGroupRecent::colourAt(int index) const
{
    if (!inRange(index, count()))
        return SmartColour();
    return *recentColours()[static_cast<std::size_t>(index)];
}

bool ColourModelGroupRecent::apply(wxWindow* /*parent*/, int index, SmartColour& target)
{
    target.assign(colourAt(index));
    return true;
}

void ColourModelGroupRecent::add(const SmartColour& colour)
{
    auto& list = recentColours();
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return *entry == colour; });
    if (found != list.end()) {
        std::rotate(list.begin(), found, std::next(found));
        return;
    }
    while (list.size() >= static_cast<std::size_t>(RecentLimit))
        list.pop_back();
    list.push_front(std::make_unique<SmartColour>(colour));
}

void ColourModelGroupRecent::clear()
{
    recentColours().clear();
}

// ---------------------------------------------------------------------------------------------
// ColourModelGroupGeneric

String ColourModelGroupGeneric::name() const
{
    return m_group->name();
}

int ColourModelGroupGeneric::count() const
{
    return m_group->count();
}

String ColourModelGroupGeneric::entryName(int index) const
{
    const IColourSource* source = m_group->at(index);
    return source != nullptr ? source->name() : String();
}

SmartColour ColourModelGroupGeneric::colourAt(int index) const
{
    return SmartColour(m_group->at(index));
}

bool ColourModelGroupGeneric::apply(wxWindow* /*parent*/, int index, SmartColour& target)
{
    // Past the end there is no colour to take: the target would only lose its own.
    if (!inRange(index, count()))
        return false;
    target.assign(colourAt(index));
    return true;
}

// ---------------------------------------------------------------------------------------------
// The single-entry groups

ColourModelGroupSingleBase::ColourModelGroupSingleBase(const wchar_t* name) : m_name(translate(String(name)))
{
}

String ColourModelGroupSingleBase::entryName(int /*index*/) const
{
    return String();
}

SmartColour ColourModelGroupSingleBase::colourAt(int /*index*/) const
{
    return SmartColour();
}

ColourModelGroupPicker::ColourModelGroupPicker() : ColourModelGroupSingleBase(L"Custom...")
{
}

bool ColourModelGroupPicker::apply(wxWindow* parent, int /*index*/, SmartColour& target)
{
    const std::optional<Rgba> chosen = chooseSystemColour(parent, target.colour(), false);
    if (!chosen)
        return false;
    target.setFixedColour(*chosen);
    return true;
}

ColourModelGroupDefault::ColourModelGroupDefault() : ColourModelGroupSingleBase(L"Default")
{
}

bool ColourModelGroupDefault::apply(wxWindow* /*parent*/, int /*index*/, SmartColour& target)
{
    target.reset();
    return true;
}

std::vector<ColourGroup*> customColourGroups()
{
    std::vector<ColourGroup*> groups;
    for (int i = BuiltInGroups; i < colourGroupCount(); ++i)
        if (ColourGroup* group = colourGroupAt(i))
            groups.push_back(group);
    return groups;
}

// ---------------------------------------------------------------------------------------------
// ColourModel

ColourModel::ColourModel()
    : m_custom(new ColourModelGroupPicker)
    , m_default(new ColourModelGroupDefault)
    , m_recent(new ColourModelGroupRecent)
{
    m_groups = colourListGroups(m_recent);
    m_groups.insert(m_groups.begin(), {m_custom, m_default});
}

ColourModel::~ColourModel() = default;

bool ColourModel::isGroupIndex(const ModelIndex& index) const
{
    return index.isValid() && index.node() == nullptr && inRange(index.row(), groupCount());
}

ColourModelGroup* ColourModel::groupAt(const ModelIndex& index) const
{
    return isGroupIndex(index) ? m_groups[static_cast<std::size_t>(index.row())].get() : nullptr;
}

ColourModelGroup* ColourModel::groupOf(const ModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    return dynamic_cast<ColourModelGroup*>(index.node());
}

ModelIndex ColourModel::groupRow(const ColourModelGroup* group) const
{
    for (std::size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].get() == group)
            return ModelIndex(static_cast<int>(i), 0);
    return ModelIndex::invalid();
}

bool ColourModel::isRecentEntry(const ModelIndex& index) const
{
    const ColourModelGroup* group = groupOf(index);
    return group != nullptr && group == m_recent.get();
}

String ColourModel::displayText(const ModelIndex& index, int role) const
{
    if (role != ValueRole::DisplayText)
        return String();
    if (const ColourModelGroup* group = groupAt(index))
        return group->name();
    if (const ColourModelGroup* group = groupOf(index))
        return group->entryName(index.row());
    return String();
}

int ColourModel::rowCount(const ModelIndex& parent) const
{
    if (!parent.isValid())
        return groupCount();
    if (const ColourModelGroup* group = groupAt(parent))
        return group->count();
    return 0;
}

int ColourModel::flags(const ModelIndex& /*index*/) const
{
    return Flags;
}

bool ColourModel::hasChildren(const ModelIndex& index) const
{
    if (!index.isValid())
        return true;
    const ColourModelGroup* group = groupAt(index);
    return group != nullptr && group->count() > 0;
}

ModelIndex ColourModel::index(int row, int column, const ModelIndex& parent) const
{
    if (!parent.isValid())
        return inRange(row, groupCount()) ? ModelIndex(row, column) : ModelIndex::invalid();
    ColourModelGroup* group = groupAt(parent);
    if (group == nullptr || !inRange(row, group->count()))
        return ModelIndex::invalid();
    return ModelIndex(row, column, group);
}

ModelIndex ColourModel::parent(const ModelIndex& index) const
{
    if (const ColourModelGroup* group = groupOf(index))
        return groupRow(group);
    return ModelIndex::invalid();
}

ModelIndex ColourModel::addRecent(const SmartColour& colour)
{
    ColourModelGroupRecent::add(colour);
    emitReset();
    return index(0, 0, groupRow(m_recent.get()));
}

// ---------------------------------------------------------------------------------------------
// ColourModelAutoComplete

ColourModelAutoComplete::ColourModelAutoComplete() : m_recent(new ColourModelGroupRecent)
{
    m_groups = colourListGroups(m_recent);
}

ColourModelAutoComplete::~ColourModelAutoComplete() = default;

ColourModelAutoComplete::Place ColourModelAutoComplete::locate(int row) const
{
    if (row < 0)
        return {};
    int before = 0;
    for (const ColourModelGroupPtr& group : m_groups) {
        const int count = group->count();
        if (row < before + count)
            return {group.get(), row - before};
        before += count;
    }
    return {};
}

String ColourModelAutoComplete::displayText(const ModelIndex& index, int role) const
{
    if (role != ValueRole::DisplayText || !index.isValid())
        return String();
    const Place place = locate(index.row());
    return place.group != nullptr ? place.group->entryName(place.entry) : String();
}

int ColourModelAutoComplete::rowCount(const ModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    int rows = 0;
    for (const ColourModelGroupPtr& group : m_groups)
        rows += group->count();
    return rows;
}

int ColourModelAutoComplete::flags(const ModelIndex& /*index*/) const
{
    return ColourModel::Flags;
}

SmartColour ColourModelAutoComplete::colourAt(int row) const
{
    const Place place = locate(row);
    return place.group != nullptr ? place.group->colourAt(place.entry) : SmartColour();
}

bool ColourModelAutoComplete::isRecentRow(int row) const
{
    const ColourModelGroup* group = locate(row).group;
    return group != nullptr && group == m_recent.get();
}

// ---------------------------------------------------------------------------------------------
// ColourModelGroupModel

ColourModelGroupModel::ColourModelGroupModel(ColourModelGroupPtr group) : m_group(std::move(group))
{
}

ColourModelGroupModel::~ColourModelGroupModel() = default;

String ColourModelGroupModel::displayText(const ModelIndex& index, int role) const
{
    if (role != ValueRole::DisplayText || !index.isValid() || !inRange(index.row(), m_group->count()))
        return String();
    return m_group->entryName(index.row());
}

int ColourModelGroupModel::rowCount(const ModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_group->count();
}

SmartColour ColourModelGroupModel::colourAt(const ModelIndex& index) const
{
    if (!index.isValid() || !inRange(index.row(), m_group->count()))
        return SmartColour();
    return m_group->colourAt(index.row());
}

ModelIndex ColourModelGroupModel::indexOf(const SmartColour& colour) const
{
    const int count = m_group->count();
    for (int row = 0; row < count; ++row)
        if (m_group->colourAt(row) == colour)
            return ModelIndex(row, 0);
    return ModelIndex::invalid();
}

void buildColourGroupModels(std::vector<ColourModelGroupModelPtr>& list)
{
    for (ColourModelGroupPtr& group : colourListGroups(ColourModelGroupPtr(new ColourModelGroupRecent)))
        list.push_back(ColourModelGroupModelPtr(new ColourModelGroupModel(std::move(group))));
}

// ---------------------------------------------------------------------------------------------
// Swatches

SwatchOrderKey swatchOrderKey(const Rgba& colour)
{
    const float r = colour.red;
    const float g = colour.green;
    const float b = colour.blue;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float delta = max - min;
    if (max == 0)
        return {0, 0, -1};
    float hue = 0;
    if (max == r)
        hue = (g - b) / delta;
    else if (max == g)
        hue = (b - r) / delta + 2;
    else
        hue = (r - g) / delta + 4;
    hue *= 60;
    if (hue < 0)
        hue += 360;
    return {delta / max, max, hue};
}

bool swatchBefore(const SwatchOrderKey& a, const SwatchOrderKey& b)
{
    if (a.saturation != b.saturation)
        return a.saturation < b.saturation;
    if (a.value != b.value)
        return a.value < b.value;
    return a.hue < b.hue;
}

ColourSwatchModel::ColourSwatchModel()
{
    const ColourGroupStatic& named = staticColourGroup();
    for (int i = 0; i < named.count(); ++i)
        if (IColourSource* source = named.at(i))
            m_sources.push_back(source);
    std::stable_sort(m_sources.begin(), m_sources.end(), [](const IColourSource* a, const IColourSource* b) {
        return swatchBefore(swatchOrderKey(a->colour()), swatchOrderKey(b->colour()));
    });
}

ColourSwatchModel::~ColourSwatchModel() = default;

IColourSource* ColourSwatchModel::sourceAt(const ModelIndex& index) const
{
    if (!index.isValid() || index.row() < 0 || !inRange(index.column(), Columns))
        return nullptr;
    const long long entry = static_cast<long long>(index.row()) * Columns + index.column();
    if (entry >= static_cast<long long>(m_sources.size()))
        return nullptr;
    return m_sources[static_cast<std::size_t>(entry)];
}

SmartColour ColourSwatchModel::colourAt(const ModelIndex& index) const
{
    IColourSource* source = sourceAt(index);
    return source != nullptr ? SmartColour(*source) : SmartColour();
}

String ColourSwatchModel::displayText(const ModelIndex& index, int role) const
{
    if (role != ValueRole::EditText)
        return String();
    const IColourSource* source = sourceAt(index);
    return source != nullptr ? source->name() : String();
}

int ColourSwatchModel::rowCount(const ModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return (entryCount() + Columns - 1) / Columns;
}

int ColourSwatchModel::columnCount(const ModelIndex& parent) const
{
    return parent.isValid() ? 0 : Columns;
}

std::optional<ModelColour> ColourSwatchModel::attribute(const ModelIndex& index, int /*role*/) const
{
    const IColourSource* source = sourceAt(index);
    if (source == nullptr)
        return std::nullopt;
    const Rgba c = source->colour();
    return ModelColour{c.red, c.green, c.blue, c.alpha};
}

} // namespace kelm::gui::wx
