// References between setup items beyond the item's own operations: writing or removing a
// reference by name, bringing a stored record up to date with its target, and asking whether
// one item leads to another through references.
#pragma once

#include "document/setup_node.h"

#include <cstdint>
#include <utility>

// A target writes the reference by VID_NAME; null removes it.
void setOrRemoveReference(SetupItem& item, std::uint16_t referenceId, SetupItem* target);

// Sets or clears the references of one item that name the channel controlling a feature (the
// night mode trigger, the performance display input, the page selection). The pages call it
// inside their own undo step.
class SetupItemReferenceBinder
{
public:
    explicit SetupItemReferenceBinder(kelm::RCPtr<SetupItem> item) : m_item(std::move(item)) {}

    // With a target: the reference by the target's VID_NAME (kelm::Exception "Could not create
    // reference" when the target has none). Without: the reference is removed, and clearing
    // reference 4 takes reference 1 with it when both lead to the same item.
    void bindReference(std::uint16_t number, SetupItem* target);

    const kelm::RCPtr<SetupItem>& item() const noexcept { return m_item; }

private:
    kelm::RCPtr<SetupItem> m_item;
};

// Copies the target's value of the record's key value id into the record, unless the target
// has none. kelm::InternalException "updateReference called on something that does not look
// like a reference." when the record lacks VID_RID or VID_REF.
void updateReference(SetupItem& record, SetupItem& target);

// The item is the target, or one of its references 1 to 64 leads there, directly or through
// the references of the items it reaches. Each item is searched once, so a stored cycle of
// references ends.
bool referencesReach(const SetupItem& target, SetupItem& item);
