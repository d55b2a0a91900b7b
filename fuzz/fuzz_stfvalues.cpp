// STF values read from an item built from any bytes: a clock, then values of the rate,
// identifier, CAN identifier and lap-mark ids with any sizes and bytes. Each reading is written
// into a fresh item and read again, and must give the same result. A rate read without clock
// ticks goes back with the millisecond clock, under which its microseconds are exact (ticks of
// another clock are truncated by design).
#include "fuzz_support.h"

#include "logfiles/vlx_stfformat.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "base/kelm_exception.h"

#include <obsidia5/obsidia5.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

using namespace vlx;
using namespace vlx::stf;

namespace {

// Fills one item with values of drawn ids, sizes and bytes, then runs three independent checks on
// it: rate, identifiers and lap mark. Each check only reads that item and writes what it read into
// a fresh item of its own session, so their order does not matter and leftovers of one cannot hide
// a loss in another. The comparison is between decoded results, not stored bytes, since a reading
// may be written back in another form. The order of this table is part of the input format, as ids
// are chosen by position.
constexpr std::array<std::uint16_t, 27> Vids{
    VID_RATE_64,      VID_RATE_MICROSEC,  VID_ABS_RATE,        VID_UUID_STR,        VID_CANCODE,
    VID_EXT_CAN_CODE, VID_CAN_OUTPUT,     VID_EXT_CAN_OUTPUT,  VID_PROTECTED_CANCODE, VID_PROTECTED_EXT_CAN_CODE,
    VID_YEAR,         VID_MONTH,          VID_DAYS,            VID_HOURS,           VID_MINUTES,
    VID_SECONDS,      VID_MILLISECS,      VID_LMCODE,          VID_MARKER_TYPE_EX,  VID_RUNTIME,
    VID_ENABLED,      VID_VISIBLE,        VID_LT_LAP,          VID_NAME,            VID_LONG_VARSTR,
    VID_DATA_TYPE,    VID_CAN_DBC_DATA_TYPE};

OB5_Item append(OB5_Item parent, std::uint16_t typeId)
{
    if (OB5_appendItems(parent, typeId, 1) != OB5_OK)
        return nullptr;
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

std::string rateText(const RateSpec& rate)
{
    return std::to_string(rate.kind) + ":" + std::to_string(rate.value) + "/" + std::to_string(rate.unitsPerSecond);
}

void checkRate(OB5_Item item, const Clock& clock)
{
    RateSpec first;
    try {
        first = readRate(item, clock);
    } catch (const kelm::Exception&) {
        std::int32_t micro = 0;
        // The one accepted reason for an exception: a microsecond value of exactly 4 bytes below
        // -3. A stored -4 may be refused, whereas -3, or a value of another size, must give a
        // rate.
        FUZZ_CHECK(OB5_getValue(item, VID_RATE_MICROSEC, &micro, 4) == 4 && micro < -3,
                   "only an unknown negative rate is refused");
        return;
    }
    std::int64_t ticks = 0;
    // Ticks count only when all 8 bytes are there; a shorter value is treated as absent and the
    // default clock is used for the way back.
    const bool hadTicks = OB5_getValue(item, VID_RATE_64, &ticks, 8) == 8;
    const Clock back = hadTicks ? clock : Clock{};
    Obsidia5::Session session;
    OB5_Item fresh = append(OB5_getRoot(session.handle()), TID_OUTPUT);
    writeRate(fresh, first, back);
    const RateSpec second = readRate(fresh, back);
    // The kind is compared on its own, so the check does not depend on equals looking at it.
    FUZZ_CHECK(second.kind == first.kind && second.equals(first), rateText(first) + " read back as " + rateText(second));
}

void checkIdentifiers(OB5_Item item)
{
    Obsidia5::Session session;
    OB5_Item fresh = append(OB5_getRoot(session.handle()), TID_OUTPUT);
    // The item may hold no usable identifier; whatever the reader returns then must still be
    // writable and read back the same.
    const kelm::Uuid id = readIdentifier(item);
    FUZZ_CHECK(writeIdentifier(fresh, id), "an identifier is not written");
    FUZZ_CHECK(readIdentifier(fresh) == id, "an identifier read back differs");

    // The three sets of ids are written into the same fresh item one after another, so a set that
    // overwrote the value of the one being read would show up.
    for (const CanIdValues* values : {&CanCodeValues, &CanOutputValues, &ProtectedCanCodeValues}) {
        // A marker value: when the read returns false, the argument must still hold it, because
        // callers may have put a default there.
        std::uint32_t can = 0x5A5A5A5A;
        if (!readCanId(item, *values, can)) {
            FUZZ_CHECK(can == 0x5A5A5A5A, "an absent CAN identifier changed its argument");
            continue;
        }
        FUZZ_CHECK((can & ~(CanIdExtended | CanIdExtendedMask)) == 0, "bits above the flag");
        FUZZ_CHECK(writeCanId(fresh, *values, can), "a CAN identifier is not written");
        // Starts at a value other than the marker, so a read that succeeds without storing
        // anything is noticed unless the identifier is 0.
        std::uint32_t again = 0;
        FUZZ_CHECK(readCanId(fresh, *values, again) && again == can,
                   "CAN identifier " + std::to_string(can) + " read back as " + std::to_string(again));
    }
}

// Values that are missing or of the wrong size are part of the test: whatever readLapMark makes of
// them has to survive writing and reading.
void checkLapMark(OB5_Item item)
{
    const LapMarkRecord first = readLapMark(item);
    Obsidia5::Session session;
    OB5_Item fresh = append(OB5_getRoot(session.handle()), TID_LAPMARK);
    writeLapMark(fresh, first);
    const LapMarkRecord second = readLapMark(fresh);
    FUZZ_CHECK(first.milliseconds == second.milliseconds && first.seconds == second.seconds &&
                   first.minutes == second.minutes && first.hours == second.hours && first.day == second.day &&
                   first.month == second.month && first.year == second.year && first.runTime == second.runTime,
               "lap-mark time");
    FUZZ_CHECK(first.code == second.code && first.extendedType == second.extendedType,
               "lap-mark code " + std::to_string(first.code) + " " + std::to_string(second.code));
    FUZZ_CHECK(first.enabled == second.enabled && first.visible == second.visible && first.lapFlag == second.lapFlag,
               "lap-mark flags");
    // Texts are shown in hex because they come from any bytes and may hold characters that do not
    // print.
    FUZZ_CHECK(first.name == second.name && first.description == second.description,
               "lap-mark texts " + fuzz::hex(first.name.ToStdWstring()) + " " + fuzz::hex(second.name.ToStdWstring()));
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // Clock numerator and denominator (2 bytes each, plus 1), value count, then (vid index,
    // size - 1, bytes)...
    return {
        {0, 0, 0xE7, 0x03, 1, 2, 3, 0x98, 0x3A, 0, 0},
        {0, 0, 0x0F, 0x27, 1, 0, 7, 10, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0xE7, 0x03, 2, 1, 3, 0xFC, 0xFF, 0xFF, 0xFF, 2, 0, 16},
        {0, 0, 0xE7, 0x03, 1, 3, 32, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F',
         '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F', 0},
        {0, 0, 0xE7, 0x03, 2, 4, 1, 0x60, 0x24, 5, 3, 0xF8, 0xFF, 0xFF, 0xFF},
        {0, 0, 0xE7, 0x03, 3, 17, 0, 45, 23, 3, 'L', 'a', 'p', 0, 18, 0, 255},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    // Positive clock terms: a clock of no length or of negative length has no rate to keep.
    Clock clock;
    // Adding 1 gives 1 to 65536. The sum is made in int, so 65535 becomes 65536 and does not wrap
    // to 0.
    clock.numerator = 1 + input.value<std::uint16_t>();
    clock.denominator = 1 + input.value<std::uint16_t>();

    Obsidia5::Session session;
    OB5_Item item = append(OB5_getRoot(session.handle()), TID_OUTPUT);
    if (item == nullptr)
        return 0;
    const std::size_t count = input.below(13);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t pick = input.byte();
        // Picks below 240 use the table, so 30 gives Vids[3]; the other 16 take any 16-bit id,
        // including ids the readers do not know.
        const std::uint16_t vid = pick < 240 ? Vids[pick % Vids.size()] : input.value<std::uint16_t>();
        // Sizes from 1: a size of 0 would let the engine read past the bytes.
        const std::size_t length = 1 + input.below(64);
        // Zeroed because the input may end early: the full length is stored, with zeros after the
        // bytes that were taken. The longest length, 64, just fits.
        std::array<std::uint8_t, 64> bytes{};
        const auto taken = input.take(length);
        std::copy(taken.begin(), taken.end(), bytes.begin());
        OB5_setValue(item, vid, bytes.data(), length);
    }

    checkRate(item, clock);
    checkIdentifiers(item);
    checkLapMark(item);
    std::uint8_t code = 0;
    // Without a stored data type the code stays 0, and that is what the DBC lookup gets. Both
    // results are dropped, as only a return without a crash is tested here; count serves as an
    // arbitrary second argument from 0 to 12.
    if (OB5_getValue(item, VID_DATA_TYPE, &code, 1) == 1)
        (void)sampleTypeOfCode(code);
    (void)sampleTypeOfDbcType(code, static_cast<std::uint32_t>(count));
    return 0;
}
