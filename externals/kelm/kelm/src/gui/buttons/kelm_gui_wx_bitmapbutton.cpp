#include "gui/buttons/kelm_gui_wx_bitmapbutton.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/icons/kelm_gui_wx_iconsources.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/settings.h>

namespace kelm::gui::wx {

namespace {

// An empty bitmap for an empty icon.
wxBitmap rendered(const Icon& icon, const wxWindow* window)
{
    return icon.isEmpty() ? wxBitmap() : icon.bitmapForWindow(window);
}

} // namespace

wxBEGIN_EVENT_TABLE(BitmapButton, wxBitmapButton)
    EVT_BUTTON(wxID_ANY, BitmapButton::onClicked)
wxEND_EVENT_TABLE()

BitmapButton::BitmapButton(wxWindow* parent, const Icon& icon_)
    : wxBitmapButton(parent, wxID_ANY, rendered(icon_, parent), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                     wxDefaultValidator, wxASCII_STR(wxButtonNameStr)),
      icon(icon_)
{
    SetBackgroundColour(systemColour(wxSYS_COLOUR_BTNFACE));
    SetForegroundColour(systemColour(wxSYS_COLOUR_BTNTEXT));
}

BitmapButton::~BitmapButton()
{
    clicked.disconnectAll();
}

void BitmapButton::setHoverIcon(const Icon& icon_)
{
    hoverIcon = icon_;
    SetBitmapCurrent(rendered(icon_, this));
}

void BitmapButton::setPressedIcon(const Icon& icon_)
{
    pressedIcon = icon_;
    SetBitmapPressed(rendered(icon_, this));
}

void BitmapButton::updateBitmaps()
{
    SetBitmap(rendered(icon, this), wxLEFT);
    if (!hoverIcon.isEmpty())
        SetBitmapCurrent(hoverIcon.bitmapForWindow(this));
    if (!pressedIcon.isEmpty())
        SetBitmapPressed(pressedIcon.bitmapForWindow(this));
    if (!disabledIcon.isEmpty())
        SetBitmapDisabled(disabledIcon.bitmapForWindow(this));
}

void BitmapButton::onClicked(wxCommandEvent& event)
{
    if (hasSlots(clicked)) {
        clicked.emit();
        return;
    }
    event.Skip();
}

MomentaryBitmapButton::MomentaryBitmapButton(wxWindow* parent, const Icon& icon_) : BitmapButton(parent, icon_)
{
    Bind(wxEVT_LEFT_DOWN, &MomentaryBitmapButton::onLeftDown, this);
    // The second press of a double click comes as a double click.
    Bind(wxEVT_LEFT_DCLICK, &MomentaryBitmapButton::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &MomentaryBitmapButton::onLeftUp, this);
}

MomentaryBitmapButton::~MomentaryBitmapButton()
{
    pressedChanged.disconnectAll();
}

void MomentaryBitmapButton::setPressed(bool on)
{
    if (on == pressed)
        return;
    pressed = on;
    pressedChanged.emit(on);
}

void MomentaryBitmapButton::DoEnable(bool enable)
{
    BitmapButton::DoEnable(enable);
    if (!enable)
        setPressed(false);
}

void MomentaryBitmapButton::onLeftDown(wxMouseEvent& event)
{
    event.Skip();   // the platform button shows itself pressed
    setPressed(true);
}

void MomentaryBitmapButton::onLeftUp(wxMouseEvent& event)
{
    event.Skip();
    setPressed(false);
}

BitmapToggleButton::BitmapToggleButton(wxWindow* parent) : BitmapButton(parent, Icon()) {}

BitmapToggleButton::~BitmapToggleButton()
{
    valueChanged.disconnectAll();
    m_items.clear();
}

void BitmapToggleButton::addItem(int value, const Icon& icon_, const Icon& hover, const Icon& pressed)
{
    auto item = std::make_shared<Item>();
    item->value = value;
    item->icon = icon_;
    item->pressedIcon = pressed;
    if (!hover.isEmpty()) {
        item->hoverIcon = hover;
    } else if (!icon_.isEmpty()) {
        item->hoverIcon = Icon(std::make_shared<IconSourceBackground>(icon_.source(), SmartColour(String(L"#E2E5EE")),
                                                                      SmartColour(String(L"#335EA8")), 1));
    }
    const bool first = m_items.empty();
    m_items.push_back(std::move(item));
    if (first) {
        m_index = 0;
        applyItem(*m_items.front());
    }
}

void BitmapToggleButton::selectValue(int value)
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->value == value) {
            m_index = static_cast<int>(i);
            applyItem(*m_items[i]);
            return;
        }
}

int BitmapToggleButton::selectedValue() const
{
    if (m_index < 0 || static_cast<std::size_t>(m_index) >= m_items.size())
        return -1;
    return m_items[static_cast<std::size_t>(m_index)]->value;
}

void BitmapToggleButton::advance()
{
    if (m_items.empty())
        return;
    m_index = m_index + 1 >= static_cast<int>(m_items.size()) || m_index < 0 ? 0 : m_index + 1;
    const std::shared_ptr<const Item> item = m_items[static_cast<std::size_t>(m_index)];
    applyItem(*item);
    valueChanged.emit(item->value);
}

void BitmapToggleButton::applyItem(const Item& item)
{
    SetBitmap(rendered(item.icon, this), wxLEFT);
    SetBitmapCurrent(rendered(item.hoverIcon, this));
    SetBitmapPressed(rendered(item.pressedIcon, this));
    Refresh();
}

void BitmapToggleButton::onClicked(wxCommandEvent& event)
{
    const GuardedPtr<BitmapToggleButton> alive(this);
    advance();
    if (!alive)
        return;
    BitmapButton::onClicked(event);
}

} // namespace kelm::gui::wx
