// The receive grid's models over a new setup: the column sets of the port kinds, the cells of
// an ordinary, a protected and a predefined signal, the colours of the page's checks, the
// multiplex values of an identifier, the commits of the in-place editors and the identifier
// editor that a grid keeps. Screenshot "cansignalsgrid-fd".
#include "receive/can_signalsmodel.h"

#include "widgets/can_multiplexspinbox.h"

#include "can/test_canfixture.h"
#include "support/actions_testresources.h"

#include "can/setup_cansignalchecks.h"
#include "can/setup_canvalues.h"

#include "gui/edits/kelm_gui_wx_canidedit.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/grid/kelm_gui_wx_modeltraitsrenderer.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "text/kelm_texthelpers.h"

#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using kelm::ModelIndex;
using kelm::String;
using kelm::ValueRole::BackgroundColour;
using kelm::ValueRole::CheckState;
using kelm::ValueRole::DisplayText;
using kelm::ValueRole::EditText;
using kelm::ValueRole::TextColour;

namespace {

using Titles = std::vector<std::string>;

// A grid host that counts the closes it is asked for.
class CountingHost : public kelm::ModelEditorHost
{
public:
    // Ignores the action and leaves the editor window alone, so a test can go on emitting from an
    // editor after its close was requested, as the length box test does.
    void closeEditor(kelm::CloseEditorAction) override { ++closes; }
    int closes = 0;
};

// Tests put signals into the setup with add, place them in a model's rows and then read cells by
// column title or create the cell's editor directly, without a grid. The last test uses a real
// grid instead.
class CanSignalsModelTest : public CanSetupTest
{
protected:
    // Header tips and name icons come from the shipped help and icon files, and tests compare
    // against their real content, so both are loaded before a test body runs.
    CanSignalsModelTest()
    {
        actions_test::loadShippedHelp();
        actions_test::loadShippedIcons();
    }

    // wxWidgets frees a top-level window through Destroy, and the editors created as its children
    // go with it. The pointer stays null in tests that never asked for a window.
    ~CanSignalsModelTest() override
    {
        if (m_frame)
            m_frame->Destroy();
    }

    // The identifier carries the extended flag in its own word, as in 416 | 0x20000000. Layout and
    // name are written in two separate edits, so tests that compare undo positions take their
    // starting value after their signals are added.
    CanSetupSignal add(const char* name, std::uint32_t identifier, std::uint16_t start, std::uint16_t length,
                       bool bigEndian = false, CanMultiplexor multiplexor = {})
    {
        CanSetupSignal signal = edit([&] {
            CanSetupSignal made = newSignal();
            made.setCanId(identifier);
            made.setByteOrder(bigEndian);
            made.setBitLength(length);
            made.setStartBit(start);
            made.setMultiplexMode(multiplexor.mode, multiplexor.value);
            return made;
        });
        edit([&] { signal.setName(String::fromUtf8(name)); });
        // Delivers the events queued by the edits now, so that they don't arrive later among the
        // reports a test is counting.
        model().flushNodeEvents();
        return signal;
    }

    // Reads the columns through the general model interface, as a grid would, so it serves both
    // the signal and the OBDII models.
    static Titles titles(const kelm::Model& grid)
    {
        Titles names;
        for (int column = 0; column < grid.columnCount(ModelIndex::invalid()); ++column)
            names.push_back(grid.columnTitle(column, ModelIndex::invalid()).toUtf8());
        return names;
    }

    // The column of the title in the model's current set.
    static int columnOf(const kelm::Model& grid, const char* title)
    {
        const Titles names = titles(grid);
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == title)
                return static_cast<int>(i);
        // Records the failure and carries on, because the fatal form can't be used in a function
        // that returns a value. The caller then goes on with column -1.
        ADD_FAILURE() << "no column " << title;
        return -1;
    }

    // The default role gives the text drawn in the cell. With EditText the same helper reads the
    // cell's tip.
    static std::string text(const kelm::Model& grid, int row, const char* title, int role = DisplayText)
    {
        return grid.displayText(grid.index(row, columnOf(grid, title), ModelIndex::invalid()), role).toUtf8();
    }

    // Made on first use, so tests that only read cells open no window. Later calls return the same
    // frame, which is the default parent of the editors.
    wxFrame& frame()
    {
        if (!m_frame) {
            m_frame = new wxFrame(nullptr, wxID_ANY, "signals");
            m_frame->Show();
        }
        return *m_frame;
    }

    // The grid is passed twice because the model is its own editor factory. A null result means
    // the cell offers no editor, which several tests check for. Without a host the editor has
    // nobody to ask for its close, so tests of closing pass one.
    wxWindow* editorOf(CanSignalsModel& grid, int row, const char* title, kelm::ModelEditorHost* host = nullptr,
                       wxWindow* parent = nullptr)
    {
        return grid.createEditor(parent != nullptr ? parent : &frame(), grid,
                                 grid.index(row, columnOf(grid, title), ModelIndex::invalid()),
                                 kelm::gui::wx::ModelEditorStyle(), host);
    }

    // Not a smart pointer, since wxWidgets deletes the window itself once the destructor has
    // called Destroy.
    wxFrame* m_frame = nullptr;
};

// The order matters: tests compare the whole list, and the CAN FD set is derived from it by
// inserting "FD" at position 2.
const Titles ClassicTitles = {"Signal",     "ID",     "Start Bit",  "Length",     "Value Type",
                              "Byte Order", "Multiplex", "Conversion", "Scalar",   "Offset",
                              "Reciprocal", "Base Units", "Initial Value", "Filter / Timeout"};

} // namespace

// A new model has no columns and kind 0 until a port kind is set. Counting the column signals
// shows that a change replaces the whole set and that repeating the current kind sends nothing.
TEST_F(CanSignalsModelTest, ThePortKindChoosesTheColumnSetAndTheSameKindDoesNothing)
{
    CanSignalsModel grid;
    EXPECT_EQ(grid.columnCount(ModelIndex::invalid()), 0);
    EXPECT_EQ(grid.portKind(), 0);

    int removed = 0, inserted = 0, resets = 0;
    // The signal carries an inclusive range, so 0 to 13 means 14 columns.
    grid.columnsRemoved.connect([&](const ModelIndex&, int first, int last) { removed += last - first + 1; });
    grid.columnsInserted.connect([&](const ModelIndex&, int first, int last) { inserted += last - first + 1; });
    grid.structureChanged.connect([&] { ++resets; });

    EXPECT_TRUE(grid.setPortKind(CanSignalsModel::ClassicPort));
    EXPECT_EQ(titles(grid), ClassicTitles);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(inserted, 14);

    EXPECT_TRUE(grid.setPortKind(CanSignalsModel::CanFdPort));
    Titles fd = ClassicTitles;
    fd.insert(fd.begin() + 2, "FD");
    EXPECT_EQ(titles(grid), fd);
    // All 14 old columns go and 15 new ones come, although the sets differ by one column. The
    // inserted count is a running total: 14 + 15 = 29.
    EXPECT_EQ(removed, 14);
    EXPECT_EQ(inserted, 29);

    const int resetsBefore = resets;
    EXPECT_FALSE(grid.setPortKind(CanSignalsModel::CanFdPort));
    EXPECT_EQ(inserted, 29);
    EXPECT_EQ(removed, 14);
    EXPECT_EQ(resets, resetsBefore) << "the current kind emits nothing";

    EXPECT_TRUE(grid.setPortKind(5));
    EXPECT_EQ(titles(grid), ClassicTitles) << "any kind but 2 has no FD column";
    // The kind is kept as it was given and not turned into the classic one, although the columns
    // are the same.
    EXPECT_EQ(grid.portKind(), 5);

    // Identifiers, header tips and width samples of the FD set.
    ASSERT_TRUE(grid.setPortKind(CanSignalsModel::CanFdPort));
    // Identities of the columns, which stay fixed while positions shift: FD is 16 wherever it
    // stands, and Start Bit remains 2 although it moves to position 3. Code that picks a column
    // should go by these numbers rather than by position.
    const int ids[] = {0, 1, 16, 2, 3, 4, 5, 6, 17, 8, 9, 10, 11, 14, 15};
    for (int column = 0; column < 15; ++column) {
        // Header data is looked up by column; the model has no rows at this point and the index
        // still works.
        const ModelIndex header = grid.index(0, column, ModelIndex::invalid());
        EXPECT_EQ(grid.headerData(header, kelm::ValueRole::Attribute).toInt64(), ids[column]) << column;
        EXPECT_FALSE(grid.headerData(header, EditText).toString().empty()) << "header tip of " << fd[column];
    }
    EXPECT_EQ(grid.headerData(grid.index(0, 0, ModelIndex::invalid()), EditText).toString().toUtf8(),
              "The Channel Name assigned to the data received.");
    // The width sample is the title plus one letter where the title sets the width. The ID column
    // uses a long identifier instead, as its cells are wider than its title.
    EXPECT_EQ(grid.traits().widthSample(2).toUtf8(), "FDX");
    EXPECT_EQ(grid.traits().widthSample(3).toUtf8(), "Start BitX");
    EXPECT_EQ(grid.traits().widthSample(1).toUtf8(), "0x00000000XXX");
    // Counting characters replaces real text measuring, so the result doesn't depend on a font:
    // "FDX" has 3 characters, and 4 more for the spaces make 7.
    const std::vector<int> widths = grid.traits().columnWidths([](const String& sample) {
        return static_cast<int>(sample.length());
    });
    ASSERT_EQ(widths.size(), 15u);
    EXPECT_EQ(widths[2], 7) << "the sample and four spaces";
}

// This model needs no port kind. Its Request Rate column has identity 13, a number that the signal
// columns don't use.
TEST_F(CanSignalsModelTest, TheObdiiModelHasItsTwoColumnsFromTheStart)
{
    ObdiiSignalsModel grid;
    EXPECT_EQ(titles(grid), (Titles{"OBDII Signal", "Request Rate"}));
    EXPECT_EQ(grid.headerData(grid.index(0, 1, ModelIndex::invalid()), kelm::ValueRole::Attribute).toInt64(), 13);
    const CanSetupSignal signal = add("Coolant", 0x7E8, 0, 8);
    // The signal is const here, so a copy does the writing. It refers to the same setup data,
    // which is why the cell later shows the new rate.
    edit([&] { CanSetupSignal(signal).setObdiiRequestRate(3); });
    grid.rows().push_back(signal);
    // Changing the rows directly tells nobody; the reset is what announces the new content to
    // listeners.
    grid.emitReset();
    EXPECT_EQ(text(grid, 0, "OBDII Signal"), "Coolant");
    EXPECT_EQ(text(grid, 0, "Request Rate"), "Very Slow");
    // A number without a name gives an empty text. Rate 3 is still named, 4 is not.
    EXPECT_EQ(obdiiRequestRateName(4).toUtf8(), "");
    EXPECT_EQ(canValueTypeName(9).toUtf8(), "");
}

// The two signals share the number 416, which is 0x1A0, and differ in the extended flag. Values
// are set on the first one alone, so the second shows what an unset cell looks like, such as "-"
// for the initial value.
TEST_F(CanSignalsModelTest, CellTextsOfAnOrdinarySignal)
{
    CanSignalsModel grid;
    grid.setPortKind(CanSignalsModel::ClassicPort);
    CanSetupSignal standard = add("Speed", 416, 12, 10, true);
    CanSetupSignal extended = add("Torque", 416 | 0x20000000, 0, 16);
    edit([&] {
        standard.setMultiplier(0.1);
        // Chosen for the number format: a small value switches to the exponent form, and -1.5e-7
        // is shown with a two-digit exponent as "-1.5e-07".
        standard.setOffset(-1.5e-7);
        standard.setDataType(0);
        standard.setInitialValue(2.5);
    });
    grid.rows() = {standard, extended};
    grid.emitReset();

    EXPECT_EQ(text(grid, 0, "Start Bit"), "12");
    EXPECT_EQ(text(grid, 0, "Length"), "10");
    EXPECT_EQ(text(grid, 0, "Value Type"), "Signed Integer");
    EXPECT_EQ(text(grid, 0, "Byte Order"), "BE/Motorola");
    EXPECT_EQ(text(grid, 1, "Byte Order"), "LE/Intel");
    EXPECT_EQ(text(grid, 0, "Scalar"), "0.1");
    EXPECT_EQ(text(grid, 0, "Offset"), "-1.5e-07");
    EXPECT_EQ(text(grid, 0, "Initial Value"), "2.5");
    EXPECT_EQ(text(grid, 1, "Initial Value"), "-");
    EXPECT_EQ(text(grid, 0, "Multiplex"), "Off");

    EXPECT_EQ(text(grid, 0, "ID"), "416") << "decimal until the page reads its setting";
    EXPECT_EQ(text(grid, 1, "ID"), "416");
    // Takes effect at once, with no reset, because the texts are made when they are read. In
    // hexadecimal the two signals can be told apart, with three digits for the standard form and
    // eight for the extended one; in decimal both read 416.
    grid.traits().canIdFlags = 0;   // "app/hex_can_ids" on
    EXPECT_EQ(text(grid, 0, "ID"), "0x1A0");
    EXPECT_EQ(text(grid, 1, "ID"), "0x000001A0");

    // Sorting compares the display texts.
    std::vector<int> order = {0, 1};
    // Sorting rearranges the given list of row numbers and leaves the model's rows where they are.
    // Descending puts "Torque" before "Speed", hence {1, 0}, and the search below still finds
    // "Torque" in row 1.
    grid.sort(grid, order, columnOf(grid, "Signal"), kelm::ModelSortMode::Descending);
    EXPECT_EQ(order, (std::vector<int>{1, 0}));
    // The false argument makes the search ignore case: "torque" finds "Torque".
    EXPECT_EQ(grid.find(String(L"torque"), DisplayText, false).row(), 1);
}

TEST_F(CanSignalsModelTest, TheNameCellShowsTheCommentIconAndTip)
{
    CanSignalsModel grid;
    grid.setPortKind(CanSignalsModel::ClassicPort);
    CanSetupSignal plain = add("Plain", 0x100, 0, 8);
    CanSetupSignal noted = add("Noted", 0x100, 8, 8);
    edit([&] { noted.setComment(String(L"Oil pressure")); });
    grid.rows() = {plain, noted};
    // Turns the cell's variant back into an icon, so that it can be compared with one looked up by
    // file name.
    const auto icon = [&](int row) {
        return kelm::gui::wx::iconFromVariant(grid.data(grid.index(row, 0, ModelIndex::invalid()), kelm::ValueRole::Image));
    };
    const kelm::gui::wx::Icon signalIcon = kelm::gui::wx::findIcon("can-signal.png");
    const kelm::gui::wx::Icon infoIcon = kelm::gui::wx::findIcon("can-signal-info.png");
    // Stops the test if both names lead to the same icon, since the two comparisons that follow
    // would then prove nothing.
    ASSERT_FALSE(signalIcon == infoIcon);
    EXPECT_TRUE(icon(0) == signalIcon);
    EXPECT_TRUE(icon(1) == infoIcon);
    EXPECT_EQ(text(grid, 0, "Signal", EditText), "Plain");
    // The comment takes the place of the name as the tip; a signal without a comment falls back to
    // its name.
    EXPECT_EQ(text(grid, 1, "Signal", EditText), "Oil pressure");
    EXPECT_TRUE(grid.data(grid.index(1, 0, ModelIndex::invalid()), kelm::ValueRole::SecondImage).kind() == kelm::VariantKind::Empty)
        << "the icon role only";
}

// Row 0 is protected, row 1 predefined and row 2 ordinary. Protection hides the layout but leaves
// name and scaling open to editing, while a predefined signal shows its values and refuses all
// edits. Row 2 is there for comparison.
TEST_F(CanSignalsModelTest, AProtectedSignalHidesItsLayoutAndAPredefinedOneEditsNothing)
{
    CanSignalsModel grid;
    grid.setPortKind(CanSignalsModel::CanFdPort);
    CanSetupSignal hidden = add("Hidden", 0x123, 0, 8);
    // The presence of this value on the source item is what makes the signal protected, as the
    // assertion below confirms.
    edit([&] { hidden.sourceItem()->insertValueT(VID_PROTECTED_CAN_DBC_LENGTH, std::uint8_t{8}); });
    CanSetupSignal fixed = add("Fixed", 0x124, 0, 8);
    edit([&] { fixed.markPredefined(); });
    CanSetupSignal open = add("Open", 0x125, 0, 8);
    model().flushNodeEvents();
    ASSERT_TRUE(hidden.isProtected());
    ASSERT_TRUE(fixed.isPredefined());
    grid.rows() = {hidden, fixed, open};
    grid.emitReset();

    for (const char* title : {"ID", "Start Bit", "Length", "Value Type", "Byte Order", "Multiplex", "Conversion"}) {
        EXPECT_EQ(text(grid, 0, title), "-") << title;
        EXPECT_EQ(editorOf(grid, 0, title), nullptr) << title;
    }
    EXPECT_EQ(text(grid, 0, "Multiplex", EditText), "-") << "the multiplex tip";
    EXPECT_EQ(text(grid, 0, "Signal"), "Hidden");
    // The scaling of a protected signal stays readable, and the next loop shows that its cells get
    // editors as well.
    EXPECT_EQ(text(grid, 0, "Scalar"), "1");
    for (const char* title : {"Signal", "Scalar", "Offset", "Base Units", "Initial Value", "Filter / Timeout"})
        EXPECT_NE(editorOf(grid, 0, title), nullptr) << title;

    // The expected grey is taken from the theme's own colour function rather than written as
    // numbers, so the test holds under another system theme.
    const kelm::ModelColour grey = [] {
        const wxColour colour = kelm::gui::wx::systemColour(17);
        return kelm::ModelColour{colour.Red(), colour.Green(), colour.Blue(), 255};
    }();
    for (int column = 0; column < grid.columnCount(ModelIndex::invalid()); ++column) {
        const ModelIndex cell = grid.index(1, column, ModelIndex::invalid());
        EXPECT_EQ(grid.createEditor(&frame(), grid, cell, {}, nullptr), nullptr) << column;
        EXPECT_EQ(grid.attribute(cell, TextColour), grey) << column;
        // No colour at all means the model leaves the choice to whoever draws the cell.
        EXPECT_EQ(grid.attribute(grid.index(2, column, ModelIndex::invalid()), TextColour), std::nullopt) << column;
    }
    for (const char* title : {"FD", "Reciprocal"}) {
        const ModelIndex cell = grid.index(1, columnOf(grid, title), ModelIndex::invalid());
        // Check boxes change through setData and not through an editor, so refusing the editor
        // isn't enough to protect a predefined signal. The write itself has to be turned down too.
        EXPECT_FALSE(grid.setData(cell, CheckState, kelm::Variant(std::int32_t{1}))) << title;
        EXPECT_EQ(grid.data(cell, CheckState).toInt64(), 0) << title;
        // The cell still counts as checkable, so its box keeps being shown although clicking it
        // has no effect.
        EXPECT_NE(grid.flags(cell) & kelm::ModelFlag::Checkable, 0) << title;
    }
}

// Row 0 uses a disallowed identifier, rows 1 and 2 occupy the same bits of one message, and row 3
// has a message to itself and stays uncoloured.
TEST_F(CanSignalsModelTest, ColoursOfDisallowedAliasedAndNonLinearSignals)
{
    useDisplay(24);   // reserves 0x7FF
    CanSetupSignal reserved = add("Reserved", 0x7FF, 0, 8);
    CanSetupSignal low = add("Low", 0x100, 0, 8);
    CanSetupSignal alias = add("Alias", 0x100, 0, 8);
    CanSetupSignal alone = add("Alone", 0x101, 0, 8);
    // The checks read this list through a reference each time they run, so it has to outlive them.
    std::vector<CanSetupSignal> list = {reserved, low, alias, alone};
    CanSignalChecks checks(model().displayDefinition(), [&list] { return list; });
    CanSignalsModel grid;
    // The model keeps a plain pointer. The checks are declared before the grid and are therefore
    // destroyed after it.
    grid.traits().checks = &checks;
    grid.setPortKind(CanSignalsModel::ClassicPort);
    grid.rows() = list;
    grid.emitReset();

    const kelm::ModelColour red{238, 0, 0, 255};
    // Built with the same blend the model is expected to use, since the system colour in it varies
    // with the theme.
    const wxColour blend = kelm::gui::wx::BlendColour(kelm::gui::wx::systemColour(5), wxColour(255, 153, 0), 0.4);
    const kelm::ModelColour orange{blend.Red(), blend.Green(), blend.Blue(), 255};
    const auto background = [&](int row, const char* title) {
        return grid.attribute(grid.index(row, columnOf(grid, title), ModelIndex::invalid()), BackgroundColour);
    };
    for (const char* title : {"ID", "Start Bit", "Length"}) {
        EXPECT_EQ(background(0, title), red) << title;
        EXPECT_EQ(background(1, title), orange) << title;
        EXPECT_EQ(background(3, title), std::nullopt) << title;
    }
    EXPECT_EQ(background(0, "Signal"), std::nullopt) << "only the layout columns";
    EXPECT_EQ(text(grid, 0, "ID", EditText), "This signal has a CAN ID which is disallowed by the display.");
    // Searching backwards from position 0 can match at the very start only, so this is a test for
    // the beginning of the tip. What follows the first alias is left open.
    EXPECT_EQ(text(grid, 1, "Length", EditText).rfind("Aliases:\nAlias", 0), 0u);

    // A function table instead of the linear scaling greys the three scaling cells.
    ASSERT_TRUE(low.sensorItem());
    // Checked before the change as well, so that the grey seen afterwards is known to come from
    // the function table.
    EXPECT_EQ(grid.attribute(grid.index(1, columnOf(grid, "Scalar"), ModelIndex::invalid()), TextColour), std::nullopt);
    edit([&] { low.channel()->setSensorType(TID_FUNCTION); });
    model().flushNodeEvents();
    // The row gets a signal built anew from the channel item after the sensor type has changed, so
    // its cells are read from the new state and not from the earlier object.
    grid.rows()[1] = CanSetupSignal(low.channelItem());
    for (const char* title : {"Scalar", "Offset", "Reciprocal"})
        EXPECT_NE(grid.attribute(grid.index(1, columnOf(grid, title), ModelIndex::invalid()), TextColour), std::nullopt)
            << title;
    // Grey has two meanings: here it marks scaling that isn't linear, and the cell can be edited,
    // while in a predefined row it goes with a refused editor.
    EXPECT_NE(editorOf(grid, 1, "Scalar"), nullptr) << "grey, yet editable";
}

// The values come back sorted and without duplicates, collected from mode 2 signals of exactly
// this identifier. The multiplexor itself, the plain signal and the signal of 0x201 add nothing,
// and 5 appears once although two signals use it.
TEST_F(CanSignalsModelTest, MultiplexValuesOfAnIdentifier)
{
    CanSignalsModel grid;
    grid.setPortKind(CanSignalsModel::ClassicPort);
    // Must sort last. A signed comparison would treat it as -1 and put it before 2.
    const std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
    grid.rows() = {
        add("Switch", 0x200, 0, 8, false, {1, 0}),      add("Five", 0x200, 8, 8, false, {2, 5}),
        add("Two", 0x200, 8, 8, false, {2, 2}),         add("FiveAgain", 0x200, 16, 8, false, {2, 5}),
        add("Largest", 0x200, 8, 8, false, {2, largest}), add("Other", 0x201, 8, 8, false, {2, 3}),
        add("Plain", 0x200, 24, 8),                     add("Extended", 0x20000200, 8, 8, false, {2, 9}),
    };
    EXPECT_EQ(grid.multiplexValues(0x200), (std::vector<std::uint32_t>{2, 5, largest}));
    // The extended form of 0x200 is an identifier of its own, so its value 9 is missing from the
    // list above and stands alone here.
    EXPECT_EQ(grid.multiplexValues(0x20000200), (std::vector<std::uint32_t>{9}));
    EXPECT_TRUE(grid.multiplexValues(0x300).empty());
}

TEST_F(CanSignalsModelTest, CommitsWriteReportAndCloseAsTheirEditorsSay)
{
    CanSignalsModel grid;
    grid.setPortKind(CanSignalsModel::CanFdPort);
    // All three signals share one identifier, which the CAN FD step below needs in order to show
    // that the whole message switches.
    CanSetupSignal first = add("First", 0x300, 0, 8);
    CanSetupSignal second = add("Second", 0x300, 8, 8);
    CanSetupSignal third = add("Third", 0x300, 16, 8);
    grid.rows() = {first, second, third};
    grid.emitReset();
    std::vector<int> changedRows;
    bool applyingSeen = false;
    // Looks at the flag while the report is being sent. A page can thus tell a change from its own
    // cell editor, where the flag is set, from one made elsewhere.
    grid.changed.connect([&](const kelm::ModelSelection& cells, const kelm::Model*) {
        changedRows.push_back(cells.at(0).row());
        applyingSeen = applyingSeen || grid.traits().applyingEdit();
    });
    CountingHost host;

    // Enter in the length box: one write, one report, closed.
    auto* length = dynamic_cast<kelm::gui::wx::SpinBox*>(editorOf(grid, 1, "Length", &host));
    ASSERT_NE(length, nullptr);
    // A classic frame has 8 data bytes, hence 64 bits, and the limit holds although the port is
    // CAN FD, because the signal isn't. A length of 0 can't be entered.
    EXPECT_EQ(length->maximum(), 64);
    EXPECT_EQ(length->minimum(), 1);
    const std::uint32_t undoBefore = m_history.undoPosition();
    // Emits the editor's own signal in place of a key press, so the test covers the commit without
    // depending on keyboard focus.
    length->entered.emit(12);
    EXPECT_EQ(second.bitLength(), 12);
    EXPECT_EQ(changedRows, (std::vector<int>{1}));
    EXPECT_EQ(host.closes, 1);
    EXPECT_TRUE(applyingSeen);
    // The flag is cleared once the commit is over. If it stayed set, later changes would look like
    // edits from a cell.
    EXPECT_FALSE(grid.traits().applyingEdit());
    EXPECT_EQ(m_history.undoPosition(), undoBefore + 1);

    // The arrows write each step and keep the editor.
    changedRows.clear();
    // Unlike Enter, a step of the arrows must not close the box, or the user could click just
    // once. Two steps give two writes and two reports, and the close count stays at 1.
    length->valueChanged.emit(13);
    length->valueChanged.emit(14);
    EXPECT_EQ(second.bitLength(), 14);
    EXPECT_EQ(changedRows, (std::vector<int>{1, 1}));
    EXPECT_EQ(host.closes, 1);

    // The start bit's range is the signal's protocol, not the port's.
    auto* start = dynamic_cast<kelm::gui::wx::SpinBox*>(editorOf(grid, 1, "Start Bit", &host));
    ASSERT_NE(start, nullptr);
    // Bits count from 0, so 8 bytes end at bit 63.
    EXPECT_EQ(start->maximum(), 63);

    // The FD box of one signal switches its whole message in one step, without the flag.
    changedRows.clear();
    applyingSeen = false;
    // Read just before the click, so the comparison below shows that three changed signals make a
    // single undo step.
    const std::uint32_t beforeFd = m_history.undoPosition();
    EXPECT_TRUE(grid.setData(grid.index(0, columnOf(grid, "FD"), ModelIndex::invalid()), CheckState,
                             kelm::Variant(std::int32_t{1})));
    model().flushNodeEvents();
    EXPECT_TRUE(first.isCanFd());
    EXPECT_TRUE(second.isCanFd());
    EXPECT_TRUE(third.isCanFd());
    EXPECT_EQ(m_history.undoPosition(), beforeFd + 1);
    // One report for the clicked row, although rows 1 and 2 changed too. Whoever shows the other
    // rows can't rely on this signal to learn about them.
    EXPECT_EQ(changedRows, (std::vector<int>{0}));
    EXPECT_FALSE(applyingSeen);
    auto* fdStart = dynamic_cast<kelm::gui::wx::SpinBox*>(editorOf(grid, 2, "Start Bit", &host));
    ASSERT_NE(fdStart, nullptr);
    // A CAN FD frame has up to 64 bytes, so the last bit is 64 * 8 - 1 = 511. Row 2 has the new
    // limit although the click was in row 0.
    EXPECT_EQ(fdStart->maximum(), 511);

    // The multiplex box runs the page's callback between its write and its report.
    std::vector<std::string> steps;
    // Reads the mode from the signal it is handed. The recorded "callback 1" proves that the write
    // came first, and the callback in turn runs before the report, so listeners see the page
    // already up to date.
    grid.traits().multiplexChanged = [&](const CanSetupSignal& signal) {
        steps.push_back("callback " + std::to_string(signal.multiplexMode()));
    };
    grid.changed.connect([&](const kelm::ModelSelection&, const kelm::Model*) { steps.push_back("changed"); });
    auto* multiplex = dynamic_cast<CanMultiplexSpinBox*>(editorOf(grid, 0, "Multiplex", &host));
    ASSERT_NE(multiplex, nullptr);
    multiplex->multiplexorChanged.emit(CanMultiplexor{1, 0});
    EXPECT_EQ(steps, (std::vector<std::string>{"callback 1", "changed"}));
    EXPECT_EQ(first.multiplexMode(), 1);
    const int closes = host.closes;
    // Enter carries no value here, since the box has already written its change through the other
    // signal. What is left to do is close the editor.
    multiplex->entered.emit(kelm::Variant());
    EXPECT_EQ(host.closes, closes + 1);
}

// The model keeps one identifier editor for each parent window and reuses it instead of making a
// new one for each cell. The test follows that window from row 0 to row 1 and then asks for an
// editor under another parent.
TEST_F(CanSignalsModelTest, OneIdentifierEditorPerGridMovesFromRowToRow)
{
    CanSignalsModel grid;
    grid.setPortKind(CanSignalsModel::ClassicPort);
    CanSetupSignal first = add("First", 0x310, 0, 8);
    CanSetupSignal second = add("Second", 0x311, 0, 8);
    grid.rows() = {first, second};
    CountingHost host;

    wxWindow* const one = editorOf(grid, 0, "ID", &host);
    auto* edit = dynamic_cast<kelm::gui::wx::CanIdEdit*>(one);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->canId().value(), 0x310u);
    EXPECT_TRUE(grid.traits().canIdEditor.isReusable(one));
    // The usual end of an editor, as a grid would call it. For the kept one it means hiding, so
    // the pointers taken above stay valid.
    grid.destroyEditor(one, grid, grid.index(0, 1, ModelIndex::invalid()));
    EXPECT_FALSE(one->IsShown()) << "hidden, not destroyed";

    wxWindow* const again = editorOf(grid, 1, "ID", &host);
    EXPECT_EQ(again, one);
    EXPECT_TRUE(again->IsShown());
    // Reuse has to load the new row's identifier; otherwise the editor would come back with 0x310
    // from the row before.
    EXPECT_EQ(edit->canId().value(), 0x311u);
    // Only the new row hears the edit.
    edit->canIdChanged.emit(kelm::CanId(0x322));
    EXPECT_EQ(second.canId(), 0x322u);
    // Had the connection to the former row been left in place, this edit would have written 0x322
    // to both signals.
    EXPECT_EQ(first.canId(), 0x310u);
    EXPECT_EQ(host.closes, 0) << "an identifier change keeps the editor";
    edit->enterPressed.emit(kelm::CanId(0x322));
    EXPECT_EQ(host.closes, 1);

    auto* otherGrid = new wxWindow(&frame(), wxID_ANY);
    wxWindow* const other = editorOf(grid, 0, "ID", &host, otherGrid);
    EXPECT_NE(other, one) << "another grid gets its own";
    // The editor under the second parent is in use, so the first, still tied to the first parent,
    // is the one listed as reusable. An editor can't simply serve another grid, as it is a child
    // window of its own.
    EXPECT_EQ(grid.traits().canIdEditor.reusableEditors(), (std::vector<wxWindow*>{one}));
}

// Runs the model inside a real grid, with its renderer and as its editor factory, so that the
// grid's own editing path is covered and a picture can be taken. Each row stands for one state:
// protected, predefined, disallowed, aliased, and an alias with a comment.
TEST_F(CanSignalsModelTest, TheGridShowsTheFdColumnSet)
{
    useDisplay(21);   // CAN FD
    CanSetupSignal hidden = add("Protected", 0x120, 0, 16, true);
    edit([&] { hidden.sourceItem()->insertValueT(VID_PROTECTED_CAN_DBC_LENGTH, std::uint8_t{8}); });
    CanSetupSignal fixed = add("Predefined", 0x121, 0, 8);
    edit([&] { fixed.markPredefined(); });
    CanSetupSignal reserved = add("Disallowed", 0x7FF, 8, 8);
    CanSetupSignal low = add("Aliased", 0x122, 0, 8);
    CanSetupSignal alias = add("Alias", 0x122, 0, 8);
    edit([&] { alias.setComment(String(L"Same bits")); });
    model().flushNodeEvents();
    std::vector<CanSetupSignal> list = {hidden, fixed, reserved, low, alias};
    // The reserved identifiers of display type 24, which has no CAN FD of its own.
    const std::shared_ptr<SetupModel> reserving = newSetupModel(24);
    // Uses the definition of the other setup, whose pointer stays in scope to the end of the test
    // and so outlives the checks.
    CanSignalChecks checks(reserving->displayDefinition(), [&list] { return list; });

    CanSignalsModel signals;
    signals.traits().checks = &checks;
    signals.traits().canIdFlags = 0;
    signals.setPortKind(CanSignalsModel::CanFdPort);
    signals.rows() = list;

    kelm::gui::wx::GenericModelEditor editor;
    wxSizer* sizer = editor.createGrid(&frame(), kelm::gui::wx::EditorHeader | kelm::gui::wx::EditorResizableColumns);
    frame().SetSizer(sizer);
    editor.setModel(&signals);
    editor.setCellRenderer(kelm::gui::wx::GridCellRendererPtr(new kelm::gui::wx::ModelTraitsRenderer(signals)));
    // The same object is model, renderer's source and editor factory. It is declared before the
    // editor and is thus destroyed after it, so those references hold to the end.
    editor.setEditorFactory(&signals);
    signals.traits().applyColumnWidths(*editor.grid());
    // Wide enough to show all 15 columns in the picture.
    frame().SetClientSize(1900, 200);
    frame().Layout();
    EXPECT_EQ(editor.grid()->colAxis().count(), 15);

    // The grid's own editing path: the identifier editor of the aliased row, hidden at its end.
    editor.grid()->selectAndEdit(3, 1);
    wxWindow* const idEditor = editor.grid()->editor();
    ASSERT_NE(idEditor, nullptr);
    // The grid received the model's kept editor and not a window made for this cell alone.
    EXPECT_EQ(idEditor, signals.traits().canIdEditor.kept());
    editor.closeEditor(kelm::CloseEditorAction::Cancel);
    // Lets pending window events run, so that work left over from closing is done before the check
    // and the picture.
    wxYield();
    EXPECT_NE(signals.traits().canIdEditor.kept(), nullptr) << "kept for the next row";
    testsupport::saveScreenshot(&frame(), "cansignalsgrid-fd");

    // And the OBDII list in the same grid.
    ObdiiSignalsModel obdii;
    obdii.rows() = {low};
    // The factory is taken away before the model is exchanged, so the old one can't be asked for
    // an editor of a cell that belongs to the new model.
    editor.setEditorFactory(nullptr);
    editor.setModel(&obdii);
    editor.setEditorFactory(&obdii);
    // Column 1 is the request rate, which is edited through a list.
    editor.grid()->selectAndEdit(0, 1);
    EXPECT_NE(editor.grid()->editor(), nullptr) << "the rate list";
    editor.closeEditor(kelm::CloseEditorAction::Cancel);
    // The OBDII model was declared after the editor and is destroyed before it. Detaching factory
    // and model here keeps the editor from holding pointers to an object that is gone.
    editor.setEditorFactory(nullptr);
    editor.setModel(nullptr);
}
