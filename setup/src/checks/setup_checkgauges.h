// The gauge check: every page of the setup's screen in turn, each gauge of a type the display
// supports running its own check (Gauge::checkSetup) under this owner, each other gauge
// reported, child groups walked either way; then the channels whose texts gauges of both font
// kinds show. The page is the subject of what its gauges post, the channels item the subject of
// the charset findings; the recheck after an edit looks again at the pages the edit can have
// changed, and scans the charsets again only when the edit reached what the last scan read.
#pragma once

#include "checks/setup_checkdependencies.h"
#include "document/setup_checkmodel.h"

#include <obsidia5/obsidia5.h>

#include <cstddef>
#include <unordered_set>

class Gauge;
class ScreenPage;
class SetupModel;

class SetupCheckGauges final : public SetupCheckAlgorithm
{
public:
    explicit SetupCheckGauges(SetupCheckModel& model);
    ~SetupCheckGauges() override;

    void run() override;
    // The pages holding an item the edit reached, and the pages whose gauges read an item it
    // reached or one of the outputs given (the references check's subjects).
    void runOver(const SetupEditChanges& changes, const std::unordered_set<const SetupItem*>& outputs,
                 std::unordered_set<const SetupItem*>& examined);
    std::size_t lastExaminedCount() const { return m_lastExamined; }
    // Whether the latest run scanned the charsets (a recheck that kept their findings did not).
    bool lastScanned() const { return m_lastScanned; }
    // Whether a whole pass has completed since the list was last cleared: only then do the
    // records of what each subject read, and the messages, stand for the whole setup.
    bool hasWholePass() const { return m_wholePass; }
    void forgetWholePass() { m_wholePass = false; }

    void checkPage(ScreenPage& page);
    void reportUnsupported(Gauge& gauge);
    // Channels shown by gauges of both font kinds whose texts a bitmap font cannot show right;
    // only on displays that may draw vector fonts.
    void checkCharsetConflicts();

    const SetupCheckDependencies& dependencies() const { return m_reads; }

private:
    SetupCheckModel* m_checkModel;
    SetupModel* m_setup;
    // Whether the edit reached a page, a removed item, or an item the last charset scan read.
    bool charsetScanNeeded(const SetupEditChanges& changes) const;

    SetupCheckDependencies m_reads;
    // The channels the last charset scan reached and their sources: what it read the texts of.
    std::unordered_set<OB5_Item> m_charsetReads;
    std::size_t m_lastExamined = 0;
    bool m_lastScanned = false;
    bool m_wholePass = false;
};
