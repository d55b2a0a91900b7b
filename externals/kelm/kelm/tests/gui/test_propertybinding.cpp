// The bindings between a property and its editor: edits stored once through the set path and
// its undo step, updates shown without bouncing back, mixed selections edited as one step,
// and controls and properties that die while the other still refers to them.
#include "gui/properties/kelm_gui_propertybinding.h"

#include "base/kelm_exception.h"
#include "gui/properties/kelm_gui_propertyeditors.h"
#include "model/kelm_enumnames.h"
#include "test_policyproperties.h"

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using kelm::BoolPropertyPolicy;
using kelm::BoundedIntPolicy;
using kelm::ChoicePolicy;
using kelm::Direction;
using kelm::EnumPolicy;
using kelm::RCPtr;
using kelm::String;
using kelm::UndoPropertyPolicy;
using kelm::gui::wx::CheckBox;
using kelm::gui::wx::ComboBox;
using kelm::gui::wx::DataBoundComboBox;
using kelm::gui::wx::SpinBox;
using kelm::gui::wx::TextEdit;
using testgui::Holder;
using testgui::MixedPair;
using testgui::propertyOf;
using testgui::typed;
using testgui::undoable;

namespace {

// Adds the user's side to the frame, panel and undo history of the base class: the helpers change
// a control and then run the handler that real input would reach, since setting a control's state
// from code does not by itself count as an edit.
class PropertyBindingTest : public testgui::EditorTest
{
public:
    // A user's click that leaves the box in state.
    static void click(CheckBox& box, wxCheckBoxState state)
    {
        // Set3StateValue raises no event, so the state is set first and the handler is then called
        // with an event made by hand, the order a real click has.
        box.Set3StateValue(state);
        wxCommandEvent event(wxEVT_CHECKBOX, box.GetId());
        event.SetEventObject(&box);
        box.onCheckBox(event);
    }

    static void typeAndCommit(TextEdit& edit, const String& text)
    {
        // With everything selected, WriteText replaces the old text instead of inserting into it.
        // Nothing is meant to be stored until commit.
        edit.SelectAll();
        edit.WriteText(text);
        edit.commit();
    }

    // The range 0 to 100 that the spin box tests clamp against.
    static BoundedIntPolicy<short> percent()
    {
        BoundedIntPolicy<short> policy;
        policy.minimum = 0;
        policy.maximum = 100;
        return policy;
    }
};

// Asks the property for its editor and casts it to the expected control. The result is null when
// the policy makes another kind, so callers check it before use. The parent window owns the
// editor, and nothing here deletes it.
template <class W>
W* editorOf(const RCPtr<kelm::Property>& property, wxWindow* parent)
{
    return dynamic_cast<W*>(property->createEditor(nullptr, parent));
}

} // namespace

TEST_F(PropertyBindingTest, CommittedTextIsStoredOnceAndNotWrittenBack)
{
    Holder<String> holder(L"old", &document);
    // The same document goes to the holder, which records each change, and to the policy, which
    // sets the undo target. Both are needed for a set to end up as a step in the history.
    auto property = propertyOf(holder, undoable(kelm::StringPropertyPolicy(), &document));
    auto* const edit = editorOf<TextEdit>(property, panel);
    ASSERT_NE(edit, nullptr);
    edit->SelectAll();
    edit->WriteText(L"new text");
    // A partial selection serves as a marker: it survives the commit only if the updater leaves
    // the text alone.
    edit->SetSelection(2, 4);
    edit->commit();
    EXPECT_EQ(holder.get(), L"new text");
    EXPECT_EQ(holder.writes, 1);
    EXPECT_EQ(undoSteps(), 1);
    // The updater found the text already shown: a rewrite would select all of it.
    long from = 0;
    long to = 0;
    edit->GetSelection(&from, &to);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 4);

    // A change from elsewhere is shown, all of it selected for typing over.
    property->setValueText(L"elsewhere");
    EXPECT_EQ(String(edit->GetValue()), L"elsewhere");
    edit->GetSelection(&from, &to);
    // "elsewhere" has 9 characters, so a selection 9 long covers the whole text.
    EXPECT_EQ(to - from, 9);
}

TEST_F(PropertyBindingTest, ChoosingTheHeldValueRecordsNoStepAndAChosenItemStays)
{
    Holder<unsigned short> holder(10, &document);
    ChoicePolicy<unsigned short> sizes;
    // The rows keep the order of the entries and are not sorted by value or name: Large is row 0,
    // Small row 1, Medium row 2.
    sizes.entries = {{L"Large", 30}, {L"Small", 10}, {L"Medium", 20}};
    auto property = propertyOf(holder, undoable(sizes, &document));
    auto* const combo = editorOf<DataBoundComboBox<unsigned short>>(property, panel);
    ASSERT_NE(combo, nullptr);
    int reported = 0;
    // Counts every report of the control, both the one emitted by hand below and those that a
    // selection raises.
    combo->valueChanged.connect([&reported](unsigned short) { ++reported; });

    // Re-announcing the held value reaches the setter, which stops at the equality test.
    combo->valueChanged.emit(10);
    EXPECT_EQ(holder.writes, 0);
    EXPECT_EQ(undoSteps(), 0);

    // Row 2 is Medium, so 20 is stored. The property then updates the combo box that caused the
    // change; the total of 2 reports is the emission by hand plus this choice, with none from the
    // update.
    combo->selectRow(2);
    EXPECT_EQ(holder.get(), 20);
    EXPECT_EQ(holder.writes, 1);
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(combo->currentRow(), 2);
    EXPECT_EQ(String(combo->GetValue()), L"Medium");
    EXPECT_EQ(reported, 2) << "the updater's selection raises no second report";

    // Undo writes the holder's value directly and does not pass through set. The write count
    // therefore stays at 1, and the property has to be told by hand before the combo box returns
    // to row 1.
    history.undo();
    property->notifyValueChanged();
    EXPECT_EQ(combo->currentRow(), 1);
    EXPECT_EQ(holder.writes, 1);
}

TEST_F(PropertyBindingTest, EnumEditorOverAMixedSelectionSetsBothInOneStep)
{
    using kelm::ShapeGaugeThickness;
    // The members start as Thick and Thin, so the multi-property has no common value and its
    // editor opens with an empty text and a hint.
    MixedPair<ShapeGaugeThickness, UndoPropertyPolicy<EnumPolicy<ShapeGaugeThickness>>> pair(
        ShapeGaugeThickness::Thick, ShapeGaugeThickness::Thin, undoable(EnumPolicy<ShapeGaugeThickness>(), &document));
    auto* const combo = editorOf<DataBoundComboBox<kelm::ShapeGaugeThickness>>(pair.multi, panel);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(String(combo->GetValue()), L"");
    EXPECT_EQ(combo->hint(), L"{Multiple}");

    combo->selectRow(1);   // "Thin"
    EXPECT_EQ(pair.a.get(), kelm::ShapeGaugeThickness::Thin);
    EXPECT_EQ(pair.b.get(), kelm::ShapeGaugeThickness::Thin);
    EXPECT_EQ(pair.b.writes, 0) << "a member that holds the value is not set";
    // The edit of the selection is one step for the user, so a single undo is enough to bring the
    // first member back to Thick.
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(String(combo->GetValue()), L"Thin");
    history.undo();
    EXPECT_EQ(pair.a.get(), kelm::ShapeGaugeThickness::Thick);
}

TEST_F(PropertyBindingTest, CheckBoxOverAMixedSelection)
{
    const auto policy = undoable(BoolPropertyPolicy(), &document);
    // The first member holds false and the second true, so the box opens undetermined.
    MixedPair<bool, UndoPropertyPolicy<BoolPropertyPolicy>> pair(false, true, policy);
    auto* const box = editorOf<CheckBox>(pair.multi, panel);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Get3StateValue(), wxCHK_UNDETERMINED);

    // The first member's value still reaches the member that differs: only the one holding it
    // already is left alone.
    click(*box, wxCHK_UNCHECKED);
    EXPECT_FALSE(pair.a.get());
    EXPECT_FALSE(pair.b.get());
    EXPECT_EQ(pair.a.writes, 0);
    EXPECT_EQ(pair.b.writes, 1);
    EXPECT_EQ(undoSteps(), 1);
    history.undo();
    EXPECT_TRUE(pair.b.get());

    // The undo above changed the second member without telling the property, so the box still
    // shows the earlier click. It is put back to undetermined by hand, which matches the members
    // again: false and true.
    box->Set3StateValue(wxCHK_UNDETERMINED);
    click(*box, wxCHK_CHECKED);
    EXPECT_TRUE(pair.a.get());
    EXPECT_TRUE(pair.b.get());
    EXPECT_EQ(pair.a.writes, 1);
    EXPECT_EQ(pair.b.writes, 1) << "the undo brought it back to the value: not set again";
    // The count stays at 1 because the step undone above gives way to the new one.
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(box->Get3StateValue(), wxCHK_CHECKED);
}

// An open text editor whose selection comes to disagree shows the mixed state; emptying its
// text for that is no edit, and no member is overwritten with the empty text.
TEST_F(PropertyBindingTest, TextEditorsTurningMixedStoreNothing)
{
    // Both members start with the same text, so the editors open with a real value and turn mixed
    // only later. Plain policies carry no document, so the holders record nothing and the write
    // counts alone show a store.
    MixedPair<String, kelm::StringPropertyPolicy> texts(L"same", L"same", {});
    MixedPair<String, kelm::LongStringPropertyPolicy> notes(L"same", L"same", {});
    kelm::StringMapPolicy<String> map;
    map.entries = {{L"same", L"Same"}, {L"other", L"Other"}};
    MixedPair<String, kelm::StringMapPolicy<String>> keys(L"same", L"same", map);
    const struct Case
    {
        const char* what;
        RCPtr<kelm::Property> multi;
        // The cases refer to the holders inside the pairs above, so the pairs have to outlive this
        // table.
        Holder<String>& first;
        Holder<String>& second;
    } cases[] = {
        {"text", texts.multi, texts.a, texts.b},
        {"long text", notes.multi, notes.a, notes.b},
        {"string map", keys.multi, keys.a, keys.b},
    };
    for (const Case& c : cases) {
        wxWindow* editor = c.multi->createEditor(nullptr, panel);
        // The long text editor is a composite; its text lives in an inner edit. The others are
        // text entries themselves, so the common wxTextEntry interface serves all three.
        if (auto* const field = dynamic_cast<kelm::gui::wx::LongTextEdit*>(editor))
            editor = field->edit;
        auto* const edit = dynamic_cast<wxTextEntry*>(editor);
        ASSERT_NE(edit, nullptr) << c.what;
        // Makes sure a value is shown at first, so the empty text expected later is a real change.
        // The string map shows "Same" for the key "same".
        EXPECT_NE(String(edit->GetValue()), L"") << c.what;
        // A member changed elsewhere; the selection tells its editor.
        c.second.set(L"other");
        c.multi->notifyValueChanged();
        // Runs events that the emptied text may have queued, so a store that came late would still
        // be seen by the checks below.
        testsupport::runPendingEvents();
        EXPECT_EQ(String(edit->GetValue()), L"") << c.what;
        EXPECT_EQ(c.first.get(), L"same") << c.what;
        EXPECT_EQ(c.second.get(), L"other") << c.what;
        // The second holder's only expected write is the test's own, so the untouched count is
        // checked on the first.
        EXPECT_EQ(c.first.writes, 0) << c.what;
    }
}

TEST_F(PropertyBindingTest, SpinBoxShowsTheNearestBoundWithoutWritingItBack)
{
    Holder<short> holder(50);
    auto property = propertyOf(holder, percent());
    auto* const spin = editorOf<SpinBox>(property, panel);
    ASSERT_NE(spin, nullptr);
    const struct Case
    {
        short stored;
        int shown;
    } cases[] = {{250, 100}, {-7, 0}, {30, 30}};
    // The stored value may lie outside the range: 250 shows as 100 and -7 as 0, while the holder
    // keeps 250 and -7. Merely showing a value must not change it.
    for (const Case& c : cases) {
        holder.set(c.stored);
        property->notifyValueChanged();
        EXPECT_EQ(spin->value(), c.shown) << c.stored;
        EXPECT_EQ(holder.get(), c.stored) << "the property keeps its own value";
    }
    // The loop's own calls to set have raised the count, so the commit is measured against this
    // baseline.
    const int writes = holder.writes;
    // Typed text is treated differently from a stored value: 500 is brought down to 100 and that
    // is stored, in one write over the 30 left by the loop.
    spin->edit()->SetValue(L"500");
    spin->commitText();
    EXPECT_EQ(spin->value(), 100);
    EXPECT_EQ(holder.get(), 100);
    EXPECT_EQ(holder.writes, writes + 1);
}

// Edits that reach a property whose owner is gone, or that was detached, change nothing.
TEST_F(PropertyBindingTest, EditsAfterTheOwnerWentOrTheDetachChangeNothing)
{
    // These two owners are on the heap so that they can die while their properties and editors
    // live on. The other two are detached instead and stay alive, so their write counts can still
    // be read.
    auto text = std::make_unique<Holder<String>>(L"a");
    auto textProperty = propertyOf(*text, kelm::StringPropertyPolicy());
    auto* const edit = editorOf<TextEdit>(textProperty, panel);
    auto number = std::make_unique<Holder<short>>(1);
    auto numberProperty = propertyOf(*number, kelm::SignedIntPolicy<short>());
    auto* const intEdit = editorOf<kelm::gui::wx::IntEdit>(numberProperty, panel);
    Holder<short> level(20);
    auto levelProperty = propertyOf(level, percent());
    auto* const spin = editorOf<SpinBox>(levelProperty, panel);
    Holder<Direction> direction(Direction::Up);
    auto directionProperty = propertyOf(direction, EnumPolicy<Direction>());
    auto* const combo = editorOf<DataBoundComboBox<Direction>>(directionProperty, panel);
    ASSERT_TRUE(edit && intEdit && spin && combo);

    text.reset();
    number.reset();
    levelProperty->detach();
    directionProperty->detach();
    // Collects from here on, so an error that a handler reports instead of throwing is noticed as
    // well.
    const testsupport::ReportCollector reports;
    EXPECT_NO_THROW(typeAndCommit(*edit, L"typed"));
    EXPECT_NO_THROW(typeAndCommit(*intEdit, L"42"));
    spin->setValue(70);
    combo->selectRow(0);
    EXPECT_EQ(level.writes, 0);
    EXPECT_EQ(direction.writes, 0);
    EXPECT_TRUE(reports.reports.empty());
}

TEST_F(PropertyBindingTest, AControlDestroyedFirstIsNotTouchedBySets)
{
    Holder<short> holder(5);
    auto property = propertyOf(holder, kelm::SignedIntPolicy<short>());
    auto* const typedProperty = typed<short, kelm::SignedIntPolicy<short>>(property);
    int emitted = 0;
    // A second listener on the same signal: losing the control's connection must not cost the
    // other listeners their notification.
    typedProperty->connectValueChanged(&holder, [&emitted](const short&) { ++emitted; });
    // The weak reference clears itself when the window is destroyed, which the check after the
    // delete relies on.
    const wxWeakRef<wxWindow> edit(property->createEditor(nullptr, panel));
    delete edit.get();
    EXPECT_FALSE(edit);
    // The set runs the property's listeners; an updater still tied to the deleted edit would be
    // called here on a dead window.
    property->setValueText(L"9");
    EXPECT_EQ(holder.get(), 9);
    EXPECT_EQ(emitted, 1);
}

// The integer edit's setter keeps the property alive; a property released by everything else
// still takes the edit, and the bits that fit its type.
TEST_F(PropertyBindingTest, IntegerSetterKeepsItsPropertyAndTheLowBits)
{
    Holder<unsigned short> holder(1);
    // The property's last reference outside the edit goes with this statement.
    auto* const edit =
        editorOf<kelm::gui::wx::UIntEdit>(propertyOf(holder, kelm::UnsignedIntPolicy<unsigned short>()), panel);
    ASSERT_NE(edit, nullptr);
    // The edit reports a wider number than the property holds. 0x12345 is 74565; its low 16 bits
    // are 0x2345, or 9029, and that is what the unsigned short keeps.
    edit->valueChanged.emit(0x12345);
    EXPECT_EQ(holder.get(), 0x2345);
}

TEST_F(PropertyBindingTest, StringMapTextMatchingNoEntryStoresTheEmptyKey)
{
    kelm::StringMapPolicy<String> map;
    // The holder stores keys and the combo box shows texts: "r" shows as "Red", and choosing row 1
    // stores "g", not "Green".
    map.entries = {{L"r", L"Red"}, {L"g", L"Green"}};
    Holder<String> holder(L"r", &document);
    auto property = propertyOf(holder, undoable(map, &document));
    auto* const combo = editorOf<ComboBox>(property, panel);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(String(combo->GetValue()), L"Red");
    combo->selectRow(1);
    EXPECT_EQ(holder.get(), L"g");
    combo->currentTextChanged.emit(L"green");   // shown texts match exactly
    EXPECT_EQ(holder.get(), L"");
    // One step for choosing Green and one for the text without an entry: storing the empty key is
    // a change like any other.
    EXPECT_EQ(undoSteps(), 2);
    EXPECT_EQ(combo->currentRow(), -1);
}

TEST_F(PropertyBindingTest, KnobStoresValuesRoundedToTheDecimals)
{
    Holder<double> holder(0);
    kelm::RealPropertyPolicy policy;
    // The range makes the policy create a knob editor; the decimal tests below leave it unset and
    // get a plain number edit.
    policy.knobRange = 100;
    policy.decimals = 1;
    auto property = propertyOf(holder, policy);
    auto* const knob = editorOf<kelm::gui::wx::SpinKnobEdit>(property, panel);
    ASSERT_NE(knob, nullptr);
    ASSERT_NE(knob->target(), nullptr);
    // Position 0.12345 of a range of 100 is 12.345, which one decimal rounds to 12.3. The step of
    // 1 then starts from the rounded value and gives 13.3, not 13.345.
    knob->target()->setPosition(0.12345);
    EXPECT_DOUBLE_EQ(holder.get(), 12.3);
    knob->target()->stepBy(1);
    EXPECT_DOUBLE_EQ(holder.get(), 13.3);
    EXPECT_EQ(String(knob->edit()->GetValue()), L"13.3");
    // Unreadable text is dropped, and the last stored number stays.
    knob->target()->setText(L"not a number");
    EXPECT_DOUBLE_EQ(holder.get(), 13.3);
}

TEST_F(PropertyBindingTest, DecimalEditCommitsThroughTheProperty)
{
    Holder<double> holder(1);
    kelm::RealPropertyPolicy policy;
    policy.decimals = 2;
    // Lets the empty text stand for "no number", which the property stores as NaN.
    policy.allowEmpty = true;
    auto property = propertyOf(holder, policy);
    auto* const edit = editorOf<kelm::gui::wx::DoubleEdit>(property, panel);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->HasFlag(wxTE_PROCESS_ENTER));
    typeAndCommit(*edit, L"2.125");
    // 2.125 lies exactly halfway between two decimals and has an exact binary form; the half goes
    // up, to 2.13.
    EXPECT_DOUBLE_EQ(holder.get(), 2.13);
    // NaN shows as the empty text, also in a new editor.
    property->setValueText(L"");
    EXPECT_TRUE(std::isnan(holder.get()));
    EXPECT_EQ(String(edit->GetValue()), L"");
    auto* const fresh = editorOf<kelm::gui::wx::DoubleEdit>(property, panel);
    EXPECT_EQ(String(fresh->GetValue()), L"");
    // Both editors are bound to one property, so a commit in the new one must also replace the
    // empty text in the older one. The text is "4": the two decimals limit the digits and do not
    // pad them.
    typeAndCommit(*fresh, L"4");
    EXPECT_DOUBLE_EQ(holder.get(), 4);
    EXPECT_EQ(String(edit->GetValue()), L"4");
}

// The policy's formatter shapes what the decimal edit shows of a committed number; NaN stays
// the empty text.
TEST_F(PropertyBindingTest, DecimalEditShowsCommittedNumbersThroughThePolicysFormatter)
{
    Holder<double> holder(1);
    kelm::RealPropertyPolicy policy;
    policy.decimals = 1;
    policy.allowEmpty = true;
    // std::to_wstring writes six decimals, so formatted text is easy to tell from the edit's own.
    // The value is rounded first: 2.25 is stored as 2.3 and shown as "2.300000".
    policy.formatter = [](double value) { return String(std::to_wstring(value)); };
    auto property = propertyOf(holder, policy);
    auto* const edit = editorOf<kelm::gui::wx::DoubleEdit>(property, panel);
    ASSERT_NE(edit, nullptr);
    typeAndCommit(*edit, L"2.25");
    EXPECT_DOUBLE_EQ(holder.get(), 2.3);
    EXPECT_EQ(String(edit->GetValue()), L"2.300000");
    property->setValueText(L"");
    EXPECT_TRUE(std::isnan(holder.get()));
    // The formatter would turn NaN into letters, so the empty text shows that it is not used for
    // that value.
    EXPECT_EQ(String(edit->GetValue()), L"");
}

// A failed store is reported once and the editor shows what is really stored again.
TEST_F(PropertyBindingTest, AFailedStoreIsReportedAndTheEditorShowsTheRealValue)
{
    Holder<String> holder(L"kept");
    // The holder calls this before it records or assigns anything, so a throw leaves "kept" in
    // place. The write count has already gone up by then and is no measure here.
    holder.onSet = [](const String&) { throw std::runtime_error("refused"); };
    auto property = propertyOf(holder, kelm::StringPropertyPolicy());
    auto* const edit = editorOf<TextEdit>(property, panel);
    const testsupport::ReportCollector reports;
    typeAndCommit(*edit, L"other");
    // Comparing the whole list checks both the message and that it was reported only once.
    EXPECT_EQ(reports.reports, (std::vector<std::string>{"refused"}));
    EXPECT_EQ(String(edit->GetValue()), L"kept");
}

TEST_F(PropertyBindingTest, AnUndoSetWithoutDocumentReachesTheControlsEmitter)
{
    Holder<Direction> holder(Direction::Up);
    // This undo policy never gets a target, so a set has nowhere to open its undo scope.
    auto property = propertyOf(holder, UndoPropertyPolicy<EnumPolicy<Direction>>());
    auto* const combo = editorOf<DataBoundComboBox<Direction>>(property, panel);
    ASSERT_NE(combo, nullptr);
    try {
        // The exception travels through the signal to whoever emitted it; it is neither swallowed
        // nor reported on the way.
        combo->valueChanged.emit(Direction::Left);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::InternalException& e) {
        EXPECT_STREQ(e.what(), "No setup object for undo scope.");
    }
    // The set fails before it reaches the owner, so the value cannot change without an undo step.
    EXPECT_EQ(holder.writes, 0);
    EXPECT_EQ(holder.get(), Direction::Up);
}

TEST_F(PropertyBindingTest, YesNoComboStoresThroughTheTextReading)
{
    Holder<bool> holder(false);
    // The property is a temporary, so after this statement only the editor can keep it alive. The
    // two choices below would store nothing if it did not.
    auto* const combo = editorOf<ComboBox>(propertyOf(holder, kelm::YesNoPolicy()), panel);
    ASSERT_NE(combo, nullptr);
    combo->selectRow(1);
    EXPECT_TRUE(holder.get());
    combo->selectRow(0);
    EXPECT_FALSE(holder.get());
    // Each choice differs from the value held at that moment, false to true and back, so both are
    // written.
    EXPECT_EQ(holder.writes, 2);
}

// Text a control cannot read follows the control's rule: nothing reaches the property.
TEST_F(PropertyBindingTest, TextNoControlCanReadStoresNothing)
{
    Holder<short> level(20);
    auto* const spin = editorOf<SpinBox>(propertyOf(level, percent()), panel);
    ASSERT_NE(spin, nullptr);
    // Unlike 500, which is a number outside the range, "abc" is no number at all: the commit is
    // refused instead of clamped, and the control keeps 20.
    spin->edit()->SetValue(L"abc");
    EXPECT_FALSE(spin->commitText());
    EXPECT_EQ(level.writes, 0);
    EXPECT_EQ(spin->value(), 20);

    Holder<double> ratio(1.5);
    kelm::RealPropertyPolicy knobbed;
    knobbed.knobRange = 10;
    auto* const knob = editorOf<kelm::gui::wx::SpinKnobEdit>(propertyOf(ratio, knobbed), panel);
    ASSERT_NE(knob, nullptr);
    knob->setText(L"1.5x");
    EXPECT_EQ(ratio.writes, 0);
    EXPECT_DOUBLE_EQ(ratio.get(), 1.5);
}

TEST_F(PropertyBindingTest, LongTextEditorsFollowTheirOptions)
{
    Holder<String> notes(L"first", &document);
    kelm::LongStringPropertyPolicy plain;
    // With this option set, the editor is the composite with an inner edit. Its tooltip carries
    // the text and has to follow each stored change.
    plain.editorOption = true;
    auto property = propertyOf(notes, undoable(plain, &document));
    auto* const field = editorOf<kelm::gui::wx::LongTextEdit>(property, panel);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(String(field->GetToolTipText()), L"first");
    typeAndCommit(*field->edit, L"second");
    EXPECT_EQ(notes.get(), L"second");
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(String(field->GetToolTipText()), L"second");

    kelm::LongStringPropertyPolicy rich;
    // Rich text selects another control. It honours the read-only setting and turns the line count
    // into a minimum height, of at least four character heights here.
    rich.richText = true;
    rich.readOnly = true;
    rich.lines = 4;
    Holder<String> text(L"rich");
    auto* const edit = editorOf<kelm::gui::wx::RichTextEdit>(propertyOf(text, rich), panel);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), L"rich");
    EXPECT_FALSE(edit->IsEditable());
    EXPECT_TRUE(edit->HasFlag(wxTE_MULTILINE));
    EXPECT_GE(edit->GetMinSize().y, 4 * edit->GetCharHeight());
    // The same options over two different texts: the control stays empty and shows the mixed state
    // only as its hint, so the hint cannot be taken for content.
    MixedPair<String, kelm::LongStringPropertyPolicy> pair(L"a", L"b", rich);
    auto* const mixed = editorOf<kelm::gui::wx::RichTextEdit>(pair.multi, panel);
    EXPECT_EQ(mixed->text(), L"");
    EXPECT_EQ(String(mixed->GetHint()), L"{Multiple}");
}

TEST_F(PropertyBindingTest, HexSwitchEditShowsThePolicysBaseAndStores)
{
    Holder<unsigned int> mask(0x1F);
    kelm::UnsignedIntPolicy<unsigned int> policy;
    policy.base = 16;
    // Selects the edit with the hex switch, and the base of 16 makes it open in hex. The base
    // concerns only the display: 0x1F is held as the number 31.
    policy.hexOption = true;
    auto property = propertyOf(mask, policy);
    auto* const edit = editorOf<kelm::gui::wx::UIntEditWithHexOption>(property, panel);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isHex());
    EXPECT_EQ(edit->number(), 0x1Fu);
    edit->valueChanged.emit(0x20);
    EXPECT_EQ(mask.get(), 0x20u);
    // The text path reads the prefix and the leading zeros, so the edit ends up with 0x42, or 66.
    property->setValueText(L"0x00000042");
    EXPECT_EQ(edit->number(), 0x42u);
}

TEST_F(PropertyBindingTest, ColourPickerStoresTheColoursBytesAndFollowsTheProperty)
{
    using Rgba = kelm::ColourRgba<unsigned char>;
    using kelm::gui::wx::ColourPicker;
    using kelm::gui::wx::SmartColour;
    const Rgba red{255, 0, 0, 255};
    // An alpha below 255 shows that the picker stores all four bytes and not just the three colour
    // ones.
    const Rgba teal{0, 128, 128, 200};
    Holder<Rgba> holder(red, &document);
    auto property = propertyOf(holder, undoable(kelm::ColourPropertyPolicy(), &document));
    auto* const picker = editorOf<ColourPicker>(property, panel);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->colour().colour(), red);

    picker->applyColour(SmartColour(teal));
    EXPECT_EQ(holder.get(), teal);
    EXPECT_EQ(holder.writes, 1);
    EXPECT_EQ(undoSteps(), 1);

    // Text with six hex digits names no alpha, and the result is fully opaque: 255. This set goes
    // through the property, so it is a second write and a second undo step.
    property->setValueText(L"#00FF00");
    EXPECT_EQ(picker->colour().colour(), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(holder.writes, 2);
    EXPECT_EQ(undoSteps(), 2);
}

TEST_F(PropertyBindingTest, ColourPickerOverAMixedSelectionStoresNothingUntilAChoice)
{
    using Rgba = kelm::ColourRgba<unsigned char>;
    using kelm::gui::wx::ColourPicker;
    using kelm::gui::wx::SmartColour;
    MixedPair<Rgba, kelm::ColourPropertyPolicy> pair(Rgba{255, 0, 0, 255}, Rgba{0, 0, 255, 255}, {});
    auto* const picker = editorOf<ColourPicker>(pair.multi, panel);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(String(picker->textEdit()->GetHint()), L"{Multiple}");
    // Showing the mixed state again (an emission while the members still differ) stores
    // nothing either.
    pair.multi->notifyValueChanged();
    EXPECT_EQ(pair.a.writes + pair.b.writes, 0);
    // The chosen blue is what the second member already holds, so only the first is set, and the
    // second's count stays at 0.
    picker->applyColour(SmartColour(Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pair.a.get(), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pair.b.writes, 0);
}
