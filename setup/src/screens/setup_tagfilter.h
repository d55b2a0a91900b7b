// The tag filter of the screen library: which tags, "Untagged" and "Favourites" are chosen and
// how they combine, the rule an entry (its ";"-joined tag list and favourite mark) is matched
// by, and the list of choices with their check marks and entry counts that the filter popup
// shows.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_enumnametable.h"
#include "data/kelm_variant.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

#include <cstddef>
#include <functional>
#include <set>
#include <string_view>

enum class TagFilterMode : int
{
    Any = 0,
    All = 1,
};

// "Any" and "All"; an unknown name reads as Any.
void fillEnumNames(kelm::EnumNameTable<TagFilterMode>& table);
// "Any" or "All", translated.
kelm::String tagFilterModeLabel(TagFilterMode mode);

// Names ordered unit by unit, as kelm::String orders them; a name may be looked up as a view.
struct TagNameLess
{
    using is_transparent = void;
    bool operator()(std::wstring_view a, std::wstring_view b) const noexcept;
    bool operator()(const kelm::String& a, const kelm::String& b) const noexcept;
    bool operator()(const kelm::String& a, std::wstring_view b) const noexcept;
    bool operator()(std::wstring_view a, const kelm::String& b) const noexcept;
};

using TagNameSet = std::set<kelm::String, TagNameLess>;

struct TagFilter
{
    bool enabled = false;
    bool untagged = true;
    bool favourites = true;
    TagFilterMode mode = TagFilterMode::Any;
    TagNameSet tags;

    // Any: the entry satisfies one selected choice; All: every one (so All with nothing
    // selected passes everything and Any nothing). Callers match only an enabled filter.
    bool matches(const kelm::String& tagList, bool favourite) const;

    friend bool operator==(const TagFilter& a, const TagFilter& b)
    {
        return a.enabled == b.enabled && a.untagged == b.untagged && a.favourites == b.favourites &&
               a.mode == b.mode && a.tags == b.tags;
    }
};

// The one-line description the filter selector shows: "(None)" when disabled, else the
// chosen "Untagged", "Favourites" and tags joined by ", " after "%0 Of: " (the mode's label);
// the empty text when nothing is chosen.
kelm::String describeTagFilter(const TagFilter& filter);

// One choice of the filter.
class TagFilterItem final : public kelm::RCObject
{
public:
    static constexpr int Untagged = 0;
    static constexpr int Favourites = 1;
    static constexpr int Tag = 2;

    TagFilterItem(kelm::String itemName, int itemKind) : name(std::move(itemName)), kind(itemKind) {}

    kelm::String name;
    int kind;
    bool checked = false;
    int count = 0;   // the library entries that carry it
};

using TagFilterItemPtr = kelm::RCPtr<TagFilterItem>;

// The only column: a check box on the mark, the icon of the kind and the name; the count is
// drawn after the standard drawing by the function the windows install.
class TagFilterItemTraits : public kelm::ModelTraits<TagFilterItemPtr>
{
public:
    using CountDrawer = std::function<bool(const TagFilterItem&, const kelm::FieldTraitsDrawParams&)>;

    TagFilterItemTraits() { addNameColumn(); }
    void addNameColumn();
    kelm::String getDisplayText(const TagFilterItemPtr& row, int column) const override;

    // Replaces the process-wide drawing of the count; without one the cell is drawn plainly.
    static void setCountDrawer(CountDrawer drawer);
};

// Row 0 "Untagged", row 1 "Favourites", then the tags in case-insensitive order; tag rows are
// added and never removed.
class TagFilterModel final : public kelm::DequeModel<TagFilterItemPtr, TagFilterItemTraits>
{
public:
    TagFilterModel();
    TagFilterModel(const TagFilterModel&) = delete;
    TagFilterModel& operator=(const TagFilterModel&) = delete;

    const TagFilterItemPtr& untaggedItem() const { return m_untagged; }
    const TagFilterItemPtr& favouritesItem() const { return m_favourites; }
    TagFilterMode mode() const { return m_mode; }
    bool isEnabled() const { return m_enabled; }

    // The tag's row with its count raised by 1, inserted (unchecked, count 1) when missing.
    TagFilterItemPtr countTag(const kelm::String& name);
    // One library entry: its favourite mark, each non-empty element of its tag list, or
    // "Untagged" when it has neither. Emits nothing; the caller resets after the last entry.
    void countEntry(const kelm::String& tagList, bool favourite);
    void resetCounts();
    // Null when the tag has no row.
    TagFilterItemPtr findTag(const kelm::String& name) const;
    // The other model's counts, with rows made for the tags this one lacks.
    void copyCountsFrom(const TagFilterModel& other);
    // The filter's mode, flags and marks; a chosen tag without a row is listed with count 0.
    void applyFilter(const TagFilter& filter);
    TagFilter filter() const;
    // 0 no row or none checked, 1 all checked, 2 mixed.
    int checkState() const;
    void setAllChecked(bool checked);
    // Each resets the model only when the value changes.
    void setEnabled(bool enabled);
    void setMode(TagFilterMode mode);

private:
    // The tag row of the name and whether it is there; otherwise where it goes.
    std::pair<std::size_t, bool> locateTag(std::wstring_view name) const;
    TagFilterItemPtr countTag(std::wstring_view name);
    void appendSpecial(const TagFilterItemPtr& item);

    TagFilterItemPtr m_untagged;
    TagFilterItemPtr m_favourites;
    TagFilterMode m_mode = TagFilterMode::Any;
    bool m_enabled = false;
};
