// The editors of the gauges' graphic properties: a graphic picker over the policy's setup. A
// bitmap gauge's graphic source may be a bitmap or a graphic selector; a background image is
// a bitmap only. A choice is stored through the property's own store step (one undo step for
// an undo-scoped property); while the selected objects' graphics differ the picker shows
// "{Multiple}"; without a setup the picker's buttons stay disabled.
#pragma once

#include "gauges/setup_gaugebitmap.h"
#include "gauges/setup_gaugepolicies.h"

#include "core/kelm_guardedobject.h"
#include "model/kelm_policyproperty.h"

class wxWindow;

namespace images {

using GraphicSourceProperty = kelm::PolicyProperty<kelm::GuardedPtr<GraphicSource>, GraphicSourcePropertyPolicy>;
using GraphicProperty = kelm::PolicyProperty<kelm::GuardedPtr<Graphic>, GraphicPropertyPolicy>;

wxWindow* createGraphicSourceEditor(GraphicSourceProperty& property, const kelm::EditorContext& context);
wxWindow* createGraphicEditor(GraphicProperty& property, const kelm::EditorContext& context);

} // namespace images
