// The setup check of an open setup: the message model with every run sequence of the setup
// model, running the checks that exist in the sequences' order. The recheck after an edit
// looks again only at what the edit can have changed; the other sequences are whole passes.
#pragma once

#include "document/setup_checkmodel.h"

#include <array>
#include <cstddef>
#include <unordered_set>

class Setup;

// How many subjects the latest recheck after an edit examined, per check, and which of the
// checks that look at the whole setup ran again.
struct SetupCheckEditStatistics
{
    std::size_t references = 0;
    std::size_t logic = 0;
    std::size_t pages = 0;
    bool events = false;
    bool monitor = false;
    bool units = false;
    bool can = false;
    bool canTransmit = false;
    bool charset = false;
};

class SetupChecks : public SetupCheckModel
{
public:
    explicit SetupChecks(Setup& setup);
    ~SetupChecks() override;

    void runReferencesCheck() override;
    void runLogicCheck() override;
    void runUnitsCheck() override;
    void runMonitorCheck() override;
    void runGaugesCheck() override;
    void runChecks() override;
    void runLoadChecks() override;
    void runOrphanedCheck() override;
    void runLegacyCheck() override;
    void runChecksAfterEdit(const SetupEditChanges& changes) override;
    // The cleared list no longer holds what the checks found: the next recheck after an edit
    // runs each check whole.
    void clear() override;
    // An edit went unchecked: the next recheck runs each check whole.
    void editNotChecked() override;

    const SetupCheckEditStatistics& lastEditStatistics() const { return m_lastEdit; }

private:
    // One check after an edit: over the subjects the edit reached, or whole while the check
    // has no whole pass to build on. examined receives the subjects it looked at.
    template <class Check, class... Inputs>
    std::size_t recheck(const SetupEditChanges& changes, bool& whole, std::unordered_set<const SetupItem*>& examined,
                        const Inputs&... inputs);

    // The checks that look at the whole setup each time. Each is one subject: after an edit it
    // runs again only when the edit reached what it reads, else its findings stand.
    enum WholeCheck
    {
        EventsCheck,
        MonitorCheck,
        UnitsCheck,
        CanCheck,
        CanTransmitCheck,
        WholeCheckCount,
    };
    template <class Check>
    void runWhole(WholeCheck which);
    // Runs the check when the edit can have changed what it finds or the list does not hold
    // its latest findings; answers whether it ran.
    template <class Check>
    bool recheckWhole(WholeCheck which, bool reached);

    SetupCheckEditStatistics m_lastEdit;
    // Whether the list holds what each of those checks found at its latest run.
    std::array<bool, WholeCheckCount> m_current{};
};

// Registers SetupChecks as the check model of every setup made from now on.
void installSetupCheckCompanion();
