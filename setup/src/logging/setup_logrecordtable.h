// The logger's record table: which records the display's logger stores at which rate, as a
// schedule of 16-bit record codes per tick of a base period that the display repeats. A
// record is one logged value of the setup's sources (an analogue or speed input, a source of
// an external device, a whole CAN message, a GPS field); its code also tells its size.
//
// The same builder serves the export's bare working copy and the live setup (through
// SetupItemAdaptor): the export runs the whole build with its LOG gauges and schedule, the
// logger tab only collects the records to estimate the data rate.
#pragma once

#include "can/setup_candbcdata.h"
#include "catalogue/setup_displaydefinition.h"
#include "document/setup_itemadaptor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

// One CAN message as the logger records it: the frame with its signals, read from the signal
// sources of one message, and the source item of its first signal, which carries the
// message's log index, byte mask and rate.
struct CanMessageRecord
{
    CanFrameLayout frame;
    SetupItemAdaptor source;
    // Read from the protected values.
    bool protectedForm = false;

    // The source as a CAN DBC signal (plain or protected form), with its VID_ABS_RATE as the
    // rate code (255 when absent); nothing when it is none.
    static std::optional<CanMessageRecord> read(SetupItemAdaptor source);
    // The same where the caller knows already whether the source holds a protected layout
    // value (hasProtectedLayout) and a CAN identifier (isCanOutputSource).
    static std::optional<CanMessageRecord> read(SetupItemAdaptor source, bool protectedLayout, bool canIdentifier);
    // The same, one form only.
    static std::optional<CanMessageRecord> readPlain(SetupItemAdaptor source);
    static std::optional<CanMessageRecord> readProtected(SetupItemAdaptor source);
};

// The CAN messages of one bus, in the order their first signal was met.
class CanMessageList
{
public:
    static constexpr std::size_t NotFound = static_cast<std::size_t>(-1);

    // The listed message that wanted is part of: equal identifier, PID flag and PID, and when
    // wanted is multiplexed also equal multiplexed flag, multiplexor value, start bit and length.
    std::size_t findSameMessage(const CanFrameLayout& wanted) const;
    // Into its message (its signals appended, the lower rate kept), else appended.
    void merge(CanMessageRecord record);

    void clear() { m_messages.clear(); }
    const std::vector<CanMessageRecord>& messages() const { return m_messages; }

private:
    std::vector<CanMessageRecord> m_messages;
};

class LogRecordTableBuilder
{
public:
    static constexpr std::size_t RateCount = 10;
    // Rate index 0 (1 kHz) to 9 (1 Hz): the period in milliseconds and the frequency in Hz.
    static constexpr std::array<std::uint16_t, RateCount> Periods{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
    static constexpr std::array<std::uint16_t, RateCount> Frequencies{1000, 500, 200, 100, 50, 20, 10, 5, 2, 1};
    // Below and above every record code.
    static constexpr std::uint16_t TickEnd = 0x00FF;
    static constexpr std::uint16_t ScheduleEnd = 0xFFFF;
    // The log indexes of CAN outputs and of CAN messages are one byte each.
    static constexpr std::size_t MaxLogIndexes = 256;

    // Binds the root. kelm::Exception "Could not find display node in setup" without an
    // EQUIP_PX76 child, "Could not find screen 0 in setup" when no page of it has VID_IDNUM 0;
    // nothing is changed either way.
    explicit LogRecordTableBuilder(SetupItemAdaptor root);

    // The export's build in its order; the schedule is stored in the logger item. With
    // recordCanMessages the CAN messages are records of their own, else only CAN outputs.
    // kelm::Exception "Too many logged CAN messages for the logger: %0 (at most 256)" when the
    // CAN outputs or the CAN messages cannot all have a log index of their own.
    void build(bool recordCanMessages);
    // The logger tab's collecting steps, without LOG gauges or schedule; the data rate.
    std::int64_t estimate();

    // Set on construction; cleared, no LOG gauge is removed or made and log indexes may repeat.
    bool createLogGauges() const { return m_createLogGauges; }
    void setCreateLogGauges(bool on) { m_createLogGauges = on; }

    void removeLogGauges();
    // The CAN outputs and the CAN messages of the first two external devices (logger mode).
    // With withSourceRecords, the same walk adds what addExternalSourceRecords would: only
    // where nothing is written between the two, as in the estimate, whose sum does not
    // depend on the order of the records.
    void addLoggerRecords(bool withSourceRecords = false);
    // The CAN outputs only.
    void addCanOutputRecords();
    void addExternalSourceRecords();
    // One record base + VID_IDNUM per child of the type id of parent.
    void addSourceRecords(std::uint16_t typeId, std::uint16_t baseCode, SetupItemAdaptor parent);
    void addVivurCanRecords();
    void addUbloxGpsRecords();
    void buildSchedule();
    // The "LOG" gauge on page 0 that shows the record of the source's channel.
    void createLogGauge(std::uint16_t code, SetupItemAdaptor source);

    // The size in bytes of a record by its code alone.
    static std::uint16_t recordSize(std::uint16_t code);
    // Bytes per second over the rate lists.
    std::int64_t dataRate() const;

    const std::array<std::vector<std::uint16_t>, RateCount>& rateLists() const { return m_rateLists; }
    const std::vector<std::uint16_t>& schedule() const { return m_schedule; }
    std::uint16_t basePeriod() const { return m_basePeriod; }
    const DisplayDefinition& displayDefinition() const { return m_definition; }
    const SetupItemAdaptor& displayNode() const { return m_displayNode; }
    const SetupItemAdaptor& screenPage0() const { return m_page0; }

private:
    void append(std::uint16_t code, std::uint8_t rate);
    void addSourceRecord(std::uint16_t baseCode, SetupItemAdaptor& item);
    void addCanOutputs(const std::vector<SetupItemAdaptor>& outputs);
    void addMessages();
    void checkIndexCount(std::size_t count) const;
    SetupItemAdaptor channelOf(const SetupItemAdaptor& source);

    SetupItemAdaptor m_root;
    SetupItemAdaptor m_displayNode;
    SetupItemAdaptor m_page0;
    std::array<std::vector<std::uint16_t>, RateCount> m_rateLists;
    bool m_createLogGauges = true;
    std::vector<std::uint16_t> m_schedule;
    std::uint16_t m_basePeriod = 1;
    DisplayDefinition m_definition;
    std::array<CanMessageList, 2> m_buses;
    // Channels by the stored item of their source, made on the first LOG gauge.
    std::optional<std::unordered_map<OB5_Item, SetupItemAdaptor>> m_channels;
};

// Whether the item is a CAN output: a transmitted identifier of either size.
bool isCanOutputSource(ValueInterface& item);
// The position of the item's equipment item among the root's EQUIP_EXTERNAL children: 0 or 1
// for the two CAN buses the logger records, nothing otherwise.
std::optional<int> canBusOf(const SetupItemAdaptor& root, const SetupItemAdaptor& source);
