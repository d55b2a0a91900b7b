#include "gui/app/kelm_gui_wx_signalqueue.h"

#include <utility>

namespace kelm::gui::wx {

void SignalQueue::List::pushFront(Node* node) noexcept
{
    node->next = first;
    first = node;
    if (last == nullptr)
        last = node;
    ++count;
}

SignalQueue::Node* SignalQueue::List::popFront() noexcept
{
    Node* const node = first;
    if (node == nullptr)
        return nullptr;
    first = node->next;
    if (first == nullptr)
        last = nullptr;
    node->next = nullptr;
    --count;
    return node;
}

void SignalQueue::List::append(List& other) noexcept
{
    if (other.first == nullptr)
        return;
    if (last == nullptr)
        first = other.first;
    else
        last->next = other.first;
    last = other.last;
    count += other.count;
    other = List{};
}

SignalQueue::SignalQueue(Wake wake) : m_wake(std::move(wake))
{
    const std::lock_guard lock(m_mutex);
    refillPool();
}

SignalQueue::~SignalQueue() = default;

void SignalQueue::refillPool()
{
    m_blocks.push_back(std::make_unique<Node[]>(PoolRefill));
    Node* const block = m_blocks.back().get();
    for (std::size_t i = PoolRefill; i-- > 0;)
        m_pool.pushFront(&block[i]);
}

void SignalQueue::recycle(List& list) noexcept
{
    while (Node* const node = list.popFront()) {
        node->signal = {};
        m_pool.pushFront(node);
    }
}

void SignalQueue::recycleProcessing() noexcept
{
    const std::lock_guard lock(m_mutex);
    recycle(m_processing);
}

bool SignalQueue::post(const SignalProxy<Signal<>>& signal)
{
    const std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    if (m_pool.first == nullptr)
        refillPool();
    Node* const node = m_pool.popFront();
    node->signal = signal;
    m_pending.pushFront(node);
    m_posted.exchange(1, std::memory_order_acq_rel);
    if (m_wake)
        m_wake();
    return true;
}

void SignalQueue::drain()
{
    if (m_posted.load(std::memory_order_acquire) == 0)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_posted.exchange(0, std::memory_order_acq_rel);
        m_processing.append(m_pending);
    }
    try {
        while (Node* const node = m_processing.popFront()) {
            // Out of the node first: once back in the pool, a post on another thread may
            // reuse it at once.
            const SignalProxy<Signal<>> signal = std::move(node->signal);
            {
                const std::lock_guard lock(m_mutex);
                node->signal = {};
                m_pool.pushFront(node);
            }
            signal();
        }
    } catch (...) {
        recycleProcessing();
        throw;
    }
}

void SignalQueue::close()
{
    const std::lock_guard lock(m_mutex);
    m_closed = true;
    m_wake = {};
    recycle(m_pending);
    recycle(m_processing);
}

bool SignalQueue::isClosed() const
{
    const std::lock_guard lock(m_mutex);
    return m_closed;
}

SignalQueue::Counts SignalQueue::counts() const
{
    const std::lock_guard lock(m_mutex);
    return Counts{m_blocks.size() * PoolRefill, m_pool.count, m_pending.count, m_processing.count};
}

} // namespace kelm::gui::wx
