/*
 * Exercises fields tied to a value id in both directions: storing a value to an item, and passing
 * it through an XML archive on saving and loading. The fixture's tests share one channel item and
 * a wrapper around it that counts writes, so resetting the counter just before a call shows
 * whether that call touched the item. Field state, write count and stored bytes are checked
 * separately, because a field can hold the right value while the item does not.
 */
#include "storage_itemfield.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "test_counting_values.h"
#include "test_storage_fixture.h"

#include "data/kelm_archiveexception.h"
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

using namespace storetest;

namespace {

// The document without its declaration line.
std::string bodyOf(kelm::ArchiveXmlDoc& archive)
{
    std::string text;
    archive.toUtf8(text);
    // If the text has no line break, find gives npos, and npos + 1 wraps to 0, so the whole text
    // is returned instead of substr throwing.
    return text.substr(text.find('\n') + 1);
}

// The archive comes back on the heap, and the caller must keep it alive for as long as it
// serializes fields through it. The parsed range ends at size(), so the terminating zero is not
// part of the document.
std::unique_ptr<kelm::ArchiveXmlDoc> loading(const std::string& text)
{
    auto archive = std::make_unique<kelm::ArchiveXmlDoc>(kelm::Archive::Load);
    archive->parse(text.data(), text.data() + text.size());
    return archive;
}

} // namespace

class ItemFieldTest : public StoreTest
{
protected:
    OB5_Item item = addChild(root(), TID_CHANNEL);
    // Members are initialized in declaration order, so this has to stay below item, whose handle
    // it takes.
    CountingValues values{item};
    int filterCalls = 0;

    // A filter that visibly changes the value.
    std::function<double(const double&)> doubling()
    {
        // The lambda captures the fixture to count its calls, so a field holding this filter must
        // not outlive the test. Doubling makes a filtered value distinguishable from the one
        // passed in: 1.5 becomes 3.0.
        return [this](const double& value) {
            ++filterCalls;
            return value * 2;
        };
    }
};

TEST_F(ItemFieldTest, StoreOfTheStoredValueWritesNothingAndSkipsTheFilter)
{
    setNumber(item, VID_MIN, 1.5);
    // The braces give the starting value, the default for an unreadable stored value, and the
    // filter. Start 0 and default -1 both differ from 1.5, so the final field value can only come
    // from the store call.
    ItemValueField<double, VID_MIN> field{0, -1, doubling()};
    values.writes = 0;
    // The comparison uses the value as passed, before any filtering. If the filter ran first, 3.0
    // would be compared with the stored 1.5 and written.
    field.store(values, 1.5);
    EXPECT_EQ(values.writes, 0);
    EXPECT_EQ(filterCalls, 0);
    EXPECT_EQ(field.value, 1.5);
}

TEST_F(ItemFieldTest, StoreFiltersAndWritesANewValue)
{
    ItemValueField<double, VID_MIN> field{0, -1, doubling()};
    field.store(values, 1.5);   // the item lacks the value
    EXPECT_EQ(filterCalls, 1);
    EXPECT_EQ(values.writes, 1);
    EXPECT_EQ(field.value, 3.0);
    double stored = 0;
    // The item has to hold the filtered value, not the one handed to store.
    ASSERT_TRUE(values.getValueTP(VID_MIN, stored));
    EXPECT_EQ(stored, 3.0);

    // The item now holds 3.0, so 2.0 counts as new, is filtered a second time and becomes 4.0.
    field.store(values, 2.0);   // a different stored value
    EXPECT_EQ(filterCalls, 2);
    EXPECT_EQ(field.value, 4.0);

    ItemValueField<std::uint16_t, VID_COUNT> plain;   // no filter
    plain.store(values, 12);
    EXPECT_EQ(plain.value, 12);
    // Two bytes, low byte first: the number is written at the full declared width even though 12
    // fits in one.
    EXPECT_EQ(storedBytes(item, VID_COUNT), (std::vector<std::uint8_t>{12, 0}));
}

TEST_F(ItemFieldTest, AnUnreadableStoredValueCountsAsTheDefault)
{
    setBytes(item, VID_COUNT, {1});   // one byte where two are declared
    ItemValueField<std::uint16_t, VID_COUNT> field{0, 5, {}};
    values.writes = 0;
    // The single stored byte cannot be read as a 16-bit number, so the default 5 stands in for it.
    // Storing 5 therefore matches and leaves the short value in place, while storing 6 below
    // differs and replaces it with two bytes.
    field.store(values, 5);
    EXPECT_EQ(values.writes, 0);
    EXPECT_EQ(field.value, 5);
    field.store(values, 6);
    EXPECT_EQ(values.writes, 1);
    EXPECT_EQ(storedBytes(item, VID_COUNT), (std::vector<std::uint8_t>{6, 0}));
}

TEST_F(ItemFieldTest, BoolAndTextFields)
{
    ItemValueField<bool, VID_BOOL> flag;
    flag.store(values, true);
    EXPECT_EQ(storedBytes(item, VID_BOOL), std::vector<std::uint8_t>{1});
    setNumber(item, VID_BOOL, std::uint8_t{7});   // any non-zero byte is true
    values.writes = 0;
    // The comparison is between truth values, not bytes: the stored 7 already reads as true, so it
    // is not normalized to 1.
    flag.store(values, true);
    EXPECT_EQ(values.writes, 0);

    ItemValueField<kelm::String, VID_VARSTR> text;
    text.store(values, L"Gear");
    EXPECT_EQ(values.writes, 1);
    text.store(values, L"Gear");
    EXPECT_EQ(values.writes, 1);
    // Texts are compared with case, so a change of one letter's case is a real change and is
    // written.
    text.store(values, L"gear");
    EXPECT_EQ(values.writes, 2);
    EXPECT_EQ(Obsidia5::getUtf8String(item, VID_VARSTR), L"gear");
}

TEST_F(ItemFieldTest, SavingWritesOnlyValuesTheItemHolds)
{
    setNumber(item, VID_BOOL, std::uint8_t{1});
    setNumber(item, VID_MIN, 0.25);
    ASSERT_EQ(OB5_setUtf16(item, VID_VARSTR, L"a<b"), OB5_OK);
    setBytes(item, VID_COUNT, {1});   // unreadable: saved as the default

    ItemValueField<bool, VID_BOOL> state;
    ItemValueField<double, VID_MIN> minimum;
    ItemValueField<kelm::String, VID_VARSTR> text;
    // Start value 3 and default 9 differ on purpose: the 9 in the XML shows that an unreadable
    // value is saved as the default, not as whatever the field held before.
    ItemValueField<std::uint16_t, VID_COUNT> length{3, 9, {}};
    // The item has no such value, so the field has to keep its 77 rather than fall back to its
    // default 0.
    ItemValueField<std::uint32_t, VID_TYPE> type{77, 0, {}};

    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    ItemFieldArchive fields(archive, values);
    fields.serialize(L"initial_state", state);
    fields.serialize(L"min", minimum);
    fields.serialize(L"text", text);
    fields.serialize(L"length", length);
    fields.serialize(L"type", type);   // not on the item: no element

    // Elements appear in the order of the serialize calls, with no gap for the skipped one, and
    // the markup character in the text is escaped.
    EXPECT_EQ(bodyOf(archive),
              "<initial_state>1</initial_state>\n<min>0.25</min>\n<text>a&lt;b</text>\n<length>9</length>\n");
    EXPECT_EQ(length.value, 9);
    EXPECT_EQ(type.value, 77u);
    // Saving only reads the item. The short length value is not repaired on the way out.
    EXPECT_EQ(values.writes, 0);
}

TEST_F(ItemFieldTest, LoadingStoresPresentElementsAndSkipsMissingOnes)
{
    auto archive = loading("<channel><length>0x10</length><text>Oil T</text><min>-2.5</min></channel>");
    ASSERT_TRUE(archive->beginElement(L"channel"));
    // Remembered so that the cursor can be compared after the calls. A serialize call that left it
    // inside a child element would make the next lookup search in the wrong place.
    const auto channel = archive->cursor().current();

    // Starts as true with default false, so a missing element that reset the field to its default
    // would be noticed.
    ItemValueField<bool, VID_BOOL> state{true, false, {}};
    ItemValueField<std::uint16_t, VID_COUNT> length;
    ItemValueField<kelm::String, VID_VARSTR> text;
    ItemValueField<double, VID_MIN> minimum;
    ItemFieldArchive fields(*archive, values);
    fields.serialize(L"initial_state", state);   // missing: field and item untouched
    EXPECT_EQ(archive->cursor().current(), channel);
    fields.serialize(L"length", length);
    fields.serialize(L"text", text);
    fields.serialize(L"min", minimum);
    EXPECT_EQ(archive->cursor().current(), channel);
    archive->endElement();

    EXPECT_TRUE(state.value);
    EXPECT_EQ(OB5_valueHandle(item, VID_BOOL), nullptr);
    // Numbers may be written in hexadecimal: 0x10 is read as 16.
    EXPECT_EQ(length.value, 16);
    EXPECT_EQ(storedBytes(item, VID_COUNT), (std::vector<std::uint8_t>{16, 0}));
    EXPECT_EQ(Obsidia5::getUtf8String(item, VID_VARSTR), L"Oil T");
    double stored = 0;
    ASSERT_TRUE(values.getValueTP(VID_MIN, stored));
    EXPECT_EQ(stored, -2.5);

    // Loading the same document again writes nothing: every value is already there.
    auto again = loading("<channel><length>16</length><text>Oil T</text><min>-2.5</min></channel>");
    ASSERT_TRUE(again->beginElement(L"channel"));
    ItemFieldArchive sameFields(*again, values);
    // The fields still hold the first load's results. The length is now spelled in decimal, yet it
    // is the same number, so the comparison is by value and not by spelling.
    values.writes = 0;
    sameFields.serialize(L"length", length);
    sameFields.serialize(L"text", text);
    sameFields.serialize(L"min", minimum);
    EXPECT_EQ(values.writes, 0);
}

TEST_F(ItemFieldTest, ArchiveErrorsLeaveTheElementAndPropagate)
{
    auto archive = loading("<channel><initial_state>maybe</initial_state><length>4</length></channel>");
    ASSERT_TRUE(archive->beginElement(L"channel"));
    const auto channel = archive->cursor().current();

    ItemValueField<bool, VID_BOOL> state;
    ItemValueField<std::uint16_t, VID_COUNT> length;
    ItemFieldArchive fields(*archive, values);
    // The text is no valid bool. The exception has to reach the caller, but only after the cursor
    // has returned to the channel element and without anything having been written to the item.
    EXPECT_THROW(fields.serialize(L"initial_state", state), kelm::ArchiveException);
    EXPECT_EQ(archive->cursor().current(), channel);
    EXPECT_EQ(OB5_valueHandle(item, VID_BOOL), nullptr);

    // Reading goes on after the error, which works only because the cursor is back on the parent.
    fields.serialize(L"length", length);
    EXPECT_EQ(length.value, 4);
}

TEST_F(ItemFieldTest, EveryFieldKindRoundTrips)
{
    ItemValueField<bool, VID_WRAP_AROUND> wrap;
    ItemValueField<std::uint16_t, VID_TIME_DELAY_MS> delay;
    ItemValueField<std::uint32_t, VID_TRACK_WIDTH_M> width;
    ItemValueField<double, VID_MULTIPLIER> multiplier;
    ItemValueField<kelm::String, VID_VARSTR> text;
    // The values sit where a conversion could lose something: 65535 is the largest 16-bit number,
    // 4000000000 exceeds a signed 32-bit one, 0.1 has no exact binary form, and the text mixes a
    // non-ASCII character with quotes.
    wrap.store(values, true);
    delay.store(values, 65535);
    width.store(values, 4000000000u);
    multiplier.store(values, 0.1);
    text.store(values, L"\u00b0C \"x\"");

    kelm::ArchiveXmlDoc saving(kelm::Archive::Save);
    {
        ItemFieldArchive fields(saving, values);
        fields.serialize(L"wrap", wrap);
        fields.serialize(L"delay", delay);
        fields.serialize(L"width", width);
        fields.serialize(L"multiplier", multiplier);
        fields.serialize(L"text", text);
    }
    std::string xml;
    saving.toUtf8(xml);

    // A second, empty item receives the loaded values, so a match cannot come from data that was
    // already there.
    OB5_Item copy = addChild(root(), TID_CHANNEL);
    StorageItemValues copyValues(copy);
    auto archive = loading(xml);
    ItemFieldArchive fields(*archive, copyValues);
    ItemValueField<bool, VID_WRAP_AROUND> wrap2;
    ItemValueField<std::uint16_t, VID_TIME_DELAY_MS> delay2;
    ItemValueField<std::uint32_t, VID_TRACK_WIDTH_M> width2;
    ItemValueField<double, VID_MULTIPLIER> multiplier2;
    ItemValueField<kelm::String, VID_VARSTR> text2;
    fields.serialize(L"wrap", wrap2);
    fields.serialize(L"delay", delay2);
    fields.serialize(L"width", width2);
    fields.serialize(L"multiplier", multiplier2);
    fields.serialize(L"text", text2);
    // Comparing raw bytes is stricter than comparing values: a double that lost its last digit in
    // the XML would fail here.
    for (const std::uint16_t vid : {VID_WRAP_AROUND, VID_TIME_DELAY_MS, VID_TRACK_WIDTH_M, VID_MULTIPLIER, VID_VARSTR})
        EXPECT_EQ(storedBytes(copy, vid), storedBytes(item, vid)) << vid;
}

TEST_F(ItemFieldTest, EveryInstantiatedFieldMatchesItsDeclaredWidth)
{
    // A field whose type is not the value id's declared width would throw on every store.
    auto check = [this]<class T, std::uint16_t Vid>(ItemValueField<T, Vid>& field) {
        T wanted{};
        if constexpr (std::is_same_v<T, kelm::String>)
            wanted = L"text";
        else
            wanted = static_cast<T>(1);
        EXPECT_NO_THROW(field.store(values, wanted)) << Vid;
        // A second field reads the value back from the item, so the check does not rest on what
        // the first one remembers.
        ItemValueField<T, Vid> reread;
        EXPECT_TRUE(reread.load(values)) << Vid;
        EXPECT_EQ(reread.value, wanted) << Vid;
        // Only fixed-width types have a size to compare with; a text's stored size follows its
        // length.
        if constexpr (!std::is_same_v<T, kelm::String>) {
            EXPECT_EQ(OB5_getValueSize(item, Vid), sizeof(T)) << Vid;
        }
    };
#define CHECK_FIELD(T, vid)         \
    {                               \
        ItemValueField<T, vid> field; \
        check(field);               \
    }
    // The list macro applies CHECK_FIELD to its type and value id pairs, so a pair added to the
    // list is tested without a change here. The lambda deduces both parameters from the field, and
    // the braces in the macro give each field its own scope.
    STORAGE_ITEM_VALUE_FIELDS(CHECK_FIELD)
#undef CHECK_FIELD
}
