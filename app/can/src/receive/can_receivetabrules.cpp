/*
 * Turns plain values into the decisions of the receive page and keeps no state between calls, so
 * each function can be called alone and in any order. One pair belongs together:
 * canPortControlFacts fills what the display definition knows, the caller adds the OBDII mode, the
 * mask state and the M800 set, and canPortControlStates derives visibility and enabling from the
 * result. The two address mask functions are each other's inverse for an identifier within its
 * width. The M800 functions only describe a change; writing it is left to the caller.
 */
#include "receive/can_receivetabrules.h"

#include "catalogue/setup_displaydefinition.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_canid.h"

namespace {

// Shown while no mask is stored: bits 11 to 28 set, the low eleven clear.
constexpr std::uint32_t DefaultMask = 0x1FFFF800u;
constexpr std::uint32_t M800Limit = 2047u;

} // namespace

bool canSignalInMessage(std::uint32_t currentId, std::uint32_t canId, bool isProtected,
                        const CanMultiplexor& multiplexor, std::uint32_t chosenValue)
{
    if (canId != currentId || isProtected)
        return false;
    // Mode 2 marks a signal that is present for one multiplex value only. With 5 chosen, a mode 2
    // signal of value 3 is left out, while one of value 5 and those in other modes stay.
    return multiplexor.mode != 2 || multiplexor.value == chosenValue;
}

std::vector<CanSetupSignal> canMessageSignals(const std::vector<CanSetupSignal>& rows, const CanSetupSignal& current,
                                              bool obdiiMode, std::optional<std::uint32_t> chosenValue)
{
    std::vector<CanSetupSignal> message;
    if (obdiiMode || current.isEmpty())
        return message;
    const std::uint32_t currentId = current.canId();
    for (const CanSetupSignal& row : rows)
        if (canSignalInMessage(currentId, row.canId(), row.isProtected(), row.multiplexor(), chosenValue.value_or(0)))
            message.push_back(row);
    return message;
}

kelm::String canMultiplexEntryText(std::uint32_t value)
{
    return kelm::String(L"m=%0").arg(static_cast<unsigned long long>(value));
}

int canMultiplexEntryRow(const std::vector<std::uint32_t>& values, std::uint32_t ownValue,
                         const kelm::String& shownBefore)
{
    // With the values 1, 4 and 7, an own value of 4 gives row 1. An own value of 9 with "m=7"
    // shown before gives row 2, and without a remembered text row 0.
    for (std::size_t row = 0; row < values.size(); ++row)
        if (values[row] == ownValue)
            return static_cast<int>(row);
    if (!shownBefore.empty())
        for (std::size_t row = 0; row < values.size(); ++row)
            if (canMultiplexEntryText(values[row]) == shownBefore)
                return static_cast<int>(row);
    return values.empty() ? -1 : 0;
}

CanPortControlStates canPortControlStates(const CanPortControlFacts& facts)
{
    CanPortControlStates states;
    // The two monitor choices and the timeout are offered on port 0 only, whatever the display
    // supports.
    const bool firstPort = facts.hasSetup && facts.port == 0;
    states.statusTxIdShown = facts.hasSetup && facts.hasStatusTxId;
    states.monitorAllUsedShown = firstPort && facts.hasMonitorAllUsed;
    states.monitorAnyShown = firstPort && facts.hasMonitorAny;
    states.noRxTimeoutShown = firstPort && facts.hasNoRxTimeout;
    states.m800Shown = facts.hasVivurCan;
    states.m800IdShown = facts.hasVivurCan && facts.m800Set != 0;
    // Address masking and the M800 data set exclude each other.
    states.m800Enabled = !facts.obdiiMode && !(facts.hasAddressMask && facts.maskEnabled);
    states.maskShown = facts.hasAddressMask;
    states.maskCheckEnabled = !facts.obdiiMode;
    states.maskEditEnabled = !facts.obdiiMode && facts.maskEnabled;
    return states;
}

CanPortControlFacts canPortControlFacts(const DisplayDefinition& definition, int port)
{
    // The OBDII mode, the mask state and the M800 set keep their defaults here, since they come
    // from the setup and not from the definition.
    CanPortControlFacts facts;
    facts.hasSetup = true;
    facts.port = port;
    facts.hasStatusTxId = definition.hasCanStatusTxId;
    // A choice shows when some firmware of the display can open its gate: always-open gates
    // have no rules, and their displays offer the choice too.
    facts.hasMonitorAllUsed = definition.featureGate(FirmwareFeature::MonitorUsedCanChannels).possible();
    facts.hasMonitorAny = definition.featureGate(FirmwareFeature::MonitorAnyCanMessage).possible();
    facts.hasNoRxTimeout = definition.featureGate(FirmwareFeature::NoCanReceiveTimeout).possible();
    facts.hasVivurCan = definition.hasVivurCAN;
    facts.hasAddressMask = definition.hasCANAddressMask;
    return facts;
}

CanAddressMask canAddressMaskFromStored(std::optional<std::uint32_t> mask32, std::optional<std::uint16_t> mask16)
{
    // Both forms hold the identifier at the top of their word: 29 bits in 32 are shifted by 3, 11
    // bits in 16 by 5. Presence decides and not the value, so a stored 0 still counts as enabled.
    if (mask32)
        return {kelm::CanId::extended(*mask32 >> 3).value(), true};
    if (mask16)
        return {kelm::CanId::standard(static_cast<std::uint32_t>(*mask16 >> 5)).value(), true};
    return {kelm::CanId::extended(DefaultMask).value(), false};
}

CanAddressMaskStored canAddressMaskToStored(std::uint32_t canId)
{
    const kelm::CanId id(canId);
    CanAddressMaskStored stored;
    // Extended 0x1FFFF800 is stored as 0xFFFFC000, standard 0x7F8 as 0xFF00. The standard form is
    // cut to its eleven bits first, so the shifted value fits 16 bits.
    if (id.isExtended())
        stored.mask32 = id.identifier() << 3;
    else
        stored.mask16 = static_cast<std::uint16_t>((id.value() & kelm::CanId::StandardMask) << 5);
    return stored;
}

CanM800Choice canM800Choice(int radio, std::int32_t currentSet, const kelm::String& portName)
{
    CanM800Choice choice;
    choice.set = radio == 1 ? 1 : radio == 2 ? 3 : 0;
    // The button of the set already in use gives no undo text and no identifier, so the caller
    // must look at changes first.
    if (choice.set == currentSet)
        return choice;
    choice.changes = true;
    if (choice.set == 0) {
        // The text names the set that goes, because the new one is 0.
        choice.undoText = kelm::translate(L"Remove M800 Data Set %0 from %1")
                              .arg(static_cast<long long>(currentSet))
                              .arg(portName);
    } else {
        choice.defaultCanId = choice.set == 1 ? 1520u : 232u;
        choice.undoText =
            kelm::translate(L"Change to M800 Data Set %0 on %1").arg(static_cast<long long>(choice.set)).arg(portName);
    }
    return choice;
}

std::uint32_t clampM800CanId(std::uint32_t canId)
{
    // Only the identifier bits are compared; with the flag bits included, an extended identifier
    // such as 5 could look too large. An extended 5000 becomes an extended 2047.
    if ((canId & kelm::CanId::IdentifierMask) < 2048u)
        return canId;
    return (canId & ~kelm::CanId::IdentifierMask) | M800Limit;
}
