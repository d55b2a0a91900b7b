#include "ob5_references.h"

#include "ob5_compare.h"
#include "ob5_node.h"
#include "ob5_session.h"

namespace ob5 {

namespace {

// A 2-byte little-endian value, or none when absent or of another size.
std::optional<std::uint16_t> readU16(const Node& item, std::uint16_t vid, const ValueAccess& access)
{
    const Value* value = item.values.find(vid);
    if (!value || value->size() != 2)
        return std::nullopt;
    std::uint8_t bytes[2];
    access.read(*value, 0, bytes, 2);
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

}

Node* findRecord(const Node& owner, std::uint16_t rid, const ValueAccess& access)
{
    for (const auto& record : owner.children(kReferenceTid)) {
        if (readU16(*record, kRidVid, access) == rid)
            return record.get();
    }
    return nullptr;
}

std::optional<RecordTarget> recordTarget(const Node& record, const ValueAccess& access)
{
    const std::optional<std::uint16_t> tid = readU16(record, kRefVid, access);
    if (!tid)
        return std::nullopt;
    for (const std::uint16_t vid : record.values.vids()) {
        if (vid != kRidVid && vid != kRefVid)
            return RecordTarget{*tid, vid};
    }
    return std::nullopt;
}

Node* resolveRecord(Session& session, const Node& record)
{
    const std::optional<RecordTarget> target = recordTarget(record, session.access());
    if (!target)
        return nullptr;
    const ValueBytes key = session.access().bytes(*record.values.find(target->keyVid));
    return session.references().resolve(session.root(), session.access(), target->tid, target->keyVid,
                                         comparableKey(target->keyVid, key.view()));
}

Node* ReferenceIndex::resolve(Node& root, const ValueAccess& access, std::uint16_t tid, std::uint16_t keyVid,
                              const std::string& key)
{
    const std::lock_guard lock(m_mutex);
    KeyMap& map = m_keys[pairCode(tid, keyVid)];
    if (!map.valid) {
        map.first.clear();
        try {
            forEachPreOrder(root, true, [&](Node& item) {
                if (item.tid() != tid)
                    return true;
                if (const Value* value = item.values.find(keyVid)) {
                    const ValueBytes bytes = access.bytes(*value);
                    map.first.try_emplace(comparableKey(keyVid, bytes.view()), &item);
                }
                return true;
            });
        } catch (...) {
            map.first.clear();
            throw;
        }
        map.valid = true;
    }
    const auto it = map.first.find(key);
    return it == map.first.end() ? nullptr : it->second;
}

std::vector<Node*> ReferenceIndex::records(Node& root)
{
    const std::lock_guard lock(m_mutex);
    if (!m_recordsValid) {
        m_records.clear();
        forEachPreOrder(root, true, [this](Node& item) {
            if (item.tid() == kReferenceTid)
                m_records.push_back(&item);
            return true;
        });
        m_recordsValid = true;
    }
    return m_records;
}

void ReferenceIndex::dropLocked(std::uint16_t tid, std::uint16_t vid) noexcept
{
    const auto it = m_keys.find(pairCode(tid, vid));
    if (it == m_keys.end())
        return;
    it->second.valid = false;
    it->second.first.clear();
}

void ReferenceIndex::valueChanged(std::uint16_t tid, std::uint16_t vid)
{
    const std::lock_guard lock(m_mutex);
    dropLocked(tid, vid);
}

void ReferenceIndex::subtreeChanged(Node& subtree, std::optional<std::uint16_t> formerTid)
{
    const std::lock_guard lock(m_mutex);
    m_recordsValid = false;
    if (m_keys.empty())
        return;
    if (formerTid) {
        for (const std::uint16_t vid : subtree.values.vids())
            dropLocked(*formerTid, vid);
    }
    forEachPreOrder(subtree, true, [this](Node& item) {
        for (const std::uint16_t vid : item.values.vids())
            dropLocked(item.tid(), vid);
        return true;
    });
}

void ReferenceIndex::itemsAppended()
{
    const std::lock_guard lock(m_mutex);
    m_recordsValid = false;
}

void ReferenceIndex::clear()
{
    const std::lock_guard lock(m_mutex);
    m_keys.clear();
    m_records.clear();
    m_recordsValid = false;
}

}
