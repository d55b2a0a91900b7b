// The channel editor's decisions, without a window: the state word of the bound channel, which
// controls that state shows and enables, which sensor types the type selector offers, and
// whether a sensor on the clipboard may be pasted onto the channel.
#pragma once

#include <cstdint>
#include <set>

// A ChannelKind value (setup/src/sensors/setup_channelkinds.h).
using ChannelSensorType = int;

namespace EditorFlag {
inline constexpr std::uint32_t NameEditable = 0x1;
inline constexpr std::uint32_t UnitsApply = 0x2;
inline constexpr std::uint32_t DisplayUnitsEditable = 0x4;
inline constexpr std::uint32_t OutputUnitsEditable = 0x8;
inline constexpr std::uint32_t InputUnitsEditable = 0x10;
inline constexpr std::uint32_t ConversionShown = 0x20;
inline constexpr std::uint32_t TypeChangeable = 0x40;
inline constexpr std::uint32_t PageEditable = 0x80;
inline constexpr std::uint32_t PrimaryInputEditable = 0x100;
inline constexpr std::uint32_t PrimaryInputShown = 0x200;
inline constexpr std::uint32_t EcuTextEnabled = 0x400;
inline constexpr std::uint32_t Shared = 0x800;
inline constexpr std::uint32_t FromLibrary = 0x1000;
} // namespace EditorFlag

struct ChannelEditorState
{
    std::uint32_t kindFlags = 0;
    ChannelSensorType sensorType = 0;
    std::uint32_t flags = EditorFlag::PrimaryInputShown;

    bool has(std::uint32_t flag) const noexcept { return (flags & flag) == flag; }
    bool operator==(const ChannelEditorState&) const = default;
};

// What the sensor item's VID_HIDDEN read gave.
enum class HiddenValue
{
    Absent,       // no such value (or no sensor item)
    Zero,
    NonZero,
    Unreadable,   // present, but could not be read as one byte
};

// What the state is computed from, read off the bound channel.
struct ChannelEditorInputs
{
    bool bound = false;   // a channel is bound and still valid
    std::uint32_t kindFlags = 0;
    ChannelSensorType sensorType = 0;
    bool shared = false;
    bool fromLibrary = false;
    bool firstSourceValid = false;
    std::uint32_t firstSourceKindFlags = 0;
    HiddenValue hidden = HiddenValue::Absent;
};

ChannelEditorState editorState(const ChannelEditorInputs& inputs);
// A library sensor, "Edit Shared" pressed, or a conversion no other channel shares.
bool isConversionEditable(const ChannelEditorState& state, bool editSharedPressed);
// Shared with other channels and not a library sensor.
bool isLockedBySharing(const ChannelEditorState& state);

struct ControlState
{
    bool shown = true;
    bool enabled = true;
    bool operator==(const ControlState&) const = default;
};

// What the editor's controls show, from the state and the editor's own situation.
struct ChannelEditorControlPlan
{
    enum class NameText
    {
        ChannelName,
        Multiple,   // "{Multiple}"
        Empty,
    };

    NameText nameText = NameText::Empty;
    bool nameEnabled = false;
    // Unbound: the picker shows no channel.
    bool primaryInputCleared = true;
    ControlState primaryInput;
    ControlState primaryInputLabel;

    bool unitsRowsShown = false;
    ControlState displayUnits;
    ControlState displayUnitsLabel;
    ControlState unitsMode;
    ControlState outputUnits;
    ControlState outputUnitsLabel;
    ControlState inputUnits;
    ControlState inputUnitsLabel;
    ControlState cloneButton;
    bool preferencesButtonShown = false;
    // Shown with the tooltip "Unit Preferences 'Auto Apply' mode is not set".
    bool unitsWarningShown = false;
    ControlState filterPicker;
    ControlState filterLabel;

    ControlState sharingHeading;
    ControlState shareFrom;
    ControlState unshare;
    ControlState editShared;
    // "Edit Shared" springs back: the conversion is not locked by sharing.
    bool releaseEditShared = false;
    ControlState typeSelector;
    ControlState pageContainer;
    bool infoLabelShown = false;
};

struct ChannelEditorSituation
{
    bool bound = false;
    int selectedRows = 0;
    int unitsMode = 0;
    bool editSharedPressed = false;
    bool autoApply = false;
};

ChannelEditorControlPlan controlPlan(const ChannelEditorState& state, const ChannelEditorSituation& situation);

// The type selector's offer.
struct SensorTypeOffer
{
    bool setupAlive = false;
    int mode = 0;   // 1: scaling mode
    const std::set<std::uint16_t>* supportedTypeIds = nullptr;
    bool sensorLibraryLoaded = false;
};

bool isTypeAvailable(ChannelSensorType type, const SensorTypeOffer& offer);

struct SensorPasteCheck
{
    std::uint32_t stateFlags = 0;
    bool clipboardItemAttached = false;
    std::uint16_t clipboardTid = 0;
    bool channelHasSensor = false;
    std::uint16_t channelSensorTid = 0;
};

bool canPasteSensor(const SensorPasteCheck& check);
