/*
 * Defines the filter kinds a channel can be given and the list that offers them. Params is a
 * working copy: load fills it from the channel item and its sensor, the properties from
 * defineProperties edit it, and configure switches the channel's sensor type and then writes the
 * copy back through apply. A kind is recognised by the recorded sensor type id, plus the rolling
 * kind where four types share one id. The help lookup has to be set before TypeModel builds its
 * types, since they read their tips on construction.
 */
#include "channels/setup_channelfilterkinds.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelfilterdescriptors.h"
#include "channels/setup_inputchannelpolicy.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_node.h"
#include "document/setup_setup.h"
#include "sensors/setup_sensorsettingsscaling.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_properties.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"

#include <algorithm>
#include <utility>

namespace ChannelFilter {

namespace {

// A static inside the function exists from the first use on, whichever of setHelpLookup and the
// Type constructor comes first.
HelpLookup& helpLookup()
{
    static HelpLookup lookup;
    return lookup;
}

// The member itself knows how it is stored; the value read goes straight into the record, without
// the setClamped that edits pass through.
template <class P>
void loadMember(P& member, SetupItem& item)
{
    member.value = member.readFrom(item);
}

template <class P>
void writeMember(const P& member, SetupItem& item)
{
    member.writeTo(item, member.value);
}

// Replaces the reference, or removes it when there is no target; a reference already naming
// the target is left as it is.
void writeReference(SetupItem& item, std::uint16_t referenceId, const Params::ItemPtr& target)
{
    // The concrete item takes a null target in the same call. Through the plain interface a
    // removal needs a call of its own, because setReference takes the target by reference.
    if (auto* stored = dynamic_cast<SetupItemImpl*>(&item))
        stored->setAttributeReference(referenceId, target.get());
    else if (target)
        item.setReference(referenceId, VID_NAME, *target);
    else
        item.removeReference(referenceId);
}

// The sensor type id the channel item records for its sensor reference, without resolving it;
// 0 when it records none.
std::uint16_t recordedSensorTid(SetupItem& item)
{
    if (auto* stored = dynamic_cast<SetupItemImpl*>(&item))
        return stored->attributeU16(Params::SensorReference);
    // Here the sensor has to be resolved after all, so a reference that leads nowhere also gives
    // 0.
    const Params::ItemPtr sensor = item.getReference(Params::SensorReference);
    return sensor ? sensor->typeId() : 0;
}

using Descriptor = std::shared_ptr<kelm::PropertyDescription>;

// The one way a value parameter becomes a property: bound to its member of the record, each
// edit passing the member's clamp. Member is one of the record's value fields.
template <class Member, class Policy>
void addValueProperty(kelm::Properties& properties, Params& params, Member Params::*member, Policy policy,
                      Descriptor descriptor)
{
    using Value = typename Member::value_type;
    // The accessors keep this pointer, so the record must stay at its address for as long as the
    // properties are in use.
    Params* const record = &params;
    properties.addProperty(
        kelm::PropertyAccessor([record, member] { return (record->*member).value; },
                               [record, member](const Value& value) { Params::setClamped(record->*member, value); }),
        std::move(policy), std::move(descriptor));
}

// Spans the whole 16-bit range, so the longest time is a little over 65 seconds.
kelm::BoundedIntPolicy<std::uint16_t> millisecondsPolicy()
{
    kelm::BoundedIntPolicy<std::uint16_t> policy;
    policy.minimum = 0;
    policy.maximum = 65535;
    return policy;
}

// The setup item of an input channel; a unified channel stands for its part of the kind.
Params::ItemPtr itemOfInput(const kelm::GuardedPtr<Channel>& channel, ChannelFilterFlags filter)
{
    Channel* live = channel.get();
    if (live == nullptr)
        return nullptr;
    SetupChannel* resolved = live->resolved();
    // A unified channel resolves to null, so the part that the filter admits takes its place;
    // without such a part the input becomes null.
    if (resolved == nullptr) {
        const kelm::GuardedPtr<Channel> part = live->asKind(filter);
        resolved = part ? part->resolved() : nullptr;
    }
    return resolved != nullptr ? resolved->item() : nullptr;
}

// An input of the filter, kept in the record as the channel item it refers to; the picker
// edits it as a channel of the record's setup. Each change is a step of its own.
void addChannelProperty(kelm::Properties& properties, Params& params, Params::ItemPtr Params::*member,
                        Descriptor descriptor)
{
    InputChannelPolicy policy;
    // The setup is taken once, when the property is defined, so the record has to be loaded before
    // that.
    policy.setup = params.channelItem ? params.channelItem->setup() : nullptr;
    Params* const record = &params;
    properties.addProperty(kelm::PropertyAccessor(
                               [record, member] {
                                   // The channel is looked up anew at each read, since the record
                                   // holds the item and not the channel.
                                   const Params::ItemPtr& item = record->*member;
                                   Setup* setup = item ? item->setup() : nullptr;
                                   return setup != nullptr ? kelm::GuardedPtr<Channel>(setup->channelOf(item))
                                                           : kelm::GuardedPtr<Channel>();
                               },
                               [record, member, filter = policy.filter](const kelm::GuardedPtr<Channel>& channel) {
                                   // Changes the record alone; the channel item gets the reference
                                   // when apply runs.
                                   record->*member = itemOfInput(channel, filter);
                               }),
                           kelm::UndoPropertyPolicy<InputChannelPolicy>(policy), std::move(descriptor));
}

} // namespace

// ---- Params ----

Params::Params() = default;

// Resolved on each call, so after a change of sensor type the callers get the new sensor.
Params::ItemPtr Params::sensorItem() const
{
    return channelItem ? channelItem->getReference(SensorReference) : nullptr;
}

// Without an item just channelItem changes, and without a sensor the six sensor parameters keep
// the values they had.
void Params::load(ItemPtr item)
{
    channelItem = std::move(item);
    if (!channelItem)
        return;
    SetupItem& channel = *channelItem;
    if (const ItemPtr sensor = sensorItem()) {
        loadMember(limitMin, *sensor);
        loadMember(limitMax, *sensor);
        loadMember(maxRate, *sensor);
        loadMember(updatePeriodMs, *sensor);
        loadMember(rollingPeriodMs, *sensor);
        loadMember(rollingKind, *sensor);
    }
    // From here on the parameters live on the channel item itself, so they load even when there is
    // no sensor.
    loadMember(timeoutFallback, channel);
    loadMember(timeoutMs, channel);
    resetSource = channel.getReference(ResetSourceReference);
    loadMember(resetTrigger, channel);
    errorSource = channel.getReference(ErrorSourceReference);
    loadMember(comparisonValue, channel);
    loadMember(comparator, channel);
    loadMember(errorText, channel);
}

// Types read the lookup once, in their constructor, so a new lookup does not reach types that
// exist already.
void setHelpLookup(HelpLookup lookup)
{
    helpLookup() = std::move(lookup);
}

// ---- Type ----

Type::Type(const wchar_t* name, std::uint16_t sensorTid, const wchar_t* helpId)
    : m_typeName(kelm::translate(kelm::String(name))), m_sensorTid(sensorTid), m_helpId(helpId)
{
    if (const HelpLookup& lookup = helpLookup())
        m_tipText = lookup(m_helpId);
}

// Compares the recorded id without needing the sensor. A record without a channel item matches no
// type.
bool Type::matches(const Params& params) const
{
    return params.channelItem && recordedSensorTid(*params.channelItem) == m_sensorTid;
}

void Type::defineProperties(kelm::Properties&, Params&) const {}

void Type::apply(Params&) const {}

void Type::configure(Params& params) const
{
    const Params::ItemPtr& item = params.channelItem;
    Setup* setup = item ? item->setup() : nullptr;
    // An item that has no channel in its setup is left alone, and no undo step is opened.
    const kelm::GuardedPtr<SetupChannel> channel = setup != nullptr ? setup->channelOf(item)
                                                                      : kelm::GuardedPtr<SetupChannel>();
    if (!channel)
        return;
    // Stays open to the end of the function, so it covers both the type change and the parameters
    // written after it.
    const kelm::SetupUndoScope scope(
        *setup,
        kelm::translate(L"Configure \"%0\" filter on channel \"%1\"").arg(m_typeName).arg(channel->displayName()));
    // The type has to change first: apply asks for the sensor again and must reach the one of the
    // new type. The edited values wait in the record meanwhile.
    channel->setSensorType(m_sensorTid);
    apply(params);
}

void ResetBase::defineProperties(kelm::Properties& properties, Params& params) const
{
    addValueProperty(properties, params, &Params::resetTrigger, kelm::EnumPolicy<kelm::FilterResetTrigger>(),
                     filterFilterResetTriggerDescriptor());
    addChannelProperty(properties, params, &Params::resetSource, filterFilterResetSourceDescriptor());
}

// Both parameters belong to the channel item, so no sensor is needed. A null reset source removes
// the reference.
void ResetBase::apply(Params& params) const
{
    if (!params.channelItem)
        return;
    SetupItem& channel = *params.channelItem;
    writeReference(channel, Params::ResetSourceReference, params.resetSource);
    writeMember(params.resetTrigger, channel);
}

// All rolling types pass the same sensor type id; timeFilterKind is what tells them apart.
RollingBase::RollingBase(const wchar_t* name, const wchar_t* helpId, std::uint16_t timeFilterKind)
    : Type(name, TID_TIME_FILTER_SSR, helpId), m_timeFilterKind(timeFilterKind)
{
}

void RollingBase::defineProperties(kelm::Properties& properties, Params& params) const
{
    addValueProperty(properties, params, &Params::updatePeriodMs, millisecondsPolicy(),
                     filterTimeUpdatePeriodMsDescriptor());
    addValueProperty(properties, params, &Params::rollingPeriodMs, millisecondsPolicy(),
                     filterTimeRollingPeriodMsDescriptor());
}

// The rolling kind is compared only after the type id has matched, so a value left in the record
// by another filter cannot cause a match.
bool RollingBase::matches(const Params& params) const
{
    return Type::matches(params) && params.rollingKind.value == m_timeFilterKind;
}

// The record takes this type's kind first. If it was loaded as a rolling minimum and the rolling
// maximum is applied, the sensor receives RollingKind::Max and the record then matches the new
// type. This happens even when there is no sensor to write to.
void RollingBase::apply(Params& params) const
{
    Params::setClamped(params.rollingKind, m_timeFilterKind);
    const Params::ItemPtr sensor = params.sensorItem();
    if (!sensor)
        return;
    writeMember(params.updatePeriodMs, *sensor);
    writeMember(params.rollingPeriodMs, *sensor);
    writeMember(params.rollingKind, *sensor);
}

// ---- the kinds ----

Min::Min() : ResetBase(L"Minimum Since Reset", TID_MIN, L"filter/FilterType/Min") {}
Max::Max() : ResetBase(L"Maximum Since Reset", TID_MAX, L"filter/FilterType/Max") {}
Avg::Avg() : ResetBase(L"Average Since Reset", TID_AVERAGE, L"filter/FilterType/Avg") {}

Limit::Limit() : Type(L"Value Reject", TID_LIMIT_FILTER, L"filter/FilterType/ValueReject") {}

void Limit::defineProperties(kelm::Properties& properties, Params& params) const
{
    addValueProperty(properties, params, &Params::limitMin, kelm::RealPropertyPolicy(), filterValueLimitMinDescriptor());
    addValueProperty(properties, params, &Params::limitMax, kelm::RealPropertyPolicy(), filterValueLimitMaxDescriptor());
}

// The limits are stored on the sensor, so without one nothing is written and the values remain in
// the record.
void Limit::apply(Params& params) const
{
    if (const Params::ItemPtr sensor = params.sensorItem()) {
        writeMember(params.limitMin, *sensor);
        writeMember(params.limitMax, *sensor);
    }
}

RateReject::RateReject() : Type(L"Rate Reject", TID_RATE_FILTER, L"filter/FilterType/RateReject") {}

void RateReject::defineProperties(kelm::Properties& properties, Params& params) const
{
    addValueProperty(properties, params, &Params::maxRate, kelm::RealPropertyPolicy(), filterRateLimitRateDescriptor());
}

void RateReject::apply(Params& params) const
{
    if (const Params::ItemPtr sensor = params.sensorItem())
        writeMember(params.maxRate, *sensor);
}

RollingMin::RollingMin() : RollingBase(L"Rolling Minimum", L"filter/FilterType/RollingMin", RollingKind::Min) {}
RollingMax::RollingMax() : RollingBase(L"Rolling Maximum", L"filter/FilterType/RollingMax", RollingKind::Max) {}
RollingAvg::RollingAvg() : RollingBase(L"Rolling Average", L"filter/FilterType/RollingAvg", RollingKind::Avg) {}
SampleAndHold::SampleAndHold()
    : RollingBase(L"Sample and Hold", L"filter/FilterType/SampleAndHold", RollingKind::Hold)
{
}

// Offers the update period without the rolling period, which the inherited apply nevertheless
// writes as the record holds it.
void SampleAndHold::defineProperties(kelm::Properties& properties, Params& params) const
{
    addValueProperty(properties, params, &Params::updatePeriodMs, millisecondsPolicy(),
                     filterTimeUpdatePeriodMsDescriptor());
}

Timeout::Timeout() : Type(L"Input Timeout Fallback", TID_TIMEOUT_SSR, L"filter/FilterType/Timeout") {}

void Timeout::defineProperties(kelm::Properties& properties, Params& params) const
{
    addValueProperty(properties, params, &Params::timeoutFallback, kelm::RealPropertyPolicy(),
                     filterFilterTimeoutValueDescriptor());
    addValueProperty(properties, params, &Params::timeoutMs, millisecondsPolicy(),
                     filterFilterTimeoutMillisecDescriptor());
}

// Unlike the limits and rates, the timeout values are kept on the channel item, where load reads
// them back.
void Timeout::apply(Params& params) const
{
    if (!params.channelItem)
        return;
    writeMember(params.timeoutFallback, *params.channelItem);
    writeMember(params.timeoutMs, *params.channelItem);
}

ErrorText::ErrorText() : Type(L"Error Text", TID_VALUE_OUT_OF_RANGE, L"filter/FilterType/ErrorText") {}

void ErrorText::defineProperties(kelm::Properties& properties, Params& params) const
{
    addValueProperty(properties, params, &Params::comparisonValue, kelm::RealPropertyPolicy(),
                     filterFilterComparisonValueDescriptor());
    addValueProperty(properties, params, &Params::comparator, kelm::EnumPolicy<kelm::EID_cid_enum>(),
                     filterFilterComparatorDescriptor());
    addValueProperty(properties, params, &Params::errorText, kelm::StringPropertyPolicy(),
                     filterFilterErrorTextDescriptor());
    addChannelProperty(properties, params, &Params::errorSource, filterFilterErrorSourceDescriptor());
}

// All four parameters go to the channel item, the error source as a reference that a null source
// removes.
void ErrorText::apply(Params& params) const
{
    if (!params.channelItem)
        return;
    SetupItem& channel = *params.channelItem;
    writeMember(params.comparisonValue, channel);
    writeMember(params.comparator, channel);
    writeMember(params.errorText, channel);
    writeReference(channel, Params::ErrorSourceReference, params.errorSource);
}

// ---- TypeModel ----

TypeModelTraits::TypeModelTraits()
{
    addColumn(kelm::translate(L"Type")).displayText = [](const TypePtr& row) { return row->typeName(); };
}

// The type name is the text for every column, as the list has a single one.
kelm::String TypeModelTraits::getDisplayText(const TypePtr& row, int /*column*/) const
{
    return row->typeName();
}

// Appends the kind if its sensor type id is in m_supportedTids, which must therefore be up to date
// before the call.
template <class Kind>
void TypeModel::addIfSupported(std::uint16_t sensorTid)
{
    if (m_supportedTids.count(sensorTid) == 0)
        return;
    rows().push_back(std::make_unique<Kind>());
    const int row = kelm::narrow_cast<int>(rows().size() - 1);
    // A handler of rowsInserted may destroy the model; the guarded pointer then reads null and the
    // reset is skipped.
    const kelm::GuardedPtr<const TypeModel> self(this);
    rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
    if (self)
        emitReset();
}

void TypeModel::rebuild(const std::set<std::uint16_t>& supportedTids)
{
    // An unchanged set keeps the existing type objects, and with them the pointers that typeOf has
    // handed out. A different set replaces them all.
    if (supportedTids == m_supportedTids)
        return;
    m_supportedTids = supportedTids;
    clear();
    // The order of these calls is the order of the rows. A set of TID_MIN and TID_TIME_FILTER_SSR
    // gives five rows: the minimum at 0 and the four time filters at 1 to 4.
    addIfSupported<Min>(TID_MIN);
    addIfSupported<Max>(TID_MAX);
    addIfSupported<Avg>(TID_AVERAGE);
    addIfSupported<Limit>(TID_LIMIT_FILTER);
    addIfSupported<RateReject>(TID_RATE_FILTER);
    addIfSupported<RollingMin>(TID_TIME_FILTER_SSR);
    addIfSupported<RollingMax>(TID_TIME_FILTER_SSR);
    addIfSupported<RollingAvg>(TID_TIME_FILTER_SSR);
    addIfSupported<SampleAndHold>(TID_TIME_FILTER_SSR);
    addIfSupported<Timeout>(TID_TIMEOUT_SSR);
    addIfSupported<ErrorText>(TID_VALUE_OUT_OF_RANGE);
}

void TypeModel::rebuild(const DisplayDefinition& display)
{
    rebuild(display.supportedTypeIds);
}

// Gives -1 when no row matches, for instance for a record without a channel item or a filter the
// display does not support.
int TypeModel::indexOf(const Params& params) const
{
    for (std::size_t row = 0; row < rows().size(); ++row)
        if (rows()[row]->matches(params))
            return kelm::narrow_cast<int>(row);
    return -1;
}

// The model owns the result, so callers should not keep it across a rebuild.
const Type* TypeModel::typeOf(const Params& params) const
{
    const int row = indexOf(params);
    return row < 0 ? nullptr : rowAt(row).get();
}

// Searches the rows and not the supported set, because that set may also hold type ids for which
// there is no filter kind.
bool TypeModel::contains(std::uint16_t sensorTid) const
{
    return std::any_of(rows().begin(), rows().end(), [sensorTid](const TypePtr& type) {
        return type->sensorTid() == sensorTid;
    });
}

kelm::String TypeModel::describe(const Params& params) const
{
    if (const Type* type = typeOf(params)) {
        // The timeout is the one filter described by its values: 500 ms gives "Timeout: 500ms => "
        // followed by the fallback value.
        if (type->sensorTid() == TID_TIMEOUT_SSR)
            return kelm::translate(L"Timeout: %0ms => %1").arg(params.timeoutMs.value).arg(params.timeoutFallback.value);
        return type->typeName();
    }
    // With no matching type the channel's own name is used, and the fixed text is left for a
    // record that leads to no channel.
    Setup* setup = params.channelItem ? params.channelItem->setup() : nullptr;
    if (setup != nullptr)
        if (const kelm::GuardedPtr<SetupChannel> channel = setup->channelOf(params.channelItem))
            return channel->name();
    return kelm::translate(L"Unknown");
}

// A matching type's tip is returned even when it is empty; the description steps in just for
// records without a match.
kelm::String TypeModel::tipText(const Params& params) const
{
    if (const Type* type = typeOf(params))
        return type->tipText();
    return describe(params);
}

// One model for all callers, empty until the first rebuild. A rebuild for another display changes
// the list for everyone who uses it.
TypeModel& sharedTypeModel()
{
    static TypeModel model;
    return model;
}

} // namespace ChannelFilter
