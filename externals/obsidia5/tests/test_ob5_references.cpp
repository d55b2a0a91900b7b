#include "test_ob5_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ob5test;

namespace {

constexpr uint16_t kTidOther = 102;

OB5_Item page(OB5_Item parent, uint16_t id)
{
    OB5_Item p = append(parent, kTidPages);
    OB5_setValue(p, kVidIdNum, &id, 0);
    return p;
}

std::vector<OB5_Item> referencesTo(OB5_Item target)
{
    std::vector<OB5_Item> out(static_cast<size_t>(OB5_findAllReferences(target, nullptr, 0, 0)));
    OB5_findAllReferences(target, out.data(), static_cast<int32_t>(out.size()), 0);
    return out;
}

}

TEST(Ob5Search, FindShallowComparesTheDeclaredSize)
{
    Store store;
    OB5_Item root = store.root();
    appendNamed(root, kTidGauge, "not a page");
    OB5_Item wide = append(root, kTidPages);
    const uint32_t one32 = 1;
    OB5_setValue(wide, kVidIdNum, &one32, 4);
    OB5_Item p0 = page(root, 0);
    OB5_Item p1 = page(root, 1);

    const uint16_t one = 1;
    const uint16_t nine = 9;
    EXPECT_EQ(OB5_findShallow(root, kTidPages, kVidIdNum, &one), p1) << "a 4-byte value is not the 2-byte key";
    EXPECT_EQ(OB5_findShallow(root, kTidPages, kVidIdNum, &nine), nullptr);
    EXPECT_EQ(OB5_findShallow(root, kTidPages, kVidIdNum, nullptr), wide) << "no key: the first child";
    EXPECT_EQ(OB5_findShallow(root, kTidPages, kVidName, "x"), wide) << "no declared size: the first child";
    EXPECT_EQ(OB5_findShallow(root, kTidScalar, kVidIdNum, nullptr), nullptr);
    const uint16_t zero = 0;
    EXPECT_EQ(OB5_findShallow(root, kTidPages, kVidIdNum, &zero), p0);
}

TEST(Ob5Search, FindGoesDownInPreOrderBelowTheItem)
{
    Store store;
    OB5_Item root = store.root();
    OB5_Item group = appendNamed(root, kTidGroup, "group");
    OB5_Item shallow = page(root, 5);
    OB5_Item deep = page(group, 5);
    appendNamed(deep, kTidGauge, "needle");
    OB5_Item later = appendNamed(root, kTidGauge, "needle");

    const uint16_t five = 5;
    EXPECT_EQ(OB5_find(root, kTidPages, kVidIdNum, &five), deep) << "the group comes first in the type list";
    EXPECT_EQ(OB5_findShallow(root, kTidPages, kVidIdNum, &five), shallow);
    EXPECT_EQ(OB5_find(deep, kTidPages, kVidIdNum, &five), nullptr) << "the item itself is not below itself";
    EXPECT_EQ(OB5_findUtf8(root, kTidGauge, kVidName, "needle"), OB5_getItem(deep, kTidGauge, 0));
    EXPECT_EQ(OB5_findUtf16(shallow, kTidGauge, kVidName, L"needle"), nullptr);
    ASSERT_EQ(OB5_moveItem(root, kTidGroup, 0, 0), 0);
    ASSERT_EQ(OB5_changeTid(group, kTidOther), 0);
    EXPECT_EQ(OB5_findUtf16(root, kTidGauge, kVidName, L"needle"), later) << "the group went to the end";
}

TEST(Ob5References, CreateWritesARecordThatResolves)
{
    Store store;
    OB5_Item root = store.root();
    OB5_Item owner = appendNamed(root, kTidGauge, "owner");
    OB5_Item target = appendNamed(root, kTidScalar, "speed");
    OB5_Item other = appendNamed(root, kTidScalar, "rpm");

    ASSERT_EQ(OB5_createReference(owner, 3, kVidName, target), 0) << store.error();
    ASSERT_EQ(OB5_getItemCount(owner, kTidReference), 1);
    OB5_Item record = OB5_getItem(owner, kTidReference, 0);
    EXPECT_EQ(valueList(record), (std::vector<uint16_t>{kVidRid, kVidRef, kVidName}));
    EXPECT_EQ(bytes(record, kVidRid), u16(3));
    EXPECT_EQ(bytes(record, kVidRef), u16(kTidScalar));
    EXPECT_EQ(bytes(record, kVidName), bytes(target, kVidName));
    EXPECT_EQ(OB5_getReference(owner, 3), target);
    EXPECT_EQ(OB5_getReferenceVid(owner, 3), kVidName);
    EXPECT_EQ(OB5_findShallow(owner, kTidReference, kVidRid, u16(3).data()), record);

    OB5_setUtf8(target, kVidName, "velocity");
    EXPECT_EQ(OB5_getReference(owner, 3), nullptr) << "the record still names the old text";
    OB5_setUtf8(record, kVidName, "velocity");
    EXPECT_EQ(OB5_getReference(owner, 3), target);
    EXPECT_EQ(referencesTo(target), std::vector<OB5_Item>{record});

    ASSERT_EQ(OB5_createReference(owner, 3, kVidName, other), 0);
    EXPECT_EQ(OB5_getItemCount(owner, kTidReference), 1) << "re-pointing rewrites the record";
    EXPECT_EQ(OB5_getItem(owner, kTidReference, 0), record);
    EXPECT_EQ(OB5_getReference(owner, 3), other);
    EXPECT_TRUE(referencesTo(target).empty());
    EXPECT_EQ(referencesTo(other), std::vector<OB5_Item>{record});

    EXPECT_EQ(OB5_getReference(owner, 4), nullptr);
    EXPECT_EQ(OB5_getReferenceVid(owner, 4), 0);
}

TEST(Ob5References, RewritingARecordReplacesAllItsValues)
{
    Store store;
    OB5_Item owner = append(store.root(), kTidGauge);
    OB5_Item target = appendNamed(store.root(), kTidScalar, "speed");
    OB5_setValue(target, kVidUuid, "0123456789ABCDEF0123456789ABCDEF", 0);
    ASSERT_EQ(OB5_createReference(owner, 1, kVidName, target), 0);
    OB5_Item record = OB5_getItem(owner, kTidReference, 0);
    OB5_setValue(record, 1008, "\x01", 1);

    ASSERT_EQ(OB5_createReference(owner, 1, kVidUuid, target), 0);
    EXPECT_EQ(valueList(record), (std::vector<uint16_t>{kVidRid, kVidRef, kVidUuid}));
    EXPECT_EQ(OB5_getReferenceVid(owner, 1), kVidUuid);
    EXPECT_EQ(OB5_getReference(owner, 1), target);
}

TEST(Ob5References, ResolutionFollowsEveryChange)
{
    // The owner comes first in pre-order, then A, then group G holding B; all candidates
    // are scalars named "T".
    Store store;
    Store elsewhere;
    OB5_Item root = store.root();
    OB5_Item owner = appendNamed(root, kTidGauge, "owner");
    OB5_Item a = appendNamed(root, kTidScalar, "T");
    OB5_Item g = appendNamed(root, kTidGroup, "G");
    OB5_Item b = appendNamed(g, kTidScalar, "T");
    OB5_Item c = nullptr;
    OB5_Item copy = nullptr;
    ASSERT_EQ(OB5_createReference(owner, 1, kVidName, a), 0);
    OB5_Item record = OB5_getItem(owner, kTidReference, 0);
    OB5_Item foreign = appendNamed(elsewhere.root(), kTidScalar, "T");

    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::function<OB5_Item()> want;
    } steps[] = {
        {"initially", [] {}, [&] { return a; }},
        {"rename A", [&] { OB5_setUtf8(a, kVidName, "U"); }, [&] { return b; }},
        {"rename A back", [&] { OB5_setUtf16(a, kVidName, L"T"); }, [&] { return a; }},
        {"delete A's name", [&] { OB5_deleteValue(a, kVidName); }, [&] { return b; }},
        {"name A again", [&] { OB5_setUtf8(a, kVidName, "T"); }, [&] { return a; }},
        {"retype A", [&] { OB5_changeTid(a, kTidOther); }, [&] { return b; }},
        {"retype A back, now after G", [&] { OB5_changeTid(a, kTidScalar); }, [&] { return b; }},
        {"add C after B", [&] { c = appendNamed(g, kTidScalar, "T"); }, [&] { return b; }},
        {"move C before B", [&] { OB5_moveItem(g, kTidScalar, 1, 0); }, [&] { return c; }},
        {"delete C", [&] { OB5_deleteItem(c); }, [&] { return b; }},
        {"copy a T under the owner", [&] { copy = OB5_copyItem(foreign, owner); }, [&] { return copy; }},
        {"delete the owner's scalars", [&] { OB5_deleteItems(owner, kTidScalar); }, [&] { return b; }},
        {"append an empty scalar to the owner", [&] { append(owner, kTidScalar); }, [&] { return b; }},
        {"and name it", [&] { OB5_setUtf8(OB5_getItem(owner, kTidScalar, 0), kVidName, "T"); },
         [&] { return OB5_getItem(owner, kTidScalar, 0); }},
        {"delete G's subtree and the owner's scalar",
         [&] {
             OB5_deleteItem(g);
             OB5_deleteItems(owner, kTidScalar);
         },
         [&] { return a; }},
        {"point the record at another TID", [&] { OB5_setValue(record, kVidRef, u16(kTidGroup).data(), 2); },
         [] { return OB5_Item{}; }},
        {"and back", [&] { OB5_setValue(record, kVidRef, u16(kTidScalar).data(), 2); }, [&] { return a; }},
        {"a record without its target TID", [&] { OB5_deleteValue(record, kVidRef); }, [] { return OB5_Item{}; }},
    };
    for (const auto& step : steps) {
        step.change();
        const OB5_Item want = step.want();
        EXPECT_EQ(OB5_getReference(owner, 1), want) << step.what;
        if (want) {
            EXPECT_EQ(referencesTo(want), std::vector<OB5_Item>{record}) << step.what;
        }
    }
}

TEST(Ob5References, TextKeysCompareAsDecodedText)
{
    Store store;
    OB5_Item owner = append(store.root(), kTidGauge);
    OB5_Item target = appendNamed(store.root(), kTidScalar, "\xC2\xB0" "C");
    ASSERT_EQ(OB5_createReference(owner, 1, kVidName, target), 0);
    OB5_setValue(OB5_getItem(owner, kTidReference, 0), kVidName, "\xB0" "C", 0);
    EXPECT_EQ(OB5_getReference(owner, 1), target) << "narrow bytes name the same text";
}

TEST(Ob5References, FindAllListsRecordsInPreOrder)
{
    Store store;
    OB5_Item root = store.root();
    OB5_Item target = appendNamed(root, kTidScalar, "speed");
    OB5_Item first = append(root, kTidGauge);
    OB5_Item group = append(root, kTidGroup);
    OB5_Item nested = append(group, kTidGauge);
    OB5_Item second = append(root, kTidGauge);
    for (OB5_Item owner : {second, nested, first})
        ASSERT_EQ(OB5_createReference(owner, 2, kVidName, target), 0);
    ASSERT_EQ(OB5_createReference(first, 1, kVidName, target), 0);

    const std::vector<OB5_Item> want = {OB5_getItem(first, kTidReference, 0), OB5_getItem(first, kTidReference, 1),
                                        OB5_getItem(second, kTidReference, 0), OB5_getItem(nested, kTidReference, 0)};
    EXPECT_EQ(referencesTo(target), want);
    OB5_Item two[2] = {};
    EXPECT_EQ(OB5_findAllReferences(target, two, 2, 0), 4);
    EXPECT_EQ(two[1], want[1]);
    EXPECT_EQ(OB5_findAllReferences(target, two, 2, 1), 0);
    EXPECT_EQ(OB5_lastError(store.session()), OB5_E_INVALID_ARGUMENT);
}

TEST(Ob5References, RefusedReferencesWriteNothing)
{
    Store store;
    Store other;
    OB5_Item owner = append(store.root(), kTidGauge);
    OB5_Item unnamed = append(store.root(), kTidScalar);
    OB5_Item foreign = appendNamed(other.root(), kTidScalar, "foreign");
    const std::string before = dump(store.root());

    struct Case
    {
        const char* what;
        OB5_Item target;
        uint16_t keyVid;
        int32_t code;
    } cases[] = {
        {"target without the key", unnamed, kVidName, OB5_E_NOT_FOUND},
        {"target in another session", foreign, kVidName, OB5_E_WRONG_SESSION},
        {"the reference id as key", unnamed, kVidRid, OB5_E_INVALID_ARGUMENT},
        {"null target", nullptr, kVidName, OB5_E_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OB5_createReference(owner, 1, c.keyVid, c.target), c.code) << c.what;
        EXPECT_FALSE(store.error().empty()) << c.what;
        EXPECT_EQ(dump(store.root()), before) << c.what;
    }
}
