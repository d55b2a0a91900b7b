// The window a window-control member acts on, named by the "id", "label" and "name" options
// of its options argument.
#pragma once

#include "system/kelm_automationvalue.h"

class wxWindow;

namespace automation {

// "id" (decimal text, searched by window id), then "label", then "name", each searched among
// all top-level windows; each option given replaces what the one before found, so a "name"
// that finds nothing gives no window even when "id" found one. None of the three given:
// fallback. An empty label or name names no window. Null means no window (the member
// answers E_INVALIDARG).
wxWindow* findTargetWindow(const kelm::VARIANT& options, wxWindow* fallback);

} // namespace automation
