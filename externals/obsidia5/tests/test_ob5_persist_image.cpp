// An open keeps the store image it read and lets longer values point into it. These tests
// check that such values stay readable for as long as their item keeps them, whatever
// happens to the file, the caller's buffer or other sessions, and that changing one never
// writes into the image.
#include "test_ob5_persist.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ob5test;

constexpr uint16_t kVidLongName = 2010; // a short-text VID, holding more than fits inside a value

// A name too long to live inside a value, so that an open leaves it in the image.
std::string longName(int i)
{
    return "a name too long to be kept inside the value itself, number " + std::to_string(i);
}

class Ob5PersistImage : public ::testing::Test
{
protected:
    Ob5PersistImage()
    {
        for (int i = 0; i < 3; ++i)
            OB5_setUtf8(append(m_source.root(), kTidGauge), kVidLongName, longName(i).c_str());
        OB5_insertData(append(m_source.root(), kTidScalar), &m_dataRecord, 0);
        m_path = m_dir / "image.ob5";
        const std::wstring path = m_path.wstring();
        const OB5_Location to = fileLocation(path);
        EXPECT_EQ(OB5_save(m_source.session(), &to, nullptr, 0), 0) << m_source.error();
        m_image = fileBytes(m_path);
    }

    // Opens the saved store into `store` by the named route; false when the open fails.
    bool openBy(const std::string& route, const Store& store, Bytes& buffer) const
    {
        if (route == "memory") {
            buffer = m_image;
            return openImage(store.session(), buffer) == 0;
        }
        const std::wstring path = m_path.wstring();
        const OB5_Location from = fileLocation(path, route == "streamed" ? kStreamedFile : OB5_LOCATION_FILE);
        return OB5_open(store.session(), &from, nullptr, 0) == 0;
    }

    static OB5_Item gauge(const Store& store, int i) { return OB5_getItem(store.root(), kTidGauge, i); }

    const testsupport::TempDir m_dir;
    std::filesystem::path m_path;
    Store m_source;
    Bytes m_data = patterned(300, 5);
    OB5_Location m_dataRecord = memoryLocation(m_data.data(), m_data.size());
    Bytes m_image;
};

const std::vector<std::string> kRoutes = {"file", "streamed", "memory"};

TEST_F(Ob5PersistImage, PointersSurviveSavesOpensAndChangesOfOtherItems)
{
    for (const std::string& route : kRoutes) {
        SCOPED_TRACE(route);
        Store store;
        Bytes buffer;
        ASSERT_TRUE(openBy(route, store, buffer)) << store.error();
        const auto* name = static_cast<const char*>(OB5_getValuePtr(gauge(store, 1), kVidLongName));
        const auto* data = static_cast<const uint8_t*>(
            OB5_getValuePtr(OB5_getItem(store.root(), kTidScalar, 0), kVidData));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(data, nullptr);

        // What the header allows: everything but a change of that item's values.
        std::fill(buffer.begin(), buffer.end(), uint8_t{0xEE});
        const std::wstring other = (m_dir / ("other-" + route + ".ob5")).wstring();
        const OB5_Location to = fileLocation(other);
        ASSERT_EQ(OB5_save(store.session(), &to, nullptr, 0), 0) << store.error();
        ASSERT_EQ(OB5_save(store.session(), &to, nullptr, 0), 0) << store.error();
        EXPECT_FALSE(savedImage(store.session()).empty());
        {
            Store second;
            Bytes secondBuffer;
            ASSERT_TRUE(openBy(route, second, secondBuffer)) << second.error();
            OB5_setUtf8(gauge(second, 1), kVidLongName, "changed in another session");
        }
        OB5_setUtf8(gauge(store, 0), kVidLongName, "a neighbour changed its own name, which is long too");
        OB5_appendItems(store.root(), kTidGauge, 5);
        OB5_deleteItem(gauge(store, 2));

        EXPECT_EQ(std::string(name), longName(1));
        EXPECT_EQ(std::memcmp(data, m_data.data(), m_data.size()), 0);
        EXPECT_EQ(utf8(gauge(store, 1), kVidLongName), longName(1));
    }
}

TEST_F(Ob5PersistImage, ChangingAValueLeavesTheImageAndOtherSessionsAlone)
{
    for (const std::string& route : kRoutes) {
        SCOPED_TRACE(route);
        Store first;
        Store second;
        Bytes firstBuffer;
        Bytes secondBuffer;
        ASSERT_TRUE(openBy(route, first, firstBuffer)) << first.error();
        ASSERT_TRUE(openBy(route, second, secondBuffer)) << second.error();
        const Bytes openedFrom = firstBuffer;

        const std::string changed = "a changed name, again longer than fits inside a value";
        ASSERT_EQ(OB5_setUtf8(gauge(first, 1), kVidLongName, changed.c_str()), 0);
        const uint8_t shorter[20] = {9, 8, 7};
        ASSERT_EQ(OB5_setValue(OB5_getItem(first.root(), kTidScalar, 0), kVidData, shorter, sizeof shorter), 0);

        EXPECT_EQ(utf8(gauge(first, 1), kVidLongName), changed);
        EXPECT_EQ(bytes(OB5_getItem(first.root(), kTidScalar, 0), kVidData), Bytes(shorter, shorter + 20));
        EXPECT_EQ(utf8(gauge(second, 1), kVidLongName), longName(1));
        EXPECT_EQ(bytes(OB5_getItem(second.root(), kTidScalar, 0), kVidData), m_data);
        EXPECT_EQ(firstBuffer, openedFrom);
        EXPECT_EQ(fileBytes(m_path), m_image);
        EXPECT_EQ(savedImage(second.session()), m_image);

        // Saved and opened again, the change is what the store holds.
        Store reopened;
        ASSERT_EQ(openImage(reopened.session(), savedImage(first.session())), 0) << reopened.error();
        EXPECT_EQ(utf8(gauge(reopened, 1), kVidLongName), changed);
    }
}

// Copies of values that point into an image: within the session they may share it, into
// another session they must not, as the image goes with the session that read it.
TEST_F(Ob5PersistImage, CopiesOutliveTheSessionAndTheItemTheyCameFrom)
{
    for (const std::string& route : kRoutes) {
        SCOPED_TRACE(route);
        Store target;
        OB5_Item copy = nullptr;
        OB5_Item inner = nullptr;
        {
            Store store;
            Bytes buffer;
            ASSERT_TRUE(openBy(route, store, buffer)) << store.error();
            copy = OB5_copyItem(gauge(store, 1), target.root());
            ASSERT_NE(copy, nullptr) << target.error();
            inner = OB5_copyItem(gauge(store, 2), store.root());
            ASSERT_NE(inner, nullptr) << store.error();
            ASSERT_EQ(OB5_deleteItem(gauge(store, 2)), 0);
            EXPECT_EQ(utf8(inner, kVidLongName), longName(2));
            // Opening again drops the image the session read first.
            ASSERT_TRUE(openBy(route, store, buffer)) << store.error();
            EXPECT_EQ(utf8(gauge(store, 2), kVidLongName), longName(2));
        }
        EXPECT_EQ(utf8(copy, kVidLongName), longName(1));
        EXPECT_TRUE(OB5_isItemDetached(inner));
    }
}

// An opened item's values are read where the image holds them until the item's values
// first change, and the opened items live in room that goes with the tree. Each change must
// leave the store exactly as it leaves a store built in memory: same values in the same
// order, same saved bytes; and opening again over the changed tree must find nothing of it.
TEST(Ob5PersistImageValues, OpenedItemsChangeAsBuiltOnesDo)
{
    constexpr uint16_t kVidU32 = 1018;
    constexpr uint16_t kVidReal = 1005;
    constexpr uint16_t kVidOther = 2001;
    const uint32_t number = 0x01020304;
    const double real = 2.5;
    const auto build = [&](const Store& store) {
        appendNamed(store.root(), kTidScalar, "untouched");
        for (int i = 0; i < 3; ++i) {
            OB5_Item gauge = appendNamed(store.root(), kTidGauge, ("gauge " + std::to_string(i)).c_str());
            OB5_setValue(gauge, kVidU32, &number, 0);
            OB5_setUtf8(gauge, kVidLongName, longName(i).c_str());
            OB5_setValue(gauge, kVidReal, &real, 0);
        }
    };
    using Change = std::function<void(OB5_Item root)>;
    const auto gauge = [](OB5_Item root, int i) { return OB5_getItem(root, kTidGauge, i); };
    const std::vector<std::pair<std::string, Change>> changes = {
        {"nothing", [](OB5_Item) {}},
        {"overwrite", [&](OB5_Item root) { OB5_setUtf8(gauge(root, 1), kVidName, "renamed"); }},
        {"add", [&](OB5_Item root) { OB5_setUtf8(gauge(root, 1), kVidOther, "added"); }},
        {"delete and set again",
         [&](OB5_Item root) {
             OB5_deleteValue(gauge(root, 1), kVidU32);
             OB5_setValue(gauge(root, 1), kVidU32, &number, 0);
         }},
        {"delete the last", [&](OB5_Item root) { OB5_deleteValue(gauge(root, 1), kVidReal); }},
        {"delete an absent one", [&](OB5_Item root) { OB5_deleteValue(gauge(root, 1), kVidOther); }},
        {"delete the first", [&](OB5_Item root) { OB5_deleteValue(gauge(root, 1), kVidName); }},
        {"delete one between", [&](OB5_Item root) { OB5_deleteValue(gauge(root, 1), kVidLongName); }},
        {"delete twice",
         [&](OB5_Item root) {
             OB5_deleteValue(gauge(root, 1), kVidU32);
             OB5_deleteValue(gauge(root, 1), kVidU32);
         }},
        {"delete from both ends to the last one, then it",
         [&](OB5_Item root) {
             uint32_t read = 0;
             OB5_getValue(gauge(root, 1), kVidName, &read, 0);
             for (const uint16_t vid : {kVidName, kVidReal, kVidU32, kVidLongName})
                 OB5_deleteValue(gauge(root, 1), vid);
         }},
        {"delete the ends, then set them again and overwrite between",
         [&](OB5_Item root) {
             OB5_deleteValue(gauge(root, 0), kVidReal);
             OB5_deleteValue(gauge(root, 0), kVidName);
             OB5_setValue(gauge(root, 0), kVidReal, &real, 0);
             OB5_setUtf8(gauge(root, 0), kVidName, "back");
             OB5_setUtf8(gauge(root, 0), kVidLongName, "shorter");
         }},
        {"delete the first, then copy the item and its values",
         [&](OB5_Item root) {
             OB5_deleteValue(gauge(root, 2), kVidName);
             OB5_copyValues(gauge(root, 2), gauge(root, 0));
             OB5_copyItem(gauge(root, 2), root);
         }},
        {"delete every one, then add",
         [&](OB5_Item root) {
             for (const uint16_t vid : {kVidLongName, kVidName, kVidReal, kVidU32})
                 OB5_deleteValue(gauge(root, 2), vid);
             OB5_setUtf8(gauge(root, 2), kVidOther, "added");
         }},
        {"copy values", [&](OB5_Item root) { OB5_copyValues(gauge(root, 0), gauge(root, 1)); }},
        {"copy one value", [&](OB5_Item root) { OB5_copyValue(gauge(root, 2), gauge(root, 1), kVidLongName); }},
        {"copy an item", [&](OB5_Item root) { OB5_copyItem(gauge(root, 2), gauge(root, 1)); }},
        {"reference",
         [&](OB5_Item root) { OB5_createReference(gauge(root, 0), 1, kVidName, gauge(root, 2)); }},
        {"delete an item", [&](OB5_Item root) { OB5_deleteItem(gauge(root, 1)); }},
        {"delete a type", [&](OB5_Item root) { OB5_deleteItems(root, kTidGauge); }},
        {"change a type", [&](OB5_Item root) { OB5_changeTid(gauge(root, 0), kTidScalar); }},
        {"move", [&](OB5_Item root) { OB5_moveItem(root, kTidGauge, 0, 2); }},
        {"append children", [&](OB5_Item root) { OB5_appendItems(gauge(root, 1), kTidGroup, 3); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Store built;
        build(built);
        const Bytes image = savedImage(built.session());
        const std::string original = dump(built.root());
        Store opened;
        ASSERT_EQ(openImage(opened.session(), image), 0) << opened.error();
        const OB5_Item scalar = OB5_getItem(opened.root(), kTidScalar, 0);
        const auto* untouched = static_cast<const char*>(OB5_getValuePtr(scalar, kVidName));
        ASSERT_NE(untouched, nullptr);

        change(built.root());
        change(opened.root());
        EXPECT_EQ(dump(opened.root()), dump(built.root()));
        EXPECT_EQ(savedImage(opened.session()), savedImage(built.session()));
        EXPECT_EQ(std::string(untouched), "untouched") << "a pointer into an item that did not change";

        ASSERT_EQ(openImage(opened.session(), image), 0) << opened.error();
        EXPECT_EQ(dump(opened.root()), original);
        EXPECT_EQ(OB5_isItemDetached(scalar), 1);
    }
}

// An opened item notes which VIDs its records hold, so that a VID it lacks is answered
// without reading them. Whatever VIDs it holds (each on a bit of its own, many sharing one,
// the highest), every VID asked must be found exactly when the item holds it, before and
// after the changes that narrow the records or make the values the item's own.
TEST(Ob5PersistImageValues, EveryVidAskedOfAnOpenedItemIsFoundExactlyWhenItHoldsIt)
{
    struct Case
    {
        std::string name;
        std::vector<uint16_t> vids;
    };
    const std::vector<Case> cases = {
        {"one", {7}},
        {"one on each bit", {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
        {"all on one bit", {3, 19, 35, 51, 1027}},
        {"the highest", {65535, 65519, 40000}},
        {"out of order", {900, 17, 33, 2, 64}},
    };
    using Change = std::function<void(OB5_Item item, const std::vector<uint16_t>& vids)>;
    const std::vector<std::pair<std::string, Change>> changes = {
        {"none", [](OB5_Item, const std::vector<uint16_t>&) {}},
        {"the first deleted", [](OB5_Item item, const std::vector<uint16_t>& vids) { OB5_deleteValue(item, vids.front()); }},
        {"the last deleted", [](OB5_Item item, const std::vector<uint16_t>& vids) { OB5_deleteValue(item, vids.back()); }},
        {"one between deleted",
         [](OB5_Item item, const std::vector<uint16_t>& vids) { OB5_deleteValue(item, vids[vids.size() / 2]); }},
        {"one added", [](OB5_Item item, const std::vector<uint16_t>&) { setBytes(item, 111, patterned(4, 1)); }},
    };
    const Bytes value = patterned(4, 3);
    for (const Case& c : cases) {
        std::vector<uint16_t> probes;
        for (uint16_t vid = 0; vid < 140; ++vid)
            probes.push_back(vid);
        probes.insert(probes.end(), {1027, 1043, 40000, 40016, 65519, 65534, 65535});
        for (const auto& [changeName, change] : changes) {
            SCOPED_TRACE(c.name + ", " + changeName);
            Store built;
            const OB5_Item builtItem = append(built.root(), kTidGauge);
            for (const uint16_t vid : c.vids)
                setBytes(builtItem, vid, value);
            // A sibling holding the VIDs the item lacks: their records lie right behind.
            setBytes(append(built.root(), kTidGauge), 1043, value);
            Store opened;
            ASSERT_EQ(openImage(opened.session(), savedImage(built.session())), 0) << opened.error();
            const OB5_Item openedItem = OB5_getItem(opened.root(), kTidGauge, 0);
            change(builtItem, c.vids);
            change(openedItem, c.vids);
            for (const uint16_t vid : probes)
                EXPECT_EQ(OB5_getValueSize(openedItem, vid), OB5_getValueSize(builtItem, vid)) << "VID " << vid;
        }
    }
}

// An opened item guesses that the value asked for next is the one stored after the value
// found last, and searches its records when the guess misses. Whatever order values are
// asked in (their own, theirs with gaps, backwards, at random, the same twice) and however
// the records narrow or become the item's own meanwhile, a read must give exactly what a
// plain map of the values gives. Items of more records than a guess can name are read the
// same way.
TEST(Ob5PersistImageValues, ReadsInAnyOrderFindWhatAMapOfTheValuesHolds)
{
    std::mt19937 random(20270101);
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (const std::size_t held : {1, 2, 3, 7, 24, 300}) {
        SCOPED_TRACE("values: " + std::to_string(held));
        Store built;
        const OB5_Item builtItem = append(built.root(), kTidGauge);
        std::map<uint16_t, Bytes> model;
        std::vector<uint16_t> stored;
        for (std::size_t i = 0; i < held; ++i) {
            // Sizes around what fits inside a value, VIDs out of order and apart.
            const auto vid = static_cast<uint16_t>(3000 + (i * 37) % 997);
            const Bytes bytes = patterned(1 + below(40), static_cast<uint32_t>(i));
            setBytes(builtItem, vid, bytes);
            model[vid] = bytes;
            stored.push_back(vid);
        }
        Store opened;
        ASSERT_EQ(openImage(opened.session(), savedImage(built.session())), 0) << opened.error();
        const OB5_Item item = OB5_getItem(opened.root(), kTidGauge, 0);
        const auto expectRead = [&](uint16_t vid) {
            Bytes read(64, 0xEE);
            const uint32_t copied = OB5_getValue(item, vid, read.data(), read.size());
            const auto known = model.find(vid);
            if (known == model.end()) {
                EXPECT_EQ(copied, 0u) << "VID " << vid;
                return;
            }
            read.resize(copied);
            EXPECT_EQ(read, known->second) << "VID " << vid;
        };
        for (int step = 0; step < 400 && !stored.empty(); ++step) {
            switch (below(6)) {
            case 0: // in stored order, some passed over
                for (const uint16_t vid : stored) {
                    if (below(3) != 0)
                        expectRead(vid);
                }
                break;
            case 1: // backwards
                for (auto vid = stored.rbegin(); vid != stored.rend(); ++vid)
                    expectRead(*vid);
                break;
            case 2: // the same one twice, then its neighbour
            {
                const std::size_t at = below(stored.size());
                expectRead(stored[at]);
                expectRead(stored[at]);
                expectRead(stored[(at + 1) % stored.size()]);
                break;
            }
            case 3: // one the item lacks, or one it held once
                expectRead(static_cast<uint16_t>(3000 + below(1200)));
                break;
            case 4: // a first or last value goes, which narrows the records read
                if (below(8) == 0) {
                    const bool first = below(2) == 0;
                    const uint16_t vid = first ? stored.front() : stored.back();
                    ASSERT_EQ(OB5_deleteValue(item, vid), 0);
                    model.erase(vid);
                    stored.erase(first ? stored.begin() : stored.end() - 1);
                }
                break;
            default:
                expectRead(stored[below(stored.size())]);
                break;
            }
        }
        // One between goes: the item's values become its own, and still read the same.
        if (stored.size() > 2) {
            const uint16_t vid = stored[stored.size() / 2];
            ASSERT_EQ(OB5_deleteValue(item, vid), 0);
            model.erase(vid);
            stored.erase(stored.begin() + static_cast<std::ptrdiff_t>(stored.size() / 2));
        }
        for (int step = 0; step < 200; ++step)
            expectRead(static_cast<uint16_t>(3000 + below(1000)));
    }
}

// Kept copies from 32 MiB on are allocated apart, aligned for huge pages: such a copy must
// read back whole and go when an open replaces it and when the session goes.
TEST(Ob5PersistImageValues, ALargeKeptCopyReadsBackAndGoes)
{
    const testsupport::TempDir dir;
    const Bytes large = patterned(40 * kMiB, 9);
    const std::filesystem::path file = dir / "large.ob5";
    {
        Store source;
        setBytes(append(source.root(), kTidData), kVidData, large);
        ASSERT_EQ(saveFile(source.session(), file), 0) << source.error();
    }
    Store opened;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(openFile(opened.session(), file), 0) << opened.error();
        const auto* bytes = static_cast<const uint8_t*>(
            OB5_getValuePtr(OB5_getItem(opened.root(), kTidData, 0), kVidData));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::memcmp(bytes, large.data(), large.size()), 0);
    }
}

} // namespace
