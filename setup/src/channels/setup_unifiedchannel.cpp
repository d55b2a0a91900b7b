// Unified channels: membership, reload and rename, the Channel operations, removal, the hooks
// setup channels reach their owner through, and the free look-ups. The members that come and
// go and the units conversion part are in setup_unifiedchannelmembers.cpp.
#include "channels/setup_unifiedchannel.h"

#include "channels/setup_channelnames.h"
#include "channels/setup_inputmodifierchain.h"
#include "document/setup_setup.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "units/kelm_unitsystem.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint16_t FirstInput = 1;
constexpr int DefaultUnitsMode = 2;
constexpr int OverrideMode = 1;

const kelm::units::UnitID& emptyUnits()
{
    static const kelm::units::UnitID none;
    return none;
}

// The owner of a channel that has none yet, found from the setup: the owner of the channel
// whose input chain holds a part channel, or of the main member that cross reference 100
// names. Null unless that owner holds the channel.
kelm::GuardedPtr<UnifiedChannel> findOwnerOf(SetupChannel& channel)
{
    kelm::GuardedPtr<UnifiedChannel> candidate;
    if (channel.isPartChannel()) {
        SetupChannel* root = channel.owningRoot();
        if (root && root != &channel)
            candidate = root->unifiedChannel();
    } else if (const kelm::GuardedPtr<SetupChannel> main = channelOfItem(channel.xrefReference(MainChannelReference));
               main && main.get() != &channel) {
        candidate = main->unifiedChannel();
    }
    return candidate && candidate->contains(channel) ? candidate : nullptr;
}

// Exact: the same length and the same UTF-16 code units.
bool sameName(const kelm::String& a, const kelm::String& b)
{
    return a.length() == b.length() && a == b;
}

// Whether a reference that reached `reached` may as well have meant item: both are items of one
// kind under one name, which is all a reference holds. A store written while inputs could take
// a units member may hold that member beside an output of the same name.
bool sharesReferenceKey(SetupItem& reached, SetupItem& item)
{
    return reached.typeId() == item.typeId() && reached.hasValue(VID_NAME) && item.hasValue(VID_NAME)
           && reached.getString(VID_NAME) == item.getString(VID_NAME);
}

} // namespace

kelm::String uniqueChannelNameAmong(const kelm::String& base, const kelm::String& pattern,
                                    const std::function<bool(const kelm::String&)>& isTaken)
{
    if (!isTaken(base))
        return base;
    // The pattern ends in its placeholder; the name before it may hold the same characters,
    // which stay as they are.
    const std::size_t placeholder = pattern.rfind(L"%0");
    for (unsigned long number = 2;; ++number) {
        const kelm::String digits(std::to_wstring(number));
        kelm::String candidate = pattern;
        if (placeholder != kelm::String::npos)
            candidate.replace(placeholder, 2, digits);
        else
            candidate += digits;
        if (!isTaken(candidate))
            return candidate;
    }
}

void UnifiedChannelOwner::memberJoined(UnifiedChannel& channel, SetupChannel& member)
{
    static_cast<void>(channel);
    static_cast<void>(member);
}

void UnifiedChannelOwner::memberLeft(UnifiedChannel& channel, SetupChannel& member)
{
    static_cast<void>(channel);
    static_cast<void>(member);
}

void UnifiedChannelOwner::channelFlagged(UnifiedChannel& channel)
{
    static_cast<void>(channel);
}

void UnifiedChannelOwner::kindFlagsChanged(UnifiedChannel& channel)
{
    static_cast<void>(channel);
}

void UnifiedChannelOwner::nameChanged(UnifiedChannel& channel)
{
    static_cast<void>(channel);
}

bool UnifiedChannelOwner::channelRemoved(UnifiedChannel& channel)
{
    static_cast<void>(channel);
    return false;
}

UnitConversionMemo* UnifiedChannelOwner::unitConversions()
{
    return nullptr;
}

void installUnifiedChannelHooks()
{
    UnifiedChannelHooks& hooks = unifiedChannelHooks();
    if (hooks.contains)
        return;
    hooks.contains = [](UnifiedChannel& owner, const SetupChannel& member) { return owner.contains(member); };
    hooks.findOwner = [](SetupChannel& member) { return findOwnerOf(member); };
    hooks.asChannel = [](UnifiedChannel& owner) -> Channel& { return owner; };
    hooks.markDirty = [](UnifiedChannel& owner) { owner.markDirty(); };
    hooks.addOnChangeRevertChannel = [](UnifiedChannel& owner) { owner.addOnChangeRevertChannel(); };
    hooks.outputTypeWritten = [](UnifiedChannel& owner, const SetupChannel& member) { owner.outputTypeWritten(member); };
}

// ---- construction and membership ----

UnifiedChannel::UnifiedChannel(UnifiedChannelOwner& owner, SetupChannel& first) : m_owner(owner)
{
    installUnifiedChannelHooks();
    insert(first);
}

UnifiedChannel::~UnifiedChannel()
{
    for (const kelm::GuardedPtr<SetupChannel>& member : m_members) {
        if (member) {
            member->removed.disconnect(memberRemovedSlot().get());
            member->setUnifiedChannel(nullptr);
            m_owner.memberLeft(*this, *member);
        }
    }
}

void UnifiedChannel::insert(SetupChannel& channel)
{
    for (const kelm::GuardedPtr<SetupChannel>& member : m_members) {
        if (member.get() == &channel)
            return;
    }
    Member place = MainMember;
    if (SetupChannel* main = live(MainMember)) {
        const SetupItem* item = channel.item().get();
        if (main->xrefReference(RawMemberReference).get() == item)
            place = RawMember;
        else if (main->xrefReference(UnitsMemberReference).get() == item)
            place = UnitsMember;
        else if (main->xrefReference(OnChangeRevertReference).get() == item)
            place = RevertMember;
        else if (const kelm::RCPtr<SetupItem> named = main->xrefReference(UnitsMemberReference);
                 named && !live(UnitsMember) && channel.xrefReference(MainChannelReference) == main->item()
                 && sharesReferenceKey(*named, *channel.item()))
            // The channel's own link back to the main member tells which of the two is meant;
            // the units update then gives the member up where the main member may have none.
            place = UnitsMember;
        else
            throw kelm::InternalException(kelm::String(L"UnifiedChannel::insert: The setup is corrupted - a channel "
                                                       L"exists '%0' that is not correctly associated with channel '%1'")
                                              .arg(channel.name())
                                              .arg(main->name()));
        if (place == UnitsMember && !channel.item()->getReference(FirstInput)) {
            if (const kelm::RCPtr<SetupItem> mainItem = channel.xrefReference(MainChannelReference))
                channel.item()->setReference(FirstInput, VID_NAME, *mainItem);
        }
    }
    take(place, channel);
}

void UnifiedChannel::take(Member place, SetupChannel& channel)
{
    const kelm::GuardedPtr<SetupChannel> previous = m_members[place];
    m_members[place] = &channel;
    try {
        channel.setUnifiedChannelPlaced(kelm::GuardedPtr<UnifiedChannel>(this));
    } catch (...) {
        m_members[place] = previous;
        throw;
    }
    channel.removed.addSlot(memberRemovedSlot());
    markDirty();
    if (previous && previous.get() != &channel)
        m_owner.memberLeft(*this, *previous);
    m_owner.memberJoined(*this, channel);
}

void UnifiedChannel::dropMember(Member place)
{
    const kelm::GuardedPtr<SetupChannel> member = m_members[place];
    m_members[place].reset();
    m_settledRevision = -1;
    if (!member)
        return;
    member->removed.disconnect(memberRemovedSlot().get());
    member->setUnifiedChannel(nullptr);
    m_owner.memberLeft(*this, *member);
    member->remove();
}

kelm::String UnifiedChannel::baseName() const
{
    if (!m_name.empty())
        return m_name;
    const SetupChannel* main = live(MainMember);
    return main ? main->displayName() : kelm::String();
}

bool UnifiedChannel::hasMember(const SetupChannel& channel) const
{
    for (const kelm::GuardedPtr<SetupChannel>& member : m_members) {
        if (member.get() == &channel)
            return true;
    }
    return false;
}

bool UnifiedChannel::contains(const SetupChannel& channel) const
{
    if (hasMember(channel))
        return true;
    const SetupChannel* main = live(MainMember);
    return main && channel.isPartChannel() && main->hasPartChannel(*channel.item());
}

SetupChannel* UnifiedChannel::editableMain() const
{
    SetupChannel* main = live(MainMember);
    return main && main->item()->isAttached() ? main : nullptr;
}

Setup* UnifiedChannel::setupModel() const
{
    const SetupChannel* main = live(MainMember);
    return main && main->item()->isAttached() ? main->item()->setup() : nullptr;
}

// ---- reload and names ----

void UnifiedChannel::reload()
{
    m_dirty = false;
    m_settledRevision = -1;
    const std::int64_t before = storageRevision();
    clearCachedTexts();
    m_effectiveUnitsValid = false;
    ChannelFilterFlags flags;
    for (const Member place : {MainMember, RawMember}) {
        if (SetupChannel* member = live(place)) {
            // A clean member that feeds no channel has nothing to refresh.
            if (member->isDirty() || !member->referrers().empty())
                member->refresh();
            flags |= member->kindFlags();
        }
    }
    // Only the main member makes the channel general: a raw member of a text channel does not.
    if (const SetupChannel* main = live(MainMember); main && !main->kindFlags().has(ChannelFilterFlag::General))
        flags.clear(ChannelFilterFlag::General);
    const bool flagsChanged = flags.word() != m_kindFlags.word();
    m_kindFlags = flags;
    if (flagsChanged)
        m_owner.kindFlagsChanged(*this);
    const kelm::GuardedPtr<SetupChannel> primary = primaryChannel();
    if (primary && isOwnDisplayName(primary->name(), primary->kindFlags())) {
        // Most channels show their name as it stands: compared in place, copied when it changed.
        if (!sameName(primary->name(), m_name)) {
            m_name = primary->name();
            m_owner.nameChanged(*this);
        }
    } else if (kelm::String name = primary ? primary->displayName() : kelm::String(L"INVALID"); !sameName(name, m_name)) {
        m_name = std::move(name);
        m_owner.nameChanged(*this);
    }
    updateInputConversion();
    updateUnitsChannel();
    if (!m_dirty && before >= 0 && storageRevision() == before)
        m_settledRevision = before;
}

std::int64_t UnifiedChannel::storageRevision() const
{
    const Setup* setup = setupModel();
    return setup ? setup->storage().revision() : -1;
}

bool UnifiedChannel::refreshName()
{
    const kelm::String before = m_name;
    for (const kelm::GuardedPtr<SetupChannel>& member : m_members) {
        if (member)
            member->refresh();
    }
    reload();
    return m_name != before;
}

void UnifiedChannel::markDirty()
{
    // Told on every mark, not only the first: the owner may have dropped its note of the
    // channel when a reload outside its refresh cleared the flag.
    m_dirty = true;
    m_owner.channelFlagged(*this);
}

void UnifiedChannel::refresh()
{
    if (m_dirty)
        reload();
}

void UnifiedChannel::rename(const kelm::String& requested, kelm::SetupUndoScope& scope)
{
    const kelm::String newName = storedTextForm(requested);
    for (const kelm::GuardedPtr<SetupChannel>& member : m_members) {
        if (!member)
            continue;
        const kelm::String& current = member->name();
        const bool keepsSuffix = !m_name.empty() && current.startsWith(m_name);
        member->rename(keepsSuffix ? newName + current.substr(m_name.size()) : newName, scope);
    }
    if (!sameName(m_name, newName)) {
        m_name = newName;
        m_owner.nameChanged(*this);
    }
    m_settledRevision = -1;
    clearCachedTexts();
}

void UnifiedChannel::setName(const kelm::String& newName)
{
    m_owner.renameChannel(kelm::GuardedPtr<Channel>(this), newName);
}

// ---- Channel: forwards to the members ----

Setup* UnifiedChannel::setup() const
{
    const SetupChannel* main = live(MainMember);
    return main ? main->setup() : nullptr;
}

void UnifiedChannel::setSource(std::uint16_t input, const kelm::GuardedPtr<Channel>& sourceChannel)
{
    for (const kelm::GuardedPtr<SetupChannel>& member : m_members) {
        if (member)
            member->setSource(input, sourceChannel);
    }
}

void UnifiedChannel::setAsReference(std::uint16_t, const kelm::RCPtr<SetupItem>&)
{
    throw kelm::Exception(
        kelm::translate(L"Can't set reference in setup to a unified channel.  The channel must be resolved."));
}

kelm::RCPtr<SetupItem> UnifiedChannel::getReference(std::uint16_t) const
{
    throw kelm::InternalException(L"UnifiedChannel::getReference unexpected");
}

kelm::String UnifiedChannel::sourceName() const
{
    const SetupChannel* main = live(MainMember);
    return main ? main->sourceName() : kelm::String();
}

kelm::String UnifiedChannel::sourceDisplayName() const
{
    const SetupChannel* main = live(MainMember);
    return main ? main->sourceDisplayName() : kelm::String();
}

kelm::GuardedPtr<Channel> UnifiedChannel::asKind(ChannelFilterFlags filter)
{
    for (const kelm::GuardedPtr<SetupChannel>& member : m_members) {
        if (member) {
            if (kelm::GuardedPtr<Channel> admitted = member->asKind(filter))
                return admitted;
        }
    }
    return {};
}

kelm::GuardedPtr<SetupChannel> UnifiedChannel::primaryChannel() const
{
    return m_members[UnitsMember] ? m_members[UnitsMember] : m_members[MainMember];
}

kelm::GuardedPtr<UnifiedChannel> UnifiedChannel::unifiedChannel() const
{
    return kelm::GuardedPtr<UnifiedChannel>(const_cast<UnifiedChannel*>(this));
}

bool UnifiedChannel::isFromLibrary() const
{
    const SetupChannel* main = live(MainMember);
    return main && main->isFromLibrary();
}

bool UnifiedChannel::isFunctionSensor() const
{
    const SetupChannel* main = live(MainMember);
    return main && main->isFunctionSensor();
}

bool UnifiedChannel::isScalarSensor() const
{
    const SetupChannel* main = live(MainMember);
    return main && main->isScalarSensor();
}

bool UnifiedChannel::isSensorShared() const
{
    const SetupChannel* main = live(MainMember);
    return main && main->isSensorShared();
}

bool UnifiedChannel::hasRawCanSource() const
{
    const SetupChannel* main = live(MainMember);
    return main && main->hasRawCanSource();
}

kelm::RCPtr<SetupItem> UnifiedChannel::sensorItem() const
{
    const SetupChannel* main = live(MainMember);
    return main ? main->sensorItem() : nullptr;
}

void UnifiedChannel::outputTypeWritten(const SetupChannel& member)
{
    // Only the main member's sensor decides the structure; the raw member's own sensor is set
    // while the structure is being made.
    if (live(MainMember) != &member)
        return;
    kelm::SetupUndoScope scope(*setupModel());
    updateStructure(scope);
}

void UnifiedChannel::setLibrarySensor(OB5_Item entry)
{
    if (SetupChannel* main = live(MainMember))
        main->setLibrarySensor(entry);
}

void UnifiedChannel::setSharedSensor(const kelm::GuardedPtr<Channel>& other)
{
    if (SetupChannel* main = live(MainMember))
        main->setSharedSensor(other);
}

void UnifiedChannel::pasteSensor(OB5_Item storageItem)
{
    if (SetupChannel* main = live(MainMember))
        main->pasteSensor(storageItem);
}

Channel::EditorRange UnifiedChannel::editorRange() const
{
    const SetupChannel* main = live(MainMember);
    return main ? main->editorRange() : EditorRange(0.0, 0.0);
}

void UnifiedChannel::setEditorRange(EditorRange range)
{
    if (SetupChannel* main = live(MainMember))
        main->setEditorRange(range);
}

kelm::GuardedPtr<Channel> UnifiedChannel::source(std::uint16_t input) const
{
    const SetupChannel* main = live(MainMember);
    return main ? main->source(input) : nullptr;
}

kelm::GuardedPtr<Channel> UnifiedChannel::rootChannel()
{
    SetupChannel* main = live(MainMember);
    return main ? main->rootChannel() : nullptr;
}

std::shared_ptr<kelm::units::UnitSystem> UnifiedChannel::unitSystem() const
{
    const SetupChannel* main = live(MainMember);
    if (main) {
        if (std::shared_ptr<kelm::units::UnitSystem> system = main->unitSystem())
            return system;
    }
    return std::make_shared<kelm::units::UnitSystem>();
}

int UnifiedChannel::unitsMode() const
{
    const SetupChannel* main = live(MainMember);
    return main ? main->unitsMode() : DefaultUnitsMode;
}

kelm::GuardedPtr<Channel> UnifiedChannel::channelForItem(const kelm::RCPtr<SetupItem>& item)
{
    for (const kelm::GuardedPtr<SetupChannel>& member : m_members) {
        if (member) {
            if (kelm::GuardedPtr<Channel> found = member->channelForItem(item))
                return found;
        }
    }
    return {};
}

int UnifiedChannel::canPort() const
{
    const SetupChannel* main = live(MainMember);
    return main ? main->canPort() : -1;
}

bool UnifiedChannel::canBeLogged()
{
    SetupChannel* main = live(MainMember);
    return main && main->canBeLogged();
}

// ---- units ----

bool UnifiedChannel::unitsFromSource() const
{
    const SetupChannel* main = live(MainMember);
    if (!main || !main->canPassThroughUnits())
        return false;
    // The main member's kept walk mostly tells whether the chain is empty without another,
    // and lists the modifiers the units would pass.
    const InputModifierChain::Route& route = main->inputRoute();
    if (route.empty.value_or(false))
        return true;
    if (!route.empty && InputModifierChain(main->item(), FirstInput).isEmpty())
        return true;
    // Held: asking a modifier that has no channel makes one, whose repairs may write, and the
    // walk is kept only while nothing is.
    const std::shared_ptr<const InputModifierChain::Items> modifiers = route.modifiers;
    return !modifiers || InputModifierChain::passUnitsThrough(*modifiers);
}

// Units of the main member's own, or input units, keep the source's from passing through
// (canPassThroughUnits), and without a source there are none to pass: either way the answer
// is the main member's, known without reading the sensor to see whether it keeps units. Most
// channels of a setup take no input, and every open asks each channel.
const kelm::units::UnitID& UnifiedChannel::inputUnits() const
{
    const SetupChannel* main = live(MainMember);
    if (!main)
        return emptyUnits();
    const kelm::units::UnitID& own = main->inputUnits();
    if (!own.isEmpty() || !main->source(FirstInput))
        return own;
    return unitsFromSource() ? main->sourceEffectiveUnits() : own;
}

const kelm::units::UnitID& UnifiedChannel::units() const
{
    const SetupChannel* main = live(MainMember);
    if (!main)
        return emptyUnits();
    const kelm::units::UnitID& own = main->units();
    if (!own.isEmpty() || !main->source(FirstInput))
        return own;
    return unitsFromSource() ? main->sourceEffectiveUnits() : own;
}

const kelm::units::UnitID& UnifiedChannel::effectiveUnits() const
{
    if (m_effectiveUnitsValid)
        return m_effectiveUnits;
    if (m_askingSources)
        return emptyUnits();
    // A stored setup may hold a line of any length of channels that each pass their source's
    // units on: the line is walked in a loop, each channel marked as it is met. A marked one
    // met again closes a cycle, which ends without units; every channel walked keeps the
    // answer.
    std::vector<const UnifiedChannel*> line;
    const struct Unmark
    {
        std::vector<const UnifiedChannel*>& line;
        ~Unmark()
        {
            for (const UnifiedChannel* channel : line)
                channel->m_askingSources = false;
        }
    } unmark{line};
    kelm::units::UnitID answer;
    for (const UnifiedChannel* channel = this;;) {
        if (channel->m_effectiveUnitsValid) {
            answer = channel->m_effectiveUnits;
            break;
        }
        if (channel->m_askingSources) {
            answer = emptyUnits();
            break;
        }
        line.push_back(channel);
        channel->m_askingSources = true;
        kelm::GuardedPtr<UnifiedChannel> feed;
        if (const kelm::units::UnitID* own = channel->ownEffectiveUnits(feed)) {
            answer = *own;
            break;
        }
        channel = feed.get();
    }
    for (const UnifiedChannel* channel : line) {
        channel->m_effectiveUnits = answer;
        channel->m_effectiveUnitsValid = true;
    }
    return m_effectiveUnits;
}

const kelm::units::UnitID* UnifiedChannel::ownEffectiveUnits(kelm::GuardedPtr<UnifiedChannel>& feed) const
{
    if (const SetupChannel* unitsMember = live(UnitsMember))
        return &unitsMember->effectiveUnits();
    const SetupChannel* main = live(MainMember);
    if (!main)
        return &emptyUnits();
    if (unitsFromSource())
        return main->sourceOwnEffectiveUnits(feed);
    return unitsMode() == 3 ? &main->units() : &main->effectiveUnits();
}

void UnifiedChannel::setInputUnits(const kelm::units::UnitID& newUnits)
{
    SetupChannel* main = editableMain();
    if (!main)
        return;
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(*setupModel(), kelm::translate(L"Change channel input units"));
    main->setInputUnits(newUnits);
    updateInputConversion();
}

void UnifiedChannel::setUnits(const kelm::units::UnitID& newUnits)
{
    SetupChannel* main = editableMain();
    if (!main)
        return;
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(*setupModel(), kelm::translate(L"Change channel sensor units"));
    main->setUnits(newUnits);
    main->refresh();
    updateUnitsChannel();
}

bool UnifiedChannel::allowsDisplayUnits() const
{
    const SetupChannel* main = live(MainMember);
    return main && mainAllowsDisplayUnits(*main);
}

bool UnifiedChannel::mainAllowsDisplayUnits(const SetupChannel& main)
{
    return main.item()->typeId() == TID_OUTPUT;
}

void UnifiedChannel::setUnitsIfAllowed(const kelm::units::UnitID& newUnits)
{
    SetupChannel* main = editableMain();
    if (!main || !allowsDisplayUnits())
        return;
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(*setupModel(), kelm::translate(L"Override display units"));
    main->setUnitsMode(OverrideMode);
    main->setUnitsOverride(newUnits);
    main->refresh();
    updateUnitsChannel();
}

void UnifiedChannel::setUnitsMode(int mode)
{
    if (mode == OverrideMode && !allowsDisplayUnits())
        return;
    if (SetupChannel* main = editableMain()) {
        const kelm::SetupUndoScope scope =
            kelm::SetupUndoScope::beginEdit(*setupModel(), kelm::translate(L"Change units mode"));
        main->setUnitsMode(mode);
        main->refresh();
        updateUnitsChannel();
    }
    m_owner.requestReset();
}

// ---- removal ----

const kelm::RefCountedGuardedPtr<kelm::SlotBase<Channel&>>& UnifiedChannel::memberRemovedSlot()
{
    static const kelm::RefCountedGuardedPtr<kelm::SlotBase<Channel&>> slot = [] {
        // A member has one owner at a time, and take links it to its owner before adding the
        // slot: the owner is the one that added it.
        const auto call = [](Channel& sender) {
            SetupChannel* member = sender.resolved();
            if (const kelm::GuardedPtr<UnifiedChannel> owner = member ? member->unifiedChannel() : nullptr)
                owner->onMemberRemoved(sender);
        };
        auto made = std::make_unique<kelm::SlotImpl<decltype(call), 1, Channel&>>(nullptr, call);
        kelm::RefCountedGuardedPtr<kelm::SlotBase<Channel&>> held(made.get());
        static_cast<void>(made.release());
        return held;
    }();
    return slot;
}

void UnifiedChannel::onMemberRemoved(Channel& sender)
{
    sender.removed.disconnect(memberRemovedSlot().get());
    if (m_members[MainMember].get() == &sender) {
        remove();
        return;
    }
    for (kelm::GuardedPtr<SetupChannel>& member : m_members) {
        if (member.get() == &sender) {
            member.reset();
            m_settledRevision = -1;
            if (SetupChannel* left = sender.resolved())
                m_owner.memberLeft(*this, *left);
        }
    }
}

void UnifiedChannel::remove()
{
    for (const kelm::GuardedPtr<SetupChannel>& member : m_members) {
        if (member)
            member->removed.disconnect(memberRemovedSlot().get());
    }
    for (std::size_t place = MemberCount; place-- > 0;)
        dropMember(static_cast<Member>(place));
    // The owner hears first, as the first listener would; a blocked signal tells nobody.
    if (removed.implementation()->isBlocked() || m_owner.channelRemoved(*this))
        return;
    removed.emit(*this);
}

// ---- free look-ups ----

kelm::GuardedPtr<UnifiedChannel> unifiedChannelOfItem(const kelm::RCPtr<SetupItem>& item)
{
    if (!item)
        return {};
    // The setup's answer covers an item whose cached channel is gone; a detached item has
    // only its cache.
    Setup* setup = item->setup();
    const kelm::GuardedPtr<SetupChannel> channel = setup ? setup->channelOf(item) : channelOfItem(item);
    return channel ? channel->unifiedChannel() : nullptr;
}

kelm::String unifiedChannelLabelOfItem(const kelm::RCPtr<SetupItem>& item)
{
    const kelm::GuardedPtr<UnifiedChannel> unified = unifiedChannelOfItem(item);
    return unified ? unified->nameWithUnits() : kelm::String();
}

kelm::String unifiedChannelLabel(const Channel& channel)
{
    const kelm::GuardedPtr<UnifiedChannel> unified = channel.unifiedChannel();
    return unified ? unified->nameWithUnits() : kelm::String();
}
