// References between setup items beyond the item's own operations: writing or removing a
// reference by name, bringing a stored record up to date with its target, and asking whether
// one item leads to another through references.
#pragma once

#include "document/setup_node.h"

#include <cstdint>

// A target writes the reference by VID_NAME; null removes it.
void setOrRemoveReference(SetupItem& item, std::uint16_t referenceId, SetupItem* target);

// Copies the target's value of the record's key value id into the record, unless the target
// has none. kelm::InternalException "updateReference called on something that does not look
// like a reference." when the record lacks VID_RID or VID_REF.
void updateReference(SetupItem& record, SetupItem& target);

// The item is the target, or one of its references 1 to 64 leads there, directly or through
// the references of the items it reaches. Each item is searched once, so a stored cycle of
// references ends.
bool referencesReach(const SetupItem& target, SetupItem& item);
