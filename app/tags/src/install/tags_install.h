// The tag windows' start-up: the drawing of the filter choices' counts and the dialog the tag
// pickers open. Calling it again changes nothing.
#pragma once

namespace tags {

void installTagsArea();

} // namespace tags
