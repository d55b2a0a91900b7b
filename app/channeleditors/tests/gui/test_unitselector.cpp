// The unit selector over the built-in units: what it shows of a unit, when it tells of a
// change, typed and cleared text, the completion list with and without a quantity filter, Tab
// keys, its own unit system, and the "Select Units" dialog (quantities and units, the filter's
// list alone, the preset of a default quantity, the filter rule, activation, kept placement)
// with its units overview. Screenshots "unit-selector-dialog" and "unit-info-window".
#include "controls/channeleditors_unitselector.h"
#include "controls/channeleditors_unitselectordialog.h"
#include "rules/channeleditors_unitselectorrules.h"

#include "test_channelcontrolsfixture.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/html/kelm_gui_wx_htmlprintframe.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_modelselection.h"
#include "units/kelm_unitsystem.h"

#include <gtest/gtest.h>

#include <wx/panel.h>

#include <string>
#include <vector>

using kelm::String;
using kelm::units::UnitID;

namespace gui = kelm::gui::wx;

namespace {

// Selectors made through selector() report their changes into heard, while the static helpers turn
// grids and unit lists into strings, so that tests compare what the user would see.
class UnitSelectorTest : public ChannelControlsTest
{
protected:
    // The dialog's stored placement is removed before and after each test. A placement found
    // during a test is then its own, and none is left for the next.
    UnitSelectorTest() { testsupport::testApp().settings().remove(vlx::UnitSelectorDialog::GeometryKey); }
    ~UnitSelectorTest() override { testsupport::testApp().settings().remove(vlx::UnitSelectorDialog::GeometryKey); }

    vlx::UnitSelector* selector(const UnitID& unit = UnitID())
    {
        auto* made = inFrame(new vlx::UnitSelector(frame.get(), 0, unit), wxSize(320, 60), false);
        // From here on each announced unit is added to heard as its id text, with an empty string
        // standing for no unit.
        made->unitChanged.connect([this](const UnitID& changed) { heard.push_back(changed.toString().toUtf8()); });
        return made;
    }

    static String toolTipOf(vlx::UnitSelector& selector) { return String(selector.edit->GetToolTipText()); }

    // The completion list's rows as it shows them.
    static std::vector<std::string> offered(vlx::UnitSelector& selector)
    {
        std::vector<std::string> rows;
        // The list grid or its model may not exist yet, which counts as no rows offered. The rows
        // read here are the ones shown for the typed text, not the whole completion model.
        gui::ModelGrid* grid = selector.completion().listGrid();
        if (grid == nullptr || grid->model() == nullptr)
            return rows;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            rows.push_back(grid->cellText(row, 0).toUtf8());
        return rows;
    }

    static std::vector<std::string> gridRows(gui::ModelGridAuto& grid)
    {
        std::vector<std::string> rows;
        // A grid without a model gives an empty list.
        for (int row = 0; grid.model() != nullptr && row < grid.model()->rowCount(); ++row)
            rows.push_back(grid.cellText(row, 0).toUtf8());
        return rows;
    }

    static int selectedRow(gui::ModelGridAuto& grid)
    {
        // Gives -1 when nothing is selected, otherwise the row of the first selected index.
        return grid.selection().isEmpty() ? -1 : grid.selection().at(0).row();
    }

    // Every unit of the quantity as the unit list shows it.
    static std::vector<std::string> unitsOf(const char* quantity)
    {
        // The quantity has to be one of the built-in ones. Each row is the name followed by the
        // symbol in brackets, such as "Kilometres / Hour [km/h]".
        std::vector<std::string> rows;
        for (const kelm::units::Unit& unit : kelm::units::builtinUnits().quantity(String::fromUtf8(quantity))->units)
            rows.push_back((unit.name + L" [" + unit.symbol + L"]").toUtf8());
        return rows;
    }

    std::vector<std::string> heard;
};

} // namespace

TEST_F(UnitSelectorTest, ShowsItsUnitCanonicalAndTellsOnlyOfChanges)
{
    // "kph" is another spelling of a built-in unit, and the selector turns it into the id
    // "speed:km/h". The field shows name and symbol, while the tooltip puts the id first.
    vlx::UnitSelector* units = selector(UnitID(L"kph"));
    EXPECT_EQ(units->unit().toString(), L"speed:km/h");
    EXPECT_EQ(units->text(), L"Kilometres / Hour [km/h]");
    EXPECT_EQ(toolTipOf(*units), L"speed:km/h [km/h, Kilometres / Hour]");
    EXPECT_EQ(units->button->GetLabel(), L"...");
    EXPECT_EQ(units->dialogTitle(), L"Select Units");
    // The minimum width is compared after scaling for the window's DPI, so the check holds on
    // displays of other densities.
    EXPECT_EQ(units->GetMinSize().x, gui::dpiScale(units, vlx::UnitSelector::MinimumWidth));
    EXPECT_TRUE(heard.empty()) << "the initial unit is not announced";

    // Another letter case and the full id both resolve to the unit already held. The comparison is
    // made after resolving, so neither call is a change.
    units->setUnit(UnitID(L"KPH"));
    units->setUnit(UnitID(L"speed:km/h"));
    EXPECT_TRUE(heard.empty()) << "the unit held already";
    units->setUnit(UnitID(L"distance:km"));
    EXPECT_EQ(heard, std::vector<std::string>{"distance:km"});

    // Clearing the text selects no unit.
    units->edit->setValue(String());
    // An empty commit is a real choice of no unit and not a failed lookup, so it clears the unit
    // and is announced, as the empty second entry in heard shows.
    units->onTextCommitted(String());
    EXPECT_TRUE(units->unit().isEmpty());
    EXPECT_TRUE(units->text().empty());
    EXPECT_EQ(toolTipOf(*units), L"No Selection");
    EXPECT_EQ(heard, (std::vector<std::string>{"distance:km", ""}));
}

TEST_F(UnitSelectorTest, AnUnknownTypedUnitIsDroppedUnlessUnknownUnitsAreAccepted)
{
    vlx::UnitSelector* units = selector(UnitID(L"temperature:C"));
    // Kept from before the typing, to compare with the text after the unknown unit has been
    // dropped.
    const String shown = units->text();
    units->edit->setValue(String(L"furlongs"));
    units->onTextCommitted(String(L"furlongs"));
    EXPECT_EQ(units->unit().toString(), L"temperature:C");
    EXPECT_EQ(units->text(), shown) << "the text returns to the unit's";
    EXPECT_TRUE(heard.empty());

    // A spelling that is known needs no special setting: it is resolved and replaces the unit.
    units->onTextCommitted(String(L"kph"));
    EXPECT_EQ(units->unit().toString(), L"speed:km/h");

    units->setAcceptUnknownUnits(true);
    // Now the typed text itself becomes the unit. It has no quantity part, the field shows it
    // unchanged, and the tooltip is empty because there is no known unit to describe.
    units->onTextCommitted(String(L"furlongs"));
    EXPECT_EQ(units->unit().toString(), L"furlongs");
    EXPECT_EQ(units->text(), L"furlongs");
    EXPECT_EQ(toolTipOf(*units), L"");
    // The first, refused "furlongs" left no entry; just the two commits that changed the unit did.
    EXPECT_EQ(heard, (std::vector<std::string>{"speed:km/h", "furlongs"}));

    // The field's own commit reaches the rule.
    units->setAcceptUnknownUnits(false);
    units->edit->SetFocus();
    units->edit->SelectAll();
    // Typed into the field and ended with Enter, this takes the route a user's input takes, where
    // the commits above called the handler directly. "C" resolves to "temperature:C".
    units->edit->WriteText(L"C");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, units->edit->GetId());
    enter.SetEventObject(units->edit);
    units->edit->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(units->unit().toString(), L"temperature:C");
}

TEST_F(UnitSelectorTest, TypingOffersTheMatchingUnitsAfterTheNoUnitRowAndAcceptingOneSelectsIt)
{
    vlx::UnitSelector* units = selector();
    units->edit->SetFocus();
    // ChangeValue sets the text without sending an event, so the selector is told of it by the
    // call below, and once only.
    units->edit->ChangeValue(L"km");
    units->onTextChanged(String(L"km"));
    ASSERT_TRUE(units->completion().isPopupShown());
    const std::vector<std::string> rows = offered(*units);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "") << "the no-unit row first";
    // The expected list is worked out from the built-in units with the same matching rule, in
    // their own order, so it stays right when units are added.
    std::vector<std::string> expected{""};
    for (const kelm::units::UnitQuantity* quantity : kelm::units::builtinUnits())
        for (const kelm::units::Unit& unit : quantity->units)
            if (vlx::completionRowPasses(vlx::UnitsAutoCompleteModelItem{&unit}, String(L"km")))
                expected.push_back(vlx::unitDescription(&unit).toUtf8());
    EXPECT_EQ(rows, expected);
    // Two rows are also named outright, because the expected list would shrink along with the
    // popup if the matching rule dropped them.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "distance:km [km, Kilometre]"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "speed:km/h [km/h, Kilometres / Hour]"), rows.end());

    const kelm::units::Unit* km = kelm::units::builtinUnits().findUnit(UnitID(L"distance:km"));
    int row = -1;
    // The search goes through the completion model and not the popup's rows, because
    // onCompletionAccepted() takes an index of that model. The row for no unit has a null unit and
    // must be skipped before its id is read.
    for (int at = 0; at < units->completionModel().rowCount(); ++at)
        if (units->completionModel().rowAt(at).unit != nullptr &&
            units->completionModel().rowAt(at).unit->id == km->id)
            row = at;
    ASSERT_GE(row, 0);
    units->onCompletionAccepted(units->completionModel().index(row, 0, kelm::ModelIndex::invalid()));
    EXPECT_EQ(units->unit().toString(), L"distance:km");
    // Row 0 is the row for no unit, so accepting it clears the unit that was just chosen.
    units->onCompletionAccepted(units->completionModel().index(0, 0, kelm::ModelIndex::invalid()));
    EXPECT_TRUE(units->unit().isEmpty()) << "the no-unit row";
    units->completion().hidePopup();
}

TEST_F(UnitSelectorTest, AQuantityFilterOffersOnlyThatQuantitysUnits)
{
    vlx::UnitSelector* units = selector();
    units->setQuantityFilter(String(L"speed"));
    const std::size_t speedUnits = kelm::units::builtinUnits().quantity(L"speed")->units.size();
    // One more than the number of speed units, for the row that stands for no unit.
    ASSERT_EQ(static_cast<std::size_t>(units->completionModel().rowCount()), 1 + speedUnits);
    units->edit->SetFocus();
    units->edit->ChangeValue(L"k");
    units->onTextChanged(String(L"k"));
    // Calling rfind with position 0 tests for a prefix. A row passes if it is the empty no-unit
    // row or its id begins with "speed:".
    for (const std::string& row : offered(*units))
        EXPECT_TRUE(row.empty() || row.rfind("speed:", 0) == 0) << row;
    units->completion().hidePopup();

    // Without the no-unit row the model holds just the speed units, and its first row has a unit.
    units->setAllowNoUnit(false);
    EXPECT_EQ(static_cast<std::size_t>(units->completionModel().rowCount()), speedUnits);
    EXPECT_NE(units->completionModel().rowAt(0).unit, nullptr);
}

TEST_F(UnitSelectorTest, TabAndShiftTabMoveTheFocusThroughTheParent)
{
    // The selector sits in a panel of its own, so that the panel is the parent that receives the
    // navigation event.
    auto* panel = new wxPanel(frame.get());
    auto* units = new vlx::UnitSelector(panel);
    inFrame(panel, wxSize(320, 60));
    std::vector<bool> directions;
    std::vector<bool> fromTab;
    // The handler records the event and does not skip it, so the event stops here and the test
    // does not depend on where the focus would really go.
    panel->Bind(wxEVT_NAVIGATION_KEY, [&](wxNavigationKeyEvent& event) {
        directions.push_back(event.GetDirection());
        fromTab.push_back(event.IsFromTab());
    });
    const auto press = [&](bool shift) {
        // The key event is built by hand and sent to the text field. Shift alone decides the
        // direction: true is forward for Tab, false is backward for Shift+Tab.
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_TAB;
        key.m_shiftDown = shift;
        key.SetEventObject(units->edit);
        units->edit->HandleWindowEvent(key);
    };
    press(false);
    press(true);
    EXPECT_EQ(directions, (std::vector<bool>{true, false}));
    EXPECT_EQ(fromTab, (std::vector<bool>{true, true}));
}

TEST_F(UnitSelectorTest, TakesTheUnitsOfAnotherSystem)
{
    kelm::units::UnitSystem system;
    kelm::units::UnitsModel user;
    // The quantity is filled through this pointer before the model is moved into the system;
    // neither is used after that.
    kelm::units::UnitQuantity* beauty = user.addQuantity(String(L"beauty"), String(L"Beauty"));
    beauty->addUnit(kelm::units::Unit(String(L"Helen"), String(L"H"), String(L"Helen"), 1, 0));
    system.setUserUnits(std::move(user));

    vlx::UnitSelector* units = selector();
    // The same text is committed before and after the change of system. First it is unknown and
    // dropped, then it resolves to "beauty:Helen", which shows that the lookup follows the
    // selector's own system.
    units->onTextCommitted(String(L"Helen"));
    EXPECT_TRUE(units->unit().isEmpty()) << "not a built-in unit";
    units->setUnitSystem(kelm::units::UnitSystemImmutable(system));
    units->onTextCommitted(String(L"Helen"));
    EXPECT_EQ(units->unit().toString(), L"beauty:Helen");
    EXPECT_EQ(units->text(), L"Helen [H]");
    bool listed = false;
    for (int row = 0; row < units->completionModel().rowCount(); ++row) {
        // The no-unit row has a null unit, so the pointer is tested before the quantity is read.
        const kelm::units::Unit* unit = units->completionModel().rowAt(row).unit;
        listed = listed || (unit != nullptr && unit->id.quantity == L"beauty");
    }
    EXPECT_TRUE(listed);
}

TEST_F(UnitSelectorTest, DialogOfAnEmptyUnitShowsTheDefaultQuantityWithItsFirstUnitSelected)
{
    vlx::UnitSelector* units = selector();
    // The selector's unit is empty, so this quantity decides where the dialog opens.
    units->setDefaultQuantity(String(L"temperature"));
    std::vector<std::string> shownUnits;
    // The start value -2 is neither a row nor the -1 that selectedRow() gives for no selection, so
    // a handler that did not run would be noticed.
    int selectedUnit = -2;
    bool withQuantities = false;
    String title;
    wxSize minimum;
    {
        // The dialog is there for the handler while runDialog() is running, so what is checked
        // later is copied into locals here.
        const controlstest::Presenter presenter([&](wxDialog& dialog) {
            auto& select = dynamic_cast<vlx::UnitSelectorDialog&>(dialog);
            title = String(select.GetTitle());
            minimum = select.GetMinSize();
            withQuantities = select.quantityList() != nullptr && select.splitter() != nullptr;
            shownUnits = gridRows(*select.unitList());
            selectedUnit = selectedRow(*select.unitList());
            if (select.quantityList() != nullptr)
                EXPECT_EQ(selectedRow(*select.quantityList()), select.units().quantityIndex(L"temperature"));
            screenshotOf(select, "unit-selector-dialog");
            return gui::Dialog::OkId;
        });
        EXPECT_EQ(units->runDialog(), gui::Dialog::OkId);
    }
    EXPECT_EQ(title, L"Select Units");
    EXPECT_TRUE(withQuantities);
    EXPECT_EQ(minimum, gui::dpiScaleSize(units, wxSize(450, 350)));
    EXPECT_EQ(shownUnits, unitsOf("temperature"));
    EXPECT_EQ(selectedUnit, 0);
    const kelm::units::Unit& first = kelm::units::builtinUnits().quantity(L"temperature")->units.front();
    // The handler picked nothing itself, so OK returns the row that the dialog had selected on
    // opening, the first temperature unit.
    EXPECT_EQ(units->unit(), first.id) << "OK takes the selected unit";
    EXPECT_EQ(heard, std::vector<std::string>{first.id.toString().toUtf8()});
    // The placement is written when the dialog is destroyed, which can come after runDialog()
    // returns, so the event loop runs until the value appears. The constructor removed any earlier
    // one.
    EXPECT_TRUE(testsupport::runEventLoopUntil([] {
        return !testsupport::testApp().settings().value(vlx::UnitSelectorDialog::GeometryKey, kelm::Variant()).toString().empty();
    })) << "the placement is kept once the dialog is gone";
}

TEST_F(UnitSelectorTest, DialogOfAQuantityFilterShowsTheUnitListAloneAndKeepsToTheFilter)
{
    vlx::UnitSelector* units = selector(UnitID(L"speed:km/h"));
    units->setQuantityFilter(String(L"speed"));
    {
        const controlstest::Presenter presenter([&](wxDialog& dialog) {
            auto& select = dynamic_cast<vlx::UnitSelectorDialog&>(dialog);
            // With a filter the quantity is fixed, so the dialog has no quantity list and no
            // splitter, and its minimum width drops from 450 to 300.
            EXPECT_EQ(select.quantityList(), nullptr);
            EXPECT_EQ(select.splitter(), nullptr);
            EXPECT_EQ(select.GetMinSize(), gui::dpiScaleSize(&select, wxSize(300, 350)));
            EXPECT_EQ(gridRows(*select.unitList()), unitsOf("speed"));
            EXPECT_EQ(select.currentUnit().toString(), L"speed:km/h");

            // A unit of another quantity is shown as the filter's first unit.
            select.selectUnit(UnitID(L"temperature:C"));
            EXPECT_EQ(selectedRow(*select.unitList()), 0);
            EXPECT_EQ(select.currentUnit().quantity, L"speed");
            // The selection has moved to the first speed unit by now, so Cancel has a change to
            // discard.
            return gui::Dialog::CancelId;
        });
        EXPECT_EQ(units->runDialog(), gui::Dialog::CancelId);
    }
    EXPECT_EQ(units->unit().toString(), L"speed:km/h") << "Cancel changes nothing";
    EXPECT_TRUE(heard.empty());
}

TEST_F(UnitSelectorTest, DialogSelectionFollowsTheQuantityListAndActivationEndsWithOk)
{
    // The dialog is made directly and not run as a modal one, so the test can work its lists step
    // by step and has to destroy it itself.
    auto* dialog = new vlx::UnitSelectorDialog(frame.get(), String(L"Pick"), kelm::units::builtinUnits(), String());
    dialog->selectUnit(UnitID(L"speed:km/h"));
    // The row is looked up by quantity id, so the test does not depend on the order of the
    // quantities.
    const int speed = dialog->units().quantityIndex(L"speed");
    EXPECT_EQ(dialog->currentQuantity(), speed);
    EXPECT_EQ(dialog->currentUnit().toString(), L"speed:km/h");

    // An unknown quantity: the first rows.
    dialog->selectUnit(UnitID(L"nothing:at all"));
    EXPECT_EQ(selectedRow(*dialog->quantityList()), 0);
    EXPECT_EQ(dialog->currentQuantity(), 0);
    EXPECT_EQ(selectedRow(*dialog->unitList()), 0);

    // The user picks a quantity, then a unit of it.
    const int temperature = dialog->units().quantityIndex(L"temperature");
    // Selecting a quantity must refill the unit list. The unit picked next is therefore row 1 of
    // the temperature units and not of the list shown before.
    dialog->quantityList()->setSelection(kelm::ModelSelection(kelm::ModelIndex(temperature, kelm::ModelIndex::AllColumns)));
    EXPECT_EQ(gridRows(*dialog->unitList()), unitsOf("temperature"));
    dialog->unitList()->setSelection(kelm::ModelSelection(kelm::ModelIndex(1, kelm::ModelIndex::AllColumns)));
    EXPECT_EQ(dialog->currentUnit(), kelm::units::builtinUnits().quantity(L"temperature")->units[1].id);

    // Shown first, so that there is an open dialog for the activation to end.
    dialog->Show();
    // Activating a row stands for confirming it in the list: the dialog ends with OK without its
    // button being pressed.
    dialog->unitList()->activated.emit(kelm::ModelIndex(1, 0));
    EXPECT_TRUE(dialog->hasEnded());
    EXPECT_EQ(dialog->GetReturnCode(), gui::Dialog::OkId);
    dialog->Destroy();
    // Deletion of a top-level window is deferred, so the loop runs until it has happened. The
    // dialog is then gone before the fixture's destructor clears the stored placement. The pointer
    // is just compared, not followed.
    testsupport::runEventLoopUntil([dialog] { return !wxTheApp->IsScheduledForDestruction(dialog); });
}

TEST_F(UnitSelectorTest, InfoWindowShowsTheOverviewInThemeColoursAndPrintsItPlain)
{
    const String before(wxTheApp->GetAppDisplayName());
    // The name goes into the window title and the heading of the overview, so a fixed one is set.
    // It belongs to the whole process, hence the saved copy that is put back at the end.
    wxTheApp->SetAppDisplayName(L"KELM Screen Mill");
    auto* dialog = new vlx::UnitSelectorDialog(frame.get(), String(L"Pick"), kelm::units::builtinUnits(), String());
    dialog->Show();
    gui::HtmlPrintFrame* info = dialog->showUnitInfo();
    EXPECT_EQ(String(info->GetTitle()), L"Unit Info - KELM Screen Mill");
    EXPECT_EQ(info->GetParent(), dialog);
    // The background is worked out from the current system colour and not written as a constant,
    // so the check holds under any theme.
    const String background = gui::colourToText(gui::colourToRgba(gui::systemColour(5)));
    EXPECT_NE(info->displayHtml().find(L"bgcolor=\"" + background + L"\""), String::npos);
    EXPECT_NE(info->displayHtml().find(L"<h3>KELM Screen Mill</h3>"), String::npos);
    // The printed overview is the same page built with no colours passed in, so it does not carry
    // the screen's theme onto paper.
    EXPECT_EQ(info->printHtml(), vlx::unitsOverviewHtml(kelm::units::builtinUnits(), String(L"KELM Screen Mill"), std::nullopt));
    // The search for "color" also finds "bgcolor", so this one check rules out text and background
    // colours alike.
    EXPECT_EQ(info->printHtml().find(L"color"), String::npos);
    info->SetSize(wxSize(640, 480));
    info->Raise();
    // The window is painted and its events are run before the screenshot, so that the picture
    // shows the finished page.
    info->Update();
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(info, "unit-info-window");
    wxTheApp->SetAppDisplayName(before);
    // The info window has the dialog as its parent, so it goes together with it and needs no
    // Destroy of its own.
    dialog->Destroy();
    testsupport::runEventLoopUntil([dialog] { return !wxTheApp->IsScheduledForDestruction(dialog); });
}
