/*
 * Supplies the theme colours the tests run on: a reader installed during static initialisation
 * returns fixed colours, and the fixture changes or clears overrides on top of them.
 */
#include "test_gui_colours.h"

namespace testgui {

namespace {

// Before any test, and before anything can read a system colour.
[[maybe_unused]] const bool g_fixedThemeInstalled = [] {
    kelm::gui::wx::setSystemColourReader(&themeColour);
    return true;
}();

} // namespace

Rgba themeColour(int index)
{
    const auto byte = static_cast<unsigned char>(index);
    // Red wraps above index 31, but blue still differs: 32 gives (0, 100, 168).
    return Rgba{static_cast<unsigned char>(byte * 8), 100, static_cast<unsigned char>(200 - byte), 255};
}

void SystemColourTest::changeSystemColour(int index, const Rgba& colour)
{
    kelm::gui::wx::setSystemColourOverride(index, colour);
    // Observers are told only after the override is stored.
    kelm::gui::wx::systemColourSource(index)->notifyColourChanged();
}

void SystemColourTest::clearOverrides()
{
    for (int i = 0; i < kelm::gui::wx::SystemColourCount; ++i)
        kelm::gui::wx::setSystemColourOverride(i, Rgba{0, 0, 0, 0});
}

} // namespace testgui
