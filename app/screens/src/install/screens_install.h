// The screens area's start-up: what it installs into the layers below it before the first
// setup opens.
#pragma once

// The desktop's clipboard for copied gauges, the repaint freeze of the application's top
// window while one edit changes many gauges, the configure tab's Design page, and the
// properties panel under its class name for saved layouts. Once per process, from the designer's start-up.
void installScreensArea();

// The freeze hook alone: each freeze holds back the top window of that moment, and its thaw
// releases that same window (when it still exists), whatever is on top by then.
void installTopWindowRepaintFreeze();
