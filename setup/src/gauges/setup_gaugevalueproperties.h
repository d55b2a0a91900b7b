// The value operations of gauge settings (VidProperty and VidPropertyString of one value id
// each) and the properties made from them. A set compares first (colours byte by byte, a NaN
// always differs), passes the adjust function, writes inside the gauge's property undo scope
// and reports the change; a grid edit runs it inside the property's own named step. Kinds that
// use the value operations include this header.
#pragma once

#include "gauges/setup_gauge.h"

#include "sensors/setup_sensorproperties.h"

#include "base/kelm_miscexceptions.h"
#include "core/kelm_guardedobject.h"
#include "model/kelm_properties.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"

#include <concepts>
#include <memory>
#include <utility>

// The accessor of a setting's property: reads the cached value, sets through the gauge's set
// operation, and counts as gone with the gauge.
template <class P>
class GaugeSettingAccessor
{
public:
    using Value = typename P::value_type;
    static constexpr int Writable = 1;

    GaugeSettingAccessor(Gauge* gauge, P& setting) : m_gauge(gauge), m_setting(&setting) {}

    Value get() const
    {
        if (m_gauge.get() == nullptr)
            throw kelm::ObjectExpiredException();
        return m_setting->value;
    }
    void set(const Value& v)
    {
        Gauge* const gauge = m_gauge.get();
        if (gauge == nullptr)
            throw kelm::ObjectExpiredException();
        gauge->setValue(*m_setting, v);
    }
    bool ownerGone() const noexcept { return m_gauge.get() == nullptr; }

private:
    kelm::GuardedPtr<Gauge> m_gauge;
    P* m_setting;
};

template <class P>
bool Gauge::loadValue(P& setting)
{
    setting.value = setting.defaultValue;
    if (!m_item)
        return false;
    if constexpr (requires { typename P::stored_type; }) {
        typename P::stored_type stored{};
        if (!m_item->getValueTP(P::vid, stored))
            return false;
        setting.value = P::fromStored(stored);
        return true;
    } else {
        return m_item->readString(P::vid, setting.value);
    }
}

template <class P>
void Gauge::saveValue(const P& setting)
{
    if (!m_item)
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        if constexpr (requires { typename P::stored_type; })
            setting.writeTo(*m_item, setting.value);
        else
            m_item->setStringIfChanged(P::vid, setting.value);
    }
    notifyChanged();
}

template <class P>
bool Gauge::storeValue(P& setting, const typename P::value_type& v)
{
    if (!m_item) {
        setting.value = setting.adjusted(v);
        return false;
    }
    const bool written = storeSetting(setting, *m_item, v);
    setting.value = setting.readFrom(*m_item);
    return written;
}

template <class P>
bool Gauge::setValue(P& setting, const typename P::value_type& v)
{
    if (P::same(setting.value, v))
        return false;
    setting.value = setting.adjusted(v);
    saveValue(setting);
    return true;
}

// The undoable form of a policy made for one property: its tables (the choices of a list)
// move into it instead of being copied.
template <class Policy>
kelm::UndoPropertyPolicy<Policy> undoablePolicy(Policy&& policy)
{
    kelm::UndoPropertyPolicy<Policy> undoable;
    static_cast<Policy&>(undoable) = std::move(policy);
    return undoable;
}

template <class P, class Policy>
kelm::RCPtr<kelm::Property> Gauge::addVidProperty(kelm::Properties& properties, P& setting, Policy policy,
                                                  std::shared_ptr<kelm::PropertyDescription> descriptor)
{
    return properties.addProperty(GaugeSettingAccessor<P>(this, setting), undoablePolicy(std::move(policy)),
                                  std::move(descriptor));
}

template <class P>
kelm::RCPtr<kelm::Property> Gauge::addVidPropertyColour(kelm::Properties& properties, P& setting,
                                                        std::shared_ptr<kelm::PropertyDescription> descriptor)
{
    static_assert(std::same_as<typename P::value_type, GaugeColour>, "a colour setting");
    return addVidProperty(properties, setting, kelm::ColourPropertyPolicy{}, std::move(descriptor));
}

template <std::uint16_t Vid>
kelm::RCPtr<kelm::Property> Gauge::addVidPropertyString(kelm::Properties& properties,
                                                        VidPropertyString<Vid>& setting,
                                                        std::shared_ptr<kelm::PropertyDescription> descriptor)
{
    return addVidProperty(properties, setting, kelm::StringPropertyPolicy{}, std::move(descriptor));
}
