// The filter parameter record and the kinds seen from outside: every default and clamp, what
// loading keeps and replaces, exactly which stored values each kind writes, which channels each
// kind recognises, the texts of the kind list, and configuring as one undoable step.
#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelfilterkinds.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using ChannelFilter::Params;
using ItemPtr = kelm::RCPtr<SetupItem>;
using Stored = std::map<std::string, std::string>;

// Fixture for the tests of the record and the kinds. A test makes a channel with one of the
// helpers, changes it inside edit(), reads it into a record with loaded(), and compares what the
// setup really holds through stored(). Both sides of a comparison are maps of text, so a failure
// prints all the values at once.
class FilterParamsTest : public SetupChannelTest
{
protected:
    // The help lookup is set through a free function and would outlast the test. One test installs
    // a lambda that holds a reference to a local vector, so the lookup must be emptied before
    // another test makes kinds.
    ~FilterParamsTest() override { ChannelFilter::setHelpLookup({}); }

    // The type id is that of the sensor behind the channel, not of the channel item. The check
    // does not stop the test, so a failed creation still returns the null item to the caller.
    ItemPtr filterChannel(std::uint16_t sensorTid, const char* name)
    {
        ItemPtr item(model().addChannelWithTID(sensorTid, kelm::String::fromUtf8(name)).get());
        EXPECT_TRUE(item);
        return item;
    }

    // All time filters share one sensor type id and differ only in the modifier on the sensor. A
    // channel made with 1 is a rolling minimum, with 2 a rolling average, and with 4 it is of no
    // kind.
    ItemPtr timeFilterChannel(const char* name, std::uint16_t rollingKind)
    {
        const ItemPtr item = filterChannel(TID_TIME_FILTER_SSR, name);
        edit([&] { sensorOf(item)->insertValueT(VID_ROLLING_MODIFIER, rollingKind); });
        return item;
    }

    // The result is null once the sensor reference has been removed, which some tests do on
    // purpose, so helpers that take any channel test it before use.
    static ItemPtr sensorOf(const ItemPtr& item) { return item->getReference(Params::SensorReference); }

    // Each call starts from a new record, so nothing kept from an earlier load can hide a value
    // missing on the item.
    static Params loaded(const ItemPtr& item)
    {
        Params params;
        params.load(item);
        return params;
    }

    // Strips every parameter value and both source references from a filter channel.
    void stripParameters(const ItemPtr& item)
    {
        // The sensor itself stays in place and only loses its values. A channel without a sensor
        // is accepted too, and then just the values held by the channel item go.
        edit([&] {
            if (const ItemPtr sensor = sensorOf(item)) {
                for (const std::uint16_t vid : {VID_MIN, VID_MAX, VID_FILTER_RATE, VID_UPDATE_PERIOD,
                                                VID_ROLLING_PERIOD, VID_ROLLING_MODIFIER})
                    sensor->deleteValue(vid);
            }
            for (const std::uint16_t vid : {VID_RESET_TYPE, VID_DOUBLE, VID_MILLISECS, VID_COMPARATOR, VID_VARSTR})
                item->deleteValue(vid);
            item->removeReference(Params::ResetSourceReference);
            item->removeReference(Params::ErrorSourceReference);
        });
    }

    // Every parameter value a filter channel can hold, as text, by a short key; "-" when
    // absent. Sensor-held keys are left out when the channel has no sensor.
    Stored stored(const ItemPtr& item)
    {
        Stored result;
        // The type of the third argument chooses the type the value is read as, so it must fit the
        // stored one: double, 16 bit or 8 bit. Presence is asked first, which keeps a stored 0
        // ("0") apart from no value ("-").
        const auto number = [](SetupItem& on, std::uint16_t vid, auto zero) -> std::string {
            decltype(zero) value = zero;
            if (!on.hasValue(vid))
                return "-";
            // A value that is present but cannot be read as the requested type fails here, with
            // its id in the message.
            EXPECT_TRUE(on.getValueTP(vid, value)) << vid;
            // Precision -1 gives the short form, so -0.25 reads "-0.25" and 4.0 reads "4".
            // std::to_string would give six decimals and match none of the tables.
            if constexpr (std::is_same_v<decltype(zero), double>)
                return kelm::String::number(value, 'f', -1).toUtf8();
            else
                return std::to_string(static_cast<long>(value));
        };
        // Sources are reported by the name of their target, so a table can tell a reference still
        // on "Old" from one moved to "New".
        const auto reference = [this](SetupItem& on, std::uint16_t id) -> std::string {
            const ItemPtr target = on.getReference(id);
            return target ? nameOf(target) : std::string("-");
        };
        // Without a sensor the six keys are absent from the map instead of "-". Two snapshots are
        // therefore equal only if both have a sensor or both have none.
        if (const ItemPtr sensor = sensorOf(item)) {
            result["min"] = number(*sensor, VID_MIN, 0.0);
            result["max"] = number(*sensor, VID_MAX, 0.0);
            result["rate"] = number(*sensor, VID_FILTER_RATE, 0.0);
            result["update"] = number(*sensor, VID_UPDATE_PERIOD, std::uint16_t{});
            result["rolling"] = number(*sensor, VID_ROLLING_PERIOD, std::uint16_t{});
            result["kind"] = number(*sensor, VID_ROLLING_MODIFIER, std::uint16_t{});
        }
        result["trigger"] = number(*item, VID_RESET_TYPE, std::uint16_t{});
        // One stored value serves two members of the record: the timeout fallback and the
        // comparison value. That is why there is a single key here, while members() has "fallback"
        // and "comparison".
        result["double"] = number(*item, VID_DOUBLE, 0.0);
        result["timeout"] = number(*item, VID_MILLISECS, std::uint16_t{});
        result["comparator"] = number(*item, VID_COMPARATOR, std::uint8_t{});
        result["text"] = item->hasValue(VID_VARSTR) ? item->getString(VID_VARSTR).toUtf8() : std::string("-");
        result["reset"] = reference(*item, Params::ResetSourceReference);
        result["error"] = reference(*item, Params::ErrorSourceReference);
        return result;
    }

    // Every kind, in list order, made here rather than taken from a shared list.
    static std::vector<ChannelFilter::TypePtr> allKinds()
    {
        // The order matters: tests pair these objects by index with their own tables and with list
        // rows. A new kind has to be added at the same place in each of those tables. The objects
        // are new on every call, so a help lookup installed just before is asked again.
        std::vector<ChannelFilter::TypePtr> kinds;
        kinds.push_back(std::make_unique<ChannelFilter::Min>());
        kinds.push_back(std::make_unique<ChannelFilter::Max>());
        kinds.push_back(std::make_unique<ChannelFilter::Avg>());
        kinds.push_back(std::make_unique<ChannelFilter::Limit>());
        kinds.push_back(std::make_unique<ChannelFilter::RateReject>());
        kinds.push_back(std::make_unique<ChannelFilter::RollingMin>());
        kinds.push_back(std::make_unique<ChannelFilter::RollingMax>());
        kinds.push_back(std::make_unique<ChannelFilter::RollingAvg>());
        kinds.push_back(std::make_unique<ChannelFilter::SampleAndHold>());
        kinds.push_back(std::make_unique<ChannelFilter::Timeout>());
        kinds.push_back(std::make_unique<ChannelFilter::ErrorText>());
        return kinds;
    }
};

// The record's members, as text, so that one table states every default.
Stored members(const Params& p)
{
    // The same number format as in stored(), so the texts in the tables can be written the same
    // way for both.
    const auto real = [](double v) { return kelm::String::number(v, 'f', -1).toUtf8(); };
    return {
        {"min", real(p.limitMin.value)},
        {"max", real(p.limitMax.value)},
        {"rate", real(p.maxRate.value)},
        {"update", std::to_string(p.updatePeriodMs.value)},
        {"rolling", std::to_string(p.rollingPeriodMs.value)},
        {"kind", std::to_string(p.rollingKind.value)},
        {"trigger", std::to_string(static_cast<int>(p.resetTrigger.value))},
        {"fallback", real(p.timeoutFallback.value)},
        {"timeout", std::to_string(p.timeoutMs.value)},
        {"comparison", real(p.comparisonValue.value)},
        {"comparator", std::to_string(static_cast<int>(p.comparator.value))},
        {"text", p.errorText.value.toUtf8()},
        {"reset", p.resetSource ? "set" : "-"},
        {"error", p.errorSource ? "set" : "-"},
    };
}

// The keys must be exactly those members() produces, since whole maps are compared. A new member
// of the record needs an entry in both.
const Stored Defaults = {
    {"min", "0"},      {"max", "100"},     {"rate", "500"},   {"update", "10"},      {"rolling", "100"},
    {"kind", "0"},     {"trigger", "0"},   {"fallback", "0"}, {"timeout", "2000"},   {"comparison", "0"},
    {"comparator", "2"}, {"text", ""},     {"reset", "-"},    {"error", "-"},
};

// Every member away from its default, and both sources set.
void setEveryMember(Params& p, const ItemPtr& source)
{
    // The values are assigned directly, past the clamps, and each differs from its entry in
    // Defaults, for example 55 against 2000 for the timeout. A member that a load fails to reset
    // therefore shows up in the comparison.
    p.limitMin.value = -7.0;
    p.limitMax.value = 7.0;
    p.maxRate.value = 1.25;
    p.updatePeriodMs.value = 33;
    p.rollingPeriodMs.value = 44;
    p.rollingKind.value = 3;
    p.resetTrigger.value = kelm::FilterResetTrigger::LevelOff;
    p.timeoutFallback.value = 8.5;
    p.timeoutMs.value = 55;
    p.comparisonValue.value = 9.5;
    p.comparator.value = kelm::EID_cid_not_equal;
    p.errorText.value = kelm::String(L"old");
    p.resetSource = source;
    p.errorSource = source;
}

// Defaults are checked twice: on a newly made record, and on one filled with other values and then
// loaded from an item that has none. The second shows that a missing value sets the default and
// does not leave the old one.
TEST_F(FilterParamsTest, EveryMemberTakesItsDefaultWhenTheItemLacksIt)
{
    EXPECT_EQ(members(Params()), Defaults);
    EXPECT_FALSE(Params().channelItem);

    const ItemPtr source = output("Source");
    const ItemPtr item = filterChannel(TID_LIMIT_FILTER, "Bare");
    // Stripping makes the test independent of any values that creating the channel may have
    // stored.
    stripParameters(item);
    Params params;
    setEveryMember(params, source);
    params.load(item);
    EXPECT_EQ(members(params), Defaults);
    EXPECT_EQ(params.channelItem.get(), item.get());
}

// Every value stored here differs from its default, so a member that load() does not read cannot
// pass unnoticed. The record is then loaded again from a bare channel, which has to bring all
// defaults back.
TEST_F(FilterParamsTest, LoadingReadsEveryStoredValueAndReplacesWhatWasLoadedBefore)
{
    const ItemPtr reset = output("Reset");
    const ItemPtr error = output("Error");
    const ItemPtr item = filterChannel(TID_LIMIT_FILTER, "Full");
    edit([&] {
        const ItemPtr sensor = sensorOf(item);
        sensor->insertValueT(VID_MIN, -1.5);
        sensor->insertValueT(VID_MAX, 2.5);
        sensor->insertValueT(VID_FILTER_RATE, 3.5);
        sensor->insertValueT(VID_UPDATE_PERIOD, std::uint16_t{40});
        sensor->insertValueT(VID_ROLLING_PERIOD, std::uint16_t{4000});
        sensor->insertValueT(VID_ROLLING_MODIFIER, std::uint16_t{2});
        item->insertValueT(VID_RESET_TYPE, std::uint16_t{3});
        // This one value must arrive in two members, so -0.25 is expected below as both the
        // fallback and the comparison value.
        item->insertValueT(VID_DOUBLE, -0.25);
        item->insertValueT(VID_MILLISECS, std::uint16_t{1234});
        item->insertValueT(VID_COMPARATOR, std::uint8_t{6});
        // The text has characters outside ASCII, so it also checks that the conversion to UTF-8
        // loses nothing.
        item->setString(VID_VARSTR, kelm::String(L"\u00d6l > 120 \u00b0C"));
        item->setReference(Params::ResetSourceReference, VID_NAME, *reset);
        item->setReference(Params::ErrorSourceReference, VID_NAME, *error);
    });
    const Stored expected = {
        {"min", "-1.5"},     {"max", "2.5"},        {"rate", "3.5"},   {"update", "40"},
        {"rolling", "4000"}, {"kind", "2"},         {"trigger", "3"},  {"fallback", "-0.25"},
        {"timeout", "1234"}, {"comparison", "-0.25"}, {"comparator", "6"}, {"text", "\xc3\x96l > 120 \xc2\xb0" "C"},
        {"reset", "set"},    {"error", "set"},
    };
    Params params;
    params.load(item);
    EXPECT_EQ(members(params), expected);
    // members() only says "set" for a source, so the pointers are compared to prove that each
    // reference reached its own member and the two were not swapped.
    EXPECT_EQ(params.resetSource.get(), reset.get());
    EXPECT_EQ(params.errorSource.get(), error.get());

    // Loading a second channel replaces everything the first one gave.
    const ItemPtr bare = filterChannel(TID_RATE_FILTER, "Bare");
    stripParameters(bare);
    params.load(bare);
    EXPECT_EQ(members(params), Defaults);
    EXPECT_EQ(params.channelItem.get(), bare.get());
}

// A sensor that lacks a value gives the default, but a missing sensor leaves the six members it
// would have supplied untouched. Members read from the channel item itself still fall back to
// their defaults.
TEST_F(FilterParamsTest, LoadingWithoutASensorKeepsOnlyTheSixSensorMembers)
{
    const ItemPtr source = output("Source");
    const ItemPtr item = output("Sensorless");
    edit([&] { item->removeReference(Params::SensorReference); });
    stripParameters(item);
    Params params;
    setEveryMember(params, source);
    params.load(item);

    // The expectation starts from the defaults and puts back the six values from setEveryMember():
    // the minimum stays -7 instead of 0, while the timeout goes from 55 to 2000.
    Stored expected = Defaults;
    const Stored kept = {{"min", "-7"},    {"max", "7"},      {"rate", "1.25"},
                         {"update", "33"}, {"rolling", "44"}, {"kind", "3"}};
    for (const auto& [key, value] : kept)
        expected[key] = value;
    EXPECT_EQ(members(params), expected);
    EXPECT_EQ(params.channelItem.get(), item.get());
}

// A null item is a valid argument. Only the channel pointer is cleared, so the maximum of 12 read
// before is still there, not the default of 100.
TEST_F(FilterParamsTest, LoadingANullItemDropsTheChannelAndKeepsTheValues)
{
    const ItemPtr item = filterChannel(TID_LIMIT_FILTER, "Limit");
    edit([&] { sensorOf(item)->insertValueT(VID_MAX, 12.0); });
    Params params = loaded(item);
    params.load(nullptr);
    EXPECT_FALSE(params.channelItem);
    EXPECT_EQ(params.limitMax.value, 12.0);
}

// The same input goes through four members. 5001 is cut to 5000 for both periods but passes as a
// timeout, and 65535 becomes 5000 and 60000. The rolling kind has no clamp and takes all of them
// unchanged.
TEST_F(FilterParamsTest, ClampsHoldAtTheirLimitsAndOtherMembersAreNotClamped)
{
    // One input with its two expected results: both periods share one limit, and the timeout has
    // its own.
    struct Case
    {
        std::uint16_t set;
        std::uint16_t period;
        std::uint16_t timeout;
    };
    // Each limit is tried at its exact value and one above it, together with zero and the largest
    // 16 bit number.
    const Case cases[] = {
        {0, 0, 0},           {5000, 5000, 5000},   {5001, 5000, 5001},  {60000, 5000, 60000},
        {60001, 5000, 60000}, {65535, 5000, 60000},
    };
    for (const Case& c : cases) {
        Params params;
        Params::setClamped(params.updatePeriodMs, c.set);
        Params::setClamped(params.rollingPeriodMs, c.set);
        Params::setClamped(params.timeoutMs, c.set);
        Params::setClamped(params.rollingKind, c.set);
        EXPECT_EQ(params.updatePeriodMs.value, c.period) << c.set;
        EXPECT_EQ(params.rollingPeriodMs.value, c.period) << c.set;
        EXPECT_EQ(params.timeoutMs.value, c.timeout) << c.set;
        EXPECT_EQ(params.rollingKind.value, c.set) << c.set;
    }
    // A copied or moved record keeps its clamps.
    Params original;
    // The limits travel with the record, so copying or moving it must not drop them. 65000 fits
    // into 16 bits and lies above both limits, so each check fails if its limit was lost.
    Params copy = original;
    Params moved = std::move(original);
    Params::setClamped(copy.timeoutMs, 65000);
    Params::setClamped(moved.rollingPeriodMs, 65000);
    EXPECT_EQ(copy.timeoutMs.value, 60000);
    EXPECT_EQ(moved.rollingPeriodMs.value, 5000);

    Params params;
    // Values far outside any usual range, one in each direction, show that these two real members
    // are stored as given.
    Params::setClamped(params.limitMax, 1e12);
    Params::setClamped(params.maxRate, -1e12);
    EXPECT_EQ(params.limitMax.value, 1e12);
    EXPECT_EQ(params.maxRate.value, -1e12);
}

// Each kind writes exactly its own values over a channel that already holds a value for every
// parameter of every kind; everything else stays as it was.
TEST_F(FilterParamsTest, EachKindWritesExactlyItsOwnValues)
{
    // A case lists just the keys that must change. All others are expected to keep the value they
    // had before apply().
    struct Case
    {
        const char* kind;
        Stored writes;
    };
    // The rows follow the order of allKinds(). The rolling kinds write the same three keys and
    // differ only in the kind number: 1 for minimum, 0 for maximum, 2 for average and 3 for sample
    // and hold.
    const std::vector<Case> cases = {
        {"Minimum Since Reset", {{"reset", "New"}, {"trigger", "1"}}},
        {"Maximum Since Reset", {{"reset", "New"}, {"trigger", "1"}}},
        {"Average Since Reset", {{"reset", "New"}, {"trigger", "1"}}},
        {"Value Reject", {{"min", "1"}, {"max", "2"}}},
        {"Rate Reject", {{"rate", "3"}}},
        {"Rolling Minimum", {{"update", "21"}, {"rolling", "22"}, {"kind", "1"}}},
        {"Rolling Maximum", {{"update", "21"}, {"rolling", "22"}, {"kind", "0"}}},
        {"Rolling Average", {{"update", "21"}, {"rolling", "22"}, {"kind", "2"}}},
        {"Sample and Hold", {{"update", "21"}, {"rolling", "22"}, {"kind", "3"}}},
        {"Input Timeout Fallback", {{"double", "4"}, {"timeout", "23"}}},
        {"Error Text", {{"double", "5"}, {"comparator", "3"}, {"text", "new"}, {"error", "New"}}},
    };
    const ItemPtr oldSource = output("Old");
    const ItemPtr newSource = output("New");
    const auto kinds = allKinds();
    // This stops the test before the loop could index past the shorter of the two lists. The name
    // check in the loop then guards the pairing itself.
    ASSERT_EQ(kinds.size(), cases.size());
    int number = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const ChannelFilter::Type& kind = *kinds[i];
        ASSERT_EQ(kind.typeName().toUtf8(), c.kind);
        // Each case gets a channel and a name of its own, "Filter 1" to "Filter 11", so nothing
        // written by one kind is seen by the next.
        const std::string name = "Filter " + std::to_string(++number);
        const ItemPtr item = filterChannel(TID_LIMIT_FILTER, name.c_str());
        edit([&] {
            const ItemPtr sensor = sensorOf(item);
            // The old values differ from every new value set on the record below, so a key shows
            // clearly whether it was written.
            sensor->insertValueT(VID_MIN, -1.0);
            sensor->insertValueT(VID_MAX, -2.0);
            sensor->insertValueT(VID_FILTER_RATE, -3.0);
            sensor->insertValueT(VID_UPDATE_PERIOD, std::uint16_t{11});
            sensor->insertValueT(VID_ROLLING_PERIOD, std::uint16_t{12});
            sensor->insertValueT(VID_ROLLING_MODIFIER, std::uint16_t{7});
            item->insertValueT(VID_RESET_TYPE, std::uint16_t{3});
            item->insertValueT(VID_DOUBLE, -4.0);
            item->insertValueT(VID_MILLISECS, std::uint16_t{13});
            item->insertValueT(VID_COMPARATOR, std::uint8_t{6});
            item->setString(VID_VARSTR, kelm::String(L"old"));
            item->setReference(Params::ResetSourceReference, VID_NAME, *oldSource);
            item->setReference(Params::ErrorSourceReference, VID_NAME, *oldSource);
        });
        // Every member gets a new value, including those the kind does not use. A kind that wrote
        // too much would then put a visible new value into the setup.
        Params params = loaded(item);
        params.limitMin.value = 1.0;
        params.limitMax.value = 2.0;
        params.maxRate.value = 3.0;
        params.updatePeriodMs.value = 21;
        params.rollingPeriodMs.value = 22;
        // No kind has the number 9, so finding it afterwards proves the member was left alone, and
        // finding another number proves the kind put in its own.
        params.rollingKind.value = 9;
        params.resetTrigger.value = kelm::FilterResetTrigger::FallingEdge;
        params.timeoutFallback.value = 4.0;
        // This differs from the fallback of 4 because both end up in the same stored value: the
        // timeout kind must leave 4 there and the error text kind 5.
        params.comparisonValue.value = 5.0;
        params.timeoutMs.value = 23;
        params.comparator.value = kelm::EID_cid_equal;
        params.errorText.value = kelm::String(L"new");
        params.resetSource = newSource;
        params.errorSource = newSource;

        // The snapshot is taken before apply() and only the listed keys are replaced, so a missing
        // write and an extra write both fail the comparison.
        Stored expected = stored(item);
        for (const auto& [key, value] : c.writes)
            expected[key] = value;
        edit([&] { kind.apply(params); });
        EXPECT_EQ(stored(item), expected) << c.kind;
        // The record keeps the kind it wrote; other kinds leave the member alone.
        const auto* rolling = dynamic_cast<const ChannelFilter::RollingBase*>(&kind);
        // apply() changes the record as well as the setup. After a rolling kind has been applied,
        // the record holds that kind's number and would match it.
        EXPECT_EQ(params.rollingKind.value, rolling != nullptr ? rolling->timeFilterKind() : 9) << c.kind;
    }
}

// Limit, rate reject and the rolling kinds keep their values on the sensor. If there is none they
// must write nothing, and in particular must not put the values on the channel item instead.
TEST_F(FilterParamsTest, SensorHeldValuesAreWrittenOnlyWithASensor)
{
    const ItemPtr source = output("Source");
    const ItemPtr item = output("Sensorless");
    edit([&] { item->removeReference(Params::SensorReference); });
    stripParameters(item);
    const Stored bare = stored(item);
    // This confirms that the snapshot has no sensor keys. It could not reveal a sensor value
    // written to the wrong item, which is why the loop below asks the channel item directly.
    ASSERT_EQ(bare.count("min"), 0U);

    for (const auto& kind : allKinds()) {
        Params params = loaded(item);
        setEveryMember(params, source);
        edit([&] { kind->apply(params); });
        // The remaining kinds are applied too, but they write to the channel item itself and so
        // are not expected to leave it bare.
        if (dynamic_cast<const ChannelFilter::Limit*>(kind.get()) != nullptr ||
            dynamic_cast<const ChannelFilter::RateReject*>(kind.get()) != nullptr ||
            dynamic_cast<const ChannelFilter::RollingBase*>(kind.get()) != nullptr) {
            EXPECT_EQ(stored(item), bare) << kind->typeName().toUtf8();
            for (const std::uint16_t vid : {VID_MIN, VID_MAX, VID_FILTER_RATE, VID_UPDATE_PERIOD,
                                            VID_ROLLING_PERIOD, VID_ROLLING_MODIFIER})
                EXPECT_FALSE(item->hasValue(vid)) << kind->typeName().toUtf8() << " " << vid;
        }
        // Needed between the kinds: the first three write a trigger and a source to the channel
        // item, and without this the comparison with the bare snapshot would fail for the next
        // kind.
        stripParameters(item);
    }

    // The channel-held kinds still write theirs.
    Params params = loaded(item);
    params.timeoutMs.value = 900;
    edit([&] { ChannelFilter::Timeout().apply(params); });
    // The index operator adds an empty text for a missing key, so a lost entry fails the
    // comparison and does not throw.
    EXPECT_EQ(stored(item)["timeout"], "900");

    // Without any channel nothing is written and nothing fails.
    for (const auto& kind : allKinds()) {
        // A newly made record has a null channel, and apply() must accept that for every kind.
        Params none;
        EXPECT_NO_THROW(kind->apply(none)) << kind->typeName().toUtf8();
    }
}

// Each kind recognises the channels of its own kind and no other.
TEST_F(FilterParamsTest, EachKindMatchesOnlyItsOwnChannels)
{
    // One channel is made for each kind, and then every kind is tried on every channel. Of the 121
    // pairs only the 11 with equal indexes may match.
    const auto kinds = allKinds();
    std::vector<ItemPtr> channels;
    int number = 0;
    for (const auto& kind : kinds) {
        const std::string name = "Kind " + std::to_string(++number);
        const auto* rolling = dynamic_cast<const ChannelFilter::RollingBase*>(kind.get());
        // The rolling kinds share a sensor type id, so their channels also need the kind number.
        // For the others the type id is enough.
        channels.push_back(rolling != nullptr ? timeFilterChannel(name.c_str(), rolling->timeFilterKind())
                                              : filterChannel(kind->sensorTid(), name.c_str()));
    }
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        for (std::size_t c = 0; c < channels.size(); ++c)
            EXPECT_EQ(kinds[k]->matches(loaded(channels[c])), k == c)
                << kinds[k]->typeName().toUtf8() << " on " << nameOf(channels[c]);
    }

    // Channels that are of no kind.
    const ItemPtr sensorless = output("Sensorless");
    edit([&] { sensorless->removeReference(Params::SensorReference); });
    // The kind numbers in use are 0 to 3, so 4 is the first free one and 65535 the largest that
    // can be stored. The type id of a time filter alone must not make a match.
    const std::vector<ItemPtr> none = {timeFilterChannel("Kind four", 4), timeFilterChannel("Kind max", 65535),
                                       output("Scalar"), sensorless};
    for (const auto& kind : kinds) {
        for (const ItemPtr& item : none)
            EXPECT_FALSE(kind->matches(loaded(item))) << kind->typeName().toUtf8() << " on " << nameOf(item);
        EXPECT_FALSE(kind->matches(Params())) << kind->typeName().toUtf8();
    }
}

// matches() goes by the number in the record, not by the one in the setup. Changing the member
// from 1 to 2 turns the match from minimum to average without any edit.
TEST_F(FilterParamsTest, TimeFiltersAreToldApartByTheRecordsRollingKind)
{
    const ItemPtr item = timeFilterChannel("Rolling", 1);
    Params params = loaded(item);
    EXPECT_TRUE(ChannelFilter::RollingMin().matches(params));
    params.rollingKind.value = 2;
    EXPECT_FALSE(ChannelFilter::RollingMin().matches(params));
    EXPECT_TRUE(ChannelFilter::RollingAvg().matches(params));

    // A time filter whose sensor lacks the kind reads the default kind 0.
    edit([&] { sensorOf(item)->deleteValue(VID_ROLLING_MODIFIER); });
    // Loading replaces the missing modifier by 0, which is the number of the rolling maximum.
    EXPECT_TRUE(ChannelFilter::RollingMax().matches(loaded(item)));
}

// A kind asks for its help text once, when it is made, and keeps the answer. The list of ids asked
// for must therefore equal the expected ids, in order and without repeats.
TEST_F(FilterParamsTest, EveryKindLooksUpItsOwnHelpId)
{
    const std::vector<std::string> helpIds = {
        "filter/FilterType/Min",        "filter/FilterType/Max",        "filter/FilterType/Avg",
        "filter/FilterType/ValueReject", "filter/FilterType/RateReject", "filter/FilterType/RollingMin",
        "filter/FilterType/RollingMax", "filter/FilterType/RollingAvg", "filter/FilterType/SampleAndHold",
        "filter/FilterType/Timeout",    "filter/FilterType/ErrorText",
    };
    std::vector<std::string> asked;
    ChannelFilter::setHelpLookup([&asked](const kelm::String& id) {
        asked.push_back(id.toUtf8());
        return kelm::String(L"tip: ") + id;
    });
    const auto kinds = allKinds();
    // Emptied before the tips are read, so the texts checked below can only be those fetched while
    // the kinds were made.
    ChannelFilter::setHelpLookup({});
    ASSERT_EQ(kinds.size(), helpIds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(kinds[i]->helpId().toUtf8(), helpIds[i]) << i;
        EXPECT_EQ(kinds[i]->tipText().toUtf8(), "tip: " + helpIds[i]) << i;
    }
    EXPECT_EQ(asked, helpIds);
}

// Without the time filter id the four rolling kinds at rows 5 to 8 are not offered, and the later
// rows move up by four: timeout from 9 to 5 and error text from 10 to 6.
TEST_F(FilterParamsTest, ListFindsKindsByRowAmongTheOffered)
{
    // A copy, so that removing an id here does not change the display definition of the model.
    std::set<std::uint16_t> tids = model().displayDefinition().supportedTypeIds;
    tids.erase(TID_TIME_FILTER_SSR);
    ChannelFilter::TypeModel types;
    types.rebuild(tids);
    EXPECT_EQ(types.supportedTids(), tids);

    const ItemPtr timeout = filterChannel(TID_TIMEOUT_SSR, "Timeout");
    const ItemPtr error = filterChannel(TID_VALUE_OUT_OF_RANGE, "Error");
    const ItemPtr rolling = timeFilterChannel("Oil:Value", 2);
    EXPECT_EQ(types.indexOf(loaded(timeout)), 5);
    EXPECT_EQ(types.indexOf(loaded(error)), 6);
    EXPECT_EQ(types.indexOf(loaded(rolling)), -1);
    EXPECT_EQ(types.typeOf(loaded(rolling)), nullptr);

    // A kind the display does not offer reads as a plain channel.
    EXPECT_EQ(types.describe(loaded(rolling)).toUtf8(), "Unknown");
    // The text depends on the binding: the same channel reads "Unknown" before this call and shows
    // its own name after it, in the tip as well.
    bind(rolling);
    EXPECT_EQ(types.describe(loaded(rolling)).toUtf8(), "Oil:Value");
    EXPECT_EQ(types.tipText(loaded(rolling)).toUtf8(), "Oil:Value");

    // An empty list knows no kind at all.
    ChannelFilter::TypeModel empty;
    EXPECT_EQ(empty.indexOf(loaded(timeout)), -1);
    EXPECT_EQ(empty.describe(loaded(timeout)).toUtf8(), "Unknown");
}

// The text is built from the loaded record, so it follows the stored values each time without a
// rebuild of the list.
TEST_F(FilterParamsTest, TimeoutDescriptionFormatsMillisecondsAndFallback)
{
    struct Case
    {
        std::uint16_t ms;
        double fallback;
        const char* text;
    };
    // The fallback is shown in its short form: 100.0 becomes "100" and 0.1 stays "0.1". A timeout
    // of 0 is shown like any other number.
    const Case cases[] = {
        {2000, 0.0, "Timeout: 2000ms => 0"},
        {60000, -2.5, "Timeout: 60000ms => -2.5"},
        {0, 0.1, "Timeout: 0ms => 0.1"},
        {15, 100.0, "Timeout: 15ms => 100"},
    };
    ChannelFilter::TypeModel types;
    types.rebuild(std::set<std::uint16_t>{TID_TIMEOUT_SSR});
    const ItemPtr item = filterChannel(TID_TIMEOUT_SSR, "Timeout");
    for (const Case& c : cases) {
        edit([&] {
            item->insertValueT(VID_MILLISECS, c.ms);
            item->insertValueT(VID_DOUBLE, c.fallback);
        });
        EXPECT_EQ(types.describe(loaded(item)).toUtf8(), c.text);
        EXPECT_EQ(types.displayText(loaded(item)).toUtf8(), c.text);
    }
    // Without stored values the defaults show.
    stripParameters(item);
    EXPECT_EQ(types.describe(loaded(item)).toUtf8(), "Timeout: 2000ms => 0");
}

// An empty tip of a matching kind is kept as it is. The text "Unknown" appears only if no kind
// matches, as for a record without a channel.
TEST_F(FilterParamsTest, TipIsTheMatchingKindsEvenWhenItHasNone)
{
    ChannelFilter::setHelpLookup([](const kelm::String& id) {
        return id == kelm::String(L"filter/FilterType/ValueReject") ? kelm::String(L"Rejects values.") : kelm::String();
    });
    ChannelFilter::TypeModel types;
    // The rebuild has to happen while the lookup is installed, since the kinds fetch their tips
    // when they are made. Emptying the lookup afterwards does not change them.
    types.rebuild(model().displayDefinition());
    ChannelFilter::setHelpLookup({});

    const ItemPtr limit = filterChannel(TID_LIMIT_FILTER, "Limit");
    const ItemPtr rate = filterChannel(TID_RATE_FILTER, "Rate");
    EXPECT_EQ(types.tipText(loaded(limit)).toUtf8(), "Rejects values.");
    EXPECT_EQ(types.descriptionText(loaded(limit)).toUtf8(), "Rejects values.");
    EXPECT_EQ(types.tipText(loaded(rate)).toUtf8(), "");
    EXPECT_EQ(types.tipText(Params()).toUtf8(), "Unknown");
}

// Rows are announced one at a time as they are added, but removed with a single announcement.
// Listeners rely on the row count being right at the moment they are called.
TEST_F(FilterParamsTest, RebuildAnnouncesEveryRowAndEmptiesOnAnEmptySet)
{
    ChannelFilter::TypeModel types;
    std::vector<std::string> heard;
    // The handler looks at the list itself, so the count it sees is the one any listener would see
    // during the announcement.
    types.rowsInserted.connect([&](const kelm::ModelIndex& parent, int first, int last) {
        EXPECT_FALSE(parent.isValid());
        // The row is in place when it is announced.
        EXPECT_EQ(types.rowCount(), last + 1);
        heard.push_back("+" + std::to_string(first) + "-" + std::to_string(last));
    });
    types.rowsRemoved.connect([&heard](const kelm::ModelIndex&, int first, int last) {
        heard.push_back("-" + std::to_string(first) + "-" + std::to_string(last));
    });

    const DisplayDefinition& display = model().displayDefinition();
    types.rebuild(display);
    std::vector<std::string> expected;
    // Eleven separate announcements are expected, from "+0-0" to "+10-10", and not one for the
    // whole range.
    for (int row = 0; row < 11; ++row)
        expected.push_back("+" + std::to_string(row) + "-" + std::to_string(row));
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(types.supportedTids(), display.supportedTypeIds);

    // The same set again, whichever way it comes, changes nothing.
    heard.clear();
    // Kept only to be compared. If the address is the same after the next two calls, the kinds
    // were not made again and pointers to them held elsewhere stay valid.
    const ChannelFilter::Type* first = types.rows().front().get();
    types.rebuild(display.supportedTypeIds);
    types.rebuild(display);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(types.rows().front().get(), first);

    types.rebuild(std::set<std::uint16_t>{});
    // Rows 0 to 10 go in one step, and nothing is announced as inserted because the new set is
    // empty.
    EXPECT_EQ(heard, std::vector<std::string>{"-0-10"});
    EXPECT_EQ(types.rowCount(), 0);
    EXPECT_TRUE(types.supportedTids().empty());
}

// Configuring replaces the filter type and writes the parameters together. One undo must bring
// back both the old sensor type and every old value, and one redo must apply both again.
TEST_F(FilterParamsTest, ConfigureIsOneStepThatUndoRestores)
{
    const ItemPtr item = filterChannel(TID_LIMIT_FILTER, "Oil:Value");
    edit([&] { sensorOf(item)->insertValueT(VID_MAX, 7.0); });
    // configure() works through the channel object, so the item has to be bound first.
    bind(item);
    const Stored before = stored(item);
    const std::size_t steps = history().size();

    Params params = loaded(item);
    params.timeoutFallback.value = 3.5;
    // The clamp acts on the record already, so 65000 is held as 60000 before anything is written
    // to the setup.
    Params::setClamped(params.timeoutMs, 65000);
    ChannelFilter::Timeout().configure(params);

    ASSERT_EQ(history().size(), steps + 1);
    // The step names the channel "Oil", although the item was created as "Oil:Value".
    EXPECT_EQ(history().back(), "Configure \"Input Timeout Fallback\" filter on channel \"Oil\"");
    // The sensor is looked up anew after each step, because changing the type, undo and redo may
    // each leave the reference on another item.
    ASSERT_TRUE(sensorOf(item));
    EXPECT_EQ(sensorOf(item)->typeId(), TID_TIMEOUT_SSR);
    EXPECT_EQ(stored(item)["timeout"], "60000");
    EXPECT_EQ(stored(item)["double"], "3.5");
    ChannelFilter::TypeModel types;
    types.rebuild(model().displayDefinition());
    EXPECT_EQ(types.describe(loaded(item)).toUtf8(), "Timeout: 60000ms => 3.5");

    m_history.undo();
    ASSERT_TRUE(sensorOf(item));
    EXPECT_EQ(sensorOf(item)->typeId(), TID_LIMIT_FILTER);
    // The snapshot covers all parameters, so this also proves that the timeout and fallback
    // written by the new kind are gone and the maximum of 7 is back.
    EXPECT_EQ(stored(item), before);
    EXPECT_EQ(types.describe(loaded(item)).toUtf8(), "Value Reject");

    m_history.redo();
    ASSERT_TRUE(sensorOf(item));
    EXPECT_EQ(sensorOf(item)->typeId(), TID_TIMEOUT_SSR);
    EXPECT_EQ(stored(item)["timeout"], "60000");
}

// The filter type does not change here, only its parameters do. That must still give exactly one
// undo step, both for a plain kind and between two time filters.
TEST_F(FilterParamsTest, ConfigureTheSameKindAgainIsStillOneStepAndKeepsTheSensor)
{
    const ItemPtr source = output("Reset");
    const ItemPtr item = filterChannel(TID_MIN, "Low");
    bind(item);
    const ItemPtr sensor = sensorOf(item);
    const std::size_t steps = history().size();

    Params params = loaded(item);
    params.resetSource = source;
    params.resetTrigger.value = kelm::FilterResetTrigger::LevelOn;
    ChannelFilter::Min().configure(params);
    ASSERT_EQ(history().size(), steps + 1);
    EXPECT_EQ(history().back(), "Configure \"Minimum Since Reset\" filter on channel \"Low\"");
    EXPECT_EQ(stored(item)["reset"], "Reset");
    // The trigger is stored as the number of its enumerator, which is 2 for LevelOn.
    EXPECT_EQ(stored(item)["trigger"], "2");

    m_history.undo();
    // The channel had no reset source before, so undo must remove the reference and not just point
    // it elsewhere.
    EXPECT_EQ(stored(item)["reset"], "-");
    EXPECT_EQ(sensorOf(item)->typeId(), TID_MIN);

    // Between time filters the type id stays and only the kind and periods change.
    const ItemPtr rolling = timeFilterChannel("Rolling", 1);
    bind(rolling);
    const Stored before = stored(rolling);
    Params timeParams = loaded(rolling);
    Params::setClamped(timeParams.updatePeriodMs, 10000);
    // The record still carries kind 1 from loading. The kind being configured puts in its own
    // number, 3, so the caller does not have to set it.
    ChannelFilter::SampleAndHold().configure(timeParams);
    EXPECT_EQ(history().back(), "Configure \"Sample and Hold\" filter on channel \"Rolling\"");
    EXPECT_EQ(sensorOf(rolling)->typeId(), TID_TIME_FILTER_SSR);
    EXPECT_EQ(stored(rolling)["kind"], "3");
    EXPECT_EQ(stored(rolling)["update"], "5000");
    EXPECT_TRUE(ChannelFilter::SampleAndHold().matches(loaded(rolling)));
    m_history.undo();
    EXPECT_EQ(stored(rolling), before);
    EXPECT_TRUE(ChannelFilter::RollingMin().matches(loaded(rolling)));
}

// Without a channel object configure() does nothing: no history step, no new sensor type and no
// changed value. This holds for a record loaded from a sensor as well as for an empty one.
TEST_F(FilterParamsTest, ConfigureNeedsAChannelObject)
{
    const ItemPtr item = filterChannel(TID_LIMIT_FILTER, "Limit");
    bind(item);
    const std::size_t steps = history().size();
    const Stored before = stored(item);

    // The record names the channel's sensor item: no channel belongs to it.
    Params onSensor;
    onSensor.load(sensorOf(item));
    onSensor.timeoutMs.value = 5;
    ChannelFilter::Timeout().configure(onSensor);
    Params none;
    ChannelFilter::ErrorText().configure(none);

    EXPECT_EQ(history().size(), steps);
    EXPECT_EQ(sensorOf(item)->typeId(), TID_LIMIT_FILTER);
    EXPECT_EQ(stored(item), before);
}

// The record holds a counted pointer, so the item object outlives the removal of its channel.
// Configuring, describing and loading with such a record must not throw, and configuring must add
// no step.
TEST_F(FilterParamsTest, ARemovedChannelIsNoLongerConfigured)
{
    const ItemPtr item = filterChannel(TID_LIMIT_FILTER, "Gone");
    bind(item);
    Params params = loaded(item);
    edit([&] { removeChannel(item); });
    // Counted after the removal, so that any step the removal made is already included and only
    // configure() could change the number.
    const std::size_t steps = history().size();
    EXPECT_NO_THROW(ChannelFilter::Timeout().configure(params));
    EXPECT_EQ(history().size(), steps);
    ChannelFilter::TypeModel types;
    types.rebuild(model().displayDefinition());
    EXPECT_NO_THROW(types.describe(params));
    EXPECT_NO_THROW(params.load(item));
}

// The shared list belongs to no single setup, so opening one has to bring it into line with the
// display of that setup.
TEST_F(FilterParamsTest, OpeningASetupRebuildsTheSharedKindList)
{
    // The list is first cut down to one type id. Otherwise it might already hold the full set, and
    // the test would pass without any rebuild.
    ChannelFilter::sharedTypeModel().rebuild(std::set<std::uint16_t>{TID_MIN});
    useSetup(newSetupModel(DisplayType));
    EXPECT_EQ(ChannelFilter::sharedTypeModel().supportedTids(), model().displayDefinition().supportedTypeIds);
    EXPECT_EQ(ChannelFilter::sharedTypeModel().rowCount(), 11);
}

} // namespace
