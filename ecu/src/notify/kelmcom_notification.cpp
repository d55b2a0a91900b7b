#include "notify/kelmcom_notification.h"

#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_metaobject.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kelmcom {

NotificationInterval NotificationInterval::of(const DataRef& ref)
{
    if (ref.size == 0)
        throw std::invalid_argument("Low border is not lower or equal to high border.");
    const std::uint64_t low = (std::uint64_t{ref.extension} << 48) + ref.address;
    return {low, low + ref.size - 1};
}

void NotificationList::add(INotificationReceiver* receiver, const std::weak_ptr<NotificationTarget>& target)
{
    const auto [at, added] = m_positions.try_emplace(receiver, m_entries.size());
    if (added)
        m_entries.push_back({receiver, target});
    else
        m_entries[at->second].target = target;
}

void NotificationList::deliverNotifications() const
{
    const NotificationDetails details;
    for (const Entry& entry : m_entries)
        if (!entry.target.expired())
            entry.receiver->notify(details);
}

void NotificationList::clearNotifications()
{
    m_entries.clear();
    m_positions.clear();
}

// The tree.

void NotificationIntervalTree::update(Node& node) noexcept
{
    node.height = 1 + std::max(height(node.left), height(node.right));
    node.maxHigh = node.interval.high;
    if (node.left)
        node.maxHigh = std::max(node.maxHigh, node.left->maxHigh);
    if (node.right)
        node.maxHigh = std::max(node.maxHigh, node.right->maxHigh);
}

void NotificationIntervalTree::rotateLeft(Link& node) noexcept
{
    Link pivot = std::move(node->right);
    node->right = std::move(pivot->left);
    update(*node);
    pivot->left = std::move(node);
    update(*pivot);
    node = std::move(pivot);
}

void NotificationIntervalTree::rotateRight(Link& node) noexcept
{
    Link pivot = std::move(node->left);
    node->left = std::move(pivot->right);
    update(*node);
    pivot->right = std::move(node);
    update(*pivot);
    node = std::move(pivot);
}

void NotificationIntervalTree::rebalance(Link& node) noexcept
{
    update(*node);
    const int balance = height(node->left) - height(node->right);
    if (balance > 1) {
        if (height(node->left->left) < height(node->left->right))
            rotateLeft(node->left);
        rotateRight(node);
    } else if (balance < -1) {
        if (height(node->right->right) < height(node->right->left))
            rotateRight(node->right);
        rotateLeft(node);
    }
}

bool NotificationIntervalTree::insertAt(Link& node, const NotificationInterval& interval)
{
    if (!node) {
        node = std::make_unique<Node>(interval);
        return true;
    }
    if (interval == node->interval)
        return false;
    const bool added = insertAt(interval < node->interval ? node->left : node->right, interval);
    if (added)
        rebalance(node);
    return added;
}

NotificationIntervalTree::Link NotificationIntervalTree::takeMin(Link& node)
{
    if (!node->left) {
        Link min = std::move(node);
        node = std::move(min->right);
        return min;
    }
    Link min = takeMin(node->left);
    rebalance(node);
    return min;
}

bool NotificationIntervalTree::eraseAt(Link& node, const NotificationInterval& interval)
{
    if (!node)
        return false;
    if (interval == node->interval) {
        if (!node->left || !node->right) {
            Link child = std::move(node->left ? node->left : node->right);
            node = std::move(child);
        } else {
            Link successor = takeMin(node->right);
            successor->left = std::move(node->left);
            successor->right = std::move(node->right);
            node = std::move(successor);
        }
        if (node)
            rebalance(node);
        return true;
    }
    const bool removed = eraseAt(interval < node->interval ? node->left : node->right, interval);
    if (removed)
        rebalance(node);
    return removed;
}

bool NotificationIntervalTree::insert(const NotificationInterval& interval)
{
    const bool added = insertAt(m_root, interval);
    m_size += added ? 1 : 0;
    return added;
}

bool NotificationIntervalTree::contains(const NotificationInterval& interval) const
{
    const Node* node = m_root.get();
    while (node && node->interval != interval)
        node = (interval < node->interval ? node->left : node->right).get();
    return node != nullptr;
}

bool NotificationIntervalTree::erase(const NotificationInterval& interval)
{
    const bool removed = eraseAt(m_root, interval);
    m_size -= removed ? 1 : 0;
    return removed;
}

// The service.

std::size_t NotificationService::IntervalHash::operator()(const NotificationInterval& interval) const noexcept
{
    std::uint64_t h = interval.low * 0x9E3779B97F4A7C15ull;
    h ^= interval.high + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

void NotificationService::subscribe(MetaObject& object, INotificationReceiver* receiver)
{
    std::shared_ptr<NotificationTarget>& target = m_receivers[receiver];
    if (!target)
        target = std::make_shared<NotificationTarget>(receiver);
    subscribeTo(object, target);
}

void NotificationService::subscribeTo(MetaObject& object, const std::shared_ptr<NotificationTarget>& target)
{
    registerObject(object, target);
    const int parts = object.childCount();
    for (int i = 0; i < parts; ++i)
        if (MetaObject* part = object.childAt(i); part && part->asEcuObject())
            subscribeTo(*part, target);
}

void NotificationService::registerObject(MetaObject& object, const std::shared_ptr<NotificationTarget>& target)
{
    const NotificationInterval interval = NotificationInterval::of(object.dataRef(nullptr));
    auto [at, added] = m_entries.try_emplace(interval);
    if (added)
        m_tree.insert(interval);
    std::vector<Entry>& entries = at->second;
    const auto same = std::find_if(entries.begin(), entries.end(),
                                   [&](const Entry& entry) { return entry.receiver == target->receiver; });
    if (same != entries.end())
        same->target = target;
    else
        entries.push_back({target->receiver, target});
    auto& mine = target->intervals;
    const auto place = std::lower_bound(mine.begin(), mine.end(), interval);
    if (place == mine.end() || *place != interval)
        mine.insert(place, interval);
}

void NotificationService::unsubscribe(INotificationReceiver* receiver)
{
    const auto found = m_receivers.find(receiver);
    if (found == m_receivers.end())
        return;
    const std::shared_ptr<NotificationTarget> held = std::move(found->second);
    m_receivers.erase(found);
    for (const NotificationInterval& interval : held->intervals) {
        const auto at = m_entries.find(interval);
        if (at == m_entries.end())
            continue;
        std::vector<Entry>& entries = at->second;
        const auto mine = std::find_if(entries.begin(), entries.end(),
                                       [&](const Entry& entry) { return entry.receiver == receiver; });
        if (mine != entries.end())
            entries.erase(mine);
        if (entries.empty()) {
            m_tree.erase(interval);
            m_entries.erase(at);
        }
    }
}

void NotificationService::collect(const DataRef& changed, NotificationList& list) const
{
    const NotificationInterval query = NotificationInterval::of(changed);
    if (m_tree.empty())
        return;
    m_tree.forEachOverlap(query, [&](const NotificationInterval& interval) {
        const auto at = m_entries.find(interval);
        if (at == m_entries.end())
            return;
        for (const Entry& entry : at->second)
            if (!entry.target.expired())
                list.add(entry.receiver, entry.target);
    });
}

void NotificationService::collectAll(const std::vector<DataRef>& changed, NotificationList& list) const
{
    for (const DataRef& ref : changed)
        collect(ref, list);
}

std::size_t NotificationService::entryCount(const NotificationInterval& interval) const
{
    const auto at = m_entries.find(interval);
    return at == m_entries.end() ? 0 : at->second.size();
}

const NotificationTarget* NotificationService::targetOf(INotificationReceiver* receiver) const
{
    const auto at = m_receivers.find(receiver);
    return at == m_receivers.end() ? nullptr : at->second.get();
}

// The receiver.

NotificationReceiver::~NotificationReceiver()
{
    unwatchAll();
}

void NotificationReceiver::notify(const NotificationDetails& details)
{
    if (m_callback)
        m_callback(details);
}

void NotificationReceiver::setService(NotificationService* service)
{
    if (service == m_service.get())
        return;
    unwatchAll();
    m_service = service;
}

void NotificationReceiver::watch(MetaObject* object)
{
    if (!object)
        return;
    if (!m_service) {
        const Kyn* document = object->document();
        ICalibration* calibration = document ? document->activeCalibration() : nullptr;
        if (NotificationService* service = calibration ? calibration->notificationService() : nullptr)
            setService(service);
    }
    if (NotificationService* service = m_service.get())
        service->subscribe(*object, this);
}

void NotificationReceiver::unwatchAll()
{
    if (NotificationService* service = m_service.get())
        service->unsubscribe(this);
}

} // namespace kelmcom
