/*
 * Tests the cursor-based session: finding an output by name, copying the current item into another
 * session, and restoring the cursor at the end of a scope. The operations start from the session's
 * current item, so each test places the cursor before calling them. The last test covers typed
 * setters, which work on an item directly and check the declared size of the value id.
 */
#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "test_storage_fixture.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using storetest::addChild;

namespace {

OB5_Item addOutput(OB5_Item parent, const char* name)
{
    OB5_Item item = addChild(parent, TID_OUTPUT);
    // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
    // compile in a function that returns an item.
    EXPECT_EQ(OB5_setUtf8(item, VID_NAME, name), OB5_OK);
    return item;
}

} // namespace

TEST(LegacyLookups, FindOutputByNameIgnoresCaseButNotLength)
{
    Obsidia5::LegacySession session;
    OB5_Item top = session.current();
    OB5_Item equipment = addChild(top, EQUIP_ZQ9);
    addOutput(equipment, "Speed2");
    OB5_Item speed = addOutput(equipment, "Speed");
    // Three outputs surround the search: Speed2 only begins with the name, Speed matches apart
    // from case, and this one matches exactly but comes later. The first match in order wins, not
    // the closest one.
    addOutput(equipment, "SPEED");
    session.setCurrent(equipment);

    EXPECT_TRUE(session.findOutputByName(L"SPEED"));
    EXPECT_EQ(session.current(), speed);
    EXPECT_EQ(session.currentName(), L"Speed");

    // The successful search moved the cursor onto the output it found, so it has to go back to the
    // parent before the next search.
    session.setCurrent(equipment);
    // One name too long, one that is only a beginning, the empty name and one with a trailing
    // space. A failed search leaves the cursor where it was.
    for (const wchar_t* missing : {L"SPEED22", L"SPE", L"", L"Speed "}) {
        EXPECT_FALSE(session.findOutputByName(missing)) << missing;
        EXPECT_EQ(session.current(), equipment);
    }
    // An output without a name matches nothing, not even the empty name.
    addChild(equipment, TID_OUTPUT);
    EXPECT_FALSE(session.findOutputByName(L""));
    EXPECT_TRUE(session.currentName().empty());
}

TEST(LegacyLookups, CopyCurrentIntoAppendsAfterTheTargetsChildren)
{
    Obsidia5::LegacySession source;
    OB5_Item from = addChild(source.current(), EQUIP_WN95);
    ASSERT_EQ(OB5_setUtf8(from, VID_NAME, "setup"), OB5_OK);
    OB5_Item a = addOutput(from, "A");
    // A child below A shows that whole subtrees are copied and not just the direct children.
    addChild(a, TID_SCALAR);
    addOutput(from, "B");
    addChild(from, TID_SOURCE);
    source.setCurrent(from);

    Obsidia5::LegacySession target;
    OB5_Item to = addChild(target.current(), EQUIP_ZQ9);
    addOutput(to, "Existing");
    target.setCurrent(to);
    source.copyCurrentInto(target);

    EXPECT_EQ(Obsidia5::getUtf8(to, VID_NAME), "setup");
    ASSERT_EQ(OB5_getItemCount(to, TID_OUTPUT), 3);
    // The existing output keeps position 0, and the copied ones follow in their source order.
    EXPECT_EQ(Obsidia5::getUtf8(OB5_getItem(to, TID_OUTPUT, 0), VID_NAME), "Existing");
    EXPECT_EQ(Obsidia5::getUtf8(OB5_getItem(to, TID_OUTPUT, 1), VID_NAME), "A");
    EXPECT_EQ(Obsidia5::getUtf8(OB5_getItem(to, TID_OUTPUT, 2), VID_NAME), "B");
    EXPECT_EQ(OB5_getItemCount(OB5_getItem(to, TID_OUTPUT, 1), TID_SCALAR), 1);
    EXPECT_EQ(OB5_getItemCount(to, TID_SOURCE), 1);
    // The copy adds below the target's current item without moving its cursor.
    EXPECT_EQ(target.current(), to);
}

TEST(LegacyLookups, CursorRestorePutsTheCursorBackUnlessItsItemWent)
{
    Obsidia5::LegacySession session;
    OB5_Item first = addChild(session.current(), EQUIP_ZQ9);
    OB5_Item second = addChild(session.current(), EQUIP_ZQ7);
    session.setCurrent(first);
    {
        Obsidia5::CursorRestore restore(session);
        // The cursor is moved while restore is alive; leaving the block puts it back on first.
        session.setCurrent(second);
    }
    EXPECT_EQ(session.current(), first);
    {
        Obsidia5::CursorRestore restore(session);
        session.setCurrent(second);
        // The remembered item is gone when the block ends, so the cursor stays on second instead
        // of returning to a deleted item.
        ASSERT_EQ(OB5_deleteItem(first), OB5_OK);
    }
    EXPECT_EQ(session.current(), second);
}

TEST(LegacyLookups, TypedSettersWriteTheDeclaredSize)
{
    Obsidia5::Session session;
    OB5_Item item = addChild(OB5_getRoot(session.handle()), TID_OUTPUT);
    // The checks below rest on these declared widths, so a changed declaration stops the test
    // here.
    ASSERT_EQ(OB5_vidSize(VID_ENABLED, 0), 1U);
    ASSERT_EQ(OB5_vidSize(VID_IDNUM, 0), 2U);
    ASSERT_EQ(OB5_vidSize(VID_LOW, 0), 8U);
    EXPECT_TRUE(Obsidia5::setValueU8(item, VID_ENABLED, 7));
    EXPECT_TRUE(Obsidia5::setValueU16(item, VID_IDNUM, 0xBEEF));
    EXPECT_TRUE(Obsidia5::setValueDouble(item, VID_LOW, -2.5));
    EXPECT_EQ(storetest::storedBytes(item, VID_ENABLED), (std::vector<std::uint8_t>{7}));
    // Low byte first, so 0xBEEF is stored as 0xEF, 0xBE.
    EXPECT_EQ(storetest::storedBytes(item, VID_IDNUM), (std::vector<std::uint8_t>{0xEF, 0xBE}));
    double low = 0;
    ASSERT_TRUE(Obsidia5::getValueExact(item, VID_LOW, &low, sizeof(low)));
    EXPECT_EQ(low, -2.5);

    // A value id declared with another size, or a variable one, would be read past the value.
    EXPECT_FALSE(Obsidia5::setValueU8(item, VID_IDNUM, 1));
    EXPECT_FALSE(Obsidia5::setValueU16(item, VID_NAME, 1));
    // The refused one-byte write left the earlier two bytes as they were.
    EXPECT_EQ(storetest::storedBytes(item, VID_IDNUM), (std::vector<std::uint8_t>{0xEF, 0xBE}));
    EXPECT_FALSE(Obsidia5::setValueU8(storetest::detachedItem(OB5_getRoot(session.handle())), VID_ENABLED, 1));
}
