// What the bar tacho's tests share: its colours, a new tacho in them, and the kind made with a
// clock the test sets.
#pragma once

#include "gauges/test_gaugetextsupport.h"

#include "gauges/setup_gaugebartacho.h"

#include <memory>

namespace gaugetest {

class BarTachoFixture : public TextKindFixture
{
protected:
    static constexpr GaugeColour Line{200, 200, 200, 0xFF};
    static constexpr GaugeColour Background{0, 0, 180, 0xFF};
    static constexpr GaugeColour Fill{0, 200, 0, 0xFF};
    static constexpr GaugeColour Lower{0, 128, 0, 0xFF};
    static constexpr GaugeColour Upper{255, 0, 0, 0xFF};

    std::shared_ptr<BarTachoGauge> newTacho(GaugeSize size = {100, 80})
    {
        const auto gauge = added<BarTachoGauge>(BarTachoGauge::TypeCode, {{0, 0}, size});
        if (gauge) {
            gauge->setLineColour(Line);
            gauge->setBackgroundColour(Background);
            gauge->setFillColour(Fill);
        }
        return gauge;
    }
    // The columns of one row that hold the colour.
    static int columnsOf(const PixelBuffer& buffer, int y, GaugeColour colour)
    {
        int count = 0;
        for (int x = 0; x < buffer.width(); ++x)
            count += buffer.at(x, y) == pixelOf(colour) ? 1 : 0;
        return count;
    }

    ManualClock m_clock;
    KindScope m_tachoKind{BarTachoGauge::TypeCode,
                          [this](GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t) -> std::shared_ptr<Gauge> {
                              return std::make_shared<BarTachoGauge>(model, item, m_clock);
                          }};
};

} // namespace gaugetest
