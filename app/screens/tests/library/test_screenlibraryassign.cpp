/*
 * Covers two ways a screen's data is copied: a ScreenInfo going through its XML form and back, and
 * a library item being put onto a page of the open setup. The archive tests call the same
 * serialize in both directions and compare whole records. The assign test works on the fixture's
 * setup, model and undo history, and counts history rows around the call to see what one
 * assignment records.
 */
#include "library/test_libraryfixture.h"

#include "library/screens_screenlibraryitem.h"
#include "library/screens_screenlibrarysource.h"

#include "screens/setup_screen.h"
#include "screens/setup_screenpage.h"

#include "support/test_setupfixture.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "xml/kelm_archivexml.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The values strain the XML form: the name holds characters that need escaping, the comment a line
// break, and the flags are mixed so that a reader treating them all alike is noticed.
ScreenInfo fullRecord()
{
    ScreenInfo info;
    info.page = 42;
    info.imageHash = "0123456789abcdef0123456789abcdef01234567";
    info.name = kelm::String(L"Race <wet> & \"dry\"");
    info.comment = kelm::String(L"line one\nline two");
    info.tags = kelm::String(L"wet;night");
    info.favourite = true;
    info.used = false;
    info.isDefault = true;
    info.hasEvents = true;
    info.enabled = false;
    return info;
}

// Takes a copy because serialize also loads, so it needs an object it may change.
kelm::String written(ScreenInfo info)
{
    kelm::ArchiveXml archive(kelm::Archive::Save);
    archive.beginElement(L"item");
    info.serialize(archive);
    archive.endElement();
    kelm::String text;
    archive.toString(text, false);
    return text;
}

// The record passed in is the starting state: what the text lacks keeps the caller's value, and
// without an item element it comes back unchanged.
ScreenInfo readInto(ScreenInfo info, const kelm::String& text)
{
    kelm::ArchiveXml archive(kelm::Archive::Load);
    archive.parse(text);
    if (archive.beginElement(L"item"))
        info.serialize(archive);
    archive.endElement();
    return info;
}

TEST(ScreenInfoArchive, EveryFieldSurvivesAWriteAndARead)
{
    const ScreenInfo info = fullRecord();
    EXPECT_EQ(readInto(ScreenInfo{}, written(info)), info);
}

TEST(ScreenInfoArchive, MissingAttributesAndElementsLeaveTheirFields)
{
    ScreenInfo before = fullRecord();
    const ScreenInfo read = readInto(before, kelm::String(L"<item page=\"7\" name=\"N\"><tags>a</tags></item>"));
    EXPECT_EQ(read.page, 7);
    EXPECT_EQ(read.name.toUtf8(), "N");
    EXPECT_EQ(read.tags.toUtf8(), "a");
    // Everything not in the text is as it was, "is_default" and "comment" among them.
    before.page = 7;
    before.name = kelm::String(L"N");
    before.tags = kelm::String(L"a");
    EXPECT_EQ(read, before);
}

class ScreenLibraryAssignTest : public LibraryFixture
{
};

TEST_F(ScreenLibraryAssignTest, ASetupItemCopiesItsPageInOneUndoStep)
{
    addPage(2, "Speed")->setString(VID_NAME, kelm::String(L"Race"));
    addPage(4, "4.");
    const auto source = std::make_shared<ScreenLibrarySourceSetup>(&cache(), setup());
    ASSERT_EQ(source->itemCount(), 2);
    // Counted after the pages were added, so their own history rows don't blur the comparison.
    const std::size_t rowsBefore = setuptest::historyRows(m_history).size();

    // Item 0 is page 2. Page 4 had a gauge of its own, so the single "Speed" gauge found
    // afterwards shows that the content is replaced, not added to.
    source->getItem(0)->assignTo(*screen().screenPage(4));

    const kelm::RCPtr<SetupItemImpl> target = model().page(4);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->getString(VID_NAME).toUtf8(), "Race");
    ASSERT_EQ(target->childCount(TID_GAUGE), 1);
    EXPECT_EQ(target->childAt(TID_GAUGE, 0)->getString(VID_VARSTR).toUtf8(), "Speed");
    const std::vector<std::string> rows = setuptest::historyRows(m_history);
    ASSERT_EQ(rows.size(), rowsBefore + 1);
    EXPECT_EQ(rows.back(), "Assign page from library");

    // The "All Screens" item refuses.
    const auto grid = std::make_shared<ScreensListGridLibrarySource>(&cache(), setup());
    try {
        grid->getItem(0)->assignTo(*screen().screenPage(4));
        FAIL() << "All Screens assigned";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message().toUtf8(), "Invalid request");
    }
}

} // namespace
