/*
 * Feeds the lists of the events tab: the effects on offer, the effects of the selected action, and
 * the actions themselves. A change of the target channels or a screen title resets the offered
 * model, and that reset drives the selected model, which takes its setup from the offered one. The
 * selected model also listens to its page and rereads the events when their group changes; its
 * edits go through the free functions addEffect, renumber and removeEffect. In each model the old
 * page listener has to be removed before a new one is stored, because only the stored pointer can
 * undo the registration.
 */
#include "events/setup_eventmodels.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_channelfilterflags.h"
#include "document/setup_modelicons.h"
#include "document/setup_setup.h"
#include "screens/setup_screen.h"

#include "storage_ids.h"

#include "base/kelm_narrowcast.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

int rowCountOf(std::size_t rows)
{
    return kelm::narrow_cast<int>(static_cast<std::uint64_t>(rows));
}

// Priority and cached text are left out on purpose: rebuild uses this to decide whether the
// visible list changed. Lists of different length compare unequal.
bool sameRows(const std::vector<EffectRow>& a, const std::vector<EffectRow>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const EffectRow& x, const EffectRow& y) {
        return x.kind == y.kind && x.baseText == y.baseText;
    });
}

// The page of the number (-1: none); a number beyond 16 bits raises narrow_cast_error.
kelm::RCPtr<SetupItemImpl> pageOf(Setup& setup, int page)
{
    return page == -1 ? nullptr : setup.page(kelm::narrow_cast<std::uint16_t>(page));
}

} // namespace

// ---- EventEffectBaseModel ----

kelm::String EventEffectBaseModel::displayText(const kelm::ModelIndex& index, int) const
{
    if (!m_setup || index.row() < 0 || static_cast<std::size_t>(index.row()) >= m_rows.size())
        return {};
    // The global function fills the row's text cache, so even this const method writes to the row.
    return ::displayText(m_rows[static_cast<std::size_t>(index.row())], *m_setup);
}

int EventEffectBaseModel::rowCount(const kelm::ModelIndex&) const
{
    return rowCountOf(m_rows.size());
}

int EventEffectBaseModel::columnCount(const kelm::ModelIndex&) const
{
    return 1;
}

kelm::String EventEffectBaseModel::columnTitle(int, const kelm::ModelIndex&) const
{
    return kelm::translate(L"Effect");
}

// ---- EventEffectModel ----

EventEffectModel::EventEffectModel() = default;

EventEffectModel::~EventEffectModel()
{
    // The handlers capture this, so they must be cut off before the members go.
    m_targetsConnection.disconnect();
    m_screenConnection.disconnect();
}

// Everything tied to the old setup is released before the pointer is replaced. Both ways out emit
// a reset, so views also empty themselves when the setup is null.
void EventEffectModel::setSetup(std::shared_ptr<Setup> setup)
{
    m_targetsConnection.disconnect();
    m_screenConnection.disconnect();
    m_rows.clear();
    m_targets = nullptr;
    m_setup = std::move(setup);
    if (!m_setup) {
        emitReset();
        return;
    }
    // The same flag offeredEffects asks for, so a change in the channels it reads leads to a
    // rebuild.
    m_targets = m_setup->channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::Stateful));
    if (m_targets)
        m_targetsConnection = m_targets->changed.connect(
            this, [this](const kelm::ModelSelection&, const kelm::Model*) { rebuild(); });
    // A screen's new title changes its "Open screen" texts.
    if (Screen* const screen = screenOf(*m_setup))
        m_screenConnection = screen->pageChanged.connect(this, [this](std::uint16_t) { emitReset(); });
    rebuild();
}

void EventEffectModel::rebuild()
{
    m_rows.clear();
    if (m_setup)
        m_rows = offeredEffects(*m_setup);
    emitReset();
}

// ---- EventEffectSelectedModel ----

EventEffectSelectedModel::EventEffectSelectedModel(EventEffectModel& offered) : m_offered(offered)
{
    m_setup = offered.setup();
    m_offeredConnection = offered.changed.connect(
        this, [this](const kelm::ModelSelection&, const kelm::Model*) { onOfferedReset(); });
}

EventEffectSelectedModel::~EventEffectSelectedModel()
{
    m_offeredConnection.disconnect();
    stopListening();
}

void EventEffectSelectedModel::onOfferedReset()
{
    // The listener sits on a page of the old setup, so it is removed before m_setup changes hands
    // and is then set on the same page number of the new one.
    if (m_offered.setup() != m_setup) {
        stopListening();
        m_setup = m_offered.setup();
        listenToPage();
    }
    rebuild();
    // rebuild stays silent when the rows are equal, but a new screen title changes their texts
    // alone, so a reset is sent regardless.
    emitReset();
}

void EventEffectSelectedModel::stopListening()
{
    if (m_pageItem)
        m_pageItem->removeListener(this);
    // Clearing the pointer makes a second call harmless.
    m_pageItem = nullptr;
}

// Call stopListening first: m_pageItem is overwritten, and the old page would keep this listener.
void EventEffectSelectedModel::listenToPage()
{
    if (!m_setup)
        return;
    m_pageItem = pageOf(*m_setup, m_page);
    if (m_pageItem)
        m_pageItem->addListener(this);
}

void EventEffectSelectedModel::setScreen(int page)
{
    stopListening();
    m_page = page;
    listenToPage();
    rebuild();
}

void EventEffectSelectedModel::setAction(const EventAction& action)
{
    m_action = action;
    rebuild();
}

void EventEffectSelectedModel::addEffect(const EffectRow& row)
{
    // The global function has already appended the row to m_rows, so a reset is enough to show it.
    if (m_setup && ::addEffect(*m_setup, m_page, m_action, m_rows, row))
        emitReset();
}

// Reads the action's events into m_scratch, sorts them and compares them with the rows on show.
// Without a setup or page the result is an empty list.
void EventEffectSelectedModel::rebuild()
{
    m_scratch.clear();
    const kelm::RCPtr<SetupItemImpl> page = m_setup ? pageOf(*m_setup, m_page) : nullptr;
    if (page) {
        const kelm::RCPtr<SetupGroup> events = page->childGroup(TID_KEYPAD_EVENT, true);
        const EffectMatch match(*m_setup, m_action);
        const std::int32_t count = events ? events->size() : 0;
        for (std::int32_t i = 0; i < count; ++i) {
            const kelm::RCPtr<SetupItem> event = events->itemAt(i);
            if (!event || !match.belongs(*event))
                continue;
            const std::optional<std::uint8_t> kind = event->storedValueTP<std::uint8_t>(VID_EVENT_TYPE);
            kelm::String base = storedBaseText(*event, kind);
            // An effect without a base text, such as one whose target channel is gone, is not
            // listed.
            if (base.empty())
                continue;
            m_scratch.emplace_back(std::move(base), kind.value_or(0),
                                   event->storedValueTP<std::uint16_t>(VID_PRIORITY).value_or(0));
        }
        // Stable, so events of equal priority keep their page order: priorities 2, 0, 0 come out
        // as second, third, first.
        std::stable_sort(m_scratch.begin(), m_scratch.end(),
                         [](const EffectRow& a, const EffectRow& b) { return a.priority < b.priority; });
    }
    // Equal rows keep the grid's selection and scroll position: no reset. Their priorities
    // are taken over all the same, so that the next renumbering writes what differs.
    if (sameRows(m_scratch, m_rows)) {
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            m_rows[i].priority = m_scratch[i].priority;
        return;
    }
    m_rows.swap(m_scratch);
    emitReset();
}

// Deletes the stored event but does not erase the row itself; the callers run rebuild for that.
bool EventEffectSelectedModel::removeEffectOfRow(int row)
{
    if (!m_setup || row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return false;
    if (!removeEffect(*m_setup, m_page, m_action, m_rows[static_cast<std::size_t>(row)]))
        return false;
    emitReset();
    return true;
}

bool EventEffectSelectedModel::removeRow(int row)
{
    if (removeEffectOfRow(row))
        rebuild();
    // False in either case; views learn of a removal from the resets.
    return false;
}

bool EventEffectSelectedModel::removeRows(const kelm::ModelSelection& selection)
{
    const std::vector<int> rows = selection.rows();
    bool removed = false;
    // Goes from the last row to the first, so a list that shrinks on the way does not shift the
    // rows still to come: with 1 and 3 selected, removing 3 leaves 1 in place. The call stands
    // before the "or", otherwise the first success would skip the remaining rows.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        removed = removeEffectOfRow(*row) || removed;
    if (removed)
        rebuild();
    return false;
}

// Moves the selected rows by one place; only the sign of step counts, and 0 moves down. The
// selection's rows must be in ascending order, since front and back serve as the smallest and
// largest. If one row is at the edge, nothing moves.
bool EventEffectSelectedModel::moveRows(const kelm::ModelSelection& selection, int step)
{
    const std::vector<int> rows = selection.rows();
    const int count = rowCountOf(m_rows.size());
    if (rows.empty() || !m_setup || rows.back() >= count)
        return false;
    if (step < 0) {
        if (rows.front() == 0)
            return false;
        // Ascending order carries a block along whole: rows 1 and 2 of A B C D give B A C D, then
        // B C A D.
        for (const int row : rows)
            std::swap(m_rows[static_cast<std::size_t>(row)], m_rows[static_cast<std::size_t>(row - 1)]);
    } else {
        if (rows.back() == count - 1)
            return false;
        // Descending for the same reason: rows 1 and 2 of A B C D give A B D C, then A D B C.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            std::swap(m_rows[static_cast<std::size_t>(*row)], m_rows[static_cast<std::size_t>(*row + 1)]);
    }
    renumber(*m_setup, m_page, m_action, m_rows);
    emitReset();
    return true;
}

void EventEffectSelectedModel::onSetupNodeEvent(const SetupNodeEvent& event)
{
    // Other changes on the page do not alter the list and are passed over.
    if (event.has(NODE_GROUP) && event.groupTypeId() == TID_KEYPAD_EVENT)
        rebuild();
}

// ---- EventActionModel ----

EventActionModel::EventActionModel() = default;

EventActionModel::~EventActionModel()
{
    m_channelsConnection.disconnect();
    stopListening();
}

// m_page is kept, so the new setup is listened to on the page number chosen before.
void EventActionModel::setSetup(std::shared_ptr<Setup> setup)
{
    m_channelsConnection.disconnect();
    m_channels = nullptr;
    stopListening();
    m_setup = std::move(setup);
    m_buttons.clear();
    if (m_setup) {
        m_channels = m_setup->channelFilterModel(ChannelFilterFlag::Alarm | ChannelFilterFlag::OnChange);
        if (m_channels)
            m_channelsConnection = m_channels->changed.connect(
                this, [this](const kelm::ModelSelection&, const kelm::Model*) { emitReset(); });
        m_buttons = buttonActions(*m_setup);
        listenToPage();
    }
    emitReset();
}

void EventActionModel::stopListening()
{
    if (m_events)
        m_events->removeListener(this);
    m_events = nullptr;
}

void EventActionModel::listenToPage()
{
    if (!m_setup || m_page == NoPage)
        return;
    if (const kelm::RCPtr<SetupItemImpl> page = m_setup->page(m_page)) {
        m_events = page->childGroup(TID_KEYPAD_EVENT, true);
        if (m_events)
            m_events->addListener(this);
    }
}

void EventActionModel::setScreen(std::uint16_t page)
{
    // Choosing the current page again causes no reset, so views are left undisturbed.
    if (page == m_page)
        return;
    stopListening();
    m_page = page;
    listenToPage();
    emitReset();
}

EventAction EventActionModel::actionAt(int row) const
{
    if (row < 0)
        return {};
    const auto index = static_cast<std::size_t>(row);
    if (index < m_buttons.size())
        return m_buttons[index];
    if (!m_channels)
        return {};
    // Channels follow the buttons: with 8 button actions, row 10 is channel 2 of the model.
    const kelm::GuardedPtr<UnifiedChannel> channel = m_channels->channelAt(rowCountOf(index - m_buttons.size()));
    return channel ? channelActionEntry(channel->name()) : EventAction{};
}

// Nothing is cached: each call resolves the action and scans the page's events up to the first
// match.
bool EventActionModel::hasEffects(int row) const
{
    if (!m_setup || m_page == NoPage)
        return false;
    const EventAction action = actionAt(row);
    const kelm::RCPtr<SetupItemImpl> page = m_setup->page(m_page);
    if (action.isEmpty() || !page)
        return false;
    const EffectMatch match(*m_setup, action);
    const std::int32_t count = page->childCount(TID_KEYPAD_EVENT);
    for (std::int32_t i = 0; i < count; ++i)
        if (const kelm::RCPtr<SetupItem> event = page->childAt(TID_KEYPAD_EVENT, i); event && match.belongs(*event))
            return true;
    return false;
}

kelm::String EventActionModel::displayText(const kelm::ModelIndex& index, int) const
{
    const int row = index.row();
    if (row < 0)
        return {};
    if (static_cast<std::size_t>(row) < m_buttons.size())
        return m_buttons[static_cast<std::size_t>(row)].text;
    // A channel row shows the bare name, not the "actioned" text its action carries.
    return actionAt(row).name;
}

kelm::Variant EventActionModel::data(const kelm::ModelIndex& index, int role) const
{
    // Image requests outside the rows and all other roles go to the base class.
    if (role != kelm::ValueRole::Image || index.row() < 0 || index.row() >= rowCount())
        return kelm::Model::data(index, role);
    return hasEffects(index.row()) ? namedIcon(EffectsIcon) : m_emptyIcon;
}

int EventActionModel::rowCount(const kelm::ModelIndex&) const
{
    const std::size_t channels = m_channels ? static_cast<std::size_t>(m_channels->rowCount()) : 0;
    return rowCountOf(m_buttons.size() + channels);
}

int EventActionModel::columnCount(const kelm::ModelIndex&) const
{
    return 1;
}

kelm::String EventActionModel::columnTitle(int, const kelm::ModelIndex&) const
{
    return kelm::translate(L"Action");
}

// Events on the page do not change the rows, but the icons come from hasEffects and have to be
// asked for again.
void EventActionModel::onSetupNodeEvent(const SetupNodeEvent&)
{
    emitReset();
}
