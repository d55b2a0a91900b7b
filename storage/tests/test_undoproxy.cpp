/*
 * Drives edits through an undo proxy that sits on an item store, then replays them from a command
 * history and compares the store, the revision number and the listener events with what is
 * expected. Most tests share a fixture holding one history, one proxy and one recording listener.
 * Setup goes straight to the engine, past the proxy, so it adds no command and leaves the revision
 * alone. The same bypass is used later to remove items behind the history's back. The random tests
 * keep copies of the whole store in separate sessions and compare against them after undo and
 * redo.
 */
#include "storage_undoproxy.h"

#include "storage_error.h"
#include "storage_items.h"
#include "test_storage_fixture.h"

#include "base/kelm_exception.h"
#include "model/kelm_commandhistory.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using Obsidia5::LegacySession;
using namespace storetest;

namespace {

// Gauge and Group are item types, passed where a tid is wanted; Name and Count are value ids.
// collectItems walks just these two types, so an item of another type would be missed by the
// random tests.
constexpr std::uint16_t Gauge = 109;
constexpr std::uint16_t Group = 110;
constexpr std::uint16_t Name = 1002;
constexpr std::uint16_t Count = 1041;   // 16-bit

// Gives tid, first and last, so a single item at index 2 of type 109 reads "109 2 2". For a move
// the same two numbers are the source and destination index, not a range: "109 2 0" means from 2
// to 0.
std::string rangeText(const ItemRange& range)
{
    return std::to_string(range.tid) + " " + std::to_string(range.first) + " " + std::to_string(range.last);
}

// Every notification as one line; an optional hook runs inside each one.
class RecordingListener : public ObsidiaUndoListener
{
public:
    void valueChanged(const ObsidiaUndoProxy::PathRef&, std::uint16_t vid) override
    {
        record("value " + std::to_string(vid));
    }
    void itemsRemoved(const ObsidiaUndoProxy::PathRef&, const ItemRange& range) override
    {
        record("removed " + rangeText(range));
    }
    void itemsInserted(const ObsidiaUndoProxy::PathRef&, const ItemRange& range) override
    {
        record("inserted " + rangeText(range));
    }
    void itemMoved(const ObsidiaUndoProxy::PathRef&, const ItemRange& range) override
    {
        record("moved " + rangeText(range));
    }

    std::vector<std::string> events;
    // May be empty. Tests use it to edit the proxy or its listener list from inside a
    // notification, which is while an undo or redo is still running.
    std::function<void()> hook;

private:
    void record(std::string event)
    {
        // The event is stored before the hook runs, so events of nested calls follow the one that
        // caused them, and an event is kept even if the hook throws.
        events.push_back(std::move(event));
        // A copy: the hook may replace itself.
        if (const std::function<void()> call = hook)
            call();
    }
};

std::vector<std::uint8_t> bytesOf(std::uint16_t number)
{
    // Low byte first, so 9 gives {9, 0} and 1041 gives {0x11, 0x04}. Tests pass the raw memory of
    // a uint16_t to setValue and compare the result with this, which holds on a little-endian
    // machine.
    return {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8)};
}

bool sameItem(OB5_Item a, OB5_Item b)
{
    // The deep comparison is asked in both directions, so that the answer does not rest on
    // itemsEqualDeep being symmetric, for instance where one side has something extra.
    return OB5_areValuesEqual(a, b) && Obsidia5::itemsEqualDeep(a, b) && Obsidia5::itemsEqualDeep(b, a);
}

// Both the error mark and the text must stand in the same line; an error line and a separate line
// with the text do not count.
bool hasLine(const testsupport::RecordedLog& log, const std::string& text)
{
    for (const std::string& line : log.lines) {
        if (line.find("<Error>") != std::string::npos && line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

// Members are destroyed in reverse order of declaration: the listener first, then the proxy, and
// last the history with the commands it still holds. m_listener is the first listener added, so in
// a walk it is called before those a test adds, which some tests rely on.
class UndoProxyTest : public ::testing::Test
{
protected:
    UndoProxyTest()
    {
        m_proxy.setUndoHandler(&m_history);
        m_proxy.addListener(&m_listener);
    }

    OB5_Item root() { return OB5_getRoot(m_proxy.session().handle()); }
    // A child of root built outside the proxy, with a name and a count.
    OB5_Item addNamed(OB5_Item parent, const char* name, std::uint16_t count)
    {
        // Adds a Gauge whatever the parent is. The count parameter is a uint16_t so that setNumber
        // stores two bytes; callers that pass a bare literal elsewhere name the type explicitly
        // for the same reason.
        OB5_Item item = addChild(parent, Gauge);
        EXPECT_EQ(OB5_setUtf8(item, Name, name), OB5_OK);
        setNumber(item, Count, count);
        return item;
    }
    // The history has one row more than it has commands: an empty one has rowCount 1 and so 0
    // entries. A macro is a single entry, however many commands it contains.
    std::size_t entries() const { return static_cast<std::size_t>(m_history.rowCount()) - 1; }
    const kelm::Command* entry(std::size_t index) const { return m_history.entryCommand(index); }

    kelm::CommandHistory m_history;
    ObsidiaUndoProxy m_proxy;
    RecordingListener m_listener;
};

TEST_F(UndoProxyTest, ValueSetIsOneNamedStepThatUndoAndRedoReplayWithRevisionAndSignals)
{
    // Built outside the proxy, so the revision is still 1 when the set below is made and the
    // history is empty.
    OB5_Item item = addChild(root(), Gauge);
    setNumber<std::uint16_t>(item, Count, 7);
    int before = 0;
    int after = 0;
    m_proxy.beforeChange.connect([&] { ++before; });
    m_proxy.afterChange.connect([&] { ++after; });

    const std::uint16_t value = 9;
    ASSERT_TRUE(m_proxy.setValue(item, Count, &value, sizeof(value)));
    EXPECT_EQ(storedBytes(item, Count), bytesOf(9));
    // The revision starts at 1 and the one set takes 2. Undo gives back 1 and redo gives 2 again,
    // rather than counting on to 3 and 4.
    EXPECT_EQ(m_proxy.revision(), 2);
    ASSERT_EQ(entries(), 1u);
    EXPECT_EQ(entry(0)->text(), kelm::String(L"Set Value (1041)"));
    EXPECT_TRUE(m_listener.events.empty());   // making a change notifies nothing

    m_history.undo();
    EXPECT_EQ(storedBytes(item, Count), bytesOf(7));
    EXPECT_EQ(m_proxy.revision(), 1);
    m_history.redo();
    EXPECT_EQ(storedBytes(item, Count), bytesOf(9));
    EXPECT_EQ(m_proxy.revision(), 2);
    EXPECT_EQ(m_listener.events, (std::vector<std::string>{"value 1041", "value 1041"}));
    // Two and not three: the signals fire around the undo and the redo, but not around the
    // setValue that made the change.
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);
}

TEST_F(UndoProxyTest, ChangesThatLeaveTheStoreAsItWasRecordNothing)
{
    OB5_Item item = addChild(root(), Gauge);
    setNumber<std::uint16_t>(item, Count, 7);
    ASSERT_EQ(OB5_setUtf8(item, Name, "same"), OB5_OK);
    const std::uint16_t seven = 7;

    // A write that changes nothing still answers true. The answer says that the store now holds
    // what was asked for, not that something was changed.
    EXPECT_TRUE(m_proxy.setValue(item, Count, &seven, sizeof(seven)));
    EXPECT_TRUE(m_proxy.deleteValue(item, 1004));   // absent
    EXPECT_TRUE(m_proxy.setUtf8(item, Name, "same"));
    // The value was stored with OB5_setUtf8, so the same text given as UTF-16 has to be recognised
    // as equal to it for no command to appear.
    EXPECT_TRUE(m_proxy.setUtf16(item, Name, L"same"));
    // Moving a child onto its own index is a valid request with no effect, in contrast to a source
    // index that does not exist, which throws.
    EXPECT_TRUE(m_proxy.moveItem(root(), Gauge, 0, 0));
    EXPECT_EQ(m_proxy.revision(), 1);
    EXPECT_EQ(entries(), 0u);

    // Undo suspended: the change is made and counted, not recorded.
    m_proxy.setUndoEnabled(false);
    const std::uint16_t eight = 8;
    EXPECT_TRUE(m_proxy.setValue(item, Count, &eight, sizeof(eight)));
    EXPECT_EQ(m_proxy.revision(), 2);
    EXPECT_EQ(entries(), 0u);
    EXPECT_EQ(storedBytes(item, Count), bytesOf(8));
}

// The value goes 1, 2, 3, 4 in three sets. The one command left must pair the old bytes of the
// first set (1) with the new bytes of the last (4); undoing to 3 would mean that the old bytes of
// a later set had been kept.
TEST_F(UndoProxyTest, SetsOfOneValueInOneMacroCompactToOneCommandThatRestoresTheFirstBytes)
{
    OB5_Item item = addChild(root(), Gauge);
    setNumber<std::uint16_t>(item, Count, 1);
    m_history.beginUndoMacro(L"edit");
    for (std::uint16_t value : {2, 3, 4})
        ASSERT_TRUE(m_proxy.setValue(item, Count, &value, sizeof(value)));
    m_history.endUndoMacro();

    ASSERT_EQ(entries(), 1u);
    const auto* macro = dynamic_cast<const kelm::MacroCommand*>(entry(0));
    ASSERT_NE(macro, nullptr);
    // Asserted rather than expected, because commands()[0] is read right after it and needs at
    // least one command.
    ASSERT_EQ(macro->count(), 1u);
    const auto* merged = dynamic_cast<const ObsidiaUndoCmdInsertValue*>(macro->commands()[0].get());
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(merged->oldBytes().isInline());

    m_history.undo();
    EXPECT_EQ(storedBytes(item, Count), bytesOf(1));
    m_history.redo();
    EXPECT_EQ(storedBytes(item, Count), bytesOf(4));
}

// Undo runs backwards: the set's undo removes the 5, for the value was absent when it was written,
// and then the delete's undo writes 1 back. Folding the delete into the set would keep "absent" as
// the old state and lose the 1. The other direction, a delete after sets, does merge.
TEST_F(UndoProxyTest, SetAfterDeleteOfTheSameValueIsNotMerged)
{
    OB5_Item item = addChild(root(), Gauge);
    setNumber<std::uint16_t>(item, Count, 1);
    const std::uint16_t value = 5;
    m_history.beginUndoMacro(L"edit");
    ASSERT_TRUE(m_proxy.deleteValue(item, Count));
    ASSERT_TRUE(m_proxy.setValue(item, Count, &value, sizeof(value)));
    m_history.endUndoMacro();

    const auto* macro = dynamic_cast<const kelm::MacroCommand*>(entry(0));
    ASSERT_NE(macro, nullptr);
    ASSERT_EQ(macro->count(), 2u);
    EXPECT_EQ(macro->commands()[0]->text(), kelm::String(L"Delete Value (1041)"));
    m_history.undo();
    EXPECT_EQ(storedBytes(item, Count), bytesOf(1));
}

TEST_F(UndoProxyTest, TextSetOnAnAbsentValueIsDeletedByUndoAndWrittenBackByRedo)
{
    OB5_Item item = addChild(root(), Gauge);
    ASSERT_TRUE(m_proxy.setUtf16(item, Name, L"Gr\u00fc\u00dfe"));
    ASSERT_EQ(entries(), 1u);
    EXPECT_EQ(entry(0)->text(), kelm::String(L"Insert String"));

    m_history.undo();
    // A null handle shows that the value is gone. Comparing text would not do, since an absent
    // value and an empty one could read alike.
    EXPECT_EQ(OB5_valueHandle(item, Name), nullptr);
    m_history.redo();
    std::wstring text;
    ASSERT_TRUE(Obsidia5::getUtf16(item, Name, text));
    EXPECT_EQ(text, L"Gr\u00fc\u00dfe");
}

// Four sets leave three commands: the two setUtf8 calls on the first item become one, while the
// raw and the UTF-8 set on the second stay two. The merged command must remember that the name was
// absent before "first", or undo would leave a text behind.
TEST_F(UndoProxyTest, MergedTextSetsKeepTheFirstSetsAbsenceSoUndoRemovesTheValue)
{
    OB5_Item item = addChild(root(), Gauge);
    OB5_Item other = addChild(root(), Gauge);
    m_history.beginUndoMacro(L"rename");
    ASSERT_TRUE(m_proxy.setUtf8(item, Name, "first"));
    ASSERT_TRUE(m_proxy.setUtf8(item, Name, "second"));
    ASSERT_TRUE(m_proxy.setRawString(other, Name, "raw"));
    ASSERT_TRUE(m_proxy.setUtf8(other, Name, "utf8"));   // another class: not merged
    m_history.endUndoMacro();

    const auto* macro = dynamic_cast<const kelm::MacroCommand*>(entry(0));
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro->count(), 3u);
    m_history.undo();
    EXPECT_EQ(OB5_valueHandle(item, Name), nullptr);
    EXPECT_EQ(OB5_valueHandle(other, Name), nullptr);
    m_history.redo();
    EXPECT_EQ(Obsidia5::getUtf8(item, Name), "second");
    EXPECT_EQ(Obsidia5::getUtf8(other, Name), "utf8");
}

TEST_F(UndoProxyTest, DataBlockAndLongValuesSwapBackAndForth)
{
    OB5_Item item = addChild(root(), Gauge);
    const std::vector<std::uint8_t> block(100, 0x5A);
    const std::vector<std::uint8_t> longValue(20, 0x11);
    // This one call writes both the block under 1063 and a value under 1066, so undo has to take
    // both away. The listener, however, hears about 1063 alone.
    ASSERT_TRUE(m_proxy.insertData(item, static_cast<std::uint32_t>(block.size()), block.data()));
    ASSERT_TRUE(m_proxy.setValue(item, 4003, longValue.data(), longValue.size()));
    EXPECT_EQ(entry(0)->text(), kelm::String(L"Insert Data (100 bytes)"));

    m_history.undo();
    m_history.undo();
    EXPECT_EQ(OB5_valueHandle(item, 1063), nullptr);
    EXPECT_EQ(OB5_valueHandle(item, 1066), nullptr);
    EXPECT_EQ(OB5_valueHandle(item, 4003), nullptr);
    m_history.redo();
    m_history.redo();
    EXPECT_EQ(storedBytes(item, 1063), block);
    EXPECT_EQ(storedBytes(item, 4003), longValue);
    // Undo takes the newest command first, hence 4003 before 1063; redo goes forward again, hence
    // 1063 before 4003.
    EXPECT_EQ(m_listener.events,
              (std::vector<std::string>{"value 4003", "value 1063", "value 1063", "value 4003"}));
}

TEST_F(UndoProxyTest, AppendUndoRemovesExactlyTheAppendedItem)
{
    OB5_Item parent = addChild(root(), Group);
    OB5_Item first = addNamed(parent, "a", 1);
    addNamed(parent, "b", 2);

    OB5_Item added = m_proxy.appendItem(parent, Gauge);
    ASSERT_NE(added, nullptr);
    // The parent already had children 0 and 1, so the new one must be at index 2 and must be the
    // handle that appendItem returned.
    EXPECT_EQ(OB5_getItem(parent, Gauge, 2), added);
    EXPECT_EQ(entry(0)->text(), kelm::String(L"Insert Items (109)"));

    m_history.undo();
    EXPECT_EQ(OB5_getItemCount(parent, Gauge), 2);
    // Checks that the item removed is the very one appended and not an equal sibling. Its handle
    // is dead from here on, so after the redo the test looks at the count and does not use the
    // handle again.
    EXPECT_TRUE(OB5_isItemDetached(added));
    EXPECT_EQ(OB5_getItem(parent, Gauge, 0), first);
    m_history.redo();
    EXPECT_EQ(OB5_getItemCount(parent, Gauge), 3);
    EXPECT_EQ(m_listener.events, (std::vector<std::string>{"removed 109 2 2", "inserted 109 2 2"}));
}

TEST_F(UndoProxyTest, DeletingTheMiddleChildAndUndoingPutsAnEqualItemBackInPlace)
{
    OB5_Item parent = addChild(root(), Group);
    addNamed(parent, "a", 1);
    OB5_Item middle = addNamed(parent, "b", 2);
    addNamed(parent, "c", 3);
    addNamed(middle, "grandchild", 4);
    LegacySession reference;
    // Copied into another session before the delete, because the delete ends the life of middle.
    // The grandchild makes the comparison cover a subtree and not just one item's values.
    OB5_Item expected = OB5_copyItem(middle, OB5_getRoot(reference.handle()));
    ASSERT_NE(expected, nullptr);

    ASSERT_TRUE(m_proxy.deleteItem(parent, Gauge, 1));
    EXPECT_EQ(OB5_getItemCount(parent, Gauge), 2);
    EXPECT_EQ(entry(0)->text(), kelm::String(L"Delete Item (109)"));

    m_history.undo();
    ASSERT_EQ(OB5_getItemCount(parent, Gauge), 3);
    // The item put back is a new one with equal content at index 1, so it is compared by value
    // with the copy; the old handle middle is not used.
    EXPECT_TRUE(sameItem(OB5_getItem(parent, Gauge, 1), expected));
    EXPECT_EQ(Obsidia5::getUtf8(OB5_getItem(parent, Gauge, 0), Name), "a");
    EXPECT_EQ(Obsidia5::getUtf8(OB5_getItem(parent, Gauge, 2), Name), "c");

    m_history.redo();
    ASSERT_EQ(OB5_getItemCount(parent, Gauge), 2);
    EXPECT_EQ(Obsidia5::getUtf8(OB5_getItem(parent, Gauge, 1), Name), "c");
    EXPECT_EQ(m_listener.events, (std::vector<std::string>{"inserted 109 1 1", "removed 109 1 1"}));
}

// The source belongs to another session and stays there untouched, so it can still serve as the
// expected content after the redo. The command is named "Insert Item", whereas a plain append is
// named "Insert Items".
TEST_F(UndoProxyTest, CopiedItemFromAnotherSessionIsRemovedByUndoAndRestoredByRedo)
{
    OB5_Item parent = addChild(root(), Group);
    addNamed(parent, "a", 1);
    LegacySession clipboard;
    OB5_Item source = addNamed(OB5_getRoot(clipboard.handle()), "copied", 5);
    addNamed(source, "inner", 6);

    ASSERT_TRUE(m_proxy.appendCopyOf(parent, source));
    ASSERT_EQ(OB5_getItemCount(parent, Gauge), 2);
    EXPECT_TRUE(sameItem(OB5_getItem(parent, Gauge, 1), source));
    EXPECT_EQ(entry(0)->text(), kelm::String(L"Insert Item (109)"));

    m_history.undo();
    EXPECT_EQ(OB5_getItemCount(parent, Gauge), 1);
    m_history.redo();
    ASSERT_EQ(OB5_getItemCount(parent, Gauge), 2);
    EXPECT_TRUE(sameItem(OB5_getItem(parent, Gauge, 1), source));
    EXPECT_EQ(m_listener.events, (std::vector<std::string>{"removed 109 1 1", "inserted 109 1 1"}));
}

TEST_F(UndoProxyTest, MoveNotifiesOnlyItsReplaysWithSourceAndDestination)
{
    OB5_Item parent = addChild(root(), Group);
    addNamed(parent, "a", 1);
    addNamed(parent, "b", 2);
    OB5_Item c = addNamed(parent, "c", 3);

    ASSERT_TRUE(m_proxy.moveItem(parent, Gauge, 2, 0));
    EXPECT_EQ(OB5_getItem(parent, Gauge, 0), c);
    EXPECT_TRUE(m_listener.events.empty());
    EXPECT_EQ(entry(0)->text(), kelm::String(L"Move Item (109) from 2 to 0"));

    m_history.undo();
    EXPECT_EQ(OB5_getItem(parent, Gauge, 2), c);
    m_history.redo();
    EXPECT_EQ(OB5_getItem(parent, Gauge, 0), c);
    // Each event describes the move the replay made, not the original call: undoing a move from 2
    // to 0 moves 0 to 2, and the redo moves 2 to 0.
    EXPECT_EQ(m_listener.events, (std::vector<std::string>{"moved 109 0 2", "moved 109 2 0"}));

    // The same move through the item itself.
    ASSERT_TRUE(m_proxy.moveCurrentItem(c, 1));
    EXPECT_EQ(OB5_getItem(parent, Gauge, 1), c);
    EXPECT_EQ(entries(), 2u);
}

TEST_F(UndoProxyTest, DeleteItemBlocksIsOneMacroOfDeletesFromTheLastAndUndoRestoresTheOrder)
{
    OB5_Item parent = addChild(root(), Group);
    for (const char* name : {"a", "b", "c"})
        addNamed(parent, name, 1);
    OB5_Item empty = addChild(root(), Group);

    // With no child of that type the call succeeds and leaves no entry, not even an empty macro.
    EXPECT_TRUE(m_proxy.deleteItemBlocks(empty, Gauge));
    EXPECT_EQ(entries(), 0u);

    ASSERT_TRUE(m_proxy.deleteItemBlocks(parent, Gauge));
    EXPECT_EQ(OB5_getItemCount(parent, Gauge), 0);
    ASSERT_EQ(entries(), 1u);
    const auto* macro = dynamic_cast<const kelm::MacroCommand*>(entry(0));
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro->text(), kelm::String(L"Delete item blocks (109)"));
    std::vector<std::int32_t> indices;
    for (const auto& command : macro->commands())
        indices.push_back(dynamic_cast<const ObsidiaUndoCmdDeleteItem&>(*command).index());
    // Deleting from the end keeps the remaining indices valid, as removing 2 moves neither 1 nor
    // 0. Undo then inserts at 0, 1 and 2 in turn, each time at an index that already exists or
    // directly follows the last child.
    EXPECT_EQ(indices, (std::vector<std::int32_t>{2, 1, 0}));

    m_history.undo();
    ASSERT_EQ(OB5_getItemCount(parent, Gauge), 3);
    // Names are "a", "b", "c", so index i must hold the letter 'a' + i; this catches a wrong
    // order, which the count alone would not.
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Obsidia5::getUtf8(OB5_getItem(parent, Gauge, i), Name), std::string(1, char('a' + i)));
}

TEST_F(UndoProxyTest, ReplayAfterTheParentWasRemovedOutsideTheHistoryThrowsAndChangesNothing)
{
    OB5_Item parent = addChild(root(), Group);
    OB5_Item item = addNamed(parent, "a", 1);
    const std::uint16_t value = 2;
    ASSERT_TRUE(m_proxy.setValue(item, Count, &value, sizeof(value)));
    ASSERT_TRUE(m_proxy.deleteItem(parent, Gauge, 0));
    ASSERT_EQ(OB5_deleteItem(parent), OB5_OK);   // outside the history
    // A bystander directly under root. The undo looks for a child of the removed group; if it
    // settled for some other item, this Gauge would gain a child or a value, which the checks at
    // the end would show.
    addChild(root(), Gauge);
    const std::int64_t revision = m_proxy.revision();

    try {
        // Undoes the delete, the newest command. Its path leads through Group 0 of root, and root
        // has no Group left, so the lookup fails with the out-of-range code before anything is
        // inserted.
        m_history.undo();
        FAIL() << "no ObsidiaError";
    } catch (const ObsidiaError& error) {
        EXPECT_EQ(error.code(), OB5_E_OUT_OF_RANGE);
        EXPECT_TRUE(error.message().StartsWith(L"Obsidia Error: "));
    }
    // Compared with the number read just before the undo: a replay that throws must not move the
    // revision to that of the state it failed to reach.
    EXPECT_EQ(m_proxy.revision(), revision);
    EXPECT_EQ(OB5_getItemCount(root(), Group), 0);
    EXPECT_EQ(OB5_getItemCount(root(), Gauge), 1);
    EXPECT_EQ(OB5_getValueList(OB5_getItem(root(), Gauge, 0), nullptr, 0), 0);
    EXPECT_TRUE(m_listener.events.empty());
}

// Where nothing records a write, it counts as a change exactly when the stored bytes differ
// from the written ones: an old value one byte longer than the new one, or differing only past
// a short buffer, is a change; equal bytes of any length are none.
TEST_F(UndoProxyTest, WritesRecordedNowhereCountWhenTheStoredBytesDiffer)
{
    const std::string longText(100, 'x');
    struct Case
    {
        const char* what;
        std::optional<std::string> before;   // none: absent
        std::optional<std::string> written;  // none: deleted
        bool changes;
    };
    const Case cases[] = {
        {"absent, set", std::nullopt, "abc", true},
        {"equal", "abc", "abc", false},
        {"old one byte longer", "abcd", "abc", true},
        {"old shorter", "ab", "abc", true},
        {"last byte differs", "abd", "abc", true},
        {"long, equal", longText, longText, false},
        {"long, last byte differs", longText, longText.substr(0, 99) + "y", true},
        {"long, old one byte longer", longText, longText.substr(0, 99), true},
        {"long, old shorter", longText.substr(0, 99), longText, true},
        {"absent, deleted", std::nullopt, std::nullopt, false},
        {"present, deleted", "abc", std::nullopt, true},
    };
    m_proxy.setUndoEnabled(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new item per case, so that "absent" is really absent and no bytes from the case before
        // are left over.
        OB5_Item item = addChild(root(), Gauge);
        if (c.before)
            ASSERT_EQ(OB5_setValue(item, Name, c.before->data(), c.before->size()), OB5_OK);
        const std::int64_t revision = m_proxy.revision();
        if (c.written)
            EXPECT_TRUE(m_proxy.setValue(item, Name, c.written->data(), c.written->size()));
        else
            EXPECT_TRUE(m_proxy.deleteValue(item, Name));
        EXPECT_EQ(m_proxy.revision(), c.changes ? revision + 1 : revision);
        // A deleted value is compared as empty bytes, which alone would not tell it from a stored
        // empty value; the handle check two lines down does.
        const std::string stored = c.written.value_or("");
        EXPECT_EQ(storedBytes(item, Name), std::vector<std::uint8_t>(stored.begin(), stored.end()));
        EXPECT_EQ(OB5_valueHandle(item, Name) != nullptr, c.written.has_value());
    }
    EXPECT_EQ(entries(), 0u);
}

// An item found in the proxy's session is not taken for one of it once the proxy holds
// another engine session, while the first lives on elsewhere.
TEST_F(UndoProxyTest, AnItemOfTheSessionTheProxyLeftIsRefused)
{
    OB5_Item item = addChild(root(), Gauge);
    const std::uint16_t value = 3;
    ASSERT_TRUE(m_proxy.setValue(item, Count, &value, sizeof(value)));
    // The copy shares the engine session and keeps it alive after the reset below. Without it the
    // item would die with the session, and the test would meet a detached item instead of a live
    // one from elsewhere.
    const LegacySession former = m_proxy.session();
    m_proxy.session().reset();
    ASSERT_FALSE(OB5_isItemDetached(item));
    // setCurrentItem answers false for an item it refuses, while the editing calls throw. The root
    // of the new session is accepted, so the proxy remains usable after the refusals.
    EXPECT_FALSE(m_proxy.setCurrentItem(item));
    EXPECT_THROW(m_proxy.setValue(item, Count, &value, sizeof(value)), kelm::InternalException);
    EXPECT_TRUE(m_proxy.setCurrentItem(OB5_getRoot(m_proxy.session().handle())));
}

TEST_F(UndoProxyTest, ItemsTheProxyCannotActOnAreRefusedBeforeAnythingChanges)
{
    OB5_Item item = addChild(root(), Gauge);
    const std::uint16_t value = 3;
    ASSERT_TRUE(m_proxy.setValue(item, Count, &value, sizeof(value)));   // item is now current
    LegacySession other;
    OB5_Item foreign = addChild(OB5_getRoot(other.handle()), Gauge);
    OB5_Item detached = detachedItem(root());

    // Null, detached and foreign items all have to be refused. A valid item is current at this
    // point, so falling back to it in silence would show up as a changed value, child count or
    // revision below.
    for (OB5_Item bad : {OB5_Item{}, detached, foreign}) {
        EXPECT_THROW(m_proxy.setValue(bad, Count, &value, sizeof(value)), kelm::InternalException);
        EXPECT_THROW(m_proxy.setUtf16(bad, Name, L"x"), kelm::InternalException);
        EXPECT_THROW(m_proxy.appendItem(bad, Gauge), kelm::InternalException);
        EXPECT_THROW(m_proxy.deleteItemBlocks(bad, Gauge), kelm::InternalException);
    }
    // The target is fine here and the source is the dead item, so the source has to be checked too
    // before anything is appended.
    EXPECT_THROW(m_proxy.appendCopyOf(root(), detached), kelm::InternalException);
    EXPECT_EQ(OB5_getValueList(foreign, nullptr, 0), 0);
    EXPECT_EQ(OB5_getValueList(item, nullptr, 1), 1);
    EXPECT_EQ(OB5_getItemCount(root(), Gauge), 1);
    // Revision 2 and one entry come from the valid setValue at the top; none of the refused calls
    // may add to either.
    EXPECT_EQ(m_proxy.revision(), 2);
    EXPECT_EQ(entries(), 1u);
}

// A delete that nothing will undo (no history, or undo suspended) takes the item out without
// a command, and counts exactly as a recorded one: one new revision, and a later replay of an
// earlier command takes a new revision because this change has no step of its own.
TEST_F(UndoProxyTest, DeletesRecordedNowhereTakeTheItemAndCountAsAChangeNotRecorded)
{
    for (const bool suspended : {true, false}) {
        SCOPED_TRACE(suspended ? "undo suspended" : "no history");
        OB5_Item parent = addChild(root(), Group);
        addNamed(parent, "a", 1);
        addNamed(parent, "b", 2);
        addNamed(parent, "c", 3);
        const std::uint16_t nine = 9;
        // The earlier command whose undo is replayed across the unrecorded delete further down. It
        // edits the parent and not the child, so the undo still finds its item.
        ASSERT_TRUE(m_proxy.setValue(parent, Count, &nine, sizeof(nine)));
        // Read anew in each round, since the entry of the first round is still in the history in
        // the second.
        const std::size_t recorded = entries();
        const std::int64_t before = m_proxy.revision();

        if (suspended)
            m_proxy.setUndoEnabled(false);
        else
            m_proxy.setUndoHandler(nullptr);
        ASSERT_TRUE(m_proxy.deleteItem(parent, Gauge, 1));
        // After the first delete the valid indices are 0 and 1, so index 2 must throw on the
        // unrecorded path as well, and take no revision.
        EXPECT_THROW(m_proxy.deleteItem(parent, Gauge, 2), ObsidiaError) << "only two are left";
        // Both settings are restored in both rounds, though each round changed just one of them.
        // The history attached again must still hold its earlier entries, as it is used for the
        // undo below.
        m_proxy.setUndoEnabled(true);
        m_proxy.setUndoHandler(&m_history);

        ASSERT_EQ(OB5_getItemCount(parent, Gauge), 2);
        EXPECT_EQ(Obsidia5::getUtf8(OB5_getItem(parent, Gauge, 0), Name), "a");
        EXPECT_EQ(Obsidia5::getUtf8(OB5_getItem(parent, Gauge, 1), Name), "c");
        EXPECT_EQ(m_proxy.revision(), before + 1) << "one change, the failed one not counted";
        EXPECT_EQ(entries(), recorded);

        const std::int64_t afterDelete = m_proxy.revision();
        m_history.undo();   // the value goes back; the deleted item stays deleted
        EXPECT_EQ(OB5_getItemCount(parent, Gauge), 2);
        // The state before had three children and the count; after this undo there are two
        // children and no count. Reusing the old number would make the store read as unmodified
        // although an item is missing.
        EXPECT_NE(m_proxy.revision(), before) << "a state the store never had before";
        EXPECT_NE(m_proxy.revision(), afterDelete);
        m_history.redo();
        EXPECT_EQ(m_proxy.revision(), afterDelete);
        ASSERT_EQ(OB5_deleteItem(parent), OB5_OK);   // the next round starts clean
    }
}

TEST_F(UndoProxyTest, MissingChildrenThrowFromTheSessionAndChangeNothing)
{
    OB5_Item parent = addChild(root(), Group);
    addNamed(parent, "a", 1);

    EXPECT_THROW(m_proxy.deleteItem(parent, Gauge, 1), ObsidiaError);
    // A negative index and one past the end are both turned down by the engine, and the proxy
    // passes that on as ObsidiaError without recording a command.
    EXPECT_THROW(m_proxy.deleteItem(parent, Gauge, -1), ObsidiaError);
    EXPECT_THROW(m_proxy.moveItem(parent, Gauge, 3, 0), ObsidiaError);
    EXPECT_EQ(OB5_getItemCount(parent, Gauge), 1);
    EXPECT_EQ(m_proxy.revision(), 1);
    EXPECT_EQ(entries(), 0u);

    // The logger is replaced for the last check alone. Root has no parent to be moved within, and
    // this call reports that with false and an error line where the calls above throw.
    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    EXPECT_FALSE(m_proxy.moveCurrentItem(root(), 0));
    EXPECT_TRUE(hasLine(*log, "ObsidiaUndoProxy::moveCurrentItem: Could not get parent TID/index"));
}

TEST_F(UndoProxyTest, AppendUndoWithTooFewItemsThrowsAndDeleteRedoOfAMissingChildThrows)
{
    OB5_Item parent = addChild(root(), Group);
    OB5_Item added = m_proxy.appendItem(parent, Gauge);
    // The count drops to 0, while the undo of the append expects the item it added to be there
    // still. It notices by the item count and throws InternalException, not the engine's error.
    ASSERT_EQ(OB5_deleteItem(added), OB5_OK);   // outside the history
    try {
        m_history.undo();
        FAIL() << "no InternalException";
    } catch (const kelm::InternalException& error) {
        EXPECT_EQ(error.message(), kelm::String(L"ObsidiaUndoCmdAppendItem: Unexpected item count for 109"));
    }

    // A separate history, so the append whose undo failed has no part in the second half.
    kelm::CommandHistory history;
    m_proxy.setUndoHandler(&history);
    addNamed(parent, "a", 1);
    ASSERT_TRUE(m_proxy.deleteItem(parent, Gauge, 0));
    history.undo();
    // The undo has put the child back at index 0 and it is now removed again behind the history.
    // The redo wants to delete index 0, finds none, and must throw.
    ASSERT_EQ(OB5_deleteItem(OB5_getItem(parent, Gauge, 0)), OB5_OK);
    EXPECT_THROW(history.redo(), ObsidiaError);
    EXPECT_EQ(OB5_getItemCount(parent, Gauge), 0);
}

namespace {

// Reaches the saved item of a delete, to damage it.
class DamagedDelete : public ObsidiaUndoCmdDeleteItem
{
public:
    using ObsidiaUndoCmdDeleteItem::ObsidiaUndoCmdDeleteItem;
    // Replaces the saved bytes with 64 equal ones that are not a stored item, so that the undo
    // fails on opening the buffer, before it reaches the parent.
    void damage() { m_buffer.assign(64, 0xAB); }
};

} // namespace

TEST_F(UndoProxyTest, SavedItemThatDoesNotOpenThrowsAndChangesNothing)
{
    OB5_Item parent = addChild(root(), Group);
    addNamed(parent, "a", 1);
    // The command takes no item: it acts on the proxy's current one, so the parent has to be made
    // current first.
    ASSERT_TRUE(m_proxy.setCurrentItem(parent));
    // Constructing the command already performs the delete, as the count of 0 on the next line
    // shows. It is driven by hand here and is never put into a history.
    DamagedDelete command(m_proxy, Gauge, 0);
    ASSERT_EQ(OB5_getItemCount(parent, Gauge), 0);
    command.damage();
    try {
        command.undo();
        FAIL() << "no ObsidiaError";
    } catch (const ObsidiaError& error) {
        EXPECT_TRUE(error.message().StartsWith(L"Obsidia failed to open buffer.: ")) << error.message();
        EXPECT_NE(error.code(), OB5_OK);
    }
    EXPECT_EQ(OB5_getItemCount(parent, Gauge), 0);
}

TEST_F(UndoProxyTest, ListenerThatRemovesItselfDuringAWalkIsNotCalledAgain)
{
    OB5_Item item = addChild(root(), Gauge);
    RecordingListener leaving;
    RecordingListener staying;
    // The hook changes the listener list in the middle of the walk that called it. The removal has
    // to take effect at once for later walks, and the listener added joins the walk already under
    // way.
    leaving.hook = [&] {
        m_proxy.removeListener(&leaving);
        m_proxy.addListener(&staying);
    };
    m_proxy.addListener(&leaving);
    const std::uint16_t value = 1;
    ASSERT_TRUE(m_proxy.setValue(item, Count, &value, sizeof(value)));

    m_history.undo();
    m_history.redo();
    // The undo calls leaving once; the redo no longer does. The fixture's listener, before them in
    // the list, gets both calls, so the changes to the list cost it nothing.
    EXPECT_EQ(leaving.events.size(), 1u);
    EXPECT_EQ(staying.events.size(), 2u);   // added during the first walk, called in it
    EXPECT_EQ(m_listener.events.size(), 2u);
}

TEST_F(UndoProxyTest, ChangeWhileTheHistoryExecutesStaysCountedButAnswersFalseWithALogLine)
{
    // This is the shared instance and not the fixture's own history. It outlives the test, so the
    // commands, which belong to this test's proxy, are cleared at the end.
    kelm::CommandHistory& strict = kelm::CommandHistory::instance();
    m_proxy.setUndoHandler(&strict);
    OB5_Item item = addChild(root(), Gauge);
    OB5_Item other = addChild(root(), Gauge);
    const std::uint16_t value = 1;
    ASSERT_TRUE(m_proxy.setValue(item, Count, &value, sizeof(value)));

    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    bool answer = true;
    std::int64_t revisionAfter = 0;
    m_listener.hook = [&] {
        // Clears itself first so that it runs once; otherwise a later notification would start
        // another nested edit. This is allowed because record calls a copy of the hook.
        m_listener.hook = nullptr;
        const std::uint16_t nested = 5;
        // Called while the undo is still running. The write reaches the store and takes a
        // revision, but the history turns the command down, so the answer is false although the
        // value is there.
        answer = m_proxy.setValue(other, Count, &nested, sizeof(nested));
        revisionAfter = m_proxy.revision();
    };
    strict.undo();
    EXPECT_FALSE(answer);
    // The set took 2, the undo went back to 1, and the nested write takes 3, because 2 already
    // names another state.
    EXPECT_EQ(revisionAfter, 3);   // back to 1 by the undo, then a state of its own
    EXPECT_EQ(storedBytes(other, Count), bytesOf(5));
    EXPECT_TRUE(hasLine(*log, "ObsidiaUndoProxy::submit: Cannot add undo command whilst executing commands"));
    strict.clearUndo();
}

TEST_F(UndoProxyTest, MergedSetsInAMacroUndoToTheRevisionBeforeTheFirstSetAndRedoToTheLast)
{
    // A compacted macro must replay exactly as its uncompacted commands would: undoing it
    // back to the saved state leaves the setup unmodified, redoing it gives the revision of
    // the last set again.
    OB5_Item item = addChild(root(), Gauge);
    setNumber<std::uint16_t>(item, Count, 1);
    const std::int64_t saved = m_proxy.revision();
    m_history.beginUndoMacro(L"edit");
    for (std::uint16_t value : {2, 3, 4})
        ASSERT_TRUE(m_proxy.setValue(item, Count, &value, sizeof(value)));
    ASSERT_TRUE(m_proxy.deleteValue(item, Count));   // absorbs the sets before it
    ASSERT_TRUE(m_proxy.setUtf8(item, Name, "x"));
    ASSERT_TRUE(m_proxy.setUtf8(item, Name, "y"));
    m_history.endUndoMacro();
    const std::int64_t edited = m_proxy.revision();
    // Six changes, six revisions: three sets, one delete and two text sets, so 1 becomes 7.
    // Merging the commands must not take any of these numbers back.
    ASSERT_EQ(edited, saved + 6);
    const auto* macro = dynamic_cast<const kelm::MacroCommand*>(entry(0));
    ASSERT_NE(macro, nullptr);
    ASSERT_EQ(macro->count(), 2u);   // one delete, one text set

    // The merged delete must restore 1, the value before the first set, and not the 4 it deleted
    // itself. The revision jumps from 7 straight to 1, and the redo from 1 to 7, with no stop at
    // the numbers between.
    m_history.undo();
    EXPECT_EQ(storedBytes(item, Count), bytesOf(1));
    EXPECT_EQ(OB5_valueHandle(item, Name), nullptr);
    EXPECT_EQ(m_proxy.revision(), saved);
    m_history.redo();
    EXPECT_EQ(OB5_valueHandle(item, Count), nullptr);
    EXPECT_EQ(Obsidia5::getUtf8(item, Name), "y");
    EXPECT_EQ(m_proxy.revision(), edited);
}

// A failed ASSERT inside one of the edit lambdas ends the lambda and not the test; the checks in
// the loop still run after it.
TEST_F(UndoProxyTest, ReplayWhoseItemWasRemovedOutsideWhileItWasCurrentThrowsObsidiaError)
{
    // The append leaves its parent current with its path cached; the parent then disappears
    // outside the history. Each command kind must find that out, not act on the dead item.
    struct Case
    {
        const char* name;
        std::function<void(ObsidiaUndoProxy&, OB5_Item)> edit;
    };
    const std::uint16_t value = 4;
    const std::vector<Case> cases = {
        {"append", [](ObsidiaUndoProxy& proxy, OB5_Item parent) { ASSERT_NE(proxy.appendItem(parent, Gauge), nullptr); }},
        {"set", [&](ObsidiaUndoProxy& proxy, OB5_Item parent) { ASSERT_TRUE(proxy.setValue(parent, Count, &value, 2)); }},
        {"text", [](ObsidiaUndoProxy& proxy, OB5_Item parent) { ASSERT_TRUE(proxy.setUtf16(parent, Name, L"t")); }},
        {"data", [](ObsidiaUndoProxy& proxy, OB5_Item parent) { ASSERT_TRUE(proxy.insertData(parent, 3, "abc")); }},
        {"move", [](ObsidiaUndoProxy& proxy, OB5_Item parent) {
             // The two children are added past the proxy, so the history holds the move alone and
             // its undo is what meets the dead parent.
             addChild(parent, Gauge);
             addChild(parent, Gauge);
             ASSERT_TRUE(proxy.moveItem(parent, Gauge, 1, 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A history per case, so that the undo below reaches the command just made and not one
        // left by the case before.
        kelm::CommandHistory history;
        m_proxy.setUndoHandler(&history);
        m_listener.events.clear();
        OB5_Item parent = addChild(root(), Group);
        c.edit(m_proxy, parent);
        ASSERT_EQ(OB5_deleteItem(parent), OB5_OK);   // outside the history
        const std::int64_t revision = m_proxy.revision();
        // A case fails here if its command works on the remembered parent instead of looking it up
        // again, or if it throws some other kind of exception.
        EXPECT_THROW(history.undo(), ObsidiaError);
        EXPECT_EQ(m_proxy.revision(), revision);
        EXPECT_EQ(OB5_getItemCount(root(), Group), 0);
        EXPECT_TRUE(m_listener.events.empty());
    }
}

TEST_F(UndoProxyTest, SavedItemsSurviveRepeatedUndoAndRedoWithLargeDataAndSeveralChildTypes)
{
    OB5_Item parent = addChild(root(), Group);
    addNamed(parent, "before", 1);
    OB5_Item big = addNamed(parent, "big", 2);
    addNamed(parent, "after", 3);
    std::vector<std::uint8_t> block(150000);
    // Keeps the low byte of i * 7: i = 36 gives 252 and i = 37 gives 259, stored as 3. The pattern
    // changes from byte to byte, so shifted or cut data does not compare equal.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = block.size();
    location.pointer = block.data();
    ASSERT_EQ(OB5_insertData(big, &location, 0), OB5_OK);
    // Gives big a Group child with a Gauge inside, and the next line a Gauge child, so both item
    // types and two levels have to survive the saving.
    addNamed(addChild(big, Group), "deep", 4);
    addNamed(big, "inner", 5);
    LegacySession reference;
    OB5_Item expected = OB5_copyItem(big, OB5_getRoot(reference.handle()));
    ASSERT_NE(expected, nullptr);

    LegacySession clipboard;
    // A second copy, used as the source for the append. It is made before the delete, after which
    // big can no longer be read.
    OB5_Item source = OB5_copyItem(big, OB5_getRoot(clipboard.handle()));
    ASSERT_TRUE(m_proxy.deleteItem(parent, Gauge, 1));
    ASSERT_TRUE(m_proxy.appendCopyOf(parent, source));
    ASSERT_EQ(OB5_getItemCount(parent, Gauge), 3);
    // After the two edits the children are before, after, copy. Undoing the copy leaves 2, undoing
    // the delete puts big back at index 1, and the two redos lead to 3 again. Several rounds show
    // that the saved content is not used up or altered by a replay.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        m_history.undo();   // the copy
        ASSERT_EQ(OB5_getItemCount(parent, Gauge), 2);
        m_history.undo();   // the delete
        ASSERT_EQ(OB5_getItemCount(parent, Gauge), 3);
        EXPECT_TRUE(sameItem(OB5_getItem(parent, Gauge, 1), expected));
        EXPECT_EQ(Obsidia5::getUtf8(OB5_getItem(parent, Gauge, 2), Name), "after");
        m_history.redo();
        m_history.redo();
        ASSERT_EQ(OB5_getItemCount(parent, Gauge), 3);
        EXPECT_EQ(Obsidia5::getUtf8(OB5_getItem(parent, Gauge, 1), Name), "after");
        EXPECT_TRUE(sameItem(OB5_getItem(parent, Gauge, 2), expected));
    }
}

namespace {

// The whole store, copied into a session of its own.
std::unique_ptr<LegacySession> snapshotOf(OB5_Item root)
{
    auto copy = std::make_unique<LegacySession>();
    // Copying a root fills the other session's root itself instead of adding a child to it, so
    // callers compare the two roots directly.
    EXPECT_NE(OB5_copyItem(root, OB5_getRoot(copy->handle())), nullptr);
    return copy;
}

// Climbs through the parents until there is none, which is past the root. It keeps the random
// edits from copying an item into itself or into its own subtree.
bool isAncestorOrSelf(OB5_Item ancestor, OB5_Item item)
{
    for (; item; item = OB5_getParent(item)) {
        if (item == ancestor)
            return true;
    }
    return false;
}

// Depth first, each parent before its children, Gauge children before Group children. Two equal
// stores therefore give lists in which the same position means the same item. The starting item is
// included, so the list is never empty. The handles hold until an edit deletes an item.
void collectItems(OB5_Item item, std::vector<OB5_Item>& out)
{
    out.push_back(item);
    for (std::uint16_t tid : {Gauge, Group}) {
        for (std::int32_t i = 0; i < OB5_getItemCount(item, tid); ++i)
            collectItems(OB5_getItem(item, tid, i), out);
    }
}

// Checks each notification against the store as the replay left it: the path leads to an
// item, and the range lies among that item's children.
class CheckingListener : public ObsidiaUndoListener
{
public:
    explicit CheckingListener(ObsidiaUndoProxy& proxy) : m_proxy(proxy) {}

    void valueChanged(const ObsidiaUndoProxy::PathRef& path, std::uint16_t) override { item(path); }
    void itemsRemoved(const ObsidiaUndoProxy::PathRef& path, const ItemRange& range) override
    {
        if (OB5_Item parent = item(path)) {
            // The children are already gone when this is called, so first may equal the count:
            // removing index 2 of three leaves two, and 2 <= 2 holds.
            EXPECT_LE(range.first, OB5_getItemCount(parent, range.tid));
        }
    }
    void itemsInserted(const ObsidiaUndoProxy::PathRef& path, const ItemRange& range) override
    {
        if (OB5_Item parent = item(path)) {
            EXPECT_GE(range.first, 0);
            // After an insert the new items are there, so the last index must lie inside the
            // count, which makes this check stricter than the one for removals.
            EXPECT_LT(range.last, OB5_getItemCount(parent, range.tid));
        }
    }
    void itemMoved(const ObsidiaUndoProxy::PathRef& path, const ItemRange& range) override
    {
        if (OB5_Item parent = item(path)) {
            // Source and destination can come in either order, so the larger of the two is
            // checked. A move does not change the count.
            EXPECT_LT(std::max(range.first, range.last), OB5_getItemCount(parent, range.tid));
        }
    }

    // Lets the test show that notifications arrived at all, as the checks here would pass just as
    // well if they were never called.
    int calls = 0;

private:
    OB5_Item item(const ObsidiaUndoProxy::PathRef& path)
    {
        ++calls;
        // Resolves the path from the proxy's root at the moment of the call, so a path that was
        // right before the replay but not after it fails here.
        OB5_Item found = Obsidia5::resolvePath(OB5_getRoot(m_proxy.session().handle()), *path);
        EXPECT_NE(found, nullptr);
        return found;
    }

    ObsidiaUndoProxy& m_proxy;
};

} // namespace

TEST_F(UndoProxyTest, RandomEditsUndoToEveryEarlierStoreAndRevisionAndRedoToEveryLaterOne)
{
    CheckingListener checker(m_proxy);
    m_proxy.addListener(&checker);
    LegacySession clipboard;
    OB5_Item clip = addNamed(OB5_getRoot(clipboard.handle()), "clip", 9);
    addNamed(clip, "clip child", 10);
    OB5_Item group = addChild(root(), Group);
    addNamed(group, "a", 1);
    addNamed(group, "b", 2);

    // A fixed seed makes a failing step come back on the next run. The step number is added to the
    // failure by SCOPED_TRACE.
    std::mt19937 random(20240611);
    // Gives 0 to n - 1. n must be above 0, since it is the divisor, which is why the edits test
    // the child count before they pick an index.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* texts[] = {"", "alpha", "beta", "\xc3\xa4rger"};
    const wchar_t* wideTexts[] = {L"", L"alpha", L"\u00fcber"};

    // One edit through the proxy on a random item of the store.
    auto edit = [&] {
        std::vector<OB5_Item> items;
        collectItems(root(), items);
        OB5_Item item = items[pick(static_cast<int>(items.size()))];
        const std::uint16_t tid = pick(2) ? Gauge : Group;
        const std::int32_t count = OB5_getItemCount(item, tid);
        switch (pick(14)) {
        case 0:
        case 1: {
            // Just 0, 1 or 2, so the value written is often the one already stored, and the path
            // that records nothing is taken as well.
            const std::uint16_t value = static_cast<std::uint16_t>(pick(3));
            m_proxy.setValue(item, Count, &value, sizeof(value));
            break;
        }
        case 2: {
            // 9 to 16 bytes, filled with 0 or 1. Both length and content repeat now and then, so
            // some of these writes change nothing either.
            std::vector<std::uint8_t> bytes(9 + pick(8), static_cast<std::uint8_t>(pick(2)));
            m_proxy.setValue(item, 4003, bytes.data(), bytes.size());
            break;
        }
        case 3:
            m_proxy.deleteValue(item, pick(2) ? Count : 4003);
            break;
        case 4:
            m_proxy.setUtf8(item, Name, texts[pick(4)]);
            break;
        case 5:
            m_proxy.setUtf16(item, Name, wideTexts[pick(3)]);
            break;
        case 6:
            m_proxy.setRawString(item, 4010, texts[pick(3)]);
            break;
        case 7: {
            // 0, 20 or 40 bytes; the empty block is part of the run.
            const std::vector<std::uint8_t> block(static_cast<std::size_t>(pick(3) * 20), 0x33);
            m_proxy.insertData(item, static_cast<std::uint32_t>(block.size()), block.data());
            break;
        }
        case 8:
            // Growth stops at 40 items, here and for copies, which bounds the cost of the store
            // copy taken after each recorded step.
            if (items.size() < 40)
                m_proxy.appendItem(item, tid);
            break;
        case 9: {
            OB5_Item source = items[pick(static_cast<int>(items.size()))];
            if (items.size() >= 40)
                break;
            // Root has tid 0 and is not a child that could be copied, and a source that contains
            // the target would be copied into itself. In both cases, and in half of the others,
            // the clipboard item is used.
            if (pick(2) || OB5_getTid(source, nullptr) == 0 || isAncestorOrSelf(source, item))
                source = clip;
            m_proxy.appendCopyOf(item, source);
            break;
        }
        case 10:
            if (count > 0)
                m_proxy.deleteItem(item, tid, pick(count));
            break;
        case 11:
            if (count > 0)
                m_proxy.moveItem(item, tid, static_cast<std::uint16_t>(pick(count)), static_cast<std::uint16_t>(pick(count)));
            break;
        case 12:
            // Root has no parent to be moved within, so it is left out. For other items the count
            // among the siblings is at least 1, as it includes the item itself.
            if (OB5_getTid(item, nullptr) != 0)
                m_proxy.moveCurrentItem(item, static_cast<std::uint16_t>(pick(OB5_getItemCount(OB5_getParent(item), OB5_getTid(item, nullptr)))));
            break;
        case 13:
            if (pick(3) == 0)
                m_proxy.deleteItemBlocks(item, tid);
            break;
        }
    };

    // The stores and revisions along the history, index = undo position.
    std::vector<std::unique_ptr<LegacySession>> stores;
    std::vector<std::int64_t> revisions;
    stores.push_back(snapshotOf(root()));
    revisions.push_back(m_proxy.revision());
    // ASSERT leaves this lambda and not the test. Where the position passed is the history's own,
    // the first line holds trivially; it matters for the calls that name last or 0.
    auto expectAt = [&](std::uint32_t position) {
        ASSERT_EQ(m_history.undoPosition(), position);
        EXPECT_TRUE(sameItem(root(), OB5_getRoot(stores[position]->handle()))) << "at " << position;
        EXPECT_EQ(m_proxy.revision(), revisions[position]) << "at " << position;
    };

    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const int what = pick(10);
        // If there is nothing to undo, the step does not pass idle: it goes on to make a plain
        // edit, and the redo below does the same.
        if (what == 0 && m_history.canUndo()) {
            m_history.undo();
            expectAt(m_history.undoPosition());
            continue;
        }
        if (what == 1 && m_history.canRedo()) {
            m_history.redo();
            expectAt(m_history.undoPosition());
            continue;
        }
        const std::uint32_t before = m_history.undoPosition();
        if (what == 2) {
            // A macro of edits, often of one item's value, so that compaction merges.
            m_history.beginUndoMacro(L"several");
            // Collected once for the whole macro. An edit inside it may delete the chosen item, so
            // the loop tests for that and goes on with root.
            std::vector<OB5_Item> items;
            collectItems(root(), items);
            OB5_Item item = items[pick(static_cast<int>(items.size()))];
            // One to four edits, as i runs from 0 to 3 down to 0.
            for (int i = pick(4); i >= 0; --i) {
                if (OB5_isItemDetached(item))   // removed by an edit of this macro
                    item = root();
                if (pick(2)) {
                    const std::uint16_t value = static_cast<std::uint16_t>(pick(4));
                    m_proxy.setValue(item, Count, &value, sizeof(value));
                } else if (pick(2)) {
                    m_proxy.setUtf16(item, Name, wideTexts[pick(3)]);
                } else {
                    edit();
                }
            }
            m_history.endUndoMacro();
        } else {
            edit();
        }
        const std::uint32_t after = m_history.undoPosition();
        if (after == before) {
            // Nothing recorded: nothing changed.
            EXPECT_TRUE(sameItem(root(), OB5_getRoot(stores[before]->handle())));
            EXPECT_EQ(m_proxy.revision(), revisions[before]);
            continue;
        }
        ASSERT_EQ(after, before + 1);
        // An edit after undos discards the steps that could have been redone, and their stores go
        // with them. At position 3 with stores 0 to 8, the edit leads to 4: the resize keeps 0 to
        // 3 and the new store becomes index 4.
        stores.resize(after);
        revisions.resize(after);
        stores.push_back(snapshotOf(root()));
        revisions.push_back(m_proxy.revision());
    }

    const std::uint32_t last = static_cast<std::uint32_t>(stores.size()) - 1;
    while (m_history.canRedo())
        m_history.redo();
    // After the redos the history must stand at the newest state. From there the walk goes down to
    // 0 and up again, comparing store and revision at each stop.
    expectAt(last);
    while (m_history.canUndo()) {
        m_history.undo();
        expectAt(m_history.undoPosition());
    }
    expectAt(0);
    while (m_history.canRedo()) {
        m_history.redo();
        expectAt(m_history.undoPosition());
    }
    expectAt(last);
    // Guards against a run in which most steps recorded nothing, where the checks above would
    // prove little.
    EXPECT_GT(last, 100u);
    EXPECT_GT(checker.calls, 0);
    // checker is local and would be destroyed while the fixture's proxy still had it in its list.
    m_proxy.removeListener(&checker);
}

TEST_F(UndoProxyTest, ListenerRemovedByAnotherDuringAWalkIsSkippedAndUnlinkedOnce)
{
    OB5_Item item = addChild(root(), Gauge);
    RecordingListener later;
    // m_listener comes before later in the list, so the removal happens in the same walk, just
    // before later's turn.
    m_listener.hook = [&] { m_proxy.removeListener(&later); };
    m_proxy.addListener(&later);
    const std::uint16_t value = 1;
    ASSERT_TRUE(m_proxy.setValue(item, Count, &value, sizeof(value)));

    m_history.undo();
    EXPECT_TRUE(later.events.empty());
    // Unlinked after the walk: adding it again adds it once, and it is called once per replay.
    m_listener.hook = nullptr;
    m_proxy.addListener(&later);
    m_proxy.addListener(&later);
    m_history.redo();
    EXPECT_EQ(later.events, (std::vector<std::string>{"value 1041"}));
    // The undo and the redo, one event each: the removal made from its own hook does not cost this
    // listener a call.
    EXPECT_EQ(m_listener.events.size(), 2u);
    m_proxy.removeListener(&later);
}

TEST_F(UndoProxyTest, ItemChangesWhileTheHistoryExecutesAreRefusedWithoutCrashing)
{
    kelm::CommandHistory& strict = kelm::CommandHistory::instance();
    m_proxy.setUndoHandler(&strict);
    OB5_Item item = addChild(root(), Gauge);
    OB5_Item parent = addChild(root(), Group);
    addNamed(parent, "a", 1);
    addNamed(parent, "b", 2);
    const std::uint16_t value = 1;
    ASSERT_TRUE(m_proxy.setValue(item, Count, &value, sizeof(value)));

    auto log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    // Any non-null value would do, as it is never dereferenced. It makes the null seen at the end
    // prove that appendItem ran and answered null.
    OB5_Item appended = reinterpret_cast<OB5_Item>(1);
    bool blocksThrew = false;
    std::int64_t revisionAfterAppend = 0;
    m_listener.hook = [&] {
        // Both nested calls belong to a single notification, so the hook takes itself off before
        // it makes them.
        m_listener.hook = nullptr;
        // The new item is made and counted, but the answer is null: it could not be recorded.
        appended = m_proxy.appendItem(parent, Group);
        revisionAfterAppend = m_proxy.revision();
        // The macro cannot be opened: the history's exception, before anything is deleted.
        try {
            m_proxy.deleteItemBlocks(parent, Gauge);
        } catch (const std::domain_error& error) {
            // The exception is caught inside the hook, so it does not travel up through the undo
            // that is still running. The flag carries the result out to the checks.
            blocksThrew = std::string(error.what()) == "Cannot begin undo macro whilst executing commands";
        }
    };
    strict.undo();
    EXPECT_EQ(appended, nullptr);
    // The refused append still leaves its Group child in the parent, while both Gauge children
    // survive, because opening the macro failed before the first delete.
    EXPECT_EQ(OB5_getItemCount(parent, Group), 1);
    EXPECT_EQ(revisionAfterAppend, 3);
    EXPECT_TRUE(blocksThrew);
    EXPECT_EQ(OB5_getItemCount(parent, Gauge), 2);
    EXPECT_TRUE(hasLine(*log, "Cannot add undo command whilst executing commands"));
    // The failed attempt must not leave a macro open, or later commands would be gathered into it.
    EXPECT_FALSE(strict.isInUndoMacro());
    strict.clearUndo();
}

// A revision is never given twice, so it names one state of the store: an edit made after an
// undo differs from the saved state whose revision it would otherwise reuse, and undoing back
// to the saved state (and only that) gives its revision again.
TEST_F(UndoProxyTest, AnEditAfterAnUndoNeverTakesTheRevisionOfAnotherState)
{
    OB5_Item item = addChild(root(), Gauge);
    auto set = [&](std::uint16_t value) { ASSERT_TRUE(m_proxy.setValue(item, Count, &value, sizeof(value))); };

    set(1);
    const std::int64_t saved = m_proxy.revision();
    // Back at revision 1. The set that follows takes 3 and not 2, because 2 names the saved state
    // with the value 1, and the store now holds 2.
    m_history.undo();
    set(2);
    EXPECT_NE(m_proxy.revision(), saved);   // modified: the store differs from the saved one
    const std::int64_t other = m_proxy.revision();
    m_history.undo();
    // An undo and a redo with no edit between them return to the same state, and so to the same
    // number.
    m_history.redo();
    EXPECT_EQ(m_proxy.revision(), other);

    // Saved after the edit: undoing a later edit returns to the saved state exactly.
    const std::int64_t savedAgain = m_proxy.revision();
    set(3);
    EXPECT_NE(m_proxy.revision(), savedAgain);
    m_history.undo();
    EXPECT_EQ(m_proxy.revision(), savedAgain);
    m_history.undo();
    EXPECT_NE(m_proxy.revision(), savedAgain);
    EXPECT_NE(m_proxy.revision(), saved);
    set(4);
    for (const std::int64_t used : {saved, other, savedAgain})
        EXPECT_NE(m_proxy.revision(), used);
}

// A change made while undo is suspended, or refused by the history, has no step to undo it:
// a replay of a command recorded before it reaches a state the store never had, which takes a
// new revision; replaying back then gives the revision of the state the replay left.
TEST_F(UndoProxyTest, ReplaysAcrossAChangeNotRecordedTakeNewRevisions)
{
    OB5_Item item = addChild(root(), Gauge);
    OB5_Item other = addChild(root(), Gauge);
    const std::uint16_t one = 1;
    const std::uint16_t two = 2;
    ASSERT_TRUE(m_proxy.setValue(item, Count, &one, sizeof(one)));
    const std::int64_t saved = m_proxy.revision();
    m_proxy.setUndoEnabled(false);
    ASSERT_TRUE(m_proxy.setValue(other, Count, &two, sizeof(two)));
    m_proxy.setUndoEnabled(true);
    const std::int64_t withBoth = m_proxy.revision();
    EXPECT_NE(withBoth, saved);

    m_history.undo();   // the item's value goes, the other's stays: a new state
    const std::int64_t otherOnly = m_proxy.revision();
    // 1 is the revision of the empty start. The store differs from it by the other item's value,
    // from saved by both values, and from withBoth by the first item's value.
    for (const std::int64_t used : {std::int64_t{1}, saved, withBoth})
        EXPECT_NE(otherOnly, used);
    m_history.redo();
    EXPECT_EQ(m_proxy.revision(), withBoth);
    // A second round over the same two states must give the same two numbers, so the new revision
    // belongs to the state and is not handed out afresh at each replay.
    m_history.undo();
    EXPECT_EQ(m_proxy.revision(), otherOnly);
    m_history.redo();
    EXPECT_EQ(m_proxy.revision(), withBoth);
}

namespace {

// Where the random walk of the history stands with its last save.
struct SavedState
{
    // Copy and revision must be taken at the same moment: the test below sets "same revision"
    // against "same content", and a pair from two different moments would make that meaningless.
    std::unique_ptr<LegacySession> store;
    std::int64_t revision = 0;
};

} // namespace

// A property over random sequences of edits, undo, redo and saves: the store reads as
// unmodified (its revision equals the one saved last) exactly when it equals the store saved
// last. Every edit writes a value never written before, so no edit can make a state equal to
// one reached another way. With changes that are not recorded as well, and edits of every
// kind, "unmodified" still means that the store equals the saved one.
TEST_F(UndoProxyTest, RandomEditsUndoRedoAndSavesReadUnmodifiedExactlyWhenTheStoreEqualsTheSavedOne)
{
    for (const bool everyKind : {false, true}) {
        SCOPED_TRACE(everyKind ? "every kind of edit, some not recorded" : "edits of new values");
        // A proxy and a history for each mode, built here instead of using the fixture's, so the
        // second mode starts again at revision 1 with nothing recorded.
        ObsidiaUndoProxy proxy;
        kelm::CommandHistory history;
        proxy.setUndoHandler(&history);
        OB5_Item top = OB5_getRoot(proxy.session().handle());
        OB5_Item group = addChild(top, Group);
        addNamed(group, "a", 1);
        addNamed(group, "b", 2);
        LegacySession clipboard;
        OB5_Item clip = addNamed(OB5_getRoot(clipboard.handle()), "clip", 9);

        std::mt19937 random(everyKind ? 20240612 : 20240613);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        std::uint32_t fresh = 100;
        auto edit = [&] {
            std::vector<OB5_Item> items;
            collectItems(top, items);
            OB5_Item item = items[pick(static_cast<int>(items.size()))];
            // The counter goes up once per edit, whichever kind is picked. At most three edits in
            // each of 600 steps bring it to 1900 or less, so it fits a uint16_t without repeating
            // and its text stays within the 12 bytes used below.
            const std::string text = std::to_string(++fresh);
            // The first six kinds write new content; the other four delete, move or repeat values.
            // The simple mode keeps to the first six, which is what lets it expect equality in
            // both directions.
            switch (pick(everyKind ? 10 : 6)) {
            case 0: {
                const std::uint16_t value = static_cast<std::uint16_t>(fresh);
                proxy.setValue(item, Count, &value, sizeof(value));
                break;
            }
            case 1: {
                std::vector<std::uint8_t> bytes(12, 0);
                std::copy(text.begin(), text.end(), bytes.begin());
                proxy.setValue(item, 4003, bytes.data(), bytes.size());
                break;
            }
            case 2:
                proxy.setUtf8(item, Name, text.c_str());
                break;
            case 3:
                proxy.setUtf16(item, Name, kelm::String(text).ToStdWstring().c_str());
                break;
            case 4:
                proxy.insertData(item, static_cast<std::uint32_t>(text.size()), text.data());
                break;
            case 5:
                // A copy of a source named anew: an item never seen before.
                if (items.size() < 30) {
                    // The renaming happens in the clipboard session, outside the proxy, so it
                    // counts as no change. The append that follows does.
                    EXPECT_EQ(OB5_setUtf8(clip, Name, text.c_str()), OB5_OK);
                    proxy.appendCopyOf(item, clip);
                }
                break;
            case 6:
                proxy.deleteValue(item, pick(2) ? Count : Name);
                break;
            case 7: {
                const std::uint16_t tid = pick(2) ? Gauge : Group;
                if (const std::int32_t count = OB5_getItemCount(item, tid); count > 0)
                    proxy.deleteItem(item, tid, pick(count));
                break;
            }
            case 8: {
                const std::uint16_t tid = pick(2) ? Gauge : Group;
                // Needs two children, as a lone child could be moved from 0 to 0 at most.
                if (const std::int32_t count = OB5_getItemCount(item, tid); count > 1)
                    proxy.moveItem(item, tid, static_cast<std::uint16_t>(pick(count)),
                                   static_cast<std::uint16_t>(pick(count)));
                break;
            }
            case 9: {
                // The same value again and again: states repeat.
                const std::uint16_t value = static_cast<std::uint16_t>(pick(2));
                proxy.setValue(item, Count, &value, sizeof(value));
                break;
            }
            }
        };

        SavedState saved{snapshotOf(top), proxy.revision()};
        int unmodifiedSeen = 0;
        int returnsToTheSavedState = 0;
        for (int step = 0; step < 600; ++step) {
            SCOPED_TRACE(step);
            const int what = pick(12);
            // Out of twelve: three undo, two redo, one save, one macro of one to three edits, one
            // unrecorded edit in the fuller mode, and plain edits for the rest. An undo or redo
            // with nothing to replay leaves the step without effect.
            if (what < 3) {
                if (history.canUndo())
                    history.undo();
            } else if (what < 5) {
                if (history.canRedo())
                    history.redo();
            } else if (what == 5) {
                saved = {snapshotOf(top), proxy.revision()};
            } else if (what == 6) {
                history.beginUndoMacro(L"several");
                for (int i = pick(3); i >= 0; --i)
                    edit();
                history.endUndoMacro();
            } else if (what == 7 && everyKind) {
                proxy.setUndoEnabled(false);
                edit();
                proxy.setUndoEnabled(true);
            } else {
                edit();
            }
            const bool unmodified = proxy.revision() == saved.revision;
            const bool equal = sameItem(top, OB5_getRoot(saved.store->handle()));
            // Holds in both modes. In the fuller mode the reverse does not: writing 0, 1 and 0
            // again reaches equal content under a new revision, which reads as modified though
            // nothing differs.
            if (unmodified) {
                EXPECT_TRUE(equal) << "reads unmodified but differs from the saved store";
                ++unmodifiedSeen;
            }
            if (!everyKind) {
                EXPECT_EQ(unmodified, equal);
                // Counts the undo and redo steps that end on the saved content, apart from those
                // where a save itself made the two equal.
                if (equal && what < 5)
                    ++returnsToTheSavedState;
            }
        }
        // Without these lower limits the test could pass by hardly ever meeting the saved state
        // again.
        EXPECT_GT(unmodifiedSeen, 20);
        if (!everyKind) {
            EXPECT_GT(returnsToTheSavedState, 5);
        }
    }
}

// A proxy that records nothing (no history, or undo suspended) makes its writes without undo
// commands. The same random edits through it and through a proxy whose history records them
// answer alike, fail alike, leave equal stores and take the same revisions, including the
// writes that change nothing; and the recorded side still undoes back to where it started.
TEST(UndoProxyWritesRecordedNowhere, MatchTheRecordedWritesAndLeaveTheirUndoIntact)
{
    for (const bool suspended : {false, true}) {
        SCOPED_TRACE(suspended ? "undo suspended" : "no history");
        kelm::CommandHistory history;
        // Attached to the suspended proxy to show that suspension holds back the commands even
        // though a history is there to take them.
        kelm::CommandHistory unusedHistory;
        ObsidiaUndoProxy recorded;
        ObsidiaUndoProxy unrecorded;
        recorded.setUndoHandler(&history);
        if (suspended) {
            unrecorded.setUndoHandler(&unusedHistory);
            unrecorded.setUndoEnabled(false);
        }
        ObsidiaUndoProxy* const both[] = {&recorded, &unrecorded};
        // The same starting content is built twice past the proxies, so both begin at revision 1
        // and list their items in the same order.
        for (ObsidiaUndoProxy* proxy : both) {
            OB5_Item group = addChild(OB5_getRoot(proxy->session().handle()), Group);
            for (const char* name : {"a", "b"}) {
                OB5_Item gauge = addChild(group, Gauge);
                ASSERT_EQ(OB5_setUtf8(gauge, Name, name), OB5_OK);
                setNumber<std::uint16_t>(gauge, Count, 1);
            }
        }
        const auto rootOf = [](ObsidiaUndoProxy& proxy) { return OB5_getRoot(proxy.session().handle()); };
        const std::unique_ptr<LegacySession> start = snapshotOf(rootOf(recorded));

        std::mt19937 random(20261221);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        // Null is among the texts, here and in the wide ones. Both proxies have to treat it alike,
        // whatever the answer.
        const char* const texts[] = {nullptr, "", "alpha", "\xc3\xa4rger"};
        const wchar_t* const wideTexts[] = {nullptr, L"", L"alpha", L"\u00fcber"};
        int changesSeen = 0;
        int unchangedSeen = 0;
        for (int step = 0; step < 600; ++step) {
            SCOPED_TRACE(step);
            // One edit, its choices made once and applied to both stores, whose items stand
            // in the same order.
            const int what = pick(10);
            // Choices are drawn once per step and reduced to a valid index inside the edit.
            // Drawing them there would advance the generator twice and give the two proxies
            // different edits.
            const int at = pick(1000);
            const std::uint16_t tid = pick(2) ? Gauge : Group;
            // Three times in five 2 bytes, otherwise 0 or 12. The 12-byte values go to 4003 and
            // the others to Count, so an empty value is written as well.
            const int size = std::array{0, 2, 2, 2, 12}[pick(5)];
            const std::uint8_t fill = static_cast<std::uint8_t>(pick(3));
            const int textIndex = pick(4);
            const int place = pick(1000);
            // Turns the outcome into text, an engine error included, so that a failure on one side
            // and an answer on the other show up as a mismatch.
            const auto edit = [&](ObsidiaUndoProxy& proxy) -> std::string {
                std::vector<OB5_Item> items;
                collectItems(rootOf(proxy), items);
                OB5_Item item = items[static_cast<std::size_t>(at) % items.size()];
                const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), fill);
                const std::int32_t count = OB5_getItemCount(item, tid);
                try {
                    switch (what) {
                    case 0:
                    case 1:
                        return std::to_string(proxy.setValue(item, size == 12 ? 4003 : Count, bytes.data(), bytes.size()));
                    case 2:
                        return std::to_string(proxy.deleteValue(item, fill == 0 ? 4003 : Count));
                    case 3:
                        return std::to_string(proxy.setUtf8(item, Name, texts[textIndex]));
                    case 4:
                        return std::to_string(proxy.setUtf16(item, Name, wideTexts[textIndex]));
                    case 5:
                        return std::to_string(proxy.setRawString(item, 4010, texts[textIndex]));
                    case 6: {
                        const std::vector<std::uint8_t> block(static_cast<std::size_t>(fill) * 20, 0x5a);
                        return std::to_string(proxy.insertData(item, static_cast<std::uint32_t>(block.size()), block.data()));
                    }
                    case 7:
                        if (items.size() >= 40)
                            return "full";
                        // count was read before the append, so it is the index the new item must
                        // have; the answer also checks that the handle returned is that item.
                        return proxy.appendItem(item, tid) == OB5_getItem(item, tid, count) ? "appended" : "elsewhere";
                    default:
                        // One index past the last child: the delete that fails.
                        return std::to_string(proxy.deleteItem(item, tid, place % (count + 1)));
                    }
                } catch (const ObsidiaError&) {
                    return "ObsidiaError";
                }
            };
            // Read before the edit on the recorded side, to tell at the end of the step whether it
            // was a change.
            const std::int64_t before = recorded.revision();
            const std::string answer = edit(recorded);
            EXPECT_EQ(edit(unrecorded), answer);
            EXPECT_TRUE(sameItem(rootOf(unrecorded), rootOf(recorded)));
            EXPECT_EQ(unrecorded.revision(), recorded.revision());
            ++(recorded.revision() == before ? unchangedSeen : changesSeen);
        }
        EXPECT_GT(changesSeen, 200);
        EXPECT_GT(unchangedSeen, 50) << "writes of what is already stored, and failures";
        EXPECT_EQ(unusedHistory.rowCount(), 1) << "nothing offered to a suspended history";
        // changesSeen is counted from the recorded proxy's revisions, so this ties the other
        // proxy's own counter to them: one for each real change, none for failures or writes of
        // what is already stored.
        EXPECT_EQ(unrecorded.unrecordedChanges(), static_cast<std::uint64_t>(changesSeen));

        while (history.canUndo())
            history.undo();
        EXPECT_TRUE(sameItem(rootOf(recorded), OB5_getRoot(start->handle())));
        // Undoing everything leads back to the first revision, which shows that no change on the
        // recorded side went missing from its history.
        EXPECT_EQ(recorded.revision(), 1);
    }
}
