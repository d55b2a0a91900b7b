// The channel editors' start-up: what the application installs once, before any window that
// edits channels is made (property editors of channel-valued settings, later the editors of the
// channel types). Calling it again changes nothing.
#pragma once

namespace channeleditors {

void installChannelEditors();

} // namespace channeleditors
