/*
 * Maps the property names a script uses onto live windows. A read tries the application-wide names
 * first, which need no target, then an application panel's own properties, then the sidebar flags
 * and last the grid's cells. A write turns the name into a ViewSetter, checks that the value
 * converts, and only then hands it to the code for that setter, which finds out by dynamic_cast
 * whether the target suits. The two functions for whole panels build a fresh PropertyModel from
 * the panel and walk it in the same order. Changes land in the windows, the dock nodes and the
 * shared UserSettings; nothing is cached here.
 */
#include "windowcontrol/automationserver_viewproperties.h"

#include "windowcontrol/automationserver_selectiontext.h"

#include "docked/docking_dockedwindow.h"
#include "docked/docking_dockedwindowpanel.h"
#include "main/docking_maindockpanel.h"
#include "main/docking_windowglue.h"
#include "tree/docking_panel.h"

#include "frame/mainframe_appmainframe.h"
#include "panel/mainframe_apppanel.h"
#include "preferences/mainframe_preferencesdialog.h"
#include "tab/mainframe_configuretab.h"

#include "filebrowser_browsesetupdialog.h"

#include "settings_usersettings.h"

#include "document/setup_tempfolder.h"

#include "core/kelm_rcobject.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/buttons/kelm_gui_wx_bitmapbutton.h"
#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/edits/kelm_gui_wx_filebrowseedit.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "gui/grid/kelm_gui_wx_treegrid.h"
#include "model/kelm_model.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"
#include "system/kelm_dispatch.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"
#include "xml/kelm_jsonwriter.h"

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>

#include <array>
#include <string>

namespace automation {

namespace gw = kelm::gui::wx;
using kelm::String;
using kelm::Variant;
using kelm::VariantKind;

ViewSetter viewSetterOf(const String& name)
{
    // The count has to match the rows: too low does not compile, too high leaves entries with a
    // null name for the loop below to compare.
    static const std::array<std::pair<const wchar_t*, ViewSetter>, 25> table = {{
        {L"pinned", ViewSetter::Pinned},
        {L"useDefaultSettings", ViewSetter::UseDefaultSettings},
        {L"selection", ViewSetter::Selection},
        {L"expand_all", ViewSetter::ExpandAll},
        {L"scroll_x", ViewSetter::ScrollX},
        {L"scroll_y", ViewSetter::ScrollY},
        {L"text", ViewSetter::Text},
        {L"checked", ViewSetter::Checked},
        {L"maximized", ViewSetter::Maximized},
        {L"width_dp", ViewSetter::WidthDp},
        {L"height_dp", ViewSetter::HeightDp},
        {L"pos_x_dp", ViewSetter::PosXDp},
        {L"pos_y_dp", ViewSetter::PosYDp},
        {L"width_px", ViewSetter::WidthPx},
        {L"height_px", ViewSetter::HeightPx},
        {L"pos_x_px", ViewSetter::PosXPx},
        {L"pos_y_px", ViewSetter::PosYPx},
        {L"float", ViewSetter::Float},
        {L"path", ViewSetter::Path},
        {L"name_filter", ViewSetter::NameFilter},
        {L"current_tab_id", ViewSetter::CurrentTabId},
        {L"preferences_page_id", ViewSetter::PreferencesPageId},
        {L"value", ViewSetter::Value},
        {L"expand_sidebar", ViewSetter::ExpandSidebar},
        {L"lock_sidebar", ViewSetter::LockSidebar},
    }};
    for (const auto& [text, setter] : table)
        if (name == text)
            return setter;
    // writeViewProperty answers E_INVALIDARG for this, so an unknown name changes nothing.
    return ViewSetter::None;
}

// Replaces one side of present and keeps the other three: (10, 20, 300, 200) with WidthPx and 500
// becomes (10, 20, 500, 200). The dp and px setters share a branch because value is in pixels by
// now; placementValue has done the scaling.
wxRect placedRect(ViewSetter setter, const wxRect& present, int value)
{
    wxRect placed = present;
    switch (setter) {
    case ViewSetter::WidthDp:
    case ViewSetter::WidthPx: placed.width = value; break;
    case ViewSetter::HeightDp:
    case ViewSetter::HeightPx: placed.height = value; break;
    case ViewSetter::PosXDp:
    case ViewSetter::PosXPx: placed.x = value; break;
    case ViewSetter::PosYDp:
    case ViewSetter::PosYPx: placed.y = value; break;
    default: break;
    }
    return placed;
}

// The cell's rectangle is relative to the scrolled view, which starts after the headers, so the
// positions gain the header sizes: x = 100 beside a row header 40 wide gives cell_x 140. Width and
// height need no such shift.
std::optional<std::int64_t> cellRectValue(const String& name, const wxRect& inView, int rowHeaderWidth,
                                          int columnHeaderHeight)
{
    if (name == L"cell_x")
        return inView.x + rowHeaderWidth;
    if (name == L"cell_y")
        return inView.y + columnHeaderHeight;
    if (name == L"cell_w")
        return inView.width;
    if (name == L"cell_h")
        return inView.height;
    // Not an error yet: readGridProperty goes on to the other grid names when it gets nothing.
    return std::nullopt;
}

// Flattens one level: a category at the root is replaced by its direct children, while children of
// any other root node are left out. The pointers are borrowed from the model's nodes, so the model
// has to outlive the list.
std::vector<kelm::Property*> panelProperties(const kelm::PropertyModel& model)
{
    std::vector<kelm::Property*> properties;
    for (const kelm::RCPtr<kelm::PropertyNode>& node : model.root().children) {
        if (node->property->isCategory()) {
            for (const kelm::RCPtr<kelm::PropertyNode>& child : node->children)
                properties.push_back(child->property.get());
        } else {
            properties.push_back(node->property.get());
        }
    }
    return properties;
}

std::string propertiesJsonText(const std::vector<std::pair<String, Variant>>& properties)
{
    std::string text;
    kelm::JsonWriter<std::string> writer(text, 4);
    writer.beginObject();
    for (const auto& [name, value] : properties) {
        writer.putKey(name.toUtf8());
        // The kind decides the JSON form. A Bool is written as 1 or 0, not as true or false, and a
        // kind without a case of its own goes out as its text.
        switch (value.kind()) {
        case VariantKind::Bool: writer.putInteger(static_cast<std::int32_t>(value.toBool() ? 1 : 0)); break;
        // Kept apart from the other whole numbers because the upper half of its range, such as
        // 18446744073709551615, does not fit the signed 64-bit path below.
        case VariantKind::UInt64: writer.putNumberText(std::to_string(value.toUInt64())); break;
        case VariantKind::Int32:
        case VariantKind::UInt32:
        case VariantKind::Int64: writer.putNumberText(std::to_string(value.toInt64())); break;
        case VariantKind::Double:
        case VariantKind::Float: writer.putNumber(value.toDouble()); break;
        default: writer.putString(value.toString().toUtf8()); break;
        }
    }
    writer.endObject();
    return text;
}

namespace {

// Depth first, a node before its children. A category only groups: a script reading its name
// means no value, so its children are searched instead.
const kelm::Property* findValueProperty(const kelm::PropertyNode& node, const String& name)
{
    for (const kelm::RCPtr<kelm::PropertyNode>& child : node.children) {
        if (!child->property->isCategory() && child->property->name() == name)
            return child->property.get();
        // Descends into every child, not only categories, so this search reaches deeper than
        // panelProperties does. The first match wins, and the pointer stays valid only as long as
        // the model.
        if (const kelm::Property* const found = findValueProperty(*child, name))
            return found;
    }
    return nullptr;
}

kelm::VARIANT int64Value(std::int64_t value)
{
    // The tag tells a reader which member holds the value, so the two are set together.
    kelm::VARIANT result;
    result.vt = kelm::VT_I8;
    result.llVal = value;
    return result;
}

String mainWindowTitle(const AppMainFrame& main)
{
    return String(main.GetTitle());
}

// The cell's JSON text in the grid's model; a plain grid has none, and its cells are named
// by row and column alone.
std::string cellSelectionText(gw::AbstractGrid& grid, int row, int column)
{
    const kelm::ModelSelection cell(grid.indexOf(row, column));
    if (const kelm::Model* const model = grid.model())
        return cell.toJsonText(*model);
    // The writer takes a model by reference, so an empty one stands in where the grid has none.
    const kelm::RCPtr<kelm::Model> flat = kelm::makeRC<kelm::Model>();
    return cell.toJsonText(*flat);
}

kelm::HRESULT readGridProperty(gw::AbstractGrid& grid, const String& name, kelm::IDispatch* options, kelm::VARIANT& result)
{
    // Both kinds of grid property use these: the cell_ names for the cell to measure, gridFindText
    // for the row handed to the search and the column whose text is compared.
    const int row = kelm::readOption(L"row", options).toInt32();
    const int column = kelm::readOption(L"col", options).toInt32();
    gw::GridHeader* const rowHeader = grid.rowHeader();
    gw::GridHeader* const columnHeader = grid.columnHeader();
    // A grid without a header on one side adds 0 for it. The rectangle is worked out before the
    // name is known to be a cell_ one, and is dropped when it is not.
    const std::optional<std::int64_t> cell =
        cellRectValue(name, grid.cellRectInView(row, column), rowHeader != nullptr ? rowHeader->headerSize().x : 0,
                      columnHeader != nullptr ? columnHeader->headerSize().y : 0);
    if (cell) {
        result = int64Value(*cell);
        return kelm::S_OK;
    }
    if (name != L"gridFindText")
        return kelm::E_INVALIDARG;
    // The grid's own find compares without case for type-to-find; a script names one text.
    const String text = kelm::readStringOption(L"text", options);
    const int found =
        findRowWithText(text, row, grid.rowAxis().count(), [&](int r) { return grid.cellText(r, column); });
    // No match is a successful answer with an empty text. A match is given in the grid's selection
    // form, so a script can hand it back as the "selection" property.
    result = kelm::VARIANT::fromString(found < 0 ? String() : String::fromUtf8(cellSelectionText(grid, found, column)));
    return kelm::S_OK;
}

// Tells a row number from a selection text by the value's kind, not its size: an integer 3 is a
// row, a double 3 is not. Bool counts as whole too.
bool isWholeNumber(const Variant& value)
{
    switch (value.kind()) {
    case VariantKind::Bool:
    case VariantKind::Int32:
    case VariantKind::UInt32:
    case VariantKind::Int64:
    case VariantKind::UInt64: return true;
    default: return false;
    }
}

kelm::HRESULT setGridSelection(gw::AbstractGrid& grid, const Variant& value)
{
    kelm::ModelSelection selection;
    if (isWholeNumber(value)) {
        // A row number selects the entire row, from column 0 to the last column.
        const int row = value.toInt32();
        const kelm::ModelIndex from = grid.indexOf(row, 0);
        const kelm::ModelIndex to = grid.indexOf(row, grid.lastColumn());
        // selectRange needs the model the two indexes belong to; a plain grid has none and adds
        // the bare range.
        if (const kelm::Model* const model = grid.model())
            selection.selectRange(from, to, *model);
        else
            selection.addRange(from, to);
    } else {
        // A double or a text alike is the selection's JSON text; a number written as 3.0 is
        // not a row there.
        // A grid without a model bounds the cells by its own rows and columns.
        const SelectionExtent extent{grid.rowAxis().count(), grid.colAxis().count()};
        // Read into a local selection that reaches the grid only further down, so a text that
        // cannot be read leaves the grid's present selection as it was.
        const SelectionTextResult read = readSelectionText(grid.model(), value.toString().toUtf8(), selection, extent);
        if (!read.ok)
            return kelm::E_INVALIDARG;
    }
    grid.setSelection(selection);
    return kelm::S_OK;
}

kelm::HRESULT setSelection(wxWindow& target, const Variant& value)
{
    if (auto* const grid = dynamic_cast<gw::AbstractGrid*>(&target))
        return setGridSelection(*grid, value);
    if (auto* const combo = dynamic_cast<gw::ComboBox*>(&target)) {
        // A combo box knows entries by index only, so the JSON text a grid accepts is refused
        // here.
        if (!value.isNumeric())
            return kelm::E_INVALIDARG;
        // The synchronising step runs only when setSelection reports true; the script gets S_OK
        // either way.
        if (combo->setSelection(value.toInt32()))
            combo->syncSelection();
        return kelm::S_OK;
    }
    return kelm::E_INVALIDARG;
}

void setScroll(wxWindow& target, int orientation, int value)
{
    if (auto* const grid = dynamic_cast<gw::AbstractGrid*>(&target)) {
        int x = 0, y = 0;
        // scrollToPoint takes both axes at once, so the present offset supplies the one that is to
        // stay: from (40, 100), a vertical 250 scrolls to (40, 250).
        grid->scrollOffset(&x, &y);
        grid->scrollToPoint(orientation == wxHORIZONTAL ? wxPoint(value, y) : wxPoint(x, value));
    } else {
        target.SetScrollPos(orientation, value, true);
    }
    // Refresh only marks the window; Update paints it before the call returns, so a script's next
    // step does not meet the old picture.
    target.Refresh(true);
    target.Update();
}

// A docked window's frame panel is placed by its node: the node's fractions first follow its
// present rectangle within the dock panel, so the next layout of the panel keeps the new place.
void placeWindow(wxWindow& target, ViewSetter setter, int value)
{
    // A frame panel without an owning node falls through and is placed like any other window.
    if (auto* const framePanel = dynamic_cast<docking::DockedWindowPanel*>(&target)) {
        if (docking::DockedWindow* const docked = framePanel->owner()) {
            // The present rectangle comes from the node and not from the window, because the node
            // is what the next layout goes by.
            const docking::DockSizeInfo& info = docked->sizeInfo;
            const wxRect present(info.horz.position, info.vert.position, info.horz.size, info.vert.size);
            if (const docking::DockPanel* const panel = docked->dockPanel())
                docking::placementFractions(docked->sizeInfo, present, wxRect(panel->GetClientSize()));
            const wxRect placed = placedRect(setter, present, value);
            docked->setRect(placed.x, placed.y, placed.width, placed.height, 0);
            docked->layout();
            // Placing the node is enough; going on would move the panel a second time as an
            // ordinary window.
            return;
        }
    }
    const wxRect placed = placedRect(setter, target.GetRect(), value);
    // Position and size are compared separately, so a pure move does not cost a new layout of the
    // children, and a value equal to the present one does nothing.
    if (placed.GetPosition() != target.GetPosition())
        target.Move(placed.GetPosition());
    if (placed.GetSize() != target.GetSize()) {
        target.SetSize(placed.GetSize());
        target.Layout();
    }
}

// Gives the value in pixels for placeWindow. The dp forms are scaled by the target's own DPI, so
// the same number can give different sizes on different screens; the px forms pass unchanged.
// Sizes in dp are read unsigned, while positions are signed because a window may lie left of or
// above the origin.
int placementValue(wxWindow& target, ViewSetter setter, const Variant& value)
{
    switch (setter) {
    case ViewSetter::WidthDp:
    case ViewSetter::HeightDp: return gw::dpiScale(&target, static_cast<int>(value.toUInt32()));
    case ViewSetter::PosXDp:
    case ViewSetter::PosYDp: return gw::dpiScale(&target, value.toInt32());
    default: return value.toInt32();
    }
}

// Three kinds of target take a path; for any other this does nothing, and writeViewProperty still
// answers S_OK.
void setPath(wxWindow& target, const String& path)
{
    if (auto* const browse = dynamic_cast<gw::BrowseSetupDialog*>(&target)) {
        browse->setInitialPath(path);
    } else if (auto* const edit = dynamic_cast<gw::AbstractFileBrowseEdit*>(&target)) {
        edit->setPath(path);
        // Announces the new path explicitly, so that whatever listens to the edit field follows
        // the script's change.
        edit->emitPathChanged();
    } else if (auto* const dialog = dynamic_cast<wxFileDialog*>(&target)) {
        // The dialog takes folder and name apart: "/tmp/a.txt" becomes the folder "/tmp" and the
        // name "a.txt".
        const wxFileName file(path);
        dialog->SetDirectory(file.GetPath());
        dialog->SetFilename(file.GetFullName());
    }
}

// The user settings go to a fresh temporary file, which does not exist yet, so the settings
// in memory stay and later saves leave the user's own file alone; or back to that file.
void useDefaultSettings(bool temporary)
{
    UserSettings& settings = UserSettings::instance();
    const String path = temporary ? makeTempFileName(String()) : UserSettings::userSettingsPath();
    // The path is switched before anything is loaded, so from here on the settings belong to the
    // new file.
    settings.setFilePath(path);
    // Going back to the user's file reads it in again when it exists; without one the settings in
    // memory stay.
    if (kelm::PathExists(path))
        settings.load(path);
}

// The window with the id, searched among all top-level windows; null for none.
wxWindow* windowOfId(const Variant& value)
{
    const int id = value.toInt32();
    // Zero counts as no window and is not searched for, so setPageWindow refuses it.
    return id != 0 ? wxWindow::FindWindowById(id, nullptr) : nullptr;
}

kelm::HRESULT setPageWindow(wxWindow& target, ViewSetter setter, const Variant& value)
{
    // Each cast is tried only for its own setter: a tab control given "preferences_page_id"
    // matches none of the three and is left alone.
    auto* const tabs = setter == ViewSetter::CurrentTabId ? dynamic_cast<gw::TabControl*>(&target) : nullptr;
    auto* const pages = setter == ViewSetter::CurrentTabId ? dynamic_cast<gw::PageContainer*>(&target) : nullptr;
    auto* const preferences =
        setter == ViewSetter::PreferencesPageId ? dynamic_cast<PreferencesDialog*>(&target) : nullptr;
    // Decided before the id is looked at, so a wrong id is an error only on a target that has
    // pages.
    if (tabs == nullptr && pages == nullptr && preferences == nullptr)
        return kelm::S_OK;
    wxWindow* const page = windowOfId(value);
    if (page == nullptr)
        return kelm::E_INVALIDARG;
    if (tabs != nullptr)
        tabs->setCurrentPage(page);
    else if (pages != nullptr)
        pages->setCurrentPage(page);
    else
        preferences->selectPageWindow(page);
    return kelm::S_OK;
}

kelm::HRESULT setSidebarFlag(AppMainFrame& main, wxWindow& target, ViewSetter setter, bool on)
{
    ConfigureTab* const tab = main.configureTab();
    // The sidebar belongs to the configure tab but is addressed through the main frame: any other
    // target is refused, and so is the main frame while it has no such tab.
    if (&target != &main || tab == nullptr)
        return kelm::E_INVALIDARG;
    if (setter == ViewSetter::ExpandSidebar)
        tab->setSidebarExpanded(on);
    else
        tab->setSidebarLocked(on);
    return kelm::S_OK;
}

} // namespace

kelm::HRESULT readViewProperty(AppMainFrame& main, wxWindow* target, const String& name, kelm::IDispatch* options,
                         kelm::VARIANT& result)
{
    if (name == L"applicationDpiPercent") {
        result = int64Value(gw::percentFromDpi(gw::windowDpi(&main)));
        return kelm::S_OK;
    }
    if (name == L"userDocsPath" || name == L"userAppDataPath" || name == L"commonAppDataPath") {
        // The last arm stands for commonAppDataPath only because the test above lets just these
        // three names through; a name added there needs an arm of its own here.
        const int kind = name == L"userDocsPath" ? 4 : name == L"userAppDataPath" ? 1 : 3;
        result = kelm::VARIANT::fromString(kelm::StandardFolder(kind, true));
        return kelm::S_OK;
    }
    if (name == L"applicationTitle") {
        result = kelm::VARIANT::fromString(mainWindowTitle(main));
        return kelm::S_OK;
    }
    // The names above describe the application and work without a window; those below need one.
    if (target == nullptr)
        return kelm::E_INVALIDARG;
    if (auto* const panel = dynamic_cast<AppPanel*>(target)) {
        // The model is local and owns the property found in it, so the value is converted into
        // result before the block ends. A panel that lacks the name falls through to the checks
        // below, while one that has it hides a sidebar or grid name of the same spelling.
        kelm::PropertyModel model;
        panel->addProperties(model);
        if (const kelm::Property* const property = findValueProperty(model.root(), name)) {
            kelm::variantToVARIANT(property->toVariant(), result);
            return kelm::S_OK;
        }
    }
    if (name == L"expand_sidebar" || name == L"lock_sidebar") {
        const ConfigureTab* const tab = main.configureTab();
        if (target != &main || tab == nullptr)
            return kelm::E_INVALIDARG;
        // The enclosing test admits two names only, so whatever is not expand_sidebar is
        // lock_sidebar.
        result = kelm::VARIANT::fromBool(name == L"expand_sidebar" ? tab->isSidebarExpanded() : tab->isSidebarLocked());
        return kelm::S_OK;
    }
    if (auto* const grid = dynamic_cast<gw::AbstractGrid*>(target))
        return readGridProperty(*grid, name, options, result);
    return kelm::E_INVALIDARG;
}

// Whether value reads as what setter needs: a truth for the switches, a number for the
// scroll offsets, sizes, positions, window identifiers and spin values. A text that reads as
// neither is refused before anything changes, instead of leaving as a conversion exception.
bool readsAsSetterValue(ViewSetter setter, const wxWindow& target, const Variant& value)
{
    // Stays true for setters without a case: text and path take the value's text as it is, and a
    // selection is checked by its own reader.
    bool ok = true;
    switch (setter) {
    case ViewSetter::Pinned:
    case ViewSetter::UseDefaultSettings:
    case ViewSetter::ExpandAll:
    case ViewSetter::Maximized:
    case ViewSetter::Float:
    case ViewSetter::ExpandSidebar:
    // The converted value is dropped; only the flag matters. Conversions here have to match the
    // ones writeViewProperty and its helpers make later, or a value could pass this check and fail
    // there.
    case ViewSetter::LockSidebar: value.toBool(&ok); break;
    case ViewSetter::Checked:
        // The target decides the type: a toggle button takes a number, a check box a truth.
        if (dynamic_cast<const gw::BitmapToggleButton*>(&target) != nullptr)
            value.toInt32(&ok);
        else
            value.toBool(&ok);
        break;
    case ViewSetter::WidthDp:
    case ViewSetter::HeightDp: value.toUInt32(&ok); break;
    case ViewSetter::ScrollX:
    case ViewSetter::ScrollY:
    case ViewSetter::PosXDp:
    case ViewSetter::PosYDp:
    case ViewSetter::WidthPx:
    case ViewSetter::HeightPx:
    case ViewSetter::PosXPx:
    case ViewSetter::PosYPx:
    case ViewSetter::CurrentTabId:
    case ViewSetter::PreferencesPageId:
    case ViewSetter::Value: value.toInt32(&ok); break;
    default: break;
    }
    return ok;
}

kelm::HRESULT writeViewProperty(AppMainFrame& main, wxWindow& target, const String& name, const Variant& value)
{
    const ViewSetter setter = viewSetterOf(name);
    // Comes before the switch, so that a value of the wrong type is refused while the window is
    // still untouched.
    if (!readsAsSetterValue(setter, target, value))
        return kelm::E_INVALIDARG;
    switch (setter) {
    case ViewSetter::None: return kelm::E_INVALIDARG;
    case ViewSetter::Pinned: {
        // Only a panel has a pin; any other window has no such property.
        auto* const panel = dynamic_cast<AppPanel*>(&target);
        if (panel == nullptr)
            return kelm::E_INVALIDARG;
        docking::DockedWindow* const docked = docking::findDockedWindow(panel);
        docking::MainDockPanelDocking* const dock = main.dockPanel();
        // Pinned is the opposite of auto-hide, hence the negation: pinned = true turns auto-hide
        // off. A panel that is not docked, or is docked under another main dock panel, is left
        // alone and the answer is still S_OK.
        if (docked != nullptr && dock != nullptr && docked->mainDockPanel() == dock)
            dock->setAutoHide(docked, !value.toBool(), true);
        return kelm::S_OK;
    }
    case ViewSetter::UseDefaultSettings: useDefaultSettings(value.toBool()); return kelm::S_OK;
    case ViewSetter::Selection: return setSelection(target, value);
    // Two answers exist for a window that does not suit: expand_all, float, path, name_filter and
    // the page ids are ignored with S_OK, while text, checked, maximized and value give
    // E_INVALIDARG.
    case ViewSetter::ExpandAll:
        if (auto* const tree = dynamic_cast<gw::AbstractTreeGrid*>(&target))
            tree->setAllExpanded(value.toBool());
        return kelm::S_OK;
    case ViewSetter::ScrollX:
    case ViewSetter::ScrollY:
        // Works on any window: one that is no grid gets its scroll bar position set instead.
        setScroll(target, setter == ViewSetter::ScrollX ? wxHORIZONTAL : wxVERTICAL, value.toInt32());
        return kelm::S_OK;
    case ViewSetter::Text:
        if (auto* const entry = dynamic_cast<wxTextEntryBase*>(&target)) {
            // SetValue, unlike ChangeValue, sends the text-changed event, so the program reacts as
            // it does to typing.
            entry->SetValue(value.toString());
            return kelm::S_OK;
        }
        return kelm::E_INVALIDARG;
    case ViewSetter::Checked:
        if (auto* const box = dynamic_cast<wxCheckBoxBase*>(&target)) {
            // The toolkit sends no check box event for a value set by code, so handlers of a
            // user's click do not run.
            box->SetValue(value.toBool());
            return kelm::S_OK;
        }
        if (auto* const toggle = dynamic_cast<gw::BitmapToggleButton*>(&target)) {
            toggle->selectValue(value.toInt32());
            return kelm::S_OK;
        }
        return kelm::E_INVALIDARG;
    case ViewSetter::Maximized:
        if (auto* const top = dynamic_cast<wxTopLevelWindow*>(&target)) {
            top->Maximize(value.toBool());
            return kelm::S_OK;
        }
        return kelm::E_INVALIDARG;
    case ViewSetter::WidthDp:
    case ViewSetter::HeightDp:
    case ViewSetter::PosXDp:
    case ViewSetter::PosYDp:
    case ViewSetter::WidthPx:
    case ViewSetter::HeightPx:
    case ViewSetter::PosXPx:
    // Scaled to pixels first, since placeWindow and placedRect no longer tell dp from px.
    case ViewSetter::PosYPx: placeWindow(target, setter, placementValue(target, setter, value)); return kelm::S_OK;
    case ViewSetter::Float:
        // The state belongs to the docking node, which is reached through the frame panel that
        // shows it; a panel without a node is skipped.
        if (auto* const framePanel = dynamic_cast<docking::DockedWindowPanel*>(&target))
            if (docking::DockedWindow* const docked = framePanel->owner())
                docked->setState(value.toBool() ? docking::Floating : docking::Docked);
        return kelm::S_OK;
    case ViewSetter::Path: setPath(target, value.toString()); return kelm::S_OK;
    case ViewSetter::NameFilter:
        if (auto* const browse = dynamic_cast<gw::BrowseSetupDialog*>(&target))
            browse->setFilterText(value.toString());
        return kelm::S_OK;
    case ViewSetter::CurrentTabId:
    case ViewSetter::PreferencesPageId: return setPageWindow(target, setter, value);
    case ViewSetter::Value:
        // The two spin box classes are tried one after the other because their setters differ:
        // this one takes a Variant, the other a plain int. Both receive the same 32-bit value.
        if (auto* const spin = dynamic_cast<gw::SpinBoxGeneric*>(&target)) {
            spin->setValue(Variant(value.toInt32()));
            return kelm::S_OK;
        }
        if (auto* const spin = dynamic_cast<gw::SpinBox*>(&target)) {
            spin->setValue(value.toInt32());
            return kelm::S_OK;
        }
        return kelm::E_INVALIDARG;
    case ViewSetter::ExpandSidebar:
    case ViewSetter::LockSidebar: return setSidebarFlag(main, target, setter, value.toBool());
    }
    // Every case above returns, so only a ViewSetter value without a case gets here.
    return kelm::E_INVALIDARG;
}

kelm::HRESULT readPanelProperties(wxWindow* target, kelm::VARIANT& result)
{
    auto* const panel = dynamic_cast<AppPanel*>(target);
    if (panel == nullptr)
        return kelm::E_INVALIDARG;
    kelm::PropertyModel model;
    panel->addProperties(model);
    // A list of pairs keeps the panel's own order in the JSON text, which a map sorted by name
    // would lose.
    std::vector<std::pair<String, Variant>> values;
    for (const kelm::Property* const property : panelProperties(model))
        values.emplace_back(property->name(), property->toVariant());
    // The values were taken out as variants, so the text no longer depends on the properties
    // themselves.
    result = kelm::VARIANT::fromString(String::fromUtf8(propertiesJsonText(values)));
    return kelm::S_OK;
}

kelm::HRESULT writePanelProperties(wxWindow* target, kelm::IDispatch* values)
{
    auto* const panel = dynamic_cast<AppPanel*>(target);
    if (panel == nullptr)
        return kelm::E_INVALIDARG;
    kelm::PropertyModel model;
    panel->addProperties(model);
    // Goes through the panel's properties and asks the script's object for each, not the other way
    // round. A name the panel does not have is therefore passed over without an error, and values
    // are set in the panel's order, whatever order the script wrote them in.
    for (kelm::Property* const property : panelProperties(model)) {
        const Variant value = kelm::readOption(property->name(), values);
        // A property left out, or given as null, keeps its present value; null cannot be used to
        // clear one.
        if (value.kind() != VariantKind::Empty && value.kind() != VariantKind::Null)
            property->setFromVariant(value);
    }
    return kelm::S_OK;
}

} // namespace automation
