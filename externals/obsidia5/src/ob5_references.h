#pragma once

#include "ob5_value.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ob5 {

class Node;
class Session;

// A reference record is a child of this TID holding the reference id, the target's TID
// and a copy of the target's key value, in that order.
inline constexpr std::uint16_t kReferenceTid = 112;
inline constexpr std::uint16_t kRidVid = 1052;
inline constexpr std::uint16_t kRefVid = 1024;

// What a record names: items of `tid` whose `keyVid` value equals the record's.
struct RecordTarget
{
    std::uint16_t tid;
    std::uint16_t keyVid;
};

// The first record child of `owner` (by index) whose 2-byte reference id is `rid`.
Node* findRecord(const Node& owner, std::uint16_t rid, const ValueAccess& access);
// The record's target TID and key VID (its first VID other than the reference id and the
// target TID); none when it lacks either.
std::optional<RecordTarget> recordTarget(const Node& record, const ValueAccess& access);
// The item the record resolves to in its session, or null.
Node* resolveRecord(Session& session, const Node& record);

// Cached answers to "which item does this key name". For each (TID, key VID) asked for, a
// map from key to the first item in pre-order with that TID and key, built on the first
// lookup. Each change drops exactly the maps it could alter: a value of VID v set or
// deleted on an item of TID t drops (t, v); items added, removed or moved drop the maps
// of every (TID, VID) pair their subtrees hold, since only the order of those items
// relative to the others changed. Items appended empty hold no pair and drop nothing.
// Lookups may come from concurrent readers and are serialised here.
class ReferenceIndex
{
public:
    Node* resolve(Node& root, const ValueAccess& access, std::uint16_t tid, std::uint16_t keyVid,
                  const std::string& key);
    // Every record of the tree, in pre-order.
    std::vector<Node*> records(Node& root);

    void valueChanged(std::uint16_t tid, std::uint16_t vid);
    // `formerTid` is the subtree root's TID before a change of TID.
    void subtreeChanged(Node& subtree, std::optional<std::uint16_t> formerTid = std::nullopt);
    void itemsAppended();
    void clear();

private:
    struct KeyMap
    {
        bool valid = false;
        std::unordered_map<std::string, Node*> first;
    };

    static std::uint32_t pairCode(std::uint16_t tid, std::uint16_t vid) noexcept
    {
        return (std::uint32_t{tid} << 16) | vid;
    }
    void dropLocked(std::uint16_t tid, std::uint16_t vid) noexcept;

    std::mutex m_mutex;
    std::unordered_map<std::uint32_t, KeyMap> m_keys;
    std::vector<Node*> m_records;
    bool m_recordsValid = false;
};

}
