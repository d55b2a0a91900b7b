#include "sensors/setup_functiontable.h"

#include "document/setup_node.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <cstdint>

void FunctionTable::loadFromSetup(SetupItem& sensor)
{
    loadFromStorage(sensor.storageItem());
}

void FunctionTable::loadFromSetup(const SetupItem* sensor)
{
    loadFromStorage(sensor ? sensor->storageItem() : nullptr);
}

void FunctionTable::saveToSetup(SetupItem& sensor) const
{
    kelm::SetupUndoScope scope(sensor, kelm::translate(L"Function table"));
    sensor.insertValueT(VID_INTERPOLATE, interpolate);
    sensor.insertValueT(VID_SIGNED, isSigned);
    const kelm::RCPtr<SetupGroup> pairs = sensor.childGroup(TID_FT_IOPAIR, true);
    if (!pairs) {
        scope.end();
        return;
    }
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const auto position = static_cast<std::int32_t>(index);
        kelm::RCPtr<SetupItem> pair = position < pairs->size() ? pairs->itemAt(position) : pairs->insertAt(-1);
        if (!pair)
            break;
        writePair(*pair, entries[index]);
    }
    while (pairs->size() > static_cast<std::int32_t>(entries.size()))
        pairs->removeAt(pairs->size() - 1);
    scope.end();
}

void FunctionTable::saveToSetup(SetupItem* sensor) const
{
    if (sensor)
        saveToSetup(*sensor);
}
