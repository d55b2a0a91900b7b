// Colours as the colour-choosing tests name them, and the recent list as its group shows it.
#pragma once

#include "gui/colours/kelm_gui_colourmodels.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <string>
#include <vector>

namespace testgui {

inline kelm::gui::wx::SmartColour named(const wchar_t* name)
{
    return kelm::gui::wx::SmartColour(kelm::String(std::wstring(L"Named/") + name));
}

inline kelm::gui::wx::SmartColour fixed(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255)
{
    return kelm::gui::wx::SmartColour(kelm::gui::wx::Rgba{r, g, b, a});
}

// Most recent first.
inline std::vector<std::string> recentTexts()
{
    const kelm::gui::wx::ColourModelGroupRecent recent;
    std::vector<std::string> texts;
    for (int i = 0; i < recent.count(); ++i)
        texts.push_back(recent.entryName(i).ToStdString());
    return texts;
}

} // namespace testgui
