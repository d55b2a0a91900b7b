// The graphics windows' start-up: what the application installs once, before any window that
// edits graphics is made (the editors of the gauges' graphic properties, later the Images and
// Image Selectors pages). Calling it again changes nothing.
#pragma once

namespace images {

void installImagesArea();

} // namespace images
