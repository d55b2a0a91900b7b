#include "xml/kelm_settingsproperty.h"

#include "xml/kelm_archivexml.h"

#include <atomic>

namespace kelm {

namespace {

std::atomic<ISettings*> g_applicationSettings{nullptr};

} // namespace

void SettingsProperty::load(ISettings& store)
{
    const Variant stored = store.value(m_key, m_defaultValue);
    if (stored.kind() != VariantKind::Null)
        apply(stored);
}

void SettingsProperty::save(ISettings& store)
{
    // The store would replace its value with the empty one; a property with nothing to give
    // leaves it alone. A null still removes the key.
    const Variant current = value();
    if (current.kind() != VariantKind::Empty)
        store.setValue(m_key, current);
}

Variant SettingsPropertySerializeXml::value()
{
    ArchiveXml archive(Archive::Save);
    m_serializer(archive);
    String text;
    archive.toString(text, false);
    return Variant(text);
}

void SettingsPropertySerializeXml::apply(const Variant& value)
{
    ArchiveXml archive(Archive::Load);
    archive.parse(value.toString());
    m_serializer(archive);
}

void SettingsProperties::add(std::shared_ptr<SettingsProperty> property)
{
    m_properties.push_back(std::move(property));
}

void SettingsProperties::addLambda(const String& key, SettingsPropertyLambda::Getter getter,
                                   SettingsPropertyLambda::Setter setter)
{
    add(std::make_shared<SettingsPropertyLambda>(key, std::move(getter), std::move(setter)));
}

void SettingsProperties::load(ISettings& store)
{
    for (const std::shared_ptr<SettingsProperty>& property : m_properties)
        property->load(store);
}

void SettingsProperties::save(ISettings& store)
{
    for (const std::shared_ptr<SettingsProperty>& property : m_properties)
        property->save(store);
}

void SettingsProperties::loadFromApp()
{
    if (ISettings* store = applicationSettings())
        load(*store);
}

void SettingsProperties::saveToApp()
{
    if (ISettings* store = applicationSettings())
        save(*store);
}

ISettings* applicationSettings()
{
    return g_applicationSettings.load();
}

void setApplicationSettings(ISettings* store)
{
    g_applicationSettings.store(store);
}

} // namespace kelm
