/*
 * Checks the tag filter's layout arithmetic, its selector and its popup. A fixture puts one
 * selector in a frame, counts how often its change signal fires and reads its model back as short
 * strings. The tests set a filter or new counts on the selector, then compare text, rows and
 * announcements. The popup works on the selector's own model, so an edit made there has to show in
 * the selector's text, filter and signal. The icon lookup is set before the selector is made and
 * cleared when the fixture goes.
 */
#include "filter/tags_filtercount.h"
#include "filter/tags_filterpopup.h"
#include "filter/tags_filterselector.h"
#include "install/tags_install.h"

#include "support/actions_testresources.h"

#include "document/setup_modelicons.h"
#include "screens/setup_tagfilter.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <memory>
#include <string>

namespace {

using kelm::String;
using tags::TagsFilterSelector;

TEST(TagFilterCount, TheCountEndsLeftOfTheCellsRightEdgeAndIsCentred)
{
    const wxRect cell(10, 20, 100, 18);
    // The cell's right edge is 10 + 100 = 110; less 3 of margin and the text's width of 12, x is
    // 95. The spare height of 18 - 10 = 8 is halved, so y is 20 + 4 = 24.
    EXPECT_EQ(tags::filterCountPosition(cell, wxSize(12, 10), 2), wxPoint(10 + 100 - 3 - 12, 24));
    EXPECT_EQ(tags::filterPopupHeight(15, 2), 23 * 5);
    // The height is bounded both ways: two rows take 5 units of 23, 40 rows stop at 19 units, and
    // no rows still get 4.
    EXPECT_EQ(tags::filterPopupHeight(15, 40), 23 * 19);
    EXPECT_EQ(tags::filterPopupHeight(15, 0), 23 * 4);
}

class TagsFilterTest : public ::testing::Test
{
protected:
    TagsFilterTest()
    {
        actions_test::loadShippedIcons();
        tags::installTagsArea();
        setNamedIconLookup([](const std::string& name) {
            return kelm::gui::wx::iconToVariant(kelm::gui::wx::findIcon(name));
        });
        frame = new wxFrame(nullptr, wxID_ANY, "tags filter");
        selector = new TagsFilterSelector(frame);
        // Member initialisers run before the constructor's body, so announced is already 0 when
        // the first signal can arrive.
        selector->filterChanged.connect([this] { ++announced; });
        testsupport::showAloneInFrame(*frame, *selector, wxSize(260, 40), false);
    }
    ~TagsFilterTest() override
    {
        setNamedIconLookup({});
        frame->Destroy();
        // Destroy only queues a top-level window for deletion, and the selector goes with it as
        // its child. Running the loop until the frame has left the queue keeps it from living on
        // into the next test. The pointer serves only as an address to compare here.
        testsupport::runEventLoopUntil([this] { return !wxTheApp->IsScheduledForDestruction(frame); });
    }

    std::string text() const { return selector->edit->value().toUtf8(); }
    // Each row becomes its name, its count and " x" if checked, so "Race 2" is an unchecked tag on
    // two entries and "Snow 0 x" a checked one on none.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> shown;
        for (const TagFilterItemPtr& row : selector->model().rows())
            shown.push_back(row->name.toUtf8() + " " + std::to_string(row->count) + (row->checked ? " x" : ""));
        return shown;
    }

    // Four entries that give Race 2, Track 1 and Wet 1. The entry without tags counts as Untagged,
    // and the one passed with true counts as Favourites besides its two tags.
    static void countLibrary(TagFilterModel& counts)
    {
        counts.countEntry(String(L"Race;Track"), true);
        counts.countEntry(String(L"Race"), false);
        counts.countEntry(String(L"Wet"), false);
        counts.countEntry(String(L""), false);
    }

    wxFrame* frame = nullptr;
    TagsFilterSelector* selector = nullptr;
    int announced = 0;
};

TEST_F(TagsFilterTest, SetFilterAnnouncesAndCountsKeepTheChosenTags)
{
    EXPECT_EQ(text(), "(None)");
    EXPECT_TRUE(selector->edit->IsEditable() == false);

    TagFilter filter;
    filter.enabled = true;
    filter.tags.insert(String(L"Snow"));
    selector->setFilter(filter);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(selector->filter() == filter);
    // Only Snow was inserted: Untagged and Favourites are on in a default TagFilter.
    EXPECT_EQ(text(), "Any Of: Untagged, Favourites, Snow");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Untagged 0 x", "Favourites 0 x", "Snow 0 x"}));
    selector->setFilter(filter);
    // Setting an equal filter announces again; the selector does not compare it with the old one
    // first.
    EXPECT_EQ(announced, 2);

    TagFilterModel counts;
    countLibrary(counts);
    selector->updateCounts(counts);
    EXPECT_EQ(announced, 2);
    EXPECT_TRUE(selector->filter() == filter);
    // New counts replace the numbers but keep the checks and stay silent. Snow is on no counted
    // entry, yet its row remains because the filter names it, in name order between Race and
    // Track.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Untagged 1 x", "Favourites 1 x", "Race 2", "Snow 0 x", "Track 1",
                                                "Wet 1"}));

    // Each kind of choice has its icon.
    const auto iconAt = [this](int row) {
        return selector->model().data(selector->model().index(row, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::Image);
    };
    using kelm::gui::wx::findIcon;
    using kelm::gui::wx::iconFromVariant;
    EXPECT_TRUE(iconFromVariant(iconAt(0)) == findIcon("radio-unchecked.png"));
    EXPECT_TRUE(iconFromVariant(iconAt(1)) == findIcon("star-filled.png"));
    EXPECT_TRUE(iconFromVariant(iconAt(2)) == findIcon("label.png"));
    // Shows that the comparison can fail at all; two icons that both came back empty might
    // otherwise pass the checks above.
    EXPECT_FALSE(iconFromVariant(iconAt(2)) == iconFromVariant(iconAt(0)));
}

TEST_F(TagsFilterTest, ThePopupEditsTheSelectorsModelAndIsReused)
{
    TagFilterModel counts;
    countLibrary(counts);
    selector->updateCounts(counts);
    TagFilter filter;
    filter.enabled = true;
    selector->setFilter(filter);
    // The setup above has announced already, so the count starts afresh for the popup's edits.
    announced = 0;

    selector->showPopup();
    tags::TagsFilterPopup* popup = selector->popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsShown());
    // Two of six rows checked: undetermined.
    EXPECT_EQ(popup->allTagsBox()->Get3StateValue(), wxCHK_UNDETERMINED);
    EXPECT_TRUE(popup->enabledBox()->GetValue());
    // Compares addresses: the grid edits the selector's model itself, not a copy, which is why the
    // edits below reach the selector.
    EXPECT_EQ(popup->grid()->model(), &selector->model());
    // The height asked for, cut to the room the display has below or above the selector.
    EXPECT_LE(popup->GetSize().y, tags::filterPopupHeight(kelm::gui::wx::defaultGuiFontHeight(), 6));
    EXPECT_GT(popup->grid()->GetSize().y, 0);
    // The popup window itself gets no paint of its own under the test display: once its list
    // has drawn, the whole popup is taken from the screen.
    testsupport::runPendingEvents();
    if (!testsupport::saveScreenshot(popup->grid(), "tagsfilterpopup").empty()) {
        const wxImage shown = testsupport::captureScreen(popup->GetScreenRect());
        if (shown.IsOk())
            shown.SaveFile((testsupport::screenshotFolder() / "tagsfilterpopup.png").string(), wxBITMAP_TYPE_PNG);
    }

    // A click on the check box of Race.
    const kelm::ModelIndex race = selector->model().index(2, 0, kelm::ModelIndex::invalid());
    // Row 2 is Race, after the fixed rows Untagged and Favourites. The value is set on the model
    // directly, with no mouse event.
    selector->model().setData(race, kelm::ValueRole::CheckState, kelm::Variant(true));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(text(), "Any Of: Untagged, Favourites, Race");

    // A click on the undetermined "All Tags" checks every row.
    wxCommandEvent click(wxEVT_CHECKBOX, popup->allTagsBox()->GetId());
    // The box is put into the unchecked state and the event carries 0 before the handler is called
    // directly. The handler still has to end with every row checked.
    popup->allTagsBox()->Set3StateValue(wxCHK_UNCHECKED);
    click.SetInt(0);
    click.SetEventObject(popup->allTagsBox());
    popup->allTagsBox()->onCheckBox(click);
    EXPECT_EQ(selector->model().checkState(), 1);
    EXPECT_EQ(popup->allTagsBox()->Get3StateValue(), wxCHK_CHECKED);
    EXPECT_EQ(text(), "Any Of: Untagged, Favourites, Race, Track, Wet");
    // Checking Track and Wet in one go raises the count from 1 to 2: one announcement for the
    // whole change, not one for each row.
    EXPECT_EQ(announced, 2);

    popup->modeStrip()->valueChanged.emit(TagFilterMode::All);
    EXPECT_EQ(selector->filter().mode, TagFilterMode::All);
    EXPECT_EQ(announced, 3);

    // A second click on "..." shows the same popup.
    popup->dismiss();
    // Dismissing leaves the popup object in place, so the pointer taken earlier stays valid and
    // must be the one shown again.
    selector->button->clicked.emit();
    EXPECT_EQ(selector->popup(), popup);
    EXPECT_TRUE(popup->IsShown());
    popup->dismiss();
}

} // namespace
