// Unified channels: the members that come and go with the main member's sensor type and
// units (raw, units and on-change-revert members) and the units conversion part in the main
// member's input 1 chain.
#include "channels/setup_unifiedchannel.h"

#include "channels/setup_channelnames.h"
#include "channels/setup_inputmodifierchain.h"
#include "document/setup_checkmodel.h"
#include "document/setup_setup.h"
#include "sensors/setup_sensoritems.h"
#include "sensors/setup_sensorkinds.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undohandler.h"
#include "units/kelm_unitsystem.h"

#include <optional>

namespace {

constexpr std::uint16_t FirstInput = 1;
// Channel kinds of SetupModel::addChannel.
constexpr int PlainChannelKind = 4;
constexpr int OnChangeChannelKind = 15;
constexpr int OverrideMode = 1;
constexpr int PassthroughMode = 3;

// The numbered names of a member: "<base><suffix>", then "<base><suffix>.2" and on.
kelm::String numberedPattern(const kelm::String& base)
{
    return base + L".%0";
}

void removeIfUnreferenced(const kelm::RCPtr<SetupItem>& item)
{
    if (item && item->isAttached())
        static_cast<SetupItemImpl*>(item.get())->removeIfUnreferenced();
}

void writeTextIfDifferent(SetupItem& item, std::uint16_t vid, const kelm::String& text)
{
    if (!item.hasValue(vid) || item.getString(vid) != text)
        item.setString(vid, text);
}

// SetupUndoScope::beginEdit for an update that often writes nothing. Where beginEdit would
// open no macro (a replay, or a step open already and no new step asked for) nothing is made,
// not even the title: an open runs this for every channel. Nor where the macro would be no
// more than one more level of a bracket already open: without an undo handler there is no
// step to name, and a nested bracket tells no listener anything.
std::optional<kelm::SetupUndoScope> beginUpdateEdit(Setup& setup, const wchar_t* title)
{
    const kelm::UndoHandler* handler = setup.undoHandler();
    const bool nameNext = kelm::SetupUndoScope::nameNextUndoMacro();
    if (setup.isUndoExecuting() || (handler && handler->isInUndoMacro() && !nameNext)
        || (!handler && !nameNext && setup.isInserting()))
        return std::nullopt;
    return kelm::SetupUndoScope::beginEdit(setup, kelm::translate(title));
}

template <class T>
void writeIfDifferent(SetupItem& item, std::uint16_t vid, T value)
{
    T stored{};
    if (!item.getValueTP(vid, stored) || stored != value)
        item.insertValueT(vid, value);
}

} // namespace

kelm::GuardedPtr<SetupChannel> UnifiedChannel::addMember(int kind, const kelm::String& name, const wchar_t* failure)
{
    kelm::GuardedPtr<SetupChannel> added = m_owner.addSetupChannel(kind, name);
    if (!added)
        throw kelm::InternalException(failure);
    return added;
}

// ---- sensor type and the raw member ----

void UnifiedChannel::updateStructure(kelm::SetupUndoScope& scope)
{
    const kelm::RCPtr<SetupItem> sensor = editableMain() ? sensorItem() : nullptr;
    if (!sensor)
        return;
    if (findSensorKind(sensor->typeId()).outputType == SensorOutputType::Text) {
        if (!live(RawMember))
            createRawChannel(scope);
    } else {
        removeRawChannel();
    }
    // A channel that reloaded without writing, with nothing written or joined since, would
    // reload and update its units member to the same again.
    if (isSettled())
        return;
    reload();
    if (!isSettled())
        updateUnitsChannel();
}

void UnifiedChannel::createRawChannel(kelm::SetupUndoScope& scope)
{
    static_cast<void>(scope);
    SetupChannel* main = editableMain();
    if (!main || live(RawMember))
        return;
    const kelm::GuardedPtr<Channel> sourceChannel = main->source(FirstInput);
    if (!sourceChannel)
        return;
    const kelm::String base = baseName() + ChannelNameSuffix::Value;
    const kelm::GuardedPtr<SetupChannel> raw =
        addMember(PlainChannelKind, m_owner.uniqueChannelName(base, numberedPattern(base)), L"Could not create raw channel");
    take(RawMember, *raw);
    raw->setSource(FirstInput, sourceChannel);
    setAuto(*raw->item());
    raw->setSharedSensorItem(unitySensor(*main->setup()));
    main->setXrefReference(RawMemberReference, *raw->item());
    raw->setXrefReference(MainChannelReference, *main->item());
}

void UnifiedChannel::removeRawChannel()
{
    // The member first: most channels have none, and the main member is then not asked.
    SetupChannel* raw = live(RawMember);
    SetupChannel* main = raw ? editableMain() : nullptr;
    if (!main)
        return;
    main->clearXrefReference(RawMemberReference);
    raw->renameGaugeReferences(*main);
    const kelm::RCPtr<SetupItem> sensor = raw->sensorItem();
    dropMember(RawMember);
    removeIfUnreferenced(sensor);
}

kelm::RCPtr<SetupItem> UnifiedChannel::setSensorType(std::uint16_t sensorTypeId)
{
    SetupChannel* main = editableMain();
    if (!main)
        return nullptr;
    if (sensorTypeOf(*main->item()) == sensorTypeId)
        return main->sensorItem();
    kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*setupModel(), kelm::translate(L"Change sensor type"));
    const ChannelFilterFlags before = main->kindFlags();
    // The main member's new output type brings the raw member along (outputTypeWritten).
    const kelm::RCPtr<SetupItem> sensor = main->setSensorType(sensorTypeId);
    const ChannelFilterFlags after = main->kindFlags();
    // Gauges that showed the number keep showing a number now that the channel gives text.
    SetupChannel* raw = live(RawMember);
    if (after != before && raw && before.has(ChannelFilterFlag::NumericOutput) && after.has(ChannelFilterFlag::TextOutput))
        main->renameGaugeReferences(*raw);
    return sensor;
}

// ---- the on-change-revert member ----

void UnifiedChannel::addOnChangeRevertChannel()
{
    SetupChannel* main = editableMain();
    const kelm::RCPtr<SetupItem> sensor = sensorItem();
    if (!main || !sensor || sensor->typeId() != TID_ON_CHANGE)
        return;
    const kelm::String base = baseName() + ChannelNameSuffix::OnChangeRevert;
    const kelm::GuardedPtr<SetupChannel> revert = addMember(OnChangeChannelKind,
                                                            m_owner.uniqueChannelName(base, numberedPattern(base)),
                                                            L"Could not create OnChangeRevert channel");
    take(RevertMember, *revert);
    setAuto(*revert->item());
    setHidden(*revert->item());
    revert->setXrefReference(MainChannelReference, *main->item());
    main->setXrefReference(OnChangeRevertReference, *revert->item());
}

// ---- the units member ----

void UnifiedChannel::updateUnitsChannel()
{
    SetupChannel* main = editableMain();
    if (!main || main->isPartChannel())
        return;
    m_effectiveUnitsValid = false;
    // Asked of the main member at hand: an open runs this for every channel.
    Setup& setup = *main->item()->setup();
    const std::optional<kelm::SetupUndoScope> scope = beginUpdateEdit(setup, L"Update units channel");
    if (!mainAllowsDisplayUnits(*main)) {
        // Only a store written before inputs refused display units holds such a member; its
        // input is found again under its own name once the member has given it back.
        if (live(UnitsMember))
            setup.setupCheckModel().addAdhocInfo(
                kelm::translate(L"Removed the display units channel of input %0, which had taken its name").arg(m_name),
                main->item());
        removeUnitsChannel();
        return;
    }
    const ChannelFilterFlags mainFlags = main->kindFlags();
    if (m_kindFlags.has(ChannelFilterFlag::TextOutput) || mainFlags.has(ChannelFilterFlag::Timer)
        || mainFlags.has(ChannelFilterFlag::TextOutput)) {
        removeUnitsChannel();
        return;
    }
    // Outside the override mode the display units are the channel's own units unless unit
    // preferences wait to be applied: whatever the units, no member is wanted then, and the
    // units (a walk of the source's chain) need not be read at all. Most channels end here.
    const int mode = main->unitsMode();
    if (mode != OverrideMode && !setup.unitPreferencesPending()) {
        removeUnitsChannel();
        return;
    }
    // The units are read in place: most channels show their own units, or none, and end below
    // without a copy. Display units that differ are copied before the writes that may follow,
    // which may change what they refer to; the channel's units are used again only when
    // nothing was written.
    const kelm::units::UnitID& channelUnits = units();
    std::optional<kelm::units::UnitID> kept;
    const kelm::units::UnitID* displayUnits = &channelUnits;
    switch (mode) {
    case OverrideMode:
        displayUnits = &main->unitsOverride();
        break;
    case PassthroughMode:
        break;
    default:
        if (channelUnits.isEmpty()) {
            removeUnitsChannel();
            return;
        }
        if (setup.unitPreferencesPending())
            displayUnits = &kept.emplace(setup.preferredUnit(channelUnits));
        break;
    }
    if (*displayUnits == channelUnits) {
        removeUnitsChannel();
        return;
    }
    // Copied before the first write; a units member that matches already is left with none.
    const auto keepDisplayUnits = [&] {
        if (!kept)
            displayUnits = &kept.emplace(*displayUnits);
    };
    SetupChannel* unitsMember = live(UnitsMember);
    if (!unitsMember) {
        keepDisplayUnits();
        createUnitsChannel(*displayUnits);
        return;
    }
    bool wrote = false;
    const kelm::GuardedPtr<Channel> feed = unitsMember->source(FirstInput);
    if (feed.get() != static_cast<Channel*>(main)) {
        keepDisplayUnits();
        setup.setupCheckModel().addAdhocInfo(
            kelm::translate(L"Fixed issue with display units conversion chain on channel %0").arg(m_name), main->item());
        unitsMember->setSource(FirstInput, kelm::GuardedPtr<Channel>(main));
        wrote = true;
    }
    // Read in place as well: with nothing written they are the member's units still.
    const kelm::units::UnitID& memberUnits = unitsMember->effectiveUnits();
    if (!(memberUnits == *displayUnits)) {
        keepDisplayUnits();
        unitsMember->setUnitsIfAllowed(*displayUnits);
        wrote = true;
    }
    // A write to the units member may reach the main member's units through a stored circle
    // of sources: then they are asked again. Without one they are still those read above.
    if (wrote) {
        updateUnitsScaling();
        return;
    }
    if (unitsMember->setScalingForUnits(channelUnits, memberUnits, m_owner.unitConversions()))
        m_owner.updateDependents(*this);
}

void UnifiedChannel::createUnitsChannel(const kelm::units::UnitID& displayUnits)
{
    SetupChannel* main = live(MainMember);
    const kelm::String base = baseName() + ChannelNameSuffix::Sensor;
    const kelm::GuardedPtr<SetupChannel> added =
        addMember(PlainChannelKind, m_owner.uniqueChannelName(base, numberedPattern(base)), L"Could not create units channel");
    take(UnitsMember, *added);
    SetupChannel& unitsMember = *added;
    // The new member bears the channel's name from now on; the main member the ":Sensor" one.
    main->swapName(unitsMember);
    unitsMember.setUnitsIfAllowed(displayUnits);
    unitsMember.setSource(FirstInput, kelm::GuardedPtr<Channel>(main));
    setAuto(*unitsMember.item());
    updateUnitsScaling();
    main->renameGaugeReferences(unitsMember);
    main->clearXrefReference(MainChannelReference);
    unitsMember.clearXrefReference(UnitsMemberReference);
    main->setXrefReference(UnitsMemberReference, *unitsMember.item());
    unitsMember.setXrefReference(MainChannelReference, *main->item());
    unitsMember.setXrefReference(FirstInput, *main->item());
}

void UnifiedChannel::removeUnitsChannel()
{
    SetupChannel* unitsMember = live(UnitsMember);
    SetupChannel* main = unitsMember ? editableMain() : nullptr;
    if (!main)
        return;
    main->clearXrefReference(UnitsMemberReference);
    main->swapName(*unitsMember);
    unitsMember->renameGaugeReferences(*main);
    const kelm::RCPtr<SetupItem> sensor = unitsMember->sensorItem();
    dropMember(UnitsMember);
    removeIfUnreferenced(sensor);
    m_owner.updateDependents(*this);
}

void UnifiedChannel::updateUnitsScaling()
{
    SetupChannel* unitsMember = live(UnitsMember);
    if (unitsMember && unitsMember->setScalingForUnits(units(), unitsMember->effectiveUnits(), m_owner.unitConversions()))
        m_owner.updateDependents(*this);
}

// ---- the units conversion part ----

void UnifiedChannel::updateInputConversion()
{
    SetupChannel* main = editableMain();
    if (!main || main->isPartChannel())
        return;
    // A chain the main member's kept walk found without modifiers holds no conversion part,
    // and one that leads to no source brings no source units: then there is nothing to add
    // and nothing to remove, whatever the input units. Most channels of a setup take no input.
    const InputModifierChain::Route& route = main->inputRoute();
    if (!route.source && !route.throughModifiers)
        return;
    // The walk's modifiers are the chain's: nothing below writes before the part is used.
    kelm::RCPtr<SetupItem> part =
        route.throughModifiers ? InputModifierChain::unitConversionModifierAmong(route.modifierItems()) : nullptr;
    Setup& setup = *setupModel();
    // Without input units there is no conversion to make, and without a part none to remove:
    // the source's units (a walk along the sources) would change neither.
    if (!part && main->inputUnits().isEmpty())
        return;
    // Read in place: nothing below writes before they are compared, and most channels stop
    // there. The copies are made for the writes, which may change what these refer to.
    const kelm::units::UnitID& sourceRead = main->sourceEffectiveUnits();
    const kelm::units::UnitID& inputRead = main->inputUnits();
    InputModifierChain chain(main->item(), FirstInput);
    if (sourceRead == inputRead) {
        if (part) {
            const kelm::SetupUndoScope scope(setup, kelm::SetupUndoScope::JoinPriorMode);
            chain.removeModifier(part);
        }
        return;
    }
    if (sourceRead.isEmpty() || inputRead.isEmpty())
        return;
    const kelm::units::UnitID sourceUnits = sourceRead;
    const kelm::units::UnitID inputUnits = inputRead;
    if (part && setup.readUnits(part, VID_UNITS) == inputUnits && setup.readUnits(part, VID_INPUT_UNITS) == sourceUnits)
        return;
    // An automatic follow-up: it joins the step that caused it and opens only when it writes.
    std::optional<kelm::SetupUndoScope> scope;
    const auto beforeWrite = [&] {
        if (!scope)
            scope.emplace(setup, kelm::SetupUndoScope::JoinPriorMode);
    };
    if (!part) {
        beforeWrite();
        part = chain.unitConversionModifier();
        if (!part)
            return;
    }
    kelm::RCPtr<SetupItem> sensor = sensorItemOf(*part);
    if (!sensor || sensor->typeId() != TID_SCALAR) {
        beforeWrite();
        if (const kelm::GuardedPtr<SetupChannel> bound = channelOfItem(part))
            sensor = bound->setSensorType(TID_SCALAR);
        else
            sensor = SetupChannel(part, SetupChannel::Unbound).setSensorType(TID_SCALAR);
        if (!sensor)
            return;
    }
    kelm::units::ConversionPair conversion;
    if (const std::shared_ptr<kelm::units::UnitSystem> system = unitSystem())
        system->convert(sourceUnits, inputUnits, conversion);
    beforeWrite();
    setMultiplier(sensor, conversion.m);
    setOffset(sensor, conversion.c);
    writeIfDifferent(*sensor, VID_RECIPROCAL, std::uint8_t{0});
    const kelm::String inputText = inputUnits.toString();
    writeTextIfDifferent(*part, VID_UNITS, inputText);
    writeTextIfDifferent(*part, VID_INPUT_UNITS, sourceUnits.toString());
    writeTextIfDifferent(*part, VID_UNITS_OVERRIDE, inputText);
    writeIfDifferent(*part, VID_IS_UNITS_OVERRIDE, std::uint8_t{1});
    writeTextIfDifferent(*sensor, VID_UNITS, inputText);
}
