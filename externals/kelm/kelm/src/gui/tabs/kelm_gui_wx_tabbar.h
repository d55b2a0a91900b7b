// The tab bar window: a panel over TabBarLayout that measures with its font, paints through
// the tab painters into a buffered DC, follows the shared animation clock while something
// moves, hands presses to the drag tracker and opens the tab-list and group menus.
#pragma once

#include "gui/tabs/kelm_gui_tabbar.h"
#include "gui/app/kelm_gui_wx_animtimer.h"
#include "gui/dragdrop/kelm_gui_wx_dragdrop.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/tabs/kelm_gui_wx_tabbarpainter.h"

#include <functional>
#include <memory>

namespace kelm::gui::wx {

class MenuPopup;
class TabBar;

// A group menu entry's choice: the bar and the group's id.
struct SelectGroup
{
    TabBar* bar = nullptr;
    Uuid id;
    void operator()() const;
};

class TabBar : public Panel, public IDragHandler
{
public:
    static constexpr const char* ScrollLeftPath = "M 10,12 10,4 6,8 Z";
    static constexpr const char* ScrollRightPath = "M 6,12 10,8 6,4 Z";
    static constexpr const char* ListPath = "m 4,6 4,4 4,-4 z";
    static constexpr const char* ClosePath =
        "M 4.7089844,3.2949219 3.2929688,4.7050781 6.5878906,8 3.2929688,11.291016 4.7089844,12.707031 "
        "8,9.4121094 11.294922,12.707031 12.705078,11.291016 9.4140625,8 12.705078,4.7050781 "
        "11.294922,3.2949219 8,6.5859375 Z";

    explicit TabBar(wxWindow* parent, ClockSource& clock = systemClockSource());
    ~TabBar() override;

    TabBarLayout& layout() { return m_layout; }
    const TabBarLayout& layout() const { return m_layout; }

    void setStyle(int style);
    void selectGroup(const Uuid& id) { m_layout.selectGroup(id); }

    // Shows a finished menu at a client point; tests replace it to record the menus.
    std::function<void(MenuPopup& menu, const wxPoint& at)> menuShower;

    void showWindowList();
    void showGroupMenu();
    void draw(wxDC& dc);
    void animationTick() { m_layout.animationTick(); }

    void onMouseDown(wxMouseEvent& event);
    void onMouseMove(wxMouseEvent& event);
    void onMouseLeave(wxMouseEvent& event);

    // IDragHandler
    void beginDrag(const DragInfo& info) override;
    void dragMoved(const DragInfo& info) override;
    bool dropAt(bool cancelled, const DragInfo& info) override;
    void dragEnded(bool failed, const DragInfo& info) override;
    bool startsAtOnce(const DragInfo& info) override;

protected:
    void onEraseBackground(wxEraseEvent& event) override;
    void onPaint(wxPaintEvent& event) override;

private:
    int textWidth(const String& text) const;
    void updateMinHeight();
    void subscribe(bool on);
    void onSize(wxSizeEvent& event);
    void drawShaded(wxDC& dc);
    void drawFlat(wxDC& dc);
    TabPaint paintOf(const TabEntry& entry, const wxRect& bounds, bool current) const;
    void popup(MenuPopup& menu, const wxPoint& at);

    TabBarLayout m_layout;
    RefCountedGuardedPtr<AnimTimer> m_timer;
    SignalConnection m_animationHandle;
    wxBitmap m_buffer;
    std::unique_ptr<ShadedTabPainter> m_shaded;
};

} // namespace kelm::gui::wx
