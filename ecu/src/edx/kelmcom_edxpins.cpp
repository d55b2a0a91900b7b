// Pins of a read extension: found by number, labelled, and the option groups that say which
// definition options configure which kind of pin.
#include "edx/kelmcom_edxextension.h"

#include "formula/kelmcom_formulavm.h"
#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_ecuobject.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_kynitem.h"
#include "model/kelmcom_metaobject.h"

#include "base/kelm_stringarg.h"

#include <cstdio>
#include <functional>

namespace kelmcom {

namespace {

using PinPtr = std::shared_ptr<EcuDefExtension::Pin>;

// Walks connectors, sections and pins in stored order and returns the first pin the predicate
// accepts, or null when none does. Two pins that carry the same number are therefore told apart
// only by their place in the lists.
PinPtr findPin(const EcuDefExtension& extension, const std::function<bool(const EcuDefExtension::Pin&)>& wanted)
{
    for (const auto& connector : extension.connectors)
        for (const auto& section : connector->sections)
            for (const auto& pin : section->pins)
                if (wanted(*pin))
                    return pin;
    return nullptr;
}

// Pads to at least two digits and cuts nothing off: 3 gives "03", 12 gives "12" and 100 gives
// "100". Sixteen bytes hold any 32-bit value with its sign and terminator.
kelm::String twoDigits(std::int32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", static_cast<int>(number));
    return kelm::String(text);
}

// Joins the numbers that are present in the fixed order of the calls below. A pin with switch
// numbers 5 and 6 reads "S5, S6" in the short form and "Switch S5, Switch S6" in the long one.
// Without any number the label is empty.
kelm::String buildLabel(const EcuDefExtension::Pin& pin, bool shortForm)
{
    kelm::String label;
    const auto add = [&](const edx::OptionalInt& number, const wchar_t* longText, const wchar_t* shortText, bool padded) {
        if (!number.present)
            return;
        if (!label.empty())
            label += L", ";
        const kelm::String digits = padded ? twoDigits(number.value) : kelm::String::number(number.value);
        label += kelm::translate(shortForm ? shortText : longText).arg(digits);
    };
    add(pin.a2d, L"A2D A%0", L"A%0", true);
    add(pin.pwm, L"PWM P%0", L"P%0", false);
    add(pin.outPin, L"Out Pin O%0", L"O%0", false);
    add(pin.swt, L"Switch S%0", L"S%0", false);
    add(pin.swt2, L"Switch S%0", L"S%0", false);
    add(pin.timer, L"Timer T%0", L"T%0", false);
    return label;
}

// An object matches when its own name or, for a KynItem, one of its alternative names does. A
// group with no patterns matches nothing.
bool namesMatch(const MetaObject& object, const PinNameMatcher& matcher)
{
    if (matcher.empty())
        return false;
    if (matcher.match(object.name()) != 0)
        return true;
    if (const auto* item = dynamic_cast<const KynItem*>(&object))
        for (const kelm::String& name : item->alternativeNames())
            if (matcher.match(name) != 0)
                return true;
    return false;
}

} // namespace

PinPtr EcuDefExtension::findPinByA2D(std::int32_t number) const
{
    return findPin(*this, [number](const Pin& pin) { return pin.a2d.is(number); });
}

PinPtr EcuDefExtension::findPinBySwitch(std::int32_t number) const
{
    // A pin can serve two switch numbers, so both fields are compared.
    return findPin(*this, [number](const Pin& pin) { return pin.swt.is(number) || pin.swt2.is(number); });
}

PinPtr EcuDefExtension::findPinByPwm(std::int32_t number) const
{
    return findPin(*this, [number](const Pin& pin) { return pin.pwm.is(number); });
}

PinPtr EcuDefExtension::findPinByOutPin(std::int32_t number) const
{
    return findPin(*this, [number](const Pin& pin) { return pin.outPin.is(number); });
}

kelm::String pinLabel(EcuDefExtension::Pin& pin)
{
    // An empty label doubles as "not built yet". Once it has text it is returned as it stands, so
    // ask for it after reading has set the pin's numbers.
    if (pin.label.empty())
        pin.label = buildLabel(pin, false);
    return pin.label;
}

kelm::String pinShortLabel(EcuDefExtension::Pin& pin)
{
    if (pin.shortLabel.empty())
        pin.shortLabel = buildLabel(pin, true);
    return pin.shortLabel;
}

bool EcuDefExtension::matchesOptionGroup(const MetaObject& object, OptionGroup& group)
{
    // Patterns are compiled on first use and kept until finishRead() clears the flag. Code that
    // changes the lists elsewhere must reset built as well.
    if (!group.built) {
        group.includeMatcher.clear();
        group.excludeMatcher.clear();
        for (const kelm::String& pattern : group.include)
            group.includeMatcher.add(pattern);
        for (const kelm::String& pattern : group.exclude)
            group.excludeMatcher.add(pattern);
        group.built = true;
    }
    // Exclusion of the object itself ends the test here, before the objects at its location get a
    // say.
    if (namesMatch(object, group.excludeMatcher))
        return false;
    if (namesMatch(object, group.includeMatcher))
        return true;
    auto* ecuObject = const_cast<MetaObject&>(object).asEcuObject();
    if (ecuObject == nullptr)
        return false;
    // Here the exclude patterns apply to each neighbour alone: an excluded neighbour is passed
    // over and the next one may still match.
    for (const EcuObject* other : ecuObject->sameLocationObjects())
        if (other != ecuObject && namesMatch(*other, group.includeMatcher) && !namesMatch(*other, group.excludeMatcher))
            return true;
    return false;
}

const std::vector<std::optional<std::int32_t>>& EcuDefExtension::optionValues(ICalibration* calibration)
{
    OptionValueCache& cache = m_optionValues;
    Kyn* owner = calibration != nullptr ? calibration->definition() : nullptr;
    if (owner == nullptr) {
        cache.valid = false;
        cache.values.clear();
        return cache.values;
    }
    // A calibration counts its revision only when a batch of writes ends, and after it has
    // told its receivers, which may ask for pins meanwhile: its images' digest, kept until the
    // next write, tells whether any byte changed.
    std::string digest = calibration->contentDigest();
    // The revision alone is not enough, as explained above, so every item must agree before the
    // stored values are reused. The size check catches options added to or removed from the
    // definition.
    if (cache.valid && cache.calibration.get() == calibration && cache.revision == calibration->revision() &&
        cache.digest == digest && cache.stamp == owner->addressStamp() &&
        cache.values.size() == static_cast<std::size_t>(owner->options.size()))
        return cache.values;
    cache.values.clear();
    for (const auto& item : owner->options) {
        auto* option = item->asEcuObject();
        // An empty entry keeps the positions in step with the definition's options, so that index
        // i means the same option in both lists.
        if (option == nullptr || owner->regionIndexOf(option->ref()) < 0) {
            cache.values.emplace_back();
            continue;
        }
        cache.values.emplace_back(static_cast<std::int32_t>(formula::toInt64(option->readPhysical(calibration, {}).toDouble())));
    }
    cache.calibration = calibration;
    cache.digest = std::move(digest);
    cache.revision = calibration->revision();
    cache.stamp = owner->addressStamp();
    cache.valid = true;
    return cache.values;
}

} // namespace kelmcom
