#include "support/test_setupfixture.h"

#include "document/setup_itemadaptor.h"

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

class SetupValueTest : public SetupModelTest
{
protected:
    void SetUp() override
    {
        m_item = channel(1);
        m_item->addListener(&m_heard);
        model().storage().setUndoHandler(&m_history);
    }
    void TearDown() override { model().storage().setUndoHandler(nullptr); }

    std::size_t changesHeard() const { return m_heard.heard.size(); }

    kelm::RCPtr<SetupItemImpl> m_item;
    RecordingListener m_heard;
    kelm::CommandHistory m_history;
};

TEST_F(SetupValueTest, WrongSizedTypedWriteThrowsBeforeAnythingHappens)
{
    try {
        m_item->insertValueT<std::uint16_t>(VID_NAME, 7);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::InternalException& error) {
        EXPECT_EQ(error.message(), L"ValueInterface::insertValueT: incorrect sizeof");
    }
    EXPECT_EQ(m_item->getString(VID_NAME), L"B");
    EXPECT_EQ(m_history.undoPosition(), 0u);
    EXPECT_EQ(changesHeard(), 0u);

    std::uint8_t preset = 42;
    EXPECT_FALSE(m_item->getValueTP(vidOfType(2, 1), preset));
    EXPECT_EQ(preset, 42);
}

TEST_F(SetupValueTest, WritesAreRecordedAndAnnouncedOnlyWhenTheyHappen)
{
    const std::uint16_t byteVid = vidOfType(2, 1);
    EXPECT_FALSE(m_item->deleteValue(byteVid));
    EXPECT_EQ(m_history.undoPosition(), 0u);
    EXPECT_EQ(changesHeard(), 0u);

    ASSERT_TRUE(m_item->insertValueT<std::uint8_t>(byteVid, 9));
    ASSERT_TRUE(m_item->deleteValue(byteVid));
    EXPECT_EQ(m_history.undoPosition(), 2u);
    EXPECT_THAT(m_heard.heard, ::testing::Each(Heard{m_item.get(), NODE_ITEM | NODE_VALUE_CHANGED}));
    EXPECT_EQ(changesHeard(), 2u);

    EXPECT_THROW(m_item->insertData(OB5_Location{}), std::runtime_error);
    const std::vector<std::uint8_t> block{1, 2, 3};
    ASSERT_TRUE(m_item->setData(3, block.data()));
    std::vector<std::uint8_t> read;
    ASSERT_TRUE(m_item->getDataBlob(read));
    EXPECT_EQ(read, block);
    ASSERT_TRUE(m_item->setData(0, nullptr));
    EXPECT_FALSE(m_item->hasValue(VID_DATA));
    EXPECT_FALSE(m_item->hasValue(VID_DATA_SIZE));
    EXPECT_FALSE(m_item->getDataBlob(read));

    m_item->removeFromParent();
    const std::size_t heardBefore = changesHeard();
    EXPECT_FALSE(m_item->setValue(byteVid, "x", 1));
    EXPECT_FALSE(m_item->insertData(OB5_Location{}));
    EXPECT_EQ(m_item->storedSize(VID_NAME), 0u);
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
    OB5_setValue(m_item->storageItem(), colourVid, &stored, 4);
    const wxColour colour = m_item->getColour(colourVid, 0);
    EXPECT_EQ(colour.Red(), 0x56);
    EXPECT_EQ(colour.Green(), 0x34);
    EXPECT_EQ(colour.Blue(), 0x12);
    EXPECT_EQ(colour.Alpha(), 255);
    ASSERT_TRUE(m_item->setColour(colourVid, 0xFF010203u));
    EXPECT_EQ(m_item->getValueOr<std::uint32_t>(colourVid, 0), 0x00010203u);
    ASSERT_FALSE(m_item->hasValue(VID_SELF_TEST_ICON_INDEX));
    const wxColour fallback = m_item->getColour(VID_SELF_TEST_ICON_INDEX, 0x7F00FF00u);
    EXPECT_EQ(fallback.Green(), 0xFF);
    EXPECT_EQ(fallback.Alpha(), 255);

    const kelm::Uuid uuid(kelm::Uuid::Create);
    ASSERT_TRUE(m_item->setUuid(uuid));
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
        ASSERT_TRUE(m_item->setVariant(vid, kelm::Variant())) << c.valueType;
        EXPECT_FALSE(m_item->hasValue(vid)) << c.valueType;
        EXPECT_EQ(m_item->getVariant(vid).kind(), kelm::VariantKind::Empty);
    }
    ASSERT_EQ(valueTypeOfVid(VID_DATA), 9);
    const kelm::VariantBytes block{9, 8, 7};
    ASSERT_TRUE(m_item->setVariant(VID_DATA, kelm::Variant(block)));
    EXPECT_EQ(m_item->getVariant(VID_DATA), kelm::Variant(block));
    EXPECT_FALSE(m_item->setVariant(VID_DATA, kelm::Variant(3)));
    EXPECT_FALSE(m_item->setVariant(vidOfType(4, 4), kelm::Variant(L"no number")));
}

TEST_F(SetupValueTest, SettingFieldWritesOnlyAChange)
{
    OneByteSettingField field;
    field.adjust = [](std::uint8_t proposed) { return static_cast<std::uint8_t>(std::min<int>(proposed, 100)); };
    field.store(*m_item, VID_SCREEN_BRIGHT_DAY, 150);
    EXPECT_EQ(field.value, 100);
    EXPECT_EQ(m_history.undoPosition(), 1u);
    const std::size_t heard = changesHeard();

    field.store(*m_item, VID_SCREEN_BRIGHT_DAY, 100);
    EXPECT_EQ(m_history.undoPosition(), 1u);
    EXPECT_EQ(changesHeard(), heard);

    FourByteSettingField icon{0, 7};
    icon.load(*m_item);
    EXPECT_EQ(icon.value, 7u);
    m_item->insertValueT<std::uint32_t>(VID_SELF_TEST_ICON_INDEX, 3);
    icon.load(*m_item);
    EXPECT_EQ(icon.value, 3u);
}

TEST_F(SetupValueTest, AdaptorForwardsToItemOrEngine)
{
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
    EXPECT_FALSE(bare.groupAt(3).isValid());
    EXPECT_EQ(bare.groupAt(2).storageItem(), overItem.groupAt(2).storageItem());
    EXPECT_EQ(SetupItemAdaptor(setupItem()).findGauge("B").item().get(), channel(1).get());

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
    EXPECT_EQ(bare.findFontItem(L"Sans", 1).storageItem(), channel(0)->implChildAt(TID_GROUP, 1)->storageItem());
    EXPECT_FALSE(bare.findFontItem(L"Mono", 0).isValid());
    EXPECT_FALSE(bare.findFontItem(L"San", 0).isValid());
    EXPECT_EQ(SetupItemAdaptor(setupItem()).findFontItem(L"Sans", 2).item().get(),
              channel(0)->implChildAt(TID_GROUP, 2).get());
}

TEST_F(SetupValueTest, WrongSizedTypedReadsAndStoredValuesOfAnotherSize)
{
    const std::uint16_t byteVid = vidOfType(2, 1);
    const std::uint16_t wordVid = vidOfType(3, 2);
    std::uint16_t wide = 7;
    try {
        m_item->getValueTP(byteVid, wide);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::InternalException& error) {
        EXPECT_EQ(error.message(), L"ValueInterface::getValueTP: incorrect sizeof");
    }
    EXPECT_EQ(wide, 7);
    EXPECT_THROW(m_item->insertValueT<std::uint8_t>(wordVid, 1), kelm::InternalException);
    EXPECT_FALSE(m_item->hasValue(wordVid));

    // A stored value of another size than the read asks for reads as absent.
    const std::uint8_t one = 5;
    ASSERT_TRUE(m_item->setValue(wordVid, &one, 1));
    std::uint16_t word = 9;
    EXPECT_FALSE(m_item->getValueTP(wordVid, word));
    EXPECT_EQ(word, 9);
    EXPECT_EQ(m_item->getVariant(wordVid), kelm::Variant(std::uint32_t{0}));
}

TEST_F(SetupValueTest, DetachedItemValuesAndDataBlobs)
{
    ASSERT_TRUE(m_item->setData(3, "abc"));
    std::vector<std::uint8_t> blob;
    ASSERT_TRUE(m_item->getDataBlob(blob));
    EXPECT_EQ(blob, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    ASSERT_TRUE(m_item->setData(0, nullptr));
    EXPECT_FALSE(m_item->hasValue(VID_DATA));
    EXPECT_FALSE(m_item->hasValue(VID_DATA_SIZE));
    EXPECT_FALSE(m_item->getDataBlob(blob));
    EXPECT_TRUE(blob.empty());
    // A size that announces more than is stored reads nothing, whatever it announces.
    for (const std::uint32_t announced : {4u, 0xFFFFFFF0u}) {
        ASSERT_TRUE(m_item->setData(3, "abc"));
        ASSERT_TRUE(m_item->insertValueT<std::uint32_t>(VID_DATA_SIZE, announced));
        EXPECT_FALSE(m_item->getDataBlob(blob)) << announced;
        EXPECT_TRUE(blob.empty()) << announced;
    }
    OB5_Location source{};
    EXPECT_THROW(m_item->insertData(source), std::runtime_error);

    m_item->removeFromParent();
    const std::uint32_t position = m_history.undoPosition();
    m_heard.heard.clear();
    const std::uint32_t number = 3;
    EXPECT_FALSE(m_item->setValue(VID_SELF_TEST_ICON_INDEX, &number, 4));
    EXPECT_FALSE(m_item->setString(VID_NAME, L"x"));
    EXPECT_FALSE(m_item->setData(3, "abc"));
    EXPECT_FALSE(m_item->deleteValue(VID_NAME));
    EXPECT_FALSE(m_item->setVariant(VID_NAME, kelm::Variant(L"x")));
    EXPECT_FALSE(m_item->insertData(source));
    EXPECT_EQ(m_item->storedSize(VID_NAME), 0u);
    EXPECT_EQ(m_item->getString(VID_NAME), L"");
    EXPECT_EQ(m_item->getVariant(VID_NAME).kind(), kelm::VariantKind::Empty);
    std::vector<std::uint16_t> vids{1};
    EXPECT_FALSE(m_item->valueIds(vids));
    EXPECT_TRUE(vids.empty());
    EXPECT_EQ(m_item->valueSize(VID_NAME, 0), OB5_vidSize(VID_NAME, 0));
    EXPECT_EQ(m_history.undoPosition(), position);
    EXPECT_THAT(m_heard.heard, ::testing::IsEmpty());
}

TEST_F(SetupValueTest, UuidTextForms)
{
    const kelm::Uuid uuid = kelm::Uuid::fromPacked("00112233445566778899AABBCCDDEEFF");
    ASSERT_TRUE(m_item->setUuid(uuid));
    // 32 upper-case digits and the NUL.
    EXPECT_EQ(m_item->storedSize(VID_UUID_STR), 33u);
    std::string raw;
    ASSERT_TRUE(m_item->getRawString(VID_UUID_STR, raw));
    EXPECT_EQ(raw, uuid.toPacked());

    struct Case
    {
        std::string stored;
        kelm::Uuid expected;
    };
    const Case cases[] = {
        {"00112233445566778899aabbccddeeff", uuid},
        {uuid.toString().ToStdString(), uuid},
        {"0011223344556677", kelm::Uuid()},
        {"not a uuid at all, not even close", kelm::Uuid()},
        {"00112233445566778899AABBCCDDEEFG", kelm::Uuid()},
        {"", kelm::Uuid()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_item->setRawString(VID_UUID_STR, c.stored.c_str())) << c.stored;
        EXPECT_EQ(m_item->getUuid(), c.expected) << c.stored;
    }
}

TEST_F(SetupValueTest, SettingFieldHookAndFourByteField)
{
    const std::uint16_t vid = VID_SCREEN_BRIGHT_DAY;
    OneByteSettingField field;
    field.adjust = [](std::uint8_t proposed) { return static_cast<std::uint8_t>(proposed > 100 ? 100 : proposed); };
    // Absent: the adjusted value is stored and kept.
    field.store(*m_item, vid, 150);
    EXPECT_EQ(field.value, 100);
    std::uint8_t stored = 0;
    ASSERT_TRUE(m_item->getValueTP(vid, stored));
    EXPECT_EQ(stored, 100);
    EXPECT_EQ(m_history.undoPosition(), 1u);
    // Proposing what is stored writes nothing, records nothing, announces nothing.
    m_heard.heard.clear();
    field.value = 0;
    field.store(*m_item, vid, 100);
    EXPECT_EQ(field.value, 100);
    EXPECT_EQ(m_history.undoPosition(), 1u);
    EXPECT_THAT(m_heard.heard, ::testing::IsEmpty());

    FourByteSettingField four;
    four.defaultValue = 77;
    four.load(*m_item);
    EXPECT_EQ(four.value, 77u);
    m_item->insertValueT<std::uint32_t>(VID_SELF_TEST_ICON_INDEX, 5);
    four.load(*m_item);
    EXPECT_EQ(four.value, 5u);
}

TEST_F(SetupValueTest, AdaptorNavigationOverBothKinds)
{
    kelm::RCPtr<SetupItemImpl> a = channel(0);
    for (const SetupItemAdaptor& start : {SetupItemAdaptor(a), SetupItemAdaptor(a->storageItem())}) {
        EXPECT_EQ(start.childCount(TID_GROUP), 3);
        std::vector<OB5_Item> seen;
        for (const SetupItemAdaptor& child : start.children(TID_GROUP))
            seen.push_back(child.storageItem());
        EXPECT_EQ(seen, (std::vector<OB5_Item>{OB5_getItem(a->storageItem(), TID_GROUP, 0),
                                                OB5_getItem(a->storageItem(), TID_GROUP, 1),
                                                OB5_getItem(a->storageItem(), TID_GROUP, 2)}));
        EXPECT_TRUE(start.children(777).begin() == start.children(777).end());
        EXPECT_EQ(start.groupAt(2).storageItem(), seen[2]);
        EXPECT_FALSE(start.groupAt(3).isValid());
        EXPECT_FALSE(start.groupAt(-1).isValid());
        EXPECT_FALSE(start.childAt(TID_GROUP, 3).isValid());
        EXPECT_EQ(start.parent().storageItem(), setupItem()->storageItem());
        EXPECT_EQ(start.parent().findGauge("B").storageItem(), channel(1)->storageItem());
        EXPECT_FALSE(start.parent().findGauge("C").isValid());
    }
    // Over a setup item navigation gives setup items, so writes stay recorded.
    EXPECT_EQ(SetupItemAdaptor(a).groupAt(1).item().get(), a->implChildAt(TID_GROUP, 1).get());
    EXPECT_FALSE(SetupItemAdaptor().childAt(TID_GROUP, 0).isValid());
    EXPECT_FALSE(SetupItemAdaptor().hasValue(VID_NAME));
}
