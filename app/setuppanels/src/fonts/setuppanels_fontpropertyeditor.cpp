#include "fonts/setuppanels_fontpropertyeditor.h"

#include "fonts/setuppanels_gaugefontselector.h"

#include "document/setup_setup.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "gui/properties/kelm_gui_propertybinding.h"

#include <memory>

namespace setuppanels {

namespace {

// The policy's setup as the shared object the font editor takes; null when it has none or
// it is not held shared.
std::shared_ptr<Setup> sharedSetup(const Setup* setup)
{
    if (setup == nullptr)
        return {};
    return const_cast<Setup*>(setup)->weak_from_this().lock();
}

} // namespace

wxWindow* createGaugeFontEditor(GaugeFontProperty& property, const kelm::EditorContext& context)
{
    auto* const selector =
        new GaugeFontSelector(context.parent, kelm::translate(L"Select Font"), kelm::GaugeFont(), context.style);
    selector->setSetup(sharedSetup(property.editorPolicy().setup));
    const kelm::GuardedPtr<GaugeFontProperty> guarded(&property);
    // Set while the selector follows the property, whose value it then only shows.
    const auto following = std::make_shared<bool>(false);
    const auto showValue = [selector, guarded, following](const kelm::GaugeFont& value) {
        const GaugeFontProperty* live = guarded.get();
        *following = true;
        if (live != nullptr && !live->isValueUniform())
            selector->showMultipleValues();
        else
            selector->setFont(value);
        *following = false;
    };
    showValue(property.value());
    selector->fontChanged().connect(selector, [guarded, following](const kelm::GaugeFont& font) {
        if (!*following)
            kelm::gui::wx::storeEdited(guarded.get(), font);
    });
    property.connectValueChanged(selector, showValue);
    return selector;
}

} // namespace setuppanels
