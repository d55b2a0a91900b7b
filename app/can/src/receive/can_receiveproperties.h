// The value types of the CAN signal properties form with their policies: the CAN identifier
// ("#7FF", "#000007FF"), the multiplexor (shown with the multiplex text, set from any text or
// variant to none, edited with the multiplex spin box) and the base units (edited with the
// unit selector over a unit system of the form's own); their editors; and the thirteen
// properties of one receive signal.
#pragma once

#include "can/setup_cansetupsignal.h"

#include "base/kelm_string.h"
#include "data/kelm_canid.h"
#include "data/kelm_variant.h"
#include "model/kelm_propertypolicy.h"
#include "units/kelm_units.h"
#include "units/kelm_unitsystem.h"

#include <memory>
#include <optional>

class Setup;

namespace kelm {
class PropertyModel;
}

// "#" and the identifier in upper-case hexadecimal: 3 digits standard, 8 extended.
kelm::String canIdPropertyText(kelm::CanId identifier);
// That text form read back; a text that is no identifier gives the identifier 0.
kelm::CanId canIdOfPropertyText(const kelm::String& text);

struct CanIdPropertyPolicy : kelm::PropertyPolicy
{
    kelm::String textOf(const kelm::CanId& value) const { return canIdPropertyText(value); }
    std::optional<kelm::CanId> parseText(const kelm::String& text) const { return canIdOfPropertyText(text); }
    kelm::Variant variantOf(const kelm::CanId& value) const;
    std::optional<kelm::CanId> parseVariant(const kelm::Variant& variant) const;
};

struct CanMultiplexPropertyPolicy : kelm::PropertyPolicy
{
    kelm::String textOf(const CanMultiplexor& value) const;
    // Neither text nor variant is read: either resets the multiplexing to none.
    std::optional<CanMultiplexor> parseText(const kelm::String&) const { return CanMultiplexor{}; }
    kelm::Variant variantOf(const CanMultiplexor& value) const { return kelm::Variant(textOf(value)); }
    std::optional<CanMultiplexor> parseVariant(const kelm::Variant&) const { return CanMultiplexor{}; }
};

struct UnitsPropertyPolicy : kelm::PropertyPolicy
{
    // The units the editor offers; none offers the built-in ones.
    std::shared_ptr<const kelm::units::UnitSystem> unitSystem;

    kelm::String textOf(const kelm::units::UnitID& value) const { return value.toString(); }
    std::optional<kelm::units::UnitID> parseText(const kelm::String& text) const
    {
        return kelm::units::UnitID(text);
    }
    kelm::Variant variantOf(const kelm::units::UnitID& value) const { return kelm::Variant(value.toString()); }
    std::optional<kelm::units::UnitID> parseVariant(const kelm::Variant& variant) const
    {
        return kelm::units::UnitID(variant.toString());
    }
};

// The editors of the three policies and of the byte-order choice; again changes nothing.
void installCanPropertyEditors();

// The category "Signal Properties" (key "signal") with the signal's thirteen properties, each
// run inside an undo scope of the setup; writes to a predefined signal do nothing.
void defineCanSignalProperties(const CanSetupSignal& signal, kelm::PropertyModel& model, Setup& setup,
                               const std::shared_ptr<const kelm::units::UnitSystem>& units);
