/*
 * Works out which options and conditional uses of a calibration claim an ECU pin, and turns that
 * into text, a conflict flag and a colour. A pass over the definition's options collects the
 * matching ones in a map; the pin's own use conditions then add to that map or to a separate
 * count. The pull-up is resolved in between and shares the error text with them. The texts are
 * appended to and not cleared, so the computed flag is what keeps a second call from doubling
 * them.
 */
#include "edx/kelmcom_pindescription.h"

#include "formula/kelmcom_formulavm.h"
#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_comtype.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_metaobject.h"
#include "model/kelmcom_option.h"

#include "base/kelm_stringarg.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_parserdiagnostics.h"
#include "xml/kelm_parserexception.h"

#include <cmath>
#include <map>
#include <optional>

namespace kelmcom {

namespace {

using Pin = EcuDefExtension::Pin;

// The option's pin kind: its own attribute when the definition gives one, else the group.
bool optionIs(EcuDefExtension& extension, const ComType& option, const wchar_t* attribute,
              bool (EcuDefExtension::*group)(const MetaObject&))
{
    if (option.hasProperty(attribute)) {
        bool isBoolean = false;
        // Attribute text that does not parse as a boolean counts as yes, so just a recognised
        // false turns the kind off.
        const bool value = kelm::StringToBool(option.property(attribute), &isBoolean);
        return !isBoolean || value;
    }
    return (extension.*group)(option);
}

// Ranges are half open: 4 bytes at 0x1000 end at 0x1004 and do not overlap data starting there.
bool overlaps(const Kyn& definition, const DataRef& a, const DataRef& b)
{
    if (a.size == 0 || b.size == 0 || !a.hasAddress() || !b.hasAddress() || a.extension != b.extension)
        return false;
    if (definition.regionIndexOf(a) != definition.regionIndexOf(b))
        return false;
    // Widened before adding, so that data near the top of a 32-bit address space does not get an
    // end that wraps to a small number.
    const std::uint64_t aEnd = std::uint64_t{a.address} + a.size;
    const std::uint64_t bEnd = std::uint64_t{b.address} + b.size;
    return a.address < bEnd && b.address < aEnd;
}

// Whether the named channel's data overlaps the option's.
bool channelOverlaps(const Kyn& definition, const std::string& channel, const DataRef& option)
{
    if (channel.empty())
        return false;
    KynItem* item = definition.findItem(KindParameter, kelm::String::fromUtf8(channel));
    EcuObject* object = item != nullptr ? item->asEcuObject() : nullptr;
    return object != nullptr && overlaps(definition, object->ref(), option);
}

std::int32_t valueOf(ComType& option, ICalibration* calibration)
{
    const double value = option.readPhysical(calibration, {}).toDouble();
    return static_cast<std::int32_t>(formula::toInt64(value));
}

// Widened first because the absolute value of -2147483648 does not fit in 32 bits.
std::int64_t magnitude(std::int32_t value)
{
    return std::llabs(static_cast<long long>(value));
}

// Compiles and runs a formula; throws on any problem.
double evaluate(const std::string& text, ICalibration* calibration)
{
    kelm::parsers::ThrowingReporter throwing;
    FormulaA2LVM::Holder program;
    FormulaA2LVM::compile(program, text, calibration, &throwing);
    return FormulaA2LVM::run(*program);
}

// The first failure starts the text with the prefix and later ones go on a new line. update tests
// this text for emptiness to choose the colour.
void addError(kelm::String& errorText, const std::exception& failure, const std::string& expression)
{
    if (errorText.empty())
        errorText = kelm::translate(L"ERROR: ");
    else
        errorText += L"\n";
    std::string message = failure.what();
    if (const auto* reported = dynamic_cast<const kelm::parsers::ReporterError*>(&failure))
        message = reported->reported().message;
    errorText += kelm::String::fromUtf8(message);
    errorText += kelm::translate(L" in script: ");
    errorText += kelm::String::fromUtf8(expression);
}

} // namespace

void PinDescription::update(ICalibration* calibration, const Pin& pin)
{
    // Returning here or just below leaves computed false, so a later call with a complete
    // calibration can still fill the description.
    if (computed || calibration == nullptr)
        return;
    Kyn* definition = calibration->definition();
    EcuDefExtension* extension = calibration->extension();
    if (definition == nullptr || extension == nullptr)
        return;

    // Keyed by position, so an option that matches the pin in several ways counts once; of two
    // options at one position the later stored stays. The map's order also decides the order of
    // the names in usesText.
    std::map<std::uint64_t, ComType*> options;
    const auto store = [&](ComType& option) { options[option.ref().linearPosition()] = &option; };
    const auto& values = extension->optionValues(calibration);
    std::size_t index = 0;
    for (const auto& item : definition->options) {
        // The cached values run parallel to the definition's options, so the index has to advance
        // for skipped items too.
        const std::optional<std::int32_t> cached = index < values.size() ? values[index] : std::nullopt;
        ++index;
        ComType* option = item->asOption();
        if (option == nullptr)
            continue;
        // The values are compared first: the group tests match names against patterns.
        const std::int32_t v = cached ? *cached : valueOf(*option, calibration);
        if (pin.a2d.present && v == pin.a2d.value && optionIs(*extension, *option, L"a2d_in", &EcuDefExtension::isA2dOption))
            store(*option);
        // PWM, output and switch pins compare the magnitude, so -5 selects pin 5 just as 5 does;
        // the A2D and timer tests keep the sign.
        if (pin.pwm.present && magnitude(v) == pin.pwm.value &&
            optionIs(*extension, *option, L"pwm_sel", &EcuDefExtension::isPwmOption))
            store(*option);
        if (pin.outPin.present && magnitude(v) == pin.outPin.value &&
            optionIs(*extension, *option, L"out_pin", &EcuDefExtension::isOutPinOption))
            store(*option);
        const bool swt = pin.swt.present && magnitude(v) == pin.swt.value;
        const bool swt2 = pin.swt2.present && magnitude(v) == pin.swt2.value;
        if ((swt || swt2) && optionIs(*extension, *option, L"swt_in", &EcuDefExtension::isSwitchInputOption))
            store(*option);
        if (pin.timer.present) {
            // The value may give the pin's timer directly or through an alias: with value 12, a
            // timer whose id is 12 and tcAlias 3 selects a pin whose timer is 3.
            bool selects = v == pin.timer.value;
            if (!selects) {
                for (const auto& timer : extension->timers) {
                    if (timer->id == v) {
                        selects = timer->tcAlias == pin.timer.value;
                        break;
                    }
                }
            }
            if (selects && extension->isTimerOption(*option))
                store(*option);
        }
        // Whatever its value, a linked option can also claim the pin by sharing data with a
        // channel of the pin's A2D input or timer.
        if (!option->isParameterLinked() || (!pin.a2d.present && !pin.timer.present))
            continue;
        const EcuComCode code = option->ecuCode();
        if (!code.isEmpty() && code.toDataRef().hasAddress()) {
            const DataRef& ref = option->ref();
            bool overlap = false;
            if (pin.a2d.present)
                for (const auto& a2d : extension->a2ds)
                    if (a2d->id == pin.a2d.value && channelOverlaps(*definition, a2d->channel, ref))
                        overlap = true;
            if (pin.timer.present)
                for (const auto& timer : extension->timers)
                    if (timer->id == pin.timer.value)
                        for (const std::string& channel : timer->channels)
                            if (channelOverlaps(*definition, channel, ref))
                                overlap = true;
            if (overlap)
                store(*option);
        }
    }

    pullup = pin.pullup;
    // The expression's result, converted to an integer, replaces the fixed pull-up. When it fails,
    // the fixed value stays.
    if (!pin.pullupExpression.empty()) {
        try {
            pullup = static_cast<double>(formula::toInt64(evaluate(pin.pullupExpression, calibration)));
        } catch (const std::exception& failure) {
            addError(errorText, failure, pin.pullupExpression);
        }
    }

    if (pullup != 0.0 && !std::isnan(pullup)) {
        const double absolute = std::fabs(pullup);
        // Converting a double beyond the 32-bit range to this type is undefined in C++, hence the
        // cap.
        const auto r = absolute >= 4294967295.0 ? 4294967295U : static_cast<std::uint32_t>(absolute);
        const wchar_t* suffix = pullup > 0 ? L"\u2191PU" : L"\u2193PD";
        if (r >= 1000) {
            // Whole kilohms: their pattern's own blank, then the one every text has before its
            // arrow ("10k\u03A9  \u2191PU").
            if (r % 1000 == 0) {
                pullupText = kelm::translate(L"%0k\u03A9 ").arg(kelm::String::number(r / 1000U));
            } else {
                // 4700 becomes 4.7 and then 4k7, the k standing in for the decimal point.
                kelm::String value = kelm::String::number(r / 1000.0, 'g');
                value.Replace(L".", L"k");
                pullupText = kelm::translate(L"%0\u03A9").arg(value);
            }
            pullupText += L" ";
            pullupText += suffix;
        }
    } else if (!pin.pullupExpression.empty()) {
        pullupText = kelm::translate(L"Disabled");
    }

    int uses = 0;
    for (const auto& use : pin.usedIf) {
        if (!use.option.empty()) {
            KynItem* item = definition->findItem(KindOption, kelm::String::fromUtf8(use.option));
            auto* option = dynamic_cast<ComType*>(item);
            if (option == nullptr || option->readPhysical(calibration, {}).toDouble() == 0.0)
                continue;
            // Without a function the option joins the map, so it is not counted twice if the pass
            // above already found it. With one, the function's name counts as a separate use.
            if (use.func.empty()) {
                store(*option);
                continue;
            }
        } else {
            try {
                if (evaluate(use.expr.text, calibration) == 0.0)
                    continue;
            } catch (const std::exception& failure) {
                addError(errorText, failure, use.expr.text);
                continue;
            }
        }
        if (!usesText.empty())
            usesText += L", ";
        usesText += kelm::String::fromUtf8(use.func.empty() ? use.expr.text : use.func);
        ++uses;
    }

    for (const auto& [location, option] : options) {
        if (!usesText.empty())
            usesText += L", ";
        usesText += option->displayName(calibration);
    }

    // One formula use and one option make 2, a conflict: orange for an output or bidirectional
    // pin, yellow otherwise. An error turns the colour red but leaves the conflict flag as
    // computed.
    const std::size_t total = options.size() + static_cast<std::size_t>(uses);
    conflict = total >= 2;
    computed = true;
    if (!errorText.empty())
        colour = Red;
    else if (total < 2)
        colour = 0;
    else
        colour = pin.dir == edx::DirOutput || pin.dir == edx::DirInputOutput ? Orange : Yellow;
}

} // namespace kelmcom
