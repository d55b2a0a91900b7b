// OptionPinKinds: what a calibration knows of options that select ECU pins: which EDX option
// group an option is in, and the pin models' texts for its values. The calibration implements it
// over its extension and pin models; a definition without a calibration has none.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_numbervalue.h"

namespace kelmcom {

class ComType;

enum class PinKind { None, OutPin, A2d, Pwm, SwitchInput };

class OptionPinKinds
{
public:
    virtual ~OptionPinKinds() = default;

    virtual bool isOutPinOption(const ComType& option) const = 0;
    virtual bool isA2dOption(const ComType& option) const = 0;
    virtual bool isPwmOption(const ComType& option) const = 0;
    virtual bool isSwitchInputOption(const ComType& option) const = 0;

    virtual kelm::String textForValue(PinKind kind, const kelm::NumberValue& value) const = 0;
    // ok false when the text names no value of the kind.
    virtual kelm::NumberValue valueForText(PinKind kind, const kelm::String& text, bool* ok) const = 0;
};

} // namespace kelmcom
