// The editor of channel-valued properties (InputChannelPolicy): a channel picker over the
// policy's setup's channels of its filter, the policy's hidden channel left out. Picking a
// channel stores its part the filter admits through the property's own store step (one undo
// step for an undo-scoped property); while the selected objects' channels differ the picker
// shows "{Multiple}".
#pragma once

#include "channels/setup_channel.h"
#include "channels/setup_inputchannelpolicy.h"

#include "core/kelm_guardedobject.h"
#include "model/kelm_policyproperty.h"

class wxWindow;

namespace channeleditors {

using InputChannelProperty = kelm::PolicyProperty<kelm::GuardedPtr<Channel>, InputChannelPolicy>;

// The factory installChannelEditors installs: the picker, made on the context's parent with its
// style, bound to the property both ways.
wxWindow* createInputChannelEditor(InputChannelProperty& property, const kelm::EditorContext& context);

} // namespace channeleditors
