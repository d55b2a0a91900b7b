#include "checks/setup_setupchecks.h"

#include "checks/setup_checkcan.h"
#include "checks/setup_checkcantransmit.h"
#include "checks/setup_checkevents.h"
#include "checks/setup_checkgauges.h"
#include "checks/setup_checklegacy.h"
#include "checks/setup_checklogging.h"
#include "checks/setup_checklogic.h"
#include "checks/setup_checkmonitor.h"
#include "checks/setup_checkorphaned.h"
#include "checks/setup_checkpredefined.h"
#include "checks/setup_checkreferences.h"
#include "checks/setup_checkunits.h"
#include "document/setup_companions.h"
#include "document/setup_setup.h"

#include <unordered_set>

SetupChecks::SetupChecks(Setup& setup) : SetupCheckModel(&setup) {}

SetupChecks::~SetupChecks() = default;

void SetupChecks::runReferencesCheck()
{
    runCheck<SetupCheckReferences>();
}

void SetupChecks::runLogicCheck()
{
    runCheck<SetupCheckLogic>();
}

void SetupChecks::runUnitsCheck()
{
    runCheck<SetupCheckUnits>();
}

void SetupChecks::runMonitorCheck()
{
    runCheck<SetupCheckMonitor>();
}

void SetupChecks::runGaugesCheck()
{
    runCheck<SetupCheckGauges>();
}

void SetupChecks::runChecks()
{
    runReferencesCheck();
    runCheck<SetupCheckEvents>();
    runMonitorCheck();
    runUnitsCheck();
    runLogicCheck();
    runCheck<SetupCheckCan>();
    runCheck<SetupCheckCanTransmit>();
}

void SetupChecks::runLoadChecks()
{
    runLegacyCheck();
    runCheck<SetupCheckPredefined>();
    runCheck<SetupCheckLogging>();
    runChecks();
}

void SetupChecks::runOrphanedCheck()
{
    runCheck<SetupCheckOrphaned>();
    runChecks();
}

void SetupChecks::runLegacyCheck()
{
    runCheck<SetupCheckLegacy>();
}

template <class Check, class... Inputs>
std::size_t SetupChecks::recheck(const SetupEditChanges& changes, bool& whole,
                                 std::unordered_set<const SetupItem*>& examined, const Inputs&... inputs)
{
    Check& check = algorithm<Check>();
    SetupCheckScope scope(*this, check);
    std::size_t count = 0;
    // A check after one that ran whole runs whole too: what it is told of the one before
    // would not name everything that one looked at.
    whole = whole || !check.hasWholePass();
    if (!whole) {
        check.runOver(changes, inputs..., examined);
        // The findings of the subjects not looked at again take the new run, so the sweep
        // removes exactly what went away.
        keepUnexaminedFindings(check, examined);
        count = check.lastExaminedCount();
    } else {
        check.run();
        count = check.dependencies().subjectCount();
    }
    scope.end();
    return count;
}

void SetupChecks::runChecksAfterEdit(const SetupEditChanges& changes)
{
    m_lastEdit = {};
    if (changes.empty())
        return;
    // The order and the scopes of runChecks, then runGaugesCheck.
    bool whole = false;
    std::unordered_set<const SetupItem*> outputs;
    m_lastEdit.references = recheck<SetupCheckReferences>(changes, whole, outputs);
    // The logic and gauge checks build on the references check's subjects.
    bool referencesWhole = whole;
    // These look at the whole setup each time. A repair of theirs is no part of the edit the
    // later checks are told of, so after one those run whole.
    const std::int64_t revision = setup()->revision();
    runCheck<SetupCheckEvents>();
    runMonitorCheck();
    runUnitsCheck();
    if (setup()->revision() != revision)
        whole = referencesWhole = true;
    std::unordered_set<const SetupItem*> logic;
    m_lastEdit.logic = recheck<SetupCheckLogic>(changes, whole, logic, outputs);
    const std::int64_t canRevision = setup()->revision();
    runCheck<SetupCheckCan>();
    runCheck<SetupCheckCanTransmit>();
    if (setup()->revision() != canRevision)
        referencesWhole = true;
    std::unordered_set<const SetupItem*> pages;
    whole = referencesWhole;
    m_lastEdit.pages = recheck<SetupCheckGauges>(changes, whole, pages, outputs);
}

void SetupChecks::clear()
{
    SetupCheckModel::clear();
    editNotChecked();
}

void SetupChecks::editNotChecked()
{
    algorithm<SetupCheckReferences>().forgetWholePass();
    algorithm<SetupCheckLogic>().forgetWholePass();
    algorithm<SetupCheckGauges>().forgetWholePass();
}

void installSetupCheckCompanion()
{
    setupCompanionFactories().checkModel = [](Setup& setup) { return std::make_unique<SetupChecks>(setup); };
}
