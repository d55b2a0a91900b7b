// Filter kinds: which kinds a display offers, recognising a channel's kind, loading the
// parameter record with its defaults and clamps, and writing a kind back in one undo step.
#include "channels/setup_channelfilterkinds.h"
#include "sensors/setup_sensorsettingsscaling.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using ChannelFilter::Params;
using ItemPtr = kelm::RCPtr<SetupItem>;

// Supplies what the tests below share: making a filter channel in the fixture's model, loading its
// parameter record, reading single stored values back and listing the kinds a display offers.
// Expected results are checked against the store itself or against a fresh load, so a kind that
// changed only the record in memory would show.
class ChannelFilterKindsTest : public SetupChannelTest
{
protected:
    ItemPtr filterChannel(std::uint16_t sensorTid, const char* name)
    {
        // A failed check here does not stop the test, so a null item still goes back to the
        // caller.
        ItemPtr item(model().addChannelWithTID(sensorTid, kelm::String::fromUtf8(name)).get());
        EXPECT_TRUE(item);
        return item;
    }

    // Follows the channel's reference anew at each call. A test that changes the filter kind must
    // call it again afterwards, since a sensor fetched before may no longer be the one the channel
    // refers to.
    static ItemPtr sensorOf(const ItemPtr& item) { return item->getReference(Params::SensorReference); }

    template <class T>
    static T stored(SetupItem& item, std::uint16_t vid)
    {
        // Starts at zero so that a failed read, reported with its value id, does not hand an
        // indeterminate value on to the comparison.
        T value{};
        EXPECT_TRUE(item.getValueTP(vid, value)) << vid;
        return value;
    }

    static Params loaded(const ItemPtr& item)
    {
        // A fresh record each time: load() leaves some fields as they were when the channel has no
        // sensor, so a reused one could carry values over from another channel.
        Params params;
        params.load(item);
        return params;
    }

    static std::vector<std::string> names(const ChannelFilter::TypeModel& types)
    {
        std::vector<std::string> result;
        for (const auto& type : types.rows())
            result.push_back(type->typeName().toUtf8());
        return result;
    }

    ChannelFilter::TypeModel& displayTypes()
    {
        // The rows live in the fixture's one model, and the Type pointers the tests take from it
        // point into them. Repeating the call with an equal set of type ids leaves the rows alone,
        // while a different set replaces them.
        m_types.rebuild(model().displayDefinition());
        return m_types;
    }

    // Returned by value, so a test can erase ids from its copy without changing the model's
    // display definition.
    std::set<std::uint16_t> displayTids() { return model().displayDefinition().supportedTypeIds; }

    ChannelFilter::TypeModel m_types;
};

// In row order, which other tests count on by index: row 3 is Value Reject, row 4 Rate Reject, and
// rows 5 to 8 are the four kinds that share the time filter's type id.
const std::vector<std::string> AllKinds = {
    "Minimum Since Reset", "Maximum Since Reset", "Average Since Reset", "Value Reject",
    "Rate Reject",         "Rolling Minimum",     "Rolling Maximum",     "Rolling Average",
    "Sample and Hold",     "Input Timeout Fallback", "Error Text"};

TEST_F(ChannelFilterKindsTest, DisplayOffersItsKindsInListOrder)
{
    ASSERT_EQ(names(displayTypes()), AllKinds);

    ChannelFilter::TypeModel types;
    std::set<std::uint16_t> withoutTime = displayTids();
    // One id takes four rows with it, the three rolling kinds and Sample and Hold, so 7 of the 11
    // remain and keep their order.
    withoutTime.erase(TID_TIME_FILTER_SSR);
    types.rebuild(withoutTime);
    EXPECT_EQ(names(types),
              (std::vector<std::string>{"Minimum Since Reset", "Maximum Since Reset", "Average Since Reset",
                                        "Value Reject", "Rate Reject", "Input Timeout Fallback", "Error Text"}));
    EXPECT_FALSE(types.contains(TID_TIME_FILTER_SSR));
    EXPECT_TRUE(types.contains(TID_TIMEOUT_SSR));

    // Taken from the display again, so the time filter is back and only the last row, Error Text,
    // goes.
    std::set<std::uint16_t> withoutErrorText = displayTids();
    withoutErrorText.erase(TID_VALUE_OUT_OF_RANGE);
    types.rebuild(withoutErrorText);
    std::vector<std::string> expected = AllKinds;
    expected.pop_back();
    EXPECT_EQ(names(types), expected);
    EXPECT_EQ(types.columnTitle(0, kelm::ModelIndex::invalid()).toUtf8(), "Type");
    EXPECT_EQ(types.displayText(types.index(3, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText).toUtf8(),
              "Value Reject");

    // The model still holds ten rows here, so this also checks that an empty set clears them.
    types.rebuild(std::set<std::uint16_t>{});
    EXPECT_EQ(types.rowCount(), 0);
}

TEST_F(ChannelFilterKindsTest, RebuildAnnouncesEachKindAndIgnoresAnEqualSet)
{
    ChannelFilter::TypeModel types;
    std::vector<std::string> heard;
    types.rowsInserted.connect([&heard](const kelm::ModelIndex&, int first, int last) {
        heard.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last));
    });
    types.rowsRemoved.connect([&heard](const kelm::ModelIndex&, int first, int last) {
        heard.push_back("removed " + std::to_string(first) + "-" + std::to_string(last));
    });
    types.changed.connect([&heard] { heard.push_back("changed"); });

    // TID_SCALAR is no filter kind and gets no row. The set does not carry the list order, the
    // model does.
    types.rebuild(std::set<std::uint16_t>{TID_MAX, TID_TIMEOUT_SSR, TID_SCALAR});
    // The first "changed" belongs to the clearing step, which comes even when there was nothing to
    // remove. Then each kind is inserted singly with a "changed" of its own: two kinds give 1 + 2
    // x 2 = 5 entries.
    EXPECT_EQ(heard, (std::vector<std::string>{"changed", "inserted 0-0", "changed", "inserted 1-1", "changed"}));

    heard.clear();
    types.rebuild(std::set<std::uint16_t>{TID_MAX, TID_TIMEOUT_SSR, TID_SCALAR});
    EXPECT_TRUE(heard.empty());

    types.rebuild(std::set<std::uint16_t>{TID_MIN});
    // The old rows leave in a single announcement, 0-1, before the new one arrives at row 0, so a
    // listener never sees old and new kinds mixed.
    EXPECT_EQ(heard, (std::vector<std::string>{"removed 0-1", "changed", "inserted 0-0", "changed"}));
    EXPECT_EQ(names(types), std::vector<std::string>{"Minimum Since Reset"});
}

TEST_F(ChannelFilterKindsTest, KindsCarryTypeIdsAndTimeFilterKinds)
{
    const auto& types = displayTypes().rows();
    // Written as numbers, so that a changed constant fails here. The four entries of 197 are why
    // the type id alone cannot tell those kinds apart.
    const std::vector<std::uint16_t> tids = {115, 114, 116, 117, 118, 197, 197, 197, 197, 227, 292};
    ASSERT_EQ(types.size(), tids.size());
    for (std::size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(types[i]->sensorTid(), tids[i]) << i;
    // The stored kind does not follow the row order: Rolling Minimum stands first but is 1, and
    // Rolling Maximum is 0.
    const std::vector<std::uint16_t> kinds = {1, 0, 2, 3};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // Rows 5 to 8. Sample and Hold, at i = 3, must derive from RollingBase too, or the cast
        // gives null and the test stops before using it.
        const auto* rolling = dynamic_cast<const ChannelFilter::RollingBase*>(types[5 + i].get());
        ASSERT_NE(rolling, nullptr) << i;
        EXPECT_EQ(rolling->timeFilterKind(), kinds[i]) << i;
    }
    EXPECT_EQ(types[3]->helpId().toUtf8(), "filter/FilterType/ValueReject");
}

TEST_F(ChannelFilterKindsTest, HelpLookupGivesTheTipOfKindsMadeAfterIt)
{
    EXPECT_TRUE(ChannelFilter::Min().tipText().isEmpty());
    ChannelFilter::setHelpLookup([](const kelm::String& id) { return kelm::String(L"tip of ") + id; });
    const ChannelFilter::Max max;
    // Taken away before the tip is read, so the text can only come from the moment max was made.
    // It also keeps the lookup, which outlives this test, from reaching the tests after it.
    ChannelFilter::setHelpLookup({});
    EXPECT_EQ(max.tipText().toUtf8(), "tip of filter/FilterType/Max");
}

TEST_F(ChannelFilterKindsTest, ChannelIsRecognisedByTypeIdAndTimeFilterKind)
{
    struct Case
    {
        std::uint16_t tid;
        int rollingKind;   // -1: leave the sensor as made
        const char* kind;  // null: none
    };
    // Kind 4 belongs to none of the time filter's rows, so a matching type id is not enough for a
    // channel to be recognised.
    const Case cases[] = {
        {TID_MIN, -1, "Minimum Since Reset"},       {TID_RATE_FILTER, -1, "Rate Reject"},
        {TID_TIME_FILTER_SSR, 1, "Rolling Minimum"}, {TID_TIME_FILTER_SSR, 0, "Rolling Maximum"},
        {TID_TIME_FILTER_SSR, 2, "Rolling Average"}, {TID_TIME_FILTER_SSR, 3, "Sample and Hold"},
        {TID_TIME_FILTER_SSR, 4, nullptr},           {TID_TIMEOUT_SSR, -1, "Input Timeout Fallback"},
        {TID_VALUE_OUT_OF_RANGE, -1, "Error Text"},  {TID_SCALAR, -1, nullptr},
    };
    const ChannelFilter::TypeModel& types = displayTypes();
    int number = 0;
    for (const Case& c : cases) {
        // All the cases add their channels to the same model, so each gets a name of its own,
        // which also labels a failure.
        const std::string name = "Filter " + std::to_string(++number);
        const ItemPtr item = filterChannel(c.tid, name.c_str());
        if (c.rollingKind >= 0)
            edit([&] { sensorOf(item)->insertValueT(VID_ROLLING_MODIFIER, std::uint16_t(c.rollingKind)); });
        const ChannelFilter::Type* found = types.typeOf(loaded(item));
        const std::string kind = found != nullptr ? found->typeName().toUtf8() : std::string();
        EXPECT_EQ(kind, c.kind != nullptr ? c.kind : "") << name;
    }
    // A record that was never loaded matches no row.
    EXPECT_EQ(types.indexOf(Params()), -1);
}

TEST_F(ChannelFilterKindsTest, LoadingFillsMissingValuesWithDefaults)
{
    const ItemPtr item = filterChannel(TID_LIMIT_FILTER, "Limit");
    // Two of the values live on the sensor and two on the channel itself, so the defaults are
    // checked for both places.
    edit([&] {
        sensorOf(item)->deleteValue(VID_MAX);
        sensorOf(item)->deleteValue(VID_FILTER_RATE);
        item->deleteValue(VID_COMPARATOR);
        item->deleteValue(VID_MILLISECS);
    });
    // Each field first gets a value other than its default. If load() merely skipped a missing
    // value, limitMax would stay 1.0 instead of becoming 100.0.
    Params params;
    params.limitMax.value = 1.0;
    params.maxRate.value = 2.0;
    params.comparator.value = kelm::EID_cid_equal;
    params.timeoutMs.value = 7;
    params.load(item);
    EXPECT_EQ(params.limitMax.value, 100.0);
    EXPECT_EQ(params.maxRate.value, 500.0);
    EXPECT_EQ(params.comparator.value, kelm::EID_cid_greater);
    EXPECT_EQ(params.timeoutMs.value, 2000);
    EXPECT_EQ(params.channelItem.get(), item.get());
}

TEST_F(ChannelFilterKindsTest, LoadingReadsBothRecordsOfTheSharedDoubleAndKeepsSensorValuesWithoutSensor)
{
    const ItemPtr item = output("Plain");
    edit([&] {
        // With no sensor, load() has nowhere to read limits and periods from. It then keeps what
        // the record held, unlike a sensor that merely lacks a value, where the default is filled
        // in.
        item->removeReference(Params::SensorReference);
        item->insertValueT(VID_DOUBLE, 42.5);
        item->insertValueT(VID_MILLISECS, std::uint16_t{300});
        item->setString(VID_VARSTR, kelm::String(L"Too hot"));
    });
    Params params;
    params.limitMin.value = -3.0;
    params.rollingPeriodMs.value = 77;
    params.load(item);
    // The one stored double fills both fields; which of them counts depends on the filter kind.
    EXPECT_EQ(params.timeoutFallback.value, 42.5);
    EXPECT_EQ(params.comparisonValue.value, 42.5);
    EXPECT_EQ(params.timeoutMs.value, 300);
    EXPECT_EQ(params.errorText.value.toUtf8(), "Too hot");
    EXPECT_EQ(params.limitMin.value, -3.0);
    EXPECT_EQ(params.rollingPeriodMs.value, 77);
    EXPECT_FALSE(params.resetSource);
}

TEST_F(ChannelFilterKindsTest, EditsAreClampedLikeTheirProperties)
{
    struct Case
    {
        std::uint16_t set;
        std::uint16_t period;
        std::uint16_t timeout;
    };
    // The periods stop at 5000 and the timeout at 60000: 65000 becomes 5000 and 60000, while 4999
    // passes all three unchanged.
    const Case cases[] = {{10000, 5000, 10000}, {4999, 4999, 4999}, {65000, 5000, 60000}, {59999, 5000, 59999}};
    for (const Case& c : cases) {
        Params params;
        Params::setClamped(params.updatePeriodMs, c.set);
        Params::setClamped(params.rollingPeriodMs, c.set);
        Params::setClamped(params.timeoutMs, c.set);
        EXPECT_EQ(params.updatePeriodMs.value, c.period) << c.set;
        EXPECT_EQ(params.rollingPeriodMs.value, c.period) << c.set;
        EXPECT_EQ(params.timeoutMs.value, c.timeout) << c.set;
    }
}

TEST_F(ChannelFilterKindsTest, TimeFilterWritesItsOwnKindAndBothPeriods)
{
    const ItemPtr item = filterChannel(TID_TIME_FILTER_SSR, "Held");
    Params params = loaded(item);
    // A kind other than the one applied, to show that apply() writes its own kind to the store and
    // back into the record, whatever the record said.
    params.rollingKind.value = RollingKind::Min;
    ChannelFilter::SampleAndHold().apply(params);
    SetupItem& sensor = *sensorOf(item);
    EXPECT_EQ(stored<std::uint16_t>(sensor, VID_ROLLING_PERIOD), 100);
    EXPECT_EQ(stored<std::uint16_t>(sensor, VID_ROLLING_MODIFIER), RollingKind::Hold);
    EXPECT_EQ(stored<std::uint16_t>(sensor, VID_UPDATE_PERIOD), 10);
    EXPECT_EQ(params.rollingKind.value, RollingKind::Hold);
}

TEST_F(ChannelFilterKindsTest, ApplyWritesOnlyItsOwnKind)
{
    const ItemPtr item = filterChannel(TID_LIMIT_FILTER, "Limit");
    const ItemPtr source = output("Source");
    // Stored before the load, so the record starts with 9.0 as its fallback. The 1.0 set further
    // down must not reach the store, because the limit filter writes only its range; nor may the
    // reset source become a reference.
    edit([&] { item->insertValueT(VID_DOUBLE, 9.0); });
    Params params = loaded(item);
    params.limitMin.value = -5.0;
    params.limitMax.value = 5.0;
    params.timeoutFallback.value = 1.0;
    params.resetSource = source;
    edit([&] { ChannelFilter::Limit().apply(params); });
    EXPECT_EQ(stored<double>(*sensorOf(item), VID_MIN), -5.0);
    EXPECT_EQ(stored<double>(*sensorOf(item), VID_MAX), 5.0);
    EXPECT_EQ(stored<double>(*item, VID_DOUBLE), 9.0);
    EXPECT_FALSE(item->getReference(Params::ResetSourceReference));
}

TEST_F(ChannelFilterKindsTest, ResetAndErrorKindsSetAndRemoveTheirSources)
{
    const ItemPtr item = filterChannel(TID_MIN, "Minimum");
    const ItemPtr source = output("Reset");
    Params params = loaded(item);
    params.resetSource = source;
    params.resetTrigger.value = kelm::FilterResetTrigger::AnyEdge;
    edit([&] { ChannelFilter::Min().apply(params); });
    EXPECT_EQ(item->getReference(Params::ResetSourceReference).get(), source.get());
    EXPECT_EQ(stored<std::uint16_t>(*item, VID_RESET_TYPE), 4);
    EXPECT_EQ(loaded(item).resetSource.get(), source.get());

    // A null source is an instruction to remove the reference, not to leave the stored one in
    // place.
    params.resetSource = nullptr;
    edit([&] { ChannelFilter::Min().apply(params); });
    EXPECT_FALSE(item->getReference(Params::ResetSourceReference));

    const ItemPtr error = filterChannel(TID_VALUE_OUT_OF_RANGE, "Error");
    edit([&] { error->setReference(Params::ErrorSourceReference, VID_NAME, *source); });
    Params errorParams = loaded(error);
    EXPECT_EQ(errorParams.errorSource.get(), source.get());
    errorParams.errorSource = nullptr;
    errorParams.comparisonValue.value = 3.5;
    errorParams.comparator.value = kelm::EID_cid_less_equal;
    edit([&] { ChannelFilter::ErrorText().apply(errorParams); });
    EXPECT_FALSE(error->getReference(Params::ErrorSourceReference));
    // An absent text could load as empty too, so the presence of the value is checked apart from
    // its content.
    EXPECT_TRUE(error->hasValue(VID_VARSTR));
    EXPECT_TRUE(loaded(error).errorText.value.isEmpty());
    EXPECT_EQ(stored<double>(*error, VID_DOUBLE), 3.5);
    // The comparator is stored in a single byte, unlike the 16-bit reset type above, and has to be
    // read at that width.
    EXPECT_EQ(stored<std::uint8_t>(*error, VID_COMPARATOR), 5);
}

TEST_F(ChannelFilterKindsTest, ConfigureChangesTheKindInOneNamedStep)
{
    const ItemPtr item = filterChannel(TID_LIMIT_FILTER, "X");
    Params params = loaded(item);
    // A copy, so that nothing the first configure() does to its record carries over into the one
    // used later.
    Params unbound = params;
    const std::size_t before = history().size();
    ChannelFilter::RollingAvg().configure(unbound);
    // Until bind() has been called for the item, configure() records no step.
    EXPECT_EQ(history().size(), before);
    bind(item);
    Params::setClamped(params.rollingPeriodMs, 250);
    // Counted again after bind(), so that any step made there is not taken for one of
    // configure()'s.
    const std::size_t steps = history().size();

    const ChannelFilter::RollingAvg average;
    average.configure(params);

    ASSERT_EQ(history().size(), steps + 1);
    EXPECT_EQ(history().back(), "Configure \"Rolling Average\" filter on channel \"X\"");
    // Fetched after the change: the channel began with a limit filter's sensor and must now refer
    // to one of the time filter's type.
    const ItemPtr sensor = sensorOf(item);
    ASSERT_TRUE(sensor);
    EXPECT_EQ(sensor->typeId(), TID_TIME_FILTER_SSR);
    EXPECT_EQ(stored<std::uint16_t>(*sensor, VID_ROLLING_PERIOD), 250);
    const ChannelFilter::Type* found = displayTypes().typeOf(loaded(item));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->typeName().toUtf8(), "Rolling Average");

    // A record with no channel item gives configure() nothing to change, and the history stays as
    // it was.
    Params empty;
    average.configure(empty);
    EXPECT_EQ(history().size(), steps + 1);
}

TEST_F(ChannelFilterKindsTest, DescribeNamesTheKindTheTimeoutOrTheChannel)
{
    const ChannelFilter::TypeModel& types = displayTypes();

    const ItemPtr timeout = filterChannel(TID_TIMEOUT_SSR, "Timeout");
    edit([&] {
        timeout->insertValueT(VID_MILLISECS, std::uint16_t{300});
        timeout->insertValueT(VID_DOUBLE, 1.5);
    });
    // A timeout is described by its values, in the form name, delay and fallback, while other
    // kinds give only their type name.
    EXPECT_EQ(types.describe(loaded(timeout)).toUtf8(), "Timeout: 300ms => 1.5");

    const ItemPtr rate = filterChannel(TID_RATE_FILTER, "Rate");
    EXPECT_EQ(types.describe(loaded(rate)).toUtf8(), "Rate Reject");
    EXPECT_EQ(types.tipText(loaded(rate)), types.rows()[4]->tipText());

    const ItemPtr plain = output("Plain");
    // The channel matches no filter kind, so the description falls back on the channel's name,
    // which is found only after bind(). Before that, and for an empty record, it is "Unknown".
    EXPECT_EQ(types.describe(loaded(plain)).toUtf8(), "Unknown");
    bind(plain);
    EXPECT_EQ(types.describe(loaded(plain)).toUtf8(), "Plain");
    EXPECT_EQ(types.tipText(loaded(plain)).toUtf8(), "Plain");
    EXPECT_EQ(types.describe(Params()).toUtf8(), "Unknown");
}

} // namespace
