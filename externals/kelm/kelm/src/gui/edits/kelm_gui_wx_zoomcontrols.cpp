/*
 * Connects a fit toggle, a percentage text, two step buttons and a slider to a ZoomControlsTarget,
 * which alone holds the actual zoom. User input arrives through the signals connected in the
 * constructor. Zoom changes go through setZoomPercent, which limits the value, hands it to the
 * target and then lets updateControls read the result back. m_updating is set while the code
 * itself moves the slider, so that onSliderMoved does not take that move for user input.
 */
#include "gui/edits/kelm_gui_wx_zoomcontrols.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/app/kelm_gui_wx_preferencefallback.h"
#include "gui/buttons/kelm_gui_wx_bitmapbutton.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/edits/kelm_gui_wx_slider.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/icons/kelm_gui_wx_iconsources.h"
#include "xml/kelm_helpid.h"

#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace kelm::gui::wx {

namespace {

constexpr int BorderWidth = 5;

// The toggles' backgrounds in each theme: a light and a stronger tint of the selection blue.
SmartColour toggleColourDefault(std::wstring_view name, bool dark)
{
    const bool pressed = name == L"TogglePressed";
    if (dark)
        return SmartColour(pressed ? wxColour(0, 84, 153) : wxColour(62, 62, 66));
    return SmartColour(pressed ? wxColour(153, 201, 239) : wxColour(229, 241, 251));
}

Icon onBackground(const Icon& icon, const SmartColour& colour)
{
    // An empty icon is passed on as empty, before its source would be used to build the
    // background.
    if (icon.isEmpty())
        return {};
    return Icon(std::make_shared<IconSourceBackground>(icon.source(), colour, colour, 1), icon.name());
}

} // namespace

std::optional<double> zoomTextPercent(const String& text)
{
    std::wstring value = text.toStdWString();
    const auto isSpace = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    // Trailing blanks go first, then at most one "%". "12.5 %" leaves "12.5 ", whose blank std::ws
    // consumes below; "50%%" leaves "50%" and is refused.
    while (!value.empty() && isSpace(value.back()))
        value.pop_back();
    if (!value.empty() && value.back() == L'%')
        value.pop_back();
    std::wistringstream stream(value);
    // Keeps "." the decimal point whatever the global locale is; "12,5" stops at the comma and is
    // refused below.
    stream.imbue(std::locale::classic());
    double number = 0.0;
    stream >> number;
    if (stream.fail() || !std::isfinite(number))
        return std::nullopt;
    // Reading "150" has already set eofbit, and std::ws may then set failbit too, so only eof() is
    // tested from here on.
    stream >> std::ws;
    if (!stream.eof())
        return std::nullopt;
    return number;
}

void setToggleIcons(BitmapToggleButton& toggle, const std::string& iconName)
{
    const SmartColour hover = followPreferenceColour(L"ToggleHover", &toggleColourDefault);
    const SmartColour pressed = followPreferenceColour(L"TogglePressed", &toggleColourDefault);
    const Icon icon = findIcon(iconName);
    const Icon hoverIcon = onBackground(icon, hover);
    toggle.addItem(0, icon, hoverIcon);
    toggle.addItem(1, onBackground(icon, pressed), hoverIcon);
}

ZoomControls::ZoomControls(wxWindow* parent) : Panel(parent, String(L"ZoomControls"))
{
    m_fitToggle = new BitmapToggleButton(this);
    setToggleIcons(*m_fitToggle, "fit-bounds.png");
    m_zoomText = new TextEdit(this, String(L"100%"));
    m_zoomOut = new BitmapButton(this, findIcon("zoom-out.png"));
    m_slider = new Slider(this);
    m_zoomIn = new BitmapButton(this, findIcon("zoom-in.png"));

    {
        ScreenDCWithGuiFont dc;
        // The width has room for five digits and the "%"; -1 leaves the height to the control's
        // default.
        m_zoomText->SetMinSize(wxSize(textWidth(dc, String(L"99999%")), -1));
    }

    auto* const row = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* const control :
         {static_cast<wxWindow*>(m_fitToggle), static_cast<wxWindow*>(m_zoomText), static_cast<wxWindow*>(m_zoomOut),
          static_cast<wxWindow*>(m_slider), static_cast<wxWindow*>(m_zoomIn)})
        row->Add(control, 0, wxEXPAND);
    // The row's items have no borders of their own; this second sizer puts one DPI-scaled border
    // around the whole group.
    auto* const outer = new wxBoxSizer(wxHORIZONTAL);
    outer->Add(row, 0, wxEXPAND | wxALL, dpiScale(this, BorderWidth));
    SetSizer(outer);

    AssignHelpId(findHelpEntry("ZoomControls/ZoomFit"), m_fitToggle);
    AssignHelpId(findHelpEntry("ZoomControls/ZoomText"), m_zoomText);
    AssignHelpId(findHelpEntry("ZoomControls/ZoomOut"), m_zoomOut);
    AssignHelpId(findHelpEntry("ZoomControls/ZoomSlider"), m_slider);
    AssignHelpId(findHelpEntry("ZoomControls/ZoomIn"), m_zoomIn);

    // Connected once all five controls exist, because the handlers can reach updateControls, which
    // dereferences the toggle, the slider and the text.
    m_fitToggle->valueChanged.connect(this, &ZoomControls::onFitToggled);
    m_zoomOut->clicked.connect(this, &ZoomControls::zoomOut);
    m_zoomIn->clicked.connect(this, &ZoomControls::zoomIn);
    m_slider->fractionChanged.connect(this, &ZoomControls::onSliderMoved);
    m_zoomText->editingFinished.connect(this, &ZoomControls::onTextEntered);
    updateControls();
}

ZoomControls::~ZoomControls() = default;

void ZoomControls::setTarget(ZoomControlsTarget* target)
{
    m_target = target;
    updateControls();
}

int ZoomControls::zoomPercent() const
{
    return m_target != nullptr ? zoomPercentOfScale(m_target->zoom()) : 100;
}

void ZoomControls::setZoomPercent(double percent)
{
    if (m_target == nullptr)
        return;
    // The target takes a scale, not a percentage: 250 becomes 2.5. The controls are then set from
    // what the target reports, not from the number passed in.
    m_target->setZoom(limitZoomPercent(percent) / 100.0);
    updateControls();
}

void ZoomControls::updateControls()
{
    // The former value is restored rather than false, so a call nested in another guarded block
    // does not end that block's guard early.
    const bool wasUpdating = std::exchange(m_updating, true);
    // Without a target only the text is rewritten; the toggle and the slider stay where they are.
    if (m_target != nullptr) {
        m_fitToggle->selectValue(m_target->isFitMode() ? 1 : 0);
        // Zooms beyond the slider's 1000 % put it at its end.
        m_slider->setValueFromFraction(std::clamp(zoomSliderFraction(zoomPercent()), 0.0, 1.0));
    }
    m_zoomText->setValue(String(String(L"%0%%").arg(zoomPercent())));
    m_updating = wasUpdating;
}

void ZoomControls::zoomIn()
{
    // The step starts from the whole percentage, not from the target's exact scale.
    if (m_target != nullptr)
        setZoomPercent(zoomInPercent(zoomPercent()));
}

void ZoomControls::zoomOut()
{
    if (m_target != nullptr)
        setZoomPercent(zoomOutPercent(zoomPercent()));
}

void ZoomControls::onSliderMoved(double fraction)
{
    // Without this check, setting the slider from code would come back here and replace the exact
    // zoom with one recomputed from the slider's fraction.
    if (m_updating || m_target == nullptr)
        return;
    setZoomPercent(zoomSliderPercent(fraction));
}

void ZoomControls::onTextEntered(const String& text)
{
    const std::optional<double> number = zoomTextPercent(text);
    if (!number || m_target == nullptr) {
        updateControls();
        return;
    }
    {
        // The guard matters for numbers beyond the slider's range: 1500 puts it at fraction 1.0,
        // and onSliderMoved would turn that into a zoom of 1000 %.
        const bool wasUpdating = std::exchange(m_updating, true);
        m_slider->setValueFromFraction(std::clamp(zoomSliderFraction(*number), 0.0, 1.0));
        m_updating = wasUpdating;
    }
    setZoomPercent(*number);
}

void ZoomControls::onFitToggled(int value)
{
    if (m_target != nullptr)
        m_target->setFitMode(value != 0);
    // Reads the mode back, so the toggle shows what the target really has, and the slider and text
    // pick up a zoom that changed with it.
    updateControls();
}

} // namespace kelm::gui::wx
