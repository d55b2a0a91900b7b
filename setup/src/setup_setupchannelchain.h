// The three answers setup channels need of an input's chain of part channels (filters, a
// units conversion) between the channel item and its source. The input chain proper is
// InputModifierChain; these forward to it once it covers them, and until then walk the
// chain themselves.
#pragma once

#include "setup_node.h"

#include "core/kelm_rcobject.h"

#include <cstdint>

namespace inputchain {

// The source item at the far end of the input, past the part channels; null when none. A
// stored cycle of part channels has no source.
kelm::RCPtr<SetupItem> sourceItem(SetupItem& item, std::uint16_t input);
// Connects the far end of the chain to the source item, or disconnects it for null.
void setSource(SetupItem& item, std::uint16_t input, SetupItem* source);
// Connects the input to the chain's far end and removes the part channels that no other
// input uses.
void clear(SetupItem& item, std::uint16_t input);

} // namespace inputchain
