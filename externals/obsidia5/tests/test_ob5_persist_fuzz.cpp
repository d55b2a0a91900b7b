#include "test_ob5_persist.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace fs = std::filesystem;
namespace image = ob5::image;
using namespace ob5test;

namespace {

// A small store, the session it was opened into, and the checks every refused open must
// pass: a non-zero status, an error text, and the previous content, handles and bookmarks
// all still there.
class Ob5PersistFuzz : public ::testing::Test
{
protected:
    Ob5PersistFuzz()
    {
        const Store source;
        const OB5_Item gauge = appendNamed(source.root(), kTidGauge, "speed");
        const uint8_t raw[8] = {9, 8, 7, 6, 5, 4, 3, 2};
        OB5_setValue(gauge, 1005, raw, 0);
        OB5_setValue(append(gauge, kTidScalar), 1013, raw, 0);
        appendNamed(source.root(), kTidGroup, "group");
        OB5_createReference(OB5_getItem(source.root(), kTidGroup, 0), 1, kVidName, gauge);
        m_image = savedImage(source.session());
        const uint8_t block[40] = {1, 2, 3};
        const OB5_Location record = memoryLocation(block, sizeof block);
        OB5_insertData(gauge, &record, 0);
        m_largeImage = savedImage(source.session());

        EXPECT_EQ(openImage(m_store.session(), m_image), 0);
        m_kept = OB5_getItem(m_store.root(), kTidGauge, 0);
        m_bookmark = OB5_createBookmark(m_kept);
        m_before = dump(m_store.root());
    }

    // Opens the bytes in memory or, on odd turns, from a file.
    int32_t open(const Bytes& bytes, int turn)
    {
        if (turn % 2 == 0)
            return openImage(m_store.session(), bytes);
        writeBytes(m_dir / "fuzz.ob5", bytes);
        const std::wstring path = (m_dir / "fuzz.ob5").wstring();
        const OB5_Location location = fileLocation(path);
        return OB5_open(m_store.session(), &location, nullptr, 0);
    }

    // The open must fail and change nothing.
    void expectRefused(int32_t status, const std::string& what)
    {
        EXPECT_NE(status, 0) << what;
        EXPECT_EQ(OB5_lastError(m_store.session()), status) << what;
        EXPECT_NE(m_store.error(), "") << what;
        EXPECT_EQ(dump(m_store.root()), m_before) << what;
        EXPECT_EQ(OB5_getBookmark(m_store.session(), m_bookmark), m_kept) << what;
    }

    // A change behind resealed checksums may make another valid store: then it must open
    // and save back to exactly these bytes. Anything else must be refused.
    void expectRefusedOrExact(const Bytes& bytes, int turn, const std::string& what)
    {
        const int32_t status = open(bytes, turn);
        if (status != 0) {
            expectRefused(status, what);
            return;
        }
        const OB5_Option type = {3, OB5_fileType(m_store.session()) == 21 ? 1u : 0u, nullptr};
        EXPECT_TRUE(savedImage(m_store.session(), &type, 1) == bytes) << what;
        ASSERT_EQ(openImage(m_store.session(), m_image), 0);
        m_kept = OB5_getItem(m_store.root(), kTidGauge, 0);
        m_bookmark = OB5_createBookmark(m_kept);
    }

    const testsupport::TempDir m_dir;
    Bytes m_image;
    Bytes m_largeImage;
    Store m_store;
    OB5_Item m_kept = nullptr;
    int32_t m_bookmark = 0;
    std::string m_before;
};

} // namespace

TEST_F(Ob5PersistFuzz, EveryTruncationIsRefused)
{
    ASSERT_GT(m_image.size(), image::kHeaderSize);
    for (size_t length = 0; length < m_image.size(); ++length) {
        const Bytes cut(m_image.begin(), m_image.begin() + static_cast<std::ptrdiff_t>(length));
        expectRefused(open(cut, static_cast<int>(length)), "length " + std::to_string(length));
    }
}

TEST_F(Ob5PersistFuzz, SeededCorruptionsAreRefusedAndNothingChanges)
{
    // Each kind of change comes every sixth turn; the route alternates between its turns.
    std::mt19937 random(20240611);
    const auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
    const uint64_t edges[] = {0, 1, 7, 0x7FFFFFFF, 0xFFFFFFFF, 0x100000000, ~uint64_t{0}, m_image.size()};
    for (int turn = 0; turn < 2000; ++turn) {
        const Bytes& original = turn % 3 == 0 ? m_largeImage : m_image;
        Bytes bytes = original;
        const std::string what = "turn " + std::to_string(turn);
        switch (turn % 6) {
        case 0:
        case 1: // flipped bytes
            for (size_t n = 1 + below(4); n > 0; --n)
                bytes[below(bytes.size())] ^= static_cast<uint8_t>(1 + below(255));
            break;
        case 2: { // a count, length or offset overwritten, checksums left as they were
            const size_t at = below(bytes.size() - 8);
            write64(bytes, at, edges[below(std::size(edges))]);
            break;
        }
        case 3: { // random bytes, some behind our signature
            bytes = patterned(below(2 * original.size()), static_cast<uint32_t>(turn));
            if (turn % 4 == 3 && bytes.size() > 32)
                std::memcpy(bytes.data(), original.data(), 32);
            break;
        }
        case 4: { // a header field changed and the header resealed
            write64(bytes, image::kVersionOffset + 8 * below(10), edges[below(std::size(edges))]);
            resealHeader(bytes);
            expectRefusedOrExact(bytes, turn / 6, what);
            continue;
        }
        case 5: { // a structure field changed and the structure resealed
            const size_t recordsEnd = structureEnd(bytes) - image::kChecksumSize;
            const size_t at = image::kHeaderSize + below(recordsEnd - image::kHeaderSize - 4);
            write32(bytes, at, static_cast<uint32_t>(edges[below(std::size(edges))] ^ below(3)));
            resealStructure(bytes);
            expectRefusedOrExact(bytes, turn / 6, what);
            continue;
        }
        }
        if (bytes == original)
            continue;
        expectRefused(open(bytes, turn / 6), what);
    }
}

TEST_F(Ob5PersistFuzz, HeadersOfOtherProgramsAndVersions)
{
    Bytes foreign(200, 0);
    const std::string windows = "OBSIDIA5 store\r\n";
    std::memcpy(foreign.data(), windows.data(), windows.size());
    Bytes newer = m_image;
    newer[image::kSignaturePrefix.size()] = '2';
    write32(newer, image::kVersionOffset, 2);
    resealHeader(newer);
    Bytes text(m_image.size(), 'x');

    struct Case
    {
        const char* name;
        const Bytes& bytes;
        int32_t code;
        const char* text;
    } cases[] = {
        {"OBSIDIA of another program", foreign, OB5_E_FOREIGN_FORMAT,
         "not a file of this program: files of the Windows version cannot be read; setups come over through the "
         "XML setup file"},
        {"newer version", newer, OB5_E_NEWER_FORMAT, "format version 2 is newer than this program reads"},
        {"no signature", text, OB5_E_FOREIGN_FORMAT, "OBSIDIA"},
    };
    for (const Case& c : cases) {
        for (int turn = 0; turn < 2; ++turn) {
            const int32_t status = open(c.bytes, turn);
            expectRefused(status, c.name);
            EXPECT_EQ(status, c.code) << c.name;
            EXPECT_NE(m_store.error().find(c.text), std::string::npos) << m_store.error();
        }
    }
}
