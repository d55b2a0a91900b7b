// The view-property members as a script calls them over the automation socket, against a
// shown main frame in this process and a few windows of the test's own: the application-wide
// names, a grid's cells, the setters by kind of window, the preferences dialog's pages, and a
// panel's properties read and written as one object.
#include "support_serveddesigner.h"

#include "docked/docking_dockedwindow.h"
#include "docked/docking_dockedwindowpanel.h"
#include "main/docking_maindockpanel.h"
#include "tree/docking_mainpanel.h"

#include "frame/mainframe_appmainframe.h"
#include "tab/mainframe_configuretab.h"
#include "panel/mainframe_apppanel.h"
#include "preferences/mainframe_preferencesdialog.h"

#include "settings_usersettings.h"

#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"
#include "model/kelm_standarditemmodel.h"
#include "model/kelm_valuepolicies.h"
#include "system/kelm_path.h"

#include "testsupport_eventloop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gdk/gdk.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <string>
#include <vector>

using automation::testing::Answer;
using automationserver_test::Script;
using automationserver_test::ServedDesigner;
using kelm::String;
using kelm::VARIANT;

namespace {

// A docking change relays the panel out once the X server has answered its size requests; a
// busy machine answers late, and a size set meanwhile would be overwritten by that layout.
void settleLayout(wxWindow& window)
{
    // One round may not be enough: handling the events of a round can send new requests to the X
    // server, whose answers only the next round picks up.
    for (int round = 0; round < 3; ++round) {
        window.Update();
        // Blocks until the server has worked through the requests sent so far, so that its answers
        // are already queued when wxYield dispatches events. Without a display there is nothing to
        // wait for.
        if (GdkDisplay* const display = gdk_display_get_default())
            gdk_display_sync(display);
        wxYield();
        testsupport::runPendingEvents();
    }
}

// Turns a UTF-8 literal into a string VARIANT; property names and text values both travel in this
// form.
VARIANT text(const char* utf8)
{
    return VARIANT::fromString(String::fromUtf8(utf8));
}

// Falls back to a default JsonValue when the result is no object or lacks the member, so callers
// test the kind and need no null check. The value is returned as a copy and does not depend on the
// answer staying alive.
kelm::JsonValue field(const Answer& answer, const char* name)
{
    const kelm::JsonValue* const value =
        answer.result.kind() == kelm::JsonValue::Kind::Object ? answer.result.asObject().find(name) : nullptr;
    return value != nullptr ? *value : kelm::JsonValue();
}

// A missing or non-numeric type tag gives -1, which equals none of the VT_ constants the tests
// expect, so a malformed answer fails the comparison instead of matching by chance.
std::int64_t vt(const Answer& answer)
{
    const kelm::JsonValue code = field(answer, "vt");
    return code.kind() == kelm::JsonValue::Kind::Number ? code.asNumber().asSigned() : -1;
}

// Here too -1 stands for a missing or non-numeric value. A property whose true value is -1 could
// not be told from that, so pick other numbers for expectations, as the count of -3 does.
std::int64_t integer(const Answer& answer)
{
    const kelm::JsonValue value = field(answer, "v");
    return value.kind() == kelm::JsonValue::Kind::Number ? value.asNumber().asSigned() : -1;
}

// A panel with a property of each kind, in a category and at the top level, beside the
// title every panel has.
class ProbePanel : public AppPanel
{
public:
    explicit ProbePanel(wxWindow* parent) : AppPanel(parent) {}

    // The order of the calls matters: the base class adds its own properties first, and
    // GetProperties writes them in the order added, so title comes before the four added here.
    void addProperties(kelm::PropertyModel& model) override
    {
        AppPanel::addProperties(model);
        kelm::PropertyCategory* const behaviour = model.category(L"behaviour", L"Behaviour");
        // The category passed last files the property under it. That affects grouping only:
        // scripts still address it by its plain key, "visible", with no category prefix.
        model.addBoundProperty(L"visible", L"Visible", L"", this, &ProbePanel::visible, &ProbePanel::setVisible,
                               kelm::BoolPropertyPolicy(), behaviour);
        model.addBoundProperty(L"count", L"Count", L"", this, &ProbePanel::count, &ProbePanel::setCount,
                               kelm::SignedIntPolicy<std::int32_t>(), behaviour);
        model.addBoundProperty(L"scale", L"Scale", L"", this, &ProbePanel::scale, &ProbePanel::setScale,
                               kelm::RealPropertyPolicy(), behaviour);
        // Without a category argument the property sits at the top level, which lets the tests
        // show that both places are reached by the same kind of name.
        model.addBoundProperty(L"label", L"Label", L"", this, &ProbePanel::label, &ProbePanel::setLabel,
                               kelm::StringPropertyPolicy());
    }

    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    std::int32_t count() const { return m_count; }
    void setCount(std::int32_t count) { m_count = count; }
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }
    String label() const { return m_label; }
    void setLabel(const String& label) { m_label = label; }

private:
    // These starting values appear word for word in the text GetProperties is expected to give, so
    // a change here needs one there. The negative count shows that the sign survives, and 2.5 has
    // an exact binary form, so its text is short.
    bool m_visible = true;
    std::int32_t m_count = -3;
    double m_scale = 2.5;
    String m_label = L"gauges";
};

// Base of the other fixtures here: it shows the main frame, creates the application object that
// every call is addressed to, and wraps GetProperty and SetProperty so that a test states only
// window, name and value.
class ViewProperties : public ServedDesigner
{
protected:
    void SetUp() override
    {
        m_frame->Show();
        testsupport::runPendingEvents();
        m_app = m_script.createApplication();
        // A zero handle means that no application object was made; the calls in the tests all go
        // through m_app, so there is no point in going on.
        ASSERT_NE(m_app, 0u);
    }

    // Builds an options object through the script and wraps its handle as a call argument. The
    // result can be passed more than once, even as two arguments of the same call.
    VARIANT options(const std::vector<std::pair<std::string, VARIANT>>& settings)
    {
        return automation::testing::handleArgument(m_script.options(m_app, settings));
    }
    VARIANT named(const char* name) { return options({{"name", text(name)}}); }

    // An empty VARIANT as windowOptions means that no window is named. The whole answer is
    // returned so that a test can check the code, the type tag and the value separately.
    Answer get(const VARIANT& windowOptions, const char* name)
    {
        return m_script.call(m_app, "GetProperty", {text(name), windowOptions});
    }
    // The call takes the value first, then the name, then the window, which is not the order of
    // this helper's own parameters. Only the result code is kept; effects are checked on the
    // widgets themselves.
    kelm::HRESULT set(const VARIANT& windowOptions, const char* name, const VARIANT& value)
    {
        return Script::code(m_script.call(m_app, "SetProperty", {value, text(name), windowOptions}));
    }

    std::uint64_t m_app = 0;
};

TEST_F(ViewProperties, TheApplicationWideNamesNeedNoWindow)
{
    // Overrides the DPI while it is in scope. The member initialiser applies 144 and keeps the
    // setting that was in force, and the destructor puts that back however the test ends.
    struct DpiSeam
    {
        ~DpiSeam() { kelm::gui::wx::setDpiOverride(before); }
        unsigned before = kelm::gui::wx::setDpiOverride(144);
    } seam;
    const Answer high = get(VARIANT(), "applicationDpiPercent");
    EXPECT_EQ(high.hr, kelm::S_OK);
    EXPECT_EQ(vt(high), kelm::VT_I8);
    // The percentage is relative to 96 DPI: 144 / 96 gives 150, and below 96 gives 100 and 120
    // gives 125. Each read follows the override at once, so the value is not one remembered from
    // start-up.
    EXPECT_EQ(integer(high), 150);
    kelm::gui::wx::setDpiOverride(96);
    EXPECT_EQ(integer(get(VARIANT(), "applicationDpiPercent")), 100);
    kelm::gui::wx::setDpiOverride(120);
    EXPECT_EQ(integer(get(VARIANT(), "applicationDpiPercent")), 125);

    m_frame->SetTitle(L"Probe title");
    const Answer title = get(VARIANT(), "applicationTitle");
    EXPECT_EQ(vt(title), kelm::VT_BSTR);
    EXPECT_EQ(Script::text(title), "Probe title");
    EXPECT_EQ(Script::text(get(VARIANT(), "userAppDataPath")), kelm::StandardFolder(1, true).toUtf8());

    // Any other name reads a window, and none is named.
    for (const char* name : {"ApplicationDpiPercent", "title", "cell_x", ""})
        EXPECT_EQ(Script::code(get(VARIANT(), name)), kelm::E_INVALIDARG) << name;
}

// A shown frame holding a grid of five rows and three columns under a column header.
class GridProperties : public ViewProperties
{
protected:
    void SetUp() override
    {
        ViewProperties::SetUp();
        m_model.setColumnTitles({L"name", L"unit", L"value"});
        // Row numbers in the tests are positions in this list, from 0 for Speed to 4 for Fuel. The
        // unit of Oil ends in two blanks on purpose: a search for "bar" must still find it.
        const std::vector<std::vector<const wchar_t*>> rows = {
            {L"Speed", L"km/h", L"0"}, {L"RPM", L"rpm", L"0"},   {L"Gear", L"", L"N"},
            {L"Oil", L"bar  ", L"4"},   {L"Fuel", L"l", L"30"},
        };
        for (const auto& texts : rows) {
            auto row = kelm::makeRC<kelm::StandardModelItem>(0x07);
            for (const wchar_t* cell : texts)
                row->addCell(kelm::makeRC<kelm::StandardModelItem>(cell, 0x07));
            m_model.rows().push_back(row);
        }
        // The rows were pushed straight into the model's list, so this one call announces them all
        // together.
        m_model.emitReset();
        m_window = new wxFrame(nullptr, wxID_ANY, L"grid", wxPoint(100, 100), wxSize(400, 300));
        m_grid = new kelm::gui::wx::ModelGrid(m_window);
        m_grid->SetName(L"probe-grid");
        // The grid is handed the address of a fixture member, so it has to be gone before the
        // fixture is; TearDown sees to that.
        m_grid->setModel(&m_model);
        // The header variant is needed because the rectangle test compares positions with and
        // without the header's height.
        m_grid->createGridWithHeader(wxHORIZONTAL);
        m_window->Show();
        testsupport::runPendingEvents();
    }
    // Destroying a top-level window only schedules its deletion. Running the pending events here
    // lets it happen while the model the grid points to still exists.
    void TearDown() override
    {
        m_window->Destroy();
        testsupport::runPendingEvents();
    }

    // Names the grid and one of its cells. With find left null the options carry no "text" entry
    // at all, rather than an empty one.
    VARIANT cell(int row, int column, const char* find = nullptr)
    {
        std::vector<std::pair<std::string, VARIANT>> settings = {
            {"name", text("probe-grid")}, {"row", VARIANT::fromI4(row)}, {"col", VARIANT::fromI4(column)}};
        if (find != nullptr)
            settings.emplace_back("text", text(find));
        return options(settings);
    }

    // Asks the grid directly instead of over the socket, so a setter is checked independently of
    // any getter. The text has the same form that the "selection" setter accepts.
    std::string selectionText() { return m_grid->selection().toJsonText(m_model); }

    kelm::StandardItemModel m_model;
    wxFrame* m_window = nullptr;
    kelm::gui::wx::ModelGrid* m_grid = nullptr;
};

TEST_F(GridProperties, FindTextGivesTheFoundCellsSelectionOrTheEmptyText)
{
    // The search goes down the given column from the given row, that row included. From row 0 in
    // column 1 it passes "km/h", "rpm" and the empty unit, and stops at row 3, hence [[3,1]].
    const Answer found = get(cell(0, 1, "bar"), "gridFindText");
    EXPECT_EQ(found.hr, kelm::S_OK);
    EXPECT_EQ(vt(found), kelm::VT_BSTR);
    EXPECT_EQ(Script::text(found), R"({"indices": [[3,1]]})");
    EXPECT_EQ(Script::text(get(cell(1, 0, "Fuel"), "gridFindText")), R"({"indices": [[4,0]]})");

    struct Case
    {
        int row;
        int column;
        const char* find;
    };
    // Finding nothing is a normal outcome: each case answers S_OK with an empty string. The third
    // case shows that the search does not wrap round to the top, and the fourth that row 5, one
    // past the last index 4, is not refused.
    for (const Case& none : {
             Case{0, 0, "Brake"},   // in no row
             Case{0, 0, "speed"},   // the search is exact, case included
             Case{1, 0, "Speed"},   // above the start row
             Case{5, 0, "Fuel"},    // from a row past the last
             Case{0, 1, "Fuel"},    // in another column
         }) {
        const Answer answer = get(cell(none.row, none.column, none.find), "gridFindText");
        EXPECT_EQ(answer.hr, kelm::S_OK) << none.find;
        EXPECT_EQ(vt(answer), kelm::VT_BSTR) << none.find;
        EXPECT_EQ(Script::text(answer), "") << none.find << " from " << none.row;
    }
}

TEST_F(GridProperties, CellRectanglesCountTheColumnHeader)
{
    // Fatal, because the next line dereferences the header.
    ASSERT_NE(m_grid->columnHeader(), nullptr);
    const int header = m_grid->columnHeader()->headerSize().y;
    // With a header of no height, cell_y would be the same whether the header was counted or not,
    // and the comparison below would prove nothing.
    ASSERT_GT(header, 0);
    const wxRect inView = m_grid->cellRectInView(2, 1);
    EXPECT_EQ(integer(get(cell(2, 1), "cell_x")), inView.x);
    // cellRectInView measures from the top of the cell area, below the header, while the served
    // value includes the header. Only y differs; x, width and height are passed on as they are.
    EXPECT_EQ(integer(get(cell(2, 1), "cell_y")), inView.y + header);
    EXPECT_EQ(integer(get(cell(2, 1), "cell_w")), inView.width);
    EXPECT_EQ(vt(get(cell(2, 1), "cell_h")), kelm::VT_I8);
    EXPECT_EQ(integer(get(cell(2, 1), "cell_h")), inView.height);

    // The grid and the cell are valid here, so the refusal is due to the name alone.
    EXPECT_EQ(Script::code(get(cell(0, 0), "cell_z")), kelm::E_INVALIDARG);
    // A window that is no grid has no cells.
    EXPECT_EQ(Script::code(get(options({{"id", text(std::to_string(m_window->GetId()).c_str())}}), "cell_x")),
              kelm::E_INVALIDARG);
}

TEST_F(GridProperties, SelectionTakesARowNumberOrTheSelectionsText)
{
    // A whole number selects the entire row: 3 becomes one index pair for each of the three
    // columns.
    EXPECT_EQ(set(named("probe-grid"), "selection", VARIANT::fromI4(3)), kelm::S_OK);
    EXPECT_EQ(selectionText(), R"({"indices": [[3,0],[3,1],[3,2]]})");

    // The text form picks single cells, and it replaces the row selected before instead of adding
    // to it.
    EXPECT_EQ(set(named("probe-grid"), "selection", text(R"({"indices": [[1,2],[4,0]]})")), kelm::S_OK);
    EXPECT_EQ(selectionText(), R"({"indices": [[1,2],[4,0]]})");

    // 3.0 is a double, so it is read as the selection's text, which it is not.
    for (const VARIANT& refused : {VARIANT::fromR8(3.0), text("row 3"), text(R"({"indices": [[9,0]]})")})
        EXPECT_EQ(set(named("probe-grid"), "selection", refused), kelm::E_INVALIDARG);
    // A refused value must not clear or partly change the selection. That includes the well-formed
    // text naming row 9, which the five-row model does not have.
    EXPECT_EQ(selectionText(), R"({"indices": [[1,2],[4,0]]})");

    // The row number would be fine on the grid, but the id is that of the frame around it, and a
    // frame has no selection.
    EXPECT_EQ(set(options({{"id", text(std::to_string(m_window->GetId()).c_str())}}), "selection",
                  VARIANT::fromI4(1)),
              kelm::E_INVALIDARG);
}

TEST_F(ViewProperties, SettersWithoutWindowOptionsActOnTheMainWindow)
{
    // Title and position are recorded before the refused calls and compared after them, to show
    // that an error code also means nothing was touched.
    const wxString title = m_frame->GetTitle();
    const wxRect rect = m_frame->GetRect();
    // "Maximized" differs from an accepted name only in case, so names are matched exactly. The
    // last two are names GetProperty can answer, but they cannot be set.
    for (const char* name : {"nonsense", "Maximized", "cell_x", "applicationTitle"})
        EXPECT_EQ(set(VARIANT(), name, VARIANT::fromBool(true)), kelm::E_INVALIDARG) << name;
    // Text is for text controls. It does not fall back to the frame's title, which the title
    // comparison below confirms.
    EXPECT_EQ(set(VARIANT(), "text", text("renamed")), kelm::E_INVALIDARG);
    // Kinds of window the main window is not.
    for (const char* name : {"selection", "checked", "value"})
        EXPECT_EQ(set(VARIANT(), name, VARIANT::fromI4(1)), kelm::E_INVALIDARG) << name;
    EXPECT_EQ(m_frame->GetTitle(), title);
    EXPECT_EQ(m_frame->GetRect(), rect);
    EXPECT_FALSE(m_frame->IsMaximized());

    // Xvfb runs no window manager, which is what grants a maximise: the main window's answer
    // is checked here, the request itself on a frame that records it below.
    EXPECT_EQ(set(VARIANT(), "maximized", VARIANT::fromBool(true)), kelm::S_OK);
    EXPECT_EQ(set(VARIANT(), "maximized", VARIANT::fromBool(false)), kelm::S_OK);

    // Maximize is overridden without calling the base, so the test sees what was asked for and
    // does not depend on a window manager carrying it out.
    struct RecordingFrame : wxFrame
    {
        RecordingFrame() : wxFrame(nullptr, wxID_ANY, L"maximise") {}
        void Maximize(bool maximize) override { requests.push_back(maximize); }
        std::vector<bool> requests;
    };
    auto* const frame = new RecordingFrame;
    frame->SetName(L"probe-maximise");
    frame->Show();
    EXPECT_EQ(set(named("probe-maximise"), "maximized", VARIANT::fromBool(true)), kelm::S_OK);
    // An integer works as a flag as well: 0 is taken as false, which gives the second recorded
    // request.
    EXPECT_EQ(set(named("probe-maximise"), "maximized", VARIANT::fromI4(0)), kelm::S_OK);
    EXPECT_EQ(frame->requests, (std::vector<bool>{true, false}));
    frame->Destroy();
    testsupport::runPendingEvents();

    // A window option that finds nothing is no window, not the main window.
    EXPECT_EQ(set(named("no-such-window"), "maximized", VARIANT::fromBool(true)), kelm::E_INVALIDARG);
}

TEST_F(ViewProperties, TextAndSizesReachTheNamedWindow)
{
    auto* const window = new wxFrame(nullptr, wxID_ANY, L"edit", wxPoint(50, 60), wxSize(300, 200));
    auto* const edit = new wxTextCtrl(window, wxID_ANY, L"before");
    edit->SetName(L"probe-edit");
    window->SetName(L"probe-frame");
    window->Show();
    testsupport::runPendingEvents();
    // Counts the change events, since setting the text over the socket has to notify listeners
    // exactly once, as well as change the content.
    int changes = 0;
    edit->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++changes; });

    // The lookup goes by window name and reaches a child control, not just top-level windows.
    EXPECT_EQ(set(named("probe-edit"), "text", text("after")), kelm::S_OK);
    EXPECT_EQ(edit->GetValue(), L"after");
    EXPECT_EQ(changes, 1);

    struct DpiSeam
    {
        ~DpiSeam() { kelm::gui::wx::setDpiOverride(before); }
        unsigned before = kelm::gui::wx::setDpiOverride(144);
    } seam;
    // At the overridden 144 DPI one dp is 1.5 pixels, so a width of 100 dp becomes 150 and the
    // position 20 dp below becomes 30. Names ending in _px are taken unscaled.
    EXPECT_EQ(set(named("probe-edit"), "width_dp", VARIANT::fromI4(100)), kelm::S_OK);
    EXPECT_EQ(edit->GetSize().x, 150);
    EXPECT_EQ(set(named("probe-edit"), "height_px", VARIANT::fromI4(40)), kelm::S_OK);
    // Setting the height alone keeps the width of 150 set just before.
    EXPECT_EQ(edit->GetSize(), wxSize(150, 40));
    // The number may also arrive as text: "20" is converted before it is scaled.
    EXPECT_EQ(set(named("probe-edit"), "pos_x_dp", text("20")), kelm::S_OK);
    EXPECT_EQ(edit->GetPosition().x, 30);
    window->Destroy();
    testsupport::runPendingEvents();
}

TEST_F(ViewProperties, EachControlTakesTheSetterOfItsKind)
{
    namespace gw = kelm::gui::wx;
    auto* const window = new wxFrame(nullptr, wxID_ANY, L"controls", wxPoint(50, 60), wxSize(400, 300));
    auto* const box = new wxCheckBox(window, wxID_ANY, L"box");
    auto* const spin = new gw::SpinBox(window, 0, 10, 5);
    auto* const combo = new gw::ComboBox(window, L"", {L"one", L"two", L"three"}, wxCB_READONLY);
    auto* const pages = new gw::PageContainer(window);
    auto* const firstPage = new wxPanel(pages);
    auto* const secondPage = new wxPanel(pages);
    pages->addPage(firstPage);
    pages->addPage(secondPage);
    box->SetName(L"probe-box");
    spin->SetName(L"probe-spin");
    combo->SetName(L"probe-combo");
    pages->SetName(L"probe-pages");
    window->Show();
    testsupport::runPendingEvents();
    // Collects each row the combo box reports, so that a missing or repeated notification shows
    // up.
    std::vector<int> reported;
    combo->currentIndexChanged.connect([&](int row) { reported.push_back(row); });

    EXPECT_EQ(set(named("probe-box"), "checked", VARIANT::fromBool(true)), kelm::S_OK);
    EXPECT_TRUE(box->GetValue());
    EXPECT_EQ(set(named("probe-spin"), "value", VARIANT::fromI4(7)), kelm::S_OK);
    EXPECT_EQ(spin->value(), 7);
    // A value out of range is not an error: the call answers S_OK and the spin box settles on its
    // upper limit.
    EXPECT_EQ(set(named("probe-spin"), "value", VARIANT::fromI4(99)), kelm::S_OK);
    EXPECT_EQ(spin->value(), 10) << "clamped to the range";

    // A combo box takes any number, a double among them, and reports a change once.
    EXPECT_EQ(set(named("probe-combo"), "selection", VARIANT::fromR8(2.0)), kelm::S_OK);
    EXPECT_EQ(combo->currentRow(), 2);
    EXPECT_EQ(set(named("probe-combo"), "selection", VARIANT::fromI4(2)), kelm::S_OK);
    // Row 2 was selected twice, but the second call changed nothing, so a single report is
    // expected.
    EXPECT_EQ(reported, std::vector<int>{2});
    // A text is not looked up among the entries, even though one of them reads "two"; the setter
    // wants a row number.
    EXPECT_EQ(set(named("probe-combo"), "selection", text("two")), kelm::E_INVALIDARG);
    EXPECT_EQ(combo->currentRow(), 2);

    // The page is identified by its window id, not by its position among the tabs.
    EXPECT_EQ(set(named("probe-pages"), "current_tab_id", VARIANT::fromI4(secondPage->GetId())), kelm::S_OK);
    EXPECT_EQ(pages->currentPage(), secondPage);
    // A window created and destroyed at once yields an id that names nothing any more. The id has
    // to be read before Destroy, because the pointer is dangling afterwards.
    auto* const gone = new wxPanel(window);
    const int goneId = gone->GetId();
    gone->Destroy();
    EXPECT_EQ(set(named("probe-pages"), "current_tab_id", VARIANT::fromI4(goneId)), kelm::E_INVALIDARG);
    EXPECT_EQ(pages->currentPage(), secondPage);

    // Each setter refuses the kinds it does not know, and those calls change nothing.
    const std::vector<std::pair<const char*, const char*>> refused = {
        {"probe-box", "value"}, {"probe-spin", "checked"}, {"probe-spin", "selection"},
        {"probe-box", "maximized"}, {"probe-box", "text"}, {"probe-box", "pinned"},
    };
    // The value sent is 0, which would uncheck the box or lower the spin box if a call got
    // through, so the two checks after the loop would notice. Inside the loop, window is the name
    // from the pair and hides the frame.
    for (const auto& [window, name] : refused)
        EXPECT_EQ(set(named(window), name, VARIANT::fromI4(0)), kelm::E_INVALIDARG) << window << " " << name;
    EXPECT_TRUE(box->GetValue());
    EXPECT_EQ(spin->value(), 10);
    // Setters whose other windows do nothing answer S_OK there.
    for (const char* name : {"expand_all", "float", "path", "name_filter", "current_tab_id"})
        EXPECT_EQ(set(named("probe-box"), name, VARIANT::fromI4(1)), kelm::S_OK) << name;
    window->Destroy();
    testsupport::runPendingEvents();
}

TEST_F(ViewProperties, TheSidebarFlagsBelongToTheMainWindowAndAreStored)
{
    ConfigureTab* const tab = m_frame->configureTab();
    ASSERT_NE(tab, nullptr);
    // The test flips whatever state it finds and puts it back at the end, so it does not rely on
    // how the sidebar starts out.
    const bool expanded = tab->isSidebarExpanded();
    const bool locked = tab->isSidebarLocked();

    // One call has two effects to check: the flag on the tab, and the stored setting.
    EXPECT_EQ(set(VARIANT(), "lock_sidebar", VARIANT::fromBool(!locked)), kelm::S_OK);
    EXPECT_EQ(tab->isSidebarLocked(), !locked);
    EXPECT_EQ(UserSettings::instance().value(L"ConfigPageSidebar/locked", kelm::Variant()).toBool(), !locked);
    // The main window is named by its id here because reading, unlike setting, does not default to
    // it.
    const Answer read = get(options({{"id", text(std::to_string(m_frame->GetId()).c_str())}}), "lock_sidebar");
    EXPECT_EQ(vt(read), kelm::VT_BOOL);
    EXPECT_EQ(Script::code(read), kelm::S_OK);

    EXPECT_EQ(set(VARIANT(), "expand_sidebar", VARIANT::fromBool(!expanded)), kelm::S_OK);
    EXPECT_EQ(tab->isSidebarExpanded(), !expanded);
    EXPECT_EQ(UserSettings::instance().value(L"ConfigPageSidebar/expanded", kelm::Variant()).toBool(), !expanded);

    // Another window has no sidebar, and GetProperty names no window by default.
    tab->SetName(L"probe-tab");
    // The tab holds the sidebar's state, yet naming it is refused: scripts reach these flags
    // through the main window alone.
    EXPECT_EQ(set(named("probe-tab"), "expand_sidebar", VARIANT::fromBool(expanded)), kelm::E_INVALIDARG);
    EXPECT_EQ(tab->isSidebarExpanded(), !expanded);
    EXPECT_EQ(Script::code(get(VARIANT(), "expand_sidebar")), kelm::E_INVALIDARG);

    // The tab and the user settings are shared within the process, so the flags go back to what
    // they were for the tests that follow.
    tab->setSidebarExpanded(expanded);
    tab->setSidebarLocked(locked);
}

TEST_F(ViewProperties, FloatOnADockedPanelsFrameFloatsItsDockedWindow)
{
    auto* const panel = new ProbePanel(m_frame->dockPanel()->clientWindow());
    // Wraps the panel in a dockable node. The test holds on to the node to read its state after
    // each call, since that is where docking, floating and hiding are recorded.
    auto node = docking::makeDockNode<docking::DockedWindow>(panel, String(L"Probe"), kelm::gui::wx::Icon(), 0);
    // Supplies the node to dock() from code, without a mouse drag.
    docking::SimpleDragSource source(node.get());
    ASSERT_TRUE(m_frame->dockPanel()->dock(&source, docking::DockLeft));
    testsupport::runPendingEvents();
    ASSERT_NE(node->framePanel(), nullptr);
    // Two names for two windows: the frame that docking puts around the panel, and the panel
    // inside. "float" and the sizes are sent to the frame, "pinned" to the panel, and the test
    // also tries each on the wrong one.
    node->framePanel()->SetName(L"probe-docked");
    panel->SetName(L"probe-panel");

    // The panel itself is no docked window's frame: nothing happens.
    EXPECT_EQ(set(named("probe-panel"), "float", VARIANT::fromBool(true)), kelm::S_OK);
    EXPECT_EQ(node->state(), docking::Docked);
    EXPECT_EQ(set(named("probe-docked"), "float", VARIANT::fromBool(true)), kelm::S_OK);
    EXPECT_EQ(node->state(), docking::Floating);
    EXPECT_EQ(set(named("probe-docked"), "float", VARIANT::fromBool(false)), kelm::S_OK);
    EXPECT_EQ(node->state(), docking::Docked);
    settleLayout(*m_frame);

    // The frame is sized through its node, whose record the next layout of the panel keeps.
    EXPECT_EQ(set(named("probe-docked"), "width_px", VARIANT::fromI4(180)), kelm::S_OK);
    EXPECT_EQ(node->sizeInfo.horz.size, 180);
    EXPECT_EQ(set(named("probe-docked"), "pos_y_px", VARIANT::fromI4(12)), kelm::S_OK);
    EXPECT_EQ(node->sizeInfo.vert.position, 12);
    // Moving the frame changes only the position in the node's record; the width set before is
    // kept.
    EXPECT_EQ(node->sizeInfo.horz.size, 180);

    // Unpinned, the panel's docked window goes to its edge's strip; pinned, back.
    EXPECT_EQ(set(named("probe-panel"), "pinned", VARIANT::fromBool(false)), kelm::S_OK);
    EXPECT_EQ(node->state(), docking::AutoHide);
    EXPECT_EQ(set(named("probe-panel"), "pinned", VARIANT::fromBool(true)), kelm::S_OK);
    EXPECT_EQ(node->state(), docking::Docked);
    // The frame is no panel, so it has no pin.
    EXPECT_EQ(set(named("probe-docked"), "pinned", VARIANT::fromBool(false)), kelm::E_INVALIDARG);
    EXPECT_EQ(node->state(), docking::Docked);
}

TEST_F(ViewProperties, PreferencesPageIdShowsTheNamedPage)
{
    auto* const dialog = new PreferencesDialog(m_frame, L"Preferences");
    dialog->SetName(L"probe-preferences");
    // The page is created as a child of the page container and then registered with its title,
    // which also gives it a row in the list.
    auto* const second = new wxPanel(dialog->pages(), wxID_ANY);
    dialog->addPage(second, L"Second");
    // The dialog comes with one page of its own, so the added page is the second, at index 1.
    ASSERT_EQ(dialog->pageList()->GetItemCount(), 2);
    dialog->Show();
    testsupport::runPendingEvents();
    wxWindow* const first = dialog->pages()->page(0);
    // The other page has to be showing at the start, otherwise the switch below could not be
    // observed.
    ASSERT_EQ(dialog->pages()->currentPage(), first);

    const VARIANT secondId = VARIANT::fromI4(second->GetId());
    EXPECT_EQ(set(named("probe-preferences"), "preferences_page_id", secondId), kelm::S_OK);
    EXPECT_EQ(dialog->pages()->currentPage(), second);
    // The list beside the pages has to follow, so that the highlighted row matches the page shown.
    EXPECT_EQ(dialog->pageList()->GetFirstSelected(), 1);

    // An id that names no window leaves the page.
    auto* const gone = new wxPanel(dialog);
    const int goneId = gone->GetId();
    gone->Destroy();
    EXPECT_EQ(set(named("probe-preferences"), "preferences_page_id", VARIANT::fromI4(goneId)), kelm::E_INVALIDARG);
    EXPECT_EQ(dialog->pages()->currentPage(), second);

    // The same name on the main window is no dialog's page: nothing, and no failure.
    EXPECT_EQ(set(VARIANT(), "preferences_page_id", VARIANT::fromI4(first->GetId())), kelm::S_OK);
    // The id sent was that of the dialog's first page, so had the call taken effect, the dialog
    // would have switched back to it.
    EXPECT_EQ(dialog->pages()->currentPage(), second);
    dialog->Destroy();
    testsupport::runPendingEvents();
}

// A panel of the test's own frame, so that its properties are the panel's alone.
class PanelProperties : public ViewProperties
{
protected:
    void SetUp() override
    {
        ViewProperties::SetUp();
        m_window = new wxFrame(nullptr, wxID_ANY, L"panel", wxPoint(100, 100), wxSize(300, 200));
        m_panel = new ProbePanel(m_window);
        m_panel->SetName(L"probe-panel");
        // This is the title the GetProperties test expects as the first entry of its text.
        m_panel->setTitle(L"Probe");
        m_window->SetName(L"probe-frame");
        m_window->Show();
        testsupport::runPendingEvents();
    }
    void TearDown() override
    {
        m_window->Destroy();
        testsupport::runPendingEvents();
    }

    // Plain pointers, because the frame owns its child panel and both go when TearDown destroys
    // the frame; neither may be used after that.
    wxFrame* m_window = nullptr;
    ProbePanel* m_panel = nullptr;
};

TEST_F(PanelProperties, GetPropertiesWritesEachPropertyByItsKind)
{
    const Answer answer = m_script.call(m_app, "GetProperties", {named("probe-panel")});
    EXPECT_EQ(answer.hr, kelm::S_OK);
    // The whole text is compared, so order, indent and final newline all count. The category
    // leaves no trace in it: its properties stand beside title and label, and the true flag is
    // written as 1.
    EXPECT_EQ(Script::text(answer), "{\n"
                                    "    \"title\": \"Probe\",\n"
                                    "    \"visible\": 1,\n"
                                    "    \"count\": -3,\n"
                                    "    \"scale\": 2.5,\n"
                                    "    \"label\": \"gauges\"\n"
                                    "}\n");
    // One property at a time, converted as the property holds it.
    const Answer count = get(named("probe-panel"), "count");
    // The type comes from the property's own 32-bit value, unlike the cell sizes and the DPI
    // percentage, which are served as VT_I8.
    EXPECT_EQ(vt(count), kelm::VT_I4);
    EXPECT_EQ(integer(count), -3);
    EXPECT_EQ(Script::text(get(named("probe-panel"), "title")), "Probe");
    // A category's name is no value, and a panel is no grid either.
    EXPECT_EQ(Script::code(get(named("probe-panel"), "behaviour")), kelm::E_INVALIDARG);
    // "Count" is the property's display title; only its key "count" is accepted.
    EXPECT_EQ(Script::code(get(named("probe-panel"), "Count")), kelm::E_INVALIDARG);

    // Without window options there is no fallback to the main window, and a frame that merely
    // contains a panel, as in the next call, does not stand for it.
    EXPECT_EQ(Script::code(m_script.call(m_app, "GetProperties", {VARIANT()})), kelm::E_INVALIDARG);
    EXPECT_EQ(Script::code(m_script.call(m_app, "GetProperties", {named("probe-frame")})), kelm::E_INVALIDARG);
}

TEST_F(PanelProperties, SetPropertiesTakesTheValuesFromPropsOrElseFromTheOptions)
{
    // The window named in the options, the values in props.
    const VARIANT values = options({{"count", VARIANT::fromI4(12)}, {"label", text("screens")}});
    // The values are the first argument and the window options the second.
    EXPECT_EQ(Script::code(m_script.call(m_app, "SetProperties", {values, named("probe-panel")})), kelm::S_OK);
    EXPECT_EQ(m_panel->count(), 12);
    EXPECT_EQ(m_panel->label(), String(L"screens"));
    EXPECT_TRUE(m_panel->visible()) << "a property props does not name stays";

    // One object as both, as scripts written for either reading pass it; and with props no
    // object the options carry the values.
    const VARIANT both = options({{"name", text("probe-panel")}, {"scale", VARIANT::fromR8(0.25)}});
    // The shared object also holds "name", which is no property of the panel; that entry does not
    // make the call fail. The value 0.25 has an exact binary form, so comparing for equality is
    // sound.
    EXPECT_EQ(Script::code(m_script.call(m_app, "SetProperties", {both, both})), kelm::S_OK);
    EXPECT_EQ(m_panel->scale(), 0.25);
    const VARIANT alone =
        options({{"name", text("probe-panel")}, {"visible", VARIANT::fromBool(false)}, {"title", VARIANT()}});
    EXPECT_EQ(Script::code(m_script.call(m_app, "SetProperties", {VARIANT(), alone})), kelm::S_OK);
    EXPECT_FALSE(m_panel->visible());
    EXPECT_EQ(m_panel->title(), String(L"Probe")) << "an empty value sets nothing";

    // The values are the ones accepted above, so it is the target that is refused: first a frame
    // that is no panel, then no window at all.
    EXPECT_EQ(Script::code(m_script.call(m_app, "SetProperties", {values, named("probe-frame")})), kelm::E_INVALIDARG);
    EXPECT_EQ(Script::code(m_script.call(m_app, "SetProperties", {values, VARIANT()})), kelm::E_INVALIDARG);
}

TEST_F(ViewProperties, UseDefaultSettingsSendsLaterSavesToAScratchFileOrBack)
{
    UserSettings& settings = UserSettings::instance();
    // Puts the settings' file path back when the test ends. The settings object is shared, so
    // otherwise later tests would go on with the path chosen here.
    struct Restore
    {
        ~Restore() { settings.setFilePath(path); }
        UserSettings& settings;
        String path;
    } restore{settings, settings.filePath()};

    EXPECT_EQ(set(VARIANT(), "useDefaultSettings", VARIANT::fromBool(true)), kelm::S_OK);
    const String scratch = settings.storePath();
    // After switching to defaults, saves must no longer go to the user's own file; the path
    // differs from it and ends in .tmp.
    EXPECT_NE(scratch, UserSettings::userSettingsPath());
    EXPECT_TRUE(scratch.endsWith(L".tmp")) << scratch.toUtf8();
    EXPECT_EQ(set(VARIANT(), "useDefaultSettings", VARIANT::fromBool(false)), kelm::S_OK);
    EXPECT_EQ(settings.storePath(), UserSettings::userSettingsPath());
}

} // namespace
