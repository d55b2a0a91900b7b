// How the number edits are put together: which texts reach their value signals, that text set
// through any base is the validated programmatic set, that their own bindings cannot call a
// destroyed edit, and that they come apart whole from any base.
#include "gui/edits/kelm_gui_wx_numberedit.h"

#include "test_gui_app.h"

#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/theme/kelm_gui_wx_coloursource.h"
#include "test_editsupport.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using kelm::String;
using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

using testgui::retype;
using testgui::enter;
using testgui::loseFocus;

// Each test gets a fresh frame and panel. The edits are created with new as children of the panel,
// and wxWidgets gives a child window to its parent, so a test that does not destroy its edit
// leaves it to the panel.
class EditWiringTest : public ::testing::Test
{
protected:
    // The frame is never shown here; the tests call the handlers directly, so they need neither
    // real keyboard focus nor mouse input.
    EditWiringTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"wiring", wxPoint(50, 50), wxSize(300, 200)))
    {
        m_panel = new wxPanel(m_frame.get());
    }

    // The user's click on the box: its state, then its event.
    static void click(CheckBox& box)
    {
        // wxCheckBox::SetValue changes the state without sending an event, which is why the event
        // follows by hand. The state has to flip first: a handler that asks the box would
        // otherwise still read the old value.
        box.wxCheckBox::SetValue(!box.GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, box.GetId());
        event.SetEventObject(&box);
        // The event carries the new state too, since wxCommandEvent::IsChecked reads it from this
        // integer. A box that was off arrives here as 1.
        event.SetInt(box.GetValue() ? 1 : 0);
        box.GetEventHandler()->ProcessEvent(event);
    }

    Owned<wxFrame> m_frame;
    // Not owned: the panel is a child of the frame and is deleted along with it.
    wxPanel* m_panel = nullptr;
};

// A script of the user's steps: "=text" retypes, "enter" presses Enter, "leave" moves the
// focus away. N stands for the number typed; sent lists what arrives, N or S for the starting
// number 5.
struct CommitCase
{
    const char* what;
    std::vector<std::string> steps;
    // One letter per value, in order of arrival: "NN" means the typed number came twice, an empty
    // string that nothing may be sent.
    const char* sent;
    const char* shownAfter;   // N or S
};

// The cases pin down two rules. Enter sends a number even if nothing changed; an incomplete text
// is first replaced by the last committed one, whose number goes out. Leaving sends just a
// complete text that differs from the committed one. So N, Enter, 9, N, leave gives a single "N":
// by the time focus goes, the text is the committed one again.
const CommitCase commitCases[] = {
    {"typed and Enter", {"=N", "enter"}, "N", "N"},
    {"typed and left", {"=N", "leave"}, "N", "N"},
    {"Enter twice on one text", {"=N", "enter", "enter"}, "NN", "N"},
    {"incomplete text and Enter puts back and sends again", {"=N", "enter", "=12a", "enter"}, "NN", "N"},
    {"incomplete text and leaving sends nothing", {"=N", "enter", "=12a", "leave"}, "N", "N"},
    {"incomplete text first and Enter", {"=12a", "enter"}, "S", "S"},
    {"leaving without a change", {"=N", "enter", "leave"}, "N", "N"},
    {"typed back to the committed text and left", {"=N", "enter", "=9", "=N", "leave"}, "N", "N"},
    {"Enter on the starting text", {"enter"}, "S", "S"},
    {"nothing typed, left", {"leave"}, "", "S"},
};

// Runs the table on one kind of edit. make returns a new edit for every case, so no committed text
// carries over, and text finds the TextEdit the user types in, which may be the edit itself or a
// window inside it. The edit must start at 5, because the text expected for S is the literal "5";
// initial is that same number in the signal's type.
template <class Edit, class Value>
void runCommitCases(const std::function<Edit*()>& make, const std::function<TextEdit&(Edit&)>& text,
                    const String& number, Value expected, Value initial)
{
    for (const CommitCase& c : commitCases) {
        SCOPED_TRACE(c.what);
        Edit* const edit = make();
        TextEdit& entry = text(*edit);
        std::vector<Value> values;
        // The slot writes to a vector local to this pass of the loop, so the edit is destroyed at
        // the end of the pass, before the vector goes.
        edit->valueChanged.connect([&values](Value v) { values.push_back(v); });
        for (const std::string& step : c.steps) {
            if (step == "enter") {
                entry.onEnter();
            } else if (step == "leave") {
                wxFocusEvent event(wxEVT_KILL_FOCUS, entry.GetId());
                entry.onKillFocus(event);
            } else {
                // "=N" becomes the number's text, for example "-12"; any other step just loses its
                // "=", so "=12a" types "12a".
                const String typed = step == "=N" ? number : String(step.substr(1));
                entry.SelectAll();
                // Writing over the selection counts as the user's typing. Setting the text with
                // setValue would count as set by code, and the "leave" steps would then have
                // nothing to send.
                entry.WriteText(typed);
                ASSERT_EQ(entry.value(), typed);   // incomplete texts stay while typing
            }
        }
        EXPECT_EQ(entry.value(), *c.shownAfter == 'N' ? number : String(L"5"));
        std::vector<Value> wanted;
        // Spells the letters out as values: "NN" with -12 becomes {-12, -12}, and "" leaves the
        // list empty, so a single unexpected value fails the comparison below.
        for (const char* at = c.sent; *at != 0; ++at)
            wanted.push_back(*at == 'N' ? expected : initial);
        EXPECT_EQ(values, wanted);
        // For a child window Destroy deletes at once; wxWidgets delays it just for top-level
        // windows.
        edit->Destroy();
    }
}

// The template arguments are written out because a lambda converts to std::function but cannot
// have its types deduced through it. The signed edit types a negative number, the unsigned ones a
// positive one.
TEST_F(EditWiringTest, IntegerEditsSendEveryCommitOfANumber)
{
    wxPanel* const panel = m_panel;
    {
        SCOPED_TRACE("IntEdit");
        runCommitCases<IntEdit, std::int64_t>([panel] { return new IntEdit(panel, 5, 10); },
                                              [](IntEdit& e) -> TextEdit& { return e; }, L"-12", -12, 5);
    }
    {
        SCOPED_TRACE("UIntEdit");
        runCommitCases<UIntEdit, std::uint64_t>([panel] { return new UIntEdit(panel, 5, 10); },
                                                [](UIntEdit& e) -> TextEdit& { return e; }, L"12", 12, 5);
    }
    {
        SCOPED_TRACE("UIntEditWithHexOption");
        // Typing goes to the inner edit while the values are collected from the panel's own
        // signal, so this run also checks that an inner commit is passed on by the panel.
        runCommitCases<UIntEditWithHexOption, std::uint64_t>(
            [panel] { return new UIntEditWithHexOption(panel, 5); },
            [](UIntEditWithHexOption& e) -> TextEdit& { return *e.edit(); }, L"12", 12, 5);
    }
}

// Here the table holds real texts and numbers instead of N and S, since a double can be written in
// several ways and the text shown after a commit may differ from the one typed.
TEST_F(EditWiringTest, DoubleEditSendsEveryCommitOfANumber)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> steps;
        std::vector<double> sent;
        const wchar_t* shownAfter;
    };
    // In the last case "1.0" is the starting number 1 in another text. Leaving compares texts, not
    // numbers, so 1 is sent, and the edit then shows "1".
    const Case cases[] = {
        {"typed and Enter", {"=2.5", "enter"}, {2.5}, L"2.5"},
        {"Enter twice on one text", {"=2.5", "enter", "enter"}, {2.5, 2.5}, L"2.5"},
        {"Enter on the starting text", {"enter"}, {1}, L"1"},
        {"incomplete text and Enter puts back and sends again", {"=2.5", "enter", "=1e", "enter"}, {2.5, 2.5}, L"2.5"},
        {"incomplete text and leaving sends nothing", {"=2.5", "enter", "=1e", "leave"}, {2.5}, L"2.5"},
        {"leaving without a change", {"=2.5", "enter", "leave"}, {2.5}, L"2.5"},
        {"the same number in another text, left", {"=1.0", "leave"}, {1}, L"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* const edit = new DoubleEdit(m_panel, 1);
        std::vector<double> values;
        edit->valueChanged.connect([&values](double v) { values.push_back(v); });
        for (const std::string& step : c.steps) {
            if (step == "enter") {
                enter(*edit);
            } else if (step == "leave") {
                loseFocus(*edit);
            } else {
                retype(*edit, String(step.substr(1)));
                // Typing must leave the text untouched, even an unfinished "1e"; putting back
                // happens on Enter or on leaving.
                ASSERT_EQ(edit->value(), String(step.substr(1)));
            }
        }
        EXPECT_EQ(edit->value(), c.shownAfter);
        // Exact comparison of doubles works because 1 and 2.5 have exact binary representations.
        EXPECT_EQ(values, c.sent);
        edit->Destroy();
    }
}

TEST_F(EditWiringTest, IntEditSetByCodeIsShownAndSentOnlyThroughTheBuddy)
{
    auto* const edit = new IntEdit(m_panel, 5, 10);
    std::vector<std::int64_t> values;
    edit->valueChanged.connect([&values](std::int64_t v) { values.push_back(v); });
    // Two sets by code, one by number and one by text. Neither may send, and the later text
    // becomes the one that leaving compares with, so the focus loss below finds no change to
    // commit.
    edit->setValue(std::int64_t{40});
    edit->SetValue(L"41");
    EXPECT_EQ(edit->value(), L"41");
    loseFocus(*edit);
    EXPECT_TRUE(values.empty());
    // The buddy's set is the one programmatic way here that does send: 42 arrives although the
    // user typed nothing.
    edit->setBuddyValue(42);
    EXPECT_EQ(values, (std::vector<std::int64_t>{42}));
}

// Every edit's own set-value is reached through each base, so text set anywhere is validated
// and counts as set by code (no edit signal, no value).
TEST_F(EditWiringTest, TextSetThroughAnyBaseIsTheValidatedSet)
{
    struct Case
    {
        const char* base;
        std::function<void(IntEdit&, const String&)> set;
    };
    // The cast makes the base the static type of the call, so the edit's own version is reached
    // only by virtual dispatch. A function that merely hid the base's one would pass "x1" through
    // unchecked.
    const Case cases[] = {
        {"wxTextEntry", [](IntEdit& e, const String& t) { static_cast<wxTextEntry&>(e).SetValue(t); }},
        {"wxTextCtrl", [](IntEdit& e, const String& t) { static_cast<wxTextCtrl&>(e).SetValue(t); }},
        {"TextEdit", [](IntEdit& e, const String& t) { static_cast<TextEdit&>(e).setValue(t); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        auto* const edit = new IntEdit(m_panel, 7, 10);
        int edited = 0;
        int changed = 0;
        std::vector<std::int64_t> values;
        edit->textEdited.connect([&edited](const String&) { ++edited; });
        edit->textChanged.connect([&changed](const String&) { ++changed; });
        edit->valueChanged.connect([&values](std::int64_t v) { values.push_back(v); });
        c.set(*edit, L"x1");   // not a number: the text stays
        EXPECT_EQ(edit->value(), L"7");
        c.set(*edit, L"+8");
        EXPECT_EQ(edit->value(), L"+8");
        EXPECT_EQ(edit->number(), 8);
        EXPECT_EQ(edited, 0);
        // Two sets but one change: the refused "x1" sends no textChanged, the accepted "+8" sends
        // one.
        EXPECT_EQ(changed, 1);
        EXPECT_FALSE(edit->dirty());
        loseFocus(*edit);   // nothing the user typed
        EXPECT_TRUE(values.empty());
        edit->Destroy();
    }
}

// The double edit's own text set keeps its number in step, whichever base the text is set
// through.
TEST_F(EditWiringTest, DoubleEditTextSetThroughAnyBaseSetsItsNumber)
{
    struct Case
    {
        const char* base;
        std::function<void(DoubleEdit&, const String&)> set;
    };
    // The last entry calls the edit's own overload without a cast, so that it cannot drift from
    // what the bases do.
    const Case cases[] = {
        {"wxTextEntry", [](DoubleEdit& e, const String& t) { static_cast<wxTextEntry&>(e).SetValue(t); }},
        {"wxTextCtrl", [](DoubleEdit& e, const String& t) { static_cast<wxTextCtrl&>(e).SetValue(t); }},
        {"TextEdit", [](DoubleEdit& e, const String& t) { static_cast<TextEdit&>(e).setValue(t); }},
        {"DoubleEdit", [](DoubleEdit& e, const String& t) { e.setValue(t); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        auto* const edit = new DoubleEdit(m_panel, 1);
        std::vector<double> values;
        edit->valueChanged.connect([&values](double v) { values.push_back(v); });
        c.set(*edit, L"2.5");
        EXPECT_EQ(edit->value(), L"2.5");
        // The number follows the text at once, with no Enter or focus loss in between, and the
        // buddy reads the same number.
        EXPECT_DOUBLE_EQ(edit->number(), 2.5);
        EXPECT_DOUBLE_EQ(edit->buddyValue(), 2.5);
        c.set(*edit, L"abc");   // refused: text and number stay
        EXPECT_EQ(edit->value(), L"2.5");
        EXPECT_DOUBLE_EQ(edit->number(), 2.5);
        EXPECT_TRUE(values.empty());
        edit->Destroy();
    }
}

TEST_F(EditWiringTest, HexSwitchShowsTheValueAgainWithoutSendingIt)
{
    auto* const edit = new UIntEditWithHexOption(m_panel, 255);
    std::vector<std::uint64_t> values;
    edit->valueChanged.connect([&values](std::uint64_t v) { values.push_back(v); });
    // 255 becomes "FF" and, on the second click, "255" again. Only the notation changes, so the
    // value list stays empty.
    click(*edit->hexBox());
    EXPECT_TRUE(edit->isHex());
    EXPECT_EQ(edit->edit()->value(), L"FF");
    click(*edit->hexBox());
    EXPECT_FALSE(edit->isHex());
    EXPECT_EQ(edit->edit()->value(), L"255");
    EXPECT_TRUE(values.empty());

    // What the panel sends is read in its base; the inner edit's own number is base 10.
    click(*edit->hexBox());
    // In base 16 "1f" is 1 * 16 + 15 = 31, which is what the panel has to send.
    retype(*edit->edit(), L"1f");
    enter(*edit->edit());
    EXPECT_EQ(values, (std::vector<std::uint64_t>{31}));
    // The buddy's 16 is shown in the current base, as "10", and is sent, unlike a change of base.
    edit->setBuddyValue(16);
    EXPECT_EQ(edit->edit()->value(), L"10");
    EXPECT_EQ(values, (std::vector<std::uint64_t>{31, 16}));
}

// The hex digit count pads only the base 16 text, and what the user types there.
TEST_F(EditWiringTest, HexDigitsPadOnlyWhileHexIsShown)
{
    auto* const edit = new UIntEditWithHexOption(m_panel, 255);
    edit->setHexDigits(4);
    std::vector<std::uint64_t> values;
    edit->valueChanged.connect([&values](std::uint64_t v) { values.push_back(v); });
    click(*edit->hexBox());
    EXPECT_EQ(edit->edit()->value(), L"00FF");
    retype(*edit->edit(), L"1f");
    enter(*edit->edit());
    // Committing pads the typed text to four digits but keeps its lower case, whereas a value the
    // panel writes itself appears in capitals, as "00FF" above.
    EXPECT_EQ(edit->edit()->value(), L"001f");
    EXPECT_EQ(values, (std::vector<std::uint64_t>{31}));
    click(*edit->hexBox());
    EXPECT_EQ(edit->edit()->value(), L"31");
    retype(*edit->edit(), L"7");
    enter(*edit->edit());
    EXPECT_EQ(edit->edit()->value(), L"7");
    // Going back to base 10 showed 31 without sending it, so 7 directly follows 31.
    EXPECT_EQ(values, (std::vector<std::uint64_t>{31, 7}));
}

// Signals another object still holds after the edit went: alive, and none of the edit's own
// bindings runs (under AddressSanitizer a call into the freed edit would fail the run).
TEST_F(EditWiringTest, HeldSignalsOutliveTheEditWithoutReachingIt)
{
    auto* const ints = new IntEdit(m_panel, 1);
    auto* const doubles = new DoubleEdit(m_panel, 1);
    auto* const hex = new UIntEditWithHexOption(m_panel, 1);
    // The copies share their implementation with the edit's signals and keep it alive after the
    // edit is deleted.
    const kelm::Signal<std::int64_t> intValue = ints->valueChanged;
    const kelm::Signal<const String&> intCommit = ints->editingFinished;
    // The qualified name is needed because IntEdit's own valueChanged, which carries a number,
    // hides the TextEdit one that carries the text.
    const kelm::Signal<const String&> intText = ints->TextEdit::valueChanged;
    const kelm::Signal<double> doubleValue = doubles->valueChanged;
    const kelm::Signal<const String&> doubleCommit = doubles->editingFinished;
    const kelm::Signal<std::uint64_t> hexValue = hex->valueChanged;
    const kelm::Signal<bool> hexToggle = hex->hexBox()->toggled;
    const kelm::Signal<const String&> hexCommit = hex->edit()->editingFinished;
    const kelm::Signal<const String&> hexText = hex->edit()->TextEdit::valueChanged;
    // A weak pointer adds no owner of its own, so it shows whether the copies alone keep the
    // signal alive.
    const std::weak_ptr<void> alive = intValue.implementation();

    // Slots that name the edit as receiver fall silent with it.
    int calls = 0;
    intValue.connect(ints, [&calls](std::int64_t) { ++calls; });
    doubleValue.connect(doubles, [&calls](double) { ++calls; });
    hexValue.connect(hex, [&calls](std::uint64_t) { ++calls; });
    int others = 0;
    // This slot names no receiver, so it must outlive the edit. It proves that the emit below
    // really reaches the signal; without it, zero calls could also mean a dead signal.
    intValue.connect([&others](std::int64_t) { ++others; });

    delete ints;
    delete doubles;
    delete hex;
    EXPECT_FALSE(alive.expired());
    // The commit, text and toggle signals come first, as these are the ones the edits themselves
    // listen to.
    intCommit.emit(L"5");
    intText.emit(L"5");
    doubleCommit.emit(L"5");
    hexToggle.emit(true);
    hexCommit.emit(L"5");
    hexText.emit(L"5");
    intValue.emit(5);
    doubleValue.emit(5);
    hexValue.emit(5);
    EXPECT_EQ(calls, 0);
    // Exactly one, from the direct emit of 5. Had the emitted commit or text still been turned
    // into a value, the count would be higher.
    EXPECT_EQ(others, 1);
}

TEST_F(EditWiringTest, HexPanelReleasesItsValidatorBeforeTheInnerEdit)
{
    auto* const hex = new UIntEditWithHexOption(m_panel, 1);
    // A raw pointer, so that it does not add to the count of 2 checked next.
    const Validator* const validator = hex->edit()->validator().get();
    ASSERT_NE(validator, nullptr);
    EXPECT_EQ(validator->refCount(), 2);   // the panel's and the inner edit's
    // Our own reference raises the count to 3 and keeps the validator alive, so that its count can
    // still be read after the panel is gone.
    const kelm::RCPtr<Validator> ours = hex->edit()->validator();
    // -1 is no possible count, so it would show that the destroy handler never ran.
    int countWhileInnerGoes = -1;
    // wxWidgets sends this event while the inner edit is being destroyed but still holds its
    // reference. If the panel released its own one later, the count here would be 3.
    hex->edit()->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        // Skipping lets the other handlers of the destroy event run as well.
        event.Skip();
        countWhileInnerGoes = validator->refCount();
    });
    hex->Destroy();
    EXPECT_EQ(countWhileInnerGoes, 2);   // ours and the inner edit's: the panel let go first
    EXPECT_EQ(validator->refCount(), 1);
}

// Deleting through each base part frees the whole object (AddressSanitizer reports a
// mismatched or partial delete).
TEST_F(EditWiringTest, DeletingThroughAnyBaseFreesTheWholeControl)
{
    struct Case
    {
        const char* what;
        std::function<wxWindow*(wxWindow*)> make;
        std::function<void(wxWindow*)> remove;
    };
    // Each remove first casts down from wxWindow to the concrete class, then up to the base under
    // test, because the two bases are not related to each other and static_cast cannot go across.
    // The base part may lie at another address than the window, so the delete depends on that
    // base's virtual destructor. The stream buffer entries exist only where wxTextCtrl derives
    // from std::streambuf.
    const Case cases[] = {
        {"IntEdit via GuardedObject", [](wxWindow* p) { return new IntEdit(p, 1); },
         [](wxWindow* w) { delete static_cast<kelm::GuardedObject*>(static_cast<IntEdit*>(w)); }},
        {"UIntEdit via wxTextEntry", [](wxWindow* p) { return new UIntEdit(p, 1); },
         [](wxWindow* w) { delete static_cast<wxTextEntry*>(static_cast<UIntEdit*>(w)); }},
        {"DoubleEdit via Buddyable", [](wxWindow* p) { return new DoubleEdit(p, 1); },
         [](wxWindow* w) { delete static_cast<Buddyable*>(static_cast<DoubleEdit*>(w)); }},
        {"DoubleEdit via GuardedObject", [](wxWindow* p) { return new DoubleEdit(p, 1); },
         [](wxWindow* w) { delete static_cast<kelm::GuardedObject*>(static_cast<DoubleEdit*>(w)); }},
        {"LabelSelectable via GuardedObject", [](wxWindow* p) { return new LabelSelectable(p, L"a"); },
         [](wxWindow* w) { delete static_cast<kelm::GuardedObject*>(static_cast<LabelSelectable*>(w)); }},
        {"hex panel via GuardedObject", [](wxWindow* p) { return new UIntEditWithHexOption(p, 1); },
         [](wxWindow* w) { delete static_cast<kelm::GuardedObject*>(static_cast<UIntEditWithHexOption*>(w)); }},
        {"hex panel via IColourObserver", [](wxWindow* p) { return new UIntEditWithHexOption(p, 1); },
         [](wxWindow* w) { delete static_cast<IColourObserver*>(static_cast<UIntEditWithHexOption*>(w)); }},
        {"hex panel via Buddyable", [](wxWindow* p) { return new UIntEditWithHexOption(p, 1); },
         [](wxWindow* w) { delete static_cast<Buddyable*>(static_cast<UIntEditWithHexOption*>(w)); }},
        {"IntEdit via wxTextAreaBase", [](wxWindow* p) { return new IntEdit(p, 1); },
         [](wxWindow* w) { delete static_cast<wxTextAreaBase*>(static_cast<IntEdit*>(w)); }},
        {"UIntEdit via Buddyable", [](wxWindow* p) { return new UIntEdit(p, 1); },
         [](wxWindow* w) { delete static_cast<Buddyable*>(static_cast<UIntEdit*>(w)); }},
        {"DoubleEdit via wxTextEntry", [](wxWindow* p) { return new DoubleEdit(p, 1); },
         [](wxWindow* w) { delete static_cast<wxTextEntry*>(static_cast<DoubleEdit*>(w)); }},
#if wxHAS_TEXT_WINDOW_STREAM
        {"IntEdit via its stream buffer", [](wxWindow* p) { return new IntEdit(p, 1); },
         [](wxWindow* w) { delete static_cast<std::streambuf*>(static_cast<IntEdit*>(w)); }},
        {"DoubleEdit via its stream buffer", [](wxWindow* p) { return new DoubleEdit(p, 1); },
         [](wxWindow* w) { delete static_cast<std::streambuf*>(static_cast<DoubleEdit*>(w)); }},
#endif
        {"LabelSelectable via wxTextEntry", [](wxWindow* p) { return new LabelSelectable(p, L"a"); },
         [](wxWindow* w) { delete static_cast<wxTextEntry*>(static_cast<LabelSelectable*>(w)); }},
        {"CheckBox via GuardedObject", [](wxWindow* p) { return new CheckBox(p, L"c"); },
         [](wxWindow* w) { delete static_cast<kelm::GuardedObject*>(static_cast<CheckBox*>(w)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxWindow* const window = c.make(m_panel);
        // A wxWeakRef becomes null when its window is destroyed, so the check after the delete
        // never touches the freed object.
        const wxWeakRef<wxWindow> ref(window);
        // Counted after creation, so the window is included. A window's destructor takes it out of
        // its parent's list; a stale entry left there would be deleted a second time with the
        // panel.
        const std::size_t children = m_panel->GetChildren().size();
        c.remove(window);
        EXPECT_FALSE(ref);
        EXPECT_EQ(m_panel->GetChildren().size(), children - 1);
    }
}

} // namespace
