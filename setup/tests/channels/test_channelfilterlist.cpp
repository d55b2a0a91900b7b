// The filter chain list: its rows (filters from the source, then the channel itself), what the
// column says of them, how the rows follow the setup, the add, remove and move edits as undo
// steps, and the chain summaries that read the same shared kind list.
#include "channels/setup_channelfilterlist.h"

#include "channels/setup_channelfilterkinds.h"
#include "channels/setup_setupchannel.h"
#include "channels/test_inputmodifierchainfixture.h"
#include "document/setup_itemreferences.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

using testsupport::thrownMessage;
using ::testing::ElementsAre;

namespace {

// A display that offers every filter kind; the fixture's default display offers only two.
constexpr std::uint16_t EveryKindDisplay = 9;
constexpr std::uint16_t FewKindsDisplay = 7;

const kelm::String CantRemove(L"Can't remove the last item in a channel filter chain");
const kelm::String CantMove(L"Can't move the last item in a channel filter chain");

kelm::ModelSelection selectRows(std::initializer_list<int> rows)
{
    kelm::ModelSelection selection;
    for (const int row : rows)
        selection.add(kelm::ModelIndex(row, 0));
    return selection;
}

// What a listener of the list hears: rows inserted and removed, and resets (a change of
// anything, announced with the empty selection).
class FilterListEars
{
public:
    explicit FilterListEars(kelm::Model& model)
    {
        model.rowsInserted.connect([this](const kelm::ModelIndex&, int first, int last) {
            heard.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last));
        });
        model.rowsRemoved.connect([this](const kelm::ModelIndex&, int first, int last) {
            heard.push_back("removed " + std::to_string(first) + "-" + std::to_string(last));
        });
        model.changed.connect([this](const kelm::ModelSelection& selection, const kelm::Model*) {
            heard.push_back(selection.isEmpty() ? "reset" : "changed");
        });
    }

    // What was heard, resets that follow one another counted once.
    std::vector<std::string> take()
    {
        std::vector<std::string> result;
        for (const std::string& entry : heard)
            if (result.empty() || entry != "reset" || result.back() != "reset")
                result.push_back(entry);
        heard.clear();
        return result;
    }

    std::vector<std::string> heard;
};

} // namespace

class FilterListTest : public InputModifierChainTest
{
protected:
    FilterListTest() { useDisplay(EveryKindDisplay); }

    // A new setup of the display type in place of the fixture's; its loading rebuilds the
    // shared kind list for that display.
    void useDisplay(std::uint16_t displayType)
    {
        m_model->setUndoHandler(nullptr);
        m_model = newSetupModel(displayType);
        m_model->setUndoHandler(&m_history);
        m_history.clearUndo();
    }

    // A stored filter modifier whose sensor is of the type; a time filter also gets its kind.
    ItemPtr filter(const wchar_t* name, std::uint16_t sensorTid, int timeFilterKind = -1)
    {
        ItemPtr item(model().addChannelWithTID(sensorTid, kelm::String(name)).get());
        EXPECT_TRUE(item) << sensorTid;
        item->insertValueT(VID_AUTO, std::uint8_t{1});
        item->insertValueT(VID_HIDDEN, std::uint8_t{1});
        item->insertValueT(VID_RZ_MOD_TYPE, InputModifierChain::PlainLevel);
        if (timeFilterKind >= 0)
            sensorItemOf(*item)->insertValueT(VID_ROLLING_MODIFIER, static_cast<std::uint16_t>(timeFilterKind));
        return item;
    }

    static std::vector<std::string> texts(const ChannelFilter::ListModel& list)
    {
        std::vector<std::string> result;
        for (int row = 0; row < list.rowCount(); ++row)
            result.push_back(list.displayText(list.index(row, 0, kelm::ModelIndex::invalid()),
                                              kelm::ValueRole::DisplayText)
                                 .toUtf8());
        return result;
    }

    static std::vector<std::string> rowNames(const ChannelFilter::ListModel& list)
    {
        return namesOf(Items(list.rows().begin(), list.rows().end()));
    }

    std::vector<std::string> history() const { return setuptest::historyRows(m_history); }
};

// RPM's source chain: RPM <- C <- B <- A <- Engine, so the rows read A, B, C, RPM.
class FilterListChannelTest : public FilterListTest
{
protected:
    FilterListChannelTest()
    {
        build([&] {
            rpm = channel(L"RPM");
            engine = channel(L"Engine");
            a = filter(L"A", TID_TIME_FILTER_SSR, 2);
            b = filter(L"B", TID_AVERAGE);
            c = filter(L"C", TID_LIMIT_FILTER);
            linkChain(rpm, SourceInput, {c, b, a}, engine);
        });
    }

    InputModifierChain chain() const { return InputModifierChain(rpm, SourceInput); }

    ItemPtr rpm, engine, a, b, c;
};

TEST_F(FilterListChannelTest, RowsAreTheFiltersFromTheSourceThenTheChannel)
{
    const ChannelFilter::ListModel list(chain());
    EXPECT_THAT(rowNames(list), ElementsAre("A", "B", "C", "RPM"));
    EXPECT_EQ(list.columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(list.columnTitle(0, kelm::ModelIndex::invalid()), kelm::String(L"Filter / Modifier"));
    // The channel row has no kind: its channel's name, "Unknown" while none is bound.
    EXPECT_THAT(texts(list), ElementsAre("Rolling Average", "Average Since Reset", "Value Reject", "Unknown"));
    {
        const SetupChannel bound(rpm, SetupChannel::Bound);
        EXPECT_EQ(texts(list).back(), "RPM");
        EXPECT_EQ(list.tipText(3), kelm::String(L"RPM"));
    }
    EXPECT_TRUE(list.displayText(kelm::ModelIndex::invalid(), kelm::ValueRole::DisplayText).empty());
    EXPECT_TRUE(list.displayText(kelm::ModelIndex(4, 0), kelm::ValueRole::DisplayText).empty());
    EXPECT_TRUE(list.tipText(4).empty());
    EXPECT_TRUE(list.tipText(-1).empty());
}

TEST_F(FilterListChannelTest, ColourMapsAndUnitConversionsAreNoRows)
{
    ItemPtr map, units;
    build([&] {
        map = storedModifier(L"Map", InputModifierChain::ColourMapLevel);
        units = storedModifier(L"Units", InputModifierChain::UnitConversionLevel);
        linkChain(rpm, SourceInput, {map, c, b, a, units}, engine);
    });
    const ChannelFilter::ListModel list(chain());
    EXPECT_THAT(rowNames(list), ElementsAre("A", "B", "C", "RPM"));
}

TEST_F(FilterListChannelTest, TimeoutRowShowsItsPeriodAndFallback)
{
    ItemPtr timeout;
    build([&] {
        timeout = filter(L"T", TID_TIMEOUT_SSR);
        timeout->insertValueT(VID_MILLISECS, std::uint16_t{1500});
        timeout->insertValueT(VID_DOUBLE, 2.5);
        linkChain(rpm, SourceInput, {timeout}, engine);
    });
    const ChannelFilter::ListModel list(chain());
    EXPECT_THAT(texts(list), ElementsAre("Timeout: 1500ms => 2.5", "Unknown"));
}

TEST_F(FilterListTest, GaugeInputRowsAreItsFiltersOnly)
{
    ItemPtr dash, engine, a, b;
    build([&] {
        engine = channel(L"Engine");
        dash = gauge(L"Dash", 1);
        a = filter(L"A", TID_MAX);
        b = filter(L"B", TID_RATE_FILTER);
        linkChain(dash, GaugeInput, {b, a}, engine);
    });
    const ChannelFilter::ListModel list(InputModifierChain(dash, GaugeInput));
    EXPECT_THAT(rowNames(list), ElementsAre("A", "B"));
    EXPECT_THAT(texts(list), ElementsAre("Maximum Since Reset", "Rate Reject"));

    // A gauge input without filters lists nothing.
    const ChannelFilter::ListModel plain(InputModifierChain(dash, GaugeInput + 1));
    EXPECT_EQ(plain.rowCount(), 0);
}

// Kinds made while a help lookup is installed carry its tips. The shared list keeps the kinds
// of an equal set of type ids, so it is emptied first and last to get kinds made here.
class FilterListTipTest : public FilterListChannelTest
{
protected:
    FilterListTipTest()
    {
        ChannelFilter::sharedTypeModel().rebuild(std::set<std::uint16_t>{});
        ChannelFilter::setHelpLookup([](const kelm::String& id) { return kelm::String(L"tip of ") + id; });
        const std::shared_ptr<SetupModel> loaded = newSetupModel(EveryKindDisplay);
        ChannelFilter::setHelpLookup({});
    }
    ~FilterListTipTest() override { ChannelFilter::sharedTypeModel().rebuild(std::set<std::uint16_t>{}); }
};

TEST_F(FilterListTipTest, TipsAreTheKindsHelpAndTheTextWithoutAKind)
{
    const ChannelFilter::ListModel list(chain());
    EXPECT_EQ(list.tipText(0), kelm::String(L"tip of filter/FilterType/RollingAvg"));
    EXPECT_EQ(list.tipText(2), kelm::String(L"tip of filter/FilterType/ValueReject"));
    EXPECT_EQ(list.tipText(3), kelm::String(L"Unknown"));

    // A single filter's summary says the same as its row.
    ItemPtr one;
    build([&] {
        one = channel(L"One");
        linkChain(one, SourceInput, {filter(L"Only", TID_AVERAGE)}, engine);
    });
    const InputModifierChain single(one, SourceInput);
    EXPECT_EQ(single.summaryLabel(), kelm::String(L"Average Since Reset"));
    EXPECT_EQ(single.summaryText(), kelm::String(L"tip of filter/FilterType/Avg"));
}

TEST_F(FilterListChannelTest, RowsFollowEditsUndoAndRedo)
{
    ChannelFilter::ListModel list(chain());
    FilterListEars ears(list);

    // Another editor adds a filter to the chain: the rows follow at the update's end. The
    // notification names the positions gained.
    ItemPtr added;
    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"Elsewhere"));
        added = chain().addModifier(FilterKind);
    }
    EXPECT_THAT(rowNames(list), ElementsAre("A", "B", "C", nameOf(added), "RPM"));
    EXPECT_THAT(ears.take(), ElementsAre("inserted 4-4", "reset"));

    m_history.undo();
    EXPECT_THAT(rowNames(list), ElementsAre("A", "B", "C", "RPM"));
    EXPECT_THAT(ears.take(), ElementsAre("removed 4-4", "reset"));

    m_history.redo();
    EXPECT_EQ(list.rowCount(), 5);
    EXPECT_THAT(ears.take(), ElementsAre("inserted 4-4", "reset"));

    // An edit that leaves the chain as it was only announces a reset.
    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"Rename"));
        engine->setString(VID_NAME, L"Motor");
    }
    EXPECT_EQ(list.rowCount(), 5);
    EXPECT_THAT(ears.take(), ElementsAre("reset"));
}

TEST_F(FilterListChannelTest, DeletedOrMissingChainItemEmptiesTheList)
{
    ChannelFilter::ListModel list(chain());
    FilterListEars ears(list);
    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"Delete"));
        rpm->removeFromParent();
    }
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_THAT(ears.take(), ElementsAre("removed 0-3", "reset"));
    // Edits through the emptied list change nothing; adding is refused.
    EXPECT_TRUE(list.removeRows(selectRows({0})));
    EXPECT_EQ(thrownMessage([&] { list.moveRows(selectRows({0}), 1); }), CantMove);
    EXPECT_THROW(list.addFilter(TID_AVERAGE), kelm::Exception);
    EXPECT_THAT(history(), ElementsAre("Original State", "Delete"));
    EXPECT_EQ(list.rowCount(), 0);

    // No item at all: no rows, no setup to listen to, and edits elsewhere do no harm.
    ChannelFilter::ListModel none(InputModifierChain(nullptr, SourceInput));
    EXPECT_EQ(none.rowCount(), 0);
    EXPECT_THROW(none.addFilter(TID_AVERAGE), kelm::Exception);
    EXPECT_THROW(none.removeRows(selectRows({0})), kelm::Exception);
    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"Rename"));
        engine->setString(VID_NAME, L"Motor");
    }
    EXPECT_EQ(none.rowCount(), 0);
}

TEST_F(FilterListChannelTest, FollowsTheChainItIsGivenAndOnlyItsSetup)
{
    ChannelFilter::ListModel list(chain());
    ItemPtr dash;
    build([&] {
        dash = gauge(L"Dash", 1);
        linkChain(dash, GaugeInput, {b, a}, engine);
    });
    list.setChain(InputModifierChain(dash, GaugeInput));
    EXPECT_THAT(rowNames(list), ElementsAre("A", "B"));

    // A chain of another setup: the list hears that setup's updates, no longer the first's.
    const std::shared_ptr<SetupModel> other = newSetupModel(EveryKindDisplay);
    ItemPtr otherRpm;
    {
        const kelm::SetupUndoScope scope(*other, kelm::String(L"Fixture"));
        otherRpm = other->addChannel(ScalarKind, L"Other");
    }
    list.setChain(InputModifierChain(otherRpm, SourceInput));
    EXPECT_THAT(rowNames(list), ElementsAre("Other"));
    FilterListEars ears(list);
    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"Rename"));
        engine->setString(VID_NAME, L"Motor");
    }
    EXPECT_TRUE(ears.take().empty());
    {
        const kelm::SetupUndoScope scope(*other, kelm::String(L"Filter"));
        InputModifierChain(otherRpm, SourceInput).addModifier(FilterKind);
    }
    EXPECT_EQ(list.rowCount(), 2);
    list.setChain(InputModifierChain(nullptr, SourceInput));
    EXPECT_EQ(list.rowCount(), 0);
}

TEST_F(FilterListChannelTest, AddFilterIsOneStepMakingAFilterOfTheKind)
{
    struct Case
    {
        std::uint16_t kind;
        const char* text;
    };
    const Case cases[] = {
        {TID_AVERAGE, "Average Since Reset"},
        {TID_LIMIT_FILTER, "Value Reject"},
        {TID_MIN, "Minimum Since Reset"},
        {TID_VALUE_OUT_OF_RANGE, "Error Text"},
    };
    ChannelFilter::ListModel list(chain());
    for (const Case& c : cases) {
        const int rowsBefore = list.rowCount();
        const kelm::ModelIndex index = list.addFilter(c.kind);
        ASSERT_TRUE(index.isValid()) << c.text;
        ASSERT_EQ(list.rowCount(), rowsBefore + 1) << c.text;
        // The new filter goes next to the channel, so just above the channel's row.
        EXPECT_EQ(index.row(), rowsBefore - 1) << c.text;
        const ItemPtr added = list.rows()[static_cast<std::size_t>(index.row())];
        EXPECT_EQ(sensorTypeOf(*added), c.kind) << c.text;
        EXPECT_EQ(texts(list)[static_cast<std::size_t>(index.row())], c.text);
        EXPECT_EQ(chain().modifiersInInputOrder().front(), added) << c.text;
        EXPECT_EQ(history().back(), "Add Filter") << c.text;
    }
    EXPECT_EQ(history().size(), 1 + std::size(cases));

    // Undoing the step takes the filter away again, channel and all.
    const ItemPtr last = list.rows()[6];
    m_history.undo();
    EXPECT_FALSE(last->isAttached());
    EXPECT_EQ(list.rowCount(), 7);
    EXPECT_EQ(chain().modifiers().size(), 6u);
}

TEST_F(FilterListTest, AddFilterOnAGaugeInputAndOnAnEmptyChain)
{
    ItemPtr dash, engine;
    build([&] {
        engine = channel(L"Engine");
        dash = gauge(L"Dash", 1);
        setOrRemoveReference(*dash, GaugeInput, engine.get());
    });
    ChannelFilter::ListModel list(InputModifierChain(dash, GaugeInput));
    ASSERT_EQ(list.rowCount(), 0);
    const kelm::ModelIndex first = list.addFilter(TID_RATE_FILTER);
    EXPECT_EQ(first.row(), 0);
    const kelm::ModelIndex second = list.addFilter(TID_TIMEOUT_SSR);
    EXPECT_EQ(second.row(), 1);
    EXPECT_EQ(sensorTypeOf(*list.rows()[1]), TID_TIMEOUT_SSR);
    EXPECT_EQ(InputModifierChain(dash, GaugeInput).sourceItem(), engine);
    EXPECT_THAT(history(), ElementsAre("Original State", "Add Filter", "Add Filter"));
}

TEST_F(FilterListChannelTest, RemoveRowsIsOneStepAndRefusesTheChannel)
{
    ChannelFilter::ListModel list(chain());
    EXPECT_TRUE(list.removeRows(selectRows({1})));
    EXPECT_THAT(rowNames(list), ElementsAre("A", "C", "RPM"));
    EXPECT_FALSE(b->isAttached());
    EXPECT_EQ(chain().sourceItem(), engine);
    EXPECT_THAT(history(), ElementsAre("Original State", "Remove Filter"));

    // Two filters at once, one step.
    m_history.undo();
    ASSERT_EQ(list.rowCount(), 4);
    list.removeRows(selectRows({0, 2}));
    EXPECT_THAT(rowNames(list), ElementsAre("B", "RPM"));
    EXPECT_THAT(history(), ElementsAre("Original State", "Remove Filter"));
    m_history.undo();
    ASSERT_EQ(list.rowCount(), 4);

    // Rows past the end are skipped.
    list.removeRows(selectRows({9}));
    EXPECT_EQ(list.rowCount(), 4);
    EXPECT_EQ(chain().modifiers().size(), 3u);
}

TEST_F(FilterListChannelTest, RemovingTheChannelRowThrowsAfterTheFiltersWent)
{
    // Whether the channel's row comes before or after the filter's in the selection, the
    // filter is removed, the text is thrown, and one undo step holds what was done.
    for (const auto& rows : {std::vector<int>{3}, std::vector<int>{0, 3}, std::vector<int>{3, 0}}) {
        ChannelFilter::ListModel list(chain());
        kelm::ModelSelection selection;
        for (const int row : rows)
            selection.add(kelm::ModelIndex(row, 0));
        const bool withFilter = rows.size() > 1;
        EXPECT_EQ(thrownMessage([&] { list.removeRows(selection); }), CantRemove) << rows.size();
        EXPECT_TRUE(rpm->isAttached());
        EXPECT_EQ(chain().modifiers().size(), withFilter ? 2u : 3u) << rows.size();
        EXPECT_EQ(list.rowCount(), withFilter ? 3 : 4) << rows.size();
        if (withFilter) {
            EXPECT_THAT(history(), ElementsAre("Original State", "Remove Filter"));
            m_history.undo();
            EXPECT_THAT(rowNames(list), ElementsAre("A", "B", "C", "RPM"));
            m_history.clearUndo();
        }
    }
}

TEST_F(FilterListChannelTest, MoveRowsChangesPlacesWithTheNeighbourInOneStep)
{
    struct Case
    {
        int row;
        int delta;
        std::vector<std::string> rows;   // empty: refused with CantMove
    };
    const std::vector<std::string> unchanged = {"A", "B", "C", "RPM"};
    const Case cases[] = {
        {0, 1, {"B", "A", "C", "RPM"}}, {1, -1, {"B", "A", "C", "RPM"}}, {1, 1, {"A", "C", "B", "RPM"}},
        {2, -1, {"A", "C", "B", "RPM"}}, {1, -3, {"B", "A", "C", "RPM"}}, {0, 2, {"B", "A", "C", "RPM"}},
        {2, 1, {}},                       {3, 1, {}},                      {3, -1, {}},
        {3, 0, {}},
    };
    ChannelFilter::ListModel list(chain());
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.row) + " by " + std::to_string(c.delta);
        if (c.rows.empty()) {
            EXPECT_EQ(thrownMessage([&] { list.moveRows(selectRows({c.row}), c.delta); }), CantMove) << name;
            EXPECT_EQ(rowNames(list), unchanged) << name;
            continue;
        }
        EXPECT_FALSE(list.moveRows(selectRows({c.row}), c.delta)) << name;
        EXPECT_EQ(rowNames(list), c.rows) << name;
        EXPECT_EQ(chain().sourceItem(), engine) << name;
        EXPECT_EQ(history().back(), "Change Filter Order") << name;
        m_history.undo();
        EXPECT_EQ(rowNames(list), unchanged) << name;
    }
    EXPECT_THAT(history(), ElementsAre("Original State", "Change Filter Order"));
}

TEST_F(FilterListChannelTest, MoveRowsWithNothingToMove)
{
    ChannelFilter::ListModel list(chain());
    // Up on the first row, or nothing selected: nothing happens.
    EXPECT_FALSE(list.moveRows(selectRows({0}), -1));
    EXPECT_FALSE(list.moveRows(kelm::ModelSelection(), 1));
    EXPECT_THAT(rowNames(list), ElementsAre("A", "B", "C", "RPM"));
    EXPECT_THAT(history(), ElementsAre("Original State"));

    EXPECT_THROW(list.moveRows(selectRows({0, 1}), 1), kelm::InternalException);
    EXPECT_EQ(thrownMessage([&] { list.moveRows(selectRows({1, 2}), -1); }),
              kelm::String(L"Multiple selection not supported"));
    EXPECT_THAT(rowNames(list), ElementsAre("A", "B", "C", "RPM"));
}

TEST_F(FilterListChannelTest, MoveSwapsTheFiltersShownPastColourMapAndUnitConversion)
{
    ItemPtr map, units;
    build([&] {
        map = storedModifier(L"Map", InputModifierChain::ColourMapLevel);
        units = storedModifier(L"Units", InputModifierChain::UnitConversionLevel);
        linkChain(rpm, SourceInput, {map, c, b, a, units}, engine);
    });
    ChannelFilter::ListModel list(chain());
    ASSERT_THAT(rowNames(list), ElementsAre("A", "B", "C", "RPM"));

    list.moveRows(selectRows({0}), 1);
    EXPECT_THAT(rowNames(list), ElementsAre("B", "A", "C", "RPM"));
    EXPECT_THAT(namesOf(chain().items()), ElementsAre("Map", "C", "A", "B", "Units"));

    list.moveRows(selectRows({2}), -1);
    EXPECT_THAT(rowNames(list), ElementsAre("B", "C", "A", "RPM"));
    EXPECT_THAT(namesOf(chain().items()), ElementsAre("Map", "A", "C", "B", "Units"));
    EXPECT_EQ(chain().sourceItem(), engine);
}

TEST_F(FilterListChannelTest, MovingFiltersAnotherInputSharesLeavesThatInputsOrder)
{
    ItemPtr dash;
    build([&] {
        dash = gauge(L"Dash", 1);
        setOrRemoveReference(*dash, GaugeInput, c.get());
    });
    ChannelFilter::ListModel list(chain());
    ChannelFilter::ListModel gaugeList(InputModifierChain(dash, GaugeInput));
    ASSERT_THAT(rowNames(gaugeList), ElementsAre("A", "B", "C"));

    list.moveRows(selectRows({0}), 1);
    EXPECT_THAT(texts(list), ElementsAre("Average Since Reset", "Rolling Average", "Value Reject", "Unknown"));
    EXPECT_THAT(rowNames(gaugeList), ElementsAre("A", "B", "C"));
    EXPECT_EQ(InputModifierChain(dash, GaugeInput).items(), (Items{c, b, a}));
    EXPECT_THAT(history(), ElementsAre("Original State", "Change Filter Order"));

    m_history.undo();
    EXPECT_EQ(chain().items(), (Items{c, b, a}));
    EXPECT_THAT(rowNames(list), ElementsAre("A", "B", "C", "RPM"));
}

TEST_F(FilterListTest, GaugeInputsLastFilterMovesUpButNotDown)
{
    struct Case
    {
        int row;
        int delta;
        std::vector<std::string> rows;   // empty: refused with CantMove
    };
    const Case cases[] = {
        {1, -1, {"B", "A", "C"}}, {0, 1, {"B", "A", "C"}}, {2, -1, {"A", "C", "B"}},
        {1, 1, {"A", "C", "B"}},  {2, 1, {}},
    };
    ItemPtr dash, engine;
    build([&] {
        engine = channel(L"Engine");
        dash = gauge(L"Dash", 1);
        linkChain(dash, GaugeInput,
                  {filter(L"C", TID_MIN), filter(L"B", TID_MAX), filter(L"A", TID_AVERAGE)}, engine);
    });
    ChannelFilter::ListModel list(InputModifierChain(dash, GaugeInput));
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.row) + " by " + std::to_string(c.delta);
        if (c.rows.empty()) {
            EXPECT_EQ(thrownMessage([&] { list.moveRows(selectRows({c.row}), c.delta); }), CantMove) << name;
            continue;
        }
        list.moveRows(selectRows({c.row}), c.delta);
        EXPECT_EQ(rowNames(list), c.rows) << name;
        m_history.undo();
    }
    EXPECT_THAT(rowNames(list), ElementsAre("A", "B", "C"));
}

TEST_F(FilterListChannelTest, DestroyedListHearsNoMoreUpdates)
{
    auto list = std::make_unique<ChannelFilter::ListModel>(chain());
    list->addFilter(TID_AVERAGE);
    list.reset();
    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"Elsewhere"));
        chain().addModifier(FilterKind);
    }
    m_history.undo();
    m_history.undo();
    m_history.redo();
    EXPECT_EQ(chain().modifiers().size(), 4u);
}

TEST_F(FilterListTest, ListMayOutliveItsSetup)
{
    std::shared_ptr<SetupModel> other = newSetupModel(EveryKindDisplay);
    ItemPtr owner;
    {
        const kelm::SetupUndoScope scope(*other, kelm::String(L"Fixture"));
        owner = other->addChannel(ScalarKind, L"Owner");
    }
    auto list = std::make_unique<ChannelFilter::ListModel>(InputModifierChain(owner, SourceInput));
    owner.reset();
    other.reset();
    list.reset();
}

TEST_F(FilterListTest, SummariesNameTheKindOnceTheDisplayOffersIt)
{
    ItemPtr one, two, engine;
    auto fill = [&] {
        build([&] {
            engine = channel(L"Engine");
            one = channel(L"One");
            two = channel(L"Two");
            linkChain(one, SourceInput,
                      {storedModifier(L"Map", InputModifierChain::ColourMapLevel),
                       filter(L"Smooth", TID_TIME_FILTER_SSR, 2)},
                      engine);
            linkChain(two, SourceInput, {filter(L"F1", TID_AVERAGE), filter(L"F2", TID_MIN)}, engine);
        });
    };
    fill();
    EXPECT_TRUE(isFilterType(TID_TIME_FILTER_SSR));
    EXPECT_TRUE(isFilterType(TID_RATE_FILTER));
    EXPECT_FALSE(isFilterType(TID_SCALAR));
    EXPECT_EQ(InputModifierChain(one, SourceInput).summaryLabel(), kelm::String(L"Rolling Average"));
    EXPECT_EQ(InputModifierChain(two, SourceInput).summaryLabel(), kelm::String(L"Multiple Filters"));
    EXPECT_EQ(InputModifierChain(two, SourceInput).summaryText(), kelm::String(L"Multiple Filters"));

    // A setup whose display has no time filters: its chains name no such kind.
    useDisplay(FewKindsDisplay);
    fill();
    EXPECT_FALSE(isFilterType(TID_TIME_FILTER_SSR));
    EXPECT_FALSE(isFilterType(TID_RATE_FILTER));
    EXPECT_TRUE(isFilterType(TID_TIMEOUT_SSR));
    EXPECT_EQ(InputModifierChain(one, SourceInput).summaryLabel(), kelm::String(L"Unknown"));
    EXPECT_EQ(InputModifierChain(two, SourceInput).summaryLabel(), kelm::String(L"Multiple Filters"));
    const ChannelFilter::ListModel list(InputModifierChain(one, SourceInput));
    EXPECT_THAT(texts(list), ElementsAre("Unknown", "Unknown"));

    // Opening a setup of the other display again brings the kind back.
    const std::shared_ptr<SetupModel> again = newSetupModel(EveryKindDisplay);
    EXPECT_TRUE(isFilterType(TID_TIME_FILTER_SSR));
    EXPECT_EQ(InputModifierChain(one, SourceInput).summaryLabel(), kelm::String(L"Rolling Average"));
}

