// Borderless buttons that show only an icon: a click button with hover, pressed and
// disabled icons; one that reports while it is held down; and one that steps through a list
// of states, each with its own icons and value, one step per click. The platform's bitmap
// button shows the state bitmaps.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/icons/kelm_gui_wx_icon.h"

#include <wx/bmpbuttn.h>

#include <memory>
#include <vector>

namespace kelm::gui::wx {

class BitmapButton : public wxBitmapButton, public GuardedObject
{
public:
    // Colours 15 (background) and 18 (foreground).
    BitmapButton(wxWindow* parent, const Icon& icon);
    ~BitmapButton() override;

    Icon icon;
    Icon pressedIcon;
    Icon hoverIcon;
    Icon disabledIcon;

    // Emitted for each click; while it has no slot, the click goes on to the parent.
    Signal<> clicked;

    void setHoverIcon(const Icon& icon);
    void setPressedIcon(const Icon& icon);
    // Renders every icon again for the window's scale (after a DPI change).
    virtual void updateBitmaps();

protected:
    virtual void onClicked(wxCommandEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};

class MomentaryBitmapButton : public BitmapButton
{
public:
    MomentaryBitmapButton(wxWindow* parent, const Icon& icon);
    ~MomentaryBitmapButton() override;

    // Emitted only when the held state changes.
    Signal<bool> pressedChanged;
    bool pressed = false;

    void setPressed(bool on);

protected:
    // Disabled while held: released, as no release will come.
    void DoEnable(bool enable) override;

private:
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
};

class BitmapToggleButton : public BitmapButton
{
public:
    struct Item
    {
        int value = 0;
        Icon icon;
        Icon hoverIcon;
        Icon pressedIcon;
    };

    explicit BitmapToggleButton(wxWindow* parent);
    ~BitmapToggleButton() override;

    // The value of the new current item after each step.
    Signal<int> valueChanged;

    // Without a hover icon, the icon on a light frame stands for hover. The first item
    // becomes current.
    void addItem(int value, const Icon& icon, const Icon& hoverIcon = {}, const Icon& pressedIcon = {});
    // The first item of value becomes current, without a signal; nothing when none has it.
    void selectValue(int value);
    // -1 when there is no current item.
    int selectedValue() const;
    int currentIndex() const noexcept { return m_index; }
    // The next item (wrapping) becomes current and its value is emitted.
    void advance();

protected:
    void onClicked(wxCommandEvent& event) override;

private:
    void applyItem(const Item& item);

    std::vector<std::shared_ptr<const Item>> m_items;
    int m_index = 0;
};

} // namespace kelm::gui::wx
