// The knob edits: text and knob following each other with and without a real-property target,
// and the spin form's steps.
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/edits/kelm_gui_wx_knobedit.h"
#include "gui/edits/kelm_gui_wx_realpropertyeditortarget.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertyaccessor.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_valuepolicies.h"
#include "testsupport_gui.h"
#include "testsupport_showscreenshot.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

using namespace kelm::gui::wx;
using testgui::Owned;

// Drives knob edits from both ends, through their text and through their knob, and checks that
// text, knob position, target property and announced values agree afterwards. The shared fixture
// sets the range to 0 ... 100, so a knob position is the value divided by 100 until a target
// brings its own range. Announced values collect in a list, which tests clear before the step
// whose announcements matter. Typing is imitated by commit(), which fills the inner edit and then
// emits its editingFinished signal by hand.
TEST(KnobEditRules, NumberTextsBothWays)
{
    // Six significant digits, trailing zeros dropped: 1.0 / 3 gives 0.333333, and 1234567 has
    // seven digits, so it turns into 1.23457e+06.
    struct Case { double value; const wchar_t* text; } texts[] = {
        {12.5, L"12.5"}, {0.125, L"0.125"}, {100, L"100"}, {1.0 / 3, L"0.333333"}, {1234567, L"1.23457e+06"},
        {-0.0001, L"-0.0001"},
    };
    for (const auto& c : texts)
        EXPECT_EQ(knobEditNumberText(c.value), c.text) << c.value;
    // Infinities of either sign count as numbers, while nan is refused like empty text and words.
    struct Parse { const wchar_t* text; bool ok; double want; } parses[] = {
        {L"12.5", true, 12.5}, {L"-inf", true, -std::numeric_limits<double>::infinity()},
        {L"+inf", true, std::numeric_limits<double>::infinity()}, {L"", false, 0}, {L"abc", false, 0},
        {L"nan", false, 0},
    };
    for (const auto& c : parses) {
        const auto number = knobEditParse(c.text);
        EXPECT_EQ(number.has_value(), c.ok) << c.text;
        if (number && c.ok) {
            EXPECT_EQ(*number, c.want) << c.text;
        }
    }
}

namespace {

// The frame owns the edit as its child window, so edit is a plain pointer that must not be deleted
// here.
template <class Edit>
struct EditFixture
{
    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"Knob edit", wxPoint(300, 300), wxSize(300, 120))};
    Edit* edit = new Edit(frame.get());
    std::vector<double> values;

    // The recorder is connected last, so nothing the range setup may announce lands in values.
    EditFixture()
    {
        edit->setMinimum(0);
        edit->setSpan(100);
        edit->valueChanged.connect([this](double v) { values.push_back(v); });
    }
    // ChangeValue is the wx call that sets text without a text event; the emit after it plays the
    // part of the user finishing the input.
    void commit(const wchar_t* text)
    {
        edit->edit()->ChangeValue(text);
        edit->edit()->editingFinished.emit(text);
    }
};

struct KnobEditTest : ::testing::Test, EditFixture<KnobEdit> {};
struct SpinKnobEditTest : ::testing::Test, EditFixture<SpinKnobEdit> {};

} // namespace

TEST_F(KnobEditTest, Structure)
{
    EXPECT_EQ(edit->GetName(), "kelmpanel");
    EXPECT_EQ(edit->edit()->GetName(), "AbstractKnobEdit::edit_");
    EXPECT_TRUE(edit->edit()->HasFlag(wxWANTS_CHARS));
    EXPECT_EQ(edit->knob()->GetParent(), edit);
    EXPECT_EQ(edit->spinButton(), nullptr);
    // Without a target the buddy range is the whole range of finite doubles, not the fixture's 0
    // ... 100. lowest() is the most negative one; min() would be the smallest positive.
    const BuddyRange range = edit->buddyRange();
    EXPECT_EQ(range.minimum, std::numeric_limits<double>::lowest());
    EXPECT_EQ(range.maximum, std::numeric_limits<double>::max());
}

TEST_F(KnobEditTest, CommittedTextTurnsTheKnobAndIsAnnouncedTwice)
{
    commit(L"12.5");
    EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.125);
    EXPECT_EQ(edit->GetValue(), L"12.5");
    EXPECT_EQ(values, (std::vector<double>{12.5, 12.5}));   // the knob's change, then the commit
    values.clear();
    for (const wchar_t* bad : {L"", L"twelve"}) {
        commit(bad);
        EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.125) << bad;
    }
    EXPECT_TRUE(values.empty());
}

TEST_F(KnobEditTest, DraggingRewritesTheTextAtEveryStep)
{
    std::vector<kelm::String> texts;
    // Eighths are exact in binary, so 1 / 8 of 100 is exactly 12.5 and the lists compare without a
    // tolerance. A knob move is announced once, a committed text without a target twice.
    for (const int step : {1, 2, 3}) {
        edit->knob()->setPosition(step / 8.0);
        texts.push_back(edit->GetValue());
    }
    EXPECT_EQ(texts, (std::vector<kelm::String>{L"12.5", L"25", L"37.5"}));
    EXPECT_EQ(values, (std::vector<double>{12.5, 25, 37.5}));
}

TEST_F(KnobEditTest, SetValueByCodeIsQuietAndClamped)
{
    edit->setValue(40);
    ASSERT_EQ(edit->GetValue(), L"40");
    // Cleared after the first set, so the empty list speaks for the repeated 40 alone.
    values.clear();
    edit->setValue(40);
    EXPECT_TRUE(values.empty());
    // Values outside the range are pulled to its nearer end and the text shows the result: 250
    // becomes 100, -3 becomes 0.
    edit->setValue(250);
    EXPECT_DOUBLE_EQ(edit->value(), 100);
    EXPECT_EQ(edit->GetValue(), L"100");
    edit->setValue(-3);
    EXPECT_EQ(edit->GetValue(), L"0");
    edit->setText(L"75");
    EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.75);
    // The buddy form announces even an unchanged value.
    values.clear();
    edit->setBuddyValue(75);
    EXPECT_EQ(values, (std::vector<double>{75}));
}

TEST_F(KnobEditTest, TargetDecidesTextPrecisionAndRange)
{
    struct Owner : kelm::GuardedObject
    {
        double v = 0;
        double value() const { return v; }
        void setValue(double x) { v = x; }
    };
    // On the heap so that the test can destroy the owner while property and target still exist.
    auto owner = std::make_unique<Owner>();
    kelm::RealPropertyPolicy policy;
    policy.decimals = 1;
    const kelm::RCPtr<kelm::Property> property = kelm::makePropertyMfn(
        owner.get(), &Owner::value, &Owner::setValue, kelm::makePropertyDescription(L"p", L"P", L""), policy);
    using Base = kelm::PropertyBase2<kelm::IntToType<1>, double, kelm::RealPropertyPolicy>;
    // The target's range 0 ... 10 takes over from the fixture's 0 ... 100.
    edit->setTarget(kelm::makeRC<kelm::RealPropertyEditorTarget<Base>>(dynamic_cast<Base*>(property.get()), 0,
                                                                        10, 1));
    EXPECT_EQ(edit->GetValue(), L"0");
    // One decimal turns 2.46 into 2.5 before the owner's setter stores it, and the knob stands at
    // 2.5 / 10 = 0.25. Through a target the commit is announced once.
    commit(L"2.46");
    EXPECT_DOUBLE_EQ(owner->v, 2.5);
    EXPECT_EQ(edit->GetValue(), L"2.5");
    EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.25);
    EXPECT_EQ(values, (std::vector<double>{2.5}));
    // The same rounding applies to the knob: 0.123 of 10 is 1.23, stored and shown as 1.2.
    edit->knob()->setPosition(0.123);
    EXPECT_DOUBLE_EQ(owner->v, 1.2);
    EXPECT_EQ(edit->GetValue(), L"1.2");
    EXPECT_DOUBLE_EQ(edit->buddyRange().maximum, 10);
    // Once the owner is gone the edit keeps working on nothing.
    owner.reset();
    values.clear();
    EXPECT_NO_THROW(commit(L"5"));
    EXPECT_DOUBLE_EQ(edit->value(), 0);
}

// Text that is no number, committed through a target, changes neither the property nor the
// knob, throws nothing and announces nothing; the edit shows the property's text again.
TEST_F(KnobEditTest, TargetRefusesCommittedTextThatIsNoNumber)
{
    struct Owner : kelm::GuardedObject
    {
        double v = 4;
        double value() const { return v; }
        void setValue(double x) { v = x; }
    };
    Owner owner;
    kelm::RealPropertyPolicy policy;
    policy.decimals = 1;
    const kelm::RCPtr<kelm::Property> property = kelm::makePropertyMfn(
        &owner, &Owner::value, &Owner::setValue, kelm::makePropertyDescription(L"p", L"P", L""), policy);
    using Base = kelm::PropertyBase2<kelm::IntToType<1>, double, kelm::RealPropertyPolicy>;
    edit->setTarget(kelm::makeRC<kelm::RealPropertyEditorTarget<Base>>(dynamic_cast<Base*>(property.get()), 0,
                                                                        10, 1));
    // Assertions, because the loop below compares with this start: 4 of 10 is 0.4.
    ASSERT_EQ(edit->GetValue(), L"4");
    ASSERT_DOUBLE_EQ(edit->knob()->position(), 0.4);
    values.clear();
    // "4x" begins with a number and is still refused as a whole.
    for (const wchar_t* bad : {L"", L"four", L"4x", L"nan", L"--1"}) {
        EXPECT_NO_THROW(commit(bad)) << bad;
        EXPECT_DOUBLE_EQ(owner.v, 4) << bad;
        EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.4) << bad;
        EXPECT_EQ(edit->GetValue(), L"4") << bad;
    }
    EXPECT_TRUE(values.empty());
}

// Callers that hold the knob edit as a text field reach the inner edit; text set that way
// turns the knob like programmatic text.
TEST_F(KnobEditTest, IsATextEntryOverItsInnerEdit)
{
    frame->Show();
    // wxTextEntry is no base of wxWindow, so this cast succeeds only if the edit's own class
    // derives from both.
    wxWindow* window = edit;
    auto* entry = dynamic_cast<wxTextEntry*>(window);
    ASSERT_NE(entry, nullptr);
    TextEdit* inner = edit->edit();

    entry->ChangeValue(L"40");
    EXPECT_EQ(inner->GetValue(), L"40");
    EXPECT_EQ(entry->GetValue(), L"40");
    EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.4);

    // The native entry is the inner one: selection, caret, editing and undo act on it.
    entry->SetSelection(0, 1);
    // Starting at -1 keeps an untouched variable from passing for the expected 0.
    long from = -1, to = -1;
    inner->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 1);
    // The text is "40", so its end is position 2 and the 5 written there gives "405"; removing 0
    // ... 1 then takes the first character.
    entry->SetInsertionPointEnd();
    EXPECT_EQ(inner->GetInsertionPoint(), 2);
    EXPECT_EQ(entry->GetLastPosition(), 2);
    entry->WriteText(L"5");
    EXPECT_EQ(inner->GetValue(), L"405");
    entry->Remove(0, 1);
    EXPECT_EQ(inner->GetValue(), L"05");
    entry->SetEditable(false);
    EXPECT_FALSE(inner->IsEditable());
    EXPECT_FALSE(entry->IsEditable());
    entry->SetEditable(true);

    // SetValue announces the text from the inner edit, ChangeValue does not.
    std::vector<wxString> announced;
    // Skip() passes the event on to handlers bound earlier, which the recorder would otherwise cut
    // off.
    inner->Bind(wxEVT_TEXT, [&announced](wxCommandEvent& event) {
        announced.push_back(event.GetString());
        event.Skip();
    });
    announced.clear();
    entry->ChangeValue(L"20");
    // Counted after ChangeValue, so the growth asserted below can only come from SetValue; it also
    // makes back() valid.
    const std::size_t afterChange = announced.size();
    entry->SetValue(L"60");
    EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.6);
    EXPECT_EQ(entry->GetValue(), L"60");
    ASSERT_GT(announced.size(), afterChange);
    EXPECT_EQ(announced.back(), L"60");

    // Text that is no number changes the field but not the knob.
    entry->ChangeValue(L"many");
    EXPECT_EQ(entry->GetValue(), L"many");
    EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.6);
}

// Keys of the edit and of the knob reach the panel first; what it takes goes no further.
TEST_F(KnobEditTest, ChildKeysAreOfferedToThePanelFirst)
{
    std::vector<int> seen;
    // F2 is taken by not skipping it. The event object must be the panel, not the child that got
    // the key.
    edit->Bind(wxEVT_KEY_DOWN, [&seen, this](wxKeyEvent& event) {
        EXPECT_EQ(event.GetEventObject(), edit);
        seen.push_back(event.GetKeyCode());
        if (event.GetKeyCode() != WXK_F2)
            event.Skip();
    });
    const struct
    {
        wxWindow* child;
        int key;
        bool takenByPanel;
    } cases[] = {
        {edit->edit(), WXK_F2, true},
        {edit->edit(), 'A', false},
        {edit->knob(), WXK_F2, true},
        {edit->knob(), WXK_UP, false},
    };
    for (const auto& c : cases) {
        seen.clear();
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = c.key;
        key.SetEventObject(c.child);
        const bool processed = c.child->ProcessWindowEvent(key);
        // Comparing the whole list also rules out a key being offered twice.
        EXPECT_EQ(seen, std::vector<int>{c.key}) << c.key;
        if (c.takenByPanel)
            EXPECT_TRUE(processed) << c.key;
        else
            EXPECT_TRUE(key.GetSkipped()) << c.key;
    }
}

TEST_F(SpinKnobEditTest, EachSpinMovesOneKnobStep)
{
    ASSERT_NE(edit->spinButton(), nullptr);
    // One step is a 256th of the span: 100 / 256 = 0.390625, so two up give 0.78125 and one down
    // returns to 0.390625.
    edit->spinButton()->spun.emit(+1);
    edit->spinButton()->spun.emit(+1);
    EXPECT_DOUBLE_EQ(edit->value(), 200.0 / 256);
    edit->spinButton()->spun.emit(-1);
    EXPECT_DOUBLE_EQ(edit->value(), 100.0 / 256);
    EXPECT_EQ(edit->GetValue(), knobEditNumberText(100.0 / 256));
    ASSERT_FALSE(values.empty());
    EXPECT_DOUBLE_EQ(values.back(), 100.0 / 256);
}

TEST(SpinKnobEditScreenshot, HalfWay)
{
    // Desktop colours before the edit exists: it takes its colours when it is made.
    testgui::ScopedDesktopColours colours(false);
    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"Knob edit", wxPoint(300, 300), wxSize(300, 80))};
    auto* edit = new SpinKnobEdit(frame.get());
    edit->setMinimum(0);
    edit->setSpan(100);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(edit, 0, wxALL | wxEXPAND, 10);
    frame->SetSizer(sizer);
    edit->setValue(50);
    frame->Layout();
    EXPECT_FALSE(testsupport::showAndSaveScreenshot(frame.get(), "knobedit").empty());
    // The sizer stretches the edit to the frame's width, but the knob must stay square.
    EXPECT_EQ(edit->knob()->GetSize().x, edit->knob()->GetSize().y);
    EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.5);
}
