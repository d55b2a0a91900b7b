// Categories and profiles: the parent dependency within the document's categories, the range
// of dependencies, and the category record in every version.
#include "model/kelmcom_category.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_profile.h"

#include "data/kelm_archiveexception.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using kelmcom::Category;
using kelmcom::KynArchive;

TEST(Category, ParentDependency)
{
    kelm::RefCountedGuardedPtr<kelmcom::Kyn> document(new kelmcom::Kyn);
    for (int i = 0; i < 3; ++i)
        document->categories.append(std::make_unique<Category>());
    Category* last = document->categoryAt(2);
    ASSERT_NE(last, nullptr);
    last->parent = 5;
    EXPECT_EQ(last->getDependency(1), nullptr);
    last->parent = 0;
    EXPECT_EQ(last->getDependency(1), document->categoryAt(0));
    last->parent = -1;
    EXPECT_EQ(last->getDependency(1), nullptr);
    EXPECT_EQ(last->getDependency(-1), nullptr);
    try {
        last->getDependency(2);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Category::getDependency");
    }

    document->profiles.append(std::make_unique<kelmcom::Profile>());
    EXPECT_NE(document->profileAt(0), nullptr);
    EXPECT_EQ(document->profileAt(0)->getDependency(4), nullptr);
    EXPECT_EQ(document->profileAt(0)->rawType(), kelm::NumberValue::None);
    EXPECT_EQ(last->rawType(), kelm::NumberValue::UInt32);
    EXPECT_EQ(last->dependencyCount(), 2);
    EXPECT_EQ(document->profileAt(0)->dependencyCount(), 1);
    EXPECT_EQ(document->categoryAt(3), nullptr);
}

TEST(Category, RecordRoundTrips)
{
    Category category;
    category.setName(L"Fuel");
    category.categoryText = L"Fuel maps";
    category.parent = 1;
    for (int version : {13, 23, 35}) {
        KynArchive writer;
        writer.setVersion(version);
        category.serialize(writer);
        const auto bytes = writer.finish();
        KynArchive reader(bytes);
        reader.setVersion(version);
        Category back;
        back.serialize(reader);
        EXPECT_EQ(reader.position(), bytes.size()) << version;
        EXPECT_EQ(back.name(), category.name());
        EXPECT_EQ(back.categoryText, category.categoryText);
        EXPECT_EQ(back.parent, 1);

        KynArchive shortReader(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1));
        shortReader.setVersion(version);
        Category partial;
        EXPECT_THROW(partial.serialize(shortReader), kelm::ArchiveException) << version;
    }
}
