#include "model/kelm_propertycategory.h"

namespace kelm {

PropertyCategory::PropertyCategory(const String& name, const String& label) : m_name(name), m_label(label) {}

PropertyCategory* PropertyCategory::asCategory()
{
    return this;
}

const String& PropertyCategory::name() const
{
    return m_name;
}

const String& PropertyCategory::label() const
{
    return m_label;
}

const String& PropertyCategory::description() const
{
    return m_description;
}

String PropertyCategory::valueText() const
{
    return String();
}

void PropertyCategory::setValueText(const String& /*text*/) {}

Variant PropertyCategory::toVariant() const
{
    return Variant();
}

void PropertyCategory::setFromVariant(const Variant& /*value*/) {}

wxWindow* PropertyCategory::createEditor(Model* /*model*/, wxWindow* /*parent*/)
{
    return nullptr;
}

void PropertyCategory::destroyEditor(Model* /*model*/, wxWindow* /*editor*/) {}

bool PropertyCategory::isDefault() const
{
    return true;
}

bool PropertyCategory::shouldSerialize() const
{
    return m_serialized;
}

bool PropertyCategory::isEditable() const
{
    return false;
}

bool PropertyCategory::isExpanded() const
{
    return m_expanded;
}

void PropertyCategory::setExpanded(bool expanded)
{
    m_expanded = expanded;
}

bool PropertyCategory::isCategory() const
{
    return true;
}

void PropertyCategory::detach() {}

void PropertyCategory::setTexts(const String& name, const String& label, const String& description)
{
    m_name = name;
    m_label = label;
    m_description = description;
}

} // namespace kelm
