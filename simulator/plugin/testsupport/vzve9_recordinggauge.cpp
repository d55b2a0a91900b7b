/*
 * A gauge for tests that records the calls it gets and can fill its rectangle with a plain colour.
 * registerRecorderKind puts makeRecorder into the gauge list under a code; the gauges made there
 * append to one journal shared by all of them, so the order of calls across gauges can be checked.
 * The journal, the live list, the serial counter and the registered kinds are globals without
 * locking and last from one test to the next until cleared.
 */
#include "vzve9_recordinggauge.h"

#include "base/vzve9_numbers.h"
#include "base/vzve9_colour.h"
#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_gaugelist.h"

#include "setup_binaryrecords.h"

#include "storage_ids.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace gaugetest {

namespace {

constexpr std::uint16_t SizeX = VID_SIZEX;
constexpr std::uint16_t SizeY = VID_SIZEY;
constexpr std::uint16_t PosX = VID_POSX;
constexpr std::uint16_t PosY = VID_POSY;
constexpr std::uint16_t FillColour = VID_FILL_COLOUR;

std::vector<Entry> g_journal;
// Does not own the gauges: the constructor adds each one and the destructor takes it out.
std::vector<RecorderGauge*> g_live;
int g_nextSerial = 0;
// The codes registered here and whether their gauges tick.
std::vector<std::pair<std::int16_t, bool>> g_kinds;

// Low byte first, read bytewise so the payload needs no alignment: E0 01 gives 480.
std::uint16_t u16(const void* payload)
{
    const auto* p = static_cast<const std::uint8_t*>(payload);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::unique_ptr<vzve9::Gauge> makeRecorder(std::int16_t screen, std::int16_t typeCode) noexcept
{
    bool ticks = false;
    // The last entry wins if a code was registered twice; an unknown code does not tick.
    for (const auto& [code, ticking] : g_kinds) {
        if (code == typeCode)
            ticks = ticking;
    }
    return std::unique_ptr<vzve9::Gauge>(new (std::nothrow) RecorderGauge(screen, typeCode, ticks));
}

}   // namespace

// Takes the next serial and joins the live list, but leaves no journal entry.
RecorderGauge::RecorderGauge(std::int16_t screen, std::int16_t typeCode, bool ticks)
    : Gauge(screen, typeCode), serial(g_nextSerial++), m_ticks(ticks)
{
    g_live.push_back(this);
}

RecorderGauge::~RecorderGauge()
{
    note(Event::Destroyed);
    // From the back: gauges go from the last one as a rule.
    const auto at = std::find(g_live.rbegin(), g_live.rend(), this);
    // A reverse iterator's base lies one element further on, so stepping once first makes the base
    // point at the found gauge itself.
    if (at != g_live.rend())
        g_live.erase(std::next(at).base());
}

void RecorderGauge::note(Event event) noexcept
{
    // The layer index is read at the moment of the call, so an entry tells which layer was current
    // then.
    g_journal.push_back({serial, event, vzve9::lcd_current_layer_index()});
}

void RecorderGauge::fill(std::uint32_t fillColour) noexcept
{
    // The corners passed on are inclusive: x 10 and width 70 fill columns 10 to 79. An empty size
    // would put the right edge left of the left one.
    if (width > 0 && height > 0)
        vzve9::lcd_fill_rect(x, y, x + width - 1, y + height - 1, fillColour);
}

// A gauge fills in one of its two draw calls only: here when staticOrder is not 0, else in
// drawDynamic. Neither fills before a fill colour record has come.
void RecorderGauge::drawStatic() noexcept
{
    ++staticDraws;
    note(Event::DrawStatic);
    if (fills && staticOrder != 0)
        fill(colour);
}

void RecorderGauge::drawDynamic() noexcept
{
    ++dynamicDraws;
    note(Event::DrawDynamic);
    // The latest value serves as the colour, cut to its low 24 bits: 255.9 draws 0x0000FF and -1
    // draws 0xFFFFFF. Until a value arrives the record's colour is used.
    if (fills && staticOrder == 0)
        fill(values.empty() ? colour
                            : static_cast<std::uint32_t>(vzve9::truncateSaturating<std::int64_t>(values.back().value))
                                  & 0xFFFFFFu);
}

void RecorderGauge::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    values.push_back({value, time, rid});
    note(Event::Value);
}

void RecorderGauge::setData(const void*, std::uint32_t) noexcept
{
    note(Event::Data);
}

void RecorderGauge::setTime(const vzve9::ClockTime*, std::uint32_t, std::uint16_t) noexcept
{
    note(Event::Time);
}

// Keeps a copy of every record, then applies the five it knows and returns 1 for those, 0 for
// others. Texts are stored without their closing zero; payload classes not named here are kept as
// empty.
int RecorderGauge::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    using setupbinary::PayloadKind;
    const setupbinary::PayloadClass kind = setupbinary::payloadClass(recordId);
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    RecordSeen seen{recordId, {}};
    if (kind.kind == PayloadKind::Fixed || kind.kind == PayloadKind::DataSize)
        seen.payload.assign(bytes, bytes + kind.width);
    else if (kind.kind == PayloadKind::ShortText || kind.kind == PayloadKind::LongText)
        seen.payload.assign(bytes, bytes + std::strlen(static_cast<const char*>(payload)));
    records.push_back(seen);
    note(Event::Record);
    switch (recordId) {
    case SizeX:
        width = u16(payload);
        break;
    case SizeY:
        height = u16(payload);
        break;
    case PosX:
        x = u16(payload);
        break;
    case PosY:
        y = u16(payload);
        break;
    case FillColour:
        colour = vzve9::rgb565_to_rgb(u16(payload));
        fills = true;
        break;
    default:
        return 0;
    }
    return 1;
}

void RecorderGauge::tick(std::uint32_t now) noexcept
{
    ticks.push_back(now);
    note(Event::Tick);
}

void RecorderGauge::regionRedrawn(std::int16_t, std::int16_t, std::int16_t, std::int16_t) noexcept
{
    ++regionCalls;
    note(Event::Region);
}

void RecorderGauge::loaded() noexcept
{
    ++loadedCalls;
    note(Event::Loaded);
}

bool registerRecorderKind(std::int16_t code, std::uint32_t staticOrder, bool ticks)
{
    // A refused code is not remembered, so clearRecorderKinds touches only codes that were
    // accepted here.
    if (!vzve9::registerExtraGaugeKind(code, staticOrder, makeRecorder))
        return false;
    g_kinds.emplace_back(code, ticks);
    return true;
}

void clearRecorderKinds()
{
    // Replaces the factory of each code with null before the list of codes is forgotten.
    for (const auto& [code, ticks] : g_kinds)
        vzve9::registerExtraGaugeKind(code, 0, nullptr);
    g_kinds.clear();
}

std::vector<Entry>& journal()
{
    return g_journal;
}

void clearJournal()
{
    g_journal.clear();
    // Gauges still alive keep their old serials, so clear while none is live if serials must stay
    // unique.
    g_nextSerial = 0;
}

// The list itself, in order of creation: it changes as gauges come and go, and a pointer copied
// from it is valid only as long as its gauge lives.
const std::vector<RecorderGauge*>& liveRecorders()
{
    return g_live;
}

}   // namespace gaugetest
