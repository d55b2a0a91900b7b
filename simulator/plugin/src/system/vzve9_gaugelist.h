// The gauges of every loaded screen: the owning list in creation order, the list of those
// that tick, the factory that makes a gauge from its setup type code, the loading of one gauge
// block from the setup, and the static and dynamic drawing passes.
//
// Removals swap the last entry into the freed place, so after a removal the order (and with
// it which gauge paints over which) may differ from the order of creation.
#pragma once

#include "channels/vzve9_gauge.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vzve9 {

class OutputMgr;
class SetupFileReader;

// A maker of one gauge kind: the gauge for a screen and type code, null when memory runs out.
using GaugeMaker = std::unique_ptr<Gauge> (*)(std::int16_t screen, std::int16_t typeCode) noexcept;

// The answer of loading one gauge block; status 0 is a block read to its end. Any other status
// is the screen manager's status code (with its kind) and ends the load of the screen.
struct GaugeLoadResult
{
    std::int16_t status = 0;
    std::int16_t kind = 0;
    // The gauge the block made or configured; null for codes that create nothing.
    Gauge* gauge = nullptr;

    bool ok() const noexcept { return status == 0; }
};

class GaugeList
{
public:
    // The code whose blocks configure the firmware's one data manager.
    static constexpr std::int16_t DataMgrTypeCode = 21;
    // The last static order; 0 is never drawn by the static pass.
    static constexpr std::int32_t LastStaticOrder = 3;
    // The counts are 16-bit.
    static constexpr std::size_t MaxGauges = 0x7FFF;

    // The loader's status codes and the kinds of the broken-reference code.
    static constexpr std::int16_t StatusNoGaugeType = 4;
    static constexpr std::int16_t StatusUnexpectedEnd = 15;
    static constexpr std::int16_t StatusBadReference = 16;
    static constexpr std::int16_t RateCodeExpected = 0;
    static constexpr std::int16_t RidExpected = 1;
    static constexpr std::int16_t RefIndexExpected = 2;

    GaugeList() noexcept = default;
    ~GaugeList();
    GaugeList(const GaugeList&) = delete;
    GaugeList& operator=(const GaugeList&) = delete;

    // The new gauge of the code for the screen, appended to the list (and to the ticking list
    // when it wants ticks); null for a code that creates nothing and when memory runs out.
    // Code 21 answers the firmware's data manager, which the list neither holds nor deletes.
    Gauge* create(std::int16_t typeCode, std::int16_t screen) noexcept;

    // Reads one gauge block at the reader's position (an opened gauge sub-section): the type
    // code from the first record, the other records to setRecord, each input reference to the
    // channel manager and addInput, loaded at the block's end. Channels are built through this
    // reader (the channel manager is left without one afterwards). Without a channel manager
    // references are checked and dropped. A reference to a channel the gauge already hears
    // under the same RID is not registered again (the data manager keeps its inputs from one
    // load of a screen to the next). A failed block keeps its gauge, never loaded.
    GaugeLoadResult loadGauge(SetupFileReader& reader, OutputMgr* outputs, std::int16_t screen) noexcept;

    // Deletes every gauge of the screen, walking from the last entry to the first.
    void removeScreen(std::int16_t screen) noexcept;
    // The static pass on layer 0 from the first order up to 3 (none for 0), then the dynamic
    // pass on the back buffer; only gauges of the screen are drawn.
    void drawScreen(std::int16_t screen, std::int32_t firstOrder) noexcept;
    // tick of every ticking gauge, in list order.
    void tickAll(std::uint32_t now) noexcept;
    // regionRedrawn of every gauge, in list order.
    void regionRedrawn(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) noexcept;
    // Deletes every gauge in list order and frees both lists.
    void destroyAll() noexcept;

    std::int16_t count() const noexcept { return static_cast<std::int16_t>(m_gauges.size()); }
    Gauge* gaugeAt(std::int16_t position) const noexcept { return m_gauges[static_cast<std::size_t>(position)].get(); }
    std::int16_t tickingCount() const noexcept { return static_cast<std::int16_t>(m_ticking.size()); }
    Gauge* tickingAt(std::int16_t position) const noexcept { return m_ticking[static_cast<std::size_t>(position)]; }

private:
    std::vector<std::unique_ptr<Gauge>> m_gauges;
    std::vector<Gauge*> m_ticking;   // not owning
};

// The static order the factory gives a code's gauges; 0 for a code outside the table.
std::uint32_t gaugeStaticOrder(std::int16_t typeCode) noexcept;

// A kind for a code the factory table leaves free (the test support's recording kind uses it):
// false, and nothing registered, for a code of the table, for a second registration of a code
// and when all slots are taken. A null maker frees the code's slot.
bool registerExtraGaugeKind(std::int16_t typeCode, std::uint32_t staticOrder, GaugeMaker maker) noexcept;
void clearExtraGaugeKinds() noexcept;

}   // namespace vzve9
