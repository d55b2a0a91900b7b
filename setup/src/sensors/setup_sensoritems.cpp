/*
 * Answers what a channel needs to know about its sensor item, and creates new sensor items under a
 * parent. The queries keep no state: they look the item's type id up in the lists below or read a
 * stored value, with a default when it is missing. A kind's output type and the initial content of
 * a new item come from the table behind findSensorKind. Creation settles a free name first, then
 * inserts the child, names it and lets its kind fill it. The two append functions add a group row
 * together with the value or link that has to stay in step with it.
 */
#include "sensors/setup_sensoritems.h"

#include "document/setup_setup.h"
#include "sensors/setup_sensorkinds.h"

#include "storage_ids.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace {

constexpr double DefaultMultiplier = 1.0;
constexpr double DefaultOffset = 0.0;
constexpr std::uint8_t DefaultGain = 10;
constexpr const char* UnitySensorName = "x1 scalar";
// The condition rows of a logic sensor.
constexpr std::uint8_t ComparatorOfNewRow = 1;
constexpr std::uint8_t LogicLast = 0;
constexpr std::uint8_t LogicFollowed = 1;
constexpr std::uint16_t NotificationSensorReference = 65;

// The kind lists overlap: TID_TIMEOUT_SSR and TID_VALUE_OUT_OF_RANGE are filter, setup-wide and
// pass-through kinds at once. A new kind therefore has to be weighed against each list separately.
constexpr std::uint16_t FilterKinds[] = {TID_MAX, TID_MIN, TID_AVERAGE, TID_LIMIT_FILTER, TID_RATE_FILTER,
                                         TID_TIME_FILTER_SSR, TID_TIMEOUT_SSR, TID_VALUE_OUT_OF_RANGE};
constexpr std::uint16_t SetupWideKinds[] = {TID_FUEL,        TID_DIST_COUNTDOWN, TID_TIME_OF_DAY,    TID_STOPWATCH,
                                            TID_USER_MODIFIER, TID_PX11_DISTANCE, TID_FREEZE,        TID_INTEGRATOR,
                                            TID_IF_SENSOR,   TID_HISTORY_STRING, TID_CASE,           TID_EVENT_MGR,
                                            TID_CAN_OUTPUT_SSR, TID_ETA_SSR,     TID_TOGGLE_SSR,     TID_PX_TIMER_SSR,
                                            TID_TIMEOUT_SSR, TID_COLOUR_GRADIENT, TID_AUDIO_CONTROL, TID_PDU_CONTROL,
                                            TID_VALUE_OUT_OF_RANGE};
// Neither this list nor SetupWideKinds contains the other: TID_TXT_MSG_SSR and TID_MENU_SSR stand
// here but not there, TID_INTEGRATOR there but not here.
constexpr std::uint16_t Flag100000Kinds[] = {TID_FUEL,          TID_DIST_COUNTDOWN, TID_TIME_OF_DAY, TID_STOPWATCH,
                                             TID_USER_MODIFIER, TID_PX11_DISTANCE,  TID_FREEZE,      TID_HISTORY_STRING,
                                             TID_TXT_MSG_SSR,   TID_TOGGLE_SSR,     TID_PX_TIMER_SSR, TID_MENU_SSR};
// Beside the unity scalar and the identity function, the kinds whose value keeps its source's units.
constexpr std::uint16_t PassThroughKinds[] = {TID_MAX,         TID_MIN,         TID_AVERAGE,           TID_PX11_DISTANCE,
                                              TID_TIME_FILTER_SSR, TID_TIMEOUT_SSR, TID_VALUE_OUT_OF_RANGE};

template <std::size_t N>
bool listed(const std::uint16_t (&kinds)[N], std::uint16_t typeId)
{
    return std::find(std::begin(kinds), std::end(kinds), typeId) != std::end(kinds);
}

// A null sensor gives 0, the type id of the "None" row in the kind table, so callers can compare
// the result without a null check of their own.
std::uint16_t typeOf(const SensorItemPtr& sensor)
{
    return sensor ? sensor->typeId() : 0;
}

bool flagOf(const SensorItemPtr& sensor, std::uint16_t vid)
{
    return sensor && sensor->getValueOr<std::uint8_t>(vid, 0) != 0;
}

// The outcome of getValueTP is ignored, so the fallback survives only as long as a failed read
// leaves the variable untouched.
template <class T>
T numberOr(const SensorItemPtr& sensor, std::uint16_t vid, T fallback)
{
    T value = fallback;
    if (sensor)
        sensor->getValueTP(vid, value);
    return value;
}

// A missing value counts as different even when the new one equals the default: setting multiplier
// 1.0 on an item without VID_MULTIPLIER still writes it. The comparison is exact, without a
// tolerance, and a NaN is written each time because it equals nothing.
bool writeUnlessEqual(const SensorItemPtr& sensor, std::uint16_t vid, double value)
{
    if (!sensor)
        return false;
    double stored = 0.0;
    if (sensor->getValueTP(vid, stored) && stored == value)
        return false;
    return sensor->insertValueT(vid, value);
}

} // namespace

bool isUnityScalar(const SensorItemPtr& sensor)
{
    if (typeOf(sensor) != TID_SCALAR)
        return false;
    // gain() already supplies 10 for a missing value, so the test below only has to accept 10 and
    // a stored 0.
    const std::uint8_t gainValue = gain(sensor);
    return channelMultiplier(sensor) == 1.0 && channelOffset(sensor) == 0.0 && !isReciprocal(sensor) &&
           (gainValue == DefaultGain || gainValue == 0);
}

bool isIdentityFunction(const SensorItemPtr& sensor)
{
    return typeOf(sensor) == TID_FUNCTION && isIdentityFunctionTable(*sensor);
}

// The points (0, 0) and (100, 100) of a new function table pass. The palette defaults (0, 0) and
// (1, 1) do not, although their points match, because they come with VID_INTERPOLATE 0. A point
// that is missing or lacks either number also fails the table.
bool isIdentityFunctionTable(SetupItem& sensor)
{
    if (sensor.getValueOr<std::uint8_t>(VID_INTERPOLATE, 1) == 0)
        return false;
    const std::int32_t count = sensor.childCount(TID_FT_IOPAIR);
    for (std::int32_t index = 0; index < count; ++index) {
        const kelm::RCPtr<SetupItem> point = sensor.childAt(TID_FT_IOPAIR, index);
        double input = 0.0;
        double output = 0.0;
        if (!point || !point->getValueTP(VID_FTI_DOUBLE, input) || !point->getValueTP(VID_FTO_DOUBLE, output) ||
            !(input == output))
            return false;
    }
    return true;
}

bool isUnitsPreservingSensor(const SensorItemPtr& sensor)
{
    return isUnityScalar(sensor) || isIdentityFunction(sensor) || listed(PassThroughKinds, typeOf(sensor));
}

bool isTextSensor(const SensorItemPtr& sensor)
{
    // A type id outside the kind table finds the "None" row, whose output type is not Text, and so
    // answers false.
    return sensor && findSensorKind(sensor->typeId()).outputType == SensorOutputType::Text;
}

bool isFilterKind(std::uint16_t typeId)
{
    return listed(FilterKinds, typeId);
}

bool isSetupWideSensorKind(std::uint16_t typeId)
{
    return listed(SetupWideKinds, typeId);
}

bool isFlag100000Kind(std::uint16_t typeId)
{
    return listed(Flag100000Kinds, typeId);
}

double channelMultiplier(const SensorItemPtr& sensor)
{
    return sensor ? sensor->getValueOr<double>(VID_MULTIPLIER, DefaultMultiplier) : DefaultMultiplier;
}

double channelOffset(const SensorItemPtr& sensor)
{
    return sensor ? sensor->getValueOr<double>(VID_OFFSET, DefaultOffset) : DefaultOffset;
}

bool setMultiplier(const SensorItemPtr& sensor, double value)
{
    return writeUnlessEqual(sensor, VID_MULTIPLIER, value);
}

bool setOffset(const SensorItemPtr& sensor, double value)
{
    return writeUnlessEqual(sensor, VID_OFFSET, value);
}

bool isReciprocal(const SensorItemPtr& sensor)
{
    return flagOf(sensor, VID_RECIPROCAL);
}

bool isSigned(const SensorItemPtr& sensor)
{
    return flagOf(sensor, VID_SIGNED);
}

std::uint8_t gain(const SensorItemPtr& sensor)
{
    return sensor ? sensor->getValueOr<std::uint8_t>(VID_GAIN, DefaultGain) : DefaultGain;
}

std::uint64_t bitmaskValue(const SensorItemPtr& sensor)
{
    // The widest non-zero mask wins and the masks are never combined: with VID_BITMASK_64 at 0,
    // VID_LONG_BITMASK at 0x10000 and VID_BITMASK at 1 the result is 0x10000.
    if (const auto wide = numberOr<std::uint64_t>(sensor, VID_BITMASK_64, 0); wide != 0)
        return wide;
    if (const auto word = numberOr<std::uint32_t>(sensor, VID_LONG_BITMASK, 0); word != 0)
        return word;
    return numberOr<std::uint16_t>(sensor, VID_BITMASK, 0);
}

namespace {

// The name followed by the number, as kelm::String::number writes it in decimal.
std::wstring numbered(const std::wstring& name, unsigned number)
{
    return name + std::to_wstring(number);
}

// Null when the name itself is free, as nearly every new sensor's is: it is then not copied.
std::optional<std::wstring> uniqueSensorNameOf(SetupItem& parent, const std::wstring& name, std::uint16_t typeId)
{
    // When the siblings are reachable as a SetupGroupImpl, its own name look-up is asked for each
    // candidate. Otherwise the names are collected once from the children below. Both ways have to
    // try the same candidates in the same order, or the chosen name would depend on the kind of
    // parent.
    const kelm::RCPtr<SetupGroup> group = parent.childGroup(typeId, false);
    if (auto* siblings = dynamic_cast<SetupGroupImpl*>(group.get())) {
        if (!siblings->hasItemNamed(name))
            return std::nullopt;
        for (unsigned number = 0;; ++number) {
            std::wstring candidate = numbered(name, number);
            if (!siblings->hasItemNamed(candidate))
                return candidate;
        }
    }
    // Every candidate begins with the name, so only siblings whose names do can take one:
    // a setup holds thousands of sensors of a type, and only a few of them are kept.
    std::set<std::wstring> taken;
    const std::int32_t count = parent.childCount(typeId);
    for (std::int32_t index = 0; index < count; ++index) {
        if (const kelm::RCPtr<SetupItem> sibling = parent.childAt(typeId, index)) {
            std::wstring siblingName = sibling->getString(VID_NAME).ToStdWstring();
            if (siblingName.starts_with(name))
                taken.insert(std::move(siblingName));
        }
    }
    // The set holds longer names too, so the bare name is tested on its own: with only "Oil0"
    // present, "Oil" is still free. With "Oil", "Oil0" and "Oil2" present the loop below tries
    // "Oil0" and returns "Oil1".
    if (taken.count(name) == 0)
        return std::nullopt;
    // At most one more candidate than there are siblings.
    for (unsigned number = 0;; ++number) {
        std::wstring candidate = numbered(name, number);
        if (taken.count(candidate) == 0)
            return candidate;
    }
}

} // namespace

kelm::String uniqueSensorName(SetupItem& parent, const kelm::String& name, std::uint16_t typeId)
{
    const std::wstring wide = name.ToStdWstring();
    // An empty optional means that the requested name can be used as it is.
    const std::optional<std::wstring> other = uniqueSensorNameOf(parent, wide, typeId);
    return kelm::String(other ? *other : wide);
}

SensorItemPtr createSensorItem(SetupItem& parent, const kelm::String& name, std::uint16_t typeId)
{
    return createNamedSensorItem(parent, name.ToStdWstring(), typeId);
}

SensorItemPtr createNamedSensorItem(SetupItem& parent, const std::wstring& name, std::uint16_t typeId)
{
    // The name is settled before the insertion, while the new child is not yet one of the siblings
    // that are searched.
    const std::optional<std::wstring> other = uniqueSensorNameOf(parent, name, typeId);
    SensorItemPtr sensor = parent.insertChild(typeId, -1);
    if (!sensor)
        return nullptr;
    sensor->setUtf16(VID_NAME, other ? other->c_str() : name.c_str());
    if (typeId != TID_MATHS)
        sensor->insertValueT(VID_AUTO, std::uint8_t{1});
    // A kind without initial content has a null function here, as has the "None" row that answers
    // for an unknown type id.
    if (const auto init = findSensorKind(typeId).initItem)
        init(*sensor);
    return sensor;
}

// The name alone identifies the shared scalar; its multiplier and offset are not looked at. A new
// one is inserted directly and not through createSensorItem, so it gets neither VID_AUTO nor the
// other scalar defaults, and its name needs no search because the loop has just shown it to be
// free.
SensorItemPtr unitySensor(Setup& setup)
{
    const kelm::RCPtr<SetupItemImpl> setupItem = setup.setupItem();
    if (!setupItem)
        return nullptr;
    const std::int32_t count = setupItem->childCount(TID_SCALAR);
    for (std::int32_t index = 0; index < count; ++index) {
        SensorItemPtr scalar = setupItem->childAt(TID_SCALAR, index);
        std::string name;
        if (scalar && scalar->getUtf8(VID_NAME, name) && name == UnitySensorName)
            return scalar;
    }
    SensorItemPtr scalar = setupItem->insertChild(TID_SCALAR, -1);
    if (!scalar)
        return nullptr;
    scalar->setUtf8(VID_NAME, UnitySensorName);
    scalar->insertValueT(VID_MULTIPLIER, DefaultMultiplier);
    return scalar;
}

void appendLogicCondition(SetupItem& sensor)
{
    const kelm::RCPtr<SetupGroup> rows = sensor.childGroup(TID_GROUP, true);
    if (!rows)
        return;
    // The last row has to be fetched before the insertion, since afterwards the last row is the
    // new one.
    const kelm::RCPtr<SetupItem> previous = rows->size() > 0 ? rows->itemAt(rows->size() - 1) : nullptr;
    const kelm::RCPtr<SetupItem> row = rows->insertAt(-1);
    if (!row)
        return;
    row->insertValueT(VID_DOUBLE, 0.0);
    row->insertValueT(VID_COMPARATOR, ComparatorOfNewRow);
    row->insertValueT(VID_LOGIC, LogicLast);
    // VID_LOGIC is 1 on a row that another follows and 0 on the last. Rows holding 1, 0 become 1,
    // 1, 0 after an append. This comes after the null check on the new row, so a failed insertion
    // leaves the old last row marked as last.
    if (previous)
        previous->insertValueT(VID_LOGIC, LogicFollowed);
}

void appendNotificationMessage(SetupItem& channelItem)
{
    const kelm::RCPtr<SetupItem> sensor = channelItem.getReference(NotificationSensorReference);
    if (!sensor)
        return;
    const kelm::RCPtr<SetupGroup> messages = sensor->childGroup(TID_GROUP, true);
    const kelm::RCPtr<SetupGroup> links = channelItem.childGroup(TID_GROUP, true);
    // Both groups are needed before either is changed, as a message and its link belong together.
    if (!messages || !links)
        return;
    // The size before the insertion is the index that the new message gets: with three messages
    // present, at 0 to 2, the link stores 3.
    const auto position = static_cast<std::uint16_t>(messages->size());
    if (const kelm::RCPtr<SetupItem> message = messages->insertAt(-1)) {
        message->setUtf16(VID_VARSTR, L"");
        message->setUtf16(VID_FORMAT, L"");
    }
    if (const kelm::RCPtr<SetupItem> link = links->insertAt(-1))
        link->insertValueT(VID_IDNUM, position);
}
