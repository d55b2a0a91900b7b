// The logic check: for every logic channel of the setup, whether it has its logic sensor,
// whether its trigger timing lets it fire, and for each condition row whether it still reads
// the numeric output of the channel it was set to (repaired, with the limit converted when
// the input's units changed) and whether the display can fire it as the user expects
// (floating-point rounding against "=" and "<>", a limit outside or covering the input's
// range).
//
// Like the references check it records what each logic channel's examination read, so that
// the recheck after an edit looks only at the logic channels the edit can have changed.
#pragma once

#include "checks/setup_checkdependencies.h"
#include "document/setup_checkmodel.h"
#include "logic/setup_alarmconditionlist.h"
#include "logic/setup_logicchannelinfo.h"

#include "core/kelm_rcobject.h"

#include <cstddef>
#include <unordered_set>

class SetupModel;

// One logic channel as the check examines it: its settings and its condition rows, the rows
// only when the channel's sensor is a logic sensor.
struct LogicCheckSubject
{
    LogicChannelInfo info;
    AlarmConditionList rows;
    // The channel's TID_ALARM sensor; null when it has none.
    kelm::RCPtr<SetupItem> sensor;
};

class SetupCheckLogic final : public SetupCheckAlgorithm
{
public:
    explicit SetupCheckLogic(SetupCheckModel& model);
    ~SetupCheckLogic() override;

    void run() override;
    // The pass over the logic channels the edit can have changed: those among the items it
    // reached and among outputs (the references check's subjects), those that read any of
    // them, and those that refer to them now. Every subject goes into examined.
    void runOver(const SetupEditChanges& changes, const std::unordered_set<const SetupItem*>& outputs,
                 std::unordered_set<const SetupItem*>& examined);
    std::size_t lastExaminedCount() const { return m_lastExamined; }
    // Whether a whole pass has completed since the list was last cleared: only then do the
    // records of what each subject read, and the messages, stand for the whole setup.
    bool hasWholePass() const { return m_wholePass; }
    void forgetWholePass() { m_wholePass = false; }

    void checkChannel(LogicCheckSubject& subject);
    void checkSensor(LogicCheckSubject& subject);
    void checkTriggerTiming(LogicCheckSubject& subject);
    void checkRows(LogicCheckSubject& subject);
    void checkRow(LogicCheckSubject& subject, int row);
    void updateRowInput(LogicCheckSubject& subject, int row);
    void checkRowLimit(LogicCheckSubject& subject, int row);
    bool isAlarmPageTrigger(const LogicCheckSubject& subject) const;

    const SetupCheckDependencies& dependencies() const { return m_reads; }

private:
    // Notes the channel and what its value and range are made of: the items along input 1
    // down to its end, and their sensors.
    void noteInputLine(SetupChannel& channel);
    void examine(const kelm::GuardedPtr<Channel>& channel);

    SetupCheckModel* m_checkModel;
    SetupModel* m_setup;
    SetupCheckDependencies m_reads;
    std::size_t m_lastExamined = 0;
    bool m_wholePass = false;
};
