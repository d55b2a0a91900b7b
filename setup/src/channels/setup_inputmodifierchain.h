// InputModifierChain: one channel input of a setup item (the item and the input's reference
// id) and the hidden modifier channels between it and the channel that really feeds it:
//
//     input -> M1 -> M2 -> ... -> Mn -> source
//
// The chain is nothing but references by name: the input's reference names M1 (or the source
// when there is no modifier) and each modifier's reference 1 names the next element. Every
// query walks them afresh, so a chain value stays valid across edits. Along the chain levels
// never increase: a colour map next to the input, then the plain filters, then the unit
// conversion next to the source.
//
// A stored file can hold a cycle of references. Every walk remembers what it met and stops at
// the first item met before (the owning item counts as met): a chain with a cycle has no source.
//
// Edits join the undo step the caller has open; called outside one, each is one step of its
// own. A chain without an item, or whose item is detached, answers nothing and edits nothing,
// except addNewChannel (and what adds through it), which throws. GUI thread only.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Channel;
class ColourMap;
class Setup;

// The VID_RZ_MOD_TYPE byte when the item has one; else 2 when its sensor reference (65) names a
// colour gradient; else 0.
std::uint8_t modifierTypeOfItem(SetupItem& item);
// The item is a modifier channel: modifier type 2, or VID_AUTO set and a modifier type not 0.
bool isModifierItem(SetupItem& item);
// The level a modifier of the channel kind (SetupModel::addChannel) takes: 2 for a colour map
// (kind 11), 156 for a unit conversion (kind 16), else 1 (a filter).
std::uint8_t modifierLevelOfKind(int kind);

class InputModifierChain
{
public:
    using ItemPtr = kelm::RCPtr<SetupItem>;
    using Items = std::vector<ItemPtr>;

    // Modifier levels. Levels compare as signed bytes: a unit conversion (156) is -100.
    static constexpr std::uint8_t PlainLevel = 1;
    static constexpr std::uint8_t ColourMapLevel = 2;
    static constexpr std::uint8_t UnitConversionLevel = 156;
    // A filter channel: the rate-reject sensor, plain level.
    static constexpr int FilterKind = 12;
    static constexpr int ColourMapKind = 11;
    static constexpr int UnitConversionKind = 16;

    InputModifierChain(ItemPtr item, std::uint16_t rid) : m_item(std::move(item)), m_rid(rid) {}

    const ItemPtr& item() const { return m_item; }
    std::uint16_t rid() const { return m_rid; }

    // kelm::InternalException "InputModifierChain::setup(): Invalid item" without an item.
    Setup& setup() const;

    // ---- queries ----
    // What the input refers to: M1, or the source when there is no modifier.
    ItemPtr firstItem() const;
    // The first non-modifier along the chain; null when a link is missing or the walk meets an
    // item twice.
    ItemPtr sourceItem() const;
    // The channel bound to sourceItem; empty without a source or a bound channel.
    kelm::GuardedPtr<Channel> sourceReference() const;
    // Mn, the modifier next to the source; null when there is no modifier.
    ItemPtr lastModifier() const;
    // Every modifier, from the input towards the source.
    Items items() const;
    Items itemsInSourceOrder() const;
    // The plain modifiers (type exactly 1), from the source towards the input.
    Items modifiers() const;
    Items modifiersInInputOrder() const;
    // The plain modifier nearest the input; null when none.
    ItemPtr firstPlainModifier() const;
    // The modifier whose reference 1 leads to the first plain modifier (the last modifier when
    // none is plain); null when M1 is plain or there is no modifier.
    ItemPtr plainModifierAnchor() const;
    // The same item, or plain modifiers that match pairwise: type id, value ids in order, the
    // values apart from name and UUID, and their sensor items by the same test.
    bool isEqual(const InputModifierChain& other) const;
    // What the filter-list picker shows: empty without a plain modifier, "Multiple Filters"
    // with two or more, else what the filter describer says of the one (label, tool tip).
    kelm::String summaryLabel() const;
    kelm::String summaryText() const;

    struct FilterSummary
    {
        kelm::String label;
        kelm::String description;
    };
    // Describes one filter modifier. Without one installed, the shared filter kind list
    // describes it (ChannelFilter::sharedTypeModel): its kind, else its channel's name, else
    // "Unknown".
    using FilterDescriber = std::function<FilterSummary(const ItemPtr& modifier)>;
    // An empty describer brings back the kind list's description.
    static void setFilterDescriber(FilterDescriber describer);
    // The modifier whose reference 1 names the item; null when none does.
    ItemPtr referrerOf(const SetupItem* target) const;
    // The first modifier of type 156; null when none.
    ItemPtr findUnitConversionModifier() const;
    // The same among modifiers a walk of the chain listed (items(), in input order).
    static ItemPtr unitConversionModifierAmong(const Items& modifiers);
    // The colour map modifier: the first modifier whose sensor reference (65) records a colour
    // gradient, whether or not that gradient is still there; null when none.
    ItemPtr colourMapItem() const;
    // Where a modifier of the level goes: the first modifier (input side first) whose level is
    // not above it; sourceItem when there is none.
    ItemPtr insertPosition(std::uint8_t level) const;
    bool isEmpty() const;
    // What one walk tells of the chain: sourceItem, whether items() holds any modifier, and
    // isEmpty, except when the input names its own item (whose kind the walk never reads);
    // and items() itself, so that the questions asked of the modifiers take no second walk.
    struct Route
    {
        ItemPtr source;
        bool throughModifiers = false;
        std::optional<bool> empty;
        // Null when the walk met none: most routes have none, and are kept and moved often.
        std::shared_ptr<const Items> modifiers;

        const Items& modifierItems() const { return modifiers ? *modifiers : noModifiers(); }
    };
    Route route() const;
    // The input's name, ":Modifier." and the lowest number no channel uses; empty without an
    // attached item. The input's name: the nearest gauge's at or above the item, else the
    // item's own, and when that is empty the source's.
    kelm::String modifierName() const;
    // The first modifier whose channel (the bound one, else a temporary unbound one over the
    // item) cannot pass units through; null when none.
    ItemPtr firstModifierWithUnits() const;
    bool passesUnitsThrough() const;
    // passesUnitsThrough for modifiers a walk of the chain listed.
    static bool passUnitsThrough(const Items& modifiers);
    // The empty list of modifiers.
    static const Items& noModifiers();

    // ---- edits ----
    // A new hidden automatic modifier channel of the kind, on the input side of the position
    // (a null position: in front of the source, or at the end of a chain without one).
    // kelm::InternalException "InputModifierChain::addNewChannel: invalid item" without an
    // attached item.
    ItemPtr addNewChannel(int kind, const ItemPtr& position);
    // addNewChannel where the kind's level belongs.
    ItemPtr addModifier(int kind);
    // Links an existing item in on the input side of the position.
    void insertBefore(const ItemPtr& newItem, const ItemPtr& position);
    // Marks an existing channel item a hidden automatic modifier and links it in where its
    // modifier type belongs.
    void insertChannel(const ItemPtr& channelItem);
    // Marks an existing channel item a hidden automatic modifier and links it in front of the
    // source, whatever its level: appending the modifiers of a chain one by one keeps their
    // order.
    void append(const ItemPtr& channelItem);
    // What appendListed did with the item.
    enum class ListedAppend
    {
        Appended,
        // Nothing changed: no item, the chain's own item or one of its modifiers, or what
        // append refuses.
        Skipped,
        // Nothing changed: linked behind the last modifier (the input without one), the item
        // would lead back to it by its references.
        WouldLoop,
    };
    // append for the modifiers of a list read in order, such as a stored file's, which may
    // name a modifier twice or one that another chain already leads through: one walk of the
    // chain answers whether the item is held already, where a loop would close and where the
    // item goes.
    ListedAppend appendListed(const ItemPtr& channelItem);
    // insertChannel with the channel's item; nothing for an empty pointer.
    void insertChannel(const kelm::GuardedPtr<Channel>& channel);
    // Unlinks the modifier and deletes it unless another input still uses it; false when it is
    // no modifier of the chain.
    bool removeItem(const ItemPtr& modifier);
    // Makes the chain private, then unlinks and deletes the modifier; a stored cycle's link
    // back to it goes too. kelm::InternalException "Modifier does not appear in chain." when it
    // is none of the chain's.
    void removeModifier(const ItemPtr& modifier);
    // findUnitConversionModifier, else a new unit-conversion modifier.
    ItemPtr unitConversionModifier();
    // removeModifier of colourMapItem: kelm::InternalException "Modifier does not appear in
    // chain." when the chain has none.
    void removeColourMap();
    // Writes the map into colourMapItem, adding a colour-map modifier first when there is
    // none; returns that modifier. Another input sharing the modifier sees the map too.
    ItemPtr writeColourMap(const ColourMap& map);
    // Connects the input straight to the source; deletes the modifiers no other input uses.
    void clear();
    // Makes the chain private, then connects the source at its end; null disconnects.
    void setSource(const ItemPtr& source);
    // setSource with the channel's item; an empty pointer disconnects.
    void setSource(const kelm::GuardedPtr<Channel>& source);
    // Replaces every modifier that another input uses too by a private copy (and so the rest
    // of the chain towards the source); true when anything was copied. A stored cycle's
    // closing link is no second user, unless another input enters the cycle further on; the
    // copies close their cycle among themselves.
    bool unshare();
    // Exchanges the neighbouring modifiers at the positions of itemsInSourceOrder, after
    // making the chain private so another input keeps its order. kelm::InternalException
    // "InputModifierChain::swapItems invalid indices" for a position outside the list,
    // "InputModifierChain::swapItems unhandled case" for positions that are not neighbours.
    void swapItems(int a, int b);
    // Takes private copies of the other chain's plain modifiers in place of this chain's,
    // keeping this chain's source; the old plain modifiers nothing else uses are deleted.
    // Nothing for the same item or an equal chain.
    void copyModifiersFrom(const InputModifierChain& other);

private:
    struct Walk
    {
        Items modifiers;   // input order
        ItemPtr end;       // the source; null for a missing link or a cycle
        bool startsAtItem = false; // the input names the chain's own item
    };

    bool isLive() const;
    Walk walk() const;
    // Points the input at the item; null removes the reference.
    void setFirst(SetupItem* target);
    void link(const ItemPtr& newItem, const ItemPtr& position);
    // link where the chain, walked before, is still as the walk found it.
    void linkWalked(const Walk& chain, const ItemPtr& newItem, const ItemPtr& position);
    // unshare of a live chain whose modifiers a walk just listed, in input order.
    bool unshareWalked(const Items& modifiers);

    ItemPtr m_item;
    std::uint16_t m_rid;
};

// unshare on every input of the item that refers to a channel, and on those of the items in
// its nested groups; true when any chain changed.
bool unshareInputChains(const kelm::RCPtr<SetupItem>& item);
