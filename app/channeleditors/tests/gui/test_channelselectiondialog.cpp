// The "Channel Selection" dialog over the test setup: its list with and without "{None}", the
// sort both ways with the header, the excluded channel, the selection it reports, OK and row
// activation, the settings it keeps and when, "&Add..." with its hook, centring on a point, and
// the screenshot "channel-selection-dialog".
#include "lists/channeleditors_channelselectiondialog.h"

#include "test_channellistsfixture.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/header/kelm_gui_wx_headerview.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_modelselection.h"

#include <wx/display.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

using Names = std::vector<std::string>;

// wxWidgets wants top-level windows removed with Destroy(), which lets pending events finish, and
// not with delete. This lets a unique_ptr own a dialog and still follow that rule.
struct DialogDeleter
{
    void operator()(ChannelSelectionDialog* dialog) const
    {
        if (dialog != nullptr)
            dialog->Destroy();
    }
};
using DialogPtr = std::unique_ptr<ChannelSelectionDialog, DialogDeleter>;

class ChannelSelectionDialogTest : public ChannelListsTest
{
protected:
    // The settings belong to the application object that all tests share, so they are cleared
    // before a test as well as after it. A sort order left by another test would change the row
    // order here.
    ChannelSelectionDialogTest() { clearSettings(); }
    ~ChannelSelectionDialogTest() override
    {
        // The hook is static and may capture locals of the test body, so it must not outlive the
        // test.
        ChannelSelectionDialog::setAddChannelHook(nullptr);
        clearSettings();
    }

    static void clearSettings()
    {
        testsupport::testApp().settings().remove(ChannelSelectionDialog::GeometryKey);
        testsupport::testApp().settings().remove(ChannelSelectionDialog::SortKey);
    }
    // A missing key gives an empty text, which is how the tests recognise that nothing has been
    // stored.
    static kelm::String stored(const wchar_t* key)
    {
        return testsupport::testApp().settings().value(key, kelm::Variant()).toString();
    }

    // Opens without showing the dialog; the list, the selection and the buttons work unshown.
    // NoPredefined is the usual filter, and it is not a logic list, so such a dialog has no Add
    // button.
    DialogPtr open(int flags, ChannelFilterFlags filter = ChannelFilterFlag::NoPredefined)
    {
        return DialogPtr(new ChannelSelectionDialog(frame.get(), filterModel(filter), flags));
    }

    static Names rows(const ChannelSelectionDialog& dialog)
    {
        Names names;
        for (int row = 0; row < dialog.grid()->model()->rowCount(); ++row)
            names.push_back(dialog.grid()->cellText(row, 0).toUtf8());
        return names;
    }

    // The grid rows showing the names, as a selection in that order.
    static kelm::ModelSelection rowsNamed(const ChannelSelectionDialog& dialog, const Names& wanted)
    {
        // The row numbers come from the current order, so a selection made here is valid only
        // until the sort or the exclusion changes.
        const Names names = rows(dialog);
        kelm::ModelSelection selection;
        for (const std::string& name : wanted) {
            const auto at = std::find(names.begin(), names.end(), name);
            EXPECT_NE(at, names.end()) << name;
            // Adds rows in the order asked for, not in list order, and as whole rows, because the
            // dialog selects by row.
            selection.add(kelm::ModelIndex(static_cast<int>(at - names.begin()), kelm::ModelIndex::AllColumns));
        }
        return selection;
    }

    // Hands the click to the dialog itself, so it also works while the button is disabled. Any id
    // other than OkId is sent as coming from the cancel button.
    static void press(ChannelSelectionDialog& dialog, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(id == gui::Dialog::OkId ? dialog.okButton() : dialog.cancelButton());
        dialog.ProcessWindowEvent(click);
    }

    // The expected order, worked out apart from the dialog: by name, ignoring the case of ASCII
    // letters.
    static Names sortedCopy(Names names, bool descending)
    {
        std::sort(names.begin(), names.end(), [descending](const std::string& a, const std::string& b) {
            const auto lower = [](std::string text) {
                // Takes each byte as unsigned, since tolower is undefined for negative values and
                // the UTF-8 bytes of a degree sign would be negative in a signed char.
                std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
                return text;
            };
            // Descending swaps the operands instead of negating the result. A negated "less" would
            // be true for equal names, which std::sort does not allow.
            return descending ? lower(b) < lower(a) : lower(a) < lower(b);
        });
        return names;
    }
};

} // namespace

TEST_F(ChannelSelectionDialogTest, ListsTheChannelsSortedWithTheNoneRowAlwaysFirst)
{
    DialogPtr dialog = open(ChannelSelectionDialog::NoneRow);
    EXPECT_EQ(dialog->GetTitle(), L"Channel Selection");
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    Names names = rows(*dialog);
    // The none row is added by the dialog and is not part of the filter model, hence one row more.
    ASSERT_EQ(names.size(), 1u + filterModel(ChannelFilterFlag::NoPredefined)->rowCount());
    EXPECT_EQ(names.front(), "{None}");
    ASSERT_TRUE(dialog->grid()->model()->attribute(kelm::ModelIndex(0, 0), kelm::ValueRole::TextColour).has_value())
        << "the none row is grey";
    const Names channelsOnly(names.begin() + 1, names.end());
    EXPECT_EQ(channelsOnly, sortedCopy(channelsOnly, false));
    EXPECT_EQ(dialog->sortProxy().sortMode(), kelm::ModelSortMode::Ascending) << "nothing stored: ascending";
    EXPECT_EQ(dialog->addButton(), nullptr) << "not a logic list";

    // Sorting downwards would carry an ordinary row to the other end; the none row has to keep its
    // place on top while the channels below it turn round.
    dialog->sortProxy().setSort(0, kelm::ModelSortMode::Descending);
    names = rows(*dialog);
    EXPECT_EQ(names.front(), "{None}");
    EXPECT_EQ(Names(names.begin() + 1, names.end()), sortedCopy(channelsOnly, true));

    DialogPtr plain = open(0);
    const Names plainNames = rows(*plain);
    EXPECT_EQ(plainNames.size(), channelsOnly.size());
    EXPECT_EQ(std::count(plainNames.begin(), plainNames.end(), "{None}"), 0);
}

TEST_F(ChannelSelectionDialogTest, TheExcludedChannelIsNeverListedInAnyOrder)
{
    DialogPtr dialog = open(ChannelSelectionDialog::NoneRow);
    // Passes the main channel although the list shows the unified one, so the exclusion has to
    // compare unified channels.
    dialog->setExcludedChannel(kelm::GuardedPtr<Channel>(oilTemp->mainChannel()));
    // The order runs through all three modes, with unsorted last, because the exclusion must not
    // depend on the sort being active.
    for (const kelm::ModelSortMode mode :
         {kelm::ModelSortMode::Ascending, kelm::ModelSortMode::Descending, kelm::ModelSortMode::None}) {
        dialog->sortProxy().setSort(0, mode);
        const Names names = rows(*dialog);
        EXPECT_EQ(std::count(names.begin(), names.end(), "Oil Temp [\u00B0C]"), 0) << static_cast<int>(mode);
        // Guards against excluding by name prefix: "Oil" has to survive when "Oil Temp" is left
        // out.
        EXPECT_EQ(std::count(names.begin(), names.end(), "Oil"), 1);
    }
    dialog->setExcludedChannel({});
    const Names names = rows(*dialog);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Oil Temp [\u00B0C]"), 1) << "listed again";
}

TEST_F(ChannelSelectionDialogTest, SelectionsAreReportedInSelectionOrderWithoutTheNoneRow)
{
    DialogPtr dialog = open(ChannelSelectionDialog::NoneRow);
    EXPECT_FALSE(dialog->selectedChannel()) << "nothing selected";
    // OK depends on whether a row is selected, and not on whether that row is a channel.
    EXPECT_FALSE(dialog->okButton()->IsEnabled());

    dialog->grid()->setSelection(rowsNamed(*dialog, {"{None}"}));
    EXPECT_TRUE(dialog->okButton()->IsEnabled()) << "the none row is a selection too";
    EXPECT_FALSE(dialog->selectedChannel());
    press(*dialog, gui::Dialog::OkId);
    // An accepted dialog without a channel means "none", which is how a caller tells it from a
    // cancel.
    EXPECT_TRUE(dialog->selectedChannels().empty());

    DialogPtr multiple = open(ChannelSelectionDialog::NoneRow | ChannelSelectionDialog::MultipleSelection);
    // "Oil" is selected before "Brake", the reverse of the ascending list, so the checks below can
    // tell selection order from row order. The none row in between has to be left out without
    // disturbing the others.
    multiple->grid()->setSelection(rowsNamed(*multiple, {"Oil", "{None}", "Brake"}));
    const std::vector<kelm::GuardedPtr<Channel>> chosen = multiple->selectedChannels();
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].get(), named("Oil").get());
    EXPECT_EQ(chosen[1].get(), named("Brake").get());
    EXPECT_EQ(multiple->selectedChannel().get(), named("Oil").get());

    // Replaces the two selected rows even in a dialog that allows several, and finds the row
    // although it is given the member channel.
    multiple->selectChannel(kelm::GuardedPtr<Channel>(gear->mainChannel()));
    ASSERT_EQ(multiple->selectedChannels().size(), 1u) << "the only selection";
    EXPECT_EQ(multiple->selectedChannel().get(), gear.get());
    multiple->selectChannel(named("ENG TEMP"));
    EXPECT_EQ(multiple->selectedChannel().get(), named("ENG TEMP").get());
    multiple->selectChannel({});
    EXPECT_TRUE(multiple->grid()->selection().isEmpty()) << "a channel not listed clears it";
    multiple->grid()->clearSelection();
    EXPECT_FALSE(multiple->okButton()->IsEnabled());
}

TEST_F(ChannelSelectionDialogTest, ActivatingARowAcceptsWithThatRowAndKeepsNoSettings)
{
    // A stored order lets the test see whether activation writes the settings: the value has to be
    // there unchanged at the end.
    testsupport::testApp().settings().setValue(ChannelSelectionDialog::SortKey, kelm::Variant(kelm::String(L"Descending")));
    for (const int flags : {0, ChannelSelectionDialog::MultipleSelection}) {
        DialogPtr dialog = open(flags);
        int accepted = 0;
        dialog->accepted.connect([&accepted] { ++accepted; });
        // Selects other rows first, so that the activated row has to replace them.
        dialog->grid()->setSelection(rowsNamed(*dialog, {"Oil", "Brake"}));
        // Gives the dialog a size worth storing, so the empty geometry checked below shows that
        // activation saved nothing.
        dialog->SetSize(wxSize(333, 444));
        // Stands for a double click or Enter on the row. The index is taken from the current
        // order, which is the stored descending one.
        dialog->grid()->activated.emit(rowsNamed(*dialog, {"Engine"}).at(0));
        EXPECT_EQ(accepted, 1) << flags;
        ASSERT_EQ(dialog->selectedChannels().size(), 1u) << flags;
        EXPECT_EQ(dialog->selectedChannel().get(), named("Engine").get()) << flags;
        EXPECT_EQ(stored(ChannelSelectionDialog::GeometryKey), L"") << flags;
        EXPECT_EQ(stored(ChannelSelectionDialog::SortKey), L"Descending") << flags;
    }
}

TEST_F(ChannelSelectionDialogTest, OkCancelAndCloseKeepTheSettingsAndTheyComeBack)
{
    {
        // Each block lets go of its dialog before the next one opens, so what comes back can only
        // have come from the settings.
        DialogPtr dialog = open(0);
        dialog->sortProxy().setSort(0, kelm::ModelSortMode::Descending);
        dialog->SetSize(wxSize(333, 444));
        press(*dialog, gui::Dialog::OkId);
        EXPECT_EQ(stored(ChannelSelectionDialog::SortKey), L"Descending");
        EXPECT_NE(stored(ChannelSelectionDialog::GeometryKey), L"");
    }
    {
        DialogPtr dialog = open(0);
        EXPECT_EQ(dialog->sortProxy().sortMode(), kelm::ModelSortMode::Descending);
        EXPECT_EQ(dialog->header()->GetSortIndicator(0), gui::headerSort(kelm::ModelSortMode::Descending))
            << "the header shows it";
        // The size set before the first OK has passed through the stored geometry.
        EXPECT_EQ(dialog->GetSize(), wxSize(333, 444));
        const Names names = rows(*dialog);
        EXPECT_EQ(names, sortedCopy(names, true));
        dialog->sortProxy().setSort(0, kelm::ModelSortMode::Ascending);
        // Cancel drops the choice of channel but still keeps the sort and the geometry.
        press(*dialog, gui::Dialog::CancelId);
        EXPECT_EQ(stored(ChannelSelectionDialog::SortKey), L"Ascending");
    }
    {
        DialogPtr dialog = open(0);
        dialog->sortProxy().setSort(0, kelm::ModelSortMode::None);
        dialog->Close();
        // Unsorted is stored by its name. An empty setting would not do, because a dialog with
        // nothing stored opens ascending.
        EXPECT_EQ(stored(ChannelSelectionDialog::SortKey), L"None");
    }
    testsupport::testApp().settings().setValue(ChannelSelectionDialog::SortKey, kelm::Variant(kelm::String(L"Sideways")));
    DialogPtr unknown = open(0);
    EXPECT_EQ(unknown->sortProxy().sortMode(), kelm::ModelSortMode::None) << "an unknown name: unsorted";
}

TEST_F(ChannelSelectionDialogTest, AddIsOfferedToLogicListsAndRunsTheHook)
{
    DialogPtr logic = open(0, ChannelFilterFlag::Alarm);
    // The result is the channel type an add would create and not just a yes or no; the hook below
    // is given the same 8.
    EXPECT_EQ(logic->canAdd(), 8);
    ASSERT_NE(logic->addButton(), nullptr);
    EXPECT_EQ(logic->addButton()->GetLabel(), L"&Add...");
    EXPECT_EQ(open(0, ChannelFilterFlag::Alarm | ChannelFilterFlag::OnChange)->canAdd(), 8);
    // One more flag outside the logic lists is enough to give 0, the value for no adding.
    EXPECT_EQ(open(0, ChannelFilterFlag::Alarm | ChannelFilterFlag::NoPredefined)->canAdd(), 0);

    // No add-channel dialog yet: an add is a cancel.
    int rejected = 0;
    logic->rejected.connect([&rejected] { ++rejected; });
    logic->addChannel();
    EXPECT_EQ(rejected, 1);

    int askedType = 0;
    // Captures a local by reference; the fixture's destructor removes the hook before another test
    // can reach it.
    ChannelSelectionDialog::setAddChannelHook([&](wxWindow* parent, const std::shared_ptr<::Setup>& setup, int type) {
        EXPECT_EQ(setup.get(), &model());
        EXPECT_NE(parent, nullptr);
        askedType = type;
        // The new channel is of type 8, so it enters this dialog's alarm list and can be selected
        // there.
        return kelm::GuardedPtr<Channel>(add("Overheat", 8));
    });
    testsupport::testApp().settings().setValue(ChannelSelectionDialog::SortKey, kelm::Variant(kelm::String(L"Descending")));
    DialogPtr again = open(0, ChannelFilterFlag::Alarm);
    int accepted = 0;
    again->accepted.connect([&accepted] { ++accepted; });
    again->addChannel();
    EXPECT_EQ(askedType, 8);
    EXPECT_EQ(accepted, 1);
    // The dialog has to select the channel the hook returned before it accepts, as a caller reads
    // the selection once it hears of the acceptance.
    EXPECT_EQ(again->selectedChannel().get(), named("Overheat").get()) << "the new channel selected";
    EXPECT_EQ(stored(ChannelSelectionDialog::SortKey), L"Descending") << "an add keeps no settings";
}

TEST_F(ChannelSelectionDialogTest, CentredOnAPointItStaysOnItsDisplay)
{
    ASSERT_GE(wxDisplay::GetCount(), 1u);
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxRect geometry = wxDisplay(0u).GetGeometry();
    DialogPtr dialog = open(0);
    // Centred exactly on a point 2 pixels from the corner, the dialog would reach past the display
    // with about half its width and height. It has to be pushed back until its right and bottom
    // edges meet those of the client area.
    dialog->centreOn(wxPoint(geometry.GetRight() - 2, geometry.GetBottom() - 2));
    const wxRect placed(dialog->GetPosition(), dialog->GetSize());
    EXPECT_TRUE(area.Contains(placed)) << "the whole dialog on the display";
    EXPECT_EQ(placed.GetRight(), area.GetRight());
    EXPECT_EQ(placed.GetBottom(), area.GetBottom());

    const wxPoint before = dialog->GetPosition();
    // Without a display to keep to, the call has to do nothing rather than move the dialog out of
    // sight.
    dialog->centreOn(wxPoint(geometry.GetRight() + 5000, 10));
    EXPECT_EQ(dialog->GetPosition(), before) << "a point off every display";
}

TEST_F(ChannelSelectionDialogTest, Screenshot)
{
    DialogPtr dialog = open(ChannelSelectionDialog::NoneRow);
    // Selects before showing, so the picture has a marked row and an enabled OK button.
    dialog->selectChannel(kelm::GuardedPtr<Channel>(oilTemp));
    dialog->Show();
    // Lets the layout and painting finish before the picture is taken.
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(dialog.get(), "channel-selection-dialog");
}
