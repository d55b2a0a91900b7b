#include "ob5_node.h"

#include "ob5_error.h"

#include <algorithm>

namespace ob5 {

namespace {

// Room is made before a change so the change itself cannot fail; growing by what one call
// adds would make a run of single appends quadratic, so capacity at least doubles.
template <class T>
void reserveFor(std::vector<T>& items, std::size_t adding)
{
    const std::size_t needed = items.size() + adding;
    if (needed > items.capacity())
        items.reserve(std::max({needed, items.capacity() * 2, std::size_t{4}}));
}

}

Node::~Node()
{
    // Destroy leaves one at a time, from the last child of the last group upwards; each
    // destroyed node has no children left, so its own destructor does nothing.
    Node* current = this;
    while (true) {
        if (current->m_groups.empty()) {
            if (current == this)
                return;
            Node* parent = current->m_parent;
            parent->m_groups.back().items.pop_back();
            current = parent;
            continue;
        }
        Group& last = current->m_groups.back();
        if (last.items.empty()) {
            current->m_groups.pop_back();
            continue;
        }
        current = last.items.back().get();
    }
}

Node::Group* Node::findGroup(std::uint16_t tid) noexcept
{
    const auto it = std::find_if(m_groups.begin(), m_groups.end(), [tid](const Group& g) { return g.tid == tid; });
    return it == m_groups.end() ? nullptr : &*it;
}

const Node::Group* Node::findGroup(std::uint16_t tid) const noexcept
{
    return const_cast<Node*>(this)->findGroup(tid);
}

std::span<const std::unique_ptr<Node>> Node::children(std::uint16_t tid) const noexcept
{
    const Group* g = findGroup(tid);
    return g ? std::span<const std::unique_ptr<Node>>(g->items) : std::span<const std::unique_ptr<Node>>();
}

Node* Node::child(std::uint16_t tid, std::int32_t index) const noexcept
{
    const auto items = children(tid);
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        return nullptr;
    return items[static_cast<std::size_t>(index)].get();
}

bool Node::isAncestorOf(const Node& other) const noexcept
{
    for (const Node* n = other.m_parent; n; n = n->m_parent) {
        if (n == this)
            return true;
    }
    return false;
}

void Node::renumber(Group& group, std::size_t from, std::size_t to) noexcept
{
    for (std::size_t i = from; i < to; ++i)
        group.items[i]->m_index = static_cast<std::int32_t>(i);
}

void Node::checkChild(std::uint16_t tid, std::int32_t index) const
{
    const auto count = childCount(tid);
    if (index < 0 || index >= count)
        fail(OB5_E_OUT_OF_RANGE, "index " + std::to_string(index) + " is outside the " + std::to_string(count)
                                     + " children of TID " + std::to_string(tid));
}

void Node::appendChild(std::unique_ptr<Node> node)
{
    const std::uint16_t tid = node->tid();
    Group* group = findGroup(tid);
    if (!group) {
        m_groups.push_back(Group{tid, {}});
        group = &m_groups.back();
    }
    try {
        reserveFor(group->items, 1);
    } catch (...) {
        if (group->items.empty())
            m_groups.pop_back();
        throw;
    }
    node->m_parent = this;
    node->m_index = static_cast<std::int32_t>(group->items.size());
    group->items.push_back(std::move(node));
}

void Node::appendChildren(std::vector<std::unique_ptr<Node>>& nodes)
{
    std::vector<std::vector<std::unique_ptr<Node>>> groups;
    groups.push_back(std::move(nodes));
    try {
        appendChildGroups(groups);
    } catch (...) {
        nodes = std::move(groups.front());
        throw;
    }
    nodes.clear();
}

void Node::appendChildGroups(std::vector<std::vector<std::unique_ptr<Node>>>& groups)
{
    // Make room everywhere first; after that nothing below can fail.
    const std::size_t existingGroups = m_groups.size();
    std::size_t newGroups = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].empty())
            continue;
        const std::uint16_t tid = groups[i].front()->tid();
        const bool seenBefore = std::any_of(groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(i),
                                            [tid](const auto& g) { return !g.empty() && g.front()->tid() == tid; });
        if (!findGroup(tid) && !seenBefore)
            ++newGroups;
    }
    reserveFor(m_groups, newGroups);
    try {
        for (const auto& nodes : groups) {
            if (nodes.empty())
                continue;
            const std::uint16_t tid = nodes.front()->tid();
            Group* group = findGroup(tid);
            if (!group) {
                m_groups.push_back(Group{tid, {}});
                group = &m_groups.back();
            }
            std::size_t adding = 0;
            for (const auto& other : groups)
                adding += !other.empty() && other.front()->tid() == tid ? other.size() : 0;
            reserveFor(group->items, adding);
        }
    } catch (...) {
        m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(existingGroups), m_groups.end());
        throw;
    }
    for (auto& nodes : groups) {
        if (nodes.empty())
            continue;
        Group& group = *findGroup(nodes.front()->tid());
        const std::size_t first = group.items.size();
        for (auto& node : nodes) {
            node->m_parent = this;
            group.items.push_back(std::move(node));
        }
        renumber(group, first, group.items.size());
        nodes.clear();
    }
}

std::unique_ptr<Node> Node::removeChild(std::uint16_t tid, std::int32_t index)
{
    checkChild(tid, index);
    const auto groupIt = std::find_if(m_groups.begin(), m_groups.end(), [tid](const Group& g) { return g.tid == tid; });
    const auto at = groupIt->items.begin() + index;
    std::unique_ptr<Node> removed = std::move(*at);
    groupIt->items.erase(at);
    renumber(*groupIt, static_cast<std::size_t>(index), groupIt->items.size());
    if (groupIt->items.empty())
        m_groups.erase(groupIt);
    removed->m_parent = nullptr;
    removed->m_index = 0;
    return removed;
}

std::vector<std::unique_ptr<Node>> Node::removeGroup(std::uint16_t tid)
{
    const auto groupIt = std::find_if(m_groups.begin(), m_groups.end(), [tid](const Group& g) { return g.tid == tid; });
    if (groupIt == m_groups.end())
        return {};
    std::vector<std::unique_ptr<Node>> removed = std::move(groupIt->items);
    m_groups.erase(groupIt);
    for (auto& node : removed) {
        node->m_parent = nullptr;
        node->m_index = 0;
    }
    return removed;
}

void Node::moveChild(std::uint16_t tid, std::int32_t from, std::int32_t to)
{
    checkChild(tid, from);
    checkChild(tid, to);
    auto& items = findGroup(tid)->items;
    if (from < to)
        std::rotate(items.begin() + from, items.begin() + from + 1, items.begin() + to + 1);
    else
        std::rotate(items.begin() + to, items.begin() + from, items.begin() + from + 1);
    renumber(*findGroup(tid), static_cast<std::size_t>(std::min(from, to)),
             static_cast<std::size_t>(std::max(from, to)) + 1);
}

void Node::retypeChild(std::uint16_t tid, std::int32_t index, std::uint16_t newTid)
{
    checkChild(tid, index);
    if (tid == newTid)
        return;
    // Room in the new group first; creating it may move the groups, so the old one is
    // looked up afterwards, and it is erased only at the very end.
    const std::size_t existingGroups = m_groups.size();
    try {
        Group* target = findGroup(newTid);
        if (!target) {
            m_groups.push_back(Group{newTid, {}});
            target = &m_groups.back();
        }
        reserveFor(target->items, 1);
    } catch (...) {
        m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(existingGroups), m_groups.end());
        throw;
    }
    Group& target = *findGroup(newTid);
    Group& source = *findGroup(tid);
    std::unique_ptr<Node> node = std::move(source.items[static_cast<std::size_t>(index)]);
    source.items.erase(source.items.begin() + index);
    renumber(source, static_cast<std::size_t>(index), source.items.size());
    node->m_tid = newTid;
    node->m_index = static_cast<std::int32_t>(target.items.size());
    target.items.push_back(std::move(node));
    if (source.items.empty()) {
        m_groups.erase(std::find_if(m_groups.begin(), m_groups.end(), [tid](const Group& g) { return g.tid == tid; }));
    }
}

Node* nextPreOrder(const Node& node, const Node& root) noexcept
{
    if (node.hasChildren())
        return node.groupChildren(0).front().get();
    const Node* current = &node;
    while (current != &root) {
        const Node& parent = *current->parent();
        std::size_t group = 0;
        while (parent.groupTid(group) != current->tid())
            ++group;
        const auto siblings = parent.groupChildren(group);
        const auto next = static_cast<std::size_t>(current->index()) + 1;
        if (next < siblings.size())
            return siblings[next].get();
        if (group + 1 < parent.groupCount())
            return parent.groupChildren(group + 1).front().get();
        current = &parent;
    }
    return nullptr;
}

}
