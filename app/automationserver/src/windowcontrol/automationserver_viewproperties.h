// The view properties a script reads and sets on the designer's windows: the names the
// application answers without a window, a panel's own properties, the configure tab's sidebar
// flags, a grid's cell geometry and text search, and the setters by kind of window. The
// decisions that need no window (which setter a name runs, the cell arithmetic, the JSON of a
// panel's properties) are plain functions beside the window work.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_variant.h"
#include "system/kelm_automationvalue.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AppMainFrame;
class wxWindow;

namespace kelm {
struct IDispatch;
class Property;
class PropertyModel;
}

namespace automation {

// The setters in the order a name is looked up; None for a name no setter has.
enum class ViewSetter
{
    None,
    Pinned,
    UseDefaultSettings,
    Selection,
    ExpandAll,
    ScrollX,
    ScrollY,
    Text,
    Checked,
    Maximized,
    WidthDp,
    HeightDp,
    PosXDp,
    PosYDp,
    WidthPx,
    HeightPx,
    PosXPx,
    PosYPx,
    Float,
    Path,
    NameFilter,
    CurrentTabId,
    PreferencesPageId,
    Value,
    ExpandSidebar,
    LockSidebar,
};

// Names are compared exactly, case included.
ViewSetter viewSetterOf(const kelm::String& name);

// The rectangle a size or position setter gives the window: present with the one side or
// coordinate replaced by value (already scaled). present for any other setter.
wxRect placedRect(ViewSetter setter, const wxRect& present, int value);

// "cell_x", "cell_y", "cell_w", "cell_h" of a cell shown at inView (relative to the cell
// area), with the row header's width added to x and the column header's height to y, since a
// script's coordinates are the grid window's. None for any other name.
std::optional<std::int64_t> cellRectValue(const kelm::String& name, const wxRect& inView, int rowHeaderWidth,
                                          int columnHeaderHeight);

// The first row from fromRow (at least 0) whose text, with trailing white space removed, is
// text exactly; -1 when none. cellText answers a row's text in the searched column.
template <class CellText>
int findRowWithText(const kelm::String& text, int fromRow, int rowCount, CellText cellText);

// A panel's properties as scripts see them: the top-level nodes in order, a category replaced
// by its children (one level).
std::vector<kelm::Property*> panelProperties(const kelm::PropertyModel& model);

// One JSON object with a key per (name, value) in order, indented by 4: the bool and integer
// kinds as integers (bool 0 or 1, the unsigned 64-bit kind unsigned), double and float as
// numbers, every other kind as the value's text.
std::string propertiesJsonText(const std::vector<std::pair<kelm::String, kelm::Variant>>& properties);

// GetProperty's answer for name: the application-wide names need no target, every other name
// reads target (null: E_INVALIDARG). options carries the grid's "row", "col" and "text".
kelm::HRESULT readViewProperty(AppMainFrame& main, wxWindow* target, const kelm::String& name, kelm::IDispatch* options,
                         kelm::VARIANT& result);

// SetProperty on target (never null). A name no setter has, or a target of the wrong kind for
// it, gives E_INVALIDARG with nothing changed.
kelm::HRESULT writeViewProperty(AppMainFrame& main, wxWindow& target, const kelm::String& name, const kelm::Variant& value);

// GetProperties and SetProperties: target must be a panel (else E_INVALIDARG). Setting reads
// each property's value from values by the property's name; an absent, empty or null value
// leaves the property alone.
kelm::HRESULT readPanelProperties(wxWindow* target, kelm::VARIANT& result);
kelm::HRESULT writePanelProperties(wxWindow* target, kelm::IDispatch* values);

template <class CellText>
int findRowWithText(const kelm::String& text, int fromRow, int rowCount, CellText cellText)
{
    for (int row = fromRow < 0 ? 0 : fromRow; row < rowCount; ++row) {
        kelm::String shown = cellText(row);
        if (shown.trimEnd() == text)
            return row;
    }
    return -1;
}

} // namespace automation
