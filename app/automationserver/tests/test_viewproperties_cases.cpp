// View properties against real windows: each setter on the kind of window it is for, the
// values of the wrong kind that must leave the window as it was, the device-independent sizes
// under a forced resolution, a panel's own properties read one by one and all at once, and
// the values a script hands SetProperties in one object that also names the panel.
#include "support_serveddesigner.h"

#include "windowcontrol/automationserver_viewproperties.h"

#include "frame/mainframe_appmainframe.h"
#include "panel/mainframe_apppanel.h"

#include "filebrowser_browsesetupdialog.h"
#include "settings_usersettings.h"

#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/edits/kelm_gui_wx_filebrowseedit.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "gui/grid/kelm_gui_wx_treegrid.h"
#include "model/kelm_model.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_property.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"
#include "system/kelm_automationvalue.h"
#include "system/kelm_path.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using automationserver_test::Script;
using automationserver_test::ServedDesigner;
using kelm::ModelIndex;
using kelm::ModelSelection;
using kelm::String;
using kelm::Variant;
using kelm::VARIANT;

namespace {

namespace fs = std::filesystem;
namespace gw = kelm::gui::wx;

// A flat model of rows × 3 columns whose cells read "row,column".
class RowsModel : public kelm::Model
{
public:
    explicit RowsModel(int rows) : m_rows(rows) {}
    using kelm::Model::rowCount;
    // Only the invisible root has rows. Answering m_rows for a valid parent too would give each
    // row children of its own, without end.
    int rowCount(const ModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const ModelIndex&) const override { return 3; }
    String displayText(const ModelIndex& index, int) const override
    {
        return String::Format(L"%d,%d", index.row(), index.column());
    }

private:
    int m_rows;
};

// A property over one value the panel keeps, so that what a script sets outlives the model.
class HeldProperty : public kelm::Property
{
public:
    // The value is held by reference, so the Variant passed in has to live at least as long as the
    // property is read or written.
    HeldProperty(String name, Variant& value) : m_name(std::move(name)), m_value(value) {}
    const String& name() const override { return m_name; }
    const String& label() const override { return m_name; }
    const String& description() const override { return m_name; }
    String valueText() const override { return m_value.toString(); }
    // Text is stored as a string whatever kind the value had before, whereas setFromVariant keeps
    // the kind it is given.
    void setValueText(const String& text) override { m_value = Variant(text); }
    Variant toVariant() const override { return m_value; }
    void setFromVariant(const Variant& value) override { m_value = value; }
    using kelm::Property::createEditor;
    wxWindow* createEditor(kelm::Model*, wxWindow*) override { return nullptr; }
    bool isDefault() const override { return false; }
    void detach() override {}

private:
    String m_name;
    Variant& m_value;
};

// A panel whose properties are a category "Layout" (width, visible), then values of the
// other kinds, then a second "width" after the category: the first match, depth first, is the
// category's.
class ValuesPanel : public AppPanel
{
public:
    // The window name is what the script test puts into its options object to find this panel.
    explicit ValuesPanel(wxWindow* parent) : AppPanel(parent) { SetName(L"viewpropsValuesPanel"); }

    // Each property refers to a field of the panel, so a model built later shows what was written
    // through an earlier one. The order of the calls is the order in which the properties appear
    // in the JSON text.
    void addProperties(kelm::PropertyModel& model) override
    {
        kelm::PropertyCategory* const layout = model.category(L"Layout", L"Layout");
        model.addProperty(kelm::RCPtr<kelm::Property>(new HeldProperty(L"width", width)), layout);
        model.addProperty(kelm::RCPtr<kelm::Property>(new HeldProperty(L"visible", visible)), layout);
        model.addProperty(kelm::RCPtr<kelm::Property>(new HeldProperty(L"title", title)));
        model.addProperty(kelm::RCPtr<kelm::Property>(new HeldProperty(L"ratio", ratio)));
        model.addProperty(kelm::RCPtr<kelm::Property>(new HeldProperty(L"big", big)));
        model.addProperty(kelm::RCPtr<kelm::Property>(new HeldProperty(L"offset", offset)));
        model.addProperty(kelm::RCPtr<kelm::Property>(new HeldProperty(L"share", share)));
        model.addProperty(kelm::RCPtr<kelm::Property>(new HeldProperty(L"count", count)));
        model.addProperty(kelm::RCPtr<kelm::Property>(new HeldProperty(L"width", outerWidth)));
    }

    // The fields cover different kinds, with values that show a wrong conversion: 4000000000 does
    // not fit a signed 32-bit integer, and the largest unsigned 64-bit value does not fit a signed
    // one.
    Variant width = Variant(std::int32_t(120));
    Variant visible = Variant(true);
    Variant title = Variant(String(L"say \"hi\""));
    Variant ratio = Variant(2.5);
    Variant big = Variant(std::numeric_limits<std::uint64_t>::max());
    Variant offset = Variant(std::int64_t(-7));
    Variant share = Variant(0.5f);
    Variant count = Variant(std::uint32_t(4000000000u));
    Variant outerWidth = Variant(std::int32_t(999));
};

// The kinds must agree before the contents count, so a value that arrives as another integer type
// is a mismatch even if the number is the same. Strings are compared through bstrVal, the other
// kinds through llVal.
bool sameVariant(const VARIANT& a, const VARIANT& b)
{
    if (a.vt != b.vt)
        return false;
    return a.vt == kelm::VT_BSTR ? a.bstrVal == b.bstrVal : a.llVal == b.llVal;
}

// Whether some entry of the selection covers the cell.
bool covers(const ModelSelection& selection, int row, int column)
{
    // An entry can stand for a whole row as well as for one cell, so each is asked whether it
    // covers the cell instead of being compared with it. That way a test need not know which form
    // the grid stores.
    for (const ModelIndex& entry : selection) {
        if (ModelSelection::covers(entry, ModelIndex(row, column)))
            return true;
    }
    return false;
}

// The designer's own frame, m_frame, comes from the base. The controls under test live in a
// separate host frame, so each case starts with an empty parent window.
class ViewPropertyCases : public ServedDesigner
{
protected:
    void SetUp() override
    {
        m_host = new wxFrame(nullptr, wxID_ANY, L"view properties", wxPoint(30, 30), wxSize(700, 500));
        m_host->Show();
        // The events raised by showing the frame are handled here, before a case creates its
        // controls and counts their notifications.
        testsupport::runPendingEvents();
    }
    void TearDown() override
    {
        // The resolution case leaves its last override in place, so it is cleared here, where it
        // also happens after a failed case.
        gw::setDpiOverride(0);
        // Destroy only queues a top-level window for deletion. The events run next carry it out,
        // so the host and its children are gone before the following case.
        m_host->Destroy();
        testsupport::runPendingEvents();
    }

    // This calls the setter directly, without a script in between, so the code checked is the one
    // writeViewProperty returns. The frame goes along for names that concern the whole
    // application, such as useDefaultSettings.
    kelm::HRESULT set(wxWindow& target, const wchar_t* name, const Variant& value)
    {
        return automation::writeViewProperty(*m_frame, target, String(name), value);
    }

    wxFrame* m_host = nullptr;   // destroyed in TearDown, with every window made inside it
};

TEST_F(ViewPropertyCases, TextAndCheckedReachTheirControlsAndNoOtherWindow)
{
    auto* const text = new wxTextCtrl(m_host, wxID_ANY, L"before");
    int changes = 0;
    // wxTextCtrl sends wxEVT_TEXT for SetValue but not for ChangeValue, so this counter tells
    // whether the setter took the notifying way.
    text->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++changes; });
    EXPECT_EQ(set(*text, L"text", Variant(String(L"after"))), kelm::S_OK);
    EXPECT_EQ(text->GetValue(), L"after");
    EXPECT_GE(changes, 1) << "the text-changed notification is part of setting the text";

    auto* const box = new wxCheckBox(m_host, wxID_ANY, L"check");
    EXPECT_EQ(set(*box, L"checked", Variant(true)), kelm::S_OK);
    EXPECT_TRUE(box->GetValue());
    // A number serves as a truth value: 0 clears the box that true has just ticked.
    EXPECT_EQ(set(*box, L"checked", Variant(std::int32_t(0))), kelm::S_OK);
    EXPECT_FALSE(box->GetValue());

    auto* const plain = new wxPanel(m_host);
    // These names are known setters, but a plain panel has nothing for them to act on and the call
    // is refused. Other names, such as expand_all, path and current_tab_id, answer S_OK on such a
    // window; the cases below hold them to that.
    for (const wchar_t* name : {L"text", L"checked", L"value", L"maximized", L"selection"})
        EXPECT_EQ(set(*plain, name, Variant(true)), kelm::E_INVALIDARG) << String(name).toUtf8();
    // Names are compared with their case.
    EXPECT_EQ(set(*text, L"Text", Variant(String(L"other"))), kelm::E_INVALIDARG);
    EXPECT_EQ(text->GetValue(), L"after");
}

TEST_F(ViewPropertyCases, SpinBoxValueIsClampedToItsRange)
{
    // The range is 0 to 50 and the start value 10, which none of the cases expects, so a setter
    // that did nothing would fail from the first case on.
    auto* const spin = new gw::SpinBox(m_host, 0, 50, 10);
    struct Case
    {
        Variant value;
        int shown;
    };
    // A number out of range is moved to the nearer end and still counts as success: 500 shows 50
    // and -3 shows 0. Text is accepted if it reads as a number, so "12" shows 12.
    const std::vector<Case> cases = {
        {Variant(std::int32_t(7)), 7},
        {Variant(std::int32_t(500)), 50},
        {Variant(std::int32_t(-3)), 0},
        {Variant(String(L"12")), 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set(*spin, L"value", c.value), kelm::S_OK) << c.value.toString().toUtf8();
        EXPECT_EQ(spin->value(), c.shown) << c.value.toString().toUtf8();
    }
}

TEST_F(ViewPropertyCases, ComboBoxSelectionTakesNumbersAndRunsItsSelectionHandling)
{
    auto* const combo = new gw::ComboBox(m_host, L"", {L"zero", L"one", L"two"});
    std::vector<int> chosen;
    // The signal stands for what the application does when a user picks an entry, so recording its
    // rows shows both that it ran and how often.
    combo->currentIndexChanged.connect([&](int row) { chosen.push_back(row); });

    EXPECT_EQ(set(*combo, L"selection", Variant(std::int32_t(2))), kelm::S_OK);
    EXPECT_EQ(combo->currentRow(), 2);
    // A double is accepted as a row here, unlike in the grid's selection below.
    EXPECT_EQ(set(*combo, L"selection", Variant(1.0)), kelm::S_OK);
    EXPECT_EQ(combo->currentRow(), 1);
    EXPECT_EQ(chosen, (std::vector<int>{2, 1}));

    // The same index again changes nothing, so no handling runs.
    EXPECT_EQ(set(*combo, L"selection", Variant(std::int32_t(1))), kelm::S_OK);
    EXPECT_EQ(chosen.size(), 2u);

    // Text is refused even when it holds a valid row. Row 0 differs from the current row 1, so an
    // accepted value would show up in both checks that follow.
    EXPECT_EQ(set(*combo, L"selection", Variant(String(L"0"))), kelm::E_INVALIDARG);
    EXPECT_EQ(combo->currentRow(), 1);
    EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(ViewPropertyCases, GridSelectionByRowNumberOrByItsJsonText)
{
    RowsModel model(8);
    auto* const grid = new gw::ModelGrid(m_host);
    grid->SetSize(400, 300);
    grid->setModel(&model);

    EXPECT_EQ(set(*grid, L"selection", Variant(std::int32_t(3))), kelm::S_OK);
    // A row number selects the row in all three columns, and the rows on either side must stay out
    // of it.
    for (int column = 0; column < 3; ++column) {
        EXPECT_TRUE(covers(grid->selection(), 3, column)) << column;
        EXPECT_FALSE(covers(grid->selection(), 2, column)) << column;
        EXPECT_FALSE(covers(grid->selection(), 4, column)) << column;
    }

    // The grid's own text of a selection is read back into the same selection.
    const std::string text = ModelSelection(ModelIndex(5, 1)).toJsonText(model);
    EXPECT_EQ(set(*grid, L"selection", Variant(String::fromUtf8(text))), kelm::S_OK);
    EXPECT_TRUE(covers(grid->selection(), 5, 1));
    // The new selection replaces the old one: row 3, selected by number before, is no longer
    // covered.
    EXPECT_FALSE(covers(grid->selection(), 3, 0));

    // A double is not a row number: its text "3" is no selection, and nothing changes.
    for (const Variant& bad : {Variant(3.0), Variant(String(L"{not json")), Variant(String(L"[[99, 0]]"))}) {
        // The texts fail for different reasons: one is not JSON, the other is well formed but
        // names row 99 of a model with 8 rows. Cell (3, 0) is checked because it would be covered
        // if 3.0 were taken as row 3.
        EXPECT_EQ(set(*grid, L"selection", bad), kelm::E_INVALIDARG) << bad.toString().toUtf8();
        EXPECT_TRUE(covers(grid->selection(), 5, 1)) << bad.toString().toUtf8();
        EXPECT_FALSE(covers(grid->selection(), 3, 0)) << bad.toString().toUtf8();
    }
    // The model is a local and dies at the end of this body, while the grid lives until TearDown.
    // Without this line the grid would keep a pointer to a destroyed model.
    grid->setModel(nullptr);
}

TEST_F(ViewPropertyCases, ExpandAllOpensAndClosesEveryRowOfATreeGridAndLeavesOtherWindows)
{
    kelm::PropertyModel model;
    Variant a(std::int32_t(1)), b(std::int32_t(2)), c(std::int32_t(3));
    // Each property gets a category of its own, which gives the tree three top-level rows that
    // each have a child to show or hide.
    model.addProperty(kelm::RCPtr<kelm::Property>(new HeldProperty(L"a", a)), model.category(L"First", L"First"));
    model.addProperty(kelm::RCPtr<kelm::Property>(new HeldProperty(L"b", b)), model.category(L"Second", L"Second"));
    model.addProperty(kelm::RCPtr<kelm::Property>(new HeldProperty(L"c", c)), model.category(L"Third", L"Third"));
    auto* const tree = new gw::TreeGrid(m_host);
    tree->SetSize(400, 300);
    tree->setModel(&model);
    const ModelIndex root;

    // The third pass opens rows known to be closed, so the result does not depend on the state in
    // which the tree started.
    for (const bool expanded : {true, false, true}) {
        EXPECT_EQ(set(*tree, L"expand_all", Variant(expanded)), kelm::S_OK);
        for (int row = 0; row < model.rowCount(root); ++row)
            EXPECT_EQ(model.isExpanded(model.index(row, 0, root)), expanded) << row << " after " << expanded;
    }

    auto* const plain = new wxPanel(m_host);
    // A window without rows to expand accepts the name and does nothing, which counts as success.
    EXPECT_EQ(set(*plain, L"expand_all", Variant(true)), kelm::S_OK);
    // The tree outlives the local model, so it has to let go of it here.
    tree->setModel(nullptr);
}

TEST_F(ViewPropertyCases, ScrollReplacesOneCoordinateOfAGridOrAScrolledWindow)
{
    // 400 rows in a grid 120 pixels high leave far more to scroll than the 200 pixels asked for
    // below, so the end of the content does not limit the offset.
    RowsModel model(400);
    auto* const grid = new gw::ModelGrid(m_host);
    grid->SetSize(120, 120);
    grid->setModel(&model);
    testsupport::runPendingEvents();

    // The grid settles on whole rows, so the offset it reaches by itself is the measure.
    int x = -1, y = -1;
    // The offsets reached for 200 and 40 are recorded first through the grid's own scrolling, and
    // the setter then has to arrive at the same ones.
    grid->scrollToPoint(wxPoint(0, 200));
    grid->scrollOffset(&x, &y);
    const wxPoint at200(x, y);
    grid->scrollToPoint(wxPoint(0, 40));
    grid->scrollOffset(&x, &y);
    const wxPoint at40(x, y);
    // If both requests settled on the same offset, the checks below would pass even with a setter
    // that does nothing, so the test stops here.
    ASSERT_NE(at200, at40);

    // The grid stands at the offset for 40 now, so reaching the one for 200 takes a real move. The
    // way back is asked for as text, which is accepted when it reads as a number.
    EXPECT_EQ(set(*grid, L"scroll_y", Variant(std::int32_t(200))), kelm::S_OK);
    grid->scrollOffset(&x, &y);
    EXPECT_EQ(wxPoint(x, y), at200);
    EXPECT_EQ(set(*grid, L"scroll_y", Variant(String(L"40"))), kelm::S_OK);
    grid->scrollOffset(&x, &y);
    EXPECT_EQ(wxPoint(x, y), at40);

    auto* const scrolled = new wxScrolledWindow(m_host, wxID_ANY, wxPoint(200, 0), wxSize(100, 100));
    // With one pixel per scroll unit, the position read back equals the pixels asked for, so 30
    // must give 30. The area of 1000 by 1000 exceeds the window in both directions, which makes
    // the untouched vertical 0 a meaningful check.
    scrolled->SetScrollbars(1, 1, 1000, 1000);
    testsupport::runPendingEvents();
    EXPECT_EQ(set(*scrolled, L"scroll_x", Variant(std::int32_t(30))), kelm::S_OK);
    EXPECT_EQ(scrolled->GetScrollPos(wxHORIZONTAL), 30);
    EXPECT_EQ(scrolled->GetScrollPos(wxVERTICAL), 0);
    // As in the other grid cases, the local model must be detached before it goes out of scope.
    grid->setModel(nullptr);
}

TEST_F(ViewPropertyCases, CurrentTabIdShowsThePageWhoseWindowExists)
{
    auto* const tabs = new gw::TabControl(m_host);
    // The pages of a tab control are children of its page area, while those of a PageContainer
    // further down are children of the container itself.
    auto* const first = new wxPanel(tabs->pageArea());
    auto* const second = new wxPanel(tabs->pageArea());
    gw::TabBarItem info;
    info.title = L"first";
    tabs->addPage(first, info);
    info.title = L"second";
    tabs->addPage(second, info);
    // Starting on the first page makes the switch to the second a visible change.
    tabs->setCurrentPage(first);

    // The value is the window identifier of the page, not its position among the tabs.
    EXPECT_EQ(set(*tabs, L"current_tab_id", Variant(std::int32_t(second->GetId()))), kelm::S_OK);
    EXPECT_EQ(tabs->currentPage().window(), second);

    auto* const pages = new gw::PageContainer(m_host);
    auto* const one = new wxPanel(pages);
    auto* const two = new wxPanel(pages);
    pages->addPage(one);
    pages->addPage(two);
    pages->setCurrentPage(one);
    // The identifier may also come as text, here the decimal digits of the second page's number.
    EXPECT_EQ(set(*pages, L"current_tab_id", Variant(String(std::to_wstring(two->GetId())))), kelm::S_OK);
    EXPECT_EQ(pages->currentPage(), two);

    // An identifier no window has leaves both where they are.
    const int nobody = wxWindow::NewControlId();
    // NewControlId reserves an identifier that no window carries, so the lookup has to fail
    // however many windows the test has made.
    EXPECT_EQ(set(*tabs, L"current_tab_id", Variant(std::int32_t(nobody))), kelm::E_INVALIDARG);
    EXPECT_EQ(tabs->currentPage().window(), second);
    EXPECT_EQ(set(*pages, L"current_tab_id", Variant(std::int32_t(nobody))), kelm::E_INVALIDARG);
    EXPECT_EQ(pages->currentPage(), two);

    auto* const plain = new wxPanel(m_host);
    // A window without pages takes the name without effect and reports success, although the
    // identifier belongs to a window that exists.
    EXPECT_EQ(set(*plain, L"current_tab_id", Variant(std::int32_t(first->GetId()))), kelm::S_OK);
}

TEST_F(ViewPropertyCases, ValuesOfTheWrongKindChangeNothing)
{
    auto* const spin = new gw::SpinBox(m_host, 0, 50, 10);
    auto* const tabs = new gw::TabControl(m_host);
    auto* const page = new wxPanel(tabs->pageArea());
    tabs->addPage(page, gw::TabBarItem());
    auto* const plain = new wxPanel(m_host, wxID_ANY, wxPoint(5, 6), wxSize(70, 80));
    // The rectangle is taken from the panel after it is made, so the final comparison does not
    // rely on wx keeping the requested numbers exactly.
    const wxRect placed = plain->GetRect();

    struct Case
    {
        wxWindow* target;
        const wchar_t* name;
    };
    // Each of these names accepts a number, and several take one written as text, so "plenty" is
    // refused for its content and not for being a string.
    const std::vector<Case> cases = {
        {spin, L"value"},       {tabs, L"current_tab_id"}, {plain, L"width_px"},
        {plain, L"pos_y_px"},   {plain, L"width_dp"},      {plain, L"pos_x_dp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set(*c.target, c.name, Variant(String(L"plenty"))), kelm::E_INVALIDARG) << String(c.name).toUtf8();
    }
    // The value stays 10. Text read as 0 would also have been within the range and would show
    // here.
    EXPECT_EQ(spin->value(), 10);
    EXPECT_EQ(tabs->currentPage().window(), page);
    EXPECT_EQ(plain->GetRect(), placed);
}

TEST_F(ViewPropertyCases, DeviceIndependentSizesFollowTheResolutionAndPixelsDoNot)
{
    auto* const plain = new wxPanel(m_host, wxID_ANY, wxPoint(10, 20), wxSize(60, 40));
    struct Case
    {
        unsigned dpi;
        const wchar_t* name;
        int value;
        wxRect expected;
    };
    // The cases build on each other, each starting from the rectangle the one before left, so
    // their order matters. Device-independent values are scaled by the resolution over 96: at 144,
    // 100 becomes 150, 50 becomes 75 and -10 becomes -15, while at 96 100 stays 100. The names
    // ending in _px take the number as it is. A change of resolution alone moves nothing: the case
    // at 96 alters only the width.
    const std::vector<Case> cases = {
        {144, L"width_dp", 100, wxRect(10, 20, 150, 40)},
        {144, L"height_dp", 50, wxRect(10, 20, 150, 75)},
        {144, L"pos_x_dp", 20, wxRect(30, 20, 150, 75)},
        {144, L"pos_y_dp", -10, wxRect(30, -15, 150, 75)},
        {96, L"width_dp", 100, wxRect(30, -15, 100, 75)},
        {144, L"width_px", 64, wxRect(30, -15, 64, 75)},
        {144, L"height_px", 33, wxRect(30, -15, 64, 33)},
        {144, L"pos_x_px", 7, wxRect(7, -15, 64, 33)},
        {144, L"pos_y_px", -2, wxRect(7, -2, 64, 33)},
    };
    for (const Case& c : cases) {
        gw::setDpiOverride(c.dpi);
        EXPECT_EQ(set(*plain, c.name, Variant(std::int32_t(c.value))), kelm::S_OK) << String(c.name).toUtf8();
        EXPECT_EQ(plain->GetRect(), c.expected) << String(c.name).toUtf8() << " at " << c.dpi;
    }
}

TEST_F(ViewPropertyCases, PathReachesTheFileEditAsIfTypedAndNothingElse)
{
    auto* const edit = new gw::FileBrowseEdit(m_host, L"...");
    std::vector<std::string> changed;
    edit->pathChanged.connect([&](const String& path) { changed.push_back(path.toUtf8()); });
    // The case does not create this file; the edit has to take the path as plain text, as it would
    // from the keyboard.
    const String path = String::fromUtf8((m_dir.path() / "setups" / "chosen.scrm").string());
    EXPECT_EQ(set(*edit, L"path", Variant(path)), kelm::S_OK);
    EXPECT_EQ(edit->path(), path);
    // Exactly one notification is expected, carrying the complete path, so a setter that entered
    // it piece by piece would fail.
    EXPECT_EQ(changed, (std::vector<std::string>{path.toUtf8()}));

    auto* const plain = new wxPanel(m_host);
    // On a window that is neither a file edit nor a setup browser, both names succeed without
    // effect.
    EXPECT_EQ(set(*plain, L"path", Variant(path)), kelm::S_OK);
    EXPECT_EQ(set(*plain, L"name_filter", Variant(String(L"*.x"))), kelm::S_OK);
}

TEST_F(ViewPropertyCases, PathAndNameFilterDriveTheSetupBrowser)
{
    const fs::path folder = m_dir.path() / "browsed";
    fs::create_directories(folder / "inner");
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the dialog lists the folder.
    std::ofstream(folder / "picked.scrm") << "x";
    // The dialog lives on the stack and is destroyed at the end of the body, before TearDown
    // destroys its parent.
    gw::BrowseSetupDialog dialog(m_host, L"Open", 0, String(), 0);

    // A folder's path opens that folder. The path of a file, tried next, opens the folder
    // containing it and selects the file, which also takes the browser back up out of "inner".
    EXPECT_EQ(set(dialog, L"path", Variant(String::fromUtf8((folder / "inner").string()))), kelm::S_OK);
    EXPECT_EQ(fs::path(dialog.currentFolder().toUtf8()), folder / "inner");

    EXPECT_EQ(set(dialog, L"path", Variant(String::fromUtf8((folder / "picked.scrm").string()))), kelm::S_OK);
    EXPECT_EQ(fs::path(dialog.currentFolder().toUtf8()), folder);
    EXPECT_EQ(fs::path(dialog.selectedPath().toUtf8()), folder / "picked.scrm");

    EXPECT_EQ(set(dialog, L"name_filter", Variant(String(L"pick*"))), kelm::S_OK);
    EXPECT_EQ(dialog.filterText(), L"pick*");
}

TEST_F(ViewPropertyCases, UseDefaultSettingsMovesTheStoreAndReloadsWhatIsThere)
{
    UserSettings& settings = UserSettings::instance();
    // The settings are one shared instance, so the file in use is remembered here and put back at
    // the end.
    const String before = settings.filePath();
    const String key = L"viewpropsCases/probe";
    settings.setValue(key, Variant(String(L"in memory")));

    // A fresh scratch file that does not exist yet: the values in memory stay.
    EXPECT_EQ(set(*m_frame, L"useDefaultSettings", Variant(true)), kelm::S_OK);
    // The store path is read only after the switch, when it names the scratch file. That file is
    // not there yet, so there is nothing to load over the value in memory.
    const std::string scratch = settings.storePath().toUtf8();
    EXPECT_EQ(fs::path(scratch).extension(), ".tmp");
    EXPECT_FALSE(fs::exists(scratch));
    EXPECT_EQ(settings.value(key, Variant()).toString(), L"in memory");

    // The default file, written with another value, is read back.
    const String defaultPath = UserSettings::userSettingsPath();
    // The order matters: the value is saved to the default file and then blanked in memory, so
    // "from the file" can only come back if switching to the default store really reads it.
    settings.setValue(key, Variant(String(L"from the file")));
    settings.save(defaultPath);
    ASSERT_TRUE(fs::exists(defaultPath.toUtf8()));
    settings.setValue(key, Variant(nullptr));
    EXPECT_EQ(set(*m_frame, L"useDefaultSettings", Variant(false)), kelm::S_OK);
    EXPECT_EQ(fs::path(settings.storePath().toUtf8()), fs::path(defaultPath.toUtf8()));
    EXPECT_EQ(fs::path(defaultPath.toUtf8()).filename(), "user_settings.xml");
    EXPECT_EQ(settings.value(key, Variant()).toString(), L"from the file");

    // The probe value, the file and the path are all undone, because the shared settings carry
    // over into the tests that follow.
    settings.setValue(key, Variant(nullptr));
    fs::remove(defaultPath.toUtf8());
    settings.setFilePath(before);
}

TEST_F(ViewPropertyCases, PanelPropertiesReadOneByOneAsTheirAutomationValues)
{
    auto* const panel = new ValuesPanel(m_host);
    struct Case
    {
        const wchar_t* name;
        // This points at the panel's own field, so the expected value is whatever the panel holds
        // and is not written down a second time.
        const Variant* value;
    };
    // "width" is the category's, found first depth first; the later one is never reached.
    const std::vector<Case> cases = {
        {L"width", &panel->width},   {L"visible", &panel->visible}, {L"title", &panel->title},
        {L"ratio", &panel->ratio},   {L"big", &panel->big},         {L"offset", &panel->offset},
        {L"share", &panel->share},   {L"count", &panel->count},
    };
    for (const Case& c : cases) {
        VARIANT read;
        EXPECT_EQ(automation::readViewProperty(*m_frame, panel, String(c.name), nullptr, read), kelm::S_OK)
            << String(c.name).toUtf8();
        VARIANT expected;
        // The expected side goes through the library's own conversion, so the check is that the
        // reader delivers the same kind and content as that conversion, not merely an equal
        // number.
        kelm::variantToVARIANT(*c.value, expected);
        EXPECT_TRUE(sameVariant(read, expected)) << String(c.name).toUtf8() << " vt " << read.vt << " against "
                                                 << expected.vt;
    }
    VARIANT missing;
    // "Layout" exists in the model but is a category, which has no value to read, and "height"
    // exists nowhere. Both are refused alike.
    EXPECT_EQ(automation::readViewProperty(*m_frame, panel, L"Layout", nullptr, missing), kelm::E_INVALIDARG);
    EXPECT_EQ(automation::readViewProperty(*m_frame, panel, L"height", nullptr, missing), kelm::E_INVALIDARG);
}

TEST_F(ViewPropertyCases, PanelPropertiesAsOneJsonObjectByKind)
{
    auto* const panel = new ValuesPanel(m_host);
    VARIANT result;
    ASSERT_EQ(automation::readPanelProperties(panel, result), kelm::S_OK);
    ASSERT_EQ(result.vt, kelm::VT_BSTR);
    // The categories leave no trace in the text: their properties stand at the top level, in
    // depth-first order. Both "width" entries appear, 120 from the category and 999 from the later
    // one, although reading by name reaches only the first. Booleans are written as 1 or 0.
    EXPECT_EQ(kelm::stringFromBSTR(result.bstrVal).toUtf8(),
              "{\n"
              "    \"width\": 120,\n"
              "    \"visible\": 1,\n"
              "    \"title\": \"say \\\"hi\\\"\",\n"
              "    \"ratio\": 2.5,\n"
              "    \"big\": 18446744073709551615,\n"
              "    \"offset\": -7,\n"
              "    \"share\": 0.5,\n"
              "    \"count\": 4000000000,\n"
              "    \"width\": 999\n"
              "}\n");

    // Only a panel has properties to list, so another kind of window and no window at all give the
    // same code.
    auto* const plain = new wxPanel(m_host);
    VARIANT none;
    EXPECT_EQ(automation::readPanelProperties(plain, none), kelm::E_INVALIDARG);
    EXPECT_EQ(automation::readPanelProperties(nullptr, none), kelm::E_INVALIDARG);
}

// Through a script: one options object names the panel and carries the values, and is passed
// as both arguments; an empty value leaves its property alone.
TEST_F(ViewPropertyCases, SetPropertiesFromOneObjectPassedAsBothArguments)
{
    auto* const panel = new ValuesPanel(m_host);
    const std::uint64_t app = m_script.createApplication();
    ASSERT_NE(app, 0u);
    // The same object plays two roles: "name" finds the window, and the other entries are the
    // values to set. The panel has no property called "name", and the call must succeed all the
    // same.
    const std::uint64_t both = m_script.options(app, {{"name", VARIANT::fromString(L"viewpropsValuesPanel")},
                                                      {"width", VARIANT::fromI4(50)},
                                                      {"ratio", VARIANT::fromR8(3.25)},
                                                      {"title", VARIANT()}});
    const VARIANT handle = automation::testing::handleArgument(both);
    EXPECT_EQ(Script::code(m_script.call(app, "SetProperties", {handle, handle})), kelm::S_OK);
    // The value reaches the category's "width", the first match depth first, just as in reading.
    EXPECT_EQ(panel->width.toInt32(), 50);
    EXPECT_EQ(panel->ratio.toDouble(), 3.25);
    // The title came as an empty value and keeps its initial text instead of being cleared.
    EXPECT_EQ(panel->title.toString(), L"say \"hi\"");

    // Values kept apart from the object that names the window.
    const std::uint64_t window = m_script.options(app, {{"name", VARIANT::fromString(L"viewpropsValuesPanel")}});
    const std::uint64_t values = m_script.options(app, {{"ratio", VARIANT::fromR8(1.5)}});
    // The values come first and the object naming the window second. Passing one object twice, as
    // above, hides that order, so this call is the one that checks it.
    EXPECT_EQ(Script::code(m_script.call(app, "SetProperties", {automation::testing::handleArgument(values),
                                                                automation::testing::handleArgument(window)})),
              kelm::S_OK);
    EXPECT_EQ(panel->ratio.toDouble(), 1.5);

    // Read back through the member: the panel's value as the script sees it.
    const automation::testing::Answer read =
        m_script.call(app, "GetProperty", {VARIANT::fromString(L"width"), automation::testing::handleArgument(window)});
    EXPECT_EQ(read.hr, kelm::S_OK);
    // Only the presence of a value is checked here; the exact kinds are covered by the case that
    // reads the properties one by one.
    EXPECT_NE(read.result.kind(), kelm::JsonValue::Kind::Null);

    // The object carries a valid width but names a window that does not exist. The call has to
    // fail, and the 7 must not end up in the panel, which still holds the 50 set first.
    const std::uint64_t nowhere = m_script.options(app, {{"name", VARIANT::fromString(L"viewpropsNoSuchWindow")},
                                                         {"width", VARIANT::fromI4(7)}});
    const VARIANT lost = automation::testing::handleArgument(nowhere);
    EXPECT_EQ(Script::code(m_script.call(app, "SetProperties", {lost, lost})), kelm::E_INVALIDARG);
    EXPECT_EQ(panel->width.toInt32(), 50);
}

} // namespace
