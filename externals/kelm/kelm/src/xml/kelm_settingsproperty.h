// Settings-bound properties: small items of window state (a scale, an option set, a check
// box) kept between runs in the key and value settings store. A window declares each item
// once as a settings key bound to a way of reading it and of applying a stored value back,
// loads its list when it is built and saves it when it is destroyed.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_settings.h"
#include "data/kelm_variant.h"

#include <functional>
#include <memory>
#include <vector>

namespace kelm {

class ArchiveXml;

class SettingsProperty
{
public:
    explicit SettingsProperty(const String& key) : m_key(key) {}
    virtual ~SettingsProperty() = default;
    SettingsProperty(const SettingsProperty&) = delete;
    SettingsProperty& operator=(const SettingsProperty&) = delete;

    // Gives a stored value to the window.
    virtual void apply(const Variant& value) = 0;
    // The window's current value; the null variant removes the key when saved, the empty
    // one leaves the stored value as it is.
    virtual Variant value() = 0;

    // A key the store does not hold leaves the window as it is.
    void load(ISettings& store);
    void save(ISettings& store);

    const String& key() const noexcept { return m_key; }
    const Variant& defaultValue() const noexcept { return m_defaultValue; }

private:
    String m_key;
    Variant m_defaultValue{nullptr};
};

class SettingsPropertyLambda : public SettingsProperty
{
public:
    using Getter = std::function<Variant()>;
    using Setter = std::function<void(const Variant&)>;

    SettingsPropertyLambda(const String& key, Getter getter, Setter setter)
        : SettingsProperty(key), m_getter(std::move(getter)), m_setter(std::move(setter))
    {
    }

    // An empty getter or setter throws std::bad_function_call when used.
    Variant value() override { return m_getter(); }
    void apply(const Variant& value) override { m_setter(value); }

private:
    Getter m_getter;
    Setter m_setter;
};

// The state travels as the XML text of an ArchiveXml; one serializer reads or writes it,
// whichever way the archive goes.
class SettingsPropertySerializeXml : public SettingsProperty
{
public:
    using Serializer = std::function<void(ArchiveXml&)>;

    SettingsPropertySerializeXml(const String& key, Serializer serializer)
        : SettingsProperty(key), m_serializer(std::move(serializer))
    {
    }

    // The text the serializer writes into a fresh archive, as a String variant.
    Variant value() override;
    // Text that cannot be parsed throws the archive's exceptions.
    void apply(const Variant& value) override;

private:
    Serializer m_serializer;
};

class SettingsProperties
{
public:
    SettingsProperties() = default;
    SettingsProperties(SettingsProperties&&) noexcept = default;
    SettingsProperties& operator=(SettingsProperties&&) noexcept = default;

    void add(std::shared_ptr<SettingsProperty> property);
    void addLambda(const String& key, SettingsPropertyLambda::Getter getter, SettingsPropertyLambda::Setter setter);

    // In the order the properties were added.
    void load(ISettings& store);
    void save(ISettings& store);
    // The same with the application's store; nothing while there is none.
    void loadFromApp();
    void saveToApp();

    const std::vector<std::shared_ptr<SettingsProperty>>& properties() const noexcept { return m_properties; }

private:
    std::vector<std::shared_ptr<SettingsProperty>> m_properties;
};

// The application's store for loadFromApp and saveToApp; the application object installs
// itself here (and tests a store of their own). Null until then.
ISettings* applicationSettings();
void setApplicationSettings(ISettings* store);

} // namespace kelm
