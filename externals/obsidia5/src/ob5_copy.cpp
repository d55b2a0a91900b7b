/*
 * Copies items and their values between sessions, reading through one ValueAccess and making each
 * value for the other. The subtree copy walks an explicit stack instead of recursing, so a deep
 * tree costs heap memory, not call stack. Loading, in contrast, changes the item it is given.
 */
#include "ob5_copy.h"

#include <utility>
#include <vector>

namespace ob5 {

namespace {

std::unique_ptr<Node> cloneItem(const Node& source, const ValueAccess& from, const ValueAccess& to)
{
    auto copy = std::make_unique<Node>(source.tid());
    // Room for all the values is asked for once, before the loop sets them one by one.
    copy->values.reserveExtra(source.values.size());
    source.values.forEach([&](std::uint16_t vid, const Value& value) {
        copy->values.set(vid, from.copy(value, to));
        return true;
    });
    return copy;
}

}

std::unique_ptr<Node> cloneSubtree(const Node& source, const ValueAccess& from, const ValueAccess& to)
{
    std::unique_ptr<Node> root = cloneItem(source, from, to);
    // Pending (original, parent of its copy); children are pushed last first so that each
    // parent receives its copies in type list and index order.
    std::vector<std::pair<const Node*, Node*>> pending;
    // For children A and B this pushes B, then A. A is popped first and its own children land
    // above B, so A's whole subtree is copied before B is appended.
    const auto pushChildren = [&pending](const Node& original, Node& copy) {
        for (std::size_t g = original.groupCount(); g-- > 0;) {
            const auto items = original.groupChildren(g);
            for (std::size_t i = items.size(); i-- > 0;)
                pending.emplace_back(items[i].get(), &copy);
        }
    };
    pushChildren(source, *root);
    while (!pending.empty()) {
        const auto [original, parent] = pending.back();
        pending.pop_back();
        std::unique_ptr<Node> copy = cloneItem(*original, from, to);
        // Taken before the move: the pointer changes owner but the node stays where it is, so its
        // children can still name it as their parent.
        Node& added = *copy;
        parent->appendChild(std::move(copy));
        pushChildren(*original, added);
    }
    return root;
}

std::vector<std::pair<std::uint16_t, Value>> copyValues(const Node& source, const ValueAccess& from,
                                                        const ValueAccess& to)
{
    std::vector<std::pair<std::uint16_t, Value>> values;
    values.reserve(source.values.size());
    source.values.forEach([&](std::uint16_t vid, const Value& value) {
        values.emplace_back(vid, from.copy(value, to));
        return true;
    });
    return values;
}

void loadValues(Node& item, const ValueAccess& access)
{
    // A table still in an image holds no file values.
    if (item.values.inImage())
        return;
    // Replacing by index leaves the count and order alone, so the loop can go on over the table it
    // is changing.
    for (std::size_t i = 0; i < item.values.size(); ++i) {
        if (item.values.value(i).isInFile())
            item.values.replaceAt(i, access.intoMemory(item.values.changeableValue(i)));
    }
}

}
