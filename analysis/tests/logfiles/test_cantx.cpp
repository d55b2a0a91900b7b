/*
 * Exercises the definitions of CAN frames to send: a set holds channels, these hold messages, then
 * signals, then named values, as shared rows in memory and as a tree of items in a session. Saving
 * creates or updates the items and binds the rows to them; loading builds bound rows from the
 * items. A bound row deletes its item when its last holder lets go, while clear, unbindAll and the
 * end of a loaded set leave storage alone. Reference counts of the session and detached items show
 * which of the two took place.
 */
#include "logfiles/vlx_cantx.h"

#include "logfiles/test_stfsession.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "model/kelm_model.h"
#include "model/kelm_modelselection.h"
#include "text/kelm_texthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace vlx;
using stftest::addChild;
using stftest::setNumber;
using stftest::storedNumber;

namespace {

// Adding a reference returns the count with that reference in it, so one is taken off: with 3
// holders the call gives 4 and the result is 3. The added reference is given back, so measuring
// leaves the count as it was.
std::int32_t referenceCount(OB5_Session session)
{
    const std::int32_t count = OB5_addRefCount(session);
    OB5_remRefCount(session);
    return count - 1;
}

// An extended identifier is passed with bit 0x20000000 set, as in 0x18FF0001 | 0x20000000; without
// it the number is a standard one. The other fields keep their defaults, such as a period of 100.
std::shared_ptr<CanTxMessage> message(std::uint32_t id)
{
    auto made = std::make_shared<CanTxMessage>();
    made->identifier = id;
    return made;
}

std::shared_ptr<CanTxSignal> signal(const wchar_t* name)
{
    auto made = std::make_shared<CanTxSignal>();
    made->name = name;
    return made;
}

// The name is taken from a pointer and so ends at its first NUL; a test that needs text past a NUL
// has to set the name with a length.
std::shared_ptr<CanTxSubSignal> alias(std::uint64_t mask, const wchar_t* name)
{
    auto made = std::make_shared<CanTxSubSignal>();
    made->bitMask = mask;
    made->name = name;
    return made;
}

class CanTxTest : public StfSessionTest
{
protected:
    // Finds the item or makes it on first use, so repeated calls in a test give the same item.
    // After that item is deleted a further call would make a new one, so a test that needs the
    // dead handle has to keep it from before.
    OB5_Item sessionItem()
    {
        if (OB5_Item item = OB5_getItem(root(), EQUIP_ZQ9, 0))
            return item;
        return addChild(root(), EQUIP_ZQ9);
    }
};

} // namespace

TEST(CanTx, FormatCanId)
{
    // Bit 0x20000000 chooses eight digits instead of three and is itself left out of the text. The
    // register form shifts a standard identifier left by 5 and an extended one by 3: 0x123 gives
    // 0x2460, and 0x1FFFFFFF gives 0xFFFFFFF8. Where decimal is asked for as well, it wins and the
    // number is not shifted, so 0x123 gives 291.
    const struct
    {
        std::uint32_t id;
        unsigned flags;
        const wchar_t* text;
    } cases[] = {
        {0x123, 0, L"0x123"},
        {0x7, 0, L"0x007"},
        {0x18FF0001 | 0x20000000, 0, L"0x18FF0001"},
        {0xAB | 0x20000000, 0, L"0x000000AB"},
        {0x18FF0001 | 0x20000000, kelm::CanIdDecimal, L"419364865"},
        {0x123, kelm::CanIdDecimal | kelm::CanIdRegisterForm, L"291"},
        {0x123, kelm::CanIdRegisterForm, L"0x2460"},
        {0x1, kelm::CanIdRegisterForm, L"0x0020"},
        {0x1FFFFFFF | 0x20000000, kelm::CanIdRegisterForm, L"0xFFFFFFF8"},
        {0xC0000123, 0x10, L"0x123"},   // bits above 29 and unknown flags are ignored
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::formatCanId(c.id, c.flags), c.text) << std::hex << c.id << " " << c.flags;
}

TEST(CanTx, DefaultsOfNewObjects)
{
    const CanTxMessage newMessage;
    EXPECT_EQ(newMessage.identifier, 0U);
    EXPECT_EQ(newMessage.dlc, 0);
    // The 100 here and the 1 for the data type below belong to new objects; a load that finds no
    // stored value sets 0 instead.
    EXPECT_EQ(newMessage.period, 100);
    EXPECT_FALSE(newMessage.binding.isBound());
    const CanTxSignal newSignal;
    EXPECT_EQ(newSignal.dataType, 1);
    EXPECT_FALSE(newSignal.littleEndian);
    EXPECT_EQ(newSignal.identifier, 0);
    EXPECT_EQ(newSignal.startBit, 0);
    EXPECT_EQ(newSignal.length, 0);
    EXPECT_TRUE(newSignal.name.empty());
    EXPECT_EQ(newSignal.aliases.rowCount(), 0);
    const CanTxSubSignal newAlias;
    EXPECT_EQ(newAlias.bitMask, 0U);
    const CanTxChannel newChannel(3);
    EXPECT_EQ(newChannel.bus, 3);
    EXPECT_EQ(newChannel.messages.rowCount(), 0);
}

TEST(CanTx, ListTextsFindingAndSorting)
{
    CanTxChannel channel(0);
    channel.messages.append(message(0x18FF0001 | 0x20000000));
    channel.messages.append(message(200));
    channel.messages.append(message(1000));
    // The list shows identifiers in decimal without the extended bit: 0x18FF0001 reads 419364865.
    // The stored item of the same frame is named in hexadecimal, so the two texts differ.
    EXPECT_EQ(channel.messages.text(kelm::ModelIndex(0, 0), 5), L"419364865");
    EXPECT_TRUE(channel.messages.text(kelm::ModelIndex(0, 0), 6).empty());
    EXPECT_TRUE(channel.messages.text(kelm::ModelIndex(3, 0), 5).empty());
    // Only the row numbers handed in are sorted, here two of the three, and the list itself is not
    // changed.
    std::vector<int> rows{1, 2};
    channel.messages.sort(channel.messages, rows, 0, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(rows, (std::vector<int>{2, 1}));   // "1000" before "200"
    channel.messages.sort(channel.messages, rows, 0, kelm::ModelSortMode::Descending);
    EXPECT_EQ(rows, (std::vector<int>{1, 2}));
    rows = {2, 1};
    channel.messages.sort(channel.messages, rows, 0, kelm::ModelSortMode::None);
    EXPECT_EQ(rows, (std::vector<int>{2, 1}));

    CanTxMessage frame;
    frame.signalList.append(signal(L"Speed"));
    frame.signalList.append(signal(L"Engine"));
    EXPECT_EQ(frame.signalList.findText(L"ENGINE", 5, false).row(), 1);
    EXPECT_EQ(frame.signalList.findText(L"ENGINE", 5, true).row(), -1);
    EXPECT_EQ(frame.signalList.findText(L"Engine", 5, true).row(), 1);
    EXPECT_EQ(frame.signalList.findText(L"Engine", 6, false).row(), -1);

    auto& engine = *frame.signalList.rowAt(1);
    EXPECT_TRUE(engine.aliasText().empty());
    engine.aliases.append(alias(1, L"On"));
    engine.aliases.append(alias(0x1234, L"Mode"));
    EXPECT_EQ(frame.signalList.text(kelm::ModelIndex(1, 0), 6), L"0x01: On\r\n0x1234: Mode");
    EXPECT_EQ(engine.aliases.text(kelm::ModelIndex(1, 0), 5), L"Mode");
}

TEST(CanTx, AliasTextPadsByMagnitude)
{
    // The digits step up to 2, 4, 8 or 16, whichever first holds the mask: 0xFF takes 2, 0x100
    // already 4, 0x10000 takes 8 and 0x100000000 takes 16.
    const std::pair<std::uint64_t, const wchar_t*> cases[] = {
        {0, L"0x00: A"},           {0xFF, L"0xFF: A"},         {0x100, L"0x0100: A"},
        {0xFFFF, L"0xFFFF: A"},    {0x10000, L"0x00010000: A"}, {0xFFFFFFFF, L"0xFFFFFFFF: A"},
        {0x100000000, L"0x0000000100000000: A"}, {~0ULL, L"0xFFFFFFFFFFFFFFFF: A"},
    };
    for (const auto& [mask, text] : cases)
        EXPECT_EQ(alias(mask, L"A")->text(), text) << mask;
}

TEST_F(CanTxTest, SavesNamesIdentifiersAndValues)
{
    CanTxSet set;
    set.enabled = true;
    auto bus = set.channel(0);
    auto frame = message(0x123);
    frame->dlc = 8;
    frame->period = 250;
    auto engine = signal(L"Engine");
    engine->identifier = 7;
    engine->startBit = 3;
    engine->length = 12;
    engine->dataType = 2;
    engine->littleEndian = true;
    engine->aliases.append(alias(0x1234, L"Mode"));
    frame->signalList.append(engine);
    bus->messages.append(frame);
    set.save(sessionItem());

    OB5_Item setItem = OB5_getItem(sessionItem(), TID_CAN_TRANSMIT, 0);
    ASSERT_NE(setItem, nullptr);
    EXPECT_EQ(storedNumber<std::uint8_t>(setItem, VID_ENABLED), 1);
    OB5_Item channelItem = OB5_getItem(setItem, TID_CHANNEL, 0);
    // The name counts buses from 1 while the stored number counts from 0: bus 0 is stored as 0 and
    // named CAN TX 1.
    EXPECT_EQ(Obsidia5::getUtf8(channelItem, VID_NAME), "CAN TX 1");
    EXPECT_EQ(storedNumber<std::uint16_t>(channelItem, VID_IDNUM, 9), 0);
    OB5_Item messageItem = OB5_getItem(channelItem, TID_MESSAGE, 0);
    EXPECT_EQ(Obsidia5::getUtf8(messageItem, VID_NAME), "Message: 0x123");
    // A standard identifier is stored shifted left by 5: 0x123 * 32 = 0x2460. The name keeps the
    // unshifted number.
    EXPECT_EQ(storedNumber<std::uint16_t>(messageItem, VID_CANCODE), 0x2460);
    EXPECT_EQ(storedNumber<std::uint8_t>(messageItem, VID_CAN_DLC), 8);
    EXPECT_EQ(storedNumber<std::uint16_t>(messageItem, VID_MILLISECS), 250);
    OB5_Item signalItem = OB5_getItem(messageItem, TID_SIGNAL, 0);
    EXPECT_EQ(Obsidia5::getUtf8(signalItem, VID_NAME), "Engine");
    EXPECT_EQ(storedNumber<std::uint16_t>(signalItem, VID_IDNUM), 7);
    EXPECT_EQ(storedNumber<std::uint8_t>(signalItem, VID_CAN_DBC_START_BIT), 3);
    EXPECT_EQ(storedNumber<std::uint8_t>(signalItem, VID_CAN_DBC_LENGTH), 12);
    EXPECT_EQ(storedNumber<std::uint8_t>(signalItem, VID_CAN_DBC_DATA_TYPE), 2);
    EXPECT_EQ(storedNumber<std::uint8_t>(signalItem, VID_LITTLE_ENDIAN), 1);
    OB5_Item aliasItem = OB5_getItem(signalItem, TID_ALIAS, 0);
    EXPECT_EQ(Obsidia5::getUtf8(aliasItem, VID_NAME), "Mode");
    EXPECT_EQ(storedNumber<std::uint64_t>(aliasItem, VID_BITMASK_64), 0x1234U);
    EXPECT_TRUE(frame->binding.isBound());
    EXPECT_EQ(frame->binding.item(), messageItem);

    // Saving again writes the same items; an extended identifier replaces the standard value.
    frame->identifier = 0x18FF0001 | 0x20000000;
    set.save(sessionItem());
    EXPECT_EQ(OB5_getItemCount(setItem, TID_CHANNEL), 1);
    EXPECT_EQ(OB5_getItemCount(channelItem, TID_MESSAGE), 1);
    EXPECT_FALSE(stftest::hasValue(messageItem, VID_CANCODE));
    // The extended form is shifted left by 3, here to 0xC7F80008, which needs the top bit of 32;
    // the U keeps the shift unsigned.
    EXPECT_EQ(storedNumber<std::uint32_t>(messageItem, VID_EXT_CAN_CODE), (0x18FF0001U << 3));
    EXPECT_EQ(Obsidia5::getUtf8(messageItem, VID_NAME), "Message: 0x18FF0001");
}

TEST_F(CanTxTest, SavedItemsFollowTheRowOrder)
{
    CanTxSet set;
    auto bus = set.channel(1);
    for (const std::uint32_t id : {0x100U, 0x200U, 0x300U})
        bus->messages.append(message(id));
    set.save(sessionItem());
    // Row 2 moves to the top, and the call returns 0, its new place, so the list now reads 0x300,
    // 0x100, 0x200.
    EXPECT_EQ(bus->messages.moveRowsTo(kelm::ModelSelection(kelm::ModelIndex(2, 0)), 0), 0);
    // The items exist already from the first save, so this one has to bring them into the new
    // order without adding any; the count of 3 below shows that.
    set.save(sessionItem());
    OB5_Item channelItem = OB5_getItem(OB5_getItem(sessionItem(), TID_CAN_TRANSMIT, 0), TID_CHANNEL, 0);
    ASSERT_EQ(OB5_getItemCount(channelItem, TID_MESSAGE), 3);
    const std::uint16_t expected[] = {0x300 << 5, 0x100 << 5, 0x200 << 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(storedNumber<std::uint16_t>(OB5_getItem(channelItem, TID_MESSAGE, i), VID_CANCODE), expected[i]);
        // The order of the items is not enough: each row must be bound to the item at its own
        // index, or a later removal would delete the item of another row.
        EXPECT_EQ(bus->messages.rowAt(i)->binding.item(), OB5_getItem(channelItem, TID_MESSAGE, i));
    }
}

TEST_F(CanTxTest, DroppingABoundMessageDeletesItsItemUnlessUnbound)
{
    CanTxSet set;
    auto bus = set.channel(0);
    bus->messages.append(message(1));
    bus->messages.append(message(2));
    bus->messages.rowAt(0)->signalList.append(signal(L"S"));
    set.save(sessionItem());
    OB5_Item channelItem = bus->binding.item();
    ASSERT_NE(channelItem, nullptr);
    OB5_Item first = OB5_getItem(channelItem, TID_MESSAGE, 0);
    OB5_Item below = OB5_getItem(first, TID_SIGNAL, 0);

    // The list is the last holder of the message, so this destroys it, and its binding takes the
    // item with the signal item below out of storage.
    bus->messages.removeAt(0);
    EXPECT_TRUE(OB5_isItemDetached(first));
    EXPECT_TRUE(OB5_isItemDetached(below));
    EXPECT_EQ(OB5_getItemCount(channelItem, TID_MESSAGE), 1);

    // Cuts the bindings of the channel and its messages while the items stay; the removal that
    // follows then touches no storage.
    set.unbindAll();
    EXPECT_FALSE(bus->binding.isBound());
    EXPECT_FALSE(bus->messages.rowAt(0)->binding.isBound());
    bus->messages.removeAt(0);
    EXPECT_EQ(OB5_getItemCount(channelItem, TID_MESSAGE), 1);

    // Clearing the set leaves every item.
    set.load(sessionItem());
    ASSERT_EQ(set.channels.size(), 1U);
    // The channel is bound again after the load, so this shows that clear lets bound rows go
    // without deleting, unlike removeAt above.
    set.clear();
    EXPECT_EQ(OB5_getItemCount(channelItem, TID_MESSAGE), 1);
    EXPECT_FALSE(OB5_isItemDetached(channelItem));
}

TEST_F(CanTxTest, ABoundObjectWhoseItemWentAwayTouchesNothing)
{
    auto frame = message(5);
    OB5_Item parent = addChild(sessionItem(), TID_CHANNEL);
    OB5_Item item = addChild(parent, TID_MESSAGE);
    OB5_Item other = addChild(parent, TID_MESSAGE);
    frame->binding.bind(item);
    // Deletes the item behind the object's back. The binding keeps a bookmark and not the pointer,
    // so it finds null from here on instead of a dead item.
    ASSERT_EQ(OB5_deleteItem(item), OB5_OK);
    EXPECT_EQ(frame->binding.item(), nullptr);
    frame.reset();
    EXPECT_FALSE(OB5_isItemDetached(other));
    EXPECT_EQ(OB5_getItemCount(parent, TID_MESSAGE), 1);
}

TEST_F(CanTxTest, BindingTwiceKeepsOneBookmarkAndOneSessionReference)
{
    OB5_Session session = m_session.handle();
    const std::int32_t before = referenceCount(session);
    OB5_Item a = addChild(sessionItem(), TID_MESSAGE);
    OB5_Item b = addChild(sessionItem(), TID_MESSAGE);
    {
        ItemBookmark binding;
        binding.bind(a);
        const std::int32_t first = binding.bookmark();
        EXPECT_GE(first, 0);
        EXPECT_EQ(referenceCount(session), before + 1);
        // Binding to another item of the same session gives up the old bookmark and keeps the one
        // reference, so binding again and again does not pile them up.
        binding.bind(b);
        EXPECT_EQ(OB5_getBookmark(session, first), nullptr);
        EXPECT_EQ(binding.item(), b);
        EXPECT_EQ(referenceCount(session), before + 1);

        // An item of another session moves the reference there.
        Obsidia5::Session other;
        const std::int32_t otherBefore = referenceCount(other.handle());
        binding.bind(addChild(OB5_getRoot(other.handle()), TID_MESSAGE));
        EXPECT_EQ(referenceCount(session), before);
        EXPECT_EQ(referenceCount(other.handle()), otherBefore + 1);
        // Going back gives up the reference to the other session, which would otherwise live on
        // after its handle is gone.
        binding.bind(b);
        EXPECT_EQ(referenceCount(other.handle()), otherBefore);

        binding.bind(nullptr);
        EXPECT_FALSE(binding.isBound());
        EXPECT_EQ(referenceCount(session), before);
        // Bound once more, so that the end of the scope has a reference to give back; the check
        // after it shows that the destructor does so.
        binding.bind(b);
    }
    EXPECT_EQ(referenceCount(session), before);
}

TEST_F(CanTxTest, LoadReadsEveryLevelWithZeroForAbsentValues)
{
    OB5_Item set = addChild(sessionItem(), TID_CAN_TRANSMIT);
    OB5_Item channelItem = addChild(set, TID_CHANNEL);
    setNumber<std::uint16_t>(channelItem, VID_IDNUM, 0x0103);   // bus 3: the low 8 bits
    OB5_Item bare = addChild(channelItem, TID_MESSAGE);
    OB5_Item full = addChild(channelItem, TID_MESSAGE);
    // With both forms present the extended one wins: the result is 0x123 with bit 0x20000000, and
    // 0x456 is ignored.
    setNumber<std::uint32_t>(full, VID_EXT_CAN_CODE, 0x123 << 3);
    setNumber<std::uint16_t>(full, VID_CANCODE, 0x456 << 5);
    setNumber<std::uint16_t>(full, VID_CAN_DLC, 8);   // wrong size: 0
    setNumber<std::uint16_t>(full, VID_MILLISECS, 20);
    OB5_Item signalItem = addChild(full, TID_SIGNAL);
    OB5_Item aliasItem = addChild(signalItem, TID_ALIAS);
    setNumber<std::uint32_t>(aliasItem, VID_BITMASK_64, 5);   // wrong size: 0
    stftest::setText(aliasItem, VID_NAME, "Half");

    CanTxSet loaded;
    loaded.load(sessionItem());
    EXPECT_FALSE(loaded.enabled);
    ASSERT_EQ(loaded.channels.count(3), 1U);
    const auto& bus = *loaded.channels.at(3);
    EXPECT_EQ(bus.bus, 3);
    ASSERT_EQ(bus.messages.rowCount(), 2);
    const auto& first = *bus.messages.rowAt(0);
    EXPECT_EQ(first.identifier, 0U);   // neither value: unchanged from the default
    EXPECT_EQ(first.dlc, 0);
    EXPECT_EQ(first.period, 0);        // absent reads 0, not the default of new objects
    const auto& second = *bus.messages.rowAt(1);
    EXPECT_EQ(second.identifier, 0x123U | 0x20000000U);
    EXPECT_EQ(second.dlc, 0);
    EXPECT_EQ(second.period, 20);
    ASSERT_EQ(second.signalList.rowCount(), 1);
    const auto& sig = *second.signalList.rowAt(0);
    EXPECT_EQ(sig.dataType, 0);
    EXPECT_TRUE(sig.name.empty());
    ASSERT_EQ(sig.aliases.rowCount(), 1);
    EXPECT_EQ(sig.aliases.rowAt(0)->bitMask, 0U);
    EXPECT_EQ(sig.aliases.rowAt(0)->name, L"Half");
    EXPECT_EQ(sig.aliases.rowAt(0)->binding.item(), aliasItem);
    EXPECT_NE(bare, nullptr);

    setNumber<std::uint8_t>(set, VID_ENABLED, 2);
    loaded.load(sessionItem());
    EXPECT_TRUE(loaded.enabled);
}

TEST_F(CanTxTest, LoadWithoutDefinitionsIsDisabledAndEmpty)
{
    CanTxSet set;
    // Asking for a channel that is not there makes it, so the set is neither empty nor disabled
    // before the load; the load must reset both rather than add to them.
    set.channel(2);
    set.enabled = true;
    set.load(sessionItem());
    EXPECT_FALSE(set.enabled);
    EXPECT_TRUE(set.channels.empty());
}

TEST_F(CanTxTest, TwoItemsOfOneBusDeleteNothingOnLoad)
{
    OB5_Item set = addChild(sessionItem(), TID_CAN_TRANSMIT);
    for (int i = 0; i < 2; ++i) {
        OB5_Item channelItem = addChild(set, TID_CHANNEL);
        setNumber<std::uint16_t>(channelItem, VID_IDNUM, 1);
        addChild(channelItem, TID_MESSAGE);
    }
    CanTxSet loaded;
    // Both items claim bus 1, but the set keeps one channel per bus, so only one of them ends up
    // with rows. The loop below shows that the message stored under the other is not deleted for
    // it.
    loaded.load(sessionItem());
    ASSERT_EQ(loaded.channels.size(), 1U);
    EXPECT_EQ(loaded.channels.at(1)->messages.rowCount(), 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(OB5_getItemCount(OB5_getItem(set, TID_CHANNEL, i), TID_MESSAGE), 1) << i;
}

TEST_F(CanTxTest, LoadedSavedIntoAFreshSessionAndLoadedAgainIsEqual)
{
    CanTxSet original;
    original.enabled = true;
    for (const std::uint8_t busNumber : {0, 5, 255}) {
        auto bus = original.channel(busNumber);
        for (std::uint32_t m = 0; m < 3; ++m) {
            auto frame = message(m % 2 ? (0x1000 + m) | 0x20000000 : 0x100 + m);
            frame->dlc = static_cast<std::uint8_t>(m);
            frame->period = static_cast<std::uint16_t>(10 * m);
            for (int s = 0; s < 2; ++s) {
                auto sig = signal(s ? L"Zeta" : L"alpha \u00e9");
                sig->startBit = static_cast<std::uint8_t>(s * 8);
                sig->littleEndian = s == 1;
                sig->aliases.append(alias(0xFFFFFFFFFFFFULL * s, L"v"));
                frame->signalList.append(sig);
            }
            bus->messages.append(frame);
        }
    }
    original.save(sessionItem());

    CanTxSet loaded;
    loaded.load(sessionItem());
    EXPECT_TRUE(sameContent(loaded, original));

    Obsidia5::Session fresh;
    OB5_Item freshItem = addChild(OB5_getRoot(fresh.handle()), EQUIP_ZQ9);
    // The rows let go of their items in the first session, so the save below makes new ones under
    // the fresh session.
    loaded.unbindAll();
    loaded.save(freshItem);
    CanTxSet again;
    again.load(freshItem);
    EXPECT_TRUE(sameContent(again, loaded));
    // Equal although the two sets are bound to different sessions: the comparison looks at values
    // and not at bindings.
    EXPECT_TRUE(sameContent(again, original));
    // One field changed deep in the tree, from 0 to 1, must be enough to make the sets differ; a
    // comparison that stops at the channels would pass the checks above.
    again.channel(5)->messages.rowAt(0)->period = 1;
    EXPECT_FALSE(sameContent(again, original));
    again.clear();
    loaded.clear();
}

// ---- Stored values as other writers leave them ---------------------------------------------

TEST_F(CanTxTest, LoadReadsValuesOfTheirOwnSizeOnly)
{
    // A stored number is taken when its size fits the field and reads as 0 when it does not. Some
    // of the misfits below look plausible: the channel number 0x0305 would give bus 5 by its low 8
    // bits, but the channel lands at bus 0.
    OB5_Item set = addChild(sessionItem(), TID_CAN_TRANSMIT);
    setNumber<std::uint16_t>(set, VID_ENABLED, 1);              // 2 bytes where 1 belongs
    OB5_Item bus = addChild(set, TID_CHANNEL);
    setNumber<std::uint32_t>(bus, VID_IDNUM, 0x0305);           // 4 where 2 belong
    OB5_Item frame = addChild(bus, TID_MESSAGE);
    setNumber<std::uint16_t>(frame, VID_CANCODE, 0x123 << 5);
    setNumber<std::uint32_t>(frame, VID_EXT_CAN_CODE, 0x18FF0001U << 3);
    setNumber<std::uint16_t>(frame, VID_CAN_DLC, 8);
    setNumber<std::uint8_t>(frame, VID_MILLISECS, 50);
    OB5_Item sig = addChild(frame, TID_SIGNAL);
    setNumber<std::uint8_t>(sig, VID_IDNUM, 7);
    setNumber<std::uint16_t>(sig, VID_CAN_DBC_START_BIT, 3);
    // One byte is the proper size for the length and the byte order, so 12 is kept and 2 counts as
    // true.
    setNumber<std::uint8_t>(sig, VID_CAN_DBC_LENGTH, 12);
    setNumber<std::uint8_t>(sig, VID_LITTLE_ENDIAN, 2);
    OB5_Item value = addChild(sig, TID_ALIAS);
    setNumber<std::uint32_t>(value, VID_BITMASK_64, 0xFFFFFFFF);
    // A bus of its own number 9 and a message with no identifier at all.
    OB5_Item second = addChild(set, TID_CHANNEL);
    setNumber<std::uint16_t>(second, VID_IDNUM, 0x0109);
    addChild(second, TID_MESSAGE);

    CanTxSet loaded;
    loaded.load(sessionItem());
    EXPECT_FALSE(loaded.enabled);
    ASSERT_EQ(loaded.channels.size(), 2U);
    ASSERT_TRUE(loaded.channels.count(0));
    ASSERT_TRUE(loaded.channels.count(9));
    const auto& first = loaded.channels.at(0);
    EXPECT_EQ(first->bus, 0);
    ASSERT_EQ(first->messages.rowCount(), 1);
    const auto& read = first->messages.rowAt(0);
    EXPECT_EQ(read->identifier, 0x18FF0001U | 0x20000000U);   // the extended form wins
    EXPECT_EQ(read->dlc, 0);
    EXPECT_EQ(read->period, 0);
    ASSERT_EQ(read->signalList.rowCount(), 1);
    const auto& readSignal = read->signalList.rowAt(0);
    EXPECT_EQ(readSignal->identifier, 0);
    EXPECT_EQ(readSignal->startBit, 0);
    EXPECT_EQ(readSignal->length, 12);
    EXPECT_EQ(readSignal->dataType, 0);   // absent: 0, not the default of a new signal
    EXPECT_TRUE(readSignal->littleEndian);
    EXPECT_TRUE(readSignal->name.empty());
    ASSERT_EQ(readSignal->aliases.rowCount(), 1);
    EXPECT_EQ(readSignal->aliases.rowAt(0)->bitMask, 0U);
    const auto& plain = loaded.channels.at(9)->messages.rowAt(0);
    EXPECT_EQ(plain->identifier, 0U);
    EXPECT_EQ(plain->period, 0);
    loaded.clear();
}

TEST_F(CanTxTest, LoadOfHostileTextsAndWideTrees)
{
    OB5_Item set = addChild(sessionItem(), TID_CAN_TRANSMIT);
    OB5_Item bus = addChild(set, TID_CHANNEL);
    OB5_Item frame = addChild(bus, TID_MESSAGE);
    ASSERT_EQ(OB5_appendItems(frame, TID_SIGNAL, 2000), OB5_OK);
    OB5_Item first = OB5_getItem(frame, TID_SIGNAL, 0);
    // These bytes are no valid UTF-8. What the name reads as is left open; it has to survive being
    // saved and loaded again.
    stftest::setRaw(first, VID_NAME, std::string("\xff\xfe\x80 broken", 10));
    stftest::setText(OB5_getItem(frame, TID_SIGNAL, 1), VID_NAME, std::string(100000, 'n'));
    // The explicit length 5 keeps the bytes past the NUL; from a plain literal the string would
    // end at ab and there would be nothing to cut.
    stftest::setRaw(OB5_getItem(frame, TID_SIGNAL, 2), VID_NAME, std::string("ab\0cd", 5));

    CanTxSet loaded;
    loaded.load(sessionItem());
    const auto& signals = loaded.channel(0)->messages.rowAt(0)->signalList;
    ASSERT_EQ(signals.rowCount(), 2000);
    EXPECT_EQ(signals.rowAt(1)->name.length(), 100000U);
    EXPECT_EQ(signals.rowAt(2)->name, L"ab");

    // Saved into a fresh session and read again: the same.
    Obsidia5::Session fresh;
    OB5_Item freshItem = addChild(OB5_getRoot(fresh.handle()), EQUIP_ZQ9);
    loaded.unbindAll();
    loaded.save(freshItem);
    CanTxSet again;
    again.load(freshItem);
    EXPECT_TRUE(sameContent(again, loaded));
    again.clear();
    loaded.clear();
}

// Names are read from their stored bytes: ASCII straight, anything else decoded, and a text
// that does not fit the first read (128 bytes) read whole.
TEST_F(CanTxTest, LoadReadsNamesOfEveryLengthAndEncoding)
{
    struct Case
    {
        const char* what;
        std::string stored;
        std::wstring expected;
    };
    // One less than the 128 bytes of the first read; the cases below add to it to end just before,
    // at and past that edge.
    const std::string longest(127, 'a');
    // The NUL of the long case sits at byte 129, counted from 0, out of reach of the first read.
    // In the last case the two bytes of the UTF-8 pair are bytes 127 and 128, so the first read
    // ends in the middle of the character. The single byte 0xE9 is no valid UTF-8 and is read by
    // code page 1252.
    const Case cases[] = {
        {"empty", std::string(), std::wstring()},
        {"plain", "Value 1", L"Value 1"},
        {"127 units", longest, std::wstring(127, L'a')},
        {"127 units and a NUL", longest + '\0', std::wstring(127, L'a')},
        {"128 units", longest + 'b', std::wstring(127, L'a') + L'b'},
        {"129 units", longest + "bc", std::wstring(127, L'a') + L"bc"},
        {"long, ending at a NUL past the first read", longest + "bc" + '\0' + "zz", std::wstring(127, L'a') + L"bc"},
        {"NUL before a byte that is not ASCII", std::string("ab\0\xff", 4), L"ab"},
        {"UTF-8", "Z\xc3\xbcrich", L"Z\u00fcrich"},
        {"code page 1252", "caf\xe9", L"caf\u00e9"},
        {"ASCII start, UTF-8 past the first read", longest + "\xc3\xa9", std::wstring(127, L'a') + L"\u00e9"},
    };
    OB5_Item set = addChild(sessionItem(), TID_CAN_TRANSMIT);
    OB5_Item frame = addChild(addChild(set, TID_CHANNEL), TID_MESSAGE);
    OB5_Item sig = addChild(frame, TID_SIGNAL);
    // The cases become aliases of one signal in their order, so row i answers for case i.
    for (const Case& c : cases)
        stftest::setRaw(addChild(sig, TID_ALIAS), VID_NAME, c.stored);

    CanTxSet loaded;
    loaded.load(sessionItem());
    const auto& aliases = loaded.channel(0)->messages.rowAt(0)->signalList.rowAt(0)->aliases;
    ASSERT_EQ(aliases.rowCount(), static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(aliases.rowAt(static_cast<int>(i))->name.ToStdWstring(), cases[i].expected) << cases[i].what;
    loaded.clear();
}

// Stored names of every length around the first read's room (128 bytes) and twice that,
// with a NUL, a control byte, a code page 1252 byte or a UTF-8 pair put at the places that
// matter, read at both levels that have names: each must read as the engine's own decoding of
// the same bytes.
TEST_F(CanTxTest, LoadedNamesReadAsTheEngineDecodesThem)
{
    // The first mark is built by count, because a literal holding one NUL would make an empty
    // string.
    const std::string marks[] = {std::string(1, '\0'), "\x01", "\x7f", "\xe9", "\xc3\xa9", "\x80"};
    std::vector<std::string> stored;
    for (const std::size_t length : {1u, 2u, 64u, 126u, 127u, 128u, 129u, 130u, 255u, 256u, 257u}) {
        std::string plain(length, 'x');
        for (std::size_t i = 0; i < length; ++i)
            plain[i] = static_cast<char>('A' + i % 26);
        stored.push_back(plain);
        for (const std::string& mark : marks) {
            // Positions can coincide, as for length 1, where three of them are 0; that repeats a
            // text and does no harm. Those past the end are skipped.
            for (const std::size_t at : {std::size_t{0}, length / 2, std::size_t{126}, std::size_t{127},
                                         std::size_t{128}, length - 1}) {
                if (at >= length)
                    continue;
                std::string text = plain;
                // At the last byte a two-byte mark replaces one character and the text grows by
                // one: length 128 with the pair at 127 gives 129 bytes, the pair lying across the
                // end of the first read.
                text.replace(at, std::min(mark.size(), length - at), mark);
                stored.push_back(text);
                // The mark again past a NUL: what follows the NUL is never read.
                if (at + 1 < length && mark[0] != '\0') {
                    // The NUL goes to the place of the mark and the mark right behind it; reading
                    // must stop at the NUL and not choose another decoding because of the byte
                    // after it.
                    std::string hidden = plain;
                    hidden[at] = '\0';
                    hidden.replace(at + 1, std::min(mark.size(), length - at - 1), mark);
                    stored.push_back(hidden);
                }
            }
        }
    }

    OB5_Item set = addChild(sessionItem(), TID_CAN_TRANSMIT);
    OB5_Item frame = addChild(addChild(set, TID_CHANNEL), TID_MESSAGE);
    OB5_Item firstSignal = addChild(frame, TID_SIGNAL);
    // The first signal exists already and takes the first text, the loop adds the others, so
    // signal row i and value row i both carry stored[i].
    stftest::setRaw(firstSignal, VID_NAME, stored.front());
    for (std::size_t i = 1; i < stored.size(); ++i)
        stftest::setRaw(addChild(frame, TID_SIGNAL), VID_NAME, stored[i]);
    for (const std::string& text : stored)
        stftest::setRaw(addChild(firstSignal, TID_ALIAS), VID_NAME, text);

    CanTxSet loaded;
    loaded.load(sessionItem());
    const auto& signalList = loaded.channel(0)->messages.rowAt(0)->signalList;
    const auto& aliases = signalList.rowAt(0)->aliases;
    ASSERT_EQ(signalList.rowCount(), static_cast<int>(stored.size()));
    ASSERT_EQ(aliases.rowCount(), static_cast<int>(stored.size()));
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const int row = static_cast<int>(i);
        std::wstring engine;
        // The expected text is what the engine decodes from the same item, so the test sets no
        // rule of its own for broken or mixed bytes.
        ASSERT_TRUE(Obsidia5::getUtf16(OB5_getItem(frame, TID_SIGNAL, row), VID_NAME, engine));
        const std::string shown = "stored text " + std::to_string(i) + " of " + std::to_string(stored[i].size()) + " bytes";
        EXPECT_EQ(signalList.rowAt(row)->name.ToStdWstring(), engine) << shown;
        EXPECT_EQ(aliases.rowAt(row)->name.ToStdWstring(), engine) << shown;
    }
    loaded.clear();
}

TEST_F(CanTxTest, SavedValuesAndNamesOfEveryLevel)
{
    CanTxSet set;
    auto bus = set.channel(254);
    const std::pair<std::uint32_t, const wchar_t*> frames[] = {
        {0x123, L"Message: 0x123"},
        {0x7, L"Message: 0x007"},
        {0x18FF0001 | 0x20000000, L"Message: 0x18FF0001"},
        {0x1 | 0x20000000, L"Message: 0x00000001"},
    };
    for (const auto& [id, name] : frames)
        bus->messages.append(message(id));
    set.save(sessionItem());
    OB5_Item setItem = OB5_getItem(sessionItem(), TID_CAN_TRANSMIT, 0);
    ASSERT_NE(setItem, nullptr);
    // A load takes values of the exact size and reads 0 otherwise, so the sizes are checked beside
    // the numbers: a wrong size here would be lost on the way back.
    EXPECT_EQ(OB5_getValueSize(setItem, VID_ENABLED), 1U);
    EXPECT_EQ(storedNumber<std::uint8_t>(setItem, VID_ENABLED, 9), 0);
    OB5_Item busItem = OB5_getItem(setItem, TID_CHANNEL, 0);
    EXPECT_EQ(Obsidia5::getUtf8String(busItem, VID_NAME), L"CAN TX 255");
    EXPECT_EQ(OB5_getValueSize(busItem, VID_IDNUM), 2U);
    EXPECT_EQ(storedNumber<std::uint16_t>(busItem, VID_IDNUM), 254);
    for (int i = 0; i < 4; ++i) {
        OB5_Item item = OB5_getItem(busItem, TID_MESSAGE, i);
        EXPECT_EQ(Obsidia5::getUtf8String(item, VID_NAME), frames[i].second) << i;
        // Bit 0x20000000 alone decides the form: 0x1 with it is stored as extended, although the
        // number would fit the 11 standard bits.
        const bool extended = (frames[i].first & 0x20000000) != 0;
        EXPECT_EQ(stftest::hasValue(item, VID_CANCODE), !extended) << i;
        EXPECT_EQ(stftest::hasValue(item, VID_EXT_CAN_CODE), extended) << i;
        EXPECT_EQ(OB5_getValueSize(item, VID_CAN_DLC), 1U);
        EXPECT_EQ(OB5_getValueSize(item, VID_MILLISECS), 2U);
        EXPECT_EQ(storedNumber<std::uint16_t>(item, VID_MILLISECS), 100);
    }
    // A standard identifier stored over an extended one removes it, and the reverse.
    bus->messages.rowAt(2)->identifier = 0x55;
    bus->messages.rowAt(0)->identifier = 0x55 | 0x20000000;
    set.save(sessionItem());
    // A leftover extended value here would win on the next load and undo the change to 0x55.
    EXPECT_FALSE(stftest::hasValue(OB5_getItem(busItem, TID_MESSAGE, 2), VID_EXT_CAN_CODE));
    EXPECT_EQ(storedNumber<std::uint16_t>(OB5_getItem(busItem, TID_MESSAGE, 2), VID_CANCODE), 0x55 << 5);
    EXPECT_FALSE(stftest::hasValue(OB5_getItem(busItem, TID_MESSAGE, 0), VID_CANCODE));
    // The same number in both forms: 0x55 is stored as 0xAA0 when standard and as 0x2A8 when
    // extended.
    EXPECT_EQ(storedNumber<std::uint32_t>(OB5_getItem(busItem, TID_MESSAGE, 0), VID_EXT_CAN_CODE), 0x55U << 3);
    // Saving again writes into the same items.
    EXPECT_EQ(OB5_getItemCount(setItem, TID_CHANNEL), 1);
    EXPECT_EQ(OB5_getItemCount(busItem, TID_MESSAGE), 4);
    set.clear();
}

TEST_F(CanTxTest, SaveIntoADetachedSetItemWritesNothing)
{
    OB5_Item setItem = addChild(sessionItem(), TID_CAN_TRANSMIT);
    CanTxSet set;
    set.channel(0)->messages.append(message(1));
    set.save(sessionItem());
    ASSERT_EQ(OB5_getItemCount(setItem, TID_CHANNEL), 1);
    set.clear();

    // Where the session item itself is gone, nothing is made anywhere.
    OB5_Item gone = sessionItem();
    ASSERT_EQ(OB5_deleteItem(gone), OB5_OK);
    CanTxSet other;
    other.channel(0)->messages.append(message(2));
    // The handle belongs to a deleted item, so the save has no place to write. The rows stay
    // unbound, which the checks show at the channel and at the message.
    other.save(gone);
    EXPECT_FALSE(other.channel(0)->binding.isBound());
    EXPECT_FALSE(other.channel(0)->messages.rowAt(0)->binding.isBound());
    other.clear();
}

TEST_F(CanTxTest, RemovedRowsDeleteTheirItemsAndEverythingBelow)
{
    CanTxSet set;
    auto bus = set.channel(0);
    auto frame = message(1);
    auto engine = signal(L"Engine");
    engine->aliases.append(alias(1, L"On"));
    engine->aliases.append(alias(2, L"Off"));
    frame->signalList.append(engine);
    frame->signalList.append(signal(L"Gear"));
    bus->messages.append(frame);
    set.save(sessionItem());
    OB5_Item frameItem = frame->binding.item();
    OB5_Item engineItem = engine->binding.item();
    ASSERT_EQ(OB5_getItemCount(engineItem, TID_ALIAS), 2);

    engine->aliases.removeAt(0);
    EXPECT_EQ(OB5_getItemCount(engineItem, TID_ALIAS), 1);
    EXPECT_EQ(Obsidia5::getUtf8String(OB5_getItem(engineItem, TID_ALIAS, 0), VID_NAME), L"Off");

    // The signal object outlives its row: its item goes only when the last holder lets go.
    frame->signalList.removeAt(0);
    EXPECT_FALSE(OB5_isItemDetached(engineItem));
    engine.reset();
    EXPECT_TRUE(OB5_isItemDetached(engineItem));
    EXPECT_EQ(OB5_getItemCount(frameItem, TID_SIGNAL), 1);

    // A row whose item another hand deleted is dropped without touching storage.
    OB5_Item gearItem = frame->signalList.rowAt(0)->binding.item();
    // Takes the message item away with the signal item under it, so both rows are left with
    // bindings that find nothing.
    ASSERT_EQ(OB5_deleteItem(frameItem), OB5_OK);
    EXPECT_TRUE(OB5_isItemDetached(gearItem));
    // The local frame still holds the message, so it goes at the reset and not here.
    bus->messages.removeAt(0);
    frame.reset();
    EXPECT_EQ(OB5_getItemCount(bus->binding.item(), TID_MESSAGE), 0);
    set.clear();
}

TEST_F(CanTxTest, ObjectsOutliveTheirSessionHandle)
{
    CanTxSet set;
    {
        Obsidia5::Session other;
        OB5_Item item = addChild(OB5_getRoot(other.handle()), EQUIP_ZQ9);
        set.channel(3)->messages.append(message(5));
        // After the save the channel and the message each hold a reference to this session, which
        // keeps it alive past the end of the block.
        set.save(item);
        EXPECT_TRUE(set.channel(3)->binding.isBound());
    }
    // The bindings still count the session; dropping bound objects is harmless.
    EXPECT_NE(set.channel(3)->binding.item(), nullptr);
    // Empties the map directly instead of calling clear, so the rows are destroyed while bound and
    // give up the last references to the session.
    set.channels.clear();
}

TEST(CanTx, ListTextsOfRolesAndSorting)
{
    CanTxChannel bus(0);
    for (const std::uint32_t id : {200U, 1000U, 0x18FF0001U | 0x20000000U, 3U})
        bus.messages.append(message(id));
    EXPECT_EQ(bus.messages.text(kelm::ModelIndex(2, 0), kelm::ValueRole::DisplayText), L"419364865");
    EXPECT_TRUE(bus.messages.text(kelm::ModelIndex(2, 0), kelm::ValueRole::EditText).empty());
    EXPECT_TRUE(bus.messages.text(kelm::ModelIndex(4, 0), kelm::ValueRole::DisplayText).empty());
    EXPECT_TRUE(bus.messages.text(kelm::ModelIndex(-1, 0), kelm::ValueRole::DisplayText).empty());

    std::vector<int> rows{0, 1, 2, 3};
    bus.messages.sort(bus.messages, rows, 0, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(rows, (std::vector<int>{1, 0, 3, 2}));   // "1000", "200", "3", "419364865"
    bus.messages.sort(bus.messages, rows, 0, kelm::ModelSortMode::Descending);
    EXPECT_EQ(rows, (std::vector<int>{2, 3, 0, 1}));
    const std::vector<int> before = rows;
    // A mode that asks for no direction leaves the order it is given, here the descending one, and
    // does not go back to 0, 1, 2, 3.
    bus.messages.sort(bus.messages, rows, 0, static_cast<kelm::ModelSortMode>(0));
    EXPECT_EQ(rows, before);

    CanTxMessage frame;
    auto engine = signal(L"Engine");
    engine->aliases.append(alias(1, L"On"));
    engine->aliases.append(alias(0x1234, L"Mode"));
    frame.signalList.append(signal(L"engine2"));
    frame.signalList.append(engine);
    EXPECT_EQ(frame.signalList.text(kelm::ModelIndex(1, 0), kelm::ValueRole::EditText), L"0x01: On\r\n0x1234: Mode");
    EXPECT_TRUE(frame.signalList.text(kelm::ModelIndex(0, 0), kelm::ValueRole::EditText).empty());
    EXPECT_EQ(frame.signalList.findText(L"ENGINE", kelm::ValueRole::DisplayText, false).row(), 1);
    EXPECT_EQ(frame.signalList.findText(L"ENGINE", kelm::ValueRole::DisplayText, true).row(), -1);
    EXPECT_EQ(frame.signalList.findText(L"Engine", kelm::ValueRole::DisplayText, true).row(), 1);
    EXPECT_EQ(frame.signalList.findText(L"Engin", kelm::ValueRole::DisplayText, false).row(), -1);
    EXPECT_EQ(engine->aliases.findText(L"mode", kelm::ValueRole::DisplayText, false).row(), 1);
    // Mask and name together are the value's line in the signal's text, not a text of the value's
    // own row, so the search finds nothing in this role.
    EXPECT_EQ(engine->aliases.findText(L"0x01: On", kelm::ValueRole::EditText, false).row(), -1);
}

TEST_F(CanTxTest, DroppingALoadedSetLeavesTheStoredDefinitions)
{
    {
        CanTxSet set;
        set.channel(1)->messages.append(message(0x10));
        set.save(sessionItem());
        set.clear();
    }
    {
        // This set ends without clear or unbindAll while its rows are bound, and the definitions
        // must still be there afterwards.
        CanTxSet loaded;
        loaded.load(sessionItem());
        ASSERT_EQ(loaded.channels.size(), 1U);
    }
    OB5_Item setItem = OB5_getItem(sessionItem(), TID_CAN_TRANSMIT, 0);
    ASSERT_EQ(OB5_getItemCount(setItem, TID_CHANNEL), 1);
    EXPECT_EQ(OB5_getItemCount(OB5_getItem(setItem, TID_CHANNEL, 0), TID_MESSAGE), 1);
}

// Names are written as the engine writes any wide text, whatever the characters: the stored
// bytes equal those of the engine's own wide writer, and a load gives the text back up to its
// first NUL.
TEST_F(CanTxTest, SavedNamesStoreTheEnginesBytesForEveryText)
{
    // The texts with a NUL inside are given with their length. The one that starts with a NUL is
    // two characters in memory but loads as the empty text.
    const std::wstring texts[] = {
        std::wstring(),
        L"Signal 0",
        std::wstring(300, L'q'),
        std::wstring(L"ab\0cd", 5),
        std::wstring(L"\0x", 2),
        L"\x01\x1f\x7f",
        L"Z\u00fcrich",
        L"plain then \u00e9",
        L"\u65e5\u672c",
        L"\U0001F600",
        L"\x80",
    };
    CanTxMessage frame;
    for (const std::wstring& text : texts) {
        auto sig = std::make_shared<CanTxSignal>();
        // Built with the length, so the signal keeps what follows a NUL: for ab, NUL, cd the name
        // has 5 characters, and the save must still store the same bytes as for ab. The value
        // below gets the pointer and is cut to ab at once.
        sig->name = kelm::String(text.data(), text.size());
        sig->aliases.append(alias(1, text.c_str()));
        frame.signalList.append(sig);
    }
    OB5_Item frameItem = addChild(sessionItem(), TID_MESSAGE);
    frame.save(frameItem);
    OB5_Item expected = addChild(sessionItem(), TID_MESSAGE);

    CanTxMessage loaded;
    loaded.load(frameItem);
    ASSERT_EQ(loaded.signalList.rowCount(), static_cast<int>(std::size(texts)));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const int row = static_cast<int>(i);
        // The same item is written anew in every round, with the text up to its first NUL, and
        // serves as the pattern for the signal and its value.
        ASSERT_EQ(OB5_setUtf16(expected, VID_NAME, texts[i].c_str()), OB5_OK);
        OB5_Item sigItem = OB5_getItem(frameItem, TID_SIGNAL, row);
        EXPECT_EQ(OB5_isValueEqual(VID_NAME, sigItem, expected), 1) << i;
        EXPECT_EQ(OB5_isValueEqual(VID_NAME, OB5_getItem(sigItem, TID_ALIAS, 0), expected), 1) << i;
        const std::wstring upToNul(texts[i].c_str());
        EXPECT_EQ(loaded.signalList.rowAt(row)->name.ToStdWstring(), upToNul) << i;
        EXPECT_EQ(loaded.signalList.rowAt(row)->aliases.rowAt(0)->name.ToStdWstring(), upToNul) << i;
    }
    // Both messages are bound to the same items; they are unbound before they end, since dropping
    // a bound message deletes its item.
    loaded.unbindAll();
    frame.unbindAll();
}

// Loaded rows live as rows made by hand do: one removed from its list deletes its item at once
// while its siblings stay, and one still held after its set and all other loaded rows are gone
// keeps its values and deletes its item when let go.
TEST_F(CanTxTest, LoadedRowsGoOneByOneAndOutliveTheirSet)
{
    {
        CanTxSet made;
        auto bus = made.channel(0);
        for (std::uint32_t m = 0; m < 3; ++m) {
            auto frame = message(0x100 + m);
            for (const wchar_t* name : {L"Engine", L"Gear"}) {
                auto sig = signal(name);
                sig->aliases.append(alias(1, L"On"));
                sig->aliases.append(alias(2, L"Off"));
                frame->signalList.append(sig);
            }
            bus->messages.append(frame);
        }
        made.save(sessionItem());
        made.clear();
    }
    OB5_Item busItem = OB5_getItem(OB5_getItem(sessionItem(), TID_CAN_TRANSMIT, 0), TID_CHANNEL, 0);
    ASSERT_NE(busItem, nullptr);

    // Each bound row holds one reference to its session: a channel, 3 messages, 6 signals and
    // 12 aliases.
    OB5_Session session = OB5_getItemSession(sessionItem());
    const std::int32_t before = referenceCount(session);
    std::shared_ptr<CanTxMessage> kept;
    OB5_Item keptItem = nullptr;
    {
        CanTxSet loaded;
        loaded.load(sessionItem());
        EXPECT_EQ(referenceCount(session), before + 22);
        auto& messages = loaded.channel(0)->messages;
        ASSERT_EQ(messages.rowCount(), 3);
        EXPECT_EQ(messages.rowAt(2)->signalList.rowAt(1)->aliases.rowAt(1)->binding.session(), session);
        auto& firstAliases = messages.rowAt(0)->signalList.rowAt(0)->aliases;
        OB5_Item firstSignalItem = messages.rowAt(0)->signalList.rowAt(0)->binding.item();
        firstAliases.removeAt(0);
        EXPECT_EQ(referenceCount(session), before + 21);
        EXPECT_EQ(OB5_getItemCount(firstSignalItem, TID_ALIAS), 1);
        EXPECT_EQ(Obsidia5::getUtf8String(OB5_getItem(firstSignalItem, TID_ALIAS, 0), VID_NAME), L"Off");

        // The message goes with its two signals and the three values still left, 6 references,
        // which leaves 15.
        messages.removeAt(0);
        EXPECT_EQ(OB5_getItemCount(busItem, TID_MESSAGE), 2);

        kept = messages.rowAt(1);
        keptItem = kept->binding.item();
        // The row leaves its list while kept still holds it, so it stays bound and the clear below
        // does not reach it.
        messages.removeAt(1);
        EXPECT_FALSE(OB5_isItemDetached(keptItem));
        loaded.clear();
    }
    EXPECT_EQ(OB5_getItemCount(busItem, TID_MESSAGE), 2);
    // What is left is the kept message with 2 signals and 4 values: 1 + 2 + 4 = 7. The message
    // 0x101, still in the set, was let go by clear, and its item stays.
    EXPECT_EQ(referenceCount(session), before + 7);
    ASSERT_EQ(kept->signalList.rowCount(), 2);
    EXPECT_EQ(kept->identifier, 0x102U);
    EXPECT_EQ(kept->signalList.rowAt(1)->name, L"Gear");
    EXPECT_EQ(kept->signalList.rowAt(1)->aliasText(), L"0x01: On\r\n0x02: Off");
    kept.reset();
    EXPECT_EQ(referenceCount(session), before);
    EXPECT_TRUE(OB5_isItemDetached(keptItem));
    // 0x101 remains: its row went through clear, while those of 0x100 and 0x102 were destroyed
    // bound.
    EXPECT_EQ(OB5_getItemCount(busItem, TID_MESSAGE), 1);
}

// Rows of a load large enough to span many memory chunks keep their own values when the rows
// around them, their set and the set's other rows are gone and further loads have taken
// memory since, including when the last of them are let go on another thread while this one
// loads again.
TEST_F(CanTxTest, RowsKeptFromALargeLoadStayIntactAcrossLaterLoads)
{
    // Makes 2 channels, 300 messages, 1200 signals and 3600 values per load, 5102 rows together.
    constexpr std::uint32_t Buses = 2;
    constexpr std::uint32_t Messages = 150;
    constexpr std::uint32_t Signals = 4;
    constexpr std::uint32_t Aliases = 3;
    const auto signalName = [](std::uint32_t b, std::uint32_t m, std::uint32_t s) {
        return L"S" + std::to_wstring(b) + L"." + std::to_wstring(m) + L"." + std::to_wstring(s);
    };
    // Each number has bits of its own, so a mask names its row and a mix-up shows: bus 1, message
    // 149, signal 3, value 2 give 0x0001000095000302.
    const auto aliasMask = [](std::uint32_t b, std::uint32_t m, std::uint32_t s, std::uint32_t a) {
        return (std::uint64_t{b} << 48) | (std::uint64_t{m} << 24) | (std::uint64_t{s} << 8) | a;
    };
    {
        CanTxSet made;
        for (std::uint32_t b = 0; b < Buses; ++b) {
            auto bus = made.channel(static_cast<std::uint8_t>(b));
            for (std::uint32_t m = 0; m < Messages; ++m) {
                // Message numbers end at 149, below 0x100, so the identifiers of the two buses do
                // not overlap: bus 1 has 0x100 to 0x195.
                auto frame = message(0x100 * b + m);
                frame->period = static_cast<std::uint16_t>(m + 1);
                for (std::uint32_t s = 0; s < Signals; ++s) {
                    auto sig = signal(signalName(b, m, s).c_str());
                    for (std::uint32_t a = 0; a < Aliases; ++a)
                        sig->aliases.append(alias(aliasMask(b, m, s, a), std::to_wstring(a).c_str()));
                    sig->startBit = static_cast<std::uint8_t>(s * 8);
                    frame->signalList.append(sig);
                }
                bus->messages.append(frame);
            }
        }
        made.save(sessionItem());
        made.clear();
    }
    OB5_Session session = OB5_getItemSession(sessionItem());
    const std::int32_t before = referenceCount(session);

    struct Kept
    {
        std::uint32_t bus;
        std::uint32_t index;
        std::shared_ptr<CanTxMessage> frame;
        std::shared_ptr<CanTxSignal> sig;
        std::shared_ptr<CanTxSubSignal> last;
    };
    std::vector<Kept> kept;
    {
        CanTxSet loaded;
        loaded.load(sessionItem());
        for (std::uint32_t b = 0; b < Buses; ++b) {
            const auto& messages = loaded.channel(static_cast<std::uint8_t>(b))->messages;
            ASSERT_EQ(messages.rowCount(), static_cast<int>(Messages));
            // Takes messages 0, 37, 74, 111 and 148 of each bus, 10 in all; their signals 0, 1, 2,
            // 3 and 0 cover the four places.
            for (std::uint32_t m = 0; m < Messages; m += 37) {
                const auto& frame = messages.rowAt(static_cast<int>(m));
                const auto& sig = frame->signalList.rowAt(static_cast<int>(m % Signals));
                // Keeps the message, one of its signals and that signal's last value by separate
                // pointers, which lets the levels be checked both through the tree and directly.
                kept.push_back({b, m, frame, sig, sig->aliases.rowAt(static_cast<int>(Aliases - 1))});
            }
        }
        // The kept rows are still in the set here, so clear unbinds them; they can go later
        // without deleting stored items. In the test before, the kept row had left its list first
        // and stayed bound.
        loaded.clear();
    }
    const auto check = [&](const Kept& row) {
        const std::uint32_t s = row.index % Signals;
        EXPECT_EQ(row.frame->identifier, 0x100 * row.bus + row.index);
        EXPECT_EQ(row.frame->period, row.index + 1);
        ASSERT_EQ(row.frame->signalList.rowCount(), static_cast<int>(Signals));
        for (std::uint32_t i = 0; i < Signals; ++i) {
            const auto& sig = row.frame->signalList.rowAt(static_cast<int>(i));
            EXPECT_EQ(sig->name.ToStdWstring(), signalName(row.bus, row.index, i));
            ASSERT_EQ(sig->aliases.rowCount(), static_cast<int>(Aliases));
            for (std::uint32_t a = 0; a < Aliases; ++a)
                EXPECT_EQ(sig->aliases.rowAt(static_cast<int>(a))->bitMask, aliasMask(row.bus, row.index, i, a));
        }
        EXPECT_EQ(row.sig->startBit, s * 8);
        EXPECT_EQ(row.last->bitMask, aliasMask(row.bus, row.index, s, Aliases - 1));
    };

    // Another load of the same definitions takes memory while the kept rows still stand.
    CanTxSet second;
    second.load(sessionItem());
    second.clear();
    for (const Kept& row : kept)
        check(row);

    // The kept rows go on another thread while this one loads definitions of another session.
    Obsidia5::Session other;
    OB5_Item otherItem = addChild(OB5_getRoot(other.handle()), EQUIP_ZQ9);
    {
        CanTxSet copy;
        copy.load(sessionItem());
        copy.unbindAll();
        copy.save(otherItem);
        copy.clear();
    }
    // The pointers move into the closure, so this thread holds none and the rows are destroyed
    // over there; mutable lets the closure clear its own vector. The rows were unbound by the
    // clear above and touch no session while the load runs.
    std::thread releaser([rows = std::move(kept)]() mutable { rows.clear(); });
    CanTxSet third;
    third.load(otherItem);
    // Joined before the checks, so the last of the kept rows are gone when references and items
    // are counted.
    releaser.join();
    EXPECT_EQ(third.channel(1)->messages.rowAt(149)->signalList.rowAt(3)->name.ToStdWstring(), signalName(1, 149, 3));
    third.clear();

    // Nothing of the stored definitions went with the rows, and every session reference came back.
    EXPECT_EQ(referenceCount(session), before);
    OB5_Item setItem = OB5_getItem(sessionItem(), TID_CAN_TRANSMIT, 0);
    ASSERT_EQ(OB5_getItemCount(setItem, TID_CHANNEL), static_cast<std::int32_t>(Buses));
    EXPECT_EQ(OB5_getItemCount(OB5_getItem(setItem, TID_CHANNEL, 1), TID_MESSAGE), static_cast<std::int32_t>(Messages));
}

// A save writes only below the item it is given: a row that still holds the item of another
// place (moved or shared from another message, or from a set of another session) gets a new
// item here, and the place it came from is left as it was.
TEST_F(CanTxTest, SavingRowsTakenFromElsewhereWritesOnlyBelowTheSavedItem)
{
    {
        CanTxSet made;
        auto bus = made.channel(0);
        for (std::uint32_t m = 0; m < 2; ++m) {
            auto frame = message(0x100 + m);
            frame->signalList.append(signal(m == 0 ? L"Engine" : L"Gear"));
            bus->messages.append(frame);
        }
        made.save(sessionItem());
        made.clear();
    }
    OB5_Item setItem = OB5_getItem(sessionItem(), TID_CAN_TRANSMIT, 0);
    OB5_Item busItem = OB5_getItem(setItem, TID_CHANNEL, 0);
    OB5_Item firstItem = OB5_getItem(busItem, TID_MESSAGE, 0);
    OB5_Item secondItem = OB5_getItem(busItem, TID_MESSAGE, 1);

    CanTxSet loaded;
    loaded.load(sessionItem());
    auto& messages = loaded.channel(0)->messages;
    ASSERT_EQ(messages.rowCount(), 2);

    // Within one session: the first message's signal moves to the second message.
    auto moved = messages.rowAt(0)->signalList.rowAt(0);
    // The pointer in moved keeps the signal alive, so leaving the list does not delete its item;
    // the signal comes to the second message still bound below the first.
    messages.rowAt(0)->signalList.removeAt(0);
    messages.rowAt(1)->signalList.append(moved);
    // Saves the second message alone. Its own signal Gear keeps its item, while Engine, bound
    // elsewhere, gets a new one behind it.
    messages.rowAt(1)->save(secondItem);
    ASSERT_EQ(OB5_getItemCount(secondItem, TID_SIGNAL), 2);
    EXPECT_EQ(Obsidia5::getUtf8String(OB5_getItem(secondItem, TID_SIGNAL, 0), VID_NAME), L"Gear");
    EXPECT_EQ(Obsidia5::getUtf8String(OB5_getItem(secondItem, TID_SIGNAL, 1), VID_NAME), L"Engine");
    // The old item under the first message stays although no row is bound to it any more; binding
    // to a new item does not delete the old one.
    EXPECT_EQ(OB5_getItemCount(firstItem, TID_SIGNAL), 1);
    EXPECT_EQ(OB5_getParent(moved->binding.item()), secondItem);

    // Into a set of another session: a shared message and a shared channel.
    Obsidia5::Session other;
    OB5_Item otherItem = addChild(OB5_getRoot(other.handle()), EQUIP_ZQ9);
    CanTxSet target;
    // The message is in two channels now, the new one here and the loaded one added below, so it
    // is saved twice in the other session.
    target.channel(0)->messages.append(messages.rowAt(0));
    target.channels[1] = loaded.channel(0);
    target.save(otherItem);
    OB5_Item otherSet = OB5_getItem(otherItem, TID_CAN_TRANSMIT, 0);
    ASSERT_EQ(OB5_getItemCount(otherSet, TID_CHANNEL), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        OB5_Item otherBus = OB5_getItem(otherSet, TID_CHANNEL, i);
        EXPECT_EQ(OB5_getItemSession(otherBus), other.handle());
        ASSERT_GE(OB5_getItemCount(otherBus, TID_MESSAGE), 1) << i;
        EXPECT_EQ(storedNumber<std::uint16_t>(OB5_getItem(otherBus, TID_MESSAGE, 0), VID_CANCODE), 0x100 << 5) << i;
    }
    // Storage in the first session is as it was made, one channel with two messages, though its
    // rows now have items in the other session.
    EXPECT_EQ(OB5_getItemCount(setItem, TID_CHANNEL), 1);
    EXPECT_EQ(OB5_getItemCount(busItem, TID_MESSAGE), 2);

    target.clear();
    loaded.clear();
}
