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

#include "storage_ids.h"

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
    runWhole<SetupCheckUnits>(UnitsCheck);
}

void SetupChecks::runMonitorCheck()
{
    runWhole<SetupCheckMonitor>(MonitorCheck);
}

void SetupChecks::runGaugesCheck()
{
    runCheck<SetupCheckGauges>();
}

void SetupChecks::runChecks()
{
    runReferencesCheck();
    runWhole<SetupCheckEvents>(EventsCheck);
    runMonitorCheck();
    runUnitsCheck();
    runLogicCheck();
    runWhole<SetupCheckCan>(CanCheck);
    runWhole<SetupCheckCanTransmit>(CanTransmitCheck);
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

template <class Check>
void SetupChecks::runWhole(WholeCheck which)
{
    m_current[which] = false;
    runCheck<Check>();
    m_current[which] = true;
}

template <class Check>
bool SetupChecks::recheckWhole(WholeCheck which, bool reached)
{
    if (reached || !m_current[which]) {
        runWhole<Check>(which);
        return true;
    }
    Check& check = algorithm<Check>();
    SetupCheckScope scope(*this, check);
    keepUnexaminedFindings(check, {});
    scope.end();
    return false;
}

namespace {

// Where the edit reached: whether it changed an item in a screen page, one in page 0, and one
// anywhere else. An insertion or removal counts as reaching everywhere: what it added or took
// away is not among the items.
struct EditReach
{
    bool pages = false;
    bool allScreens = false;
    bool outputs = false;
    bool elsewhere = false;
};

EditReach reachOf(const SetupEditChanges& changes, const SetupItem* allScreens)
{
    if (changes.inserted || changes.removed)
        return {true, true, true, true};
    EditReach reach;
    for (const kelm::RCPtr<SetupItem>& item : changes.items) {
        bool inPage = false;
        for (kelm::RCPtr<SetupItem> up = item; up; up = up->parentItem()) {
            if (up->typeId() == TID_OUTPUT)
                reach.outputs = true;
            if (up->typeId() == TID_SCREEN_PAGES) {
                inPage = true;
                reach.allScreens = reach.allScreens || up.get() == allScreens;
                break;
            }
        }
        reach.pages = reach.pages || inPage;
        reach.elsewhere = reach.elsewhere || !inPage;
    }
    return reach;
}

} // namespace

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
    // Events read only the screen pages; the monitor the outputs and the gauges of page 0;
    // units and CAN read no page.
    const kelm::RCPtr<SetupItemImpl> allScreens = setup()->page(0);
    const EditReach reach = reachOf(changes, allScreens.get());
    const std::int64_t revision = setup()->revision();
    m_lastEdit.events = recheckWhole<SetupCheckEvents>(EventsCheck, reach.pages);
    m_lastEdit.monitor = recheckWhole<SetupCheckMonitor>(MonitorCheck, reach.allScreens || reach.outputs);
    m_lastEdit.units = recheckWhole<SetupCheckUnits>(UnitsCheck, reach.elsewhere);
    if (setup()->revision() != revision)
        whole = referencesWhole = true;
    std::unordered_set<const SetupItem*> logic;
    m_lastEdit.logic = recheck<SetupCheckLogic>(changes, whole, logic, outputs);
    const std::int64_t canRevision = setup()->revision();
    m_lastEdit.can = recheckWhole<SetupCheckCan>(CanCheck, reach.elsewhere);
    m_lastEdit.canTransmit = recheckWhole<SetupCheckCanTransmit>(CanTransmitCheck, reach.elsewhere);
    if (setup()->revision() != canRevision)
        referencesWhole = true;
    std::unordered_set<const SetupItem*> pages;
    whole = referencesWhole;
    m_lastEdit.pages = recheck<SetupCheckGauges>(changes, whole, pages, outputs);
    m_lastEdit.charset = algorithm<SetupCheckGauges>().lastScanned();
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
    m_current.fill(false);
}

void installSetupCheckCompanion()
{
    setupCompanionFactories().checkModel = [](Setup& setup) { return std::make_unique<SetupChecks>(setup); };
}
