/*
 * Checks the gauges and the charsets of the setup's screen, either whole through run() or in part
 * through runOver() after an edit. While a page is examined, the items its gauges show are noted
 * in m_reads, and runOver() later turns changed items back into the pages to look at again. The
 * charset scan keeps its own set of items read, m_charsetReads, which decides whether an edit
 * calls for a new scan. run() empties the page records and builds them anew, so a partial run
 * relies on a whole pass having gone before it.
 */
#include "checks/setup_checkgauges.h"

#include "checks/setup_checkvalues.h"
#include "fonts/setup_fontchecks.h"
#include "fonts/setup_fontcodepage.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <memory>
#include <vector>

using checkvalues::recordId;
using checkvalues::records;

SetupCheckGauges::SetupCheckGauges(SetupCheckModel& model)
    : m_checkModel(&model), m_setup(dynamic_cast<SetupModel*>(model.setup()))
{
    if (!m_setup)
        throw kelm::InternalException(L"SetupCheckGauges: the check model has no setup model");
}

SetupCheckGauges::~SetupCheckGauges() = default;

void SetupCheckGauges::run()
{
    // Cleared first and set again on the last line, so a pass that ends in an exception does not
    // count as whole.
    m_wholePass = false;
    m_reads.clear();
    if (Screen* screen = screenOf(*m_setup)) {
        const std::vector<std::uint16_t> numbers = screen->pageNumbers();
        for (const std::uint16_t number : numbers) {
            if (const std::shared_ptr<ScreenPage> page = screen->screenPage(number))
                checkPage(*page);
        }
    }
    checkCharsetConflicts();
    // Comes after the pages and the charset scan, when this pass has posted its findings.
    m_checkModel->dropOldClaims(*this);
    m_wholePass = true;
}

void SetupCheckGauges::checkPage(ScreenPage& page)
{
    const kelm::RCPtr<SetupItem> item = page.item();
    if (!item)
        return;
    // Both objects last until the method returns, so they cover the notes and messages below. They
    // stand before the gauge model test, so a page without gauges goes through them too.
    const SetupCheckSubject subject(*m_checkModel, item);
    const SetupCheckDependencies::Recording recording(m_reads, item);
    GaugeModel* gauges = page.gaugeModel();
    if (!gauges)
        return;
    // What the page's gauges show: a change of one of those channels can change their checks.
    std::vector<std::shared_ptr<Gauge>> pending{gauges->root().shared_from_this()};
    while (!pending.empty()) {
        const std::shared_ptr<Gauge> gauge = std::move(pending.back());
        pending.pop_back();
        if (const auto& gaugeItem = gauge->item()) {
            for (const kelm::RCPtr<SetupItem>& record : records(gaugeItem.get())) {
                // A record whose reference leads nowhere is noted as missing, so that runOver()
                // takes this page up again once an edit inserts something that could fill the gap.
                if (const kelm::RCPtr<SetupItem> shown = gaugeItem->getReference(recordId(*record)))
                    m_reads.note(shown);
                else
                    m_reads.noteMissing();
            }
        }
        // Pushed from last to first because the stack hands back the newest entry: children A, B,
        // C are pushed as C, B, A, and A and its descendants are visited before B.
        for (int child = gauge->childCount() - 1; child >= 0; --child)
            if (std::shared_ptr<Gauge> next = gauge->childAt(child))
                pending.push_back(std::move(next));
    }
    std::vector<std::shared_ptr<Gauge>> unsupported;
    UnsupportedGaugeWalk walk;
    walk.displaySupported = &m_setup->displayDefinition().supportedGaugeTypeSet;
    walk.checks = m_checkModel;
    walk.unsupported = &unsupported;
    gauges->root().collectUnsupportedGauges(walk);
    for (const std::shared_ptr<Gauge>& gauge : unsupported)
        reportUnsupported(*gauge);
}

void SetupCheckGauges::reportUnsupported(Gauge& gauge)
{
    m_checkModel->addWarning(
        kelm::translate(L"Unsupported Gauge: Gauge '%0' is not supported by the current display type.").arg(gauge.name()),
        checkvalues::at(gauge.item()), 0);
}

void SetupCheckGauges::checkCharsetConflicts()
{
    // Both are reset ahead of the early returns, so a scan that stops early still counts as run
    // and leaves no items from the scan before.
    m_lastScanned = true;
    m_charsetReads.clear();
    const kelm::RCPtr<SetupItemImpl> channels = m_setup->setupItem();
    if (!channels || !channels->storageItem())
        return;
    // The findings belong to the channels item, so that a recheck that does not scan again
    // keeps them and one that does drops those that went away.
    const SetupCheckSubject subject(*m_checkModel, kelm::RCPtr<SetupItem>(channels.get()));
    // Tested only after the subject is opened, so on such a display the channels item is still
    // examined, with nothing to report.
    if (!m_setup->displayDefinition().may_support_vector_fonts)
        return;
    // Only the conflicts are asked for: the code page matters to the conversion alone.
    FontCharsetCheck scan(nullptr, channels->storageItem(), FontCodePageTable());
    scan.collect();
    // The walked channels of both font kinds count, not just the conflicting ones, because a new
    // text in a channel without a conflict can create one.
    for (const bool vector : {false, true}) {
        for (const OB5_Item channel : scan.walkedChannels(vector)) {
            m_charsetReads.insert(channel);
            if (const OB5_Item source = OB5_getReference(channel, FontCharsetCheck::SourceReference))
                m_charsetReads.insert(source);
        }
    }
    // A conflict needs gauges of both font kinds, so going through the bitmap side alone finds
    // them.
    for (const OB5_Item channel : scan.bitmapChannels().items()) {
        if (!scan.isConflict(channel))
            continue;
        const kelm::RCPtr<SetupItemImpl> item = m_setup->itemFor(channel);
        if (!item)
            continue;
        const kelm::String name = m_setup->channelDisplayName(item->getString(VID_NAME));
        m_checkModel->addWarning(FontCharsetCheck::setupCheckConflictMessage(name),
                                 checkvalues::at(kelm::RCPtr<SetupItem>(item.get())), 0);
    }
}

bool SetupCheckGauges::charsetScanNeeded(const SetupEditChanges& changes) const
{
    // What was removed can no longer be traced upwards to a page or channel, so a removal asks for
    // the scan without looking at the items.
    if (changes.removed)
        return true;
    for (const kelm::RCPtr<SetupItem>& item : changes.items) {
        // Climbs from the changed item because an edit usually names something deeper: a change in
        // a record below a channel is matched when the climb arrives at the channel itself.
        for (kelm::RCPtr<SetupItem> up = item; up; up = up->parentItem()) {
            if (up->typeId() == TID_SCREEN_PAGES)
                return true;
            if (const OB5_Item stored = up->storageItem(); stored && m_charsetReads.contains(stored))
                return true;
        }
    }
    return false;
}

void SetupCheckGauges::runOver(const SetupEditChanges& changes, const std::unordered_set<const SetupItem*>& outputs,
                               std::unordered_set<const SetupItem*>& examined)
{
    std::unordered_set<const SetupItem*> wanted;
    for (const kelm::RCPtr<SetupItem>& item : changes.items) {
        // Asked before the loop because the loop skips an item that is not attached; for an
        // attached one the set absorbs the second request.
        m_reads.addReaders(item.get(), wanted);
        // The page the item lies on.
        for (kelm::RCPtr<SetupItem> up = item; up && up->isAttached(); up = up->parentItem()) {
            if (up->typeId() == TID_SCREEN_PAGES) {
                // The climb ends at the page, so readers of what lies above it are not drawn in by
                // an edit inside one page.
                wanted.insert(up.get());
                break;
            }
            m_reads.addReaders(up.get(), wanted);
        }
    }
    for (const SetupItem* output : outputs)
        m_reads.addReaders(output, wanted);
    if (changes.removed)
        m_reads.addReadersOfDetached(wanted);
    if (changes.inserted)
        m_reads.addMissing(wanted);
    std::size_t count = 0;
    std::unordered_set<const SetupItem*> live;
    if (Screen* screen = screenOf(*m_setup)) {
        const std::vector<std::uint16_t> numbers = screen->pageNumbers();
        std::vector<std::shared_ptr<ScreenPage>> pages;
        for (const std::uint16_t number : numbers) {
            const std::shared_ptr<ScreenPage> page = screen->screenPage(number);
            // A page never examined (one undo brought back) is looked at too.
            if (page && page->item() && (wanted.contains(page->item().get()) || !m_reads.isRecorded(page->item().get()))) {
                // The pages are chosen before the first one is checked, since checkPage() writes
                // to m_reads, which the choice consults.
                pages.push_back(page);
                live.insert(page->item().get());
            }
        }
        for (const std::shared_ptr<ScreenPage>& page : pages) {
            examined.insert(page->item().get());
            checkPage(*page);
        }
        count = pages.size();
    }
    // The scan is asked again whole, and only when the edit can have changed its answer;
    // otherwise its findings stand as they are.
    m_lastScanned = false;
    if (charsetScanNeeded(changes)) {
        if (const kelm::RCPtr<SetupItemImpl> channels = m_setup->setupItem())
            examined.insert(channels.get());
        checkCharsetConflicts();
    }
    // A page recorded before that the screen no longer shows: its findings have gone.
    for (const SetupItem* item : wanted) {
        // The wanted set also holds items that are no page; only those recorded as a subject and
        // not just examined are forgotten. Two pages rechecked and one gone give a count of 3; the
        // channels item is not counted.
        if (m_reads.subject(item) && !live.contains(item)) {
            examined.insert(item);
            m_reads.forget(item);
            ++count;
        }
    }
    m_lastExamined = count;
}
