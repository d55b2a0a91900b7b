// Paths and the standard folders in which the designer keeps its data. Folders the
// designer owns end in the vendor and the application folder ("KELM/ScreenMill").
#pragma once

#include "kelm_string.h"

namespace kelm {

// Process-wide names fixed by the application before start-up.
String& VendorName();
String& ApplicationName();

// b appended to a; an absolute b replaces a.
String JoinPath(const String& a, const String& b);

// The standard folder of the given kind joined with the vendor and application names,
// created with its missing parents when create is set (failures are ignored).
// Kind 1 is the per-user roaming data folder: $XDG_CONFIG_HOME, else ~/.config.
String StandardFolder(int kind, bool create);

// StandardFolder(1, true).
String AppDataFolder();

} // namespace kelm
