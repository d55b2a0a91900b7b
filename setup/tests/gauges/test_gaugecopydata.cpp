// Gauges through the clipboard: the tree the copy data holds, the grouping protocol, new UUIDs,
// pasting on the same page (offset off the originals) and into another setup (the modifier
// chains rebuilt, colour-map presets reused or renamed), and clipboard bytes that are no copy
// data.
#include "gauges/setup_gaugecopydata.h"

#include "gauges/test_gaugetree.h"

#include "gauges/setup_gaugeclipboard.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugeselection.h"
#include "gauges/setup_repaintfreeze.h"

#include "storage_appmessages.h"
#include "storage_items.h"
#include "storage_session.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace {

using gaugetest::GaugeTreeFixture;
using gaugetest::SwatchGauge;

// Tests how gauges travel as copy data: selected gauges become a tree in an Obsidia session, the
// tree becomes bytes on the clipboard, and a paste turns the bytes into new gauges, on the same
// page or in another setup. Some tests read the tree itself; others go through the selection's
// copy, cut and paste and look at positions, undo steps and rebuilt channels. The clipboard, the
// error log and the repaint hook are process-wide, so they are replaced for a test and put back
// after it. Small helpers build chains of channels, where reference 1 leads to the next link and
// reference 66 on the gauge starts the chain.
GaugeRect rect(int x, int y, int w, int h)
{
    return {{x, y}, {w, h}};
}

// A second setup with an empty page 3, the target of a paste between setups.
struct OtherSetup
{
    std::shared_ptr<SetupModel> setup = newSetupModel(23);
    kelm::CommandHistory history;
    kelm::RCPtr<SetupItemImpl> pageItem;
    std::unique_ptr<ScreenPage> page;
    std::unique_ptr<GaugeModel> gauges;

    OtherSetup()
    {
        // Attached before the page is made, so that changes to this setup have a history of their
        // own.
        setup->setUndoHandler(&history);
        pageItem = setup->setupItem()->appendChild(TID_SCREEN_PAGES);
        pageItem->insertValueT(VID_IDNUM, std::uint16_t{3});
        page = std::make_unique<ScreenPage>(*setup, pageItem);
        gauges = std::make_unique<GaugeModel>(*page);
        // The page is given its gauge model before the first reload fills that model.
        page->setGaugeModel(gauges.get());
        gauges->reload();
    }
    ~OtherSetup()
    {
        // The gauge model was made from the page and the page from the setup, so they go in the
        // opposite order.
        gauges.reset();
        page.reset();
        // The history is declared after the setup and is therefore destroyed before it. Without
        // this line the setup would be left with a pointer to a history that is gone.
        setup->setUndoHandler(nullptr);
    }
};

kelm::RCPtr<SetupItem> channelNamed(SetupModel& setup, const std::string& name)
{
    return setup.setupItem()->findChildUtf16(TID_OUTPUT, VID_NAME, kelm::String::fromUtf8(name.c_str()));
}

// Follows a reference and gives the name at its end. A reference that leads nowhere gives an empty
// string, so a test can compare without looking for null first.
std::string referenceName(SetupItem& item, std::uint16_t referenceId)
{
    const kelm::RCPtr<SetupItem> target = item.getReference(referenceId);
    return target ? setuptest::nameOf(*target) : std::string();
}

std::string uuidText(OB5_Item item)
{
    return Obsidia5::getUtf8(item, VID_UUID_STR);
}

class CopyPasteTest : public GaugeTreeFixture
{
protected:
    void SetUp() override
    {
        GaugeTreeFixture::SetUp();
        // Starts the test without the clipboard contents of another one and keeps the previous
        // clipboard for TearDown.
        m_previousClipboard = GaugeClipboard::install(nullptr);
        // Errors are collected here because a refused paste is reported through the log and not by
        // an exception or a result. The lambda holds this, so it must be taken out again before
        // the fixture goes.
        m_previousErrors = setAppLogErrorFunction([this](const kelm::String& text) { m_errors.push_back(text.toUtf8()); });
    }
    void TearDown() override
    {
        // Undone in the opposite order of SetUp, before the base fixture takes the setup down.
        setAppLogErrorFunction(std::move(m_previousErrors));
        GaugeClipboard::install(std::move(m_previousClipboard));
        GaugeTreeFixture::TearDown();
    }

    std::shared_ptr<Gauge> named(GaugeModel& model, const std::string& name) const
    {
        // Searches with a stack instead of recursion. The children of a node are compared before
        // their own children are looked at, and the root itself is not compared. For "G[B C] X", G
        // and X are tried first, then B and C. With a repeated name the first one met is returned,
        // and without a match a null pointer.
        std::vector<const Gauge*> pending{&model.root()};
        while (!pending.empty()) {
            const Gauge* node = pending.back();
            pending.pop_back();
            for (int i = 0; i < node->childCount(); ++i) {
                std::shared_ptr<Gauge> child = node->childAt(i);
                if (child->name().toUtf8() == name)
                    return child;
                pending.push_back(child.get());
            }
        }
        return nullptr;
    }
    std::shared_ptr<Gauge> named(const std::string& name) const { return named(*m_gauges, name); }

    // A hidden automatic modifier channel of the setup, leading to next by its reference 1.
    kelm::RCPtr<SetupItemImpl> modifier(SetupModel& setup, const char* name, SetupItem* next, std::uint8_t level = 1)
    {
        kelm::RCPtr<SetupItemImpl> item = setup.setupItem()->appendChild(TID_OUTPUT);
        item->setString(VID_NAME, kelm::String::fromUtf8(name));
        item->insertValueT(VID_AUTO, std::uint8_t{1});
        item->insertValueT(VID_HIDDEN, std::uint8_t{1});
        item->insertValueT(VID_RZ_MOD_TYPE, level);
        // Given a UUID so that the paste test can see that the new channel has a different one.
        item->setUuid(kelm::Uuid(kelm::Uuid::Create));
        // A chain is built from its end, because the next channel must exist before this one can
        // refer to it. With M2 leading to RPM, M1 is made last.
        if (next != nullptr)
            item->setReference(1, VID_NAME, *next);
        return item;
    }
    // A plain channel, neither automatic nor hidden, so a chain ends at it: it is what the
    // modifiers read and is not copied as one of them.
    kelm::RCPtr<SetupItemImpl> source(SetupModel& setup, const char* name)
    {
        kelm::RCPtr<SetupItemImpl> item = setup.setupItem()->appendChild(TID_OUTPUT);
        item->setString(VID_NAME, kelm::String::fromUtf8(name));
        return item;
    }
    // Presets made here differ in name and maximum alone, so with the same name the maximum
    // decides whether two are equal.
    kelm::RCPtr<SetupItemImpl> preset(SetupModel& setup, const char* name, double maximum)
    {
        kelm::RCPtr<SetupItemImpl> item = setup.setupItem()->appendChild(TID_COLOUR_GRADIENT);
        item->setString(VID_NAME, kelm::String::fromUtf8(name));
        item->insertValueT(VID_COLOUR_GRADIENT, std::int32_t{13});
        item->insertValueT(VID_MIN, 0.0);
        item->insertValueT(VID_MAX, maximum);
        return item;
    }
    // Lists the names in stored order, so a comparison also shows that a new preset was added at
    // the end.
    std::vector<std::string> presetNames(SetupModel& setup) const
    {
        std::vector<std::string> names;
        const kelm::RCPtr<SetupItemImpl> display = setup.setupItem();
        for (std::int32_t i = 0; i < display->childCount(TID_COLOUR_GRADIENT); ++i)
            names.push_back(setuptest::nameOf(*display->childAt(TID_COLOUR_GRADIENT, i)));
        return names;
    }
    // Copies the gauges into a copy data object of the page, as the selection's copy does.
    std::unique_ptr<GaugeCopyDataSession> copyOf(std::initializer_list<std::shared_ptr<Gauge>> gauges)
    {
        auto data = std::make_unique<GaugeCopyDataSession>(*m_gauges);
        kelm::ModelSelection rows;
        for (const std::shared_ptr<Gauge>& gauge : gauges)
            rows.select(m_gauges->indexOf(*gauge));
        m_gauges->copyGauges(rows, *data);
        return data;
    }
    // The whole setup as bytes. Equal results before and after show that a refused paste left no
    // trace in the storage, which counting gauges could not show.
    std::vector<std::uint8_t> saved(SetupModel& setup) const { return setuptest::memorySave(setup.session().handle()); }

    std::unique_ptr<GaugeClipboard> m_previousClipboard;
    AppLogErrorFunction m_previousErrors;
    std::vector<std::string> m_errors;
};

TEST_F(CopyPasteTest, ACopiedGroupIsOneEntryWithItsOwnItemFirstAndAModifierRecordPerItem)
{
    // The items lie on the page as A, G, B, C, D, with indexes 0 to 4. The expected indexes 1 for
    // G and 4 for D come from this order.
    addItem(SwatchGauge::Code, "A");
    const auto g = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "B"), g);
    join(addItem(SwatchGauge::Code, "C"), g);
    const auto d = addItem(SwatchGauge::Code, "D");
    const auto rpm = source(*m_setup, "RPM");
    d->setReference(3, VID_NAME, *rpm);
    makeModel();

    const auto data = copyOf({named("G"), named("D")});
    const OB5_Item root = data->session().copyDataRoot();
    ASSERT_EQ(OB5_getItemCount(root, TID_GROUP), 2);
    const OB5_Item group = OB5_getItem(root, TID_GROUP, 0);
    // 99 is what comes back if the value is absent. It differs from the expected index, so a
    // missing value cannot pass.
    EXPECT_EQ(Obsidia5::getU32Or(group, VID_INDEX_32, 99), 1u) << "the group item's index";
    ASSERT_EQ(OB5_getItemCount(group, TID_GAUGE), 3);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < 3; ++i)
        names.push_back(Obsidia5::getUtf8(OB5_getItem(group, TID_GAUGE, i), VID_NAME));
    EXPECT_EQ(names, (std::vector<std::string>{"G", "B", "C"}));
    ASSERT_EQ(OB5_getItemCount(group, TID_USER_MODIFIER), 3) << "one per gauge item";
    // Record 1 belongs to B, the second item of the group. B refers to no channel, yet the main
    // input 66 still gets an entry, with an empty chain below it.
    const OB5_Item plain = OB5_getItem(group, TID_USER_MODIFIER, 1);
    ASSERT_EQ(OB5_getItemCount(plain, TID_GROUP), 1) << "no reference 1 to 64: the main input alone";
    EXPECT_EQ(Obsidia5::getU16Or(OB5_getItem(plain, TID_GROUP, 0), VID_RID, 0), 66);
    EXPECT_EQ(OB5_getItemCount(OB5_getItem(plain, TID_GROUP, 0), TID_GROUP), 0) << "an empty chain";

    const OB5_Item second = OB5_getItem(root, TID_GROUP, 1);
    EXPECT_EQ(Obsidia5::getU32Or(second, VID_INDEX_32, 99), 4u);
    const OB5_Item inputs = OB5_getItem(second, TID_USER_MODIFIER, 0);
    // D has reference 3 set by hand, so its record lists that input first and the main input 66
    // after it.
    ASSERT_EQ(OB5_getItemCount(inputs, TID_GROUP), 2);
    EXPECT_EQ(Obsidia5::getU16Or(OB5_getItem(inputs, TID_GROUP, 0), VID_RID, 0), 3);
    EXPECT_EQ(Obsidia5::getU16Or(OB5_getItem(inputs, TID_GROUP, 1), VID_RID, 0), 66);
}

TEST_F(CopyPasteTest, CopiesTakeNewUuidsThatStillTieMembersToTheirGroup)
{
    const auto g = addGroupItem("G");
    const auto b = addItem(SwatchGauge::Code, "B");
    join(b, g);
    b->setUuid(kelm::Uuid(kelm::Uuid::Create));
    addItem(SwatchGauge::Code, "Plain");
    makeModel();
    // Both UUIDs are read before copying, to compare the copies with them later.
    const std::string groupUuid = uuidText(g->storageItem());
    const std::string memberUuid = uuidText(b->storageItem());

    const auto data = copyOf({named("G"), named("Plain")});
    const OB5_Item group = OB5_getItem(data->session().copyDataRoot(), TID_GROUP, 0);
    const OB5_Item copiedGroup = OB5_getItem(group, TID_GAUGE, 0);
    const OB5_Item copiedMember = OB5_getItem(group, TID_GAUGE, 1);
    // A copied reference lies below the item's cross-reference node and has a UUID text of its
    // own, which has to be renewed together with the group's.
    const OB5_Item reference = OB5_getItem(Obsidia5::firstChild(copiedMember, TID_XREF), TID_REFERENCE, 0);
    ASSERT_EQ(Obsidia5::getU16Or(reference, VID_RID, 0), Gauge::GroupReference);
    const std::string renewed = uuidText(copiedGroup);
    EXPECT_NE(renewed, groupUuid);
    // If the group alone got a new UUID, the copied member would still point at the original
    // group.
    EXPECT_EQ(uuidText(reference), renewed) << "the member's group reference follows";
    EXPECT_NE(uuidText(copiedMember), memberUuid);
    EXPECT_NE(uuidText(copiedMember), renewed);
    // 32 hexadecimal digits in capitals and without hyphens. The cast is needed because
    // std::isxdigit is not defined for a negative char.
    ASSERT_EQ(renewed.size(), 32u);
    for (const char c : renewed)
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(static_cast<unsigned char>(c))) << renewed;
    const OB5_Item plain = OB5_getItem(OB5_getItem(data->session().copyDataRoot(), TID_GROUP, 1), TID_GAUGE, 0);
    // Renewing must not give a UUID to an item that had none, so the value's size stays 0.
    EXPECT_EQ(OB5_getValueSize(plain, VID_UUID_STR), 0u) << "an item without a UUID stays without";
}

TEST_F(CopyPasteTest, TheGroupingProtocolRefusesMisuse)
{
    const auto g = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "B"), g);
    addItem(SwatchGauge::Code, "X");
    // The order on the page is G, B, X, C, with indexes 0 to 3. The tree shows B and C together,
    // but their stored indexes jump from 1 to 3.
    join(addItem(SwatchGauge::Code, "C"), g);   // not next to B in the gauge group
    makeModel();
    ASSERT_EQ(shape(), "G[B C] X");
    // Runs a call that must throw and compares the message. An exception of another type is not
    // caught here and fails the test as well.
    const auto fails = [](const auto& call, const char* text) {
        try {
            call();
            ADD_FAILURE() << "no exception for " << text;
        } catch (const kelm::InternalException& e) {
            EXPECT_EQ(e.message().toUtf8(), text);
        }
    };
    GaugeCopyDataSession data(*m_gauges);
    fails([&] { data.endGroup(); }, "GaugeCopyData::endGroup called more times than GaugeCopyData::beginGroup");
    fails([&] { data.addItem(named("X")->item()); }, "GaugeCopyData::addItem called without a grouping scope");
    // The group scope takes G and B, expects index 2 next and meets C at 3, so the copy breaks off
    // with its scope still open.
    fails([&] { named("G")->copyToClipboard(data); },
          "GaugeCopyData::addItem unexpected index value due to non-consecutive items");
    // The scopes have to close on the way out of the exception, or the next copy into this object
    // would start one level too deep.
    EXPECT_EQ(data.depth(), 0) << "the failed copy closed its groups";

    // Deletes the root the session started with. From here on, opening a group, renewing UUIDs and
    // pasting must refuse by name and not work on a tree that is gone.
    OB5_deleteItem(data.session().copyDataRoot());
    fails([&] { data.beginGroup(); }, "GaugeCopyData::beginGroup called for item without a TID_COPY_DATA root");
    EXPECT_EQ(data.depth(), 0);
    fails([&] { data.regenerateObsidiaUuids(); },
          "GaugeCopyData::regenerateObsidiaUuids called for item without a TID_COPY_DATA root");
    fails([&] { data.paste(kelm::ModelIndex::invalid()); }, "GaugeCopyData::paste called for item without a TID_COPY_DATA root");
}

TEST_F(CopyPasteTest, PastingOntoTheSamePageMovesTheCopiesOffTheOriginals)
{
    struct Case
    {
        GaugeRect original;
        std::uint32_t grid;
        GaugePoint pasted;
    };
    // The shift is 10 with a grid of 5, and one whole grid step with a grid of 20. On the 800 by
    // 480 screen, 775 + 10 + 20 = 805 is too far right and 455 + 10 + 20 = 485 too far down. One
    // side over is enough to turn the shift round on both axes: (775, 100) goes to (765, 90).
    const std::vector<Case> cases{
        {rect(100, 100, 20, 20), 5, {110, 110}},
        {rect(100, 100, 20, 20), 20, {120, 120}},
        {rect(775, 100, 20, 20), 5, {765, 90}},   // (10, 10) would pass the right edge
        {rect(100, 455, 20, 20), 5, {90, 445}},   // or the bottom one
    };
    makeModel();
    const std::shared_ptr<GaugeSelection> selection = m_gauges->selection();
    for (const Case& c : cases) {
        // The selection is emptied before the gauges are, so it does not hold gauges of the last
        // round.
        selection->clear();
        m_gauges->clear();
        const std::shared_ptr<Gauge> original = m_gauges->addGauge(SwatchGauge::Code, c.original);
        ASSERT_NE(original, nullptr);
        // Set once more after creation, so the original surely has the case's rectangle. The
        // expected positions are counted from it.
        original->setRectangle(c.original);
        selection->setGridSize(c.grid);
        selection->select(original);
        selection->copy();
        ASSERT_TRUE(selection->canPaste());
        const std::uint32_t steps = m_history.undoPosition();
        selection->paste();
        // Adding the copies and moving them off the originals must be one step, so a single undo
        // removes the paste completely.
        EXPECT_EQ(m_history.undoPosition(), steps + 1);
        EXPECT_EQ(lastStep(), "Paste Gauge(s)");
        ASSERT_EQ(root().childCount(), 2);
        ASSERT_EQ(selection->size(), 1u);
        const std::shared_ptr<Gauge> pasted = selection->first();
        EXPECT_NE(pasted, original);
        EXPECT_EQ(root().childAt(1), pasted) << "right after the first selected gauge";
        EXPECT_EQ(pasted->position(), c.pasted) << c.original.position.x << " grid " << c.grid;
        EXPECT_EQ(original->position(), c.original.position);
        EXPECT_TRUE(pasted->isSelected());
        EXPECT_FALSE(original->isSelected());

        // Undo also has to bring back the selection, which the paste had moved to the copy.
        m_history.undo();
        EXPECT_EQ(root().childCount(), 1);
        EXPECT_EQ(selection->first(), original) << "the selection before the paste";
    }
}

TEST_F(CopyPasteTest, PasteLandsOnTopOfThePageOrAfterTheFirstSelectedGauge)
{
    addItem(SwatchGauge::Code, "A", rect(0, 0, 10, 10));
    addItem(SwatchGauge::Code, "B", rect(20, 0, 10, 10));
    addItem(SwatchGauge::Code, "C", rect(40, 0, 10, 10));
    makeModel();
    const std::shared_ptr<GaugeSelection> selection = m_gauges->selection();
    selection->select(named("A"));
    // After a cut nothing is selected and A is no longer on the page, which is what the next two
    // expectations rest on.
    EXPECT_TRUE(selection->cut());
    EXPECT_EQ(shape(), "B C");
    EXPECT_EQ(lastStep(), "Delete Gauge");
    selection->paste();
    EXPECT_EQ(shape(), "B C A") << "nothing selected: on top";
    EXPECT_EQ(named("A")->position(), (GaugePoint{0, 0})) << "no twin on the page: not moved";
    selection->clear();
    selection->select(named("B"));
    // The clipboard still holds A after the first paste, so it can be pasted again. This time B is
    // selected and the copy goes right after it.
    selection->paste();
    EXPECT_EQ(shape(), "B A C A");
    EXPECT_EQ(selection->first(), root().childAt(1));
}

TEST_F(CopyPasteTest, PastingIntoAnotherSetupRebuildsTheModifierChains)
{
    const auto rpm = source(*m_setup, "RPM");
    const auto m2 = modifier(*m_setup, "M2", rpm.get());
    // The chain runs from the gauge by reference 66 to M1, then by reference 1 to M2 and on to
    // RPM.
    const auto m1 = modifier(*m_setup, "M1", m2.get());
    const auto gauge = addItem(SwatchGauge::Code, "G", rect(30, 40, 20, 10));
    gauge->setReference(66, VID_NAME, *m1);
    makeModel();
    const std::shared_ptr<GaugeSelection> selection = m_gauges->selection();
    selection->select(named("G"));
    selection->copy();

    OtherSetup other;
    // Counted before the paste, as a new setup may have channels already.
    const int channels = other.setup->setupItem()->childCount(TID_OUTPUT);
    const std::shared_ptr<GaugeSelection> target = other.gauges->selection();
    ASSERT_TRUE(target->canPaste());
    // The copy was made in the first setup. The second one sees it because both selections use the
    // same process-wide clipboard.
    target->paste();
    ASSERT_EQ(target->size(), 1u);
    const std::shared_ptr<Gauge> pasted = target->first();
    EXPECT_EQ(pasted->position(), (GaugePoint{30, 40})) << "no twin there: the position it had";
    // M1 and M2 are made anew, while RPM, a plain channel, is not brought along.
    ASSERT_EQ(other.setup->setupItem()->childCount(TID_OUTPUT), channels + 2) << "the two modifiers, nothing else";

    const kelm::RCPtr<SetupItem> first = pasted->item()->getReference(66);
    ASSERT_TRUE(first);
    const kelm::RCPtr<SetupItem> second = first->getReference(1);
    ASSERT_TRUE(second);
    // rfind with position 0 tests for a beginning. The new channels are named after the pasted
    // gauge and no longer M1 and M2, and the part after the dot must tell them apart.
    EXPECT_EQ(setuptest::nameOf(*first).rfind("G:Modifier.", 0), 0u) << setuptest::nameOf(*first);
    EXPECT_EQ(setuptest::nameOf(*second).rfind("G:Modifier.", 0), 0u) << setuptest::nameOf(*second);
    EXPECT_NE(setuptest::nameOf(*first), setuptest::nameOf(*second));
    EXPECT_NE(uuidText(first->storageItem()), uuidText(m1->storageItem()));
    EXPECT_NE(uuidText(second->storageItem()), uuidText(m2->storageItem()));
    EXPECT_EQ(first->getValueOr<std::uint8_t>(VID_HIDDEN, 0), 1) << "still a hidden modifier";
    EXPECT_EQ(InputModifierChain(pasted->item(), 66).items().size(), 2u);

    // Into the setup it came from the copies are new channels too, and the originals stay as
    // they were.
    selection->paste();
    // In the first setup the names M1 and M2 are still taken by the originals. Pasting must not
    // hook the copy onto those channels, or editing one gauge's modifiers would change the
    // other's.
    const std::shared_ptr<Gauge> again = selection->first();
    ASSERT_NE(again, named("G"));
    EXPECT_NE(referenceName(*again->item(), 66), "M1");
    EXPECT_EQ(referenceName(*named("G")->item(), 66), "M1");
    EXPECT_EQ(referenceName(*m1, 1), "M2");
    // (30, 40) shifted by 10 both ways, because here the original is on the page.
    EXPECT_EQ(again->position(), (GaugePoint{40, 50})) << "off its twin";
}

TEST_F(CopyPasteTest, AChainWithAMissingLinkEndsThereAndOtherTypesArePassedOver)
{
    const auto rpm = source(*m_setup, "RPM");
    const auto m2 = modifier(*m_setup, "M2", rpm.get());
    const auto m1 = modifier(*m_setup, "M1", m2.get());
    const auto gauge = addItem(SwatchGauge::Code, "G", rect(30, 40, 20, 10));
    gauge->setReference(66, VID_NAME, *m1);
    addItem(SwatchGauge::Code, "H", rect(0, 0, 20, 10));
    makeModel();
    const auto data = copyOf({named("G"), named("H")});
    const OB5_Item root = data->session().copyDataRoot();
    const OB5_Item group = OB5_getItem(root, TID_GROUP, 0);
    // The way down the tree: the group of G, the record of its first item, then that item's main
    // input, whose two entries are the links M1 and M2.
    const OB5_Item input = OB5_getItem(OB5_getItem(group, TID_USER_MODIFIER, 0), TID_GROUP, 0);
    ASSERT_EQ(OB5_getItemCount(input, TID_GROUP), 2);
    // Changes the second link's type after copying, so the paste cannot rebuild that channel while
    // the first link remains intact.
    Obsidia5::setValueU16(OB5_getItem(input, TID_GROUP, 1), VID_OUTPUT_TYPE, 999);
    // An item of another type among a group's gauges.
    const OB5_Item stray = Obsidia5::appendItem(OB5_getItem(root, TID_GROUP, 1), TID_OUTPUT);
    OB5_setUtf8(stray, VID_NAME, "stray");
    // Puts the edited tree on the clipboard. Copying through the selection would have written a
    // fresh one without the changes.
    ASSERT_TRUE(data->writeClipboard());

    OtherSetup other;
    const int channels = other.setup->setupItem()->childCount(TID_OUTPUT);
    const std::shared_ptr<GaugeSelection> target = other.gauges->selection();
    target->paste();
    EXPECT_EQ(target->size(), 2u) << "both gauges";
    EXPECT_EQ(other.gauges->root().childCount(), 2);
    EXPECT_EQ(other.pageItem->childCount(TID_GAUGE), 2) << "nothing but the gauges on the page";
    // The stray item must neither be attached to the page nor stop its group: H, which shares the
    // group, is still pasted.
    EXPECT_EQ(other.pageItem->childCount(TID_OUTPUT), 0);
    EXPECT_EQ(other.setup->setupItem()->childCount(TID_OUTPUT), channels + 1) << "the chain ended at its second link";
    const kelm::RCPtr<SetupItem> first = named(*other.gauges, "G")->item()->getReference(66);
    ASSERT_TRUE(first);
    EXPECT_EQ(setuptest::nameOf(*first).rfind("G:Modifier.", 0), 0u);
    // M2 does not exist in this setup, so the reference finds nothing.
    EXPECT_EQ(first->getReference(1), nullptr) << "the rest keeps its copied reference, to M2 of the other setup";
    // A broken link and a foreign item are passed over without a message. The log is for data
    // refused as a whole.
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(CopyPasteTest, ColourMapPresetsAreReusedWhenEqualAndRenamedWhenTheirNameIsTaken)
{
    const auto heat = preset(*m_setup, "Heat", 50.0);
    const auto rpm = source(*m_setup, "RPM");
    const auto map = modifier(*m_setup, "Map", rpm.get(), 2);
    map->insertValueT(VID_COLOUR_GRADIENT, std::int32_t{14});
    // The colour map names its preset by reference 65, so the preset is reached through the
    // channel and not from the gauge.
    map->setReference(65, VID_NAME, *heat);
    const auto gauge = addItem(SwatchGauge::Code, "G", rect(30, 40, 20, 10));
    gauge->setReference(66, VID_NAME, *map);
    makeModel();
    const auto data = copyOf({named("G")});
    // The bytes are taken once and read by each case, so the cases differ just in the presets of
    // the target setup.
    const std::vector<std::uint8_t> bytes = data->toBytes();

    struct Case
    {
        std::vector<std::pair<const char*, double>> present;
        std::string pastedName;
        bool added;
    };
    // The copied preset is "Heat" with a maximum of 50. Against a "Heat" of 99 it needs another
    // name and gets "Heat (2)"; if that is taken too, "Heat (3)". An equal "Heat" is used as it is
    // and nothing is added. Without one, the preset comes in under its own name.
    const std::vector<Case> cases{
        {{{"Heat", 99.0}}, "Heat (2)", true},
        {{{"Heat", 99.0}, {"Heat (2)", 10.0}}, "Heat (3)", true},
        {{{"Heat", 50.0}}, "Heat", false},
        {{}, "Heat", true},
    };
    for (const Case& c : cases) {
        OtherSetup other;
        for (const auto& [name, maximum] : c.present)
            preset(*other.setup, name, maximum);
        const std::vector<std::string> before = presetNames(*other.setup);
        // Reads the bytes directly and leaves the clipboard out, so that the session can be
        // examined after the paste.
        GaugeCopyDataSession paste(*other.gauges);
        ASSERT_TRUE(paste.fromBytes(bytes));
        const kelm::ModelSelection rows = paste.paste(kelm::ModelIndex::invalid());
        ASSERT_EQ(rows.size(), 1u);
        const std::shared_ptr<Gauge> pasted = other.gauges->sharedGaugeAt(rows.at(0));
        const kelm::RCPtr<SetupItem> channel = pasted->item()->getReference(66);
        ASSERT_TRUE(channel);
        EXPECT_EQ(referenceName(*channel, 65), c.pastedName);
        // The presets that were there keep their names and order, and a new one comes last. With
        // an equal preset the list must not grow.
        std::vector<std::string> expected = before;
        if (c.added)
            expected.push_back(c.pastedName);
        EXPECT_EQ(presetNames(*other.setup), expected) << c.pastedName;
        // Only the renamed cases can show this, as otherwise the old and the new name are the
        // same.
        if (c.pastedName != "Heat") {
            // Whatever in the copy data named the preset names it by its new name.
            const OB5_Item copied = OB5_findUtf8(OB5_getRoot(paste.session().handle()), TID_COLOUR_GRADIENT, VID_NAME,
                                                 c.pastedName.c_str());
            ASSERT_NE(copied, nullptr);
            // The reference has to be renamed with the preset. If it were not, the pasted channel
            // would lead to the target's own "Heat", whose maximum is 99.
            EXPECT_GE(OB5_findAllReferences(copied, nullptr, 0, 0), 1);
        }
    }
}

TEST_F(CopyPasteTest, ClipboardBytesThatAreNoCopyDataAreRefusedWithTheirMessage)
{
    addItem(SwatchGauge::Code, "A", rect(0, 0, 10, 10));
    makeModel();
    const std::shared_ptr<GaugeSelection> selection = m_gauges->selection();
    selection->select(top(0));
    // Real Obsidia data with a gauge in it but without a copy data root, so it passes the reading
    // and is refused by the check that follows.
    Obsidia5::Session plain;
    OB5_appendItems(OB5_getRoot(plain.handle()), TID_GAUGE, 1);
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // Each case gets one stage further than the one before: no bytes, bytes that are no Obsidia
    // store, and a store that is no copy data. Each stage has its own message.
    const std::vector<Case> cases{
        {{}, "Could not read buffer from data object"},
        {{'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'o', 'r', 'e'}, "Obsidia could not deserialize data object"},
        {setuptest::memorySave(plain.handle()), "Obsidia data does not appear to be valid copy data"},
    };
    int freezes = 0;
    int thaws = 0;
    // Counts freezes and thaws, since a refused paste leaves early and must still thaw what it
    // froze. The lambdas refer to local counters, so the previous hook has to be back before the
    // test ends.
    const RepaintFreeze::Hook previous = RepaintFreeze::setHook({[&freezes] { ++freezes; }, [&thaws] { ++thaws; }});
    for (const Case& c : cases) {
        m_errors.clear();
        GaugeClipboard::instance().write(c.bytes);
        // Saved after the bytes went on the clipboard and right before the paste, so a difference
        // can only come from the paste.
        const std::vector<std::uint8_t> before = saved(*m_setup);
        const std::uint32_t steps = m_history.undoPosition();
        selection->paste();
        // Compares the whole list, so a second message for the same failure would show too.
        EXPECT_EQ(m_errors, std::vector<std::string>{c.message});
        EXPECT_EQ(m_history.undoPosition(), steps) << c.message;
        EXPECT_EQ(saved(*m_setup), before) << c.message;
        EXPECT_EQ(root().childCount(), 1);
        // The selection must survive a failed paste, which may not clear it before the data was
        // accepted.
        EXPECT_EQ(selection->first(), top(0));
    }
    // One freeze for each of the three refused pastes, with as many thaws.
    EXPECT_EQ(freezes, 3);
    EXPECT_EQ(thaws, 3);
    RepaintFreeze::setHook(previous);

    // Nothing on the clipboard: nothing to say.
    m_errors.clear();
    // An empty clipboard is an ordinary state and no error. canPaste() says so beforehand, and
    // paste() called all the same does nothing and logs nothing, unlike the empty bytes of the
    // first case.
    GaugeClipboard::install(nullptr);
    EXPECT_FALSE(selection->canPaste());
    selection->paste();
    EXPECT_TRUE(m_errors.empty());
}

} // namespace
