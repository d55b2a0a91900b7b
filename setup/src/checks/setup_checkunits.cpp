/*
 * Compares unit quantities, not the units themselves, and adds a message to the check model where
 * they disagree. A run first takes each channel of the setup through the display units test, then
 * looks up three channels by name and tests what feeds their input 1. The two halves share only
 * the check model and the setup, so neither depends on the other having run. Channels that are not
 * found, and named channels without a source, pass without a message of their own.
 */
#include "checks/setup_checkunits.h"

#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "checks/setup_checkchannels.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "units/kelm_units.h"

namespace {

constexpr ChannelFilterFlags NoUnitsKinds = ChannelFilterFlag::TextOutput | ChannelFilterFlag::Timer;

// The quantity of the effective units of the channel's unified channel is exactly "speed".
bool hasUnitsOfSpeed(Channel& channel)
{
    // The unified channel answers when there is one, otherwise the channel itself. A source
    // without any units fails the comparison too, so it is reported like one of another quantity.
    const kelm::GuardedPtr<UnifiedChannel> unified = channel.unifiedChannel();
    const Channel& asked = unified ? static_cast<Channel&>(*unified) : channel;
    return asked.effectiveUnits().quantity == kelm::String(L"speed");
}

} // namespace

SetupCheckUnits::SetupCheckUnits(SetupCheckModel& model)
    : m_checkModel(&model), m_setup(dynamic_cast<SetupModel*>(model.setup()))
{
    // The cast gives null for a missing setup as well as for one of another type. Throwing here
    // lets the other methods use m_setup without testing it.
    if (!m_setup)
        throw kelm::InternalException(L"SetupCheckUnits: the check model has no setup model");
}

SetupCheckUnits::~SetupCheckUnits() = default;

void SetupCheckUnits::run()
{
    for (const kelm::GuardedPtr<Channel>& channel : checkchannels::modelChannels(*m_setup))
        if (channel)
            checkDisplayUnits(*channel);
    checkSpeedInputs();
}

// Text channels, and channels whose main member is text or a timer, are left out. A speed sensor
// shown in another unit of speed passes; a temperature sensor shown as speed gets the mismatch
// warning; a sensor without units whose channel is shown as speed gets the conversion warning.
void SetupCheckUnits::checkDisplayUnits(Channel& channel)
{
    if (channel.kindFlags().has(ChannelFilterFlag::TextOutput))
        return;
    const kelm::GuardedPtr<SetupChannel> main = channel.mainChannel();
    if (!main || (main->kindFlags() & NoUnitsKinds))
        return;
    const kelm::units::UnitID& display = channel.effectiveUnits();
    const kelm::units::UnitID& sensor = channel.units();
    if (sensor.isEmpty() && display.isEmpty())
        return;
    if (sensor.quantity == display.quantity)
        return;
    if (!sensor.isEmpty())
        m_checkModel->addWarning(kelm::translate(L"Display unit type mismatch on channel \"%1\".  The display unit "
                                                 L"quantity \"%2\" does not match the sensor output quantity \"%3\".")
                                     .arg(channel.name())
                                     .arg(display.quantity)
                                     .arg(sensor.quantity),
                                 checkchannels::location(channel), 0);
    else
        m_checkModel->addWarning(kelm::translate(L"Display unit conversion cannot be applied on channel \"%1\".  The "
                                                 L"sensor output units are not defined.")
                                     .arg(channel.name()),
                                 checkchannels::location(channel), 0);
}

// The speed input is looked up once and kept, because the odometer's test needs it to tell whose
// source is at fault.
void SetupCheckUnits::checkSpeedInputs()
{
    const ChannelFilterFlags numeric(ChannelFilterFlag::NumericOutput);
    const kelm::GuardedPtr<Channel> speedInput = m_setup->findChannel(kelm::String(L"Speed Input"), numeric);
    if (speedInput) {
        const kelm::GuardedPtr<Channel> source = speedInput->source(1);
        if (source && !hasUnitsOfSpeed(*source))
            m_checkModel->addError(
                kelm::translate(L"Speed Input source '%0' does not have units of speed").arg(source->nameWithUnits()),
                checkchannels::location(*speedInput), 0);
    }
    if (const kelm::GuardedPtr<Channel> odometer = m_setup->findChannel(kelm::String(L"Odometer"), numeric)) {
        const kelm::GuardedPtr<Channel> source = odometer->source(1);
        if (source && !hasUnitsOfSpeed(*source)) {
            // The two are compared by primary channel, not by Channel pointer. sourcePrimary is
            // tested first, since two missing primaries would otherwise compare equal. If the
            // odometer reads a speed input that has no source, the warning is placed on the speed
            // input; if that input has a source of another quantity, both channels get an error.
            const kelm::GuardedPtr<SetupChannel> sourcePrimary = source->primaryChannel();
            const bool readsSpeedInput =
                speedInput && sourcePrimary && sourcePrimary.get() == speedInput->primaryChannel().get();
            // The odometer is right; what is missing is the speed input's own source.
            if (readsSpeedInput && !speedInput->source(1))
                m_checkModel->addWarning(
                    kelm::translate(L"Odometer input '%0' does not have an input").arg(source->nameWithUnits()),
                    checkchannels::location(*speedInput), 0);
            else
                m_checkModel->addError(
                    kelm::translate(L"Odometer input '%0' does not have units of speed").arg(source->nameWithUnits()),
                    checkchannels::location(*odometer), 0);
        }
    }
    const kelm::GuardedPtr<Channel> lapTiming =
        m_setup->findChannel(kelm::String(L"_LTM_DATA_COLLATOR_"), ChannelFilterFlags(ChannelFilterFlag::Predefined));
    if (lapTiming) {
        const kelm::GuardedPtr<Channel> source = lapTiming->source(1);
        if (source && !hasUnitsOfSpeed(*source))
            m_checkModel->addError(
                kelm::translate(L"Lap timing input '%0' does not have units of speed").arg(source->nameWithUnits()),
                checkchannels::location(*lapTiming), 0);
    }
}
