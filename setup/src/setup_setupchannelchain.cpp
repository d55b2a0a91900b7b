#include "setup_setupchannelchain.h"

#include "setup_itemreferences.h"
#include "setup_setupchannel.h"

#include <unordered_set>
#include <vector>

namespace {

constexpr std::uint16_t NextReference = 1;

// The chain of one input: its part channel items from the input side, and the item and
// reference id whose target is the source.
struct Chain
{
    std::vector<kelm::RCPtr<SetupItem>> parts;
    kelm::RCPtr<SetupItem> farEnd;
    std::uint16_t farEndReference = 0;
    // The walk met a part channel twice.
    bool cyclic = false;
};

Chain walk(SetupItem& item, std::uint16_t input)
{
    Chain chain;
    chain.farEnd = &item;
    chain.farEndReference = input;
    std::unordered_set<const SetupItem*> met;
    kelm::RCPtr<SetupItem> current = item.getReference(input);
    while (current && isPartChannelItem(*current)) {
        if (!met.insert(current.get()).second) {
            chain.cyclic = true;
            break;
        }
        chain.parts.push_back(current);
        chain.farEnd = current;
        chain.farEndReference = NextReference;
        current = current->getReference(NextReference);
    }
    return chain;
}

} // namespace

namespace inputchain {

kelm::RCPtr<SetupItem> sourceItem(SetupItem& item, std::uint16_t input)
{
    if (!item.isAttached())
        return nullptr;
    const Chain chain = walk(item, input);
    if (chain.cyclic)
        return nullptr;
    return chain.farEnd->getReference(chain.farEndReference);
}

void setSource(SetupItem& item, std::uint16_t input, SetupItem* source)
{
    if (!item.isAttached())
        return;
    // In a stored cycle the last part channel met becomes the far end, which ends the cycle.
    const Chain chain = walk(item, input);
    setOrRemoveReference(*chain.farEnd, chain.farEndReference, source);
}

void clear(SetupItem& item, std::uint16_t input)
{
    if (!item.isAttached())
        return;
    const Chain chain = walk(item, input);
    if (chain.parts.empty())
        return;
    const kelm::RCPtr<SetupItem> source = chain.cyclic ? nullptr : chain.farEnd->getReference(chain.farEndReference);
    setOrRemoveReference(item, input, source.get());
    // From the input side: once a part goes, the next one loses its referrer in this chain.
    // A part that another input still uses stays.
    for (const kelm::RCPtr<SetupItem>& part : chain.parts) {
        if (!part->isAttached() || !static_cast<SetupItemImpl&>(*part).isUnreferenced())
            continue;
        removeOwnSensorOf(*part);
        part->removeFromParent();
    }
}

} // namespace inputchain
