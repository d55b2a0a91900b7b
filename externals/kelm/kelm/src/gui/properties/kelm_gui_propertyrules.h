// The window-free decisions of property forms: which categories and rows a model gives, how a
// row looks for its property's state, and how wide the form must at least be.
#pragma once

#include "base/kelm_string.h"

#include <vector>

namespace kelm {
class Property;
class PropertyModel;
} // namespace kelm

namespace kelm::gui {

// The heading of the properties that sit directly under the model's root.
inline constexpr const wchar_t* GeneralCategoryText = L"General";

struct FormPlanCategory
{
    Property* category = nullptr;   // null for the root's own properties
    String heading;
    std::vector<Property*> rows;     // the children that are not categories, in order
};

// The root's properties first (only when one of them is not a category), then each top-level
// category with children, rows or not. Deeper categories get no heading and no rows.
std::vector<FormPlanCategory> formPlan(const PropertyModel& model);

struct FormRowLook
{
    bool labelGrey = false;
    bool editorGrey = false;
    bool editorEnabled = true;
};

// A disabled property greys both and disables the editor; an inherited or dimmed value greys
// only the editor.
FormRowLook formRowLook(bool enabled, bool inherited, bool valueDimmed);

// The sizer's width, at least minimum, plus the vertical scroll bar.
int formMinWidth(int sizerWidth, int minimum, int scrollBarWidth);

} // namespace kelm::gui
