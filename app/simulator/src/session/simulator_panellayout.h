// The simulated display's panel as the host reports it in its start-up document: the
// controls (push buttons and rotary switches), the analogue inputs and the beacons, read from
// the document's "layout" object:
//
//   "buttons":  [{"name", "x", "y", "w", "h", "a2d", "states", "rotary_breakpoints": [...]}]
//   "analogs":  [{"name", "id"}]
//   "beacons":  [{"name", "msgid"}]
//
// Numbers are read leniently: a number as it is, a boolean as 0 or 1, a text as the number it
// holds (0 when none), a missing member, null, an array or an object as the default.
#pragma once

#include "xml/kelm_jsonvalue.h"

#include <cstdint>
#include <string>
#include <vector>

struct SimulatorButton
{
    static constexpr std::uint16_t NoA2d = 0xFFFF;
    // A control of more positions is a rotary switch.
    static constexpr std::uint16_t PushButtonStates = 2;

    std::string name;   // UTF-8
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t w = 0;
    std::uint16_t h = 0;
    std::uint16_t a2d = NoA2d;
    std::uint16_t states = PushButtonStates;
    std::uint16_t state = 0;

    bool isRotary() const { return states > PushButtonStates; }

    // Sets the breakpoints and their two flags.
    void setBreakpoints(std::vector<double> values);
    const std::vector<double>& breakpoints() const { return m_breakpoints; }
    // Some adjacent pair is out of ascending order.
    bool descending() const { return m_descending; }
    // Entirely in ascending order, or, when descending, entirely in descending order.
    bool monotonic() const { return m_monotonic; }

    // A press or release: a push button is 1 while pressed, a rotary switch moves on one
    // position per press, back to 0 after the last.
    void press(bool pressed);
    // The value the control gives in its state: the state, or for a rotary switch with
    // breakpoints b[0..n-1] the midpoint to the next breakpoint (b[n-1] from the last on),
    // truncated and taken as 16 bits.
    std::uint16_t value() const;

private:
    std::vector<double> m_breakpoints;
    bool m_descending = false;
    bool m_monotonic = true;
};

struct SimulatorAnalog
{
    std::string name;
    std::int16_t id = -1;
};

struct SimulatorBeacon
{
    std::string name;
    std::uint16_t msgid = 0xFFFF;
};

struct SimPanelLayout
{
    static constexpr std::size_t DefaultAnalogCount = 16;
    // The controls a layout without "buttons" gets, and the a2d codes of a two-button layout
    // without its own.
    static constexpr std::uint16_t ChangePageA2d = 1002;
    static constexpr std::uint16_t ResetMinMaxA2d = 1000;
    static constexpr std::uint16_t DefaultBeaconMsgid = 1;

    std::vector<SimulatorButton> buttons;
    std::vector<SimulatorAnalog> analogs;
    std::vector<SimulatorBeacon> beacons;
};

// The panel of a start-up document, appended to layout. A value of a kind the readers do not
// know raises kelm::JsonUnhandledType.
void readPanelLayout(const kelm::JsonObject& document, SimPanelLayout& layout);
