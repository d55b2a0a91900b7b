// Which display server the toolkit talks to decides what a script may ask for: X11 (Xvfb
// too) lets a program copy the screen and inject input; Wayland keeps both from programs.
#pragma once

namespace automation {

bool displayServerIsX11();

} // namespace automation
