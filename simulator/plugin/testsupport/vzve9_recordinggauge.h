// A gauge kind for the tests and the benchmarks of the gauge list and the screen manager,
// registered under codes the factory table leaves free. Each gauge keeps what reached it (its
// records, values, draws, ticks) and every gauge also writes its events into one journal, so a
// test sees the order across gauges and the deletions.
//
// Painting: a gauge that received a fill colour (record 1034) fills its rectangle (records
// 1020 to 1023): in drawStatic when its static order is not 0, in drawDynamic when it is. Once
// a value has arrived, a dynamic fill takes the last value as its 0x00RRGGBB colour instead, so
// a frame shows which value was drawn.
#pragma once

#include "channels/vzve9_gauge.h"

#include <cstdint>
#include <vector>

namespace gaugetest {

// Free codes of the factory table for the tests' kinds.
constexpr std::int16_t RecorderCode = 100;

enum class Event : std::uint8_t
{
    Record,
    Loaded,
    DrawStatic,
    DrawDynamic,
    Value,
    Data,
    Time,
    Tick,
    Region,
    Destroyed,
};

struct Entry
{
    int serial;   // the gauge's, in order of creation since the journal was last cleared
    Event event;
    // The layer current when a draw happened.
    std::uint8_t layer = 0;

    friend bool operator==(const Entry&, const Entry&) = default;
};

struct Delivery
{
    double value;
    std::uint32_t time;
    std::uint16_t rid;

    friend bool operator==(const Delivery&, const Delivery&) = default;
};

struct RecordSeen
{
    std::uint16_t id;
    // The payload's bytes: the table's width, a text without its 0, nothing for a data block.
    std::vector<std::uint8_t> payload;
};

class RecorderGauge : public vzve9::Gauge
{
public:
    RecorderGauge(std::int16_t screen, std::int16_t typeCode, bool ticks);
    ~RecorderGauge() override;

    void drawStatic() noexcept override;
    void drawDynamic() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    void setData(const void* data, std::uint32_t tag) noexcept override;
    void setTime(const vzve9::ClockTime* time, std::uint32_t ms, std::uint16_t rid) noexcept override;
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    void tick(std::uint32_t now) noexcept override;
    bool wantsTick() noexcept override { return m_ticks; }
    void regionRedrawn(std::int16_t, std::int16_t, std::int16_t, std::int16_t) noexcept override;
    void loaded() noexcept override;

    int serial;
    std::vector<RecordSeen> records;
    std::vector<Delivery> values;
    std::vector<std::uint32_t> ticks;
    int staticDraws = 0;
    int dynamicDraws = 0;
    int loadedCalls = 0;
    int regionCalls = 0;

    // The rectangle and the fill colour of the records.
    int x = 0, y = 0, width = 0, height = 0;
    bool fills = false;
    std::uint32_t colour = 0;

private:
    void fill(std::uint32_t colour) noexcept;
    void note(Event event) noexcept;

    bool m_ticks;
};

// Registers the recorder under a free code with a static order; false when the code belongs
// to the factory table or is taken.
bool registerRecorderKind(std::int16_t code, std::uint32_t staticOrder, bool ticks = false);
// Frees every code registered here.
void clearRecorderKinds();

// Every event of every recorder in order; clearing it also restarts the serial numbers.
std::vector<Entry>& journal();
void clearJournal();
// The recorders alive, in order of creation.
const std::vector<RecorderGauge*>& liveRecorders();

}   // namespace gaugetest
