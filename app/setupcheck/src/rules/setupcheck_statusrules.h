// The status bar's summary of the setup check, as plain functions: which kind of message it
// shows with which icon, text and tool tip, the tint it starts with after a change and how far
// the tint has faded, and the keys that activate a row of the check view.
#pragma once

#include "base/kelm_string.h"

#include <wx/colour.h>

#include <cstdint>

class SetupCheckModel;

struct SetupCheckStatus
{
    int severity = 0;        // 1 to 4, or 0 for "No Issues"
    kelm::String icon;       // severityIcon(severity)
    kelm::String text;
    kelm::String toolTip;
};

// At most this many message texts follow the registered tip in the tool tip.
inline constexpr int StatusTipMessages = 6;
// How long the tint takes to fade into the background.
inline constexpr std::int64_t StatusTintMs = 1000;

// The most severe kind present (errors, then warnings, information, debug messages) with its
// count, else "No Issues" with the tick. A null model counts as an empty one. The tool tip is
// the registered tip; when the model has rows, a blank line and then the texts of the first
// messages of the shown severity, in row order, each ending in a line feed.
SetupCheckStatus setupCheckStatus(const SetupCheckModel* model, const kelm::String& registeredTip);

// The colour the panel starts from after a change: red-grey for errors, yellow-grey for
// warnings, blue-grey for information, grey for anything else.
wxColour statusTint(int severity);
// How far the tint has faded: elapsed / 1000, and 1 once more than 999 ms have passed.
double tintFraction(std::int64_t elapsedMs);

// Return (13) and the numeric pad's Enter (370).
bool activatesRow(int keyCode);
