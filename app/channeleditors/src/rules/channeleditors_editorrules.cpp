/*
 * Works out what the channel editor shows and allows in two steps: editorState folds the facts
 * read off a channel into one flag word, and controlPlan combines that word with the editor's
 * situation into shown and enabled settings. Sharing enters only in the second step, through
 * isConversionEditable and isLockedBySharing. canPasteSensor reads the same flag word, while
 * isTypeAvailable depends only on the type and the offer. Nothing is stored here, so a caller has
 * to compute again whenever an input changes.
 */
#include "rules/channeleditors_editorrules.h"

#include "channels/setup_channelsensortype.h"
#include "document/setup_channelfilterflags.h"
#include "sensors/setup_channelkinds.h"

#include "storage_ids.h"

#include <algorithm>

namespace {

// Turns the enum value into a plain word that can be tested against the kindFlags of the inputs.
constexpr std::uint32_t kindBit(ChannelFilterFlag flag)
{
    return static_cast<std::uint32_t>(flag);
}

// The types whose channels always show their conversion and their primary input.
bool isComputedType(ChannelSensorType type)
{
    switch (type) {
    case ChannelKind::Maths:
    case ChannelKind::CalibrationFactor:
    case ChannelKind::Eta:
    case ChannelKind::DistanceCountdown:
    case ChannelKind::DistanceTrip:
    case ChannelKind::Fuel:
    case ChannelKind::Freeze:
        return true;
    default:
        return false;
    }
}

ControlState control(bool shown, bool enabled)
{
    return {shown, enabled};
}

} // namespace

ChannelEditorState editorState(const ChannelEditorInputs& inputs)
{
    ChannelEditorState state;
    // With no channel the default state stands, in which PrimaryInputShown is the only flag.
    if (!inputs.bound)
        return state;
    state.kindFlags = inputs.kindFlags;
    state.sensorType = inputs.sensorType;
    const bool predefined = (inputs.kindFlags & kindBit(ChannelFilterFlag::Predefined)) != 0;
    const bool scaledUnits = isScaledUnitsKind(ChannelFilterFlags::fromWord(inputs.kindFlags));

    // The rules below run in order and later ones override earlier ones. An unshared, non-library
    // Maths channel with scaled units and no ECU source reaches 0x2EF by the type block, loses
    // PrimaryInputShown there (0xEF), and gets it back as a computed type: 0x2EF, so its input is
    // shown but not editable.
    std::uint32_t flags = EditorFlag::PrimaryInputShown;
    if (inputs.shared)
        flags |= EditorFlag::Shared;
    if (inputs.fromLibrary)
        flags |= EditorFlag::FromLibrary;
    if (!predefined)
        flags |= EditorFlag::NameEditable;
    if (scaledUnits)
        flags |= EditorFlag::UnitsApply | EditorFlag::DisplayUnitsEditable;
    const std::uint32_t ecuSource = kindBit(ChannelFilterFlag::Raw) | kindBit(ChannelFilterFlag::CanSource);
    // Both bits must be set in the first source; one of them alone does not enable the text.
    if (inputs.firstSourceValid && (inputs.firstSourceKindFlags & ecuSource) == ecuSource)
        flags |= EditorFlag::EcuTextEnabled;

    // A predefined channel, or one without a sensor type, skips this block and so never gets
    // TypeChangeable or the editable input and output units.
    if (!predefined && inputs.sensorType != ChannelKind::None) {
        const bool unitsEditable = scaledUnits && !inputs.fromLibrary;
        const bool maths = inputs.sensorType == ChannelKind::Maths;
        if (unitsEditable)
            flags |= EditorFlag::OutputUnitsEditable;
        if (unitsEditable && !maths)
            flags |= EditorFlag::InputUnitsEditable;
        flags |= EditorFlag::ConversionShown | EditorFlag::TypeChangeable | EditorFlag::PageEditable;
        if (!maths)
            flags |= EditorFlag::PrimaryInputShown | EditorFlag::PrimaryInputEditable;
        else
            flags &= ~(EditorFlag::PrimaryInputShown | EditorFlag::PrimaryInputEditable);
    }
    // Outside the block above, so that it holds for predefined channels too.
    if (inputs.sensorType == ChannelKind::OnChange || inputs.sensorType == ChannelKind::Toggle)
        flags &= ~(EditorFlag::PrimaryInputShown | EditorFlag::PrimaryInputEditable);
    if (isComputedType(inputs.sensorType))
        flags |= EditorFlag::ConversionShown | EditorFlag::PageEditable | EditorFlag::PrimaryInputShown;
    // Opens the conversion page even for a predefined channel, but without TypeChangeable: the
    // page can then be edited while the type stays fixed. Absent and NonZero add nothing.
    if (inputs.hidden == HiddenValue::Zero || inputs.hidden == HiddenValue::Unreadable)
        flags |= EditorFlag::ConversionShown | EditorFlag::PageEditable;
    state.flags = flags;
    return state;
}

// Judges sharing only. controlPlan still requires the matching editable flag, so true enables
// nothing by itself.
bool isConversionEditable(const ChannelEditorState& state, bool editSharedPressed)
{
    return state.has(EditorFlag::FromLibrary) || editSharedPressed || !state.has(EditorFlag::Shared);
}

// Leaves the "Edit Shared" button out of account: pressing it makes the conversion editable but
// not unlocked, so controlPlan keeps the button enabled and it can be released again.
bool isLockedBySharing(const ChannelEditorState& state)
{
    return state.has(EditorFlag::Shared) && !state.has(EditorFlag::FromLibrary);
}

// Flags come from state but bound comes from situation, so both must describe the same moment.
ChannelEditorControlPlan controlPlan(const ChannelEditorState& state, const ChannelEditorSituation& situation)
{
    ChannelEditorControlPlan plan;
    const bool bound = situation.bound;
    const bool editable = isConversionEditable(state, situation.editSharedPressed);
    const bool locked = isLockedBySharing(state);

    if (bound) {
        plan.nameText = ChannelEditorControlPlan::NameText::ChannelName;
        plan.nameEnabled = state.has(EditorFlag::NameEditable);
        plan.primaryInputCleared = false;
        const bool inputShown = state.has(EditorFlag::PrimaryInputShown);
        plan.primaryInput = control(inputShown, state.has(EditorFlag::PrimaryInputEditable));
        plan.primaryInputLabel = control(inputShown, true);
    } else {
        // No row and a single row both give the empty text when nothing is bound.
        plan.nameText = situation.selectedRows >= 2 ? ChannelEditorControlPlan::NameText::Multiple
                                                    : ChannelEditorControlPlan::NameText::Empty;
        plan.nameEnabled = false;
        plan.primaryInputCleared = true;
        plan.primaryInput = control(true, false);
        plan.primaryInputLabel = control(true, true);
    }

    // For a bound channel whose units apply, mode 0 hides the rows, mode 1 shows them, and mode 2
    // adds the preferences button, with the warning beside it while autoApply is off.
    const bool rows = state.has(EditorFlag::UnitsApply) && (!bound || situation.unitsMode != 0);
    plan.unitsRowsShown = rows;
    plan.preferencesButtonShown = bound && rows && situation.unitsMode == 2;
    plan.unitsWarningShown = plan.preferencesButtonShown && !situation.autoApply;
    const bool displayEnabled = state.has(EditorFlag::DisplayUnitsEditable);
    plan.displayUnits = control(rows, displayEnabled);
    plan.displayUnitsLabel = control(rows, displayEnabled);
    plan.unitsMode = control(rows, displayEnabled);
    // Output and input units belong to the conversion and so also obey sharing; the display units
    // above do not.
    const bool outputEnabled = state.has(EditorFlag::OutputUnitsEditable) && editable;
    plan.outputUnits = control(rows, outputEnabled);
    plan.outputUnitsLabel = control(rows, outputEnabled);
    const bool inputEnabled = state.has(EditorFlag::InputUnitsEditable) && editable;
    plan.inputUnits = control(rows, inputEnabled);
    plan.inputUnitsLabel = control(rows, inputEnabled);
    // Beside the input units selector: never on its own while the units rows are hidden.
    plan.cloneButton = control(rows && state.has(EditorFlag::InputUnitsEditable), inputEnabled);
    plan.filterPicker = control(bound, bound);
    plan.filterLabel = control(bound, true);

    const bool conversion = state.has(EditorFlag::ConversionShown);
    const bool changeable = state.has(EditorFlag::TypeChangeable);
    plan.sharingHeading = control(conversion, changeable);
    plan.shareFrom = control(conversion, changeable);
    // Take a changeable type shared outside a library: both sharing buttons are enabled and the
    // page is disabled until "Edit Shared" is pressed, which enables it if PageEditable is set.
    plan.unshare = control(conversion, locked && changeable);
    plan.editShared = control(conversion, locked && changeable);
    plan.releaseEditShared = !locked;
    plan.typeSelector = control(conversion, changeable);
    plan.pageContainer = control(conversion, state.has(EditorFlag::PageEditable) && editable);
    plan.infoLabelShown = locked;
    return plan;
}

bool isTypeAvailable(ChannelSensorType type, const SensorTypeOffer& offer)
{
    if (!offer.setupAlive)
        return false;
    // Scaling mode decides by type alone; the supported ids are not consulted.
    if (offer.mode == 1)
        return isScalingSensorType(type);
    if (type == ChannelKind::None)
        return true;
    const std::set<std::uint16_t> none;
    // A missing set counts as empty. The named local none gives the reference something to bind to
    // for the rest of the function.
    const std::set<std::uint16_t>& supported = offer.supportedTypeIds != nullptr ? *offer.supportedTypeIds : none;
    // Filter stands for several type ids, so one supported filter id is enough. It is settled
    // here, before the lookup of a single id.
    if (type == ChannelKind::Filter)
        return std::any_of(supported.begin(), supported.end(), [](std::uint16_t tid) { return isFilterSensorTid(tid); });
    const ChannelSensorTypeInfo* const info = channelSensorTypeInfo(type);
    if (info == nullptr || !info->hasPage)
        return false;
    // While the library is not loaded its type is offered without asking the set; once loaded, the
    // set decides as for other types.
    if (info->typeId == TID_SENSOR_LIBRARY && !offer.sensorLibraryLoaded)
        return true;
    return supported.count(info->typeId) != 0;
}

bool canPasteSensor(const SensorPasteCheck& check)
{
    if ((check.stateFlags & EditorFlag::PageEditable) == 0 || !check.clipboardItemAttached)
        return false;
    if (!check.channelHasSensor)
        return false;
    // With flags 0x80 only a sensor of the same type id may be pasted; with 0xC0 the type may
    // change, so any id will do.
    return (check.stateFlags & EditorFlag::TypeChangeable) != 0 || check.channelSensorTid == check.clipboardTid;
}
