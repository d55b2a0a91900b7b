/*
 * Flattens a property model's tree into headed lists of rows and reduces a row's state and the
 * form's width to plain values, from which PropertyForm builds its windows.
 */
#include "gui/properties/kelm_gui_propertyrules.h"

#include "model/kelm_property.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"

#include <algorithm>

namespace kelm::gui {

namespace {

// Skips nodes without a property as well as categories, and looks one level deep. The pointers are
// not owning.
std::vector<Property*> rowsUnder(const PropertyNode& node)
{
    std::vector<Property*> rows;
    for (const RCPtr<PropertyNode>& child : node.children) {
        if (child->property && !child->property->isCategory())
            rows.push_back(child->property.get());
    }
    return rows;
}

} // namespace

std::vector<FormPlanCategory> formPlan(const PropertyModel& model)
{
    std::vector<FormPlanCategory> plan;
    const PropertyNode& root = model.root();
    std::vector<Property*> general = rowsUnder(root);
    if (!general.empty())
        plan.push_back({nullptr, GeneralCategoryText, std::move(general)});
    for (const RCPtr<PropertyNode>& child : root.children) {
        Property* const property = child->property.get();
        if (property == nullptr || property->asCategory() == nullptr || child->children.empty())
            continue;
        // A category that holds only categories passes the test above and is listed with empty
        // rows.
        plan.push_back({property, property->label(), rowsUnder(*child)});
    }
    return plan;
}

FormRowLook formRowLook(bool enabled, bool inherited, bool valueDimmed)
{
    const bool disabled = !enabled;
    // Enabled but inherited gives {false, true, true}: normal label, grey editor that still
    // accepts input.
    return {disabled, disabled || inherited || valueDimmed, enabled};
}

int formMinWidth(int sizerWidth, int minimum, int scrollBarWidth)
{
    return std::max(sizerWidth, minimum) + scrollBarWidth;
}

} // namespace kelm::gui
