/*
 * Walks the tree with an explicit stack of frames, one for each item whose children are being
 * visited. Visiting an item sets the depth, calls back if the filters match and pushes a frame;
 * the loop then advances the top frame by one child or one type id, or pops it when both are used
 * up.
 */
#include "document/setup_itemwalk.h"

#include <utility>
#include <vector>

namespace {

// An item whose children are being visited.
struct WalkFrame
{
    kelm::RCPtr<SetupItem> item;
    std::vector<std::uint16_t> typeIds;
    std::size_t typePosition = 0;
    kelm::RCPtr<SetupGroup> group;
    std::int32_t size = 0;
    std::int32_t index = 0;
};

} // namespace

SetupItemWalk::SetupItemWalk(kelm::RCPtr<SetupItem> start, std::uint16_t typeIdFilter, std::uint16_t valueIdFilter,
                             std::uint16_t depthLimit)
    : m_start(std::move(start)), m_typeIdFilter(typeIdFilter), m_valueIdFilter(valueIdFilter), m_depthLimit(depthLimit)
{
}

bool SetupItemWalk::matches(SetupItem& item) const
{
    return item.isAttached() && (m_typeIdFilter == 0 || item.typeId() == m_typeIdFilter)
           && (m_valueIdFilter == 0 || item.hasValue(m_valueIdFilter));
}

void SetupItemWalk::run(const Callback& callback)
{
    if (!m_start)
        return;
    std::vector<WalkFrame> stack;
    auto visit = [&](const kelm::RCPtr<SetupItem>& item) {
        // The stack holds just the ancestors of the item at this point, so its size is the depth:
        // 0 for the start, 1 for its children.
        m_depth = static_cast<std::uint16_t>(stack.size());
        if (matches(*item))
            callback(item);
        // Entered whether or not the item matched, and the child type ids are read after the
        // callback, so they reflect changes it made to the item.
        if (stack.size() < m_depthLimit)
            stack.push_back(WalkFrame{item, item->childTypeIds(), 0, nullptr, 0, 0});
    };
    visit(m_start);
    while (!stack.empty()) {
        WalkFrame& frame = stack.back();
        if (frame.group && frame.index < frame.size) {
            kelm::RCPtr<SetupItem> child = frame.group->itemAt(frame.index++);
            if (child)
                visit(child);   // may grow the stack: frame is not used afterwards
            continue;
        }
        if (frame.typePosition < frame.typeIds.size()) {
            frame.group = frame.item->childGroup(frame.typeIds[frame.typePosition++], true);
            frame.size = frame.group ? frame.group->size() : 0;
            frame.index = 0;
            continue;
        }
        stack.pop_back();
    }
    m_depth = 0;
}
