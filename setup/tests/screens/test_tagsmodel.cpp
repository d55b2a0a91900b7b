#include "screens/test_screenfixture.h"

#include "screens/setup_tagsmodel.h"

#include "storage_ids.h"

#include "base/kelm_miscexceptions.h"
#include "data/kelm_archive.h"
#include "model/kelm_properties.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

class TagsModelTest : public screentest::ScreenFixture
{
protected:
    void SetUp() override { build({1, 2, 3}); }

    SetupItem& item(std::uint16_t number = 1) { return *m_screen->page(number); }
    kelm::RCPtr<SetupItem> ref(std::uint16_t number = 1) { return m_screen->page(number); }
    std::string tagsText(std::uint16_t number = 1) { return item(number).getString(VID_TAGS).toUtf8(); }
    void setTags(const std::string& text, std::uint16_t number = 1)
    {
        edit([&] { item(number).setUtf8(VID_TAGS, text.c_str()); });
    }
    static std::vector<std::string> rowsOf(const TagsModel& tags)
    {
        std::vector<std::string> rows;
        for (const kelm::String& row : tags.rows())
            rows.push_back(row.toUtf8());
        return rows;
    }
    std::string lastStep() const { return m_history->entryCommand(m_history->undoPosition() - 1)->text().toUtf8(); }

    kelm::Property& tagsProperty(std::uint16_t number)
    {
        kelm::FlatPropertyModel& list = m_screen->screenPage(number)->properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row) {
            if (list.rowAt(row)->property->name().toUtf8() == "screen/tags")
                return *list.rowAt(row)->property;
        }
        throw std::runtime_error("no tags property");
    }
};

TEST_F(TagsModelTest, RowsAreTheNonEmptyNamesOfTheStoredText)
{
    const struct
    {
        const char* text;
        std::vector<std::string> rows;
    } cases[] = {
        {"", {}}, {"Track", {"Track"}}, {"a;;b;", {"a", "b"}}, {"a;a", {"a", "a"}}, {"Track;Race day", {"Track", "Race day"}},
    };
    for (const auto& c : cases) {
        setTags(c.text);
        const TagsModel tags{ref()};
        EXPECT_EQ(rowsOf(tags), c.rows) << c.text;
    }
    // Storing the rows of a;;b; writes the tidy text.
    setTags("a;;b;");
    TagsModel tags{ref()};
    edit([&] { tags.store(); });
    EXPECT_EQ(tagsText(), "a;b");
}

TEST_F(TagsModelTest, EditsAreNamedStepsThatWriteOnlyChangedText)
{
    TagsModel tags{ref()};
    const std::string page = m_screen->page(1)->displayName().toUtf8();
    tags.addTag(kelm::String(L"Track"));
    EXPECT_EQ(tagsText(), "Track");
    EXPECT_EQ(lastStep(), "Add tag \"Track\" to " + page);

    const std::int64_t revision = m_model->revision();
    tags.addTag(kelm::String(L"Track"));
    EXPECT_EQ(m_model->revision(), revision);
    EXPECT_EQ(rowsOf(tags), (std::vector<std::string>{"Track"}));

    const std::uint32_t steps = m_history->undoPosition();
    tags.addTags({kelm::String(L"a"), kelm::String(L"b")});
    EXPECT_EQ(tagsText(), "Track;a;b");
    EXPECT_EQ(m_history->undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Add multiple tags to " + page);

    tags.removeTag(kelm::String(L"a"));
    EXPECT_EQ(tagsText(), "Track;b");
    EXPECT_EQ(lastStep(), "Remove tag \"a\" from " + page);
    const std::int64_t afterRemove = m_model->revision();
    tags.removeTag(kelm::String(L"missing"));
    EXPECT_EQ(m_model->revision(), afterRemove);
}

TEST_F(TagsModelTest, ModelsFollowTheItemThroughUndoAndOtherWriters)
{
    TagsModel first{ref()};
    TagsModel second{ref()};
    first.addTag(kelm::String(L"a"));
    first.addTag(kelm::String(L"b"));
    EXPECT_EQ(rowsOf(second), (std::vector<std::string>{"a", "b"}));
    m_history->undo();
    EXPECT_EQ(rowsOf(first), (std::vector<std::string>{"a"}));
    EXPECT_EQ(rowsOf(second), (std::vector<std::string>{"a"}));
    // An edit of another item is not followed.
    setTags("x", 2);
    EXPECT_EQ(rowsOf(first), (std::vector<std::string>{"a"}));
}

TEST_F(TagsModelTest, NamesThatHoldTheSeparatorOrNothingLandAsTheItemReadsThem)
{
    struct Case
    {
        std::vector<std::wstring> names;
        std::string text;
    };
    const Case cases[] = {
        {{L"Track;Pit", L"a"}, "Track;Pit;a"},
        {{L"", L"a", L""}, "a"},
        {{L"a", L"a"}, "a;a"},
        {{L";"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setTags("old");
        std::stringstream stream;
        {
            std::vector<kelm::String> names;
            for (const std::wstring& name : c.names)
                names.emplace_back(name.c_str());
            kelm::Archive out(static_cast<std::ostream&>(stream), kelm::Archive::Save);
            out.serializeSequence(names);
        }
        TagsModel live{ref()};
        edit([&] {
            kelm::Archive in(static_cast<std::istream&>(stream), kelm::Archive::Load);
            live.serialize(in);
        });
        EXPECT_EQ(tagsText(), c.text);
        // The model shows what any reader of the item sees, and what it would store again.
        const TagsModel fresh{ref()};
        EXPECT_EQ(rowsOf(live), rowsOf(fresh));
        EXPECT_EQ(live.storedText().toUtf8(), c.text);
    }

    // A name given straight to the model is split the same way once it is stored.
    setTags("");
    TagsModel live{ref()};
    live.addTag(kelm::String(L"x;y"));
    EXPECT_EQ(tagsText(), "x;y");
    EXPECT_EQ(rowsOf(live), (std::vector<std::string>{"x", "y"}));
    live.removeTag(kelm::String(L"x"));
    EXPECT_EQ(tagsText(), "y");
}

TEST(FormatTagsText, ShowsTheNamesCommaSeparatedOrNone)
{
    EXPECT_EQ(formatTagsText(kelm::String()).toUtf8(), "Tags: none");
    EXPECT_EQ(formatTagsText(kelm::String(L"a;b")).toUtf8(), "Tags: a, b");
    EXPECT_EQ(formatTagsText(kelm::String(L"Track;Race day")).toUtf8(), "Tags: Track, Race day");
}

// ---- the tags property of pages ----

TEST_F(TagsModelTest, ThePropertyShowsAPlaceholderAndHasNoVariantForm)
{
    setTags("Track;Race day");
    kelm::Property& tags = tagsProperty(1);
    EXPECT_EQ(tags.valueText().toUtf8(), "{tags}");
    try {
        static_cast<void>(tags.toVariant());
        ADD_FAILURE() << "no exception";
    } catch (const kelm::PropertyError& error) {
        EXPECT_EQ(kelm::String(error.what()).toUtf8(), "Tags: Property not convertable to variant");
    }
    try {
        tags.setFromVariant(kelm::Variant(kelm::String(L"x")));
        ADD_FAILURE() << "no exception";
    } catch (const kelm::PropertyError& error) {
        EXPECT_EQ(kelm::String(error.what()).toUtf8(), "Tags: Property not convertable from variant");
    }
    EXPECT_EQ(tagsText(), "Track;Race day");
}

TEST_F(TagsModelTest, PropertiesAreEqualByItemAndCombineOverSeveralPages)
{
    kelm::Property& first = tagsProperty(1);
    EXPECT_TRUE(first.hasSameValue(&tagsProperty(1)));
    EXPECT_FALSE(first.hasSameValue(&tagsProperty(2)));
    kelm::Property* const all[] = {&first, &tagsProperty(2), &tagsProperty(3)};
    const kelm::RCPtr<kelm::Property> multi = first.makeMultiProperty(all);
    ASSERT_TRUE(multi);
    const auto* typed = dynamic_cast<const TagsPropertyBase*>(multi.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->value().get(), &item(1));
    EXPECT_FALSE(multi->isValueUniform());

    // Properties of one item agree.
    kelm::Property* const same[] = {&first, &first};
    EXPECT_TRUE(first.makeMultiProperty(same)->isValueUniform());

    // A property of another type spoils the combination.
    kelm::FlatPropertyModel& list = m_screen->screenPage(2)->properties().flatList();
    kelm::Property* const mixed[] = {&first, list.rowAt(0)->property.get()};
    EXPECT_FALSE(first.makeMultiProperty(mixed));
}

TEST_F(TagsModelTest, ArchivingThePropertyAndLoadingItBackRestoresTheText)
{
    setTags("Track;Race day");
    std::stringstream stream;
    {
        kelm::Archive out(static_cast<std::ostream&>(stream), kelm::Archive::Save);
        tagsProperty(1).serialize(out);
    }
    setTags("other");
    edit([&] {
        kelm::Archive in(static_cast<std::istream&>(stream), kelm::Archive::Load);
        tagsProperty(1).serialize(in);
    });
    EXPECT_EQ(tagsText(), "Track;Race day");
    // Loaded into another page, the same names land there.
    stream.clear();
    stream.seekg(0);
    edit([&] {
        kelm::Archive in(static_cast<std::istream&>(stream), kelm::Archive::Load);
        tagsProperty(2).serialize(in);
    });
    EXPECT_EQ(tagsText(2), "Track;Race day");
}

} // namespace
