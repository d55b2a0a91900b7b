// A group's index of its items' names against a scan of the group: after random inserts (at
// the end and inside), renames to names other items bear (in every form a write takes), writes
// of other values, names deleted, removals, undo and redo, the first item of each name is the
// one a walk in group order finds, and the items of each name are those the walk finds.
#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Compares two independent answers to the same question: the scanned helpers walk the group by
// position and read each name back, the indexed ones ask the group by name. The scan serves as the
// reference, so it must not use the group's lookups by name.
class GroupNameIndexTest : public SetupModelTest
{
protected:
    // Hands out a plain reference; the helpers ask for the group again on each call instead of
    // keeping it across edits.
    SetupGroupImpl& sensors()
    {
        return static_cast<SetupGroupImpl&>(*setupItem()->childGroup(TID_SCALAR, true));
    }

    // The lowest position wins when several items bear the name. Null and detached entries are
    // passed over, and the name is compared as getString returns it, so callers must pass the
    // stored form, not the written one.
    kelm::RCPtr<SetupItemImpl> scannedFirstNamed(const std::wstring& name)
    {
        SetupGroupImpl& group = sensors();
        for (std::int32_t index = 0; index < group.size(); ++index) {
            kelm::RCPtr<SetupItemImpl> item = group.implAt(index);
            if (item && item->isAttached() && item->getString(VID_NAME).ToStdWstring() == name)
                return item;
        }
        return nullptr;
    }

    // Collects item pointers rather than names, so that two items with equal names stay distinct;
    // as a set it says nothing about order.
    std::set<const SetupItemImpl*> scannedAllNamed(const std::wstring& name)
    {
        std::set<const SetupItemImpl*> named;
        SetupGroupImpl& group = sensors();
        for (std::int32_t index = 0; index < group.size(); ++index) {
            const kelm::RCPtr<SetupItemImpl> item = group.implAt(index);
            if (item && item->isAttached() && item->getString(VID_NAME).ToStdWstring() == name)
                named.insert(item.get());
        }
        return named;
    }

    // A set would swallow an item listed twice, so the result of each insert is checked as well.
    // An empty answer gives an empty set, which equals a scan without matches.
    std::set<const SetupItemImpl*> indexedAllNamed(const std::wstring& name)
    {
        std::set<const SetupItemImpl*> named;
        for (const kelm::RCPtr<SetupItemImpl>& item : sensors().itemsNamed(name))
            EXPECT_TRUE(named.insert(item.get()).second) << "listed twice";
        return named;
    }

    // A failing ASSERT here leaves only this helper, so callers have to test HasFatalFailure()
    // themselves to stop. The traces add the step and the name to the failure message.
    void expectIndexEqualsScan(const std::vector<std::wstring>& names, const std::string& step)
    {
        SCOPED_TRACE(step);
        for (const std::wstring& name : names) {
            SCOPED_TRACE(kelm::String(name).toUtf8());
            // Compares identity, not names: if items 2 and 5 both bear the name, returning item 5
            // fails. With no match both sides are null.
            ASSERT_EQ(sensors().firstItemNamed(name).get(), scannedFirstNamed(name).get());
            ASSERT_EQ(sensors().hasItemNamed(name), scannedFirstNamed(name) != nullptr);
            ASSERT_EQ(indexedAllNamed(name), scannedAllNamed(name));
        }
    }
};

} // namespace

TEST_F(GroupNameIndexTest, TheFirstItemOfEachNameEqualsAScanThroughRandomEditsUndoAndRedo)
{
    kelm::CommandHistory history;
    model().setUndoHandler(&history);
    // Six names for hundreds of edits make duplicates common, which is where the first item of a
    // name can change. The empty name is looked up like the others.
    const std::vector<std::wstring> names{L"S", L"S0", L"S1", L"Oil", L"", L"Fuel"};
    // Indexed before the first edit, so that every edit has to keep it.
    expectIndexEqualsScan(names, "empty");
    int undone = 0;
    int redone = 0;
    // Group and history carry over between seeds: seed 6 starts from the items that seed 5 left,
    // so a failure there can't be replayed by running seed 6 alone.
    for (const unsigned seed : {5u, 6u, 7u}) {
        std::mt19937 random(seed);
        // Draws from 0 to count - 1. The count must not be zero, because the unsigned subtraction
        // would wrap to the largest value; callers check for an empty group or add one.
        const auto pick = [&random](std::size_t count) {
            return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
        };
        // Null when the group is empty, in which case an edit step changes nothing.
        const auto anyItem = [this, &pick]() -> kelm::RCPtr<SetupItemImpl> {
            const std::int32_t size = sensors().size();
            return size == 0 ? nullptr : sensors().implAt(static_cast<std::int32_t>(pick(static_cast<std::size_t>(size))));
        };
        for (int step = 0; step < 120; ++step) {
            std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": ";
            const std::wstring name = names[pick(names.size())];
            // Of eight draws, 0 to 4 edit, 5 and 6 undo and 7 redoes, so edits outnumber undos and
            // the group tends to grow.
            const std::size_t action = pick(8);
            if (action <= 4) {
                kelm::SetupUndoScope scope(model(), kelm::String(L"edit"));
                if (action == 0) {
                    what += "append";
                    setupItem()->appendChild(TID_SCALAR)->setString(VID_NAME, name);
                } else if (action == 1) {
                    what += "insert inside";
                    // The upper bound is the size itself: with three items the position runs from
                    // 0 to 3, where 3 means behind the last.
                    const auto at = static_cast<std::int32_t>(pick(static_cast<std::size_t>(sensors().size()) + 1));
                    // The item is already in the group when its name is written, so the index has
                    // to put it ahead of later items with that name instead of adding it last.
                    setupItem()->insertChild(TID_SCALAR, at)->setString(VID_NAME, name);
                } else if (const kelm::RCPtr<SetupItemImpl> item = anyItem()) {
                    if (action == 2) {
                        // The name in each form a write takes, or other values written: only
                        // writes of the name may move the item in the index.
                        const std::string text = kelm::String(name).toUtf8();
                        // Draws 0 to 5 have a case of their own; 6 falls to the default.
                        switch (pick(7)) {
                        case 0:
                            what += "rename";
                            item->setString(VID_NAME, name);
                            break;
                        case 1:
                            what += "rename as UTF-8";
                            item->setUtf8(VID_NAME, text.c_str());
                            break;
                        case 2:
                            what += "rename as raw text";
                            item->setRawString(VID_NAME, text.c_str());
                            break;
                        case 3:
                            what += "rename as bytes";
                            // The length includes the terminating zero: "Oil" is written as 4
                            // bytes and the empty name as 1.
                            item->setValue(VID_NAME, text.c_str(), text.size() + 1);
                            break;
                        case 4:
                            what += "another value";
                            // Takes its text from the same six names, so an index that filed any
                            // string write as a name would show up in the comparison.
                            item->setString(VID_UNITS, name);
                            break;
                        case 5:
                            what += "a data block";
                            item->setData(static_cast<std::uint32_t>(text.size() + 1), text.c_str());
                            break;
                        default:
                            what += "values copied from another item";
                            if (const kelm::RCPtr<SetupItemImpl> other = anyItem())
                                item->copyValuesFrom(*other);
                        }
                    } else if (action == 3) {
                        what += "name deleted";
                        item->deleteValue(VID_NAME);
                    } else {
                        what += "remove";
                        item->removeFromParent();
                    }
                }
                // Ends the edit before undo or redo can be called in a later step; neither runs
                // while a scope is open.
                scope.end();
            } else if (action <= 6) {
                if (history.canUndo()) {
                    what += "undo";
                    history.undo();
                    ++undone;
                }
            } else if (history.canRedo()) {
                what += "redo";
                history.redo();
                ++redone;
            }
            expectIndexEqualsScan(names, what);
            // Leaves the step loop instead of returning, so that the handler is still taken off
            // the model below.
            if (HasFatalFailure())
                break;
        }
    }
    // Guards against a run that hardly tests the history. Of 360 steps about 90 draw an undo and
    // 45 a redo; the bounds are lower because a draw does nothing when there is nothing to undo or
    // redo.
    EXPECT_GE(undone, 20);
    EXPECT_GE(redone, 10);
    // The model was given a pointer to the local history, so it has to let go before the history
    // is destroyed.
    model().setUndoHandler(nullptr);
}

// Names the store keeps in another form than they were written in (a lone surrogate becomes a
// replacement character, a surrogate pair one character): the index files each under the form
// a read gives back, so that an item named one way is found by the other, through writes of
// the name as text and as bytes, with and without a history.
TEST_F(GroupNameIndexTest, NamesWrittenInAnotherThanTheirStoredFormAreFiledAsStored)
{
    const std::wstring lone{L'O', L'i', L'l', static_cast<wchar_t>(0xD800)};
    const std::wstring replaced{L'O', L'i', L'l', static_cast<wchar_t>(0xFFFD)};
    // The two halves combine to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, the single character in
    // the next name. That one needs a 32-bit wchar_t to fit.
    const std::wstring pair{L'A', static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    const std::wstring astral{L'A', static_cast<wchar_t>(0x1F600)};
    // One past 0x10FFFF, the last Unicode code point, so it is expected back as the replacement
    // character.
    const std::wstring beyond{L'A', static_cast<wchar_t>(0x110000)};
    const std::vector<std::wstring> names{lone, replaced, pair, astral, beyond, L"Oil", L""};
    // Seven written names give five stored ones: the lone surrogate joins its replacement and the
    // pair joins the single character. Only these can be compared with a scan, which sees names as
    // read back.
    const std::vector<std::wstring> stored{replaced, astral, L"Oil", L"", std::wstring{L'A', static_cast<wchar_t>(0xFFFD)}};
    kelm::CommandHistory history;
    // The pass with a history starts with the items left by the pass without one.
    for (const bool withHistory : {false, true}) {
        model().setUndoHandler(withHistory ? &history : nullptr);
        expectIndexEqualsScan(stored, "before");
        std::mt19937 random(withHistory ? 11u : 12u);
        const auto pick = [&random](std::size_t count) {
            return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
        };
        for (int step = 0; step < 80; ++step) {
            std::string what = (withHistory ? "history, step " : "no history, step ") + std::to_string(step) + ": ";
            const std::wstring& name = names[pick(names.size())];
            kelm::SetupUndoScope scope(model(), kelm::String(L"edit"));
            const std::int32_t size = sensors().size();
            // The test for an empty group comes first, so pick() never gets a zero count.
            // Otherwise one step in four appends and the rest rename an existing item.
            kelm::RCPtr<SetupItemImpl> item = size == 0 || pick(4) == 0
                                                  ? setupItem()->appendChild(TID_SCALAR)
                                                  : sensors().implAt(static_cast<std::int32_t>(pick(static_cast<std::size_t>(size))));
            if (pick(3) == 0) {
                what += "bytes";
                const std::string text = kelm::String(name).toUtf8();
                item->setValue(VID_NAME, text.c_str(), text.size() + 1);
            } else {
                what += "text";
                item->setString(VID_NAME, kelm::String(name));
            }
            scope.end();
            // About one step in five is taken back at once, and the comparison then expects the
            // index to be back at the earlier names too.
            if (withHistory && pick(5) == 0 && history.canUndo()) {
                what += ", undone";
                history.undo();
            }
            expectIndexEqualsScan(stored, what);
            // Asks the index by the written form but scans for the stored one: asking for "Oil"
            // with the lone surrogate must find the item that reads "Oil" with 0xFFFD.
            for (const std::wstring& asked : names)
                ASSERT_EQ(sensors().firstItemNamed(asked).get(), scannedFirstNamed(storedTextForm(std::wstring_view(asked))).get())
                    << what;
            if (HasFatalFailure())
                break;
        }
    }
    model().setUndoHandler(nullptr);
}
