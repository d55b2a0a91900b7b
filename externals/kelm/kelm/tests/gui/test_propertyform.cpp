// The property form over test properties: its plan, rows, editors, states, width, guards and
// tool tips, with the window-free plan and row look checked on their own.
#include "gui/properties/kelm_gui_wx_propertyform.h"

#include "base/kelm_exception.h"
#include "gui/properties/kelm_gui_propertyrules.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/popups/kelm_gui_wx_tooltipservice.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "test_propertysupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_showscreenshot.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using kelm::PropertyModel;
using kelm::gui::FormRowLook;
using kelm::gui::wx::Label;
using kelm::gui::wx::PropertyForm;
using testgui::addTestProperty;
using testgui::EditorKind;

namespace {

// Upper limit for a focus change to arrive; a wait ends as soon as its condition holds, so the
// full time passes only on failure.
constexpr std::chrono::milliseconds FocusWait{5000};

// Collects the heading texts in the form's own order, so a comparison checks order as well as
// content. The static_cast relies on the form making each header as a Label.
std::vector<std::wstring> headings(const PropertyForm& form)
{
    std::vector<std::wstring> texts;
    for (const auto& c : form.categories())
        texts.push_back(static_cast<Label*>(c->header.get())->fullText().ToStdWstring());
    return texts;
}

TEST(PropertyRulesTest, RowLookFollowsEnabledInheritedAndDimmed)
{
    // The expected look lists labelGrey, editorGrey and editorEnabled in that order. Inherited and
    // dimmed grey only the editor and leave it usable; disabled greys both and wins over the other
    // two, as the last row shows with all three conditions at work.
    struct Case { bool enabled, inherited, dimmed; FormRowLook want; } cases[] = {
        {true, false, false, {false, false, true}},
        {false, false, false, {true, true, false}},
        {true, true, false, {false, true, true}},
        {true, false, true, {false, true, true}},
        {false, true, true, {true, true, false}},
    };
    for (const Case& c : cases) {
        const FormRowLook look = kelm::gui::formRowLook(c.enabled, c.inherited, c.dimmed);
        // The three inputs are streamed as digits, so a failure that ends in 101 names the
        // enabled, not inherited, dimmed case.
        EXPECT_EQ(look.labelGrey, c.want.labelGrey) << c.enabled << c.inherited << c.dimmed;
        EXPECT_EQ(look.editorGrey, c.want.editorGrey) << c.enabled << c.inherited << c.dimmed;
        EXPECT_EQ(look.editorEnabled, c.want.editorEnabled) << c.enabled << c.inherited << c.dimmed;
    }
    // The larger of the first two widths counts and the third is added: 100 is below 264, so 264 +
    // 15 = 279, while 400 is above it, so 400 + 15 = 415.
    EXPECT_EQ(kelm::gui::formMinWidth(100, 264, 15), 279);
    EXPECT_EQ(kelm::gui::formMinWidth(400, 264, 15), 415);
}

// The frame owns the form as its child window, so form is a plain pointer that is valid as long as
// the frame. The models are locals of the tests and die before the frame, which is why the tests
// end by binding nullptr.
class PropertyFormTest : public ::testing::Test
{
public:
    PropertyFormTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Form", wxPoint(120, 90), wxSize(420, 500)))
    {
        form = new PropertyForm(frame.get());
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // Proportion 1 with wxEXPAND makes the form fill the frame, so a test can widen the form
        // by resizing the frame.
        sizer->Add(form, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
    }

    testgui::Owned<wxFrame> frame;
    PropertyForm* form = nullptr;
};

TEST_F(PropertyFormTest, PlansHeadingsRowsAndLines)
{
    // rows[i] is the number of rows expected under headings[i], so both vectors have the same
    // length in every case.
    struct Fill
    {
        const char* what;
        std::function<void(PropertyModel&)> fill;
        std::vector<std::wstring> headings;
        std::vector<std::size_t> rows;
    };
    const std::vector<Fill> cases = {
        {"root properties only", [](PropertyModel& m) { addTestProperty(m, L"a", nullptr); addTestProperty(m, L"b", nullptr); },
         {L"General"}, {2}},
        {"categories only at the root",
         [](PropertyModel& m) { addTestProperty(m, L"a", m.category(L"X", L"Ex")); addTestProperty(m, L"b", m.category(L"Y", L"Why")); },
         {L"Ex", L"Why"}, {1, 1}},
        {"a category of sub-categories",
         [](PropertyModel& m) {
             // The sub-category hangs below Ex and the property below the sub-category. Ex keeps
             // its heading and its separator, but neither of the two becomes a row, hence the
             // expected count of 0.
             kelm::PropertyCategory* x = m.category(L"X", L"Ex");
             auto sub = kelm::makeRC<kelm::PropertyCategory>(L"S", L"Sub");
             m.addProperty(sub, x);
             addTestProperty(m, L"deep", sub.get());
         },
         {L"Ex"}, {0}},
    };
    for (const Fill& c : cases) {
        PropertyModel model;
        c.fill(model);
        form->setModel(&model);
        EXPECT_EQ(headings(*form), c.headings) << c.what;
        // Fatal, because the loop below indexes the form's categories by the expected count.
        ASSERT_EQ(form->categories().size(), c.rows.size()) << c.what;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(form->categories()[i]->rows.size(), c.rows[i]) << c.what;
            EXPECT_TRUE(form->categories()[i]->separator) << c.what;
        }
        EXPECT_FALSE(form->noPropertiesLabel()->IsShown()) << c.what;
        // The model ends with this pass of the loop, so the form lets go of it first.
        form->setModel(nullptr);
    }
}

// An empty model and no model both give no categories; only the label tells them apart, so it has
// to appear for the first and go away again for the second.
TEST_F(PropertyFormTest, EmptyModelShowsNoPropertiesAndNoModelNothing)
{
    PropertyModel model;
    form->setModel(&model);
    EXPECT_TRUE(form->categories().empty());
    EXPECT_TRUE(form->noPropertiesLabel()->IsShown());
    EXPECT_EQ(form->noPropertiesLabel()->label()->fullText(), L"No properties");
    form->setModel(nullptr);
    EXPECT_FALSE(form->noPropertiesLabel()->IsShown());
}

TEST_F(PropertyFormTest, CheckBoxLabelIsBlankAndWideEditorIsCappedButGrows)
{
    PropertyModel model;
    addTestProperty(model, L"check", nullptr, EditorKind::Check);
    addTestProperty(model, L"wide", nullptr, EditorKind::Wide);
    form->setModel(&model);
    const auto& rows = form->categories().at(0)->rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(static_cast<Label*>(rows[0]->label.get())->fullText(), L" ");
    wxWindow* const wide = rows[1]->editor.get();
    // The constant is in device-independent pixels and window sizes are in real ones, so it is
    // converted with the editor's own scale before the comparison.
    EXPECT_EQ(wide->GetMinSize().x, wide->FromDIP(PropertyForm::EditorMinWidthDip));
    // The frame's Layout gives the form its new size and the form's Layout then places the rows,
    // so the editor's size is current without waiting for size events.
    frame->SetClientSize(wxSize(600, 400));
    frame->Layout();
    form->Layout();
    EXPECT_GT(wide->GetSize().x, wide->FromDIP(PropertyForm::EditorMinWidthDip)) << "grows with column 1";
    // The form's minimum has to leave room for a vertical scroll bar on top of its own least
    // width.
    EXPECT_GE(form->GetMinSize().x,
              form->FromDIP(PropertyForm::MinWidthDip) + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, form));
    form->setModel(nullptr);
}

TEST_F(PropertyFormTest, UpdateUiGreysAndDisables)
{
    PropertyModel model;
    testgui::TestProperty* a = addTestProperty(model, L"a", nullptr);
    testgui::TestProperty* b = addTestProperty(model, L"b", nullptr);
    form->setModel(&model);
    const auto& rows = form->categories().at(0)->rows;
    a->setEnabled(false);
    b->inherited = true;
    // wxWidgets sends this event from idle time. Sending it by hand applies the property states at
    // once, without an event loop. The disabled property greys label and editor, the inherited one
    // only its editor, which stays enabled.
    wxUpdateUIEvent event(form->GetId());
    event.SetEventObject(form);
    form->ProcessWindowEvent(event);
    EXPECT_TRUE(rows[0]->labelDimmed);
    EXPECT_TRUE(rows[0]->editorDimmed);
    EXPECT_FALSE(rows[0]->editor->IsEnabled());
    EXPECT_FALSE(rows[1]->labelDimmed);
    EXPECT_TRUE(rows[1]->editorDimmed);
    EXPECT_TRUE(rows[1]->editor->IsEnabled());
    // The same event must also undo the state, so a row is not stuck grey once its property is
    // enabled again.
    a->setEnabled(true);
    form->ProcessWindowEvent(event);
    EXPECT_FALSE(rows[0]->labelDimmed);
    EXPECT_TRUE(rows[0]->editor->IsEnabled());
    testsupport::showAndSaveScreenshot(frame.get(), "propertyform_states");
    form->setModel(nullptr);
}

TEST_F(PropertyFormTest, RebuiltDuringDestructionRaisesTheGuard)
{
    PropertyModel model;
    testgui::TestProperty* a = addTestProperty(model, L"a", nullptr);
    form->setModel(&model);
    // The rebuild destroys the editor, whose reaction asks for a rebuild again.
    a->onDestroyEditor = [&](wxWindow*) { model.rebuilt.emit(); };
    // The outer emit starts a rebuild, the rebuild destroys the editor, and the hook emits again
    // while the first rebuild is still running. The guard throws there, and the exception has to
    // come out through the outer emit.
    EXPECT_THROW(model.rebuilt.emit(), kelm::InternalException);
    // The hook has to go before the next setModel: destroying an editor would otherwise ask for a
    // rebuild again, also in the final unbinding.
    a->onDestroyEditor = nullptr;
    form->setModel(&model);
    EXPECT_EQ(form->categories().size(), 1u) << "usable afterwards";
    form->setModel(nullptr);
}

TEST_F(PropertyFormTest, LayoutExceptionLeavesTheFormEmptyAndUsable)
{
    PropertyModel model;
    addTestProperty(model, L"a", nullptr);
    // The hook runs while setModel is still building rows, so the throw leaves the build half
    // done. The form must then drop what it has made so far, not keep a part of the rows.
    form->onRowLaidOut = [] { throw kelm::Exception("layout"); };
    EXPECT_THROW(form->setModel(&model), kelm::Exception);
    EXPECT_TRUE(form->categories().empty());
    form->onRowLaidOut = nullptr;
    form->setModel(&model);
    EXPECT_EQ(form->categories().size(), 1u);
    form->setModel(nullptr);
}

TEST_F(PropertyFormTest, DeadModelAndDeadPropertyAreSkipped)
{
    // Held by pointer so that the model can be destroyed while the form is still bound to it and
    // its rows still exist.
    auto model = std::make_unique<PropertyModel>();
    addTestProperty(*model, L"a", nullptr);
    form->setModel(model.get());
    model.reset();   // the property dies with its node
    wxUpdateUIEvent event(form->GetId());
    form->ProcessWindowEvent(event);
    // The row and its editor window outlive the property, so the lookup finds the row but has no
    // description to give and must answer with an empty text.
    EXPECT_EQ(form->toolTipFor(form->categories().at(0)->rows.at(0)->editor.get()), L"");
    form->setModel(nullptr);   // editors destroyed directly
    EXPECT_TRUE(form->categories().empty());
}

TEST_F(PropertyFormTest, ToolTipQueryAnswersDescriptionForRowWindowsOnly)
{
    PropertyModel model;
    addTestProperty(model, L"a", nullptr, EditorKind::Text, L"The a value");
    form->setModel(&model);
    wxWindow* const editor = form->categories().at(0)->rows.at(0)->editor.get();
    // The query carries the window it asks about. The editor belongs to a row and gets the
    // property's description; the frame belongs to none, so its query keeps an empty text.
    kelm::gui::wx::KwxToolTipQueryEvent query(editor);
    form->ProcessWindowEvent(query);
    EXPECT_EQ(query.text, L"The a value");
    kelm::gui::wx::KwxToolTipQueryEvent other(frame.get());
    form->ProcessWindowEvent(other);
    EXPECT_EQ(other.text, L"");
    form->setModel(nullptr);
}

TEST_F(PropertyFormTest, FocusFirstEditorTakesTheFirstLiveEditableNonLabelEditor)
{
    struct Row { const wchar_t* category; EditorKind kind; bool editable; };
    // focused is an index over the editors of all categories in turn: in the two-category case the
    // first editor of B has index 1, after the single one of A.
    struct Case { const char* what; std::vector<Row> rows; int focused; };   // -1: the focus stays
    const std::vector<Case> cases = {
        {"the first editor", {{L"A", EditorKind::Text, true}, {L"A", EditorKind::Text, true}}, 0},
        {"a read-only property is passed over", {{L"A", EditorKind::Text, false}, {L"A", EditorKind::Check, true}}, 1},
        {"a selectable label is passed over", {{L"A", EditorKind::Selectable, true}, {L"A", EditorKind::Text, true}}, 1},
        {"a row without an editor is passed over", {{L"A", EditorKind::None, true}, {L"A", EditorKind::Text, true}}, 1},
        {"the next category when the first has none",
         {{L"A", EditorKind::Text, false}, {L"B", EditorKind::Text, true}, {L"B", EditorKind::Text, true}}, 1},
        {"nothing qualifies", {{L"A", EditorKind::Text, false}, {L"A", EditorKind::Selectable, true}}, -1},
    };
    // A focusable window outside the form gives each case a known start, and it is where the focus
    // must remain when no editor qualifies.
    auto* const outside = new wxPanel(frame.get());
    outside->SetCanFocus(true);
    frame->GetSizer()->Add(outside, 0);
    frame->Layout();
    for (const Case& c : cases) {
        PropertyModel model;
        std::vector<testgui::TestProperty*> made;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const Row& r = c.rows[i];
            testgui::TestProperty* p =
                addTestProperty(model, L"p" + std::to_wstring(i), model.category(r.category, r.category), r.kind);
            p->editable = r.editable;
            made.push_back(p);
        }
        form->setModel(&model);
        // A row without an editor adds a null entry, which keeps the positions equal to those in
        // c.rows. This holds because the cases list their rows grouped by category.
        std::vector<wxWindow*> editors;
        for (const auto& category : form->categories())
            for (const auto& row : category->rows)
                editors.push_back(row->editor.get());
        ASSERT_EQ(editors.size(), c.rows.size()) << c.what;
        outside->SetFocus();
        ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return wxWindow::FindFocus() == outside; }, FocusWait))
            << c.what;
        form->focusFirstEditor();
        wxWindow* const want = c.focused >= 0 ? editors[static_cast<std::size_t>(c.focused)] : outside;
        EXPECT_TRUE(testsupport::runEventLoopUntil(
            [&] {
                // The focus may land on a child window inside the editor, so a descendant counts
                // as well. FindFocus can return null while no window of the program has the focus.
                wxWindow* const f = wxWindow::FindFocus();
                return f == want || (f != nullptr && want->IsDescendant(f));
            },
            FocusWait))
            << c.what;
        form->setModel(nullptr);
    }
}

TEST_F(PropertyFormTest, FocusFirstEditorPassesOverDeadProperties)
{
    PropertyModel model;
    addTestProperty(model, L"a", nullptr);
    form->setModel(&model);
    wxWindow* const editor = form->categories().at(0)->rows.at(0)->editor.get();
    // Proves that there is an editor which could take the focus, so the focus staying outside is
    // due to the dead property and not to an empty row.
    ASSERT_NE(editor, nullptr);
    auto* const outside = new wxPanel(frame.get());
    outside->SetCanFocus(true);
    frame->GetSizer()->Add(outside, 0);
    frame->Layout();
    outside->SetFocus();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return wxWindow::FindFocus() == outside; }, FocusWait));
    model.clear();   // the property goes, its row stays until the next build
    form->focusFirstEditor();
    // Lets a focus change that is still queued take effect before the check.
    testsupport::runPendingEvents();
    EXPECT_EQ(wxWindow::FindFocus(), outside);
    form->setModel(nullptr);
    EXPECT_TRUE(form->categories().empty());
}

TEST(PropertyFormScreenshot, TwoCategoriesACheckBoxAndADisabledRow)
{
    // The desktop's own colours, not the test run's marked palette, for a person to look at.
    const testgui::ScopedDesktopColours colours(false);
    // The frame is built here and not by the fixture, whose constructor would make the windows
    // before the colours above are in place.
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Form", wxPoint(120, 90), wxSize(420, 500)));
    auto* const form = new PropertyForm(frame.get());
    auto* const sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(form, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    PropertyModel model;
    kelm::PropertyCategory* look = model.category(L"Look", L"Look");
    addTestProperty(model, L"colour", look);
    addTestProperty(model, L"visible", look, EditorKind::Check);
    kelm::PropertyCategory* place = model.category(L"Place", L"Place");
    addTestProperty(model, L"x", place);
    addTestProperty(model, L"y", place)->setEnabled(false);
    form->setModel(&model);
    // Greys the disabled row before the picture is taken, without relying on idle time.
    wxUpdateUIEvent event(form->GetId());
    form->ProcessWindowEvent(event);
    testsupport::showAndSaveScreenshot(frame.get(), "propertyform");
    form->setModel(nullptr);
}

} // namespace
