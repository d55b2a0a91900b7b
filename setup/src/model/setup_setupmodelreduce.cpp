// Reducing a setup to one screen page: what a single page of a setup needs, and nothing else,
// for the copies the screens tab opens for one page.
#include "model/setup_setupmodel.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "sensors/setup_sensorkinds.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace {

constexpr int SetupPageNumber = 0;
// A page without a number is no page that is kept.
constexpr int UnnumberedPage = -1;
constexpr const char* LoggerGaugeName = "LOGGER";
// The references through which a channel takes its inputs.
constexpr std::uint16_t FirstInputReference = 1;
constexpr std::uint16_t LastInputReference = 64;

using Items = std::vector<kelm::RCPtr<SetupItemImpl>>;

int pageNumberOf(SetupItem& page)
{
    const std::optional<std::uint16_t> number = page.storedValueTP<std::uint16_t>(VID_IDNUM);
    return number ? int{*number} : UnnumberedPage;
}

Items childrenOf(SetupItemImpl& parent, std::uint16_t typeId)
{
    SetupGroupImpl* const group = parent.findGroup(typeId);
    return group ? group->items() : Items{};
}

// The items of the type id under the parent that nothing refers to.
Items unreferencedChildren(SetupItemImpl& parent, std::uint16_t typeId)
{
    Items found;
    for (kelm::RCPtr<SetupItemImpl>& item : childrenOf(parent, typeId)) {
        if (item && item->isAttached() && item->isUnreferenced())
            found.push_back(std::move(item));
    }
    return found;
}

void removeAll(const Items& items)
{
    for (const kelm::RCPtr<SetupItemImpl>& item : items)
        item->removeFromParent();
}

// Whether the reference record lies inside a gauge of a page, of the setup item, whose number
// is not 0.
bool isOnNumberedPage(const SetupItem& record, const SetupItem& setupItem)
{
    bool inGauge = false;
    for (kelm::RCPtr<SetupItem> item = record.parentItem(); item; item = item->parentItem()) {
        inGauge = inGauge || item->typeId() == TID_GAUGE;
        const kelm::RCPtr<SetupItem> parent = item->parentItem();
        if (parent.get() == &setupItem)
            return inGauge && item->typeId() == TID_SCREEN_PAGES && pageNumberOf(*item) != SetupPageNumber;
    }
    return false;
}

bool isShownOnNumberedPage(const SetupItem& channel, const SetupItem& setupItem)
{
    for (const kelm::RCPtr<SetupItem>& record : channel.collectDependents()) {
        if (isOnNumberedPage(*record, setupItem))
            return true;
    }
    return false;
}

bool isAlwaysKept(SetupItem& channel)
{
    const ChannelFilterFlags kinds = kindFlagsOf(channel);
    return kinds.has(ChannelFilterFlag::Predefined) || kinds.has(ChannelFilterFlag::Reserved);
}

// The setup item's channels that neither are kept for their kind, nor are shown on a numbered
// page, nor are reached from such a channel through inputs 1 to 64 at any depth.
Items unneededChannels(SetupItemImpl& setupItem)
{
    const Items channels = childrenOf(setupItem, TID_OUTPUT);
    std::set<const SetupItem*> retained;
    std::vector<kelm::RCPtr<SetupItem>> pending;
    for (const kelm::RCPtr<SetupItemImpl>& channel : channels) {
        if (channel && channel->isAttached()
            && (isAlwaysKept(*channel) || isShownOnNumberedPage(*channel, setupItem))) {
            retained.insert(channel.get());
            pending.emplace_back(channel.get());
        }
    }
    // Each item is followed once, so references in a circle end the walk.
    while (!pending.empty()) {
        const kelm::RCPtr<SetupItem> item = std::move(pending.back());
        pending.pop_back();
        for (std::uint16_t id = FirstInputReference; id <= LastInputReference; ++id) {
            kelm::RCPtr<SetupItem> target = item->getReference(id);
            if (target && retained.insert(target.get()).second)
                pending.push_back(std::move(target));
        }
    }
    Items unneeded;
    for (const kelm::RCPtr<SetupItemImpl>& channel : channels) {
        if (channel && channel->isAttached() && !retained.contains(channel.get()))
            unneeded.push_back(channel);
    }
    return unneeded;
}

// The raw channels that are no predefined ones (the CAN sources) whose items nothing refers to
// are removed.
void removeUnreferencedRawChannels(const SetupModel& setup)
{
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> rawChannels =
        setup.channelFilterModel(ChannelFilterFlag::Raw | ChannelFilterFlag::NoPredefined);
    if (!rawChannels)
        return;
    std::vector<kelm::GuardedPtr<UnifiedChannel>> unreferenced;
    for (int row = 0; row < rawChannels->rowCount(); ++row) {
        kelm::GuardedPtr<UnifiedChannel> channel = rawChannels->channelAt(row);
        const kelm::GuardedPtr<SetupChannel> main = channel ? channel->mainChannel() : nullptr;
        const kelm::RCPtr<SetupItem> item = main ? main->item() : nullptr;
        if (item && item->isAttached() && item->collectDependents().empty())
            unreferenced.push_back(std::move(channel));
    }
    for (const kelm::GuardedPtr<UnifiedChannel>& channel : unreferenced) {
        if (channel)
            channel->remove();
    }
}

} // namespace

void SetupModel::reduceToScreenPage(int pageNumber)
{
    using Scope = kelm::SetupUndoScope;
    if (!m_setupItem)
        return;
    SetupItemImpl& setupItem = *m_setupItem;
    {
        const Scope scope(*this, Scope::JoinPriorMode);
        setSetupCheckEnabled(false);
    }
    {
        const Scope scope(*this, Scope::JoinPriorMode);
        Items others;
        for (kelm::RCPtr<SetupItemImpl>& screenPage : childrenOf(setupItem, TID_SCREEN_PAGES)) {
            const int number = screenPage ? pageNumberOf(*screenPage) : UnnumberedPage;
            if (screenPage && (number == UnnumberedPage || (number != SetupPageNumber && number != pageNumber)))
                others.push_back(std::move(screenPage));
        }
        removeAll(others);
    }
    {
        const Scope scope(*this, Scope::JoinPriorMode);
        setupItem.clearChildGroup(TID_FONT_TABLE);
    }
    {
        const Scope scope(*this, Scope::JoinPriorMode);
        const kelm::RCPtr<SetupItemImpl> setupPage = page(SetupPageNumber);
        if (const kelm::RCPtr<SetupItem> logger =
                setupPage ? setupPage->findLocalUtf8(TID_GAUGE, VID_NAME, LoggerGaugeName) : nullptr) {
            logger->deleteValue(VID_DATA);
            logger->deleteValue(VID_DATA_SIZE);
        }
    }
    {
        const Scope scope(*this, Scope::JoinPriorMode);
        removeAll(unneededChannels(setupItem));
    }
    {
        const Scope scope(*this, Scope::JoinPriorMode);
        for (const SensorKind& kind : sensorKindTable()) {
            if (kind.typeId != 0)
                removeAll(unreferencedChildren(setupItem, kind.typeId));
        }
    }
    {
        const Scope scope(*this, Scope::JoinPriorMode);
        removeUnreferencedRawChannels(*this);
    }
    {
        const Scope scope(*this, Scope::JoinPriorMode);
        removeAll(unreferencedChildren(setupItem, TID_BITMAP));
    }
    const bool retyped = setupItem.typeId() != TID_SCREEN_PAGES;
    {
        const Scope scope(*this, Scope::JoinPriorMode);
        setupItem.setTypeIdToScreenPages();
        m_setupTypeId = TID_SCREEN_PAGES;
    }
    // The recorded steps address items by paths through the old type id: replaying them
    // would fail half way. A macro the caller holds open is left to the caller.
    if (retyped && m_undoHandler && !m_undoHandler->isInUndoMacro())
        clearUndo();
}
