// The base of every gauge: the screen it belongs to, its channel inputs by RID, and its
// virtual operations in slot order. Destroying a gauge releases its inputs with the channel
// manager, so the channels nobody else uses go with it.
#pragma once

#include <cstdint>
#include <vector>

namespace vzve9 {

struct ClockTime;
class Output;

class Gauge
{
public:
    explicit Gauge(std::int16_t screen = 0, std::int16_t typeCode = 0) noexcept : screen(screen), typeCode(typeCode)
    {
    }
    virtual ~Gauge();
    Gauge(const Gauge&) = delete;
    Gauge& operator=(const Gauge&) = delete;

    virtual void drawStatic() noexcept = 0;
    virtual void drawDynamic() noexcept = 0;
    virtual void reserved3() noexcept {}
    virtual void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept = 0;
    virtual void setData(const void*, std::uint32_t) noexcept {}
    virtual void status(std::int16_t, std::int16_t) noexcept {}
    virtual void setTime(const ClockTime*, std::uint32_t, std::uint16_t) noexcept {}
    virtual int setRecord(std::uint16_t recordId, const void* payload) noexcept = 0;
    virtual void tick(std::uint32_t) noexcept {}
    virtual bool wantsTick() noexcept { return false; }
    virtual void regionRedrawn(std::int16_t, std::int16_t, std::int16_t, std::int16_t) noexcept {}
    virtual void loaded() noexcept {}

    // Appends an input; false when memory runs out (nothing added).
    bool addInput(Output* channel, std::int16_t rid) noexcept;
    const std::vector<Output*>& inputs() const noexcept { return m_inputs; }
    const std::vector<std::int16_t>& rids() const noexcept { return m_rids; }
    std::int16_t inputCount() const noexcept { return static_cast<std::int16_t>(m_inputs.size()); }

    std::int16_t screen;
    std::uint8_t staticDrawn = 0;
    std::int16_t typeCode;
    std::int16_t anchor = 0;
    std::uint32_t staticOrder = 0;

private:
    std::vector<Output*> m_inputs;
    std::vector<std::int16_t> m_rids;
};

}   // namespace vzve9
