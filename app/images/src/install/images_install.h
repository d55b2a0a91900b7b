// The graphics windows' start-up: what the application installs once, before any window that
// edits graphics is made and before the configure tab is built (the editors of the gauges'
// graphic properties and the configure tab's Images page). Calling it again changes nothing.
#pragma once

namespace images {

void installImagesArea();

} // namespace images
