// kelm::Property: one named, editable value of some owner (a gauge, a channel, a panel's
// settings) as property grids, property forms and the property model see it, whatever its
// type. Properties are shared through counted pointers and watched through guarded pointers;
// they live on the GUI thread.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_variant.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class wxDC;
class wxRect;
class wxWindow;

namespace kelm {

class Archive;
class Model;
class Property;
class PropertyCategory;

// Told after a property changed. Listeners are owned elsewhere and never destroyed through
// this interface.
class PropertyListener
{
public:
    virtual void propertyChanged(Property* property) = 0;

protected:
    PropertyListener() = default;
    PropertyListener(const PropertyListener&) = default;
    PropertyListener& operator=(const PropertyListener&) = default;
    ~PropertyListener() = default;
};

// What a grid or form asks an editor for: the model asking, the parent window, and whether
// the editor is drawn inside a grid cell.
struct EditorRequest
{
    Model* model = nullptr;
    wxWindow* parent = nullptr;
    bool inCell = false;
};

class Property : public RefCountedGuardedObject
{
public:
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    // Frees the listener list without calling the listeners.
    ~Property() override;

    virtual PropertyCategory* asCategory();                     // null
    // The key under which the property is found and saved.
    virtual const String& name() const = 0;
    // The text shown beside the value.
    virtual const String& label() const = 0;
    // The help text.
    virtual const String& description() const = 0;
    virtual String valueText() const = 0;
    virtual void setValueText(const String& text) = 0;
    virtual Variant toVariant() const = 0;
    virtual void setFromVariant(const Variant& value) = 0;
    // The editor window, or null.
    virtual wxWindow* createEditor(Model* model, wxWindow* parent) = 0;
    virtual wxWindow* createEditor(const EditorRequest& request);   // the form above
    // Never destroys the window at once: the call may come from the editor's own event
    // handling. The window is destroyed after the current event if it still exists.
    virtual void destroyEditor(Model* model, wxWindow* editor);
    virtual bool isDefault() const = 0;
    // Draws the value into rect of a grid cell whose background is already painted, in the
    // DC's font and text colour: by default the value text, vertically centred and clipped.
    virtual void drawValue(wxDC& dc, const wxRect& rect);
    // Whether the property is written when its model is saved: not isDefault.
    virtual bool shouldSerialize() const;
    virtual bool isEditable() const;                            // true
    virtual bool isEnabled() const;
    // No notification.
    virtual void setEnabled(bool enabled);
    virtual bool isExpanded() const;                            // false
    virtual void setExpanded(bool expanded);                    // nothing
    virtual bool isCategory() const;                            // false
    // Whether the value follows an inherited one.
    virtual bool isInherited() const;                           // false
    virtual bool isValueDimmed() const;                         // false
    virtual void setInherited(bool inherited);                  // nothing
    virtual bool canInherit() const;                            // false
    // setInherited(true), then isInherited.
    virtual bool resetToInherited();
    virtual void notifyValueChanged();                          // nothing
    // Whether the property no longer reaches its owner.
    virtual bool isDetached() const;                            // false
    virtual void detach() = 0;
    // The attribute "value" of the archive's current element, written as the display text.
    // Loading sets the text found (the empty text when the attribute is absent) and then
    // marks the property inherited exactly when the attribute was absent.
    virtual void serialize(Archive& archive);
    virtual bool isMultiProperty() const;                       // false
    virtual bool isValueUniform() const;                        // true
    // Equal value texts.
    virtual bool hasSameValue(const Property* other) const;
    // A property standing for all of properties at once; null when they cannot be edited
    // together.
    virtual RCPtr<Property> makeMultiProperty(std::span<Property* const> properties);   // null
    virtual bool stateFlag() const;
    // Notifies the change listeners even when the flag does not change.
    virtual void setStateFlag(bool flag);
    // Evaluates the enabled condition: true when it changed the enabled state. Notifies
    // nobody; the caller refreshes its views. Inline and not virtual: a set asks every one of
    // its properties after each change, and most have no condition to evaluate.
    bool updateEnabled() { return m_enabledCondition ? applyEnabledCondition() : false; }

    // Calls every change listener in registration order. A listener may remove itself or
    // others, or add listeners, which are called in the same walk. The walk stops when a
    // listener destroys the property.
    void notifyChanged();
    // Once each; null is ignored.
    void addChangeListener(PropertyListener* listener)
    {
        // The usual case, a new property joining its set, without the searches.
        if (listener != nullptr && m_firstListener == nullptr && m_changeListeners.empty() && !m_notifying)
            m_firstListener = listener;
        else
            addFurtherChangeListener(listener);
    }
    void removeChangeListener(PropertyListener* listener);
    // Replaces the condition, then evaluates it once.
    void setEnabledCondition(std::function<bool()> condition);

protected:
    Property() = default;

    // For a serialize of a subclass that writes another text than valueText.
    static bool isSaving(const Archive& archive);
    // Writes text as the attribute "value" of the archive's current element.
    static void saveValueText(Archive& archive, String text);
    // The same transfers by the value's bytes, for a subclass that knows its value's kind.
    // Only the XML document archive hands bytes over: loading gives the attribute's bytes when
    // they stand for its text unit by unit, and none otherwise (the attribute missing among
    // them), which leaves the reading to serialize; takesPlainValue tells whether saving
    // takes them, and savePlainValue writes them, ASCII without NUL, as saveValueText writes
    // their text.
    static std::optional<std::string_view> loadPlainValue(Archive& archive);
    static bool takesPlainValue(const Archive& archive);
    static void savePlainValue(Archive& archive, std::string_view ascii);

private:
    void endListenerWalk(bool wasNotifying);
    bool applyEnabledCondition();
    void addFurtherChangeListener(PropertyListener* listener);

    bool m_notifying = false;
    // The listeners in registration order: the first in place, since nearly every property
    // has one (the set it belongs to) and needs no list for it, the others after it. Outside
    // a walk the first is null only when there are none; during one, a removed listener's
    // place is null until the walk ends.
    PropertyListener* m_firstListener = nullptr;
    std::vector<PropertyListener*> m_changeListeners;
    bool m_stateFlag = true;
    bool m_enabled = true;
    std::function<bool()> m_enabledCondition;
};

} // namespace kelm
