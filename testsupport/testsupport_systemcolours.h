// System colours fixed for a scope, so a test can work out by hand what a drawing or a colour
// rule gives; whatever override was there before comes back at the scope's end.
#pragma once

#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace testsupport {

class ScopedSystemColours
{
public:
    explicit ScopedSystemColours(std::initializer_list<std::pair<int, kelm::gui::wx::Rgba>> colours)
    {
        for (const auto& [index, colour] : colours) {
            m_saved.emplace_back(index, kelm::gui::wx::systemColourSource(index)->overrideColour());
            kelm::gui::wx::setSystemColourOverride(index, colour);
        }
    }
    ~ScopedSystemColours()
    {
        for (const auto& [index, colour] : m_saved)
            kelm::gui::wx::setSystemColourOverride(index, colour);
    }
    ScopedSystemColours(const ScopedSystemColours&) = delete;
    ScopedSystemColours& operator=(const ScopedSystemColours&) = delete;

private:
    std::vector<std::pair<int, kelm::gui::wx::Rgba>> m_saved;
};

} // namespace testsupport
