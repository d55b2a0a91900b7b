#include "system/vzve9_gaugelist.h"

#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_bargauges.h"
#include "system/vzve9_datamgr.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_limitergauge.h"
#include "system/vzve9_menugauge.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_roundtacho.h"
#include "system/vzve9_setupreader.h"
#include "system/vzve9_smallgauges.h"
#include "system/vzve9_sweeptacho.h"
#include "system/vzve9_textgauges.h"
#include "system/vzve9_valuegauge.h"

#include "setup_binaryrecords.h"

#include "storage_ids.h"

#include <algorithm>
#include <array>
#include <new>

namespace vzve9 {

namespace {

constexpr std::uint16_t ReferenceRecord = VID_STR_REF;
constexpr std::uint16_t ReferenceIndexRecord = VID_REF_INDEX;
constexpr std::uint16_t RidRecord = VID_RID;
constexpr std::uint16_t RateRecord = VID_REL_RATE;
// Room for a record's payload and the 0 that ends a text in it.
constexpr std::size_t RecordBufferBytes = 512;

struct KindRow
{
    std::int16_t typeCode;
    std::uint32_t staticOrder;
    // Null while the kind is not built: the code then creates nothing.
    GaugeMaker make;
};

// Every code the setup may name, with the static order of its kind. Codes missing here (17 to
// 20, 22, 24, 25, 27, 29, 33, 34, 38, above 39) create nothing; 21 is the data manager.
constexpr std::array<KindRow, 26> FactoryTable = {{
    {1, 3, makeVTBar},          // vertical thermometer bar
    {2, 3, makeHTBar},          // horizontal thermometer bar
    {3, 3, makeVSBar},          // vertical segment bar
    {4, 3, makeHSBar},          // horizontal segment bar
    {5, 3, nullptr},            // bar tacho
    {6, 0, makeValueGauge},     // value
    {7, 3, makeTextGauge},      // text
    {8, 3, makeLimiterGauge},   // limiter
    {9, 1, makeBitmapGauge},    // bitmap
    {10, 0, makeHiddenGauge},   // hidden
    {11, 3, makeRoundTacho},    // round tacho
    {12, 2, makeWarningGauge},  // warning
    {13, 0, makeECUTextGauge},  // ECU text
    {14, 3, makeShapeGauge},    // shape
    {15, 0, makeXHairGauge},    // cross-hair
    {16, 0, makeEventGauge},    // event
    {23, 3, nullptr},           // graph
    {26, 0, nullptr},           // light
    {28, 3, makeRTachoBMP},     // needle over a picture
    {30, 0, nullptr},           // logger
    {31, 3, makeAggMenuGauge},  // menu
    {32, 0, nullptr},           // LED
    {35, 1, nullptr},           // animation
    {36, 3, makeAggBarTacho},   // anti-aliased bar tacho
    {37, 0, makeHiddenGauge},   // hidden, as 10
    {39, 3, makeBitGauge},      // bit
}};

constexpr std::size_t ExtraKindSlots = 8;
std::array<KindRow, ExtraKindSlots> g_extraKinds{};

const KindRow* tableRow(std::int16_t typeCode) noexcept
{
    for (const KindRow& row : FactoryTable) {
        if (row.typeCode == typeCode)
            return &row;
    }
    return nullptr;
}

const KindRow* findKind(std::int16_t typeCode) noexcept
{
    if (const KindRow* row = tableRow(typeCode))
        return row;
    for (const KindRow& row : g_extraKinds) {
        if (row.make && row.typeCode == typeCode)
            return &row;
    }
    return nullptr;
}

// The first 16 bits of a payload, little-endian; a shorter payload gives what it has.
std::uint16_t leadingU16(const SetupValue& value) noexcept
{
    if (!value.fitted || !value.data || value.length == 0)
        return 0;
    if (value.length == 1)
        return value.data[0];
    return static_cast<std::uint16_t>(value.data[0] | value.data[1] << 8);
}

bool isText(std::uint16_t id) noexcept
{
    const setupbinary::PayloadKind kind = setupbinary::payloadClass(id).kind;
    return kind == setupbinary::PayloadKind::ShortText || kind == setupbinary::PayloadKind::LongText;
}

// The next value record into the buffer; a text fitted there is ended with a 0, so kinds and
// the channel manager can take it as a C string.
bool nextRecord(SetupFileReader& reader, SetupValue& value, std::uint8_t* buffer, std::size_t capacity) noexcept
{
    if (!reader.nextValue(value, buffer, capacity - 1))
        return false;
    if (value.fitted && value.data == buffer && isText(value.id))
        buffer[value.length] = 0;
    return true;
}

// Room for one more entry, growing by doubling: growing by one entry would copy the whole
// list for every gauge of a screen.
template <typename T>
void roomForOne(std::vector<T>& list)
{
    if (list.size() < list.capacity())
        return;
    list.reserve(std::min(std::max<std::size_t>(16, list.capacity() * 2), GaugeList::MaxGauges));
}

// Whether the gauge already listens to the channel under the RID.
bool listensTo(const Gauge& gauge, const Output* channel, std::int16_t rid) noexcept
{
    if (!channel)
        return false;
    for (std::size_t i = 0; i < gauge.inputs().size(); ++i) {
        if (gauge.inputs()[i] == channel && gauge.rids()[i] == rid)
            return true;
    }
    return false;
}

template <typename T>
void swapRemove(std::vector<T>& list, std::size_t position) noexcept
{
    if (position + 1 != list.size())
        list[position] = std::move(list.back());
    list.pop_back();
}

}   // namespace

GaugeList::~GaugeList()
{
    destroyAll();
}

Gauge* GaugeList::create(std::int16_t typeCode, std::int16_t screen) noexcept
{
    if (typeCode == DataMgrTypeCode)
        return firmwareDataMgr();
    const KindRow* row = findKind(typeCode);
    if (!row || !row->make || m_gauges.size() >= MaxGauges)
        return nullptr;
    // Room in both lists first, so that appending cannot fail once the gauge exists.
    try {
        roomForOne(m_gauges);
        roomForOne(m_ticking);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::unique_ptr<Gauge> gauge = row->make(screen, typeCode);
    if (!gauge)
        return nullptr;
    gauge->staticOrder = row->staticOrder;
    Gauge* raw = gauge.get();
    m_gauges.push_back(std::move(gauge));
    if (raw->wantsTick())
        m_ticking.push_back(raw);
    return raw;
}

GaugeLoadResult GaugeList::loadGauge(SetupFileReader& reader, OutputMgr* outputs, std::int16_t screen) noexcept
{
    GaugeLoadResult result;
    std::uint8_t buffer[RecordBufferBytes];
    SetupValue value;
    if (!nextRecord(reader, value, buffer, sizeof buffer)) {
        result.status = StatusNoGaugeType;
        return result;
    }
    // The first record carries the type code whatever its id.
    Gauge* gauge = create(static_cast<std::int16_t>(leadingU16(value)), screen);
    result.gauge = gauge;
    while (nextRecord(reader, value, buffer, sizeof buffer)) {
        if (value.id != ReferenceRecord) {
            if (gauge && value.fitted && value.data)
                gauge->setRecord(value.id, value.data);
            continue;
        }
        if (value.length == 0)
            break;
        // A named reference: exactly 8000, 1052, 1014 must follow. The name stays in buffer.
        std::uint8_t field[16];
        struct Step
        {
            std::uint16_t id;
            std::int16_t kind;
        };
        constexpr Step Steps[] = {{ReferenceIndexRecord, RefIndexExpected}, {RidRecord, RidExpected},
                                  {RateRecord, RateCodeExpected}};
        std::uint16_t fields[3] = {};
        for (std::size_t i = 0; i < 3; ++i) {
            SetupValue next;
            if (!nextRecord(reader, next, field, sizeof field)) {
                result.status = StatusUnexpectedEnd;
                return result;
            }
            if (next.id != Steps[i].id) {
                result.status = StatusBadReference;
                result.kind = Steps[i].kind;
                return result;
            }
            fields[i] = leadingU16(next);
        }
        if (!gauge || !outputs)
            continue;
        const std::uint16_t channelIndex = fields[0];
        const std::uint16_t rid = fields[1];
        // The rate code is a signed byte.
        const auto rate = static_cast<std::uint16_t>(static_cast<std::int8_t>(fields[2] & 0xFF));
        // The data manager outlives the screens whose blocks wire it: loading such a screen
        // again must not register it with the same channel and RID once more.
        if (listensTo(*gauge, outputs->findChannel(channelIndex), static_cast<std::int16_t>(rid)))
            continue;
        outputs->setReader(&reader);
        Output* channel = outputs->getChannel(gauge, buffer, channelIndex, rate, rid);
        outputs->setReader(nullptr);
        // A gauge that cannot keep the input must not stay among the channel's listeners:
        // nothing would release it there once the gauge is gone.
        if (channel && !gauge->addInput(channel, static_cast<std::int16_t>(rid)))
            outputs->releaseGaugeChannel(gauge, channel);
    }
    if (gauge)
        gauge->loaded();
    return result;
}

void GaugeList::removeScreen(std::int16_t screen) noexcept
{
    for (std::size_t i = m_gauges.size(); i-- > 0;) {
        Gauge* gauge = m_gauges[i].get();
        if (gauge->screen != screen)
            continue;
        // From the back: the walk goes from the last gauge, which ticks last as a rule.
        const auto ticking = std::find(m_ticking.rbegin(), m_ticking.rend(), gauge);
        if (ticking != m_ticking.rend())
            swapRemove(m_ticking, static_cast<std::size_t>(m_ticking.rend() - ticking - 1));
        m_gauges[i].reset();
        swapRemove(m_gauges, i);
    }
}

void GaugeList::drawScreen(std::int16_t screen, std::int32_t firstOrder) noexcept
{
    if (firstOrder != 0) {
        lcd_select_layer(0);
        // Order 0 is never drawn by the static pass, whatever the first order asked.
        for (std::int32_t order = std::max<std::int32_t>(firstOrder, 1); order <= LastStaticOrder; ++order) {
            for (std::size_t i = 0; i < m_gauges.size(); ++i) {
                Gauge* gauge = m_gauges[i].get();
                if (gauge->screen == screen && gauge->staticOrder == static_cast<std::uint32_t>(order))
                    gauge->drawStatic();
            }
        }
    }
    lcd_select_back_buffer();
    for (std::size_t i = 0; i < m_gauges.size(); ++i) {
        Gauge* gauge = m_gauges[i].get();
        if (gauge->screen == screen)
            gauge->drawDynamic();
    }
}

void GaugeList::tickAll(std::uint32_t now) noexcept
{
    for (std::size_t i = 0; i < m_ticking.size(); ++i)
        m_ticking[i]->tick(now);
}

void GaugeList::regionRedrawn(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) noexcept
{
    for (std::size_t i = 0; i < m_gauges.size(); ++i)
        m_gauges[i]->regionRedrawn(left, top, right, bottom);
}

void GaugeList::destroyAll() noexcept
{
    std::vector<Gauge*>().swap(m_ticking);
    for (std::unique_ptr<Gauge>& gauge : m_gauges)
        gauge.reset();
    std::vector<std::unique_ptr<Gauge>>().swap(m_gauges);
}

std::uint32_t gaugeStaticOrder(std::int16_t typeCode) noexcept
{
    const KindRow* row = findKind(typeCode);
    return row ? row->staticOrder : 0;
}

bool registerExtraGaugeKind(std::int16_t typeCode, std::uint32_t staticOrder, GaugeMaker maker) noexcept
{
    if (typeCode == GaugeList::DataMgrTypeCode || tableRow(typeCode))
        return false;
    for (KindRow& row : g_extraKinds) {
        if (row.make && row.typeCode == typeCode) {
            if (maker)
                return false;
            row = KindRow{};
            return true;
        }
    }
    if (!maker)
        return false;
    for (KindRow& row : g_extraKinds) {
        if (!row.make) {
            row = KindRow{typeCode, staticOrder, maker};
            return true;
        }
    }
    return false;
}

void clearExtraGaugeKinds() noexcept
{
    g_extraKinds = {};
}

}   // namespace vzve9
