// The editor of a gauge font property in property forms: a GaugeFontSelector titled "Select
// Font" over the property's value, its font editor working for the policy's setup. While the
// selected objects' fonts differ it shows "{Multiple}" over a default font; every font it
// emits is stored through the property's own store step (one undo step for an undo-scoped
// property).
#pragma once

#include "fonts/setup_fonts.h"

#include "data/kelm_gaugefont.h"
#include "model/kelm_policyproperty.h"

class wxWindow;

namespace setuppanels {

using GaugeFontProperty = kelm::PolicyProperty<kelm::GaugeFont, GaugeFontPropertyPolicy>;

wxWindow* createGaugeFontEditor(GaugeFontProperty& property, const kelm::EditorContext& context);

} // namespace setuppanels
