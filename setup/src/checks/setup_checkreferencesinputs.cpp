// The references check's input rules of each channel kind, and the audio volume text repair.
#include "checks/setup_checkreferences.h"

#include "channels/setup_setupchannel.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannel.h"
#include "checks/setup_checkvalues.h"
#include "events/setup_userevents.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <unordered_set>

using checkvalues::recordedSensorType;
using checkvalues::recordId;
using checkvalues::records;
using checkvalues::valueOr;

namespace {

// recordedSensorType in setup_checkvalues.h looks for the same 65 as a literal, so the two must
// change together.
constexpr std::uint16_t SensorReference = 65;
constexpr std::uint16_t ResetSourceReference = 67;
constexpr std::uint16_t MirroredItemReference = 100;
constexpr std::uint16_t FirstInput = 1;
constexpr std::uint16_t LastInput = 64;
// The display type whose setups get a default reset source.
constexpr std::uint16_t DefaultResetSourceDisplay = 8;

// Id 0 is what recordId gives for a record without an id, so such a record is no input, and
// neither are 65 (sensor) and 67 (reset source).
bool isInput(std::uint16_t id)
{
    return id >= FirstInput && id <= LastInput;
}

SetupLocation at(const kelm::RCPtr<SetupItem>& item)
{
    return SetupLocation{item, 0, {}};
}

// The item of a setup channel, or of a unified channel's main member.
kelm::RCPtr<SetupItem> itemOf(const kelm::GuardedPtr<Channel>& channel)
{
    if (!channel)
        return nullptr;
    if (SetupChannel* resolved = channel->resolved())
        return resolved->item();
    const kelm::GuardedPtr<SetupChannel> main = channel->mainChannel();
    return main ? main->item() : nullptr;
}

} // namespace

// Compares the number of terms that take an input with the number of inputs wired. Terms with
// operators 0, 2, 0 need two inputs; if the output has inputs 1 and 3, id 3 is above 2 and is not
// counted, so the message says expected 2, got 1.
void SetupCheckReferences::checkMathsInputs(const kelm::RCPtr<SetupItem>& output)
{
    const kelm::RCPtr<SetupItem> sensor = target(output, SensorReference);
    if (!sensor || sensor->typeId() != TID_MATHS)
        return;
    // The terms that read the next input.
    const kelm::RCPtr<SetupGroup> terms = sensor->childGroup(TID_GROUP, true);
    int inputTerms = 0;
    for (std::int32_t i = 0; terms && i < terms->size(); ++i) {
        std::uint16_t op = 1;
        const kelm::RCPtr<SetupItem> term = terms->itemAt(i);
        if (term && term->getValueTP(VID_OPERATOR, op) && op == 0)
            ++inputTerms;
    }
    int wired = 0;
    for (const kelm::RCPtr<SetupItem>& record : records(output.get())) {
        const std::uint16_t id = recordId(*record);
        if (isInput(id) && id <= inputTerms && target(output, id))
            ++wired;
    }
    const kelm::String name = channelDisplayName(output);
    if (inputTerms == 0) {
        // When removeEventGaugesOf gives true the output goes too, and the notice has no location
        // because nothing is left to point at. Either way wired is 0 here, as no input id is at or
        // below 0, so the comparison below adds no second message.
        if (removeEventGaugesOf(*output)) {
            removeWithLinkedItems(output);
            m_checkModel->addInfo(kelm::translate(L"Removed empty event mux channel \"%1\".").arg(name), SetupLocation{});
        } else {
            m_checkModel->addError(kelm::translate(L"Math channel \"%1\" does not use any inputs in its definition.").arg(name),
                                   at(output), 0);
        }
    }
    if (wired != inputTerms)
        m_checkModel->addError(
            kelm::translate(L"Math channel \"%1\" has invalid inputs expected %2, got %3 consecutive inputs.")
                .arg(name)
                .arg(inputTerms)
                .arg(wired),
            at(output), 0);
}

// Repairs the rows' operators, then the input records, and last compares the inputs that count
// with the rows. Input id n belongs to row n - 1. Without rows each input that has a target is
// dropped, and as 0 equals 0 there is no error.
void SetupCheckReferences::checkLogicInputs(const kelm::RCPtr<SetupItem>& output)
{
    const kelm::RCPtr<SetupItem> sensor = target(output, SensorReference);
    if (!sensor || sensor->typeId() != TID_ALARM)
        return;
    const kelm::String name = channelDisplayName(output);
    // Every row but the last is joined to the next (1), the last to nothing (0). A row with
    // no operator at all gets the one it needs, so the notice reports a repair made.
    const kelm::RCPtr<SetupGroup> rows = sensor->childGroup(TID_GROUP, true);
    const std::int32_t rowCount = rows ? rows->size() : 0;
    bool fixedOperators = false;
    for (std::int32_t r = 0; r < rowCount; ++r) {
        const kelm::RCPtr<SetupItem> row = rows->itemAt(r);
        if (!row)
            continue;
        std::uint8_t joined = 0;
        const bool present = row->getValueTP(VID_LOGIC, joined);
        const bool last = r == rowCount - 1;
        // With three rows storing 1, 0, 1 the second is set to 1 and the last to 0. Before the
        // last row a nonzero value is left as it is.
        if (!last && (!present || joined == 0)) {
            row->insertValueT(VID_LOGIC, std::uint8_t{1});
            fixedOperators = true;
        } else if (last && (!present || joined != 0)) {
            row->insertValueT(VID_LOGIC, std::uint8_t{0});
            fixedOperators = true;
        }
    }
    if (fixedOperators)
        m_checkModel->addWarning(kelm::translate(L"Fixed invalid logic operators on logic channel \"%1\".").arg(name),
                                 at(output), 1);

    // One input per row: a second record of an id, and an input beyond the rows, go.
    const std::vector<kelm::RCPtr<SetupItem>> inputs = records(output.get());
    // Positions are gathered first and removed after the loop. With two rows and records of ids 1,
    // 2, 2, 3, all with targets, positions 2 (repeated id) and 3 (beyond the rows) are marked and
    // valid ends as 2.
    std::unordered_set<std::uint16_t> seen;
    std::vector<std::int32_t> marked;
    int valid = 0;
    for (std::size_t position = 0; position < inputs.size(); ++position) {
        const std::uint16_t id = recordId(*inputs[position]);
        if (!isInput(id))
            continue;
        if (!seen.insert(id).second) {
            marked.push_back(static_cast<std::int32_t>(position));
            continue;
        }
        // A reference without a target keeps its record but is not counted, so valid stays below
        // rowCount when the id is that of a row.
        if (!target(output, id))
            continue;
        if (id <= rowCount)
            ++valid;
        else
            marked.push_back(static_cast<std::int32_t>(position));
    }
    if (!marked.empty()) {
        const kelm::RCPtr<SetupGroup> group = output->childGroup(TID_REFERENCE, true);
        // The highest position first, so the earlier ones stay where they were.
        for (auto position = marked.rbegin(); position != marked.rend(); ++position)
            group->removeAt(*position);
        m_checkModel->addWarning(kelm::translate(L"Fixed input references on logic channel \"%1\".").arg(name), at(output),
                                 1);
    }
    if (valid != rowCount) {
        if (output->getString(VID_NAME).StartsWith(L"Auto_Shift_Light_"))
            m_checkModel->addWarning(kelm::translate(L"Removed invalid shift lights."), SetupLocation{}, 1);
        else
            m_checkModel->addError(kelm::translate(L"Logic Channel \"%1\" has invalid inputs.").arg(name), at(output), 0);
    }
}

// Each step builds on the one before: copy the master's inputs, drop records without a target,
// renumber the rest, remove the output if no input remains. Done in another order, dead records
// would take numbers and count as inputs.
void SetupCheckReferences::checkEventMux(const kelm::RCPtr<SetupItem>& output)
{
    const kelm::RCPtr<SetupItem> sensor = target(output, SensorReference);
    if (!sensor || sensor->typeId() != TID_ON_CHANGE)
        return;
    SetupItemImpl& item = static_cast<SetupItemImpl&>(*output);
    const kelm::String name = channelDisplayName(output);
    // The master whose inputs this one mirrors.
    const kelm::RCPtr<SetupItem> xref = output->childAt(TID_XREF, 0);
    // childAt does not go through target(), which notes what it reads, so the xref is noted by
    // hand for the recheck after an edit.
    m_reads.note(xref);
    const kelm::RCPtr<SetupItem> master = xref ? target(xref, MirroredItemReference) : nullptr;
    if (master) {
        bool updated = false;
        // All 64 ids are compared, also those the master leaves empty. Writing only where the
        // targets differ keeps a mux that already matches untouched and without a notice here.
        for (std::uint16_t id = FirstInput; id <= LastInput; ++id) {
            const kelm::RCPtr<SetupItem> theirs = target(master, id);
            if (target(output, id) == theirs)
                continue;
            item.setAttributeReference(id, theirs.get());
            updated = true;
        }
        if (updated) {
            // The new references may close a cycle that did not exist when the components were
            // worked out, so that knowledge is dropped.
            inputsWired();
            m_checkModel->addInfo(kelm::translate(L"Updated source references for \"%1\" to match \"%2\".")
                                      .arg(name)
                                      .arg(channelDisplayName(master)),
                                  SetupLocation{});
        }
    }
    bool cleaned = false;
    std::vector<kelm::RCPtr<SetupItem>> inputs = records(output.get());
    // The vector holds its own references to the records, so taking them out of their group does
    // not disturb the loop.
    for (auto record = inputs.rbegin(); record != inputs.rend(); ++record) {
        if (!target(output, recordId(**record))) {
            (*record)->removeFromParent();
            cleaned = true;
        }
    }
    // Numbered from 1 without gaps, in child order.
    std::uint16_t inputCount = 0;
    // Read again, as records may have gone above. Ids 2, 5, 6 become 1, 2, 3; a sensor record with
    // id 65 among them is passed over without taking a number.
    for (const kelm::RCPtr<SetupItem>& record : records(output.get())) {
        const std::uint16_t id = recordId(*record);
        if (!isInput(id))
            continue;
        ++inputCount;
        if (id != inputCount) {
            record->insertValueT(VID_RID, inputCount);
            cleaned = true;
        }
    }
    if (cleaned)
        m_checkModel->addInfo(kelm::translate(L"Cleaned up source references for \"%1\".").arg(name), SetupLocation{});
    // The order of the two tests counts: removeEventGaugesOf is called only when no input is left,
    // so a mux that still has inputs keeps its gauges.
    if (inputCount == 0 && removeEventGaugesOf(*output)) {
        removeWithLinkedItems(output);
        m_checkModel->addWarning(kelm::translate(L"Removed invalid event mux channel \"%1\".").arg(name), SetupLocation{}, 1);
    }
}

void SetupCheckReferences::checkGraphicSelector(const kelm::RCPtr<SetupItem>& output)
{
    const kelm::RCPtr<SetupItem> sensor = target(output, SensorReference);
    if (!sensor || sensor->typeId() != TID_BITMAP_SEL || target(output, FirstInput))
        return;
    m_checkModel->addError(
        kelm::translate(L"Graphic selector \"%1\" does not have an input channel assigned to it.").arg(channelDisplayName(output)),
        at(output), 0);
}

// Goes by the type recorded in the output's own reference 65, without following it to the sensor.
// On display type 8 a missing reset source is wired to a channel found by name; on other displays,
// or when that channel is not found, a warning is all.
void SetupCheckReferences::checkResetSource(const kelm::RCPtr<SetupItem>& output)
{
    const std::uint16_t type = recordedSensorType(*output);
    if ((type != TID_MAX && type != TID_MIN && type != TID_AVERAGE) || target(output, ResetSourceReference))
        return;
    const kelm::String name = channelDisplayName(output);
    if (m_setup->displayDefinition().displayTypeId == DefaultResetSourceDisplay) {
        // Whether the channel exists decides, so any change of the channels' names may.
        m_nameLookups.insert(output.get());
        // The output is entered in m_nameLookups before the search, so a search that finds nothing
        // is remembered too, and a channel given this name later can change the finding.
        const kelm::RCPtr<SetupItem> reset =
            itemOf(m_setup->findChannelByName(kelm::String(L"Reset Button Hold"), ChannelFilterFlag::NumericOutput));
        // The channel is not made its own reset source, since an output that refers to itself is a
        // cycle; it gets the warning below instead.
        if (reset && reset != output) {
            m_reads.note(reset);
            kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
            output->setReference(ResetSourceReference, VID_NAME, *reset);
            scope.end();
            inputsWired();
            if (!m_setup->isInitialized())
                m_checkModel->addInfo(kelm::translate(L"Added default reset source to resettable filter \"%1\".").arg(name),
                                      at(output));
            return;
        }
    }
    m_checkModel->addWarning(
        kelm::translate(L"Resettable filter \"%1\" does not have an reset source assigned to it.").arg(name), at(output), 0);
}

void SetupCheckReferences::checkAudioControlSource(const kelm::RCPtr<SetupItem>& output)
{
    if (recordedSensorType(*output) != TID_AUDIO_CONTROL || target(output, FirstInput))
        return;
    m_checkModel->addWarning(
        kelm::translate(L"Audio volume control \"%1\" does not have source assigned to it.").arg(channelDisplayName(output)),
        at(output), 0);
}

// The type comes from the record, so the check also works when the sensor cannot be reached; its
// name is then empty in the message. Outputs without reference 65 are skipped, as their type would
// read as 0.
void SetupCheckReferences::checkSensorSupported(const kelm::RCPtr<SetupItem>& output)
{
    if (!checkvalues::hasRecord(*output, SensorReference))
        return;
    if (m_setup->displayDefinition().hasTypeId(recordedSensorType(*output)))
        return;
    const kelm::RCPtr<SetupItem> sensor = target(output, SensorReference);
    m_checkModel->addWarning(
        kelm::translate(L"%0: Sensor \"%1\" is not supported by the current display type / application version.")
            .arg(output->getString(VID_NAME))
            .arg(sensor ? sensor->getString(VID_NAME) : kelm::String()),
        at(output), 0);
}

// A missing source is a warning, one of the wrong kind an error. Another channel's output is
// refused at once, before isCanSourceItem is asked.
void SetupCheckReferences::checkEcuTextSource(const kelm::RCPtr<SetupItem>& output)
{
    if (recordedSensorType(*output) != TID_COMSTR)
        return;
    const kelm::String name = channelDisplayName(output);
    const kelm::RCPtr<SetupItem> source = target(output, FirstInput);
    if (!source) {
        m_checkModel->addWarning(kelm::translate(L"ECU Text \"%1\" does not have source assigned to it.").arg(name), at(output),
                                 0);
        return;
    }
    if (source->typeId() == TID_OUTPUT || !isCanSourceItem(*source))
        m_checkModel->addError(kelm::translate(L"ECU Text \"%1\" source is not a raw CAN source.").arg(name), at(output), 0);
}

// Does nothing when the text already has a source. Otherwise it takes the first numeric channel,
// in row order, whose sensor is an audio control; if there is none, the text stays without a
// source and no message is given.
void SetupCheckReferences::repairAudioVolumeText()
{
    if (!m_setup->displayDefinition().hasAudioControl)
        return;
    const kelm::GuardedPtr<Channel> text = m_setup->findChannel(
        kelm::String(L"Audio Volume Text"), ChannelFilterFlags(ChannelFilterFlag::Predefined) | ChannelFilterFlag::TextOutput);
    if (!text || text->source(FirstInput))
        return;
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> numeric =
        m_setup->channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::NumericOutput));
    if (!numeric)
        return;
    kelm::GuardedPtr<Channel> control;
    const int rows = numeric->rowCount(kelm::ModelIndex::invalid());
    for (int row = 0; row < rows && !control; ++row) {
        const kelm::GuardedPtr<UnifiedChannel> channel = numeric->channelAt(row);
        const kelm::RCPtr<SetupItem> sensor = channel ? channel->sensorItem() : nullptr;
        if (sensor && sensor->typeId() == TID_AUDIO_CONTROL)
            control = numeric->asKind(kelm::GuardedPtr<Channel>(channel.get()));
    }
    if (!control)
        return;
    // Copied before the edit, so the message needs nothing from the guarded pointer afterwards.
    const kelm::String chosen = control->name();
    {
        kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
        text->setSource(FirstInput, control);
        scope.end();
    }
    m_checkModel->addInfo(kelm::translate(L"Set \"Audio Volume Text\" source to \"%1\".").arg(chosen), at(itemOf(text)));
}
