// The decisions of the channel list windows that need no window: which filter a list shows,
// which channel type a selection dialog may add, the stored sort order of the selection
// dialog, and which row a list selects after a removal.
#pragma once

#include "document/setup_channelfilterflags.h"

#include "base/kelm_string.h"
#include "model/kelm_modelsort.h"

#include <optional>

namespace channeleditors {

// The channel type the add-channel dialog creates for a logic list: the alarm channel.
inline constexpr int LogicChannelType = 8;

// A list built with no filter lists the general channels.
ChannelFilterFlags listFilter(ChannelFilterFlags given);
// The filter a list asks its setup for: predefined channels left out unless they are shown.
ChannelFilterFlags effectiveListFilter(ChannelFilterFlags filter, bool showPredefined);

// LogicChannelType for exactly the logic filter (Alarm) or the logic and on-change filter
// (Alarm | OnChange), else 0: no other list offers "&Add...".
int addableChannelType(ChannelFilterFlags filter);

// The sort order a stored name stands for: ascending for nothing stored, the named order
// otherwise, and no order for a name the sort-mode table does not know.
kelm::ModelSortMode storedSortMode(const kelm::String& text);
// The name stored for an order.
kelm::String sortModeText(kelm::ModelSortMode mode);

// After rows were removed: the row noted before (the first selected one) within the rows
// left, the last row when it was at or past the end; none without a noted row or rows.
std::optional<int> rowAfterRemoval(std::optional<int> noted, int rowCount);

} // namespace channeleditors
