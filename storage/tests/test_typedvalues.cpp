/*
 * Exercises the typed, text and batch access of the value interface against a real item in a test
 * store. Each test starts from its own fixture: a new channel item under the root and a counting
 * wrapper around it, so a test can tell whether a call reached the underlying read or write.
 * Values are often set or inspected through the engine's own functions, which keeps the interface
 * from being checked only against itself. Output variables are preloaded with marker values to
 * show whether a call wrote to them.
 */
#include "storage_valueinterface.h"

#include "storage_ids.h"
#include "test_counting_values.h"
#include "test_storage_fixture.h"

#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <iterator>
#include <tuple>
#include <vector>

using namespace storetest;

namespace {

// Both texts are compared in full with the thrown message, so rewording either one in the
// interface breaks these tests.
const kelm::String ReadSizeError = L"ValueInterface::getValueTP: incorrect sizeof";
const kelm::String WriteSizeError = L"ValueInterface::insertValueT: incorrect sizeof";

} // namespace

class TypedValuesTest : public StoreTest
{
protected:
    // Must stay above values: members are initialised in declaration order, and values is
    // constructed from item.
    OB5_Item item = addChild(root(), TID_CHANNEL);
    CountingValues values{item};
};

TEST_F(TypedValuesTest, EachWidthAgainstEachDeclaredSize)
{
    struct Vid
    {
        std::uint16_t vid;
        std::size_t declared;
    } vids[] = {{VID_BOOL, 1}, {VID_COUNT, 2}, {VID_COMPATIBILITY_VERSION, 4}, {VID_BITMASK_64, 8}};

    // T comes from the sample, and each sample is tried on all four ids. The std::uint16_t sample,
    // for example, must round-trip through VID_COUNT and be refused by the 1, 4 and 8 byte ids.
    auto check = [&]<class T>(T sample) {
        for (const Vid& v : vids) {
            // Guards the table itself. A failing ASSERT leaves only this lambda, so the later
            // check calls still run.
            ASSERT_EQ(OB5_vidSize(v.vid, 0), v.declared);
            // Samples of equal width share an id: the int32 and uint32 samples both land in
            // VID_COMPATIBILITY_VERSION. Without the delete, the second would find the first one's
            // value and the "absent" read below would fail.
            OB5_deleteValue(item, v.vid);
            // Reset on each pass so that the sum tested in the mismatch branch covers only that
            // pass.
            values.reads = values.writes = 0;
            T out{};
            if (sizeof(T) == v.declared) {
                EXPECT_FALSE(values.getValueTP(v.vid, out)) << v.vid;
                EXPECT_TRUE(values.insertValueT(v.vid, sample)) << v.vid;
                EXPECT_TRUE(values.getValueTP(v.vid, out)) << v.vid;
                EXPECT_EQ(out, sample) << v.vid;
                EXPECT_EQ(OB5_getValueSize(item, v.vid), v.declared);
            } else {
                // With the wrong width the call must throw rather than return false. False is kept
                // for a value that cannot be read, as the first read in the matching branch shows.
                EXPECT_EQ(testsupport::thrownMessage([&] { values.getValueTP(v.vid, out); }), ReadSizeError)
                    << sizeof(T) << " from " << v.vid;
                EXPECT_EQ(testsupport::thrownMessage([&] { values.insertValueT(v.vid, sample); }), WriteSizeError)
                    << sizeof(T) << " into " << v.vid;
                // The refusal has to come before any counted access, and the next line confirms
                // that the rejected write left nothing stored.
                EXPECT_EQ(values.reads + values.writes, 0);
                EXPECT_EQ(OB5_valueHandle(item, v.vid), nullptr);
            }
        }
    };
    // The samples have their top bit set, or are negative, so a lost high byte or a wrong sign
    // extension would change the result.
    check(std::uint8_t{0xA5});
    check(std::uint16_t{0xBEEF});
    check(std::int32_t{-2});
    check(std::uint32_t{0xDEADBEEF});
    check(std::uint64_t{0x8000000000000001});
    check(std::int64_t{-3});
}

TEST_F(TypedValuesTest, SizeCheckFiresEvenWhenTheValueIsAbsent)
{
    // Establishes that the value is absent, so the exception below can only come from comparing
    // sizes: 1 byte asked, 4 declared.
    ASSERT_EQ(OB5_valueHandle(item, VID_COMPATIBILITY_VERSION), nullptr);
    std::uint8_t out = 9;
    try {
        values.getValueTP(VID_COMPATIBILITY_VERSION, out);
        // Reached only if nothing was thrown; without it a silent return would pass, since out
        // would still be 9.
        ADD_FAILURE() << "no exception";
    } catch (const kelm::InternalException& e) {
        EXPECT_EQ(e.message(), ReadSizeError);
    }
    EXPECT_EQ(out, 9);
    // Texts declare no size: every typed access to them is refused.
    EXPECT_EQ(testsupport::thrownMessage([&] { values.insertValueT(VID_NAME, std::uint16_t{1}); }), WriteSizeError);
}

TEST_F(TypedValuesTest, DoublesAndBoolsHaveTheirOwnForms)
{
    // Exact comparison is fine for -0.1 although it has no exact binary form, because the same
    // eight bytes should come back with no arithmetic in between.
    EXPECT_TRUE(values.insertValueT(VID_MIN, -0.1));
    double real = 0;
    EXPECT_TRUE(values.getValueTP(VID_MIN, real));
    EXPECT_EQ(real, -0.1);

    EXPECT_TRUE(values.insertValueT(VID_BOOL, true));
    // Looks at the raw bytes, since reading back through the interface could not show that a bool
    // takes exactly one byte holding 1 or 0.
    EXPECT_EQ(storedBytes(item, VID_BOOL), std::vector<std::uint8_t>{1});
    EXPECT_TRUE(values.insertValueT(VID_BOOL, false));
    EXPECT_EQ(storedBytes(item, VID_BOOL), std::vector<std::uint8_t>{0});

    // Any non-zero byte reads as true.
    setNumber(item, VID_BOOL, std::uint8_t{2});
    bool flag = false;
    EXPECT_TRUE(values.getValueTP(VID_BOOL, flag));
    EXPECT_TRUE(flag);
}

TEST_F(TypedValuesTest, AFailedReadLeavesTheVariable)
{
    std::uint16_t count = 77;
    EXPECT_FALSE(values.getValueTP(VID_COUNT, count));
    EXPECT_EQ(count, 77);

    // Stored one byte wide: not the declared value, and no half-copied bytes.
    setBytes(item, VID_COUNT, {0x01});
    EXPECT_FALSE(values.getValueTP(VID_COUNT, count));
    EXPECT_EQ(count, 77);

    // A detached item makes both calls return false instead of throwing. The variable is two bytes
    // wide, as VID_COUNT declares, so the size check plays no part here.
    StorageItemValues detached(detachedItem(root()));
    EXPECT_FALSE(detached.getValueTP(VID_COUNT, count));
    EXPECT_FALSE(detached.insertValueT(VID_COUNT, count));
    EXPECT_EQ(count, 77);
}

TEST_F(TypedValuesTest, ValueOrFallsBackWithoutTheSizeCheck)
{
    // Starts as true so that the false expected below proves the call set the flag.
    bool found = true;
    EXPECT_EQ(values.getValueOr(VID_BYTE_MASK, std::uint32_t{42}, &found), 42u);
    EXPECT_FALSE(found);
    EXPECT_EQ(values.getValueOr(VID_BYTE_MASK, std::int32_t{-5}), -5);

    setNumber(item, VID_BYTE_MASK, std::uint32_t{0x01020304});
    EXPECT_EQ(values.getValueOr(VID_BYTE_MASK, std::uint32_t{42}, &found), 0x01020304u);
    EXPECT_TRUE(found);

    // No size check: a 4-byte read of a 2-byte value id holding 4 bytes.
    setBytes(item, VID_COUNT, {1, 0, 0, 0});
    // The bytes 1, 0, 0, 0 give 1 in little-endian order. getValueTP would throw for this same
    // pair of id and type.
    EXPECT_EQ(values.getValueOr(VID_COUNT, std::uint32_t{42}, &found), 1u);
    EXPECT_TRUE(found);
    // ... and a stored width shorter than asked is absent.
    setBytes(item, VID_COUNT, {1, 0});
    // The flag is still true from the read above, so this also checks that a fallback clears it.
    EXPECT_EQ(values.getValueOr(VID_COUNT, std::uint32_t{42}, &found), 42u);
    EXPECT_FALSE(found);

    EXPECT_EQ(values.getValueOr(VID_MAX, 2.5, &found), 2.5);
    EXPECT_FALSE(found);
    setNumber(item, VID_MAX, 1e300);
    EXPECT_EQ(values.getValueOr(VID_MAX, 2.5), 1e300);

    EXPECT_EQ(values.getValueOr(VID_SIGNED, std::uint8_t{3}, &found), 3);
    EXPECT_FALSE(found);
    setNumber(item, VID_SIGNED, std::uint8_t{200});
    // 200 does not fit a signed byte; it comes back unchanged because the requested type, not the
    // id, decides how the byte is read.
    EXPECT_EQ(values.getValueOr(VID_SIGNED, std::uint8_t{3}, &found), 200);
    EXPECT_TRUE(found);
}

TEST_F(TypedValuesTest, SetStringIfChangedComparesExactly)
{
    // Nothing has been stored yet, so the first call counts as a change and writes once. Repeating
    // the same text must return false and leave the counter at 1.
    EXPECT_TRUE(values.setStringIfChanged(VID_VARSTR, L"Oil"));
    EXPECT_EQ(values.writes, 1);
    EXPECT_FALSE(values.setStringIfChanged(VID_VARSTR, L"Oil"));
    EXPECT_EQ(values.writes, 1);

    struct Case
    {
        // Each text is compared with the one stored just before it, so the order matters: "oil"
        // meets "Oil" and differs only in case, while the empty text meets a non-empty one.
        const wchar_t* text;
    } cases[] = {{L"oil"}, {L"Oil "}, {L"Oil\u00e9"}, {L""}};
    for (const Case& c : cases) {
        const int before = values.writes;
        EXPECT_TRUE(values.setStringIfChanged(VID_VARSTR, c.text)) << c.text;
        EXPECT_EQ(values.writes, before + 1) << c.text;
        std::wstring stored;
        ASSERT_TRUE(values.getUtf16(VID_VARSTR, stored));
        EXPECT_EQ(stored, c.text);
    }
    // An empty stored text is still a stored text.
    EXPECT_FALSE(values.setStringIfChanged(VID_VARSTR, L""));
}

// What the designer caches of a name must match what the engine gives back once it is written.
TEST_F(TypedValuesTest, TheStoredFormIsWhatAWrittenTextReadsBackAs)
{
    // Texts with embedded nulls are built with an explicit length, because construction from a
    // bare literal would stop at the first null. The rest cover a valid surrogate pair, a lone low
    // and a lone high surrogate, and a value just above the Unicode range.
    const std::wstring texts[] = {
        L"Oil",
        std::wstring(L"D\0\0\0", 4),
        std::wstring(L"Sp\0eed - CAN", 12),
        std::wstring(L"\0Oil", 4),
        std::wstring{L'A', static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00), L'B'},
        std::wstring{L'A', static_cast<wchar_t>(0xDC00), L'B'},
        std::wstring{static_cast<wchar_t>(0xD800)},
        std::wstring{L'A', static_cast<wchar_t>(0x110000)},
    };
    // The expected form is whatever the engine returns, not a fixed table, so storedTextForm is
    // held to the engine's behaviour for both its view and its String argument.
    for (const std::wstring& text : texts) {
        ASSERT_TRUE(values.setString(VID_VARSTR, kelm::String(text)));
        std::wstring stored;
        ASSERT_TRUE(values.getUtf16(VID_VARSTR, stored));
        // Prints the length because several of these texts cannot be shown legibly.
        EXPECT_EQ(storedTextForm(std::wstring_view(text)), stored) << text.size();
        EXPECT_EQ(storedTextForm(kelm::String(text)).ToStdWstring(), stored) << text.size();
    }
}

// Reads one after another share their room: each must give its own text, whatever length the
// one before had, and an absent value must not give back the text read before it.
TEST_F(TypedValuesTest, ReadStringGivesEachTextWhateverWasReadBefore)
{
    const std::wstring longText(300, L'x');
    struct Case
    {
        // Lengths run 300, 3, absent, 0, 301, 15, absent, so long, short and missing texts follow
        // one another.
        std::uint16_t vid;
        std::optional<std::wstring> stored;   // none: the value is absent
    } cases[] = {
        {VID_NAME, longText}, {VID_UNITS, L"rpm"},      {VID_VARSTR, std::nullopt},
        {VID_NAME, L""},      {VID_UNITS, longText + L"y"}, {VID_VARSTR, L"Oil temperature"},
        {VID_NAME, std::nullopt},
    };
    kelm::String out = L"left over";
    for (const Case& c : cases) {
        // Needed for the absent cases: the last one reuses VID_NAME, which earlier cases have
        // filled.
        OB5_deleteValue(item, c.vid);
        if (c.stored)
            ASSERT_EQ(OB5_setUtf16(item, c.vid, c.stored->c_str()), OB5_OK);
        // An empty stored text still reports true; only an absent value reports false, and then
        // out must be emptied rather than keep the previous text.
        EXPECT_EQ(values.readString(c.vid, out), c.stored.has_value()) << c.vid;
        EXPECT_EQ(out.ToStdWstring(), c.stored.value_or(L"")) << c.vid;
        EXPECT_EQ(values.getString(c.vid).ToStdWstring(), c.stored.value_or(L"")) << c.vid;
    }
}

// A value interface whose text read reads another item's text too, once its own is read, as an
// adaptor over a derived value may.
class NestedReadValues : public StorageItemValues
{
public:
    // The inner interface is held by reference and must outlive this object.
    NestedReadValues(OB5_Item item, ValueInterface& inner) : StorageItemValues(item), m_inner(inner) {}

    kelm::String innerText;

    bool getUtf16(std::uint16_t vid, std::wstring& out) override
    {
        // The order is the point: out already holds this item's text when the nested read runs,
        // while the outer readString is still in progress. If both used the same buffer, the inner
        // text would replace the outer one.
        const bool found = StorageItemValues::getUtf16(vid, out);
        m_inner.readString(vid, innerText);
        return found;
    }

private:
    ValueInterface& m_inner;
};

TEST_F(TypedValuesTest, ReadStringInsideAnotherReadKeepsBothTexts)
{
    OB5_Item other = storetest::addChild(root(), TID_CHANNEL);
    // Different letters and lengths make any mixing of the two texts visible.
    const std::wstring outer(40, L'o');
    const std::wstring inner(70, L'i');
    ASSERT_EQ(OB5_setUtf16(item, VID_NAME, outer.c_str()), OB5_OK);
    ASSERT_EQ(OB5_setUtf16(other, VID_NAME, inner.c_str()), OB5_OK);
    StorageItemValues innerValues(other);
    NestedReadValues nested(item, innerValues);
    // The second round repeats the nesting after the first has already used whatever room the
    // reads keep.
    for (int round = 0; round < 2; ++round) {
        kelm::String out;
        ASSERT_TRUE(nested.readString(VID_NAME, out));
        EXPECT_EQ(out.ToStdWstring(), outer) << round;
        EXPECT_EQ(nested.innerText.ToStdWstring(), inner) << round;
    }
}

// The batch read and the one-value read must agree on every stored width, whichever
// implementation answers: the engine's own batch or the loop over getValue.
TEST_F(TypedValuesTest, BatchReadsAnswerAsSingleReadsDo)
{
    const std::uint8_t three[] = {7, 8, 9};
    const std::uint8_t two[] = {5, 6};
    const std::uint16_t count = 0x1234;
    ASSERT_EQ(OB5_setValue(item, VID_BOOL, three, sizeof three), OB5_OK);   // longer than read
    ASSERT_EQ(OB5_setValue(item, VID_COMPATIBILITY_VERSION, two, sizeof two), OB5_OK);   // shorter
    ASSERT_EQ(OB5_setValue(item, VID_COUNT, &count, sizeof count), OB5_OK);   // exact
    OB5_deleteValue(item, VID_BITMASK_64);                                     // absent

    struct Case
    {
        std::uint16_t vid;
        std::size_t size;
    } const cases[] = {{VID_BOOL, 1}, {VID_COMPATIBILITY_VERSION, 4}, {VID_COUNT, 2}, {VID_BITMASK_64, 8}};

    // The default loop, reached through an interface that does not override the batch.
    struct LoopValues : ValueInterface
    {
        // Reads are forwarded to a real item interface, while writes simply return false because
        // the test never writes through this type. getValues is deliberately not overridden, so
        // the base version runs.
        explicit LoopValues(OB5_Item item) : inner(item) {}
        StorageItemValues inner;
        bool getValue(std::uint16_t vid, void* buffer, std::size_t size) override { return inner.getValue(vid, buffer, size); }
        bool setValue(std::uint16_t, const void*, std::size_t) override { return false; }
        bool hasValue(std::uint16_t vid) override { return inner.hasValue(vid); }
        std::uint32_t valueSize(std::uint16_t vid, int flag) override { return inner.valueSize(vid, flag); }
        bool setUtf16(std::uint16_t, const wchar_t*) override { return false; }
        bool getUtf16(std::uint16_t vid, std::wstring& out) override { return inner.getUtf16(vid, out); }
        bool valueIds(std::vector<std::uint16_t>& out) override { return inner.valueIds(out); }
        std::uint32_t storedSize(std::uint16_t vid) override { return inner.storedSize(vid); }
        bool deleteValue(std::uint16_t) override { return false; }
        bool setRawString(std::uint16_t, const char*) override { return false; }
        bool setUtf8(std::uint16_t, const char*) override { return false; }
        bool setData(std::uint32_t, const void*) override { return false; }
        bool insertData(const OB5_Location&) override { return false; }
        bool getRawString(std::uint16_t vid, std::string& out) override { return inner.getRawString(vid, out); }
        bool getUtf8(std::uint16_t vid, std::string& out) override { return inner.getUtf8(vid, out); }
        std::uint32_t getUtf8Buffer(std::uint16_t vid, char* b, std::size_t s) override { return inner.getUtf8Buffer(vid, b, s); }
        std::uint32_t getUtf16Buffer(std::uint16_t vid, wchar_t* b, std::size_t s) override { return inner.getUtf16Buffer(vid, b, s); }
    };
    StorageItemValues engine(item);
    LoopValues loop(item);
    for (ValueInterface* batch : {static_cast<ValueInterface*>(&engine), static_cast<ValueInterface*>(&loop)}) {
        // One zeroed 8-byte slot per read, enough for the widest case. The read entries point into
        // this array, so it must live until the comparisons are done.
        std::uint64_t buffers[std::size(cases)] = {};
        std::vector<OB5_ValueRead> reads;
        for (std::size_t i = 0; i < std::size(cases); ++i)
            reads.push_back({cases[i].vid, &buffers[i], cases[i].size, 0});
        batch->getValues(reads);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].vid);
            std::uint64_t single = 0;
            // The single read comes from the engine interface in both passes, giving the two batch
            // implementations the same reference.
            const bool read = engine.getValue(cases[i].vid, &single, cases[i].size);
            // A batch entry counts as read only when copied equals the size asked for; that must
            // be true exactly when the single read succeeds.
            EXPECT_EQ(reads[i].copied == cases[i].size, read);
            // Bytes are compared only after a successful read, and only as many as were requested.
            if (read)
                EXPECT_EQ(std::memcmp(&buffers[i], &single, cases[i].size), 0);
        }
    }
    // No item: nothing reads.
    StorageItemValues none(nullptr);
    std::uint16_t out = 0;
    // copied starts at 99, so the 0 expected below must have been written by getValues even though
    // there is no item.
    OB5_ValueRead read{VID_COUNT, &out, sizeof out, 99};
    none.getValues({&read, 1});
    EXPECT_EQ(read.copied, 0u);
}
