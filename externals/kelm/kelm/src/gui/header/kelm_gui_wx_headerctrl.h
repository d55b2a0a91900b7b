// The column header of the grids: an owner-drawn control whose items sit side by side from
// the left, each as wide as its width. It does its own hit testing, hot tracking, divider
// dragging and drawing, and adds a sort indicator on any item, a click sent only when the
// button goes down and up over the same item, right clicks with the column under the mouse,
// resize events that carry the new width, and a background filled right of the last item.
// In the dark theme every item is drawn in system colours; in the light theme through the
// toolkit's native header button.
//
// The event type constants share their names with function-like macros of wx/headerctrl.h:
// they live in this namespace and are never written before "(".
#pragma once

#include "base/kelm_string.h"

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/event.h>
#include <wx/imaglist.h>
#include <wx/itemattr.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kelm::gui::wx {

enum class KelmWxHeaderSort : std::int32_t
{
    None = 0,
    Ascending = 1,
    Descending = 2,
};

// The indicator a click gives: from None the column's default (Ascending when it has none),
// then the other direction, then None again.
KelmWxHeaderSort nextSortIndicator(KelmWxHeaderSort current, KelmWxHeaderSort columnDefault);

// The item whose rectangle (from the left, widths side by side, height high) holds point;
// -1 when none does.
int headerHitTest(const std::vector<int>& widths, int height, const wxPoint& point);

// The item whose right edge lies within zone pixels of x, the nearest one, the later one on a
// tie (so a column dragged to width 0 can be pulled open again); -1 when none is that close.
int headerDividerHit(const std::vector<int>& widths, int x, int zone);

// The column a release reports as clicked: the pressed one when the release is over it,
// otherwise -1.
int headerClickColumn(int pressedItem, int releaseItem);

// The width a divider drag gives: the width at the press moved by the mouse, never below 0.
int trackedHeaderWidth(int widthAtPress, int pressX, int mouseX);

// System colour indexes of an owner-drawn item's text and background. Later rules win:
// plain 8 on 5, hot 18 on 15, pressed 14 on 13 with the focus else 18 on 16, disabled 17 on 15.
struct HeaderItemColours
{
    int text = 8;
    int background = 5;
    friend bool operator==(const HeaderItemColours&, const HeaderItemColours&) = default;
};
HeaderItemColours headerItemColours(bool hot, bool pressed, bool focused, bool disabled);

// The sort chevron of an item: half-width height / 8 about the horizontal middle, its apex
// on the row below the top for Ascending (pointing up), its base there for Descending.
struct HeaderChevron
{
    wxPoint left;
    wxPoint apex;
    wxPoint right;
};
HeaderChevron headerChevron(const wxRect& item, KelmWxHeaderSort sort);

// Where a title textWidth wide starts in the item's text area: in the middle for a centred
// item, against the right edge for a right-aligned one, else at the left edge.
int headerTextX(const wxRect& textArea, int textWidth, std::int32_t format);

class KelmWxHeaderItem : public wxObject
{
public:
    static constexpr std::int32_t MaskState = 0x01;
    static constexpr std::int32_t MaskText = 0x02;
    static constexpr std::int32_t MaskImage = 0x04;
    static constexpr std::int32_t MaskFormat = 0x40;
    static constexpr std::int32_t StateFocused = 0x01;
    static constexpr std::int32_t FormatLeft = 0;
    static constexpr std::int32_t FormatRight = 1;
    static constexpr std::int32_t FormatCentre = 2;

    KelmWxHeaderItem() = default;
    KelmWxHeaderItem(const KelmWxHeaderItem& other);
    KelmWxHeaderItem& operator=(const KelmWxHeaderItem& other);
    ~KelmWxHeaderItem() override;

    // Null when the item has none; made on first use.
    const wxItemAttr* attributes() const noexcept { return m_attributes.get(); }
    wxItemAttr& ensureAttributes();
    void setTextColour(const wxColour& colour) { ensureAttributes().SetTextColour(colour); }
    void setBackgroundColour(const wxColour& colour) { ensureAttributes().SetBackgroundColour(colour); }
    void setFont(const wxFont& font) { ensureAttributes().SetFont(font); }

    std::int32_t mask = 0;
    std::int32_t state = 0;
    String text;
    std::int32_t image = 0;
    std::int32_t format = FormatCentre;
    std::int32_t width = 0;
    KelmWxHeaderSort sort = KelmWxHeaderSort::None;

private:
    std::unique_ptr<wxItemAttr> m_attributes;

    wxDECLARE_DYNAMIC_CLASS(KelmWxHeaderItem);
};

// Sent to the control's own event handler; allowed until a handler vetoes it.
class KelmWxHeaderEvent : public wxNotifyEvent
{
public:
    explicit KelmWxHeaderEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxNotifyEvent(type, id) {}
    KelmWxHeaderEvent(const KelmWxHeaderEvent&) = default;
    wxEvent* Clone() const override { return new KelmWxHeaderEvent(*this); }

    std::int32_t column = -1;
    wxPoint point;
    // Its width is the tracked width in the resize events.
    KelmWxHeaderItem item;

    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(KelmWxHeaderEvent);
};

extern const wxEventTypeTag<KelmWxHeaderEvent> EVT_HEADER_CLICK;
extern const wxEventTypeTag<KelmWxHeaderEvent> EVT_HEADER_RIGHT_CLICK;
extern const wxEventTypeTag<KelmWxHeaderEvent> EVT_HEADER_BEGIN_RESIZE;
extern const wxEventTypeTag<KelmWxHeaderEvent> EVT_HEADER_RESIZING;
extern const wxEventTypeTag<KelmWxHeaderEvent> EVT_HEADER_END_RESIZE;

class KelmWxHeaderCtrl : public wxControl
{
public:
    // Every inserted item starts this wide, whatever the display's scale.
    static constexpr int InsertedItemWidth = 80;
    // A press this close to an item's right edge (device-independent pixels) drags it.
    static constexpr int DividerZone = 3;

    KelmWxHeaderCtrl() = default;
    ~KelmWxHeaderCtrl() override;

    // Without a border, in the default GUI font, wanting every key (Enter reaches it).
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const String& name = L"headerCtrl");

    // The item's text, image, format and sort as its mask says (left-aligned, no image
    // without), 80 pixels wide. The new index, or -1 for an index outside 0 ... count.
    int InsertItem(int index, const KelmWxHeaderItem& item);
    int InsertItem(int index, const String& text);
    // The width always; text, format and image as item's mask asks.
    bool GetItem(int index, KelmWxHeaderItem& item) const;
    // Text, image and format as the mask says, the sort, and the width when it is positive.
    bool SetItem(int index, const KelmWxHeaderItem& item);
    bool SetItemText(int index, const String& text);
    // -1 for an index outside the items.
    int GetItemWidth(int index) const;
    // False, changing nothing, for a bad index or a negative width.
    bool SetItemWidth(int index, int width);
    bool DeleteFirstItem();
    bool SetSortIndicator(int index, KelmWxHeaderSort sort);
    void SetSortColumn(int index, KelmWxHeaderSort sort);
    KelmWxHeaderSort GetSortIndicator(int index) const;
    // The item under point, the items starting at the horizontal offset.
    int HitTest(const wxPoint& point) const;
    // The list is not owned; a list owned before is deleted.
    void SetImageList(wxImageList* list);
    wxImageList* GetImageList() const noexcept { return m_imageList; }
    int GetItemImage(int index) const;
    bool SetItemImage(int index, int image);
    void SetWindowStyleFlag(long style) override;

    // Pixels the items are shifted right (negative: left) of the client's left edge, so that
    // a header follows cells scrolled sideways. Painting, hit tests and divider drags all see
    // the shifted items; the window itself stays where it is.
    int horizontalOffset() const noexcept { return m_horizontalOffset; }
    void setHorizontalOffset(int offset);

    int itemCount() const noexcept { return m_itemCount; }
    int pressedItem() const noexcept { return m_pressedItem; }
    // The item under the mouse; -1 when none.
    int hotItem() const noexcept { return m_hotItem; }
    // The item whose divider is being dragged; -1 when none.
    int resizingItem() const noexcept { return m_resizeItem; }

protected:
    wxSize DoGetBestSize() const override;
    // The control's own repaint: the header view's Refresh rebuilds items first.
    void refreshControl() { wxControl::Refresh(true, nullptr); }

private:
    std::vector<int> itemWidths() const;
    // x in client coordinates as a position along the unshifted items.
    int itemX(int x) const noexcept;
    bool validIndex(int index) const noexcept { return index >= 0 && index < m_itemCount; }
    void setHotItem(int item);
    bool sendHeaderEvent(const wxEventType& type, int column, int width, const wxPoint& point = wxPoint());
    void finishResize(int x);

    void onPaint(wxPaintEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onRightUp(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onContextMenu(wxContextMenuEvent& event);

    void drawItem(wxDC& dc, int index, const wxRect& rect, bool dark);

    std::int32_t m_itemCount = 0;
    std::int32_t m_pressedItem = -1;
    wxImageList* m_imageList = nullptr;
    // Set when the list in m_imageList belongs to the control.
    std::unique_ptr<wxImageList> m_ownedImageList;
    std::vector<KelmWxHeaderItem> m_items;
    int m_horizontalOffset = 0;
    int m_hotItem = -1;
    int m_resizeItem = -1;
    int m_resizePressX = 0;
    int m_resizeStartWidth = 0;
    wxBitmap m_paintBuffer;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(KelmWxHeaderCtrl);
};

} // namespace kelm::gui::wx
