/*
 * Gives properties their default behaviour, their transfer to and from archives, and the
 * bookkeeping of their change listeners. Saving and loading go through the value text, with a
 * shortcut for the XML document archive. A notification walks the listeners by index while they
 * may add, remove or destroy; removals during a walk only blank a place, and the outermost walk
 * closes the gaps when it ends. Changes of the enabled state notify nobody, while setting the
 * state flag does.
 */
#include "model/kelm_property.h"

#include "core/kelm_guardedobject.h"
#include "data/kelm_archive.h"
#include "model/kelm_modeleditorfactory.h"
#include "xml/kelm_archivexmldoc.h"

#include <wx/dc.h>

#include <algorithm>
#include <string_view>
#include <typeinfo>
#include <utility>

namespace kelm {

namespace {

// The XML document archive looks attributes up by their UTF-8 bytes: handed those, it does
// not convert the wide name again for every property read or written. Only that exact type
// takes them, so an archive that overrides the wide operation keeps being called through it.
constexpr std::string_view ValueAttribute = "value";

bool serializeValueAttribute(Archive& archive, String& text)
{
    if (typeid(archive) == typeid(ArchiveXmlDoc))
        return static_cast<ArchiveXmlDoc&>(archive).serializeAttribute(ValueAttribute, text);
    return archive.serializeAttribute(L"value", text);
}

} // namespace

Property::~Property() = default;

PropertyCategory* Property::asCategory()
{
    return nullptr;
}

wxWindow* Property::createEditor(const EditorRequest& request)
{
    // The inCell wish is dropped here; a subclass that draws differently inside a cell overrides
    // this form.
    return createEditor(request.model, request.parent);
}

void Property::destroyEditor(Model* /*model*/, wxWindow* editor)
{
    gui::wx::destroyLater(editor);
}

void Property::drawValue(wxDC& dc, const wxRect& rect)
{
    if (rect.width <= 0 || rect.height <= 0)
        return;
    const String text = valueText();
    const wxSize extent = dc.GetTextExtent(text);
    wxDCClipper clip(dc, rect);
    // With rect.y 10, height 20 and text 14 high, the text starts at 13. Taller text gets a
    // negative offset and loses both top and bottom to the clipper.
    dc.DrawText(text, rect.x, rect.y + (rect.height - extent.y) / 2);
}

bool Property::shouldSerialize() const
{
    return !isDefault();
}

bool Property::isEditable() const
{
    return true;
}

bool Property::isEnabled() const
{
    return m_enabled;
}

void Property::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

bool Property::isExpanded() const
{
    return false;
}

void Property::setExpanded(bool /*expanded*/) {}

bool Property::isCategory() const
{
    return false;
}

bool Property::isInherited() const
{
    return false;
}

bool Property::isValueDimmed() const
{
    return false;
}

void Property::setInherited(bool /*inherited*/) {}

bool Property::canInherit() const
{
    return false;
}

bool Property::resetToInherited()
{
    // With the defaults of this class nothing is marked, so the result is false.
    setInherited(true);
    return isInherited();
}

void Property::notifyValueChanged() {}

bool Property::isDetached() const
{
    return false;
}

bool Property::isSaving(const Archive& archive)
{
    return !archive.isLoading();
}

void Property::saveValueText(Archive& archive, String text)
{
    serializeValueAttribute(archive, text);
}

std::optional<std::string_view> Property::loadPlainValue(Archive& archive)
{
    if (typeid(archive) != typeid(ArchiveXmlDoc))
        return std::nullopt;
    return static_cast<ArchiveXmlDoc&>(archive).plainAttributeValue(ValueAttribute);
}

bool Property::takesPlainValue(const Archive& archive)
{
    return typeid(archive) == typeid(ArchiveXmlDoc);
}

void Property::savePlainValue(Archive& archive, std::string_view ascii)
{
    // The cast is unchecked: call this only after takesPlainValue has returned true for the same
    // archive.
    static_cast<ArchiveXmlDoc&>(archive).writePlainAttribute(ValueAttribute, ascii);
}

void Property::serialize(Archive& archive)
{
    if (!archive.isLoading()) {
        saveValueText(archive, valueText());
        return;
    }
    String text;
    const bool present = serializeValueAttribute(archive, text);
    // Set even when the attribute is absent, with text then marked inherited last, so that the
    // mark is the final state.
    setValueText(text);
    if (!present)
        setInherited(true);
}

bool Property::isMultiProperty() const
{
    return false;
}

bool Property::isValueUniform() const
{
    return true;
}

bool Property::hasSameValue(const Property* other) const
{
    // Only the texts are compared, so properties of different types match when they display alike.
    return other != nullptr && valueText() == other->valueText();
}

RCPtr<Property> Property::makeMultiProperty(std::span<Property* const> /*properties*/)
{
    return nullptr;
}

bool Property::stateFlag() const
{
    return m_stateFlag;
}

void Property::setStateFlag(bool flag)
{
    m_stateFlag = flag;
    notifyChanged();
}

bool Property::applyEnabledCondition()
{
    // updateEnabled has already tested that a condition is set; calling an empty one would throw.
    const bool enabled = m_enabledCondition();
    if (enabled == isEnabled())
        return false;
    setEnabled(enabled);
    return true;
}

void Property::notifyChanged()
{
    if (m_firstListener == nullptr && m_changeListeners.empty())
        return;
    // Any listener may drop the last reference to this property, so the guard is asked before
    // members are touched again.
    const GuardedPtr<Property> self(this);
    // A listener may notify again, so walks nest; the old value tells each walk whether it is the
    // outermost.
    const bool wasNotifying = std::exchange(m_notifying, true);
    try {
        // By place, the first one's before the others': a listener may append another, which
        // this walk then reaches.
        for (std::size_t i = 0; i <= m_changeListeners.size(); ++i) {
            // Place 0 is the first listener and place i is entry i - 1 of the list. Indexes stay
            // valid when an append reallocates the list, and blanked places are skipped.
            if (PropertyListener* listener = i == 0 ? m_firstListener : m_changeListeners[i - 1])
                listener->propertyChanged(this);
            // Even the loop condition reads a member, so the walk must end here once the property
            // is gone.
            if (!self)
                return;
        }
    } catch (...) {
        // A throwing listener must not leave the notifying mark set, or later removals would only
        // blank places.
        if (self)
            endListenerWalk(wasNotifying);
        throw;
    }
    endListenerWalk(wasNotifying);
}

void Property::endListenerWalk(bool wasNotifying)
{
    m_notifying = wasNotifying;
    // An outer walk still counts places in the list, so the blanks stay until it ends.
    if (wasNotifying)
        return;
    std::erase(m_changeListeners, nullptr);
    // Restores the rule that the first place is filled while there are listeners: an empty first
    // place with B, null, C behind it becomes B first, then C.
    if (m_firstListener == nullptr && !m_changeListeners.empty()) {
        m_firstListener = m_changeListeners.front();
        m_changeListeners.erase(m_changeListeners.begin());
    }
}

void Property::addFurtherChangeListener(PropertyListener* listener)
{
    if (listener == nullptr || listener == m_firstListener ||
        std::find(m_changeListeners.begin(), m_changeListeners.end(), listener) != m_changeListeners.end())
        return;
    // During a walk a free first place may be a removed listener's, which the walk has passed:
    // a listener added then goes behind the others, where the walk reaches it.
    if (m_firstListener == nullptr && m_changeListeners.empty() && !m_notifying)
        m_firstListener = listener;
    else
        m_changeListeners.push_back(listener);
}

void Property::removeChangeListener(PropertyListener* listener)
{
    if (listener == nullptr)
        return;
    // Erasing now would shift later listeners down one place and make the running walk skip one.
    if (m_notifying) {
        if (m_firstListener == listener)
            m_firstListener = nullptr;
        // The cast is needed because std::replace takes the old and new value as one type.
        std::replace(m_changeListeners.begin(), m_changeListeners.end(), listener,
                     static_cast<PropertyListener*>(nullptr));
        return;
    }
    if (m_firstListener == listener) {
        m_firstListener = nullptr;
        if (!m_changeListeners.empty()) {
            m_firstListener = m_changeListeners.front();
            m_changeListeners.erase(m_changeListeners.begin());
        }
        return;
    }
    std::erase(m_changeListeners, listener);
}

void Property::setEnabledCondition(std::function<bool()> condition)
{
    m_enabledCondition = std::move(condition);
    updateEnabled();
}

} // namespace kelm
