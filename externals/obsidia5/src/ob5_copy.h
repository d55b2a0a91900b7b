#pragma once

#include "ob5_node.h"
#include "ob5_value.h"

#include <memory>

namespace ob5 {

// A copy of `source`'s subtree (values and children, no client pointers) built outside any
// session, without recursion. Values are read through `from` and made for a session read
// through `to`. The copy is complete before anything uses it, so it is the subtree as it
// was even when it is then put inside the subtree itself.
std::unique_ptr<Node> cloneSubtree(const Node& source, const ValueAccess& from, const ValueAccess& to);

// The item's values as copies for a session read through `to`, in stored order.
std::vector<std::pair<std::uint16_t, Value>> copyValues(const Node& source, const ValueAccess& from,
                                                        const ValueAccess& to);

// Brings every file-held value of the item into memory; the values keep their places.
void loadValues(Node& item, const ValueAccess& access);

}
