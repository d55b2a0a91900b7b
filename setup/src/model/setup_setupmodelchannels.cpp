// Adding channels and sources to a setup, and the sample texts gauges show for their channel.
#include "model/setup_setupmodel.h"

#include "sensors/setup_sensoritems.h"
#include "sensors/setup_sensorkinds.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_valueinterface.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace {

// The reference through which a channel takes its value from its sensor.
constexpr std::uint16_t SensorReference = 65;
// The reference through which a gauge shows its channel.
constexpr std::uint16_t InputReference = 66;
// The kind-16 channel's modifier type.
constexpr std::uint8_t ModifierTypeOfKind16 = 156;

constexpr std::array<std::uint16_t, 6> EquipmentTypeIds = {2, 3, 6, 9, 12, 25};

struct ChannelKind
{
    int kind;
    // 0: the channel has no sensor.
    std::uint16_t sensorTypeId;
    std::uint16_t outputType;
};

using SensorOutputType::Numeric;
using SensorOutputType::Text;

constexpr ChannelKind ChannelKinds[] = {
    {4, 0, Numeric},
    {5, TID_BIT_STRING, Text},
    {6, TID_SCALAR, Numeric},
    {7, TID_FUNCTION, Numeric},
    {8, TID_ALARM, Numeric},
    {9, TID_ERROR_STRING, Text},
    {10, TID_BITMAP_SEL, Text},
    {11, TID_COLOUR_GRADIENT, Numeric},
    {12, TID_RATE_FILTER, Numeric},
    {13, TID_STOPWATCH, Numeric},
    {14, TID_PERFORMANCE_TIMER, Numeric},
    {15, TID_ON_CHANGE, Numeric},
    {16, TID_SCALAR, Numeric},
    {17, TID_PDU_CONTROL, Numeric},
};

constexpr int SourceKind = 1;
constexpr int FirstEquipmentSourceKind = 2;
constexpr int LastEquipmentSourceKind = 3;

const ChannelKind* findChannelKind(int kind)
{
    const auto found = std::find_if(std::begin(ChannelKinds), std::end(ChannelKinds),
                                    [kind](const ChannelKind& entry) { return entry.kind == kind; });
    return found == std::end(ChannelKinds) ? nullptr : found;
}

// The addition's step, named after the channel for a history that keeps the name: the setup
// file's import adds its channels to a setup that records nothing.
kelm::SetupUndoScope addChannelStep(SetupModel& model, const kelm::String& name)
{
    return kelm::SetupUndoScope::beginEdit(
        model, model.undoHandler() ? kelm::translate(L"Add Channel %0").arg(storedTextForm(name)) : kelm::String());
}

kelm::RCPtr<SetupItemImpl> appendSource(SetupItemImpl& parent, const kelm::String& name)
{
    kelm::RCPtr<SetupItemImpl> source = parent.appendChild(TID_SOURCE);
    if (source)
        source->setUtf8(VID_NAME, name.toUtf8().c_str());
    return source;
}

kelm::RCPtr<SetupItemImpl> addSource(SetupModel& model, int kind, const kelm::String& name)
{
    if (kind == SourceKind) {
        const kelm::RCPtr<SetupItemImpl> setupItem = model.setupItem();
        return setupItem ? appendSource(*setupItem, name) : nullptr;
    }
    const kelm::RCPtr<SetupItem> equipment = model.equipmentItem(kind - FirstEquipmentSourceKind);
    if (!equipment)
        throw kelm::Exception(kelm::translate(L"addCanSource: Invalid source external equipment index"));
    kelm::RCPtr<SetupItemImpl> source = appendSource(static_cast<SetupItemImpl&>(*equipment), name);
    if (source)
        source->insertValueT(VID_CAN_OUTPUT, std::uint16_t{0});
    return source;
}

// The name in the form the store keeps, converted once for the channel and its sensor: each
// look-up and write takes it wide.
std::wstring storedWideForm(const kelm::String& name)
{
    return storedTextForm(std::wstring_view(name.wc_str(), name.length()));
}

// The name in the form the store keeps, as every caller passes it.
kelm::RCPtr<SetupItemImpl> makeChannelItem(SetupItemImpl& setupItem, const std::wstring& wide,
                                           std::uint16_t outputType)
{
    SetupGroupImpl* const outputs = setupItem.findGroup(TID_OUTPUT);
    if (outputs ? outputs->hasItemNamed(wide)
                : static_cast<bool>(setupItem.findLocalUtf16(TID_OUTPUT, VID_NAME, wide.c_str())))
        throw kelm::Exception(kelm::translate(L"Duplicate channel name: ") + kelm::String(wide));
    kelm::RCPtr<SetupItemImpl> channel = setupItem.appendChild(TID_OUTPUT);
    if (!channel)
        return nullptr;
    channel->setUtf16(VID_NAME, wide.c_str());
    channel->insertValueT(VID_OUTPUT_TYPE, outputType);
    return channel;
}

kelm::RCPtr<SetupItem> firstChild(SetupItem& parent, std::uint16_t typeId)
{
    return parent.childCount(typeId) > 0 ? parent.childAt(typeId, 0) : nullptr;
}

kelm::RCPtr<SetupItem> findOrMakeSensor(SetupItemImpl& setupItem, const std::wstring& name, std::uint16_t typeId)
{
    if (typeId == 0)
        return nullptr;
    if (typeId == TID_COLOUR_GRADIENT) {
        kelm::RCPtr<SetupItem> shared = firstChild(setupItem, typeId);
        if (!shared)
            throw kelm::Exception(kelm::translate(L"Default colour gradient sensor not found"));
        return shared;
    }
    if (isSetupWideSensorKind(typeId)) {
        if (kelm::RCPtr<SetupItem> shared = firstChild(setupItem, typeId))
            return shared;
    }
    return createNamedSensorItem(setupItem, name, typeId);
}

struct AddedChannel
{
    kelm::RCPtr<SetupItemImpl> channel;
    kelm::RCPtr<SetupItem> sensor;
};

// The name in the form the store keeps.
AddedChannel addChannelWithSensor(SetupModel& model, const std::wstring& name, std::uint16_t sensorTypeId,
                                  std::uint16_t outputType)
{
    const kelm::RCPtr<SetupItemImpl> setupItem = model.setupItem();
    if (!setupItem)
        return {};
    AddedChannel added;
    added.channel = makeChannelItem(*setupItem, name, outputType);
    if (!added.channel)
        return {};
    added.sensor = findOrMakeSensor(*setupItem, name, sensorTypeId);
    // The new channel holds no record yet: nothing to keep or remove, only the one to write.
    if (added.sensor)
        added.channel->setReference(SensorReference, VID_NAME, *added.sensor);
    return added;
}

// The name as the caller gave it: each kind of item takes it in the store's form.
kelm::RCPtr<SetupItemImpl> addChannelOfKind(SetupModel& model, int kind, const kelm::String& name)
{
    if (kind >= SourceKind && kind <= LastEquipmentSourceKind)
        return addSource(model, kind, storedTextForm(name));
    const ChannelKind* const entry = findChannelKind(kind);
    if (!entry)
        throw kelm::Exception(kelm::translate(L"SetupModel::addChannel: Unhandled channel type"));
    const AddedChannel added =
        addChannelWithSensor(model, storedWideForm(name), entry->sensorTypeId, entry->outputType);
    if (!added.channel)
        return nullptr;
    if (kind == 8 && added.sensor)
        appendLogicCondition(*added.sensor);
    else if (kind == 9 && added.sensor)
        appendNotificationMessage(*added.channel);
    else if (kind == 16)
        added.channel->insertValueT(VID_RZ_MOD_TYPE, ModifierTypeOfKind16);
    return added.channel;
}

} // namespace

kelm::RCPtr<SetupItemImpl> SetupModel::addChannel(int kind, const kelm::String& name)
{
    const kelm::SetupUndoScope scope = addChannelStep(*this, name);
    return addChannelOfKind(*this, kind, name);
}

kelm::RCPtr<SetupItemImpl> SetupModel::addChannelWithTID(std::uint16_t sensorTypeId, const kelm::String& name)
{
    const kelm::SetupUndoScope scope = addChannelStep(*this, name);
    const SensorKind& kind = findSensorKind(sensorTypeId);
    if (kind.typeId == 0)
        throw kelm::Exception(kelm::translate(L"SetupModel::addChannelWithTID: Invalid sensor type"));
    if (kind.outputType != Numeric && kind.outputType != Text)
        throw kelm::Exception(kelm::translate(L"SetupModel::addChannelWithTID: sensor output type not handled"));
    return addChannelWithSensor(*this, storedWideForm(name), kind.typeId, kind.outputType).channel;
}

kelm::RCPtr<SetupItemImpl> SetupModel::addAutoChannel(int kind, const kelm::String& name)
{
    const kelm::SetupUndoScope scope = addChannelStep(*this, name);
    kelm::RCPtr<SetupItemImpl> item = addChannelOfKind(*this, kind, name);
    if (item)
        item->insertValueT(VID_AUTO, std::uint8_t{1});
    return item;
}

std::vector<std::uint16_t> SetupModel::externalEquipmentTypes() const
{
    std::vector<std::uint16_t> types = Obsidia5::getTypeList(storageRoot());
    std::erase_if(types, [](std::uint16_t typeId) {
        return std::find(EquipmentTypeIds.begin(), EquipmentTypeIds.end(), typeId) == EquipmentTypeIds.end();
    });
    return types;
}

bool SetupModel::isPredefinedChannelName(const kelm::String& name) const
{
    // No stored name holds a NUL.
    if (name.find(L'\0') != kelm::String::npos)
        return false;
    return m_definition.isPredefinedChannelName(name.toUtf8());
}

// ---- sample texts ----

namespace {

// The first of the longest VID_VARSTR texts among the sensor's rows; a row without one counts
// as empty. Nothing is written: this is a query.
kelm::String longestRowText(SetupItem& sensor)
{
    kelm::String longest;
    const std::int32_t count = sensor.childCount(TID_GROUP);
    for (std::int32_t index = 0; index < count; ++index) {
        const kelm::RCPtr<SetupItem> row = sensor.childAt(TID_GROUP, index);
        if (!row)
            continue;
        kelm::String text = row->getString(VID_VARSTR);
        if (text.length() > longest.length())
            longest = std::move(text);
    }
    return longest;
}

kelm::String statusFlagText(SetupItem& sensor)
{
    std::uint16_t flag = 0;
    if (!sensor.getValue(VID_STATUS_FLAGS, &flag, sizeof flag))
        return {};
    switch (flag) {
    case 0:
    case 1:
        return kelm::translate(L"CAN %0 OK").arg(flag + 1);
    case 2:
        return kelm::translate(L"Serial");
    case 3:
        return kelm::translate(L"Log Status");
    case 4:
        return kelm::translate(L"Ethernet Status");
    default:
        return kelm::translate(L"Unknown Flag");
    }
}

// Empty when the sensor's kind has no sample text.
kelm::String sensorSampleText(SetupItem& sensor)
{
    switch (sensor.typeId()) {
    case TID_OUTPUT_ERROR_STR:
        return kelm::translate(L"ErrorStr");
    case TID_BIT_STRING:
    case TID_ERROR_STRING:
        return longestRowText(sensor);
    case TID_FLAGS:
        return statusFlagText(sensor);
    case TID_COMSTR:
        return kelm::translate(L"ECUString");
    case TID_HISTORY_STRING:
        return kelm::translate(L"History string");
    case TID_TXT_MSG_SSR:
        return kelm::translate(L"Last Text Message");
    default:
        return {};
    }
}

} // namespace

kelm::String SetupModel::sourceText(const kelm::RCPtr<SetupItem>& gauge) const
{
    const kelm::RCPtr<SetupItem> channel = gauge ? gauge->getReference(InputReference) : nullptr;
    if (!channel)
        return kelm::translate(L"No input");
    const kelm::RCPtr<SetupItem> sensor = channel->getReference(SensorReference);
    if (!sensor)
        return kelm::translate(L"No sensor");
    kelm::String text = sensorSampleText(*sensor);
    return text.empty() ? kelm::translate(L"Error in Input") : text;
}
