// The decisions of the CAN receive page that need no window: which signals share the current
// signal's message, which multiplexor entry to show, which port-setting controls are shown
// and enabled, the two stored forms of the address mask, what an M800 radio button does and
// how far the M800 identifier may go.
#pragma once

#include "can/setup_cansetupsignal.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <optional>
#include <vector>

class DisplayDefinition;

// A signal belongs to the message the view draws: the current signal's identifier word
// (extended mark included), not protected, and present for the multiplex value chosen
// (every multiplexor and plain signal is).
bool canSignalInMessage(std::uint32_t currentId, std::uint32_t canId, bool isProtected,
                        const CanMultiplexor& multiplexor, std::uint32_t chosenValue);

// Those rows, in order; empty in OBDII mode or without a current signal. No chosen entry
// counts as the value 0.
std::vector<CanSetupSignal> canMessageSignals(const std::vector<CanSetupSignal>& rows, const CanSetupSignal& current,
                                              bool obdiiMode, std::optional<std::uint32_t> chosenValue);

// "m=%0" with the value in decimal.
kelm::String canMultiplexEntryText(std::uint32_t value);

// The selector's entry to show: the one of the signal's own value, else the one whose text
// was shown before, else the first; -1 without entries.
int canMultiplexEntryRow(const std::vector<std::uint32_t>& values, std::uint32_t ownValue,
                         const kelm::String& shownBefore);

// What the port-setting controls depend on.
struct CanPortControlFacts
{
    bool hasSetup = false;
    bool hasStatusTxId = false;
    int port = 0;
    bool hasMonitorAllUsed = false;
    bool hasMonitorAny = false;
    bool hasNoRxTimeout = false;
    bool hasVivurCan = false;
    bool hasAddressMask = false;
    bool obdiiMode = false;
    bool maskEnabled = false;
    std::int32_t m800Set = 0;
};

struct CanPortControlStates
{
    bool statusTxIdShown = false;
    bool monitorAllUsedShown = false;
    bool monitorAnyShown = false;
    bool noRxTimeoutShown = false;
    bool m800Shown = false;          // heading and radio buttons
    bool m800IdShown = false;        // "ID" label and edit
    bool m800Enabled = false;        // radio buttons, label and edit
    bool maskShown = false;          // heading, "Enabled", label and edit
    bool maskCheckEnabled = false;   // heading and "Enabled"
    bool maskEditEnabled = false;    // "Mask" label and edit
};

CanPortControlStates canPortControlStates(const CanPortControlFacts& facts);

// The facts the display definition gives: the three per-port features are present exactly
// when the export would name them.
CanPortControlFacts canPortControlFacts(const DisplayDefinition& definition, int port);

// The mask as the edit shows it, and whether "Enabled" is checked.
struct CanAddressMask
{
    std::uint32_t canId = 0;
    bool enabled = false;
};

// From the two stored values: the 32-bit one first (extended), else the 16-bit one
// (standard); without either the extended 0x1FFFF800, not enabled.
CanAddressMask canAddressMaskFromStored(std::optional<std::uint32_t> mask32, std::optional<std::uint16_t> mask16);

// The values to store for the edit's identifier: exactly one of the two, the other deleted.
struct CanAddressMaskStored
{
    std::optional<std::uint32_t> mask32;
    std::optional<std::uint16_t> mask16;
};

CanAddressMaskStored canAddressMaskToStored(std::uint32_t canId);

// What choosing an M800 radio button does.
struct CanM800Choice
{
    bool changes = false;              // false: the set is already the port's
    std::int32_t set = 0;              // the new set
    std::uint32_t defaultCanId = 0;    // put into the ID edit; 0 when removing
    kelm::String undoText;
};

// radio: 0 "Off", 1 "Set 1", 2 "Set 3".
CanM800Choice canM800Choice(int radio, std::int32_t currentSet, const kelm::String& portName);

// An identifier of 2048 or more in bits 0 to 28 becomes 2047; the flag bits stay.
std::uint32_t clampM800CanId(std::uint32_t canId);
