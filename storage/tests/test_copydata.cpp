// Copy data: items copied under the copy-data root, the session as bytes and back, and the
// refusals of bytes that are not copy data, each reported to the application's message log.
#include "storage_copydata.h"

#include "storage_appmessages.h"
#include "storage_ids.h"
#include "storage_items.h"
#include "test_storage_fixture.h"

#include "base/kelm_string.h"
#include "base/kelm_stringarg.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace storetest;

namespace {

// Collects what is posted to the application's message log while it lives.
class RecordedAppErrors
{
public:
    RecordedAppErrors()
        : m_previous(setAppLogErrorFunction([this](const kelm::String& text) { texts.push_back(text.toUtf8()); }))
    {
    }
    ~RecordedAppErrors() { setAppLogErrorFunction(std::move(m_previous)); }
    RecordedAppErrors(const RecordedAppErrors&) = delete;
    RecordedAppErrors& operator=(const RecordedAppErrors&) = delete;

    std::vector<std::string> texts;

private:
    AppLogErrorFunction m_previous;
};

std::vector<std::uint8_t> saveOf(const Obsidia5::Session& session)
{
    std::vector<std::uint8_t> bytes(OB5_saveSize(session.handle(), nullptr));
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = bytes.size();
    location.pointer = bytes.data();
    EXPECT_EQ(OB5_save(session.handle(), &location, nullptr, 0), OB5_OK);
    return bytes;
}

OB5_Item namedChild(OB5_Item parent, std::uint16_t typeId, const char* name)
{
    OB5_Item item = addChild(parent, typeId);
    EXPECT_EQ(OB5_setUtf8(item, VID_NAME, name), OB5_OK);
    return item;
}

class CopyDataTest : public StoreTest
{
protected:
    RecordedAppErrors m_errors;
};

} // namespace

TEST_F(CopyDataTest, CopiedItemsTravelAsBytesIntoAFreshSessionInTheirOrder)
{
    // The copied items come from a session of their own, with a child and a reference record
    // that must travel with them.
    OB5_Item first = namedChild(root(), TID_SCALAR, "first");
    namedChild(first, TID_GROUP, "inner");
    OB5_Item second = namedChild(root(), TID_SCALAR, "second");
    ASSERT_EQ(OB5_createReference(second, 65, VID_NAME, first), OB5_OK);

    CopyDataSession copy;
    ASSERT_NE(copy.copyDataRoot(), nullptr);
    EXPECT_EQ(OB5_getItemCount(copy.copyDataRoot(), TID_SCALAR), 0);
    EXPECT_TRUE(copy.addItem(first));
    EXPECT_TRUE(copy.addItem(second));
    const std::vector<std::uint8_t> bytes = copy.toBytes();
    ASSERT_FALSE(bytes.empty());

    CopyDataSession pasted;
    ASSERT_TRUE(pasted.loadFrom(bytes));
    const OB5_Item pastedRoot = pasted.copyDataRoot();
    ASSERT_NE(pastedRoot, nullptr);
    EXPECT_EQ(Obsidia5::getTypeList(OB5_getRoot(pasted.handle())), std::vector<std::uint16_t>{TID_COPY_DATA});
    ASSERT_EQ(OB5_getItemCount(pastedRoot, TID_SCALAR), 2);
    EXPECT_EQ(Obsidia5::getUtf8(OB5_getItem(pastedRoot, TID_SCALAR, 0), VID_NAME), "first");
    EXPECT_EQ(Obsidia5::getUtf8(OB5_getItem(pastedRoot, TID_SCALAR, 1), VID_NAME), "second");
    EXPECT_TRUE(Obsidia5::itemsEqualDeep(root(), pastedRoot));
    // The source is left as it was, and nothing was reported on the way.
    EXPECT_EQ(OB5_getItemCount(root(), TID_SCALAR), 2);
    EXPECT_TRUE(m_errors.texts.empty());
}

TEST_F(CopyDataTest, ASaveTheEngineCannotMakeGivesNoBytes)
{
    testsupport::TempDir dir;
    const std::wstring path = (dir / "copy.store").wstring();
    // A value above the engine's block threshold stays in the file of a streamed session:
    // once that file shrinks the save cannot read it back.
    {
        CopyDataSession filled;
        const std::vector<std::uint8_t> block(3u << 20, 0x5A);
        setBytes(filled.copyDataRoot(), VID_DATA, block);
        ASSERT_EQ(filled.saveToFile(path), OB5_OK);
    }
    CopyDataSession streamed;
    Obsidia5::StorageLocation location{};
    location.kind = OB5_LOCATION_FILE | OB5_LOCATION_STREAMED;
    location.pointer = path.c_str();
    ASSERT_EQ(streamed.open(location), OB5_OK);
    ASSERT_EQ(OB5_isStreamed(streamed.handle()), 1);
    std::filesystem::resize_file(dir / "copy.store", 4096);

    CopyDataSession closed;
    closed.close();

    const struct
    {
        const char* name;
        const CopyDataSession& session;
    } cases[] = {{"shrunk file", streamed}, {"closed session", closed}};
    for (const auto& c : cases) {
        m_errors.texts.clear();
        EXPECT_TRUE(c.session.toBytes().empty()) << c.name;
        EXPECT_EQ(m_errors.texts, std::vector<std::string>{"Obsidia could not serialize data object"}) << c.name;
    }
}

// ---- copy data as bytes: what travels, what is refused and what is said ----

namespace {

// Translates every text while it lives, so that a message shows whether it was translated.
class ScopedTranslation
{
public:
    ScopedTranslation()
    {
        kelm::textHookInstance().install(nullptr, [](void*, const kelm::String& text) -> kelm::String {
            return L"xx:" + text;
        });
    }
    ~ScopedTranslation() { kelm::textHookInstance().remove(); }
    ScopedTranslation(const ScopedTranslation&) = delete;
    ScopedTranslation& operator=(const ScopedTranslation&) = delete;
};

// A channel with a value and a child of its own, the kind of item the designer copies.
OB5_Item channelWithChild(OB5_Item parent, const char* name)
{
    const OB5_Item item = namedChild(parent, 109, name);
    setNumber<std::uint32_t>(item, VID_DATA_SIZE, 77);
    namedChild(item, 110, (std::string(name) + " row").c_str());
    return item;
}

// Equal values and equal trees below.
bool sameItem(OB5_Item a, OB5_Item b)
{
    return OB5_areValuesEqual(a, b) && Obsidia5::itemsEqualDeep(a, b) && Obsidia5::itemsEqualDeep(b, a);
}

} // namespace

TEST_F(CopyDataTest, CopiesKeepValuesChildrenAndOrderAcrossTypes)
{
    const OB5_Item first = channelWithChild(root(), "first");
    const OB5_Item other = namedChild(root(), 107, "other type");
    const OB5_Item second = channelWithChild(root(), "second");
    CopyDataSession source;
    for (OB5_Item item : {first, other, second})
        EXPECT_TRUE(source.addItem(item));
    const std::vector<std::uint8_t> bytes = source.toBytes();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.size(), OB5_saveSize(source.handle(), nullptr));

    CopyDataSession pasted;
    ASSERT_TRUE(pasted.loadFrom(bytes));
    // The load replaces the session's own empty root.
    EXPECT_EQ(OB5_getItemCount(OB5_getRoot(pasted.handle()), TID_COPY_DATA), 1);
    const OB5_Item copied = pasted.copyDataRoot();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(OB5_getItemCount(copied, 109), 2);
    ASSERT_EQ(OB5_getItemCount(copied, 107), 1);
    EXPECT_TRUE(sameItem(OB5_getItem(copied, 109, 0), first));
    EXPECT_TRUE(sameItem(OB5_getItem(copied, 109, 1), second));
    EXPECT_TRUE(sameItem(OB5_getItem(copied, 107, 0), other));
    // The originals stay where they were.
    EXPECT_EQ(OB5_getItemCount(root(), 109), 2);
    EXPECT_TRUE(m_errors.texts.empty());
}

TEST_F(CopyDataTest, EachRefusalSaysWhyThroughTranslation)
{
    Obsidia5::Session plain;
    namedChild(OB5_getRoot(plain.handle()), 109, "no copy data here");
    // A copy-data item below the root is not the copy-data root.
    Obsidia5::Session nested;
    addChild(namedChild(OB5_getRoot(nested.handle()), 109, "holder"), TID_COPY_DATA);
    CopyDataSession valid;
    const std::vector<std::uint8_t> good = valid.toBytes();
    std::vector<std::uint8_t> badMagic = good;
    badMagic[0] ^= 0xFF;

    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"no bytes", {}, "Could not read buffer from data object"},
        {"text", {'c', 'o', 'p', 'y'}, "Obsidia could not deserialize data object"},
        {"damaged header", badMagic, "Obsidia could not deserialize data object"},
        {"half a save", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2),
         "Obsidia could not deserialize data object"},
        {"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1),
         "Obsidia could not deserialize data object"},
        {"one byte changed", [&] { std::vector<std::uint8_t> b = good; b[b.size() / 2] ^= 0x40; return b; }(),
         "Obsidia could not deserialize data object"},
        {"no copy data", saveOf(plain), "Obsidia data does not appear to be valid copy data"},
        {"copy data too deep", saveOf(nested), "Obsidia data does not appear to be valid copy data"},
    };
    const ScopedTranslation translation;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_errors.texts.clear();
        CopyDataSession session;
        EXPECT_FALSE(session.loadFrom(c.bytes));
        EXPECT_EQ(m_errors.texts, std::vector<std::string>{std::string("xx:") + c.message});
        // Bytes that reach the engine replace the session's content, the empty root too.
        if (!c.bytes.empty()) {
            EXPECT_EQ(session.copyDataRoot(), nullptr);
        }
    }
}

TEST_F(CopyDataTest, DamagedCopyDataIsRefusedOrReadWithoutHarm)
{
    CopyDataSession source;
    source.addItem(channelWithChild(root(), "item"));
    const std::vector<std::uint8_t> good = source.toBytes();
    std::mt19937 random(917);
    std::vector<std::vector<std::uint8_t>> samples;
    for (std::size_t length = 1; length < good.size(); length += 1 + good.size() / 64)
        samples.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bytes = good;
        std::uniform_int_distribution<std::size_t> at(0, bytes.size() - 1);
        for (int flip = 0; flip <= round % 4; ++flip)
            bytes[at(random)] = static_cast<std::uint8_t>(random());
        samples.push_back(std::move(bytes));
    }
    for (const std::vector<std::uint8_t>& bytes : samples) {
        m_errors.texts.clear();
        CopyDataSession session;
        const bool loaded = session.loadFrom(bytes);
        EXPECT_EQ(loaded, session.copyDataRoot() != nullptr);
        EXPECT_EQ(m_errors.texts.size(), loaded ? 0u : 1u);
        if (loaded) {
            // Whatever was read can be copied and saved again.
            CopyDataSession again;
            for (std::int32_t i = 0; i < OB5_getItemCount(session.copyDataRoot(), 109); ++i)
                again.addItem(OB5_getItem(session.copyDataRoot(), 109, i));
            (void)again.toBytes();
        }
    }
}

TEST_F(CopyDataTest, AddingToALostRootSaysSoOnce)
{
    CopyDataSession session;
    ASSERT_EQ(OB5_deleteItem(session.copyDataRoot()), OB5_OK);
    const ScopedTranslation translation;
    EXPECT_FALSE(session.addItem(channelWithChild(root(), "item")));
    EXPECT_EQ(m_errors.texts, std::vector<std::string>{"xx:Could not find copy data root"});
    EXPECT_TRUE(Obsidia5::getTypeList(OB5_getRoot(session.handle())).empty());
}
