// The eleven filter kinds of a filter channel and the record of their parameters.
//
// A filter channel is recognised by the sensor type id its channel item records for its sensor
// reference (65); the four time filters share one type id and differ by the sensor's
// VID_ROLLING_MODIFIER. The designer never computes a filter's output: it loads the parameters
// into a Params record, lets the user edit them there and writes them back through the kind.
//
// The timeout and error text settings live on the channel item, where the display and the
// settings exchange look for them; the other kinds keep theirs on the sensor item, except the
// reset input of the minimum, maximum and average filters. GUI thread only.
#pragma once

#include "sensors/setup_sensorproperties.h"

#include "storage_ids.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_enumnames.h"
#include "model/kelm_listmodel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

class DisplayDefinition;
class SetupItem;

namespace kelm {
class Properties;
}

namespace ChannelFilter {

// One value of every parameter of every kind; a kind reads and writes only its own members and
// carries the others along. Values set through an editor go through setClamped.
class Params
{
public:
    using ItemPtr = kelm::RCPtr<SetupItem>;

    static constexpr std::uint16_t SensorReference = 65;
    static constexpr std::uint16_t ResetSourceReference = 67;
    static constexpr std::uint16_t ErrorSourceReference = 2;

    Params();

    // Makes the item the record's channel and reads every parameter from it. A null item
    // changes nothing else. Without a sensor item the six sensor-held members keep their
    // values; a value an item lacks gives the member its default. VID_DOUBLE fills both the
    // timeout fallback and the comparison value.
    void load(ItemPtr item);

    // The item the channel's sensor reference names; null without a channel or a sensor.
    ItemPtr sensorItem() const;

    // Stores the value passed through the member's clamp, as an edit of the parameter does.
    template <class P>
    static void setClamped(P& member, typename P::value_type v)
    {
        member.value = member.adjusted(std::move(v));
    }

    ItemPtr channelItem;

    // Sensor item.
    VidProperty<VID_MIN, double> limitMin{0.0};
    VidProperty<VID_MAX, double> limitMax{100.0};
    VidProperty<VID_FILTER_RATE, double> maxRate{500.0};
    VidProperty<VID_UPDATE_PERIOD, std::uint16_t> updatePeriodMs{10, VidClamp<5000>};
    VidProperty<VID_ROLLING_PERIOD, std::uint16_t> rollingPeriodMs{100, VidClamp<5000>};
    VidProperty<VID_ROLLING_MODIFIER, std::uint16_t> rollingKind{0};

    // Channel item.
    ItemPtr resetSource;
    VidProperty<VID_RESET_TYPE, kelm::FilterResetTrigger, std::uint16_t> resetTrigger{
        kelm::FilterResetTrigger::RisingEdge};
    ItemPtr errorSource;
    VidProperty<VID_DOUBLE, double> timeoutFallback{0.0};
    VidProperty<VID_MILLISECS, std::uint16_t> timeoutMs{2000, VidClamp<60000>};
    VidProperty<VID_DOUBLE, double> comparisonValue{0.0};
    VidProperty<VID_COMPARATOR, kelm::EID_cid_enum, std::uint8_t> comparator{kelm::EID_cid_greater};
    VidPropertyString<VID_VARSTR> errorText;
};

// The tip of a help id; until a help registry answers, kinds show no tip.
using HelpLookup = std::function<kelm::String(const kelm::String& helpId)>;
// Replaces the process-wide look-up; an empty function removes it. Kinds made afterwards use it.
void setHelpLookup(HelpLookup lookup);

// One filter kind. Kinds hold nothing but their constant members.
class Type
{
public:
    virtual ~Type() = default;
    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

    // Translated when the kind is made.
    const kelm::String& typeName() const { return m_typeName; }
    std::uint16_t sensorTid() const { return m_sensorTid; }
    const kelm::String& helpId() const { return m_helpId; }
    // The help entry's tip; empty when there is none.
    const kelm::String& tipText() const { return m_tipText; }

    // Adds this kind's editable parameters to the set, in the kind's order, each bound to its
    // member of the record: an edit changes the record only (through the member's clamp), and
    // reaches the setup when the kind is configured with it. The record must outlive the
    // properties. The base adds nothing.
    virtual void defineProperties(kelm::Properties& properties, Params& params) const;
    // The record's channel is of this kind: it records this kind's sensor type id. False
    // without a channel.
    virtual bool matches(const Params& params) const;
    // Writes this kind's members into the record's channel and its sensor item; nothing else.
    // Sensor-held values are written only when the channel has a sensor item.
    virtual void apply(Params& params) const;

    // One undo step "Configure "<kind>" filter on channel "<channel>"": sets the channel's
    // sensor type to this kind's, then apply. Nothing when no channel object belongs to the
    // record's channel item.
    void configure(Params& params) const;

protected:
    Type(const wchar_t* name, std::uint16_t sensorTid, const wchar_t* helpId);

private:
    kelm::String m_typeName;
    std::uint16_t m_sensorTid;
    kelm::String m_helpId;
    kelm::String m_tipText;
};

// The minimum, maximum and average since reset: reset input and trigger on the channel item.
class ResetBase : public Type
{
public:
    // Reset trigger, reset source.
    void defineProperties(kelm::Properties& properties, Params& params) const override;
    void apply(Params& params) const override;

protected:
    using Type::Type;
};

// The four time filters, told apart by the sensor's VID_ROLLING_MODIFIER.
class RollingBase : public Type
{
public:
    std::uint16_t timeFilterKind() const { return m_timeFilterKind; }
    // Update period, rolling period.
    void defineProperties(kelm::Properties& properties, Params& params) const override;
    bool matches(const Params& params) const override;
    // Writes the kind's own time filter kind first, whatever the record held.
    void apply(Params& params) const override;

protected:
    RollingBase(const wchar_t* name, const wchar_t* helpId, std::uint16_t timeFilterKind);

private:
    std::uint16_t m_timeFilterKind;
};

class Min final : public ResetBase
{
public:
    Min();
};
class Max final : public ResetBase
{
public:
    Max();
};
class Avg final : public ResetBase
{
public:
    Avg();
};
class Limit final : public Type
{
public:
    Limit();
    // Minimum, maximum.
    void defineProperties(kelm::Properties& properties, Params& params) const override;
    void apply(Params& params) const override;
};
class RateReject final : public Type
{
public:
    RateReject();
    // Maximum rate.
    void defineProperties(kelm::Properties& properties, Params& params) const override;
    void apply(Params& params) const override;
};
class RollingMin final : public RollingBase
{
public:
    RollingMin();
};
class RollingMax final : public RollingBase
{
public:
    RollingMax();
};
class RollingAvg final : public RollingBase
{
public:
    RollingAvg();
};
class SampleAndHold final : public RollingBase
{
public:
    SampleAndHold();
    // The update period alone: a held sample has no rolling period.
    void defineProperties(kelm::Properties& properties, Params& params) const override;
};
class Timeout final : public Type
{
public:
    Timeout();
    // Fallback value, timeout.
    void defineProperties(kelm::Properties& properties, Params& params) const override;
    void apply(Params& params) const override;
};
class ErrorText final : public Type
{
public:
    ErrorText();
    // Comparison value, comparator, error text, error input.
    void defineProperties(kelm::Properties& properties, Params& params) const override;
    void apply(Params& params) const override;
};

using TypePtr = std::unique_ptr<Type>;

// One column, "Type": the kind's name.
class TypeModelTraits : public kelm::ModelTraits<TypePtr>
{
public:
    TypeModelTraits();
    kelm::String getDisplayText(const TypePtr& row, int column) const override;
};

// The kinds a display supports, in the order offered: Min, Max, Avg, Limit, RateReject,
// RollingMin, RollingMax, RollingAvg, SampleAndHold, Timeout, ErrorText; and the set of
// sensor type ids they were made for. Starts empty.
class TypeModel : public kelm::VectorModel<TypePtr, TypeModelTraits>
{
public:
    TypeModel() = default;
    TypeModel(const TypeModel&) = delete;
    TypeModel& operator=(const TypeModel&) = delete;
    ~TypeModel() override = default;

    const std::set<std::uint16_t>& supportedTids() const { return m_supportedTids; }

    // Nothing when the set equals the one held. Otherwise the set is kept, every row removed
    // and the kinds of the set appended in list order, each announced as an inserted row
    // followed by a change.
    void rebuild(const std::set<std::uint16_t>& supportedTids);
    void rebuild(const DisplayDefinition& display);

    // The row of the first kind matching the record; -1 when none does.
    int indexOf(const Params& params) const;
    const Type* typeOf(const Params& params) const;
    bool contains(std::uint16_t sensorTid) const;

    // The matching kind's name, or "Timeout: <ms>ms => <fallback>" for an input timeout
    // fallback; without a kind the name of the channel object of the record's item, else
    // "Unknown".
    kelm::String describe(const Params& params) const;
    // The matching kind's tip; describe without a kind.
    kelm::String tipText(const Params& params) const;
    // What a filter list shows of a filter, and its tool tip.
    using VectorModel::displayText;
    kelm::String displayText(const Params& params) const { return describe(params); }
    kelm::String descriptionText(const Params& params) const { return tipText(params); }

private:
    template <class Kind>
    void addIfSupported(std::uint16_t sensorTid);

    std::set<std::uint16_t> m_supportedTids;
};

// The one kind list that chain summaries, filter lists and isFilterType consult. It starts
// empty, and while it is empty no kind matches; a setup rebuilds it for its display when it
// loads its channels, so the rows of a chain name their kinds.
TypeModel& sharedTypeModel();

} // namespace ChannelFilter
