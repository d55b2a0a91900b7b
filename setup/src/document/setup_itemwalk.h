// SetupItemWalk: every item below a start item, the start included, in depth-first
// pre-order, filtered by type id and by a value the item must hold. The walk keeps its own
// stack, so a tree of any depth costs no stack frames per level.
#pragma once

#include "document/setup_node.h"

#include "core/kelm_rcobject.h"

#include <cstdint>
#include <functional>

class SetupItemWalk
{
public:
    using Callback = std::function<void(const kelm::RCPtr<SetupItem>&)>;

    static constexpr std::uint16_t NoDepthLimit = 65535;

    // A filter of 0 lets every item pass. Children are entered only while the depth of the
    // item is below the limit: 0 visits the start item alone.
    SetupItemWalk(kelm::RCPtr<SetupItem> start, std::uint16_t typeIdFilter, std::uint16_t valueIdFilter,
                  std::uint16_t depthLimit = NoDepthLimit);

    // Reports every matching item once, parents before their children, child groups in the
    // order the item lists their type ids, items in index order. Each group's size is read
    // once, before its items are visited.
    void run(const Callback& callback);

    // The depth of the item being reported (0 at the start item).
    std::uint16_t depth() const { return m_depth; }

private:
    bool matches(SetupItem& item) const;

    kelm::RCPtr<SetupItem> m_start;
    std::uint16_t m_typeIdFilter;
    std::uint16_t m_valueIdFilter;
    std::uint16_t m_depth = 0;
    std::uint16_t m_depthLimit;
};
