#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"

#include <wx/settings.h>

#include <array>

namespace kelm::gui::wx {

namespace {

static_assert(wxSYS_COLOUR_SCROLLBAR == 0 && wxSYS_COLOUR_BTNFACE == 15 && wxSYS_COLOUR_MENUBAR == 30,
              "the system colour indexes are wxWidgets' own");

Rgba readThemeColour(int index)
{
    return colourToRgba(wxSystemSettings::GetColour(static_cast<wxSystemColour>(index)));
}

constinit SystemColourReader g_reader = &readThemeColour;

using SystemSources = std::array<ColourSourceSystem, SystemColourCount>;

SystemSources& systemSources()
{
    static SystemSources sources{{
        {0, L"Scrollbar"},
        {1, L"Desktop"},
        {2, L"ActiveCaption"},
        {3, L"InactiveCaption"},
        {4, L"Menu"},
        {5, L"Window"},
        {6, L"WindowFrame"},
        {7, L"MenuText"},
        {8, L"WindowText"},
        {9, L"CaptionText"},
        {10, L"ActiveBorder"},
        {11, L"InactiveBorder"},
        {12, L"AppWorkspace"},
        {13, L"Highlight"},
        {14, L"HighlightText"},
        {15, L"ButtonFace"},
        {16, L"ButtonShadow"},
        {17, L"GrayText"},
        {18, L"ButtonText"},
        {19, L"InactiveCaptionText"},
        {20, L"ButtonHighlight"},
        {21, L"ControlDark"},
        {22, L"ControlLight"},
        {23, L"InfoText"},
        {24, L"InfoBackground"},
        {25, L"ListBox"},
        {26, L"HotLight"},
        {27, L"ActiveCaptionGradient"},
        {28, L"InactiveCaptionGradient"},
        {29, L"MenuHighlight"},
        {30, L"MenuBar"},
    }};
    return sources;
}

} // namespace

ColourSourceSystem::~ColourSourceSystem()
{
    notifyReplaced(nullptr);
}

Rgba ColourSourceSystem::colour() const
{
    return m_override.alpha != 0 ? m_override : g_reader(m_index);
}

String ColourSourceSystem::qualifiedName() const
{
    return systemColourGroup().qualifiedName(this);
}

ColourSourceSystem* systemColourSource(int index)
{
    if (index < 0 || index >= SystemColourCount)
        return nullptr;
    return &systemSources()[static_cast<std::size_t>(index)];
}

wxColour systemColour(int index)
{
    const ColourSourceSystem* source = systemColourSource(index);
    return rgbaToColour(source != nullptr ? source->colour() : OpaqueBlack);
}

void setSystemColourOverride(int index, const Rgba& colour)
{
    systemColourGroup();
    if (ColourSourceSystem* source = systemColourSource(index))
        source->setOverrideColour(colour);
}

SystemColourReader setSystemColourReader(SystemColourReader reader)
{
    const SystemColourReader previous = g_reader;
    g_reader = reader != nullptr ? reader : &readThemeColour;
    return previous;
}

} // namespace kelm::gui::wx
