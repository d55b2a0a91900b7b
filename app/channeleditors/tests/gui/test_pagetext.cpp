// The text channel's page over fixture channels: binding makes the channel a text channel
// once and a refresh writes nothing, the simple form of a new channel with its append row,
// the "Advanced" box with the "Simplify list?" question answered both ways, and Add and
// Remove on the shown model.
#include "test_channelcontrolsfixture.h"

#include "pages/channeleditors_pagetext.h"

#include "channels/setup_bitstringitems.h"
#include "document/setup_setup.h"

#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_modelselection.h"

#include <string>
#include <vector>

namespace {

using Row = BitStringModelBase::Row;

} // namespace

// Each test starts with a page that has no channel yet. The constructor makes the user channel and
// the page but leaves the binding to the test, so that the edits made by binding can be counted.
class PageTextTest : public ChannelControlsTest
{
protected:
    PageTextTest()
    {
        channel = userChannel("Gear Text");
        // The history is emptied once the channel exists, so that the one step expected after
        // bind() comes from the binding and not from making the channel.
        m_history.clearUndo();
        // The page is a child window of the frame, which deletes it, so the fixture keeps a plain
        // pointer.
        page = inFrame(new ChannelEditorPageText(frame.get()), wxSize(560, 320));
    }

    void bind()
    {
        // Pending changes are applied before the events run, so that a test reads the page and the
        // history after both have settled. Calling this again hands the page the same channel.
        page->setChannel(kelm::GuardedPtr<Channel>(channel.get()));
        channels().applyPendingChanges();
        testsupport::runPendingEvents();
    }

    // Masks 1 and 2 at priorities 1 and 2, in advanced mode: simple form cannot show them.
    void fillAdvanced()
    {
        // Needs bind() first, because the items go under the sensor item that binding gives the
        // channel.
        const Row sensor = page->sensorItem();
        edit([&] {
            for (const std::uint32_t mask : {1u, 2u}) {
                // The index -1 appends, so the item with mask 1 comes first and priorities() reads
                // {1, 2}.
                const Row item = sensor->insertChild(TID_GROUP, -1);
                item->insertValueT(VID_LONG_BITMASK, mask);
                item->insertValueT(VID_PRIORITY, static_cast<std::uint16_t>(mask));
                item->setString(VID_VARSTR, kelm::String(mask == 1 ? L"Bit 0" : L"Bit 1"));
            }
            sensor->insertValueT(VID_KEY_ID, std::uint8_t{0});
        });
        // Cleared after the items are in, so that steps() starts empty for whatever the test does
        // next.
        m_history.clearUndo();
        testsupport::runPendingEvents();
    }

    std::vector<int> priorities()
    {
        // Priorities are listed in item order, not sorted. A renumbering therefore shows as a
        // different sequence, such as {2, 1} after {1, 2}.
        std::vector<int> out;
        for (const Row& item : BitStringModelBase::items(page->sensorItem()))
            out.push_back(BitStringModelBase::itemPriority(item));
        return out;
    }

    // The recorded steps after the history's first row, "Original State".
    std::vector<std::string> steps()
    {
        // The first row goes only when it carries that text, so an empty history gives an empty
        // list.
        std::vector<std::string> rows = history();
        if (!rows.empty() && rows.front() == "Original State")
            rows.erase(rows.begin());
        return rows;
    }

    kelm::GuardedPtr<UnifiedChannel> channel;
    ChannelEditorPageText* page = nullptr;
};

TEST_F(PageTextTest, BindingMakesATextChannelOnceAndARefreshWritesNothing)
{
    bind();
    ASSERT_TRUE(page->sensorItem());
    EXPECT_EQ(page->sensorItem()->typeId(), TID_BIT_STRING);
    const std::vector<std::string> afterBinding = steps();
    EXPECT_EQ(afterBinding.size(), 1u);
    // The revision is compared as well as the steps, to cover a write that moves the revision
    // without adding a history row.
    const std::int64_t revision = model().revision();
    bind();
    page->refresh();
    EXPECT_EQ(steps(), afterBinding);
    EXPECT_EQ(model().revision(), revision);

    // A new text channel is simple and shows its append row only.
    EXPECT_FALSE(page->advancedBox()->GetValue());
    // Addresses are compared because currentModel() returns a reference to one of the page's two
    // models.
    EXPECT_EQ(&page->currentModel(), &page->simpleModel());
    // With no items the one row is the append row. Each item adds a row, so two items give three.
    EXPECT_EQ(page->currentModel().rowCount(kelm::ModelIndex()), 1);
    EXPECT_EQ(page->currentModel().columnTitle(0, kelm::ModelIndex()), kelm::String(L"Value"));
    EXPECT_EQ(page->advancedModel().columnCount(kelm::ModelIndex()), 3);
}

TEST_F(PageTextTest, ClearingAdvancedOnAListSimpleFormCannotShowAsksFirst)
{
    bind();
    fillAdvanced();
    // The items were written past the page, so it is refreshed before its box and model are read.
    page->refresh();
    EXPECT_TRUE(page->advancedBox()->GetValue());
    EXPECT_EQ(&page->currentModel(), &page->advancedModel());
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "page-text-advanced");

    std::vector<std::string> asked;
    {
        // While it is in scope, the presenter answers dialogs in place of a user, and the
        // handler's return value is the dialog's result.
        const controlstest::Presenter presenter([&](wxDialog& dialog) {
            // The cast is to a reference, so a dialog of another class throws and fails the test.
            auto& task = dynamic_cast<kelm::gui::wx::TaskDialog&>(dialog);
            asked.push_back(std::string(dialog.GetTitle().utf8_str()) + " / " +
                            std::string(task.headingLabel()->GetLabel().utf8_str()));
            return 5101;
        });
        // In wxWidgets, setting a check box from code sends no event, so the handler is called by
        // hand.
        page->advancedBox()->SetValue(false);
        page->onAdvancedToggled(false);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"Text Channel / Simplify list?"}));
    // The test cleared the box just before, so a ticked box here means that the page put it back
    // when the question was refused.
    EXPECT_TRUE(page->advancedBox()->GetValue());
    EXPECT_TRUE(steps().empty());
    EXPECT_EQ(priorities(), (std::vector<int>{1, 2}));

    {
        const controlstest::Presenter presenter([](wxDialog&) { return 5102; });
        page->advancedBox()->SetValue(false);
        page->onAdvancedToggled(false);
    }
    // In simple order the larger mask has the smaller priority number. Masks 1 and 2 had
    // priorities 1 and 2, so they become 2 and 1.
    EXPECT_EQ(priorities(), (std::vector<int>{2, 1}));
    EXPECT_EQ(steps(), (std::vector<std::string>{"Prioritize Text Sensor", "Change advanced channel text mode"}));
    EXPECT_FALSE(page->advancedBox()->GetValue());
    EXPECT_EQ(&page->currentModel(), &page->simpleModel());
}

TEST_F(PageTextTest, AListInDescendingOrderSwitchesWithoutAQuestion)
{
    bind();
    fillAdvanced();
    // The first mask goes from 1 to 4, so the masks read 4, 2 with priorities 1, 2. The larger
    // mask already has the smaller number and there is nothing to renumber.
    edit([&] { BitStringModelBase::itemAt(page->sensorItem(), 0)->insertValueT(VID_LONG_BITMASK, std::uint32_t{4}); });
    m_history.clearUndo();
    page->refresh();
    // Any dialog fails the test here; the return value just lets that dialog end.
    const controlstest::Presenter presenter([](wxDialog&) -> int {
        ADD_FAILURE() << "no question expected";
        return 5101;
    });
    page->advancedBox()->SetValue(false);
    page->onAdvancedToggled(false);
    EXPECT_EQ(steps(), (std::vector<std::string>{"Change advanced channel text mode"}));
    EXPECT_EQ(priorities(), (std::vector<int>{1, 2}));
}

TEST_F(PageTextTest, AddAndRemoveWorkOnTheShownModel)
{
    bind();
    m_history.clearUndo();
    page->onAddClicked();
    page->onAddClicked();
    EXPECT_EQ(BitStringModelBase::itemCount(page->sensorItem()), 2);
    EXPECT_EQ(page->currentModel().rowCount(kelm::ModelIndex()), 3);
    EXPECT_EQ(steps(), (std::vector<std::string>{"Append to Text Sensor", "Append to Text Sensor"}));

    // AllColumns selects the whole of row 0, which is the first item and not the append row.
    page->editor().grid()->setSelection(kelm::ModelSelection(kelm::ModelIndex(0, kelm::ModelIndex::AllColumns)));
    page->onRemoveClicked();
    EXPECT_EQ(BitStringModelBase::itemCount(page->sensorItem()), 1);
    EXPECT_EQ(steps().back(), "Erase text sensor items");
}

TEST_F(PageTextTest, TypingIntoTheAppendRowsEditorsMakesItemsInSimpleOrder)
{
    bind();
    m_history.clearUndo();
    BitStringModel& model = page->currentModel();
    // Each cell's in-place editor, as the grid makes it, given its text and Enter.
    const auto typeInCell = [&](int row, int column, const wchar_t* text) {
        wxWindow* window = model.createEditor(frame.get(), model, model.index(row, column, kelm::ModelIndex()),
                                              kelm::gui::wx::ModelEditorStyle{}, nullptr);
        auto* edit = dynamic_cast<kelm::gui::wx::TextEdit*>(window);
        // ASSERT_NE returns from the lambda alone, so the test body goes on after a failure here.
        ASSERT_NE(edit, nullptr);
        edit->SetFocus();
        edit->SelectAll();
        edit->WriteText(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, edit->GetId());
        enter.SetEventObject(edit);
        // ProcessEvent runs the handlers before it returns, so the text is in the model by the
        // time the editor is destroyed.
        edit->GetEventHandler()->ProcessEvent(enter);
        edit->Destroy();
    };
    // Column 1 of the append row takes the text. One entry both makes the item and sets its text,
    // yet it is recorded as a single step.
    typeInCell(0, 1, L"Neutral");
    ASSERT_EQ(BitStringModelBase::itemCount(page->sensorItem()), 1);
    EXPECT_EQ(BitStringModelBase::itemText(BitStringModelBase::itemAt(page->sensorItem(), 0)), kelm::String(L"Neutral"));
    EXPECT_EQ(priorities(), (std::vector<int>{1}));
    EXPECT_EQ(steps(), (std::vector<std::string>{"Set Text Sensor Item Text"}));

    typeInCell(0, 0, L"1");
    // Row 0 is now an item, so row 1 is the append row; after this entry the append row is row 2.
    typeInCell(1, 0, L"5");
    typeInCell(2, 0, L"3");
    // The masks are 1, 5, 3 in rows 0 to 2. The largest, 5, gets priority 1, then 3 gets 2 and 1
    // gets 3.
    EXPECT_EQ(priorities(), (std::vector<int>{3, 1, 2}));
    // Row 1 still shows 5: the priorities are renumbered but the rows stay in the order they were
    // typed.
    EXPECT_EQ(model.displayText(model.index(1, 0, kelm::ModelIndex()), kelm::ValueRole::DisplayText), kelm::String(L"5"));
    EXPECT_EQ(model.rowCount(kelm::ModelIndex()), 4);
}
