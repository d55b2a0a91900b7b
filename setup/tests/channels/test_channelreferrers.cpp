// A channel's referrers, collected for the whole setup in one walk, against the engine's own
// search for each item: the same holders, one per record, in the same order.
#include "channels/setup_channelreferrers.h"

#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include <obsidia5/obsidia5_records.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class ChannelReferrersTest : public SetupChannelTest
{
protected:
    std::vector<std::string> names(const std::vector<kelm::RCPtr<SetupItem>>& holders)
    {
        std::vector<std::string> text;
        for (const kelm::RCPtr<SetupItem>& holder : holders)
            text.push_back(nameOf(holder));
        return text;
    }

    // A copy of the holder's record of the reference id, with one value rewritten and, when a
    // key is given, naming another item.
    void copyRecord(const kelm::RCPtr<SetupItem>& holder, std::uint16_t referenceId, std::uint16_t vid,
                    std::uint16_t value, const wchar_t* key = nullptr)
    {
        edit([&] {
            kelm::RCPtr<SetupItem> record;
            for (std::int32_t k = 0; k < holder->childCount(TID_REFERENCE) && !record; ++k) {
                const kelm::RCPtr<SetupItem> candidate = holder->childAt(TID_REFERENCE, k);
                std::uint16_t id = 0;
                if (candidate->getValue(VID_RID, &id, sizeof id) && id == referenceId)
                    record = candidate;
            }
            ASSERT_TRUE(record);
            const kelm::RCPtr<SetupItem> copy = holder->appendCopyOf(record->storageItem());
            copy->insertValueT(vid, value);
            if (key)
                copy->setString(VID_NAME, kelm::String(key));
        });
    }
};

} // namespace

TEST_F(ChannelReferrersTest, OneWalkFindsEachCountedRecordInPreOrder)
{
    const kelm::RCPtr<SetupItem> source = rawSource("S");
    const kelm::RCPtr<SetupItem> other = rawSource("T");
    const kelm::RCPtr<SetupItem> a = output("A");
    const kelm::RCPtr<SetupItem> b = output("B");
    const kelm::RCPtr<SetupItem> c = output("C");
    // A bare output, without the references a new channel gets.
    const kelm::RCPtr<SetupItem> h = edit([&] {
        kelm::RCPtr<SetupItem> item(setupItem().appendChild(TID_OUTPUT).get());
        item->setString(VID_NAME, kelm::String(L"H"));
        return item;
    });
    connect(a, 1, source);
    connect(b, 2, source);
    // Two records of one id: each counts, as the engine lists both.
    copyRecord(b, 2, VID_RID, 2);
    // No reference id, the type id 0, a sensor reference: none is an input reference.
    connect(c, 3, source);
    copyRecord(c, 3, VID_RID, 0);
    // The type id 0 names the root; the engine resolves such a record, no owner counts it.
    const kelm::RCPtr<SetupItem> root(model().rootItem().get());
    edit([&] { root->setString(VID_NAME, kelm::String(L"R")); });
    copyRecord(c, 3, VID_REF, 0, L"R");
    ASSERT_EQ(OB5_resolveRecord(c->childAt(TID_REFERENCE, c->childCount(TID_REFERENCE) - 1)->storageItem()),
              root->storageItem());
    connect(c, SensorReference, source);
    edit([&] { c->removeReference(3); });
    // An output below an output: its record comes before its parent's own in pre-order when
    // its group comes first.
    const kelm::RCPtr<SetupItem> nested = edit([&] {
        kelm::RCPtr<SetupItem> item = h->insertChild(TID_OUTPUT, 0);
        item->setString(VID_NAME, kelm::String(L"N"));
        return item;
    });
    connect(nested, 1, source);
    connect(h, 1, source);
    // A holder that is no output does not count.
    connect(other, 1, source);
    connect(a, 4, other);

    const std::vector<std::uint16_t> groups = h->childTypeIds();
    const auto position = [&groups](std::uint16_t typeId) {
        return std::find(groups.begin(), groups.end(), typeId) - groups.begin();
    };
    ASSERT_LT(position(TID_OUTPUT), position(TID_REFERENCE)) << "the nested case needs the output group first";

    const ReferrerTable table(model());
    struct Case
    {
        const char* what;
        kelm::RCPtr<SetupItem> item;
        std::vector<std::string> want;
    } cases[] = {
        {"S", source, {"A", "B", "B", "N", "H"}},
        {"T", other, {"A"}},
        {"A", a, {}},
        {"N", nested, {}},
        {"root", root, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(names(referringOutputsOf(*c.item)), c.want);
        EXPECT_EQ(names(table.referringOutputsOf(*c.item)), c.want);
    }
}

TEST_F(ChannelReferrersTest, ATableServesOnlyItsSetupAtItsRevision)
{
    const kelm::RCPtr<SetupItem> source = rawSource("S");
    const kelm::RCPtr<SetupItem> a = output("A");
    connect(a, 1, source);
    const ReferrerTable table(model());
    {
        const ReferrerTableScope scope(table);
        EXPECT_EQ(currentReferrerTable(model()), &table);
        const std::shared_ptr<SetupModel> second = newSetupModel(DisplayType);
        EXPECT_EQ(currentReferrerTable(*second), nullptr) << "another setup";
        connect(output("B"), 1, source);
        EXPECT_EQ(currentReferrerTable(model()), nullptr) << "a write after the walk";
    }
    EXPECT_EQ(currentReferrerTable(model()), nullptr) << "after the scope";
}

TEST_F(ChannelReferrersTest, ATableListsEveryHolderOfAGroupOfAnySize)
{
    // Outputs far more than a handful, holders of two sources in turn, with a few that name
    // neither: the table walks each group whole and in order.
    const kelm::RCPtr<SetupItem> first = rawSource("S");
    const kelm::RCPtr<SetupItem> second = rawSource("T");
    std::vector<std::string> wantFirst;
    std::vector<std::string> wantSecond;
    for (int number = 0; number < 300; ++number) {
        const std::string name = "O" + std::to_string(number);
        const kelm::RCPtr<SetupItem> holder = output(name.c_str());
        if (number % 7 == 3)
            continue;
        const bool toFirst = number % 2 == 0;
        connect(holder, 1, toFirst ? first : second);
        (toFirst ? wantFirst : wantSecond).push_back(name);
    }
    const ReferrerTable table(model());
    for (const auto& [source, want] : {std::pair{first, wantFirst}, std::pair{second, wantSecond}}) {
        SCOPED_TRACE(nameOf(source));
        EXPECT_EQ(names(table.referringOutputsOf(*source)), want);
        EXPECT_EQ(names(table.referringOutputsOf(*source)), names(referringOutputsOf(*source)));
    }
}
