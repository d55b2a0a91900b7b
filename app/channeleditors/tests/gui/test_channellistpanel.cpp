// The channel list panel over the test setup: its filter and "Show Predefined", the search
// table, the empty label, add and remove with the selection that follows and the refusals
// shown, the selection kept by channel, the owner's proxy, the context menu with "Copy Names"
// and "Show in CAN tab", and the screenshot "channel-list-panel" with a search active.
#include "lists/channeleditors_channellistpanel.h"

#include "test_channellistsfixture.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_modelproxy.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

using Names = std::vector<std::string>;

// Message boxes become the last error text while it lives, as under automation.
class Suppressed
{
public:
    // The suppression is a counter, so these objects can be nested. The last error text is cleared
    // as well, so that a message left by an earlier test cannot satisfy a check in this one.
    Suppressed()
    {
        ++gui::msgbox::messageBoxSuppression();
        gui::msgbox::setLastErrorText(kelm::String());
    }
    ~Suppressed() { --gui::msgbox::messageBoxSuppression(); }
    // A copy would count down a second time for a single count up and let message boxes appear too
    // early.
    Suppressed(const Suppressed&) = delete;
    Suppressed& operator=(const Suppressed&) = delete;
};

class ChannelListPanelTest : public ChannelListsTest
{
protected:
    // Both hooks are static and outlive the test, while the lambdas put there refer to its local
    // variables. Clearing them here also covers a test that an ASSERT ended early, and it happens
    // before the base class destroys the windows.
    ~ChannelListPanelTest() override
    {
        ChannelListPanel::setShowInCanTabHook(nullptr);
        ChannelListPanel::setMenuPresenter(nullptr);
    }

    // Connects to filterModelChanged before the caller can pass a setup, so models holds each
    // announcement from the first setSetup on. The panel is created with the frame as its parent,
    // which destroys it; tests keep only a plain pointer.
    ChannelListPanel* makePanel(ChannelFilterFlags filter = ChannelFilterFlags())
    {
        auto* made = new ChannelListPanel(frame.get(), filter);
        made->filterModelChanged.connect(
            [this](const kelm::RefCountedGuardedPtr<ChannelFilterModel>& shown) { models.push_back(shown.get()); });
        return inFrame(made, wxSize(300, 460));
    }

    // Reads the model the grid shows, after the filter, the owner's proxy and the search, so a
    // position in the result is a grid row. The texts are display texts: a channel with units
    // appears as "Oil Temp [°C]", not as "Oil Temp".
    static Names visible(ChannelListPanel& panel)
    {
        Names names;
        kelm::Model& shown = panel.shownModel();
        for (int row = 0; row < shown.rowCount(); ++row)
            names.push_back(shown.displayText(shown.index(row, 0, kelm::ModelIndex::invalid()), kelm::ValueRole::DisplayText).toUtf8());
        return names;
    }

    static bool shows(ChannelListPanel& panel, const std::string& name)
    {
        const Names names = visible(panel);
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // Selects the grid rows showing the names, in that order.
    static void select(ChannelListPanel& panel, const Names& wanted)
    {
        // The rows are taken once and each name's position becomes the row to select, across all
        // columns. The selection is set in one go at the end and replaces the previous one.
        const Names names = visible(panel);
        kelm::ModelSelection selection;
        for (const std::string& name : wanted) {
            const auto at = std::find(names.begin(), names.end(), name);
            // A failing ASSERT leaves only this helper, not the test that called it. As the grid
            // has not been touched by then, the old selection stays.
            ASSERT_NE(at, names.end()) << name;
            selection.add(kelm::ModelIndex(static_cast<int>(at - names.begin()), kelm::ModelIndex::AllColumns));
        }
        panel.grid()->setSelection(selection);
    }

    // Goes by the channels and their plain names, without units, so these can differ from the
    // texts select() takes.
    static Names selectedNames(ChannelListPanel& panel)
    {
        Names names;
        for (const kelm::GuardedPtr<Channel>& channel : panel.selectedChannels())
            names.push_back(channel->name().toUtf8());
        return names;
    }

    static std::vector<int> gridRows(ChannelListPanel& panel)
    {
        std::vector<int> rows = panel.grid()->selection().sortedRows();
        return rows;
    }

    // Separators become "-" so that the grouping can be compared too. GetItemLabelText leaves out
    // mnemonic marks and shortcut texts.
    static Names menuLabels(wxMenu& menu)
    {
        Names labels;
        for (const wxMenuItem* item : menu.GetMenuItems())
            labels.push_back(item->IsSeparator() ? "-" : kelm::String(item->GetItemLabelText()).toUtf8());
        return labels;
    }

    // Hands the menu event straight to the menu's own handler, so no popup has to be open. The
    // first item with the label is taken, and a label that is missing fails the test instead of
    // passing unnoticed.
    static void choose(gui::MenuPopup& menu, const std::string& label)
    {
        for (const wxMenuItem* item : menu.GetMenuItems()) {
            if (!item->IsSeparator() && kelm::String(item->GetItemLabelText()).toUtf8() == label) {
                wxCommandEvent event(wxEVT_MENU, item->GetId());
                menu.onMenu(event);
                return;
            }
        }
        ADD_FAILURE() << "no item " << label;
    }

    // The announced filter models in order, with null for a panel whose setup was taken away. The
    // pointers hold no reference and serve for comparison.
    std::vector<ChannelFilterModel*> models;
};

} // namespace

TEST_F(ChannelListPanelTest, WithoutASetupItIsEmptyAndItsButtonsAreDisabled)
{
    ChannelListPanel* panel = makePanel();
    // The panel was made with no flags at all, and it turns that into GeneralOnly.
    EXPECT_EQ(panel->filterFlags(), ChannelFilterFlags(ChannelFilterFlag::GeneralOnly)) << "filter 0";
    EXPECT_TRUE(models.empty()) << "nothing announced yet";
    EXPECT_TRUE(panel->emptyLabel()->IsShown());
    EXPECT_EQ(panel->emptyLabel()->label()->fullText(), L"No Channels");
    EXPECT_FALSE(panel->addButton()->IsEnabled());
    EXPECT_FALSE(panel->removeButton()->IsEnabled());
    // The item belongs to a real channel, but a panel without a setup has no list to find it in
    // and answers false.
    EXPECT_FALSE(panel->showSetupItem(oilTemp->mainChannel()->item()));
    EXPECT_TRUE(panel->selectedChannels().empty());
    // Adding and copying must do nothing quietly when there is no setup.
    panel->addChannel();
    panel->copyNames();
    EXPECT_FALSE(panel->currentChannel());
}

TEST_F(ChannelListPanelTest, ListsTheGeneralChannelsAndThePredefinedOnesOnlyWhenAsked)
{
    ChannelListPanel* panel = makePanel();
    // Set before the setup on purpose, to show that setSetup replaces it. An owner that wants
    // another kind has to set it afterwards, as the add test does.
    panel->newChannelKind = 9;
    panel->setSetup(m_model);
    EXPECT_EQ(panel->newChannelKind, static_cast<int>(model().displayDefinition().newChannelCategory))
        << "the display's kind overwrites the owner's";
    ASSERT_EQ(models.size(), 1u);
    // Compares pointers: asking the setup for the same flags gives the very model the panel uses,
    // so the panel does not build one of its own.
    EXPECT_EQ(models.back(), filterModel(ChannelFilterFlag::GeneralOnly | ChannelFilterFlag::NoPredefined).get());
    EXPECT_EQ(panel->filterModel(), models.back());
    EXPECT_FALSE(panel->emptyLabel()->IsShown());
    EXPECT_TRUE(panel->addButton()->IsEnabled());
    EXPECT_FALSE(panel->removeButton()->IsEnabled()) << "nothing selected";
    // Without a search the grid has a row for each row of the filter model.
    EXPECT_EQ(static_cast<int>(visible(*panel).size()), panel->filterModel()->rowCount());
    EXPECT_TRUE(shows(*panel, "Oil Temp [\u00B0C]"));
    EXPECT_FALSE(shows(*panel, "RPM - CAN")) << "raw sources are no general channels";

    select(*panel, {"Oil", "Brake"});
    EXPECT_TRUE(panel->removeButton()->IsEnabled());
    // SetValue on a wxWidgets checkbox sends no event, so the handler is called by hand below.
    // Without that call the filter would stay as it was.
    panel->showPredefinedBox()->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, panel->showPredefinedBox()->GetId());
    panel->showPredefinedBox()->onCheckBox(click);
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models.back(), filterModel(ChannelFilterFlag::GeneralOnly).get());
    // The predefined channels add rows and may move the selected ones. Row numbers alone would
    // then point at other channels, which is why the selection is restored by channel.
    EXPECT_GT(panel->filterModel()->rowCount(), filterModel(ChannelFilterFlag::GeneralOnly | ChannelFilterFlag::NoPredefined)->rowCount());
    EXPECT_EQ(selectedNames(*panel), (Names{"Oil", "Brake"})) << "the selection kept by channel";

    panel->hidePredefinedToggle();
    EXPECT_FALSE(panel->showPredefinedBox()->IsShown());
    EXPECT_EQ(panel->filterModel(), filterModel(ChannelFilterFlag::GeneralOnly).get()) << "the filter keeps the box's state";

    panel->setSetup(nullptr);
    // Taking the setup away is announced as well, as null, so a listener can let go of the old
    // model.
    EXPECT_EQ(models.back(), nullptr);
    EXPECT_TRUE(visible(*panel).empty());
    EXPECT_TRUE(panel->emptyLabel()->IsShown());
    EXPECT_FALSE(panel->addButton()->IsEnabled());
}

TEST_F(ChannelListPanelTest, TheSearchShowsTheMatchingNamesAndSurvivesRebuilds)
{
    ChannelListPanel* panel = makePanel();
    panel->setSetup(m_model);
    const std::size_t all = visible(*panel).size();
    struct Case
    {
        const wchar_t* search;
        Names shown;
        Names hidden;
    };
    // The plain word eng matches anywhere in a name and ignores case, so it finds both Engine
    // Speed and ENG TEMP; blanks around it are dropped, and stars around it change nothing. A
    // question mark stands for exactly one character: e?g fits Egg and the start of Engine, but Eg
    // is one character too short. A semicolon separates alternatives, so ab;xy finds crab by the
    // first and xylophone by the second.
    const Case cases[] = {
        {L"eng", {"Engine Speed", "ENG TEMP", "Engine"}, {"Oil", "Egg"}},
        {L"  eng  ", {"Engine Speed", "ENG TEMP"}, {"Oil"}},
        {L"*eng*", {"Engine Speed", "ENG TEMP"}, {"Oil"}},
        {L"e?g", {"Engine", "Egg", "Engine Speed"}, {"Eg", "Oil"}},
        {L"ab;xy", {"crab", "xylophone"}, {"Engine", "Brake"}},
    };
    for (const Case& c : cases) {
        // Setting the text is enough to apply the search, unlike the checkbox. Each search
        // replaces the one before, so the cases need no reset between them.
        panel->searchField()->SetValue(c.search);
        for (const std::string& name : c.shown)
            EXPECT_TRUE(shows(*panel, name)) << kelm::String(c.search).toUtf8() << " shows " << name;
        for (const std::string& name : c.hidden)
            EXPECT_FALSE(shows(*panel, name)) << kelm::String(c.search).toUtf8() << " hides " << name;
    }
    // The last search of the table is still active here, and the exact list shows that nothing
    // else slips through.
    EXPECT_EQ(visible(*panel), (Names{"crab", "xylophone"}));
    panel->rebuild();
    EXPECT_EQ(visible(*panel), (Names{"crab", "xylophone"})) << "the patterns stay";

    panel->searchField()->SetValue(L"   ");
    EXPECT_EQ(visible(*panel).size(), all) << "an all-blank search shows every row";
    panel->searchField()->SetValue(L"zzz");
    // The label would tell the user that there are no channels, which is wrong when a search
    // merely hides them.
    EXPECT_TRUE(visible(*panel).empty());
    EXPECT_FALSE(panel->emptyLabel()->IsShown()) << "the label follows the channels, not the search";

    // The click goes through the button's event handler with the button as its source, so the
    // panel's own connection is tested and not just the function behind it.
    wxCommandEvent click(wxEVT_BUTTON, panel->clearButton()->GetId());
    click.SetEventObject(panel->clearButton());
    panel->clearButton()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(kelm::String(panel->searchField()->GetValue()), L"");
    EXPECT_TRUE(panel->searchPatterns().empty());
    EXPECT_EQ(visible(*panel).size(), all);
}

TEST_F(ChannelListPanelTest, AddSelectsTheNewChannelWhenTheListAdmitsIt)
{
    ChannelListPanel* panel = makePanel(ChannelFilterFlag::Alarm);
    panel->setSetup(m_model);
    // The text is changed after the label is already showing, so it has to reach the visible label
    // at once.
    panel->setEmptyText(L"No Logic Channels");
    EXPECT_TRUE(panel->emptyLabel()->IsShown()) << "a filter that admits none of the user's channels";
    EXPECT_EQ(panel->emptyLabel()->label()->fullText(), L"No Logic Channels");
    EXPECT_TRUE(panel->addButton()->IsEnabled());

    // Comes after setSetup, which would overwrite it. Channels of kind 8 carry the Alarm flag and
    // so pass this panel's filter.
    panel->newChannelKind = 8;
    // Counted before the click, so the check below shows that creating the channel and all that
    // belongs to it can be undone together.
    const std::size_t steps = history().size();
    wxCommandEvent click(wxEVT_BUTTON, panel->addButton()->GetId());
    click.SetEventObject(panel->addButton());
    panel->addButton()->GetEventHandler()->ProcessEvent(click);
    const kelm::GuardedPtr<Channel> added = panel->currentChannel();
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->kindFlags().has(ChannelFilterFlag::Alarm));
    EXPECT_FALSE(panel->emptyLabel()->IsShown());
    EXPECT_EQ(history().size(), steps + 1) << "one undo step";

    const int before = channels().rowCount();
    // Kind 6 makes a channel without the Alarm flag, so the setup gains it while this list does
    // not. The selection ends up empty and does not stay on the channel added before, which would
    // look like the new one.
    panel->newChannelKind = 6;
    panel->addChannel();
    EXPECT_EQ(channels().rowCount(), before + 1) << "made";
    EXPECT_TRUE(panel->grid()->selection().isEmpty()) << "but not listed here";
}

TEST_F(ChannelListPanelTest, RemoveKeepsARowSelectedAndEmptyingTheListShowsTheLabel)
{
    // Added before the panel exists. As the filter admits none of the fixture's own channels,
    // these three are the whole list and their row numbers are known.
    for (const char* name : {"Logic A", "Logic B", "Logic C"})
        add(name, 8);
    ChannelListPanel* panel = makePanel(ChannelFilterFlag::Alarm);
    panel->setSetup(m_model);
    ASSERT_EQ(visible(*panel), (Names{"Logic A", "Logic B", "Logic C"}));

    select(*panel, {"Logic C"});
    panel->removeChannels();
    EXPECT_EQ(visible(*panel), (Names{"Logic A", "Logic B"}));
    // Row 2 was removed and only rows 0 and 1 are left, so the selection moves back from 2 to 1.
    EXPECT_EQ(gridRows(*panel), (std::vector<int>{1})) << "the new last row";
    EXPECT_EQ(selectedNames(*panel), (Names{"Logic B"}));

    select(*panel, {"Logic A"});
    panel->removeChannels();
    // Row 0 was removed and Logic B moved up into it, so keeping the row number selects the next
    // channel.
    EXPECT_EQ(selectedNames(*panel), (Names{"Logic B"})) << "the same row";

    select(*panel, {"Logic B"});
    panel->removeChannels();
    EXPECT_TRUE(visible(*panel).empty());
    EXPECT_TRUE(panel->grid()->selection().isEmpty());
    EXPECT_TRUE(panel->emptyLabel()->IsShown());
    EXPECT_FALSE(panel->removeButton()->IsEnabled());
    // The channel is gone from the setup itself, not just from this list.
    EXPECT_FALSE(channels().findByName(L"Logic B"));
}

TEST_F(ChannelListPanelTest, ARefusedRemovalIsShownAndChangesNothing)
{
    ChannelListPanel* panel = makePanel();
    panel->setSetup(m_model);
    panel->showPredefinedBox()->SetValue(true);
    // Setting the box sent no event, so the rebuild is what makes the panel read its new state and
    // list the predefined channels.
    panel->rebuild();
    std::string predefined;
    // Finds some predefined channel instead of naming one, so the test does not depend on which
    // ones a new setup has. The loop stops at the first, and its name is taken with units because
    // select() compares display texts.
    for (int row = 0; row < panel->filterModel()->rowCount() && predefined.empty(); ++row) {
        const kelm::GuardedPtr<UnifiedChannel> channel = panel->filterModel()->channelAt(row);
        if (channel->kindFlags().has(ChannelFilterFlag::Predefined))
            predefined = channel->nameWithUnits().toUtf8();
    }
    ASSERT_FALSE(predefined.empty()) << "the setup's predefined channels";
    const Names before = visible(*panel);
    select(*panel, {predefined});
    {
        // Lives only in this block, around the click. Without it the refusal would open a modal
        // box and the test would wait for someone to close it.
        const Suppressed suppressed;
        wxCommandEvent click(wxEVT_BUTTON, panel->removeButton()->GetId());
        click.SetEventObject(panel->removeButton());
        panel->removeButton()->GetEventHandler()->ProcessEvent(click);
        // A search from the end limited to position 0 can only match at the start, so a result of
        // 0 means that the text begins this way. The channel's name follows the quotation mark and
        // is left open.
        EXPECT_EQ(gui::msgbox::lastErrorText().rfind(L"Can't delete predefined channel \"", 0), 0u)
            << gui::msgbox::lastErrorText().toUtf8();
    }
    EXPECT_EQ(visible(*panel), before);
    ASSERT_EQ(panel->selectedChannels().size(), 1u) << "the panel as it was";
    EXPECT_EQ(panel->selectedChannels().front()->nameWithUnits().toUtf8(), predefined);
}

TEST_F(ChannelListPanelTest, ItemsAndChannelsSelectTheirRows)
{
    ChannelListPanel* panel = makePanel();
    panel->setSetup(m_model);
    std::vector<kelm::ModelSelection> announced;
    // Connected after setSetup, so what the panel announced while it was filled is not in the
    // list.
    panel->selectionChanged.connect([&announced](const kelm::ModelSelection& rows) { announced.push_back(rows); });

    EXPECT_TRUE(panel->showSetupItem(oilTemp->mainChannel()->item()));
    EXPECT_EQ(panel->currentChannel().get(), oilTemp.get());
    ASSERT_FALSE(announced.empty());
    ASSERT_EQ(announced.back().size(), 1u);
    EXPECT_EQ(panel->filterModel()->channelAt(announced.back().at(0).row()).get(), oilTemp.get())
        << "announced in rows of the filter model";
    // The raw source shares its name with the RPM output, which this list does hold. The false
    // answer shows that the item itself is looked for and not its name.
    const kelm::RCPtr<SetupItem> raw = channels().master().findChannelOfType(L"RPM", TID_SOURCE)->item();
    EXPECT_FALSE(panel->showSetupItem(raw)) << "a channel the list does not hold";
    EXPECT_EQ(panel->currentChannel().get(), oilTemp.get()) << "nothing changed";

    // RPM - CAN is a raw source outside this list. It is passed over, and the other two are
    // selected all the same.
    panel->selectChannels({named("Brake"), named("RPM - CAN"), named("Engine")});
    EXPECT_EQ(selectedNames(*panel), (Names{"Brake", "Engine"})) << "the channels it holds";
    // There is a current channel only while exactly one is selected; with two, the panel does not
    // pick one of them.
    EXPECT_FALSE(panel->currentChannel()) << "more than one";
}

TEST_F(ChannelListPanelTest, AnOwnersProxySitsBetweenTheFilterModelAndTheSearch)
{
    ChannelListPanel* panel = makePanel();
    kelm::ForwardingModelProxy proxy;
    panel->setExtraProxy(&proxy);
    panel->setSetup(m_model);
    // The panel sets the proxy's source itself; the owner only hands the proxy over.
    EXPECT_EQ(proxy.sourceModel(kelm::ModelIndex::invalid()), panel->filterModel());
    panel->searchField()->SetValue(L"ab;xy");
    EXPECT_EQ(visible(*panel), (Names{"crab", "xylophone"})) << "the search maps its rows through the proxy";
    // The selected row has to be mapped back through both the search and the proxy before it names
    // a channel.
    select(*panel, {"xylophone"});
    EXPECT_EQ(selectedNames(*panel), (Names{"xylophone"}));
    // The proxy is a local variable, but the panel lives until the fixture destroys the frame, so
    // it has to be detached before the test ends. The search stays active and now works on the
    // filter model directly.
    panel->setExtraProxy(nullptr);
    EXPECT_EQ(visible(*panel), (Names{"crab", "xylophone"}));
    panel->setSetup(nullptr);
    EXPECT_TRUE(visible(*panel).empty());
}

TEST_F(ChannelListPanelTest, TheContextMenuOffersTheCanTabForACanSourceRow)
{
    ChannelListPanel* panel = makePanel();
    panel->setSetup(m_model);
    // The menu entry depends on this flag, so a change in the fixture shows up here and not as a
    // puzzling menu.
    ASSERT_TRUE(rpmOutput->kindFlags().has(ChannelFilterFlag::CanSource));
    const kelm::ModelIndex rpm = panel->filterModel()->indexOf(kelm::GuardedPtr<Channel>(rpmOutput));
    const kelm::ModelIndex oil = panel->filterModel()->indexOf(kelm::GuardedPtr<Channel>(oilTemp));
    EXPECT_EQ(menuLabels(*panel->makeContextMenu(rpm)), (Names{"Copy Names", "-", "Show in CAN tab"}));
    EXPECT_EQ(menuLabels(*panel->makeContextMenu(oil)), (Names{"Copy Names"}));
    // An invalid index stands for a click beside the rows. Copying works on the selection and is
    // still offered, while the CAN entry needs a row.
    EXPECT_EQ(menuLabels(*panel->makeContextMenu(kelm::ModelIndex::invalid())), (Names{"Copy Names"}));

    kelm::RCPtr<SetupItem> shown;
    ChannelListPanel::setShowInCanTabHook([&shown](const kelm::RCPtr<SetupItem>& item) { shown = item; });
    Names presented;
    // Takes the place of the real popup, which would wait for the user. The entry is chosen while
    // the menu still exists, since the presenter gets it only by reference.
    ChannelListPanel::setMenuPresenter([&](wxWindow&, gui::MenuPopup& menu) {
        presented = menuLabels(menu);
        choose(menu, "Show in CAN tab");
    });
    select(*panel, {"RPM"});
    // Stands in for the right click. The signal calls its receivers directly, so presented and
    // shown are filled when it returns.
    panel->grid()->contextMenuRequested.emit(rpm);
    EXPECT_EQ(presented, (Names{"Copy Names", "-", "Show in CAN tab"}));
    EXPECT_EQ(shown.get(), rpmOutput->mainChannel()->item().get());
}

TEST_F(ChannelListPanelTest, CopyNamesPutsEachNameAndALineFeedOnTheClipboard)
{
    ChannelListPanel* panel = makePanel();
    panel->setSetup(m_model);
    // Empties the clipboard first, so that text left there by something else cannot pass for the
    // result. A failure to open it is tolerated here but not when reading below.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    select(*panel, {"Brake", "Egg"});
    // The menu was asked for without a row, so the names copied can only come from the selection.
    const std::unique_ptr<gui::MenuPopup> menu = panel->makeContextMenu(kelm::ModelIndex::invalid());
    choose(*menu, "Copy Names");
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject text;
    EXPECT_TRUE(wxTheClipboard->GetData(text));
    // Leaves nothing behind for later tests; the text has already been copied into the data
    // object.
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
    // The last name has its line feed too, so the text can be joined to more lines without a
    // check.
    EXPECT_EQ(kelm::String(text.GetText()), L"Brake\nEgg\n");
}

TEST_F(ChannelListPanelTest, Screenshot)
{
    ChannelListPanel* panel = makePanel();
    panel->setSetup(m_model);
    panel->searchField()->SetValue(L"eng");
    select(*panel, {"Engine"});
    // The search and the selection may leave events waiting; they are worked off first so that the
    // picture shows the finished state.
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "channel-list-panel");
}
