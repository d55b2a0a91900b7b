#include "session/simulator_panellayout.h"

#include "base/kelm_string.h"
#include "data/kelm_jsonexception.h"
#include "text/kelm_stringconvert.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using kelm::JsonValue;

// Truncated toward zero and held within 64 bits; NaN is 0.
std::int64_t wholeOf(double value)
{
    if (std::isnan(value))
        return 0;
    const double whole = std::trunc(value);
    if (whole <= static_cast<double>(std::numeric_limits<std::int64_t>::min()))
        return std::numeric_limits<std::int64_t>::min();
    if (whole >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(whole);
}

double numberValue(const kelm::JsonNumber& number)
{
    switch (number.kind()) {
    case kelm::JsonNumber::Double:
        return number.asDouble();
    case kelm::JsonNumber::Signed:
        return static_cast<double>(number.asSigned());
    case kelm::JsonNumber::Unsigned:
        return static_cast<double>(number.asUnsigned());
    default:
        throw kelm::JsonUnhandledType();
    }
}

// A member as a double; fallback when it is missing or holds no scalar.
double numberOf(const kelm::JsonObject& object, const char* key, double fallback)
{
    const JsonValue* value = object.find(key);
    if (!value)
        return fallback;
    switch (value->kind()) {
    case JsonValue::Kind::Undefined:
    case JsonValue::Kind::Null:
    case JsonValue::Kind::Array:
    case JsonValue::Kind::Object:
        return fallback;
    case JsonValue::Kind::Boolean:
        return value->asBool() ? 1.0 : 0.0;
    case JsonValue::Kind::Number:
        return numberValue(value->asNumber());
    case JsonValue::Kind::String: {
        bool ok = false;
        const double number = kelm::StringToDouble(kelm::String::fromUtf8(value->asString()), &ok);
        return ok ? number : 0.0;
    }
    default:
        throw kelm::JsonUnhandledType();
    }
}

template <class T>
T memberAs(const kelm::JsonObject& object, const char* key, T fallback)
{
    // Taken as the field's width, as the host's fields are.
    return static_cast<T>(wholeOf(numberOf(object, key, static_cast<double>(fallback))));
}

std::string textOf(const kelm::JsonObject& object, const char* key)
{
    const JsonValue* value = object.find(key);
    return value && value->kind() == JsonValue::Kind::String ? value->asString() : std::string();
}

// A text read in the base its prefix gives: "0x" hexadecimal, "0b" binary, a leading 0 octal,
// else decimal; 0 when it holds no number.
std::int64_t wholeNumberOfText(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    const bool octal = at + 1 < text.size() && text[at] == '0' && text[at + 1] >= '0' && text[at + 1] <= '9';
    bool ok = false;
    const std::int64_t value = kelm::StringToInt64(kelm::String::fromUtf8(text), &ok, octal ? 8 : -1);
    return ok ? value : 0;
}

std::int64_t wholeNumberOf(const JsonValue& value)
{
    switch (value.kind()) {
    case JsonValue::Kind::Null:
    case JsonValue::Kind::Array:
    case JsonValue::Kind::Object:
        return 0;
    case JsonValue::Kind::Boolean:
        return value.asBool() ? 1 : 0;
    case JsonValue::Kind::Number:
        return wholeOf(numberValue(value.asNumber()));
    case JsonValue::Kind::String:
        return wholeNumberOfText(value.asString());
    default:
        throw kelm::JsonUnhandledType();
    }
}

// The object elements of an array member; null when the member is no array.
const JsonValue::Array* arrayOf(const kelm::JsonObject& object, const char* key)
{
    const JsonValue* value = object.find(key);
    return value && value->kind() == JsonValue::Kind::Array ? &value->asArray() : nullptr;
}

SimulatorButton buttonOf(const kelm::JsonObject& entry)
{
    SimulatorButton button;
    button.name = textOf(entry, "name");
    button.x = memberAs<std::uint16_t>(entry, "x", 0);
    button.y = memberAs<std::uint16_t>(entry, "y", 0);
    button.w = memberAs<std::uint16_t>(entry, "w", 0);
    button.h = memberAs<std::uint16_t>(entry, "h", 0);
    button.a2d = memberAs<std::uint16_t>(entry, "a2d", SimulatorButton::NoA2d);
    // A control has one position at least: none would leave a rotary switch nowhere to go.
    button.states = std::max<std::uint16_t>(1, memberAs<std::uint16_t>(entry, "states", SimulatorButton::PushButtonStates));
    if (const JsonValue::Array* values = arrayOf(entry, "rotary_breakpoints")) {
        std::vector<double> breakpoints;
        breakpoints.reserve(values->size());
        for (const JsonValue& value : *values)
            breakpoints.push_back(static_cast<double>(static_cast<std::uint16_t>(wholeNumberOf(value))));
        button.setBreakpoints(std::move(breakpoints));
    }
    return button;
}

std::string defaultAnalogName(std::size_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "Analog %02zu", number);
    return text;
}

} // namespace

void SimulatorButton::setBreakpoints(std::vector<double> values)
{
    m_breakpoints = std::move(values);
    m_descending = false;
    for (std::size_t i = 0; i + 1 < m_breakpoints.size(); ++i) {
        if (m_breakpoints[i + 1] < m_breakpoints[i]) {
            m_descending = true;
            break;
        }
    }
    m_monotonic = true;
    for (std::size_t i = 0; i + 1 < m_breakpoints.size(); ++i) {
        const bool inOrder = m_descending ? m_breakpoints[i + 1] <= m_breakpoints[i] : m_breakpoints[i + 1] >= m_breakpoints[i];
        if (!inOrder) {
            m_monotonic = false;
            break;
        }
    }
}

void SimulatorButton::press(bool pressed)
{
    if (!isRotary()) {
        state = pressed ? 1 : 0;
        return;
    }
    if (!pressed)
        return;
    state = static_cast<std::uint16_t>(state + 1 >= states ? 0 : state + 1);
}

std::uint16_t SimulatorButton::value() const
{
    if (!isRotary() || m_breakpoints.empty())
        return state;
    const std::size_t n = m_breakpoints.size();
    const std::size_t i = state;
    double value = 0.0;
    if (i >= n - 1)
        value = m_breakpoints[n - 1];
    else
        value = (m_breakpoints[i + 1] - m_breakpoints[i]) * 0.5 + m_breakpoints[i];
    return static_cast<std::uint16_t>(wholeOf(value));
}

void readPanelLayout(const kelm::JsonObject& document, SimPanelLayout& layout)
{
    const JsonValue* layoutValue = document.find("layout");
    const kelm::JsonObject* panel =
        layoutValue && layoutValue->kind() == JsonValue::Kind::Object ? &layoutValue->asObject() : nullptr;
    bool ownA2d = false;
    if (panel) {
        if (const JsonValue::Array* buttons = arrayOf(*panel, "buttons")) {
            for (const JsonValue& entry : *buttons) {
                if (entry.kind() != JsonValue::Kind::Object)
                    continue;
                layout.buttons.push_back(buttonOf(entry.asObject()));
                ownA2d = ownA2d || layout.buttons.back().a2d != SimulatorButton::NoA2d;
            }
        }
        if (const JsonValue::Array* analogs = arrayOf(*panel, "analogs")) {
            for (const JsonValue& entry : *analogs) {
                if (entry.kind() != JsonValue::Kind::Object)
                    continue;
                const kelm::JsonObject& object = entry.asObject();
                layout.analogs.push_back({textOf(object, "name"), memberAs<std::int16_t>(object, "id", -1)});
            }
        } else {
            for (std::size_t i = 0; i < SimPanelLayout::DefaultAnalogCount; ++i)
                layout.analogs.push_back({defaultAnalogName(i + 1), static_cast<std::int16_t>(i)});
        }
        if (const JsonValue::Array* beacons = arrayOf(*panel, "beacons")) {
            for (const JsonValue& entry : *beacons) {
                if (entry.kind() != JsonValue::Kind::Object)
                    continue;
                const kelm::JsonObject& object = entry.asObject();
                layout.beacons.push_back({textOf(object, "name"), memberAs<std::uint16_t>(object, "msgid", 0xFFFF)});
            }
        } else {
            layout.beacons.push_back({"Beacon", SimPanelLayout::DefaultBeaconMsgid});
        }
    }
    if (ownA2d)
        return;
    if (layout.buttons.empty() && (!panel || !panel->find("buttons"))) {
        SimulatorButton changePage;
        changePage.name = "Change Page";
        changePage.a2d = SimPanelLayout::ChangePageA2d;
        SimulatorButton reset;
        reset.name = "Reset Min/Max Values";
        reset.a2d = SimPanelLayout::ResetMinMaxA2d;
        layout.buttons.push_back(std::move(changePage));
        layout.buttons.push_back(std::move(reset));
    } else if (layout.buttons.size() == 2) {
        layout.buttons[0].a2d = SimPanelLayout::ChangePageA2d;
        layout.buttons[1].a2d = SimPanelLayout::ResetMinMaxA2d;
    }
}
