// Stores of a display with a logger, built item by item: the display node with page 0 and its
// "LOGGER" item, inputs, external devices with CAN outputs and CAN signals, and the channels
// that read them. Shared by the tests, the benchmark and the fuzz target (no test framework).
#pragma once

#include "sensors/setup_canaccessors.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"
#include "storage_valueinterface.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <string>
#include <vector>

namespace logstore {

inline OB5_Item add(OB5_Item parent, std::uint16_t tid)
{
    OB5_appendItems(parent, tid, 1);
    return OB5_getItem(parent, tid, OB5_getItemCount(parent, tid) - 1);
}

template <typename T>
void set(OB5_Item item, std::uint16_t vid, T value)
{
    OB5_setValue(item, vid, &value, sizeof value);
}

inline OB5_Item addNamed(OB5_Item parent, std::uint16_t tid, const std::string& name)
{
    const OB5_Item item = add(parent, tid);
    OB5_setUtf8(item, VID_NAME, name.c_str());
    return item;
}

inline std::string nameOf(OB5_Item item)
{
    return Obsidia5::getUtf8String(item, VID_NAME).toUtf8();
}

struct Signal
{
    std::uint32_t canId = 0x100;
    std::uint8_t start = 0;
    std::uint8_t length = 8;
    std::uint8_t dataType = 1;
    bool littleEndian = true;
    bool protectedForm = false;
};

class LogStore
{
public:
    LogStore()
        : root(OB5_getRoot(session.handle())), display(add(root, EQUIP_PX76)), page0(addPage(0)),
          logger(addNamed(page0, TID_GAUGE, "LOGGER"))
    {
        set<std::uint16_t>(logger, VID_GAUGE, 30);
    }

    OB5_Item addPage(std::uint16_t number)
    {
        const OB5_Item page = add(display, TID_SCREEN_PAGES);
        set<std::uint16_t>(page, VID_IDNUM, number);
        return page;
    }

    // A source of the display node with its id and rate.
    OB5_Item addInput(std::uint16_t tid, std::uint16_t id, std::uint8_t rate)
    {
        const OB5_Item source = addNamed(display, tid, "input " + std::to_string(tid) + "/" + std::to_string(id) +
                                                           " #" + std::to_string(++m_serial));
        set<std::uint16_t>(source, VID_IDNUM, id);
        set<std::uint8_t>(source, VID_ABS_RATE, rate);
        return source;
    }

    OB5_Item addDevice()
    {
        devices.push_back(addNamed(root, EQUIP_EXTERNAL, "device " + std::to_string(devices.size())));
        return devices.back();
    }

    // A source of the device that transmits (a CAN output).
    OB5_Item addCanOutput(OB5_Item device, std::uint32_t canId, std::uint8_t rate)
    {
        const OB5_Item source = addNamed(device, TID_SOURCE, "output #" + std::to_string(++m_serial));
        StorageItemValues values(source);
        setCanTransmitIdentifier(values, canId);
        set<std::uint8_t>(source, VID_ABS_RATE, rate);
        return source;
    }

    // A CAN DBC signal source of the device; rate 255 leaves VID_ABS_RATE out.
    OB5_Item addSignal(OB5_Item device, const Signal& signal, std::uint8_t rate)
    {
        const OB5_Item source = addNamed(device, TID_SOURCE, "signal #" + std::to_string(++m_serial));
        if (signal.protectedForm) {
            // The protected identifier keeps the standard identifier << 5 with its bytes swapped.
            const auto word = static_cast<std::uint16_t>(signal.canId << 5);
            set<std::uint16_t>(source, VID_PROTECTED_CANCODE, static_cast<std::uint16_t>((word >> 8) | (word << 8)));
            set<std::uint8_t>(source, VID_PROTECTED_CAN_DBC_START_BIT, signal.start);
            set<std::uint8_t>(source, VID_PROTECTED_CAN_DBC_LENGTH, signal.length);
            set<std::uint8_t>(source, VID_PROTECTED_CAN_DBC_DATA_TYPE, signal.dataType);
            set<std::uint8_t>(source, VID_PROTECTED_LITTLE_ENDIAN, signal.littleEndian ? 1 : 0);
        } else {
            StorageItemValues values(source);
            setCanTransmitIdentifier(values, signal.canId);
            set<std::uint8_t>(source, VID_CAN_DBC_START_BIT, signal.start);
            set<std::uint8_t>(source, VID_CAN_DBC_LENGTH, signal.length);
            set<std::uint8_t>(source, VID_CAN_DBC_DATA_TYPE, signal.dataType);
            set<std::uint8_t>(source, VID_BOOL, signal.littleEndian ? 1 : 0);
        }
        if (rate != 255)
            set<std::uint8_t>(source, VID_ABS_RATE, rate);
        return source;
    }

    // A channel of the display (output type 1) reading the source, with a sensor of its own.
    OB5_Item addChannel(OB5_Item source, const std::string& name, std::uint16_t sensorTid = TID_SCALAR,
                        OB5_Item parent = nullptr)
    {
        const OB5_Item owner = parent ? parent : display;
        const OB5_Item channel = addNamed(owner, TID_OUTPUT, name);
        set<std::uint16_t>(channel, VID_OUTPUT_TYPE, 1);
        if (source)
            OB5_createReference(channel, 1, VID_NAME, source);
        const OB5_Item sensor = addNamed(owner, sensorTid, name + " sensor");
        OB5_createReference(channel, 65, VID_NAME, sensor);
        return channel;
    }

    std::vector<OB5_Item> gaugesNamed(const std::string& name) const
    {
        std::vector<OB5_Item> found;
        for (std::int32_t i = 0; i < OB5_getItemCount(page0, TID_GAUGE); ++i) {
            const OB5_Item gauge = OB5_getItem(page0, TID_GAUGE, i);
            if (nameOf(gauge) == name)
                found.push_back(gauge);
        }
        return found;
    }

    Obsidia5::Session session;
    OB5_Item root;
    OB5_Item display;
    OB5_Item page0;
    OB5_Item logger;
    std::vector<OB5_Item> devices;

private:
    int m_serial = 0;
};

} // namespace logstore
