/*
 * Feeds the OB5 API handles, indexes, sizes and texts it has to refuse, and checks that a refusal
 * is soft. Three tests hand a table of calls to check(), which expects a failure value, an error
 * text naming the function and an unchanged tree. The rows run in order against one store, so a
 * row that did change something would disturb those after it. Googletest builds a new fixture for
 * each test, so nothing carries over between tests. The last two tests assert directly, because a
 * fresh session and repaired text are not failures.
 */
#include "test_ob5_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace ob5test;

namespace {

// Selects the error text check() reads. The kThread rows are those where no argument leads to a
// live session, so the text has to come from OB5_lastErrorString(nullptr).
enum class ErrorIn
{
    kSession,
    kThread
};

struct BadCall
{
    // Must be spelled exactly as in the error text, since check() compares it with the start of
    // that text.
    const char* function;
    // Makes the call and returns true if it gave its failure value. That value differs by
    // function: null, 0, a nonzero code, or 1 for OB5_isItemDetached.
    std::function<bool()> failedSoftly;
    ErrorIn where = ErrorIn::kSession;
};

// A small store with a detached item, and a session that is already gone.
class Ob5BadInput : public ::testing::Test
{
protected:
    Ob5BadInput()
    {
        m_root = m_store.root();
        m_a = appendNamed(m_root, kTidGauge, "A");
        appendNamed(m_root, kTidGauge, "B");
        m_group = appendNamed(m_root, kTidGroup, "G");
        m_inner = appendNamed(m_group, kTidScalar, "inner");
        OB5_Item doomed = appendNamed(m_root, kTidScalar, "doomed");
        // The handle is kept after the deletion. It still leads to its session, which is why the
        // rows using it expect the error there.
        OB5_deleteItem(doomed);
        m_detached = doomed;
        OB5_Session gone = OB5_newSession();
        // This is the reference that OB5_remRefCount gives back below, which ends the session. The
        // root has to be fetched in between, because OB5_getRoot returns null for a session that
        // is gone.
        OB5_addRefCount(gone);
        m_goneRoot = OB5_getRoot(gone);
        OB5_remRefCount(gone);
        m_goneSession = gone;
        m_bookmark = OB5_createBookmark(m_a);
    }

    void check(const std::vector<BadCall>& calls)
    {
        // The tree is dumped anew for each row so that a change is blamed on the call that made
        // it. EXPECT rather than ASSERT lets the remaining rows run after a failure.
        for (const auto& call : calls) {
            const std::string before = dump(m_root);
            EXPECT_TRUE(call.failedSoftly()) << call.function;
            // Copied straight after the call, before the second dump, so that no other work comes
            // between the refusal and its text.
            const std::string error =
                call.where == ErrorIn::kSession ? m_store.error() : std::string(OB5_lastErrorString(nullptr));
            // With a start position of 0, rfind can match only at the front: "OB5_getTid: ..."
            // gives 0, while the same name later in the text gives npos.
            EXPECT_EQ(error.rfind(std::string(call.function) + ": ", 0), 0u)
                << call.function << " left the error: " << error;
            EXPECT_EQ(dump(m_root), before) << call.function;
        }
        // An equal dump would not show that an item had been replaced by an identical one; the
        // bookmark must still lead to the same handle.
        EXPECT_EQ(OB5_getBookmark(m_store.session(), m_bookmark), m_a);
    }

    Store m_store;
    OB5_Item m_root = nullptr;
    OB5_Item m_a = nullptr;
    OB5_Item m_group = nullptr;
    OB5_Item m_inner = nullptr;
    OB5_Item m_detached = nullptr;
    OB5_Item m_goneRoot = nullptr;
    OB5_Session m_goneSession = nullptr;
    int32_t m_bookmark = 0;
    uint8_t m_buffer[16] = {};
};

// A non-null value that did not come from the library. The braces reject narrowing, so this
// compiles only where uintptr_t has 64 bits.
const OB5_Item kUnknownItem = reinterpret_cast<OB5_Item>(uintptr_t{0x7654321000123456});

}

TEST_F(Ob5BadInput, NullUnknownAndReleasedHandles)
{
    // Starts at 0 so that the -1 expected from OB5_getTid proves the failing call wrote it.
    int32_t index = 0;
    // One live handle is enough to move the error into the session: OB5_copyItem with a null or
    // released source still reports there through m_root.
    check({
        {"OB5_getRoot", [] { return OB5_getRoot(nullptr) == nullptr; }, ErrorIn::kThread},
        {"OB5_addRefCount", [] { return OB5_addRefCount(nullptr) == 0; }, ErrorIn::kThread},
        {"OB5_getRoot", [&] { return OB5_getRoot(m_goneSession) == nullptr; }, ErrorIn::kThread},
        {"OB5_remRefCount", [&] { return OB5_remRefCount(m_goneSession) == 0; }, ErrorIn::kThread},
        {"OB5_getItemCount", [] { return OB5_getItemCount(nullptr, kTidGauge) == 0; }, ErrorIn::kThread},
        {"OB5_getTid", [&] { return OB5_getTid(kUnknownItem, &index) == 0 && index == -1; }, ErrorIn::kThread},
        {"OB5_isItemDetached", [] { return OB5_isItemDetached(nullptr) == 1; }, ErrorIn::kThread},
        {"OB5_isItemDetached", [] { return OB5_isItemDetached(kUnknownItem) == 1; }, ErrorIn::kThread},
        {"OB5_appendItems", [] { return OB5_appendItems(nullptr, kTidGauge, 1) != 0; }, ErrorIn::kThread},
        {"OB5_setValue", [] { return OB5_setValue(nullptr, 1008, "x", 1) != 0; }, ErrorIn::kThread},
        {"OB5_getBookmark", [&] { return OB5_getBookmark(nullptr, m_bookmark) == nullptr; }, ErrorIn::kThread},
        {"OB5_getItemCount", [&] { return OB5_getItemCount(m_goneRoot, kTidGauge) == 0; }, ErrorIn::kThread},
        {"OB5_copyItem", [&] { return OB5_copyItem(nullptr, m_root) == nullptr; }},
        {"OB5_copyItem", [&] { return OB5_copyItem(m_goneRoot, m_root) == nullptr; }},
        {"OB5_readValue", [&] { return OB5_readValue(m_store.session(), nullptr, 0, m_buffer, 1) == 0; }},
        {"OB5_areValuesEqual", [&] { return OB5_areValuesEqual(m_a, nullptr) == 0; }},
    });
}

TEST_F(Ob5BadInput, DetachedItems)
{
    check({
        {"OB5_appendItems", [&] { return OB5_appendItems(m_detached, kTidGauge, 1) == OB5_E_DETACHED; }},
        {"OB5_setUtf8", [&] { return OB5_setUtf8(m_detached, kVidName, "x") != 0; }},
        {"OB5_deleteItem", [&] { return OB5_deleteItem(m_detached) != 0; }},
        {"OB5_moveItem", [&] { return OB5_moveItem(m_detached, kTidGauge, 0, 0) != 0; }},
        {"OB5_createBookmark", [&] { return OB5_createBookmark(m_detached) == 0; }},
        {"OB5_getValuePtr", [&] { return OB5_getValuePtr(m_detached, kVidName) == nullptr; }},
        {"OB5_copyItem", [&] { return OB5_copyItem(m_detached, m_root) == nullptr; }},
        {"OB5_copyItem", [&] { return OB5_copyItem(m_a, m_detached) == nullptr; }},
        {"OB5_createReference", [&] { return OB5_createReference(m_a, 1, kVidName, m_detached) != 0; }},
        {"OB5_findUtf8", [&] { return OB5_findUtf8(m_detached, kTidGauge, kVidName, "A") == nullptr; }},
    });
}

TEST_F(Ob5BadInput, TreeChangesOutsideTheRules)
{
    // The fixture gives the root two gauges, at 0 and 1, so 2 is the first index past the end.
    // INT32_MAX is a valid positive count, so it has to fail on the limit and not on its sign.
    check({
        {"OB5_appendItems", [&] { return OB5_appendItems(m_root, 0, 1) == OB5_E_INVALID_ARGUMENT; }},
        {"OB5_appendItems", [&] { return OB5_appendItems(m_root, kTidGauge, -1) != 0; }},
        {"OB5_appendItems", [&] { return OB5_appendItems(m_root, kTidGauge, INT32_MAX) == OB5_E_LIMIT; }},
        {"OB5_changeTid", [&] { return OB5_changeTid(m_a, 0) != 0; }},
        {"OB5_changeTid", [&] { return OB5_changeTid(m_root, kTidGauge) == OB5_E_REFUSED; }},
        {"OB5_deleteItem", [&] { return OB5_deleteItem(m_root) == OB5_E_REFUSED; }},
        {"OB5_moveItem", [&] { return OB5_moveItem(m_root, kTidGauge, 0, 2) == OB5_E_OUT_OF_RANGE; }},
        {"OB5_moveItem", [&] { return OB5_moveItem(m_root, kTidGauge, -1, 0) != 0; }},
        {"OB5_moveItem", [&] { return OB5_moveItem(m_root, kTidGauge, 0, -1) != 0; }},
        {"OB5_moveItem", [&] { return OB5_moveItem(m_root, kTidPages, 0, 0) != 0; }},
        {"OB5_getItem", [&] { return OB5_getItem(m_root, kTidGauge, 2) == nullptr; }},
        {"OB5_getItem", [&] { return OB5_getItem(m_root, kTidGauge, -1) == nullptr; }},
        {"OB5_getTypeListItem", [&] { return OB5_getTypeListItem(m_root, 3) == 0; }},
        {"OB5_getTypeList", [&] { return OB5_getTypeList(m_root, reinterpret_cast<uint16_t*>(m_buffer), -1) == 0; }},
    });
}

TEST_F(Ob5BadInput, ValuesTextsAndRecords)
{
    // 4294967296 is one more than 32 bits can hold and would truncate to 0. The buffer behind it
    // has only 16 bytes, so the size must be refused before any byte is read.
    const uint64_t tooLarge = uint64_t{1} << 32;
    OB5_Location huge{};
    huge.kind = OB5_LOCATION_MEMORY;
    huge.size = tooLarge;
    huge.pointer = m_buffer;
    OB5_Location noBytes = huge;
    noBytes.size = 5;
    noBytes.pointer = nullptr;
    // Copied from huge, not noBytes, so the pointer stays valid and only the kind is at fault. The
    // same holds for unknownKind.
    OB5_Location streamed = huge;
    streamed.kind = OB5_LOCATION_MEMORY | OB5_LOCATION_STREAMED;
    streamed.size = 4;
    OB5_Location unknownKind = streamed;
    unknownKind.kind = 3;
    // An acceptable location by itself; its row fails because of the last argument, 1 where the
    // others pass 0.
    OB5_Location memory = streamed;
    memory.kind = OB5_LOCATION_MEMORY;
    OB5_Location noPath{};
    noPath.kind = OB5_LOCATION_FILE;
    check({
        {"OB5_setValue", [&] { return OB5_setValue(m_a, 1008, m_buffer, tooLarge) == OB5_E_TOO_LARGE; }},
        {"OB5_setValue", [&] { return OB5_setValue(m_a, 1008, nullptr, 1) != 0; }},
        {"OB5_setUtf8", [&] { return OB5_setUtf8(m_a, kVidName, nullptr) != 0; }},
        {"OB5_setUtf16", [&] { return OB5_setUtf16(m_a, kVidName, nullptr) != 0; }},
        {"OB5_getValue", [&] { return OB5_getValue(m_a, kVidName, nullptr, 4) == 0; }},
        {"OB5_getUtf8", [&] { return OB5_getUtf8(m_a, kVidName, nullptr, 4) == 0; }},
        {"OB5_insertData", [&] { return OB5_insertData(m_a, &huge, 0) == OB5_E_TOO_LARGE; }},
        {"OB5_insertData", [&] { return OB5_insertData(m_a, &noBytes, 0) != 0; }},
        {"OB5_insertData", [&] { return OB5_insertData(m_a, &streamed, 0) != 0; }},
        {"OB5_insertData", [&] { return OB5_insertData(m_a, &unknownKind, 0) != 0; }},
        {"OB5_insertData", [&] { return OB5_insertData(m_a, &memory, 1) != 0; }},
        {"OB5_insertData", [&] { return OB5_insertData(m_a, nullptr, 0) != 0; }},
        {"OB5_insertData", [&] { return OB5_insertData(m_a, &noPath, 0) != 0; }},
        {"OB5_copyValue", [&] { return OB5_copyValue(m_a, m_inner, 1008) == OB5_E_NOT_FOUND; }},
        {"OB5_findShallowUtf8", [&] { return OB5_findShallowUtf8(m_root, kTidGauge, kVidName, nullptr) == nullptr; }},
        {"OB5_findAllReferences", [&] { return OB5_findAllReferences(m_a, nullptr, 0, 2) == 0; }},
        {"OB5_removeBookmark", [&] { return OB5_removeBookmark(m_store.session(), 999) != 0; }},
        {"OB5_getBookmark", [&] { return OB5_getBookmark(m_store.session(), -1) == nullptr; }},
    });
}

TEST_F(Ob5BadInput, NewSessionHasNoFile)
{
    EXPECT_EQ(OB5_fileType(m_store.session()), 0);
    EXPECT_EQ(OB5_isStreamed(m_store.session()), 0);
}

TEST_F(Ob5BadInput, InvalidUtf8NeverReachesTheStore)
{
    EXPECT_EQ(OB5_findShallowUtf8(m_root, kTidGauge, kVidName, "\xFF\xFE"), nullptr);
    // Returns 0 because malformed text is repaired, not refused. C0 can't occur in UTF-8, and ED
    // A0 80 would encode a surrogate.
    ASSERT_EQ(OB5_setUtf8(m_a, kVidName, "\xC0\xAF\xED\xA0\x80"), 0);
    const std::vector<uint8_t> stored = bytes(m_a, kVidName);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back(), 0);
    // Steps through three-byte groups and stops before the terminating zero. With one replacement
    // per bad byte, 16 bytes are stored and i takes 0, 3, 6, 9 and 12.
    for (size_t i = 0; i + 1 < stored.size(); i += 3)
        EXPECT_EQ((std::vector<uint8_t>(stored.begin() + i, stored.begin() + i + 3)),
                  (std::vector<uint8_t>{0xEF, 0xBF, 0xBD}))
            << "only replacement characters";
    EXPECT_EQ(OB5_findShallowUtf8(m_root, kTidGauge, kVidName, "\xC0\xAF\xED\xA0\x80"), m_a)
        << "a key is repaired the same way";
}
