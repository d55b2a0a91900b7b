// The name look-up of the document's lists: names, alternative names, case folding (ASCII
// only), renames, items named by an option, and names the tables must take without harm.
#include "model/kelmcom_nameindex.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_kyn.h"

#include "base/kelm_hash.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using kelmcom::Kyn;
using kelmcom::KynItem;
using kelmcom::MatchOptions;

namespace {

class Item : public KynItem
{
public:
    std::unique_ptr<kelmcom::MetaObject> clone() const override { return std::make_unique<Item>(*this); }
    int kind() const override { return kelmcom::KindOption; }
};

// Stands in for an option: its current enumerated text is whatever the test sets.
class TextOption : public Item
{
public:
    std::unique_ptr<kelmcom::MetaObject> clone() const override { return std::make_unique<TextOption>(*this); }
    kelm::String readText(kelmcom::ICalibration*, const kelmcom::ElementIndex&) const override { return current; }
    kelm::String current;
};

KynItem* add(Kyn& kyn, const kelm::String& name)
{
    auto item = std::make_unique<Item>();
    item->setName(name);
    return kyn.options.append(std::move(item));
}

constexpr MatchOptions Exact{true, true};
constexpr MatchOptions NoAliases{false, false};

} // namespace

TEST(ItemNameIndex, CaseAndOrder)
{
    Kyn kyn;
    KynItem* upper = add(kyn, L"Boost");
    KynItem* lower = add(kyn, L"boost");
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"BOOST"), lower);   // the later wins
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"Boost", Exact), upper);
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"boost", Exact), lower);
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"BOOST", Exact), nullptr);
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L""), nullptr);
    EXPECT_EQ(kyn.findItem(kelmcom::KindTable, L"boost"), nullptr);
    EXPECT_EQ(kyn.findItem(kelmcom::KindOther, L"boost"), nullptr);
}

TEST(ItemNameIndex, FoldsAsciiOnly)
{
    Kyn kyn;
    KynItem* item = add(kyn, L"\u00C4nderung");
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"\u00C4NDERUNG"), item);
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"\u00E4nderung"), nullptr);
}

TEST(ItemNameIndex, AliasesAndRenames)
{
    Kyn kyn;
    KynItem* item = add(kyn, L"Fuel");
    item->setIdentifier(L"FUEL_MAIN");
    EXPECT_EQ(item->alternativeNames(), std::vector<kelm::String>{L"FUEL_MAIN"});
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"fuel_main"), item);
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"fuel_main", NoAliases), nullptr);

    item->setName(L"Petrol");
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"Fuel"), nullptr);
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"petrol"), item);

    // An identifier equal to the name is no alternative name.
    item->setLongIdentifier(L"Petrol");
    EXPECT_EQ(item->alternativeNames().size(), 1u);
}

TEST(ItemNameIndex, DynamicNamesComeFirst)
{
    Kyn kyn;
    auto option = std::make_unique<TextOption>();
    option->setName(L"Mode");
    option->current = L"Idle";
    auto* modeOption = static_cast<TextOption*>(kyn.options.append(std::move(option)));
    KynItem* indexed = add(kyn, L"Idle");
    KynItem* named = add(kyn, L"Map7");
    named->setDynamicNameOption(0);

    EXPECT_EQ(named->displayName(nullptr), L"Idle");
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"idle"), named);
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"Idle", Exact), named);
    EXPECT_EQ(named->getDependency(0), modeOption);

    modeOption->current = L"Run";
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"Idle"), indexed);
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"run"), named);

    kyn.dynamicNames = false;
    EXPECT_EQ(named->displayName(nullptr), L"Map7");
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"Run"), nullptr);
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"Map7"), named);
}

TEST(ItemNameIndex, TakesAnyName)
{
    Kyn kyn;
    const kelm::String withNul(L"a\0b", 3);
    const kelm::String huge(100000, L'x');
    const kelm::String loneSurrogate(L"\xD800z", 2);
    KynItem* nul = add(kyn, withNul);
    KynItem* big = add(kyn, huge);
    KynItem* odd = add(kyn, loneSurrogate);
    add(kyn, L"");
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, withNul), nul);
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"a"), nullptr);
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, huge), big);
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, loneSurrogate), odd);
    EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L""), nullptr);
}

TEST(NameHashTable, LaterInsertReplaces)
{
    kelmcom::NameHashTable table;
    Item a;
    Item b;
    table.insert("key", &a);
    table.insert("key", &b);
    table.insert("", &a);
    EXPECT_EQ(table.find("key"), &b);
    EXPECT_EQ(table.find(""), nullptr);
    EXPECT_EQ(table.find("ke"), nullptr);
    table.clear();
    EXPECT_EQ(table.find("key"), nullptr);
}

TEST(ItemNameIndex, ReadingTheExtendedFieldsRenewsTheIndex)
{
    // Read into an item already listed and looked up: from V3.28 the record names its
    // dynamic-name option, from V3.32 its identifiers; the next look-up sees both.
    for (int version : {29, 33})
    {
        Kyn kyn;
        auto option = std::make_unique<TextOption>();
        option->setName(L"Mode");
        option->current = L"Idle";
        kyn.options.append(std::move(option));
        KynItem* item = add(kyn, L"Map7");
        EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"Idle"), nullptr);

        Item source;
        source.setName(L"Map7");
        source.setDynamicNameOption(0);
        kelmcom::KynArchive writer;
        writer.setVersion(version);
        source.serializeExtendedFields(writer);
        kelmcom::KynArchive reader(writer.finish());
        reader.setVersion(version);
        item->serializeExtendedFields(reader);

        EXPECT_EQ(item->dynamicNameOption(), 0) << version;
        EXPECT_EQ(kyn.findItem(kelmcom::KindOption, L"Idle"), item) << version;
    }
}

TEST(NameHashTable, KeysSharingABucketStayApart)
{
    // Two keys of one bucket (the low ten bits of their hash agree): each finds its own item,
    // and replacing one leaves the other.
    std::map<std::uint32_t, std::string> seen;
    std::string first;
    std::string second;
    for (int i = 0; second.empty(); ++i)
    {
        const std::string key = "name" + std::to_string(i);
        const std::uint32_t bucket = kelm::HashBytes32(key.data(), key.size(), 0) & 0x3FF;
        if (const auto found = seen.find(bucket); found != seen.end())
        {
            first = found->second;
            second = key;
        }
        seen.emplace(bucket, key);
    }
    kelmcom::NameHashTable table;
    Item a;
    Item b;
    Item c;
    table.insert(first, &a);
    table.insert(second, &b);
    EXPECT_EQ(table.find(first), &a);
    EXPECT_EQ(table.find(second), &b);
    table.insert(first, &c);
    EXPECT_EQ(table.find(first), &c);
    EXPECT_EQ(table.find(second), &b);
    EXPECT_EQ(table.find(first + "x"), nullptr);
}
