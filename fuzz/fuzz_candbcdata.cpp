// The layout values of one CAN receive definition, each present or absent at its stored width
// as the input says, and a signal of a signal database: the readers, the byte coverage, the
// packing into 8 bytes and the bit mask stay within their widths; the compatible mask written
// for a layout it can hold reads that layout back; the DBC start bit of a big-endian signal
// that fits its frame converts back to the stored start bit.
#include "fuzz_support.h"

#include "can/setup_candbcdata.h"
#include "can/setup_cansetupsignal.h"
#include "can/setup_cansignalchecks.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "model/kelm_setupundoscope.h"

#include "sdb_database.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t DisplayType = 9;

SetupModel& setup()
{
    static const std::shared_ptr<SetupModel> made = newSetupModel(DisplayType);
    return *made;
}

enum class Width { U8, U16, U32 };

struct Value
{
    std::uint16_t vid;
    Width width;
};

const Value Values[] = {
    {VID_BOOL, Width::U8},
    {VID_CAN_DBC_START_BIT, Width::U8},
    {VID_CAN_DBC_LENGTH, Width::U8},
    {VID_CAN_DBC_DATA_TYPE, Width::U8},
    {VID_CAN_DBC_START_BIT_16, Width::U16},
    {VID_CAN_DBC_LENGTH_16, Width::U16},
    {VID_PROTOCOL_TYPE, Width::U16},
    {VID_PROTECTED_LITTLE_ENDIAN, Width::U8},
    {VID_PROTECTED_CAN_DBC_START_BIT, Width::U8},
    {VID_PROTECTED_CAN_DBC_LENGTH, Width::U8},
    {VID_PROTECTED_CAN_DBC_DATA_TYPE, Width::U8},
    {VID_CANMASK, Width::U8},
    {VID_CAN_DATA_TYPE, Width::U32},
    {VID_CAN_DBC_MULTIPLEXOR, Width::U8},
    {VID_CAN_DBC_MULTIPLEX_INDEX, Width::U32},
    {VID_PROTECTED_CAN_DBC_MULTIPLEXOR, Width::U8},
    {VID_PROTECTED_CAN_DBC_MULTIPLEX_INDEX, Width::U32},
    {VID_CAN_MULTIPLEX_START_BIT, Width::U8},
    {VID_CAN_MULTIPLEX_LENGTH, Width::U8},
    {VID_CAN_OUTPUT, Width::U16},
    {VID_EXT_CAN_OUTPUT, Width::U32},
    {VID_PROTECTED_CANCODE, Width::U16},
    {VID_PROTECTED_EXT_CAN_CODE, Width::U32},
    {VID_ABS_RATE, Width::U8},
    {VID_OBDII_PID, Width::U8},
};

void fill(SetupItem& item, fuzz::Input& input)
{
    for (const Value& value : Values) {
        if (!input.flag())
            continue;
        switch (value.width) {
        case Width::U8:
            item.insertValueT(value.vid, input.value<std::uint8_t>());
            break;
        case Width::U16:
            item.insertValueT(value.vid, input.value<std::uint16_t>());
            break;
        case Width::U32:
            item.insertValueT(value.vid, input.value<std::uint32_t>());
            break;
        }
    }
}

int sequenceIndex(int position)
{
    return (position & ~7) + 7 - (position & 7);
}

// A layout the compatible mask holds: a byte-aligned value of 8 or 32 bits, or one of 16 bits
// in an aligned word, in the frame's 8 bytes; integers, and floats of 32 bits.
bool compatibleHolds(const CanDbcData& layout)
{
    if (layout.startBit % 8 != 0 || layout.startBit >= 64)
        return false;
    if (layout.dataType > CanDbcData::Float32)
        return false;
    if (layout.dataType == CanDbcData::Float32 ? layout.length != 32
                                                : layout.length != 8 && layout.length != 16 && layout.length != 32)
        return false;
    const int lsbByte = layout.startBit / 8;
    const int bytes = layout.length / 8;
    const int first = layout.littleEndian ? lsbByte : lsbByte - (bytes - 1);
    const int last = layout.littleEndian ? lsbByte + bytes - 1 : lsbByte;
    if (first < 0 || last > 7)
        return false;
    return layout.length != 16 || first % 2 == 0;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::Bytes{0xFF, 1, 0xFF, 8, 0xFF, 16, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x00, 0x80},
        fuzz::Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x30, 0xFF, 0, 0, 0, 0},
        fuzz::Bytes{0xFF, 0, 0xFF, 200, 0xFF, 64, 0xFF, 9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    SetupModel& model = setup();
    const kelm::RCPtr<SetupItem> equipment = model.equipmentItem(0);
    FUZZ_CHECK(equipment, "the display has a CAN port");
    kelm::RCPtr<SetupItem> item;
    {
        const kelm::SetupUndoScope scope(model, kelm::String());
        item = equipment->insertChild(TID_SOURCE, -1);
        fill(*item, input);
    }

    CanDbcData layout;
    const bool read = layout.readAny(*item);
    CanFrameLayout frame;
    if (frame.readAny(*item)) {
        const ByteCoverage coverage = frame.byteCoverage();
        FUZZ_CHECK(coverage.count <= 8 && coverage.count % 2 == 0, std::to_string(coverage.count));
    }
    if (read) {
        std::uint64_t bytes = 0x0123456789ABCDEF;
        const std::uint64_t before = bytes;
        const std::uint64_t bits = layout.packRaw(bytes, input.value<std::uint64_t>());
        FUZZ_CHECK((bytes & ~bits) == (before & ~bits), "packRaw changed bits outside the signal");
        static_cast<void>(canSignalBitMask(layout.startBit, layout.length, !layout.littleEndian));
    }

    // The signal's queries read what the values hold and write nothing.
    const CanSetupSignal signal = CanSetupSignal::fromChainItem(item);
    const std::uint16_t start = signal.startBit();
    const std::uint16_t length = signal.bitLength();
    static_cast<void>(signal.dataType());
    static_cast<void>(signal.multiplexText());
    static_cast<void>(signal.isMultiplexorLayoutMissing());
    if (signal.isBigEndian() && length >= 1 && length <= 64 && sequenceIndex(start) >= length - 1) {
        const std::int32_t dbc = signal.dbcStartBit();
        FUZZ_CHECK(toLeastSignificantBit(dbc, length, true) == start,
                   std::to_string(start) + "/" + std::to_string(length));
    }

    // A signal of a signal database, through the compatible mask and back.
    sdb::dbc::SignalInfo info;
    info.startBit = static_cast<std::uint16_t>(input.below(512));
    info.length = static_cast<std::uint16_t>(input.below(65));
    info.bigEndian = input.flag();
    info.isSigned = input.flag();
    info.valueType = static_cast<std::uint8_t>(input.below(3));
    const CanDbcData fromDatabase = CanDbcData::fromSignal(info);
    if (compatibleHolds(fromDatabase)) {
        const kelm::SetupUndoScope scope(model, kelm::String());
        const kelm::RCPtr<SetupItem> target = equipment->insertChild(TID_SOURCE, -1);
        fromDatabase.insertCompatibleCanMask(*target);
        CanDbcData back;
        back.littleEndian = fromDatabase.littleEndian;
        FUZZ_CHECK(back.readLegacy(*target), "the mask was written");
        FUZZ_CHECK(back.startBit == fromDatabase.startBit && back.length == fromDatabase.length,
                   std::to_string(fromDatabase.startBit) + "/" + std::to_string(fromDatabase.length));
        target->removeFromParent();
    }

    const kelm::SetupUndoScope scope(model, kelm::String());
    item->removeFromParent();
    return 0;
}
