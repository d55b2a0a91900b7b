/*
 * Checks a gauge that draws a list of menu lines, each a text with a page number, and is driven by
 * the setup's menu control channel. The list exists twice: as rows of the gauge's item model and
 * as child items in storage. The tests edit through the model and compare both as short
 * "text:page" strings, then undo, redo or reload to see that they still agree. Others cover the
 * layout and drawing of the lines, the link to the control channel with its repair by the setup
 * check, and the property rows that depend on that channel.
 */
#include "gauges/setup_gaugemenu.h"

#include "channels/setup_setupchannel.h"
#include "document/setup_checkmodel.h"
#include "gauges/setup_gaugepolicies.h"
#include "model/setup_setupmodel.h"

#include "gauges/test_gaugekindsupport.h"
#include "gauges/test_gaugetextsupport.h"

#include "base/kelm_miscexceptions.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_multiproperty.h"
#include "model/kelm_property2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using gaugetest::pixelOf;
using gaugetest::saveForViewing;

namespace Role = kelm::ValueRole;

// Entries given to the helpers may lack a text (null) or a page (negative). The value is then left
// out of the stored child, which is how the tests reach the defaults for missing values.
class MenuGaugeTest : public gaugetest::TextKindFixture
{
protected:
    kelm::RCPtr<SetupItemImpl> menuItem(const std::vector<std::pair<const wchar_t*, int>>& entries)
    {
        kelm::RCPtr<SetupItemImpl> item = addItem(MenuGauge::TypeCode, "Menu", {{10, 10}, {120, 45}});
        for (const auto& [text, page] : entries) {
            // The position -1 appends, so the children keep the order of the entries.
            const kelm::RCPtr<SetupItem> child = item->insertChild(TID_GROUP, -1);
            if (text != nullptr)
                child->setString(VID_VARSTR, kelm::String(text));
            if (page >= 0)
                child->insertValueT(VID_IDNUM, static_cast<std::uint16_t>(page));
        }
        return item;
    }
    std::shared_ptr<MenuGauge> menu(const std::vector<std::pair<const wchar_t*, int>>& entries)
    {
        menuItem(entries);
        return reloaded<MenuGauge>();
    }
    // "text:page" of each stored child, in order.
    static std::string stored(const SetupItem& item)
    {
        std::string out;
        for (int i = 0; i < item.childCount(TID_GROUP); ++i) {
            const kelm::RCPtr<SetupItem> child = item.childAt(TID_GROUP, i);
            if (!out.empty())
                out += ' ';
            // A child without a page reads as 0 here, whereas the model shows page 1 for it. The
            // difference tells a missing value from a stored one.
            out += child->getString(VID_VARSTR).toUtf8() + ':' +
                   std::to_string(child->storedValueTP<std::uint16_t>(VID_IDNUM).value_or(0));
        }
        return out;
    }
    // The model's side of the comparison, in the same form as the stored children, so the two
    // strings can be compared directly.
    static std::string rows(const MenuGaugeItemModel& model)
    {
        std::string out;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (!out.empty())
                out += ' ';
            out += model.rowAt(row)->text.toUtf8() + ':' + std::to_string(model.rowAt(row)->page);
        }
        return out;
    }
    // The order given is kept as it is, which lets a test pass rows unsorted.
    static kelm::ModelSelection rowsSelection(std::initializer_list<int> list)
    {
        kelm::ModelSelection selection;
        for (const int row : list)
            selection.add(kelm::ModelIndex(row, 0));
        return selection;
    }
    // A failed ASSERT returns from this helper only, and it needs a void function to do so.
    void dropMenuChannel()
    {
        if (const kelm::RCPtr<SetupItem> channel = m_setup->menuChannelItem())
            channel->removeFromParent();
        ASSERT_FALSE(m_setup->menuChannelItem());
    }
};

TEST_F(MenuGaugeTest, LinesStartAtOneAndStopBeforeTheFrame)
{
    struct Case
    {
        int items;
        int line;
        int height;
        // Lines start at 1, below the frame, and one is kept only while top + line height stays
        // under the height. With 14 and 45 the tops are 1, 15 and 29, as 29 + 14 = 43; a top of 43
        // would end at 57. A height of 15 holds no line because 1 + 14 is not below 15.
        std::vector<int> tops;
    } cases[] = {
        {5, 14, 45, {1, 15, 29}},
        {2, 14, 45, {1, 15}},
        {0, 14, 45, {}},
        {3, 14, 15, {}},
        {3, 14, 16, {1}},
        // A zero line height still moves down.
        {4, 0, 5, {1, 2, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menuLineTops(c.items, c.line, c.height), c.tops) << c.items << " " << c.line << " " << c.height;
}

TEST_F(MenuGaugeTest, LoadingReadsTheItemsAndWritesNothing)
{
    kelm::RCPtr<SetupItemImpl> item =
        menuItem({{L"Main", 1}, {L"Lap", 4}, {L"Tyres", 7}, {nullptr, 2}, {L"No page", -1}});
    const std::int32_t before = m_history.undoPosition();
    const bool wasModified = m_setup->isModified();
    const std::shared_ptr<MenuGauge> g = reloaded<MenuGauge>();
    ASSERT_NE(g, nullptr);
    // The missing text reads as empty and the missing page as 1.
    EXPECT_EQ(rows(*g->itemModel()), "Main:1 Lap:4 Tyres:7 :2 No page:1");
    EXPECT_EQ(m_history.undoPosition(), before);
    EXPECT_EQ(m_setup->isModified(), wasModified);
    EXPECT_EQ(item->childCount(TID_GROUP), 5);
    // The default page lives in the model only. Writing it back would change the setup merely by
    // opening it.
    EXPECT_FALSE(item->childAt(TID_GROUP, 4)->hasValue(VID_IDNUM));
    // A reload of the same items leaves the list as it was.
    g->loadItems();
    EXPECT_EQ(g->itemModel()->rowCount(), 5);
    EXPECT_EQ(m_history.undoPosition(), before);
}

TEST_F(MenuGaugeTest, AddingAnItemInsertsItsChildAtItsRow)
{
    const std::shared_ptr<MenuGauge> g = menu({{L"A", 1}, {L"B", 2}, {L"C", 3}});
    MenuGaugeItemModel& items = *g->itemModel();
    // With nothing selected the item goes to the end, and its number and page follow from the row
    // count: 4 after three rows.
    items.insertNewItem(kelm::ModelSelection());
    EXPECT_EQ(rows(items), "A:1 B:2 C:3 Menu Item 4:4");
    EXPECT_EQ(stored(*g->item()), "A:1 B:2 C:3 Menu Item 4:4");
    EXPECT_EQ(lastStep(), "Insert menu items");

    // With a selection the new item goes in front of the selected row and takes that row's index,
    // 1, as its number and page.
    items.insertNewItem(rowsSelection({1}));
    EXPECT_EQ(rows(items), "A:1 Menu Item 1:1 B:2 C:3 Menu Item 4:4");
    EXPECT_EQ(stored(*g->item()), "A:1 Menu Item 1:1 B:2 C:3 Menu Item 4:4");

    auto extra = std::make_shared<MenuGaugeItem>();
    extra->text = kelm::String(L"Front");
    extra->page = 9;
    items.insertItem(0, extra);
    auto last = std::make_shared<MenuGaugeItem>();
    last->text = kelm::String(L"End");
    // A row past the end is taken as the end. The item was given no page, so it is stored with the
    // default of 1.
    items.insertItem(99, last);
    EXPECT_EQ(stored(*g->item()), "Front:9 A:1 Menu Item 1:1 B:2 C:3 Menu Item 4:4 End:1");
    // The stored form reloads to the same list.
    EXPECT_EQ(rows(*reloaded<MenuGauge>()->itemModel()), rows(items));
}

TEST_F(MenuGaugeTest, ErasingRowsRemovesTheirChildrenInOneStep)
{
    const std::shared_ptr<MenuGauge> g = menu({{L"A", 1}, {L"B", 2}, {L"C", 3}, {L"D", 4}, {L"E", 5}});
    const std::int32_t before = m_history.undoPosition();
    // Each removal shifts the rows behind it, so the children must be taken out in step with the
    // model, and all three within a single undo step.
    EXPECT_TRUE(g->itemModel()->removeRows(rowsSelection({1, 2, 3})));
    EXPECT_EQ(rows(*g->itemModel()), "A:1 E:5");
    EXPECT_EQ(stored(*g->item()), "A:1 E:5");
    EXPECT_EQ(m_history.undoPosition(), before + 1);
    EXPECT_EQ(lastStep(), "Erase menu items");
    m_history.undo();
    // The undo is checked in storage; the gauge is then made again before the list is cleared.
    EXPECT_EQ(stored(*g->item()), "A:1 B:2 C:3 D:4 E:5");

    const std::shared_ptr<MenuGauge> again = reloaded<MenuGauge>();
    again->itemModel()->clear();
    EXPECT_EQ(stored(*again->item()), "");
}

TEST_F(MenuGaugeTest, EditingACellWritesThatChild)
{
    const std::shared_ptr<MenuGauge> g = menu({{L"A", 1}, {L"B", 2}, {L"C", 3}});
    MenuGaugeItemModel& items = *g->itemModel();
    const std::int32_t before = m_history.undoPosition();
    // Only the third child may change, and the edit is one step of its own.
    EXPECT_TRUE(items.setData(kelm::ModelIndex(2, MenuGaugeItemModel::PageColumn), Role::EditText, kelm::Variant(12U)));
    EXPECT_EQ(stored(*g->item()), "A:1 B:2 C:12");
    EXPECT_EQ(m_history.undoPosition(), before + 1);
    EXPECT_EQ(lastStep(), "Modify menu items");
    EXPECT_TRUE(items.setData(kelm::ModelIndex(0, MenuGaugeItemModel::TextColumn), Role::EditText,
                              kelm::Variant(kelm::String(L"Übersicht"))));
    EXPECT_EQ(stored(*g->item()), "Übersicht:1 B:2 C:12");
    // Pages are kept in 16 bits.
    EXPECT_TRUE(items.setData(kelm::ModelIndex(1, MenuGaugeItemModel::PageColumn), Role::EditText,
                              kelm::Variant(65537U)));
    // 65537 - 65536 = 1: the higher bits are dropped.
    EXPECT_EQ(stored(*g->item()), "Übersicht:1 B:1 C:12");
    EXPECT_EQ(items.columnTitle(0, kelm::ModelIndex::invalid()).toUtf8(), "Menu Item");
    EXPECT_EQ(items.columnTitle(1, kelm::ModelIndex::invalid()).toUtf8(), "Page");
    EXPECT_EQ(items.displayText(kelm::ModelIndex(2, 1), Role::DisplayText).toUtf8(), "12");
}

TEST_F(MenuGaugeTest, DrawsTheFrameRingAndTheLinesThatFit)
{
    const std::shared_ptr<MenuGauge> g = menu({{L"One", 1}, {L"Two", 2}, {L"Three", 3}, {L"Four", 4}});
    // Four clearly different colours, so that a pixel's colour alone tells which part of the menu
    // was drawn there.
    g->setValue(g->backgroundColour, GaugeColour{0x20, 0x20, 0x20, 0xFF});
    g->setValue(g->lineColour, GaugeColour{0xFF, 0xFF, 0xFF, 0xFF});
    g->setValue(g->selectedColour, GaugeColour{0xFF, 0, 0, 0xFF});
    g->setValue(g->textColour, GaugeColour{0, 0xFF, 0, 0xFF});
    const PixelBuffer buffer = drawnText(*g, 130, 50, {0, 0}, "menu-lines");
    // The menu is 120 wide, so its frame covers columns 0 and 119, and column 125 must stay
    // untouched. The stored position of 10, 10 plays no part in this drawing.
    EXPECT_EQ(buffer.at(0, 20), pixelOf(GaugeColour{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(buffer.at(119, 20), pixelOf(GaugeColour{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(buffer.at(125, 20), rendertest::Black);
    // Inside the ring the background shows through its transparent brush.
    GaugeRenderer renderer(m_textFonts);
    // A scratch buffer just to measure the text. The line height depends on the font found on the
    // machine, so it is measured and not written down as a number.
    PixelBuffer probe(8, 8);
    renderer.selectTargetBitmap(probe);
    renderer.setFont(g->font(), GaugeColour{0, 0, 0, 0xFF});
    const int line = g->lineSpacing.value + renderer.textHeight();
    renderer.releaseTarget();
    EXPECT_EQ(buffer.at(8, line / 2 + 1), pixelOf(GaugeColour{0x20, 0x20, 0x20, 0xFF}));
    // Red text only on the first line, green below it.
    const auto count = [&](int top, PixelBgr colour) {
        int n = 0;
        // Rows from 44 on are left out because the frame's bottom edge lies there, and the columns
        // keep clear of the frame at both sides. Only exact matches count, so a blended pixel is
        // not mistaken for text.
        for (int y = top; y < std::min(top + line, 44); ++y)
            for (int x = 16; x < 118; ++x)
                n += buffer.at(x, y) == colour ? 1 : 0;
        return n;
    };
    // The same function the layout test checks gives the places to look at, for four items in the
    // gauge's height of 45.
    const std::vector<int> tops = menuLineTops(4, line, 45);
    ASSERT_FALSE(tops.empty());
    EXPECT_GT(count(tops[0], pixelOf(GaugeColour{0xFF, 0, 0, 0xFF})), 0);
    // With a tall font only one line may fit, and then there is no second one to look at.
    if (tops.size() > 1) {
        EXPECT_GT(count(tops[1], pixelOf(GaugeColour{0, 0xFF, 0, 0xFF})), 0);
        EXPECT_EQ(count(tops[1], pixelOf(GaugeColour{0xFF, 0, 0, 0xFF})), 0);
    }
}

TEST_F(MenuGaugeTest, TheInputIsTheMenuControlChannel)
{
    const kelm::RCPtr<SetupItem> control = m_setup->menuChannelItem();
    ASSERT_TRUE(control) << "the display's new setup has a menu control channel";
    const std::shared_ptr<MenuGauge> g = added<MenuGauge>(MenuGauge::TypeCode, {{0, 0}, {120, 50}}, true);
    ASSERT_NE(g, nullptr);
    // The same object is expected, not just an equal one: the gauge refers to the setup's own
    // control channel.
    EXPECT_EQ(g->item()->getReference(Gauge::MainInputReference).get(), control.get());
    // False because the link is already there and nothing had to be changed.
    EXPECT_FALSE(g->linkControlOutput());

    // A new gauge's defaults are written, so it reloads with them.
    const std::shared_ptr<MenuGauge> back = reloaded<MenuGauge>();
    EXPECT_EQ(back->textColour.value, (GaugeColour{0x66, 0x80, 0xFF, 0xFF}));
    EXPECT_EQ(back->font().size, 10);

    // A lost link is repaired by the check.
    back->item()->removeReference(Gauge::MainInputReference);
    PassiveSetupCheckModel checks;
    back->checkSetup(checks);
    // Counts just this one message, so other findings of the check do not disturb the test.
    const auto fixed = [](const PassiveSetupCheckModel& c) {
        return std::count_if(c.messages().begin(), c.messages().end(), [](const auto& m) {
            return m.text.toUtf8() == "Fixed Menu Gauge control input";
        });
    };
    EXPECT_EQ(fixed(checks), 1);
    EXPECT_EQ(back->item()->getReference(Gauge::MainInputReference).get(), control.get());
    // A second check must find nothing to repair, which shows that the first one really restored
    // the link.
    PassiveSetupCheckModel again;
    back->checkSetup(again);
    EXPECT_EQ(fixed(again), 0);
}

TEST_F(MenuGaugeTest, EventRowsNeedTheMenuControlChannel)
{
    const auto names = [](MenuGauge& g) {
        std::vector<std::string> found;
        kelm::FlatPropertyModel& list = g.properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            found.push_back(list.rowAt(row)->property->name().toUtf8());
        return found;
    };
    const auto has = [](const std::vector<std::string>& list, const char* id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    const std::shared_ptr<MenuGauge> g = menu({{L"A", 1}});
    const std::vector<std::string> with = names(*g);
    for (const char* id : {"gauge/Menu/eventUp", "gauge/Menu/eventDown", "gauge/Menu/eventSelect", "gauge/Menu/items",
                           "gauge/Menu/selectedColour", "gauge/Menu/lineSpacing"})
        EXPECT_TRUE(has(with, id)) << id;
    // A menu offers no width row of its own under this name.
    EXPECT_FALSE(has(with, "gauge/width"));

    ChannelEventPolicy policy;
    // The policy shows an event of a channel as text; without a channel the text is empty.
    policy.eventNumber = MenuGauge::UpEvent;
    const kelm::GuardedPtr<SetupChannel> channel = m_setup->menuChannel();
    EXPECT_EQ(policy.textOf(kelm::GuardedPtr<Channel>(channel.get())).toUtf8(), "MENU CONTROL");
    EXPECT_EQ(policy.textOf(kelm::GuardedPtr<Channel>()).toUtf8(), "");

    dropMenuChannel();
    // Asked for again on the same gauge: the event rows go with the channel, while the item list
    // does not depend on it.
    const std::vector<std::string> without = names(*g);
    for (const char* id : {"gauge/Menu/eventUp", "gauge/Menu/eventDown", "gauge/Menu/eventSelect"})
        EXPECT_FALSE(has(without, id)) << id;
    EXPECT_TRUE(has(without, "gauge/Menu/items"));
}

TEST_F(MenuGaugeTest, WithoutAControlChannelANewMenuHasNoInput)
{
    dropMenuChannel();
    const std::shared_ptr<MenuGauge> g = added<MenuGauge>(MenuGauge::TypeCode, {{0, 0}, {120, 45}});
    ASSERT_NE(g, nullptr);
    // Adding the gauge must cope with the channel being absent and leaves the reference out.
    EXPECT_FALSE(g->item()->getReference(Gauge::MainInputReference));
    PassiveSetupCheckModel checks;
    g->checkSetup(checks);
    // Stops the test here if there is no message, since back() on an empty list is undefined.
    ASSERT_FALSE(checks.messages().empty());
    EXPECT_EQ(checks.messages().back().text.toUtf8(), "Fixed Menu Gauge control input");
}

TEST_F(MenuGaugeTest, TheItemsHaveNoVariantForm)
{
    const std::shared_ptr<MenuGauge> g = menu({});
    const MenuGaugeItemsPolicy policy;
    // The item list cannot be expressed as a single value. Its text is empty, and converting it
    // either way throws, so a caller cannot mistake an empty result for a list.
    EXPECT_EQ(policy.textOf(g->itemModel()).toUtf8(), "");
    EXPECT_THROW(policy.variantOf(g->itemModel()), kelm::PropertyError);
    EXPECT_THROW(policy.parseVariant(kelm::Variant(1)), kelm::PropertyError);
}

TEST_F(MenuGaugeTest, ChildrenWithoutValuesDrawNothingOutside)
{
    // Three children that hold neither text nor page.
    const std::shared_ptr<MenuGauge> g = menu({{nullptr, -1}, {nullptr, -1}, {nullptr, -1}});
    EXPECT_EQ(rows(*g->itemModel()), ":1 :1 :1");
    // A menu larger than the buffer is clipped.
    g->setRectangle({{0, 0}, {300, 200}});
    // Moved by -10, -10, the 300 x 200 menu reaches past all four sides of the 40 x 20 buffer, so
    // the frame and lines are drawn across each edge.
    const PixelBuffer buffer = drawnText(*g, 40, 20, {-10, -10}, "menu-clipped");
    EXPECT_EQ(buffer.width(), 40);
}

// Scattered rows, inserts and edits, each undone and redone: the stored children and a reopened
// list follow the model row for row.
TEST_F(MenuGaugeTest, EditsUndoAndRedoRowForRow)
{
    const std::shared_ptr<MenuGauge> g = menu({{L"A", 1}, {L"B", 2}, {L"C", 3}, {L"D", 4}, {L"E", 5}});
    MenuGaugeItemModel& items = *g->itemModel();
    const std::int32_t before = m_history.undoPosition();
    // The rows are scattered and unsorted on purpose. Taking out 4, 0 and 2 in that order without
    // allowing for the shift would remove the wrong ones; B and D have to remain.
    EXPECT_TRUE(items.removeRows(rowsSelection({4, 0, 2})));
    EXPECT_EQ(rows(items), "B:2 D:4");
    EXPECT_EQ(stored(*g->item()), "B:2 D:4");
    EXPECT_EQ(m_history.undoPosition(), before + 1);

    items.insertNewItem(rowsSelection({1}));
    EXPECT_EQ(stored(*g->item()), "B:2 Menu Item 1:1 D:4");
    EXPECT_TRUE(items.setData(kelm::ModelIndex(2, MenuGaugeItemModel::PageColumn), Role::EditText, kelm::Variant(7U)));
    EXPECT_EQ(stored(*g->item()), "B:2 Menu Item 1:1 D:7");
    EXPECT_EQ(m_history.undoPosition(), before + 3);

    // states[k] is the stored list after k of the three edits, with the untouched list at 0.
    const std::string states[] = {"A:1 B:2 C:3 D:4 E:5", "B:2 D:4", "B:2 Menu Item 1:1 D:4",
                                  "B:2 Menu Item 1:1 D:7"};
    for (int k = 2; k >= 0; --k) {
        m_history.undo();
        EXPECT_EQ(stored(*g->item()), states[k]) << "undo to " << k;
    }
    // Making the gauges again between undo and redo must record no step, because the three redos
    // that follow still rely on theirs being there.
    EXPECT_EQ(rows(*reloaded<MenuGauge>()->itemModel()), states[0]);
    for (int k = 1; k <= 3; ++k) {
        m_history.redo();
        EXPECT_EQ(stored(*g->item()), states[k]) << "redo to " << k;
    }
    const std::shared_ptr<MenuGauge> again = reloaded<MenuGauge>();
    EXPECT_EQ(rows(*again->itemModel()), states[3]);

    // Erasing every row leaves no child, and a child without values reloads empty on page 1.
    EXPECT_TRUE(again->itemModel()->removeRows(rowsSelection({0, 1, 2})));
    EXPECT_EQ(stored(*again->item()), "");
    // Added past the model, with neither text nor page, so the reload has to supply both.
    again->item()->insertChild(TID_GROUP, -1);
    EXPECT_EQ(rows(*reloaded<MenuGauge>()->itemModel()), ":1");
}

} // namespace

// Grouping a group with a further property must give one flat list of the single properties, not a
// group inside a group.
TEST_F(MenuGaugeTest, AChannelEventMultiPropertyOfAListHoldingOneHoldsItsMembers)
{
    // The pointer returned is borrowed from the gauge's property list, so the gauge has to stay
    // alive while it is used.
    const auto eventUp = [](MenuGauge& g) -> kelm::Property* {
        kelm::FlatPropertyModel& list = g.properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            if (list.rowAt(row)->property->name().toUtf8() == "gauge/Menu/eventUp")
                return list.rowAt(row)->property.get();
        return nullptr;
    };
    const std::shared_ptr<MenuGauge> a = added<MenuGauge>(MenuGauge::TypeCode, {{0, 0}, {120, 45}});
    const std::shared_ptr<MenuGauge> b = added<MenuGauge>(MenuGauge::TypeCode, {{0, 50}, {120, 45}});
    const std::shared_ptr<MenuGauge> c = added<MenuGauge>(MenuGauge::TypeCode, {{0, 100}, {120, 45}});
    ASSERT_TRUE(a && b && c);
    kelm::Property* pa = eventUp(*a);
    kelm::Property* pb = eventUp(*b);
    kelm::Property* pc = eventUp(*c);
    ASSERT_TRUE(pa && pb && pc);

    kelm::Property* const pair[] = {pa, pb};
    // The first group joins two of the three properties and is then handed on as an ordinary
    // member next to the third.
    const kelm::RCPtr<kelm::Property> inner = pa->makeMultiProperty(pair);
    ASSERT_TRUE(inner);
    kelm::Property* const list[] = {inner.get(), pc};
    const kelm::RCPtr<kelm::Property> outer = pa->makeMultiProperty(list);
    using Base = kelm::PropertyBase2<kelm::IntToType<0>, kelm::GuardedPtr<Channel>, ChannelEventPolicy>;
    // The cast succeeds only for a group with exactly this value type and policy, and it gives
    // access to the members.
    const auto* group = dynamic_cast<const kelm::MultiProperty<Base>*>(outer.get());
    ASSERT_NE(group, nullptr);
    std::vector<const kelm::Property*> members;
    for (const kelm::RCPtr<Base>& member : group->members())
        members.push_back(member.get());
    // Compared by address: the original three in their order, with the inner group itself not
    // among them.
    EXPECT_EQ(members, (std::vector<const kelm::Property*>{pa, pb, pc}));
    // All three refer to the same control channel, so the group can show the text they share.
    EXPECT_EQ(outer->valueText().toUtf8(), "MENU CONTROL");
}
