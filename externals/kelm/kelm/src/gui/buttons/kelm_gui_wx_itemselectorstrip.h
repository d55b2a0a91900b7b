// A row of equally wide toggle items drawn by the strip itself: clicked, dragged across (the
// pressed item's new state goes to every item crossed) or worked from the keyboard. In
// exclusive mode exactly one item is on, as in a row of radio buttons.
#pragma once

#include "base/kelm_string.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "data/kelm_enumnametable.h"
#include "data/kelm_variant.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <wx/bitmap.h>

#include <cstdint>
#include <vector>

namespace kelm::gui::wx {

// The sizes a strip takes from its font and labels.
struct ItemStripMetrics
{
    int verticalPadding = 0;
    int charHeight = 0;
    int border = 1;
    int itemWidth = 0;
    int stripHeight = 0;
    int width = 0;   // count items side by side, plus the closing border
};

ItemStripMetrics itemStripMetrics(int averageCharWidth, int charHeight, int widestLabel, int count);
// The item under x, or -1 (also for an item width that is not positive).
int itemStripIndexAt(int x, int itemWidth, int count);
// The items a drag walk from from to to sets, in order: each step towards to, to included;
// from itself too when it is an item. Indexes outside the items stop the walk.
std::vector<int> itemStripWalk(int from, int to, int count);

class ItemSelectorStrip : public Panel
{
public:
    struct Item
    {
        String label;
        String tooltip;
        Variant value;
        bool selected = false;
        int index = -1;
    };

    explicit ItemSelectorStrip(wxWindow* parent);

    void addItem(Item item);
    Item* item(int index);
    const Item* item(int index) const;
    bool isValidIndex(int index) const noexcept { return index >= 0 && index < static_cast<int>(m_items.size()); }
    int count() const noexcept { return static_cast<int>(m_items.size()); }

    // The item under a point in client coordinates, or null.
    Item* itemAt(const wxPoint& at);
    // Focuses and toggles the item under at; false without one.
    bool clickAt(const wxPoint& at);

    bool toggle(int index);
    bool setSelected(int index, bool on);
    void selectOnly(int index);
    void clearSelection();
    void setSelectedValues(const std::vector<Variant>& values);
    void selectValue(const Variant& value);
    std::vector<Item*> selectedItems();

    bool exclusive() const noexcept { return m_exclusive; }
    void setExclusiveMode(bool exclusive) noexcept { m_exclusive = exclusive; }
    int focusIndex() const noexcept { return m_focusIndex; }
    int hoverIndex() const noexcept { return m_hoverIndex; }
    bool dragging() const noexcept { return m_dragging; }
    const ItemStripMetrics& metrics() const noexcept { return m_metrics; }

    // Moves the keyboard item by delta; from none it goes to item 0. False when it cannot.
    bool moveFocus(int delta);

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }

    Signal<> selectionChanged;

    // The handlers, open so tests drive them without a real pointer or keyboard.
    void onLeftDown(wxMouseEvent& event);
    void onLeftDoubleClick(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onKeyDown(wxKeyEvent& event);

protected:
    virtual void paint(wxPaintEvent& event);
    virtual void onSelectionChanged();
    void onPaint(wxPaintEvent& event) override { paint(event); }
    void onEraseBackground(wxEraseEvent&) override {}

    bool m_exclusive = false;

private:
    void updateLayout();
    void changed();
    void navigate(bool forward);

    std::vector<Item> m_items;
    int m_focusIndex = -1;
    int m_hoverIndex = -1;
    ItemStripMetrics m_metrics;
    bool m_dragging = false;
    bool m_dragValue = false;
    wxBitmap m_paintBuffer;
};

// An exclusive strip of the values of an enumeration, labelled with their display names.
template <class T>
class EnumToggleButtonStrip : public ItemSelectorStrip
{
public:
    EnumToggleButtonStrip(wxWindow* parent, const std::vector<T>& values) : ItemSelectorStrip(parent)
    {
        const EnumNameTable<T>& names = EnumNameTable<T>::instance();
        for (const T value : values)
            addItem(Item{translate(names.nameOf(value)), String(), Variant(static_cast<std::uint32_t>(value))});
        setExclusive();
    }

    // The first selected item, -1 when none.
    int selectedIndex() const
    {
        for (int i = 0; i < count(); ++i)
            if (item(i)->selected)
                return i;
        return -1;
    }
    void setValue(T value) { setSelectedValues({Variant(static_cast<std::uint32_t>(value))}); }
    void setExclusive()
    {
        m_exclusive = true;
        selectOnly(selectedIndex());
    }

    Signal<T> valueChanged;
    Signal<int> indexChanged;

protected:
    void onSelectionChanged() override
    {
        const GuardedPtr<EnumToggleButtonStrip> self(this);
        const int index = selectedIndex();
        indexChanged.emit(index);
        if (self.get() == nullptr || index < 0)
            return;
        valueChanged.emit(static_cast<T>(item(index)->value.toUInt32()));
    }
};

} // namespace kelm::gui::wx
