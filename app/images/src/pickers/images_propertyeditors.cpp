#include "pickers/images_propertyeditors.h"

#include "pickers/images_graphicpicker.h"

#include "document/setup_setup.h"
#include "graphics/setup_graphicmodels.h"

#include "gui/properties/kelm_gui_propertybinding.h"

#include <memory>

namespace images {

namespace {

// The policy's setup as the shared object the pickers hold; null when it has none or is not
// held shared.
std::shared_ptr<Setup> sharedSetup(const Setup* setup)
{
    if (setup == nullptr)
        return {};
    return const_cast<Setup*>(setup)->weak_from_this().lock();
}

// The picker bound to the property both ways: the user's choice is stored as value(source),
// the property's value is shown with show(picker, value).
template <class Property, class ValueOf, class Show>
void bind(GraphicPicker* picker, Property& property, ValueOf valueOf, Show show)
{
    const kelm::GuardedPtr<Property> guarded(&property);
    // Set while the picker follows the property, whose value it then only shows.
    const auto following = std::make_shared<bool>(false);
    const auto showValue = [picker, guarded, following, show](const typename Property::Value& value) {
        const Property* live = guarded.get();
        *following = true;
        if (live != nullptr && !live->isValueUniform())
            picker->showMultipleValues();
        else
            show(*picker, value);
        *following = false;
    };
    showValue(property.value());
    picker->changed.connect(picker, [guarded, following, valueOf](const kelm::GuardedPtr<GraphicSource>& source) {
        if (!*following)
            kelm::gui::wx::storeEdited(guarded.get(), valueOf(source));
    });
    property.connectValueChanged(picker, showValue);
}

} // namespace

wxWindow* createGraphicSourceEditor(GraphicSourceProperty& property, const kelm::EditorContext& context)
{
    auto* picker = new GraphicPicker(context.parent, context.style);
    const GraphicSourcePropertyPolicy& policy = property.editorPolicy();
    if (std::shared_ptr<Setup> setup = sharedSetup(policy.setup)) {
        GraphicInputModel* const inputs = graphicInputModelOf(*setup);
        picker->setSetup(std::move(setup), inputs);
    }
    bind(
        picker, property, [](const kelm::GuardedPtr<GraphicSource>& source) { return source; },
        [](GraphicPicker& p, const kelm::GuardedPtr<GraphicSource>& value) { p.setSource(value); });
    return picker;
}

wxWindow* createGraphicEditor(GraphicProperty& property, const kelm::EditorContext& context)
{
    auto* picker = new GraphicPicker(context.parent, context.style);
    const GraphicPropertyPolicy& policy = property.editorPolicy();
    if (std::shared_ptr<Setup> setup = sharedSetup(policy.setup)) {
        GraphicModel* const graphics = graphicModelOf(*setup);
        picker->setSetup(std::move(setup), graphics);
    }
    bind(
        picker, property,
        [](const kelm::GuardedPtr<GraphicSource>& source) {
            GraphicSource* const live = source.get();
            return live != nullptr ? live->graphicAt(0) : kelm::GuardedPtr<Graphic>();
        },
        [](GraphicPicker& p, const kelm::GuardedPtr<Graphic>& value) { p.setGraphic(value); });
    return picker;
}

} // namespace images
