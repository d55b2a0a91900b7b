// The 31 operating-system colours as colour sources, numbered as wxWidgets numbers them
// (wxSystemColour: 0 Scrollbar ... 30 MenuBar), each with an override that the dark theme
// sets at start-up. The theme's colours are read through one replaceable reader, so tests
// give fixed colours and never ask the desktop theme (which needs a display).
#pragma once

#include "gui/theme/kelm_gui_wx_coloursource.h"

#include <wx/colour.h>

namespace kelm::gui::wx {

inline constexpr int SystemColourCount = 31;

class ColourSourceSystem final : public SmartColourBase
{
public:
    ColourSourceSystem(int index, const wchar_t* name) : m_index(index), m_name(name) {}
    ColourSourceSystem(const ColourSourceSystem&) = delete;
    ColourSourceSystem& operator=(const ColourSourceSystem&) = delete;
    // Followers are told that no source replaces this one.
    ~ColourSourceSystem() override;

    int index() const noexcept { return m_index; }
    // An override with alpha 0 means none; (0, 0, 0, 0) at start.
    const Rgba& overrideColour() const noexcept { return m_override; }
    void setOverrideColour(const Rgba& colour) { m_override = colour; }
    // Tells the followers to read the colour again (the theme changed).
    void notifyColourChanged() { notifyChanged(); }

    // The override when its alpha is not 0, else the theme's colour as the reader gives it.
    Rgba colour() const override;
    String name() const override { return m_name; }
    String qualifiedName() const override;
    bool dependsOn(const IColourSource* s) const override { return s == this; }
    IColourSource* followedSource() const override { return nullptr; }

private:
    int m_index;
    const wchar_t* m_name;
    Rgba m_override{0, 0, 0, 0};
};

// The system source of index; null outside 0 ... 30. The table exists from the first call
// to the end of the process.
ColourSourceSystem* systemColourSource(int index);

// The colour of the system source of index, override and alpha included; opaque black
// outside the table.
wxColour systemColour(int index);

// Makes sure the System group exists and stores the override of index (ignored outside the
// table). Notifies nobody: the dark theme sets its overrides before anything is drawn.
void setSystemColourOverride(int index, const Rgba& colour);

// Reads the theme's colour of an index in 0 ... 30.
using SystemColourReader = Rgba (*)(int index);
// Installs reader (null: the default, which asks wxSystemSettings and needs the toolkit
// started for a display) and returns the one installed before.
SystemColourReader setSystemColourReader(SystemColourReader reader);

} // namespace kelm::gui::wx
