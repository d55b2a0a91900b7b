// The colours a user picks from, in groups: the colours picked most recently in this run, the
// system, named and preference colours, the registered custom groups, and two special entries,
// "Custom..." (the system's colour dialog) and "Default" (back to the colour's default). Item
// models over the groups: ColourModel (groups with their colours below them),
// ColourModelAutoComplete (every colour in one flat list, for completion), ColourModelGroupModel
// (one group flat, one per tab of the picker dialog) and ColourSwatchModel (the named colours as
// a grid of swatches). GUI thread only; nothing here takes a lock.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class wxWindow;

namespace kelm::gui::wx {

class ColourGroup;

// One group of colours, shared by the models through counted references; its identity is the
// node identity of ModelPrivate.
class ColourModelGroup : public ModelPrivate
{
public:
    virtual String name() const = 0;
    virtual int count() const = 0;
    // Empty outside 0 ... count() - 1.
    virtual String entryName(int index) const = 0;
    // A default SmartColour outside 0 ... count() - 1.
    virtual SmartColour colourAt(int index) const = 0;
    // Applies entry index to target; true when target was set.
    virtual bool apply(wxWindow* parent, int index, SmartColour& target) = 0;
    virtual bool isRecent() const { return false; }
};

using ColourModelGroupPtr = RCPtr<ColourModelGroup>;

// "Recent" (translated each time it is asked): the process's recent colours, most recent
// first, at most RecentLimit, in memory only.
class ColourModelGroupRecent final : public ColourModelGroup
{
public:
    static constexpr int RecentLimit = 10;

    String name() const override;
    int count() const override;
    // The colour's source name, or its hexadecimal text when it follows none.
    String entryName(int index) const override;
    SmartColour colourAt(int index) const override;
    // Target takes the entry's source and value (a default colour out of range); true.
    bool apply(wxWindow* parent, int index, SmartColour& target) override;
    bool isRecent() const override { return true; }

    // The process-wide list, whichever group it is called through: an equal colour moves to
    // the front, the others keeping their order; else the list is cut to RecentLimit - 1 and a
    // copy of colour goes to the front.
    static void add(const SmartColour& colour);
    // For tests: the list empty again.
    static void clear();
};

// A process-wide ColourGroup (they live until exit) as a model group.
class ColourModelGroupGeneric final : public ColourModelGroup
{
public:
    explicit ColourModelGroupGeneric(const ColourGroup& group) : m_group(&group) {}

    String name() const override;
    int count() const override;
    String entryName(int index) const override;
    SmartColour colourAt(int index) const override;
    // Target follows source index; false for an index outside the group.
    bool apply(wxWindow* parent, int index, SmartColour& target) override;

    const ColourGroup* group() const noexcept { return m_group; }

private:
    const ColourGroup* m_group;
};

// A group without entries that acts when chosen; its name is translated once, when made.
class ColourModelGroupSingleBase : public ColourModelGroup
{
public:
    String name() const override { return m_name; }
    int count() const override { return 0; }
    String entryName(int index) const override;
    SmartColour colourAt(int index) const override;

protected:
    explicit ColourModelGroupSingleBase(const wchar_t* name);

private:
    String m_name;
};

// "Custom...": the system's colour dialog with the target's four bytes; OK makes the target a
// fixed colour of the chosen bytes, Cancel changes nothing (false).
class ColourModelGroupPicker final : public ColourModelGroupSingleBase
{
public:
    ColourModelGroupPicker();
    bool apply(wxWindow* parent, int index, SmartColour& target) override;
};

// "Default": the target returns to its default; always true.
class ColourModelGroupDefault final : public ColourModelGroupSingleBase
{
public:
    ColourModelGroupDefault();
    bool apply(wxWindow* parent, int index, SmartColour& target) override;
};

// The registered custom colour groups, registry order.
std::vector<ColourGroup*> customColourGroups();

// Custom..., Default, Recent, System, Named, Preferences, then the custom groups registered
// when the model was made, as a two-level tree: a group row carries no node, an entry carries
// its group. Every index answers the flags 5: selectable, never editable.
class ColourModel : public Model
{
public:
    static constexpr int Flags = 5;

    ColourModel();
    ~ColourModel() override;

    using Model::rowCount;
    String displayText(const ModelIndex& index, int role) const override;
    int rowCount(const ModelIndex& parent) const override;
    int flags(const ModelIndex& index) const override;
    bool hasChildren(const ModelIndex& index) const override;
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex parent(const ModelIndex& index) const override;

    int groupCount() const noexcept { return static_cast<int>(m_groups.size()); }
    // The group of a group row; null for an entry or a row out of range.
    ColourModelGroup* groupAt(const ModelIndex& index) const;
    // The group an entry belongs to; null for a group row.
    ColourModelGroup* groupOf(const ModelIndex& index) const;
    // The group's row; the invalid index when it is not in this model.
    ModelIndex groupRow(const ColourModelGroup* group) const;
    bool isGroupRow(const ModelIndex& index) const { return groupAt(index) != nullptr; }
    bool isRecentEntry(const ModelIndex& index) const;

    // colour to the front of the recent list, then a reset; the index of Recent's entry 0.
    ModelIndex addRecent(const SmartColour& colour);

    ColourModelGroup* customGroup() const noexcept { return m_custom.get(); }
    ColourModelGroup* defaultGroup() const noexcept { return m_default.get(); }
    ColourModelGroup* recentGroup() const noexcept { return m_recent.get(); }

private:
    // Valid, without a node, row in range.
    bool isGroupIndex(const ModelIndex& index) const;

    std::vector<ColourModelGroupPtr> m_groups;
    ColourModelGroupPtr m_custom;
    ColourModelGroupPtr m_default;
    ColourModelGroupPtr m_recent;
};

// Recent, System, Named, Preferences and the custom groups as one flat list: row r is the entry
// r minus the counts before it of the first group whose running count passes r.
class ColourModelAutoComplete : public Model
{
public:
    ColourModelAutoComplete();
    ~ColourModelAutoComplete() override;

    using Model::rowCount;
    String displayText(const ModelIndex& index, int role) const override;
    int rowCount(const ModelIndex& parent) const override;
    int flags(const ModelIndex& index) const override;

    // A default SmartColour for a row outside the list.
    SmartColour colourAt(int row) const;
    // Whether row lies in the Recent part (those colours come again under their own groups).
    bool isRecentRow(int row) const;

private:
    struct Place
    {
        ColourModelGroup* group = nullptr;
        int entry = -1;
    };
    Place locate(int row) const;

    std::vector<ColourModelGroupPtr> m_groups;
    ColourModelGroupPtr m_recent;
};

// One group as a flat list.
class ColourModelGroupModel : public Model
{
public:
    explicit ColourModelGroupModel(ColourModelGroupPtr group);
    ~ColourModelGroupModel() override;

    using Model::rowCount;
    String displayText(const ModelIndex& index, int role) const override;
    int rowCount(const ModelIndex& parent) const override;

    // A default SmartColour for a row out of range.
    SmartColour colourAt(const ModelIndex& index) const;
    // (row, 0) of the first entry equal to colour (the same source, or both fixed with the
    // same bytes); the invalid index when none is.
    ModelIndex indexOf(const SmartColour& colour) const;

    ColourModelGroup& group() const noexcept { return *m_group; }

private:
    ColourModelGroupPtr m_group;
};

using ColourModelGroupModelPtr = RefCountedGuardedPtr<ColourModelGroupModel>;

// Appends one group model each for Recent, System, Named, Preferences and every custom group.
void buildColourGroupModels(std::vector<ColourModelGroupModelPtr>& list);

// The order of the swatches: saturation, then value, then hue, as 32-bit floats. Black has hue
// -1; any other grey a hue that is not a number, which never decides an order.
struct SwatchOrderKey
{
    float saturation = 0;
    float value = 0;
    float hue = 0;
};
SwatchOrderKey swatchOrderKey(const Rgba& colour);
bool swatchBefore(const SwatchOrderKey& a, const SwatchOrderKey& b);

// The named colours as swatches, Columns to a row in swatch order (a stable sort, so the order
// is the same on every build). The last row is shown even when it is not full: no named colour
// loses its cell. A cell's edit text is its colour's name, its display text empty; the cell
// colour query answers the cell's bytes, and nothing for a cell past the end.
class ColourSwatchModel : public Model
{
public:
    static constexpr int Columns = 16;

    ColourSwatchModel();
    ~ColourSwatchModel() override;

    using Model::rowCount;
    String displayText(const ModelIndex& index, int role) const override;
    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;
    std::optional<ModelColour> attribute(const ModelIndex& index, int role) const override;

    // The source of the cell; null past the end.
    IColourSource* sourceAt(const ModelIndex& index) const;
    // Follows the cell's source; a default SmartColour past the end.
    SmartColour colourAt(const ModelIndex& index) const;
    int entryCount() const noexcept { return static_cast<int>(m_sources.size()); }

private:
    std::vector<IColourSource*> m_sources;
};

} // namespace kelm::gui::wx
