#include "lists/channeleditors_channelpropertyeditor.h"

#include "lists/channeleditors_channelpicker.h"

#include "channels/setup_channelfiltermodel.h"
#include "document/setup_setup.h"

#include "gui/properties/kelm_gui_propertybinding.h"

#include <memory>

namespace channeleditors {

wxWindow* createInputChannelEditor(InputChannelProperty& property, const kelm::EditorContext& context)
{
    const InputChannelPolicy& policy = property.editorPolicy();
    auto* picker = new ChannelPicker(context.parent, 0, context.style);
    if (policy.setup != nullptr)
        picker->setModel(policy.setup->channelFilterModel(policy.filter));
    picker->setExcludedChannel(policy.hiddenChannel);
    if (property.isValueUniform())
        picker->setChannel(property.value());
    else
        picker->showMultiple();

    const kelm::GuardedPtr<InputChannelProperty> guarded(&property);
    // Set while the picker follows the property, whose value it then only shows.
    const auto following = std::make_shared<bool>(false);
    picker->channelChanged.connect(picker, [picker, guarded, following](const kelm::GuardedPtr<Channel>& picked) {
        if (*following)
            return;
        // The stored value is the part the filter admits, as the policy's own text reading finds it.
        kelm::gui::wx::storeEdited(guarded.get(), picker->admittedPart(picked));
    });
    property.connectValueChanged(picker, [picker, guarded, following](const kelm::GuardedPtr<Channel>& value) {
        const InputChannelProperty* live = guarded.get();
        *following = true;
        if (live != nullptr && !live->isValueUniform())
            picker->showMultiple();
        else
            picker->setChannel(value);
        *following = false;
    });
    return picker;
}

} // namespace channeleditors
