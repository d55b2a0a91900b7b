// The two-list channel selector panel over a recording interface: both lists sorted by name,
// the arrow buttons and row activation handing the selection over in the interface's own
// rows, an empty selection passed as it is, nothing without an interface, its help ids, and the
// screenshot "channel-selector-panel".
#include "lists/channeleditors_channelselectorpanel.h"

#include "test_channellistsfixture.h"

#include "channels/setup_channelselectorinterface.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"

#include <string>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

using Names = std::vector<std::string>;

// Keeps two lists and records each call with the names of the rows it was given.
class RecordingSelector : public ChannelSelectorInterface
{
public:
    ChannelModel& availableChannels() override { return available; }
    ChannelModel& selectedChannels() override { return selected; }
    // The names are looked up in the list the call is about, so the recorded text is right only if
    // the panel passes rows of that list and not the rows of its sorted grid.
    void addChannels(const kelm::ModelSelection& rows) override { calls.push_back("add " + names(available, rows)); }
    void removeChannels(const kelm::ModelSelection& rows) override { calls.push_back("remove " + names(selected, rows)); }
    void apply() override { calls.push_back("apply"); }
    void revert() override { calls.push_back("revert"); }

    // Writes each row as its name in brackets, in the order the selection yields them: rows 1 and
    // 0 of the available list give "[Brake][Oil]". A row outside the list becomes "[?]" instead of
    // being read, and an empty selection gives an empty string.
    static std::string names(const ChannelModel& list, const kelm::ModelSelection& rows)
    {
        std::string out;
        for (const kelm::ModelIndex& index : rows)
            out += "[" + (list.isValidRow(index.row()) ? list.rowAt(index.row())->name().toUtf8() : std::string("?")) + "]";
        return out;
    }

    ChannelModel available;
    ChannelModel selected;
    Names calls;
};

// The panel belongs to the frame inherited from the base fixture, while the selector is a member
// here, so the selector is destroyed first.
class ChannelSelectorPanelTest : public ChannelListsTest
{
protected:
    // The names go in unsorted, so a row's place in the list differs from its place in the sorted
    // grid. The panel is left without an interface, and a test that needs the lists sets it
    // itself.
    ChannelSelectorPanelTest()
    {
        for (const char* name : {"Oil", "Brake", "Engine", "crab"})
            selector.available.rows().push_back(named(name));
        for (const char* name : {"Gear", "ENG TEMP"})
            selector.selected.rows().push_back(named(name));
        panel = inFrame(new ChannelSelectorPanel(frame.get()), wxSize(420, 300));
    }
    // Detaches the panel while the selector still exists: this body runs before the members are
    // destroyed, and the panel outlives them with the frame. Without it the panel would keep a
    // pointer to a dead interface.
    ~ChannelSelectorPanelTest() override
    {
        if (panel != nullptr)
            panel->setInterface(nullptr);
    }

    // Reads the first column through the grid itself, top to bottom, so the result is the order on
    // screen and not that of the interface's list.
    static Names shown(const gui::ModelGridAuto& grid)
    {
        Names names;
        auto& mutableGrid = const_cast<gui::ModelGridAuto&>(grid);
        for (int row = 0; row < mutableGrid.model()->rowCount(); ++row)
            names.push_back(mutableGrid.cellText(row, 0).toUtf8());
        return names;
    }

    // The rows are grid rows, counted in sorted order. Each is added as a whole-row index, and the
    // new selection replaces the one before.
    static void selectRows(gui::ModelGridAuto& grid, std::initializer_list<int> rows)
    {
        kelm::ModelSelection selection;
        for (const int row : rows)
            selection.add(kelm::ModelIndex(row, kelm::ModelIndex::AllColumns));
        grid.setSelection(selection);
    }

    // Sends the button event straight to the button's handler without a mouse. ProcessEvent
    // returns after the handlers have run, so the recorded calls can be checked at once.
    static void click(gui::Button& button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button.GetId());
        event.SetEventObject(&button);
        button.GetEventHandler()->ProcessEvent(event);
    }

    RecordingSelector selector;
    ChannelSelectorPanel* panel = nullptr;
};

} // namespace

TEST_F(ChannelSelectorPanelTest, ShowsBothListsSortedByName)
{
    EXPECT_EQ(panel->availableLabel()->fullText(), L"Available");
    EXPECT_EQ(panel->selectedLabel()->fullText(), L"Selected");
    EXPECT_EQ(panel->moveToSelectedButton()->GetLabel(), L"");
    EXPECT_TRUE(shown(*panel->availableGrid()).empty()) << "nothing without an interface";
    panel->setInterface(&selector);
    // "crab" between "Brake" and "Engine" shows that case is ignored; sorted by character code it
    // would come last.
    EXPECT_EQ(shown(*panel->availableGrid()), (Names{"Brake", "crab", "Engine", "Oil"}));
    EXPECT_EQ(shown(*panel->selectedGrid()), (Names{"ENG TEMP", "Gear"}));
    EXPECT_EQ(gui::helpIdOf(panel->availableGrid()), "ChannelSelectorPanel/availableGrid");
    EXPECT_EQ(gui::helpIdOf(panel->moveToAvailableButton()), "ChannelSelectorPanel/moveToAvailableButton");
    EXPECT_EQ(gui::helpIdOf(panel->selectedLabel()), "ChannelSelectorPanel/selectedLabel");
}

TEST_F(ChannelSelectorPanelTest, TheArrowsAndActivatedRowsHandOverTheSelectionInTheListsRows)
{
    click(*panel->moveToSelectedButton());
    EXPECT_TRUE(selector.calls.empty()) << "no interface, nothing happens";
    panel->setInterface(&selector);

    // Grid rows 0 and 3 are Brake and Oil, which are rows 1 and 0 of the interface's list. Passed
    // on untranslated, they would be recorded as Oil and crab.
    selectRows(*panel->availableGrid(), {0, 3});
    click(*panel->moveToSelectedButton());
    // Grid row 1 is Gear, row 0 of the selected list. The recorder moves nothing between the
    // lists, so the row numbers hold for the whole test.
    selectRows(*panel->selectedGrid(), {1});
    click(*panel->moveToAvailableButton());
    // With nothing selected the arrow still makes the call, recorded as "add " with no name after
    // it.
    panel->availableGrid()->clearSelection();
    click(*panel->moveToSelectedButton());
    selectRows(*panel->availableGrid(), {2});
    panel->availableGrid()->activated.emit(kelm::ModelIndex(2, 0));
    selectRows(*panel->selectedGrid(), {0});
    panel->selectedGrid()->activated.emit(kelm::ModelIndex(0, 0));
    // The full list is compared, so an extra call, a missing one or a stray apply or revert fails
    // the test as well as a wrong name.
    EXPECT_EQ(selector.calls, (Names{"add [Brake][Oil]", "remove [Gear]", "add ", "add [Engine]", "remove [ENG TEMP]"}));
}

TEST_F(ChannelSelectorPanelTest, Screenshot)
{
    panel->setInterface(&selector);
    selectRows(*panel->availableGrid(), {1});
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "channel-selector-panel");
}
