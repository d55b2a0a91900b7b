// The editors the library's value policies make: which control, its choice list and current
// value, the mixed display over a selection whose values differ, the cell form inside grids,
// and the screenshots of a property grid over every library policy.
#include "gui/properties/kelm_gui_propertyeditors.h"

#include "gui/properties/kelm_gui_wx_propertygrid.h"
#include "gui/grid/kelm_gui_wx_propertygridcellrenderer.h"
#include "model/kelm_enumnames.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"
#include "test_gui_buttonsupport.h"
#include "test_policyproperties.h"
#include "testsupport_showscreenshot.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

using kelm::BoolPropertyPolicy;
using kelm::BoundedIntPolicy;
using kelm::ChoicePolicy;
using kelm::Direction;
using kelm::EnumPolicy;
using kelm::RCPtr;
using kelm::String;
using kelm::gui::wx::CheckBox;
using kelm::gui::wx::ComboBox;
using kelm::gui::wx::DataBoundComboBox;
using kelm::gui::wx::SpinBox;
using kelm::gui::wx::TextEdit;
using testgui::EditorTest;
using testgui::Holder;
using testgui::MixedPair;
using testgui::propertyOf;
using testgui::typed;
using testgui::undoable;

namespace {

// Returns the row captions from top to bottom, so comparing the result checks the order of the
// rows as well as their texts. A combo box without rows gives an empty vector.
std::vector<std::string> rowTexts(const ComboBox& combo)
{
    std::vector<std::string> texts;
    for (int row = 0; row < combo.count(); ++row)
        texts.push_back(combo.itemText(row).toUtf8());
    return texts;
}

// Limits the value to 0 to 100. The numbers stored through it in these tests, such as 40, 55 and
// 60, lie inside that range.
BoundedIntPolicy<short> percent()
{
    BoundedIntPolicy<short> policy;
    policy.minimum = 0;
    policy.maximum = 100;
    return policy;
}

// The entries are sorted neither by text nor by value: by text they would run Large, Medium,
// Small, and by value Small, Medium, Large. A control that sorted them would therefore fail the
// order check.
ChoicePolicy<unsigned short> sizes()
{
    ChoicePolicy<unsigned short> policy;
    policy.entries = {{L"Large", 30}, {L"Small", 10}, {L"Medium", 20}};
    return policy;
}

// The combo box is a child of the frame and is destroyed with it, so the captions are copied out
// before the frame goes. The value only decides the selected row; the list covers the whole
// enumeration.
template <class E>
std::vector<std::string> enumRows(E value)
{
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Enum"));
    return rowTexts(*kelm::gui::wx::createEnumComboBox<E>(frame.get(), value, 0));
}

} // namespace

// A name that begins another comes first, as "Square" before "Square Block" and "<" before "<=". A
// new enumerator with a name adds a row, so the expected list here has to grow with it.
TEST(CreateEnumComboBox, ListsTheNamesAlphabeticallyIgnoringCaseWhateverTheValues)
{
    using Rows = std::vector<std::string>;
    EXPECT_EQ(enumRows(Direction::Right), (Rows{"Down", "Left", "Right", "Up"}));
    EXPECT_EQ(enumRows(kelm::CrossHairType::Target),
              (Rows{"Circle", "Corners", "Diamond", "Open Plus", "Plus", "Round Block", "Square", "Square Block",
                    "Target", "Times"}));
    EXPECT_EQ(enumRows(kelm::EID_cid_less), (Rows{"<", "<=", "<>", "=", ">", ">="}));
    EXPECT_EQ(enumRows(kelm::GaugeJustify::Left), (Rows{"Centre", "Left", "Right"}));
}

// A value missing from the name table must not fall back to the first row, because the control
// would then show a value the property does not have.
TEST(CreateEnumComboBox, SelectsTheValueOrNothingForAValueWithoutAName)
{
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Enum"));
    auto* const up = kelm::gui::wx::createEnumComboBox(frame.get(), Direction::Up, 0);
    EXPECT_EQ(up->currentValue(), Direction::Up);
    EXPECT_EQ(String(up->GetValue()), L"Up");
    // The list for this enumeration holds six comparison signs and none of them stands for this
    // value, so the row is -1 and the text stays empty.
    auto* const none = kelm::gui::wx::createEnumComboBox(frame.get(), kelm::EID_cid_none, 0);
    EXPECT_EQ(none->currentRow(), -1);
    EXPECT_EQ(String(none->GetValue()), L"");
}

using PropertyEditorTest = EditorTest;

// The property is built while a factory is still installed, yet it returns no editor once the
// factory is cleared. The factory is thus looked up at each call, not kept by the property.
TEST_F(PropertyEditorTest, WithoutInstalledFactoriesThereIsNoEditor)
{
    // A policy nobody installed stands for a program without the toolkit.
    Holder<short> holder(1);
    kelm::SignedIntPolicy<short> policy;
    auto property = propertyOf(holder, policy);
    // The factory belongs to the policy's property type, not to one property, so clearing it
    // affects every property of this type in the process. Other tests here need it, which is why
    // it is remembered and put back.
    const auto previous = kelm::PolicyProperty<short, kelm::SignedIntPolicy<short>>::editorFactory();
    kelm::PolicyProperty<short, kelm::SignedIntPolicy<short>>::installEditorFactory(nullptr);
    // Both ways of asking, the plain parent and the request for a cell, must return null. These
    // are EXPECT checks so that a failure still reaches the line that restores the factory.
    EXPECT_EQ(property->createEditor(nullptr, panel), nullptr);
    EXPECT_EQ(property->createEditor(kelm::EditorRequest{nullptr, panel, true}), nullptr);
    kelm::PolicyProperty<short, kelm::SignedIntPolicy<short>>::installEditorFactory(previous);
    // The same property object makes an editor again, which shows that the factory was really
    // restored.
    EXPECT_NE(property->createEditor(nullptr, panel), nullptr);
}

// Runs one table of cases through the same call. Each check first casts to the expected control,
// so a wrong class or a null editor makes it return false and is reported under the case's name
// instead of crashing.
TEST_F(PropertyEditorTest, EachPolicyMakesItsControlWithTheCurrentValue)
{
    // The properties read and write through these holders, so the holders are declared before the
    // table and outlive it.
    Holder<bool> flag(true);
    Holder<String> title(L"Speed");
    Holder<double> ratio(2.5);
    Holder<unsigned int> mask(255);
    Holder<short> offset(-3);
    Holder<bool> yes(true);
    kelm::UnsignedIntPolicy<unsigned int> hex;
    // The base changes how the number is written, not its value: the check below expects base 16
    // and still the number 255.
    hex.base = 16;
    const struct Case
    {
        const char* what;
        RCPtr<kelm::Property> property;
        std::function<bool(wxWindow*)> check;
    } cases[] = {
        {"check box, three-state, labelled", propertyOf(flag, BoolPropertyPolicy(), L"Visible"),
         [](wxWindow* w) {
             auto* box = dynamic_cast<CheckBox*>(w);
             return box != nullptr && box->Is3State() && box->GetValue() && box->GetLabel() == L"Visible";
         }},
        {"text edit", propertyOf(title, kelm::StringPropertyPolicy()),
         [](wxWindow* w) {
             auto* edit = dynamic_cast<TextEdit*>(w);
             return edit != nullptr && String(edit->GetValue()) == L"Speed";
         }},
        {"decimal edit", propertyOf(ratio, kelm::RealPropertyPolicy()),
         [](wxWindow* w) {
             auto* edit = dynamic_cast<kelm::gui::wx::DoubleEdit*>(w);
             return edit != nullptr && edit->number() == 2.5 && String(edit->GetValue()) == L"2.5";
         }},
        {"unsigned edit in the policy's base", propertyOf(mask, hex),
         [](wxWindow* w) {
             auto* edit = dynamic_cast<kelm::gui::wx::UIntEdit*>(w);
             return edit != nullptr && edit->base() == 16 && edit->number() == 255;
         }},
        {"signed edit", propertyOf(offset, kelm::SignedIntPolicy<short>()),
         [](wxWindow* w) {
             auto* edit = dynamic_cast<kelm::gui::wx::IntEdit*>(w);
             return edit != nullptr && edit->number() == -3;
         }},
        {"yes/no combo", propertyOf(yes, kelm::YesNoPolicy()),
         [](wxWindow* w) {
             auto* combo = dynamic_cast<ComboBox*>(w);
             return combo != nullptr && rowTexts(*combo) == std::vector<std::string>{"No", "Yes"} &&
                    String(combo->GetValue()) == L"Yes";
         }},
    };
    for (const Case& c : cases) {
        // The editor becomes a child of the fixture's panel, which destroys it, so the test never
        // deletes it.
        wxWindow* const editor = c.property->createEditor(nullptr, panel);
        EXPECT_TRUE(c.check(editor)) << c.what;
    }
}

// The value 20 is the third entry, so row 2 is selected. The value 25 lies between two entries but
// equals none, so the row is -1; the nearest entry is not taken.
TEST_F(PropertyEditorTest, ChoiceEditorListsThePolicyOrderAndSelectsOnlyACarriedValue)
{
    Holder<unsigned short> medium(20);
    Holder<unsigned short> other(25);
    // The property handle is a temporary that is gone after this statement, while the combo box
    // lives on as a child of the panel.
    auto* const combo = dynamic_cast<DataBoundComboBox<unsigned short>*>(
        propertyOf(medium, sizes())->createEditor(nullptr, panel));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(rowTexts(*combo), (std::vector<std::string>{"Large", "Small", "Medium"}));
    EXPECT_EQ(combo->currentRow(), 2);
    auto* const none = dynamic_cast<ComboBox*>(propertyOf(other, sizes())->createEditor(nullptr, panel));
    EXPECT_EQ(none->currentRow(), -1);
    EXPECT_EQ(String(none->GetValue()), L"");
}

// Goes through the policy and its installed factory, where the CreateEnumComboBox tests call the
// function directly. Both ways must give the same rows and the same empty selection for a value
// without a name.
TEST_F(PropertyEditorTest, EnumEditorListsTheTableAndSelectsNothingForANamelessValue)
{
    Holder<Direction> direction(Direction::Left);
    auto* const combo = dynamic_cast<DataBoundComboBox<Direction>*>(
        propertyOf(direction, EnumPolicy<Direction>())->createEditor(nullptr, panel));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(rowTexts(*combo), (std::vector<std::string>{"Down", "Left", "Right", "Up"}));
    EXPECT_EQ(combo->currentValue(), Direction::Left);
    Holder<kelm::EID_cid_enum> comparison(kelm::EID_cid_none);
    auto* const nameless =
        dynamic_cast<ComboBox*>(propertyOf(comparison, EnumPolicy<kelm::EID_cid_enum>())->createEditor(nullptr, panel));
    EXPECT_EQ(nameless->currentRow(), -1);
}

// Every editor with a text shows no text and the "{Multiple}" hint over differing values.
TEST_F(PropertyEditorTest, MixedValuesShowAnEmptyFieldWithTheMultipleHint)
{
    // Each pair joins two holders, a and b, under one property called multi. The two values have
    // to differ, since equal ones would not be a mixed state.
    MixedPair<String, kelm::StringPropertyPolicy> texts(L"a", L"b", {});
    MixedPair<short, kelm::SignedIntPolicy<short>> signedInts(1, 2, {});
    MixedPair<double, kelm::RealPropertyPolicy> reals(1.5, 2.5, {});
    MixedPair<unsigned short, ChoicePolicy<unsigned short>> choices(10, 20, sizes());
    MixedPair<Direction, EnumPolicy<Direction>> directions(Direction::Left, Direction::Up, {});
    kelm::StringMapPolicy<String> map;
    // A string map entry gives the stored key first and the shown text second. In the choice
    // policies the order is the reverse: text first, then value.
    map.entries = {{L"r", L"Red"}, {L"g", L"Green"}};
    MixedPair<String, kelm::StringMapPolicy<String>> keys(L"r", L"g", map);
    MixedPair<unsigned int, kelm::UnsignedIntPolicy<unsigned int>> unsignedInts(3, 4, {});
    kelm::EnumChoicePolicy<kelm::ValueColourMode> colourModes;
    colourModes.entries = {{L"First", kelm::ValueColourMode(0)}, {L"Second", kelm::ValueColourMode(1)}};
    MixedPair<kelm::ValueColourMode, kelm::EnumChoicePolicy<kelm::ValueColourMode>> modes(
        kelm::ValueColourMode(0), kelm::ValueColourMode(1), colourModes);
    MixedPair<String, kelm::LongStringPropertyPolicy> notes(L"x", L"y", {});
    kelm::RealPropertyPolicy knob;
    // This is the same policy type as for the plain reals, but with a knob range set. Its editor
    // may hold the text field inside a knob control, which the loop below unwraps.
    knob.knobRange = 10;
    MixedPair<double, kelm::RealPropertyPolicy> knobs(1, 2, knob);
    // The order of this table matters: the write counts further down are matched to it by index.
    const struct Case
    {
        const char* what;
        RCPtr<kelm::Property> property;
    } cases[] = {
        {"text", texts.multi},     {"signed", signedInts.multi}, {"real", reals.multi},
        {"choice", choices.multi}, {"enum", directions.multi},   {"string map", keys.multi},
        {"unsigned", unsignedInts.multi}, {"enum choice", modes.multi}, {"long text", notes.multi},
        {"knob", knobs.multi},
    };
    for (const Case& c : cases) {
        wxWindow* editor = c.property->createEditor(nullptr, panel);
        // Long text and knob editors are composite controls, so the check moves on to the text
        // field inside them before looking at text and hint.
        if (auto* const field = dynamic_cast<kelm::gui::wx::LongTextEdit*>(editor))
            editor = field->edit;
        else if (auto* const knobEdit = dynamic_cast<kelm::gui::wx::AbstractKnobEdit*>(editor))
            editor = knobEdit->edit();
        // Text and hint are checked separately: the placeholder must be only a hint, because as
        // real text it could be taken for a value. The two control families offer the hint through
        // different calls.
        if (auto* const edit = dynamic_cast<TextEdit*>(editor)) {
            EXPECT_EQ(String(edit->GetValue()), L"") << c.what;
            EXPECT_EQ(String(edit->GetHint()), L"{Multiple}") << c.what;
        } else if (auto* const combo = dynamic_cast<ComboBox*>(editor)) {
            EXPECT_EQ(String(combo->GetValue()), L"") << c.what;
            EXPECT_EQ(combo->hint(), L"{Multiple}") << c.what;
        } else {
            // Any other control, and also a null editor, fails both casts and ends here, so a case
            // cannot pass without having been checked.
            ADD_FAILURE() << c.what << ": no text control";
        }
    }
    // Showing the mixed state stores nothing, also once the controls' events have come.
    testsupport::runPendingEvents();
    // Counted only after the pending events have run, so that a write caused by a queued change
    // event is included. Adding both holders' counts reveals a write to either one.
    const int writes[] = {texts.a.writes + texts.b.writes,         signedInts.a.writes + signedInts.b.writes,
                          reals.a.writes + reals.b.writes,         choices.a.writes + choices.b.writes,
                          directions.a.writes + directions.b.writes, keys.a.writes + keys.b.writes,
                          unsignedInts.a.writes + unsignedInts.b.writes, modes.a.writes + modes.b.writes,
                          notes.a.writes + notes.b.writes,         knobs.a.writes + knobs.b.writes};
    // Entry i belongs to case i of the table above. A new case needs its sum at the same position
    // here, or a failure is reported under the wrong name.
    for (std::size_t i = 0; i < std::size(writes); ++i)
        EXPECT_EQ(writes[i], 0) << cases[i].what;
}

// Here the mixed state is visible text in the spin box rather than a hint.
TEST_F(PropertyEditorTest, MixedBoundedIntShowsAQuestionMarkThatIsNoValue)
{
    MixedPair<short, BoundedIntPolicy<short>> pair(5, 7, percent());
    auto* const spin = dynamic_cast<SpinBox*>(pair.multi->createEditor(nullptr, panel));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(String(spin->edit()->GetValue()), L"?");
    // The number behind the question mark is the first holder's 5. It must not be written to the
    // second holder, which keeps its 7.
    EXPECT_EQ(spin->value(), 5);
    EXPECT_EQ(pair.a.writes + pair.b.writes, 0);
}

// Unlike the editable fields, this one carries the placeholder as its actual text. The field is
// not editable, so nobody can type over it.
TEST_F(PropertyEditorTest, MixedReadOnlyTextShowsTheMultipleTextItself)
{
    MixedPair<String, kelm::ReadOnlyStringPolicy> pair(L"a", L"b", {});
    wxWindow* const editor = pair.multi->createEditor(nullptr, panel);
    ASSERT_NE(editor, nullptr);
    // "panel" is the default window name wxWidgets gives a wxPanel; the name shows that the text
    // field is wrapped in one.
    EXPECT_EQ(editor->GetName(), L"panel");
    ASSERT_EQ(editor->GetChildren().size(), 1u);
    auto* const edit = dynamic_cast<TextEdit*>(editor->GetChildren().front());
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->IsEditable());
    EXPECT_EQ(String(edit->GetValue()), L"{Multiple}");
    EXPECT_EQ(edit->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
}

// The last member of the request chooses the form: false gives the bare spin box, true wraps it in
// a borderless panel.
TEST_F(PropertyEditorTest, BoundedIntIsAPanelHoldingTheSpinBoxOnlyInsideACell)
{
    Holder<short> holder(40);
    auto property = propertyOf(holder, percent());
    wxWindow* const formEditor = property->createEditor(kelm::EditorRequest{nullptr, panel, false});
    ASSERT_NE(dynamic_cast<SpinBox*>(formEditor), nullptr);

    wxWindow* const cellEditor = property->createEditor(kelm::EditorRequest{nullptr, panel, true});
    ASSERT_NE(cellEditor, nullptr);
    EXPECT_EQ(dynamic_cast<SpinBox*>(cellEditor), nullptr);
    EXPECT_EQ(cellEditor->GetName(), L"panel");
    EXPECT_TRUE(cellEditor->HasFlag(wxBORDER_NONE));
    // This flag lets the Tab key move between the panel and the control inside it.
    EXPECT_TRUE(cellEditor->HasFlag(wxTAB_TRAVERSAL));
    ASSERT_EQ(cellEditor->GetChildren().size(), 1u);
    auto* const inner = dynamic_cast<SpinBox*>(cellEditor->GetChildren().front());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->value(), 40);
    // Proportion 1 lets the spin box take the free space along the sizer's direction. The flags
    // are masked to the four border sides, so only left and top may have the 2 pixel gap and other
    // flags, such as expansion, are ignored.
    wxSizerItem* const item = cellEditor->GetSizer()->GetItem(inner);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetProportion(), 1);
    EXPECT_EQ(item->GetBorder(), 2);
    EXPECT_EQ(item->GetFlag() & (wxLEFT | wxTOP | wxRIGHT | wxBOTTOM), wxLEFT | wxTOP);

    // The cell's spin box still edits the property.
    inner->setValue(60);
    // The value 60 is inside the policy's range and is stored at once, without running pending
    // events first.
    EXPECT_EQ(holder.get(), 60);
}

// Asking for the cell form changes nothing for a check box: it is not wrapped, it does not get the
// borderless style that other cell editors have, and the policy's own style is kept.
TEST_F(PropertyEditorTest, CheckBoxHasNoCellForm)
{
    Holder<bool> holder(false);
    BoolPropertyPolicy policy;
    policy.editorStyle = wxALIGN_RIGHT;
    auto* const box = dynamic_cast<CheckBox*>(
        propertyOf(holder, policy)->createEditor(kelm::EditorRequest{nullptr, panel, true}));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->HasFlag(wxALIGN_RIGHT)) << "the policy's own style, not the cell's";
    EXPECT_FALSE(box->HasFlag(wxBORDER_NONE));
}

// A grid asks its editors in the cell form, and they commit through it as in a form.
TEST_F(PropertyEditorTest, AnEditorMadeByAPropertyGridCommitsThroughIt)
{
    auto* const gridPanel = new kelm::gui::wx::PropertyGridPanel(frame.get(), wxBORDER_THEME);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(gridPanel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Layout();
    kelm::gui::wx::PropertyGrid* const grid = gridPanel->grid();
    kelm::PropertyModel model;
    // Only the title is tied to the document, through its holder and its undoable policy. The
    // level has no document, so editing it can add no undo step.
    Holder<String> title(L"old", &document);
    Holder<short> level(10);
    kelm::PropertyCategory* const look = model.category(L"look", L"Look");
    model.addProperty(propertyOf(title, undoable(kelm::StringPropertyPolicy(), &document), L"Title"), look);
    model.addProperty(propertyOf(level, percent(), L"Level"), look);
    grid->setModel(&model);
    // The rows count only as written below while the category is open: row 0 is the category, row
    // 1 the title and row 2 the level. Column 1 holds the values.
    grid->setAllExpanded(true);

    grid->selectAndEdit(1, 1);
    auto* const edit = dynamic_cast<TextEdit*>(grid->editor());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->HasFlag(wxBORDER_NONE));
    // Selecting everything first makes the written text replace "old"; otherwise it would be
    // inserted next to it.
    edit->SelectAll();
    edit->WriteText(L"new");
    grid->closeEditor(kelm::CloseEditorAction::Commit);
    EXPECT_EQ(title.get(), L"new");
    EXPECT_EQ(undoSteps(), 1);

    // The title's editor is closed by now, so the grid's editor has to be fetched again for this
    // row.
    grid->selectAndEdit(2, 1);
    ASSERT_NE(grid->editor(), nullptr);
    EXPECT_EQ(grid->editor()->GetName(), L"panel");
    // A number typed into the cell's spin box is stored when the grid commits.
    ASSERT_EQ(grid->editor()->GetChildren().size(), 1u);
    auto* const spin = dynamic_cast<SpinBox*>(grid->editor()->GetChildren().front());
    ASSERT_NE(spin, nullptr);
    spin->edit()->SelectAll();
    spin->edit()->WriteText(L"55");
    grid->closeEditor(kelm::CloseEditorAction::Commit);
    // Lets queued events arrive before the stored number is read.
    testsupport::runPendingEvents();
    EXPECT_EQ(level.get(), 55);
    // Still the one step from the title, because the level was changed without a document.
    EXPECT_EQ(undoSteps(), 1);
    // The model is local to this test while the grid belongs to the fixture's frame and lives
    // longer, so the grid has to let go of the model first.
    grid->setModel(nullptr);
}

namespace {

// An enumeration of the test's own, whose texts come from the policy's entries.
enum class Mode : std::int32_t
{
    Off = 0,
    Slow = 1,
    Fast = 2,
};

// A grid over a property of every library policy, one of them over two owners that differ.
void shootEditors(bool dark)
{
    // Colours and theme are set before any window is created, so that the controls start out with
    // them. Being declared first, they are also undone last, after the frame is gone.
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme theme(dark ? 1 : 0);
    kelm::gui::wx::installPropertyEditors();
    // The general installation cannot cover an enumeration declared in this test, so its editor is
    // installed separately.
    kelm::gui::wx::installPropertyEditor<kelm::EnumChoicePolicy<Mode>>();
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Editors", wxPoint(120, 100), wxSize(460, 520)));
    auto* const gridPanel = new kelm::gui::wx::PropertyGridPanel(frame.get(), wxBORDER_THEME);
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(gridPanel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    kelm::gui::wx::PropertyGrid* const grid = gridPanel->grid();
    grid->setCellRenderer(kelm::makeRC<kelm::PropertyGridCellRenderer>());

    Holder<bool> visible(true);
    Holder<bool> framed(false);
    Holder<short> level(40);
    Holder<short> offset(-12);
    Holder<unsigned int> mask(0xFF);
    Holder<double> ratio(2.5);
    Holder<unsigned short> size(20);
    Holder<Direction> direction(Direction::Up);
    Holder<Mode> mode(Mode::Fast);
    Holder<String> key(L"g");
    Holder<String> title(L"Engine speed");
    Holder<String> notes(L"Shown on page one");
    Holder<String> unit(L"rpm");
    Holder<kelm::ColourRgba<unsigned char>> needle({200, 40, 30, 255});
    // The pair builds its own property and therefore takes the label here, while the other
    // properties get theirs when they are added to the model.
    MixedPair<kelm::GaugeJustify, EnumPolicy<kelm::GaugeJustify>> justify(kelm::GaugeJustify::Left,
                                                                          kelm::GaugeJustify::Right, {}, L"Justify");
    kelm::UnsignedIntPolicy<unsigned int> hex;
    hex.base = 16;
    kelm::RealPropertyPolicy real;
    real.decimals = 2;
    kelm::EnumChoicePolicy<Mode> modes;
    modes.entries = {{L"Off", Mode::Off}, {L"Slow", Mode::Slow}, {L"Fast", Mode::Fast}};
    // The trailing underscore keeps the name apart from the scoped desktop colours above, which
    // live in the same block.
    kelm::StringMapPolicy<String> colours_;
    colours_.entries = {{L"r", L"Red"}, {L"g", L"Green"}};

    // Declared after the holders, so the model and the properties in it are destroyed before the
    // values they refer to.
    kelm::PropertyModel model;
    kelm::PropertyCategory* const look = model.category(L"look", L"Look");
    model.addProperty(propertyOf(visible, BoolPropertyPolicy(), L"Visible"), look);
    model.addProperty(propertyOf(framed, kelm::YesNoPolicy(), L"Framed"), look);
    model.addProperty(propertyOf(level, percent(), L"Level"), look);
    model.addProperty(propertyOf(offset, kelm::SignedIntPolicy<short>(), L"Offset"), look);
    model.addProperty(propertyOf(mask, hex, L"Mask"), look);
    model.addProperty(propertyOf(ratio, real, L"Ratio"), look);
    model.addProperty(propertyOf(size, sizes(), L"Size"), look);
    model.addProperty(propertyOf(direction, EnumPolicy<Direction>(), L"Direction"), look);
    model.addProperty(propertyOf(mode, modes, L"Mode"), look);
    // This is the tenth property under the first category, whose own heading is row 0, so it sits
    // in row 10. The call that opens the editor uses that number and must change if a property is
    // added or removed before this one.
    model.addProperty(justify.multi, look);
    kelm::PropertyCategory* const text = model.category(L"text", L"Text");
    model.addProperty(propertyOf(key, colours_, L"Colour"), text);
    model.addProperty(propertyOf(title, kelm::StringPropertyPolicy(), L"Title"), text);
    model.addProperty(propertyOf(notes, kelm::LongStringPropertyPolicy(), L"Notes"), text);
    model.addProperty(propertyOf(unit, kelm::ReadOnlyStringPolicy(), L"Unit"), text);
    model.addProperty(propertyOf(needle, kelm::ColourPropertyPolicy(), L"Needle"), text);
    grid->setModel(&model);
    grid->setAllExpanded(true);
    frame->Show();
    frame->Layout();
    // The mixed row with its editor open.
    grid->selectAndEdit(10, 1);
    // Gives the window the chance to paint and to place the open editor before the picture is
    // taken.
    testsupport::runPendingEvents();
    // Only an empty result fails the test; the picture itself is not compared with anything. The
    // suffix keeps the dark picture from overwriting the light one.
    EXPECT_FALSE(testsupport::showAndSaveScreenshot(frame.get(), std::string("propertyeditors_") +
                                                                      (dark ? "dark" : "light"))
                     .empty());
    // The model and the holders were declared after the frame and are destroyed before it, so the
    // grid must be detached while they still exist.
    grid->setModel(nullptr);
}

} // namespace

TEST(PropertyEditorScreenshots, EveryLibraryPolicyLight)
{
    shootEditors(false);
}

// Each run sets up its editors, frame and model anew, so the two tests can run alone or in either
// order.
TEST(PropertyEditorScreenshots, EveryLibraryPolicyDark)
{
    shootEditors(true);
}
