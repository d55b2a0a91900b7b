// The queue that carries argument-less signals from any thread to the GUI thread: posts take
// a free node from a pool and put it at the front of the pending list; the GUI thread's drain
// takes the whole pending list at once and emits each signal that still exists. Nodes go
// back to the pool, never to the heap, so a post allocates nothing while the pool has nodes.
#pragma once

#include "core/kelm_signal.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kelm::gui::wx {

class SignalQueue
{
public:
    // An empty pool is refilled with this many nodes at once; the first fill happens at
    // construction.
    static constexpr std::size_t PoolRefill = 64;

    // Told once per post that there is something to drain (the application queues an event
    // to itself). Called with the queue's lock held: it must not post or drain.
    using Wake = std::function<void()>;

    explicit SignalQueue(Wake wake = {});
    ~SignalQueue();
    SignalQueue(const SignalQueue&) = delete;
    SignalQueue& operator=(const SignalQueue&) = delete;

    // Any thread. Queues a weak reference to the signal and wakes the GUI thread. Nothing is
    // refused while the queue is open: the pending list has no bound. False once closed.
    bool post(const SignalProxy<Signal<>>& signal);

    // GUI thread. Takes every entry posted so far and emits those whose signal still
    // exists, most recently posted first; a signal posted twice is emitted twice. Posts made
    // meanwhile (slots may post) wait for the next drain. A slot that throws: the entries
    // not yet emitted are dropped, every node goes back to the pool, and the exception
    // propagates.
    void drain();

    // Refuses later posts and forgets the wake; entries never delivered are dropped and
    // their nodes go back to the pool. Waits for a post in progress on another thread.
    void close();
    bool isClosed() const;

    // What the queue holds, for tests and diagnostics. GUI thread (the processing list is
    // its own).
    struct Counts
    {
        std::size_t nodes = 0;        // every node ever made
        std::size_t pool = 0;
        std::size_t pending = 0;
        std::size_t processing = 0;
    };
    Counts counts() const;

private:
    struct Node
    {
        SignalProxy<Signal<>> signal;
        Node* next = nullptr;
    };

    // A singly linked list of nodes the queue owns through m_blocks.
    struct List
    {
        Node* first = nullptr;
        Node* last = nullptr;
        std::size_t count = 0;

        void pushFront(Node* node) noexcept;
        Node* popFront() noexcept;
        // Moves every node of other, in its order, behind this list's last node.
        void append(List& other) noexcept;
    };

    // Under m_mutex.
    void refillPool();
    // Every node of list back to the pool, its signal reference released. Under m_mutex.
    void recycle(List& list) noexcept;
    void recycleProcessing() noexcept;

    mutable std::mutex m_mutex;   // the pool, the pending list, the wake and the closed flag
    std::vector<std::unique_ptr<Node[]>> m_blocks;
    List m_pool;
    List m_pending;
    List m_processing;   // the GUI thread's own; moved into under m_mutex
    // 1 after a post, back to 0 when a drain takes the pending list; exchanged only.
    std::atomic<std::int32_t> m_posted{0};
    Wake m_wake;
    bool m_closed = false;
};

} // namespace kelm::gui::wx
