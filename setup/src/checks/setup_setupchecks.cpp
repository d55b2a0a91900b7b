#include "checks/setup_setupchecks.h"

#include "checks/setup_checkgauges.h"
#include "checks/setup_checklogic.h"
#include "checks/setup_checkreferences.h"
#include "document/setup_companions.h"
#include "document/setup_setup.h"

#include <unordered_set>

// The checks of the sequences that have no class yet (Events, Monitor, Units, Can,
// CanTransmit, Legacy, Predefined, Logging, Orphaned) are steps that do nothing; each runs in
// its place once it exists.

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

void SetupChecks::runUnitsCheck() {}

void SetupChecks::runMonitorCheck() {}

void SetupChecks::runGaugesCheck()
{
    runCheck<SetupCheckGauges>();
}

void SetupChecks::runChecks()
{
    runReferencesCheck();
    // Events
    runMonitorCheck();
    runUnitsCheck();
    runLogicCheck();
    // Can, CanTransmit
}

void SetupChecks::runLoadChecks()
{
    runLegacyCheck();
    // Predefined, Logging
    runChecks();
}

void SetupChecks::runOrphanedCheck()
{
    // Orphaned
    runChecks();
}

void SetupChecks::runLegacyCheck() {}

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
    const bool referencesWhole = whole;
    std::unordered_set<const SetupItem*> logic;
    m_lastEdit.logic = recheck<SetupCheckLogic>(changes, whole, logic, outputs);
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
