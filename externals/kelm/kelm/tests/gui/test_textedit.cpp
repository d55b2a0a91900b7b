/*
 * Checks how a text edit turns typing, Enter, Escape, focus loss and programmatic changes into
 * signals, and when a typed text counts as committed. The first tests run tables against the plain
 * pieces, a commit state and three arithmetic functions, without a window. The others put real
 * edits on a panel and drive them mostly through the fixture's helpers, which hand made-up events
 * to the control, while a log connected to its signals keeps their order. Order matters inside a
 * test: creation settles before the log is connected, and the log is emptied between steps. Some
 * tests let a slot delete the edit in the middle of a handler, which must then stop at once.
 */
#include "gui/edits/kelm_gui_wx_textedit.h"

#include "test_gui_app.h"

#include "core/kelm_rcobject.h"
#include "gui/edits/kelm_gui_wx_validator.h"

#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

using kelm::String;
using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// --- The commit bookkeeping alone. ---

using Steps = EditSteps;
using S = EditStep;

TEST(TextCommitStateTest, StepsOfEachInput)
{
    // Each case starts from a fresh state whose committed text is "a". Its run function does the
    // whole input and stores the steps of the last call that matters in its second argument.
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture; whatever they need
        // comes in through the two references.
        void (*run)(TextCommitState& state, Steps& last);
        Steps expected;
        const wchar_t* committedAfter;
        bool dirtyAfter;
    };
    // Enter reports EditingFinished even for an unchanged text, while a commit of an unchanged
    // text reports nothing. ValueChanged comes last, and after Enter or a commit only if the text
    // differs from the committed one.
    const Case cases[] = {
        {"Enter without changes", [](TextCommitState& s, Steps& out) { out = s.enter(L"a"); },
         {S::FocusParent, S::EnterPressed, S::EditingFinished}, L"a", false},
        {"typing then Enter", [](TextCommitState& s, Steps& out) { s.textEvent(L"ab"); out = s.enter(L"ab"); },
         {S::FocusParent, S::EnterPressed, S::EditingFinished, S::ValueChanged}, L"ab", false},
        {"typing reports textEdited", [](TextCommitState& s, Steps& out) { out = s.textEvent(L"ab"); },
         {S::TextChanged, S::TextEdited}, L"a", true},
        {"typing back and committing", [](TextCommitState& s, Steps& out) {
             // Dirty is a comparison with the committed text, not a memory of typing: "ab" makes
             // the state dirty, "a" makes it clean again, so the commit has no steps.
             s.textEvent(L"ab");
             s.textEvent(L"a");
             out = s.commit(L"a");
         }, {}, L"a", false},
        {"typing and committing", [](TextCommitState& s, Steps& out) { s.textEvent(L"ab"); out = s.commit(L"ab"); },
         {S::EditingFinished, S::ValueChanged}, L"ab", false},
        {"commit while clean", [](TextCommitState& s, Steps& out) { out = s.commit(L"a"); }, {}, L"a", false},
        {"programmatic set", [](TextCommitState& s, Steps& out) {
             // The arguments are the new text and the one shown now. True means that a text event
             // is to follow; that event then gives TextChanged without TextEdited, and "b" counts
             // as committed without a ValueChanged.
             EXPECT_TRUE(s.programmaticSet(L"b", L"a"));
             out = s.textEvent(L"b");
         }, {S::TextChanged}, L"b", false},
        {"programmatic set with a delete event first", [](TextCommitState& s, Steps& out) {
             // A toolkit may replace a text in two events, a deletion and an insertion. The empty
             // text in between is swallowed and the programmatic flag stays up; only the event
             // that brings the awaited "b" reports and lowers it.
             s.programmaticSet(L"b", L"a");
             EXPECT_TRUE(s.textEvent(L"").empty());
             EXPECT_TRUE(s.programmatic());
             out = s.textEvent(L"b");
             EXPECT_FALSE(s.programmatic());
         }, {S::TextChanged}, L"b", false},
        {"set of the shown text", [](TextCommitState& s, Steps& out) {
             // Setting what is already shown brings no text event. If the flag went up here,
             // nothing would lower it, and the user's next keystroke would be taken for a
             // programmatic change.
             EXPECT_FALSE(s.programmaticSet(L"a", L"a"));
             EXPECT_FALSE(s.programmatic());
             out = {};
         }, {}, L"a", false},
        {"clear", [](TextCommitState& s, Steps& out) { s.programmaticClear(); out = s.textEvent(L""); },
         {S::TextChanged, S::ValueChanged}, L"", false},
        {"escape", [](TextCommitState& s, Steps& out) { s.textEvent(L"ab"); out = s.escape(); },
         {S::FocusParent, S::EscapePressed}, L"a", false},
        {"forgotten committed text", [](TextCommitState& s, Steps& out) {
             // With the committed text forgotten, even the same "a" counts as a new value at the
             // next commit, which is why ValueChanged is expected although the text never
             // differed.
             s.forgetCommitted();
             s.textEvent(L"a");
             out = s.commit(L"a");
         }, {S::EditingFinished, S::ValueChanged}, L"a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextCommitState state(L"a");
        // Filled with steps that no case expects, so a case that expects an empty list passes only
        // if its run function really stored one.
        Steps steps{S::TextChanged, S::TextChanged, S::TextChanged};
        c.run(state, steps);
        EXPECT_EQ(steps, c.expected);
        EXPECT_EQ(state.committed(), c.committedAfter);
        EXPECT_EQ(state.dirty(), c.dirtyAfter);
    }
}

// The word start is found by going left over the spaces before the caret and then over the word:
// in "alpha beta" caret 10 gives 6, and caret 6, just after the space, gives 0. A caret past the
// end counts as the end, so 99 in "a b" gives 2.
TEST(TextEditArithmeticTest, PreviousWordStart)
{
    struct Case
    {
        const wchar_t* text;
        int caret;
        int start;
    };
    const Case cases[] = {
        {L"alpha beta", 10, 6}, {L"alpha beta", 6, 0}, {L"alpha beta", 8, 6}, {L"alpha  ", 7, 0},
        {L"    ", 4, 0},        {L"word", 4, 0},       {L"word", 0, 0},       {L"a b", 99, 2},
        {L"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.text).ToStdString() + " at " + std::to_string(c.caret));
        EXPECT_EQ(previousWordStart(c.text, c.caret), c.start);
    }
}

// The remainder is carried from call to call by the caller's variable. With a delta of 120, a
// rotation of 200 gives one line and leaves 80; the next 50 makes 130, so one more line and 10
// left. Turning back works against the remainder: -60 and then 120 leave 60 and no line.
TEST(TextEditArithmeticTest, WheelLinesKeepTheRemainder)
{
    struct Case
    {
        std::vector<int> rotations;
        std::vector<int> lines;
        int remainder;
    };
    const Case cases[] = {
        {{120}, {1}, 0},
        {{-120}, {-1}, 0},
        {{60, 60}, {0, 1}, 0},
        {{360}, {3}, 0},
        {{200, 50}, {1, 1}, 10},
        {{-60, 120}, {0, 0}, 60},
    };
    for (const Case& c : cases) {
        int remainder = 0;
        std::vector<int> lines;
        for (const int rotation : c.rotations)
            lines.push_back(wheelLines(remainder, rotation, 120));
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(remainder, c.remainder);
    }
    // A delta of zero must give no lines instead of a division by zero, even with a remainder
    // waiting.
    int remainder = 5;
    EXPECT_EQ(wheelLines(remainder, 120, 0), 0);
}

// The text height is 16 throughout. Margins are left, top, right, bottom, and one that does not
// fit is cut so that no size becomes negative: left 20 in a width of 10 gives x 10 and width 0.
// Centring halves the spare height, (30 - 16) / 2 = 7, and the rectangle still reaches down to the
// lower edge, hence height 23.
TEST(TextEditArithmeticTest, TextRectOfMarginsAndAlignment)
{
    struct Case
    {
        const char* name;
        wxRect proposed;
        EditMargins margins;
        int alignment;
        wxRect expected;
    };
    // Two alignment rows are easy to misread. A text taller than the room gets a negative offset,
    // (10 - 16) / 2 = -3, so it overhangs evenly above and below. Bottom alignment gives 13, not
    // 14: one pixel stays free under the 16 of the text.
    const Case cases[] = {
        {"no margins", {0, 0, 100, 30}, {}, 0, {0, 0, 100, 30}},
        {"2, 2, 0, 0", {0, 0, 100, 30}, {2, 2, 0, 0}, 0, {2, 2, 98, 28}},
        {"all four", {0, 0, 100, 30}, {3, 4, 5, 6}, 0, {3, 4, 92, 20}},
        {"left wider than the window", {0, 0, 10, 30}, {20, 0, 0, 0}, 0, {10, 0, 0, 30}},
        {"right wider than the rest", {0, 0, 10, 30}, {4, 0, 8, 0}, 0, {4, 0, 0, 30}},
        {"top taller than the window", {0, 0, 100, 10}, {0, 12, 0, 0}, 0, {0, 10, 100, 0}},
        {"centred", {0, 0, 100, 30}, {}, wxALIGN_CENTRE_VERTICAL, {0, 7, 100, 23}},
        {"centred, odd rest truncates", {0, 0, 100, 31}, {}, wxALIGN_CENTRE_VERTICAL, {0, 7, 100, 24}},
        {"centred, font taller than the room", {0, 0, 100, 10}, {}, wxALIGN_CENTRE_VERTICAL, {0, -3, 100, 13}},
        {"bottom", {0, 0, 100, 30}, {}, wxALIGN_BOTTOM, {0, 13, 100, 17}},
        {"offset rectangle", {5, 6, 100, 30}, {2, 2, 0, 0}, 0, {7, 8, 98, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editTextRect(c.proposed, c.margins, 16, c.alignment), c.expected);
    }
}

// --- The control. ---

// Every signal of an edit as one line each, in order.
class SignalLog
{
public:
    // The slots capture this, so the log must stay where it is and outlive the signals the edit
    // still sends. Slots a test connects after the log run after it, so the log has its line
    // before such a slot deletes the edit.
    explicit SignalLog(TextEdit& edit)
    {
        edit.textChanged.connect([this](const String& t) { add("textChanged", t); });
        edit.textEdited.connect([this](const String& t) { add("textEdited", t); });
        edit.valueChanged.connect([this](const String& t) { add("valueChanged", t); });
        edit.editingFinished.connect([this](const String& t) { add("editingFinished", t); });
        edit.enterPressed.connect([this](const String& t) { add("enterPressed", t); });
        edit.escapePressed.connect([this] { lines.push_back("escapePressed"); });
        edit.focusLost.connect([this] { lines.push_back("focusLost"); });
        edit.focusGained.connect([this] { lines.push_back("focusGained"); });
    }
    void add(const char* name, const String& text) { lines.push_back(std::string(name) + "(" + text.ToStdString() + ")"); }
    // Empties the log while returning it, so the next expectation sees only what came since.
    std::vector<std::string> take() { return std::exchange(lines, {}); }

    std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

// Gives each test its own frame and panel. The fixture leaves the frame hidden, which is enough as
// long as events are handed over directly; a test that needs the real focus has to show it.
class TextEditTest : public ::testing::Test
{
protected:
    TextEditTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"text", wxPoint(50, 50), wxSize(300, 200)))
    {
        m_panel = new wxPanel(m_frame.get());
    }

    // The panel owns the edit; a test that deletes or destroys it earlier does so through the
    // returned pointer.
    TextEdit* makeEdit(const String& text, long style = 0)
    {
        auto* const edit = new TextEdit(m_panel, text, style);
        edit->SetSize(10, 10, 200, 30);
        // Lets whatever creation and sizing have posted run now, before the test connects its
        // slots, so that it does not turn up in the log.
        testsupport::runPendingEvents();
        return edit;
    }

    // Inserts at the caret past the edit's own setValue, so the text event counts as the user's
    // and textEdited is reported. A new edit has its caret at the end: "old" becomes "oldx".
    static void type(TextEdit& edit, const String& text) { edit.WriteText(text); }
    // The event is processed within the call, so the signals are already in the log when this
    // returns.
    static void enter(TextEdit& edit)
    {
        wxCommandEvent event(wxEVT_TEXT_ENTER, edit.GetId());
        event.SetEventObject(&edit);
        edit.GetEventHandler()->ProcessEvent(event);
    }
    // Only tells the edit that the focus is gone; the real focus does not move and the edit need
    // not have had it.
    static void loseFocus(TextEdit& edit)
    {
        wxFocusEvent event(wxEVT_KILL_FOCUS, edit.GetId());
        event.SetEventObject(&edit);
        edit.GetEventHandler()->ProcessEvent(event);
    }
    // Calls the handler directly, so the toolkit never acts on the key. The result is the skipped
    // flag: true means that the handler leaves the key to others, false that it has used it up.
    static bool key(TextEdit& edit, int code, int modifiers)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        event.m_altDown = (modifiers & wxMOD_ALT) != 0;
        event.SetEventObject(&edit);
        edit.onKeyDown(event);
        return event.GetSkipped();
    }

    Owned<wxFrame> m_frame;
    // Belongs to the frame, as a child window, and goes away with it.
    wxPanel* m_panel = nullptr;
};

TEST_F(TextEditTest, CommitModelOfTypingEnterFocusAndEscape)
{
    struct Case
    {
        const char* name;
        void (*act)(TextEdit& edit);
        Lines expected;
        const wchar_t* textAfter;
    };
    // A committed text is reported by editingFinished before valueChanged, and focusLost comes
    // after both. Escape restores the text as a programmatic change, so there is a
    // textChanged(old) but no second textEdited, and the key is still skipped.
    const Case cases[] = {
        {"Enter without changes", [](TextEdit& e) { enter(e); },
         {"enterPressed(old)", "editingFinished(old)"}, L"old"},
        {"typing then Enter", [](TextEdit& e) { type(e, L"x"); enter(e); },
         {"textChanged(oldx)", "textEdited(oldx)", "enterPressed(oldx)", "editingFinished(oldx)", "valueChanged(oldx)"},
         L"oldx"},
        {"typing back and losing focus", [](TextEdit& e) {
             // The caret is behind the "x", and Remove takes away position 3 up to 4, which brings
             // back "old". The edit is clean again, so the focus loss has nothing to commit.
             type(e, L"x");
             e.Remove(3, 4);
             loseFocus(e);
         }, {"textChanged(oldx)", "textEdited(oldx)", "textChanged(old)", "textEdited(old)", "focusLost"}, L"old"},
        {"typing and losing focus", [](TextEdit& e) { type(e, L"x"); loseFocus(e); },
         {"textChanged(oldx)", "textEdited(oldx)", "editingFinished(oldx)", "valueChanged(oldx)", "focusLost"}, L"oldx"},
        {"Escape after typing", [](TextEdit& e) { type(e, L"x"); EXPECT_TRUE(key(e, WXK_ESCAPE, 0)); },
         {"textChanged(oldx)", "textEdited(oldx)", "textChanged(old)", "escapePressed"}, L"old"},
        {"setValue of the shown text", [](TextEdit& e) { e.setValue(L"old"); }, {}, L"old"},
        {"setValue of a new text", [](TextEdit& e) { e.setValue(L"new"); }, {"textChanged(new)"}, L"new"},
        {"clearValue", [](TextEdit& e) { e.clearValue(); }, {"textChanged()", "valueChanged()"}, L""},
        {"Destroy after typing commits", [](TextEdit& e) { type(e, L"x"); e.commit(); },
         {"textChanged(oldx)", "textEdited(oldx)", "editingFinished(oldx)", "valueChanged(oldx)"}, L"oldx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextEdit* const edit = makeEdit(L"old");
        SignalLog log(*edit);
        c.act(*edit);
        // Read without running pending events first: these signals have to arrive within the call
        // itself.
        EXPECT_EQ(log.take(), c.expected);
        EXPECT_EQ(edit->value(), c.textAfter);
        EXPECT_FALSE(edit->dirty());
        // After the step, losing the focus reports nothing more than the loss.
        loseFocus(*edit);
        EXPECT_EQ(log.take(), Lines{"focusLost"});
        edit->Destroy();
    }
}

TEST_F(TextEditTest, EscapeGivesTheFocusToTheParent)
{
    // A parent that takes the focus itself (a panel hands it back to its last child).
    auto* const parent = new wxWindow(m_panel, wxID_ANY, wxPoint(0, 0), wxSize(250, 60));
    auto* const edit = new TextEdit(parent, L"old");
    m_frame->Show();
    // A window that is not on screen cannot take the focus, so wait for the frame before asking
    // for it.
    ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return m_frame->IsShownOnScreen(); }));
    edit->SetFocus();
    testsupport::runEventLoopUntil([edit] { return wxWindow::FindFocus() == edit; });
    type(*edit, L"x");
    key(*edit, WXK_ESCAPE, 0);
    EXPECT_TRUE(testsupport::runEventLoopUntil([parent] { return wxWindow::FindFocus() == parent; }));
    EXPECT_EQ(edit->value(), L"old");
}

TEST_F(TextEditTest, ReplacingANonEmptyTextReportsOneChange)
{
    // GTK uses different widgets for one line and for many lines, and they need not announce a
    // replacement in the same way. Both must end in a single report.
    for (const long style : {0L, long(wxTE_MULTILINE)}) {
        SCOPED_TRACE(style);
        TextEdit* const edit = makeEdit(L"first", style);
        Lines log;
        edit->textChanged.connect([&](const String& t) { log.push_back("changed " + t.ToStdString()); });
        edit->textEdited.connect([&](const String& t) { log.push_back("edited " + t.ToStdString()); });
        edit->valueChanged.connect([&](const String& t) { log.push_back("value " + t.ToStdString()); });
        edit->setValue(L"second");
        // Run before the check, so that a second report arriving late would also be in the log.
        testsupport::runPendingEvents();
        EXPECT_EQ(log, Lines{"changed second"});
        EXPECT_FALSE(edit->dirty());
        EXPECT_EQ(edit->committedText(), L"second");
        // The flag is down again: the next keystroke is the user's.
        log.clear();
        // The caret's place after setValue is not taken for granted; the expected "second!" needs
        // it at the end.
        edit->SetInsertionPointEnd();
        type(*edit, L"!");
        testsupport::runPendingEvents();
        EXPECT_EQ(log, (Lines{"changed second!", "edited second!"}));
        edit->Destroy();
    }
}

TEST_F(TextEditTest, ASlotDestroyingTheEditOnEnterStopsTheSignals)
{
    TextEdit* const edit = makeEdit(L"old");
    SignalLog log(*edit);
    // Connected after the log, so editingFinished(oldx) is still recorded. The valueChanged that
    // would follow must be missing, because the edit no longer exists.
    edit->editingFinished.connect([edit](const String&) { delete edit; });
    type(*edit, L"x");
    // The handler itself: wxWidgets' dispatch must not go on over a deleted window.
    edit->onEnter();
    EXPECT_EQ(log.take(), (Lines{"textChanged(oldx)", "textEdited(oldx)", "enterPressed(oldx)", "editingFinished(oldx)"}));
    testsupport::runPendingEvents();
}

TEST_F(TextEditTest, ASlotDestroyingTheEditOnFocusLossStopsTheSignals)
{
    TextEdit* const edit = makeEdit(L"old");
    SignalLog log(*edit);
    edit->editingFinished.connect([edit](const String&) { delete edit; });
    type(*edit, L"x");
    wxFocusEvent event(wxEVT_KILL_FOCUS, edit->GetId());
    // Called directly for the same reason as onEnter above. Neither valueChanged nor focusLost may
    // follow the deletion.
    edit->onKillFocus(event);
    EXPECT_EQ(log.take(), (Lines{"textChanged(oldx)", "textEdited(oldx)", "editingFinished(oldx)"}));
    testsupport::runPendingEvents();
}

// Escape puts the committed text back first; a slot of that change may destroy the edit, and
// the handler must then stop instead of going on to the escape signals.
TEST_F(TextEditTest, ASlotDestroyingTheEditOnEscapeStopsTheSignals)
{
    TextEdit* const edit = makeEdit(L"old");
    // The typing comes before the log and the deleting slot are connected; otherwise its own
    // textChanged would already delete the edit.
    type(*edit, L"x");
    SignalLog log(*edit);
    edit->textChanged.connect([edit](const String&) { delete edit; });
    key(*edit, WXK_ESCAPE, 0);
    EXPECT_EQ(log.take(), (Lines{"textChanged(old)"}));
    testsupport::runPendingEvents();

    // The same for the other programmatic changes that go on after the text is shown.
    for (const auto& change : std::initializer_list<std::function<void(TextEdit&)>>{
             [](TextEdit& e) { e.clearValue(); }, [](TextEdit& e) { e.showMultipleValues(); }}) {
        // The edit starts with a text because both changes empty it, and only a real change of
        // text reaches the slot. There is nothing to compare afterwards: the test passes by
        // getting through without touching the deleted edit.
        TextEdit* const doomed = makeEdit(L"text");
        doomed->textChanged.connect([doomed](const String&) { delete doomed; });
        change(*doomed);
        testsupport::runPendingEvents();
    }
}

TEST_F(TextEditTest, CloseAndDestroyCommitFirst)
{
    TextEdit* const closing = makeEdit(L"old");
    SignalLog closeLog(*closing);
    // Turns null when the window is destroyed, which shows the moment of destruction without using
    // a dangling pointer.
    const wxWeakRef<TextEdit> closed(closing);
    type(*closing, L"x");
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, closing->GetId());
    closing->onClose(close);
    EXPECT_EQ(closeLog.take(), (Lines{"textChanged(oldx)", "textEdited(oldx)", "editingFinished(oldx)",
                                      "valueChanged(oldx)"}));
    EXPECT_TRUE(closed);   // destroyed later, not within the event
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !closed; }));

    TextEdit* const destroying = makeEdit(L"old");
    std::vector<std::string> finished;
    destroying->editingFinished.connect([&](const String& t) { finished.push_back(t.ToStdString()); });
    type(*destroying, L"y");
    // The commit happens inside Destroy, so its signal is checked right after the call, without
    // running events.
    destroying->Destroy();
    EXPECT_EQ(finished, std::vector<std::string>{"oldy"});

    // A slot that destroys the edit during the commit of Destroy: the base is not run again.
    TextEdit* const selfDestroying = makeEdit(L"old");
    // Here the edit is already gone when Destroy returns, and the call must still report success.
    selfDestroying->editingFinished.connect([selfDestroying](const String&) { delete selfDestroying; });
    type(*selfDestroying, L"z");
    EXPECT_TRUE(selfDestroying->Destroy());
    testsupport::runPendingEvents();
}

TEST_F(TextEditTest, ControlBackspaceRemovesThePreviousWord)
{
    TextEdit* const edit = makeEdit(L"alpha beta");
    SignalLog log(*edit);
    // False, because the edit has removed the word itself; a skipped key would let the toolkit
    // delete once more. The caret is at 10, the word starts at 6, and "alpha " remains.
    EXPECT_FALSE(key(*edit, WXK_BACK, wxMOD_CONTROL));
    EXPECT_EQ(edit->value(), L"alpha ");
    EXPECT_EQ(log.take(), (Lines{"textChanged(alpha )", "textEdited(alpha )"}));

    // With Shift or Alt added, or without Control, the key is left to the toolkit. The text stays
    // as it is here only because the helper calls nothing but the handler.
    EXPECT_TRUE(key(*edit, WXK_BACK, wxMOD_CONTROL | wxMOD_SHIFT));
    EXPECT_TRUE(key(*edit, WXK_BACK, wxMOD_CONTROL | wxMOD_ALT));
    EXPECT_TRUE(key(*edit, WXK_BACK, 0));
    EXPECT_EQ(edit->value(), L"alpha ");
    EXPECT_TRUE(log.take().empty());

    // At the very start there is no word to remove, but the key is still used up and no signal is
    // sent.
    edit->SetInsertionPoint(0);
    EXPECT_FALSE(key(*edit, WXK_BACK, wxMOD_CONTROL));
    EXPECT_EQ(edit->value(), L"alpha ");
    EXPECT_TRUE(log.take().empty());

    // A read-only edit (a selectable label too) keeps its text: the key is the toolkit's.
    for (TextEdit* const fixed : {makeEdit(L"alpha beta", wxTE_READONLY), static_cast<TextEdit*>(new LabelSelectable(m_panel, L"alpha beta"))}) {
        // Puts the caret behind "beta", where an editable text would lose that word.
        fixed->SetInsertionPointEnd();
        SignalLog fixedLog(*fixed);
        key(*fixed, WXK_BACK, wxMOD_CONTROL);
        EXPECT_EQ(fixed->value(), L"alpha beta");
        EXPECT_TRUE(fixedLog.take().empty());
    }
}

// Records the scrolling asked for, instead of scrolling.
class ScrollRecordingEdit : public TextEdit
{
public:
    using TextEdit::TextEdit;
    bool ScrollLines(int lines) override
    {
        scrolled.push_back(lines);
        // Claims success without moving anything, so the test depends on the requested lines and
        // not on the size or content of the control.
        return true;
    }
    std::vector<int> scrolled;
};

TEST_F(TextEditTest, MultiLineWheelScrollsOneLinePerDelta)
{
    auto* const edit = new ScrollRecordingEdit(m_panel, L"1\n2\n3\n4\n5\n6\n7\n8\n9", wxTE_MULTILINE);
    auto wheel = [edit](int rotation) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        // Set to 3 to show that it is ignored: one full delta scrolls one line.
        event.m_linesPerAction = 3;
        edit->onMouse(event);
        return event.GetSkipped();
    };
    // Turning down is negative rotation but positive lines. -120 gives 1; the first -60 gives no
    // call, only a remainder; the second completes 1; 240 gives -2. The event is used up each
    // time, even when no line is due yet.
    EXPECT_FALSE(wheel(-120));
    EXPECT_FALSE(wheel(-60));
    EXPECT_FALSE(wheel(-60));
    EXPECT_FALSE(wheel(240));
    EXPECT_EQ(edit->scrolled, (std::vector<int>{1, 1, -2}));
    EXPECT_EQ(edit->wheelRemainder(), 0);

    // An edit with a single line has nothing to scroll, so it passes the wheel on.
    auto* const single = new ScrollRecordingEdit(m_panel, L"one line");
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelRotation = 120;
    event.m_wheelDelta = 120;
    single->onMouse(event);
    EXPECT_TRUE(event.GetSkipped());
    EXPECT_TRUE(single->scrolled.empty());
}

TEST_F(TextEditTest, ValidatorUndoesInvalidTypingAndRevertsOnCommit)
{
    TextEdit* const edit = makeEdit(L"50");
    auto validator = kelm::makeRC<IntValidator>(10);
    // With these limits "500", "570" and "777" are out of range, while "50a" is no number at all;
    // the two kinds are treated differently below.
    validator->minimum = -10;
    validator->maximum = 100;
    edit->setValidator(validator);
    SignalLog log(*edit);

    edit->SetInsertionPointEnd();
    // The refused text is replaced by the last accepted one, with the caret where it was before
    // the key. The edit stays clean and not even textChanged is sent.
    type(*edit, L"0");          // 500: refused
    testsupport::runPendingEvents();
    EXPECT_EQ(edit->value(), L"50");
    EXPECT_EQ(edit->GetInsertionPoint(), 2);
    EXPECT_TRUE(log.take().empty());
    EXPECT_FALSE(edit->dirty());

    edit->SetInsertionPoint(1);
    type(*edit, L"7");          // 570: refused, the caret back between the digits
    testsupport::runPendingEvents();
    EXPECT_EQ(edit->value(), L"50");
    EXPECT_EQ(edit->GetInsertionPoint(), 1);
    edit->SetInsertionPointEnd();
    // Unlike a number out of range, this is kept and reported as typed, and is sorted out only on
    // commit. Enter then puts "50" back as a programmatic change; since that is the committed
    // value, no valueChanged follows.
    type(*edit, L"a");          // 50a: kept while typing
    EXPECT_EQ(edit->value(), L"50a");
    enter(*edit);
    EXPECT_EQ(edit->value(), L"50");
    EXPECT_EQ(log.take(), (Lines{"textChanged(50a)", "textEdited(50a)", "textChanged(50)", "enterPressed(50)",
                                 "editingFinished(50)"}));

    // A refused keystroke after an accepted one leaves the accepted text to commit.
    edit->setValue(L"7");
    // Drops the report of setValue, so that only the typing and its commit are compared.
    log.take();
    edit->SetInsertionPointEnd();
    type(*edit, L"7");          // 77
    // Undoing this key must go back to "77", not to the committed "7", and must leave the edit
    // dirty; otherwise the focus loss below would commit nothing.
    type(*edit, L"7");          // 777: refused
    EXPECT_EQ(edit->value(), L"77");
    loseFocus(*edit);
    EXPECT_EQ(log.take(), (Lines{"textChanged(77)", "textEdited(77)", "editingFinished(77)", "valueChanged(77)",
                                 "focusLost"}));
}

TEST_F(TextEditTest, HugePasteIsValidated)
{
    // Multi-line: GTK's single-line entry holds at most 65534 characters.
    TextEdit* const edit = makeEdit(L"1", wxTE_MULTILINE);
    edit->setValidator(kelm::makeRC<IntValidator>(10));
    edit->SetInsertionPointEnd();
    // A number of 100001 digits fits no built-in integer type; it has to be refused like any
    // number that is too large, leaving "1".
    type(*edit, String(wxString(L'9', 100000)));
    testsupport::runPendingEvents();
    EXPECT_EQ(edit->value(), L"1");
    edit->SetInsertionPointEnd();
    // Letters take the other path: they stay while typing, 1 + 100000 characters, until Enter
    // brings back the committed "1".
    type(*edit, String(wxString(L'z', 100000)));
    testsupport::runPendingEvents();
    EXPECT_EQ(edit->value().length(), 100001u);
    enter(*edit);
    EXPECT_EQ(edit->value(), L"1");
}

TEST_F(TextEditTest, KeepsSelectAllAndTextEntryKeys)
{
    // Neither the character nor the key code decides alone. Control+A arrives with the control
    // character 1 and is kept, while Control+S with 19 is not. Delete is kept although it has no
    // character, and Tab is given up although it has one.
    TextEdit* const edit = makeEdit(L"x");
    auto press = [edit](int code, int modifiers, wchar_t character) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_uniChar = character;
        event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        event.m_altDown = (modifiers & wxMOD_ALT) != 0;
        return edit->keepsKey(event);
    };
    EXPECT_TRUE(press('A', wxMOD_CONTROL, 1));
    EXPECT_TRUE(press('A', 0, L'a'));
    EXPECT_TRUE(press(WXK_DELETE, 0, WXK_NONE));
    EXPECT_FALSE(press('S', wxMOD_CONTROL, 19));
    EXPECT_FALSE(press('A', wxMOD_ALT, L'a'));
    EXPECT_FALSE(press(WXK_TAB, 0, L'\t'));
}

TEST_F(TextEditTest, PasswordMaskAndStyleReplacement)
{
    TextEdit* const edit = makeEdit(L"secret");
    edit->showPassword(true);
    EXPECT_TRUE(edit->HasFlag(wxTE_PASSWORD));
    // The style bit alone does not prove that the text is hidden, so the mask of the native entry
    // is checked as well; 0 means that the text is shown plainly.
    EXPECT_EQ(entryMask(edit), L'\u25CF');
    edit->showPassword(false);
    EXPECT_FALSE(edit->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(entryMask(edit), 0);

    // The first argument names the bits to change and the second their new values, so a bit named
    // only in the first is cleared. The next call uses this to drop read-only and set the password
    // style in one go, on the living control.
    edit->replaceStyle(wxTE_READONLY, wxTE_READONLY);
    EXPECT_FALSE(edit->IsEditable());
    edit->replaceStyle(wxTE_READONLY | wxTE_PASSWORD, wxTE_PASSWORD);
    EXPECT_TRUE(edit->IsEditable());
    EXPECT_NE(entryMask(edit), 0);
}

TEST_F(TextEditTest, MultipleValuesHintAndMargins)
{
    TextEdit* const edit = makeEdit(L"x");
    // The text becomes empty and a hint stands in for it, so value() never returns the hint.
    edit->showMultipleValues();
    EXPECT_EQ(edit->value(), L"");
    EXPECT_FALSE(edit->GetHint().empty());

    edit->setMargins(2, 2, 0, 0);
    const wxRect rect = edit->textRect();
    EXPECT_EQ(rect.x, 2);
    EXPECT_EQ(rect.y, 2);
    // The result depends on the border style. An edit with a border gets a left margin of 0 in
    // place of the 2 set above; one without gets -3 and a top margin of 2, so a margin may be
    // negative.
    edit->useBorderlessMargins();
    EXPECT_EQ(edit->margins().left, 0);

    TextEdit* const borderless = makeEdit(L"x", wxBORDER_NONE);
    borderless->useBorderlessMargins();
    EXPECT_EQ(borderless->margins().left, -3);
    EXPECT_EQ(borderless->margins().top, 2);
}

TEST_F(TextEditTest, SelectionChangesReportAfterTheDeferredCheck)
{
    TextEdit* const edit = makeEdit(L"hello");
    int selections = 0;
    std::vector<std::pair<int, int>> lengths;
    edit->selectionChanged.connect([&] { ++selections; });
    edit->lengthChanged.connect([&](int from, int to) { lengths.emplace_back(from, to); });
    testsupport::runPendingEvents();
    // Takes the present selection and length as the starting point. Whatever this first check
    // reports about the length is thrown away, so the list later holds only the change made by the
    // test.
    edit->checkSelection();
    lengths.clear();
    edit->SetSelection(1, 3);
    // Only posts the check: the count is still 0 right after the call and becomes 1 when pending
    // events run.
    edit->checkSelectionLater();
    EXPECT_EQ(selections, 0);
    testsupport::runPendingEvents();
    EXPECT_EQ(selections, 1);
    edit->SetInsertionPoint(2);   // no selection: one change back to none
    edit->checkSelection();
    // From no selection to no selection is no change, so the count stays at 2: one for selecting,
    // one for giving the selection up.
    edit->SetInsertionPoint(4);   // caret move without a selection
    edit->checkSelection();
    EXPECT_EQ(selections, 2);
    edit->AppendText(L"!");
    edit->checkSelection();
    EXPECT_EQ(lengths, (std::vector<std::pair<int, int>>{{5, 6}}));

    // A check posted for an edit that is gone does nothing.
    edit->checkSelectionLater();
    // Deleted while the check is still waiting, so the posted call has to notice by itself that
    // its edit is gone.
    delete edit;
    testsupport::runPendingEvents();
}

TEST_F(TextEditTest, LabelSelectableCopiesSelectionOrAll)
{
    auto* const label = new LabelSelectable(m_panel, L"copy me");
    EXPECT_FALSE(label->IsEditable());
    // Only the border bits are compared, because the label carries other style bits too.
    EXPECT_EQ(label->GetWindowStyleFlag() & wxBORDER_MASK, long(wxBORDER_NONE));
    EXPECT_EQ(label->GetBackgroundColour(), m_panel->GetBackgroundColour());
    label->SetSelection(0, 4);
    label->copySelection();
    // Another program may be holding the clipboard; the content is then not checked, and the test
    // does not fail for it.
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        EXPECT_TRUE(wxTheClipboard->GetData(data));
        EXPECT_EQ(data.GetText(), L"copy");
        wxTheClipboard->Close();
    }
    // Must give the whole text although only the first four characters were selected.
    label->copyAll();
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        EXPECT_TRUE(wxTheClipboard->GetData(data));
        EXPECT_EQ(data.GetText(), L"copy me");
        wxTheClipboard->Close();
    }
}

} // namespace
