/*
 * Examines the logic channels of a setup: their sensor, their trigger times and the input and
 * limit of each condition row. A row is first brought into line with its input, which can edit the
 * setup, and its limit is then tested against what the input can deliver. Along the way the items
 * a verdict rests on are noted in m_reads, under the channel's item as subject. runOver() uses
 * these notes after an edit to find the channels to examine again, and relies on run() having
 * filled them.
 */
#include "checks/setup_checklogic.h"

#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "checks/setup_checkvalues.h"
#include "document/setup_companions.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "units/kelm_unitsystem.h"

#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr std::uint16_t SensorReference = 65;
constexpr std::uint16_t FirstInput = 1;
// The single-precision machine epsilon: a converted limit closer than this is the same.
constexpr double LimitTolerance = 1.0 / 8388608.0;

SetupLocation at(const kelm::RCPtr<SetupItem>& item)
{
    return SetupLocation{item, 0, {}};
}

bool holdsAt(std::uint8_t comparator, double input, double limit)
{
    // Codes 3 and 4 are dealt with in checkRowLimit() before this is called. At an input equal to
    // the limit, 1 and 2 fail while 5 and 6 hold; a code not listed holds nowhere, and neither
    // does a comparison with NaN.
    switch (comparator) {
    case 1:
        return input < limit;
    case 2:
        return input > limit;
    case 5:
        return input <= limit;
    case 6:
        return input >= limit;
    default:
        return false;
    }
}

} // namespace

SetupCheckLogic::SetupCheckLogic(SetupCheckModel& model)
    : m_checkModel(&model), m_setup(dynamic_cast<SetupModel*>(model.setup()))
{
    if (!m_setup)
        throw kelm::InternalException(L"SetupCheckLogic: the check model has no setup model");
}

SetupCheckLogic::~SetupCheckLogic() = default;

void SetupCheckLogic::run()
{
    // False while the pass is under way, so an exception on the way leaves it marked as not whole.
    m_wholePass = false;
    m_reads.clear();
    UnifiedChannelModel* channels = m_setup->unifiedChannelModel();
    if (channels) {
        // The rows first: a repair may make the model change them.
        std::vector<kelm::GuardedPtr<Channel>> logic;
        for (const std::unique_ptr<UnifiedChannel>& row : channels->rows()) {
            if (row && row->kindFlags().has(ChannelFilterFlag::Alarm))
                logic.emplace_back(row.get());
        }
        for (const kelm::GuardedPtr<Channel>& channel : logic)
            examine(channel);
    }
    // Left until the loop is done, when the channels have posted their findings for this pass.
    m_checkModel->dropOldClaims(*this);
    m_wholePass = true;
}

void SetupCheckLogic::examine(const kelm::GuardedPtr<Channel>& channel)
{
    // Tested again although the callers filter by the same flag, because a repair on an earlier
    // channel may have changed the model since the list was made.
    if (!channel || !channel->kindFlags().has(ChannelFilterFlag::Alarm))
        return;
    LogicChannelInfo info(channel);
    const kelm::RCPtr<SetupItem> item = info.channelItem();
    if (!item)
        return;
    kelm::RCPtr<SetupItem> sensor = info.sensorItem();
    // A sensor of another type is treated as none. This happens before the subject is built, so
    // the condition list, checkSensor() and checkTriggerTiming() all see the same null.
    if (sensor && sensor->typeId() != TID_ALARM)
        sensor = nullptr;
    LogicCheckSubject logic{info, AlarmConditionList(item, sensor, info.channelName()), sensor};
    // The two objects attach messages and notes to this channel until the method returns, so they
    // must exist before the first note and before checkChannel().
    const SetupCheckSubject subject(*m_checkModel, item);
    const SetupCheckDependencies::Recording recording(m_reads, item);
    if (sensor)
        m_reads.note(sensor);
    else
        m_reads.noteMissing();
    // The condition items are noted too, so a changed limit or comparator leads back to the
    // channel that owns the row.
    for (int row = 0; row < logic.rows.count(); ++row)
        m_reads.note(logic.rows.conditionItem(row));
    checkChannel(logic);
}

void SetupCheckLogic::checkChannel(LogicCheckSubject& subject)
{
    // A missing sensor is reported but does not stop the other checks; the timing check tests for
    // it on its own.
    checkSensor(subject);
    checkTriggerTiming(subject);
    checkRows(subject);
}

void SetupCheckLogic::checkSensor(LogicCheckSubject& subject)
{
    if (subject.sensor)
        return;
    m_checkModel->addError(kelm::translate(L"Logic Channel '%1' invalid sensor configuration.").arg(subject.info.channelName()),
                           at(subject.rows.channelItem()), 0);
}

bool SetupCheckLogic::isAlarmPageTrigger(const LogicCheckSubject& subject) const
{
    const SetupAlarmTriggerModel* triggers = m_setup->alarmTriggerModelOrNull();
    // Without a trigger model the answer is false, and checkTriggerTiming() then picks the general
    // wording.
    return triggers && subject.rows.channelItem() && triggers->isTrigger(*subject.rows.channelItem());
}

void SetupCheckLogic::checkTriggerTiming(LogicCheckSubject& subject)
{
    // The times of a sensor of another kind are none of the check's business.
    if (!subject.sensor || !subject.info.hasRetrigger())
        return;
    const double delay = subject.info.preDelayTime();
    const double retrigger = subject.info.retriggerTime();
    const kelm::String name = subject.info.channelName();
    // A delay of 5 s with a retrigger time of 3 s gets this warning, 5 s with 5 s the one below,
    // and 2 s with 5 s none. The comparison is exact, so times that differ only slightly do not
    // count as equal.
    if (delay > retrigger) {
        m_checkModel->addWarning(kelm::translate(L"Logic Channel '%1' will never trigger: 'Retrigger After' time (%2 [s]) "
                                                 L"is less than the 'Delay Before Trigger' time (%3 [s]).")
                                     .arg(name)
                                     .arg(retrigger)
                                     .arg(delay),
                                 at(subject.rows.channelItem()), 0);
    } else if (delay == retrigger) {
        const wchar_t* text = isAlarmPageTrigger(subject)
                                  ? L"Logic Channel '%1' will trigger the alarm page but it will not trigger warning "
                                    L"messages: 'Retrigger After' time (%2 [s]) is equal to the 'Delay Before Trigger' "
                                    L"time (%3 [s])."
                                  : L"Logic Channel '%1' may not display warning messages correctly: 'Retrigger After' "
                                    L"time (%2 [s]) is equal to the 'Delay Before Trigger' time (%3 [s]).";
        m_checkModel->addWarning(kelm::translate(text).arg(name).arg(retrigger).arg(delay), at(subject.rows.channelItem()), 0);
    }
}

void SetupCheckLogic::checkRows(LogicCheckSubject& subject)
{
    for (int row = 0; row < subject.rows.count(); ++row)
        checkRow(subject, row);
}

void SetupCheckLogic::checkRow(LogicCheckSubject& subject, int row)
{
    const kelm::GuardedPtr<SetupChannel> input = subject.rows.input(row);
    // Noted before the early return below, so that a row which cannot be checked yet is still
    // examined again when its input changes.
    if (input)
        noteInputLine(*input);
    else
        m_reads.noteMissing();
    if (!input || !input->unifiedChannel())
        return;
    // Must run before the limit check: it can replace the input and convert the limit, and
    // checkRowLimit() reads both afresh from the row.
    updateRowInput(subject, row);
    checkRowLimit(subject, row);
}

void SetupCheckLogic::noteInputLine(SetupChannel& channel)
{
    // What the input's units, range and stored value come from: its unified channel's
    // members, and the line along input 1 with each one's sensor.
    if (const kelm::GuardedPtr<UnifiedChannel> unified = channel.unifiedChannel()) {
        for (std::size_t place = 0; place < UnifiedChannel::MemberCount; ++place) {
            // A unified channel need not fill each place, so empty members are skipped.
            if (const SetupChannel* member = unified->member(static_cast<UnifiedChannel::Member>(place)).get()) {
                m_reads.note(member->item());
                m_reads.note(member->item()->getReference(SensorReference));
            }
        }
    }
    // Ends the walk on a loop: if A reads B and B reads A, the second arrival at A fails to insert
    // and the loop stops.
    std::unordered_set<const SetupChannel*> met;
    for (SetupChannel* current = &channel; current && met.insert(current).second;) {
        m_reads.note(current->item());
        m_reads.note(current->item()->getReference(SensorReference));
        const kelm::GuardedPtr<Channel> source = current->source(FirstInput);
        current = source ? source->resolved() : nullptr;
    }
}

void SetupCheckLogic::updateRowInput(LogicCheckSubject& subject, int r)
{
    AlarmConditionList& rows = subject.rows;
    const kelm::GuardedPtr<SetupChannel> input = rows.input(r);
    const kelm::RCPtr<SetupItem> row = rows.conditionItem(r);
    if (!input || !row)
        return;
    const kelm::GuardedPtr<UnifiedChannel> unified = input->unifiedChannel();
    // The condition has to compare a number, so the row is moved to the numeric output of the same
    // unified channel where its input is another member.
    const kelm::GuardedPtr<Channel> numeric = unified ? unified->asKind(ChannelFilterFlag::NumericOutput) : nullptr;
    SetupChannel* output = numeric ? numeric->resolved() : nullptr;
    if (!output)
        return;
    // The output may be a different member from the input checkRow() noted, with a line of its
    // own, and its units decide the conversion below.
    noteInputLine(*output);
    const std::shared_ptr<kelm::units::UnitSystem> units = m_setup->unitSystem();
    // Read before the input is replaced, so that it holds the units the limit was stored with.
    kelm::units::UnitID limitUnits = rows.limitUnits(r);
    const kelm::units::UnitID outputUnits = output->effectiveUnits();
    const kelm::String name = subject.info.channelName();
    // Pointers to the members are compared, so a row that already reads the numeric output is not
    // edited. The message can still name the old input afterwards because the local pointer keeps
    // it. Rows count from 0 here and from 1 in messages.
    if (input.get() != output) {
        kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
        rows.setInput(r, kelm::GuardedPtr<Channel>(output));
        // The limit was entered in the units of the input it was set to.
        if (limitUnits.isEmpty())
            limitUnits = input->effectiveUnits();
        m_checkModel->addWarning(kelm::translate(L"Logic Channel '%0' input implicitly changed on row %1 (%2 => %3)")
                                     .arg(name)
                                     .arg(r + 1)
                                     .arg(input->name())
                                     .arg(output->name()),
                                 at(subject.rows.channelItem()), 1);
        scope.end();
    }
    // With equal units there is nothing to convert, and no undo scope is opened.
    if (limitUnits == outputUnits)
        return;
    kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
    rows.setLimitUnits(r, outputUnits);
    kelm::units::ConversionPair conversion;
    if (units && units->convert(limitUnits, outputUnits, conversion)) {
        const double limit = rows.limit(r);
        // A limit of 100 going from Celsius to Fahrenheit has m = 1.8 and c = 32 and becomes 212.
        const double converted = conversion.m * limit + conversion.c;
        // The tolerance is an absolute difference of about 0.00000012. A limit of -40 in Celsius
        // is -40 in Fahrenheit as well, so only the units change and no warning is posted.
        if (std::fabs(limit - converted) > LimitTolerance) {
            rows.setLimit(r, converted);
            m_checkModel->addWarning(
                kelm::translate(L"Updated Logic Channel '%0' limit (%1 => %2) due to change of input units on row %3")
                    .arg(name)
                    .arg(limit)
                    .arg(converted)
                    .arg(r + 1),
                at(subject.rows.channelItem()), 1);
        }
    }
    scope.end();
}

void SetupCheckLogic::checkRowLimit(LogicCheckSubject& subject, int r)
{
    const AlarmConditionList& rows = subject.rows;
    const kelm::GuardedPtr<SetupChannel> input = rows.input(r);
    const kelm::RCPtr<SetupItem> row = rows.conditionItem(r);
    // Without a known range there is nothing to judge the limit against; this also leaves out the
    // rounding test for comparators 3 and 4.
    if (!input || !row || !input->hasKnownRange())
        return;
    const double limit = rows.limit(r);
    const std::uint8_t comparator = rows.comparator(r);
    const kelm::String name = subject.info.channelName();
    // These two ask whether the input equals the limit or differs from it, so the ends of the
    // range say nothing. What counts is whether the input can hold exactly the limit.
    if (comparator == 3 || comparator == 4) {
        // The limit as the input can hold it. The simulated values along the input's line are
        // put back exactly as they were, whatever storing the limit rounded on the way.
        std::vector<std::pair<SetupChannel*, kelm::Variant>> saved;
        // Stops the walk when the line leads back to a channel already saved, which also keeps its
        // first saved value the only one.
        std::unordered_set<const SetupChannel*> met;
        for (SetupChannel* current = input.get(); current && met.insert(current).second;) {
            // Saved along the whole line before the trial value is set, because setting it on the
            // input can change values further up.
            saved.emplace_back(current, current->simulatedInputValue());
            const kelm::GuardedPtr<Channel> source = current->source(FirstInput);
            current = source ? source->resolved() : nullptr;
        }
        // NaN equals nothing, so if storing the limit throws, the comparison below fails and the
        // warning is given.
        double stored = std::nan("");
        try {
            // The limit is stored and read back. An input that holds whole numbers returns 2 for
            // 2, which passes, but cannot return 2.5, so a test for equality with 2.5 never holds
            // and one for difference always does.
            input->setCurrentValue(kelm::Variant(limit));
            stored = input->currentValue().toDouble();
        } catch (const kelm::Exception&) {
            // A value the input cannot hold reads as no number.
        }
        // Placed after the catch and before the first return, so the values are put back for a
        // limit that was refused as well as for one that was stored.
        for (auto& [channel, value] : saved)
            channel->setSimulatedInputValue(value);
        if (stored == limit && !std::isnan(limit))
            return;
        const wchar_t* text = comparator == 3
                                  ? L"Logic Channel '%0' condition will never fire due to floating point rounding "
                                    L"errors (%1 vs %2) on row %3"
                                  : L"Logic Channel '%0' condition will always fire due to floating point rounding "
                                    L"errors (%1 vs %2) on row %3";
        m_checkModel->addWarning(kelm::translate(text).arg(name).arg(stored).arg(limit).arg(r + 1), at(subject.rows.channelItem()), 0);
        return;
    }
    // An ordering comparison changes its answer at most once along the range, so its two ends
    // settle it. For inputs 0 to 100 and comparator 2 (greater), limit 100 fails at both ends and
    // never fires, limit -5 holds at both and is always active, and limit 50 holds only at 100 and
    // is fine. With comparator 6, limit 100 holds at the top and is not reported.
    const auto [low, high] = input->valueRange();
    const double lowest = low.toDouble();
    const double highest = high.toDouble();
    const bool atLowest = holdsAt(comparator, lowest, limit);
    const bool atHighest = holdsAt(comparator, highest, limit);
    if (!atLowest && !atHighest) {
        m_checkModel->addWarning(kelm::translate(L"Logic Channel '%0' condition with limit %1 will not fire for any "
                                                 L"possible input value (%2 ... %3) on row %4")
                                     .arg(name)
                                     .arg(limit)
                                     .arg(lowest)
                                     .arg(highest)
                                     .arg(r + 1),
                                 at(subject.rows.channelItem()), 0);
    } else if (atLowest && atHighest) {
        m_checkModel->addWarning(
            kelm::translate(L"Logic Channel '%0' condition with limit %1 will always be active on row %2")
                .arg(name)
                .arg(limit)
                .arg(r + 1),
            at(subject.rows.channelItem()), 0);
    }
}

// ---- the recheck after an edit ----

void SetupCheckLogic::runOver(const SetupEditChanges& changes, const std::unordered_set<const SetupItem*>& outputs,
                              std::unordered_set<const SetupItem*>& examined)
{
    // Gathers more than logic channels on purpose: items of other kinds drop out below, where the
    // set is matched against the channel rows and the recorded subjects.
    std::unordered_set<const SetupItem*> wanted;
    const auto wantReaders = [&](const SetupItem* item) { m_reads.addReaders(item, wanted); };
    std::vector<kelm::RCPtr<SetupItem>> reached;
    for (const kelm::RCPtr<SetupItem>& item : changes.items) {
        // Climbs from a changed item to the root, so an edit deep inside a channel also reaches
        // the channel. A detached item is taken itself, but nothing above it.
        for (kelm::RCPtr<SetupItem> up = item; up; up = up->isAttached() ? up->parentItem() : nullptr) {
            reached.push_back(up);
            if (!up->isAttached())
                break;
        }
    }
    for (const kelm::RCPtr<SetupItem>& item : reached) {
        wantReaders(item.get());
        // The item may itself be a logic channel, which its readers alone would not bring in.
        wanted.insert(item.get());
        // A logic channel that refers to it now (a row input that appeared).
        if (item->isAttached() && item->typeId() != TID_REFERENCE)
            for (const kelm::RCPtr<SetupItem>& record : item->collectDependents())
                if (const kelm::RCPtr<SetupItem> owner = record->parentItem())
                    wanted.insert(owner.get());
        // For a changed reference record the owner is wanted, since the owner's input or sensor
        // may now be another one.
        if (item->isAttached() && item->typeId() == TID_REFERENCE)
            if (const kelm::RCPtr<SetupItem> owner = item->parentItem())
                wanted.insert(owner.get());
    }
    for (const SetupItem* output : outputs) {
        wantReaders(output);
        wanted.insert(output);
    }
    if (changes.removed)
        m_reads.addReadersOfDetached(wanted);
    if (changes.inserted)
        m_reads.addMissing(wanted);

    // The logic channels in the order of the channel list, as the whole pass takes them;
    // one never examined (undo brings channels back without a word of their own) is.
    std::vector<kelm::GuardedPtr<Channel>> logic;
    std::unordered_set<const SetupItem*> live;
    if (UnifiedChannelModel* channels = m_setup->unifiedChannelModel()) {
        for (const std::unique_ptr<UnifiedChannel>& row : channels->rows()) {
            if (!row || !row->kindFlags().has(ChannelFilterFlag::Alarm))
                continue;
            const kelm::GuardedPtr<SetupChannel> main = row->mainChannel();
            const SetupItem* item = main ? main->item().get() : nullptr;
            // Either reason is enough: something the channel rests on was reached, or there is no
            // record of it from an earlier pass.
            if (item && (wanted.contains(item) || !m_reads.isRecorded(item))) {
                logic.emplace_back(row.get());
                live.insert(item);
            }
        }
    }
    // Subjects recorded before that are no logic channel now: what they found has gone.
    std::vector<const SetupItem*> gone;
    for (const SetupItem* item : wanted) {
        // Being a recorded subject but not among the rows chosen above marks a channel that was
        // deleted or has changed its kind.
        if (m_reads.subject(item) && !live.contains(item))
            gone.push_back(item);
    }
    for (const SetupItem* item : gone) {
        examined.insert(item);
        // The old records go before the examinations start, so they cannot draw a vanished channel
        // into a later recheck.
        m_reads.forget(item);
    }
    examined.insert(live.begin(), live.end());
    // Three channels examined again and one gone make 4.
    m_lastExamined = live.size() + gone.size();
    // Runs after the choice is complete, because examine() records new reads and may edit the
    // setup through its repairs.
    for (const kelm::GuardedPtr<Channel>& channel : logic)
        examine(channel);
}
