/*
 * Checks how values of a setup item are written and read: typed numbers, byte blocks, texts,
 * colours, UUIDs and variants, then the small setting fields and the adaptor built on top of them.
 * The fixture attaches an undo history to the storage and a listener to one channel, so a test can
 * tell a write that happened from one that was refused by counting entries and notifications. Some
 * tests write through the engine's own functions instead, to store a form the item would not write
 * itself or to show that such writes leave no undo entry. Most tests thus follow one path: write,
 * look at the counters, read back.
 */
#include "test_setup_fixture.h"

#include "setup_itemadaptor.h"

#include "storage_session.h"
#include "model/kelm_commandhistory.h"

#include "base/kelm_exception.h"
#include "data/kelm_uuid.h"

#include <gmock/gmock.h>

#include <stdexcept>

using setuptest::addChild;
using setuptest::Heard;
using setuptest::RecordingListener;
using setuptest::vidOfType;

// The item under test is the second channel, whose name is "B". History and listener are attached
// after the channel is fetched, so both counters start at zero for the test body.
class SetupValueTest : public SetupModelTest
{
protected:
    void SetUp() override
    {
        m_item = channel(1);
        m_item->addListener(&m_heard);
        model().storage().setUndoHandler(&m_history);
    }
    // The history is a member of this class and is destroyed before the base fixture, so the
    // storage must let go of it here.
    void TearDown() override { model().storage().setUndoHandler(nullptr); }

    std::size_t changesHeard() const { return m_heard.heard.size(); }

    kelm::RCPtr<SetupItemImpl> m_item;
    RecordingListener m_heard;
    kelm::CommandHistory m_history;
};

TEST_F(SetupValueTest, WrongSizedTypedWriteThrowsBeforeAnythingHappens)
{
    // Written with try and catch because the message is checked as well as the type. The size is
    // checked before anything is stored: the name, the history and the listener are all as they
    // were.
    try {
        m_item->insertValueT<std::uint16_t>(VID_NAME, 7);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::InternalException& error) {
        EXPECT_EQ(error.message(), L"ValueInterface::insertValueT: incorrect sizeof");
    }
    EXPECT_EQ(m_item->getString(VID_NAME), L"B");
    EXPECT_EQ(m_history.undoPosition(), 0u);
    EXPECT_EQ(changesHeard(), 0u);

    // A failed read leaves the caller's variable alone, so a default placed in it beforehand
    // survives.
    std::uint8_t preset = 42;
    EXPECT_FALSE(m_item->getValueTP(vidOfType(2, 1), preset));
    EXPECT_EQ(preset, 42);
}

TEST_F(SetupValueTest, WritesAreRecordedAndAnnouncedOnlyWhenTheyHappen)
{
    const std::uint16_t byteVid = vidOfType(2, 1);
    // Deleting a value that is not there answers false and leaves neither an undo entry nor a
    // notification.
    EXPECT_FALSE(m_item->deleteValue(byteVid));
    EXPECT_EQ(m_history.undoPosition(), 0u);
    EXPECT_EQ(changesHeard(), 0u);

    ASSERT_TRUE(m_item->insertValueT<std::uint8_t>(byteVid, 9));
    ASSERT_TRUE(m_item->deleteValue(byteVid));
    EXPECT_EQ(m_history.undoPosition(), 2u);
    // Each() also passes on an empty list, so the count that follows is what proves that two
    // notifications came.
    EXPECT_THAT(m_heard.heard, ::testing::Each(Heard{m_item.get(), NODE_ITEM | NODE_VALUE_CHANGED}));
    EXPECT_EQ(changesHeard(), 2u);

    // An empty location is an error while the item is in the tree. After removeFromParent the same
    // call only answers false, so being detached is decided first.
    EXPECT_THROW(m_item->insertData(OB5_Location{}), std::runtime_error);
    const std::vector<std::uint8_t> block{1, 2, 3};
    ASSERT_TRUE(m_item->setData(3, block.data()));
    std::vector<std::uint8_t> read;
    ASSERT_TRUE(m_item->getDataBlob(read));
    EXPECT_EQ(read, block);
    // A size of zero removes the block and its size value together; a size left without a block
    // would describe data that is not there.
    ASSERT_TRUE(m_item->setData(0, nullptr));
    EXPECT_FALSE(m_item->hasValue(VID_DATA));
    EXPECT_FALSE(m_item->hasValue(VID_DATA_SIZE));
    EXPECT_FALSE(m_item->getDataBlob(read));

    m_item->removeFromParent();
    // Counted after the removal, which may itself be announced, so that only the calls below are
    // measured.
    const std::size_t heardBefore = changesHeard();
    EXPECT_FALSE(m_item->setValue(byteVid, "x", 1));
    EXPECT_FALSE(m_item->insertData(OB5_Location{}));
    EXPECT_EQ(m_item->storedSize(VID_NAME), 0u);
    // Filled in advance to show that a failed call empties the list and does not leave old ids for
    // the caller to read.
    std::vector<std::uint16_t> vids{1};
    EXPECT_FALSE(m_item->valueIds(vids));
    EXPECT_TRUE(vids.empty());
    EXPECT_EQ(changesHeard(), heardBefore);
}

TEST_F(SetupValueTest, BytesTextsColoursAndUuids)
{
    const std::uint16_t blockVid = VID_UUID_STR;
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(m_item->getBytes(VID_UNITS, bytes));
    EXPECT_TRUE(bytes.empty());
    // The block ends in a zero byte to show that bytes are stored by length and not as text: three
    // come back. An empty block deletes the value.
    ASSERT_TRUE(m_item->setBytes(blockVid, {'a', 'b', 0}));
    ASSERT_TRUE(m_item->getBytes(blockVid, bytes));
    EXPECT_EQ(bytes.size(), 3u);
    ASSERT_TRUE(m_item->setBytes(blockVid, {}));
    EXPECT_FALSE(m_item->hasValue(blockVid));

    kelm::String text;
    EXPECT_FALSE(m_item->readString(VID_UNITS, text));
    ASSERT_TRUE(m_item->setString(VID_UNITS, L"km/h \u00b0"));
    EXPECT_EQ(m_item->getString(VID_UNITS), L"km/h \u00b0");

    const std::uint16_t colourVid = vidOfType(4, 4);
    const std::uint32_t stored = 0xAB123456u;
    // Stored through the engine to keep the top byte 0xAB, which setColour would clear. Red is the
    // lowest byte: 0xAB123456 gives red 0x56, green 0x34 and blue 0x12, and the top byte does not
    // become the alpha, which stays 255.
    OB5_setValue(m_item->storageItem(), colourVid, &stored, 4);
    const wxColour colour = m_item->getColour(colourVid, 0);
    EXPECT_EQ(colour.Red(), 0x56);
    EXPECT_EQ(colour.Green(), 0x34);
    EXPECT_EQ(colour.Blue(), 0x12);
    EXPECT_EQ(colour.Alpha(), 255);
    ASSERT_TRUE(m_item->setColour(colourVid, 0xFF010203u));
    EXPECT_EQ(m_item->getValueOr<std::uint32_t>(colourVid, 0), 0x00010203u);
    ASSERT_FALSE(m_item->hasValue(VID_SELF_TEST_ICON_INDEX));
    // The default goes through the same conversion as a stored colour, so its top byte 0x7F is
    // dropped too and the alpha is 255.
    const wxColour fallback = m_item->getColour(VID_SELF_TEST_ICON_INDEX, 0x7F00FF00u);
    EXPECT_EQ(fallback.Green(), 0xFF);
    EXPECT_EQ(fallback.Alpha(), 255);

    const kelm::Uuid uuid(kelm::Uuid::Create);
    ASSERT_TRUE(m_item->setUuid(uuid));
    // 32 hexadecimal digits and the closing zero. The form with dashes can also be read, and text
    // in neither form gives the null UUID, not an error.
    EXPECT_EQ(m_item->storedSize(VID_UUID_STR), 33u);
    std::string raw;
    m_item->getRawString(VID_UUID_STR, raw);
    EXPECT_EQ(raw, uuid.toPacked());
    EXPECT_EQ(m_item->getUuid(), uuid);
    const std::string dashed = uuid.toNarrowString();
    m_item->setRawString(VID_UUID_STR, dashed.c_str());
    EXPECT_EQ(m_item->getUuid(), uuid);
    m_item->setRawString(VID_UUID_STR, "neither form");
    EXPECT_TRUE(m_item->getUuid().isNull());
}

TEST_F(SetupValueTest, VariantsRoundTripByValueType)
{
    struct Case
    {
        int valueType;
        std::uint32_t size;
        kelm::Variant value;
    };
    // One row for each value type tried, with the stored size that picks the value id; texts have
    // no fixed size and use 0. The numbers sit near limits or need the full type: 60000 does not
    // fit a signed 16-bit word, and -1234567890123 needs 64 bits.
    const Case cases[] = {
        {1, 1, kelm::Variant(true)},
        {2, 1, kelm::Variant(std::uint32_t{200})},
        {3, 2, kelm::Variant(std::uint32_t{60000})},
        {4, 4, kelm::Variant(std::int32_t{-5})},
        {5, 8, kelm::Variant(2.5)},
        {6, 8, kelm::Variant(45000.25)},
        {7, 0, kelm::Variant(L"short")},
        {8, 0, kelm::Variant(L"long text")},
        {12, 8, kelm::Variant(std::int64_t{-1234567890123})},
    };
    for (const Case& c : cases) {
        const std::uint16_t vid = vidOfType(c.valueType, c.size);
        ASSERT_NE(vid, 0) << "no value id of type " << c.valueType;
        ASSERT_TRUE(m_item->setVariant(vid, c.value)) << c.valueType;
        EXPECT_EQ(m_item->getVariant(vid), c.value) << c.valueType;
        // Writing an empty variant deletes the value, and reading a missing one gives an empty
        // variant, so an absent value also survives the round trip.
        ASSERT_TRUE(m_item->setVariant(vid, kelm::Variant())) << c.valueType;
        EXPECT_FALSE(m_item->hasValue(vid)) << c.valueType;
        EXPECT_EQ(m_item->getVariant(vid).kind(), kelm::VariantKind::Empty);
    }
    ASSERT_EQ(valueTypeOfVid(VID_DATA), 9);
    const kelm::VariantBytes block{9, 8, 7};
    ASSERT_TRUE(m_item->setVariant(VID_DATA, kelm::Variant(block)));
    EXPECT_EQ(m_item->getVariant(VID_DATA), kelm::Variant(block));
    // A value that cannot be converted to the id's type is refused with false: a number for a
    // block of bytes, or a text without a number for an integer.
    EXPECT_FALSE(m_item->setVariant(VID_DATA, kelm::Variant(3)));
    EXPECT_FALSE(m_item->setVariant(vidOfType(4, 4), kelm::Variant(L"no number")));
}

TEST_F(SetupValueTest, SettingFieldWritesOnlyAChange)
{
    OneByteSettingField field;
    field.adjust = [](std::uint8_t proposed) { return static_cast<std::uint8_t>(std::min<int>(proposed, 100)); };
    // The proposal is adjusted before it is compared and stored: 150 becomes 100 and is written
    // once. Storing 100 afterwards equals the field's value, so there is no second undo entry and
    // no notification.
    field.store(*m_item, VID_SCREEN_BRIGHT_DAY, 150);
    EXPECT_EQ(field.value, 100);
    EXPECT_EQ(m_history.undoPosition(), 1u);
    const std::size_t heard = changesHeard();

    field.store(*m_item, VID_SCREEN_BRIGHT_DAY, 100);
    EXPECT_EQ(m_history.undoPosition(), 1u);
    EXPECT_EQ(changesHeard(), heard);

    FourByteSettingField icon{0, 7};
    // While the item has no such value, load gives the field's default of 7; once 3 is stored, it
    // reads 3.
    icon.load(*m_item);
    EXPECT_EQ(icon.value, 7u);
    m_item->insertValueT<std::uint32_t>(VID_SELF_TEST_ICON_INDEX, 3);
    icon.load(*m_item);
    EXPECT_EQ(icon.value, 3u);
}

TEST_F(SetupValueTest, AdaptorForwardsToItemOrEngine)
{
    // Two adaptors for the same channel, one over the item and one over the engine's storage item.
    // They share the stored data, so the text "psi" written through the second is read through the
    // first.
    SetupItemAdaptor overItem(channel(0));
    SetupItemAdaptor bare(channel(0)->storageItem());

    ASSERT_TRUE(overItem.setString(VID_UNITS, L"bar"));
    EXPECT_EQ(m_history.undoPosition(), 1u);
    ASSERT_TRUE(bare.setString(VID_UNITS, L"psi"));
    EXPECT_EQ(m_history.undoPosition(), 1u);   // bare writes are not recorded
    EXPECT_EQ(overItem.getString(VID_UNITS), L"psi");

    std::vector<std::int32_t> indexes;
    for (const SetupItemAdaptor& child : bare.children(TID_GROUP))
        indexes.push_back(child.parent().childCount(TID_GROUP));
    EXPECT_EQ(indexes.size(), 3u);
    int overItemCount = 0;
    for (const SetupItemAdaptor& child : overItem.children(TID_GROUP)) {
        EXPECT_TRUE(child.item());
        ++overItemCount;
    }
    EXPECT_EQ(overItemCount, 3);
    // The channel has three groups, at 0 to 2, so 3 is the first position past the end; it gives
    // an invalid adaptor, not an exception.
    EXPECT_FALSE(bare.groupAt(3).isValid());
    EXPECT_EQ(bare.groupAt(2).storageItem(), overItem.groupAt(2).storageItem());
    EXPECT_EQ(SetupItemAdaptor(setupItem()).findGauge("B").item().get(), channel(1).get());

    // An adaptor over nothing answers false to reads and writes and has an empty range of
    // children, so callers can chain calls without checking first.
    SetupItemAdaptor empty;
    EXPECT_FALSE(empty.hasValue(VID_NAME));
    EXPECT_FALSE(empty.setString(VID_NAME, L"x"));
    EXPECT_EQ(empty.children(TID_GROUP).begin(), empty.children(TID_GROUP).end());
}

TEST_F(SetupValueTest, FindFontItemTakesTheStyleGroupOfTheNamedFont)
{
    SetupItemAdaptor bare(setupItem()->storageItem());
    OB5_setUtf8(channel(1)->storageItem(), VID_FONT, "Mono");
    OB5_setUtf8(channel(0)->storageItem(), VID_FONT, "Sans");
    // The style number is the position among the groups of the channel that names the font: "Sans"
    // with style 1 gives the first channel's group 1. The name must match whole, so "San" finds
    // nothing.
    EXPECT_EQ(bare.findFontItem(L"Sans", 1).storageItem(), channel(0)->implChildAt(TID_GROUP, 1)->storageItem());
    EXPECT_FALSE(bare.findFontItem(L"Mono", 0).isValid());
    EXPECT_FALSE(bare.findFontItem(L"San", 0).isValid());
    EXPECT_EQ(SetupItemAdaptor(setupItem()).findFontItem(L"Sans", 2).item().get(),
              channel(0)->implChildAt(TID_GROUP, 2).get());
}
