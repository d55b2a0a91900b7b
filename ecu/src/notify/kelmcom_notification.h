// NotificationService: dependants register the definition objects they read, as closed ranges of
// ECU memory, and are told once per flush when any byte in those ranges changed. A
// NotificationReceiver is the dependant's end: it knows its service and forwards a
// notification to its owner.
#pragma once

#include "base/kelmcom_dataref.h"

#include "core/kelm_guardedobject.h"

#include <boost/container/small_vector.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kelmcom {

class MetaObject;

// A closed interval of 64-bit memory positions: (extension << 48) + address through that plus
// size - 1.
struct NotificationInterval
{
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    // std::invalid_argument "Low border is not lower or equal to high border." for size 0.
    static NotificationInterval of(const DataRef& ref);

    bool overlaps(const NotificationInterval& other) const noexcept
    {
        return low <= other.high && other.low <= high;
    }
    bool operator==(const NotificationInterval&) const = default;
    auto operator<=>(const NotificationInterval&) const = default;
};

// What a notification carries; the calibration sends it empty.
struct NotificationDetails
{
};

class INotificationReceiver
{
public:
    virtual ~INotificationReceiver() = default;
    virtual void notify(const NotificationDetails& details) = 0;
};

// One registered receiver and its intervals, sorted and each once.
struct NotificationTarget
{
    explicit NotificationTarget(INotificationReceiver* who) : receiver(who) {}

    INotificationReceiver* receiver;
    // Most receivers watch a handful of objects.
    boost::container::small_vector<NotificationInterval, 4> intervals;
};

// Receivers collected for one delivery, each at most once, in the order first found.
class NotificationList
{
public:
    struct Entry
    {
        INotificationReceiver* receiver;
        std::weak_ptr<NotificationTarget> target;
    };

    // An entry already present keeps its place and takes the new reference.
    void add(INotificationReceiver* receiver, const std::weak_ptr<NotificationTarget>& target);
    const std::vector<Entry>& entries() const noexcept { return m_entries; }
    bool empty() const noexcept { return m_entries.empty(); }

    // Tells each receiver in order; entries whose target went are skipped.
    void deliverNotifications() const;
    void clearNotifications();

private:
    std::vector<Entry> m_entries;
    std::unordered_map<INotificationReceiver*, std::size_t> m_positions;
};

// The registered intervals: a height-balanced tree ordered by low (then high), each node keeping
// the highest high of its subtree so the overlap search skips what cannot overlap.
class NotificationIntervalTree
{
public:
    NotificationIntervalTree() = default;
    NotificationIntervalTree(const NotificationIntervalTree&) = delete;
    NotificationIntervalTree& operator=(const NotificationIntervalTree&) = delete;

    // False when the interval is there already.
    bool insert(const NotificationInterval& interval);
    bool contains(const NotificationInterval& interval) const;
    // False when it was not there.
    bool erase(const NotificationInterval& interval);
    bool empty() const noexcept { return m_root == nullptr; }
    std::size_t size() const noexcept { return m_size; }

    // Every stored interval overlapping the query: a node, then its left subtree, then its right.
    template <class Visit>
    void forEachOverlap(const NotificationInterval& query, Visit&& visit) const
    {
        search(m_root.get(), query, visit);
    }

private:
    struct Node
    {
        explicit Node(const NotificationInterval& value) : interval(value), maxHigh(value.high) {}

        NotificationInterval interval;
        std::uint64_t maxHigh;
        int height = 1;
        std::unique_ptr<Node> left;
        std::unique_ptr<Node> right;
    };
    using Link = std::unique_ptr<Node>;

    template <class Visit>
    static void search(const Node* node, const NotificationInterval& query, Visit& visit)
    {
        while (node && node->maxHigh >= query.low) {
            if (node->interval.overlaps(query))
                visit(node->interval);
            if (node->left && node->left->maxHigh >= query.low)
                search(node->left.get(), query, visit);
            // Everything to the right starts at or after this node's low.
            if (node->interval.low > query.high)
                return;
            node = node->right.get();
        }
    }

    static int height(const Link& node) noexcept { return node ? node->height : 0; }
    static void update(Node& node) noexcept;
    static void rotateLeft(Link& node) noexcept;
    static void rotateRight(Link& node) noexcept;
    static void rebalance(Link& node) noexcept;
    static bool insertAt(Link& node, const NotificationInterval& interval);
    static bool eraseAt(Link& node, const NotificationInterval& interval);
    static Link takeMin(Link& node);

    Link m_root;
    std::size_t m_size = 0;
};

class NotificationService : public kelm::GuardedObject
{
public:
    NotificationService() = default;
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    // Registers the object's range and then, depth first, those of its parts that are ECU
    // objects. A part of size 0 throws std::invalid_argument; what came before stays.
    void subscribe(MetaObject& object, INotificationReceiver* receiver);
    void unsubscribe(INotificationReceiver* receiver);
    // Adds every receiver with an interval overlapping the changed range (size 0 throws).
    void collect(const DataRef& changed, NotificationList& list) const;
    void collectAll(const std::vector<DataRef>& changed, NotificationList& list) const;

    // For inspection.
    const NotificationIntervalTree& intervals() const noexcept { return m_tree; }
    std::size_t entryCount(const NotificationInterval& interval) const;
    const NotificationTarget* targetOf(INotificationReceiver* receiver) const;

private:
    struct Entry
    {
        INotificationReceiver* receiver;
        std::weak_ptr<NotificationTarget> target;
    };
    struct IntervalHash
    {
        std::size_t operator()(const NotificationInterval& interval) const noexcept;
    };

    void subscribeTo(MetaObject& object, const std::shared_ptr<NotificationTarget>& target);
    void registerObject(MetaObject& object, const std::shared_ptr<NotificationTarget>& target);

    NotificationIntervalTree m_tree;
    std::unordered_map<NotificationInterval, std::vector<Entry>, IntervalHash> m_entries;
    // The only owner of the targets.
    std::unordered_map<INotificationReceiver*, std::shared_ptr<NotificationTarget>> m_receivers;
};

// A dependant's receiver: registers objects with its service and calls its owner back.
class NotificationReceiver : public INotificationReceiver
{
public:
    using Callback = std::function<void(const NotificationDetails&)>;

    NotificationReceiver() = default;
    NotificationReceiver(const NotificationReceiver&) = delete;
    NotificationReceiver& operator=(const NotificationReceiver&) = delete;
    ~NotificationReceiver() override;

    void notify(const NotificationDetails& details) override;

    template <class Owner>
    void bind(Owner* owner, void (Owner::*member)(const NotificationDetails&))
    {
        m_callback = [owner, member](const NotificationDetails& details) { (owner->*member)(details); };
    }

    NotificationService* service() const noexcept { return m_service.get(); }
    // A different service (null allowed) first drops everything watched with the old one.
    void setService(NotificationService* service);
    // Without a live service, takes that of the calibration the object's definition has open.
    void watch(MetaObject* object);
    void unwatchAll();

private:
    Callback m_callback;
    kelm::GuardedPtr<NotificationService> m_service;
};

} // namespace kelmcom
