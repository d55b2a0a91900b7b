// The value a knob editor edits and redraws from (EditValue), and its form over a real-valued
// property: the knob spans minimum to minimum + range, positions are rounded to the
// property's decimals, and the exact knob position is kept while rounding moves the value
// only slightly. Nothing here throws of its own accord; once the property is gone or
// detached every operation does nothing.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "text/kelm_stringconvert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelm::gui::wx {

class EditValue : public RCObject
{
public:
    ~EditValue() override = default;
    // A hook with no required effect.
    virtual void touch() {}
    virtual void setText(const String& text) = 0;
    // position from 0 to 1 along the knob
    virtual void setPosition(double position) = 0;
    virtual void setValue(double value) = 0;
    virtual String text() const = 0;
    virtual double position() = 0;
    virtual double value() const = 0;
    virtual void stepBy(std::int32_t count) = 0;
    virtual BuddyRange range() const = 0;

protected:
    EditValue() = default;
};

} // namespace kelm::gui::wx

namespace kelm {

// minimum + range * fraction, rounded halves away from zero to decimals places when decimals
// is 0 or more, then clamped to minimum ... minimum + range. A NaN fraction gives minimum.
double valueOfFraction(double minimum, double range, std::int32_t decimals, double fraction);

// value rounded halves away from zero to decimals places as its decimal digits stand
// (roundToDecimals); negative decimals, NaN and the infinities are kept as they are.
double roundedToDecimals(double value, std::int32_t decimals);
// value clamped to minimum ... minimum + range: below the minimum gives the minimum first.
double clampedToKnob(double minimum, double range, double value);

// How far one step of a knob over range moves its position: 1 / d, d being range times 10
// until it is at least 10. A range that is no positive finite number steps by 1/10.
double knobStepFraction(double range);

template <class B>
class RealPropertyEditorTarget : public gui::wx::EditValue
{
public:
    RealPropertyEditorTarget(B* property, double minimum, double range, std::int32_t decimals)
        : m_property(property), m_minimum(minimum), m_range(range), m_decimals(decimals)
    {
    }

    double value() const override { return live() ? static_cast<double>(m_property->value()) : 0.0; }
    String text() const override { return live() ? m_property->valueText() : String(); }
    // Text that reads as NaN is no position on the knob and is refused; the empty text is
    // left to the property's policy.
    void setText(const String& text) override
    {
        if (!live())
            return;
        if (!text.empty()) {
            bool ok = false;
            if (const double number = StringToDouble(text, &ok); ok && std::isnan(number))
                return;
        }
        m_property->setValueText(text);
    }

    double valueAt(double fraction) const { return valueOfFraction(m_minimum, m_range, m_decimals, fraction); }

    double position() override
    {
        if (m_cachedPosition >= 0 && std::fabs(value() - valueAt(m_cachedPosition)) < 1e-6)
            return m_cachedPosition;
        if (!live()) {
            m_cachedPosition = 0;
            return 0;
        }
        // A zero range would divide by zero: such a knob stands at its start.
        m_cachedPosition = m_range != 0 ? (value() - m_minimum) / m_range : 0.0;
        if (!std::isfinite(m_cachedPosition))
            m_cachedPosition = 0;
        return m_cachedPosition;
    }

    void setPosition(double fraction) override
    {
        // The knob's position stays on the knob: a step past an end is not owed back.
        if (!live() || std::isnan(fraction))
            return;
        m_cachedPosition = std::clamp(fraction, 0.0, 1.0);
        store(valueAt(m_cachedPosition));
    }

    void setValue(double newValue) override
    {
        if (!live() || std::isnan(newValue))
            return;
        store(clampedToKnob(m_minimum, m_range, roundedToDecimals(newValue, m_decimals)));
    }

    void stepBy(std::int32_t count) override
    {
        if (live())
            setPosition(position() + count * knobStepFraction(m_range));
    }

    // The knob's own span, so that a buddy control clamps to it.
    gui::wx::BuddyRange range() const override
    {
        return {m_minimum, m_minimum + m_range, knobStepFraction(m_range) * m_range};
    }

    double minimum() const noexcept { return m_minimum; }
    double span() const noexcept { return m_range; }
    std::int32_t decimals() const noexcept { return m_decimals; }
    double cachedPosition() const noexcept { return m_cachedPosition; }

private:
    // A detached property (or one whose owner is gone) has no value to read: it counts as gone.
    bool live() const { return m_property && !m_property->isDetached(); }
    void store(double v)
    {
        if (!live() || v == static_cast<double>(m_property->value()))
            return;
        m_property->setIfDifferent(v);
    }

    GuardedPtr<B> m_property;
    double m_minimum;
    double m_range;
    std::int32_t m_decimals;
    double m_cachedPosition = -1;
};

} // namespace kelm
