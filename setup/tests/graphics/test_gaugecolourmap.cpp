// The colour map of a gauge input: reading it from the input's colour map modifier, writing it
// back, following the setup's changes and announcing them once per update, and the lifetimes
// of the map, its gauge and its setup.
#include "graphics/setup_gaugecolourmap.h"

#include "channels/setup_inputmodifierchain.h"
#include "document/setup_colourmap.h"
#include "document/setup_itemreferences.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using setuptest::historyRows;
using setuptest::memorySave;
using testsupport::thrownMessage;
using ::testing::ElementsAre;
using ItemPtr = kelm::RCPtr<SetupItem>;
using Items = InputModifierChain::Items;

namespace {

constexpr std::uint16_t WarningInput = 66;

ColourMap styled(std::int32_t style, double start = 0.0, double end = 100.0)
{
    ColourMap map;
    map.setStyle(style);
    map.start = start;
    map.end = end;
    return map;
}

ColourMap custom(std::initializer_list<ColourMapBreakpoint> points)
{
    ColourMap map;
    for (const ColourMapBreakpoint& point : points)
        map.insertBreakpoint(point);
    return map;
}

ColourMap mapOf(SetupItem& holder)
{
    ColourMap map;
    map.readFromItem(holder);
    return map;
}

// Writes a double straight into the store: no node hears of it.
void writeUnheard(SetupItem& item, std::uint16_t vid, double value)
{
    ASSERT_EQ(OB5_setValue(item.storageItem(), vid, &value, sizeof value), OB5_OK);
}

} // namespace

// A new setup with the channel Engine, the preset Heat and the gauge Warning on page 1, whose
// input 66 is connected to Engine.
class GaugeColourMapTest : public ::testing::Test
{
protected:
    GaugeColourMapTest() : m_model(newSetupModel(7))
    {
        m_model->setUndoHandler(&m_history);
        build([&] {
            engine = model().addChannel(6, L"Engine");
            heat = model().setupItem()->appendChild(TID_COLOUR_GRADIENT);
            heat->setString(VID_NAME, L"Heat");
            heatMap().writeAsPreset(*heat);
            const kelm::RCPtr<SetupItemImpl> page = model().setupItem()->appendChild(TID_SCREEN_PAGES);
            page->insertValueT(VID_IDNUM, std::int16_t{1});
            gauge = page->appendChild(TID_GAUGE);
            gauge->setString(VID_NAME, L"Warning");
            gauge->insertValueT(VID_BOOL, std::uint8_t{1});
            setOrRemoveReference(*gauge, WarningInput, engine.get());
        });
    }
    ~GaugeColourMapTest() override
    {
        if (m_model)
            m_model->setUndoHandler(nullptr);
    }

    SetupModel& model() { return *m_model; }
    InputModifierChain chain() { return InputModifierChain(gauge, WarningInput); }

    static ColourMap heatMap()
    {
        ColourMap map = custom({{{0, 0, 0, 255}, 0.0}, {{255, 64, 0, 255}, 1.0}});
        map.start = 20.0;
        map.end = 120.0;
        return map;
    }

    // Fixture edits form a step of their own, which the history then forgets.
    void build(const std::function<void()>& fill)
    {
        {
            const kelm::SetupUndoScope scope(model(), kelm::String(L"Fixture"));
            fill();
        }
        model().clearUndo();
    }

    // Builds the gauge's colour map modifier holding the map.
    ItemPtr giveMap(const ColourMap& map)
    {
        ItemPtr holder;
        build([&] { holder = chain().writeColourMap(map); });
        return holder;
    }

    void attach()
    {
        m_map.attach(gauge, WarningInput);
        m_map.changed().connect([this] { ++changes; });
    }

    // One edit in a setup update of its own.
    void write(const ItemPtr& node, std::uint16_t vid, double value)
    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"Edit"));
        node->insertValueT(vid, value);
    }

    void undo()
    {
        m_history.undo();
        model().flushNodeEvents();
    }

    std::int32_t channelCount() { return model().setupItem()->childCount(TID_OUTPUT); }
    std::uint8_t usesMap() { return gauge->getValueOr<std::uint8_t>(VID_BOOL, 9); }
    std::vector<std::uint8_t> stored() { return memorySave(model().session().handle()); }

    std::shared_ptr<SetupModel> m_model;
    kelm::CommandHistory m_history;
    ItemPtr engine, heat, gauge;
    GaugeColourMap m_map;
    int changes = 0;
};

TEST_F(GaugeColourMapTest, AnEqualMapWritesNothingEvenOverAChangedStore)
{
    const ColourMap map = custom({{{10, 20, 30, 255}, 0.2}, {{40, 50, 60, 255}, 0.8}});
    const ItemPtr holder = giveMap(map);
    attach();
    ASSERT_EQ(m_map.value(), map);

    // Edited behind the setup's back: the map hears nothing and keeps its copy.
    writeUnheard(*holder, VID_MIN, -50.0);
    const std::vector<std::uint8_t> before = stored();
    m_map.setValue(map);
    EXPECT_EQ(stored(), before);
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State"));
    EXPECT_EQ(m_map.value(), map);
    EXPECT_EQ(changes, 0);
}

TEST_F(GaugeColourMapTest, AStaleCopyIsReadBeforeItIsCompared)
{
    // Freshly attached, nothing read yet: the copy is the default map (None), the setup holds
    // a colour map. Setting None must still take the modifier away.
    const ItemPtr holder = giveMap(styled(ColourMap::Sunrise));
    attach();
    m_map.setValue(ColourMap());
    EXPECT_FALSE(holder->isAttached());
    EXPECT_FALSE(chain().colourMapItem());
    EXPECT_EQ(usesMap(), 0);
    EXPECT_EQ(m_map.value(), ColourMap());
}

TEST_F(GaugeColourMapTest, NoneWithoutAModifierChangesOnlyTheFlag)
{
    attach();
    ASSERT_EQ(m_map.value(), ColourMap());
    const std::vector<std::uint8_t> before = stored();
    const std::int32_t channels = channelCount();
    // Another range makes it a different map.
    m_map.setValue(styled(ColourMap::None, 10.0, 20.0));
    EXPECT_EQ(usesMap(), 0);
    EXPECT_EQ(channelCount(), channels);
    EXPECT_TRUE(chain().items().empty());
    EXPECT_EQ(chain().sourceItem(), engine);
    // Put the flag back unheard: the rest of the store is as it was.
    const std::uint8_t on = 1;
    ASSERT_EQ(OB5_setValue(gauge->storageItem(), VID_BOOL, &on, sizeof on), OB5_OK);
    EXPECT_EQ(stored(), before);
}

TEST_F(GaugeColourMapTest, AMapOnAChainWithoutModifierAddsExactlyOne)
{
    ColourMap shared;
    shared.setSharedPresetFromItem(*heat);
    const struct
    {
        const char* what;
        ColourMap map;
    } cases[] = {
        {"built-in", styled(ColourMap::Colour7, -5.0, 5.0)},
        {"custom", custom({{{1, 2, 3, 255}, 0.0}, {{4, 5, 6, 255}, 0.5}})},
        {"shared preset", shared},
    };
    attach();
    ASSERT_EQ(m_map.value(), ColourMap());
    const std::vector<std::uint8_t> before = stored();
    const std::int32_t channels = channelCount();
    for (const auto& c : cases) {
        m_map.setValue(c.map);
        EXPECT_EQ(channelCount(), channels + 1) << c.what;
        const Items items = chain().items();
        ASSERT_EQ(items.size(), 1u) << c.what;
        EXPECT_EQ(chain().colourMapItem(), items[0]) << c.what;
        EXPECT_EQ(chain().sourceItem(), engine) << c.what;
        EXPECT_EQ(mapOf(*items[0]), c.map) << c.what;
        EXPECT_EQ(usesMap(), 1) << c.what;
        EXPECT_EQ(m_map.value(), c.map) << c.what;
        // One step, which takes it all back.
        EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "GaugeColourMap::setValue")) << c.what;
        undo();
        EXPECT_EQ(stored(), before) << c.what;
        // Without a modifier the map is None with no breakpoints; the range stays.
        const ColourMap none = m_map.value();
        EXPECT_EQ(none.style, ColourMap::None) << c.what;
        EXPECT_TRUE(none.breakpoints.empty()) << c.what;
        model().clearUndo();
    }
}

TEST_F(GaugeColourMapTest, EventsOfOneUpdateAnnounceTheChangeOnce)
{
    const ColourMap map = custom({{{10, 20, 30, 255}, 0.0}, {{40, 50, 60, 255}, 1.0}});
    const ItemPtr holder = giveMap(map);
    const ItemPtr gradient = holder->getReference(ColourMap::GradientReference);
    ASSERT_TRUE(gradient);
    ItemPtr stranger;
    build([&] { stranger = model().addChannel(6, L"Stranger"); });
    attach();
    m_map.value();

    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"Three edits"));
        gauge->insertValueT(VID_MIN, 1.0);
        holder->insertValueT(VID_MAX, 250.0);
        gradient->insertValueT(VID_MIN, 3.0);
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m_map.value().end, 250.0);

    // Each of the three nodes alone is heard; others are not.
    for (const ItemPtr& node : {gauge, holder, gradient}) {
        write(node, VID_MAX, 300.0 + changes);
        m_map.value();
    }
    EXPECT_EQ(changes, 4);
    write(stranger, VID_MAX, 1.0);
    EXPECT_EQ(changes, 4);

    // Until the map is read again, further changes add nothing to announce.
    write(holder, VID_MAX, 500.0);
    write(gauge, VID_MAX, 600.0);
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(m_map.value().end, 500.0);
}

TEST_F(GaugeColourMapTest, AMapNotYetReadHasNothingToAnnounce)
{
    // Attaching makes the copy stale; until it is read, changes are not news to anyone.
    giveMap(styled(ColourMap::Sunrise));
    attach();
    write(gauge, VID_MAX, 1.0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(m_map.value().style, ColourMap::Sunrise);
    write(gauge, VID_MAX, 2.0);
    EXPECT_EQ(changes, 1);

    // Reattaching starts stale again.
    m_map.attach(gauge, WarningInput);
    write(gauge, VID_MAX, 3.0);
    EXPECT_EQ(changes, 1);
}

TEST_F(GaugeColourMapTest, NoneOverAModifierRemovesItAndClearsTheFlag)
{
    const ItemPtr holder = giveMap(styled(ColourMap::Colour5));
    attach();
    ASSERT_EQ(m_map.value().style, ColourMap::Colour5);
    m_map.setValue(ColourMap());
    EXPECT_FALSE(holder->isAttached());
    EXPECT_TRUE(chain().items().empty());
    EXPECT_EQ(chain().sourceItem(), engine);
    EXPECT_EQ(usesMap(), 0);

    // A second map goes into one new modifier and sets the flag again.
    m_map.setValue(styled(ColourMap::BlueRed, 1.0, 2.0));
    m_map.setValue(styled(ColourMap::Monochrome, 1.0, 2.0));
    ASSERT_EQ(chain().items().size(), 1u);
    EXPECT_EQ(mapOf(*chain().items()[0]), styled(ColourMap::Monochrome, 1.0, 2.0));
    EXPECT_EQ(usesMap(), 1);
}

TEST_F(GaugeColourMapTest, OnlyAModifierLeadingToAGradientHoldsTheMap)
{
    // A modifier of another kind, whose reference 65 leads to a channel and not a gradient.
    ItemPtr other;
    build([&] {
        other = chain().addModifier(16);
        ASSERT_TRUE(other->setReference(ColourMap::GradientReference, VID_NAME, *engine));
    });
    ASSERT_TRUE(other);
    EXPECT_FALSE(chain().colourMapItem());
    attach();
    EXPECT_EQ(m_map.value().style, ColourMap::None);

    const ColourMap map = styled(ColourMap::Incandescent, 0.0, 10.0);
    m_map.setValue(map);
    const Items items = chain().items();
    ASSERT_EQ(items.size(), 2u);
    const ItemPtr holder = chain().colourMapItem();
    ASSERT_TRUE(holder);
    EXPECT_NE(holder, other);
    EXPECT_EQ(mapOf(*holder), map);
    EXPECT_EQ(other->getReference(ColourMap::GradientReference), engine);

    m_map.setValue(ColourMap());
    EXPECT_THAT(chain().items(), ElementsAre(other));
    EXPECT_EQ(chain().sourceItem(), engine);
    EXPECT_EQ(usesMap(), 0);
}

TEST_F(GaugeColourMapTest, ListeningFollowsTheHolder)
{
    const ItemPtr holder = giveMap(styled(ColourMap::Monochrome));
    const ItemPtr defaultGradient = holder->getReference(ColourMap::GradientReference);
    attach();
    m_map.value();

    // The modifier goes by another way than the map: the gauge's reference changes.
    chain().removeColourMap();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m_map.value().style, ColourMap::None);
    write(defaultGradient, VID_MIN, 7.0);
    EXPECT_EQ(changes, 1);

    // A new holder, which leads to the preset: both are heard from now on.
    ColourMap shared;
    shared.setSharedPresetFromItem(*heat);
    const ItemPtr added = chain().writeColourMap(shared);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(m_map.value(), shared);
    write(added, VID_MIN, 1.0);
    EXPECT_EQ(changes, 3);
    m_map.value();
    write(heat, VID_MIN, 2.0);
    EXPECT_EQ(changes, 4);
    write(defaultGradient, VID_MIN, 8.0);
    EXPECT_EQ(changes, 4);
}

TEST_F(GaugeColourMapTest, EditingTheSharedPresetShowsItsNewBreakpoints)
{
    ColourMap shared;
    shared.setSharedPresetFromItem(*heat);
    giveMap(shared);
    attach();
    ASSERT_EQ(m_map.value().breakpoints, heatMap().breakpoints);

    ColourMap edited = heatMap();
    edited.insertBreakpoint({{0, 255, 0, 255}, 0.5});
    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"Edit Heat"));
        edited.writeAsPreset(*heat);
    }
    EXPECT_EQ(changes, 1);
    const ColourMap shown = m_map.value();
    EXPECT_EQ(shown.breakpoints, edited.breakpoints);
    EXPECT_EQ(shown.style, ColourMap::SharedPreset);

    // Deleted, the preset leaves a map that reads as none.
    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"Delete Heat"));
        heat->removeFromParent();
    }
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(m_map.value().style, ColourMap::None);
}

TEST_F(GaugeColourMapTest, AMapWhosePresetWasDeletedIsReplacedInItsOwnModifier)
{
    ColourMap shared;
    shared.setSharedPresetFromItem(*heat);
    const ItemPtr holder = giveMap(shared);
    build([&] { heat->removeFromParent(); });
    attach();
    ASSERT_EQ(m_map.value().style, ColourMap::None);

    // The modifier still holds the map, whose preset is gone: a new map goes into it.
    const ColourMap map = styled(ColourMap::BlueRed, 0.0, 5.0);
    m_map.setValue(map);
    EXPECT_THAT(chain().items(), ElementsAre(holder));
    EXPECT_EQ(mapOf(*holder), map);
}

TEST_F(GaugeColourMapTest, ADetachedMapRefusesToWriteAndHearsNothing)
{
    const kelm::String refused(L"GaugeColourMap::setValue gauge_ is null");
    GaugeColourMap never;
    EXPECT_EQ(thrownMessage([&] { never.setValue(styled(ColourMap::BlueRed)); }), refused);
    EXPECT_EQ(never.value(), ColourMap());

    const ColourMap map = styled(ColourMap::DeepSea, 1.0, 2.0);
    giveMap(map);
    attach();
    ASSERT_EQ(m_map.value(), map);
    m_map.detach();
    EXPECT_FALSE(m_map.isAttached());
    const std::vector<std::uint8_t> before = stored();
    EXPECT_EQ(thrownMessage([&] { m_map.setValue(ColourMap()); }), refused);
    EXPECT_EQ(stored(), before);
    // The copy stays as it was.
    chain().removeColourMap();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(m_map.value(), map);

    // A null item leaves it detached.
    m_map.attach(nullptr, WarningInput);
    EXPECT_FALSE(m_map.isAttached());
}

TEST_F(GaugeColourMapTest, DetachingLeavesNoListenerBehind)
{
    // Detached after reading a holder and its gradient, the map must be gone from all three
    // nodes: an event on any of them afterwards reaches nothing, not even a destroyed map.
    const ItemPtr holder = giveMap(styled(ColourMap::Colour7));
    const ItemPtr gradient = holder->getReference(ColourMap::GradientReference);
    ASSERT_TRUE(gradient);
    for (const bool destroy : {false, true}) {
        auto owned = std::make_unique<GaugeColourMap>();
        owned->attach(gauge, WarningInput);
        int heard = 0;
        owned->changed().connect([&heard] { ++heard; });
        ASSERT_EQ(owned->value().style, ColourMap::Colour7);
        owned->detach();
        if (destroy)
            owned.reset();
        for (const ItemPtr& node : {gauge, holder, gradient})
            write(node, VID_MAX, 10.0);
        if (owned) {
            // Bound again, it starts from the setup and hears only what comes after.
            owned->attach(gauge, WarningInput);
            EXPECT_EQ(owned->value().end, 10.0);
            write(holder, VID_MAX, 20.0);
            EXPECT_EQ(heard, 1);
            EXPECT_EQ(owned->value().end, 20.0);
        }
    }
}

TEST_F(GaugeColourMapTest, TheMapMayOutliveItsGaugeAndItsSetup)
{
    giveMap(styled(ColourMap::Sunrise));
    // The gauge's page goes while the map is attached; the map then goes, and the setup keeps
    // on announcing updates.
    {
        GaugeColourMap map;
        map.attach(gauge, WarningInput);
        map.value();
        gauge->parentItem()->removeFromParent();
    }
    write(engine, VID_MIN, 1.0);

    // The setup goes first.
    auto other = newSetupModel(7);
    const kelm::RCPtr<SetupItemImpl> otherGauge = other->setupItem()->appendChild(TID_GAUGE);
    GaugeColourMap map;
    map.attach(otherGauge, WarningInput);
    map.value();
    other.reset();
    map.detach();

    // A slot may destroy the map that emits.
    auto owned = std::make_unique<GaugeColourMap>();
    owned->attach(engine, 1);
    owned->value();
    owned->changed().connect([&owned] { owned.reset(); });
    write(engine, VID_MIN, 2.0);
    EXPECT_FALSE(owned);
}

TEST_F(SetupModelTest, AGaugeColourMapNeedsASharedSetup)
{
    GaugeColourMap map;
    EXPECT_EQ(thrownMessage([&] { map.attach(channel(0), WarningInput); }),
              kelm::String(L"GaugeColourMap::attach: the setup is not shared"));
    EXPECT_FALSE(map.isAttached());
}
