// The undo scope of one property set: an undo macro of the document opened before the value
// is written and named after the property and its new value when it closes ("Set Width to
// 120"), so that the set is one undo step. A set inside an open macro opens none and becomes
// part of that step, unless a continuous edit asked for the next set to name a step of its own
// (SetupUndoScope::beginEdit).
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "model/kelm_property.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undotarget.h"

namespace kelm {

class PropertyUndoScope
{
public:
    // Begins a macro named after the property by the rule of SetupUndoScope::beginEdit.
    PropertyUndoScope(UndoTarget& target, Property& property);
    PropertyUndoScope(PropertyUndoScope&& other) noexcept = default;
    PropertyUndoScope(const PropertyUndoScope&) = delete;
    PropertyUndoScope& operator=(const PropertyUndoScope&) = delete;
    PropertyUndoScope& operator=(PropertyUndoScope&&) = delete;
    // Names and ends the macro; a failure to end it is logged, never thrown.
    ~PropertyUndoScope();

    // Names the macro (propertyChangeText), lets the property go and ends the macro; a
    // failure of the target to end it reaches the caller.
    void end();

    // The property while it lives and the scope has not ended.
    const Property* property() const noexcept { return m_property.get(); }
    const SetupUndoScope& scope() const noexcept { return m_scope; }

private:
    void nameStep();

    SetupUndoScope m_scope;
    GuardedPtr<Property> m_property;
};

// "Set %0 to %1" with the property's label and its value text, a text longer than 16
// characters cut to 13 and an ellipsis; "Property Change" when the property is gone or its
// value cannot be read. Both through translate. Never throws a standard exception.
String propertyChangeText(const PropertyUndoScope& scope);

} // namespace kelm
