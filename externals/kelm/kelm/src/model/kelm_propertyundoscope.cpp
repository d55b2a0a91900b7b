#include "model/kelm_propertyundoscope.h"

#include "base/kelm_stringarg.h"

#include <cstddef>
#include <exception>

namespace kelm {

namespace {

// A longer value text is cut to CutLength characters and an ellipsis.
constexpr std::size_t MaxValueLength = 16;
constexpr std::size_t CutLength = 13;
constexpr wchar_t Ellipsis = L'\u2026';

String propertyGoneText()
{
    return translate(L"Property Change");
}

} // namespace

PropertyUndoScope::PropertyUndoScope(UndoTarget& target, Property& property)
    : m_scope(SetupUndoScope::beginEdit(target, property.label())), m_property(&property)
{
}

PropertyUndoScope::~PropertyUndoScope()
{
    // The scope's own destructor ends the macro.
    nameStep();
}

void PropertyUndoScope::end()
{
    nameStep();
    m_scope.end();
}

void PropertyUndoScope::nameStep()
{
    // A document without a history (its position -1) has no step to name: the scope is only
    // its update bracket, and a file's import sets thousands of values that way.
    if (m_scope.isOpen() && m_scope.savedPosition() >= 0)
        m_scope.setCloseName(propertyChangeText(*this));
    m_property.reset();
}

String propertyChangeText(const PropertyUndoScope& scope)
{
    const Property* property = scope.property();
    // A detached property has no value left to name the step after.
    if (property == nullptr || property->isDetached())
        return propertyGoneText();
    String text;
    try {
        text = property->valueText();
    } catch (const std::exception&) {
        return propertyGoneText();
    }
    if (text.length() > MaxValueLength) {
        text = text.mid(0, CutLength);
        text += Ellipsis;
    }
    return translate(L"Set %0 to %1").arg(property->label()).arg(text);
}

} // namespace kelm
