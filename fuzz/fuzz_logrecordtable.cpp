// The logger's record table over a store the input builds: up to 64 records, each a kind (an
// analogue or speed input, a source of a device, a CAN output, a CAN signal on one of three
// devices, a GPS field), an id, a rate code and for signals an identifier, a start bit and a
// length. The full build and the estimate run; the schedule must hold exactly the cycle's
// ticks with each code as often as its rate asks, and the estimate's rate the lists' sum.
#include "fuzz_support.h"

#include "logging/setup_logrecordtable.h"
#include "logging/test_logstore.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using Table = LogRecordTableBuilder;

void build(logstore::LogStore& store, fuzz::Input& input)
{
    if (input.flag())
        logstore::set<std::uint16_t>(store.display, VID_DISPLAY_TYPE, 8);
    for (int d = 0; d < 3; ++d)
        store.addDevice();
    const std::size_t count = input.below(65);
    for (std::size_t r = 0; r < count; ++r) {
        const std::size_t kind = input.below(8);
        const auto id = input.value<std::uint16_t>();
        const std::uint8_t rate = input.byte();
        switch (kind) {
        case 0:
            store.addInput(TID_A2D, id, rate);
            break;
        case 1:
            store.addInput(TID_SPEED_SSR, id, rate);
            break;
        case 2: {
            const OB5_Item source = logstore::addNamed(store.devices[input.below(3)], TID_SOURCE, "plain");
            logstore::set<std::uint16_t>(source, VID_IDNUM, id);
            logstore::set<std::uint8_t>(source, VID_ABS_RATE, rate);
            break;
        }
        case 3:
            store.addCanOutput(store.devices[input.below(3)], id & 0x7FF, rate);
            break;
        case 4:
        case 5: {
            logstore::Signal signal;
            signal.canId = static_cast<std::uint32_t>(input.below(0x800));
            signal.start = static_cast<std::uint8_t>(input.below(64));
            signal.length = static_cast<std::uint8_t>(1 + input.below(64));
            signal.littleEndian = input.flag();
            signal.protectedForm = kind == 5;
            store.addSignal(store.devices[input.below(3)], signal, rate);
            break;
        }
        case 6:
            logstore::set<std::uint8_t>(store.addInput(TID_UBLOX_GPS_SOURCE, id, rate), VID_BYTE_LENGTH,
                                        static_cast<std::uint8_t>(1 + input.below(8)));
            break;
        default:
            logstore::set<std::uint8_t>(store.addInput(TID_VIVUR_CAN_SOURCE, id, rate), VID_CAN_PORT, input.byte());
            break;
        }
    }
}

// The sum the logger takes: per list the sizes in 16 bits, times the list's frequency.
std::int64_t rateOf(const Table& table)
{
    std::int64_t rate = 0;
    for (std::size_t i = 0; i < Table::RateCount; ++i) {
        std::uint16_t bytes = 0;
        for (const std::uint16_t code : table.rateLists()[i])
            bytes = static_cast<std::uint16_t>(bytes + Table::recordSize(code));
        rate += std::int64_t{bytes} * Table::Frequencies[i];
    }
    return rate;
}

void checkSchedule(const Table& table)
{
    const auto& lists = table.rateLists();
    const std::vector<std::uint16_t>& schedule = table.schedule();
    const std::uint32_t base = table.basePeriod();
    FUZZ_CHECK(base >= 1, "a base period");
    std::size_t slowest = 0;
    for (std::size_t i = 0; i < Table::RateCount; ++i) {
        if (lists[i].empty())
            continue;
        slowest = i;
        FUZZ_CHECK(Table::Periods[i] % base == 0, std::to_string(base) + " into " + std::to_string(Table::Periods[i]));
    }
    // The cycle: the first period from the slowest up that every listed period divides.
    std::size_t cycle = slowest;
    while (cycle + 1 < Table::RateCount) {
        bool fits = true;
        for (std::size_t i = 0; i < Table::RateCount; ++i)
            fits = fits && (lists[i].empty() || Table::Periods[cycle] % Table::Periods[i] == 0);
        if (fits)
            break;
        ++cycle;
    }
    const std::uint32_t ticks = Table::Periods[cycle] / base;

    FUZZ_CHECK(!schedule.empty() && schedule.back() == Table::ScheduleEnd, "ends with 0xFFFF");
    std::size_t separators = 0;
    std::map<std::uint16_t, std::size_t> seen;
    std::map<std::uint16_t, std::size_t> firstTick;
    for (std::size_t w = 0; w + 1 < schedule.size(); ++w) {
        FUZZ_CHECK(schedule[w] != Table::ScheduleEnd, "one 0xFFFF, at the end");
        if (schedule[w] == Table::TickEnd) {
            ++separators;
            continue;
        }
        ++seen[schedule[w]];
        if (separators == 0)
            ++firstTick[schedule[w]];
    }
    FUZZ_CHECK(separators == ticks, std::to_string(separators) + " ticks, " + std::to_string(ticks) + " expected");

    std::map<std::uint16_t, std::size_t> expected;
    std::map<std::uint16_t, std::size_t> listed;
    for (std::size_t i = 0; i < Table::RateCount; ++i) {
        for (const std::uint16_t code : lists[i]) {
            expected[code] += ticks * base / Table::Periods[i];
            ++listed[code];
        }
    }
    FUZZ_CHECK(seen == expected, "each code as often as its rate asks");
    FUZZ_CHECK(firstTick == listed, "every listed code in tick 0");
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::Bytes{0, 2, 0, 3, 0, 6, 1, 0, 9, 0, 1, 0, 1, 0},
        fuzz::Bytes{1, 5, 4, 0x00, 0x01, 3, 0x20, 0, 0, 8, 1, 0, 4, 0x00, 0x01, 4, 0x20, 0, 8, 16, 0, 0, 3, 1, 0, 12, 1},
        fuzz::Bytes{1, 3, 6, 5, 0, 9, 3, 7, 2, 0, 1, 5, 0, 2, 0x02, 0, 4, 0},
        fuzz::Bytes{0, 2, 0, 0xFF, 0xFE, 1, 2, 0xFF, 0xFB, 4, 1},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    logstore::LogStore store;
    build(store, input);
    const bool recordCanMessages = input.flag();

    // At most 64 records: the one-byte indexes never run out, so nothing may fail.
    Table table((SetupItemAdaptor(store.root)));
    try {
        table.build(recordCanMessages);
    } catch (const kelm::Exception& error) {
        FUZZ_CHECK(false, error.message().toUtf8());
    }
    checkSchedule(table);

    Table estimate((SetupItemAdaptor(store.root)));
    const std::int64_t rate = estimate.estimate();
    FUZZ_CHECK(rate == rateOf(estimate), std::to_string(rate));
    FUZZ_CHECK(estimate.schedule().empty(), "the estimate makes no schedule");
    return 0;
}
