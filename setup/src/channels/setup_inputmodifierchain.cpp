#include "channels/setup_inputmodifierchain.h"

#include "channels/setup_channelfilterkinds.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_colourmap.h"
#include "document/setup_itemreferences.h"
#include "document/setup_setup.h"
#include "document/setup_uniquename.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_set>

namespace {

// A modifier's link towards the source.
constexpr std::uint16_t NextReference = 1;
constexpr std::uint16_t SensorReference = 65;

using ItemPtr = InputModifierChain::ItemPtr;
using Items = InputModifierChain::Items;
using ItemSet = std::unordered_set<const SetupItem*>;

SetupItemImpl& impl(SetupItem& item)
{
    return static_cast<SetupItemImpl&>(item);
}

std::int8_t signedLevel(std::uint8_t level)
{
    return static_cast<std::int8_t>(level);
}

// A gauge on page 0 (the display's monitor page) and a cross reference hold references that do
// not make a modifier shared; a page without VID_IDNUM is not page 0.
bool countsAsUser(SetupItem& referrer)
{
    if (referrer.typeId() == TID_XREF)
        return false;
    if (referrer.typeId() != TID_GAUGE)
        return true;
    const ItemPtr page = referrer.parentItem();
    if (!page || page->typeId() != TID_SCREEN_PAGES)
        return true;
    std::int16_t number = 0;
    return !page->getValue(VID_IDNUM, &number, sizeof number) || number != 0;
}

// The references from users that point at the item, leaving out those held by the items the
// skip test names.
int countUsers(SetupItem& item, const std::function<bool(const SetupItem&)>& skip = {})
{
    if (!item.isAttached())
        return 0;
    int count = 0;
    for (const ItemPtr& record : item.collectDependents()) {
        const ItemPtr referrer = record->parentItem();
        if (referrer && countsAsUser(*referrer) && !(skip && skip(*referrer)))
            ++count;
    }
    return count;
}

std::ptrdiff_t indexOf(const Items& items, const SetupItem* item)
{
    const auto found = std::find_if(items.begin(), items.end(), [item](const ItemPtr& m) { return m.get() == item; });
    return found == items.end() ? -1 : found - items.begin();
}

// References name their target by VID_NAME: an item without one cannot be linked in. Checked
// before an edit writes anything, with the text the reference write would throw.
void requireName(const ItemPtr& target)
{
    if (target && target->storedSize(VID_NAME) == 0)
        throw kelm::Exception(kelm::translate(L"Could not create reference"));
}

// The users of the modifier at the index, leaving out links from itself and from the modifiers
// after it: in a chain those can only be a stored cycle closing back on it.
int usersOutsideCycle(const Items& modifiers, std::size_t index)
{
    return countUsers(*modifiers[index], [&modifiers, index](const SetupItem& referrer) {
        const std::ptrdiff_t at = indexOf(modifiers, &referrer);
        return at >= 0 && static_cast<std::size_t>(at) >= index;
    });
}

// Only a stored cycle leaves another modifier of the chain linking to one that goes: that
// link goes with it, rather than naming an item that is no longer there.
void unlinkCycleTo(const Items& modifiers, const ItemPtr& leaving)
{
    for (const ItemPtr& m : modifiers) {
        if (m != leaving && m->getReference(NextReference) == leaving)
            m->removeReference(NextReference);
    }
}

bool passesUnits(const ItemPtr& modifier)
{
    if (const kelm::GuardedPtr<SetupChannel> bound = channelOfItem(modifier))
        return bound->canPassThroughUnits();
    return SetupChannel(modifier, SetupChannel::Unbound).canPassThroughUnits();
}

// Joins the caller's open undo step; outside one, the edit is a step of its own.
kelm::SetupUndoScope editScope(Setup& setup, const wchar_t* name)
{
    return kelm::SetupUndoScope::beginEdit(setup, kelm::String(name));
}

// Two modifiers do the same: type id, value ids in order and every value but the name and the
// UUID; their sensors, when different items, by the same test (sensors have no sensor of their
// own that is compared).
bool equivalentModifiers(SetupItem& a, SetupItem& b, bool withSensors)
{
    if (a.typeId() != b.typeId())
        return false;
    const std::vector<std::uint16_t> ids = impl(a).valueIdList();
    if (ids != impl(b).valueIdList())
        return false;
    for (const std::uint16_t vid : ids) {
        if (vid != VID_NAME && vid != VID_UUID_STR && !a.isValueEqual(vid, b))
            return false;
    }
    if (!withSensors)
        return true;
    const ItemPtr sensorA = a.getReference(SensorReference);
    const ItemPtr sensorB = b.getReference(SensorReference);
    if (sensorA == sensorB)
        return true;
    return sensorA && sensorB && equivalentModifiers(*sensorA, *sensorB, false);
}

// What the shared filter kind list says of the modifier's parameters.
InputModifierChain::FilterSummary kindSummary(const ItemPtr& modifier)
{
    ChannelFilter::Params params;
    params.load(modifier);
    const ChannelFilter::TypeModel& kinds = ChannelFilter::sharedTypeModel();
    return {kinds.displayText(params), kinds.descriptionText(params)};
}

InputModifierChain::FilterDescriber& filterDescriber()
{
    static InputModifierChain::FilterDescriber describer;
    return describer;
}

InputModifierChain::FilterSummary describeFilter(const ItemPtr& modifier)
{
    const InputModifierChain::FilterDescriber& describer = filterDescriber();
    return describer ? describer(modifier) : kindSummary(modifier);
}

} // namespace

std::uint8_t modifierTypeOfItem(SetupItem& item)
{
    std::uint8_t type = 0;
    if (item.getValue(VID_RZ_MOD_TYPE, &type, sizeof type))
        return type;
    if (item.isAttached() && impl(item).attributeU16(SensorReference) == TID_COLOUR_GRADIENT)
        return InputModifierChain::ColourMapLevel;
    return 0;
}

bool isModifierItem(SetupItem& item)
{
    // A walk meets mostly channels that are no part: the bound channel's reload read the kind
    // already while nothing was written since, where reading it again searches the item's
    // records for its sensor.
    const kelm::GuardedPtr<SetupChannel> bound = channelOfItem(kelm::RCPtr<SetupItem>(&item));
    const std::optional<std::uint8_t> read = bound ? bound->currentPartKind() : std::nullopt;
    const std::uint8_t type = read ? *read : modifierTypeOfItem(item);
    if (type == InputModifierChain::ColourMapLevel)
        return true;
    return type != 0 && item.getValueOr<std::uint8_t>(VID_AUTO, 0) != 0;
}

std::uint8_t modifierLevelOfKind(int kind)
{
    if (kind == InputModifierChain::ColourMapKind)
        return InputModifierChain::ColourMapLevel;
    if (kind == InputModifierChain::UnitConversionKind)
        return InputModifierChain::UnitConversionLevel;
    return InputModifierChain::PlainLevel;
}

Setup& InputModifierChain::setup() const
{
    if (!m_item)
        throw kelm::InternalException(L"InputModifierChain::setup(): Invalid item");
    return *m_item->setup();
}

bool InputModifierChain::isLive() const
{
    return m_item && m_item->isAttached();
}

InputModifierChain::Walk InputModifierChain::walk() const
{
    Walk result;
    if (!isLive())
        return result;
    // A chain that leads back to its own item is a cycle too. Chains are short: the items met
    // are looked up in the list itself, and only a long chain gets a set.
    constexpr std::size_t ListedLimit = 32;
    ItemSet met;
    const auto metBefore = [&](const SetupItem* item) {
        if (item == m_item.get())
            return true;
        if (result.modifiers.size() < ListedLimit)
            return std::any_of(result.modifiers.begin(), result.modifiers.end(),
                               [item](const ItemPtr& modifier) { return modifier.get() == item; });
        if (met.empty())
            for (const ItemPtr& modifier : result.modifiers)
                met.insert(modifier.get());
        return met.contains(item);
    };
    ItemPtr current = m_item->getReference(m_rid);
    result.startsAtItem = current.get() == m_item.get();
    while (current && !metBefore(current.get())) {
        if (!isModifierItem(*current)) {
            result.end = std::move(current);
            return result;
        }
        result.modifiers.push_back(current);
        if (!met.empty())
            met.insert(current.get());
        current = current->getReference(NextReference);
    }
    return result;
}

// ---- queries ----

ItemPtr InputModifierChain::firstItem() const
{
    return isLive() ? m_item->getReference(m_rid) : nullptr;
}

ItemPtr InputModifierChain::sourceItem() const
{
    return walk().end;
}

kelm::GuardedPtr<Channel> InputModifierChain::sourceReference() const
{
    return channelOfItem(sourceItem());
}

ItemPtr InputModifierChain::lastModifier() const
{
    Walk chain = walk();
    return chain.modifiers.empty() ? nullptr : chain.modifiers.back();
}

Items InputModifierChain::items() const
{
    return walk().modifiers;
}

Items InputModifierChain::itemsInSourceOrder() const
{
    Items list = items();
    std::reverse(list.begin(), list.end());
    return list;
}

Items InputModifierChain::modifiers() const
{
    Items plain;
    for (const ItemPtr& m : itemsInSourceOrder()) {
        if (modifierTypeOfItem(*m) == PlainLevel)
            plain.push_back(m);
    }
    return plain;
}

Items InputModifierChain::modifiersInInputOrder() const
{
    Items plain;
    for (const ItemPtr& m : items()) {
        if (modifierTypeOfItem(*m) == PlainLevel)
            plain.push_back(m);
    }
    return plain;
}

ItemPtr InputModifierChain::firstPlainModifier() const
{
    for (const ItemPtr& m : items()) {
        if (modifierTypeOfItem(*m) == PlainLevel)
            return m;
    }
    return nullptr;
}

ItemPtr InputModifierChain::plainModifierAnchor() const
{
    ItemPtr anchor;
    for (const ItemPtr& m : items()) {
        if (modifierTypeOfItem(*m) == PlainLevel)
            return anchor;
        anchor = m;
    }
    return anchor;
}

bool InputModifierChain::isEqual(const InputModifierChain& other) const
{
    if (m_item == other.m_item)
        return true;
    const Items mine = modifiers();
    const Items theirs = other.modifiers();
    if (mine.size() != theirs.size())
        return false;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (!equivalentModifiers(*mine[i], *theirs[i], true))
            return false;
    }
    return true;
}

kelm::String InputModifierChain::summaryLabel() const
{
    const Items plain = modifiers();
    if (plain.empty())
        return {};
    if (plain.size() > 1)
        return kelm::translate(L"Multiple Filters");
    return describeFilter(plain.front()).label;
}

kelm::String InputModifierChain::summaryText() const
{
    const Items plain = modifiers();
    if (plain.empty())
        return {};
    if (plain.size() > 1)
        return kelm::translate(L"Multiple Filters");
    return describeFilter(plain.front()).description;
}

void InputModifierChain::setFilterDescriber(FilterDescriber describer)
{
    filterDescriber() = std::move(describer);
}

ItemPtr InputModifierChain::referrerOf(const SetupItem* target) const
{
    if (!target)
        return nullptr;
    for (const ItemPtr& m : items()) {
        if (m->getReference(NextReference).get() == target)
            return m;
    }
    return nullptr;
}

ItemPtr InputModifierChain::findUnitConversionModifier() const
{
    return unitConversionModifierAmong(items());
}

ItemPtr InputModifierChain::unitConversionModifierAmong(const Items& modifiers)
{
    for (const ItemPtr& m : modifiers) {
        if (modifierTypeOfItem(*m) == UnitConversionLevel)
            return m;
    }
    return nullptr;
}

ItemPtr InputModifierChain::colourMapItem() const
{
    for (const ItemPtr& m : items()) {
        // The recorded type, not the target: a map whose preset was deleted still has its
        // modifier, which reads as no map.
        if (impl(*m).attributeU16(SensorReference) == TID_COLOUR_GRADIENT)
            return m;
    }
    return nullptr;
}

ItemPtr InputModifierChain::insertPosition(std::uint8_t level) const
{
    Walk chain = walk();
    for (const ItemPtr& m : chain.modifiers) {
        if (signedLevel(modifierTypeOfItem(*m)) <= signedLevel(level))
            return m;
    }
    return chain.end;
}

bool InputModifierChain::isEmpty() const
{
    const ItemPtr first = firstItem();
    return !first || !isModifierItem(*first);
}

InputModifierChain::Route InputModifierChain::route() const
{
    Walk walked = walk();
    Route found;
    found.throughModifiers = !walked.modifiers.empty();
    // The first item is the first modifier, else the source or nothing, which are no
    // modifiers (the walk asked); only the chain's own item it does not ask.
    if (found.throughModifiers)
        found.empty = false;
    else if (!walked.startsAtItem)
        found.empty = true;
    found.source = std::move(walked.end);
    if (found.throughModifiers)
        found.modifiers = std::make_shared<const Items>(std::move(walked.modifiers));
    return found;
}

kelm::String InputModifierChain::modifierName() const
{
    if (!isLive())
        return {};
    const kelm::RCPtr<SetupItemImpl> gauge = impl(*m_item).findAncestor(TID_GAUGE);
    kelm::String inputName = gauge ? gauge->getString(VID_NAME) : m_item->getString(VID_NAME);
    if (inputName.empty()) {
        if (const ItemPtr source = sourceItem())
            inputName = source->getString(VID_NAME);
    }
    NamePattern pattern;
    pattern.prefix = (inputName + L":Modifier.").toUtf8();
    return setup().makeUniqueName(TID_OUTPUT, pattern);
}

ItemPtr InputModifierChain::firstModifierWithUnits() const
{
    for (const ItemPtr& m : items()) {
        if (!passesUnits(m))
            return m;
    }
    return nullptr;
}

bool InputModifierChain::passesUnitsThrough() const
{
    return passUnitsThrough(items());
}

bool InputModifierChain::passUnitsThrough(const Items& modifiers)
{
    return std::all_of(modifiers.begin(), modifiers.end(), passesUnits);
}

const InputModifierChain::Items& InputModifierChain::noModifiers()
{
    static const Items none;
    return none;
}

// ---- edits ----

void InputModifierChain::setFirst(SetupItem* target)
{
    if (isLive())
        setOrRemoveReference(*m_item, m_rid, target);
}

void InputModifierChain::link(const ItemPtr& newItem, const ItemPtr& position)
{
    linkWalked(walk(), newItem, position);
}

void InputModifierChain::linkWalked(const Walk& chain, const ItemPtr& newItem, const ItemPtr& position)
{
    // The item the input names, as the walk met it first: firstItem without reading the
    // reference again.
    const ItemPtr first = chain.startsAtItem       ? m_item
                          : chain.modifiers.empty() ? chain.end
                                                    : chain.modifiers.front();
    // No position: in front of the source.
    const ItemPtr at = position ? position : chain.end;
    if (at) {
        // referrerOf, asked of the modifiers just walked rather than of a second walk.
        const auto referrer = std::find_if(chain.modifiers.begin(), chain.modifiers.end(), [&at](const ItemPtr& m) {
            return m->getReference(NextReference) == at;
        });
        const ItemPtr previous = referrer == chain.modifiers.end() ? nullptr : *referrer;
        setOrRemoveReference(*newItem, NextReference, at.get());
        if (previous && at != first)
            setOrRemoveReference(*previous, NextReference, newItem.get());
        if (at == first)
            setFirst(newItem.get());
    } else if (!chain.modifiers.empty()) {
        // No source (a missing link or a cycle): the new item ends the chain rather than
        // being left outside it.
        setOrRemoveReference(*chain.modifiers.back(), NextReference, newItem.get());
    } else {
        setFirst(newItem.get());
    }
}

ItemPtr InputModifierChain::addNewChannel(int kind, const ItemPtr& position)
{
    if (!isLive())
        throw kelm::InternalException(L"InputModifierChain::addNewChannel: invalid item");
    Setup& model = setup();
    const kelm::SetupUndoScope scope = editScope(model, L"InputModifierChain::addNewChannel");
    const ItemPtr created = model.addAutoChannel(kind, modifierName());
    if (!created)
        return nullptr;
    created->insertValueT(VID_HIDDEN, std::uint8_t{1});
    created->insertValueT(VID_RZ_MOD_TYPE, modifierLevelOfKind(kind));
    link(created, position);
    return created;
}

ItemPtr InputModifierChain::addModifier(int kind)
{
    return addNewChannel(kind, insertPosition(modifierLevelOfKind(kind)));
}

void InputModifierChain::insertBefore(const ItemPtr& newItem, const ItemPtr& position)
{
    if (!isLive() || !newItem || !newItem->isAttached())
        return;
    requireName(newItem);
    const kelm::SetupUndoScope scope = editScope(setup(), L"InputModifierChain::insertBefore");
    link(newItem, position);
}

void InputModifierChain::insertChannel(const ItemPtr& channelItem)
{
    if (!isLive() || !channelItem || !channelItem->isAttached())
        return;
    requireName(channelItem);
    const kelm::SetupUndoScope scope = editScope(setup(), L"InputModifierChain::insertChannel");
    channelItem->insertValueT(VID_AUTO, std::uint8_t{1});
    channelItem->insertValueT(VID_HIDDEN, std::uint8_t{1});
    link(channelItem, insertPosition(modifierTypeOfItem(*channelItem)));
}

void InputModifierChain::append(const ItemPtr& channelItem)
{
    if (!isLive() || !channelItem || !channelItem->isAttached())
        return;
    requireName(channelItem);
    const kelm::SetupUndoScope scope = editScope(setup(), L"InputModifierChain::append");
    channelItem->insertValueT(VID_AUTO, std::uint8_t{1});
    channelItem->insertValueT(VID_HIDDEN, std::uint8_t{1});
    link(channelItem, nullptr);
}

InputModifierChain::ListedAppend InputModifierChain::appendListed(const ItemPtr& channelItem)
{
    if (!channelItem || channelItem == m_item)
        return ListedAppend::Skipped;
    // A list read again names first the modifier the input leads to first: that one the
    // chain holds without a walk to find it among the others.
    if (isLive())
        if (const ItemPtr first = m_item->getReference(m_rid); first == channelItem && isModifierItem(*first))
            return ListedAppend::Skipped;
    const Walk chain = walk();
    if (indexOf(chain.modifiers, channelItem.get()) >= 0)
        return ListedAppend::Skipped;
    SetupItem* const linkedFrom = chain.modifiers.empty() ? m_item.get() : chain.modifiers.back().get();
    if (linkedFrom && referencesReach(*linkedFrom, *channelItem))
        return ListedAppend::WouldLoop;
    if (!isLive() || !channelItem->isAttached())
        return ListedAppend::Skipped;
    requireName(channelItem);
    const kelm::SetupUndoScope scope = editScope(setup(), L"InputModifierChain::append");
    channelItem->insertValueT(VID_AUTO, std::uint8_t{1});
    channelItem->insertValueT(VID_HIDDEN, std::uint8_t{1});
    // The walk met the item as the source at most: the values just written are the item's
    // own, so a walk that did not meet it takes the same way through the chain now, while the
    // source may have become a modifier and lengthen the chain.
    if (channelItem == chain.end)
        link(channelItem, nullptr);
    else
        linkWalked(chain, channelItem, nullptr);
    return ListedAppend::Appended;
}

void InputModifierChain::insertChannel(const kelm::GuardedPtr<Channel>& channel)
{
    if (SetupChannel* resolved = channel ? channel->resolved() : nullptr)
        insertChannel(resolved->item());
}

bool InputModifierChain::removeItem(const ItemPtr& modifier)
{
    if (!isLive() || !modifier)
        return false;
    const Walk chain = walk();
    const std::ptrdiff_t index = indexOf(chain.modifiers, modifier.get());
    if (index < 0)
        return false;
    const kelm::SetupUndoScope scope = editScope(setup(), L"InputModifierChain::removeItem");
    const auto next = static_cast<std::size_t>(index) + 1;
    const ItemPtr towardsSource = next < chain.modifiers.size() ? chain.modifiers[next] : chain.end;
    if (index == 0)
        setFirst(towardsSource.get());
    else
        setOrRemoveReference(*chain.modifiers[static_cast<std::size_t>(index) - 1], NextReference, towardsSource.get());
    unlinkCycleTo(chain.modifiers, modifier);
    // Another input that shares the modifier keeps it.
    if (countUsers(*modifier) == 0)
        modifier->removeFromParent();
    return true;
}

void InputModifierChain::removeModifier(const ItemPtr& modifier)
{
    if (!isLive())
        return;
    Items chain = itemsInSourceOrder();
    const std::ptrdiff_t index = indexOf(chain, modifier.get());
    if (index < 0)
        throw kelm::InternalException(L"Modifier does not appear in chain.");
    const kelm::SetupUndoScope scope = editScope(setup(), L"InputModifierChain::removeModifier");
    if (unshare()) {
        Items copied = itemsInSourceOrder();
        if (copied.size() != chain.size())
            throw kelm::InternalException(L"InputModifierChain unshare failure.");
        chain = std::move(copied);
    }
    const auto position = static_cast<std::size_t>(index);
    const ItemPtr target = chain[position];
    const ItemPtr previous = position > 0 ? chain[position - 1] : sourceItem();
    const ItemPtr next = position + 1 < chain.size() ? chain[position + 1] : nullptr;
    if (next)
        setOrRemoveReference(*next, NextReference, previous.get());
    else
        setFirst(previous.get());
    unlinkCycleTo(chain, target);
    target->removeFromParent();
}

ItemPtr InputModifierChain::unitConversionModifier()
{
    if (ItemPtr existing = findUnitConversionModifier())
        return existing;
    return addModifier(UnitConversionKind);
}

void InputModifierChain::removeColourMap()
{
    if (!isLive())
        return;
    const ItemPtr modifier = colourMapItem();
    if (!modifier)
        throw kelm::InternalException(L"Modifier does not appear in chain.");
    const kelm::SetupUndoScope scope = editScope(setup(), L"InputModifierChain::removeColourMap");
    removeModifier(modifier);
}

ItemPtr InputModifierChain::writeColourMap(const ColourMap& map)
{
    // Refused as addModifier refuses, before the step opens.
    if (!isLive())
        return addModifier(ColourMapKind);
    const kelm::SetupUndoScope scope = editScope(setup(), L"InputModifierChain::writeColourMap");
    ItemPtr modifier = colourMapItem();
    if (!modifier)
        modifier = addModifier(ColourMapKind);
    if (modifier)
        map.writeToItem(*modifier);
    return modifier;
}

void InputModifierChain::clear()
{
    if (!isLive())
        return;
    const Walk chain = walk();
    if (chain.modifiers.empty())
        return;
    const kelm::SetupUndoScope scope = editScope(setup(), L"InputModifierChain::clear");
    setFirst(chain.end.get());
    // From the input on, a modifier stays only while a user outside the modifiers that go
    // still refers to it: another input sharing the chain keeps its part of it. A chain
    // modifier counts only once it is known to stay, so a stored cycle goes as a whole.
    ItemSet leaving;
    for (const ItemPtr& m : chain.modifiers)
        leaving.insert(m.get());
    for (const ItemPtr& m : chain.modifiers) {
        if (countUsers(*m, [&leaving](const SetupItem& referrer) { return leaving.contains(&referrer); }) > 0)
            leaving.erase(m.get());
    }
    for (const ItemPtr& m : chain.modifiers) {
        if (!leaving.contains(m.get()) || !m->isAttached())
            continue;
        impl(*m).removeReferrers();
        // A modifier's own sensor has no other user: it goes with the modifier.
        removeOwnSensorOf(*m);
        m->removeFromParent();
    }
}

void InputModifierChain::setSource(const ItemPtr& source)
{
    if (!isLive() || (source && !source->isAttached()))
        return;
    requireName(source);
    const kelm::SetupUndoScope scope = editScope(setup(), L"InputModifierChain::setSource");
    // A chain that needed no copies is still as the walk that found so left it: its last
    // modifier is that walk's. Copies changed it, and it is walked again.
    const Items modifiers = items();
    ItemPtr last;
    if (unshareWalked(modifiers))
        last = lastModifier();
    else if (!modifiers.empty())
        last = modifiers.back();
    if (last)
        setOrRemoveReference(*last, NextReference, source.get());
    else
        setFirst(source.get());
}

void InputModifierChain::setSource(const kelm::GuardedPtr<Channel>& source)
{
    SetupChannel* resolved = source ? source->resolved() : nullptr;
    setSource(resolved ? resolved->item() : ItemPtr());
}

bool InputModifierChain::unshare()
{
    if (!isLive())
        return false;
    return unshareWalked(items());
}

bool InputModifierChain::unshareWalked(const Items& modifiers)
{
    if (modifiers.empty())
        return false;
    // Where a stored cycle closes: the modifier the last one links back to (none when it
    // links back to the item or the chain ends at a source or a missing link).
    const std::ptrdiff_t closesAt = indexOf(modifiers, modifiers.back()->getReference(NextReference).get());
    // The closing link counts as a user only when another input enters the cycle behind its
    // target: that input reaches the target through it.
    bool enteredBehind = false;
    if (closesAt >= 0) {
        for (auto i = static_cast<std::size_t>(closesAt) + 1; i < modifiers.size() && !enteredBehind; ++i)
            enteredBehind = usersOutsideCycle(modifiers, i) >= 2;
    }
    std::optional<kelm::SetupUndoScope> scope;
    Items privateChain;
    ItemPtr previous = m_item;
    std::uint16_t previousRid = m_rid;
    bool copied = false;
    // A copy keeps the link to the next element, which so gains a second user and is copied
    // in its turn: from the first shared modifier on, the chain becomes private.
    for (std::size_t i = 0; i < modifiers.size(); ++i) {
        const ItemPtr& m = modifiers[i];
        ItemPtr current = m;
        const int cycleUser = enteredBehind && static_cast<std::ptrdiff_t>(i) == closesAt ? 1 : 0;
        if (usersOutsideCycle(modifiers, i) + cycleUser >= 2) {
            if (!scope)
                scope.emplace(editScope(setup(), L"InputModifierChain::unshare"));
            if (ItemPtr copy = impl(*m).duplicate(modifierName())) {
                setOrRemoveReference(*previous, previousRid, copy.get());
                current = std::move(copy);
                copied = true;
            }
        }
        privateChain.push_back(current);
        previous = std::move(current);
        previousRid = NextReference;
    }
    // A copied last modifier still closes the cycle on the original it links back to, which
    // belongs to the other input: close it on that original's private counterpart instead.
    if (closesAt >= 0 && privateChain.back() != modifiers.back())
        setOrRemoveReference(*privateChain.back(), NextReference, privateChain[static_cast<std::size_t>(closesAt)].get());
    return copied;
}

void InputModifierChain::swapItems(int a, int b)
{
    Items chain = itemsInSourceOrder();
    const auto count = static_cast<int>(chain.size());
    if (a < 0 || b < 0 || a >= count || b >= count)
        throw kelm::InternalException(L"InputModifierChain::swapItems invalid indices");
    const int lo = std::min(a, b);
    const int hi = std::max(a, b);
    if (hi - lo != 1)
        throw kelm::InternalException(L"InputModifierChain::swapItems unhandled case");
    const kelm::SetupUndoScope scope = editScope(setup(), L"InputModifierChain::swapItems");
    // Another input that shares the modifiers keeps its own order.
    if (unshare()) {
        Items copied = itemsInSourceOrder();
        if (copied.size() != chain.size())
            throw kelm::InternalException(L"InputModifierChain unshare failure.");
        chain = std::move(copied);
    }
    const auto low = static_cast<std::size_t>(lo);
    const auto high = static_cast<std::size_t>(hi);
    const ItemPtr towardsSource = low == 0 ? sourceItem() : chain[low - 1];
    setOrRemoveReference(*chain[high], NextReference, towardsSource.get());
    setOrRemoveReference(*chain[low], NextReference, chain[high].get());
    if (high + 1 == chain.size())
        setFirst(chain[low].get());
    else
        setOrRemoveReference(*chain[high + 1], NextReference, chain[low].get());
}

void InputModifierChain::copyModifiersFrom(const InputModifierChain& other)
{
    if (!isLive() || m_item == other.m_item || isEqual(other))
        return;
    const kelm::SetupUndoScope scope = editScope(setup(), L"InputModifierChain::copyModifiersFrom");
    const Walk before = walk();
    const Items old = modifiersInInputOrder();
    ItemPtr anchor = plainModifierAnchor();
    if (old.empty()) {
        // Without filters of its own the new ones go where a filter belongs: behind a colour
        // map, in front of a unit conversion, so levels still never rise towards the source.
        anchor = nullptr;
        for (const ItemPtr& m : before.modifiers) {
            if (signedLevel(modifierTypeOfItem(*m)) <= signedLevel(PlainLevel))
                break;
            anchor = m;
        }
    }
    // The modifiers in front of the filters stay, and so does what follows them: only the
    // filters are taken over, not the other chain's unit conversion or source.
    const std::size_t kept = anchor ? static_cast<std::size_t>(indexOf(before.modifiers, anchor.get())) + 1 : 0;
    const std::size_t afterOld = old.empty() ? kept : static_cast<std::size_t>(indexOf(before.modifiers, old.back().get())) + 1;
    const ItemPtr tail = afterOld < before.modifiers.size() ? before.modifiers[afterOld] : before.end;
    const ItemPtr target = other.firstPlainModifier();
    requireName(target);
    if (anchor)
        impl(*anchor).setAttributeReference(NextReference, target.get());
    else
        impl(*m_item).setAttributeReference(m_rid, target.get());
    Items dropped;
    if (target) {
        // The other chain's modifiers now have two users and are copied.
        unshare();
        const Items now = items();
        std::size_t end = kept;
        while (end < now.size() && modifierTypeOfItem(*now[end]) == PlainLevel)
            ++end;
        if (end > kept) {
            dropped.assign(now.begin() + static_cast<std::ptrdiff_t>(end), now.end());
            setOrRemoveReference(*now[end - 1], NextReference, tail.get());
        }
    } else if (anchor) {
        setOrRemoveReference(*anchor, NextReference, tail.get());
    } else {
        setFirst(tail.get());
    }
    // Input order: deleting one leaves the next without its last referrer. The copies of the
    // other chain's modifiers behind its filters are left unused.
    dropped.insert(dropped.begin(), old.begin(), old.end());
    for (const ItemPtr& m : dropped) {
        if (m->isAttached() && m->collectDependents().empty()) {
            removeOwnSensorOf(*m);
            m->removeFromParent();
        }
    }
}

bool unshareInputChains(const ItemPtr& item)
{
    if (!item || !item->isAttached())
        return false;
    std::vector<std::uint16_t> inputs;
    const std::int32_t records = item->childCount(TID_REFERENCE);
    for (std::int32_t i = 0; i < records; ++i) {
        const ItemPtr record = item->childAt(TID_REFERENCE, i);
        std::uint16_t rid = 0;
        if (!record || !record->getValue(VID_RID, &rid, sizeof rid))
            continue;
        const ItemPtr target = item->getReference(rid);
        if (target && target->typeId() == TID_OUTPUT)
            inputs.push_back(rid);
    }
    bool changed = false;
    for (const std::uint16_t rid : inputs)
        changed = InputModifierChain(item, rid).unshare() || changed;
    const std::int32_t groups = item->childCount(TID_GROUP);
    for (std::int32_t i = 0; i < groups; ++i)
        changed = unshareInputChains(item->childAt(TID_GROUP, i)) || changed;
    return changed;
}
