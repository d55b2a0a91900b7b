// The property grid and its panels over test properties: editors made and handed back through
// the model, the sheet's keys, the description, the remembered expanded states, the sash in
// the workspace archive, the renderer's bold value, and models, properties and editors that
// die while the grid still refers to them.
#include "gui/properties/kelm_gui_wx_propertygrid.h"

#include "gui/grid/kelm_gui_wx_propertygridcellrenderer.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "model/kelm_propertycategory.h"
#include "test_drawnimage.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "test_propertysupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_showscreenshot.h"
#include "xml/kelm_archivexml.h"

#include <gtest/gtest.h>

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using kelm::PropertyModel;
using kelm::gui::wx::GridCellEvent;
using kelm::gui::wx::PropertyGrid;
using kelm::gui::wx::PropertyGridPanel;
using kelm::gui::wx::SimplePropertyPanel;
using testgui::addTestProperty;

namespace {

// Limit for focus changes and for editors or frames that are deleted later from the event loop;
// both need the loop to run before a test can see them.
constexpr std::chrono::milliseconds FocusWait{5000};

// An editor that records what reaches it: transfers (commits) and keys.
class RecordingEditor : public wxPanel
{
public:
    explicit RecordingEditor(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(60, 18))
    {
        // The handler does not skip the event, so a recorded key ends here unless onKey skips it.
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            keys.push_back(e.GetKeyCode());
            if (onKey)
                onKey(e);
        });
    }
    bool AcceptsFocus() const override { return true; }
    // The grid calls this when it closes an editor with commit, so transfers counts commits. The
    // count goes up before the hook runs, and nothing after the hook may touch a member, because
    // one test deletes the editor in it.
    bool TransferDataFromWindow() override
    {
        ++transfers;
        if (onTransfer)
            onTransfer();
        return true;
    }

    int transfers = 0;
    std::vector<int> keys;
    std::function<void()> onTransfer;
    std::function<void(wxKeyEvent&)> onKey;
};

// A property whose editor is a RecordingEditor and whose value drawing notes the font weight.
class SheetProperty : public testgui::TestProperty
{
public:
    using TestProperty::TestProperty;
    using TestProperty::createEditor;
    // Does not call the base version, so it counts the editor and runs onEditorMade itself. The
    // using line above keeps the base's other overloads visible, which this override would
    // otherwise hide.
    wxWindow* createEditor(kelm::Model* /*model*/, wxWindow* parent) override
    {
        ++editorsMade;
        auto* editor = new RecordingEditor(parent);
        lastEditor = editor;
        if (onEditorMade)
            onEditorMade(editor);
        return editor;
    }
    void drawValue(wxDC& dc, const wxRect& rect) override
    {
        // Read before the base draws, so it is the font the renderer left in the DC when it handed
        // the value cell over.
        drawnWeights.push_back(dc.GetFont().GetNumericWeight());
        TestProperty::drawValue(dc, rect);
    }

    // Turns null when the window is destroyed, which lets a test wait for a deletion that happens
    // after the editor was handed back.
    wxWeakRef<RecordingEditor> lastEditor;
    std::vector<int> drawnWeights;
};

// The local reference ends here, so the returned pointer is valid only as long as the model keeps
// the property; after clear() it must not be used. A null parent puts the property at the root.
// The shown label is "Label " plus the name, so tests can tell the two apart.
SheetProperty* addSheetProperty(PropertyModel& model, const kelm::String& name, kelm::Property* parent,
                                const kelm::String& description = L"")
{
    auto property = kelm::makeRC<SheetProperty>(name, L"Label " + name, description);
    SheetProperty* raw = property.get();
    model.addProperty(property, parent);
    return raw;
}

// The frame owns the panel, and the panel the grid, so both are plain pointers. The model is
// declared after the frame and is therefore destroyed before it, which is why the destructor
// unbinds the grid first.
class PropertyGridTest : public ::testing::Test
{
public:
    PropertyGridTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Grid", wxPoint(160, 120), wxSize(420, 360)))
    {
        panel = new PropertyGridPanel(frame.get(), wxBORDER_THEME);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        grid = panel->grid();
    }
    ~PropertyGridTest() override
    {
        // A test whose grid goes before the fixture sets the pointer to null, and there is then
        // nothing to unbind.
        if (grid != nullptr)
            grid->setModel(nullptr);
    }

    // Two categories of three properties each, every category expanded.
    void fill()
    {
        // With everything expanded the rows are 0 Look, 1 colour, 2 width, 3 style, 4 Place, 5 x,
        // 6 y and 7 z. The properties vector leaves out the categories, so properties[1] is width,
        // in row 2.
        kelm::PropertyCategory* look = model.category(L"look", L"Look");
        kelm::PropertyCategory* place = model.category(L"place", L"Place");
        for (const wchar_t* name : {L"colour", L"width", L"style"})
            properties.push_back(addSheetProperty(model, name, look, kelm::String(L"About ") + name));
        for (const wchar_t* name : {L"x", L"y", L"z"})
            properties.push_back(addSheetProperty(model, name, place, kelm::String(L"About ") + name));
        grid->setModel(&model);
        grid->setAllExpanded(true);
    }

    // Goes through the rows the grid shows now and maps each back to the model, comparing the
    // property's name and not its label. A property below a collapsed category has no row and
    // gives -1, like an unknown name.
    int rowOf(const kelm::String& name)
    {
        for (int row = 0; row < grid->rowAxis().count(); ++row) {
            const kelm::Property* p = model.propertyAt(grid->mapToRoot(grid->indexOf(row, 0)));
            if (p != nullptr && p->name() == name)
                return row;
        }
        return -1;
    }

    // Selects the whole row, as the sheet does, and not a single cell.
    void select(int row) { grid->setSelection(kelm::ModelSelection(grid->indexOf(row, PropertyGrid::AllColumns))); }

    bool focusOn(wxWindow* window)
    {
        // The focus can arrive later than the call, so the result is that of the wait.
        window->SetFocus();
        return testsupport::runEventLoopUntil([window] { return wxWindow::FindFocus() == window; }, FocusWait);
    }

    bool gridHasFocus()
    {
        // The focus can sit on the grid window or on the viewport inside it; either counts as the
        // grid having it.
        const wxWindow* f = wxWindow::FindFocus();
        return f == grid || f == grid->viewport();
    }

    // Null both when no editor is open and when the open one is of another class.
    RecordingEditor* openEditor() { return dynamic_cast<RecordingEditor*>(grid->editor()); }

    // Takes a key along the path of a real one: the application's filter sees it first, and only
    // the answer -1, go on, passes it to the target. The answer 1 means that the filter has used
    // up the key, so the target does not see it. The filter's answer is returned for the test to
    // check.
    int keyDownThroughHooks(wxWindow* target, int keyCode)
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = keyCode;
        key.SetEventObject(target);
        const int result = testsupport::testApp().FilterEvent(key);
        if (result == -1)
            target->GetEventHandler()->ProcessEvent(key);
        return result;
    }

    testgui::Owned<wxFrame> frame;
    PropertyGridPanel* panel = nullptr;
    PropertyGrid* grid = nullptr;
    PropertyModel model;
    std::vector<SheetProperty*> properties;
};

TEST_F(PropertyGridTest, SettingsOfTheSheet)
{
    fill();
    EXPECT_EQ(grid->colAxis().count(), 2);
    // The name column has a set width in device-independent pixels, converted here with the grid's
    // scale, while column 1 stretches over the rest.
    EXPECT_EQ(grid->colAxis().size(0), grid->FromDIP(PropertyGrid::NameColumnWidthDip));
    EXPECT_EQ(grid->editTriggers(), PropertyGrid::EditTriggers);
    EXPECT_EQ(grid->stretchColumn(), 1);
    EXPECT_EQ(grid->selectionUnit(), 1);
    EXPECT_TRUE(grid->ellipsizeText());
    EXPECT_TRUE(grid->cancelEditOnFocusLoss);
    EXPECT_FALSE(grid->deleteKeyEnabled);
    EXPECT_FALSE(panel->description()->AcceptsFocusFromKeyboard());
    EXPECT_FALSE(panel->description()->IsEditable());
}

TEST_F(PropertyGridTest, EditorsAreMadeAndHandedBackThroughTheModel)
{
    fill();
    // The model itself is the factory. The cast gives the address of its factory base, which is
    // what the grid hands out.
    EXPECT_EQ(grid->editorFactory(), static_cast<kelm::gui::wx::ModelEditorFactory*>(&model));
    const int row = rowOf(L"width");
    grid->selectAndEdit(row, 1);
    SheetProperty* width = properties[1];
    ASSERT_EQ(width->editorsMade, 1);
    EXPECT_EQ(grid->editor(), width->lastEditor.get());
    EXPECT_EQ(grid->editRow(), row);
    grid->closeEditor(kelm::CloseEditorAction::Commit);
    // Two steps are checked: the property gets its editor back within closeEditor, so the count is
    // already 1, while the window goes later and needs the event loop.
    EXPECT_EQ(width->editorsDestroyed, 1);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !width->lastEditor; }, FocusWait))
        << "the property destroys its editor later";
}

TEST_F(PropertyGridTest, FocusWithNoSelectionSelectsTheFirstRow)
{
    struct Case { const char* how; std::function<void(PropertyGrid&)> focus; } cases[] = {
        {"keyboard", [](PropertyGrid& g) { g.SetFocusFromKbd(); }},
        {"click", [](PropertyGrid& g) {
             // Sends the focus event straight to the viewport, which is the way a mouse click
             // brings the focus, without SetFocusFromKbd being involved.
             wxFocusEvent e(wxEVT_SET_FOCUS, g.viewport()->GetId());
             e.SetEventObject(g.viewport());
             g.viewport()->GetEventHandler()->ProcessEvent(e);
         }},
    };
    fill();
    for (const Case& c : cases) {
        grid->clearSelection();
        ASSERT_TRUE(grid->selection().isEmpty()) << c.how;
        c.focus(*grid);
        ASSERT_FALSE(grid->selection().isEmpty()) << c.how;
        EXPECT_EQ(grid->selection().at(0).row(), 0) << c.how;
        // Row 3 is a row other than the first, so a second focus that wrongly selected row 0 again
        // would show.
        select(3);
        c.focus(*grid);
        EXPECT_EQ(grid->selection().at(0).row(), 3) << c.how << ": a selection stays";
    }
}

TEST_F(PropertyGridTest, TabOpensTheEditorAndShiftTabCommitsKeepingTheFocus)
{
    fill();
    ASSERT_TRUE(focusOn(grid->viewport()));
    const int row = rowOf(L"x");
    select(row);
    // The navigation event wxWidgets makes of a Tab key, sent directly to the viewport; forward
    // must open the value editor of the selected row.
    wxNavigationKeyEvent tab;
    tab.SetDirection(true);
    tab.SetFromTab(true);
    tab.SetEventObject(grid->viewport());
    grid->viewport()->GetEventHandler()->ProcessEvent(tab);
    RecordingEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(grid->editRow(), row);
    EXPECT_EQ(grid->editColumn(), 1);
    // The hook that sees keys before the editor is there only while an editor is open; after the
    // close below it must be gone.
    EXPECT_TRUE(grid->editorKeyHookInstalled());
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return wxWindow::FindFocus() == editor; }, FocusWait));

    wxNavigationKeyEvent back;
    back.SetDirection(false);
    back.SetFromTab(true);
    // The editor is named as the source, while the event is handled by the viewport, where the
    // grid deals with Tab pressed inside an editor.
    back.SetEventObject(editor);
    grid->viewport()->GetEventHandler()->ProcessEvent(back);
    EXPECT_EQ(grid->editor(), nullptr);
    // The editor is closed but still exists: the property destroys it later, and no event has run
    // since the close. Reading it after the wait below would be too late.
    EXPECT_EQ(editor->transfers, 1) << "closed with commit";
    EXPECT_FALSE(grid->editorKeyHookInstalled());
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return gridHasFocus(); }, FocusWait))
        << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"none");
}

TEST_F(PropertyGridTest, PressOnTheNameColumnOpensTheValueEditor)
{
    fill();
    const int row = rowOf(L"y");
    const wxRect name = grid->cellRect(row, 0);
    GridCellEvent press;
    press.row = row;
    press.column = 0;
    // Four pixels inside the right edge and at half height, so the point lies in the name cell
    // itself. The three calls that follow replay one click in the order down, up, click.
    press.position = wxPoint(name.x + name.width - 4, name.y + name.height / 2);
    grid->onCellMouseDown(press);
    grid->onCellMouseUp(press);
    grid->onCellClick(press);
    ASSERT_NE(grid->editor(), nullptr);
    EXPECT_EQ(grid->editRow(), row);
    // The press was on column 0, but the editor opens in column 1, as the name itself is not
    // edited.
    EXPECT_EQ(grid->editColumn(), 1);
}

TEST_F(PropertyGridTest, PageKeysInsideAnEditorMoveItWithoutReachingIt)
{
    fill();
    const int row = rowOf(L"colour");
    grid->selectAndEdit(row, 1);
    RecordingEditor* first = openEditor();
    ASSERT_NE(first, nullptr);
    // The hook looks at where the focus is, so the key is sent only after the focus has reached
    // the editor.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return wxWindow::FindFocus() == first; }, FocusWait));
    // The answer 1 says that the hook took the key, so it is not passed on and the editor's list
    // of keys stays empty. The editor moves from colour in row 1 to width in row 2.
    EXPECT_EQ(keyDownThroughHooks(first, WXK_PAGEDOWN), 1);
    EXPECT_TRUE(first->keys.empty());
    EXPECT_EQ(grid->editRow(), row + 1);
    RecordingEditor* second = openEditor();
    ASSERT_NE(second, nullptr);
    // A comparison of addresses is meaningful here because the first editor is still waiting for
    // its deletion, so its memory cannot have been reused. The wait below may delete it, so first
    // is not used after that.
    EXPECT_NE(second, first);
    EXPECT_EQ(properties[0]->editorsDestroyed, 1);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return wxWindow::FindFocus() == second; }, FocusWait));
    EXPECT_EQ(keyDownThroughHooks(second, WXK_PAGEUP), 1);
    EXPECT_EQ(grid->editRow(), row);
    EXPECT_TRUE(second->keys.empty());
}

TEST_F(PropertyGridTest, PageKeysOnTheGridMoveAndOpen)
{
    fill();
    // Starts with a selected row and no open editor: the key goes to the grid itself, moves one
    // row from x to y, and opens the editor there.
    select(rowOf(L"x"));
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_PAGEDOWN;
    grid->onKeyDown(key);
    ASSERT_NE(grid->editor(), nullptr);
    EXPECT_EQ(grid->editRow(), rowOf(L"y"));
}

TEST_F(PropertyGridTest, EnterReachesTheEditorFirstThenCommitsAndFocusesTheGrid)
{
    fill();
    grid->selectAndEdit(rowOf(L"z"), 1);
    RecordingEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return wxWindow::FindFocus() == editor; }, FocusWait));
    // Starts at -1 so that a key that did not arrive differs from one that arrived before any
    // commit, which gives 0.
    int transfersWhenKeySeen = -1;
    editor->onKey = [&](wxKeyEvent&) { transfersWhenKeySeen = editor->transfers; };
    // The event loop run below may delete the editor, so it is read afterwards only through this
    // reference.
    const wxWeakRef<RecordingEditor> weak(editor);
    EXPECT_EQ(keyDownThroughHooks(editor, WXK_RETURN), -1) << "the key goes on";
    EXPECT_EQ(transfersWhenKeySeen, 0);
    // An editor may need Enter for itself, so the commit is only posted while the key is handled.
    // The editor is therefore still open here and closes once the loop runs.
    EXPECT_EQ(grid->editor(), editor) << "the commit waits for the posted call";
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return grid->editor() == nullptr; }, FocusWait));
    if (weak) {
        EXPECT_EQ(weak->transfers, 1);
    }
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return gridHasFocus(); }, FocusWait))
        << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"none");
}

TEST_F(PropertyGridTest, KeysOutsideTheEditorAreLeftAlone)
{
    fill();
    grid->selectAndEdit(rowOf(L"z"), 1);
    ASSERT_NE(openEditor(), nullptr);
    // The description is tried first and the frame only if that fails; either puts the focus
    // outside the open editor.
    ASSERT_TRUE(focusOn(panel->description()) || focusOn(frame.get()));
    const int row = grid->editRow();
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_PAGEUP;
    // With the focus elsewhere the hook must let the key go on with -1. Had it acted, Page Up
    // would have moved the editor from z up to y.
    EXPECT_EQ(testsupport::testApp().FilterEvent(key), -1);
    EXPECT_EQ(grid->editRow(), row);
}

TEST_F(PropertyGridTest, CommitRequestedAfterTheGridIsGoneDoesNothing)
{
    fill();
    grid->selectAndEdit(0, 1);
    // Posted and not yet run: the model is unbound and the frame destroyed before the event loop
    // delivers it, so the call finds no grid to commit in.
    kelm::Signal<>::Proxy(grid->commitRequested).postEmit();
    grid->setModel(nullptr);
    frame->Destroy();
    // The grid dies with the frame, and the fixture's destructor must not unbind it after that.
    grid = nullptr;
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !frame; }, FocusWait));
    testsupport::runPendingEvents();
}

TEST_F(PropertyGridTest, DescriptionShowsNameKeyBlankLineAndDescription)
{
    fill();
    kelm::PropertyCategory* more = model.category(L"more", L"More");
    // An empty description, so the expected text ends right after the blank line.
    addSheetProperty(model, L"bare", more, L"");
    auto* plain = properties[0];
    // Binds the model again after the additions, so that the new category gets its rows, which are
    // then expanded.
    grid->setModel(&model);
    grid->setAllExpanded(true);
    struct Case { const wchar_t* name; kelm::String text; kelm::String tip; } cases[] = {
        {L"colour", L"Label colour\ncolour\n\nAbout colour", L"colour\n\nAbout colour"},
        {L"bare", L"Label bare\nbare\n\n", L"bare\n\n"},
    };
    (void)plain;
    for (const Case& c : cases) {
        select(rowOf(c.name));
        // The control ends an empty last paragraph with one more line break.
        const wxString shown = panel->description()->GetValue();
        // The beginning must match in full, and the rest may hold line breaks but nothing else.
        EXPECT_TRUE(shown.StartsWith(c.text)) << c.name << ": " << shown;
        EXPECT_EQ(shown.Mid(c.text.length()).find_first_not_of(L'\n'), wxString::npos) << c.name << ": " << shown;
        ASSERT_NE(panel->description()->GetToolTip(), nullptr) << c.name;
        EXPECT_EQ(panel->description()->GetToolTipText(), c.tip) << c.name;
        wxRichTextAttr nameStyle, keyStyle, bodyStyle;
        // Position 1 lies in the first line. The first line break of the colour case is at 12, so
        // 12 + 2 = 14 lies inside the second line, which starts at 13; for bare it is 10 + 2 = 12.
        panel->description()->GetStyle(1, nameStyle);
        panel->description()->GetStyle(static_cast<long>(wxString(c.text).find(L'\n')) + 2, keyStyle);
        EXPECT_EQ(nameStyle.GetFontWeight(), wxFONTWEIGHT_BOLD) << c.name;
        EXPECT_EQ(keyStyle.GetFontSize(), 7) << c.name;
        EXPECT_NE(keyStyle.GetFontWeight(), wxFONTWEIGHT_BOLD) << c.name;
    }
    panel->clearModel();
    EXPECT_EQ(panel->description()->GetValue(), L"");
    // Called with no model bound, where there is no selected property to look up.
    panel->updateDescription();
    EXPECT_EQ(panel->description()->GetValue(), L"") << "no model clears instead of failing";
}

TEST_F(PropertyGridTest, ExpandedStatesAreRememberedByTopLevelName)
{
    kelm::PropertyCategory* look = model.category(L"look", L"Look");
    addSheetProperty(model, L"colour", look);
    // A category below a category: its row can be collapsed like the outer one, but only the outer
    // one is at the top level.
    auto sub = kelm::makeRC<kelm::PropertyCategory>(L"inner", L"Inner");
    model.addProperty(sub, look);
    addSheetProperty(model, L"deep", sub.get());
    grid->setModel(&model);
    grid->setAllExpanded(true);
    // Searches by the text shown in the name column, since the remembered states are keyed by that
    // label, Look, and not by the name, look.
    const auto rowOfText = [&](const kelm::String& text) {
        for (int row = 0; row < grid->rowAxis().count(); ++row)
            if (grid->cellText(row, 0) == text)
                return row;
        return -1;
    };
    // Inner is toggled first, while Look is still expanded; once Look collapses, Inner has no row
    // to find.
    grid->toggleExpanded(grid->tree().index(rowOfText(L"Inner"), 0, kelm::ModelIndex::invalid()));
    EXPECT_EQ(panel->expandedStates().count(L"Inner"), 0u) << "rows below the top level are not remembered";
    grid->toggleExpanded(grid->tree().index(rowOfText(L"Look"), 0, kelm::ModelIndex::invalid()));
    // Fatal, because at() below throws when there is no entry.
    ASSERT_EQ(panel->expandedStates().count(L"Look"), 1u);
    EXPECT_FALSE(panel->expandedStates().at(L"Look"));

    // A fresh model with two categories of that name: both come back collapsed.
    panel->clearModel();
    PropertyModel next;
    for (const wchar_t* name : {L"a", L"b"}) {
        // The names a and b differ but the label is the same, so the single remembered state
        // applies to both.
        auto category = kelm::makeRC<kelm::PropertyCategory>(name, L"Look");
        next.addProperty(category);
        addSheetProperty(next, kelm::String(L"p") + name, category.get());
    }
    grid->setModel(&next);
    grid->setAllExpanded(true);
    // Two categories with one property each give 4 rows; collapsing both leaves the 2 category
    // rows.
    ASSERT_EQ(grid->rowAxis().count(), 4);
    panel->restoreExpandedStates();
    EXPECT_EQ(grid->rowAxis().count(), 2) << "both categories named Look collapse";
    // The model here is a local and ends before the grid, so it is unbound at the end of the test.
    grid->setModel(nullptr);
}

TEST_F(PropertyGridTest, SashSurvivesTheWorkspaceArchiveAndIsKeptWhenMissing)
{
    panel->splitter()->setSashPositions(-1, 123);
    kelm::ArchiveXml save(kelm::Archive::Save);
    {
        // The inner block ends the element's scope before the text is taken from the archive.
        kelm::ArchiveElementScope scope(save, save.beginElement(L"panel"));
        panel->serialize(save);
    }
    kelm::String text;
    save.toString(text, false);
    EXPECT_NE(text.find(L"<sash>123</sash>"), kelm::String::npos) << text;

    // Moves the sash away, so that 123 afterwards can only have come from loading.
    panel->splitter()->setSashPositions(-1, 40);
    kelm::ArchiveXml load(kelm::Archive::Load);
    load.parse(text);
    {
        kelm::ArchiveElementScope scope(load, load.beginElement(L"panel"));
        panel->serialize(load);
    }
    EXPECT_EQ(panel->splitter()->secondPosition(), 123);
    EXPECT_EQ(panel->splitter()->firstPosition(), -1);

    testgui::Owned<wxFrame> other(new wxFrame(nullptr, wxID_ANY, L"Other", wxPoint(200, 160), wxSize(300, 300)));
    auto* fresh = new PropertyGridPanel(other.get(), wxBORDER_THEME);
    kelm::ArchiveXml without(kelm::Archive::Load);
    // An archive without a sash element must leave the panel at the position it was made with, not
    // set it to 0.
    without.parse(L"<panel><other>5</other></panel>");
    {
        kelm::ArchiveElementScope scope(without, without.beginElement(L"panel"));
        fresh->serialize(without);
    }
    EXPECT_EQ(fresh->splitter()->secondPosition(), PropertyGridPanel::DescriptionHeight);
}

TEST_F(PropertyGridTest, RendererDrawsOnlyANonDefaultValueBold)
{
    grid->setCellRenderer(kelm::makeRC<kelm::PropertyGridCellRenderer>());
    SheetProperty* p = addSheetProperty(model, L"only", nullptr);
    grid->setModel(&model);
    frame->Layout();
    // The rectangle of the name cell in row 0: the comparison of pixels covers the label and
    // leaves out the value, whose font is meant to change.
    const wxRect label = grid->cellRectInView(0, 0);
    // Drawn as a paint of the viewport draws, into the back buffer.
    const auto labelPixels = [&] {
        // Marks the content as out of date, so the buffer is drawn anew and the property's
        // drawValue runs, which fills drawnWeights.
        grid->invalidate();
        wxMemoryDC dc;
        grid->prepareBufferDC(dc);
        grid->renderToBuffer(dc);
        // Takes the bitmap out of the DC before the image is read, as a bitmap should not be
        // converted while it is selected into one.
        dc.SelectObject(wxNullBitmap);
        return grid->backBuffer().ConvertToImage().GetSubImage(label);
    };

    p->isDefaultValue = true;
    const wxImage labelAtDefault = labelPixels();
    ASSERT_FALSE(p->drawnWeights.empty());
    EXPECT_NE(p->drawnWeights.back(), wxFONTWEIGHT_BOLD);
    p->isDefaultValue = false;
    grid->Refresh();
    // Forgets the weights of the first drawing, so that the last entry below comes from the second
    // one.
    p->drawnWeights.clear();
    const wxImage labelOffDefault = labelPixels();
    ASSERT_FALSE(p->drawnWeights.empty());
    EXPECT_EQ(p->drawnWeights.back(), wxFONTWEIGHT_BOLD);
    // memcmp needs both buffers to have the same length, which is width times height times 3, as
    // wxImage holds three bytes for each pixel.
    ASSERT_EQ(labelAtDefault.GetSize(), labelOffDefault.GetSize());
    EXPECT_EQ(0, memcmp(labelAtDefault.GetData(), labelOffDefault.GetData(),
                        static_cast<std::size_t>(labelAtDefault.GetWidth() * labelAtDefault.GetHeight() * 3)))
        << "the label cell is drawn the same either way";
}

// ---- models, properties and editors that go while the grid refers to them

TEST_F(PropertyGridTest, ModelDestroyedWhileBoundLeavesNoFactory)
{
    auto owned = std::make_unique<PropertyModel>();
    addSheetProperty(*owned, L"a", nullptr);
    grid->setModel(owned.get());
    grid->selectAndEdit(0, 1);
    // Watches the window itself, because neither the property nor the grid can tell about it once
    // the model is gone.
    const wxWeakRef<wxWindow> editor(grid->editor());
    ASSERT_TRUE(editor);
    owned.reset();
    EXPECT_EQ(grid->propertyModel(), nullptr);
    // The factory that made the editor no longer exists, so the grid has no property to hand it to
    // and must get rid of the window itself.
    grid->closeEditor(kelm::CloseEditorAction::Commit);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !editor; }, FocusWait)) << "destroyed directly";
    // With no model bound, a request to edit must simply open nothing.
    grid->editCurrent(1);
    EXPECT_EQ(grid->editor(), nullptr);
    EXPECT_EQ(grid->editorFactory(), nullptr);
}

TEST_F(PropertyGridTest, PropertyDyingWithItsEditorOpenIsSkipped)
{
    fill();
    grid->selectAndEdit(rowOf(L"x"), 1);
    const wxWeakRef<wxWindow> editor(grid->editor());
    ASSERT_TRUE(editor);
    model.clear();
    // Holds plain pointers to the properties that clear() has just released, so it is emptied
    // together with the model.
    properties.clear();
    // Unlike a destroyed model, the model is still bound here and still the factory; only the
    // property that owned the editor is gone.
    grid->closeEditor(kelm::CloseEditorAction::Commit);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !editor; }, FocusWait));
    EXPECT_EQ(grid->rowAxis().count(), 0);
}

TEST_F(PropertyGridTest, EditorThatDestroysItselfOrItsPropertyDuringCommit)
{
    struct Case { const char* what; bool killProperty; } cases[] = {{"itself", false}, {"its property", true}};
    for (const Case& c : cases) {
        PropertyModel local;
        addSheetProperty(local, L"a", nullptr);
        addSheetProperty(local, L"b", nullptr);
        grid->setModel(&local);
        grid->selectAndEdit(0, 1);
        RecordingEditor* editor = openEditor();
        ASSERT_NE(editor, nullptr) << c.what;
        const wxWeakRef<wxWindow> weak(editor);
        // Either hook runs inside the commit, while closeEditor is still at work. In one case the
        // property disappears and the window is left over, in the other the window itself
        // disappears, so the grid must check both again after the transfer.
        if (c.killProperty)
            editor->onTransfer = [&] { local.clear(); };
        else
            editor->onTransfer = [editor] { delete editor; };
        grid->closeEditor(kelm::CloseEditorAction::Commit);
        EXPECT_EQ(grid->editor(), nullptr) << c.what;
        EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !weak; }, FocusWait)) << c.what;
        // The model belongs to this pass of the loop and must be unbound before it ends.
        grid->setModel(nullptr);
    }
}

TEST_F(PropertyGridTest, EditorOpenWhenAnotherModelIsBoundGoesBackToItsOwnProperty)
{
    PropertyModel first;
    SheetProperty* mine = addSheetProperty(first, L"a", nullptr);
    PropertyModel second;
    SheetProperty* other = addSheetProperty(second, L"b", nullptr);
    grid->setModel(&first);
    grid->selectAndEdit(0, 1);
    const wxWeakRef<wxWindow> editor(grid->editor());
    ASSERT_TRUE(editor);
    // The open editor must be closed through the factory that made it before the new one takes
    // over; that is why the count goes up for the first model's property and stays 0 for the
    // second's.
    grid->setModel(&second);
    EXPECT_EQ(grid->editor(), nullptr);
    EXPECT_EQ(mine->editorsDestroyed, 1);
    EXPECT_EQ(other->editorsDestroyed, 0);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !editor; }, FocusWait));
    EXPECT_EQ(grid->editorFactory(), static_cast<kelm::gui::wx::ModelEditorFactory*>(&second));
    grid->selectAndEdit(0, 1);
    EXPECT_EQ(other->editorsMade, 1);
    // Unbinding with an editor open must hand it back too, just as changing the model does.
    grid->setModel(nullptr);
    EXPECT_EQ(other->editorsDestroyed, 1);
    EXPECT_EQ(grid->editorFactory(), nullptr);
}

TEST(SimplePropertyPanelTest, OwnsItsModelAndDrawsWithThePropertyRenderer)
{
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Simple", wxPoint(180, 140), wxSize(360, 300)));
    auto* panel = new SimplePropertyPanel(frame.get());
    addSheetProperty(panel->model(), L"a", nullptr);
    // Tells the grid that the content has changed after the property was added directly to the
    // model.
    panel->model().rebuilt.emit();
    // The grid works on a model of its own laid over the property model, so the comparison goes
    // down to the root.
    EXPECT_EQ(panel->grid()->model()->rootModel(), &panel->model());
    EXPECT_NE(dynamic_cast<kelm::PropertyGridCellRenderer*>(panel->grid()->cellRenderer()), nullptr);
    // The model is still bound when the panel that owns it goes, so this also runs the teardown of
    // a bound grid.
    frame->Destroy();
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return !frame; }, FocusWait));
}

TEST_F(PropertyGridTest, Screenshot)
{
    // The desktop's own colours, not the test run's marked palette: a panel made under them.
    const testgui::ScopedDesktopColours colours(false);
    testgui::Owned<wxFrame> shown(new wxFrame(nullptr, wxID_ANY, L"Grid", wxPoint(160, 120), wxSize(420, 360)));
    // The fixture's members now point to this panel and its grid, so fill, rowOf and select work
    // on them. The panel of the fixture was made before the colours changed.
    panel = new PropertyGridPanel(shown.get(), wxBORDER_THEME);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    shown->SetSizer(sizer);
    shown->Show();
    shown->Layout();
    grid = panel->grid();
    grid->setCellRenderer(kelm::makeRC<kelm::PropertyGridCellRenderer>());
    fill();
    // Gives width a value that is not its default, so that the picture has a bold value in it.
    properties[1]->isDefaultValue = false;
    properties[1]->value = L"12 px";
    // z is in row 7, and 7 - 3 = 4 is the row of Place, so this collapses the second category. The
    // row of width above it does not move.
    grid->toggleExpanded(grid->tree().index(rowOf(L"z") - 3, 0, kelm::ModelIndex::invalid()));
    select(rowOf(L"width"));
    testsupport::showAndSaveScreenshot(shown.get(), "propertygrid");
    // The local frame is destroyed at the end of this body, before the fixture's destructor runs.
    // The grid is therefore unbound here, and the pointer cleared so that the destructor leaves it
    // alone.
    grid->setModel(nullptr);
    grid = nullptr;
}

} // namespace
