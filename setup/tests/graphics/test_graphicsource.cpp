// Graphic sources over a new setup whose graphic look-ups are answered by a small library
// double: the selector's value look-up and its cache, the entry count, the gauge item's choice
// read and written through references 69 and 1, and reads that find nothing.
#include "document/setup_companions.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicsource.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "base/kelm_exception.h"

#include <gmock/gmock.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

// The setup's graphics as the graphic model lists them: one cached file source per TID_BITMAP
// item of the setup item, found by item or by stored name.
class GraphicSourceTestLibrary final : public SetupGraphicModel
{
public:
    explicit GraphicSourceTestLibrary(::Setup& setup) : m_setup(setup) {}

    void clearGraphics() override { m_sources.clear(); }

    kelm::GuardedPtr<GraphicSource> findSourceByName(const kelm::String& name) const override
    {
        const kelm::RCPtr<SetupItemImpl> setupItem = m_setup.setupItem();
        for (std::int32_t i = 0; i < setupItem->childCount(TID_BITMAP); ++i) {
            const kelm::RCPtr<SetupItem> item = setupItem->childAt(TID_BITMAP, i);
            if (item->getString(VID_FILE_NAME) == name)
                return sourceForItem(item);
        }
        return {};
    }

    kelm::GuardedPtr<GraphicSource> sourceForItem(const kelm::RCPtr<SetupItem>& item) const override
    {
        if (!item || item->typeId() != TID_BITMAP)
            return {};
        std::unique_ptr<GraphicSourceFile>& source = m_sources[item.get()];
        if (!source)
            source = std::make_unique<GraphicSourceFile>(Graphic::fromItem(item));
        return source.get();
    }

    kelm::GuardedPtr<GraphicSource> addGraphicFromFile(const kelm::String&, const kelm::String&) override { return {}; }

private:
    ::Setup& m_setup;
    // The sources hold their items, so no key is reused while it is in the map.
    mutable std::map<const SetupItem*, std::unique_ptr<GraphicSourceFile>> m_sources;
};

class GraphicSourceTestInputs final : public SetupGraphicInputModel
{
public:
    kelm::GuardedPtr<GraphicSource> sourceForItem(const kelm::RCPtr<SetupItem>& item) const override
    {
        if (!item || item->typeId() != TID_OUTPUT)
            return {};
        std::unique_ptr<GraphicSourceInput>& source = m_sources[item.get()];
        if (!source)
            source = std::make_unique<GraphicSourceInput>(item);
        return source.get();
    }

private:
    mutable std::map<const SetupItem*, std::unique_ptr<GraphicSourceInput>> m_sources;
};

// Installs the two doubles as the graphic companions while it lives.
class GraphicSourceTestCompanions
{
public:
    GraphicSourceTestCompanions() : m_saved(setupCompanionFactories())
    {
        setupCompanionFactories().graphicModel = [](::Setup& setup) {
            return std::make_unique<GraphicSourceTestLibrary>(setup);
        };
        setupCompanionFactories().graphicInputs = [](::Setup&) { return std::make_unique<GraphicSourceTestInputs>(); };
    }
    ~GraphicSourceTestCompanions() { setupCompanionFactories() = m_saved; }
    GraphicSourceTestCompanions(const GraphicSourceTestCompanions&) = delete;
    GraphicSourceTestCompanions& operator=(const GraphicSourceTestCompanions&) = delete;

private:
    SetupCompanionFactories m_saved;
};

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// A new setup with three graphics a.png (32 x 32), b.png and c.png (64 x 32), a graphic
// selector channel "Sel" with entries valued 0, 1, 2 showing a, b, c, and a gauge item
// (a TID_GAUGE under the setup item) to store choices in.
class GraphicSourceTest : public SetupChannelTest
{
protected:
    static void SetUpTestSuite()
    {
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxInitAllImageHandlers();
    }

    GraphicSourceTest()
    {
        useSetup(newSetupModel(DisplayType));
        m_a = addGraphic("dir/a.png", 32, 32);
        m_b = addGraphic("b.png", 64, 32);
        m_c = addGraphic("c.png", 64, 32);
        m_channelItem = output("Sel", 10);
        m_selector = std::make_unique<GraphicSourceInput>(m_channelItem);
        edit([&] {
            m_selector->setEntryCount(3);
            m_selector->setGraphicAt(0, m_a);
            m_selector->setGraphicAt(1, m_b);
            m_selector->setGraphicAt(2, m_c);
            m_gauge = kelm::RCPtr<SetupItem>(setupItem().appendChild(TID_GAUGE).get());
            return 0;
        });
    }

    ~GraphicSourceTest() override
    {
        m_selector.reset();
        m_model.reset();   // before the companion factories are restored
    }

    kelm::GuardedPtr<Graphic> addGraphic(const char* name, int width, int height)
    {
        const std::unique_ptr<Graphic> added =
            Graphic::newFromBitmap(model(), kelm::String::fromUtf8(name), wxBitmap(wxImage(width, height)));
        return model().graphicOf(added->item())->graphicAt(0);
    }

    kelm::GuardedPtr<GraphicSource> fileSource(const kelm::GuardedPtr<Graphic>& graphic)
    {
        return model().graphicOf(graphic->item());
    }

    kelm::RCPtr<SetupItem> entry(int index) { return m_selector->selectorItem()->childAt(TID_GROUP, index); }

    void setEntryValue(int index, double value)
    {
        edit([&] { return entry(index)->insertValueT(VID_DOUBLE, value); });
    }

    GraphicSourceTestCompanions m_graphicCompanions;
    ScopedChannelCompanion m_channelCompanion;
    kelm::GuardedPtr<Graphic> m_a, m_b, m_c;
    kelm::RCPtr<SetupItem> m_channelItem;
    kelm::RCPtr<SetupItem> m_gauge;
    std::unique_ptr<GraphicSourceInput> m_selector;
};

TEST_F(GraphicSourceTest, AValueSelectsTheEntryOfTheSameTruncatedIntegerElseEntryZero)
{
    ASSERT_EQ(m_selector->count(), 3);
    ASSERT_EQ(m_selector->valueAt(2), 2.0);
    struct Case
    {
        double value;
        const kelm::GuardedPtr<Graphic>& want;
    } cases[] = {
        {1.7, m_b},  {-0.5, m_a}, {0.0, m_a}, {2.99, m_c}, {5.0, m_a},  {-1.0, m_a},
        {NaN, m_a},  {1e12, m_a}, {-1e12, m_a}, {std::numeric_limits<double>::infinity(), m_a},
        {2147483648.0, m_a}, {-2147483649.0, m_a},
    };
    for (const Case& c : cases) {
        m_selector->refresh();
        EXPECT_EQ(m_selector->graphicForValue(c.value).get(), c.want.get()) << c.value;
    }
}

TEST_F(GraphicSourceTest, EntryValuesOutsideTheIntegerRangeMatchNothing)
{
    // A huge or NaN entry value must not match a huge or NaN channel value (both truncations
    // are undefined); a value just inside the range still matches.
    setEntryValue(1, 1e12);
    setEntryValue(2, NaN);
    for (double value : {1e12, NaN})
        EXPECT_EQ(m_selector->graphicForValue(value).get(), m_a.get()) << value;
    setEntryValue(1, 2147483647.5);
    EXPECT_EQ(m_selector->graphicForValue(2147483647.0).get(), m_b.get());
    setEntryValue(2, -2147483648.9);
    EXPECT_EQ(m_selector->graphicForValue(-2147483648.0).get(), m_c.get());
}

TEST_F(GraphicSourceTest, TheSameValueAnswersFromTheCacheUntilRefresh)
{
    EXPECT_EQ(m_selector->graphicForValue(1.7).get(), m_b.get());
    setEntryValue(1, 7.0);   // the source follows no events: its cache still answers
    EXPECT_EQ(m_selector->graphicForValue(1.7).get(), m_b.get());
    m_selector->refresh();
    EXPECT_EQ(m_selector->graphicForValue(1.7).get(), m_a.get()) << "walked again: nothing matches 1";

    EXPECT_EQ(m_selector->graphicForValue(7.2).get(), m_b.get());
    setEntryValue(1, 1.0);
    m_selector->unload();
    EXPECT_EQ(m_selector->graphicForValue(7.2).get(), m_a.get()) << "unload drops the cache too";
}

TEST_F(GraphicSourceTest, ANaNIsNeverAnsweredFromTheCache)
{
    EXPECT_EQ(m_selector->graphicForValue(NaN).get(), m_a.get());
    edit([&] {
        m_selector->setGraphicAt(0, m_c);
        return 0;
    });
    EXPECT_EQ(m_selector->graphicForValue(NaN).get(), m_c.get());
}

TEST_F(GraphicSourceTest, EntryCountBelowTwoChangesNothingAndShrinkingKeepsTheAlternatives)
{
    edit([&] {
        m_selector->setEntryCount(4);
        for (int index = 1; index < 4; ++index)
            m_selector->setAltGraphicAt(index, m_a);
        m_selector->setGraphicAt(3, m_a);
        return 0;
    });
    ASSERT_EQ(m_selector->count(), 4);
    EXPECT_EQ(m_selector->valueAt(3), 3.0);
    for (std::uint16_t id : {1000, 1001, 1002, 2000, 2001, 2002})
        ASSERT_TRUE(m_channelItem->getReference(id)) << id;
    for (int n : {1, 0, -5}) {
        m_selector->setEntryCount(n);
        EXPECT_EQ(m_selector->count(), 4) << n;
    }

    edit([&] {
        m_selector->setEntryCount(2);
        return 0;
    });
    EXPECT_EQ(m_selector->count(), 2);
    EXPECT_FALSE(m_channelItem->getReference(1002));
    EXPECT_FALSE(m_channelItem->getReference(1001));
    EXPECT_TRUE(m_channelItem->getReference(1000)) << "entry 1 keeps its graphic";
    EXPECT_TRUE(m_channelItem->getReference(69));
    for (std::uint16_t alternative : {2000, 2001, 2002})
        EXPECT_TRUE(m_channelItem->getReference(alternative)) << alternative;

    edit([&] {
        m_selector->removeLastEntry();
        return 0;
    });
    EXPECT_EQ(m_selector->count(), 2) << "a selector keeps at least two entries";
}

TEST_F(GraphicSourceTest, AnAddedEntryIsValuedOneAboveTheLastWithZeroTimes)
{
    setEntryValue(2, 7.5);
    edit([&] {
        m_selector->addEntry();
        return 0;
    });
    ASSERT_EQ(m_selector->count(), 4);
    EXPECT_EQ(m_selector->valueAt(3), 8.5);
    for (std::uint16_t vid : {VID_DURATION, VID_ON_TIME, VID_OFF_TIME}) {
        double time = -1.0;
        EXPECT_TRUE(entry(3)->getValueTP(vid, time)) << vid;
        EXPECT_EQ(time, 0.0) << vid;
    }
}

TEST_F(GraphicSourceTest, AnEntryAddedToASelectorOfOneEntryIsValuedZero)
{
    edit([&] { return entry(1)->removeFromParent(), entry(1)->removeFromParent(), 0; });
    ASSERT_EQ(m_selector->count(), 1);
    edit([&] {
        m_selector->addEntry();
        return 0;
    });
    ASSERT_EQ(m_selector->count(), 2);
    EXPECT_EQ(m_selector->valueAt(1), 0.0);
}

TEST_F(GraphicSourceTest, SelfTestValuesLiveOnEntryZero)
{
    EXPECT_EQ(m_selector->selfTestIconIndex(), 0);
    EXPECT_EQ(m_selector->selfTestDelay(), 0.0);
    edit([&] {
        m_selector->setSelfTestIconIndex(2);
        m_selector->setSelfTestDelay(1.5);
        return 0;
    });
    EXPECT_EQ(m_selector->selfTestIconIndex(), 2);
    EXPECT_EQ(m_selector->selfTestDelay(), 1.5);
    std::uint32_t stored = 0;
    EXPECT_TRUE(entry(0)->getValueTP(VID_SELF_TEST_ICON_INDEX, stored));
    EXPECT_EQ(stored, 2u);
    EXPECT_FALSE(entry(1)->hasValue(VID_SELF_TEST_DELAY));
}

TEST_F(GraphicSourceTest, ReferenceIdsOfEntriesAndTheirAlternatives)
{
    struct Case
    {
        int index;
        std::uint16_t graphic, alternative;
    } cases[] = {{-1, 69, 107}, {0, 69, 107}, {1, 1000, 2000}, {5, 1004, 2004}, {70000, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(GraphicSourceInput::graphicRefId(c.index), c.graphic) << c.index;
        EXPECT_EQ(GraphicSourceInput::altGraphicRefId(c.index), c.alternative) << c.index;
    }
}

TEST_F(GraphicSourceTest, GraphicsAndAlternativesAreSetAndClearedByReference)
{
    EXPECT_FALSE(m_selector->altGraphicAt(1));
    edit([&] {
        m_selector->setAltGraphicAt(1, m_c);
        return 0;
    });
    EXPECT_EQ(m_selector->altGraphicAt(1).get(), m_c.get());
    EXPECT_EQ(m_channelItem->getReferenceVid(2000), VID_FILE_NAME);

    const std::unique_ptr<Graphic> temporary = Graphic::temporaryFromBitmap(L"t.png", wxBitmap(wxImage(2, 2)));
    edit([&] {
        m_selector->setGraphicAt(2, temporary.get());   // no item to refer to: cleared
        m_selector->setAltGraphicAt(1, nullptr);
        return 0;
    });
    EXPECT_FALSE(m_selector->graphicAt(2));
    EXPECT_FALSE(m_channelItem->getReference(1001));
    EXPECT_FALSE(m_selector->altGraphicAt(1));
}

TEST_F(GraphicSourceTest, OnlyGraphicAndFirstGraphicSize)
{
    EXPECT_FALSE(m_selector->hasOnlyGraphicAt(1));
    EXPECT_EQ(m_selector->firstGraphicSize(), wxSize(32, 32));
    edit([&] {
        m_selector->setGraphicAt(0, nullptr);
        m_selector->setGraphicAt(2, nullptr);
        return 0;
    });
    EXPECT_TRUE(m_selector->hasOnlyGraphicAt(1));
    EXPECT_FALSE(m_selector->hasOnlyGraphicAt(0));
    EXPECT_EQ(m_selector->firstGraphicSize(), wxSize(64, 32));
    edit([&] {
        m_selector->setGraphicAt(1, nullptr);
        return 0;
    });
    EXPECT_FALSE(m_selector->hasOnlyGraphicAt(1));
    EXPECT_EQ(m_selector->firstGraphicSize(), wxSize(0, 0));
    EXPECT_FALSE(m_selector->thumbnail(wxSize(16, 16)).IsOk());
    EXPECT_TRUE(fileSource(m_b)->hasOnlyGraphicAt(0));
}

TEST_F(GraphicSourceTest, TheInputSourceIsNamedAfterItsChannel)
{
    EXPECT_EQ(m_selector->name(), L"Sel");
    EXPECT_EQ(m_selector->fullName(), L"Sel");
    for (int role : {5, 6, 17, 0})
        EXPECT_EQ(m_selector->text(role), L"Sel") << role;
    EXPECT_TRUE(m_selector->isInput());
    EXPECT_EQ(m_selector->asInput().get(), m_selector.get());
    EXPECT_EQ(m_selector->item(), m_channelItem);
    ASSERT_TRUE(m_selector->channel());
    EXPECT_EQ(m_selector->channel()->name(), L"Sel");
    EXPECT_EQ(m_selector->channelItem(), m_channelItem);
    EXPECT_EQ(m_selector->selectorItem()->typeId(), TID_BITMAP_SEL);
}

TEST_F(GraphicSourceTest, TheFileSourceShowsItsGraphicWhateverTheIndex)
{
    const kelm::GuardedPtr<GraphicSource> source = fileSource(m_a);
    EXPECT_EQ(source->name(), L"a.png");
    EXPECT_EQ(source->fullName(), L"dir/a.png");
    EXPECT_EQ(source->text(5), L"a.png");
    EXPECT_EQ(source->text(6), L"a.png") << "its folder does not exist here";
    EXPECT_EQ(source->text(17), L"dir/a.png");
    EXPECT_EQ(source->text(9), L"");
    EXPECT_EQ(source->count(), 1);
    EXPECT_EQ(source->valueAt(0), 0.0);
    for (int index : {0, 3, -1})
        EXPECT_EQ(source->graphicAt(index).get(), m_a.get()) << index;
    EXPECT_EQ(source->graphicForValue(NaN).get(), m_a.get());
    EXPECT_FALSE(source->isInput());
    EXPECT_FALSE(source->asInput());
    EXPECT_EQ(source->thumbnail(wxSize(16, 16)).GetSize(), wxSize(16, 16));

    edit([&] { return source->item()->setString(VID_FILE_NAME, L"other/z.png"); });
    source->refresh();
    EXPECT_EQ(source->fullName(), L"other/z.png");
    EXPECT_EQ(source->name(), L"z.png");

    source->unload();
    EXPECT_FALSE(source->graphicAt(0));
    EXPECT_EQ(source->text(5), L"");
}

TEST_F(GraphicSourceTest, GaugeChoiceIsReadFromReference69BeforeReference1)
{
    EXPECT_EQ(GraphicSource::fromGaugeItem(nullptr).get(), GraphicSource::nullSource().get());
    EXPECT_EQ(GraphicSource::fromGaugeItem(m_gauge).get(), GraphicSource::nullSource().get());

    edit([&] { return m_gauge->setReference(1, VID_NAME, *m_channelItem); });
    const kelm::GuardedPtr<GraphicSource> input = GraphicSource::fromGaugeItem(m_gauge);
    ASSERT_TRUE(input);
    EXPECT_TRUE(input->isInput());
    EXPECT_EQ(input->item(), m_channelItem);

    edit([&] { return m_gauge->setReference(69, VID_FILE_NAME, *m_b->item()); });
    EXPECT_EQ(GraphicSource::fromGaugeItem(m_gauge).get(), fileSource(m_b).get());
}

TEST_F(GraphicSourceTest, WritingAChoiceSetsOneReferenceAndClearsTheOther)
{
    const kelm::GuardedPtr<GraphicSource> file = fileSource(m_b);
    edit([&] {
        file->writeTo(*m_gauge);
        return 0;
    });
    EXPECT_EQ(m_gauge->getReference(69), m_b->item());
    EXPECT_FALSE(m_gauge->getReference(1));

    edit([&] {
        m_selector->writeTo(*m_gauge);
        return 0;
    });
    EXPECT_FALSE(m_gauge->getReference(69));
    EXPECT_EQ(m_gauge->getReference(1), m_channelItem);

    edit([&] {
        GraphicSource::nullSource()->writeTo(*m_gauge);
        return 0;
    });
    EXPECT_FALSE(m_gauge->getReference(69));
    EXPECT_FALSE(m_gauge->getReference(1));
}

TEST_F(GraphicSourceTest, AnUnloadedFileSourceClearsReference1AndLeaves69)
{
    edit([&] {
        m_gauge->setReference(69, VID_FILE_NAME, *m_a->item());
        m_gauge->setReference(1, VID_NAME, *m_channelItem);
        return 0;
    });
    const kelm::GuardedPtr<GraphicSource> file = fileSource(m_b);
    file->unload();
    edit([&] {
        file->writeTo(*m_gauge);
        return 0;
    });
    EXPECT_FALSE(m_gauge->getReference(1));
    EXPECT_EQ(m_gauge->getReference(69), m_a->item());
}

TEST_F(GraphicSourceTest, TheNullSourceIsOneObjectThatHoldsNothing)
{
    const kelm::GuardedPtr<GraphicSource> none = GraphicSource::nullSource();
    ASSERT_TRUE(none);
    EXPECT_EQ(GraphicSource::nullSource().get(), none.get());
    EXPECT_EQ(none->count(), 0);
    EXPECT_FALSE(none->graphicAt(0));
    EXPECT_FALSE(none->graphicForValue(1.0));
    EXPECT_FALSE(none->item());
    EXPECT_FALSE(none->asInput());
    EXPECT_EQ(none->name(), L"");
    EXPECT_EQ(none->firstGraphicSize(), wxSize(0, 0));
    EXPECT_FALSE(none->hasOnlyGraphicAt(0));
}

TEST_F(GraphicSourceTest, AChannelWithoutSelectorReadsZeroAndTakesNoEntries)
{
    GraphicSourceInput plain(output("Plain"));
    EXPECT_FALSE(plain.selectorItem());
    edit([&] {
        plain.setEntryCount(4);
        plain.addEntry();
        plain.setSelfTestIconIndex(3);
        plain.setSelfTestDelay(2.0);
        return 0;
    });
    EXPECT_EQ(plain.count(), 0);
    EXPECT_EQ(plain.valueAt(0), 0.0);
    EXPECT_EQ(plain.selfTestIconIndex(), 0);
    EXPECT_EQ(plain.selfTestDelay(), 0.0);
    EXPECT_FALSE(plain.graphicForValue(1.0));
    EXPECT_FALSE(plain.graphicAt(0));
}

TEST_F(GraphicSourceTest, EntriesWithoutAValueReadZeroAndMatchNothing)
{
    edit([&] { return entry(1)->deleteValue(VID_DOUBLE); });
    EXPECT_EQ(m_selector->valueAt(1), 0.0);
    EXPECT_EQ(m_selector->graphicForValue(1.0).get(), m_a.get());
    EXPECT_EQ(m_selector->valueAt(-1), 0.0);
    EXPECT_EQ(m_selector->valueAt(3), 0.0);
}

TEST_F(GraphicSourceTest, RemovedGraphicsAndChannelsReadAsNothing)
{
    edit([&] {
        m_gauge->setReference(1, VID_NAME, *m_channelItem);
        m_b->item()->removeFromParent();
        return 0;
    });
    EXPECT_FALSE(m_selector->graphicAt(1)) << "a dangling reference";
    EXPECT_FALSE(m_selector->graphicForValue(1.0)) << "entry 1 matches; its graphic is gone";

    edit([&] {
        m_channelItem->removeFromParent();
        return 0;
    });
    ASSERT_FALSE(m_channelItem->isAttached());
    m_selector->refresh();
    EXPECT_FALSE(m_selector->selectorItem());
    EXPECT_EQ(m_selector->count(), 0);
    EXPECT_FALSE(m_selector->graphicForValue(0.0));
    EXPECT_FALSE(m_selector->graphicAt(0));
    EXPECT_FALSE(m_selector->channel());
    EXPECT_EQ(m_selector->name(), L"");
    edit([&] {
        m_selector->setEntryCount(5);
        m_selector->setGraphicAt(0, m_a);
        m_selector->writeTo(*m_gauge);
        return 0;
    });
    EXPECT_EQ(m_gauge->getReferenceVid(1), 0) << "a detached channel is no choice: the dangling record goes";
}

TEST_F(GraphicSourceTest, NegativeValuesTruncateTowardZeroNotDownwards)
{
    // Entries valued 0, -1 and -2: rounding down would send -1.7 to entry 2 and -0.9 to
    // entry 1.
    setEntryValue(1, -1.0);
    setEntryValue(2, -2.0);
    struct Case
    {
        double value;
        const kelm::GuardedPtr<Graphic>& want;
    } cases[] = {
        {-1.7, m_b}, {-1.0, m_b}, {-0.9, m_a}, {-2.5, m_c}, {-2.999, m_c}, {-3.0, m_a}, {1.0, m_a},
    };
    for (const Case& c : cases) {
        m_selector->refresh();
        EXPECT_EQ(m_selector->graphicForValue(c.value).get(), c.want.get()) << c.value;
    }
    // An entry whose own value has a fraction truncates the same way.
    setEntryValue(1, -1.5);
    m_selector->refresh();
    EXPECT_EQ(m_selector->graphicForValue(-1.2).get(), m_b.get());
}

TEST_F(GraphicSourceTest, CacheAnswersOnlyForTheSameValueAndFollowsAnyOtherValue)
{
    EXPECT_EQ(m_selector->graphicForValue(2.0).get(), m_c.get());
    // Another value that truncates the same is a new question, answered by walking.
    setEntryValue(2, 5.0);
    EXPECT_EQ(m_selector->graphicForValue(2.5).get(), m_a.get());
    EXPECT_EQ(m_selector->graphicForValue(5.5).get(), m_c.get());
}

TEST_F(GraphicSourceTest, ASelectorSharedByTwoChannelsServesBothWithTheirOwnGraphics)
{
    // A second selector channel whose reference 65 is bent to the first one's selector item.
    const kelm::RCPtr<SetupItem> twinItem = output("Twin", 10);
    const kelm::RCPtr<SetupItem> shared = m_selector->selectorItem();
    const std::uint16_t key = m_channelItem->getReferenceVid(GraphicSourceSelectorRef);
    ASSERT_NE(key, 0);
    edit([&] { return twinItem->setReference(GraphicSourceSelectorRef, key, *shared); });
    GraphicSourceInput twin(twinItem);
    ASSERT_EQ(twin.selectorItem(), shared);
    EXPECT_EQ(twin.count(), 3);
    EXPECT_EQ(twin.valueAt(2), 2.0);
    // The entries' graphics are references on each channel's own item.
    EXPECT_FALSE(twin.graphicAt(1));
    EXPECT_FALSE(twin.graphicForValue(1.0));
    edit([&] {
        twin.setGraphicAt(0, m_c);
        twin.setEntryCount(4);
        twin.setGraphicAt(3, m_b);
        return 0;
    });
    EXPECT_EQ(twin.graphicForValue(7.0).get(), m_c.get()) << "no match: the twin's own entry 0";
    EXPECT_FALSE(twin.graphicForValue(1.0)) << "entry 1 matches; the twin gave it no graphic";
    EXPECT_EQ(twin.graphicForValue(3.0).get(), m_b.get());
    EXPECT_EQ(m_selector->count(), 4) << "one list of entries for both";
    EXPECT_FALSE(m_selector->graphicForValue(3.0)) << "entry 3 of the first channel has no graphic";
    EXPECT_EQ(m_selector->graphicForValue(7.0).get(), m_a.get());
    EXPECT_EQ(m_selector->graphicAt(1).get(), m_b.get());

    edit([&] {
        m_selector->setEntryCount(2);
        return 0;
    });
    EXPECT_EQ(twin.count(), 2);
    EXPECT_TRUE(twinItem->getReference(1002)) << "only the channel that removed entries loses references";
    EXPECT_FALSE(m_channelItem->getReference(1001));
}

TEST_F(GraphicSourceTest, ADanglingFixedGraphicReadsAsNothingWithoutThrowing)
{
    edit([&] {
        m_gauge->setReference(GraphicSourceGraphicRef, VID_FILE_NAME, *m_b->item());
        return 0;
    });
    const kelm::RCPtr<SetupItem> bitmap = m_b->item();
    edit([&] { return bitmap->removeFromParent(), 0; });
    kelm::GuardedPtr<GraphicSource> read;
    EXPECT_NO_THROW(read = GraphicSource::fromGaugeItem(m_gauge));
    EXPECT_TRUE(!read || read->item() != bitmap) << "a removed bitmap is no choice";
}
