// Unique names read from the setup's registry of groups, each group answering from the family
// numbers it keeps counted, against the walk over the whole tree: after random inserts at
// several depths (items of the type inside items of the type and inside items of other types),
// renames into and out of the family, names deleted, removals of items whose children are
// named, undo and redo, both give the same name from the root and from an item inside the
// tree, and the registry's answer whether a name is taken equals the storage's search.
#include "document/setup_uniquename.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

class UniqueNameGroupsTest : public SetupModelTest
{
protected:
    // Every item that can take children: the setup item and whatever lies below it.
    std::vector<kelm::RCPtr<SetupItemImpl>> containers()
    {
        std::vector<kelm::RCPtr<SetupItemImpl>> found{setupItem()};
        for (std::size_t at = 0; at < found.size(); ++at) {
            for (const std::uint16_t typeId : {TID_OUTPUT, TID_GAUGE}) {
                const kelm::RCPtr<SetupGroup> group = found[at]->childGroup(typeId, false);
                for (std::int32_t index = 0; group && index < group->size(); ++index) {
                    const kelm::RCPtr<SetupItem> item = group->itemAt(index);
                    if (item && item->isAttached())
                        found.emplace_back(static_cast<SetupItemImpl*>(item.get()));
                }
            }
        }
        return found;
    }

    static const std::vector<std::wstring>& names()
    {
        static const std::vector<std::wstring> all{L"P", L"P1", L"P2", L"P3)", L"Q", L"Q.1", L"Oil", L"Oil (2)", L""};
        return all;
    }

    // As many families as a group keeps: counted once, then kept up to date.
    static std::vector<NamePattern> keptPatterns()
    {
        return {{"P", "", {}}, {"P", ")", {}}, {"Q.", "", kelm::String(L"Q")}, {"Oil (", ")", {}}};
    }

    void expectSameAsTheWalk(const std::string& step, const std::vector<NamePattern>& patterns = keptPatterns())
    {
        SCOPED_TRACE(step);
        std::vector<kelm::RCPtr<SetupItem>> starts{model().rootItem(), setupItem()};
        const std::vector<kelm::RCPtr<SetupItemImpl>> inside = containers();
        starts.emplace_back(inside.back());
        for (const kelm::RCPtr<SetupItem>& start : starts) {
            for (const std::uint16_t typeId : {TID_OUTPUT, TID_GAUGE}) {
                for (const NamePattern& pattern : patterns) {
                    ASSERT_EQ(makeUniqueNameOfType(model(), start, typeId, pattern).toUtf8(),
                              makeUniqueName(start, typeId, pattern).toUtf8())
                        << "type " << typeId << " prefix " << pattern.prefix << " suffix " << pattern.suffix;
                }
                for (const std::wstring& name : names()) {
                    const bool searched = start->findUtf8(typeId, VID_NAME, kelm::String(name).toUtf8().c_str()) != nullptr;
                    ASSERT_EQ(hasItemNamedOfType(model(), start, typeId, kelm::String(name)), searched)
                        << "type " << typeId << " name " << kelm::String(name).toUtf8();
                }
            }
        }
    }

    // The names given come from the list, names() when none is given.
    void editAtRandom(const std::function<void(const std::string&)>& check,
                      const std::vector<std::wstring>& pool = names());
};

} // namespace

// Random adds at several depths, renames, deleted names and removals, each step undone or
// redone at times; after every step the check runs.
void UniqueNameGroupsTest::editAtRandom(const std::function<void(const std::string&)>& check,
                                       const std::vector<std::wstring>& pool)
{
    kelm::CommandHistory history;
    model().setUndoHandler(&history);
    check("empty");
    int removed = 0;
    int undone = 0;
    int redone = 0;
    for (const unsigned seed : {11u, 12u, 13u}) {
        std::mt19937 random(seed);
        const auto pick = [&random](std::size_t count) {
            return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
        };
        for (int step = 0; step < 100; ++step) {
            std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": ";
            const std::wstring name = pool[pick(pool.size())];
            const std::vector<kelm::RCPtr<SetupItemImpl>> items = containers();
            const kelm::RCPtr<SetupItemImpl> item = items[pick(items.size())];
            const std::size_t action = pick(10);
            if (action <= 5) {
                kelm::SetupUndoScope scope(model(), kelm::String(L"edit"));
                if (action <= 1) {
                    const std::uint16_t typeId = pick(3) == 0 ? TID_GAUGE : TID_OUTPUT;
                    what += "add below item " + std::to_string(items.size());
                    item->appendChild(typeId)->setString(VID_NAME, name);
                } else if (item != setupItem()) {
                    if (action == 2 || action == 3) {
                        what += "rename";
                        item->setString(VID_NAME, name);
                    } else if (action == 4) {
                        what += "name deleted";
                        item->deleteValue(VID_NAME);
                    } else {
                        what += "remove";
                        item->removeFromParent();
                        ++removed;
                    }
                }
                scope.end();
            } else if (action <= 7) {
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
            check(what);
            if (HasFatalFailure())
                break;
        }
    }
    EXPECT_GE(removed, 10);
    EXPECT_GE(undone, 20);
    EXPECT_GE(redone, 5);
    model().setUndoHandler(nullptr);
}

TEST_F(UniqueNameGroupsTest, TheRegistryGivesTheWalksNameThroughRandomEditsUndoAndRedo)
{
    editAtRandom([this](const std::string& step) { expectSameAsTheWalk(step); });
}

// More families than a group keeps, asked for in turn: each is counted afresh from the names
// in order with the prefix (and the candidate itself), an order kept through the edits since
// the first such count. Prefixes that lie within one another, the empty prefix, a candidate
// outside its prefix.
TEST_F(UniqueNameGroupsTest, FamiliesCountedAfreshThroughRandomEditsGiveTheWalksName)
{
    const std::vector<NamePattern> patterns{{"P", "", {}},     {"P", ")", {}},     {"Q.", "", kelm::String(L"Q")},
                                            {"Oil (", ")", {}}, {"O", "", {}},      {"", ")", {}},
                                            {"Oi", "", kelm::String(L"P3)")}};
    editAtRandom([this, &patterns](const std::string& step) { expectSameAsTheWalk(step, patterns); });
}

// A group that a caller holds past its setup leaves it without reaching into the dead setup.
TEST_F(UniqueNameGroupsTest, AGroupHeldPastItsSetupIsReleasedAfterIt)
{
    setupItem()->appendChild(TID_OUTPUT)->appendChild(TID_OUTPUT)->setString(VID_NAME, L"P1");
    kelm::RCPtr<SetupGroup> held = setupItem()->childGroup(TID_OUTPUT, false)->itemAt(0)->childGroup(TID_OUTPUT, false);
    ASSERT_TRUE(held);
    EXPECT_EQ(model().makeUniqueName(TID_OUTPUT, {"P", "", {}}), kelm::String(L"P2"));
    m_model.reset();
    EXPECT_EQ(held->size(), 1);
    held = nullptr;
}

// A group keeps the numbers of a few families only: families asked for after it dropped them are
// counted afresh, and those it keeps stay right through the edits made meanwhile.
TEST_F(UniqueNameGroupsTest, FamiliesBeyondTheFewAGroupKeepsAreCountedAgain)
{
    const kelm::RCPtr<SetupItem> root = model().rootItem();
    for (const wchar_t* name : {L"A1", L"B1", L"C1", L"D1", L"E1", L"F1", L"A2"})
        setupItem()->appendChild(TID_OUTPUT)->setString(VID_NAME, name);
    std::vector<NamePattern> patterns;
    for (const char* prefix : {"A", "B", "C", "D", "E", "F"})
        patterns.push_back({prefix, "", {}});
    const kelm::RCPtr<SetupGroup> group = setupItem()->childGroup(TID_OUTPUT, false);
    ASSERT_TRUE(group);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const NamePattern& pattern : patterns) {
            ASSERT_EQ(makeUniqueNameOfType(model(), root, TID_OUTPUT, pattern).toUtf8(),
                      makeUniqueName(root, TID_OUTPUT, pattern).toUtf8())
                << pattern.prefix;
        }
        // Every family gains a member, the first item moves between families.
        for (const NamePattern& pattern : patterns)
            setupItem()->appendChild(TID_OUTPUT)->setString(VID_NAME, kelm::String::fromUtf8(pattern.prefix + "3"));
        group->itemAt(0)->setString(VID_NAME, kelm::String::fromUtf8(patterns[static_cast<std::size_t>(round)].prefix + "2"));
    }
    EXPECT_EQ(makeUniqueNameOfType(model(), root, TID_OUTPUT, patterns[0]), kelm::String(L"A1"));
    EXPECT_EQ(makeUniqueNameOfType(model(), root, TID_OUTPUT, patterns[2]), kelm::String(L"C4"));
}

namespace {

// One way to give an item a name: as text, as raw stored bytes (not UTF-8, read as code page
// 1252) or as a value with a NUL inside (read up to the NUL).
struct HostileName
{
    const char* label;
    std::string bytes;
    bool raw;
};

const std::vector<HostileName>& hostileNames()
{
    using namespace std::string_literals;
    static const std::vector<HostileName> all{
        {"bare prefix", "P", false},
        {"member", "P1", false},
        {"leading zero", "P01", false},
        {"zeros only", "P000", false},
        {"leading zeros", "P0002", false},
        {"other case", "p3", false},
        {"blank before the number", "P 3", false},
        {"signed", "P+4", false},
        {"negative", "P-1", false},
        {"beyond 64 bits", "P99999999999999999999999", false},
        {"largest", "P18446744073709551615", false},
        {"suffix without number", "Px", false},
        {"number and suffix", "P5x", false},
        {"accented prefix", "\xC3\xA9" "1", false},
        {"accented text", "P\xC3\xA9" "2", false},
        {"code page byte", "\xE9" "2", true},
        {"code page byte alone", "\xE9", true},
        {"code page prefix member", "P\xE9" "3", true},
        {"NUL inside", "P6\0P7"s, true},
        {"empty", "", false},
    };
    return all;
}

void giveName(SetupItem& item, const HostileName& name)
{
    if (!name.raw)
        item.setString(VID_NAME, kelm::String::fromUtf8(name.bytes));
    else if (name.bytes.find('\0') != std::string::npos)
        item.setValue(VID_NAME, name.bytes.data(), name.bytes.size() + 1);
    else
        item.setRawString(VID_NAME, name.bytes.c_str());
}

} // namespace

// Names at the edges of a family (no number, leading zeros, signs and blanks strtoull takes,
// numbers past 64 bits, other case, suffixes alone, text not valid UTF-8, a NUL inside), more
// families than a group keeps, renames between them, moves and removals with undo and redo: the
// counted families and the name indexes answer as the walk and the storage's search do.
TEST_F(UniqueNameGroupsTest, NamesAtTheEdgesOfAFamilyAreCountedAsTheWalkCountsThem)
{
    kelm::CommandHistory history;
    model().setUndoHandler(&history);
    const std::vector<NamePattern> patterns{{"P", "", {}},
                                            {"p", "", {}},
                                            {"P", "x", {}},
                                            {"\xC3\xA9", "", {}},
                                            {"P\xC3\xA9", "", {}},
                                            {"P", "", kelm::String(L"P")},
                                            {"P0", "", {}}};
    const auto expectSame = [&](const std::string& step) {
        SCOPED_TRACE(step);
        const kelm::RCPtr<SetupItem> root = model().rootItem();
        for (const NamePattern& pattern : patterns) {
            ASSERT_EQ(makeUniqueNameOfType(model(), root, TID_OUTPUT, pattern).toUtf8(),
                      makeUniqueName(root, TID_OUTPUT, pattern).toUtf8())
                << "prefix " << pattern.prefix << " suffix " << pattern.suffix;
        }
        std::vector<kelm::String> wanted{L"P6", L"P6\u0000P7", L"P7", L"\u00e92", L"\u00e9", L"P\u00e93", L"p3", L"P3"};
        for (const kelm::String& name : wanted) {
            const bool searched = !name.Contains(wxUniChar(0))
                                  && root->findUtf8(TID_OUTPUT, VID_NAME, name.toUtf8().c_str()) != nullptr;
            ASSERT_EQ(model().hasNamedItem(TID_OUTPUT, name), searched) << name.toUtf8();
        }
    };
    // Two groups of outputs: the setup item's and one inside an output.
    std::vector<kelm::RCPtr<SetupItemImpl>> items;
    for (int k = 0; k < 6; ++k)
        items.push_back(setupItem()->appendChild(TID_OUTPUT));
    for (int k = 0; k < 4; ++k)
        items.push_back(items[0]->appendChild(TID_OUTPUT));
    expectSame("unnamed");
    std::mt19937 random(41);
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    for (int step = 0; step < 300; ++step) {
        std::string what = "step " + std::to_string(step) + ": ";
        std::vector<kelm::RCPtr<SetupItemImpl>> attached;
        for (const kelm::RCPtr<SetupItemImpl>& item : items) {
            if (item->isAttached())
                attached.push_back(item);
        }
        const std::size_t action = pick(10);
        if (action <= 5 && !attached.empty()) {
            const kelm::RCPtr<SetupItemImpl> item = attached[pick(attached.size())];
            kelm::SetupUndoScope scope(model(), kelm::String(L"edit"));
            if (action <= 3) {
                const HostileName& name = hostileNames()[pick(hostileNames().size())];
                what += std::string("rename to ") + name.label;
                giveName(*item, name);
            } else if (action == 4) {
                what += "move";
                item->moveToIndex(static_cast<std::int32_t>(pick(static_cast<std::size_t>(item->parentGroup()->size()))));
            } else {
                // Into the other group: a copy there, the item gone here.
                const kelm::RCPtr<SetupItemImpl> target = item->parentItem().get() == setupItem().get() ? items[0] : setupItem();
                if (target != item && target->isAttached()) {
                    what += "move to the other group";
                    const kelm::RCPtr<SetupItemImpl> copy = target->appendChild(TID_OUTPUT);
                    copy->copyValuesFrom(*item);
                    items.push_back(copy);
                    if (item != items[0])
                        item->removeFromParent();
                }
            }
            scope.end();
        } else if (action <= 7) {
            if (history.canUndo()) {
                what += "undo";
                history.undo();
            }
        } else if (history.canRedo()) {
            what += "redo";
            history.redo();
        }
        expectSame(what);
        if (HasFatalFailure())
            break;
    }
    model().setUndoHandler(nullptr);
}

// With no name of the family taken, the base name comes back as given, also one whose text does
// not survive a trip through UTF-8 (a lone surrogate), whichever way the name is made.
TEST_F(UniqueNameGroupsTest, AFreeBaseNameComesBackAsGiven)
{
    setupItem()->appendChild(TID_OUTPUT)->setString(VID_NAME, L"Other");
    const kelm::RCPtr<SetupItem> root = model().rootItem();
    for (const wchar_t* base : {L"Oil", L"\u00e9t\u00e9", L"Lone \xD800 half"}) {
        const NamePattern pattern{"Q", "", kelm::String(base)};
        EXPECT_EQ(makeUniqueName(root, TID_OUTPUT, pattern), kelm::String(base));
        EXPECT_EQ(makeUniqueNameOfType(model(), root, TID_OUTPUT, pattern), kelm::String(base));
        EXPECT_EQ(model().makeUniqueName(TID_OUTPUT, pattern), kelm::String(base));
    }
}

// Whether a name is taken is asked of the name as it would be stored: a text UTF-8 cannot carry
// is stored altered, and the altered name is taken by an item given either form.
TEST_F(UniqueNameGroupsTest, ANameIsTakenAsTheStorageWouldHoldIt)
{
    const kelm::String lone(L"Lone \xD800 half");
    const kelm::String stored(L"Lone \uFFFD half");
    setupItem()->appendChild(TID_OUTPUT)->setString(VID_NAME, lone);
    for (const kelm::String& name : {lone, stored, kelm::String(L"Lone  half"), kelm::String(L"lone \uFFFD half")}) {
        EXPECT_EQ(model().hasNamedItem(TID_OUTPUT, name), model().findNamedItem(TID_OUTPUT, name) != nullptr)
            << name.toUtf8();
    }
    EXPECT_TRUE(model().hasNamedItem(TID_OUTPUT, lone));
    EXPECT_TRUE(model().hasNamedItem(TID_OUTPUT, stored));
    // A new channel of either form would be a second of the stored name.
    const std::int32_t outputs = setupItem()->childCount(TID_OUTPUT);
    for (const kelm::String& name : {lone, stored})
        EXPECT_THROW(model().addChannel(6, name), kelm::Exception) << name.toUtf8();
    EXPECT_EQ(setupItem()->childCount(TID_OUTPUT), outputs);
}

namespace {

// Names of several dotted families and their edges: members, a bare dot, blanks and other case
// before or in the number, non-ASCII families, a family's name inside another's prefix, the
// empty name and a name the store keeps altered (a lone surrogate).
const std::vector<std::wstring>& dottedNames()
{
    static const std::vector<std::wstring> all{
        L"Oil",   L"Oil.1", L"Oil.2",    L"Oil.3", L"oil.2",  L"OIL",     L"Oil.",    L"Oil. 4", L"Oil.x",
        L"Oil.1.2", L"\u00d6l", L"\u00d6l.1", L"\u00f6l", L"Fuel.1", L"Fuel", L"", L"Lone \xD800", L"Lone \uFFFD.1"};
    return all;
}

// The family counts of one group as a plain scan of its items reads them.
SetupGroupImpl::FamilyCounts scannedFamily(SetupGroupImpl& group, const NamePattern& pattern)
{
    SetupGroupImpl::FamilyCounts counts;
    const std::string candidate = familyCandidate(pattern);
    for (std::int32_t index = 0; index < group.size(); ++index) {
        const kelm::RCPtr<SetupItemImpl> item = group.implAt(index);
        if (!item || !item->isAttached())
            continue;
        std::wstring name;
        if (!item->getUtf16(VID_NAME, name))
            name.clear();
        const FamilyUse use = familyUseOf(pattern, candidate, kelm::String(name).toUtf8());
        for (std::uint8_t k = 0; k < use.count; ++k)
            ++counts[use.numbers[k]];
    }
    return counts;
}

// The first attached item of the group whose name reads back as the stored form of the name.
kelm::RCPtr<SetupItemImpl> scannedFirstNamed(SetupGroupImpl& group, const std::wstring& name)
{
    const std::wstring stored = storedTextForm(std::wstring_view(name));
    for (std::int32_t index = 0; index < group.size(); ++index) {
        const kelm::RCPtr<SetupItemImpl> item = group.implAt(index);
        std::wstring held;
        if (item && item->isAttached() && (item->getUtf16(VID_NAME, held) ? held : std::wstring()) == stored)
            return item;
    }
    return nullptr;
}

} // namespace

// The unique names of dotted families (the channel model's uniqueName), asked afresh for more
// families than a group keeps, so that each is first answered by a search of the names rather
// than a count, and then counted: after random adds, renames across families, removals, undo
// and redo, every answer equals a plain scan's: the name, whether the family is used, its
// counts, the first item of a name and whether a name is taken.
TEST_F(UniqueNameGroupsTest, FreshFamiliesAndNameLookUpsAnswerAsAScanThroughRandomEdits)
{
    const std::vector<kelm::String> bases{L"Oil", L"oil", L"OIL", L"\u00d6l", L"Fuel", L"Water", L"Oil.1", L"Lone \xD800"};
    const auto patternOf = [](const kelm::String& base) { return NamePattern{base.toUtf8() + ".", "", base}; };
    int used = 0;
    int unused = 0;
    editAtRandom([&](const std::string& step) {
        SCOPED_TRACE(step);
        const kelm::RCPtr<SetupItem> root = model().rootItem();
        for (const kelm::String& base : bases) {
            ASSERT_EQ(model().uniqueName(TID_OUTPUT, base), makeUniqueName(root, TID_OUTPUT, patternOf(base)))
                << base.toUtf8();
        }
        for (const kelm::RCPtr<SetupItemImpl>& container : containers()) {
            const kelm::RCPtr<SetupGroup> found = container->childGroup(TID_OUTPUT, false);
            if (!found)
                continue;
            auto& group = static_cast<SetupGroupImpl&>(*found);
            for (const kelm::String& base : bases) {
                const NamePattern pattern = patternOf(base);
                const SetupGroupImpl::FamilyCounts scanned = scannedFamily(group, pattern);
                ASSERT_EQ(group.familyInUse(pattern), !scanned.empty()) << base.toUtf8();
                ASSERT_EQ(group.familyNumbers(pattern), scanned) << base.toUtf8();
                // Now kept: answered from the counts.
                ASSERT_EQ(group.familyInUse(pattern), !scanned.empty()) << base.toUtf8();
                ++(scanned.empty() ? unused : used);
            }
            for (const std::wstring& name : dottedNames())
                ASSERT_EQ(group.firstItemNamed(name).get(), scannedFirstNamed(group, name).get()) << kelm::String(name).toUtf8();
        }
        for (const std::wstring& name : dottedNames()) {
            const kelm::String text(name);
            ASSERT_EQ(model().hasNamedItem(TID_OUTPUT, text), model().findNamedItem(TID_OUTPUT, text) != nullptr)
                << text.toUtf8();
        }
    }, dottedNames());
    EXPECT_GE(used, 100);
    EXPECT_GE(unused, 100);
}
