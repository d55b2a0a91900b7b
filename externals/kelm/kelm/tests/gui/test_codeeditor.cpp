// The code editor in a window: its configuration by theme, the keys it keeps from the frame's
// accelerators, fold clicks, its change and focus signals, the completion list and call tips.
#include "gui/code/kelm_gui_wx_codeeditor.h"

#include "test_gui_actions.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_showscreenshot.h"

#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/app/kelm_gui_wx_transientwindow.h"
#include "model/kelm_standarditemmodel.h"

#include <wx/clipbrd.h>
#include <wx/fontenum.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kelm::gui::wx;
using kelm::ModelIndex;
using kelm::StandardItemModel;
using kelm::StandardModelItem;
using testgui::Owned;
using testsupport::runPendingEvents;

namespace {

// Appends, without clearing what the model already holds, and emits one reset after the last row.
// The rows are pushed behind the model's back, so a view learns of them through that reset alone.
void fill(StandardItemModel& model, const std::vector<const wchar_t*>& texts)
{
    for (const wchar_t* t : texts)
        model.rows().push_back(kelm::makeRC<StandardModelItem>(t, 0x07));
    model.emitReset();
}

// Resolves the colour at the moment of the call. The result is a plain value, so a test that
// expects a change has to ask again afterwards.
wxColour valueOf(const SmartColour& colour)
{
    const Rgba c = colour.colour();
    return wxColour(c.red, c.green, c.blue, c.alpha);
}

// Builds an event for a direct call of a handler; it has no event object and passes through no
// dispatch. A new event starts as not skipped, so GetSkipped() afterwards tells whether the
// handler passed the key on.
wxKeyEvent keyDown(int code, int modifiers = 0, wxChar unicode = 0)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.m_controlDown = (modifiers & KeyControl) != 0;
    event.m_altDown = (modifiers & KeyAlt) != 0;
    event.m_shiftDown = (modifiers & KeyShift) != 0;
    event.m_uniChar = unicode;
    return event;
}

// Call-tip popups that still exist under the editor, shown or not.
int callTipWindows(wxWindow* editor)
{
    int count = 0;
    for (wxWindow* child : editor->GetChildren()) {
        // A transient child counts only if a CallTipPanel sits directly in it, so any other popup
        // under the editor is left out of the number.
        if (dynamic_cast<TransientWindow*>(child) == nullptr)
            continue;
        for (wxWindow* content : child->GetChildren())
            if (dynamic_cast<CallTipPanel*>(content) != nullptr)
                ++count;
    }
    return count;
}

// Owns a frame with one editor in it and tallies the editor's signals. A test calls make() first:
// focusEditor(), loseFocus(), useWords() and highlighted() all go through m_editor, which is null
// until then. A ScopedTheme has to be set before make() if the constructor is to see it. The
// counters run on through a test unless it resets them itself.
class CodeEditorTest : public ::testing::Test
{
protected:
    CodeEditorTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"code", wxPoint(300, 200), wxSize(480, 260))) {}

    // The frame is the editor's parent and deletes it, so the raw pointer in m_editor owns
    // nothing. The window is shown, laid out and its pending events run before the caller gets it,
    // which gives positions and sizes their real values.
    CodeEditor* make()
    {
        m_editor = new CodeEditor(m_frame.get());
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_editor, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_frame->Show();
        m_frame->Layout();
        runPendingEvents();
        // The slots are connected last, after the pending events have run, so signals sent while
        // the editor is built and shown are not in the counts.
        m_editor->textChanged.connect([this] { ++m_changes; });
        m_editor->focusLost.connect([this] { ++m_focusLost; });
        m_editor->editingFinished.connect([this] { ++m_finished; });
        m_editor->completionClosed.connect([this] { ++m_closed; });
        m_editor->completionChosen().connect([this](const ModelIndex& i) { m_chosen.push_back(i.row()); });
        return m_editor;
    }

    // Focus can arrive some time after SetFocus(), so the event loop runs until the editor has it.
    // The outcome of the wait is not checked here; a test that depends on it asserts FindFocus()
    // itself.
    void focusEditor()
    {
        m_editor->SetFocus();
        testsupport::runEventLoopUntil([this] { return wxWindow::FindFocus() == m_editor; });
    }

    // Sends the event by hand and leaves the real focus where it is. Each call is therefore
    // exactly one focus loss, whatever the window manager does, and it can be repeated without
    // focusing the editor again.
    void loseFocus()
    {
        wxFocusEvent event(wxEVT_KILL_FOCUS, m_editor->GetId());
        event.SetEventObject(m_editor);
        m_editor->ProcessWindowEvent(event);
    }

    void useWords()
    {
        fill(m_words, {L"alpha", L"beta", L"gamma"});
        m_editor->setCompletionModel(&m_words);
    }

    // Gives the row of the current completion item, or -1 when there is none, so "nothing
    // highlighted" can't be mistaken for row 0.
    int highlighted() const
    {
        const ModelIndex index = m_editor->completion().currentIndex();
        return index.isValid() ? index.row() : -1;
    }

    // Declared before m_frame, and so destroyed after it: the editor is given a pointer to this
    // model and must be gone before the model is.
    StandardItemModel m_words;
    Owned<wxFrame> m_frame;
    CodeEditor* m_editor = nullptr;
    int m_changes = 0;
    int m_focusLost = 0;
    int m_finished = 0;
    int m_closed = 0;
    // Rows reported by completionChosen, in order of arrival; comparing the whole vector also
    // catches a choice that was reported twice.
    std::vector<int> m_chosen;
};

} // namespace

TEST_F(CodeEditorTest, LightThemeGivesTheThemedBorderAndTheLightColours)
{
    const testgui::ScopedTheme theme(0);
    CodeEditor* editor = make();
    EXPECT_EQ(editor->GetName(), L"stcwindow");
    // The mask cuts out the border bits, because the style flag carries others beside them, such
    // as the wxWANTS_CHARS checked next.
    EXPECT_EQ(editor->GetWindowStyleFlag() & wxBORDER_MASK, static_cast<long>(wxBORDER_THEME));
    EXPECT_NE(editor->GetWindowStyleFlag() & wxWANTS_CHARS, 0);
    EXPECT_EQ(valueOf(editor->currentPalette()[3]), wxColour(30, 144, 255));
    EXPECT_EQ(valueOf(editor->currentPalette()[14]), wxColour(169, 169, 169));
    const wxColour window = valueOf(editor->currentPalette()[0]);
    const wxColour text = valueOf(editor->currentPalette()[2]);
    // Styles 0, 17 and 31 sample the range below wxSTC_STYLE_DEFAULT, which is 32. A colour set
    // for the default style alone, without being spread to the others, would fail here.
    for (int style : {0, 17, 31, wxSTC_STYLE_DEFAULT, wxSTC_STYLE_LINENUMBER}) {
        EXPECT_EQ(editor->StyleGetBackground(style), window) << style;
        EXPECT_EQ(editor->StyleGetForeground(style), text) << style;
    }
    EXPECT_EQ(editor->GetCaretForeground(), text);
    EXPECT_EQ(editor->StyleGetForeground(wxSTC_STYLE_INDENTGUIDE), wxColour(169, 169, 169));
    EXPECT_EQ(editor->IndicatorGetForeground(0), wxColour(255, 0, 0));
}

TEST_F(CodeEditorTest, DarkThemeGivesTheSimpleBorderAndTheDarkColours)
{
    const testgui::ScopedTheme theme(1);
    CodeEditor* editor = make();
    EXPECT_EQ(editor->GetWindowStyleFlag() & wxBORDER_MASK, static_cast<long>(wxBORDER_SIMPLE));
    EXPECT_EQ(valueOf(editor->currentPalette()[3]), wxColour(102, 205, 170));
    EXPECT_EQ(valueOf(editor->currentPalette()[4]), wxColour(0xD6, 0x9D, 0x85));
    // Compared with the system colour as it is now and not with fixed numbers, since this entry
    // depends on the desktop the test runs on.
    EXPECT_EQ(valueOf(editor->currentPalette()[14]), systemColour(15));
    EXPECT_EQ(editor->StyleGetForeground(wxSTC_STYLE_FOLDDISPLAYTEXT), systemColour(15));
    EXPECT_EQ(editor->IndicatorGetForeground(0), wxColour(0xF1, 0x4C, 0x4C));
}

TEST_F(CodeEditorTest, MarginsTabsAndFont)
{
    CodeEditor* editor = make();
    EXPECT_EQ(editor->GetMarginWidth(0), 0);
    EXPECT_EQ(editor->GetMarginWidth(1), 0);
    EXPECT_EQ(editor->GetMarginWidth(2), 16);
    EXPECT_EQ(editor->GetMarginType(2), wxSTC_MARGIN_SYMBOL);
    // Bits 25 to 31, the markers Scintilla reserves for folding, so no other marker shows in this
    // margin. The getter returns an int whose top bit is set here; without the cast it would be a
    // negative number.
    EXPECT_EQ(static_cast<unsigned>(editor->GetMarginMask(2)), 0xFE000000U);
    EXPECT_TRUE(editor->GetMarginSensitive(2));
    EXPECT_EQ(editor->GetTabWidth(), 4);
    EXPECT_EQ(editor->GetIndent(), 4);
    EXPECT_FALSE(editor->GetUseTabs());
    EXPECT_TRUE(editor->GetTabIndents());
    EXPECT_TRUE(editor->GetBackSpaceUnIndents());
    EXPECT_EQ(editor->GetWrapMode(), wxSTC_WRAP_NONE);
    EXPECT_EQ(editor->GetMouseDwellTime(), 500);

    // Every style and the call tip share one monospaced face.
    const wxFont expected = codeEditorFont(editor, wxFontEnumerator::IsValidFacename(L"Consolas"));
    // The expected font is chosen by the same look at the installed faces, so these checks hold on
    // a machine with Consolas and on one without it.
    EXPECT_TRUE(expected.IsFixedWidth());
    for (int style : {0, 31, wxSTC_STYLE_DEFAULT, wxSTC_STYLE_CALLTIP})
        EXPECT_EQ(editor->StyleGetFaceName(style), expected.GetFaceName()) << style;
}

// The flag passed in decides, not the fonts of the machine, so both branches can be tested
// anywhere. The two are sized differently: Consolas by pixel height, 12 scaled for the window's
// DPI, and the fallback by point size, 10.
TEST_F(CodeEditorTest, FontIsConsolasOnlyWhenKnownElseTheSystemMonospace)
{
    CodeEditor* editor = make();
    const wxFont known = codeEditorFont(editor, true);
    EXPECT_EQ(known.GetFaceName(), L"Consolas");
    EXPECT_EQ(known.GetPixelSize().y, dpiScale(editor, 12));
    const wxFont missing = codeEditorFont(editor, false);
    EXPECT_TRUE(missing.IsOk());
    EXPECT_EQ(missing.GetPointSize(), 10);
    EXPECT_NE(missing.GetFaceName(), L"Consolas");
    EXPECT_TRUE(missing.IsFixedWidth());
}

// Each round binds an action of the frame to one key, sends the key press to the frame as a char
// hook and then the menu command the accelerator would raise. For a key the editor keeps, the
// command must go unprocessed and the action must not fire. With Ctrl+S the command is processed
// and the action fires once.
TEST_F(CodeEditorTest, FrameAcceleratorsLeaveTheEditorsKeys)
{
    CodeEditor* editor = make();
    addHandler(m_frame.get());
    focusEditor();
    // Whether a key is kept depends on the editor having the focus, so without it the cases below
    // would prove nothing.
    ASSERT_EQ(wxWindow::FindFocus(), editor);
    const struct
    {
        int accelFlags;
        int key;
        int modifiers;
        // The character the key types, or 0. It is what makes plain Q and Shift+Q text entry; the
        // combinations with Ctrl or Alt and the function key carry none.
        wxChar unicode;
        bool leftToEditor;
    } cases[] = {
        {wxACCEL_CTRL, 'C', KeyControl, 0, true},
        {wxACCEL_CTRL, WXK_UP, KeyControl, 0, true},
        {wxACCEL_ALT | wxACCEL_SHIFT, WXK_END, KeyAlt | KeyShift, 0, true},
        {wxACCEL_NORMAL, 'Q', 0, L'q', true},
        {wxACCEL_SHIFT, 'Q', KeyShift, L'Q', true},
        {wxACCEL_CTRL, 'S', KeyControl, 0, false},
        {wxACCEL_NORMAL, WXK_F5, 0, 0, false},
    };
    for (const auto& c : cases) {
        testgui::ScopedAction action;
        setupAction(*action, m_frame.get(), L"Key", L"", {});
        setActionAccelerator(*action, c.accelFlags, c.key);
        int fired = 0;
        action->triggered.connect([&fired](bool, ActionEventArgs&) { ++fired; });
        // The accelerator has to be known to the action handler before the key arrives, so pending
        // events are run and the handler is brought up to date first.
        runPendingEvents();
        ActionHandler::instance().update();

        wxKeyEvent press(wxEVT_CHAR_HOOK);
        press.m_keyCode = c.key;
        press.m_controlDown = (c.modifiers & KeyControl) != 0;
        press.m_altDown = (c.modifiers & KeyAlt) != 0;
        press.m_shiftDown = (c.modifiers & KeyShift) != 0;
        press.m_uniChar = c.unicode;
        press.SetEventObject(m_frame.get());
        m_frame->ProcessWindowEvent(press);

        // Sent after the char hook and not instead of it: the hook carries the key and its
        // modifiers, while the menu command holds nothing but the action's id.
        wxCommandEvent command(wxEVT_MENU, action->id);
        command.SetEventObject(m_frame.get());
        EXPECT_EQ(m_frame->ProcessWindowEvent(command), !c.leftToEditor) << c.key;
        EXPECT_EQ(fired, c.leftToEditor ? 0 : 1) << c.key;
        // Runs what the round has queued while its action still exists; the action goes at the end
        // of this pass.
        runPendingEvents();
    }
    // Pairs with addHandler() above and has to come while the frame is alive, since the fixture
    // destroys the frame after the test body.
    removeHandler(m_frame.get());
}

TEST_F(CodeEditorTest, MarginClickTogglesOnlyFoldHeadersInTheFoldMargin)
{
    CodeEditor* editor = make();
    editor->SetText(L"block\n  inner\n  inner\nnext\n");
    editor->SetFoldLevel(0, wxSTC_FOLDLEVELBASE | wxSTC_FOLDLEVELHEADERFLAG);
    editor->SetFoldLevel(1, wxSTC_FOLDLEVELBASE + 1);
    editor->SetFoldLevel(2, wxSTC_FOLDLEVELBASE + 1);
    editor->SetFoldLevel(3, wxSTC_FOLDLEVELBASE);
    // A margin click names its line by a document position, here the start of the line, and the
    // handler has to turn that back into a line.
    const auto click = [editor](int margin, int line) {
        wxStyledTextEvent event(wxEVT_STC_MARGINCLICK, editor->GetId());
        event.SetEventObject(editor);
        event.SetMargin(margin);
        event.SetPosition(editor->PositionFromLine(line));
        editor->ProcessWindowEvent(event);
    };
    click(2, 1);   // not a header
    click(1, 0);   // another margin
    // The right line but again not the fold margin, so after three clicks the block must still be
    // open.
    click(0, 0);
    EXPECT_TRUE(editor->GetFoldExpanded(0));
    EXPECT_TRUE(editor->GetLineVisible(1));
    click(2, 0);
    EXPECT_FALSE(editor->GetFoldExpanded(0));
    EXPECT_FALSE(editor->GetLineVisible(1));
    EXPECT_TRUE(editor->GetLineVisible(3));
    click(2, 0);
    EXPECT_TRUE(editor->GetFoldExpanded(0));
    EXPECT_TRUE(editor->GetLineVisible(2));
}

// Each focus loss sends focusLost, but editingFinished comes only if the text changed since the
// last one. Traced: "a" and "b" give two changes, the first loss finishes once, the second finds
// nothing new and leaves the count at 1, and "c" makes the third loss finish again.
TEST_F(CodeEditorTest, ChangesThenFocusLossFinishEditingOnce)
{
    CodeEditor* editor = make();
    focusEditor();
    editor->AddText(L"a");
    editor->AddText(L"b");
    EXPECT_EQ(m_changes, 2);
    EXPECT_EQ(editor->GetText(), L"ab");
    loseFocus();
    EXPECT_EQ(m_focusLost, 1);
    EXPECT_EQ(m_finished, 1);
    loseFocus();
    EXPECT_EQ(m_focusLost, 2);
    EXPECT_EQ(m_finished, 1);
    editor->AddText(L"c");
    loseFocus();
    EXPECT_EQ(m_finished, 2);
}

// A slot of focusLost may take the editor away; the editor then finishes nothing.
TEST_F(CodeEditorTest, AFocusLostSlotMayDestroyTheEditor)
{
    CodeEditor* editor = make();
    editor->AddText(L"changed");
    ASSERT_EQ(m_changes, 1);
    // Runs after the fixture's own counting slot, which was connected in make(). Destroy() deletes
    // a child window at once, so focusLost, a member of the editor, disappears while it is still
    // being emitted.
    editor->focusLost.connect([&editor] {
        CodeEditor* const gone = editor;
        editor = nullptr;
        gone->Destroy();
    });
    // The handler is called directly, so no dispatch through the window stands between the slot
    // that deletes it and the return to the test.
    wxFocusEvent event(wxEVT_KILL_FOCUS);
    editor->onKillFocus(event);
    EXPECT_EQ(editor, nullptr);
    EXPECT_EQ(m_focusLost, 1);
    // The text had changed, so a surviving editor would have sent editingFinished here. After the
    // slots have run, the handler must find out that the editor is gone before it touches any
    // member.
    EXPECT_EQ(m_finished, 0);
    // The fixture's pointer would otherwise dangle; the local one was cleared by the slot.
    m_editor = nullptr;
}

// What a lexer does while styling (styles, fold levels, markers, indicators) is no change of
// the text; undo and redo are.
TEST_F(CodeEditorTest, OnlyTextChangesCountAsChanges)
{
    CodeEditor* editor = make();
    focusEditor();
    editor->SetText(L"alpha\nbeta\n");
    // Without this, SetText() would remain on the undo stack, and the undo step below is meant to
    // take back the typed "x" and nothing else.
    editor->EmptyUndoBuffer();
    m_changes = 0;
    // Uses up the change that SetText() left pending, so the first case starts clean. m_finished
    // is cleared after it because this very call raises it.
    loseFocus();
    m_finished = 0;
    // The cases share one editor and their order matters. The caret case puts the caret at 3,
    // typing turns "alpha" into "alpxha", undo needs that edit to take back, and redo needs the
    // undo before it.
    const struct
    {
        const char* what;
        void (*apply)(CodeEditor&);
        bool changesText;
    } cases[] = {
        {"styling", [](CodeEditor& e) { e.StartStyling(0); e.SetStyling(5, 3); }, false},
        {"fold level", [](CodeEditor& e) { e.SetFoldLevel(0, wxSTC_FOLDLEVELBASE | wxSTC_FOLDLEVELHEADERFLAG); }, false},
        {"marker", [](CodeEditor& e) { e.MarkerAdd(1, wxSTC_MARKNUM_FOLDER); }, false},
        {"indicator", [](CodeEditor& e) { e.SetIndicatorCurrent(0); e.IndicatorFillRange(0, 4); }, false},
        {"caret", [](CodeEditor& e) { e.setCaretPosition(3); }, false},
        {"typing", [](CodeEditor& e) { e.AddText(L"x"); }, true},
        {"undo", [](CodeEditor& e) { e.Undo(); }, true},
        {"redo", [](CodeEditor& e) { e.Redo(); }, true},
        {"deleting", [](CodeEditor& e) { e.CmdKeyExecute(wxSTC_CMD_DELETEBACK); }, true},
    };
    for (const auto& c : cases) {
        m_changes = 0;
        m_finished = 0;
        c.apply(*editor);
        // Notifications a step has queued are delivered before the count is read, so a late one is
        // charged to its own case and not to the next.
        runPendingEvents();
        EXPECT_EQ(m_changes, c.changesText ? 1 : 0) << c.what;
        loseFocus();
        EXPECT_EQ(m_finished, c.changesText ? 1 : 0) << c.what;
    }
}

// Selecting text puts it on GTK's primary selection.
TEST_F(CodeEditorTest, InsertAtCaretReplacesTheSelection)
{
    // The destructor clears the selection however the test body ends. It then switches the
    // clipboard back from the primary selection, because wxTheClipboard is shared by the whole
    // process and later tests expect the normal one.
    struct ClearPrimary
    {
        ~ClearPrimary()
        {
            wxTheClipboard->UsePrimarySelection(true);
            wxTheClipboard->Clear();
            wxTheClipboard->UsePrimarySelection(false);
        }
    } clearPrimary;
    CodeEditor* editor = make();
    editor->SetText(L"one two three");
    // Positions 4 to 7 cover "two". The one-character text replaces it, so the caret lands at 4 +
    // 1 = 5 with nothing left selected.
    editor->SetSelection(4, 7);
    editor->insertAtCaret(L"2");
    EXPECT_EQ(editor->GetText(), L"one 2 three");
    EXPECT_EQ(editor->caretPosition(), 5);
    EXPECT_EQ(editor->GetSelectionStart(), editor->GetSelectionEnd());
    // With no selection the same call is a plain insertion, and the caret again ends behind the
    // new text.
    editor->setCaretPosition(0);
    editor->insertAtCaret(L">");
    EXPECT_EQ(editor->GetText(), L">one 2 three");
    EXPECT_EQ(editor->caretPosition(), 1);
}

// Calls the key handler directly and reads the skip flag: a key left unskipped is consumed, a
// skipped one goes on to the text control. Escape is consumed even when neither a tip nor a list
// is open.
TEST_F(CodeEditorTest, EscapeIsConsumedAndTheCancelKeyClosesATip)
{
    CodeEditor* editor = make();
    focusEditor();
    wxKeyEvent escape = keyDown(WXK_ESCAPE);
    editor->onKeyDown(escape);
    EXPECT_FALSE(escape.GetSkipped());
    wxKeyEvent letter = keyDown('A', 0, L'a');
    editor->onKeyDown(letter);
    EXPECT_TRUE(letter.GetSkipped());

    editor->SetText(L"f(x)");
    editor->setCaretPosition(2);
    editor->showCallTip(L"f(number x)", 1, true);
    ASSERT_TRUE(editor->isCallTipShown());
    // An ordinary key is passed on and leaves the tip open; the cancel key after it closes the tip
    // and is consumed.
    wxKeyEvent other = keyDown('B', 0, L'b');
    editor->onKeyDown(other);
    EXPECT_TRUE(other.GetSkipped());
    EXPECT_TRUE(editor->isCallTipShown());
    wxKeyEvent cancel = keyDown(WXK_CANCEL);
    editor->onKeyDown(cancel);
    EXPECT_FALSE(cancel.GetSkipped());
    EXPECT_FALSE(editor->isCallTipShown());
}

TEST_F(CodeEditorTest, CaretBeforeTheStartClosesTheListOnce)
{
    CodeEditor* editor = make();
    useWords();
    focusEditor();
    editor->SetText(L"x = ");
    editor->setCaretPosition(4);
    // The completion starts at position 4, the end of "x = ". The typed text is what lies between
    // that start and the caret, so it is empty now and the list shows all three words.
    editor->startCompletion(4);
    ASSERT_TRUE(editor->isCompletionShown());
    EXPECT_EQ(editor->completion().listGrid()->rowAxis().count(), 3);
    editor->AddText(L"ga");
    runPendingEvents();
    EXPECT_TRUE(editor->isCompletionShown());
    EXPECT_EQ(highlighted(), 2);

    // Back at the start: the list stays, refilled for an empty text.
    editor->setCaretPosition(4);
    // Moving the caret changes no text, so the update is asked for directly. "ga" is still in the
    // document but right of the caret, and so no longer counts as typed.
    editor->updateCompletion();
    EXPECT_TRUE(editor->isCompletionShown());
    EXPECT_EQ(editor->completion().listGrid()->rowAxis().count(), 3);
    EXPECT_EQ(m_closed, 0);

    // Deletes the space before the start and puts the caret at 3, below the start of 4, which is
    // what closes the list.
    editor->CmdKeyExecute(wxSTC_CMD_DELETEBACK);
    runPendingEvents();
    EXPECT_EQ(editor->caretPosition(), 3);
    EXPECT_FALSE(editor->isCompletionShown());
    EXPECT_EQ(m_closed, 1);
    // Neither an update nor a hide on a closed list may report the closing a second time.
    editor->updateCompletion();
    editor->hideCompletion();
    EXPECT_EQ(m_closed, 1);
}

TEST_F(CodeEditorTest, TypedTextMovesTheHighlight)
{
    CodeEditor* editor = make();
    useWords();
    focusEditor();
    editor->SetText(L"y = ");
    editor->setCaretPosition(4);
    editor->startCompletion(4);
    ASSERT_TRUE(editor->isCompletionShown());
    // With nothing typed the first row is highlighted; from here on the highlight follows the
    // prefix, "b" and "be" to row 1.
    EXPECT_EQ(highlighted(), 0);
    editor->AddText(L"b");
    runPendingEvents();
    EXPECT_EQ(highlighted(), 1);
    editor->AddText(L"e");
    runPendingEvents();
    EXPECT_EQ(highlighted(), 1);
    // Two deletions bring the caret back to 4, exactly the start. That is not before it, so the
    // list stays open and "g" can move the highlight to row 2.
    editor->CmdKeyExecute(wxSTC_CMD_DELETEBACK);
    editor->CmdKeyExecute(wxSTC_CMD_DELETEBACK);
    editor->AddText(L"g");
    runPendingEvents();
    EXPECT_EQ(highlighted(), 2);
}

TEST_F(CodeEditorTest, InsertingACompletionReplacesOnlyTheTypedText)
{
    CodeEditor* editor = make();
    useWords();
    // Nothing typed, a matching prefix and a text that matches no word all give the same result:
    // whatever stands from the start to the caret is replaced. The semicolon after the caret
    // stays, and the caret ends at 4 + 4 = 8.
    const struct
    {
        const wchar_t* typed;
        const wchar_t* want;
    } cases[] = {{L"", L"a + beta;"}, {L"be", L"a + beta;"}, {L"bx", L"a + beta;"}};
    for (const auto& c : cases) {
        editor->SetText(L"a + ;");
        editor->setCaretPosition(4);
        editor->startCompletion(4);
        editor->AddText(c.typed);
        runPendingEvents();
        editor->insertCompletion(L"beta");
        EXPECT_EQ(editor->GetText(), c.want) << c.typed;
        EXPECT_EQ(editor->caretPosition(), 8) << c.typed;
        EXPECT_EQ(editor->GetSelectionStart(), editor->GetSelectionEnd());
        // Closes the list before the next round replaces the whole text under it.
        editor->hideCompletion();
    }
}

// Positions count bytes of the document: texts beyond ASCII still end with the caret after
// them, and a completion start the text has shrunk below, or one outside it, inserts at the
// nearest end of the text without losing what was chosen.
TEST_F(CodeEditorTest, InsertingACompletionFindsItsPlaceInAnyText)
{
    CodeEditor* editor = make();
    useWords();
    // In UTF-8 "ä" takes two bytes, so the semicolon of "ä = ;" is at 5, not 4. In the third case
    // "grö" fills bytes 5 to 9, and the seven bytes of "größe" put the caret at 12. A start of 10
    // in "ab" comes down to 2, and -3 goes up to 0.
    const struct
    {
        const wchar_t* text;
        int start;
        const wchar_t* typed;
        const wchar_t* chosen;
        const wchar_t* want;
        const wchar_t* afterCaret;   // the text right of the caret at the end
    } cases[] = {
        {L"ä = ;", 5, L"", L"größe", L"ä = größe;", L";"},
        {L"ä = ;", 5, L"gr", L"größe", L"ä = größe;", L";"},
        {L"ä = ;", 5, L"grö", L"größe", L"ä = größe;", L";"},
        {L"ab", 10, L"", L"ß", L"abß", L""},
        {L"ab", -3, L"", L"ß", L"ßab", L"ab"},
    };
    for (const auto& c : cases) {
        editor->SetText(c.text);
        // The caret is put at the nearest valid place by the test itself, while startCompletion()
        // gets the start as it stands, out of range or not.
        editor->setCaretPosition(c.start < 0 ? 0 : std::min(c.start, editor->GetLength()));
        editor->startCompletion(c.start);
        editor->AddText(c.typed);
        runPendingEvents();
        editor->insertCompletion(c.chosen);
        EXPECT_EQ(editor->GetText(), c.want) << c.chosen << " at " << c.start;
        // Compares the text behind the caret and not a number, so a caret that counted characters
        // instead of bytes would show at once.
        EXPECT_EQ(editor->GetTextRange(editor->caretPosition(), editor->GetLength()), c.afterCaret)
            << c.chosen << " at " << c.start;
        EXPECT_EQ(editor->GetSelectionStart(), editor->GetSelectionEnd());
        editor->hideCompletion();
    }

    // The text shrank below the start while the list was closed.
    editor->SetText(L"value = ");
    editor->setCaretPosition(8);
    editor->startCompletion(8);
    editor->hideCompletion();
    // The remembered start is still 8 while the text is one byte long. The insertion falls back to
    // its end, position 1, and the caret ends at 1 + 5 = 6.
    editor->SetText(L"v");
    editor->setCaretPosition(1);
    editor->insertCompletion(L"alpha");
    EXPECT_EQ(editor->GetText(), L"valpha");
    EXPECT_EQ(editor->caretPosition(), 6);
}

TEST_F(CodeEditorTest, AcceptingChoosesTheHighlightedItemOrNothing)
{
    CodeEditor* editor = make();
    useWords();
    editor->SetText(L"");
    editor->startCompletion(0);
    editor->AddText(L"g");
    runPendingEvents();
    ASSERT_TRUE(editor->isCompletionShown());
    editor->acceptCompletion();
    // "g" had moved the highlight to "gamma", so row 2 is reported, once, and the list closes.
    EXPECT_EQ(m_chosen, std::vector<int>{2});
    EXPECT_FALSE(editor->isCompletionShown());
    EXPECT_EQ(m_closed, 1);

    editor->startCompletion(0);
    ASSERT_TRUE(editor->isCompletionShown());
    // With no item highlighted, accepting reports no choice but still closes the list. Accepting
    // once more with the list closed does nothing, so the closing count stays at 2.
    editor->completion().listGrid()->clearSelection();
    editor->acceptCompletion();
    EXPECT_EQ(m_chosen, std::vector<int>{2});
    EXPECT_FALSE(editor->isCompletionShown());
    EXPECT_EQ(m_closed, 2);
    editor->acceptCompletion();
    EXPECT_EQ(m_closed, 2);
}

TEST_F(CodeEditorTest, CompletionAnchorSitsAtThePositionOneLineHigh)
{
    CodeEditor* editor = make();
    editor->SetText(L"first\nsecond line");
    editor->setCaretPosition(9);
    const wxRect rect = editor->completionAnchorRect(9);
    const wxPoint point = editor->ClientToScreen(editor->PointFromPosition(9));
    EXPECT_EQ(rect.GetTopLeft(), point);
    EXPECT_EQ(rect.GetWidth(), 17);
    EXPECT_EQ(rect.GetHeight(), editor->TextHeight(1) + 1);
}

TEST_F(CodeEditorTest, CallTipGoesBelowTheChosenLineAtThePositionsX)
{
    CodeEditor* editor = make();
    focusEditor();
    editor->SetText(L"first(a, b)\nsecond line here");
    const int position = 6;   // on the first line
    editor->setCaretPosition(editor->GetLength());
    const int x = editor->PointFromPosition(position).x;
    // The lower edge of a line in client coordinates: the top of its last position plus the line's
    // height.
    const auto bottom = [editor](int line) {
        return editor->PointFromPosition(editor->GetLineEndPosition(line)).y + editor->TextHeight(line);
    };
    const struct
    {
        bool atPosition;
        int line;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases) {
        editor->showCallTip(L"first(number a, number b)", position, c.atPosition);
        ASSERT_TRUE(editor->isCallTipShown());
        EXPECT_EQ(editor->callTipWindow()->GetScreenPosition(), editor->ClientToScreen(wxPoint(x, bottom(c.line))))
            << c.atPosition;
    }

    // The caret moves up a line: the tip follows it down to below that line, x and size kept.
    const wxRect before = editor->callTipWindow()->GetScreenRect();
    editor->setCaretPosition(2);
    // Update events normally come in idle time; sending one by hand makes the repositioning happen
    // now.
    wxUpdateUIEvent update(editor->GetId());
    update.SetEventObject(editor);
    editor->ProcessWindowEvent(update);
    const wxRect after = editor->callTipWindow()->GetScreenRect();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.GetSize(), before.GetSize());
    EXPECT_EQ(after.y, editor->ClientToScreen(wxPoint(0, bottom(0))).y);
}

TEST_F(CodeEditorTest, OneTipWindowAtATimeAndCompletionClosesIt)
{
    CodeEditor* editor = make();
    useWords();
    focusEditor();
    editor->SetText(L"call(");
    editor->setCaretPosition(5);
    editor->showCallTip(L"call(one)", 4, true);
    // This pointer may be used only until the next run of pending events. The second tip hides the
    // first window at once, but the window itself goes later, which is why the count of one is
    // checked after that run.
    TransientWindow* first = editor->callTipWindow();
    editor->showCallTip(L"call(two)", 4, true);
    EXPECT_FALSE(first->IsShown());
    EXPECT_NE(editor->callTipWindow(), first);
    runPendingEvents();
    EXPECT_EQ(callTipWindows(editor), 1);
    EXPECT_TRUE(editor->isCallTipShown());

    // Opening the list hides the tip immediately, and its window is gone after the pending events,
    // leaving none under the editor.
    editor->startCompletion(5);
    EXPECT_TRUE(editor->isCompletionShown());
    EXPECT_FALSE(editor->isCallTipShown());
    runPendingEvents();
    EXPECT_EQ(callTipWindows(editor), 0);

    // Hiding twice, or with nothing shown, is harmless.
    editor->hideCallTip();
    editor->repositionCallTip();
    EXPECT_FALSE(editor->isCallTipShown());
}

TEST_F(CodeEditorTest, DarkTipHasTheDarkColoursAndWraps)
{
    for (const bool dark : {false, true}) {
        // Set before the panel is built, and as the earlier local it also outlives the panel.
        const testgui::ScopedTheme theme(dark ? 1 : 0);
        CallTipPanel panel(m_frame.get(),
                           L"plot(number x, number y, text label, colour line, colour fill, number width, "
                           L"number height) draws one point of a chart series and returns its index");
        const CallTipColours want = callTipColours(dark);
        EXPECT_EQ(panel.GetBackgroundColour(), want.frame) << dark;
        EXPECT_EQ(panel.innerPanel()->GetBackgroundColour(), want.tip) << dark;
        EXPECT_EQ(panel.label()->GetBackgroundColour(), want.tip) << dark;
        EXPECT_EQ(panel.label()->GetForegroundColour(), want.text) << dark;
        const wxSize label = panel.label()->GetBestSize();
        // The text is far wider than the limit of 400 scaled pixels, so it has to wrap, and a
        // height above two lines shows that it did.
        EXPECT_LE(label.x, dpiScale(&panel, 400)) << dark;
        EXPECT_GT(label.y, 2 * panel.label()->GetCharHeight()) << dark;
        // A one-pixel frame, then ten pixels of tip around the text.
        const wxPoint inner = panel.innerPanel()->GetPosition();
        EXPECT_EQ(inner, wxPoint(dpiScale(&panel, 1), dpiScale(&panel, 1))) << dark;
        EXPECT_EQ(panel.label()->GetPosition(), wxPoint(dpiScale(&panel, 10), dpiScale(&panel, 10))) << dark;
    }
}

// A model that counts how often its texts are read.
class CountingModel : public StandardItemModel
{
public:
    kelm::String displayText(const ModelIndex& index, int role) const override
    {
        // Counts and then forwards, so the list gets the same texts as from the plain model. The
        // counter is mutable because the overridden method is const.
        ++reads;
        return StandardItemModel::displayText(index, role);
    }
    mutable long reads = 0;
};

TEST_F(CodeEditorTest, LargeTextAndModelOnlyRefillAShownList)
{
    CodeEditor* editor = make();
    CountingModel words;
    for (int i = 0; i < 100000; ++i)
        words.rows().push_back(kelm::makeRC<StandardModelItem>(kelm::String::Format(L"word%d", i), 0x07));
    words.emitReset();
    editor->setCompletionModel(&words);
    EXPECT_EQ(editor->completionModel(), &words);

    // Each line is 63 letters and a line break, 64 bytes, and 2^20 / 64 = 16384 of them make
    // exactly one megabyte.
    const std::wstring line = std::wstring(63, L'x') + L"\n";
    std::wstring megabyte;
    for (int i = 0; i < (1 << 20) / 64; ++i)
        megabyte += line;
    // Reset after the model was set, so only reads caused by the edits count. With the list
    // closed, neither the large text nor the typed letter may read a single item.
    words.reads = 0;
    editor->SetText(megabyte);
    editor->AddText(L"w");
    EXPECT_EQ(words.reads, 0);
    EXPECT_EQ(editor->GetLength(), (1 << 20) + 1);

    editor->startCompletion(editor->GetLength() - 1);
    ASSERT_TRUE(editor->isCompletionShown());
    EXPECT_EQ(editor->completion().listGrid()->rowAxis().count(), 100000);
    editor->hideCompletion();
    // Opening the list has read texts, so the count starts again. Once the list is hidden, typing
    // must cost nothing, just as before it was first opened.
    words.reads = 0;
    editor->AddText(L"o");
    EXPECT_EQ(words.reads, 0);
}

namespace {

// Builds its own frame and not the fixture's, for one picture in one theme. Desktop colours and
// theme are set before any window exists, so the windows are created with them. The focus is
// settled before the popups open, because a later change of focus would close them.
void shootCodeEditor(bool dark)
{
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme theme(dark ? 1 : 0);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Code editor", wxPoint(60, 60), wxSize(520, 300)));
    auto* editor = new CodeEditor(frame.get());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(editor, 1, wxEXPAND | wxALL, 8);
    frame->SetSizer(sizer);
    frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return frame->IsShownOnScreen(); }));
    frame->Layout();
    editor->SetText(L"speed = channel(\"Speed\")\nratio = 0.5\nresult = clamp(speed * ratio + offset, 0, lim");
    editor->SetFocus();
    testsupport::runEventLoopUntil([editor] { return wxWindow::FindFocus() == editor; });
    StandardItemModel words;
    fill(words, {L"limit", L"lim_max", L"linear", L"log"});
    editor->setCompletionModel(&words);
    const int end = editor->GetLength();
    // Searches from the end and so finds the bracket of "clamp", not that of "channel". The
    // character index can serve as a document position because the text is plain ASCII.
    const int open = editor->GetText().Find(L'(', true);
    editor->setCaretPosition(end);
    // Starts three bytes back, so the "lim" already in the text counts as typed.
    editor->startCompletion(end - 3);
    ASSERT_TRUE(editor->isCompletionShown());
    editor->showCallTip(L"clamp(value, low, high)", open, true);
    ASSERT_TRUE(editor->isCallTipShown());
    // A popup closes when another window is sized or focused, so sizing the tip closed the
    // list. For the picture only: the tip stops watching events, lets the frame's windows
    // have the focus, and the list is shown again.
    App::instance()->removeEventHook(static_cast<void*>(editor->callTipWindow()), &TransientWindow::eventHook);
    editor->callTipWindow()->setFocusScope(frame.get());
    editor->completion().popup()->Show();
    // Shown and laid out already: a layout now would size the editor, and the tip closes when
    // another window is sized.
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), std::string("codeeditor_") + (dark ? "dark" : "light")).empty());
    // Still open after the capture, so the picture was not taken of a tip that had closed in the
    // meantime.
    EXPECT_TRUE(editor->isCallTipShown());
    editor->hideCallTip();
    editor->hideCompletion();
}

} // namespace

// A failed assertion leaves only the helper call it happens in, so the dark picture is still tried
// when the light one fails.
TEST(CodeEditorScreenshot, CompletionAndCallTip)
{
    shootCodeEditor(false);
    shootCodeEditor(true);
}
