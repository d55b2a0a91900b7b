// The one editor of a gauge font for the whole process: the gauge font selector's "..." and
// the Unique Fonts dialog's "&Edit" both run it. The gauge font dialog's library installs it;
// while none is installed both buttons stay disabled.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_gaugefont.h"

#include <functional>
#include <memory>
#include <optional>

class Setup;
class wxWindow;

namespace setuppanels {

// Edits a font modally: (parent, title, font, setup) → the edited font, or none when
// cancelled.
using GaugeFontEditor = std::function<std::optional<kelm::GaugeFont>(
    wxWindow* parent, const kelm::String& title, const kelm::GaugeFont& font, const std::shared_ptr<Setup>& setup)>;

// For the windows made afterwards; an empty editor removes it. GUI thread.
void setGaugeFontEditor(GaugeFontEditor editor);
const GaugeFontEditor& gaugeFontEditor();

} // namespace setuppanels
