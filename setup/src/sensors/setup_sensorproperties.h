// The settings of each channel type: which values of its sensor item or channel item belong to
// it, with their value ids, types, defaults and adjust functions, and their exchange with the
// XML archive of a setup. One class per channel type; each exchange reads or writes in the
// archive's direction through one code path.
//
// A simple setting is one VidProperty (or VidPropertyString) member. exchangeSetting applies
// the common rule to it:
//   writing: the element is written only when the item holds the value (its default when the
//            stored value cannot be read);
//   reading: only a present element changes anything; the value read is compared with the
//            stored one before the adjust function runs and stored only when it differs (a
//            stored NaN never compares equal, so it is always rewritten).
// Settings that depart from the rule build on heldSetting and storeSetting.
#pragma once

#include "document/setup_packedcolour.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "base/kelm_string.h"
#include "data/kelm_archive.h"
#include "data/kelm_colourrgba.h"
#include "model/kelm_enumnames.h"
#include "xml/kelm_archivexmldoc.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class SetupItem;

class SensorProperties
{
public:
    virtual ~SensorProperties() = default;

    // The archive's current element is the sensor element (serializeSensor) or the channel's
    // element (serializeChannel); the exchange works on its children and leaves the current
    // element as it found it. The global instances are shared, so an exchange changes
    // nothing in the instance: values travel only between the archive and the item.
    virtual void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const = 0;
    virtual void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const = 0;

protected:
    SensorProperties() = default;
    SensorProperties(const SensorProperties&) = default;
    SensorProperties& operator=(const SensorProperties&) = default;
};

// The process-wide instance that exchanges the settings of a sensor type id; null for type id
// 0 and for type ids without one.
const SensorProperties* sensorPropertiesOf(std::uint16_t typeId);

// One setting of fixed width under value id Vid: the value the owner sees (T), the default used
// when the item lacks it, and an adjust function applied to values before they are stored.
// StoredT is the stored form, whose size must be the size the engine declares for Vid (the
// typed value access throws kelm::InternalException with the size texts otherwise).
// Enumerations are stored as their number in StoredT; bool is stored as the byte 0 or 1 and
// any non-zero byte reads as true; a colour is stored packed in four bytes (packColour) and
// reads back opaque.
template <std::uint16_t Vid, class T, class StoredT = T>
struct VidProperty
{
    static constexpr bool isColour = std::same_as<T, kelm::ColourRgba<std::uint8_t>>;

    static_assert(Obsidia5::TypedValue<StoredT> && !std::same_as<StoredT, bool>,
                  "StoredT is an integer of 1, 2, 4 or 8 bytes or a double");
    static_assert(!std::same_as<T, bool> || std::same_as<StoredT, std::uint8_t>, "bool is stored in one byte");
    static_assert(!isColour || std::same_as<StoredT, std::uint32_t>, "a colour is stored in four bytes");
    static_assert(std::same_as<T, bool> || std::is_enum_v<T> || isColour || std::same_as<T, StoredT>,
                  "numbers are stored in their own type");

    using value_type = T;
    using stored_type = StoredT;
    using Adjust = std::function<T(T)>;
    static constexpr std::uint16_t vid = Vid;

    T value;
    T defaultValue;
    // Empty when values are stored as they come.
    Adjust adjust;

    explicit VidProperty(T initial = T{}, Adjust adjustFunction = {})
        : value(initial), defaultValue(initial), adjust(std::move(adjustFunction))
    {
    }

    static StoredT toStored(T v)
    {
        if constexpr (std::same_as<T, bool>)
            return v ? StoredT{1} : StoredT{0};
        else if constexpr (isColour)
            return packColour(v);
        else
            return static_cast<StoredT>(v);
    }
    static T fromStored(StoredT stored)
    {
        if constexpr (std::same_as<T, bool>)
            return stored != 0;
        else if constexpr (isColour)
            return unpackColour(stored);
        else
            return static_cast<T>(stored);
    }

    // The stored value, or the default when the item lacks it or it cannot be read.
    T readFrom(ValueInterface& item) const
    {
        StoredT stored{};
        return item.getValueTP(Vid, stored) ? fromStored(stored) : defaultValue;
    }
    void writeTo(ValueInterface& item, T v) const { item.insertValueT<StoredT>(Vid, toStored(v)); }
    T adjusted(T v) const { return adjust ? adjust(v) : v; }
    // Doubles are equal only when neither is a NaN; colours compare all four bytes.
    static bool same(T a, T b) { return a == b; }

    // The archive form of T: bool as a boolean, enumerations and colours as the number of
    // StoredT, other numbers as their own type.
    static void serializeValue(kelm::Archive& archive, T& v)
    {
        if constexpr (std::is_enum_v<T> || isColour) {
            StoredT number = toStored(v);
            archive.serialize(number);
            v = fromStored(number);
        } else {
            archive.serialize(v);
        }
    }
};

// A text setting under value id Vid, stored as UTF-16 text.
template <std::uint16_t Vid>
struct VidPropertyString
{
    using value_type = kelm::String;
    static constexpr std::uint16_t vid = Vid;

    kelm::String value;
    kelm::String defaultValue;

    explicit VidPropertyString(kelm::String initial = {}) : value(initial), defaultValue(std::move(initial)) {}

    kelm::String readFrom(ValueInterface& item) const
    {
        kelm::String stored;
        return item.readString(Vid, stored) ? stored : defaultValue;
    }
    void writeTo(ValueInterface& item, const kelm::String& v) const { item.setString(Vid, v); }
    kelm::String adjusted(kelm::String v) const { return v; }
    static bool same(const kelm::String& a, const kelm::String& b) { return a == b; }
    static void serializeValue(kelm::Archive& archive, kelm::String& v) { archive.serializeText(v); }
};

// The adjust function that limits an unsigned 16-bit value to N.
template <std::uint16_t N>
std::uint16_t VidClamp(std::uint16_t v)
{
    return v <= N ? v : N;
}

// What the exchange rule needs of a setting.
template <class P>
concept VidSetting = requires(const P& p, ValueInterface& item, typename P::value_type v, kelm::Archive& archive) {
    { P::vid } -> std::convertible_to<std::uint16_t>;
    { p.readFrom(item) } -> std::same_as<typename P::value_type>;
    p.writeTo(item, v);
    { p.adjusted(v) } -> std::same_as<typename P::value_type>;
    { P::same(v, v) } -> std::same_as<bool>;
    P::serializeValue(archive, v);
};

// Writing side of the rule: nothing when the item lacks the value, else the stored value (the
// default when it cannot be read).
template <VidSetting P>
std::optional<typename P::value_type> heldSetting(const P& property, ValueInterface& item)
{
    if (!item.hasValue(P::vid))
        return std::nullopt;
    return property.readFrom(item);
}

// Reading side of the rule, for a value v already taken from the archive: when the item holds
// a value equal to v nothing is written; otherwise the adjusted v is stored. True when written.
template <VidSetting P>
bool storeSetting(const P& property, ValueInterface& item, const typename P::value_type& v)
{
    if (item.hasValue(P::vid) && P::same(property.readFrom(item), v))
        return false;
    property.writeTo(item, property.adjusted(v));
    return true;
}

// The rule for the child element `element` of the archive's current element. Answers the
// setting's value after the exchange (the stored one when it was equal), or nothing when no
// element was written or read.
template <VidSetting P>
std::optional<typename P::value_type> exchangeSetting(kelm::ArchiveXmlDoc& archive, const wchar_t* element,
                                                      const P& property, ValueInterface& item)
{
    using T = typename P::value_type;
    if (!archive.isLoading()) {
        std::optional<T> held = heldSetting(property, item);
        if (!held)
            return std::nullopt;
        kelm::ArchiveElementScope scope(archive, true);
        archive.beginElement(element);
        P::serializeValue(archive, *held);
        return held;
    }
    // A blank text leaves this value as it is: then the stored value stays, and an item
    // without one gets the default. A text that is no number raises before anything changes.
    T read = item.hasValue(P::vid) ? property.readFrom(item) : property.defaultValue;
    {
        // A missing element is closed as well: the archive counts it as one level.
        kelm::ArchiveElementScope scope(archive, true);
        if (!archive.beginElement(element))
            return std::nullopt;
        P::serializeValue(archive, read);
    }
    if (!storeSetting(property, item, read))
        return read;
    return property.adjusted(read);
}

// The names under which "reset_type" travels: the untranslated FilterResetTrigger names;
// empty for a value without a name. An unknown or empty name reads as RisingEdge (0).
kelm::String resetTriggerName(std::uint16_t trigger);
kelm::FilterResetTrigger resetTriggerFromName(const kelm::String& name);

// The common base of the minimum, maximum and average filters: what resets them.
class FilterWithResetSensorProperties : public SensorProperties
{
public:
    using ResetType = VidProperty<VID_RESET_TYPE, kelm::FilterResetTrigger, std::uint16_t>;

    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    // "reset_type" by name, always written; reading an absent element stores RisingEdge
    // unless the item already holds it.
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

    ResetType resetType{kelm::FilterResetTrigger::RisingEdge};

protected:
    FilterWithResetSensorProperties() = default;
};

// Channel types without settings of their own: both exchanges do nothing.
class SensorPropertiesWithoutSettings : public SensorProperties
{
public:
    void serializeSensor(kelm::ArchiveXmlDoc& archive, SetupItem& sensor) const override;
    void serializeChannel(kelm::ArchiveXmlDoc& archive, SetupItem& channel) const override;

protected:
    SensorPropertiesWithoutSettings() = default;
};

class EtaSensorProperties final : public SensorPropertiesWithoutSettings
{
};
class FreezeSensorProperties final : public SensorPropertiesWithoutSettings
{
};
class TimeOfDaySensorProperties final : public SensorPropertiesWithoutSettings
{
};
class IntegratorSensorProperties final : public SensorPropertiesWithoutSettings
{
};
class StopwatchSensorProperties final : public SensorPropertiesWithoutSettings
{
};
class IfSensorProperties final : public SensorPropertiesWithoutSettings
{
};
class PduControlSensorProperties final : public SensorPropertiesWithoutSettings
{
};
class TextHistorySensorProperties final : public SensorPropertiesWithoutSettings
{
};
class MenuSensorProperties final : public SensorPropertiesWithoutSettings
{
};
class OdometerSensorProperties final : public SensorPropertiesWithoutSettings
{
};
