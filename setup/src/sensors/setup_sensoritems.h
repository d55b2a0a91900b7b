// Sensor items: the setup item through which a channel turns its source value into its own
// value, its type id being the sensor type. The queries that channels, editors and the setup
// check ask of a sensor, its scaling values, and the creation of new sensor items.
//
// A query takes the sensor by counted reference; a null reference answers false, 0 or the
// default. Values are read through the item's value interface, a missing one giving the
// default: VID_MULTIPLIER 1.0, VID_OFFSET 0.0, VID_RECIPROCAL and VID_SIGNED false,
// VID_GAIN 10, the bit masks 0.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <string>

class Setup;

using SensorItemPtr = kelm::RCPtr<SetupItem>;

// A TID_SCALAR with multiplier exactly 1, offset exactly 0, not reciprocal and VID_GAIN 10, 0
// or absent.
bool isUnityScalar(const SensorItemPtr& sensor);
// A TID_FUNCTION whose table maps every input onto itself.
bool isIdentityFunction(const SensorItemPtr& sensor);
// The function table of the sensor maps every input onto itself: interpolated (VID_INTERPOLATE
// absent or not 0) and every TID_FT_IOPAIR point holding equal VID_FTI_DOUBLE and
// VID_FTO_DOUBLE (a NaN equals nothing); a table without points is an identity.
bool isIdentityFunctionTable(SetupItem& sensor);
// The sensor's value keeps the units of its source: a unity scalar, an identity function, or
// one of the filters that pass values through.
bool isUnitsPreservingSensor(const SensorItemPtr& sensor);
// The sensor's kind gives text.
bool isTextSensor(const SensorItemPtr& sensor);

// Filters: 114 to 118, 197, 227, 292.
bool isFilterKind(std::uint16_t typeId);
// Kinds whose sensor exists once per setup, as a child of the setup item, shared by the
// channels of that kind.
bool isSetupWideSensorKind(std::uint16_t typeId);
// The same kinds under the name copy and paste know them by: a pasted channel of one of these
// takes the target setup's sensor of that type instead of bringing its own.
inline bool isSharedSensorType(std::uint16_t typeId)
{
    return isSetupWideSensorKind(typeId);
}
// Kinds whose channels the setup channel marks with kind flag 0x100000.
bool isFlag100000Kind(std::uint16_t typeId);

double channelMultiplier(const SensorItemPtr& sensor);
double channelOffset(const SensorItemPtr& sensor);
// Write the value unless the stored value is exactly equal (so an unchanged value records no
// undo step); true when written.
bool setMultiplier(const SensorItemPtr& sensor, double value);
bool setOffset(const SensorItemPtr& sensor, double value);
bool isReciprocal(const SensorItemPtr& sensor);
bool isSigned(const SensorItemPtr& sensor);
std::uint8_t gain(const SensorItemPtr& sensor);
// The first non-zero of VID_BITMASK_64, VID_LONG_BITMASK and VID_BITMASK; 0 when none is.
std::uint64_t bitmaskValue(const SensorItemPtr& sensor);

// The name itself, else the name followed by 0, 1, 2 ... (no separator): the first that no
// direct child of the parent with the type id holds as its VID_NAME.
kelm::String uniqueSensorName(SetupItem& parent, const kelm::String& name, std::uint16_t typeId);
// A new last child of the type id under the parent, with the unique name (UTF-16), VID_AUTO 1
// (except for TID_MATHS) and its kind's initial content. Null when the parent takes no child.
SensorItemPtr createSensorItem(SetupItem& parent, const kelm::String& name, std::uint16_t typeId);
// createSensorItem for a name already in wide form, which a caller adding many items keeps
// instead of converting it again for each look-up.
SensorItemPtr createNamedSensorItem(SetupItem& parent, const std::wstring& name, std::uint16_t typeId);
// The setup's shared "x1 scalar": the TID_SCALAR child of the setup item of that name (read
// as UTF-8), appended with VID_MULTIPLIER 1.0 when there is none. Null without a setup item.
SensorItemPtr unitySensor(Setup& setup);
// Appends a condition row to the logic sensor: a TID_GROUP child with VID_DOUBLE 0,
// VID_COMPARATOR 1 and VID_LOGIC 0; the row that was last before gets VID_LOGIC 1.
void appendLogicCondition(SetupItem& sensor);
// Appends a message to the notification channel whose output item is given, the sensor being
// the item behind its reference 65 (nothing without one): a TID_GROUP child of the sensor with
// empty VID_VARSTR and VID_FORMAT, and its link item, a TID_GROUP child of the channel item
// whose VID_IDNUM is the new message's index.
void appendNotificationMessage(SetupItem& channelItem);
